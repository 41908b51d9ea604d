/*
 * Poses its object in lateUpdate: first the optional ride on the main camera, then the turn
 * towards the target. The order matters, as the direction is measured from the position the ride
 * has just set.
 */
#include "platform/look/look_at_target.h"

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/look/camera.h"

namespace pd {

void LookAtTarget::describe(TypeBuilder<LookAtTarget>& t) {
    t.field("target", &LookAtTarget::target)
        .field("yawOnly", &LookAtTarget::yawOnly)
        .field("turnSpeed", &LookAtTarget::turnSpeed)
        .field("followMainCamera", &LookAtTarget::followMainCamera)
        .field("cameraOffset", &LookAtTarget::cameraOffset);
}
PD_COMPONENT(LookAtTarget)

void LookAtTarget::setTarget(const Transform* t) { target = t ? &t->gameObject() : nullptr; }

void LookAtTarget::lateUpdate() {
    if (followMainCamera)
        if (const Camera* cam = Camera::main()) {
            const Transform& c = cam->transform();
            transform().setPosition(c.position() + c.rotation() * cameraOffset);
        }
    const GameObject* aim = target.get();
    if (!aim) return;
    Vector3 to = aim->transform().position() - transform().position();
    if (yawOnly) to.y = 0.0f;
    // A target at the same spot, or straight above or below with yawOnly, gives no direction, so
    // the rotation stays. The limit is a squared length: 1e-8 means 0.1 mm.
    if (to.sqrMagnitude() < 1e-8f) return;
    const Quaternion want = Quaternion::LookRotation(to);
    if (turnSpeed > 0.0f) {
        // At 90 degrees per second, a 0.02 s frame turns at most 1.8 degrees.
        transform().setRotation(Quaternion::RotateTowards(transform().rotation(), want, turnSpeed * Time::deltaTime()));
    } else {
        transform().setRotation(want);
    }
}

}  // namespace pd
