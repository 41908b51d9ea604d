#pragma once
// The tactical pack's rifleman. It stands (or keeps its place in a captain's
// formation) until it sees a marked player, then closes to firing range and
// shoots from the eye with some spread. Shots that reach the player's
// collider hurt the player through PlayerDamageReceiver. The kit's weapons
// hurt it through Damageable; its death is counted by the game through
// KitHooks::npcDied, once.
//
// It walks with the NavMeshAgent on its object (one is added at start when
// there is none). Every timer runs on game time, so at time scale 1e-7 the
// soldier practically stops.

#include <memory>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/kit/damageable.h"

namespace pd {

class AudioClip;
class NavMeshAgent;
class TargetMarker;

enum class SquadState {
    Idle,       // holds where it stands
    Formation,  // walks to its slot in the captain's formation
    Approach,   // engaged: moves to where it can shoot from
    Shoot,      // engaged: target in sight and in range
    Dead,
};

class SquadSoldier : public Component, public Damageable {
public:
    float health = 100.0f;
    float sightRange = 35.0f;
    float fieldOfView = 120.0f;     // degrees, whole cone; only idle soldiers are limited by it
    float fireRange = 30.0f;        // shoots only this close
    float fireRate = 2.0f;          // shots per second
    float spread = 2.0f;            // degrees off the aim line, at most
    float damage = 4.0f;            // per shot that hits
    float eyeHeight = 1.6f;         // over the object's position
    float reactionTime = 0.5f;      // from engaging to the first shot
    float turnSpeed = 360.0f;       // degrees per second while aiming
    float strafeDistance = 2.0f;    // a side step while shooting; 0 stands still
    float strafeInterval = 3.0f;    // seconds between side steps
    float giveUpTime = 15.0f;       // unseen this long, an engaged soldier stands down
    float corpseTime = 5.0f;        // seconds from death to removal
    Event onDie;

    SquadState state() const { return state_; }
    bool isEngaged() const { return state_ == SquadState::Approach || state_ == SquadState::Shoot; }
    // The marker it is engaged with; nullptr otherwise.
    TargetMarker* target() const;
    Vector3 eyePosition() const;

    // Line of sight from the eye to the marker's aim point, within sight range
    // (and the field of view when asked): the first non-trigger collider on
    // the way must be the player's own. Other enemies do not block it.
    bool canSee(const TargetMarker& marker, bool withinFieldOfView) const;

    // Engages `marker` (if not engaged yet) knowing it was at `position`
    // `age` seconds ago; an engaged soldier only takes fresher news of its
    // own target. Squads share what their members see through this.
    void reportSighting(TargetMarker& marker, Vector3 position, float age);
    Vector3 knownTargetPosition() const { return knownPosition_; }
    float timeSinceSeen() const { return timeSinceSeen_; }

    // Walks to `position` while not engaged. False when it cannot (dead, no
    // agent, nowhere near the mesh).
    bool moveTo(Vector3 position);
    // The captain's order for this frame: keep to `slot`, which moves at
    // `slotVelocity`, facing `heading` once there. Ignored while engaged or dead.
    void holdFormation(Vector3 slot, Vector3 slotVelocity, Vector3 heading);

    // Damageable: the kit's shots, knife and grenades. Getting hurt engages
    // the attacker's marker (or the nearest one).
    void takeDamage(float amount, Transform* attacker) override;
    bool isDead() const override { return state_ == SquadState::Dead; }
    void kill();
    // For scene events (a blast set off by a mission trigger): no attacker.
    void takeDamageFromEvent(float amount);

    void start() override;
    void update() override;

    static void describe(TypeBuilder<SquadSoldier>& t);

protected:
    NavMeshAgent* agent();
    // Turns towards the point at turnSpeed; true once facing it (within a few degrees).
    bool faceTowards(Vector3 point, float dt);

private:
    void think();
    void lookForTarget();
    void engage(TargetMarker& marker, Vector3 position, float age);
    void standDown();
    void approach();
    void holdAndShoot();
    void strafe();
    void fire();
    void die();
    void fallOver(float dt);

    SquadState state_ = SquadState::Idle;
    Ref<NavMeshAgent> agent_;
    float walkSpeed_ = -1.0f;  // the agent's own speed; formation catch-up goes over it
    Ref<TargetMarker> target_;
    Vector3 knownPosition_{};
    float timeSinceSeen_ = 0.0f;
    bool inSight_ = false;  // at the last look
    float thinkTimer_ = 0.0f;
    float shotTimer_ = 0.0f;
    float strafeTimer_ = 0.0f;
    bool hasDestination_ = false;
    Vector3 destination_{};
    Vector3 heading_{};
    std::shared_ptr<const AudioClip> shotClip_;
    Quaternion standing_{};
    float fallen_ = 0.0f;  // 0..1 through the fall
};

}  // namespace pd
