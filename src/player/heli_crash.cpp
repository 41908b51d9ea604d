/*
 * Judges contacts and entered triggers, and sends each fatal one to Crash(), which can also be
 * called directly. Crash() stops the flight, swaps the models and handles the sounds before it
 * reports the death to the mission.
 */
#include "player/heli_crash.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "mission/gameplay_script_handler.h"
#include "mission/level_fail.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

namespace {

void setActive(const pd::Ref<pd::GameObject>& object, bool active) {
    if (pd::GameObject* g = object.get()) g->setActive(active);
}

}  // namespace

void HeliCrash::describe(pd::TypeBuilder<HeliCrash>& t) {
    t.field("controller", &HeliCrash::controller)
        .field("crashSpeed", &HeliCrash::crashSpeed)
        .field("rotorDisc", &HeliCrash::rotorDisc)
        .field("blastSound", &HeliCrash::blastSound)
        .field("crashed", &HeliCrash::crashed)
        .op("Crash", &HeliCrash::Crash);
}
PD_COMPONENT(HeliCrash)

float HeliCrash::impactSpeed(const pd::Collision& collision) {
    if (collision.contacts.empty()) return collision.relativeVelocity.magnitude();
    float fastest = 0.0f;
    // Only motion along a normal counts: sliding over flat ground at 20 m/s while sinking at 3
    // gives 3, below the default limit of 7. The absolute value makes the normal's direction
    // irrelevant, and the hardest contact decides.
    for (const pd::ContactPoint& p : collision.contacts)
        fastest = std::fmax(fastest, std::fabs(pd::Vector3::Dot(collision.relativeVelocity, p.normal)));
    return fastest;
}

void HeliCrash::onCollisionEnter(const pd::Collision& collision) {
    if (crashed) return;
    const pd::Collider* disc = rotorDisc.get();
    bool rotorStrike = false;
    // The check on disc keeps an unset rotor disc from matching any contact.
    for (const pd::ContactPoint& p : collision.contacts) rotorStrike = rotorStrike || (disc && p.thisCollider == disc);
    const float impact = impactSpeed(collision);
    // A rotor strike is fatal at any speed; other contacts must exceed crashSpeed, so exactly 7.0
    // is survived by default.
    if (!rotorStrike && impact <= crashSpeed) return;
    char line[160];
    std::snprintf(line, sizeof line, "Helicopter crashed: %s at %.1f m/s", rotorStrike ? "rotor strike" : "impact",
                  static_cast<double>(impact));
    pd::Log::info(line);
    Crash();
}

void HeliCrash::onTriggerEnter(pd::Collider& other) {
    if (!crashed && other.getComponent<LevelFail>()) Crash();
}

void HeliCrash::Crash() {
    if (crashed) return;
    // Set before any other work, so a further call made while the steps below run returns at once.
    crashed = true;
    if (HelicopterController* c = controller.get()) {
        c->isBlast = true;
        setActive(c->HeliBody, false);
        setActive(c->BlastBody, true);
        setActive(c->Router, false);
        setActive(c->BlastRouter, true);
        if (HeliRotorController* main = c->MainRotorController.get()) main->RotarSpeed(0.0f);
        if (HeliRotorController* tail = c->SubRotorController.get()) tail->RotarSpeed(0.0f);
        if (pd::AudioSource* engine = c->HelicopterSound.get()) engine->stop();
    }
    if (pd::AudioSource* blast = blastSound.get()) blast->play();
    // With no mission the wreck still appears, but only an error is logged.
    if (Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get()) {
        mission->PlayerDied();
    } else {
        pd::Log::error("HeliCrash on '" + gameObject().path() + "': the helicopter crashed with no mission running");
    }
}
