#pragma once
// The kit's own enemy soldier, on the enemy layer (13): it walks its patrol
// points on a NavMeshAgent, spots the player within its sight range and
// field of view when nothing is in the way, turns and shoots with spread at
// its fire rate, and goes to where it last saw the player once it loses
// sight. Hits reach it as a Damageable. When its health is gone it raises
// onDie and KitHooks::npcDied (once), falls over and is removed later.
// Switched off, it does nothing (and its agent holds still).

#include <vector>

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/kit/damageable.h"

namespace pd {

class FpsPlayer;
class NavMeshAgent;

class NpcSoldier : public Component, public Damageable {
public:
    float health = 100.0f;
    std::vector<Ref<GameObject>> patrolPoints;
    float sightRange = 30.0f;
    // The whole angle it sees, degrees.
    float fieldOfView = 120.0f;
    float eyeHeight = 1.6f;
    float fireRate = 2.0f;
    float damage = 8.0f;
    float spread = 3.0f;
    // Seconds between spotting the player and the first shot.
    float reactionTime = 0.5f;
    // Degrees per second it turns while aiming.
    float turnSpeed = 240.0f;
    float patrolSpeed = 1.6f;
    float chaseSpeed = 3.5f;
    // Seconds it waits at each patrol point, and searches where it lost the player.
    float waitTime = 1.0f;
    float searchTime = 4.0f;
    // Seconds the fall takes and the body stays.
    float fallTime = 0.6f;
    float corpseTime = 5.0f;
    // Acts only while spawned; the pause sets it again on resume.
    bool spawned = true;
    // Left empty, the first FpsPlayer in the scene.
    Ref<FpsPlayer> target;
    Event onDie;

    void takeDamage(float amount, Transform* attacker) override;
    bool isDead() const override { return dead_; }

    // Whether the target is in range, in view and not behind anything.
    bool canSeeTarget() const;
    bool seesTarget() const { return seeing_; }

    void start() override;
    void update() override;
    void onEnable() override;
    void onDisable() override;

    static void describe(TypeBuilder<NpcSoldier>& t);

private:
    enum class Mode { Patrol, Wait, Engage, Search };
    FpsPlayer* findTarget();
    bool lineOfSight(Vector3 from, Vector3 to, const FpsPlayer& player) const;
    void patrol(NavMeshAgent* agent, float dt);
    void engage(NavMeshAgent* agent, FpsPlayer& player, float dt);
    void shoot(FpsPlayer& player);
    void turnTowards(Vector3 point, float dt);
    void fall(float dt);
    void die();
    void setAgentStopped(bool stopped);
    Vector3 eye() const;

    Mode mode_ = Mode::Patrol;
    int point_ = 0;
    bool hasGoal_ = false;
    float searchLeft_ = 0.0f;
    float modeTime_ = 0.0f;
    float seenFor_ = 0.0f;
    float cooldown_ = 0.0f;
    float alerted_ = 0.0f;
    Vector3 lastSeen_{};
    Vector3 alertFrom_{};
    bool seeing_ = false;
    bool dead_ = false;
    bool wasSpawned_ = true;
    float fallen_ = 0.0f;
    Quaternion standing_{};
    Vector3 fallAxis_{1, 0, 0};
};

}  // namespace pd
