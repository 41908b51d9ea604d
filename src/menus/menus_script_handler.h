#pragma once
// The main menu's controller: the main-menu screen, level selection, the
// about and settings dialogues, the graphics-quality buttons, the social and
// store links, the rewarded-video level unlock and the hand-over to the
// mission scene. The weapon, character and robot screens are child screens
// of the menu scene that it opens and that reach back to it through msh.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/coroutine.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "services/ads_utility.h"

class Menus_Script_Handler : public pd::Component, public RewardedVideoListenrer {
public:
    // The menu controller of the menu scene now loaded; empty elsewhere.
    static inline pd::Ref<Menus_Script_Handler> msh;

    pd::Ref<pd::GameObject> loadingScreenObject;
    pd::Ref<pd::GameObject> main_menu_screen;
    pd::Ref<pd::GameObject> level_selection;
    pd::Ref<pd::GameObject> rewardedAdsButton;
    pd::Ref<pd::GameObject> WeaponSelection;
    pd::Ref<pd::GameObject> aboutUs_Dialoug;
    std::string aboutUs_text;
    pd::Ref<pd::Text> aboutUs_Text_UI;
    std::vector<pd::Ref<pd::GameObject>> aboutUsDialoug_InteractiveButtons;
    pd::Ref<pd::GameObject> settings_Dialoug;
    pd::Ref<pd::Image> lowButton;
    pd::Ref<pd::Image> mediumButton;
    pd::Ref<pd::Image> highButton;
    // Sprite names of the selected and unselected looks of the quality buttons.
    std::string lowButton_ON;
    std::string mediumButton_ON;
    std::string highButton_ON;
    std::string lowButton_OFF;
    std::string mediumButton_OFF;
    std::string highButton_OFF;
    std::string fb_Link;
    std::string youTube_Link;
    std::string gPlus_Link;
    std::string twitterLink;
    // The level buttons, index 0 = level 1; child 0 of each is its lock overlay.
    std::vector<pd::Ref<pd::GameObject>> level;
    int playerPrefUnlockValue = 0;
    bool inLevelSelection = false;
    bool showSocialMediaButtons = true;
    std::string currentPrivacyLink;
    pd::Ref<pd::GameObject> CharacterSelection;
    pd::Ref<pd::GameObject> CharacterObj;
    pd::Ref<pd::GameObject> StoreDialogue;
    // Every label in the menu that shows the cash balance.
    std::vector<pd::Ref<pd::Text>> CoinsTextarray;
    // The publisher's page on the app store (the more-apps button).
    std::string moreAppsLink;
    // Close buttons of the screens and dialogues that open over the menu,
    // top-most first: the back key presses the first one that is showing
    // before it does anything else.
    std::vector<pd::Ref<pd::Button>> backKeyCloses;

    static constexpr float loadingScreenSeconds = 5.0f;

    void playButton();
    void playButton_new();
    void backButton();
    void PlayLevel(int levelNumber);
    void showRewardedAd();
    void showbanner();
    void aboutUsDialoug(int temp);
    void settingsDialoug(int temp);
    void changeQuality_Settings(int temp);
    void privacyButton_Click();
    void rateUSButton();
    void moreAppsButton();
    void visitFacebook();
    void visitYoutube();
    void visitTwitter();
    void visitGooglePlus();
    // The menu's quit button: the same exit dialogue as the back key on the main menu.
    void quitButton();
    void level_selection_initaliztion();
    void levelCheck();
    // Deletes the "entered from a mission" hint once the loading screen is done.
    void showMainMenuAds();

    // The level unlocked by a watched rewarded video.
    void RewardedVideoComplete() override;

    void awake() override;
    void onEnable() override;
    void start() override;
    void lateUpdate() override;
    void onDestroy() override;

    static void describe(pd::TypeBuilder<Menus_Script_Handler>& t);

private:
    pd::Routine loadScreenDisplay();
    void clickSound() const;
    void exitRequest();
    void refreshRewardedButton(int unlocked);
    // Button `index`'s lock overlay (child 0); nullptr with an error line when
    // the index or the button's children do not give one.
    pd::GameObject* lockOverlay(int index) const;
};
