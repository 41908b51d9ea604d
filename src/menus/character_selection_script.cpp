/*
 * Keeps three things in step: the skin number in MyGameConstants::textureNoint, the texture on the
 * shared material, and the buttons that fit a locked or unlocked skin. ChangeTexture sets the
 * number, then the material, then calls CheckUNlockedCharacter, which reads the number back. A
 * rewarded video is requested with this screen as listener, and its completion unlocks whichever
 * number is current at that moment.
 */
#include "menus/character_selection_script.h"

#include <string>

#include "game_state/my_game_constants.h"
#include "menus/menus_script_handler.h"
#include "menus/menu_helpers.h"
#include "menus/sound_manager_script.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/services/analytics.h"

using menus::setActive;

void CharacterSelectionScript::describe(pd::TypeBuilder<CharacterSelectionScript>& t) {
    using C = CharacterSelectionScript;
    t.field("selectButton", &C::selectButton)
        .field("watchvideoButton", &C::watchvideoButton)
        .field("lockedImage", &C::lockedImage)
        .field("characterSelection", &C::characterSelection)
        .field("characterTexture", &C::characterTexture)
        .field("SelectionMat", &C::SelectionMat)
        .op("ChangeTexture", &C::ChangeTexture)
        .op("watchVideoButtonClicked", &C::watchVideoButtonClicked)
        .op("RewardedVideoComplete", &C::RewardedVideoComplete)
        .op("GetCharcter", &C::GetCharcter)
        .op("CheckUNlockedCharacter", &C::CheckUNlockedCharacter)
        .op("SelectButtonClicked", &C::SelectButtonClicked)
        .op("backButtonPressed", &C::backButtonPressed);
}
PD_COMPONENT(CharacterSelectionScript)

void CharacterSelectionScript::clickSound() const {
    if (SoundManager_Script* sound = SoundManager_Script::_instance.get()) sound->buttonClickSound();
}

void CharacterSelectionScript::showSkin(int textureno) {
    // With 4 skins the valid numbers are 0 to 3. An empty list rejects every number, so the
    // material keeps its present texture.
    if (textureno < 0 || textureno >= static_cast<int>(characterTexture.size())) {
        pd::Log::error("CharacterSelectionScript: there is no skin " + std::to_string(textureno) + " (" +
                       std::to_string(characterTexture.size()) + " skins)");
        return;
    }
    SelectionMat.setMainTexture(characterTexture[static_cast<std::size_t>(textureno)]);
}

// Each time the screen opens it goes back to skin 0. The unlock is stored before the check,
// otherwise a first visit would show the free skin as locked.
void CharacterSelectionScript::onEnable() {
    MyGameConstants::textureNoint = 0;
    MyGameConstants::SetCharacterUnlocked(0, 1);
    showSkin(0);
    CheckUNlockedCharacter();
}

void CharacterSelectionScript::CheckUNlockedCharacter() {
    // Only a stored 1 counts as unlocked; a skin with no stored flag reads as 0. The select button
    // and the video button are therefore never switched on together.
    const bool unlocked = MyGameConstants::GetCharacterUnlocked(MyGameConstants::textureNoint) == 1;
    setActive(selectButton, unlocked);
    setActive(watchvideoButton, !unlocked);
    setActive(lockedImage, !unlocked);
}

void CharacterSelectionScript::ChangeTexture(int textureno) {
    if (textureno < 0 || textureno >= static_cast<int>(characterTexture.size())) {
        // Leaving here keeps the previous number and buttons, so they still match the texture on
        // show.
        showSkin(textureno);  // the error line
        return;
    }
    MyGameConstants::textureNoint = textureno;
    showSkin(textureno);
    pd::Log::info(std::to_string(textureno));
    CheckUNlockedCharacter();
}

void CharacterSelectionScript::watchVideoButtonClicked() {
    clickSound();
    pd::Analytics::designEvent("watch_video_to_unlock_character");
    AdsUtility::showRewardedVideo(this);
}

void CharacterSelectionScript::RewardedVideoComplete() {
    clickSound();
    // The flag must be stored before the check, which reads it back to swap the video button for
    // the select button.
    GetCharcter();
    CheckUNlockedCharacter();
}

void CharacterSelectionScript::GetCharcter() { MyGameConstants::SetCharacterUnlocked(MyGameConstants::textureNoint, 1); }

void CharacterSelectionScript::SelectButtonClicked() {
    // Applies the current skin once more before leaving. The lock is not tested here; the select
    // button is hidden while a skin is locked.
    ChangeTexture(MyGameConstants::textureNoint);
    Menus_Script_Handler* menu = Menus_Script_Handler::msh.get();
    if (!menu) {
        pd::Log::error("CharacterSelectionScript: no main menu to go on to");
        return;
    }
    setActive(menu->CharacterObj, false);
    setActive(characterSelection, false);
    setActive(menu->level_selection, true);
    // Makes the menu's back key leave level selection instead of asking to exit.
    menu->inLevelSelection = true;
    menu->level_selection_initaliztion();
}

void CharacterSelectionScript::backButtonPressed() {
    clickSound();
    pd::World::current().loadScene("MainMenu");
}
