#pragma once
// Flies the player's body from the moment the aircraft intro releases it
// until it touches the ground under the parachute, which completes the first
// mission. It never places the body itself: it sets the two forces of the
// body's constant force (world and body frame), turns the body toward where
// the player steers relative to the follow camera, drives the animator,
// shakes the camera through the fall, opens the parachute when the ground
// comes within range and hands over to the mission controller on landing.
// EnemySkyDiver replaces the per-frame update.

#include <vector>

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/coroutine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/look/particle_emitter.h"
#include "platform/physics/rigidbody.h"
#include "player/camera_manager.h"

class SkyDiver : public pd::Component {
public:
    enum class DiveState { dive = 0, parachute = 1 };

    float diveGroundDis = 50.0f;
    float parachuteGroundDis = 5.0f;
    pd::Ref<pd::ParticleEmitter> cloudParticles;
    pd::Ref<pd::GameObject> Parachute;
    pd::Ref<pd::GameObject> diver;
    pd::Ref<pd::Animator> anim;
    pd::Ref<CameraManager> camHandler;
    pd::Ref<pd::ConstantForce> constForce;
    // Every layer but 8, 9 and 10 (set again at creation).
    int ignoreGroundCheckLayers = -1793;
    DiveState curSate = DiveState::dive;
    pd::Vector3 movement;
    pd::Vector3 baseRotation;
    bool diveGroundCheck = false;
    bool parachuteGroundCheck = false;
    float moveAmount = 0.0f;
    std::vector<pd::Ref<pd::GameObject>> LandingChars;
    std::vector<pd::Ref<pd::GameObject>> ParachuteList;

    static constexpr int groundLayers = -1793;
    static constexpr float cameraDelay = 1.0f;
    static constexpr float parachuteOpenTime = 1.0f;
    static constexpr float landingDelay = 0.1f;

    // The follow camera takes the dive state, free look at the controller's turn speed.
    void SetCamera();
    // The stored character picks this diver's model and parachute.
    void LandingCharOn();
    void HandleInput();
    void HandleDiveMovement();
    void HandleParachuteMovement();
    void HandleRotation();
    void HandleGround(bool& groundCheck, float dis);
    pd::Routine OpenParachute();
    pd::Routine LevelCompleteScenario();

    // This frame's stick, as HandleInput read it.
    float stickX() const { return x; }
    float stickY() const { return y; }

    void awake() override;
    void update() override;

    static void describe(pd::TypeBuilder<SkyDiver>& t);

protected:
    // Parachute out, animator told, state changed (both kinds of diver).
    void openCanopy();

private:
    float x = 0.0f;
    float y = 0.0f;
    bool toldNoShaker_ = false;
    bool toldNoMission_ = false;
};

PD_ENUM_NAMES(SkyDiver::DiveState, {"dive", SkyDiver::DiveState::dive}, {"parachute", SkyDiver::DiveState::parachute})
