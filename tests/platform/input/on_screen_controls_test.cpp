// The on-screen controls show for a player who plays by touch and step aside
// for a keyboard, mouse or controller, as the stored "touchControls" setting
// (0 Auto, 1 On, 2 Off) says, frame by frame.

#include "platform/input/on_screen_controls.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/player_prefs.h"

namespace pd::test {
namespace {

class OnScreenControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerPrefs::setStore(nullptr);
        PlayerPrefs::DeleteAll();
        // This switch is static and outlives the fixture, so it is reset both here and in
        // TearDown; left on, it would override the setting in later tests.
        OnScreenControls::setAlwaysShown(false);
        input.attach(world);
        controls = GameObject::create("Controls");
        stick = GameObject::create("MoveControls", &controls->transform());
        // Switched off on its own, to show later that turning the parent on and off does not turn
        // this group on.
        hidden = GameObject::create("SkyDiveControls", &controls->transform());
        hidden->setActive(false);
        // Filled before it wakes, as a scene file fills it.
        GameObject* canvas = GameObject::create("Canvas");
        canvas->setActive(false);
        switcher = canvas->addComponent<OnScreenControls>();
        switcher->controls = controls;
        // The component wakes here with its link in place and applies the setting at once, so
        // Controls is already hidden before the first frame.
        canvas->setActive(true);
    }
    void TearDown() override {
        OnScreenControls::setAlwaysShown(false);
        PlayerPrefs::DeleteAll();
    }
    // Reports a device, runs one frame and tells whether Controls itself is switched on. The frame
    // is needed because the component decides once per frame, not when the device is noted.
    bool after(InputDevice device) {
        input.noteDevice(device);
        world.frame(1.0 / 60.0);
        return controls->activeSelf();
    }

    World world;
    // Declared after world, so it is destroyed first; the hook that attach left in the world must
    // cope with that.
    InputState input;
    GameObject* controls = nullptr;
    GameObject* stick = nullptr;
    GameObject* hidden = nullptr;
    OnScreenControls* switcher = nullptr;
};

TEST_F(OnScreenControlsTest, TheSettingAndTheLastDeviceDecide) {
    struct Case {
        int setting;  // -1: never stored
        InputDevice device;
        bool shown;
    };
    // The rows share one fixture and run in order. The Auto row for no device comes first, while
    // no real device has been noted yet. A missing key gives the same results as a stored 0.
    const Case cases[] = {
        {-1, InputDevice::None, false},         {-1, InputDevice::Touch, true},
        {-1, InputDevice::KeyboardMouse, false}, {-1, InputDevice::Controller, false},
        {0, InputDevice::Touch, true},          {0, InputDevice::KeyboardMouse, false},
        {1, InputDevice::KeyboardMouse, true},  {1, InputDevice::Controller, true},
        {1, InputDevice::None, true},           {2, InputDevice::Touch, false},
        {2, InputDevice::None, false},
    };
    for (const Case& c : cases) {
        if (c.setting < 0) {
            PlayerPrefs::DeleteKey(OnScreenControls::settingKey);
        } else {
            PlayerPrefs::SetInt(OnScreenControls::settingKey, c.setting);
        }
        EXPECT_EQ(after(c.device), c.shown) << "setting " << c.setting << ", device " << static_cast<int>(c.device);
    }
}

TEST_F(OnScreenControlsTest, AutoFollowsEachChangeOfDeviceAndLeavesTheGroupsAlone) {
    EXPECT_FALSE(controls->activeSelf()) << "a desktop player never sees them, not even at the start";
    EXPECT_TRUE(after(InputDevice::Touch));
    EXPECT_FALSE(after(InputDevice::KeyboardMouse));
    EXPECT_TRUE(after(InputDevice::Touch));
    EXPECT_FALSE(after(InputDevice::Controller));
    // The game's own switching of the groups inside is kept.
    EXPECT_TRUE(after(InputDevice::Touch));
    EXPECT_TRUE(stick->activeSelf());
    EXPECT_FALSE(hidden->activeSelf());
}

TEST_F(OnScreenControlsTest, AChangedSettingShowsAtTheNextFrame) {
    EXPECT_FALSE(after(InputDevice::KeyboardMouse));
    // No device is noted after this write, so the change that follows comes from the setting
    // alone: On shows the controls although the keyboard was used last.
    PlayerPrefs::SetInt(OnScreenControls::settingKey, OnScreenControls::On);
    world.frame(1.0 / 60.0);
    EXPECT_TRUE(controls->activeSelf());
    PlayerPrefs::SetInt(OnScreenControls::settingKey, OnScreenControls::Off);
    world.frame(1.0 / 60.0);
    EXPECT_FALSE(controls->activeSelf());
}

TEST_F(OnScreenControlsTest, AStoredValueOutOfRangeIsOneErrorLineAndAutoStandsIn) {
    LogCapture log;
    // 7 is none of the three settings. The controls then follow the device as under Auto: shown
    // for touch, hidden for the keyboard.
    PlayerPrefs::SetInt(OnScreenControls::settingKey, 7);
    EXPECT_TRUE(after(InputDevice::Touch));
    EXPECT_FALSE(after(InputDevice::KeyboardMouse));
    // The third frame with the bad value still in place. One error in total means it is reported
    // once and not in every frame.
    world.frame(1.0 / 60.0);
    int errors = 0;
    for (const LogLine& l : log.lines())
        if (l.level == LogLevel::Error) {
            ++errors;
            // The line must name both the key and the rejected value.
            EXPECT_NE(l.text.find("\"touchControls\" 7"), std::string::npos) << l.text;
        }
    EXPECT_EQ(errors, 1);
}

TEST_F(OnScreenControlsTest, TestsAndBotsKeepThemWhateverTheSetting) {
    OnScreenControls::setAlwaysShown(true);
    // Off and a keyboard would each hide the controls, so seeing them here shows that the static
    // switch outranks both the setting and the device.
    PlayerPrefs::SetInt(OnScreenControls::settingKey, OnScreenControls::Off);
    EXPECT_TRUE(after(InputDevice::KeyboardMouse));
}

}  // namespace
}  // namespace pd::test
