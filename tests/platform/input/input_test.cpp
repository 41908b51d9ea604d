/*
 * Drives InputState the way a device layer would and reads the results back through the static
 * Input queries. Button, axis and back key writes wait until beginFrame runs, so the tests feed a
 * change, start a frame and then read. Pointer events differ: they take effect at once and go
 * straight on to the UI. The queries read the current InputState, so the tests build a local one,
 * and some let World::frame start the frames through attach instead of calling beginFrame.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"
#include "platform/ui/ui_system.h"

namespace pd {
namespace {

// What Input reports for one button in one frame.
struct Seen {
    // held is a level, while down and up mark a change and last one frame. In the frame a button
    // goes down, held and down are both true; in the frame it goes up, held is already false.
    bool held, down, up;
    bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Seen& s) {
    return o << "{held " << s.held << ", down " << s.down << ", up " << s.up << "}";
}
Seen seen(std::string_view name) { return {Input::getButton(name), Input::getButtonDown(name), Input::getButtonUp(name)}; }

constexpr Seen kIdle{false, false, false};
constexpr Seen kWentDown{true, true, false};
constexpr Seen kHeld{true, false, false};
constexpr Seen kWentUp{false, false, true};

TEST(NamedButtons, DownAndUpLastExactlyOneFrame) {
    InputState input;
    input.pressButton("Fire");
    EXPECT_EQ(seen("Fire"), kIdle);  // nothing shows before the frame starts
    input.beginFrame(0.016f);
    EXPECT_EQ(seen("Fire"), kWentDown);
    input.beginFrame(0.016f);
    EXPECT_EQ(seen("Fire"), kHeld);
    input.releaseButton("Fire");
    input.beginFrame(0.016f);
    EXPECT_EQ(seen("Fire"), kWentUp);
    input.beginFrame(0.016f);
    EXPECT_EQ(seen("Fire"), kIdle);
}

// Each case queues all its changes before the first frame and then expects one entry per frame. A
// button takes at most one change per frame, so press, release, press needs three frames to play
// out and then stays held.
TEST(NamedButtons, QueuedChangesComeOutOnePerFrame) {
    struct Case {
        const char* what;
        void (*feed)(InputState&);
        std::vector<Seen> frames;
    };
    const Case cases[] = {
        {"tap", [](InputState& s) { s.tapButton("Jump"); }, {kWentDown, kWentUp, kIdle}},
        {"press and release in one frame",
         [](InputState& s) {
             s.pressButton("Jump");
             s.releaseButton("Jump");
         },
         {kWentDown, kWentUp, kIdle}},
        {"press, release, press",
         [](InputState& s) {
             s.pressButton("Jump");
             s.releaseButton("Jump");
             s.pressButton("Jump");
         },
         {kWentDown, kWentUp, kWentDown, kHeld}},
        {"a second press while down changes nothing",
         [](InputState& s) {
             s.pressButton("Jump");
             s.pressButton("Jump");
         },
         {kWentDown, kHeld, kHeld}},
        {"release without a press changes nothing", [](InputState& s) { s.releaseButton("Jump"); }, {kIdle}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new state for each case, so that no queued change or held button carries over.
        InputState input;
        c.feed(input);
        for (std::size_t f = 0; f < c.frames.size(); ++f) {
            input.beginFrame(0.016f);
            EXPECT_EQ(seen("Jump"), c.frames[f]) << "frame " << f;
        }
    }
}

TEST(NamedButtons, ButtonsAreIndependent) {
    InputState input;
    input.pressButton("Fire");
    input.beginFrame(0.016f);
    input.tapButton("Grenade");
    // Fire took its press in the frame before, so it is merely held by the time Grenade goes down.
    input.beginFrame(0.016f);
    EXPECT_EQ(seen("Fire"), kHeld);
    EXPECT_EQ(seen("Grenade"), kWentDown);
}

// The smoothed value moves towards the raw one by at most 3 * dt per frame. All steps share one
// InputState, so each row continues from the smoothed value of the row before it.
TEST(NamedAxes, SmoothedFollowsRawAtThreeUnitsPerSecond) {
    struct Step {
        // Empty means nothing is written in this step: the raw value stays as last written while
        // the smoothed one keeps moving.
        std::optional<float> write;
        float dt, smoothed, raw;
    };
    // The reversal row starts at 1.0, drops to 0 because the new raw value has the other sign,
    // then moves 0.3 to -0.3. A raw value of 0 is no reversal, so the next row only eases by 0.15.
    // The row with a dt of 1 could move 3 units but stops at its target, 0.5.
    const Step steps[] = {
        {1.0f, 0.1f, 0.3f, 1.0f},
        {{}, 0.1f, 0.6f, 1.0f},
        {{}, 0.5f, 1.0f, 1.0f},    // does not overshoot
        {-1.0f, 0.1f, -0.3f, -1.0f},  // a reversal drops to 0 first
        {0.0f, 0.05f, -0.15f, 0.0f},  // back to rest at the same rate
        {{}, 0.0f, -0.15f, 0.0f},
        {0.5f, 1.0f, 0.5f, 0.5f},
        {0.2f, 0.05f, 0.35f, 0.2f},   // same sign: no drop to 0
        {3.0f, 0.0f, 0.35f, 1.0f},    // written values are clamped
    };
    InputState input;
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(::testing::Message() << "step " << i);
        const Step& s = steps[i];
        if (s.write) input.setAxis("Joystick Move X", *s.write);
        input.beginFrame(s.dt);
        // The smoothed value is built up from float steps and needs a tolerance; the raw value is
        // compared exactly.
        EXPECT_NEAR(Input::getAxis("Joystick Move X"), s.smoothed, 1e-5f);
        EXPECT_EQ(Input::getAxisRaw("Joystick Move X"), s.raw);
    }
}

TEST(NamedAxes, AHeldFullAxisReachesOneAfterAThirdOfASecond) {
    InputState input;
    input.setAxis("Joystick Move Y", 1.0f);
    // Each frame adds 3 / 60 = 0.05, so frame 19 stands near 0.95 and frame 20 arrives. The check
    // after the loop is exact, so rounding over twenty additions must not leave the value just
    // short of 1.
    for (int frame = 1; frame <= 20; ++frame) {
        input.beginFrame(1.0f / 60.0f);
        if (frame < 20) {
            EXPECT_LT(Input::getAxis("Joystick Move Y"), 1.0f) << "frame " << frame;
        }
    }
    EXPECT_EQ(Input::getAxis("Joystick Move Y"), 1.0f);
}

TEST(NamedAxes, WritesShowFromTheNextFrameAndNaNReadsAsZero) {
    InputState input;
    input.setAxis("Steer", 0.5f);
    EXPECT_EQ(Input::getAxisRaw("Steer"), 0.0f);
    input.beginFrame(0.0f);
    EXPECT_EQ(Input::getAxisRaw("Steer"), 0.5f);
    input.setAxis("Steer", std::numeric_limits<float>::quiet_NaN());
    // A whole second is enough to reach any target in range, so a smoothed 0 here means the target
    // itself was 0. A NaN that got through would fail both checks, since NaN equals nothing.
    input.beginFrame(1.0f);
    EXPECT_EQ(Input::getAxisRaw("Steer"), 0.0f);
    EXPECT_EQ(Input::getAxis("Steer"), 0.0f);
}

TEST(BackKey, DownForOneFramePerFrameOfPresses) {
    InputState input;
    input.pressBackKey();
    EXPECT_FALSE(Input::backKeyDown());
    input.beginFrame(0.016f);
    EXPECT_TRUE(Input::backKeyDown());
    input.beginFrame(0.016f);
    EXPECT_FALSE(Input::backKeyDown());
    // Two presses before one frame merge into one. Unlike the queued changes of a named button,
    // the second does not spill into a later frame.
    input.pressBackKey();
    input.pressBackKey();
    input.beginFrame(0.016f);
    EXPECT_TRUE(Input::backKeyDown());
    input.beginFrame(0.016f);
    EXPECT_FALSE(Input::backKeyDown());
}

TEST(NamedInput, UnknownNamesReadNeutralAndQuietly) {
    // Capturing starts before the first query, so the reads made without an InputState must be
    // silent too.
    LogCapture log;
    EXPECT_EQ(Input::getAxis("Anything"), 0.0f);  // no InputState at all
    EXPECT_FALSE(Input::getButton("Anything"));
    InputState input;
    input.pressButton("Fire");
    input.setAxis("Throttle", 1);
    input.beginFrame(0.1f);
    EXPECT_EQ(Input::getAxis("Fire"), 0.0f);  // a button is no axis
    EXPECT_EQ(Input::getAxisRaw("Nope"), 0.0f);
    // Buttons and axes are separate sets of names: an axis at full value still does not read as a
    // held button.
    EXPECT_FALSE(Input::getButton("Throttle"));
    EXPECT_FALSE(Input::getButtonDown("Nope"));
    EXPECT_FALSE(Input::getButtonUp("Nope"));
    EXPECT_TRUE(log.lines().empty());
}

// Records what a component sees during update, which shows whether the input frame began before
// components ran. It adds one entry per update, so the sizes also count the updates.
class ReadsInput : public Component {
public:
    void update() override {
        downInUpdate.push_back(Input::getButtonDown("Fire"));
        axisInUpdate.push_back(Input::getAxis("Throttle"));
    }
    std::vector<bool> downInUpdate;
    std::vector<float> axisInUpdate;
};

TEST(NamedInput, TheWorldsInputHookStartsEachFrameWithUnscaledTime) {
    World world;
    InputState input;
    input.attach(world);
    auto* probe = GameObject::create("Probe")->addComponent<ReadsInput>();
    // With scaled time the axis would get a dt of 0 and stay at 0. The expected 0.3 and 0.6 come
    // from 3 * 0.1 per frame of unscaled time.
    Time::setTimeScale(0.0f);  // paused: the controls still respond
    input.tapButton("Fire");
    input.setAxis("Throttle", 1);
    world.frame(0.1);
    world.frame(0.1);
    EXPECT_EQ(probe->downInUpdate, (std::vector<bool>{true, false}));
    // Stops the test here if the count is wrong, because the next lines index into the vector.
    ASSERT_EQ(probe->axisInUpdate.size(), 2u);
    EXPECT_NEAR(probe->axisInUpdate[0], 0.3f, 1e-5f);
    EXPECT_NEAR(probe->axisInUpdate[1], 0.6f, 1e-5f);
}

TEST(NamedInput, TheHookIsHarmlessOnceTheInputStateIsGone) {
    World world;
    {
        // The inner scope destroys the input state while the world lives on, so the frame after it
        // runs the hook with no state to start.
        InputState input;
        input.attach(world);
        input.attach(world);  // attaching again does not start frames twice
        input.setAxis("Throttle", 1);
        // Had the second attach added another hook, this one frame would move the axis by 0.6
        // instead of 0.3.
        world.frame(0.1);
        EXPECT_NEAR(Input::getAxis("Throttle"), 0.3f, 1e-5f);
    }
    world.frame(0.1);
    EXPECT_EQ(InputState::current(), nullptr);
}

TEST(Pointer, EventsTrackThePointerAndReachTheUi) {
    World world;
    UiSystem ui;
    Screen::setSize(Screen::defaultWidth, Screen::defaultHeight);
    GameObject* canvas = GameObject::create("Canvas");
    canvas->addComponent<Canvas>();
    GameObject* g = GameObject::create("Button", &canvas->transform());
    auto* rt = g->addComponent<RectTransform>();
    // Anchors and pivot at zero place the button from the canvas corner, so it covers 0 to 100 on
    // both axes. All three pointer positions below lie inside it, and press and release together
    // make one click.
    rt->anchorMin = rt->anchorMax = rt->pivot = Vector2::zero();
    rt->sizeDelta = {100, 100};
    g->addComponent<Image>();
    int clicks = 0;
    g->addComponent<Button>()->onClick.addListener([&] { ++clicks; });

    InputState input;
    // No frame is started in this test: the held flag, the position and the click must all be
    // there as soon as each event call returns.
    input.pointerDown({50, 50});
    EXPECT_TRUE(Input::pointerHeld());
    input.pointerMove({60, 70});
    EXPECT_EQ(Input::pointerPosition(), Vector2(60, 70));
    input.pointerUp({80, 20});
    EXPECT_FALSE(Input::pointerHeld());
    EXPECT_EQ(Input::pointerPosition(), Vector2(80, 20));
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace pd
