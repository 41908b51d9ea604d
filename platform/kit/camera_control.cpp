/*
 * Lays a walking bob and a decaying upward kick over the camera's rest pose. start() captures the
 * local pose, and each unpaused lateUpdate() rebuilds the pose from it, so offsets do not pile up
 * and other changes to the local pose are overwritten. kick() only changes the angle, which shows
 * at the next lateUpdate().
 */
#include "platform/kit/camera_control.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/kit/fps_movement.h"
#include "platform/kit/fps_player.h"
#include "platform/look/camera.h"

namespace pd {

void CameraControl::describe(TypeBuilder<CameraControl>& t) {
    t.field("player", &CameraControl::player)
        .field("bobAmount", &CameraControl::bobAmount)
        .field("bobFrequency", &CameraControl::bobFrequency)
        .field("kickRecovery", &CameraControl::kickRecovery)
        .op("Kick", &CameraControl::kick);
}
PD_COMPONENT(CameraControl)

CameraControl* CameraControl::main() {
    Camera* c = Camera::main();
    return c ? c->getComponent<CameraControl>() : nullptr;
}

void CameraControl::start() {
    if (!player) player = gameObject().getComponentInParent<FpsPlayer>();
    if (!player) player = findObjectOfType<FpsPlayer>();
    basePosition_ = transform().localPosition();
    baseRotation_ = transform().localRotation();
}

void CameraControl::kick(float degrees) {
    // Kicks add up to at most 15 degrees: 12 plus 5 gives 15.
    if (std::isfinite(degrees)) kick_ = Mathf::Clamp(kick_ + degrees, 0.0f, 15.0f);
}

void CameraControl::lateUpdate() {
    const float dt = Time::deltaTime();
    FpsPlayer* p = player.get();
    if (p && p->paused) return;
    // Removes a share of what is left: at a recovery of 8 and a dt of 0.02 that is 16 percent, so
    // 10 degrees become 8.4. The cap of 1 makes a long frame end at 0.
    kick_ = Mathf::Max(0.0f, kick_ - kick_ * Mathf::Min(1.0f, kickRecovery * dt));
    Vector3 offset{};
    const FpsMovement* m = p ? p->movement.get() : nullptr;
    if (m && m->grounded()) {
        Vector3 v = m->velocity();
        v.y = 0.0f;
        const float speed = v.magnitude();
        // The phase advances with ground distance, so the bob's rhythm follows the speed; wrapping
        // keeps it within one cycle.
        bobPhase_ = Mathf::Repeat(bobPhase_ + speed * bobFrequency * dt, 1.0f);
        // Half the walking speed gives half the bob, and faster movement stops at 1.5 times. A
        // walkSpeed of 0 gives no bob instead of a division by zero.
        const float weight = m->walkSpeed > 0.0f ? Mathf::Min(speed / m->walkSpeed, 1.5f) : 0.0f;
        const float angle = bobPhase_ * 2.0f * Mathf::PI;
        // Two bobs up and down per sway to each side, as steps go.
        offset = Vector3(Mathf::Sin(angle) * 0.5f, Mathf::Abs(Mathf::Cos(angle)) - 0.5f, 0.0f) * (bobAmount * weight);
    }
    transform().setLocalPosition(basePosition_ + offset);
    transform().setLocalRotation(baseRotation_ * Quaternion::Euler(-kick_, 0.0f, 0.0f));
}

}  // namespace pd
