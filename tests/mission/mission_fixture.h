#pragma once
// The small mission scene of tests/fixtures/mission, loaded into a world of
// its own with the three-scene build list, named input for the back key and
// analytics written to a temporary folder. Scene values can be changed per
// test by replacing text of the file before it is loaded.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "game_state/my_game_constants.h"
#include "mission/gameplay_script_handler.h"
#include "mission/level_model.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/player_prefs.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/analytics.h"
#include "support/analytics_log.h"
#include "platform/services/device.h"
#include "platform/services/open_url.h"
#include "platform/ui/text.h"
#include "services/ads_utility.h"

namespace mission_test {

using pd::PlayerPrefs;
constexpr double kFrame = 1.0 / 60.0;

inline std::filesystem::path fixtureDir() { return std::filesystem::path(PD_TEST_DIR) / "fixtures" / "mission"; }

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MissionTest : public ::testing::Test {
protected:
    MissionTest() : library(fixtureDir()) {
        PlayerPrefs::DeleteAll();
        MyGameConstants::cash = 0;
        AdsUtility::CPCheck = 0;
        pd::setHeadless(true);
        pd::Device::setSystemMemorySize(4096);
        analyticsDir = std::filesystem::temp_directory_path() /
                       ("pd-mission-" + std::to_string(::getpid()) + "-" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(analyticsDir);
        pd::Analytics::open(analyticsDir);
        gamePlay = readFile(fixtureDir() / "scenes" / "GamePlay.json");
        world.setBuildList({"Splash", "MainMenu", "GamePlay"});
        world.setSceneLoader([this](pd::Scene& scene) {
            if (scene.name() != "GamePlay") return library.load(scene);
            std::vector<std::string> errors;
            return library.loadText(scene, gamePlay, "GamePlay.json", errors);
        });
        input.attach(world);
    }
    ~MissionTest() override {
        pd::Analytics::close();
        std::filesystem::remove_all(analyticsDir);
        pd::Device::setSystemMemorySize(0);
        PlayerPrefs::DeleteAll();
    }

    // Replaces one piece of the scene file (it must be there exactly once).
    void edit(const std::string& from, const std::string& to) {
        const auto at = gamePlay.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        ASSERT_EQ(gamePlay.find(from, at + 1), std::string::npos) << from;
        gamePlay.replace(at, from.size(), to);
    }

    // Loads the mission scene for that level, as the menu does.
    void startLevel(int level) {
        PlayerPrefs::SetInt(MyGameConstants::currentLevelPref, level);
        ASSERT_TRUE(world.loadScene("GamePlay"));
        ASSERT_TRUE(world.applyPendingSceneLoad());
    }

    void run(double seconds) {
        const long n = std::lround(seconds / kFrame);
        for (long i = 0; i < n; ++i) world.frame(kFrame);
    }
    void frame() { world.frame(kFrame); }

    // From the loading screen through the objectives: the enemies are out.
    void toTheFight() {
        run(2.05);
        mission()->Ok_dailoug_pressed();
    }

    pd::GameObject* find(const std::string& path) const {
        pd::GameObject* g = world.findByPath(path);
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
        pd::GameObject* g = find(path);
        return g ? g->getComponent<T>() : nullptr;
    }

    static Gameplay_Script_Handler* mission() { return Gameplay_Script_Handler::gsh.get(); }
    LevelModel* level() const { return component<LevelModel>("Levels/Level2"); }

    // Analytics design events written so far, by name.
    std::vector<std::string> analyticsEvents() const { return pd::test::analyticsEvents(analyticsDir); }
    int eventCount(const std::string& name) const { return pd::test::analyticsCount(analyticsDir, name); }

    // The interstitial placements the ad service was asked for, in order
    // (headless runs never start the service, so each request is one
    // "ignored" line naming its placement).
    std::vector<int> interstitialsAsked() const {
        std::vector<int> out;
        const std::string mark = "ads: ignored showInterstitial(";
        for (const pd::LogLine& l : log.lines())
            if (l.text.rfind(mark, 0) == 0) out.push_back(std::stoi(l.text.substr(mark.size())));
        return out;
    }
    int errorCount() const {
        int n = 0;
        for (const pd::LogLine& l : log.lines()) n += l.level == pd::LogLevel::Error;
        return n;
    }
    std::vector<std::string> errors() const {
        std::vector<std::string> out;
        for (const pd::LogLine& l : log.lines())
            if (l.level == pd::LogLevel::Error) out.push_back(l.text);
        return out;
    }

    // First, so the log stays quiet until the world's last lines are written.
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
    std::string gamePlay;
    std::filesystem::path analyticsDir;
};

}  // namespace mission_test
