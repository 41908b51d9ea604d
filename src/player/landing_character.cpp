/*
 * On waking in level 1, looks up the stored character number and activates the matching model.
 * LandingCharOn is also registered as an operation, so it can run without the level check.
 */
#include "player/landing_character.h"

#include <string>

#include "game_state/my_game_constants.h"
#include "mission/gameplay_script_handler.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/prefs/player_prefs.h"

void LandingCharacter::describe(pd::TypeBuilder<LandingCharacter>& t) {
    t.field("LandingChars", &LandingCharacter::LandingChars).op("LandingCharOn", &LandingCharacter::LandingCharOn);
}
PD_COMPONENT(LandingCharacter)

void LandingCharacter::awake() {
    const Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get();
    if (mission && mission->selectedLevel_Prefs == 1) LandingCharOn();
}

void LandingCharacter::LandingCharOn() {
    const int i = pd::PlayerPrefs::GetInt(MyGameConstants::characterPrefs, 0);
    // The range is checked before indexing. With three entries, 0 to 2 are looked up; -1, 3 and an
    // empty entry all end as null and are logged below, with no model activated.
    pd::GameObject* model =
        i >= 0 && i < static_cast<int>(LandingChars.size()) ? LandingChars[static_cast<std::size_t>(i)].get() : nullptr;
    if (!model) {
        pd::Log::error("LandingCharacter '" + gameObject().path() + "': stored character " + std::to_string(i) +
                       " has no entry in LandingChars (" + std::to_string(LandingChars.size()) + " entries)");
        return;
    }
    model->setActive(true);
}
