/*
 * Turns the entry of an object tagged Player or Diver into a call of level_fail_dailoug on the
 * controller in gsh, and writes an error line naming both objects when there is no controller.
 */
#include "mission/level_fail.h"

#include "mission/gameplay_script_handler.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"

void LevelFail::describe(pd::TypeBuilder<LevelFail>&) {}
PD_COMPONENT(LevelFail)

void LevelFail::onTriggerEnter(pd::Collider& other) {
    const pd::GameObject& who = other.gameObject();
    if (!who.compareTag("Player") && !who.compareTag("Diver")) return;
    if (Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get()) {
        mission->level_fail_dailoug();
    } else {
        pd::Log::error("LevelFail '" + gameObject().path() + "': '" + who.path() + "' entered with no mission running");
    }
}
