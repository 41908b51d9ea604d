#pragma once
// Camera shake: jitters the first child of this object around its rest
// position and glides it back when the shake ends. One shaker is shared
// through Instance. The sky diver restarts a short shake every frame of the
// free fall; the "Jump" button starts one of the shaker's own length.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

class Shaker : public pd::Component {
public:
    // The shaken object: the first child, taken at creation.
    pd::Ref<pd::GameObject> camTransform;
    static inline pd::Ref<Shaker> _instance;
    float shakeDuration = 0.0f;
    // The smoothing time is shakeSpeed x the frame time: larger is softer.
    float shakeSpeed = 0.0f;
    float shakeAmount = 0.0f;
    float time = 0.0f;
    float targetShakeAmount = 0.0f;
    pd::Vector3 shakeVelocity;
    pd::Vector3 basePosition;

    // Below this the spring's smoothing time would make it blow up (a game
    // held still at time scale 1e-7 has frames of almost no time).
    static constexpr float minimumSmoothTime = 1e-4f;

    // The shaker of the loaded scene; none, without a message, when there is none.
    static Shaker* Instance();

    void StartShake(float duration, float am);
    void StartShake();
    bool shaking() const { return startShake; }

    void awake() override;
    void update() override;

    static void describe(pd::TypeBuilder<Shaker>& t);

private:
    bool startShake = false;
};
