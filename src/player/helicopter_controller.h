#pragma once
// Flies the helicopter body: turns the control panel's flags and its
// once-per-physics-step event into an engine force with lift, a hover force,
// a forward force and a yaw torque on the body, and drives the two rotors
// and the engine sound from the engine force. In ground mode (IsOnGround)
// there is no hover and no travel input, and the engine may run down to 0.
//
// The visible model's tilt (hTilt) and the crash are left to other
// components of the helicopter (HeliTilt, HeliCrash).

#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/physics/rigidbody.h"
#include "player/control_panel.h"
#include "player/heli_rotor_controller.h"

class HelicopterController : public pd::Component {
public:
    pd::Ref<pd::AudioSource> HelicopterSound;
    pd::Ref<::ControlPanel> ControlPanel;
    pd::Ref<pd::Rigidbody> HelicopterModel;
    pd::Ref<HeliRotorController> MainRotorController;
    pd::Ref<HeliRotorController> SubRotorController;
    // For the scene's own use (the crash: HeliCrash); the controller never touches them.
    pd::Ref<pd::GameObject> LevelFailedDialogue;
    pd::Ref<pd::GameObject> Router;
    pd::Ref<pd::GameObject> HeliBody;
    pd::Ref<pd::GameObject> BlastRouter;
    pd::Ref<pd::GameObject> BlastBody;
    float TurnForce = 3.0f;
    float ForwardForce = 10.0f;
    float ForwardTiltForce = 20.0f;
    float TurnTiltForce = 30.0f;
    float EffectiveHeight = 100.0f;
    float turnTiltForcePercent = 1.5f;
    float turnForcePercent = 1.3f;
    float _engineForce = 0.0f;
    // While set the physics step does nothing.
    bool isBlast = false;
    // The engine sound has been started.
    bool isStart = false;
    // x sideways, y forward, each -1..1: the eased stick the flags make.
    pd::Vector2 hMove;
    pd::Vector2 hTilt;
    float hTurn = 0.0f;
    bool IsOnGround = false;
    float floatStrength = 0.0f;
    float speed = 0.0f;

    static constexpr float engineStep = 0.5f;
    static constexpr float engineTop = 50.0f;
    // In the air the rotors and the sound never run below this.
    static constexpr float airIdle = 15.0f;
    static constexpr float airIdleBelow = 10.0f;
    static constexpr float mainRotorFactor = 80.0f;
    static constexpr float tailRotorFactor = 40.0f;
    static constexpr float pitchDivisor = 40.0f;
    static constexpr float maxPitch = 1.2f;

    float EngineForce() const { return _engineForce; }
    void EngineForce(float value);

    // The panel's event: eases hMove, changes the engine force, turns.
    void OnKeyPressed(const std::vector<PressedKeyCode>& codes);

    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void fixedUpdate() override;

    static void describe(pd::TypeBuilder<HelicopterController>& t);

private:
    void subscribe();
    void unsubscribe();
    void LiftProcess(pd::Rigidbody& body, const ::ControlPanel* panel);
    void MoveProcess(pd::Rigidbody& body, const ::ControlPanel* panel);
    void TiltProcess();

    bool started_ = false;
    pd::Ref<::ControlPanel> subscribedTo_;
    pd::ListenerId listener_ = 0;
};
