/*
 * Runs the sway as a chain of coroutines: each moves the body once, sets the lean flags, waits,
 * and starts its successor before it ends. awake() fetches the animator and starts the first link,
 * and counter carries the place in the cycle from one link to the next.
 */
#include "player/dummy_campanion_handler.h"

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"

void DummyCampanionHandler::describe(pd::TypeBuilder<DummyCampanionHandler>& t) {
    t.field("animComponent", &DummyCampanionHandler::animComponent).field("counter", &DummyCampanionHandler::counter);
}
PD_COMPONENT(DummyCampanionHandler)

void DummyCampanionHandler::awake() {
    animComponent = getComponent<pd::Animator>();
    startCoroutine(DummyCampanionParachute());
}

void DummyCampanionHandler::setBool(const char* name, bool value) {
    // Without an animator the flags are dropped, but the movement goes on.
    if (pd::Animator* a = animComponent.get()) a->setBool(name, value);
}

pd::Routine DummyCampanionHandler::DummyCampanionParachute() {
    counter += 1;
    pd::Transform& t = transform();
    const float k = pd::Time::deltaTime() * 15.0f;
    if (counter >= 1 && counter <= lastRight) {
        t.setLocalPosition(pd::Vector3::Lerp(t.localPosition(), t.localPosition() + pd::Vector3{drift, drift, drift}, k));
        setBool("isRight", true);
        setBool("isIdle", false);
        co_await pd::Wait(leanTime);
        setBool("isIdle", true);
        setBool("isRight", false);
        co_await pd::Wait(restTime);
        startCoroutine(DummyCampanionParachute());
        co_return;
    }
    if (counter > lastRight && counter <= lastLeft) {
        t.setLocalPosition(pd::Vector3::Lerp(t.localPosition(), t.localPosition() + pd::Vector3{-drift, -drift, drift}, k));
        // Reset before the next link adds one, so that link sees 1 and leans right. Left at 49 it
        // would become 50, match neither branch and end the chain.
        if (counter == lastLeft) counter = 0;
        setBool("isLeft", true);
        setBool("isIdle", false);
        co_await pd::Wait(leanTime);
        setBool("isLeft", false);
        setBool("isIdle", true);
        co_await pd::Wait(restTime);
        startCoroutine(DummyCampanionParachute());
    }
}
