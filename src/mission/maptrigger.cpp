/*
 * Completes the mission when an object tagged Player enters the trigger. The entry starts a
 * coroutine that hides the controller's gp_4 object, waits completionDelay and, if a mission is
 * still there, calls its completion.
 */
#include "mission/maptrigger.h"

#include "mission/gameplay_script_handler.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/physics/collider.h"

void maptrigger::describe(pd::TypeBuilder<maptrigger>&) {}
PD_COMPONENT(maptrigger)

void maptrigger::onTriggerEnter(pd::Collider& other) {
    if (other.gameObject().compareTag("Player")) startCoroutine(completeOnArrival());
}

pd::Routine maptrigger::completeOnArrival() {
    Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get();
    if (!mission) {
        pd::Log::error("maptrigger on '" + gameObject().path() + "': the player arrived with no mission running");
        co_return;
    }
    if (pd::GameObject* controls = mission->gp_4.get()) controls->setActive(false);
    co_await pd::Wait(completionDelay);
    // The mission scene may have gone in the meantime.
    mission = Gameplay_Script_Handler::gsh.get();
    if (!mission) co_return;
    // Completion starts a wait in game time, which a lowered time scale would stretch.
    pd::Time::setTimeScale(1.0f);
    mission->level_complete_dailoug();
}
