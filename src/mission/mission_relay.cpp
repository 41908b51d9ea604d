/*
 * Forwards four calls from a level's own objects to the mission controller. Each method goes
 * through one lookup helper, which either returns the running controller or logs the caller's path
 * and the call's name, and then the method does nothing more.
 */
#include "mission/mission_relay.h"

#include <string>

#include "mission/gameplay_script_handler.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"

void MissionRelay::describe(pd::TypeBuilder<MissionRelay>& t) {
    // Registers the calls by name; a new relay method needs its own entry here.
    t.op("CompanionDied", &MissionRelay::CompanionDied)
        .op("level_complete_dailoug", &MissionRelay::level_complete_dailoug)
        .op("level_fail_dailoug", &MissionRelay::level_fail_dailoug)
        .op("pause_game_play", &MissionRelay::pause_game_play);
}
PD_COMPONENT(MissionRelay)

namespace {
// Looked up on every call, so no pointer to a controller outlives its scene here. The text in what
// serves the log only.
Gameplay_Script_Handler* mission(const pd::GameObject& from, const char* what) {
    Gameplay_Script_Handler* gsh = Gameplay_Script_Handler::gsh.get();
    if (!gsh) pd::Log::error("MissionRelay: '" + from.path() + "' calls " + what + " with no mission running");
    return gsh;
}
}  // namespace

void MissionRelay::CompanionDied() {
    if (auto* gsh = mission(gameObject(), "CompanionDied")) gsh->CompanionDied();
}

void MissionRelay::level_complete_dailoug() {
    if (auto* gsh = mission(gameObject(), "level_complete_dailoug")) gsh->level_complete_dailoug();
}

void MissionRelay::level_fail_dailoug() {
    if (auto* gsh = mission(gameObject(), "level_fail_dailoug")) gsh->level_fail_dailoug();
}

void MissionRelay::pause_game_play() {
    if (auto* gsh = mission(gameObject(), "pause_game_play")) gsh->pause_game_play();
}
