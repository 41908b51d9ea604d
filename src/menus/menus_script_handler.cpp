/*
 * Runs the main menu by switching screen objects on and off and keeping level progress in the
 * stored settings. awake publishes the menu through msh, then start fills the coin labels, starts
 * the music and the timed loading screen, and follows the hints a finished mission left. The way
 * to a level goes through level_selection_initaliztion, which has levelCheck remove lock overlays;
 * PlayLevel then takes the overlay itself as the lock state. inLevelSelection is shared with the
 * character-skin screen and decides what the back key does.
 */
#include "menus/menus_script_handler.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "game_state/my_game_constants.h"
#include "menus/robot_selection_handler.h"
#include "menus/menu_helpers.h"
#include "menus/sound_manager_script.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/player_prefs.h"
#include "platform/services/analytics.h"
#include "platform/services/open_url.h"
#include "platform/services/quality.h"

using menus::setActive;
using pd::PlayerPrefs;

namespace {

constexpr int kSpecialInterstitial = 5;  // requested as level 1 starts

// Adding 1 to the largest int would overflow, so a count already there stays as it is.
int incremented(int value) { return value == std::numeric_limits<int>::max() ? value : value + 1; }

// One row of settings for a quality button; in each row used below exactly one of the three flags
// is true.
struct QualityChoice {
    int level;
    int vSync;
    int antiAliasing;
    bool low, medium, high;  // which button shows its selected look
};

}  // namespace

void Menus_Script_Handler::describe(pd::TypeBuilder<Menus_Script_Handler>& t) {
    using M = Menus_Script_Handler;
    t.field("loadingScreenObject", &M::loadingScreenObject)
        .field("main_menu_screen", &M::main_menu_screen)
        .field("level_selection", &M::level_selection)
        .field("rewardedAdsButton", &M::rewardedAdsButton)
        .field("WeaponSelection", &M::WeaponSelection)
        .field("aboutUs_Dialoug", &M::aboutUs_Dialoug)
        .field("aboutUs_text", &M::aboutUs_text)
        .field("aboutUs_Text_UI", &M::aboutUs_Text_UI)
        .field("aboutUsDialoug_InteractiveButtons", &M::aboutUsDialoug_InteractiveButtons)
        .field("settings_Dialoug", &M::settings_Dialoug)
        .field("lowButton", &M::lowButton)
        .field("mediumButton", &M::mediumButton)
        .field("highButton", &M::highButton)
        .field("lowButton_ON", &M::lowButton_ON)
        .field("mediumButton_ON", &M::mediumButton_ON)
        .field("highButton_ON", &M::highButton_ON)
        .field("lowButton_OFF", &M::lowButton_OFF)
        .field("mediumButton_OFF", &M::mediumButton_OFF)
        .field("highButton_OFF", &M::highButton_OFF)
        .field("fb_Link", &M::fb_Link)
        .field("youTube_Link", &M::youTube_Link)
        .field("gPlus_Link", &M::gPlus_Link)
        .field("twitterLink", &M::twitterLink)
        .field("level", &M::level)
        .field("playerPrefUnlockValue", &M::playerPrefUnlockValue)
        .field("inLevelSelection", &M::inLevelSelection)
        .field("showSocialMediaButtons", &M::showSocialMediaButtons)
        .field("currentPrivacyLink", &M::currentPrivacyLink)
        .field("CharacterSelection", &M::CharacterSelection)
        .field("CharacterObj", &M::CharacterObj)
        .field("StoreDialogue", &M::StoreDialogue)
        .field("CoinsTextarray", &M::CoinsTextarray)
        .field("moreAppsLink", &M::moreAppsLink)
        .field("backKeyCloses", &M::backKeyCloses)
        .op("playButton", &M::playButton)
        .op("playButton_new", &M::playButton_new)
        .op("backButton", &M::backButton)
        .op("PlayLevel", &M::PlayLevel)
        .op("showRewardedAd", &M::showRewardedAd)
        .op("showbanner", &M::showbanner)
        .op("aboutUsDialoug", &M::aboutUsDialoug)
        .op("settingsDialoug", &M::settingsDialoug)
        .op("changeQuality_Settings", &M::changeQuality_Settings)
        .op("privacyButton_Click", &M::privacyButton_Click)
        .op("rateUSButton", &M::rateUSButton)
        .op("moreAppsButton", &M::moreAppsButton)
        .op("visitFacebook", &M::visitFacebook)
        .op("visitYoutube", &M::visitYoutube)
        .op("visitTwitter", &M::visitTwitter)
        .op("visitGooglePlus", &M::visitGooglePlus)
        .op("quitButton", &M::quitButton)
        .op("level_selection_initaliztion", &M::level_selection_initaliztion)
        .op("levelCheck", &M::levelCheck)
        .op("showMainMenuAds", &M::showMainMenuAds)
        .op("RewardedVideoComplete", &M::RewardedVideoComplete);
}
PD_COMPONENT(Menus_Script_Handler)

void Menus_Script_Handler::awake() {
    // Waits count game time, so a scale of 0 left by an earlier scene would keep the loading
    // screen up for good.
    pd::Time::setTimeScale(1.0f);
    // Must be set before start, because getCash reaches the coin labels through msh.
    msh = this;
    if (pd::Text* about = aboutUs_Text_UI.get()) about->setText(aboutUs_text);
    // This only hides the buttons; when the flag is true they stay as the scene has them.
    if (!showSocialMediaButtons)
        for (const auto& b : aboutUsDialoug_InteractiveButtons) setActive(b, false);
}

void Menus_Script_Handler::onEnable() { AdsUtility::showBanner(); }

void Menus_Script_Handler::onDestroy() {
    // When another menu has already registered itself, its entry must survive the end of this one.
    if (msh.get() == this) msh = nullptr;
}

void Menus_Script_Handler::start() {
    // This call comes first because it may grant the starting balance. On that path it leaves the
    // labels alone, so the loop below fills them from the stored value: a first run shows 10.
    MyGameConstants::getCash();
    const std::string cash = std::to_string(PlayerPrefs::GetInt(MyGameConstants::cashPref, 0));
    for (const auto& label : CoinsTextarray)
        if (pd::Text* t = label.get()) t->setText(cash);

    if (SoundManager_Script* sound = SoundManager_Script::_instance.get()) {
        sound->playMusic_Sound(sound->mmSound);
    } else {
        pd::Log::error("Menus_Script_Handler: no sound manager for the menu music");
    }
    startCoroutine(loadScreenDisplay());

    // The hint can still be read here, since it is deleted only after the loading screen's wait.
    // Both branches open their screen beneath that loading screen.
    if (PlayerPrefs::GetString("Coming_From_GP", "") == "Yes") {
        if (PlayerPrefs::GetInt(MyGameConstants::characterSelection, 0) == 1) {
            playButton_new();
            // The hint works once; left at 1, it would open the robot screen again after the next
            // mission even if nothing was affordable by then, were it not rewritten.
            PlayerPrefs::SetInt(MyGameConstants::characterSelection, 0);
        } else {
            playButton();
        }
    }
}

pd::Routine Menus_Script_Handler::loadScreenDisplay() {
    pd::Log::info("Banner Call Sent Now Show Ad = Banner");
    setActive(loadingScreenObject, true);
    co_await pd::Wait(loadingScreenSeconds);
    setActive(loadingScreenObject, false);
    showMainMenuAds();
}

// Drops the mission hint, so a later entry that does not come from a mission stays on the main
// screen.
void Menus_Script_Handler::showMainMenuAds() { PlayerPrefs::DeleteKey("Coming_From_GP"); }

void Menus_Script_Handler::clickSound() const {
    if (SoundManager_Script* sound = SoundManager_Script::_instance.get()) sound->buttonClickSound();
}

// Closes the CharacterSelection screen too, so it can be called from there as well as from the
// main screen.
void Menus_Script_Handler::playButton() {
    clickSound();
    setActive(CharacterSelection, false);
    setActive(main_menu_screen, false);
    setActive(level_selection, true);
    inLevelSelection = true;
    level_selection_initaliztion();
}

void Menus_Script_Handler::playButton_new() {
    clickSound();
    setActive(main_menu_screen, false);
    setActive(CharacterSelection, true);
    if (RobotSelectionHandler* robots = RobotSelectionHandler::rsh.get()) {
        robots->OntoSpecificCharacter();
    } else {
        // The screen has already been switched on at this point and stays open; only the jump to a
        // specific character is left out.
        pd::Log::error("Menus_Script_Handler: no robot selection screen to open");
    }
}

void Menus_Script_Handler::backButton() {
    clickSound();
    setActive(main_menu_screen, true);
    setActive(level_selection, false);
    // With the flag cleared, the next back key press asks to exit unless a button in backKeyCloses
    // takes it.
    inLevelSelection = false;
}

void Menus_Script_Handler::level_selection_initaliztion() {
    // Level selection is also entered directly from the character-skin screen, so the normal speed
    // is set here and not only in awake.
    pd::Time::setTimeScale(1.0f);
    refreshRewardedButton(PlayerPrefs::GetInt(MyGameConstants::unlockedLevelPref, 0));
    pd::Analytics::designEvent("Showing_Level_Selection_Screen");
    levelCheck();
}

void Menus_Script_Handler::refreshRewardedButton(int unlocked) {
    // The button is hidden once no level is left to unlock: with 10 level buttons, 9 unlocked
    // keeps it and 10 hides it. Nothing here switches it on again.
    if (unlocked >= static_cast<int>(level.size())) setActive(rewardedAdsButton, false);
}

void Menus_Script_Handler::levelCheck() {
    // The stored value is a count of open levels, not an index. A new player has nothing stored
    // and gets 1, which opens the first level.
    playerPrefUnlockValue = PlayerPrefs::GetInt(MyGameConstants::unlockedLevelPref, 1);
    // Rewarded videos can raise the count past the number of buttons: 12 unlocked with 10 buttons
    // gives 10. The comparison is made in 64 bits because both arguments need one type.
    const int open = std::min<std::int64_t>(playerPrefUnlockValue, static_cast<std::int64_t>(level.size()));
    // A count of 3 clears the overlays at indices 0, 1 and 2. Overlays are only removed, never put
    // back, and a count of 0 or less removes none.
    for (int i = 0; i < open; ++i)
        if (pd::GameObject* lock = lockOverlay(i)) lock->setActive(false);
}

// Both callers depend on the null result: levelCheck passes over that button and PlayLevel refuses
// to start the level.
pd::GameObject* Menus_Script_Handler::lockOverlay(int index) const {
    if (index < 0 || index >= static_cast<int>(level.size())) {
        pd::Log::error("Menus_Script_Handler: level button " + std::to_string(index) + " does not exist (" +
                       std::to_string(level.size()) + " level buttons)");
        return nullptr;
    }
    pd::GameObject* button = level[static_cast<std::size_t>(index)].get();
    // The overlay is found by position, so it must remain the first child of its level button.
    // Another child placed ahead of it would be hidden by levelCheck and read as the lock by
    // PlayLevel.
    pd::Transform* overlay = button ? button->transform().getChild(0) : nullptr;
    if (!overlay) {
        pd::Log::error("Menus_Script_Handler: level button " + std::to_string(index) + " has no lock overlay");
        return nullptr;
    }
    return &overlay->gameObject();
}

void Menus_Script_Handler::PlayLevel(int levelNumber) {
    // Levels count from 1 and overlays from 0, so level 3 looks at index 2. Numbers below 1 are
    // all passed as -1, which gets the error line without subtracting from the lowest int.
    pd::GameObject* lock = levelNumber >= 1 ? lockOverlay(levelNumber - 1) : lockOverlay(-1);
    // An overlay still showing means locked, so levelCheck must have run before a level can be
    // chosen. A locked press ends here without a sound or a stored level.
    if (!lock || lock->activeSelf()) return;
    clickSound();
    // Stored before the paths split, so the choice is kept whether weapon selection or the mission
    // comes next.
    PlayerPrefs::SetInt(MyGameConstants::currentLevelPref, levelNumber);
    // Level 1 goes straight into the mission; higher levels open weapon selection and load no
    // scene here.
    if (levelNumber != 1) {
        setActive(WeaponSelection, true);
        return;
    }
    AdsUtility::showAd(kSpecialInterstitial);
    setActive(loadingScreenObject, true);
    pd::World::current().loadScene("GamePlay");
}

// Passing this menu as listener is what brings the reward back to RewardedVideoComplete.
void Menus_Script_Handler::showRewardedAd() { AdsUtility::showRewardedVideo(this); }

void Menus_Script_Handler::showbanner() { AdsUtility::showBanner(); }

void Menus_Script_Handler::RewardedVideoComplete() {
    // With 3 levels open the count becomes 4 and the overlay at index 3 goes. With nothing stored
    // it starts from 1, so the first video opens level 2.
    const int unlocked = incremented(PlayerPrefs::GetInt(MyGameConstants::unlockedLevelPref, 1));
    PlayerPrefs::SetInt(MyGameConstants::unlockedLevelPref, unlocked);
    pd::Analytics::designEvent("User_Unlocked_Level_No_" + std::to_string(unlocked) + "_from_Rewarded_Ad");
    refreshRewardedButton(unlocked);
    // The new count must already be stored, because levelCheck reads it from the settings and
    // takes no argument.
    levelCheck();
}

// A value of 1 opens the dialogue and other values close it, so one method serves both buttons;
// settingsDialoug follows the same rule.
void Menus_Script_Handler::aboutUsDialoug(int temp) {
    clickSound();
    setActive(aboutUs_Dialoug, temp == 1);
}

void Menus_Script_Handler::settingsDialoug(int temp) {
    clickSound();
    setActive(settings_Dialoug, temp == 1);
}

void Menus_Script_Handler::changeQuality_Settings(int temp) {
    clickSound();
    QualityChoice choice{};
    switch (temp) {
        // The columns are quality level, vertical sync count, anti-aliasing, then the selected
        // look of the low, medium and high buttons.
        case 1: choice = {1, 0, 0, true, false, false}; break;
        case 2: choice = {3, 0, 0, false, true, false}; break;
        case 3: choice = {5, 0, 1, false, false, true}; break;
        // An unknown choice leaves before a setting or sprite changes, though the click has
        // already sounded.
        default: return;
    }
    pd::QualitySettings::setQualityLevel(choice.level, false);
    pd::QualitySettings::setVSyncCount(choice.vSync);
    pd::QualitySettings::setAntiAliasing(choice.antiAliasing);
    // All three sprites are set on each change, so the button selected before goes back to its off
    // look.
    if (pd::Image* b = lowButton.get()) b->sprite = choice.low ? lowButton_ON : lowButton_OFF;
    if (pd::Image* b = mediumButton.get()) b->sprite = choice.medium ? mediumButton_ON : mediumButton_OFF;
    if (pd::Image* b = highButton.get()) b->sprite = choice.high ? highButton_ON : highButton_OFF;
}

void Menus_Script_Handler::privacyButton_Click() {
    clickSound();
    pd::openUrl(currentPrivacyLink);
}

void Menus_Script_Handler::rateUSButton() {
    clickSound();
    pd::Analytics::designEvent("User_Rated_from_Main_Menu_Button");
    AdsUtility::openRateApp();
}

void Menus_Script_Handler::moreAppsButton() {
    clickSound();
    pd::Analytics::designEvent("User_Rated_from_Main_Menu_Button");
    pd::openUrl(moreAppsLink);
}

void Menus_Script_Handler::visitFacebook() {
    clickSound();
    pd::openUrl(fb_Link);
}

void Menus_Script_Handler::visitYoutube() {
    clickSound();
    pd::openUrl(youTube_Link);
}

void Menus_Script_Handler::visitTwitter() {
    clickSound();
    pd::openUrl(twitterLink);
}

void Menus_Script_Handler::visitGooglePlus() { pd::openUrl(gPlus_Link); }

// One press does one thing: the first usable button in the list, else leaving level selection,
// else the exit request. The list order is thus the priority when several screens are open.
void Menus_Script_Handler::lateUpdate() {
    if (!pd::Input::backKeyDown()) return;
    // A screen or dialogue open over the menu closes first, as its own button would.
    for (const auto& close : backKeyCloses) {
        pd::Button* b = close.get();
        // Buttons that are hidden, disabled or not interactable are passed over, so entries of
        // closed screens do not use up the press.
        if (b && b->isActiveAndEnabled() && b->interactable) {
            b->click();
            return;
        }
    }
    // Tested after the list, so a dialogue lying over level selection closes first and the level
    // screen stays.
    if (inLevelSelection) {
        backButton();
        return;
    }
    exitRequest();
}

// Shared by the back key and the quit button. It asks for the exit ad and does not end the program
// itself; only the button's path plays the click first.
void Menus_Script_Handler::exitRequest() {
    pd::Log::info("Interstitial Call Sent Now Show Ad = AppExit Interstitial");
    AdsUtility::showExitAd();
}

void Menus_Script_Handler::quitButton() {
    clickSound();
    exitRequest();
}
