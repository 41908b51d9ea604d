/*
 * Runs a soldier as a small state machine driven from update. Each frame it counts its timers
 * down, looks for the player, and then either engages, searches the last place it saw the player,
 * or patrols. Sight overrides the other modes; losing it leads from Engage to Search, and Search
 * leads back to Patrol. Damage arrives from outside through takeDamage, which can end in die; from
 * then on update only plays the fall until the object is removed. The agent does the walking and
 * is held still while the soldier shoots.
 */
#include "platform/kit/npc_soldier.h"

#include <cmath>

#include "platform/audio/audio_library.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/kit_combat.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/weapon_effects.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"

namespace pd {
namespace {

constexpr float kAimedWithin = 15.0f;     // degrees off the target it fires at
constexpr float kAlertSeconds = 3.0f;     // all-round awareness after being hit
constexpr float kArrived = 0.5f;          // metres from a point that count as there
constexpr float kTargetSearchEvery = 0.5f;

// Drops the height, so that angles and turns are measured on the ground plane and a target above
// or below does not tilt the soldier.
Vector3 flat(Vector3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

void NpcSoldier::describe(TypeBuilder<NpcSoldier>& t) {
    t.field("health", &NpcSoldier::health)
        .field("patrolPoints", &NpcSoldier::patrolPoints)
        .field("sightRange", &NpcSoldier::sightRange)
        .field("fieldOfView", &NpcSoldier::fieldOfView)
        .field("eyeHeight", &NpcSoldier::eyeHeight)
        .field("fireRate", &NpcSoldier::fireRate)
        .field("damage", &NpcSoldier::damage)
        .field("spread", &NpcSoldier::spread)
        .field("reactionTime", &NpcSoldier::reactionTime)
        .field("turnSpeed", &NpcSoldier::turnSpeed)
        .field("patrolSpeed", &NpcSoldier::patrolSpeed)
        .field("chaseSpeed", &NpcSoldier::chaseSpeed)
        .field("waitTime", &NpcSoldier::waitTime)
        .field("searchTime", &NpcSoldier::searchTime)
        .field("fallTime", &NpcSoldier::fallTime)
        .field("corpseTime", &NpcSoldier::corpseTime)
        .field("spawned", &NpcSoldier::spawned)
        .field("target", &NpcSoldier::target)
        .field("onDie", &NpcSoldier::onDie);
}
PD_COMPONENT(NpcSoldier)

void NpcSoldier::start() {
    findTarget();
    if (auto* agent = getComponent<NavMeshAgent>()) agent->setSpeed(patrolSpeed);
}

void NpcSoldier::onEnable() {
    // Only a soldier that was shooting stays put when switched on again; in the other modes the
    // agent may walk on. A dead or unspawned one is left as it is.
    if (!dead_ && spawned) setAgentStopped(mode_ == Mode::Engage);
}

void NpcSoldier::onDisable() { setAgentStopped(true); }

void NpcSoldier::setAgentStopped(bool stopped) {
    if (auto* agent = getComponent<NavMeshAgent>()) agent->setStopped(stopped);
}

FpsPlayer* NpcSoldier::findTarget() {
    // searchLeft_ starts at zero, so start searches at once; after that update counts it down
    // between searches.
    if (!target && searchLeft_ <= 0.0f) {
        // Looking through the scene is not free; while there is no player, only now and then.
        target = findObjectOfType<FpsPlayer>();
        searchLeft_ = kTargetSearchEvery;
    }
    return target.get();
}

Vector3 NpcSoldier::eye() const { return transform().position() + Vector3::up() * eyeHeight; }

// The ray runs half a metre past the point so that it can reach the player's own collider. Hitting
// nothing counts as a clear view; otherwise the first thing hit must belong to the player's
// object.
bool NpcSoldier::lineOfSight(Vector3 from, Vector3 to, const FpsPlayer& player) const {
    const Vector3 path = to - from;
    const float distance = path.magnitude();
    RaycastHit hit;
    if (!Physics::raycast(from, path, hit, distance + 0.5f, Physics::DefaultRaycastLayers,
                          QueryTriggerInteraction::Ignore))
        return true;
    return &KitCombat::ownerOf(*hit.collider) == &player.gameObject();
}

// Tests run from cheap to costly, with the raycast last. fieldOfView is the whole angle, so 120
// allows 60 degrees to either side of the forward direction.
bool NpcSoldier::canSeeTarget() const {
    const FpsPlayer* p = target.get();
    if (!p || p->isDead() || dead_) return false;
    const Vector3 from = eye();
    const Vector3 to = p->aimPoint();
    const Vector3 path = to - from;
    if (path.magnitude() > sightRange) return false;
    // Just hit, it looks all round for whoever did it.
    if (alerted_ <= 0.0f && Vector3::Angle(flat(transform().forward()), flat(path)) > fieldOfView * 0.5f) return false;
    return lineOfSight(from, to, *p);
}

void NpcSoldier::takeDamage(float amount, Transform* attacker) {
    // The negated comparison also turns away NaN. Ignoring hits after death is what keeps die from
    // running twice.
    if (dead_ || !(amount > 0.0f)) return;
    health -= amount;
    if (attacker) {
        alertFrom_ = attacker->position();
        alerted_ = kAlertSeconds;
    }
    if (!(health > 0.0f)) {
        health = 0.0f;
        die();
    }
}

void NpcSoldier::die() {
    // Set before the listeners run, so that one which asks isDead or deals more damage already
    // finds the soldier dead.
    dead_ = true;
    seeing_ = false;
    if (auto* agent = getComponent<NavMeshAgent>()) {
        // The agent must let go of the body, or it could go on moving it during the fall.
        agent->resetPath();
        agent->setEnabled(false);
    }
    // fall builds each frame's rotation afresh from this pose and axis, so they are taken once,
    // while the soldier still stands.
    standing_ = transform().rotation();
    fallAxis_ = transform().right();
    onDie.invoke();
    if (KitHooks::npcDied) KitHooks::npcDied(gameObject());
    // The delay keeps the object alive so that update can play the fall; a corpseTime shorter than
    // fallTime would cut it off.
    World::current().destroy(&gameObject(), corpseTime);
}

void NpcSoldier::fall(float dt) {
    if (fallen_ >= 1.0f) return;
    // fallen_ is the share of the fall done, 0 to 1. Halfway through the time the body has tipped
    // 90 * 0.5 * 0.5 = 22.5 degrees. With no fallTime it lies down at once.
    fallen_ = fallTime > 0.0f ? Mathf::Min(1.0f, fallen_ + dt / fallTime) : 1.0f;
    // Over backwards about the feet, quickening as it goes.
    const float angle = -90.0f * fallen_ * fallen_;
    transform().setRotation(Quaternion::AngleAxis(angle, fallAxis_) * standing_);
}

void NpcSoldier::turnTowards(Vector3 point, float dt) {
    const Vector3 d = flat(point - transform().position());
    // Standing on the point leaves no direction to face, so the rotation is kept.
    if (d.sqrMagnitude() < 1e-6f) return;
    const Quaternion want = Quaternion::LookRotation(d);
    transform().setRotation(Quaternion::RotateTowards(transform().rotation(), want, turnSpeed * dt));
}

void NpcSoldier::shoot(FpsPlayer& player) {
    const Vector3 from = eye();
    const Vector3 aim = (player.aimPoint() - from).normalized();
    // A random point in a circle whose radius is the spread in degrees: with a spread of 3 the
    // shot strays at most about 3 degrees from the aim. A negative spread counts as none.
    const Vector2 off = Random::insideUnitCircle() * Mathf::Max(spread, 0.0f);
    // The stray angle is applied to the forward axis first and then turned to the aim, which
    // centres the cone on the target wherever it is.
    const Vector3 direction =
        Quaternion::LookRotation(aim) * (Quaternion::Euler(-off.y, off.x, 0.0f) * Vector3::forward());
    // Rounds carry further than the soldier sees, so a miss flies on: a sight range of 30 gives 45
    // metres.
    const float range = sightRange * 1.5f;
    float distance = range;
    RaycastHit hit;
    if (Physics::raycast(from, direction, hit, range, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore)) {
        // The tracer ends where the round struck, whatever it was. Objects on the enemy layer stop
        // the round but take no damage from it.
        distance = hit.distance;
        GameObject& struck = KitCombat::ownerOf(*hit.collider);
        if (&struck == &player.gameObject()) {
            player.applyDamage(damage, &transform(), false);
        } else if (hit.collider->gameObject().layer() != KitCombat::EnemyLayer) {
            // Whoever stands in the line of fire takes the round.
            if (Damageable* other = KitCombat::findDamageable(hit.collider->gameObject()))
                if (!other->isDead()) other->takeDamage(damage, &transform());
        }
    }
    // The main camera's effects come first and those of the player shot at are the fallback; with
    // neither, the shot has no tracer.
    WeaponEffects* effects = WeaponEffects::forMainCamera();
    if (!effects) effects = player.weaponEffects.get();
    if (effects) {
        const Vector3 muzzle = from + direction * 0.5f;
        // The streak starts half a metre in front of the eye, so its length loses the same half
        // metre to end at the hit: a hit at 10 metres leaves 9.5.
        const float length = Mathf::Max(distance - 0.5f, 0.0f);
        effects->bulletTracer(direction, muzzle, length, Mathf::Min(length, 4.0f), false);
    }
    if (auto* source = getComponent<AudioSource>()) {
        // Looked up on the first shot that gets here and then shared by all soldiers.
        static const std::shared_ptr<const AudioClip> sound = AudioLibrary::get("shot");
        if (sound) source->playOneShot(sound);
    }
}

void NpcSoldier::engage(NavMeshAgent* agent, FpsPlayer& player, float dt) {
    if (agent) agent->setStopped(true);
    turnTowards(player.transform().position(), dt);
    // update sets this to zero on entering Engage, so the reaction time starts over each time the
    // player comes back into view.
    seenFor_ += dt;
    const Vector3 to = flat(player.transform().position() - transform().position());
    const bool aimed = Vector3::Angle(flat(transform().forward()), to) <= kAimedWithin;
    if (seenFor_ >= reactionTime && cooldown_ <= 0.0f && aimed) {
        shoot(player);
        // Added rather than assigned, so that the time by which the cooldown overshot zero counts
        // towards the next shot. At 2 shots a second, a cooldown of -0.01 becomes 0.49. With no
        // fire rate it becomes infinite after one shot.
        cooldown_ += fireRate > 0.0f ? 1.0f / fireRate : Mathf::Infinity;
    }
}

void NpcSoldier::patrol(NavMeshAgent* agent, float dt) {
    const int n = static_cast<int>(patrolPoints.size());
    // Without an agent or any points the soldier stands where it is.
    if (!agent || n == 0) return;
    if (mode_ == Mode::Wait) {
        modeTime_ += dt;
        if (modeTime_ < waitTime) return;
        mode_ = Mode::Patrol;
        point_ = (point_ + 1) % n;
        hasGoal_ = false;
    }
    // The remainder keeps the index in range if the list has become shorter since.
    const GameObject* goal = patrolPoints[static_cast<std::size_t>(point_ % n)].get();
    // A point whose object is gone is skipped, one per frame, so a list of nothing but empty
    // entries cannot loop here.
    if (!goal) {
        point_ = (point_ + 1) % n;
        hasGoal_ = false;
        return;
    }
    if (!hasGoal_) {
        agent->setSpeed(patrolSpeed);
        // A refused destination leaves hasGoal_ false, so it is asked for again next frame.
        // Arrival is not judged until a later frame.
        hasGoal_ = agent->setDestination(goal->transform().position());
        return;
    }
    // While a path is still being worked out, the remaining distance says nothing about the new
    // goal.
    if (!agent->pathPending() && agent->remainingDistance() <= agent->stoppingDistance() + kArrived) {
        mode_ = Mode::Wait;
        modeTime_ = 0.0f;
    }
}

void NpcSoldier::update() {
    const float dt = Time::deltaTime();
    if (dead_) {
        fall(dt);
        return;
    }
    NavMeshAgent* agent = getComponent<NavMeshAgent>();
    if (!spawned) {
        // wasSpawned_ makes this happen once, on the change. On return the agent is released and
        // the patrol goal is asked for anew.
        if (wasSpawned_ && agent) agent->setStopped(true);
        wasSpawned_ = false;
        seeing_ = false;
        return;
    }
    if (!wasSpawned_) {
        wasSpawned_ = true;
        if (agent) agent->setStopped(false);
        hasGoal_ = false;
    }
    searchLeft_ -= dt;
    // Held at no less than one frame below zero, so a long time without shooting does not save up
    // a burst of shots.
    cooldown_ = Mathf::Max(cooldown_ - dt, -dt);
    alerted_ = Mathf::Max(0.0f, alerted_ - dt);

    // Has to come before canSeeTarget, which reads target but does not search for it.
    FpsPlayer* player = findTarget();
    seeing_ = canSeeTarget();
    if (seeing_ && player) {
        lastSeen_ = player->transform().position();
        if (mode_ != Mode::Engage) {
            mode_ = Mode::Engage;
            seenFor_ = 0.0f;
        }
        engage(agent, *player, dt);
        return;
    }
    if (mode_ == Mode::Engage) {
        // Lost sight: go and look where the player was.
        mode_ = Mode::Search;
        modeTime_ = 0.0f;
        if (agent) {
            agent->setStopped(false);
            agent->setSpeed(chaseSpeed);
            agent->setDestination(lastSeen_);
        }
    }
    if (alerted_ > 0.0f && mode_ != Mode::Search) turnTowards(alertFrom_, dt);
    if (mode_ == Mode::Search) {
        modeTime_ += dt;
        // The search ends on arrival, when its time is up, or at once without an agent. Clearing
        // hasGoal_ below makes patrol set its destination and walking speed again.
        const bool there = agent && !agent->pathPending() && agent->remainingDistance() <= kArrived;
        if (modeTime_ >= searchTime || there || !agent) {
            mode_ = Mode::Patrol;
            hasGoal_ = false;
        }
        return;
    }
    patrol(agent, dt);
}

}  // namespace pd
