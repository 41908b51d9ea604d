/*
 * Runs animators frame by frame through small controllers built in memory and checks which state
 * they reach, how far its clip has played, which events fired and what was logged. The helpers
 * assemble states and transitions and wrap them in a shared controller. Setting that controller
 * starts its first state, parameters are then set by name, and stepping the world advances the
 * clip and lets transitions fire. Parameters have to be set after the controller, since the
 * controller declares them. Event receivers sit on the animator's own object and are found by
 * operation name. The last two tests load a controller by name and feed JSON to the parser.
 */
#include "platform/anim/animator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace pd {
namespace {

// Receives animation events and writes down what it got.
class EventLog : public Component {
public:
    // Entries stay in the order the events arrived, with the argument written into the text, so
    // one comparison checks order, operation and value together. A float is written by
    // std::to_string with six decimals, so 2 becomes "Amount 2.000000".
    std::vector<std::string> calls;
    void footstep() { calls.push_back("Footstep"); }
    void say(const std::string& s) { calls.push_back("Say " + s); }
    void amount(float f) { calls.push_back("Amount " + std::to_string(f)); }
    // The strings given here are the names that animation events use. They are capitalised while
    // the methods are not, so an event has to say "Footstep", not "footstep".
    static void describe(TypeBuilder<EventLog>& t) {
        t.op("Footstep", &EventLog::footstep).op("Say", &EventLog::say).op("Amount", &EventLog::amount);
    }
};

// Has a Footstep operation too, to see which receiver is picked.
class OtherReceiver : public Component {
public:
    // Counts the footsteps that land here, which shows that this component and not EventLog was
    // chosen.
    int steps = 0;
    void footstep() { ++steps; }
    static void describe(TypeBuilder<OtherReceiver>& t) { t.op("Footstep", &OtherReceiver::footstep); }
};

PD_COMPONENT(EventLog)
PD_COMPONENT(OtherReceiver)

AnimatorState state(std::string name, float length = 1.0f, bool loop = false) {
    // The clip is "idle" for each state because these tests look at state logic, not at poses.
    // With the default length of 1 second, normalizedTime equals the seconds played.
    AnimatorState s;
    s.name = std::move(name);
    s.clip = "idle";
    s.length = length;
    s.loop = loop;
    return s;
}

// Without conditions or a duration the result is an unconditional, instant switch. Tests that need
// an exit time set it on the returned value. The name "any" as from makes the transition leave
// from whatever state is current.
AnimatorTransition transition(std::string from, std::string to, std::vector<AnimatorCondition> conditions = {},
                              float duration = 0.0f) {
    AnimatorTransition t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.conditions = std::move(conditions);
    t.duration = duration;
    return t;
}

// Takes the controller by value and moves it into a const object, so animators that share it can't
// change each other's rules. A name is filled in only where the test gave none.
std::shared_ptr<const AnimatorController> share(AnimatorController c) {
    if (c.name.empty()) c.name = "test";
    return std::make_shared<const AnimatorController>(std::move(c));
}

// The world is declared first because members are built in declaration order: it exists before the
// soldier is created and is destroyed after the pointers to its objects are gone.
class AnimatorTest : public ::testing::Test {
protected:
    World world;
    GameObject* soldier = GameObject::create("Soldier");
    Animator* animator = soldier->addComponent<Animator>();

    // The default step of 0.125 s is exact in binary, so sums land exactly on times such as 0.25,
    // 0.5 and 1.0. A step like 0.1 would make the tests that hit a boundary on a given frame
    // depend on rounding.
    void frames(int n, double dt = 0.125) {
        for (int i = 0; i < n; ++i) world.frame(dt);
    }
};

TEST_F(AnimatorTest, DampedFloatMovesByTheFractionOfEachStep) {
    AnimatorController c;
    c.parameters = {{"Speed", AnimatorParameterType::Float, 0.0f}};
    c.states = {state("Idle")};
    animator->setController(share(c));

    // The rows cover one call, repeated calls and both zero inputs. With dt 0 and some damping
    // nothing moves, however often it is called. With both at 0 the fraction would be 0 / 0, and
    // the value is expected to jump to the target instead of becoming NaN.
    struct Case {
        float dampTime, dt;
        int calls;
        float expected;  // starting from 0 towards 8
    };
    // Each call keeps dampTime / (dampTime + dt) of the distance left.
    const Case cases[] = {
        {0.1f, 0.1f, 1, 8.0f * 0.5f},
        {0.1f, 0.1f, 2, 8.0f * 0.75f},
        {0.3f, 0.1f, 3, 8.0f * (1.0f - 0.75f * 0.75f * 0.75f)},
        {0.0f, 0.1f, 1, 8.0f},
        {0.5f, 0.0f, 4, 0.0f},
        {0.0f, 0.0f, 1, 8.0f},
    };
    // The two-argument setFloat puts the value back to 0 without damping, so rows don't build on
    // each other. In the third row 0.3 / (0.3 + 0.1) = 0.75 of the gap is left after each call, so
    // three calls leave 8 * 0.421875 = 3.375 and the value reaches 4.625.
    for (const auto& k : cases) {
        animator->setFloat("Speed", 0.0f);
        for (int i = 0; i < k.calls; ++i) animator->setFloat("Speed", 8.0f, k.dampTime, k.dt);
        EXPECT_NEAR(animator->getFloat("Speed"), k.expected, 1e-5f)
            << "damp " << k.dampTime << " dt " << k.dt << " calls " << k.calls;
    }
}

TEST_F(AnimatorTest, TransitionsFireOnlyWhenTheirConditionHolds) {
    using T = AnimatorParameterType;
    using M = ConditionMode;
    // A row is one parameter type with one condition mode, a setter to run before the step, and
    // whether A should give way to B. The rows at the threshold itself pin Greater and Less as
    // strict comparisons.
    struct Case {
        const char* label;
        T type;
        M mode;
        float threshold;
        std::function<void(Animator&)> set;
        bool fires;
    };
    const Case cases[] = {
        {"bool true, set", T::Bool, M::True, 0, [](Animator& a) { a.setBool("P", true); }, true},
        {"bool true, unset", T::Bool, M::True, 0, [](Animator&) {}, false},
        {"bool false, unset", T::Bool, M::False, 0, [](Animator&) {}, true},
        {"bool false, set", T::Bool, M::False, 0, [](Animator& a) { a.setBool("P", true); }, false},
        {"float greater, above", T::Float, M::Greater, 0.5f, [](Animator& a) { a.setFloat("P", 0.6f); }, true},
        {"float greater, equal", T::Float, M::Greater, 0.5f, [](Animator& a) { a.setFloat("P", 0.5f); }, false},
        {"float less, below", T::Float, M::Less, 0.5f, [](Animator& a) { a.setFloat("P", 0.4f); }, true},
        {"float less, equal", T::Float, M::Less, 0.5f, [](Animator& a) { a.setFloat("P", 0.5f); }, false},
        {"int equals, same", T::Int, M::Equals, 3, [](Animator& a) { a.setInteger("P", 3); }, true},
        {"int equals, other", T::Int, M::Equals, 3, [](Animator& a) { a.setInteger("P", 2); }, false},
        {"int greater, above", T::Int, M::Greater, 3, [](Animator& a) { a.setInteger("P", 4); }, true},
        {"int greater, equal", T::Int, M::Greater, 3, [](Animator& a) { a.setInteger("P", 3); }, false},
        {"int less, below", T::Int, M::Less, 3, [](Animator& a) { a.setInteger("P", 2); }, true},
        {"int not equal, same", T::Int, M::NotEqual, 3, [](Animator& a) { a.setInteger("P", 3); }, false},
        {"trigger, set", T::Trigger, M::True, 0, [](Animator& a) { a.setTrigger("P"); }, true},
        {"trigger, reset", T::Trigger, M::True, 0,
         [](Animator& a) {
             a.setTrigger("P");
             a.resetTrigger("P");
         },
         false},
    };
    // A new controller for each row brings P back to 0 and the state back to A, so nothing set by
    // an earlier row carries over. The setter runs after setController because P is declared by
    // that controller. The transition has no fade, so one frame is enough to see B.
    for (const auto& k : cases) {
        AnimatorController c;
        c.parameters = {{"P", k.type, 0.0f}};
        c.states = {state("A"), state("B")};
        c.transitions = {transition("A", "B", {{"P", k.mode, k.threshold}})};
        animator->setController(share(c));
        k.set(*animator);
        world.frame(0.125);
        EXPECT_EQ(animator->currentStateName(), k.fires ? "B" : "A") << k.label;
    }
}

TEST_F(AnimatorTest, AnimatorsSharingAControllerKeepTheirOwnStateAndEachControllerItsOwnRules) {
    AnimatorController c;
    c.parameters = {{"Go", AnimatorParameterType::Bool, 0.0f}};
    c.states = {state("A"), state("B")};
    c.transitions = {transition("A", "B", {{"Go", ConditionMode::True, 0}})};
    // Both animators hold the same controller object, but parameter values and the current state
    // belong to the animator: setting Go on one must leave the other in A.
    const auto shared = share(c);
    Animator* other = GameObject::create("Other")->addComponent<Animator>();
    animator->setController(shared);
    other->setController(shared);
    other->setBool("Go", true);
    frames(1);
    EXPECT_EQ(animator->currentStateName(), "A");
    EXPECT_EQ(other->currentStateName(), "B");

    // Made and dropped one after another (so that one may reuse another's
    // memory), each controller still runs its own transitions.
    animator->setController(nullptr);
    other->setController(nullptr);
    // The temporary from share is held by the animator alone, so setting null at the end of a
    // round frees it. The target changes with i % 3, so rules remembered from the previous
    // controller would show: round 1 must reach S1, and stale rules from round 0 would lead to S0.
    for (int i = 0; i < 6; ++i) {
        AnimatorController k;
        k.parameters = {{"Go", AnimatorParameterType::Bool, 0.0f}};
        k.states = {state("Start"), state("S0"), state("S1"), state("S2")};
        const std::string to = "S" + std::to_string(i % 3);
        k.transitions = {transition("Start", to, {{"Go", ConditionMode::True, 0}})};
        animator->setController(share(k));
        animator->setBool("Go", true);
        frames(1);
        EXPECT_EQ(animator->currentStateName(), to) << "controller " << i;
        animator->setController(nullptr);
    }
}

// Go alone can't fire A -> B, because Ready is still false, and it must survive those three frames
// unused. Once Ready is set, the transition fires and clears Go but not Spare, which none of its
// conditions name. The last three frames confirm that B -> A finds no trigger left.
TEST_F(AnimatorTest, ATriggerIsConsumedByTheTransitionItFires) {
    AnimatorController c;
    c.parameters = {{"Go", AnimatorParameterType::Trigger, 0.0f},
                    {"Ready", AnimatorParameterType::Bool, 0.0f},
                    {"Spare", AnimatorParameterType::Trigger, 0.0f}};
    c.states = {state("A"), state("B")};
    // Both ways on the same trigger: a trigger left set would bounce back at once.
    c.transitions = {transition("A", "B", {{"Go"}, {"Ready"}}), transition("B", "A", {{"Go"}})};
    animator->setController(share(c));

    animator->setTrigger("Go");
    animator->setTrigger("Spare");
    frames(3);
    EXPECT_EQ(animator->currentStateName(), "A") << "all conditions must hold";
    EXPECT_TRUE(animator->getBool("Go")) << "a trigger waits for a transition that can fire";

    animator->setBool("Ready", true);
    frames(1);
    EXPECT_EQ(animator->currentStateName(), "B");
    EXPECT_FALSE(animator->getBool("Go"));
    EXPECT_TRUE(animator->getBool("Spare")) << "only the triggers the transition tests are used up";
    frames(3);
    EXPECT_EQ(animator->currentStateName(), "B");
}

// Shoot lasts 0.5 s, so three steps of 0.125 s reach 0.75 and the fourth reaches the exit time of
// 1.0. That frame already names Idle as the current state while the 0.25 s fade is still running.
TEST_F(AnimatorTest, ExitTimeWaitsForTheClipAndCrossFadesTakeTheirDuration) {
    AnimatorController c;
    c.parameters = {{"Fire", AnimatorParameterType::Trigger, 0.0f}};
    c.states = {state("Shoot", 0.5f), state("Idle", 1.0f, true)};
    auto back = transition("Shoot", "Idle", {}, 0.25f);
    back.hasExitTime = true;
    back.exitTime = 1.0f;
    c.transitions = {back, transition("Idle", "Shoot", {{"Fire"}})};
    animator->setController(share(c));

    frames(3);
    EXPECT_EQ(animator->currentStateName(), "Shoot");
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.75f);
    frames(1);
    EXPECT_EQ(animator->currentStateName(), "Idle");
    EXPECT_TRUE(animator->isInTransition());
    // The trigger is set during the fade and has to wait. The first step brings the fade to 0.125
    // of 0.25 s. The second completes it, and in that same frame the waiting trigger fires the
    // instant switch back to Shoot.
    animator->setTrigger("Fire");
    frames(1);
    EXPECT_EQ(animator->currentStateName(), "Idle") << "the fade runs to its end first";
    frames(1);
    EXPECT_FALSE(animator->isInTransition());
    EXPECT_EQ(animator->currentStateName(), "Shoot");
}

TEST_F(AnimatorTest, AnyStateTransitionsRestartTheCurrentStateOnlyForTriggers) {
    AnimatorController c;
    c.parameters = {{"Dead", AnimatorParameterType::Bool, 0.0f}, {"Hit", AnimatorParameterType::Trigger, 0.0f}};
    c.states = {state("Idle", 1.0f, true), state("Hit", 1.0f), state("Die", 1.0f)};
    c.transitions = {transition("any", "Die", {{"Dead"}}), transition("any", "Hit", {{"Hit"}})};
    animator->setController(share(c));

    // The first frame enters Hit at time 0 and the next two play 0.25 s. Setting the trigger again
    // makes the any transition target the state that is already current, which starts it over at
    // 0.
    animator->setTrigger("Hit");
    frames(3);
    EXPECT_EQ(animator->currentStateName(), "Hit");
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.25f);
    animator->setTrigger("Hit");
    frames(1);
    EXPECT_EQ(animator->currentStateName(), "Hit");
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.0f) << "hit again: the state starts over";

    // Dead stays true, so its condition holds on each of the five frames. The first frame enters
    // Die and the other four play 4 * 0.125 = 0.5 s. If the held bool restarted the state, the
    // time would stay at 0.
    animator->setBool("Dead", true);
    frames(5);
    EXPECT_EQ(animator->currentStateName(), "Die");
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f) << "a held bool does not restart the state";
}

TEST_F(AnimatorTest, ClipEventsFireOncePerPassOfThePlayhead) {
    struct Case {
        const char* label;
        bool loop;
        float eventTime;
        float timeScale;
        double frameDt;
        int frames;
        int expected;
    };
    // The clip is 1 s long, so the expected count is the number of times the playhead meets the
    // event. One step of 1/3 s at time scale 10 covers about 3.33 s and meets 0.25, 1.25, 2.25 and
    // 3.25: four calls from a single frame. An event at 0 over 2 s fires at 0, 1 and 2, so both
    // the start and the final loop point count.
    const Case cases[] = {
        {"loop, one clip's worth", true, 0.25f, 1, 0.125, 8, 1},
        {"loop, two clips", true, 0.25f, 1, 0.125, 16, 2},
        {"loop, steps landing on the event", true, 0.25f, 1, 0.25, 8, 2},
        {"loop, one step over three loops", true, 0.25f, 10, 1.0 / 3.0, 1, 4},
        {"loop, event at the start", true, 0.0f, 1, 0.125, 16, 3},
        {"once, played past the end", false, 0.25f, 1, 0.125, 24, 1},
        {"once, one long step", false, 0.25f, 10, 1.0 / 3.0, 1, 1},
        {"once, event at the very end", false, 1.0f, 1, 0.125, 16, 1},
    };
    auto* log = soldier->addComponent<EventLog>();
    // Setting a new controller starts the clip from 0 for each row. The log is cleared after that
    // and before the first frame, so the event at time 0 has to fire during the frames to be
    // counted.
    for (const auto& k : cases) {
        AnimatorController c;
        auto s = state("Move", 1.0f, k.loop);
        s.events = {{k.eventTime, "Footstep", {}}};
        c.states = {s};
        animator->setController(share(c));
        log->calls.clear();
        Time::setTimeScale(k.timeScale);
        frames(k.frames, k.frameDt);
        EXPECT_EQ(static_cast<int>(log->calls.size()), k.expected) << k.label;
    }
}

TEST_F(AnimatorTest, EventsPassTheirArgumentToTheFirstComponentWithTheOperation) {
    // The order of these two calls matters: OtherReceiver is added first, so it takes Footstep,
    // and EventLog must not get it as well.
    soldier->addComponent<OtherReceiver>();
    auto* log = soldier->addComponent<EventLog>();
    auto* other = soldier->getComponent<OtherReceiver>();
    AnimatorController c;
    auto s = state("Talk", 1.0f);
    // The times rise from 0.1 to 0.3 s, and four frames play 0.5 s, enough to pass all three.
    // Amount is given the whole number 2 and its operation takes a float, so the number must be
    // converted, not refused.
    s.events = {{0.1f, "Footstep", {}}, {0.2f, "Say", {std::string("contact")}}, {0.3f, "Amount", {2}}};
    c.states = {s};
    animator->setController(share(c));
    frames(4);
    EXPECT_EQ(other->steps, 1);
    EXPECT_EQ(log->calls, (std::vector<std::string>{"Say contact", "Amount " + std::to_string(2.0f)}));
}

TEST_F(AnimatorTest, EventProblemsAreReportedOncePerOperation) {
    soldier->addComponent<EventLog>();
    AnimatorController c;
    auto s = state("Loop", 0.5f, true);
    // The two events fail in different ways: no component has a Reload operation, while Say exists
    // but takes a string and is given a float. Twelve frames play 1.5 s, three passes of the 0.5 s
    // loop, so each problem comes up three times and must be logged once.
    s.events = {{0.1f, "Reload", {}}, {0.2f, "Say", {1.5f}}};
    c.states = {s};
    animator->setController(share(c));
    LogCapture log;
    frames(12);
    EXPECT_EQ(log.count("Animator on 'Soldier': animation event 'Reload' has no receiver on 'Soldier'"), 1);
    EXPECT_EQ(log.count("Animator on 'Soldier': animation event 'Say' passes a float, but EventLog.Say takes string"),
              1);
}

TEST_F(AnimatorTest, TimeScaleNearZeroFreezesTheMachine) {
    auto* log = soldier->addComponent<EventLog>();
    AnimatorController c;
    auto s = state("Shoot", 0.5f);
    s.events = {{0.25f, "Footstep", {}}};
    c.states = {s, state("Idle")};
    auto back = transition("Shoot", "Idle");
    back.hasExitTime = true;
    c.transitions = {back};
    animator->setController(share(c));

    // 600 frames make 10 real seconds, but only about 1e-6 s of scaled time, or 2e-6 of the 0.5 s
    // clip. At normal speed the event and the exit time would both have passed within the first
    // half second.
    Time::setTimeScale(1e-7f);
    frames(600, 1.0 / 60.0);
    EXPECT_EQ(animator->currentStateName(), "Shoot");
    EXPECT_LT(animator->normalizedTime(), 1e-5f);
    EXPECT_TRUE(log->calls.empty());
}

TEST_F(AnimatorTest, SpeedScalesTheClockAndZeroHoldsIt) {
    AnimatorController c;
    c.states = {state("Walk", 1.0f, true)};
    animator->setController(share(c));
    // Two steps of 0.125 s at double speed play 0.5 s of the 1 s clip. The later checks expect the
    // same 0.5, so they fail if either speed 0 or a disabled animator lets time run.
    animator->speed = 2.0f;
    frames(2);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);
    animator->speed = 0.0f;
    frames(2);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f);
    animator->setEnabled(false);
    // Speed goes back to 1 before the last frames, so that being disabled is the only thing left
    // to hold the clock.
    animator->speed = 1.0f;
    frames(2);
    EXPECT_FLOAT_EQ(animator->normalizedTime(), 0.5f) << "a disabled animator does not step";
}

TEST_F(AnimatorTest, UnknownAndMistypedParametersAreLoggedOncePerName) {
    AnimatorController c;
    c.parameters = {{"Speed", AnimatorParameterType::Float, 1.5f}};
    c.states = {state("Idle")};
    animator->setController(share(c));
    // The capture covers six calls with three distinct problems. Nope is used by two setters and a
    // getter, Other by one setter, and Speed twice with the wrong type. The total of three lines
    // shows that repeats are dropped by name, whichever method was called. Reading an unknown bool
    // still returns false.
    LogCapture log;
    animator->setFloat("Nope", 1.0f);
    animator->setBool("Nope", true);
    EXPECT_FALSE(animator->getBool("Nope"));
    animator->setTrigger("Other");
    animator->setInteger("Speed", 4);
    animator->setInteger("Speed", 5);
    EXPECT_EQ(log.count("Animator on 'Soldier': no parameter 'Nope'"), 1);
    EXPECT_EQ(log.count("Animator on 'Soldier': no parameter 'Other'"), 1);
    EXPECT_EQ(log.count("Animator on 'Soldier': parameter 'Speed' is Float, not Int"), 1);
    EXPECT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(animator->getFloat("Speed"), 1.5f) << "a mistyped set changes nothing";
}

TEST_F(AnimatorTest, ControllersAreReadByNameFromTheDataFolder) {
    // Only the name is set here. The controller is looked up during the next frame, so
    // runtimeController is checked after stepping. The states expected below come from the
    // "soldier" data file, so renaming its states or changing its Speed threshold can break this
    // test.
    animator->controller = "soldier";
    world.frame(0.125);
    ASSERT_NE(animator->runtimeController(), nullptr);
    EXPECT_EQ(animator->currentStateName(), "Idle");
    animator->setFloat("Speed", 1.0f);
    frames(1);
    EXPECT_EQ(animator->currentStateName(), "Walk");

    LogCapture log;
    // Changing the name on a running animator must drop the old controller even though the new one
    // can't be loaded, so the result is null and not the soldier controller.
    animator->controller = "no_such_controller";
    frames(3);
    EXPECT_EQ(animator->runtimeController(), nullptr);
    EXPECT_EQ(log.lines().size(), 1u) << "a missing file is reported once, not every frame";
}

TEST(AnimatorControllerLibrary, RejectsControllersThatCannotRun) {
    struct Case {
        const char* json;
        const char* problem;
    };
    // Each text breaks one rule, and the message has to match word for word. A transition without
    // "from" is reported as coming from 'any'. A number is not accepted where a bool is expected,
    // and the message gives the path to the field, as in states[0].loop.
    const Case cases[] = {
        {R"({"states": []})", "it has no states"},
        {R"({"states": [{"name": "A"}, {"name": "A"}]})", "two states are named 'A'"},
        {R"({"states": [{"name": "A", "length": 0}]})", "state 'A' needs a length above 0"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B"}]})",
         "transition 'A' -> 'B' goes to no state"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "A", "conditions": [{"parameter": "X"}]}]})",
         "transition 'A' -> 'A' tests the unknown parameter 'X'"},
        {R"({"parameters": [{"name": "X", "type": "Bool"}], "states": [{"name": "A"}],
             "transitions": [{"to": "A", "conditions": [{"parameter": "X", "mode": "Greater"}]}]})",
         "transition 'any' -> 'A' can't test 'X' with Greater"},
        {R"({"states": [{"name": "A"}], "defaultState": "B"})", "the default state 'B' is not a state"},
        {R"({"states": [{"name": "A", "loop": 1}]})", "states[0].loop should be a bool"},
    };
    for (const auto& k : cases) {
        // The string is new for each row, so a message left over from the previous row can't
        // satisfy the comparison. A rejected controller gives both a null result and a filled
        // error.
        std::string error;
        EXPECT_EQ(AnimatorControllerLibrary::parse(Json::parse(k.json), "bad", error), nullptr) << k.json;
        EXPECT_EQ(error, k.problem) << k.json;
    }
}

}  // namespace
}  // namespace pd
