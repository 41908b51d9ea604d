#pragma once
// The one registry of the mission scene: the live enemies in the order they
// registered, each driven once per frame through MyUpdate. Enemies have no
// per-frame step of their own.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

class EnemyBehaviourAI;

class EnemyManager : public pd::Component {
public:
    std::vector<pd::Ref<EnemyBehaviourAI>> enemyList;

    // The current registry; reads as absent once its object is destroyed.
    static inline pd::Ref<EnemyManager> instance;

    // The current registry, looked up in the loaded scenes when none is
    // stored; nullptr when the scenes hold none.
    static EnemyManager* Instance();

    void AddInList(EnemyBehaviourAI* enemy);
    // Removes the first occurrence only.
    void RemoveFromList(EnemyBehaviourAI* enemy);

    void awake() override;
    void update() override;

    static void describe(pd::TypeBuilder<EnemyManager>& t);
};
