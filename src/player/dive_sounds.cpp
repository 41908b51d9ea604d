/*
 * Maps the diver's speed to the wind's volume and pitch on each update, and plays the opening and
 * landing sounds at most once each, held by two flags. The ground ray is cast only in the
 * parachute state, so the landing sound cannot come before the opening one, though both can start
 * in the same update.
 */
#include "player/dive_sounds.h"

#include "platform/audio/audio_library.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/transform.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

void DiveSounds::describe(pd::TypeBuilder<DiveSounds>& t) {
    t.field("diver", &DiveSounds::diver)
        .field("wind", &DiveSounds::wind)
        .field("effects", &DiveSounds::effects)
        .field("openSound", &DiveSounds::openSound)
        .field("landSound", &DiveSounds::landSound)
        .field("quietSpeed", &DiveSounds::quietSpeed)
        .field("loudSpeed", &DiveSounds::loudSpeed)
        .field("landingHeight", &DiveSounds::landingHeight);
}
PD_COMPONENT(DiveSounds)

float DiveSounds::windVolume(float speed) const {
    const float span = loudSpeed - quietSpeed;
    // With the default speeds, 27 m/s gives 23 / 46 = 0.5, and windPitch() then gives 0.95. If
    // loudSpeed is not above quietSpeed, the volume steps from 0 to 1 instead of dividing by zero
    // or less.
    return span > 0.0f ? pd::Mathf::Clamp01((speed - quietSpeed) / span) : (speed > quietSpeed ? 1.0f : 0.0f);
}

float DiveSounds::windPitch(float speed) const { return 0.6f + 0.7f * windVolume(speed); }

void DiveSounds::update() {
    SkyDiver* d = diver.get();
    if (!d) return;
    const auto* body = d->getComponent<pd::Rigidbody>();
    // A missing or kinematic body counts as standing still.
    const float speed = body && !body->isKinematic() ? body->velocity().magnitude() : 0.0f;
    if (pd::AudioSource* w = wind.get()) {
        w->setVolume(windVolume(speed));
        w->setPitch(windPitch(speed));
        if (!w->isPlaying() && speed > quietSpeed) w->play();
    }
    if (d->curSate != SkyDiver::DiveState::parachute) return;
    pd::AudioSource* fx = effects.get();
    if (!opened_) {
        opened_ = true;
        if (fx) fx->playOneShot(pd::AudioLibrary::get(openSound));
    }
    if (!landed_ && pd::Physics::raycast(d->transform().position(), pd::Vector3::down(), landingHeight,
                                         d->ignoreGroundCheckLayers)) {
        landed_ = true;
        if (fx) fx->playOneShot(pd::AudioLibrary::get(landSound));
    }
}
