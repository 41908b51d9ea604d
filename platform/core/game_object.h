#pragma once
// An object in a scene: name, tag, layer, activation, a transform in the
// tree, and the components placed on it.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"

namespace pd {

class Scene;

namespace detail {
enum Phase : std::uint8_t { PhaseUpdate = 1, PhaseLateUpdate = 2, PhaseFixedUpdate = 4 };
template <class T>
constexpr std::uint8_t phasesOf() {
    std::uint8_t p = 0;
    if constexpr (!std::is_same_v<decltype(&T::update), void (Component::*)()>) p |= PhaseUpdate;
    if constexpr (!std::is_same_v<decltype(&T::lateUpdate), void (Component::*)()>) p |= PhaseLateUpdate;
    if constexpr (!std::is_same_v<decltype(&T::fixedUpdate), void (Component::*)()>) p |= PhaseFixedUpdate;
    return p;
}

inline std::uintptr_t addressOf(const Component* c) { return reinterpret_cast<std::uintptr_t>(c); }

struct CastMemo {
    const void* vtable = nullptr;
    const std::type_info* target = nullptr;
    std::ptrdiff_t offset = 0;
};
inline constexpr std::size_t kCastMemoSlots = 1024;
inline thread_local CastMemo castMemo[kCastMemoSlots];

// dynamic_cast<T*>(c), remembered per vtable and T: the answer (null, or
// where the T sits inside the object) depends only on the vtable c points
// at, and component lookups ask the same few hundred questions every frame,
// where the cast itself walks the class tree comparing type names.
template <class T>
T* componentCast(Component* c) {
    if constexpr (std::is_base_of_v<T, Component>) {
        return c;
    } else {
        constexpr std::ptrdiff_t kNotA = PTRDIFF_MIN;
        const std::type_info* target = &typeid(T);
        const void* vtable;
        std::memcpy(&vtable, static_cast<const void*>(c), sizeof vtable);
        const std::uint64_t key = reinterpret_cast<std::uintptr_t>(vtable) * 0x9E3779B97F4A7C15ull ^
                                  reinterpret_cast<std::uintptr_t>(target) * 0xC2B2AE3D27D4EB4Full;
        CastMemo& m = castMemo[(key >> 32) & (kCastMemoSlots - 1)];
        if (m.vtable != vtable || m.target != target) {
            T* t = dynamic_cast<T*>(c);
            m.vtable = vtable;
            m.target = target;
            m.offset = t ? static_cast<std::ptrdiff_t>(reinterpret_cast<std::uintptr_t>(t) - addressOf(c)) : kNotA;
            return t;
        }
        return m.offset == kNotA ? nullptr : reinterpret_cast<T*>(addressOf(c) + static_cast<std::uintptr_t>(m.offset));
    }
}
template <class T>
const T* componentCast(const Component* c) {
    return componentCast<const T>(const_cast<Component*>(c));
}
}  // namespace detail

class GameObject : public Object {
public:
    // Creates an object in the active scene, or under `parent` (and in its scene).
    static GameObject* create(std::string name, Transform* parent = nullptr);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    // Layers are 0..31; anything else is an error line and the layer is unchanged.
    void setLayer(int layer);
    // Moves on every layer change of any object (mirrors compare it to skip rereading layers).
    static std::uint64_t layerChangeCount() { return layerChanges_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }

    template <class T, class... Args>
    T* addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        attach(std::move(c), detail::phasesOf<T>(), typeid(T).name());
        return raw;
    }
    // Adds a component made elsewhere (the type registry's factories).
    Component* addComponent(std::unique_ptr<Component> component, std::uint8_t phases, const char* cppName);

    template <class T>
    T* getComponent() const {
        for (const auto& c : components_)
            if (auto* t = detail::componentCast<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    void getComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (auto* t = detail::componentCast<T>(c.get())) out.push_back(t);
    }
    // Searches this object first, then its children depth first.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = getComponent<T>()) return t;
        for (Transform* child : transform_.children())
            if (T* t = child->gameObject().template getComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return;
        getComponents<T>(out);
        for (Transform* child : transform_.children())
            child->gameObject().template getComponentsInChildren<T>(out, includeInactive);
    }
    template <class T>
    T* getComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->parent())
            if (T* c = t->gameObject().template getComponent<T>()) return c;
        return nullptr;
    }
    Component* getComponentByTypeName(std::string_view typeName) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // "Root/Child/Leaf" from the scene root.
    std::string path() const;

private:
    friend class World;
    friend class Scene;
    friend class Transform;
    GameObject(std::string name, Scene* scene);
    Component* attach(std::unique_ptr<Component> c, std::uint8_t phases, const char* cppName);

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroyQueued_ = false;
    Scene* scene_ = nullptr;
    std::size_t sceneIndex_ = 0;  // position in the scene's ownership list
    Transform transform_{*this};
    std::vector<std::unique_ptr<Component>> components_;
    static inline std::uint64_t layerChanges_ = 0;
};

template <class T>
T* Component::getComponent() const {
    return object_->getComponent<T>();
}

}  // namespace pd
