/*
 * Adds the player's look rates up into a yaw and a pitch in degrees, then writes them as local
 * rotations, yaw on this object and pitch on pitchObject. The stored angles lead: the transform's
 * yaw is read only in start(), so code that turns the body has to use setYaw() or the next apply()
 * undoes it.
 */
#include "platform/kit/fps_mouse_look.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/kit_hooks.h"

namespace pd {

void FpsMouseLook::describe(TypeBuilder<FpsMouseLook>& t) {
    t.field("sensitivity", &FpsMouseLook::sensitivity)
        .field("minPitch", &FpsMouseLook::minPitch)
        .field("maxPitch", &FpsMouseLook::maxPitch)
        .field("smoothing", &FpsMouseLook::smoothing)
        .field("invertY", &FpsMouseLook::invertY)
        .field("pitchObject", &FpsMouseLook::pitchObject)
        .op("ResetSmoothing", &FpsMouseLook::resetSmoothing);
}
PD_COMPONENT(FpsMouseLook)

void FpsMouseLook::start() {
    player_ = getComponent<FpsPlayer>();
    if (!pitchObject && transform().childCount() > 0) pitchObject = &transform().getChild(0)->gameObject();
    float y = transform().eulerAngles().y;
    // A yaw from the hook replaces the scene's; if it is not finite, the result is 0, not the
    // scene's angle.
    if (KitHooks::startYaw) y = KitHooks::startYaw();
    yaw_ = std::isfinite(y) ? y : 0.0f;
    pitch_ = 0.0f;
    apply();
}

void FpsMouseLook::setYaw(float degrees) {
    if (!std::isfinite(degrees)) return;
    yaw_ = degrees;
    apply();
}

void FpsMouseLook::setPitch(float degrees) {
    if (!std::isfinite(degrees)) return;
    pitch_ = Mathf::Clamp(degrees, minPitch, maxPitch);
    apply();
}

// Clears only the smoothed rates; yaw and pitch stay where they are.
void FpsMouseLook::resetSmoothing() {
    smoothX_ = 0.0f;
    smoothY_ = 0.0f;
}

void FpsMouseLook::update() {
    FpsPlayer* p = player_.get();
    if (!p) return;
    const float dt = Time::deltaTime();
    if (!(dt > 0.0f)) return;
    const PlayerInputFields& in = p->controls();
    const float x = std::isfinite(in.lookX) ? in.lookX : 0.0f;
    const float y = std::isfinite(in.lookY) ? in.lookY : 0.0f;
    if (smoothing > 0.0f) {
        // The share stays below 1 however long the frame. With smoothing 0.08 and dt 0.02 it is
        // 0.2, so a steady input of 1 reads 0.2, then 0.36.
        const float k = dt / (smoothing + dt);
        smoothX_ += (x - smoothX_) * k;
        smoothY_ += (y - smoothY_) * k;
    } else {
        smoothX_ = x;
        smoothY_ = y;
    }
    // At sensitivity 120, scale 1 and dt 0.02, a look value of 1 turns 2.4 degrees.
    const float rate = sensitivity * sensitivityScale * dt;
    yaw_ = Mathf::Repeat(yaw_ + smoothX_ * rate, 360.0f);
    // Looking up is a negative pitch.
    pitch_ = Mathf::Clamp(pitch_ + (invertY ? smoothY_ : -smoothY_) * rate, minPitch, maxPitch);
    apply();
}

void FpsMouseLook::apply() {
    transform().setLocalRotation(Quaternion::Euler(0.0f, yaw_, 0.0f));
    // Without a pitchObject the pitch is still tracked, but nothing tilts.
    if (GameObject* e = pitchObject.get()) e->transform().setLocalRotation(Quaternion::Euler(pitch_, 0.0f, 0.0f));
}

}  // namespace pd
