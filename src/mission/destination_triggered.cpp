/*
 * Ends a sky dive when the diver enters the volume, and passes the end of a cut scene to the
 * level. The two paths share nothing: Triggered calls the LevelModel at once, while the trigger
 * runs a coroutine on the mission controller.
 */
#include "mission/destination_triggered.h"

#include "mission/gameplay_script_handler.h"
#include "mission/level_model.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"

void DestinationTriggered::describe(pd::TypeBuilder<DestinationTriggered>& t) {
    t.field("type", &DestinationTriggered::type).op("Triggered", &DestinationTriggered::Triggered);
}
PD_COMPONENT(DestinationTriggered)

void DestinationTriggered::Triggered() {
    if (type != TriggerType::OnGroundReached) return;
    // The level is searched for from this object upwards, so the object must sit on or under its
    // LevelModel.
    if (LevelModel* level = gameObject().getComponentInParent<LevelModel>()) {
        level->OnReachedGround();
    } else {
        pd::Log::error("DestinationTriggered '" + gameObject().path() + "': no LevelModel on it or above it");
    }
}

void DestinationTriggered::onTriggerEnter(pd::Collider& other) {
    if (!other.gameObject().compareTag("Diver")) return;
    // Every entry starts its own routine; the mission's outcome latch lets only the first decide.
    startCoroutine(completeOnArrival());
}

pd::Routine DestinationTriggered::completeOnArrival() {
    Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get();
    if (!mission) {
        pd::Log::error("DestinationTriggered '" + gameObject().path() + "': the diver arrived with no mission running");
        co_return;
    }
    // Set before the wait, so that the landing code already sees it during the 0.1 s.
    mission->DiverInTrigger = true;
    if (pd::GameObject* controls = mission->gp_4.get()) controls->setActive(false);
    co_await pd::Wait(completionDelay);
    // The mission may have been left during the wait.
    mission = Gameplay_Script_Handler::gsh.get();
    if (!mission) co_return;
    // Normal speed is restored before the completion dialogue, whatever time scale the dive was
    // using.
    pd::Time::setTimeScale(1.0f);
    mission->level_complete_dailoug();
}
