/*
 * Prepares services, preferences and scene loading in a constructor, then keeps raw pointers to
 * the parts of the level that tests steer and read. Tests assert loaded first, because after a
 * failed load those pointers stay null. Calling briefed() then gets past the objectives, and keys
 * held from there on act in the frames that follow. Time advances only through frames(), run(),
 * runUntil() or a direct world.frame().
 */
#pragma once
// The mission scene with level 8 selected, loaded as the game loads it, and
// a pilot's hands on the keyboard: keys pressed and released by code through
// the input layer, as the window feeds them.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "mission/gameplay_script_handler.h"
#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/ads_settings.h"
#include "platform/services/device.h"
#include "platform/ui/ui_system.h"
#include "player/control_panel.h"
#include "player/heli_crash.h"
#include "player/helicopter_controller.h"

namespace heli_test {

constexpr double kFrame = 1.0 / 60.0;
inline const std::filesystem::path kData = std::filesystem::path(PD_SOURCE_DIR) / "data";

class Valley : public ::testing::Test {
protected:
    Valley() {
        pd::AudioSystem::init(true);
        pd::Device::loadSettings(kData);
        pd::AdSettings::load(kData);
        // The store must be in place before the level number is written, and the number before the
        // scene is loaded. The destructor detaches the store again, since it is a member that dies
        // with the test.
        pd::PlayerPrefs::setStore(&prefs);
        pd::PlayerPrefs::SetInt("SelectedLevelPrefs", 8);
        world.setBuildList({"Splash", "MainMenu", "GamePlay"});
        world.setSceneLoader([this](pd::Scene& scene) { return library.load(scene); });
        input.attach(world);
        loaded = world.loadScene("GamePlay") && world.applyPendingSceneLoad();
        if (!loaded) return;
        gsh = Gameplay_Script_Handler::gsh.get();
        root = world.findByPath("Levels/Level8");
        heliObject = world.findByPath("Levels/Level8/Helicopter");
        heli = heliObject ? heliObject->getComponent<HelicopterController>() : nullptr;
        body = heliObject ? heliObject->getComponent<pd::Rigidbody>() : nullptr;
        crash = heliObject ? heliObject->getComponent<HeliCrash>() : nullptr;
        if (pd::GameObject* hud = world.findByPath("Levels/Level8/Mission/FlightHud"))
            panel = hud->getComponent<ControlPanel>();
    }
    ~Valley() override { pd::PlayerPrefs::setStore(nullptr); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    // Rounds to the nearest frame: 2.1 s gives 126. Without the added half, a quotient just under
    // a whole number would lose a frame.
    void run(double seconds) { frames(static_cast<int>(seconds / kFrame + 0.5)); }
    // Tests the condition after each frame, never before the first one, so a condition that
    // already holds still costs one frame. The result is false when the time runs out.
    bool runUntil(double seconds, const std::function<bool()>& until) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
            world.frame(kFrame);
            if (until()) return true;
        }
        return false;
    }
    // Past the loading screen and the objectives: the panel takes the controls.
    void briefed() {
        // 130 frames are about 2.2 s of game time.
        frames(130);
        gsh->Ok_dailoug_pressed();
        frames(1);
    }
    void hold(pd::KeyCode key) { input.pressKey(key); }
    void letGo(pd::KeyCode key) { input.releaseKey(key); }
    pd::Vector3 at() const { return body->position(); }
    bool decided() const { return gsh->level_complete_or_fail_event; }

    pd::PrefsStore prefs;
    pd::World world;
    pd::SceneLibrary library{kData};
    pd::InputState input;
    pd::UiSystem ui;
    // Members are constructed before the constructor's body runs, so the capture already exists
    // while the scene loads.
    pd::LogCapture log;
    bool loaded = false;
    Gameplay_Script_Handler* gsh = nullptr;
    pd::GameObject* root = nullptr;
    pd::GameObject* heliObject = nullptr;
    HelicopterController* heli = nullptr;
    pd::Rigidbody* body = nullptr;
    HeliCrash* crash = nullptr;
    ControlPanel* panel = nullptr;
};

}  // namespace heli_test
