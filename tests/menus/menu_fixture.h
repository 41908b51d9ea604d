/*
 * Gives each test a fresh world and puts process-wide state (preferences, cash, shared materials,
 * quality, screen size) back to known values before and after it. Time moves only when a helper
 * calls world.frame, so a test decides how much of the menu's timing has passed. Helpers look
 * objects up by hierarchy path and record a test failure when one is missing. What the menu did is
 * then read back from the captured log, the analytics folder and the preferences.
 */
#pragma once
// The shipped menu scene (data/scenes/MainMenu.json) in a headless world of
// its own, with the three-scene build list (the mission scene is an empty
// stand-in), named input, and analytics written to a temporary folder.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "game_state/my_game_constants.h"
#include "menus/menus_script_handler.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/look/shared_material.h"
#include "platform/prefs/player_prefs.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/analytics.h"
#include "support/analytics_log.h"
#include "platform/services/open_url.h"
#include "platform/services/quality.h"
#include "platform/ui/button.h"
#include "platform/ui/screen.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "services/ads_utility.h"
#include "services/consent.h"

namespace menu_test {

using pd::PlayerPrefs;
constexpr double kFrame = 1.0 / 60.0;

inline std::filesystem::path dataDir() { return std::filesystem::path(PD_SOURCE_DIR) / "data"; }

class MenuTest : public ::testing::Test {
protected:
    MenuTest() : library(dataDir()) {
        // These values are static and outlive a fixture, so without the resets one test's unlocks,
        // cash or textures would reach the next test in the same process.
        PlayerPrefs::DeleteAll();
        MyGameConstants::cash = 0;
        MyGameConstants::textureNoint = 0;
        AdsUtility::CPCheck = 0;
        Consent::firstRunOnly = true;
        pd::SharedMaterials::clear();
        pd::QualitySettings::restoreDefaults();
        pd::setHeadless(true);
        pd::Screen::setSize(pd::Screen::defaultWidth, pd::Screen::defaultHeight);
        analyticsDir = std::filesystem::temp_directory_path() /
                       ("pd-menu-" + std::to_string(::getpid()) + "-" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A leftover folder with the same process id and test name would add its old events to
        // eventCount, so it is emptied before analytics opens there.
        std::filesystem::remove_all(analyticsDir);
        pd::Analytics::open(analyticsDir);
        world.setBuildList({"Splash", "MainMenu", "GamePlay"});
        world.setSceneLoader([this](pd::Scene& scene) {
            if (scene.name() != "GamePlay") return library.load(scene);
            std::vector<std::string> errors;
            return library.loadText(scene, R"({"objects": []})", "GamePlay.json", errors);
        });
        input.attach(world);
    }
    ~MenuTest() override {
        // Closed before the folder is deleted, so nothing is still writing into it.
        pd::Analytics::close();
        std::filesystem::remove_all(analyticsDir);
        PlayerPrefs::DeleteAll();
        pd::SharedMaterials::clear();
        pd::QualitySettings::restoreDefaults();
        pd::Screen::setSize(pd::Screen::defaultWidth, pd::Screen::defaultHeight);
    }

    // Loads the menu and runs its first frame.
    void openMenu() {
        // A fatal assertion in a helper leaves the helper, not the test that called it; the caller
        // carries on after a failed load.
        ASSERT_TRUE(world.loadScene("MainMenu"));
        ASSERT_TRUE(world.applyPendingSceneLoad());
        frame();
    }
    // Past the five-second loading screen.
    void openMenuAndWait() {
        openMenu();
        run(5.1);
    }

    void run(double seconds) {
        // Rounds to whole frames: 5.1 seconds is 306 frames, six more than the five-second wait
        // needs.
        const long n = std::lround(seconds / kFrame);
        for (long i = 0; i < n; ++i) world.frame(kFrame);
    }
    void frame() { world.frame(kFrame); }

    pd::GameObject* find(const std::string& path) const {
        pd::GameObject* g = world.findByPath(path);
        // Not fatal, so callers must still cope with null. It also keeps a mistyped path from
        // passing as "not active" in EXPECT_FALSE(active(...)).
        EXPECT_NE(g, nullptr) << path;
        return g;
    }
    bool active(const std::string& path) const {
        const pd::GameObject* g = find(path);
        return g && g->activeInHierarchy();
    }
    std::string text(const std::string& path) const {
        const pd::GameObject* g = find(path);
        const auto* t = g ? g->getComponent<pd::Text>() : nullptr;
        return t ? t->text() : "<no label>";
    }
    template <class T>
    T* component(const std::string& path) const {
        // An object that lacks the component gives null with no failure recorded, unlike a wrong
        // path.
        pd::GameObject* g = find(path);
        return g ? g->getComponent<T>() : nullptr;
    }
    // A whole click, as the pointer or the keyboard gives it.
    void click(const std::string& path) {
        auto* b = component<pd::Button>(path);
        ASSERT_NE(b, nullptr) << path;
        // A hidden or disabled button fails here, so a click path also proves that each screen on
        // the way was reachable.
        ASSERT_TRUE(b->isActiveAndEnabled()) << path << " is not showing";
        b->click();
        frame();
    }

    static Menus_Script_Handler* menu() { return Menus_Script_Handler::msh.get(); }

    std::vector<std::string> analyticsEvents() const { return pd::test::analyticsEvents(analyticsDir); }
    int eventCount(const std::string& name) const { return pd::test::analyticsCount(analyticsDir, name); }
    int linesSaying(const std::string& text) const {
        int n = 0;
        // Compares the whole line, so a longer line that merely contains the text is not counted.
        for (const pd::LogLine& l : log.lines()) n += l.text == text;
        return n;
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const pd::LogLine& l : log.lines())
            if (l.level == pd::LogLevel::Error) out.push_back(l.text);
        return out;
    }

    // Declared first, so echo goes off before the world is built and comes back after every other
    // member is destroyed. Copying is deleted because a copy's destructor would turn echo on too
    // early.
    struct Quiet {
        Quiet() { pd::Log::setEcho(false); }
        ~Quiet() { pd::Log::setEcho(true); }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;
    } quiet;
    pd::World world;
    pd::LogCapture log;
    pd::SceneLibrary library;
    pd::InputState input;
    pd::UiSystem ui;
    std::filesystem::path analyticsDir;
};

}  // namespace menu_test
