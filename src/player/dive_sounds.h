#pragma once
// What the jump sounds like: the wind of the fall, louder and higher the
// faster the body moves, the canopy's crack as it opens, and the rustle of
// boots and cloth just before touching down.

#include <string>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "player/sky_diver.h"

class DiveSounds : public pd::Component {
public:
    pd::Ref<SkyDiver> diver;
    // Loops the wind; its volume and pitch follow the speed.
    pd::Ref<pd::AudioSource> wind;
    // Plays the one-shots.
    pd::Ref<pd::AudioSource> effects;
    std::string openSound = "parachute_open";
    std::string landSound = "landing_rustle";
    // Silent at or below quietSpeed, full at loudSpeed (metres per second).
    float quietSpeed = 4.0f;
    float loudSpeed = 50.0f;
    // The landing rustle starts this high above the ground, so it is heard
    // before the mission's end silences the scene.
    float landingHeight = 10.0f;

    // Volume and pitch of the wind at a speed.
    float windVolume(float speed) const;
    float windPitch(float speed) const;
    bool heardLanding() const { return landed_; }

    void update() override;

    static void describe(pd::TypeBuilder<DiveSounds>& t);

private:
    bool opened_ = false;
    bool landed_ = false;
};
