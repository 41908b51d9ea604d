/*
 * Advances an angle each frame by the stored speed and writes it over one component of the
 * rotation captured in start; the other two keep their captured values. A speed set once holds
 * until the next RotarSpeed call.
 */
#include "player/heli_rotor_controller.h"

#include <cmath>

#include "platform/core/time.h"
#include "platform/core/transform.h"

void HeliRotorController::describe(pd::TypeBuilder<HeliRotorController>& t) {
    using H = HeliRotorController;
    t.field("RotateAxis", &H::RotateAxis)
        .field("_rotarSpeed", &H::_rotarSpeed)
        .field("rotateDegree", &H::rotateDegree)
        .field("OriginalRotate", &H::OriginalRotate)
        .op("RotarSpeed", static_cast<void (H::*)(float)>(&H::RotarSpeed));
}
PD_COMPONENT(HeliRotorController)

void HeliRotorController::RotarSpeed(float value) {
    // NaN spins nothing.
    _rotarSpeed = std::isnan(value) ? 0.0f : pd::Mathf::Clamp(value, 0.0f, maxRotarSpeed);
}

void HeliRotorController::start() { OriginalRotate = transform().localEulerAngles(); }

void HeliRotorController::update() {
    // Wrapping keeps the angle small, so float precision lasts: 350 plus 3000 * 0.02 is 410,
    // stored as 50.
    rotateDegree = std::fmod(rotateDegree + _rotarSpeed * pd::Time::deltaTime(), 360.0f);
    pd::Vector3 e = OriginalRotate;
    switch (RotateAxis) {
        case Axis::X: e.x = rotateDegree; break;
        case Axis::Y: e.y = rotateDegree; break;
        case Axis::Z: e.z = rotateDegree; break;
    }
    transform().setLocalEulerAngles(e);
}
