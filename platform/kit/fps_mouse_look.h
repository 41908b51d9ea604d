#pragma once
// Mouse (or stick) look: yaw turns the body, pitch tilts the eye pivot. The
// look values are rates: degrees per second = look x sensitivity.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class FpsPlayer;

class FpsMouseLook : public Component {
public:
    float sensitivity = 120.0f;
    float minPitch = -80.0f;
    float maxPitch = 80.0f;
    // Seconds the look takes to follow the input; 0 follows at once.
    float smoothing = 0.0f;
    bool invertY = false;
    // Multiplies the sensitivity; weapons lower it while zoomed.
    float sensitivityScale = 1.0f;
    // What pitches (the eye pivot). Left empty, the first child is used.
    Ref<GameObject> pitchObject;

    float yaw() const { return yaw_; }
    // Positive looks down.
    float pitch() const { return pitch_; }
    void setYaw(float degrees);
    void setPitch(float degrees);
    // Forgets the smoothed look, so nothing carries over a pause.
    void resetSmoothing();

    void start() override;
    void update() override;

    static void describe(TypeBuilder<FpsMouseLook>& t);

private:
    void apply();

    Ref<FpsPlayer> player_;
    float yaw_ = 0.0f;
    float pitch_ = 0.0f;
    float smoothX_ = 0.0f;
    float smoothY_ = 0.0f;
};

}  // namespace pd
