#include "enemy_ai/enemy_manager.h"

#include <algorithm>

#include "enemy_ai/enemy_behaviour_ai.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"

void EnemyManager::describe(pd::TypeBuilder<EnemyManager>& t) {
    t.field("enemyList", &EnemyManager::enemyList);
}
PD_COMPONENT(EnemyManager)

EnemyManager* EnemyManager::Instance() {
    if (EnemyManager* current = instance.get()) return current;
    instance = pd::World::current().findObjectOfType<EnemyManager>();
    return instance.get();
}

void EnemyManager::awake() {
    EnemyManager* current = instance.get();
    if (current && current != this) {
        // Off at once so it never drives anyone, even in this frame.
        setEnabled(false);
        pd::destroy(this);
        return;
    }
    instance = this;
}

void EnemyManager::AddInList(EnemyBehaviourAI* enemy) { enemyList.emplace_back(enemy); }

void EnemyManager::RemoveFromList(EnemyBehaviourAI* enemy) {
    auto it = std::find_if(enemyList.begin(), enemyList.end(),
                           [enemy](const pd::Ref<EnemyBehaviourAI>& e) { return e.get() == enemy; });
    if (it != enemyList.end()) enemyList.erase(it);
}

void EnemyManager::update() {
    // The crowd steers the enemies far from the player more coarsely.
    if (pd::NavMesh* nav = pd::NavMesh::currentOrNull()) {
        for (const pd::Ref<EnemyBehaviourAI>& e : enemyList) {
            const EnemyBehaviourAI* enemy = e.get();
            if (!enemy) continue;
            if (const pd::GameObject* player = enemy->m_Target.get()) nav->setFocus(player->transform().position());
            break;
        }
    }
    for (std::size_t i = 0; i < enemyList.size(); ++i) {
        // Enemies lie apart on the heap, so the pass waits on memory: fetch
        // one a few places ahead, then its transform and agent once it is in.
        if (i + 16 < enemyList.size()) {
            if (const EnemyBehaviourAI* far = enemyList[i + 16].get()) {
                __builtin_prefetch(far);
                __builtin_prefetch(&far->myAgent);
            }
        }
        if (i + 8 < enemyList.size()) {
            if (const EnemyBehaviourAI* ahead = enemyList[i + 8].get()) {
                if (ahead->myTransform) __builtin_prefetch(ahead->myTransform);
                if (const pd::NavMeshAgent* agent = ahead->myAgent.get()) __builtin_prefetch(agent);
            }
        }
        // An enemy destroyed with its object reads as absent and is skipped.
        if (EnemyBehaviourAI* enemy = enemyList[i].get()) enemy->MyUpdate();
    }
}
