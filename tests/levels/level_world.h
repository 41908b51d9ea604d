#pragma once
// A mission world for the shared game templates and the level files: the
// game's data folder, the enemy registry the mission scene holds, fresh
// stored settings, and helpers to place templates and run frames.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "enemy_ai/enemy_behaviour_ai.h"
#include "enemy_ai/enemy_manager.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/random.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/prefs/player_prefs.h"
#include "platform/scene/scene_loader.h"

namespace levels_test {

constexpr double kFrame = 1.0 / 60.0;
// The layers the game templates use (data/templates/game/README.md).
constexpr int kCoverLayer = 2;
constexpr int kPlayerLayer = 8;
constexpr int kEnemyLayer = 13;

inline std::string dataRoot() { return std::string(PD_SOURCE_DIR) + "/data"; }

// Lines that contain `part`.
inline int linesWith(const pd::LogCapture& log, std::string_view part) {
    int n = 0;
    for (const pd::LogLine& l : log.lines()) n += l.text.find(part) != std::string::npos ? 1 : 0;
    return n;
}

inline std::string errorLines(const pd::LogCapture& log) {
    std::string out;
    for (const pd::LogLine& l : log.lines())
        if (l.level == pd::LogLevel::Error) out += l.text + "\n";
    return out;
}

class LevelWorld : public ::testing::Test {
protected:
    // Every test starts from the same random numbers, alone or after others.
    LevelWorld() {
        pd::Random::initState(20261223);
        pd::PlayerPrefs::DeleteAll();
        EnemyBehaviourAI::IsFirstFire = false;
        registry = pd::GameObject::create("EnemyManager")->addComponent<EnemyManager>();
    }
    ~LevelWorld() override {
        EnemyBehaviourAI::IsFirstFire = false;
        pd::PlayerPrefs::DeleteAll();
    }

    pd::TemplateRef get(const std::string& name) {
        std::vector<std::string> errors;
        pd::TemplateRef t = library.getTemplate(name, errors);
        EXPECT_TRUE(t) << name << ": " << (errors.empty() ? "" : errors[0]);
        return t;
    }
    pd::GameObject* place(const std::string& name, pd::Vector3 at = {}, float yaw = 0) {
        pd::TemplateRef t = get(name);
        return t ? pd::instantiate(t, at, pd::Quaternion::Euler(0, yaw, 0)) : nullptr;
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    // Runs up to `seconds`; stops early once `until` holds. True when it held.
    bool runUntil(double seconds, const std::function<bool()>& until) {
        const int n = static_cast<int>(seconds / kFrame + 0.5);
        for (int i = 0; i < n; ++i) {
            world.frame(kFrame);
            if (until && until()) return true;
        }
        return false;
    }
    void run(double seconds) { runUntil(seconds, {}); }

    pd::World world;
    pd::SceneLibrary library{dataRoot()};
    pd::LogCapture log;
    EnemyManager* registry = nullptr;
};

}  // namespace levels_test
