#pragma once
// Turns its object to face a target object, each frame after the updates: a
// pointer that shows the way (a quest arrow), a head that follows someone.
// With followMainCamera it also rides in front of the main camera, at an
// offset in the camera's own axes, so it stays on screen like part of the
// HUD while it points into the world. Without a target it holds its pose.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class Transform;

class LookAtTarget : public Component {
public:
    Ref<GameObject> target;
    // Turn about the vertical only, as a compass needle does; off: point straight at it.
    bool yawOnly = true;
    // Degrees per second of game time; 0 (or less) faces the target at once.
    float turnSpeed = 0.0f;
    bool followMainCamera = false;
    // Right, up and ahead of the main camera, in metres.
    Vector3 cameraOffset{0.0f, 0.35f, 1.2f};

    void setTarget(const Transform* t);

    void lateUpdate() override;

    static void describe(TypeBuilder<LookAtTarget>& t);
};

}  // namespace pd
