/*
 * Hands a component's enabling, timed routines and delayed calls to the current world, which does
 * the scheduling. Coroutines and delayed calls sit in one routine list, told apart by a flag, so
 * either kind can be stopped by itself.
 */
#include "platform/core/component.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"

namespace pd {

Component::~Component() {
    // The world may already be gone when a component is freed.
    if (World* w = World::currentOrNull()) w->unregisterComponent(*this);
}

Transform& Component::transform() const { return object_->transform(); }

void Component::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    World::current().setComponentEnabled(*this, enabled);
}

std::string_view Component::typeName() const {
    // Looked up while still unknown, then cached; an unregistered type is searched for again on
    // each call.
    if (!type_) {
        if (const TypeInfo* t = TypeRegistry::byCppName(cppName_)) const_cast<Component*>(this)->type_ = t;
    }
    return type_ ? std::string_view(type_->name) : std::string_view(cppName_);
}

RoutineHandle Component::startCoroutine(Routine routine) {
    // Refusing here destroys the routine unrun, since its body starts suspended; the empty handle
    // has generation 0 and tests false.
    if (!object_->activeInHierarchy()) {
        Log::error("Coroutine couldn't be started because the game object '" + object_->name() + "' is inactive");
        return {};
    }
    return World::current().startRoutine(*this, std::move(routine), false);
}

void Component::stopCoroutine(RoutineHandle handle) { World::current().stopRoutine(handle); }
void Component::stopAllCoroutines() { World::current().stopRoutinesOf(*this, World::Coroutines); }
bool Component::isRunning(RoutineHandle handle) const { return World::current().routineAlive(handle); }

namespace {
Routine invokeAfter(std::function<void()> fn, float seconds) {
    // fn is a by-value parameter, so it lives in the coroutine frame through the wait.
    co_await Wait(seconds);
    fn();
}
}  // namespace

void Component::invoke(std::function<void()> fn, float seconds) {
    World::current().startRoutine(*this, invokeAfter(std::move(fn), seconds), true);
}

void Component::cancelInvoke() { World::current().stopRoutinesOf(*this, World::Invokes); }

bool Component::isInvoking() const {
    const World& w = World::current();
    for (std::int32_t i = firstRoutine_; i >= 0; i = w.slots_[static_cast<std::size_t>(i)].next)
        if (w.slots_[static_cast<std::size_t>(i)].isInvoke) return true;
    return false;
}

}  // namespace pd
