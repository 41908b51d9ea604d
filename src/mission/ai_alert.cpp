/*
 * Switches on waiting enemies, either a whole group at once or one at a time for an escort.
 * AlertEnemies runs once and destroys its own object. On the escort, AlertEnemiesOnWayPoints(i)
 * pauses the companion and AlertCampanion(j) resumes it, so each pause needs a later resume. Both
 * put their text on the shared notice panel, whose timing runs in a single coroutine that is
 * restarted for each message.
 */
#include "mission/ai_alert.h"

#include <string>

#include "mission/time_script.h"
#include "platform/anim/legacy_animation.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/world.h"
#include "platform/paths/waypoint_follower.h"
#include "platform/physics/collider.h"
#include "platform/ui/text.h"

void AIAlert::describe(pd::TypeBuilder<AIAlert>& t) {
    t.field("alertedEnemies", &AIAlert::alertedEnemies)
        .field("CampanionOnWP", &AIAlert::CampanionOnWP)
        .field("NotifierImageObj", &AIAlert::NotifierImageObj)
        .field("Rand", &AIAlert::Rand)
        .op("AlertEnemies", &AIAlert::AlertEnemies)
        .op("AlertEnemiesOnWayPoints", &AIAlert::AlertEnemiesOnWayPoints)
        .op("AlertCampanion", &AIAlert::AlertCampanion);
}
PD_COMPONENT(AIAlert)

void AIAlert::onTriggerEnter(pd::Collider& other) {
    if (other.gameObject().compareTag("Player")) AlertEnemies();
}

void AIAlert::AlertEnemies() {
    // The volume is on its way out: a second contact in the same step wakes nobody twice.
    if (alerted_) return;
    alerted_ = true;
    // Empty entries are skipped, so one lost reference does not keep the rest of the group asleep.
    for (const pd::Ref<pd::NpcSoldier>& enemy : alertedEnemies)
        if (pd::NpcSoldier* e = enemy.get()) e->gameObject().setActive(true);
    pd::World::current().destroy(&gameObject());
}

// An index out of range and an empty entry are logged differently, so the log tells a wrong event
// argument from a missing reference.
pd::NpcSoldier* AIAlert::enemyAt(int index, const char* operation) const {
    if (index < 0 || index >= static_cast<int>(alertedEnemies.size())) {
        pd::Log::error("AIAlert on '" + gameObject().path() + "': " + operation + "(" + std::to_string(index) +
                       ") is outside alertedEnemies (" + std::to_string(alertedEnemies.size()) + " entries)");
        return nullptr;
    }
    pd::NpcSoldier* e = alertedEnemies[static_cast<std::size_t>(index)].get();
    if (!e)
        pd::Log::error("AIAlert on '" + gameObject().path() + "': " + operation + "(" + std::to_string(index) +
                       "): alertedEnemies[" + std::to_string(index) + "] is empty");
    return e;
}

// Without a companion or an animation on it the pose is skipped, and the callers carry on.
void AIAlert::companionPose(const std::string& clip) {
    if (pd::GameObject* companion = CampanionOnWP.get())
        if (auto* anim = companion->getComponent<pd::LegacyAnimation>()) anim->crossFade(clip);
}

void AIAlert::AlertEnemiesOnWayPoints(int i) {
    // Without the enemy nothing would come to release the companion: it walks on.
    pd::NpcSoldier* enemy = enemyAt(i, "AlertEnemiesOnWayPoints");
    if (!enemy) return;
    enemy->gameObject().setActive(true);
    showNotice("Clear My Way!Give Cover");
    Rand = pd::Random::range(0, 2);
    // Only 1 crouches; another value stands with the bag.
    companionPose(Rand == 1 ? "Crouch" : "IdleBag");
    if (pd::GameObject* companion = CampanionOnWP.get())
        if (auto* follower = companion->getComponent<pd::WaypointFollower>()) follower->pause();
}

void AIAlert::AlertCampanion(int j) {
    // A bad index does not end the method here, unlike in AlertEnemiesOnWayPoints: the companion
    // is already paused and must still be sent on.
    if (pd::NpcSoldier* enemy = enemyAt(j, "AlertCampanion")) {
        if (auto* timer = enemy->getComponent<TimeScript>()) {
            timer->Stop = true;
        } else {
            pd::Log::error("AIAlert on '" + gameObject().path() + "': AlertCampanion(" + std::to_string(j) + "): '" +
                           enemy->gameObject().path() + "' has no TimeScript to stop");
        }
    }
    showNotice("Nice Shot!Way Cleared.");
    companionPose("WalkWithBag");
    if (pd::GameObject* companion = CampanionOnWP.get())
        if (auto* follower = companion->getComponent<pd::WaypointFollower>()) follower->resume();
}

void AIAlert::showNotice(const std::string& text) {
    pd::GameObject* panel = NotifierImageObj.get();
    if (!panel) return;
    // The text is set at once, before the coroutine brings the panel up, so the panel does not
    // appear with the previous message.
    if (auto* label = panel->getComponentInChildren<pd::Text>(true)) label->setText(text);
    // A notice that comes while one is up starts its own full time; the
    // earlier routine would otherwise hide it early.
    stopCoroutine(notice_);
    notice_ = startCoroutine(notice());
}

// The panel goes up after 0.01 s and down 3.01 s later, about 3.02 s after the call. It is looked
// up again after each wait because it may be gone by then.
pd::Routine AIAlert::notice() {
    co_await pd::Wait(noticeDelay);
    if (pd::GameObject* panel = NotifierImageObj.get()) panel->setActive(true);
    co_await pd::Wait(noticeTime);
    if (pd::GameObject* panel = NotifierImageObj.get()) panel->setActive(false);
}
