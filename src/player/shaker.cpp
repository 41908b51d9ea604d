/*
 * Shakes the first child by easing it toward a new random point around its resting place each
 * frame, then eases it back once the time runs out. awake must capture the child and its resting
 * position first; without a child, update does nothing to any transform.
 */
#include "player/shaker.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

void Shaker::describe(pd::TypeBuilder<Shaker>& t) {
    t.field("shakeDuration", &Shaker::shakeDuration)
        .field("shakeSpeed", &Shaker::shakeSpeed)
        .field("shakeAmount", &Shaker::shakeAmount)
        .field("time", &Shaker::time)
        .field("targetShakeAmount", &Shaker::targetShakeAmount)
        .field("shakeVelocity", &Shaker::shakeVelocity)
        .field("basePosition", &Shaker::basePosition)
        .op("StartShake", static_cast<void (Shaker::*)()>(&Shaker::StartShake));
}
PD_COMPONENT(Shaker)

Shaker* Shaker::Instance() {
    // The found instance is cached and searched for again only when the reference is empty. The
    // result is null when there is no world or no Shaker in it.
    if (!_instance.get())
        if (pd::World* world = pd::World::currentOrNull()) _instance = world->findObjectOfType<Shaker>();
    return _instance.get();
}

// A call during a shake replaces the remaining time and strength rather than adding to them.
void Shaker::StartShake(float duration, float am) {
    startShake = true;
    time = duration;
    targetShakeAmount = am;
}

void Shaker::StartShake() { StartShake(shakeDuration, shakeAmount); }

void Shaker::awake() {
    if (transform().childCount() == 0) {
        pd::Log::error("Shaker '" + gameObject().path() + "': no child to shake; it stays still");
        return;
    }
    pd::Transform* child = transform().getChild(0);
    camTransform = &child->gameObject();
    basePosition = child->localPosition();
}

void Shaker::update() {
    if (pd::Input::getButtonDown("Jump")) StartShake();
    pd::GameObject* shaken = camTransform.get();
    if (!shaken) return;
    const float dt = pd::Time::deltaTime();
    float smoothTime = shakeSpeed * dt;
    // Written as a negated comparison so that a NaN is also replaced by the minimum.
    if (!(smoothTime >= minimumSmoothTime)) smoothTime = minimumSmoothTime;
    pd::Transform& t = shaken->transform();
    if (!startShake) {
        // Sharing shakeVelocity with the shaking branch lets the child settle without a sudden
        // stop.
        t.setLocalPosition(pd::Vector3::SmoothDamp(t.localPosition(), basePosition, shakeVelocity, smoothTime, dt));
        return;
    }
    time -= dt;
    if (time <= 0.0f) {
        // This frame still shakes.
        startShake = false;
        time = 0.0f;
    }
    const pd::Vector3 goal = basePosition + pd::Random::insideUnitSphere() * targetShakeAmount;
    t.setLocalPosition(pd::Vector3::SmoothDamp(t.localPosition(), goal, shakeVelocity, smoothTime, dt));
}
