// Damage, hit reaction and death of EnemyBehaviourAI, and the kit's hook
// that turns the player's bullet hits into damage.

#include "enemy_ai/enemy_behaviour_ai.h"

#include <vector>

#include "enemy_ai/enemy_manager.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/kit/kit_hooks.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_loader.h"

namespace {
constexpr int enemyLayer = 13;
constexpr float bulletDamage = 5.0f;
constexpr float hitPause = 0.5f;
constexpr float stoppedHitPause = 0.01f;
constexpr float deathDelay = 0.5f;
constexpr float ragdollLifetime = 10.0f;

// Active transforms of a hierarchy, root first, in hierarchy order.
void activeTransforms(pd::Transform& root, std::vector<pd::Transform*>& out) {
    if (!root.gameObject().activeInHierarchy()) return;
    out.push_back(&root);
    for (pd::Transform* child : root.children()) activeTransforms(*child, out);
}

// The player's bullets reach enemies through the kit's weapon.
[[maybe_unused]] const bool enemyHitHookInstalled = [] {
    pd::KitHooks::enemyHit = &EnemyBehaviourAI::KitHit;
    // The player's hit markers tell a wound from a kill by asking before and after the hit.
    pd::KitHooks::enemyDown = [](pd::GameObject& hitObject) {
        if (hitObject.layer() != enemyLayer) return false;
        const auto* enemy = hitObject.getComponentInParent<EnemyBehaviourAI>();
        return enemy && enemy->isDead();
    };
    return true;
}();
}  // namespace

bool EnemyBehaviourAI::KitHit(pd::GameObject& hitObject, int /*amount*/) {
    if (hitObject.layer() != enemyLayer) return false;
    auto* enemy = hitObject.getComponentInParent<EnemyBehaviourAI>();
    if (!enemy) return false;
    // Every weapon deals the same to enemies.
    enemy->ApplyDamage(bulletDamage);
    return true;
}

void EnemyBehaviourAI::ApplyDamage(float damage) {
    // A body hit again (a kit grenade, a scene binding) must not die twice.
    if (dead_) return;
    m_Data.Health -= damage;
    if (m_Data.Health <= 0.0f) {
        DeadAction();
    } else {
        startCoroutine(Hitted());
    }
}

void EnemyBehaviourAI::ApplyDamage(bool /*isHeadShoot*/) {
    if (dead_) return;
    m_Data.Health = 0.0f;
    DeadAction();
}

void EnemyBehaviourAI::DeadAction() {
    if (dead_) return;
    dead_ = true;
    isStopAttack = true;
    // A dead enemy neither fires again nor steps out of cover.
    if (isRunning(attack_)) {
        stopCoroutine(attack_);
        if (pd::GameObject* flash = m_Data.MuzzelFash.get()) flash->setActive(false);
    }
    startCoroutine(DeathAction());
    onDie.invoke();
}

pd::Routine EnemyBehaviourAI::Hitted() {
    SetAnimatorState("IsHited", "HitType", 0.0f);
    playClip(m_Data.m_MyAudio.HitSound);
    pd::NavMeshAgent* agent = myAgent.get();
    if (!agent || agent->isStopped()) {
        co_await pd::Wait(stoppedHitPause);
        co_return;
    }
    agent->setStopped(true);
    co_await pd::Wait(hitPause);
    // The death pose must not be replaced by a run.
    if (dead_) co_return;
    SetWalkAndRunAnimation();
    if (pd::NavMeshAgent* again = myAgent.get()) again->setStopped(false);
}

pd::Routine EnemyBehaviourAI::DeathAction() {
    m_Data.m_Booleans.moveFlag = false;
    std::vector<pd::Collider*> colliders;
    gameObject().getComponentsInChildren<pd::Collider>(colliders);
    for (pd::Collider* c : colliders) c->setEnabled(false);

    co_await pd::Wait(deathDelay);

    playClip(m_Data.m_MyAudio.DeathSound);
    if (EnemyManager* manager = EnemyManager::Instance()) manager->RemoveFromList(this);

    if (m_Data.m_Booleans.isRagdol) {
        if (const pd::ObjectTemplate* t = m_Data.ragdol.get()) {
            if (pd::GameObject* copy = pd::instantiate(m_Data.ragdol, t->rootPosition(), t->rootRotation())) {
                std::vector<pd::Transform*> bones;
                std::vector<pd::Transform*> own;
                activeTransforms(copy->transform(), bones);
                activeTransforms(transform(), own);
                for (pd::Transform* bone : bones) {
                    for (pd::Transform* match : own) {
                        if (match->gameObject().name() != bone->gameObject().name()) continue;
                        bone->setPositionAndRotation(match->position(), match->rotation());
                        break;
                    }
                }
                pd::destroy(copy, ragdollLifetime);
                pd::destroy(&gameObject());
                co_return;
            }
        } else {
            pd::Log::error("EnemyBehaviourAI: '" + gameObject().path() + "' has isRagdol but no ragdol template");
        }
    }
    SetAnimatorState("IsHited", "HitType", 1.0f);
}
