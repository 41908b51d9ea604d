/*
 * Drives the menu by button clicks and by direct calls on its handlers, then checks preferences,
 * log lines, analytics events and which objects are showing. Preferences are written before the
 * menu is opened, so that the screens start from them. Handlers are called directly for things no
 * button does, such as a rewarded video ending or an index out of range. Tests that count error
 * lines after earlier steps clear the log first, so that the count covers just the calls under
 * test.
 */
#include <algorithm>
#include <fstream>
#include <limits>

#include "menu_fixture.h"
#include "menus/character_selection_script.h"
#include "menus/robot_selection_handler.h"
#include "menus/sound_manager_script.h"
#include "menus/store_handler_script.h"
#include "menus/weapon_selection_script.h"
#include "platform/services/ads_service.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace menu_test {
namespace {

using pd::Json;

// The levels the mission scene can play: entries of totalLevels after entry 0.
int missionLevelCount() {
    // Reads the file itself, because the fixture's loader swaps this scene for an empty one. A
    // totalLevels list of 11 entries gives 10 levels.
    std::ifstream in(dataDir() / "scenes" / "GamePlay.json");
    const Json scene = Json::parse(in);
    for (const Json& o : scene.at("objects"))
        for (const Json& c : o.value("components", Json::array()))
            if (c.at("type") == "Gameplay_Script_Handler") return static_cast<int>(c.at("fields").at("totalLevels").size()) - 1;
    // No object carries the component; the ASSERT_GT in the first test turns this into a failure.
    return -1;
}

TEST_F(MenuTest, ThereIsOneLevelButtonForEveryLevelOfTheCampaign) {
    openMenu();
    ASSERT_NE(menu(), nullptr);
    const int levels = missionLevelCount();
    ASSERT_GT(levels, 0);
    // Not fatal, so the loop below still checks the names and locks of the buttons that do exist.
    EXPECT_EQ(static_cast<int>(menu()->level.size()), levels)
        << "a level was added to the mission scene or to the menu, not to both";
    for (std::size_t i = 0; i < menu()->level.size(); ++i) {
        const pd::GameObject* b = menu()->level[i].get();
        ASSERT_NE(b, nullptr);
        // Names count from one while the list counts from zero: level[0] must be "Level1".
        EXPECT_EQ(b->name(), "Level" + std::to_string(i + 1));
        ASSERT_NE(b->transform().getChild(0), nullptr) << "level buttons carry their lock overlay first";
        EXPECT_EQ(b->transform().getChild(0)->gameObject().name(), "Lock");
    }
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(errors().empty()) << errors().front();
}

TEST_F(MenuTest, UnlockedCountsOpenTheButtonsUpToTheLastAndNeverPastIt) {
    const int count = missionLevelCount();
    // The values cover the first level, a middle count, exactly all levels, one too many, and the
    // largest int, where adding one would overflow.
    for (int unlocked : {1, 3, count, count + 1, std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(unlocked);
        PlayerPrefs::SetInt(MyGameConstants::unlockedLevelPref, unlocked);
        openMenu();
        // Called directly because just one frame has run and click() insists on a showing button;
        // this saves waiting out the loading screen in every round.
        menu()->playButton();
        // With 3 unlocked, indices 0 to 2 (Level1 to Level3) have no lock and index 3 onwards
        // keeps it. For count and above, no lock shows and the unlock button is gone.
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(active("Canvas/LevelSelection/Levels/Level" + std::to_string(i + 1) + "/Lock"), i >= unlocked);
        EXPECT_EQ(active("Canvas/LevelSelection/UnlockButton"), unlocked < count);
        EXPECT_TRUE(errors().empty());
    }
}

TEST_F(MenuTest, LevelSelectionAndTheLinksLogTheirAnalyticsEvents) {
    openMenuAndWait();
    click("Canvas/MainMenu/PlayButton");
    EXPECT_EQ(eventCount("Showing_Level_Selection_Screen"), 1);
    click("Canvas/LevelSelection/BackButton");
    click("Canvas/MainMenu/AboutButton");
    EXPECT_TRUE(active("Canvas/About"));
    EXPECT_EQ(text("Canvas/About/Text"), menu()->aboutUs_text);
    click("Canvas/About/Links/Rate");
    click("Canvas/About/Links/More");
    // The Rate and More buttons log the same event, hence two after one click on each.
    EXPECT_EQ(eventCount("User_Rated_from_Main_Menu_Button"), 2);
    EXPECT_EQ(linesSaying("open url: market://details?id=com.paradrop.game"), 1);
    EXPECT_EQ(linesSaying("open url: " + menu()->moreAppsLink), 1);
    click("Canvas/About/Social/Facebook");
    click("Canvas/About/Links/Privacy");
    EXPECT_EQ(linesSaying("open url: " + menu()->fb_Link), 1);
    EXPECT_EQ(linesSaying("open url: " + menu()->currentPrivacyLink), 1);
    click("Canvas/About/CloseButton");
    EXPECT_FALSE(active("Canvas/About"));
}

// Calls the video's completion handler itself instead of playing an ad. The stored count goes from
// 2 to 3, and the event name carries the new count, not the old one.
TEST_F(MenuTest, TheRewardedUnlockOpensOneMoreLevelAndSaysWhichInItsEvent) {
    PlayerPrefs::SetInt(MyGameConstants::unlockedLevelPref, 2);
    openMenuAndWait();
    click("Canvas/MainMenu/PlayButton");
    menu()->RewardedVideoComplete();
    EXPECT_EQ(PlayerPrefs::GetInt(MyGameConstants::unlockedLevelPref, 0), 3);
    EXPECT_EQ(eventCount("User_Unlocked_Level_No_3_from_Rewarded_Ad"), 1);
    EXPECT_FALSE(active("Canvas/LevelSelection/Levels/Level3/Lock"));
    EXPECT_TRUE(active("Canvas/LevelSelection/UnlockButton"));
}

TEST_F(MenuTest, QualityButtonsSwitchTheLevelsOfTheirRowAndShowTheChoice) {
    openMenuAndWait();
    click("Canvas/MainMenu/SettingsButton");
    // temp is the argument passed in, level the quality level expected from it, and the three
    // strings the sprites of the row: "rounded" marks the chosen button, "outline" the others.
    struct Case {
        int temp;
        int level;
        const char* low;
        const char* medium;
        const char* high;
    };
    // Arguments 1, 2 and 3 select levels 1, 3 and 5. The order matters: 7 comes right after 2, so
    // "unchanged" means still level 3 with Medium marked.
    const Case cases[] = {{1, 1, "rounded", "outline", "outline"},
                          {3, 5, "outline", "outline", "rounded"},
                          {2, 3, "outline", "rounded", "outline"},
                          {7, 3, "outline", "rounded", "outline"}};  // any other value changes nothing
    for (const Case& c : cases) {
        SCOPED_TRACE(c.temp);
        menu()->changeQuality_Settings(c.temp);
        EXPECT_EQ(pd::QualitySettings::getQualityLevel(), c.level);
        EXPECT_EQ(pd::QualitySettings::vSyncCount(), 0);
        EXPECT_EQ(component<pd::Image>("Canvas/Settings/Graphics/Low")->sprite, c.low);
        EXPECT_EQ(component<pd::Image>("Canvas/Settings/Graphics/Medium")->sprite, c.medium);
        EXPECT_EQ(component<pd::Image>("Canvas/Settings/Graphics/High")->sprite, c.high);
    }
}

// Each preference is read straight after its control is used, with no closing of the dialogue in
// between.
TEST_F(MenuTest, TheSettingsDialogueStoresLookAndDisplayChoicesAtOnce) {
    openMenuAndWait();
    click("Canvas/MainMenu/SettingsButton");
    click("Canvas/Settings/Look/Invert");
    EXPECT_EQ(PlayerPrefs::GetInt("invertLook", 0), 1);
    EXPECT_EQ(text("Canvas/Settings/Look/Invert"), "Invert look: On");
    click("Canvas/Settings/Display/Fullscreen");
    EXPECT_EQ(PlayerPrefs::GetInt("fullscreen", 0), 1);
    EXPECT_EQ(text("Canvas/Settings/Display/Fullscreen"), "Fullscreen: On");
    click("Canvas/Settings/Touch/Off");
    EXPECT_EQ(PlayerPrefs::GetInt("touchControls", -1), 2);
    click("Canvas/Settings/Touch/Auto");
    // Auto is stored as 0, so the fallback is -1; with a fallback of 0 a missing key would pass as
    // well. The music volume below uses -1 for the same reason.
    EXPECT_EQ(PlayerPrefs::GetInt("touchControls", -1), 0);
    component<pd::Slider>("Canvas/Settings/Music/Slider")->setValue(0.0f);
    EXPECT_EQ(PlayerPrefs::GetFloat("savedMusicVolume", -1.0f), 0.0f);
    component<pd::Slider>("Canvas/Settings/Look/Sensitivity")->setValue(2.0f);
    EXPECT_EQ(PlayerPrefs::GetFloat("mouseSensitivity", -1.0f), 2.0f);
}

// Every control a player can press lies on the screen, clear of the banner
// strip at the bottom, and apart from every other control.
void expectAPressableLayout(const pd::UiSystem& ui, const std::string& where) {
    std::vector<pd::Component*> controls;
    ui.focusables(controls);
    // With no controls the loop would check nothing and the layout would pass unseen.
    EXPECT_FALSE(controls.empty()) << where;
    // The geometric mean of the width and height ratios to 1280x720. At 1920x1080 it is 1.5,
    // putting the banner's top at 75 pixels; at 800x600 it is about 0.72, putting it at about 36.
    const float scale = std::sqrt((static_cast<float>(pd::Screen::width()) / 1280.0f) *
                                  (static_cast<float>(pd::Screen::height()) / 720.0f));
    const float bannerTop = 50.0f * scale;
    std::vector<std::pair<pd::Rect, std::string>> rects;
    for (pd::Component* c : controls) {
        // Relies on every focusable control having a RectTransform; there is no null check. Y
        // grows upwards, so yMin is the edge nearest the banner. The half pixel in each comparison
        // allows for rounding.
        const pd::Rect r = c->getComponent<pd::RectTransform>()->screenRect();
        const std::string name = c->gameObject().path();
        EXPECT_GE(r.xMin(), -0.5f) << where << ": " << name;
        EXPECT_LE(r.xMax(), static_cast<float>(pd::Screen::width()) + 0.5f) << where << ": " << name;
        EXPECT_LE(r.yMax(), static_cast<float>(pd::Screen::height()) + 0.5f) << where << ": " << name;
        EXPECT_GE(r.yMin(), bannerTop - 0.5f) << where << ": " << name << " is under the banner";
        // Compares with the controls already passed, so each pair is tested once and no control
        // meets itself.
        for (const auto& [other, otherName] : rects) {
            // Two rectangles are apart when a gap separates them on at least one axis. An edge at
            // 100.4 beside one starting at 100 still counts as touching, not overlapping.
            const bool apart = r.xMax() <= other.xMin() + 0.5f || other.xMax() <= r.xMin() + 0.5f ||
                               r.yMax() <= other.yMin() + 0.5f || other.yMax() <= r.yMin() + 0.5f;
            EXPECT_TRUE(apart) << where << ": " << name << " overlaps " << otherName;
        }
        rects.emplace_back(r, name);
    }
}

// A screen and the button paths that lead to it from a freshly opened menu; an empty list means
// the main menu itself.
struct ScreenCase {
    const char* name;
    std::vector<const char*> clicks;
};

class MenuLayout : public MenuTest, public ::testing::WithParamInterface<std::pair<int, int>> {};

TEST_P(MenuLayout, EveryScreenHasItsControlsOnScreenApartAndClearOfTheBanner) {
    // The fixture has already set the default size, so this has to follow it and come before the
    // menu is opened.
    pd::Screen::setSize(GetParam().first, GetParam().second);
    // Level2 has to be unlocked for the weapon screens below to be reached through its button.
    PlayerPrefs::SetInt(MyGameConstants::unlockedLevelPref, 3);
    PlayerPrefs::SetInt("ConsentValue", 2);
    const ScreenCase screens[] = {
        {"main menu", {}},
        {"level selection", {"Canvas/MainMenu/PlayButton"}},
        {"weapon shop", {"Canvas/MainMenu/PlayButton", "Canvas/LevelSelection/Levels/Level2"}},
        {"weapon locked", {"Canvas/MainMenu/PlayButton", "Canvas/LevelSelection/Levels/Level2",
                           "Canvas/WeaponSelection/NextButton"}},
        {"buy confirmation", {"Canvas/MainMenu/PlayButton", "Canvas/LevelSelection/Levels/Level2",
                              "Canvas/WeaponSelection/NextButton", "Canvas/WeaponSelection/Panel/BuyButton"}},
        {"soldiers", {"Canvas/MainMenu/SoldiersButton"}},
        {"soldiers second", {"Canvas/MainMenu/SoldiersButton", "Canvas/CharacterSelection/NextButton"}},
        {"outfits", {"Canvas/MainMenu/OutfitsButton"}},
        {"store", {"Canvas/MainMenu/StoreButton"}},
        {"settings", {"Canvas/MainMenu/SettingsButton"}},
        {"about", {"Canvas/MainMenu/AboutButton"}},
    };
    for (const ScreenCase& s : screens) {
        SCOPED_TRACE(s.name);
        // Reloads the menu for each entry, so a click path never depends on the screen the
        // previous entry left open.
        openMenuAndWait();
        for (const char* path : s.clicks) click(path);
        expectAPressableLayout(ui, s.name);
    }
    // The consent panel needs other stored values than the loop above, so it is measured last.
    // openMenu is enough here, as the panel is expected from the first frame.
    PlayerPrefs::SetInt("ConsentValue", 0);
    Consent::firstRunOnly = true;
    openMenu();
    expectAPressableLayout(ui, "consent");
}

// 800x600 is 4:3 while the other two are 16:9, so it is the size at which width and height scale
// differently.
INSTANTIATE_TEST_SUITE_P(Sizes, MenuLayout,
                         ::testing::Values(std::pair{1280, 720}, std::pair{800, 600}, std::pair{1920, 1080}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // size is written like "800x600".
                             return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST_F(MenuTest, AStoredWeaponOutsideTheShopOpensOnTheFirstWithOneErrorLine) {
    // 1 is in the list with the extremes: a small positive number is not enough to be a weapon of
    // this screen.
    for (int stored : {1, 8, -5, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(stored);
        PlayerPrefs::SetInt(MyGameConstants::unlockedLevelPref, 2);
        PlayerPrefs::SetInt(MyGameConstants::equippedWeapon, stored);
        openMenuAndWait();
        // Drops lines from loading the menu, so the single error expected below must come from
        // opening the shop.
        log.clear();
        click("Canvas/MainMenu/PlayButton");
        click("Canvas/LevelSelection/Levels/Level2");
        auto* shop = component<WeaponSelectionScript>("Canvas/WeaponSelection");
        EXPECT_EQ(shop->_currentWeapon, 0);
        EXPECT_TRUE(active("WeaponDisplay/M1911"));
        // Fatal, because errors()[0] on the next line would read past the end of an empty list.
        ASSERT_EQ(errors().size(), 1u);
        EXPECT_EQ(errors()[0], "WeaponSelectionScript: equippedWeapon " + std::to_string(stored) +
                                   " is not a weapon of this screen; showing the first one");
    }
}

// Dresses the pistol in skin 1, then passes an index past the end and a negative one. Each bad
// call must log one line and leave the earlier choice in place.
TEST_F(MenuTest, SkinsDressTheSharedGunMaterialAndBadIndicesAreOneErrorLine) {
    PlayerPrefs::SetInt(MyGameConstants::unlockedLevelPref, 2);
    openMenuAndWait();
    click("Canvas/MainMenu/PlayButton");
    click("Canvas/LevelSelection/Levels/Level2");
    auto* shop = component<WeaponSelectionScript>("Canvas/WeaponSelection");
    shop->TextureChange(1);
    // Looked up by name among the shared materials, not on the displayed model, so the check
    // covers whatever else uses that material.
    const pd::Material* gun = pd::SharedMaterials::find("weapon_M1911");
    ASSERT_NE(gun, nullptr);
    EXPECT_EQ(gun->texture, shop->_pistolTextures.at(1).pattern);
    log.clear();
    shop->TextureChange(3);
    shop->UnlockingSkin(-1);
    EXPECT_EQ(errors().size(), 2u);
    // Still 1: neither rejected call may overwrite the equipped skin.
    EXPECT_EQ(PlayerPrefs::GetInt(MyGameConstants::weaponTextureEquippedKey(2), -1), 1);
}

TEST_F(MenuTest, LevelNumbersWithoutAButtonAreAnErrorLineAndNothingElse) {
    openMenuAndWait();
    menu()->playButton();
    log.clear();
    // Level numbers start at one, so 0 is already out of range. The smallest int would overflow if
    // one were subtracted before the range check.
    for (int n : {0, -3, 99, std::numeric_limits<int>::min()}) menu()->PlayLevel(n);
    EXPECT_EQ(errors().size(), 4u);
    // The fixture deleted all preferences, so the key can exist only if one of these calls wrote
    // it.
    EXPECT_FALSE(PlayerPrefs::HasKey(MyGameConstants::currentLevelPref));
    EXPECT_EQ(world.activeScene().name(), "MainMenu");
}

TEST_F(MenuTest, TheSoldierArrowsStopAtTheEndsAndTheScreenNeedsNoSoundManager) {
    openMenuAndWait();
    // Without the sound manager every click is silent, and nothing breaks.
    pd::GameObject* sound = find("SoundManager");
    sound->setActive(false);
    world.destroy(sound);
    // Runs a frame after the destroy before the static instance is expected to be null.
    frame();
    EXPECT_EQ(SoundManager_Script::_instance.get(), nullptr);
    click("Canvas/MainMenu/SoldiersButton");
    auto* robots = RobotSelectionHandler::rsh.get();
    ASSERT_NE(robots, nullptr);
    // True steps back and false steps forward. Stepping back at 0 stays at 0, and six steps
    // forward stop at 3, the last soldier, without wrapping round.
    robots->ArrowClicked(true);
    EXPECT_EQ(robots->currentRobot, 0);
    for (int i = 0; i < 6; ++i) robots->ArrowClicked(false);
    EXPECT_EQ(robots->currentRobot, 3);
    EXPECT_TRUE(active("Canvas/CharacterSelection/Soldiers/Soldier3"));
    click("Canvas/CharacterSelection/BackButton");
    click("Canvas/MainMenu/StoreButton");
    click("Canvas/StoreDialogue/CloseButton");
    EXPECT_TRUE(errors().empty()) << errors().front();
}

// The reward goes to the outfit shown when the video ends, not the one shown when it started: the
// video starts on 2, the choice moves to 4, and 4 is unlocked while 2 stays locked.
TEST_F(MenuTest, WatchingForAnOutfitLogsItsEventAndUnlocksTheOneShownWhenItEnds) {
    openMenuAndWait();
    click("Canvas/MainMenu/OutfitsButton");
    auto* outfits = component<CharacterSelectionScript>("Canvas/CharacterSkins");
    outfits->ChangeTexture(2);
    outfits->watchVideoButtonClicked();
    EXPECT_EQ(eventCount("watch_video_to_unlock_character"), 1);
    outfits->ChangeTexture(4);  // changed while the video plays
    outfits->RewardedVideoComplete();
    EXPECT_EQ(MyGameConstants::GetCharacterUnlocked(4), 1);
    EXPECT_EQ(MyGameConstants::GetCharacterUnlocked(2), 0);
    const pd::Material* outfit = pd::SharedMaterials::find("character_outfit");
    ASSERT_NE(outfit, nullptr);
    EXPECT_EQ(outfit->texture, outfits->characterTexture.at(4).pattern);
    log.clear();
    outfits->ChangeTexture(9);
    EXPECT_EQ(errors().size(), 1u);
    // The rejected index 9 leaves the current outfit number at 4.
    EXPECT_EQ(MyGameConstants::textureNoint, 4);
}

// RewardedVideoComplete takes no argument, so the button pressed before it decides the reward.
// Grenades come first and cash second, which also shows that the second choice replaces the first.
TEST_F(MenuTest, TheStoresVideosPayWhatTheirButtonPromised) {
    openMenuAndWait();
    click("Canvas/MainMenu/StoreButton");
    auto* store = component<StoreHandlerScript>("Canvas/StoreDialogue");
    store->WatchVideoClickedForGernades();
    store->RewardedVideoComplete();
    EXPECT_EQ(PlayerPrefs::GetInt(MyGameConstants::gernadesQuantity, 0), 1);
    store->WatchVideoClickedForCash();
    store->RewardedVideoComplete();
    // Cash starts at 0 in the fixture, so 210 is the whole sum paid; the label must show the same
    // number without the dialogue being reopened.
    EXPECT_EQ(PlayerPrefs::GetInt(MyGameConstants::cashPref, 0), 210);
    EXPECT_EQ(text("Canvas/StoreDialogue/CashPill/Cash"), "210");
}

// Opens the menu three times in one world. The start request must appear once, while the status
// line must appear once per visit, so a returning menu still learns that the service is ready.
TEST_F(MenuTest, TheAdServiceStartsOncePerRunHoweverOftenTheMenuComesBack) {
    PlayerPrefs::SetInt("ConsentValue", 2);
    for (int visit = 0; visit < 3; ++visit) {
        openMenu();
        run(1.0);
    }
    EXPECT_EQ(linesSaying("ads: init requested (consent: yes)"), 1);
    // Zero here means the later visits do not even ask; a second request that the service turned
    // down would leave this line.
    EXPECT_EQ(linesSaying("ads: ignored init: already initialised"), 0);
    EXPECT_EQ(linesSaying("TarvelUtilities : Status is True"), 3);
    // Panels of earlier visits are gone and took their listener with them.
    EXPECT_LE(pd::AdService::current().onInitialized.listenerCount(), 1);
    EXPECT_EQ(linesSaying("ads: rewarded video 4 loading"), 1);
}

TEST_F(MenuTest, AnswerGivenAfterADeclineChangesTheConsentOfTheRunningService) {
    // A stored 1 still brings up the consent panel, which the Decline click needs to find showing.
    PlayerPrefs::SetInt("ConsentValue", 1);
    openMenu();
    click("ConsentCanvas/ConsentPanel/DeclineButton");
    run(1.0);
    EXPECT_FALSE(pd::AdService::current().userConsent());
    // Reopening after a decline shows the panel again, so the player can change the answer within
    // the same run.
    openMenu();
    EXPECT_TRUE(active("ConsentCanvas/ConsentPanel"));
    click("ConsentCanvas/ConsentPanel/AcceptButton");
    EXPECT_TRUE(pd::AdService::current().userConsent());
    // The new answer reaches the service already running, as a change of consent, and is stored as
    // 2, the value other tests write to start with consent given.
    EXPECT_EQ(linesSaying("ads: consent changed to yes"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("ConsentValue", 0), 2);
}

}  // namespace
}  // namespace menu_test
