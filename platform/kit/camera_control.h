#pragma once
// On the main camera: knows the player it belongs to (enemies find the
// player's weapon effects through it) and adds head bob while walking and
// the kick of shots on top of the eye pivot's pose.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class FpsPlayer;

class CameraControl : public Component {
public:
    // Left empty, the FpsPlayer above the camera, or the first in the scene.
    Ref<FpsPlayer> player;
    // Metres of bob at walking speed, and steps per metre walked.
    float bobAmount = 0.03f;
    float bobFrequency = 0.9f;
    // How fast the kick settles, per second.
    float kickRecovery = 8.0f;

    // Tilts the view up by `degrees`; it settles back by itself.
    void kick(float degrees);
    float kickAngle() const { return kick_; }

    // The CameraControl of the main camera, or nullptr.
    static CameraControl* main();

    void start() override;
    void lateUpdate() override;

    static void describe(TypeBuilder<CameraControl>& t);

private:
    Vector3 basePosition_{};
    Quaternion baseRotation_{};
    float bobPhase_ = 0.0f;
    float kick_ = 0.0f;
};

}  // namespace pd
