#pragma once
// A named setting of the follow camera rig: how far the pivot may tilt, where
// the pivot sits, how far behind it the camera hangs, the field of view, and
// in which engine phase the rig updates. A state may take any of these from
// the rig's default state instead.

#include <string>

#include "platform/core/math.h"
#include "platform/core/reflect.h"

// The engine phase in which the rig updates.
enum class UpdateType { Frame = 0, LateFrame = 1, PhysicsStep = 2 };

PD_ENUM_NAMES(UpdateType, {"Frame", UpdateType::Frame}, {"LateFrame", UpdateType::LateFrame},
              {"PhysicsStep", UpdateType::PhysicsStep})

struct CameraState {
    std::string id;
    // The tilt is clamped to [-minAngle, maxAngle].
    float minAngle = 0.0f;
    float maxAngle = 0.0f;
    bool useDefualtPosition = false;
    pd::Vector3 pivotPosition;
    bool useDefualtCameraZ = false;
    // Local z of the camera holder; negative is behind the pivot.
    float cameraZ = 0.0f;
    bool useDefualtFov = false;
    float cameraFov = 0.0f;
    UpdateType updateType = UpdateType::Frame;

    static void describe(pd::TypeBuilder<CameraState>& t);
};
