#pragma once
// Events placed at times in an animation clip. When the playhead passes an
// event's time, the named operation is called on the first component of the
// animated object that has an operation of that name (enabled or not), with
// the event's argument.
//
// Passing: an event fires once for every pass of the playhead through its
// time. A looping clip fires it again on every loop, and one long step that
// crosses several loops fires it once per loop crossed (at most
// maxPassesPerStep times). The step that starts a clip includes time 0.

#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/reflect.h"

namespace pd {

// The value an event passes. In data it is a plain JSON value: true, 3, 0.5,
// "text", or absent. An int also serves operations taking a float or a bool.
struct EventArgument {
    std::variant<std::monostate, bool, int, float, std::string> value;
};

template <>
struct Codec<EventArgument> {
    static std::string label() { return "event argument (bool, number or string)"; }
    static bool read(EventArgument& v, const Json& j, ReadContext& ctx);
    static Json write(const EventArgument& v, WriteContext& w);
};

struct ClipEvent {
    float time = 0.0f;
    std::string operation;
    EventArgument argument;
    static void describe(TypeBuilder<ClipEvent>& t);
};

namespace anim_detail {

inline constexpr int maxPassesPerStep = 64;

// How often the playhead passes `at` moving from `from` to `to` (seconds of
// clip time since the clip started, not wrapped). Clips that do not loop stop
// at `length`. `includeStart`: the step starts the clip, so a time equal to
// `from` counts.
int passes(double from, double to, double at, double length, bool loop, bool includeStart);

// Fires an event on `object`. Problems (no receiver, an argument the
// operation can't take) are error lines, once per operation name in
// `reported`; `who` names the caller in them.
void fireEvent(GameObject& object, const ClipEvent& event, std::set<std::string>& reported, const std::string& who);

// Fires every event of `events` passed by the step, in time order per pass.
void fireEvents(GameObject& object, const std::vector<ClipEvent>& events, double from, double to, double length,
                bool loop, bool includeStart, std::set<std::string>& reported, const std::string& who);

}  // namespace anim_detail
}  // namespace pd
