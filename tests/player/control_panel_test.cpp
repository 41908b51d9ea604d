// The helicopter's control panel: the steering stick's strict thresholds,
// on-screen buttons and keys that hold their flags for as long as they are
// held, the once-per-physics-step event with at most one code, the trooper's
// lean (one routine, held while steering), the music key, and a panel
// without its trooper or sticks.
#include <gtest/gtest.h>

#include <vector>

#include "flight_fixture.h"
#include "platform/audio/audio_library.h"

namespace flight_test {
namespace {

// The four directions as one value, so that a single comparison also catches a flag that is set
// when it should not be.
struct Flags {
    bool forward, back, left, right;
    bool operator==(const Flags&) const = default;
};
// GoogleTest finds this operator by argument-dependent lookup and uses it to print both sides of a
// failed comparison.
std::ostream& operator<<(std::ostream& o, const Flags& f) {
    return o << "{forward " << f.forward << ", back " << f.back << ", left " << f.left << ", right " << f.right << "}";
}

class PanelTest : public FlightWorld {
protected:
    Flags directions() const { return {panel->IsForward, panel->IsBack, panel->IsLeft, panel->IsRight}; }
    // Counts the events and keeps the codes of the last one.
    void listen() {
        // Subscribing is left to the tests that want it, since one test depends on the event
        // having no listener. Each event overwrites the codes, so an event without a code leaves
        // the list empty.
        panel->KeyPressed.addListener([this](const std::vector<PressedKeyCode>& codes) {
            ++events;
            last = codes;
        });
    }
    int events = 0;
    std::vector<PressedKeyCode> last;
};

TEST_F(PanelTest, TheSteeringStickSetsTheDirectionsPastStrictThresholds) {
    struct Case {
        const char* what;
        float x, y;  // of the stick's range
        Flags expected;
    };
    // Forward needs more than 0.6, back less than -0.8, and the sides more than 0.4 either way.
    // The values exactly on a limit must leave the flags clear, which a change from > to >= would
    // break.
    const Case cases[] = {
        {"centred", 0, 0, {false, false, false, false}},
        {"vertical 0.7", 0, 0.7f, {true, false, false, false}},
        {"vertical exactly 0.6", 0, 0.6f, {false, false, false, false}},
        {"vertical exactly -0.8", 0, -0.8f, {false, false, false, false}},
        {"vertical -0.85", 0, -0.85f, {false, true, false, false}},
        {"horizontal 0.5", 0.5f, 0, {false, false, false, true}},
        {"horizontal exactly 0.4", 0.4f, 0, {false, false, false, false}},
        {"horizontal -0.45", -0.45f, 0, {false, false, true, false}},
        {"forward and right", 0.5f, 0.7f, {true, false, false, true}},
    };
    makePanel();
    go();
    for (const Case& c : cases) {
        push(*steer, c.x, c.y);
        frames(1);
        EXPECT_EQ(directions(), c.expected) << c.what;
        // Letting go inside the loop checks that the flags fall within one frame, and also keeps
        // one case's push out of the next.
        release(*steer);
        frames(1);
        EXPECT_EQ(directions(), (Flags{false, false, false, false})) << c.what << ", let go";
    }
}

TEST_F(PanelTest, AnOnScreenButtonHoldsItsFlagUntilItIsReleased) {
    makePanel();
    go();
    frames(1);
    panel->ForwardButtonPressed();
    EXPECT_TRUE(panel->IsForward);
    // Read before a frame runs, because the per-frame update writes this field again from the
    // stick.
    EXPECT_TRUE(lift->joystickUp);
    frames(30);  // the per-frame update with the stick centred must not clear it
    EXPECT_TRUE(panel->IsForward);
    panel->ForwardButtonReleased();
    frames(1);
    EXPECT_FALSE(panel->IsForward);

    // The lambdas capture nothing, so they convert to plain function pointers. The member pointer
    // names the flag that the pair of handlers must set and clear.
    struct Case {
        const char* what;
        void (*press)(ControlPanel&);
        void (*release)(ControlPanel&);
        bool ControlPanel::*flag;
    };
    const Case cases[] = {
        {"speed up", [](ControlPanel& p) { p.SpeedUpPressed(); }, [](ControlPanel& p) { p.SpeedUpReleaseed(); },
         &ControlPanel::IsSpeedup},
        {"speed down", [](ControlPanel& p) { p.SpeedDownPressed(); }, [](ControlPanel& p) { p.SpeedDownReleased(); },
         &ControlPanel::IsSpeedDown},
        {"back", [](ControlPanel& p) { p.BackButtonPressed(); }, [](ControlPanel& p) { p.BackButtonReleased(); },
         &ControlPanel::IsBack},
        {"left", [](ControlPanel& p) { p.LeftButtonPressed(); }, [](ControlPanel& p) { p.LefBtuttonReleased(); },
         &ControlPanel::IsLeft},
        {"right", [](ControlPanel& p) { p.RightButtonPressed(); }, [](ControlPanel& p) { p.RightButtonReleased(); },
         &ControlPanel::IsRight},
        {"turn left", [](ControlPanel& p) { p.TrunedLeftButtonPressed(); },
         [](ControlPanel& p) { p.TrunedLeftButtonReleased(); }, &ControlPanel::IsTurnLeft},
        {"turn right", [](ControlPanel& p) { p.TrunedRightButtonPressed(); },
         [](ControlPanel& p) { p.TrunedRightButtonReleased(); }, &ControlPanel::IsTurnRight},
    };
    for (const Case& c : cases) {
        c.press(*panel);
        // Ten frames with the stick centred and no key down would clear a flag that was only
        // recomputed from those inputs.
        frames(10);
        EXPECT_TRUE((*panel).*c.flag) << c.what;
        c.release(*panel);
        frames(1);
        EXPECT_FALSE((*panel).*c.flag) << c.what;
    }
}

TEST_F(PanelTest, TheKeyboardKeysDriveTheSameFlags) {
    struct Case {
        pd::KeyCode key;
        bool ControlPanel::*flag;
    };
    const Case cases[] = {
        {pd::KeyCode::Space, &ControlPanel::IsSpeedup}, {pd::KeyCode::C, &ControlPanel::IsSpeedDown},
        {pd::KeyCode::W, &ControlPanel::IsForward},     {pd::KeyCode::S, &ControlPanel::IsBack},
        {pd::KeyCode::A, &ControlPanel::IsLeft},        {pd::KeyCode::D, &ControlPanel::IsRight},
        {pd::KeyCode::Q, &ControlPanel::IsTurnLeft},    {pd::KeyCode::E, &ControlPanel::IsTurnRight},
    };
    makePanel();
    go();
    // The order is fixed: index 0 is the speed-up key, which the test of replaced keys relies on.
    EXPECT_EQ(panel->keyCodes,
              (std::vector<pd::KeyCode>{pd::KeyCode::Space, pd::KeyCode::C, pd::KeyCode::W, pd::KeyCode::S,
                                        pd::KeyCode::A, pd::KeyCode::D, pd::KeyCode::Q, pd::KeyCode::E}));
    for (const Case& c : cases) {
        input.pressKey(c.key);
        frames(20);
        EXPECT_TRUE(panel->*c.flag) << pd::keyCodeName(c.key);
        input.releaseKey(c.key);
        frames(1);
        EXPECT_FALSE(panel->*c.flag) << pd::keyCodeName(c.key);
    }
}

TEST_F(PanelTest, KeysSetInTheSceneReplaceTheDefaults) {
    makePanel();
    // Has to be set before go(), as the key list is filled from these fields by the time it
    // returns.
    panel->SpeedUp = pd::KeyCode::UpArrow;
    go();
    EXPECT_EQ(panel->keyCodes[0], pd::KeyCode::UpArrow);
    // Space stays down for the rest of the test. It must do nothing by itself, so the flag seen
    // later comes from the up arrow.
    input.pressKey(pd::KeyCode::Space);
    frames(2);
    EXPECT_FALSE(panel->IsSpeedup);
    input.pressKey(pd::KeyCode::UpArrow);
    frames(2);
    EXPECT_TRUE(panel->IsSpeedup);
}

TEST_F(PanelTest, KeyPressedIsRaisedOncePerPhysicsStepWithAtMostOneCode) {
    makePanel();
    listen();
    go();
    steps(5);
    // An event is due in each step even when no flag is set, so five idle steps give five events.
    EXPECT_EQ(events, 5);
    EXPECT_TRUE(last.empty()) << "no flag: an empty array";

    struct Case {
        const char* what;
        std::vector<pd::KeyCode> keys;
        PressedKeyCode code;
    };
    // The keys are pressed in the listed order, which differs from the expected priority in
    // several rows. With S before C the code is still speed down, so rank decides and not which
    // key came first.
    const Case cases[] = {
        {"forward and turn left", {pd::KeyCode::W, pd::KeyCode::Q}, PressedKeyCode::ForwardPressed},
        {"speed down over back", {pd::KeyCode::S, pd::KeyCode::C}, PressedKeyCode::SpeedDownPressed},
        {"speed up first of all", {pd::KeyCode::E, pd::KeyCode::Space, pd::KeyCode::D}, PressedKeyCode::SpeedUpPressed},
        {"turn left before turn right", {pd::KeyCode::E, pd::KeyCode::Q}, PressedKeyCode::TurnLeftPressed},
        {"right alone", {pd::KeyCode::D}, PressedKeyCode::RightPressed},
    };
    for (const Case& c : cases) {
        for (pd::KeyCode k : c.keys) input.pressKey(k);
        // Two steps let the keys reach the flags before counting starts. The three steps after the
        // reset must then give exactly three events.
        steps(2);
        events = 0;
        steps(3);
        EXPECT_EQ(events, 3) << c.what;
        EXPECT_EQ(last, std::vector<PressedKeyCode>{c.code}) << c.what;
        for (pd::KeyCode k : c.keys) input.releaseKey(k);
        // One step with the keys up lets the flags fall; otherwise a higher-ranking flag could
        // hide the next case's code.
        steps(1);
    }
    // The controller still sees both flags of the first case.
    input.pressKey(pd::KeyCode::W);
    input.pressKey(pd::KeyCode::Q);
    steps(2);
    // Only the event is cut down to one code. Turn left loses to forward there, yet its flag
    // remains set.
    EXPECT_TRUE(panel->IsForward);
    EXPECT_TRUE(panel->IsTurnLeft);
}

TEST_F(PanelTest, WithoutListenersNothingIsRaisedAndTheFlagsAreStillSet) {
    makePanel();
    go();
    input.pressKey(pd::KeyCode::W);
    steps(3);
    EXPECT_FALSE(panel->KeyPressed.hasListeners());
    // The flags must not depend on the event: they are set although there is nobody to raise it
    // for.
    EXPECT_TRUE(panel->IsForward);
}

TEST_F(PanelTest, SteeringSidewaysLeansTheTrooperWithOneRoutineForAsLongAsItLasts) {
    makePanel();
    go();
    frames(2);
    EXPECT_TRUE(trooper->getBool("isIdle"));
    push(*steer, 0.5f, 0);
    // Held for 5 s: the lean never gives way to the idle pose in between,
    // as a fresh routine every frame (each ending 3 s later) would make it.
    for (int i = 0; i < 300; ++i) {
        // 300 frames make 5 s, so 3 s is about 180 frames. A lean that was started once and not
        // kept alive would end well inside this loop.
        frames(1);
        ASSERT_TRUE(trooper->getBool("isRight")) << "frame " << i;
        ASSERT_FALSE(trooper->getBool("isIdle")) << "frame " << i;
    }
    EXPECT_FALSE(lift->joystickUp) << "after the per-frame update it is set only by a push to the left";
    release(*steer);
    // 2.9 s and then 0.2 s more put the two checks on either side of the 3 s mark, with 0.1 s to
    // spare each way.
    run(2.9);
    EXPECT_TRUE(trooper->getBool("isRight")) << "the lean lasts 3 s after the last push";
    run(0.2);
    EXPECT_FALSE(trooper->getBool("isRight"));
    EXPECT_TRUE(trooper->getBool("isIdle"));

    // A push to the other side takes over at once.
    panel->RightButtonPressed();
    frames(1);
    // The right button has not been released, so both flags are set from here on. The newer push
    // decides the pose, while the flags do not exclude each other.
    panel->LeftButtonPressed();
    EXPECT_TRUE(lift->joystickUp);
    frames(1);
    EXPECT_TRUE(trooper->getBool("isLeft"));
    EXPECT_FALSE(trooper->getBool("isRight"));
    EXPECT_FALSE(lift->joystickUp) << "the per-frame update writes it from the centred stick";
    EXPECT_TRUE(panel->IsRight && panel->IsLeft);
}

TEST_F(PanelTest, APanelWithoutItsTrooperOrSticksStillSetsItsFlags) {
    // Built without the trooper and the sticks, so the handlers and updates below run with those
    // references unset.
    makePanel(false, false);
    go();
    panel->LeftButtonPressed();
    input.pressKey(pd::KeyCode::W);
    frames(5);
    EXPECT_TRUE(panel->IsLeft);
    EXPECT_TRUE(panel->IsForward);
    panel->IsSliderDown();
    EXPECT_TRUE(panel->IsSliderPressed);
    // There is no slider to read, so the remembered value is 0 rather than the result of a null
    // access.
    EXPECT_EQ(panel->SilderValue, 0.0f);
    // The counterpart of IsSliderDown: it clears the pressed flag, and with a slider present it
    // also sets the remembered value back to 0.
    panel->IsSliderIp();
    EXPECT_FALSE(panel->IsSliderPressed);
    // 200 frames are a little over 3.3 s, longer than a lean lasts, so an error logged when one
    // ends would be caught too.
    frames(200);
    for (const pd::LogLine& l : log.lines()) EXPECT_NE(l.level, pd::LogLevel::Error) << l.text;
}

TEST_F(PanelTest, TheSliderRemembersWhereItWasPressed) {
    makePanel();
    go();
    // The value is set before the press because the press takes a copy of it.
    slider->setValue(0.7f);
    panel->IsSliderDown();
    EXPECT_TRUE(panel->IsSliderPressed);
    EXPECT_FLOAT_EQ(panel->SilderValue, 0.7f);
    panel->IsSliderIp();
    EXPECT_FALSE(panel->IsSliderPressed);
    EXPECT_EQ(panel->SilderValue, 0.0f);
}

TEST_F(PanelTest, TheMusicKeyTurnsTheMusicUpOnlyWhenItIsNotAlreadyFull) {
    makePanel();
    music->setClip(pd::AudioLibrary::get("menu_music"));
    go();
    input.pressKey(pd::KeyCode::M);
    steps(2);
    EXPECT_EQ(music->volume(), 1.0f);
    EXPECT_TRUE(music->isPlaying());
    // At full volume the key changes nothing: a stopped music stays stopped.
    music->stop();
    // M is still held during these steps. With the volume already at 1 that must not start the
    // music again.
    steps(3);
    EXPECT_FALSE(music->isPlaying());
    input.releaseKey(pd::KeyCode::M);
    // The key is released first. Were it still down, the lower volume would let it turn the music
    // up and start it, and the last check would fail.
    music->setVolume(0.5f);
    steps(3);
    EXPECT_FALSE(music->isPlaying()) << "only while the key is held";
}

}  // namespace
}  // namespace flight_test
