/*
 * Turns a stretch of playhead time into calls on an object's components. fireEvents asks passes
 * how often each event is met, lists one entry per pass, sorts them by time and gives each to
 * fireEvent, which picks the component and has convert fit the argument to the operation. The
 * caller keeps the `reported` set from step to step, since that is what holds errors to one line
 * per operation name. The codec carries the arguments to and from JSON.
 */
#include "platform/anim/clip_event.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace pd {

bool Codec<EventArgument>::read(EventArgument& v, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        v.value = std::monostate{};
    } else if (j.is_boolean()) {
        // Integers are tested before numbers because is_number is true for both: 3 is stored as an
        // int, 3.0 as a float. When an inner codec refuses a value, v keeps what it had.
        v.value = j.get<bool>();
    } else if (j.is_number_integer()) {
        int i = 0;
        if (!Codec<int>::read(i, j, ctx)) return false;
        v.value = i;
    } else if (j.is_number()) {
        float f = 0;
        if (!Codec<float>::read(f, j, ctx)) return false;
        v.value = f;
    } else if (j.is_string()) {
        v.value = j.get<std::string>();
    } else {
        return reflect_detail::fail(ctx, label());
    }
    return true;
}

Json Codec<EventArgument>::write(const EventArgument& v, WriteContext& w) {
    return std::visit(
        [&](const auto& x) -> Json {
            using X = std::decay_t<decltype(x)>;
            // Null is what read turns back into an empty argument, so a missing one survives a
            // round trip.
            if constexpr (std::is_same_v<X, std::monostate>) {
                return nullptr;
            } else if constexpr (std::is_same_v<X, float>) {
                return Codec<float>::write(x, w);
            } else {
                return x;
            }
        },
        v.value);
}

void ClipEvent::describe(TypeBuilder<ClipEvent>& t) {
    t.field("time", &ClipEvent::time).field("operation", &ClipEvent::operation).field("argument", &ClipEvent::argument);
}

namespace anim_detail {
namespace {

// The cases follow the order of alternatives in EventArgument's variant; reordering those means
// reordering these.
std::string_view argumentKind(const EventArgument& a) {
    switch (a.value.index()) {
        case 0: return "nothing";
        case 1: return "a bool";
        case 2: return "an int";
        case 3: return "a float";
        default: return "a string";
    }
}

// The argument the operation takes, made from what the event carries; false
// when it can't be. A missing argument passes the type's zero.
bool convert(const EventArgument& in, ArgType type, Argument& out) {
    const auto& v = in.value;
    const bool none = std::holds_alternative<std::monostate>(v);
    switch (type) {
        case ArgType::None: out = std::monostate{}; return true;
        case ArgType::Bool:
            if (none) out = false;
            else if (auto* b = std::get_if<bool>(&v)) out = *b;
            else if (auto* i = std::get_if<int>(&v)) out = *i != 0;
            else return false;
            return true;
        // A float is refused, even a whole one such as 2.0, so no fraction is dropped unseen. The
        // Float case below does take an int: 3 becomes 3.0.
        case ArgType::Int:
            if (none) out = 0;
            else if (auto* i = std::get_if<int>(&v)) out = *i;
            else return false;
            return true;
        case ArgType::Float:
            if (none) out = 0.0f;
            else if (auto* f = std::get_if<float>(&v)) out = *f;
            else if (auto* i = std::get_if<int>(&v)) out = static_cast<float>(*i);
            else return false;
            return true;
        case ArgType::String:
            if (none) out = std::string();
            else if (auto* s = std::get_if<std::string>(&v)) out = *s;
            else return false;
            return true;
        // No event value can name an object, so the operation can only be called with an empty
        // reference.
        case ArgType::Object:
            if (!none) return false;
            out = Ref<GameObject>();
            return true;
    }
    return false;
}

}  // namespace

// Counts times t with from < t <= to. Leaving out `from` lets back-to-back steps share a boundary
// without firing twice; includeStart lets it in for the step that starts the clip.
int passes(double from, double to, double at, double length, bool loop, bool includeStart) {
    if (!(to > from) && !(includeStart && to == from)) return 0;
    if (!loop || !(length > 0.0)) {
        const double end = std::max(length, 0.0);
        const double a = std::clamp(at, 0.0, end);
        // Both ends stop at the clip's end, so a finished clip falls silent. With length 1 and an
        // event at 1, the step 0.9 to 1.1 becomes 0.9 to 1 and fires; the next, 1.1 to 1.3,
        // becomes 1 to 1 and gives 0.
        const double t0 = std::min(from, end), t1 = std::min(to, end);
        if (t1 == t0 && !includeStart) return 0;
        return (includeStart ? a >= t0 : a > t0) && a <= t1 ? 1 : 0;
    }
    const double a = std::clamp(at, 0.0, length);
    // The event recurs at a + k * length for k = 0, 1, ...
    const double last = std::floor((to - a) / length);
    // With length 2, an event at 0.5 and a step from 1 to 5, last is floor(2.25) = 2 and first is
    // floor(0.25) + 1 = 1: two passes, at 2.5 and 4.5.
    double first = includeStart ? std::ceil((from - a) / length) : std::floor((from - a) / length) + 1.0;
    first = std::max(first, 0.0);
    if (last < first) return 0;
    // The cap is applied while the count is still a double, so a huge step can't overflow the int.
    return static_cast<int>(std::min(last - first + 1.0, static_cast<double>(maxPassesPerStep)));
}

void fireEvent(GameObject& object, const ClipEvent& event, std::set<std::string>& reported, const std::string& who) {
    for (const auto& c : object.components()) {
        c->typeName();  // resolves the type info of components added in code
        const TypeInfo* type = c->typeInfo();
        const OperationInfo* op = type ? type->operation(event.operation) : nullptr;
        if (!op) continue;
        Argument arg;
        if (!convert(event.argument, op->arg, arg)) {
            if (reported.insert(event.operation).second)
                Log::error(who + ": animation event '" + event.operation + "' passes " +
                           std::string(argumentKind(event.argument)) + ", but " + type->name + "." + op->name +
                           " takes " + std::string(argTypeName(op->arg)));
            // The first component with the operation settles the matter: if it can't take the
            // argument, later components are not tried.
            return;
        }
        op->call(*c, arg);
        // The call may add or remove components, so the loop must not go on to the next one.
        return;
    }
    if (reported.insert(event.operation).second)
        Log::error(who + ": animation event '" + event.operation + "' has no receiver on '" + object.path() + "'");
}

void fireEvents(GameObject& object, const std::vector<ClipEvent>& events, double from, double to, double length,
                bool loop, bool includeStart, std::set<std::string>& reported, const std::string& who) {
    struct Due {
        double at;  // clip time of this pass, for ordering
        ClipEvent event;
    };
    std::vector<Due> due;
    for (const auto& e : events) {
        const int n = passes(from, to, e.time, length, loop, includeStart);
        if (n == 0) continue;
        const double a = std::clamp(static_cast<double>(e.time), 0.0, std::max(length, 0.0));
        double first = a;
        if (loop && length > 0.0) {
            // The same first pass as in passes, and the two must stay in step. For length 2, time
            // 0.5 and a step from 1 to 5, k is 1 and the entries land at 2.5 and 4.5.
            const double k = includeStart ? std::ceil((from - a) / length) : std::floor((from - a) / length) + 1.0;
            first = a + std::max(k, 0.0) * length;
        }
        // Entries go in by list order, which the stable sort keeps for events at equal times. When
        // the count was capped, the earliest passes are the ones kept.
        for (int i = 0; i < n; ++i) due.push_back({first + i * length, e});
    }
    // The receivers may change the animation or its clips; the copies above stay put.
    std::stable_sort(due.begin(), due.end(), [](const Due& x, const Due& y) { return x.at < y.at; });
    for (const auto& d : due) fireEvent(object, d.event, reported, who);
}

}  // namespace anim_detail
}  // namespace pd
