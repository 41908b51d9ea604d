// The attack routine of EnemyBehaviourAI: turn to the player, shoot or throw
// a grenade, step out of cover and back, and relocate after enough shots.

#include "enemy_ai/enemy_behaviour_ai.h"

#include "platform/anim/animator.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/kit/camera_control.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/weapon_effects.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_loader.h"

using pd::Vector3;

namespace {
constexpr float coverPause = 2.0f;
constexpr float throwTime = 2.0f;
constexpr float shotTime = 0.05f;
// Interval between looks at isGernadeStart while a throw is still in progress.
constexpr float throwPoll = 0.2f;
constexpr float nextFrame = 0.001f;
// Multiplied by the frame time to give the Slerp factor: at 1/60 s it is about 0.83, so one pass
// covers most of the remaining turn.
constexpr float turnRate = 50.0f;
constexpr float rayExtra = 20.0f;
constexpr float shotDamage = 2.0f;
constexpr float launchSpeed = 20.0f;
// A throw weighs as much as three shots in both counters, the one for relocating and the one for
// returning to cover.
constexpr int throwCost = 3;
constexpr int shotsBeforeGernade = 3;
constexpr int sureGernadeChance = 9;
// The count must exceed this, so a return to cover takes four shots, or one throw and one shot.
constexpr int coverShots = 3;

// An empty reference is skipped, so optional parts such as the muzzle flash may be left unset.
void setActive(const pd::Ref<pd::GameObject>& object, bool active) {
    if (pd::GameObject* g = object.get()) g->setActive(active);
}
}  // namespace

// Both callbacks capture this, so they must not be called once the object is gone.
EnemyBehaviourAI::EnemyBehaviourAI() {
    onStartAttack = [this] { beginAttack(); };
    onInstantiateGernate = [this] { InstantiateGernate(); };
}

void EnemyBehaviourAI::beginAttack() {
    // A running attack is stopped first, so two routines never drive the same state. Stopping may
    // skip the step that turns the muzzle flash off, and a leftover isGernadeStart would hold the
    // new routine in its polling loop.
    if (isRunning(attack_)) {
        stopCoroutine(attack_);
        setActive(m_Data.MuzzelFash, false);
        // The next animation change cuts the throw short, so its end event may never come.
        isGernadeStart = false;
    }
    attack_ = startCoroutine(AttackPlayer());
}

void EnemyBehaviourAI::playClip(const std::string& clip) {
    pd::AudioSource* source = m_Data.m_MyAudio.myAudioSource.get();
    if (!source) return;
    // An empty name clears the clip, and play() is called all the same.
    source->setClip(clip.empty() ? nullptr : pd::AudioLibrary::get(clip));
    source->play();
}

// Each pass steps out of cover if needed, turns to the player, makes one throw or shot, and then
// relocates, waits or goes back to cover. The routine ends when the target is gone, when
// isStopAttack is seen at the top of a pass, or on relocating.
pd::Routine EnemyBehaviourAI::AttackPlayer() {
    Booleans& b = m_Data.m_Booleans;
    SetValues& v = m_Data.m_SetValues;
    isStartGoingToShootPosition = false;
    for (;;) {
        if (!m_Target.get() || isStopAttack) co_return;
        // True only when the enemy has arrived at its hiding place and has not yet stepped out;
        // the flag stops the step from repeating on every pass.
        if (b.isHideable && b.IsReachedToLocation && !isStartGoingToShootPosition) {
            SetAnimatorState("IsIdel", "IdelType", 0.0f);
            isStartGoingToShootPosition = true;
            co_await pd::Wait(coverPause);
            SetWalkAndRunAnimation();
            // Remembers the spot in cover, which becomes the destination when the enemy goes back.
            tempstartpos = position();
            myAgentDestination = ShootPosition;
            b.moveFlag = true;
            if (pd::NavMeshAgent* agent = myAgent.get()) agent->setStopped(false);
            // Still true from the arrival in cover, so it must be cleared before the loop or the
            // wait would end at once. The routine itself does not set it again; it waits for that
            // to happen elsewhere.
            b.IsReachedToLocation = false;
            while (!b.IsReachedToLocation) co_await pd::Wait(nextFrame);
            b.moveFlag = false;
        }

        // The player may have gone during a wait.
        pd::GameObject* playerObject = m_Target.get();
        if (!playerObject) co_return;
        const Vector3 playerPos = playerObject->transform().position();
        Vector3 look = playerPos - position();
        // Dropping the height difference keeps the enemy upright. If the player is straight above
        // or below, nothing is left to look along, hence the length test.
        look.y = 0.0f;
        if (look.magnitude() > 0.0f) {
            transform().setRotation(pd::Quaternion::Slerp(transform().rotation(), pd::Quaternion::LookRotation(look),
                                                          turnRate * pd::Time::deltaTime()));
        }

        // A throw needs the range, a lucky roll, and either more than three shots since the last
        // throw or a chance of at least 9. A chance of 3 needs a roll above 6, a chance of 9 only
        // a roll above 0.
        const bool throwGernade = b.isUseGernede && GetDistance(playerPos, position()) <= v.GernadeRange &&
                                  (isCheckForGernade > shotsBeforeGernade || v.GernadeThrowChance >= sureGernadeChance) &&
                                  pd::Random::range(0, 10) > 9 - v.GernadeThrowChance;
        if (throwGernade) {
            isCheckForGernade = 0;
            // Stays set until ThrowGernadeEnd clears it, and the pass cannot go on before then,
            // even after throwTime is over.
            isGernadeStart = true;
            SetAnimatorState("IsGernade", "", 0.0f);
            pd::GameObject* gun = m_Data.Gun.get();
            pd::GameObject* hand = m_Data.GunPosition.get();
            // The gun is placed in world space for the throw; its saved local position and
            // rotation are put back after the polling loop.
            if (gun && hand) gun->transform().setPositionAndRotation(hand->transform().position(), hand->transform().rotation());
            setActive(m_Data.InHandGernade, true);
            v.shootCount += throwCost;
            v.hideShootCount += throwCost;
            co_await pd::Wait(throwTime);
            if (pd::Animator* a = myAnimator.get()) a->setBool("IsGernade", false);
        } else {
            ++isCheckForGernade;
            SetAnimatorState("IsShooting", "ShootType", 0.0f);
            playClip(m_Data.m_MyAudio.ShootSound);
            // The aim is a random point in a sphere around the player, so a larger shootAccuracy
            // means a wider spread.
            const Vector3 aim = playerPos + pd::Random::insideUnitSphere() * v.shootAccuracy;
            IsFirstFire = true;
            if (pd::GameObject* muzzle = m_Data.shotPos.get()) {
                const Vector3 origin = muzzle->transform().position();
                pd::RaycastHit hit;
                // Only a collider on the player's own transform counts as a hit; something in
                // between, or a collider on a child object, does not.
                if (pd::Physics::raycast(origin, (aim - origin).normalized(), hit, v.shotRange + rayExtra,
                                         pd::Physics::DefaultRaycastLayers) &&
                    hit.collider && &hit.collider->transform() == &playerObject->transform()) {
                    pd::Log::info("Player Hitted !");
                    if (auto* fps = hit.collider->gameObject().getComponent<pd::FpsPlayer>()) {
                        setActive(m_Data.MuzzelFash, true);
                        fps->applyDamage(shotDamage, &transform(), false);
                        pd::Transform* head = nullptr;
                        if (pd::Animator* a = myAnimator.get()) head = a->getBoneTransform(pd::HumanBone::Head);
                        // Without a rigged head the tracer leaves from the muzzle.
                        rayOrigin = head ? head->position() : origin;
                        targetDir = (playerPos - rayOrigin).normalized();
                        pd::GameObject* flash = m_Data.MuzzelFash.get();
                        // rayOrigin only settles the tracer's direction. Its start is the flash
                        // position, or the muzzle when there is no flash.
                        const Vector3 start = flash ? flash->transform().position() : origin;
                        // Damage has already been dealt, so a missing camera, player or effects
                        // object costs only the tracer.
                        if (pd::CameraControl* camera = pd::CameraControl::main()) {
                            if (pd::FpsPlayer* owner = camera->player.get()) {
                                if (pd::WeaponEffects* effects = owner->weaponEffects.get())
                                    effects->bulletTracer(targetDir, start, -3.0f, 0.0f, true);
                            }
                        }
                    }
                }
            } else {
                pd::Log::error("EnemyBehaviourAI: '" + gameObject().path() + "' has no shotPos");
            }
            // Counted for misses and for a missing shotPos too, so relocating and returning to
            // cover do not depend on hits.
            ++v.shootCount;
            ++v.hideShootCount;
            co_await pd::Wait(shotTime);
            if (pd::Animator* a = myAnimator.get()) a->setBool("IsShooting", false);
            setActive(m_Data.MuzzelFash, false);
        }

        while (isGernadeStart) co_await pd::Wait(throwPoll);
        if (pd::GameObject* gun = m_Data.Gun.get()) {
            gun->transform().setLocalPosition(tempgunposition);
            gun->transform().setLocalRotation(tempgunRotation);
        }
        // The roll starts at 6, so at least seven counted shots are needed before the enemy can
        // relocate, and the moment varies beyond that.
        const int r = pd::Random::range(6, 10);
        if (r < v.shootCount && m_Data.m_AttackType == AttackType::AttackFromDifferentPlaces) {
            b.IsHuntPlayerStart = false;
            b.moveFlag = true;
            b.startChase = true;
            // Both counters and the cover position are reset before the routine ends, so the next
            // attack starts afresh from the new place.
            v.shootCount = 0;
            b.IsReachedToLocation = false;
            v.hideShootCount = 0;
            tempstartpos = Vector3::zero();
            b.isStartShooting = false;
            co_return;
        }
        co_await pd::Wait(v.shotDelay);

        if (v.hideShootCount > coverShots && b.isHideable && b.IsReachedToLocation) {
            // Clearing this lets the next pass step out again once the enemy is back in cover.
            isStartGoingToShootPosition = false;
            v.hideShootCount = 0;
            SetWalkAndRunAnimation();
            // Cleared before the new destination is set, so the wait below ends on the arrival in
            // cover and not on the earlier one.
            b.IsReachedToLocation = false;
            myAgentDestination = tempstartpos;
            b.moveFlag = true;
            if (pd::NavMeshAgent* agent = myAgent.get()) agent->setStopped(false);
            while (!b.IsReachedToLocation) co_await pd::Wait(nextFrame);
            b.moveFlag = false;
        }
    }
}

void EnemyBehaviourAI::ThrowGernade() { isgernadethrow = true; }

// Releases the attack routine from its polling loop after a throw.
void EnemyBehaviourAI::ThrowGernadeEnd() { isGernadeStart = false; }

void EnemyBehaviourAI::InstantiateGernate() {
    // Cleared before the early returns, so the request is used up even when no grenade can be
    // made.
    isgernadethrow = false;
    pd::GameObject* playerObject = m_Target.get();
    if (!playerObject) return;
    const Vector3 aim =
        playerObject->transform().position() + pd::Random::insideUnitSphere() * m_Data.m_SetValues.GernadeAccuracy;
    const float d = GetDistance(position(), aim);
    const float g = pd::Physics::gravity().magnitude();
    pd::GameObject* hand = m_Data.InHandGernade.get();
    // The launch point is taken from the grenade in the hand before that one is hidden; without it
    // the enemy's own position serves.
    const Vector3 at = hand ? hand->transform().position() : position();
    if (hand) hand->setActive(false);
    if (!m_Data.Gernade) {
        pd::Log::error("EnemyBehaviourAI: '" + gameObject().path() + "' has no Gernade template");
        return;
    }
    pd::GameObject* copy = pd::instantiate(m_Data.Gernade, at, pd::Quaternion::identity());
    if (!copy) return;
    const Vector3 u = (aim - position()).normalized();
    // At 20 units a second the flight lasts d / 20, and an upward speed of half gravity times that
    // brings the grenade back to launch height on time. For d = 20 and gravity 9.81 that is 1
    // second and 4.905 upward. The height in u is not used.
    if (auto* body = copy->getComponent<pd::Rigidbody>())
        body->setVelocity({launchSpeed * u.x, (d / launchSpeed) * g * 0.5f, launchSpeed * u.z});
}
