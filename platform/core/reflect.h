/*
 * Builds run-time descriptions of classes from pointers to their members. PD_COMPONENT calls
 * makeComponentType during static initialisation, which lets the class's describe() fill a
 * TypeInfo through a TypeBuilder, and hands the result to TypeRegistry. A field becomes closures
 * that cast an untyped owner back to its class and pass the member to the Codec chosen by its
 * type; an operation becomes a closure that unpacks an Argument. Codecs for arrays and records
 * call those of their elements and pass the context down. Plain records skip the registry: their
 * codec builds a description on first use.
 */
#pragma once
// Components and plain records describe their fields and bindable operations
// once, beside the class:
//
//   static void describe(TypeBuilder<Door>& t) {
//       t.field("speed", &Door::speed).field("target", &Door::target).op("Open", &Door::open);
//   }
//   PD_COMPONENT(Door)
//
// The scene loader fills fields from scene files through these descriptions;
// the script driver reads and writes them by name; events call operations.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pd {

using Json = nlohmann::json;

// A declaration is enough here, because a shared_ptr can be held, copied and released while its
// target type is incomplete.
class ObjectTemplate;

// A reference to an object template (a file under data/templates/).
class TemplateRef {
public:
    TemplateRef() = default;
    explicit TemplateRef(std::shared_ptr<const ObjectTemplate> t) : template_(std::move(t)) {}
    const ObjectTemplate* get() const { return template_.get(); }
    explicit operator bool() const { return template_ != nullptr; }
    const std::shared_ptr<const ObjectTemplate>& shared() const { return template_; }

private:
    // Shared ownership keeps the template alive for as long as a field refers to it.
    std::shared_ptr<const ObjectTemplate> template_;
};

// How references are written to and read from JSON: paths in scene files,
// instance ids when an object is cloned.
class RefResolver {
public:
    virtual ~RefResolver() = default;
    // nullptr with `error` set when the reference cannot be resolved; JSON null is the empty reference.
    virtual GameObject* object(const Json& value, std::string& error) = 0;
    // The codecs pass nullptr for a reference that is empty or whose target is gone, so
    // implementations must handle it.
    virtual Json objectToJson(const GameObject* object) = 0;
    virtual TemplateRef templateRef(const Json& value, std::string& error) = 0;
    // t may be empty; the codec passes it on without a test.
    virtual Json templateToJson(const TemplateRef& t) = 0;
};

// One context is handed down through nested reads, which extend the path on the way in and restore
// it on success. Without a resolver, references other than null fail to read.
struct ReadContext {
    RefResolver* resolver = nullptr;
    std::string field;     // dotted path of the field being read, for messages
    std::string expected;  // set by a failing read
};

// Without a resolver, references are written as null.
struct WriteContext {
    RefResolver* resolver = nullptr;
};

// Enum names: specialise with PD_ENUM_NAMES(Type, {"Name", Type::Name}, ...).
template <class E>
struct EnumInfo;

// Takes the pairs as variadic arguments because their braces contain commas, which the
// preprocessor would split on. Use it at global scope or inside pd, as a specialisation must sit
// in an enclosing namespace. If two names share a value, the first one listed is the one written.
#define PD_ENUM_NAMES(E, ...)                                                   \
    template <>                                                                 \
    struct pd::EnumInfo<E> {                                                    \
        static constexpr std::pair<std::string_view, E> values[] = {__VA_ARGS__}; \
    };

using Argument = std::variant<std::monostate, bool, int, float, std::string, Ref<GameObject>>;
// None goes with the monostate alternative of Argument; the other kinds are tied to their
// alternatives by ArgOf.
enum class ArgType { None, Bool, Int, Float, String, Object };
std::string_view argTypeName(ArgType t);

namespace reflect_detail {
// An inline variable, so all source files that include this header share the one count.
inline std::uint64_t fieldWrites = 0;
}
// Moves on every write made through a field description (scene files, saved
// state, the script driver). Fields with setters are otherwise only changed
// by them, so a mirror of such fields (the physics world) need only compare
// them again after this count moved.
inline std::uint64_t fieldWriteCount() { return reflect_detail::fieldWrites; }

// One field with its class erased. The closures take a void* that must point to the class the
// field was built for, which for a component is what TypeInfo::ownerOf returns. target and
// targetComponent are empty functions on fields that hold no such reference, so test them before
// calling.
struct FieldInfo {
    std::string name;
    std::string typeLabel;
    std::function<bool(void* owner, const Json& in, ReadContext& ctx)> read;
    std::function<Json(const void* owner, WriteContext& ctx)> write;
    // For reference fields: the object referred to (element `index` of an array); nullptr otherwise.
    std::function<GameObject*(const void* owner, int index)> target;
    // For component reference fields: the component referred to.
    std::function<Component*(const void* owner, int index)> targetComponent;
};

struct OperationInfo {
    std::string name;
    ArgType arg = ArgType::None;
    // self must be an object of the described class, since it is downcast without a check, and arg
    // must hold the alternative named by the arg member above.
    std::function<void(Component& self, const Argument& arg)> call;
};

struct TypeInfo {
    std::string name;
    // Points at the string from typeid, which lives as long as the program, so no copy is needed.
    const char* cppName = "";
    std::function<std::unique_ptr<Component>()> create;  // empty for plain records
    std::uint8_t phases = 0;
    // The cast is done while the type is still known: T may not start at the same address as its
    // Component base, and a void* cannot be adjusted later.
    void* (*self)(Component*) = nullptr;                 // Component* -> T* as void*
    std::vector<FieldInfo> fields;
    std::vector<OperationInfo> operations;

    const FieldInfo* field(std::string_view n) const;
    const OperationInfo* operation(std::string_view n) const;
    // Null for descriptions without a cast, such as those of plain records.
    void* ownerOf(Component& c) const { return self ? self(&c) : nullptr; }
};

// Entries are added but not removed or replaced, so the pointers handed out stay good while the
// registry exists.
class TypeRegistry {
public:
    static const TypeInfo& add(TypeInfo info);
    static const TypeInfo* byName(std::string_view name);
    static const TypeInfo* byCppName(const char* cppName);
    static std::vector<const TypeInfo*> all();
};

// ---------------------------------------------------------------- codecs

template <class T, class = void>
struct Codec;

namespace reflect_detail {
// True when T::describe accepts a TypeBuilder<T>&. A class that merely inherits
// describe(TypeBuilder<Base>&) does not qualify, because TypeBuilder<T> is a different type; it
// needs its own describe(), which can call inherit<Base>().
template <class T, class = void>
struct HasDescribe : std::false_type {};
template <class T>
struct IsVector : std::false_type {};
template <class T>
struct IsVector<std::vector<T>> : std::true_type {};
template <class T>
struct IsRef : std::false_type {};
template <class T>
struct IsRef<Ref<T>> : std::true_type {};
bool fail(ReadContext& ctx, std::string expected);
std::string describeJson(const Json& j);
}  // namespace reflect_detail

// Declared early because the test below names TypeBuilder<T>& before the class is defined.
template <class T>
class TypeBuilder;

template <class T>
struct reflect_detail::HasDescribe<T, std::void_t<decltype(T::describe(std::declval<TypeBuilder<T>&>()))>>
    : std::true_type {};

// Strict: 0, 1 and "true" are refused, only JSON true and false are read.
template <>
struct Codec<bool> {
    static std::string label() { return "bool"; }
    static bool read(bool& v, const Json& j, ReadContext& ctx) {
        if (!j.is_boolean()) return reflect_detail::fail(ctx, "a bool");
        v = j.get<bool>();
        return true;
    }
    static Json write(const bool& v, WriteContext&) { return v; }
};

template <>
struct Codec<int> {
    static std::string label() { return "int"; }
    static bool read(int& v, const Json& j, ReadContext& ctx);
    static Json write(const int& v, WriteContext&) { return v; }
};

template <>
struct Codec<float> {
    static std::string label() { return "float"; }
    static bool read(float& v, const Json& j, ReadContext& ctx);
    static Json write(const float& v, WriteContext&);
};

template <>
struct Codec<std::string> {
    static std::string label() { return "string"; }
    static bool read(std::string& v, const Json& j, ReadContext& ctx) {
        if (!j.is_string()) return reflect_detail::fail(ctx, "a string");
        v = j.get<std::string>();
        return true;
    }
    static Json write(const std::string& v, WriteContext&) { return v; }
};

template <>
struct Codec<Vector2> {
    static std::string label() { return "Vector2"; }
    static bool read(Vector2& v, const Json& j, ReadContext& ctx);
    static Json write(const Vector2& v, WriteContext&);
};
template <>
struct Codec<Vector3> {
    static std::string label() { return "Vector3"; }
    static bool read(Vector3& v, const Json& j, ReadContext& ctx);
    static Json write(const Vector3& v, WriteContext&);
};
template <>
struct Codec<Quaternion> {
    static std::string label() { return "rotation"; }
    static bool read(Quaternion& v, const Json& j, ReadContext& ctx);
    static Json write(const Quaternion& v, WriteContext&);
};
template <>
struct Codec<Color> {
    static std::string label() { return "Color"; }
    static bool read(Color& v, const Json& j, ReadContext& ctx);
    static Json write(const Color& v, WriteContext&);
};

// Covers enums that have a PD_ENUM_NAMES list; for others EnumInfo is incomplete and the field
// does not compile. Files may give the name or the number.
template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static std::string label() {
        std::string s = "one of";
        bool first = true;
        // For a door enum with values Open = 0 and Shut = 1 the label is "one of Open (0), Shut
        // (1)", which also serves as the error text below.
        for (const auto& [name, value] : EnumInfo<E>::values) {
            s += first ? " " : ", ";
            s += std::string(name) + " (" + std::to_string(static_cast<int>(value)) + ")";
            first = false;
        }
        return s;
    }
    static bool read(E& v, const Json& j, ReadContext& ctx) {
        if (j.is_string()) {
            for (const auto& [name, value] : EnumInfo<E>::values) {
                if (name == j.get<std::string>()) {
                    v = value;
                    return true;
                }
            }
        } else if (j.is_number_integer()) {
            for (const auto& [name, value] : EnumInfo<E>::values) {
                // A number must match a listed value, so an arbitrary integer is never cast into
                // the enum. Comparing as long long avoids narrowing the JSON value first.
                if (static_cast<long long>(value) == j.get<long long>()) {
                    v = value;
                    return true;
                }
            }
        }
        return reflect_detail::fail(ctx, label());
    }
    static Json write(const E& v, WriteContext&) {
        for (const auto& [name, value] : EnumInfo<E>::values)
            if (value == v) return std::string(name);
        // A value without a name is written as its number.
        return static_cast<int>(v);
    }
};

template <class T>
struct Codec<std::vector<T>> {
    static std::string label() { return "array of " + Codec<T>::label(); }
    static bool read(std::vector<T>& v, const Json& j, ReadContext& ctx) {
        if (!j.is_array()) return reflect_detail::fail(ctx, label());
        // Elements are read into a new array of default elements, so v stays whole if one fails.
        // Old elements are not merged: a record in the array that omits a field gets the default,
        // not what stood at that index before.
        std::vector<T> out(j.size());
        std::string base = ctx.field;
        for (std::size_t i = 0; i < j.size(); ++i) {
            // The third element of "doors" is read under the path "doors[2]".
            ctx.field = base + "[" + std::to_string(i) + "]";
            if (!Codec<T>::read(out[i], j[i], ctx)) return false;
        }
        ctx.field = base;
        v = std::move(out);
        return true;
    }
    static Json write(const std::vector<T>& v, WriteContext& w) {
        Json a = Json::array();
        for (const auto& e : v) a.push_back(Codec<T>::write(e, w));
        return a;
    }
};

template <>
struct Codec<Ref<GameObject>> {
    static std::string label() { return "object reference"; }
    static bool read(Ref<GameObject>& v, const Json& j, ReadContext& ctx);
    static Json write(const Ref<GameObject>& v, WriteContext& w);
};

// In JSON a component reference is a reference to its object. Reading resolves the object first
// and then asks it for a C, so the JSON does not say which component is meant if an object carries
// several.
template <class C>
struct Codec<Ref<C>, std::enable_if_t<std::is_base_of_v<Component, C>>> {
    static std::string label() { return "reference to a component"; }
    static bool read(Ref<C>& v, const Json& j, ReadContext& ctx) {
        Ref<GameObject> o;
        if (!Codec<Ref<GameObject>>::read(o, j, ctx)) return false;
        if (!o) {
            v = nullptr;
            return true;
        }
        C* c = o->getComponent<C>();
        if (!c) {
            // The lookup goes by typeid because C is known here only as a C++ type. A type that
            // was not registered, such as a common base class, gives null, and the message then
            // says "matching".
            const TypeInfo* t = TypeRegistry::byCppName(typeid(C).name());
            return reflect_detail::fail(ctx, "an object with a " + (t ? t->name : std::string("matching")) +
                                                 " component, but '" + o->path() + "' has none");
        }
        v = c;
        return true;
    }
    static Json write(const Ref<C>& v, WriteContext& w) {
        // The test on v resolves the weak reference, so a component destroyed in the meantime is
        // passed on as nullptr and gameObject() is not reached.
        GameObject* g = v ? &v->gameObject() : nullptr;
        return w.resolver ? w.resolver->objectToJson(g) : Json();
    }
};

template <>
struct Codec<TemplateRef> {
    static std::string label() { return "template name"; }
    static bool read(TemplateRef& v, const Json& j, ReadContext& ctx);
    static Json write(const TemplateRef& v, WriteContext& w);
};

// Plain records with their own describe().
template <class R>
struct Codec<R, std::enable_if_t<reflect_detail::HasDescribe<R>::value && !std::is_base_of_v<Component, R>>> {
    static const TypeInfo& info();
    static std::string label() { return "record " + info().name; }
    static bool read(R& v, const Json& j, ReadContext& ctx);
    static Json write(const R& v, WriteContext& w);
};

// A plain record shared by reference: run-time code may hold the same record
// in several places (a list of states and the one in force), and an edit of
// it shows in all of them. Each record read from a file is a new one; null is
// no record.
template <class R>
struct Codec<std::shared_ptr<R>,
             std::enable_if_t<reflect_detail::HasDescribe<R>::value && !std::is_base_of_v<Component, R>>> {
    static std::string label() { return Codec<R>::label() + " or null"; }
    static bool read(std::shared_ptr<R>& v, const Json& j, ReadContext& ctx) {
        if (j.is_null()) {
            v.reset();
            return true;
        }
        // Starts from R's defaults, so fields missing from j do not carry over from the old
        // record. Other holders of the old record keep it unchanged, and v switches only once the
        // read has succeeded.
        auto fresh = std::make_shared<R>();
        if (!Codec<R>::read(*fresh, j, ctx)) return false;
        v = std::move(fresh);
        return true;
    }
    // The record is written out in full wherever it is held, so the JSON does not show that two
    // places share it.
    static Json write(const std::shared_ptr<R>& v, WriteContext& w) { return v ? Codec<R>::write(*v, w) : Json(); }
};

// Reads the fields named in `j` into `owner` through `info`; unknown names are errors.
bool readFields(const TypeInfo& info, void* owner, const Json& j, ReadContext& ctx);
// The result is a JSON object with a key for each described field, defaults included.
Json writeFields(const TypeInfo& info, const void* owner, WriteContext& w);

// ---------------------------------------------------------------- builder

namespace reflect_detail {
// Ties a parameter type to its ArgType and takes that alternative out of an Argument. There is no
// general definition, so an operation with any other parameter type does not compile. std::get
// does not convert: an Argument holding the int 2 throws when a float is asked for.
template <class A>
struct ArgOf;
template <>
struct ArgOf<bool> {
    static constexpr ArgType type = ArgType::Bool;
    static bool get(const Argument& a) { return std::get<bool>(a); }
};
template <>
struct ArgOf<int> {
    static constexpr ArgType type = ArgType::Int;
    static int get(const Argument& a) { return std::get<int>(a); }
};
template <>
struct ArgOf<float> {
    static constexpr ArgType type = ArgType::Float;
    static float get(const Argument& a) { return std::get<float>(a); }
};
template <>
struct ArgOf<std::string> {
    static constexpr ArgType type = ArgType::String;
    // Refers to the string inside the Argument, so it is valid only while that Argument lives,
    // which covers the call.
    static const std::string& get(const Argument& a) { return std::get<std::string>(a); }
};
template <>
struct ArgOf<GameObject*> {
    static constexpr ArgType type = ArgType::Object;
    // The weak reference is resolved when the operation is called; the method receives nullptr if
    // the object is gone or none was given.
    static GameObject* get(const Argument& a) { return std::get<Ref<GameObject>>(a).get(); }
};
// Reduces a parameter type to its ArgOf key: const std::string& becomes std::string.
template <class A>
using Plain = std::remove_cv_t<std::remove_reference_t<A>>;

// The closures capture only the pointer to member, so one FieldInfo serves all instances of T and
// does not depend on where it is stored.
template <class T, class F>
FieldInfo makeField(std::string name, F T::*member) {
    FieldInfo f;
    f.name = std::move(name);
    f.typeLabel = Codec<F>::label();
    f.read = [member](void* owner, const Json& in, ReadContext& ctx) {
        // Counted before the outcome is known, so failed reads move the count as well. An extra
        // comparison costs a mirror little, while a write it did not hear of would leave it out of
        // date.
        ++fieldWrites;
        return Codec<F>::read(static_cast<T*>(owner)->*member, in, ctx);
    };
    f.write = [member](const void* owner, WriteContext& w) {
        return Codec<F>::write(static_cast<const T*>(owner)->*member, w);
    };
    if constexpr (std::is_same_v<F, Ref<GameObject>>) {
        f.target = [member](const void* owner, int index) -> GameObject* {
            // A single reference counts as an array of one, so only index 0 has a target.
            return index == 0 ? (static_cast<const T*>(owner)->*member).get() : nullptr;
        };
    } else if constexpr (IsRef<F>::value) {
        // Ref<GameObject> also satisfies IsRef, so it has to be taken by the branch before this
        // one; a GameObject* could not be returned here as a Component*.
        f.targetComponent = [member](const void* owner, int index) -> Component* {
            return index == 0 ? (static_cast<const T*>(owner)->*member).get() : nullptr;
        };
        f.target = [member](const void* owner, int index) -> GameObject* {
            auto* c = index == 0 ? (static_cast<const T*>(owner)->*member).get() : nullptr;
            // Component references answer both questions: targetComponent gives the component and
            // target the object that carries it.
            return c ? &c->gameObject() : nullptr;
        };
    } else if constexpr (IsVector<F>::value) {
        using E = typename F::value_type;
        if constexpr (std::is_same_v<E, Ref<GameObject>>) {
            f.target = [member](const void* owner, int index) -> GameObject* {
                const auto& v = static_cast<const T*>(owner)->*member;
                // Callers can count the references only by asking, so an index outside the array
                // answers nullptr and is never used to read.
                return index >= 0 && index < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(index)].get()
                                                                       : nullptr;
            };
        } else if constexpr (IsRef<E>::value) {
            f.targetComponent = [member](const void* owner, int index) -> Component* {
                const auto& v = static_cast<const T*>(owner)->*member;
                return index >= 0 && index < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(index)].get()
                                                                       : nullptr;
            };
            f.target = [member](const void* owner, int index) -> GameObject* {
                const auto& v = static_cast<const T*>(owner)->*member;
                // The bounds are tested before the element is touched, and an element in range may
                // still be an empty reference.
                if (index < 0 || index >= static_cast<int>(v.size())) return nullptr;
                auto* c = v[static_cast<std::size_t>(index)].get();
                return c ? &c->gameObject() : nullptr;
            };
        }
    }
    return f;
}
}  // namespace reflect_detail

// Fills the TypeInfo it was given, which must outlive the builder. The TypeInfo may be moved
// afterwards, since no closure refers back to it or to the builder. Each call returns the builder,
// so describe() can chain them.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    template <class F>
    TypeBuilder& field(std::string name, F T::*member) {
        info_.fields.push_back(reflect_detail::makeField<T, F>(std::move(name), member));
        return *this;
    }

    TypeBuilder& op(std::string name, void (T::*fn)()) {
        // The downcast is unchecked; it holds because an operation is looked up through the type
        // of the component it is called on.
        info_.operations.push_back(
            {std::move(name), ArgType::None, [fn](Component& c, const Argument&) { (static_cast<T&>(c).*fn)(); }});
        return *this;
    }
    template <class A>
    TypeBuilder& op(std::string name, void (T::*fn)(A)) {
        using P = reflect_detail::Plain<A>;
        // For open(const std::string& s), A is the reference type and P is std::string, so the
        // operation is listed as String and the method is handed the string inside the Argument.
        info_.operations.push_back({std::move(name), reflect_detail::ArgOf<P>::type, [fn](Component& c, const Argument& a) {
                                        (static_cast<T&>(c).*fn)(reflect_detail::ArgOf<P>::get(a));
                                    }});
        return *this;
    }

    // Fields and operations of a described base class.
    template <class Base>
    TypeBuilder& inherit() {
        static_assert(std::is_base_of_v<Base, T>);
        // Base describes itself into a temporary, and its entries are then adapted and moved over.
        TypeInfo tmp;
        TypeBuilder<Base> b(tmp);
        Base::describe(b);
        for (auto& f : tmp.fields) {
            auto read = f.read;
            auto write = f.write;
            // Base's closures cast the void* straight to Base*, but the owner passed in is a T*.
            // If Base sits 16 bytes into T, address 1000 must become 1016, which only the step
            // through T* can do. Base's own closure already moves the write count, so it is not
            // moved again here.
            f.read = [read](void* o, const Json& j, ReadContext& c) {
                return read(static_cast<Base*>(static_cast<T*>(o)), j, c);
            };
            f.write = [write](const void* o, WriteContext& w) {
                return write(static_cast<const Base*>(static_cast<const T*>(o)), w);
            };
            // Wrapped only if present. A wrapper around an empty function would look set to
            // callers that test it, and would throw when called.
            if (f.target) {
                auto t = f.target;
                f.target = [t](const void* o, int i) { return t(static_cast<const Base*>(static_cast<const T*>(o)), i); };
            }
            if (f.targetComponent) {
                auto t = f.targetComponent;
                f.targetComponent = [t](const void* o, int i) {
                    return t(static_cast<const Base*>(static_cast<const T*>(o)), i);
                };
            }
            info_.fields.push_back(std::move(f));
        }
        // Operations are taken as they are: they receive a Component&, and the cast from there to
        // Base is also right for a T.
        for (auto& o : tmp.operations) info_.operations.push_back(std::move(o));
        return *this;
    }

private:
    TypeInfo& info_;
};

// T needs a default constructor. name is the macro argument as written, so PD_COMPONENT(Door)
// registers "Door", the name used in files; cppName is the key for lookups by C++ type.
template <class T>
TypeInfo makeComponentType(const char* name) {
    TypeInfo info;
    info.name = name;
    info.cppName = typeid(T).name();
    // The caller owns the new component.
    info.create = [] { return std::unique_ptr<Component>(new T()); };
    info.phases = detail::phasesOf<T>();
    // The lambda captures nothing, so it converts to the plain function pointer that self holds.
    info.self = [](Component* c) -> void* { return static_cast<T*>(c); };
    // A component without describe() is still registered and can be created; it just has no fields
    // or operations.
    if constexpr (reflect_detail::HasDescribe<T>::value) {
        TypeBuilder<T> b(info);
        T::describe(b);
    }
    return info;
}

// Two steps are needed because ## does not expand its operands: through PD_CONCAT, __LINE__ first
// becomes a number, giving a name like pdRegistered_57.
#define PD_CONCAT_INNER(a, b) a##b
#define PD_CONCAT(a, b) PD_CONCAT_INNER(a, b)
// Registers a component type under its C++ name (at namespace scope, after the class).
#define PD_COMPONENT(T)                                                          \
    namespace {                                                                  \
    [[maybe_unused]] const ::pd::TypeInfo& PD_CONCAT(pdRegistered_, __LINE__) = \
        ::pd::TypeRegistry::add(::pd::makeComponentType<T>(#T));                  \
    }

template <class R>
const TypeInfo& Codec<R, std::enable_if_t<reflect_detail::HasDescribe<R>::value && !std::is_base_of_v<Component, R>>>::info() {
    // Built once, on first use, and then shared by all reads and writes of R. makeField asks for a
    // label, which leads back here for a record type, so describe() must not list a field whose
    // codec reaches R itself.
    static const TypeInfo i = [] {
        TypeInfo t;
        // Records have no registered name, so the typeid text stands in; its form depends on the
        // compiler, and it should only be used in messages.
        t.name = typeid(R).name();
        t.cppName = typeid(R).name();
        TypeBuilder<R> b(t);
        R::describe(b);
        return t;
    }();
    return i;
}
template <class R>
bool Codec<R, std::enable_if_t<reflect_detail::HasDescribe<R>::value && !std::is_base_of_v<Component, R>>>::read(
    R& v, const Json& j, ReadContext& ctx) {
    if (!j.is_object()) return reflect_detail::fail(ctx, "an object with the record's fields");
    // Reading into a copy makes the record change as a whole or not at all, although readFields
    // stops halfway on an error. The copy starts from v, so fields that j omits keep their present
    // values.
    R copy = v;
    if (!readFields(info(), &copy, j, ctx)) return false;
    v = std::move(copy);
    return true;
}
template <class R>
Json Codec<R, std::enable_if_t<reflect_detail::HasDescribe<R>::value && !std::is_base_of_v<Component, R>>>::write(
    const R& v, WriteContext& w) {
    return writeFields(info(), &v, w);
}

}  // namespace pd
