/*
 * Keeps the table of described types and turns field values into JSON and back. A read goes from
 * readFields to the FieldInfo found by name, then to the Codec for the member's type, and for
 * nested records into readFields again. The ReadContext travels along with the path of the value
 * in hand; a failing step leaves that path and its expectation there and returns false. Saved
 * event calls are checked against the table when read and looked up by name again when invoked, so
 * their component types must be registered before either happens.
 */
#include "platform/core/reflect.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include "platform/core/event.h"
#include "platform/core/log.h"

namespace pd {
namespace {

// byName owns the descriptions and byCpp points into them. Each TypeInfo has its own heap
// allocation, so its address stays the same as the maps grow.
struct Registry {
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> byName;
    std::map<std::string, const TypeInfo*, std::less<>> byCpp;
};

// A local static is built on first use, so PD_COMPONENT lines may register during static
// initialisation in any order across source files.
Registry& registry() {
    static Registry r;
    return r;
}

// Fills out[0] up to out[j.size() - 1] and leaves the rest alone, which lets a caller preset
// defaults such as alpha. out needs room for maxN floats and may be partly filled when the result
// is false.
bool numberArray(const Json& j, std::size_t minN, std::size_t maxN, float* out) {
    if (!j.is_array() || j.size() < minN || j.size() > maxN) return false;
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        double d = j[i].get<double>();
        // The range is checked as a double, before narrowing: 1e39 is a valid JSON number but does
        // not fit a float.
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) return false;
        out[i] = static_cast<float>(d);
    }
    return true;
}

// The shortest decimal that reads back as the same float, so files stay readable.
Json floatJson(float v) {
    // JSON has no infinity or NaN, so these are written as 0.
    if (!std::isfinite(v)) return 0;
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // Going through text matters: 0.1f widened directly is 0.10000000149011612, while "0.1" parsed
    // as a double is written as 0.1 again.
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return d;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string_view argTypeName(ArgType t) {
    switch (t) {
        case ArgType::None: return "no argument";
        case ArgType::Bool: return "bool";
        case ArgType::Int: return "int";
        case ArgType::Float: return "float";
        case ArgType::String: return "string";
        case ArgType::Object: return "object reference";
    }
    return "?";
}

// Linear search, first match. The pointer refers into the fields vector, so it holds only while
// that vector is not changed.
const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OperationInfo* TypeInfo::operation(std::string_view n) const {
    for (const auto& o : operations)
        if (o.name == n) return &o;
    return nullptr;
}

// Takes over the description and returns the registered one. When the name is taken, the caller
// gets the earlier type's entry and the new C++ type is entered in neither map.
const TypeInfo& TypeRegistry::add(TypeInfo info) {
    auto& r = registry();
    // Replacing the entry would free the TypeInfo the first type's lookups still point at.
    if (auto taken = r.byName.find(info.name); taken != r.byName.end()) {
        Log::error("TypeRegistry: the type name '" + info.name + "' is taken; " + info.cppName +
                   " is not registered under it");
        return *taken->second;
    }
    auto owned = std::make_unique<TypeInfo>(std::move(info));
    // The raw pointer is taken before ownership moves into the map; it stays valid because only
    // the unique_ptr moves, not the TypeInfo.
    const TypeInfo* raw = owned.get();
    r.byCpp[raw->cppName] = raw;
    r.byName[raw->name] = std::move(owned);
    return *raw;
}

const TypeInfo* TypeRegistry::byName(std::string_view name) {
    auto& r = registry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second.get();
}

const TypeInfo* TypeRegistry::byCppName(const char* cppName) {
    auto& r = registry();
    // The less<> comparator allows a search by string_view without building a std::string.
    auto it = r.byCpp.find(std::string_view(cppName));
    return it == r.byCpp.end() ? nullptr : it->second;
}

// Comes out sorted by type name, since it follows the map's order.
std::vector<const TypeInfo*> TypeRegistry::all() {
    std::vector<const TypeInfo*> out;
    for (const auto& [name, info] : registry().byName) out.push_back(info.get());
    return out;
}

namespace reflect_detail {
// Returns false so that a codec can record its expectation and give up in one statement. The path
// in ctx.field is left as it stands, pointing at the value that failed.
bool fail(ReadContext& ctx, std::string expected) {
    ctx.expected = std::move(expected);
    return false;
}
std::string describeJson(const Json& j) {
    std::string s = j.dump();
    // Cuts long values to 37 characters plus "...", 40 in all, so that messages stay short.
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}
}  // namespace reflect_detail

// Only JSON integers are accepted, so 3.0 fails although its value is whole.
bool Codec<int>::read(int& v, const Json& j, ReadContext& ctx) {
    if (j.is_number_integer()) {
        // Unsigned values are tested as uint64: one above the int64 range would turn negative if
        // read as int64 and could then pass the limits below. 2147483648 fails here, 2147483647
        // passes.
        if (j.is_number_unsigned()) {
            auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
                return reflect_detail::fail(ctx, "an int in 32-bit range");
            v = static_cast<int>(u);
            return true;
        }
        auto i = j.get<std::int64_t>();
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
            return reflect_detail::fail(ctx, "an int in 32-bit range");
        v = static_cast<int>(i);
        return true;
    }
    return reflect_detail::fail(ctx, "an int");
}

bool Codec<float>::read(float& v, const Json& j, ReadContext& ctx) {
    float f[1];
    // The number is wrapped in a one-element array to share the finite and range checks of
    // numberArray.
    if (!j.is_number() || !numberArray(Json::array({j}), 1, 1, f)) return reflect_detail::fail(ctx, "a number");
    v = f[0];
    return true;
}
Json Codec<float>::write(const float& v, WriteContext&) { return floatJson(v); }

bool Codec<Vector2>::read(Vector2& v, const Json& j, ReadContext& ctx) {
    float f[2];
    if (!numberArray(j, 2, 2, f)) return reflect_detail::fail(ctx, "[x, y]");
    v = Vector2(f[0], f[1]);
    return true;
}
Json Codec<Vector2>::write(const Vector2& v, WriteContext&) { return Json::array({floatJson(v.x), floatJson(v.y)}); }

bool Codec<Vector3>::read(Vector3& v, const Json& j, ReadContext& ctx) {
    float f[3];
    if (!numberArray(j, 3, 3, f)) return reflect_detail::fail(ctx, "[x, y, z]");
    v = Vector3(f[0], f[1], f[2]);
    return true;
}
Json Codec<Vector3>::write(const Vector3& v, WriteContext&) {
    return Json::array({floatJson(v.x), floatJson(v.y), floatJson(v.z)});
}

// Three numbers are Euler angles and four are x, y, z, w. write() gives four, so rotations entered
// as angles come back as a quaternion.
bool Codec<Quaternion>::read(Quaternion& v, const Json& j, ReadContext& ctx) {
    float f[4];
    if (!numberArray(j, 3, 4, f)) return reflect_detail::fail(ctx, "Euler angles [x, y, z] or a quaternion [x, y, z, w]");
    if (j.size() == 3) {
        v = Quaternion::Euler(f[0], f[1], f[2]);
    } else {
        Quaternion q(f[0], f[1], f[2], f[3]);
        float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // A length near zero has no direction to normalise: [0, 0, 0, 0] gives n = 0 and fails.
        if (n < 1e-6f) return reflect_detail::fail(ctx, "a quaternion of non-zero length");
        v = q.normalized();
    }
    return true;
}
Json Codec<Quaternion>::write(const Quaternion& v, WriteContext&) {
    return Json::array({floatJson(v.x), floatJson(v.y), floatJson(v.z), floatJson(v.w)});
}

bool Codec<Color>::read(Color& v, const Json& j, ReadContext& ctx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float c[4] = {0, 0, 0, 1};
            bool ok = true;
            // Each pass takes two digits after the '#'. With 7 characters i stops at 2 and alpha
            // keeps its preset 1; with 9 characters i = 3 reads alpha. "#FF8000" gives 255/255,
            // 128/255 and 0/255.
            for (std::size_t i = 0; i * 2 + 1 < s.size(); ++i) {
                int hi = hexDigit(s[1 + i * 2]), lo = hexDigit(s[2 + i * 2]);
                // A bad digit makes hexDigit return -1; the component computed from it is thrown
                // away because ok is now false.
                if (hi < 0 || lo < 0) ok = false;
                c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            if (ok) {
                v = Color(c[0], c[1], c[2], c[3]);
                return true;
            }
        }
        return reflect_detail::fail(ctx, "a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]");
    }
    // Three numbers are enough, leaving alpha at 1. Components in array form are not clamped to
    // 0..1.
    float f[4] = {0, 0, 0, 1};
    if (!numberArray(j, 3, 4, f)) return reflect_detail::fail(ctx, "a colour \"#RRGGBB\", \"#RRGGBBAA\" or [r, g, b, a]");
    v = Color(f[0], f[1], f[2], f[3]);
    return true;
}
Json Codec<Color>::write(const Color& v, WriteContext&) {
    return Json::array({floatJson(v.r), floatJson(v.g), floatJson(v.b), floatJson(v.a)});
}

bool Codec<Ref<GameObject>>::read(Ref<GameObject>& v, const Json& j, ReadContext& ctx) {
    // Null is settled before the resolver is needed, so an empty reference can be read without
    // one.
    if (j.is_null()) {
        v = nullptr;
        return true;
    }
    if (!ctx.resolver) return reflect_detail::fail(ctx, "no references here");
    std::string error;
    GameObject* g = ctx.resolver->object(j, error);
    // The resolver's own message becomes the expectation, and v keeps its old target.
    if (!g) return reflect_detail::fail(ctx, error);
    v = g;
    return true;
}
Json Codec<Ref<GameObject>>::write(const Ref<GameObject>& v, WriteContext& w) {
    return w.resolver ? w.resolver->objectToJson(v.get()) : Json();
}

bool Codec<TemplateRef>::read(TemplateRef& v, const Json& j, ReadContext& ctx) {
    if (j.is_null()) {
        v = TemplateRef();
        return true;
    }
    if (!ctx.resolver) return reflect_detail::fail(ctx, "no templates here");
    std::string error;
    TemplateRef t = ctx.resolver->templateRef(j, error);
    // An empty result counts as failure here; an intended empty reference has already returned
    // above as null.
    if (!t) return reflect_detail::fail(ctx, error);
    v = std::move(t);
    return true;
}
Json Codec<TemplateRef>::write(const TemplateRef& v, WriteContext& w) {
    return w.resolver ? w.resolver->templateToJson(v) : Json();
}

// Fields missing from j keep their current values. A failure stops at once, and fields read before
// it stay changed, so a caller that needs all or nothing must read into a copy, as the record
// codec does. Json keeps its keys sorted, so fields are applied in key order, not in the order of
// describe() or of the file.
bool readFields(const TypeInfo& info, void* owner, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) return reflect_detail::fail(ctx, "an object of fields");
    std::string base = ctx.field;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // Inside a field "states[1]", the key "speed" gives "states[1].speed".
        ctx.field = base.empty() ? it.key() : base + "." + it.key();
        const FieldInfo* f = info.field(it.key());
        if (!f) return reflect_detail::fail(ctx, "a known field (unknown field)");
        if (!f->read(owner, it.value(), ctx)) return false;
    }
    // The path is put back only on success; after a failure it still names the field at fault.
    ctx.field = base;
    return true;
}

// owner must point to the very type that info describes, because each field's write casts it back
// without a check.
Json writeFields(const TypeInfo& info, const void* owner, WriteContext& w) {
    Json out = Json::object();
    for (const auto& f : info.fields) out[f.name] = f.write(owner, w);
    return out;
}

// ---------------------------------------------------------------- persistent calls

void PersistentCall::invoke() const {
    // The weak reference is resolved at each call, so a target destroyed since loading is logged
    // and skipped.
    GameObject* g = target.get();
    if (!g) {
        Log::error("Event: the target of " + component + "." + operation + " no longer exists");
        return;
    }
    // The component is looked up on the object and the operation on the registered type. Both are
    // needed: the operation only knows how to call a method, not on which instance.
    Component* c = g->getComponentByTypeName(component);
    const TypeInfo* t = TypeRegistry::byName(component);
    const OperationInfo* op = t ? t->operation(operation) : nullptr;
    if (!c || !op) {
        Log::error("Event: '" + g->path() + "' has no " + component + "." + operation);
        return;
    }
    // The argument must hold the alternative the operation expects, or std::get throws.
    // readPersistentCalls checks this for calls that come from JSON.
    op->call(*c, argument);
}

namespace reflect_detail {

// All calls must pass before out is replaced; one bad entry leaves the old list as it was. Names,
// target, component and argument type are checked here so that mistakes show at load, not when the
// event fires.
bool readPersistentCalls(std::vector<PersistentCall>& out, const Json& j, ReadContext& ctx) {
    if (!j.is_array()) return fail(ctx, "an array of calls {\"target\", \"component\", \"op\", \"arg\"}");
    std::vector<PersistentCall> calls;
    std::string base = ctx.field;
    for (std::size_t i = 0; i < j.size(); ++i) {
        ctx.field = base + "[" + std::to_string(i) + "]";
        const Json& c = j[i];
        // Presence is tested first because indexing a const Json with a missing key is undefined.
        if (!c.is_object() || !c.contains("target") || !c.contains("component") || !c.contains("op") ||
            !c["component"].is_string() || !c["op"].is_string())
            return fail(ctx, "a call {\"target\": path, \"component\": type, \"op\": name, \"arg\": value}");
        for (auto it = c.begin(); it != c.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "op" && it.key() != "arg")
                return fail(ctx, "only target, component, op and arg in a call (unknown key '" + it.key() + "')");
        PersistentCall call;
        call.component = c["component"].get<std::string>();
        call.operation = c["op"].get<std::string>();
        const TypeInfo* type = TypeRegistry::byName(call.component);
        if (!type) return fail(ctx, "a known component type (unknown component '" + call.component + "')");
        const OperationInfo* op = type->operation(call.operation);
        if (!op) return fail(ctx, "an operation of " + call.component + " (unknown operation '" + call.operation + "')");
        // The nested read works on a copy of the context; its expectation is passed on while
        // ctx.field keeps naming the call, such as "onOpen[0]".
        ReadContext sub = ctx;
        if (!Codec<Ref<GameObject>>::read(call.target, c["target"], sub)) return fail(ctx, sub.expected);
        if (!call.target) return fail(ctx, "a target object (target is null)");
        if (!call.target->getComponentByTypeName(call.component))
            return fail(ctx, "a target with a " + call.component + " component, but '" + call.target->path() +
                                 "' has none (dangling reference)");
        // An explicit null counts as no argument.
        bool hasArg = c.contains("arg") && !c["arg"].is_null();
        std::string wrongArg = "an argument of type " + std::string(argTypeName(op->arg)) + " for " + call.component +
                               "." + call.operation + " (wrong argument type)";
        switch (op->arg) {
            case ArgType::None:
                if (hasArg) return fail(ctx, "no argument for " + call.component + "." + call.operation + " (wrong argument type)");
                break;
            case ArgType::Bool:
                if (!hasArg || !c["arg"].is_boolean()) return fail(ctx, wrongArg);
                call.argument = c["arg"].get<bool>();
                break;
            case ArgType::Int: {
                int v = 0;
                // A bare context is enough for numbers, and its message is dropped in favour of
                // wrongArg, which names the operation.
                ReadContext s2;
                if (!hasArg || !Codec<int>::read(v, c["arg"], s2)) return fail(ctx, wrongArg);
                call.argument = v;
                break;
            }
            case ArgType::Float: {
                float v = 0;
                ReadContext s2;
                // JSON integers pass too, so 2 is stored as 2.0f; the operation's declared type
                // decides the alternative, not the JSON form.
                if (!hasArg || !Codec<float>::read(v, c["arg"], s2)) return fail(ctx, wrongArg);
                call.argument = v;
                break;
            }
            case ArgType::String:
                if (!hasArg || !c["arg"].is_string()) return fail(ctx, wrongArg);
                call.argument = c["arg"].get<std::string>();
                break;
            case ArgType::Object: {
                Ref<GameObject> r;
                // This context is copied from ctx because references need the resolver.
                ReadContext s2 = ctx;
                // A missing or null object argument is allowed and becomes an empty reference,
                // unlike the other argument types, which must be present.
                if (hasArg && !Codec<Ref<GameObject>>::read(r, c["arg"], s2)) return fail(ctx, s2.expected);
                call.argument = r;
                break;
            }
        }
        calls.push_back(std::move(call));
    }
    ctx.field = base;
    out = std::move(calls);
    return true;
}

Json writePersistentCalls(const std::vector<PersistentCall>& calls, WriteContext& w) {
    Json a = Json::array();
    for (const auto& c : calls) {
        Json o;
        o["target"] = Codec<Ref<GameObject>>::write(c.target, w);
        o["component"] = c.component;
        o["op"] = c.operation;
        std::visit(
            [&](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // A call without an argument writes no "arg" key, which the reader takes as none.
                if constexpr (std::is_same_v<V, std::monostate>) {
                } else if constexpr (std::is_same_v<V, Ref<GameObject>>) {
                    o["arg"] = Codec<Ref<GameObject>>::write(v, w);
                } else if constexpr (std::is_same_v<V, float>) {
                    // Floats need their own branch to get the short decimal form; the generic one
                    // would write the widened double.
                    o["arg"] = floatJson(v);
                } else {
                    o["arg"] = v;
                }
            },
            c.argument);
        a.push_back(std::move(o));
    }
    return a;
}

}  // namespace reflect_detail
}  // namespace pd
