#pragma once
// The base of every behaviour placed on an object. The world calls the
// lifecycle functions below in the order the frame defines; a component only
// overrides what it needs, and only overridden per-frame steps are dispatched.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/core/coroutine.h"
#include "platform/core/object.h"

namespace pd {

class GameObject;
class Transform;
class Collider;
struct Collision;
struct TypeInfo;

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *object_; }
    Transform& transform() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and awake.
    bool isActiveAndEnabled() const { return live_; }

    // The registered type name ("Button", "LevelModel"); the C++ name when unregistered.
    std::string_view typeName() const;
    const TypeInfo* typeInfo() const { return type_; }

    template <class T>
    T* getComponent() const;

    // Timed routines owned by this component.
    RoutineHandle startCoroutine(Routine routine);
    void stopCoroutine(RoutineHandle handle);
    void stopAllCoroutines();
    bool isRunning(RoutineHandle handle) const;
    // Calls fn after `seconds` of game time; survives deactivation, dies with the object.
    void invoke(std::function<void()> fn, float seconds);
    void cancelInvoke();
    bool isInvoking() const;

    // Lifecycle.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void fixedUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onApplicationQuit() {}
    // Contacts, raised by physics after its step.
    virtual void onTriggerEnter(Collider& /*other*/) {}
    virtual void onTriggerExit(Collider& /*other*/) {}
    virtual void onCollisionEnter(const Collision& /*collision*/) {}

protected:
    Component() = default;

private:
    friend class World;
    friend class GameObject;

    GameObject* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    const char* cppName_ = "";
    std::uint8_t phases_ = 0;  // which per-frame steps the type overrides
    bool enabled_ = true;
    bool awake_ = false;
    bool enableCalled_ = false;  // onEnable ran and onDisable has not
    bool live_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool destroyQueued_ = false;
    std::int32_t listIndex_[3] = {-1, -1, -1};
    std::int32_t firstRoutine_ = -1;  // head of this component's routine list
    std::uint32_t typeBucket_ = 0;    // the world's list of this concrete type
    std::int32_t typeSlot_ = -1;      // the place in it
};

}  // namespace pd
