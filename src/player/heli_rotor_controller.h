#pragma once
// Spins one rotor of the helicopter about one of its local axes at the speed
// the flight controller sets from the engine force.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

class HeliRotorController : public pd::Component {
public:
    enum class Axis { X = 0, Y = 1, Z = 2 };

    Axis RotateAxis = Axis::Y;
    // Degrees per second; written through RotarSpeed.
    float _rotarSpeed = 0.0f;
    // The current angle, degrees.
    float rotateDegree = 0.0f;
    // The rotor's local Euler angles at its first frame.
    pd::Vector3 OriginalRotate;

    static constexpr float maxRotarSpeed = 3000.0f;

    float RotarSpeed() const { return _rotarSpeed; }
    // Clamped to 0..3000.
    void RotarSpeed(float value);

    void start() override;
    void update() override;

    static void describe(pd::TypeBuilder<HeliRotorController>& t);
};

PD_ENUM_NAMES(HeliRotorController::Axis, {"X", HeliRotorController::Axis::X}, {"Y", HeliRotorController::Axis::Y},
              {"Z", HeliRotorController::Axis::Z})
