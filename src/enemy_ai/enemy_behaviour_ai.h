#pragma once
// An enemy soldier: guards or patrols, notices the player, runs to cover or
// toward the player and decides when to start and give up the attack. Its
// state is the flags of m_Data.m_Booleans plus the fields below; the
// registry (EnemyManager) calls MyUpdate once per frame.

#include <functional>
#include <string>
#include <vector>

#include "enemy_ai/enemy_data.h"
#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/coroutine.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"

class EnemyBehaviourAI : public pd::Component {
public:
    pd::Event onDie;
    // Set by the first shot of any enemy; never cleared while the program runs.
    static inline bool IsFirstFire = false;
    pd::Ref<pd::GameObject> m_Target;  // the player
    EnemyData m_Data;

    pd::Transform* myTransform = nullptr;
    pd::Ref<pd::Animator> myAnimator;
    pd::Ref<pd::NavMeshAgent> myAgent;
    pd::Vector3 myAgentDestination{};
    std::vector<pd::Ref<pd::Collider>> HideLocations;
    std::vector<float> Dis;
    pd::Vector3 ShootPosition{};
    pd::Vector3 tempstartpos{};
    bool isStartGoingToShootPosition = false;
    bool IsLocationSet = false;
    pd::Ref<pd::BoxCollider> lasthideplace;
    pd::Vector3 tempgunposition{};
    pd::Quaternion tempgunRotation{};
    bool isgernadethrow = false;
    bool isGernadeStart = false;
    int isCheckForGernade = 0;
    bool isStopAttack = false;
    pd::Vector3 rayOrigin{};
    pd::Vector3 targetDir{};

    // Starts the attack routine (AttackPlayer); the attack is wired in by
    // its own code. Until then the decision step only sets the flags.
    std::function<void()> onStartAttack;
    // Launches the grenade armed by the throw animation (InstantiateGernate).
    std::function<void()> onInstantiateGernate;

    // Wires both hooks to the attack code below.
    EnemyBehaviourAI();

    void start() override;

    // The shoot, throw and cover cycle; the caller starts it on the enemy.
    pd::Routine AttackPlayer();
    void ThrowGernade();
    void ThrowGernadeEnd();
    void InstantiateGernate();

    // A bullet of the player's weapon.
    void ApplyDamage(float damage);
    // Immediate death, whatever the argument.
    void ApplyDamage(bool isHeadShoot);
    void DeadAction();
    pd::Routine Hitted();
    pd::Routine DeathAction();
    bool isDead() const { return dead_; }
    // The kit's layer-13 hit: 5 damage to the enemy on the object or above it.
    static bool KitHit(pd::GameObject& hitObject, int amount);

    void MyUpdate();
    void SetAndGetValues();
    static float GetDistance(pd::Vector3 from, pd::Vector3 to) { return pd::Vector3::Distance(from, to); }
    void SetDestinationforGuard();
    void CheckPlayerInChaseRange(float dis);
    void ChangeDestination(float dis);
    void CheckPlayerInShootingRange(float dis);
    void CheckPlayerIsOutOfShootingRange(float dis);
    void Move();
    static pd::Vector3 RandomNavSphere(pd::Vector3 origin, float dist, int layermask);
    void SetWalkAndRunAnimation();
    void SetAnimatorState(const std::string& animName, const std::string& typeName, float val);

    // The hide spot at a corner of the nearest free cover marker, or (0, 0, 0)
    // with IsLocation false when there is none.
    pd::Vector3 FindHidePlace(bool& IsLocation);

    static void describe(pd::TypeBuilder<EnemyBehaviourAI>& t);

private:
    pd::Vector3 position() const { return transform().position(); }
    // The player's transform; nullptr with one error line per enemy.
    pd::Transform* target();
    bool targetReported_ = false;
    std::vector<pd::Collider*> overlap_;  // reused by every cover search
    // Starts the attack, replacing one still running so that shots never double up.
    void beginAttack();
    void playClip(const std::string& clip);
    pd::RoutineHandle attack_;
    bool dead_ = false;
};
