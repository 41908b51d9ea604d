/*
 * Runs the fall as two states, each with its own forces and ground ray. Every update reads the
 * stick first, since the movement and rotation steps use the stored values, then sets the forces,
 * turns the body and casts the ray. A hit in the dive state opens the canopy and switches the
 * state; a hit under the parachute starts the coroutine that ends the mission. awake fetches the
 * components these steps use, and each step skips a missing one, so a diver without an animator
 * still falls.
 */
#include "player/sky_diver.h"

#include <string>

#include "game_state/my_game_constants.h"
#include "mission/gameplay_script_handler.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/prefs/player_prefs.h"
#include "player/shaker.h"

void SkyDiver::describe(pd::TypeBuilder<SkyDiver>& t) {
    t.field("diveGroundDis", &SkyDiver::diveGroundDis)
        .field("parachuteGroundDis", &SkyDiver::parachuteGroundDis)
        .field("cloudParticles", &SkyDiver::cloudParticles)
        .field("Parachute", &SkyDiver::Parachute)
        .field("diver", &SkyDiver::diver)
        .field("anim", &SkyDiver::anim)
        .field("camHandler", &SkyDiver::camHandler)
        .field("constForce", &SkyDiver::constForce)
        .field("ignoreGroundCheckLayers", &SkyDiver::ignoreGroundCheckLayers)
        .field("curSate", &SkyDiver::curSate)
        .field("movement", &SkyDiver::movement)
        .field("baseRotation", &SkyDiver::baseRotation)
        .field("diveGroundCheck", &SkyDiver::diveGroundCheck)
        .field("parachuteGroundCheck", &SkyDiver::parachuteGroundCheck)
        .field("moveAmount", &SkyDiver::moveAmount)
        .field("LandingChars", &SkyDiver::LandingChars)
        .field("ParachuteList", &SkyDiver::ParachuteList)
        .op("SetCamera", &SkyDiver::SetCamera)
        .op("LandingCharOn", &SkyDiver::LandingCharOn);
}
PD_COMPONENT(SkyDiver)

namespace {

// The entry of a list picked by the stored character, or none with an error line naming it.
pd::GameObject* pick(const std::vector<pd::Ref<pd::GameObject>>& list, int index, const char* field,
                     const pd::GameObject& who) {
    pd::GameObject* g = index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(index)].get()
                                                                           : nullptr;
    if (!g)
        pd::Log::error("SkyDiver '" + who.path() + "': stored character " + std::to_string(index) + " has no entry in " +
                       field + " (" + std::to_string(list.size()) + " entries); the scene's own is kept");
    return g;
}

}  // namespace

void SkyDiver::awake() {
    const Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get();
    // Without a mission, or on another level, the model and parachute set in the scene stay.
    if (mission && mission->selectedLevel_Prefs == 1) LandingCharOn();
    anim = getComponent<pd::Animator>();
    constForce = getComponent<pd::ConstantForce>();
    ignoreGroundCheckLayers = groundLayers;
    invoke([this] { SetCamera(); }, cameraDelay);
}

void SkyDiver::LandingCharOn() {
    const int i = pd::PlayerPrefs::GetInt(MyGameConstants::characterPrefs, 0);
    if (pd::GameObject* p = pick(ParachuteList, i, "ParachuteList", gameObject())) Parachute = p;
    pd::GameObject* model = pick(LandingChars, i, "LandingChars", gameObject());
    if (!model) return;
    diver = model;
    // awake calls this before it fills anim, so the animator is looked up here. It takes over the
    // model's avatar, as this object's animator is the one the movement code drives.
    auto* own = getComponent<pd::Animator>();
    auto* theirs = model->getComponent<pd::Animator>();
    if (own && theirs) own->copyAvatarFrom(*theirs);
    model->setActive(true);
}

void SkyDiver::SetCamera() {
    CameraManager* rig = CameraManager::Instance();
    camHandler = rig;
    if (rig) rig->ChangeState("Dive", false, true);
}

void SkyDiver::update() {
    HandleInput();
    if (curSate == DiveState::parachute) {
        HandleParachuteMovement();
        HandleRotation();
        HandleGround(parachuteGroundCheck, parachuteGroundDis);
        if (parachuteGroundCheck) startCoroutine(LevelCompleteScenario());
        return;
    }
    HandleDiveMovement();
    if (Shaker* shaker = Shaker::Instance()) {
        // Multiplied by the frame time in the shaker: at 60 frames a second 6 smooths over 0.1 s
        // and 10 over about 0.17 s, so a forward dive shakes more sharply.
        shaker->shakeSpeed = moveAmount > 0.2f ? 6.0f : 10.0f;
        shaker->StartShake(0.1f, 0.2f);
    } else if (!toldNoShaker_) {
        toldNoShaker_ = true;
        pd::Log::error("SkyDiver '" + gameObject().path() + "': no Shaker in the scene; the fall does not shake the camera");
    }
    HandleRotation();
    HandleGround(diveGroundCheck, diveGroundDis);
    if (diveGroundCheck) {
        if (pd::ParticleEmitter* clouds = cloudParticles.get()) clouds->stop();
        openCanopy();
    }
}

void SkyDiver::openCanopy() {
    if (pd::Animator* a = anim.get()) a->setTrigger("Para");
    curSate = DiveState::parachute;
    // Taken at the moment of opening, because HandleParachuteMovement adds its pitch to this fixed
    // pose; adding to the current angles would tip the model further each frame.
    if (const pd::GameObject* model = diver.get()) baseRotation = model->transform().localEulerAngles();
    startCoroutine(OpenParachute());
}

void SkyDiver::HandleInput() {
    x = pd::Input::getAxis("Joystick Move X");
    y = pd::Input::getAxis("Joystick Move Y");
}

void SkyDiver::HandleDiveMovement() {
    // Pulling the stick back counts as zero, so it never pushes the diver backwards. Half forward
    // gives 0.5 and a forward force of 150 beside the constant 200 down.
    moveAmount = pd::Mathf::Clamp(y, 0.0f, 1.0f);
    if (pd::Animator* a = anim.get()) a->setFloat("vertical", moveAmount, 0.2f, pd::Time::deltaTime());
    if (pd::ConstantForce* f = constForce.get()) f->setRelativeForce({0.0f, -200.0f, 300.0f * moveAmount});
}

void SkyDiver::HandleParachuteMovement() {
    const float c = pd::Mathf::Clamp(y, 0.0f, 1.0f);
    const float dt = pd::Time::deltaTime();
    if (pd::GameObject* model = diver.get()) {
        // Eased by the shortest way round: angles read back in [0, 360), so a
        // pitch just under 360 must not swing the long way to reach 5.
        const pd::Vector3 now = model->transform().localEulerAngles();
        const pd::Vector3 goal = baseRotation + pd::Vector3{30.0f * c, 0.0f, 0.0f};
        // A share of the remaining angle per frame: at 60 frames a second 0.05, so the turn starts
        // fast and slows near the goal.
        const float k = dt * 3.0f;
        model->transform().setLocalEulerAngles({pd::Mathf::LerpAngle(now.x, goal.x, k),
                                                pd::Mathf::LerpAngle(now.y, goal.y, k),
                                                pd::Mathf::LerpAngle(now.z, goal.z, k)});
    }
    if (pd::Animator* a = anim.get()) a->setFloat("vertical", c, 0.2f, dt);
    if (pd::ConstantForce* f = constForce.get()) {
        f->setForce({0.0f, -100.0f, 0.0f});
        f->setRelativeForce({0.0f, -50.0f, 400.0f * c});
    }
}

void SkyDiver::HandleRotation() {
    if (const CameraManager* rig = camHandler.get()) {
        const pd::Transform& r = rig->transform();
        movement = r.forward() * y + r.right() * x;
        // Drops the camera's pitch, so looking down at the diver does not tilt the heading;
        // normalising afterwards restores full length.
        movement.y = 0.0f;
    }
    movement = pd::Vector3::Normalize(movement);
    // A centred stick gives a zero vector, which has no direction to look along; the body's own
    // forward keeps the present heading.
    if (movement == pd::Vector3::zero()) movement = transform().forward();
    const pd::Quaternion goal = pd::Quaternion::LookRotation(movement, pd::Vector3::up());
    transform().setRotation(pd::Quaternion::Lerp(transform().rotation(), goal, pd::Time::deltaTime() * 5.0f));
}

// Writes the caller's own flag, so each state keeps its result. The ray starts at the body, so dis
// is the height at which it triggers: 50 for the canopy and 5 for landing by default.
void SkyDiver::HandleGround(bool& groundCheck, float dis) {
    groundCheck = pd::Physics::raycast(transform().position(), pd::Vector3::down(), dis, ignoreGroundCheckLayers);
}

pd::Routine SkyDiver::OpenParachute() {
    if (pd::GameObject* canopy = Parachute.get()) canopy->setActive(true);
    co_await pd::Wait(parachuteOpenTime);
}

pd::Routine SkyDiver::LevelCompleteScenario() {
    Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get();
    if (!mission) {
        // update starts this coroutine on each frame the landing ray hits, so the flag keeps the
        // message to one.
        if (!toldNoMission_) {
            toldNoMission_ = true;
            pd::Log::error("SkyDiver '" + gameObject().path() + "': landed with no mission running");
        }
        co_return;
    }
    if (mission->DiverInTrigger) co_return;
    if (pd::GameObject* controls = mission->gp_4.get()) controls->setActive(false);
    co_await pd::Wait(landingDelay);
    // Looked up again because the handler may have gone during the wait; the pointer taken before
    // it must not be used here.
    if (Gameplay_Script_Handler* now = Gameplay_Script_Handler::gsh.get()) now->level_complete_dailoug();
}
