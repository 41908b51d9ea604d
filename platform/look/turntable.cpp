/*
 * Turns the object about an axis by unscaled frame time. Without a swing, each update adds a step
 * to the present rotation; with one, it sets the rotation afresh from the one stored in awake, so
 * rounding errors don't build up there.
 */
#include "platform/look/turntable.h"

#include <cmath>

#include "platform/core/math.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"

namespace pd {

void Turntable::describe(TypeBuilder<Turntable>& t) {
    t.field("degreesPerSecond", &Turntable::degreesPerSecond)
        .field("axis", &Turntable::axis)
        .field("swingDegrees", &Turntable::swingDegrees)
        .field("swingSeconds", &Turntable::swingSeconds);
}
PD_COMPONENT(Turntable)

void Turntable::awake() { start_ = transform().localRotation(); }

void Turntable::update() {
    const Vector3 around = Vector3::Normalize(axis);
    if (around == Vector3{}) return;
    Transform& t = transform();
    const float dt = Time::unscaledDeltaTime();
    if (swingDegrees != 0.0f) {
        if (!(swingSeconds > 0.0f) || !std::isfinite(swingSeconds) || !std::isfinite(swingDegrees)) return;
        phase_ = std::fmod(phase_ + dt / swingSeconds, 1.0f);
        // With 30 degrees over 6 seconds, the phase after 1.5 seconds is 0.25 and the angle its
        // full 30; after 3 seconds it is back at about 0.
        const float angle = swingDegrees * Mathf::Sin(phase_ * 2.0f * Mathf::PI);
        t.setLocalRotation(start_ * Quaternion::AngleAxis(angle, around));
        return;
    }
    const float step = degreesPerSecond * dt;
    if (!std::isfinite(step)) return;
    t.setLocalRotation(t.localRotation() * Quaternion::AngleAxis(step, around));
}

}  // namespace pd
