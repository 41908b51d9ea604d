#pragma once
// The helicopter lost: a hard contact (faster into a surface than
// crashSpeed), anything that touches the main rotor's disc, or a fail volume
// (LevelFail) entered. The flight stops (the controller's isBlast), the
// intact fuselage and rotor give way to the wreck and the broken rotor
// (HeliBody / Router to BlastBody / BlastRouter), the blast sounds, the
// engine falls silent, and the mission is lost the way the player's death
// loses it (the failure dialogue 2 s later). It happens once.

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "player/helicopter_controller.h"

class HeliCrash : public pd::Component {
public:
    pd::Ref<HelicopterController> controller;
    // Metres per second into the surface above which a contact is a crash.
    float crashSpeed = 7.0f;
    // The main rotor's disc on the body; any contact of it is a crash.
    pd::Ref<pd::Collider> rotorDisc;
    pd::Ref<pd::AudioSource> blastSound;
    bool crashed = false;

    void Crash();
    // The speed into the surface of a contact: along the contact normals,
    // the whole relative speed when it has no contact points.
    static float impactSpeed(const pd::Collision& collision);

    void onCollisionEnter(const pd::Collision& collision) override;
    void onTriggerEnter(pd::Collider& other) override;

    static void describe(pd::TypeBuilder<HeliCrash>& t);
};
