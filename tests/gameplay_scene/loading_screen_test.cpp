// The mission's loading screen as shipped: its bar follows the controller's
// loading wait from empty to full, and every level has a tip of its own.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "mission/gameplay_script_handler.h"
#include "mission/loading_screen.h"
#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/ads_settings.h"
#include "platform/services/device.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;
const std::filesystem::path kData = std::filesystem::path(PD_SOURCE_DIR) / "data";

struct ShippedMission {
    // The store is set before the level number is written and the number before the scene loads,
    // since the controller and the loading screen pick their level from it.
    explicit ShippedMission(int level) {
        pd::AudioSystem::init(true);
        pd::Device::loadSettings(kData);
        pd::AdSettings::load(kData);
        pd::PlayerPrefs::setStore(&prefs);
        pd::PlayerPrefs::SetInt("SelectedLevelPrefs", level);
        world.setBuildList({"Splash", "MainMenu", "GamePlay"});
        world.setSceneLoader([this](pd::Scene& scene) { return library.load(scene); });
        input.attach(world);
        loaded = world.loadScene("GamePlay") && world.applyPendingSceneLoad();
    }
    // Clears the static pointer before `prefs` is destroyed, so that later tests don't use a dead
    // store.
    ~ShippedMission() { pd::PlayerPrefs::setStore(nullptr); }

    pd::LogCapture log;
    pd::PrefsStore prefs;
    pd::World world;
    pd::SceneLibrary library{kData};
    pd::InputState input;
    bool loaded = false;
};

TEST(LoadingScreen, TheBarShowsHowFarTheLoadingWaitHasGotAndEachLevelItsOwnTip) {
    // A set drops duplicates, so four levels must leave four entries at the end; two levels
    // sharing a tip would leave three.
    std::set<std::string> tips;
    for (int level = 2; level <= 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        ShippedMission m(level);
        ASSERT_TRUE(m.loaded);
        pd::GameObject* screen = m.world.findByPath("Canvas/LoadingScreen");
        ASSERT_NE(screen, nullptr);
        auto* loading = screen->getComponent<LoadingScreen>();
        ASSERT_NE(loading, nullptr);
        ASSERT_TRUE(loading->bar && loading->tip);
        EXPECT_EQ(loading->bar->type, pd::ImageType::Filled);
        ASSERT_TRUE(screen->activeInHierarchy());
        // Checked before the first frame, so a bar saved partly filled in the scene is noticed.
        EXPECT_FLOAT_EQ(loading->bar->fillAmount(), 0.0f);
        tips.insert(loading->tip->text());

        const float shownAt = pd::Time::time();
        int frames = 0;
        // The limit of 300 frames, 5 s, ends the loop if the screen never goes; the duration check
        // after it then fails instead of the test hanging.
        while (screen->activeInHierarchy() && frames < 300) {
            m.world.frame(kFrame);
            ++frames;
            // In the frame that hides the screen the bar is already full, so the checks below,
            // which demand less than 1, don't apply. That frame is still counted.
            if (!screen->activeInHierarchy()) break;
            // Measured with the world's own clock rather than frames * kFrame, so the bar is
            // compared with the time that the game saw: after 30 frames 0.5 s have passed and the
            // bar stands at 0.25.
            const float waited = pd::Time::time() - shownAt;
            // What the player sees at each frame is how much of the 2 s has passed: half at 1 s, not full before the end.
            EXPECT_NEAR(loading->bar->fillAmount(), waited / Gameplay_Script_Handler::loadingScreenTime, 1e-4f)
                << "frame " << frames;
            EXPECT_LT(loading->bar->fillAmount(), 1.0f) << "frame " << frames;
        }
        // The screen goes in the frame the wait ends, at 2 s.
        EXPECT_NEAR(frames * kFrame, Gameplay_Script_Handler::loadingScreenTime, kFrame + 1e-6);
        EXPECT_FLOAT_EQ(loading->bar->fillAmount(), 1.0f);
        for (const pd::LogLine& l : m.log.lines())
            EXPECT_EQ(l.text.find("LoadingScreen"), std::string::npos) << l.text;
    }
    EXPECT_EQ(tips.size(), 4u) << "one tip per level";
}

TEST(LoadingScreen, EveryLevelHasATipOfItsOwnThatFitsTwoLines) {
    ShippedMission m(2);
    ASSERT_TRUE(m.loaded);
    const auto* loading = m.world.findByPath("Canvas/LoadingScreen")->getComponent<LoadingScreen>();
    const auto* mission = m.world.findByPath("GamePlayHandler")->getComponent<Gameplay_Script_Handler>();
    // Slot 0 of the roots belongs to no level, so nine entries mean eight levels. The tips are
    // indexed the same way and need an unused slot 0 too.
    const std::size_t levels = mission->totalLevels.size() - 1;
    ASSERT_EQ(loading->tips.size(), levels + 1) << "a level was added without its loading tip";
    std::set<std::string> distinct;
    for (std::size_t level = 1; level <= levels; ++level) {
        EXPECT_FALSE(loading->tips[level].empty()) << level;
        // The length in bytes serves as a rough measure for two lines; no text is laid out here.
        EXPECT_LT(loading->tips[level].size(), 110u) << "two lines at most: " << loading->tips[level];
        distinct.insert(loading->tips[level]);
    }
    EXPECT_EQ(distinct.size(), levels);
}

// Builds a small world by hand instead of loading the scene, as the shipped scene has a tip for
// each level and can't show this case.
TEST(LoadingScreen, ALevelWithoutATipIsOneErrorLineAndTheSceneTipStays) {
    pd::PrefsStore prefs;
    pd::PlayerPrefs::setStore(&prefs);
    pd::PlayerPrefs::SetInt("SelectedLevelPrefs", 7);
    pd::World world;
    pd::LogCapture log;
    pd::GameObject::create("Mission")->addComponent<Gameplay_Script_Handler>();
    pd::GameObject* screen = pd::GameObject::create("Loading");
    // Switched off before the component is added, so its startup waits until the tip label and the
    // list are set. Activating it below runs the startup with everything in place.
    screen->setActive(false);
    auto* loading = screen->addComponent<LoadingScreen>();
    auto* tip = pd::GameObject::create("Tip")->addComponent<pd::Text>();
    tip->setText("Tip: keep moving.");
    loading->tip = tip;
    // Three entries cover indices 0 to 2, so level 7 lies beyond the end: the list must be checked
    // for length, not just for an empty text.
    loading->tips = {"", "one", "two"};
    screen->setActive(true);
    int errors = 0;
    for (const pd::LogLine& l : log.lines())
        if (l.text.find("LoadingScreen") != std::string::npos) {
            ++errors;
            EXPECT_NE(l.text.find("level 7"), std::string::npos) << l.text;
        }
    // Exactly one line: silence would hide the mistake, and a line per frame would flood the log.
    EXPECT_EQ(errors, 1);
    EXPECT_EQ(tip->text(), "Tip: keep moving.");
    // `prefs` is a local, so the pointer to it must be cleared before the test returns. The checks
    // above are EXPECT, which carry on after a failure; an ASSERT would return early and skip
    // this.
    pd::PlayerPrefs::setStore(nullptr);
}

}  // namespace
