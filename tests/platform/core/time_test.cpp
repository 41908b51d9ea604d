/*
 * Feeds World::frame() chosen frame lengths and checks what Time then reports, so the results do
 * not depend on how fast a test runs. Fixed steps are counted through callbacks on a Stepper
 * component; the clocks are read inside steps, in updates or after a frame. Time is reached
 * through static calls, yet each table row builds its own World and expects the default scale and
 * step again, so building a World has to reset that state.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace pd {
namespace {

using ::testing::ElementsAreArray;

class Stepper : public Component {
public:
    std::function<void()> onFixedUpdate, onUpdate;
    void fixedUpdate() override {
        if (onFixedUpdate) onFixedUpdate();
    }
    void update() override {
        if (onUpdate) onUpdate();
    }
};

// Fixed steps run in each of `frames` frames of `dt` seconds.
std::vector<int> stepsPerFrame(World& world, int& counter, double dt, int frames) {
    std::vector<int> out;
    for (int i = 0; i < frames; ++i) {
        // The callback raises counter during world.frame(), so the difference across the call is
        // that frame's number of steps.
        int before = counter;
        world.frame(dt);
        out.push_back(counter - before);
    }
    return out;
}

TEST(FixedSteps, SixtyFramesASecondRunFiveStepsEverySixFrames) {
    World world;
    int steps = 0;
    GameObject::create("S")->addComponent<Stepper>()->onFixedUpdate = [&] { ++steps; };
    // After one frame 0.0167 s have built up, less than a 0.02 s step, so none runs. Each later
    // frame pays for one step, and the sixth brings the total to 0.1 s, exactly five steps; 60
    // frames make 1 s and 50 steps.
    EXPECT_THAT(stepsPerFrame(world, steps, 1.0 / 60, 6), ElementsAreArray({0, 1, 1, 1, 1, 1}));
    stepsPerFrame(world, steps, 1.0 / 60, 54);
    EXPECT_EQ(steps, 50);
}

// Long frames run at most 1/3 s worth of steps; what a clamped frame still
// owes stays in the accumulator and runs in later frames.
TEST(FixedSteps, CapPerFrameAndBacklogCarriesOver) {
    struct Case {
        float fixedStep;
        double dt;
        int longFrames;
        int cap;
        int totalAfterDrain;  // every step the clamped time pays for, once drained
    };
    // A clamped frame pays for 1/3 s, which is 16 whole steps of 0.02 s and a rest. In the second
    // such frame the rest makes 17 affordable, but the cap holds it at 16; three frames run 48 of
    // the 50 steps and the drain runs 2. As 0.001f is slightly more than a thousandth, 2 s hold
    // 1999 whole steps, not 2000.
    const Case cases[] = {
        {0.02f, 0.5, 3, 16, 50},          // 1 s clamped game time
        {0.02f, 1.0 / 3, 3, 16, 50},      // the clamp itself
        {0.001f, 1.0 / 3, 6, 333, 1999},  // 2 s at a step a shade over a millisecond
        {0.1f, 2.0, 4, 3, 13},            // 4/3 s
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.fixedStep << " dt " << c.dt);
        World world;
        Time::setFixedDeltaTime(c.fixedStep);
        int steps = 0;
        GameObject::create("S")->addComponent<Stepper>()->onFixedUpdate = [&] { ++steps; };
        EXPECT_THAT(stepsPerFrame(world, steps, c.dt, c.longFrames), ElementsAreArray(std::vector<int>(c.longFrames, c.cap)));
        for (int i = 0; i < 100; ++i) {
            int before = steps;
            // A frame of zero length adds no time, so its steps come from the backlog alone. The
            // first frame without a step ends the drain.
            world.frame(0);
            EXPECT_LE(steps - before, c.cap);
            if (steps == before) break;
        }
        EXPECT_EQ(steps, c.totalAfterDrain);
    }
}

TEST(FixedSteps, TimeInsideAStepIsTheFixedClock) {
    World world;
    Stepper* s = GameObject::create("S")->addComponent<Stepper>();
    struct Seen {
        float deltaTime, time, fixedTime;
        bool inStep;
    };
    std::vector<Seen> fixed, updates;
    auto look = [](std::vector<Seen>& into) {
        into.push_back({Time::deltaTime(), Time::time(), Time::fixedTime(), Time::inFixedTimeStep()});
    };
    s->onFixedUpdate = [&] { look(fixed); };
    s->onUpdate = [&] { look(updates); };
    for (int i = 0; i < 3; ++i) world.frame(0.05);

    ASSERT_EQ(fixed.size(), 7u);  // 0.15 s of 0.02 s steps
    for (std::size_t i = 0; i < fixed.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(fixed[i].inStep);
        EXPECT_FLOAT_EQ(fixed[i].deltaTime, 0.02f);
        // A step sees the clock at the end of its own interval, so the first one reads 0.02, not
        // 0.
        EXPECT_FLOAT_EQ(fixed[i].time, 0.02f * static_cast<float>(i + 1));
        EXPECT_EQ(fixed[i].time, fixed[i].fixedTime);
    }
    ASSERT_EQ(updates.size(), 3u);
    for (std::size_t i = 0; i < updates.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(updates[i].inStep);
        EXPECT_FLOAT_EQ(updates[i].deltaTime, 0.05f);
        EXPECT_FLOAT_EQ(updates[i].time, 0.05f * static_cast<float>(i + 1));
        // The first frame of 0.05 s runs two steps, leaving the fixed clock at 0.04 while time()
        // reads 0.05.
        EXPECT_LE(updates[i].fixedTime, updates[i].time);
    }
}

TEST(Clock, DeltaTimeIsClampedRealTimeTimesScale) {
    struct Case {
        double real;
        float scale;
        float deltaTime;
    };
    // Clamping comes before scaling: 0.5 s becomes 1/3 s, and times 3 that gives 1 s. The unscaled
    // clocks skip the clamp and keep the full 0.5 s.
    const Case cases[] = {
        {1.0 / 60, 1, 1.0f / 60}, {1.0 / 60, 0.5f, 1.0f / 120}, {0.1, 2, 0.2f},
        {0.5, 1, 1.0f / 3},       {0.5, 3, 1.0f},               {0.1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "real " << c.real << " scale " << c.scale);
        World world;
        Time::setTimeScale(c.scale);
        world.frame(c.real);
        world.frame(c.real);
        EXPECT_FLOAT_EQ(Time::deltaTime(), c.deltaTime);
        EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), static_cast<float>(c.real));
        EXPECT_FLOAT_EQ(Time::time(), 2 * c.deltaTime);
        EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), static_cast<float>(2 * c.real));
        EXPECT_FLOAT_EQ(Time::smoothDeltaTime(), c.deltaTime) << "steady frames smooth to themselves";
        EXPECT_EQ(Time::frameCount(), 2);
    }
}

TEST(Clock, SmoothDeltaTimeFollowsAChangeGradually) {
    World world;
    world.frame(0.01);
    world.frame(0.03);
    const float smooth = Time::smoothDeltaTime();
    EXPECT_GT(smooth, 0.01f);
    EXPECT_LT(smooth, 0.03f);
    for (int i = 0; i < 200; ++i) world.frame(0.03);
    EXPECT_NEAR(Time::smoothDeltaTime(), 0.03f, 1e-6f);
}

TEST(Clock, BadFrameTimeCountsAsZero) {
    World world;
    // A NaN would spoil each sum it enters, so it has to be caught before it reaches the clocks.
    // Both bad frames still count as frames.
    world.frame(std::numeric_limits<double>::quiet_NaN());
    world.frame(-1);
    EXPECT_EQ(Time::time(), 0);
    EXPECT_EQ(Time::realtimeSinceStartup(), 0);
    EXPECT_EQ(Time::frameCount(), 2);
}

TEST(Clock, TimeScaleAndFixedStepRejectOutOfRangeValues) {
    struct Case {
        float value;
        bool accepted;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case scales[] = {{0, true}, {1e-7f, true}, {2.5f, true}, {100, true},
                           {-0.5f, false}, {100.5f, false}, {nan, false}, {inf, false}};
    // Unlike the scale, a step of 0 is refused: steps of no length would never use up the time
    // owed.
    const Case steps[] = {{0.0001f, true}, {0.005f, true}, {1, true},      {0, false},
                          {-0.02f, false}, {1.5f, false},  {nan, false}, {inf, false}};
    for (const Case& c : scales) {
        SCOPED_TRACE(testing::Message() << "time scale " << c.value);
        World world;
        LogCapture log;
        Time::setTimeScale(c.value);
        EXPECT_EQ(Time::timeScale(), c.accepted ? c.value : 1.0f);
        EXPECT_EQ(log.lines().size(), c.accepted ? 0u : 1u);
    }
    for (const Case& c : steps) {
        SCOPED_TRACE(testing::Message() << "fixed step " << c.value);
        World world;
        LogCapture log;
        Time::setFixedDeltaTime(c.value);
        EXPECT_EQ(Time::fixedDeltaTime(), c.accepted ? c.value : Time::defaultFixedDeltaTime);
        EXPECT_EQ(log.lines().size(), c.accepted ? 0u : 1u);
    }
}

}  // namespace
}  // namespace pd
