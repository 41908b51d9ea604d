/*
 * Links two flows through hMove and _engineForce. The panel's event runs OnKeyPressed, which reads
 * the panel's flags and changes both values; each physics step then turns them into lift, thrust,
 * yaw and the hTilt that other components read. Engine changes go through the EngineForce setter,
 * which keeps the rotors and the sound in step with the stored force. Subscription starts in
 * start, follows enabling and disabling after that, and subscribedTo_ remembers which panel holds
 * the listener.
 */
#include "player/helicopter_controller.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"

void HelicopterController::describe(pd::TypeBuilder<HelicopterController>& t) {
    using H = HelicopterController;
    t.field("HelicopterSound", &H::HelicopterSound)
        .field("ControlPanel", &H::ControlPanel)
        .field("HelicopterModel", &H::HelicopterModel)
        .field("MainRotorController", &H::MainRotorController)
        .field("SubRotorController", &H::SubRotorController)
        .field("LevelFailedDialogue", &H::LevelFailedDialogue)
        .field("Router", &H::Router)
        .field("HeliBody", &H::HeliBody)
        .field("BlastRouter", &H::BlastRouter)
        .field("BlastBody", &H::BlastBody)
        .field("TurnForce", &H::TurnForce)
        .field("ForwardForce", &H::ForwardForce)
        .field("ForwardTiltForce", &H::ForwardTiltForce)
        .field("TurnTiltForce", &H::TurnTiltForce)
        .field("EffectiveHeight", &H::EffectiveHeight)
        .field("turnTiltForcePercent", &H::turnTiltForcePercent)
        .field("turnForcePercent", &H::turnForcePercent)
        .field("_engineForce", &H::_engineForce)
        .field("isBlast", &H::isBlast)
        .field("isStart", &H::isStart)
        .field("hMove", &H::hMove)
        .field("hTilt", &H::hTilt)
        .field("hTurn", &H::hTurn)
        .field("IsOnGround", &H::IsOnGround)
        .field("floatStrength", &H::floatStrength)
        .field("speed", &H::speed)
        .op("EngineForce", static_cast<void (H::*)(float)>(&H::EngineForce));
}
PD_COMPONENT(HelicopterController)

void HelicopterController::EngineForce(float value) {
    // The idle floor feeds only the rotors and the sound. In the air a value of 5 gives e = 15, so
    // the main rotor gets 1200 and the tail 600, while 5 is what gets stored. With the floor
    // applied, e cannot reach the stop branch below while airborne.
    const float e = value < airIdleBelow && !IsOnGround ? airIdle : value;
    if (HeliRotorController* main = MainRotorController.get()) main->RotarSpeed(e * mainRotorFactor);
    if (HeliRotorController* tail = SubRotorController.get()) tail->RotarSpeed(e * tailRotorFactor);
    pd::AudioSource* sound = HelicopterSound.get();
    if (!isStart) {
        if (sound) sound->play();
        isStart = true;
    }
    if (e <= 0.0f) {
        if (sound) sound->stop();
        isStart = false;
    }
    // Pitch follows e up to 48 (1.2 * 40) and stays at the cap beyond that.
    if (sound) sound->setPitch(pd::Mathf::Clamp(e / pitchDivisor, 0.0f, maxPitch));
    // The requested value is kept, not e; otherwise stepping down in the air would jump back up to
    // the idle value and lift would never fall below it.
    _engineForce = value;
}

// The subscription lives while the controller is enabled: a controller
// switched off (or gone) is no longer called by a panel that outlives it.
void HelicopterController::subscribe() {
    ::ControlPanel* panel = ControlPanel.get();
    // Repeated calls for the same panel add no second listener. If the ControlPanel field now
    // names another panel, the old one is released first through subscribedTo_.
    if (!panel || subscribedTo_.get() == panel) return;
    unsubscribe();
    listener_ = panel->KeyPressed.addListener([this](const std::vector<PressedKeyCode>& codes) { OnKeyPressed(codes); });
    subscribedTo_ = panel;
}

void HelicopterController::unsubscribe() {
    // A second call, as when onDestroy follows onDisable, finds subscribedTo_ empty and removes
    // nothing.
    if (::ControlPanel* panel = subscribedTo_.get()) panel->KeyPressed.removeListener(listener_);
    subscribedTo_ = nullptr;
    listener_ = 0;
}

void HelicopterController::start() {
    started_ = true;
    subscribe();
}

void HelicopterController::onEnable() {
    // An enable that comes before start is skipped, and start makes the first subscription itself.
    if (started_) subscribe();
}

void HelicopterController::onDisable() { unsubscribe(); }

void HelicopterController::onDestroy() { unsubscribe(); }

void HelicopterController::OnKeyPressed(const std::vector<PressedKeyCode>& codes) {
    const float step = pd::Time::fixedDeltaTime();
    // Centring: one fixed step back toward 0, stopping there rather than
    // stepping across it (float steps seldom land on 0 exactly).
    float dy = pd::Mathf::Clamp(-hMove.y, -step, step);
    float dx = pd::Mathf::Clamp(-hMove.x, -step, step);
    const ::ControlPanel* panel = ControlPanel.get();
    pd::Rigidbody* body = HelicopterModel.get();
    const float mass = body ? body->mass() : 0.0f;
    // The codes only count how often the flags are read, not which they are.
    for (std::size_t n = 0; panel && n < codes.size(); ++n) {
        // Halves are exact in binary floating point, so a force climbing from 0 in steps of 0.5
        // lands exactly on 50 and the inequality stops it there.
        if (panel->IsSpeedup && _engineForce != engineTop) EngineForce(_engineForce + engineStep);
        if (panel->IsSpeedDown) {
            EngineForce(_engineForce - engineStep);
            // The lowest force is 0 on the ground but 0.5 in the air: stepping down from 0.5 gives
            // 0, which is put back to 0.5 when airborne.
            if (_engineForce < engineStep) EngineForce(IsOnGround ? 0.0f : engineStep);
        }
        // In ground mode the first travel or turn flag ends the loop.
        if (panel->IsForward) {
            if (IsOnGround) break;
            // Assigned rather than added, so several codes in one event move the stick no further
            // than one, and the flag replaces the centring step. With a 0.02 step and a speed of 3
            // the stick moves 0.06, where centring would move it at most 0.02.
            dy = step * speed;
        }
        if (panel->IsBack) {
            if (IsOnGround) break;
            dy = -(step * speed);
        }
        if (panel->IsLeft) {
            if (IsOnGround) break;
            dx = -(step * speed);
        }
        if (panel->IsRight) {
            if (IsOnGround) break;
            dx = step * speed;
        }
        if (panel->IsTurnRight) {
            if (IsOnGround) break;
            // Unlike the stick steps, this torque is added once per code. Forward or backward
            // stick weakens it: with the default 1.3, it is 1.3 * mass at rest and 0.3 * mass at
            // full travel.
            if (body) body->addRelativeTorque({0.0f, (turnForcePercent - std::fabs(hMove.y)) * mass, 0.0f});
        }
        if (panel->IsTurnLeft) {
            if (IsOnGround) break;
            if (body) body->addRelativeTorque({0.0f, -(turnForcePercent - std::fabs(hMove.y)) * mass, 0.0f});
        }
    }
    hMove.x = pd::Mathf::Clamp(hMove.x + dx, -1.0f, 1.0f);
    hMove.y = pd::Mathf::Clamp(hMove.y + dy, -1.0f, 1.0f);
}

void HelicopterController::fixedUpdate() {
    if (isBlast) return;
    pd::Rigidbody* body = HelicopterModel.get();
    if (!body) return;
    const ::ControlPanel* panel = ControlPanel.get();
    const bool up = panel && panel->IsSpeedup;
    const bool down = panel && panel->IsSpeedDown;
    // Hover applies only in the air with neither speed flag set; otherwise LiftProcess takes over,
    // and it adds a force only for a flag that is set.
    if (!up && !down && !IsOnGround) {
        body->addForce(pd::Vector3::up() * (pd::Time::fixedDeltaTime() * floatStrength));
    } else {
        LiftProcess(*body, panel);
    }
    MoveProcess(*body, panel);
    TiltProcess();
}

void HelicopterController::LiftProcess(pd::Rigidbody& body, const ::ControlPanel* panel) {
    const float height = body.position().y;
    // A zero (or negative) height leaves lift only below it.
    const float fraction = EffectiveHeight > 0.0f ? height / EffectiveHeight : (height < EffectiveHeight ? 0.0f : 1.0f);
    // The share of lift left shrinks with height: at 25 of 100 it is 0.75, so an engine force of
    // 40 lifts with 30 * mass. At EffectiveHeight and above it is 0.
    float f = 1.0f - pd::Mathf::Clamp(fraction, 0.0f, 1.0f);
    if (panel && panel->IsSpeedup) {
        f = pd::Mathf::Lerp(0.0f, _engineForce, f) * body.mass();
        body.addRelativeForce(pd::Vector3::up() * f);
    }
    if (panel && panel->IsSpeedDown) {
        f = pd::Mathf::Lerp(0.0f, _engineForce, f) * body.mass();
        body.addRelativeForce(pd::Vector3::down() * f);
    }
}

void HelicopterController::MoveProcess(pd::Rigidbody& body, const ::ControlPanel* panel) {
    const float step = pd::Time::fixedDeltaTime();
    // With neither speed flag set this comes on top of the hover force from fixedUpdate, three
    // times the plain hover push in total.
    if (panel && panel->IsForward && !IsOnGround)
        body.addForce(pd::Vector3::up() * (step * floatStrength * 2.0f));
    const float turn =
        pd::Mathf::Lerp(hMove.x, hMove.x * (turnTiltForcePercent - std::fabs(hMove.x)), std::fmax(0.0f, hMove.x));
    // TurnForce sets both the target and how fast it is approached: at 3 with a 0.02 step, hTurn
    // covers 6 percent of the remaining gap per step.
    hTurn = pd::Mathf::Lerp(hTurn, TurnForce * turn, step * TurnForce);
    body.addRelativeTorque({0.0f, hTurn * body.mass(), 0.0f});
    // A backward stick gives no reverse thrust; the floor at 0 leaves it to show only in the tilt
    // and the weaker key turn.
    body.addRelativeForce(pd::Vector3::forward() * std::fmax(0.0f, hMove.y * ForwardForce * body.mass()));
}

void HelicopterController::TiltProcess() {
    // Full right and forward aim at (30, 20) by default, which HeliTilt at its scale of 0.6 draws
    // as an 18 degree bank and a 12 degree nose dip.
    const pd::Vector2 target{hMove.x * TurnTiltForce, hMove.y * ForwardTiltForce};
    hTilt = pd::Vector2::Lerp(hTilt, target, pd::Time::deltaTime());
}
