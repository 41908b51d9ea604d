/*
 * Steps a WaypointFollower through frames of 0.1 s and checks its position, its heading and the
 * exact frames in which arrivals are raised. Follow builds the path in code and its listeners log
 * arrivals into shared vectors that the tests compare with hand-computed frame numbers. Patrol
 * loads the same component from scene text, so events and buttons reach it through operation
 * names, and PathProbe journals what was called. Settings are made before the first frame, because
 * the follower begins to move in frame 1.
 */
#include "platform/paths/waypoint_follower.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"
#include "platform/ui/button.h"

namespace pd {
namespace {

// What the scene files' events call: a journal of its operations.
class PathProbe : public Component {
public:
    // In call order, with arguments spelled out, so one comparison checks both the order and the
    // number of calls.
    std::vector<std::string> calls;
    void ping() { calls.push_back("ping"); }
    void take(int v) { calls.push_back("take " + std::to_string(v)); }
    // The scene text finds these operations by the strings given here, so renaming one breaks the
    // bindings in kPatrolScene.
    static void describe(TypeBuilder<PathProbe>& t) { t.op("Ping", &PathProbe::ping).op("Take", &PathProbe::take); }
};
PD_COMPONENT(PathProbe)

::testing::AssertionResult near(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    // Straight-line distance, not a per-axis check; the failure text prints both points.
    if (Vector3::Distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Frames are 0.1 s, so a follower at speed s covers s / 10 m per frame.
class Follow : public ::testing::Test {
protected:
    // Objects are created without naming a world, so they join the current one; the loop test
    // relies on this when it makes its own World. The follower is left at the origin, which is
    // where the distances in the tests are measured from.
    WaypointFollower* makeFollower(const std::vector<Vector3>& points, float speed) {
        GameObject* g = GameObject::create("Guard");
        auto* f = g->addComponent<WaypointFollower>();
        f->speed = speed;
        for (std::size_t i = 0; i < points.size(); ++i) {
            GameObject* w = GameObject::create("W" + std::to_string(i));
            w->transform().setPosition(points[i]);
            f->waypoints.emplace_back(w);
        }
        // The listeners capture the fixture, so it has to outlive the follower's last frame. Frame
        // numbers count from 1 for the first frame run.
        f->onWaypointReached.addListener([this](int i) { reached.push_back({Time::frameCount(), i}); });
        f->onPathCompleted.addListener([this] { completedAt.push_back(Time::frameCount()); });
        return f;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(0.1);
    }

    World world;
    std::vector<std::pair<int, int>> reached;  // (frame, index)
    std::vector<int> completedAt;
};

using Reached = std::vector<std::pair<int, int>>;

// The path is 1 m to W0, 1 m to W1, 1 m up to W2; 0.3 m per frame.
const std::vector<Vector3> kCorner{{0, 0, 1}, {1, 0, 1}, {1, 1, 1}};

TEST_F(Follow, KeepsItsSpeedAlongThePathAndThroughCorners) {
    WaypointFollower* f = makeFollower(kCorner, 3.0f);
    const struct {
        int frame;
        Vector3 position;
    } checks[] = {
        {1, {0, 0, 0.3f}}, {3, {0, 0, 0.9f}}, {4, {0.2f, 0, 1}},  // 0.1 m to the corner, 0.2 m past it
        {7, {1, 0.1f, 1}}, {10, {1, 1, 1}},  {15, {1, 1, 1}},     // the end holds
    };
    for (const auto& c : checks) {
        // Frame numbers in the table are absolute, so this runs just the frames still missing. The
        // rows must therefore be in rising order.
        frames(c.frame - Time::frameCount());
        EXPECT_TRUE(near(f->transform().position(), c.position)) << "frame " << c.frame;
    }
    EXPECT_TRUE(f->isFinished());
}

TEST_F(Follow, RaisesEachArrivalOnceInTheFrameItHappens) {
    makeFollower(kCorner, 3.0f);
    frames(20);
    // At 0.3 m per frame, 1 m is passed in frame 4 (1.2 m), 2 m in frame 7 (2.1 m) and 3 m is met
    // in frame 10. The path completes in the same frame as its last arrival, and the ten frames
    // after it would expose a repeat.
    EXPECT_EQ(reached, (Reached{{4, 0}, {7, 1}, {10, 2}}));
    EXPECT_EQ(completedAt, (std::vector<int>{10}));
}

TEST_F(Follow, FacesTheWayItGoesYawAndPitch) {
    // At 0.5 m per frame the first leg ends in frame 4 and the 2.83 m climb at 4.83 m, during
    // frame 10. Frames 1, 6 and 12 thus fall inside the three legs, with the turn into each
    // already done.
    WaypointFollower* f = makeFollower({{0, 0, 2}, {2, 2, 2}, {2, 2, 0}}, 5.0f);
    const struct {
        int frame;
        Vector3 forward;
    } checks[] = {
        {1, {0, 0, 1}},
        {6, Vector3(1, 1, 0).normalized()},  // climbing to the right
        {12, {0, 0, -1}},
    };
    for (const auto& c : checks) {
        frames(c.frame - Time::frameCount());
        EXPECT_TRUE(near(f->transform().forward(), c.forward, 1e-3f)) << "frame " << c.frame;
    }
}

TEST_F(Follow, TurnsAtRotationSpeed) {
    // The waypoint is 50 m away along +X, so its direction stays the same throughout. The follower
    // starts facing +Z, 90 degrees off, and 90 degrees per second removes 9 per frame: 81, 72, 63.
    WaypointFollower* f = makeFollower({{50, 0, 0}}, 1.0f);
    f->rotationSpeed = 90.0f;
    const Quaternion facingTheWaypoint = Quaternion::LookRotation(Vector3::right());
    for (float expected : {81.0f, 72.0f, 63.0f}) {
        frames(1);
        EXPECT_NEAR(Quaternion::Angle(f->transform().rotation(), facingTheWaypoint), expected, 0.05f);
    }
    // Seven more turns of 9 degrees use up the remaining 63, without overshooting.
    frames(7);
    EXPECT_NEAR(Quaternion::Angle(f->transform().rotation(), facingTheWaypoint), 0.0f, 0.1f);
}

TEST_F(Follow, LoopWrapsToTheFirstWaypointAndOtherwiseStops) {
    for (const bool loop : {true, false}) {
        SCOPED_TRACE(loop ? "loop" : "no loop");
        // A fresh world for each pass restarts the frame count, so both passes can expect arrivals
        // from frame 1. The journals belong to the fixture and have to be emptied by hand.
        World local;
        reached.clear();
        completedAt.clear();
        // 1 m per frame: W0 and W1 are one frame apart.
        WaypointFollower* f = makeFollower({{0, 0, 1}, {0, 0, 2}}, 10.0f);
        f->loop = loop;
        local.frame(0.1);
        local.frame(0.1);
        local.frame(0.1);
        local.frame(0.1);
        if (loop) {
            // From W1 the way back to W0 is also 1 m, so the wrap costs one frame and completion
            // is raised at the end of each lap.
            EXPECT_EQ(reached, (Reached{{1, 0}, {2, 1}, {3, 0}, {4, 1}}));
            EXPECT_EQ(completedAt, (std::vector<int>{2, 4}));
            // The fifth frame goes back to W0 again, which makes W1 the next target.
            local.frame(0.1);
            EXPECT_TRUE(near(f->transform().position(), {0, 0, 1}));
            EXPECT_EQ(f->currentIndex(), 1);
        } else {
            EXPECT_EQ(reached, (Reached{{1, 0}, {2, 1}}));
            EXPECT_EQ(completedAt, (std::vector<int>{2}));
            EXPECT_TRUE(near(f->transform().position(), {0, 0, 2}));
            EXPECT_TRUE(f->isFinished());
        }
    }
}

TEST_F(Follow, RestartFollowsTheFinishedPathAgainFromWhereItIs) {
    WaypointFollower* f = makeFollower({{0, 0, 1}, {0, 0, 2}}, 10.0f);
    // The path ends in frame 2; the third frame passes at rest on W1.
    frames(3);
    ASSERT_TRUE(f->isFinished());
    f->restart();
    frames(1);
    // Restarting does not jump to the start: the follower walks the 1 m back from W1 and arrives
    // at W0 in frame 4.
    EXPECT_TRUE(near(f->transform().position(), {0, 0, 1}));
    EXPECT_EQ(reached.back(), (std::pair<int, int>{4, 0}));
    EXPECT_FALSE(f->isFinished());
}

TEST_F(Follow, PauseHoldsItUntilResumed) {
    WaypointFollower* f = makeFollower(kCorner, 3.0f);
    frames(2);
    f->pause();
    frames(500);  // 50 s: a pause has no time limit
    EXPECT_TRUE(f->isPaused());
    EXPECT_TRUE(near(f->transform().position(), {0, 0, 0.6f}));
    EXPECT_TRUE(reached.empty());
    f->resume();
    // Movement picks up from 0.6 m with no catching up: 0.9 m in frame 503, then 1.2 m in frame
    // 504, which is past W0 by 0.2 m.
    frames(2);
    EXPECT_TRUE(near(f->transform().position(), {0.2f, 0, 1}));
    EXPECT_EQ(reached, (Reached{{504, 0}}));
}

TEST_F(Follow, PlayOnStartOffWaitsForResume) {
    WaypointFollower* f = makeFollower(kCorner, 3.0f);
    // Set after the component is added but before any frame runs, which is early enough to take
    // effect.
    f->playOnStart = false;
    frames(5);
    EXPECT_TRUE(f->isPaused());
    EXPECT_EQ(f->transform().position(), Vector3::zero());
    f->resume();
    frames(1);
    EXPECT_TRUE(near(f->transform().position(), {0, 0, 0.3f}));
}

TEST_F(Follow, TinyTimeScaleHoldsItStill) {
    WaypointFollower* f = makeFollower(kCorner, 3.0f);
    frames(2);
    // Scaled, a frame moves it 3 * 0.1 * 1e-7 = 3e-8 m, so even 1000 frames add about 3e-5 m,
    // inside the tolerance.
    Time::setTimeScale(1e-7f);
    frames(1000);
    // Float rounding may add a few ULPs over 100 s; a step at full speed would be 0.3 m.
    EXPECT_TRUE(near(f->transform().position(), {0, 0, 0.6f}, 1e-4f));
    EXPECT_TRUE(reached.empty());
}

TEST_F(Follow, ADestroyedWaypointIsSkippedWithOneErrorLine) {
    LogCapture log;
    WaypointFollower* f = makeFollower(kCorner, 10.0f);
    f->loop = true;
    // The entry stays in the list, so W2 keeps index 2. With the loop on, the gap is met again on
    // each lap, which is what puts the single error line to the test.
    destroy(f->waypoints[1].get());
    frames(12);  // several laps
    int errors = 0;
    for (const LogLine& l : log.lines()) errors += l.level == LogLevel::Error;
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(log.contains("WaypointFollower on 'Guard': waypoint 1 is missing; skipping it"));
    ASSERT_FALSE(reached.empty());
    for (const auto& [frame, index] : reached) EXPECT_NE(index, 1) << "frame " << frame;
    // Completions go on being raised, so the missing waypoint has not stalled the loop.
    EXPECT_GE(completedAt.size(), 2u);
}

TEST_F(Follow, MoveToHeadsForThatWaypointAndRejectsOthers) {
    WaypointFollower* f = makeFollower(kCorner, 3.0f);
    frames(1);
    // Just below the range, just past its end, and far outside. Each gets its own capture, so one
    // line means one message per call, and the current target must survive.
    for (const int bad : {-1, 3, 1000}) {
        LogCapture log;
        f->moveTo(bad);
        EXPECT_EQ(log.lines().size(), 1u) << bad;
        EXPECT_TRUE(log.contains("WaypointFollower on 'Guard': no waypoint " + std::to_string(bad) +
                                 " (the path has 3)"))
            << bad;
        EXPECT_EQ(f->currentIndex(), 0) << bad;
    }
    frames(1);
    EXPECT_TRUE(near(f->transform().position(), {0, 0, 0.6f}));

    // A valid index takes effect at once, before the next frame, and leads straight to W2 from
    // mid-leg without passing W0 or W1.
    f->moveTo(2);
    EXPECT_EQ(f->currentIndex(), 2);
    frames(1);
    const Vector3 start{0, 0, 0.6f};
    const Vector3 expected = start + (Vector3(1, 1, 1) - start).normalized() * 0.3f;
    EXPECT_TRUE(near(f->transform().position(), expected));
}

// Bindings as a scene file writes them: per-waypoint events calling a
// component's operations, and buttons that pause and resume the follower.
constexpr const char* kPatrolScene = R"({"objects": [
    {"name": "Door", "components": [{"type": "PathProbe"}]},
    {"name": "W0", "transform": {"position": [0, 0, 1]}},
    {"name": "W1", "transform": {"position": [0, 0, 2]}},
    {"name": "Guard", "components": [{"type": "WaypointFollower", "fields": {
        "waypoints": ["W0", "W1"], "speed": 5,
        "waypointEvents": [
            {"index": 1, "event": [{"target": "Door", "component": "PathProbe", "op": "Take", "arg": 1}]},
            {"index": 0, "event": [{"target": "Door", "component": "PathProbe", "op": "Ping"}]},
            {"index": 1, "event": [{"target": "Door", "component": "PathProbe", "op": "Take", "arg": 2}]},
            {"index": 5, "event": [{"target": "Door", "component": "PathProbe", "op": "Take", "arg": 5}]}],
        "onPathCompleted": [{"target": "Door", "component": "PathProbe", "op": "Take", "arg": 99}]}}]},
    {"name": "PauseButton", "components": [{"type": "Button", "fields": {
        "onClick": [{"target": "Guard", "component": "WaypointFollower", "op": "Pause"}]}}]},
    {"name": "ResumeButton", "components": [{"type": "Button", "fields": {
        "onClick": [{"target": "Guard", "component": "WaypointFollower", "op": "Resume"}]}}]}]})";

// Both pointers refer to objects held by the world and are valid once SetUp has loaded the scene.
class Patrol : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<std::string> errors;
        // The first error is read just when loading fails, so the list may be empty on success.
        ASSERT_TRUE(library.loadText(world.activeScene(), kPatrolScene, "data/scenes/Patrol.json", errors))
            << errors.front();
        probe = world.findByPath("Door")->getComponent<PathProbe>();
        guard = world.findByPath("Guard");
    }
    // The path has to name an object with a Button; nothing is checked here.
    Button* button(const char* path) { return world.findByPath(path)->getComponent<Button>(); }

    World world;
    SceneLibrary library{PD_TEST_DIR};
    PathProbe* probe = nullptr;
    GameObject* guard = nullptr;
};

TEST_F(Patrol, WaypointEventsCallTheirTargetsOncePerArrival) {
    LogCapture log;
    world.frame(0.1);
    world.frame(0.1);  // 1 m at 0.5 m per frame
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"ping"}));
    world.frame(0.1);
    world.frame(0.1);
    // Both entries for waypoint 1 run, in file order, followed by the completion event. The entry
    // for waypoint 0 stands between them in the file, yet ran first because entries are matched by
    // index.
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"ping", "take 1", "take 2", "take 99"}));
    for (int i = 0; i < 10; ++i) world.frame(0.1);
    EXPECT_EQ(probe->calls.size(), 4u);
    // The event for a waypoint the path does not have is reported once and never runs.
    EXPECT_EQ(log.count("WaypointFollower on 'Guard': an event for waypoint 5, but the path has 2; it never runs"), 1);
}

TEST_F(Patrol, ButtonsPauseAndResumeThroughTheBoundOperations) {
    world.frame(0.1);
    button("PauseButton")->click();
    for (int i = 0; i < 300; ++i) world.frame(0.1);
    // The click takes hold before the next frame, so the guard stays at the 0.5 m it covered in
    // the first one.
    EXPECT_TRUE(near(guard->transform().position(), {0, 0, 0.5f}));
    button("ResumeButton")->click();
    world.frame(0.1);
    EXPECT_TRUE(near(guard->transform().position(), {0, 0, 1}));
    EXPECT_EQ(probe->calls, (std::vector<std::string>{"ping"}));
}

}  // namespace
}  // namespace pd
