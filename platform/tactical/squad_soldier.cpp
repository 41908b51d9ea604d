/*
 * Runs a soldier that idles or walks in formation, notices a target, closes in, shoots and finally
 * falls over. update() advances the timers every frame and calls think() about ten times a second;
 * think() picks the state, while turning and firing run every frame on the sight result it left
 * behind. Sightings, damage and the soldier's own look-out all enter the fight through engage(),
 * and standDown() leaves it for Idle. A captain steers the soldier from outside through
 * holdFormation() and reportSighting(). die() is final: after it update() does nothing but tip the
 * body over.
 */
#include "platform/tactical/squad_soldier.h"

#include <cmath>
#include <initializer_list>
#include <vector>

#include "platform/audio/audio_library.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/kit/kit_hooks.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/tactical/player_damage_receiver.h"
#include "platform/tactical/target_marker.h"

namespace pd {

namespace {
// Looking around costs ray casts; ten looks a second is quick enough to react.
constexpr float kThinkInterval = 0.1f;
// Enemies' hit colliders sit on this layer. Squad mates neither block each
// other's view nor take each other's bullets.
constexpr int kEnemyLayer = 13;
constexpr int kSightMask = Physics::DefaultRaycastLayers & ~(1 << kEnemyLayer);
// A new path only when the goal moved this far: planning every frame would stall the crowd.
constexpr float kRepathDistance = 1.0f;
// A slot on the move is chased loosely; a standing one is taken exactly.
constexpr float kMovingSlotRepath = 0.5f;
constexpr float kStandingSlotRepath = 0.1f;
// Formation followers head for where their slot will be this many seconds
// on, and speed up by up to kCatchUpBoost over their walk when behind it:
// walking at the captain's pace towards where the slot is, they would trail it.
constexpr float kSlotLead = 0.5f;
constexpr float kCatchUpBoost = 0.5f;
constexpr float kCatchUpDistance = 3.0f;
// Fires only when facing the target this closely (degrees).
constexpr float kAimTolerance = 10.0f;
constexpr float kFallSeconds = 0.6f;

Vector3 flat(Vector3 v) { return {v.x, 0.0f, v.z}; }

// A direction at most `degrees` off `dir`, spread evenly over the cone's cross-section.
Vector3 scatter(Vector3 dir, float degrees) {
    // Written as a negation so that NaN, like zero or a negative spread, leaves the direction
    // untouched.
    if (!(degrees > 0)) return dir;
    Vector3 side = Vector3::Cross(Vector3::up(), dir);
    // Straight up or down, the cross product with up vanishes, so a fixed sideways axis stands in.
    side = side.sqrMagnitude() < 1e-6f ? Vector3::right() : side.normalized();
    const Vector3 lift = Vector3::Cross(dir, side);
    // The tangent turns the angle into a radius one metre ahead: 2 degrees gives about 0.035. The
    // cap at 89 keeps clear of 90, where the tangent runs off to infinity.
    const Vector2 c = Random::insideUnitCircle() * std::tan(Mathf::Min(degrees, 89.0f) * Mathf::Deg2Rad);
    return (dir + side * c.x + lift * c.y).normalized();
}
}  // namespace

void SquadSoldier::describe(TypeBuilder<SquadSoldier>& t) {
    t.field("health", &SquadSoldier::health)
        .field("sightRange", &SquadSoldier::sightRange)
        .field("fieldOfView", &SquadSoldier::fieldOfView)
        .field("fireRange", &SquadSoldier::fireRange)
        .field("fireRate", &SquadSoldier::fireRate)
        .field("spread", &SquadSoldier::spread)
        .field("damage", &SquadSoldier::damage)
        .field("eyeHeight", &SquadSoldier::eyeHeight)
        .field("reactionTime", &SquadSoldier::reactionTime)
        .field("turnSpeed", &SquadSoldier::turnSpeed)
        .field("strafeDistance", &SquadSoldier::strafeDistance)
        .field("strafeInterval", &SquadSoldier::strafeInterval)
        .field("giveUpTime", &SquadSoldier::giveUpTime)
        .field("corpseTime", &SquadSoldier::corpseTime)
        .field("onDie", &SquadSoldier::onDie)
        .op("Kill", &SquadSoldier::kill)
        .op("TakeDamage", &SquadSoldier::takeDamageFromEvent);
}

TargetMarker* SquadSoldier::target() const { return isEngaged() ? target_.get() : nullptr; }

Vector3 SquadSoldier::eyePosition() const { return transform().position() + Vector3::up() * eyeHeight; }

// Finds the agent on first use and keeps it. A negative walkSpeed_ means the pace has not been
// read yet; it is read once, before holdFormation() changes the agent's speed, because a boosted
// speed taken as the base would make every later boost too fast.
NavMeshAgent* SquadSoldier::agent() {
    NavMeshAgent* a = agent_.get();
    if (!a) {
        a = getComponent<NavMeshAgent>();
        agent_ = a;
    }
    if (a && walkSpeed_ < 0) walkSpeed_ = a->speed();
    return a;
}

void SquadSoldier::start() {
    if (!agent()) {
        agent_ = gameObject().addComponent<NavMeshAgent>();
        // Called again for its side effect: it records the walking speed of the agent just added.
        agent();
    }
    if (getComponent<AudioSource>()) shotClip_ = AudioLibrary::get("shot");
    // Look around in the first frame rather than a think later.
    thinkTimer_ = kThinkInterval;
}

// Checks run from cheap to costly, with the ray cast last. The view angle is tested only for a
// soldier still looking around; once fighting, think() asks without it, so a target cannot slip
// away by stepping behind him.
bool SquadSoldier::canSee(const TargetMarker& marker, bool withinFieldOfView) const {
    if (!marker.isTargetable()) return false;
    const Vector3 eye = eyePosition();
    const Vector3 to = marker.aimPoint() - eye;
    const float distance = to.magnitude();
    if (!(distance <= sightRange)) return false;
    // Too close to have a direction; going on would divide by almost zero below.
    if (distance < 1e-3f) return true;
    if (withinFieldOfView) {
        // Compared on the ground plane, so height does not count against the angle. fieldOfView is
        // the full width: 90 allows 45 degrees to either side. With the target straight overhead
        // there is no flat direction and the test is skipped.
        const Vector3 ahead = flat(transform().forward()), toward = flat(to);
        if (ahead.sqrMagnitude() > 1e-6f && toward.sqrMagnitude() > 1e-6f &&
            Vector3::Angle(ahead, toward) > fieldOfView * 0.5f)
            return false;
    }
    RaycastHit hit;
    if (!Physics::raycast(eye, to / distance, hit, distance, kSightMask, QueryTriggerInteraction::Ignore))
        return true;
    // The ray stops at the aim point, so hitting nothing means a clear view. Otherwise the first
    // thing hit has to be part of the target itself, not cover in front of it.
    return hit.collider && marker.owns(*hit.collider);
}

// Brings in a soldier who is not fighting, or freshens the news of one already after the same
// target; reports of a different target are ignored. Only strictly younger news counts: at 3 s
// since his own sighting, a report 0.5 s old replaces the position and also puts off giving up. A
// soldier's own news handed back to him by the captain changes nothing.
void SquadSoldier::reportSighting(TargetMarker& marker, Vector3 position, float age) {
    if (isDead() || !marker.isTargetable()) return;
    if (!isEngaged()) {
        engage(marker, position, age);
    } else if (target_ == &marker && age < timeSinceSeen_) {
        knownPosition_ = position;
        timeSinceSeen_ = age;
    }
}

bool SquadSoldier::moveTo(Vector3 position) {
    if (isDead() || isEngaged()) return false;
    NavMeshAgent* a = agent();
    if (!a) return false;
    a->setStopped(false);
    return a->setDestination(position);
}

// The captain calls this every frame for each member without looking at his state, so a soldier
// who is fighting or dead has to ignore it here.
void SquadSoldier::holdFormation(Vector3 slot, Vector3 slotVelocity, Vector3 heading) {
    if (state_ != SquadState::Idle && state_ != SquadState::Formation) return;
    NavMeshAgent* a = agent();
    if (!a) return;
    state_ = SquadState::Formation;
    heading_ = flat(heading);
    const float behind = Vector3::Distance(flat(transform().position()), flat(slot));
    // The boost grows with the flat distance to the slot: level with it he walks at his normal
    // pace, 1.5 m behind at 1.25 times that, and from 3 m on at 1.5 times.
    a->setSpeed(walkSpeed_ * (1.0f + kCatchUpBoost * Mathf::Clamp01(behind / kCatchUpDistance)));
    const Vector3 lead = flat(slotVelocity) * kSlotLead;
    const Vector3 goal = slot + lead;
    // A lead over 0.1 m, meaning a slot faster than 0.2 m/s, counts as moving. At 2 m/s the goal
    // lies 1 m ahead of the slot and is planned again only after shifting more than 0.5 m.
    const float slack = lead.sqrMagnitude() > 0.01f ? kMovingSlotRepath : kStandingSlotRepath;
    if (!hasDestination_ || Vector3::Distance(goal, destination_) > slack) {
        a->setStopped(false);
        // A refused destination leaves the flag false, so the next call tries again.
        hasDestination_ = a->setDestination(goal);
        destination_ = goal;
    }
}

// Zero, negative and NaN amounts are ignored, so damage cannot heal. A survivor who was not
// fighting turns on the attacker's marker or, when there is none to be had, on the nearest
// targetable one, seen or not. One already fighting keeps his target.
void SquadSoldier::takeDamage(float amount, Transform* attacker) {
    if (isDead() || !(amount > 0)) return;
    health -= amount;
    if (health <= 0) {
        die();
        return;
    }
    if (isEngaged()) return;
    TargetMarker* marker = attacker ? attacker->gameObject().getComponentInParent<TargetMarker>() : nullptr;
    if (!marker || !marker->isTargetable()) {
        marker = nullptr;
        float nearest = Mathf::Infinity;
        for (TargetMarker* m : TargetMarker::active()) {
            const float d = Vector3::Distance(m->bodyPosition(), transform().position());
            if (m->isTargetable() && d < nearest) {
                nearest = d;
                marker = m;
            }
        }
    }
    if (marker) engage(*marker, marker->bodyPosition(), 0.0f);
}

void SquadSoldier::takeDamageFromEvent(float amount) { takeDamage(amount, nullptr); }

void SquadSoldier::kill() {
    if (isDead()) return;
    health = 0;
    die();
}

void SquadSoldier::update() {
    const float dt = Time::deltaTime();
    if (isDead()) {
        fallOver(dt);
        return;
    }
    thinkTimer_ += dt;
    if (isEngaged()) {
        timeSinceSeen_ += dt;
        // Runs down during the approach too, so the reaction delay counts from noticing the target
        // and not from getting into range.
        shotTimer_ = Mathf::Max(0.0f, shotTimer_ - dt);
    }
    if (state_ == SquadState::Shoot) strafeTimer_ += dt;
    if (thinkTimer_ >= kThinkInterval) {
        // Set to zero rather than reduced by the interval, so one long frame leads to a single
        // think and not a burst of them.
        thinkTimer_ = 0;
        think();
    }

    if (state_ == SquadState::Shoot) {
        TargetMarker* t = target_.get();
        // faceTowards() has to stay ahead of the sight and timer tests: && stops at the first
        // false one, and he must keep turning between shots and while the target is hidden.
        if (t && faceTowards(t->aimPoint(), dt) && inSight_ && fireRate > 0 && shotTimer_ <= 0) {
            // A fireRate of 5 gives a shot every 0.2 s.
            shotTimer_ = 1.0f / fireRate;
            fire();
        }
    } else if (state_ == SquadState::Formation && heading_.sqrMagnitude() > 1e-6f) {
        // Once in its slot it looks where the captain looks, so the squad watches ahead.
        NavMeshAgent* a = agent_.get();
        // Below 0.1 m/s only; on the move the agent does the turning.
        if (a && a->velocity().sqrMagnitude() < 0.01f) faceTowards(transform().position() + heading_, dt);
    }
}

// Without a fight it only looks around. In a fight it refreshes sight and the last known position,
// then chooses: visible and within fireRange means shoot, anything else means approach. Losing
// sight therefore sends a shooting soldier after the last known position at the next think, until
// giveUpTime has passed unseen.
void SquadSoldier::think() {
    if (state_ == SquadState::Idle || state_ == SquadState::Formation) {
        lookForTarget();
        return;
    }
    TargetMarker* t = target_.get();
    if (!t || !t->isTargetable()) {
        standDown();
        return;
    }
    inSight_ = canSee(*t, false);
    if (inSight_) {
        knownPosition_ = t->bodyPosition();
        timeSinceSeen_ = 0;
    } else if (timeSinceSeen_ >= giveUpTime) {
        standDown();
        return;
    }
    if (inSight_ && Vector3::Distance(eyePosition(), t->aimPoint()) <= fireRange) {
        holdAndShoot();
    } else {
        approach();
    }
}

void SquadSoldier::lookForTarget() {
    TargetMarker* best = nullptr;
    float nearest = Mathf::Infinity;
    for (TargetMarker* m : TargetMarker::active()) {
        if (!canSee(*m, true)) continue;
        const float d = Vector3::Distance(eyePosition(), m->aimPoint());
        if (d < nearest) {
            nearest = d;
            best = m;
        }
    }
    if (best) engage(*best, best->bodyPosition(), 0.0f);
}

// Resets everything left from the previous state. reactionTime is loaded into the shot timer to
// delay the first shot, the walking pace replaces any catch-up boost, and clearing hasDestination_
// makes approach() plan a path instead of comparing its goal with an old formation slot. Sight
// stays false until think() has checked it, since the news may come from a squad mate.
void SquadSoldier::engage(TargetMarker& marker, Vector3 position, float age) {
    target_ = &marker;
    knownPosition_ = position;
    timeSinceSeen_ = age;
    inSight_ = false;
    shotTimer_ = reactionTime;
    strafeTimer_ = 0;
    hasDestination_ = false;
    state_ = SquadState::Approach;
    if (NavMeshAgent* a = agent()) a->setSpeed(walkSpeed_);
    // Decide how to fight in the next frame.
    thinkTimer_ = kThinkInterval;
}

// Idle lets holdFormation() take him back into the squad. Rotation returns to the agent because
// holdAndShoot() may have taken it away.
void SquadSoldier::standDown() {
    target_ = nullptr;
    inSight_ = false;
    hasDestination_ = false;
    state_ = SquadState::Idle;
    if (NavMeshAgent* a = agent()) {
        a->resetPath();
        a->setUpdateRotation(true);
    }
}

void SquadSoldier::approach() {
    state_ = SquadState::Approach;
    NavMeshAgent* a = agent();
    if (!a) return;
    a->setUpdateRotation(true);
    a->setStopped(false);
    Vector3 goal = knownPosition_;
    if (inSight_) {
        // In view but too far: close in to well inside firing range, not onto the player.
        const Vector3 away = flat(transform().position() - goal);
        const float standOff = fireRange * 0.8f;
        // With fireRange 20 and the target 30 m off, standOff is 16 and the goal lies 16 m from
        // the target on his own side. Stopping short of the full range keeps a small step back
        // from ending the shooting at once. If the flat distance is already below standOff, as
        // with a target high above, the goal remains the known position.
        if (away.magnitude() > standOff) goal = goal + away.normalized() * standOff;
    }
    if (!hasDestination_ || Vector3::Distance(goal, destination_) > kRepathDistance) {
        hasDestination_ = a->setDestination(goal);
        destination_ = goal;
    }
}

// The first call stops him and starts the strafe clock, so a side-step comes one full interval
// later at the earliest; later calls only side-step. Clearing hasDestination_ makes a return to
// approach() plan afresh.
void SquadSoldier::holdAndShoot() {
    if (state_ == SquadState::Shoot) {
        if (strafeDistance > 0 && strafeInterval > 0 && strafeTimer_ >= strafeInterval) {
            strafeTimer_ = 0;
            strafe();
        }
        return;
    }
    state_ = SquadState::Shoot;
    strafeTimer_ = 0;
    hasDestination_ = false;
    if (NavMeshAgent* a = agent()) {
        a->resetPath();
        // It keeps facing the target while it side-steps.
        a->setUpdateRotation(false);
    }
}

void SquadSoldier::strafe() {
    NavMeshAgent* a = agent();
    if (!a) return;
    const Vector3 here = transform().position();
    const Vector3 toward = flat(knownPosition_ - here).normalized();
    // Directly above or below the target there is no sideways direction to take.
    if (toward.sqrMagnitude() < 0.5f) return;
    const Vector3 side = Vector3::Cross(Vector3::up(), toward) * strafeDistance;
    const float first = Random::value() < 0.5f ? -1.0f : 1.0f;
    // Tries a random side first, then the other; if the nav mesh is blocked both ways he stays
    // put.
    for (float sign : {first, -first}) {
        const Vector3 goal = here + side * sign;
        NavMeshHit blocked;
        if (NavMesh::raycast(here, goal, blocked, a->areaMask())) continue;
        a->setStopped(false);
        a->setDestination(goal);
        return;
    }
}

// Turns by at most turnSpeed * dt degrees, about the vertical only, so he never leans towards a
// high or low point. At 180 degrees a second a 1/60 s frame turns him 3 degrees. The result tells
// whether he is within aiming tolerance after this turn.
bool SquadSoldier::faceTowards(Vector3 point, float dt) {
    const Vector3 to = flat(point - transform().position());
    if (to.sqrMagnitude() < 1e-6f) return true;
    const Quaternion want = Quaternion::LookRotation(to);
    const Quaternion turned = Quaternion::RotateTowards(transform().rotation(), want, turnSpeed * dt);
    transform().setRotation(turned);
    return Quaternion::Angle(turned, want) <= kAimTolerance;
}

// Casts its own ray, since inSight_ may be a think old and the spread bends the shot. Whatever it
// meets first takes the bullet: damage is dealt only if the target has a receiver for that
// collider.
void SquadSoldier::fire() {
    TargetMarker* t = target_.get();
    if (!t) return;
    if (shotClip_) {
        if (auto* source = getComponent<AudioSource>()) source->playOneShot(shotClip_);
    }
    const Vector3 eye = eyePosition();
    const Vector3 aim = t->aimPoint() - eye;
    const float distance = aim.magnitude();
    if (distance < 1e-3f) return;
    const Vector3 dir = scatter(aim / distance, spread);
    RaycastHit hit;
    // Bullets fly on past the aim point: a player standing behind it is still hit.
    const float reach = Mathf::Max(distance * 2.0f, fireRange);
    // The reach is twice the distance but at least fireRange: with a fireRange of 30, a target at
    // 8 m gives 30 and one at 20 m gives 40.
    if (!Physics::raycast(eye, dir, hit, reach, kSightMask, QueryTriggerInteraction::Ignore) || !hit.collider) return;
    if (PlayerDamageReceiver* receiver = t->receiverFor(*hit.collider))
        receiver->applyDamage(damage, &transform(), false);
}

// The state changes before the hook and onDie run, so a listener that calls kill() or takeDamage()
// again returns at once instead of dying twice. The object itself stays for corpseTime, which
// gives fallOver() time to play.
void SquadSoldier::die() {
    state_ = SquadState::Dead;
    target_ = nullptr;
    inSight_ = false;
    if (NavMeshAgent* a = agent()) {
        a->resetPath();
        a->setStopped(true);
        // Out of the crowd, so the living do not steer round the body.
        a->setEnabled(false);
    }
    // Shots pass over the body instead of stopping in it.
    std::vector<Collider*> colliders;
    gameObject().getComponentsInChildren(colliders, true);
    for (Collider* c : colliders) c->setEnabled(false);
    standing_ = transform().rotation();
    fallen_ = 0;

    // A listener may take the object down with it; stop touching it then.
    Ref<SquadSoldier> self(this);
    if (auto counted = KitHooks::npcDied) counted(gameObject());
    if (!self) return;
    onDie.invoke();
    if (!self) return;
    World::current().destroy(&gameObject(), corpseTime);
}

// fallen_ runs from 0 to 1 over kFallSeconds; a 0.06 s frame adds 0.1. Each frame blends from the
// rotation saved at death rather than the current one, so errors do not add up and the body ends
// exactly 90 degrees over.
void SquadSoldier::fallOver(float dt) {
    if (fallen_ >= 1.0f) return;
    fallen_ = Mathf::Min(1.0f, fallen_ + dt / kFallSeconds);
    const Quaternion lying = standing_ * Quaternion::Euler(-90.0f, 0.0f, 0.0f);
    transform().setRotation(Quaternion::Slerp(standing_, lying, fallen_));
}

PD_COMPONENT(SquadSoldier)

}  // namespace pd
