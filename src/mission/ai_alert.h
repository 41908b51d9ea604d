#pragma once
// Wakes enemies of a level. As a trigger volume it wakes its whole group the
// first time the player walks in, then goes away. On an escort it is driven
// by the companion's path and the enemies' deaths instead: at a waypoint the
// companion stops and takes cover while one enemy comes out
// (AlertEnemiesOnWayPoints), and when that enemy is dealt with its countdown
// freezes and the companion walks on (AlertCampanion). A notice panel tells
// the player what is going on.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/coroutine.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/kit/npc_soldier.h"

class AIAlert : public pd::Component {
public:
    std::vector<pd::Ref<pd::NpcSoldier>> alertedEnemies;
    // The escorted companion: a legacy animation and a waypoint follower on one object.
    pd::Ref<pd::GameObject> CampanionOnWP;
    // A notice panel with a text label among its children.
    pd::Ref<pd::GameObject> NotifierImageObj;
    // The last random pick of the companion's waiting pose: 1 crouches, 0 stands with the bag.
    int Rand = 0;

    static constexpr float noticeDelay = 0.01f;
    static constexpr float noticeTime = 3.01f;

    void AlertEnemies();
    void AlertEnemiesOnWayPoints(int i);
    void AlertCampanion(int j);
    pd::Routine notice();

    void onTriggerEnter(pd::Collider& other) override;

    static void describe(pd::TypeBuilder<AIAlert>& t);

private:
    void showNotice(const std::string& text);
    // The enemy at `index`, or nullptr with an error line naming what is wrong.
    pd::NpcSoldier* enemyAt(int index, const char* operation) const;
    void companionPose(const std::string& clip);

    pd::RoutineHandle notice_;
    bool alerted_ = false;
};
