/*
 * Checks when routines start, resume and end by driving a World frame by frame and comparing a
 * journal with the exact entries expected. Tests start coroutines directly or from lambdas hung on
 * a Runner component, then step the world. Entries are stamped with Time::frameCount(), which
 * reads 0 before the first frame and 1 during it, so their order shows the order of execution and
 * the stamp shows the frame. Coroutines hold the journal by reference and may write to it while
 * being destroyed, so it has to outlive the world.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace pd {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Journal = std::vector<std::string>;

// Runs whatever the test hands it from inside a frame step.
class Runner : public Component {
public:
    std::function<void()> onStart, onFixedUpdate, onUpdate, onLateUpdate;
    void start() override {
        if (onStart) onStart();
    }
    void fixedUpdate() override {
        if (onFixedUpdate) onFixedUpdate();
    }
    void update() override {
        if (onUpdate) onUpdate();
    }
    void lateUpdate() override {
        if (onLateUpdate) onLateUpdate();
    }
};

// "what@frame", so a journal shows when each step of a routine ran.
std::string at(const std::string& what) { return what + "@" + std::to_string(Time::frameCount()); }

// Notes when the routine's frame goes away, however it ends.
struct EndNote {
    Journal& journal;
    std::string name;
    // A coroutine's locals are destroyed when its body finishes and also when a suspended frame is
    // destroyed, so one entry is written either way.
    ~EndNote() { journal.push_back(name + " ended"); }
};

// The name is taken by value because such parameters are moved into the coroutine frame and
// survive the wait; a reference to the caller's temporary string would dangle after the first
// suspension.
Routine noteAfterWait(Journal& j, std::string name, float seconds, bool realtime) {
    if (realtime) {
        co_await WaitRealtime(seconds);
    } else {
        co_await Wait(seconds);
    }
    j.push_back(at(name));
}

Routine noteEachFrame(Journal& j, std::string name) {
    EndNote end{j, name};
    for (;;) {
        co_await NextFrame();
        j.push_back(at(name));
    }
}

// With frames at 0 it never suspends and both entries are written in the same call. With 2,
// started on frame 1, the second entry comes on frame 3.
Routine noteFrames(Journal& j, std::string name, int frames) {
    j.push_back(at(name + " begins"));
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    j.push_back(at(name + " ends"));
}

struct Rig {
    Journal journal;  // outlives the world, whose teardown still ends routines
    World world;
    GameObject* object = GameObject::create("Host");
    Runner* runner = object->addComponent<Runner>();

    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) world.frame(dt);
    }
    // Starts `make()` from the runner's update on the given frame.
    void startOnFrame(int frame, std::function<Routine()> make) {
        // The lambda keeps its own copy of make, but whatever make captured by reference must last
        // until the given frame. The frame count goes up by one a frame, so the equality holds
        // once and one routine is started.
        runner->onUpdate = [this, frame, make] {
            if (Time::frameCount() == frame) runner->startCoroutine(make());
        };
    }
};

// Waits start in the update of frame 3, so 0.5 s at 0.1 s a frame takes 5 frames and ends on frame
// 8. The 1.7f rows sit on a rounding edge: 102 frames of 1/60 s make 1.7 s, while 1.7f is slightly
// larger, so an exact comparison would resume a frame late.
TEST(Routines, WaitResumesOnFirstFrameWhoseElapsedTimeReachesIt) {
    struct Case {
        bool realtime;
        double frameTime;
        float seconds;
        int framesAfterStart;
    };
    const Case cases[] = {
        {false, 1.0 / 60, 0.5f, 30}, {false, 0.1, 0.5f, 5},  {false, 1.0 / 60, 1.7f, 102},
        {true, 1.0 / 60, 0.5f, 30},  {true, 0.1, 0.5f, 5},   {true, 1.0 / 60, 1.7f, 102},
        {false, 0.5, 1.0f, 3},  // game time takes at most 1/3 s a frame
        {true, 0.5, 1.0f, 2},   // real time does not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.realtime ? "real" : "game") << " wait " << c.seconds << " at dt "
                                        << c.frameTime);
        Rig rig;
        rig.startOnFrame(3, [&] { return noteAfterWait(rig.journal, "resumed", c.seconds, c.realtime); });
        rig.frames(c.framesAfterStart + 10, c.frameTime);
        EXPECT_THAT(rig.journal, ElementsAre("resumed@" + std::to_string(3 + c.framesAfterStart)));
    }
}

// At this scale 600 frames add up to 10 s of real time but 1e-6 s of game time, far short of one
// 0.02 s fixed step or the 0.5 s wait. The scale is above zero, so deltaTime() is expected to stay
// a tiny positive number.
TEST(Routines, TinyTimeScaleHoldsGameTimeWhileRealTimeAndFramesRunOn) {
    Rig rig;
    int fixedSteps = 0, lateUpdates = 0, inputs = 0;
    rig.world.addHook(FrameHook::Input, [&] { ++inputs; });
    rig.runner->onFixedUpdate = [&] { ++fixedSteps; };
    rig.runner->onLateUpdate = [&] { ++lateUpdates; };
    Time::setTimeScale(1e-7f);
    rig.runner->startCoroutine(noteAfterWait(rig.journal, "game", 0.5f, false));
    rig.runner->startCoroutine(noteAfterWait(rig.journal, "real", 0.5f, true));
    rig.frames(600);
    EXPECT_THAT(rig.journal, ElementsAre("real@30"));
    EXPECT_EQ(fixedSteps, 0);
    EXPECT_EQ(lateUpdates, 600);
    EXPECT_EQ(inputs, 600);
    EXPECT_EQ(Time::frameCount(), 600);
    EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f / 60);
    EXPECT_NEAR(Time::deltaTime(), 1e-7 / 60, 1e-12);

    // The game wait has practically all of its 0.5 s left, so it ends 30 frames after the scale
    // returns to 1, on frame 630.
    Time::setTimeScale(1);
    rig.frames(40);
    EXPECT_THAT(rig.journal, ElementsAre("real@30", "game@630"));
    EXPECT_GT(fixedSteps, 0);
}

// Wherever in the frame a routine waits for the next frame, it resumes in
// the very next frame, once.
TEST(Routines, NextFrameResumesInTheFollowingFrame) {
    for (const char* from : {"start", "fixedUpdate", "update", "lateUpdate"}) {
        SCOPED_TRACE(from);
        Rig rig;
        bool started = false;
        auto begin = [&] {
            if (started) return;
            started = true;
            rig.runner->startCoroutine(noteFrames(rig.journal, "wait", 2));
        };
        std::string f = from;
        if (f == "start") rig.runner->onStart = begin;
        if (f == "fixedUpdate") rig.runner->onFixedUpdate = begin;
        if (f == "update") rig.runner->onUpdate = begin;
        if (f == "lateUpdate") rig.runner->onLateUpdate = begin;
        // Frames of 0.02 s make the first fixed step fall in frame 1. At 1/60 s the first frame
        // would run no fixed step, and the expected frame numbers would not hold for that hook.
        rig.frames(5, 0.02);
        EXPECT_THAT(rig.journal, ElementsAre("wait begins@1", "wait ends@3"));
    }
}

TEST(Routines, StartedRoutineRunsToItsFirstWaitInsideTheStartCall) {
    Rig rig;
    rig.runner->onUpdate = [&] {
        if (Time::frameCount() != 2) return;
        rig.journal.push_back("before");
        rig.runner->startCoroutine(noteFrames(rig.journal, "r", 1));
        rig.journal.push_back("after");
    };
    rig.frames(4);
    EXPECT_THAT(rig.journal, ElementsAre("before", "r begins@2", "after", "r ends@3"));
}

TEST(Routines, WaitUntilAndWaitWhileResumeOnTheFrameThePredicateFlips) {
    for (bool until : {true, false}) {
        SCOPED_TRACE(until ? "WaitUntil" : "WaitWhile");
        Rig rig;
        bool flag = false;
        // The flag flips during update and the routine resumes on that same frame 4, so predicates
        // are tested after the updates, not at the start of the next frame.
        rig.runner->onUpdate = [&] {
            if (Time::frameCount() == 4) flag = true;
        };
        // The state comes in as parameters, not captures: captures live in the lambda object, not
        // in the coroutine frame, and would be gone if a routine outlived the lambda.
        auto routine = [](Journal& j, bool& f, bool u) -> Routine {
            if (u) {
                co_await WaitUntil([&f] { return f; });
            } else {
                co_await WaitWhile([&f] { return !f; });
            }
            j.push_back(at("resumed"));
        };
        rig.runner->startCoroutine(routine(rig.journal, flag, until));
        rig.frames(6);
        EXPECT_THAT(rig.journal, ElementsAre("resumed@4"));

        rig.journal.clear();
        // The count still reads 6 and no further frame runs, so this entry has to come from inside
        // startCoroutine().
        rig.runner->startCoroutine(routine(rig.journal, flag, until));
        EXPECT_THAT(rig.journal, ElementsAre("resumed@6")) << "a predicate that already holds does not suspend";
    }
}

// Routines due in the same frame resume in the order they suspended, whatever
// they wait for.
TEST(Routines, DueRoutinesResumeInSuspensionOrder) {
    struct Case {
        std::vector<std::string> startOrder;
        std::vector<std::string> resumeOrder;
    };
    // All four kinds come due on frame 3: they start on frame 1, 0.2 s is two frames of 0.1 s, the
    // flag is set on frame 3, and "next" waits for two single frames. In the first row "next"
    // starts first yet resumes last, because its second wait puts it behind the three suspended
    // since frame 1.
    const Case cases[] = {
        {{"next", "real", "game", "until"}, {"real", "game", "until", "next"}},
        {{"until", "game", "real", "next"}, {"until", "game", "real", "next"}},
    };
    for (const Case& c : cases) {
        Rig rig;
        bool flag = false;
        auto body = [](Journal& j, std::string kind, bool& f) -> Routine {
            if (kind == "real") co_await WaitRealtime(0.2f);
            if (kind == "game") co_await Wait(0.2f);
            if (kind == "until") co_await WaitUntil([&f] { return f; });
            if (kind == "next") {
                co_await NextFrame();
                co_await NextFrame();  // suspended again on frame 2, after the others
            }
            j.push_back(at(kind));
        };
        rig.runner->onUpdate = [&] {
            if (Time::frameCount() == 1)
                for (const auto& kind : c.startOrder) rig.runner->startCoroutine(body(rig.journal, kind, flag));
            if (Time::frameCount() == 3) flag = true;
        };
        rig.frames(4, 0.1);
        std::vector<std::string> expected;
        for (const auto& kind : c.resumeOrder) expected.push_back(kind + "@3");
        EXPECT_EQ(rig.journal, expected);
    }
}

// ---------------------------------------------------------------- nesting

TEST(Routines, AwaitingChildRoutineResumesTheFrameTheChildEnds) {
    Rig rig;
    auto parent = [](Journal& j) -> Routine {
        j.push_back(at("parent begins"));
        // The child starts at once inside the parent's own step and waits from frame 1 to frame 3,
        // where the parent goes on without losing a further frame.
        co_await noteFrames(j, "child", 2);
        j.push_back(at("parent goes on"));
        co_await noteFrames(j, "quick child", 0);
        j.push_back(at("parent ends"));
    };
    rig.startOnFrame(1, [&] { return parent(rig.journal); });
    rig.frames(5);
    EXPECT_THAT(rig.journal, ElementsAre("parent begins@1", "child begins@1", "child ends@3", "parent goes on@3",
                                         "quick child begins@3", "quick child ends@3", "parent ends@3"));
}

TEST(Routines, AwaitingHandleFollowsThatRoutineHoweverItEnds) {
    struct Case {
        const char* name;
        bool stopChild;
        const char* parentGoesOn;
    };
    // A stopped routine counts as ended: whoever awaits it goes on in that
    // frame's routine pass.
    const Case cases[] = {{"runs out", false, "parent goes on@4"}, {"stopped", true, "parent goes on@2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        Runner* other = GameObject::create("Other")->addComponent<Runner>();
        RoutineHandle child = other->startCoroutine(noteFrames(rig.journal, "child", 4));
        auto parent = [](Journal& j, RoutineHandle h) -> Routine {
            co_await h;
            j.push_back(at("parent goes on"));
        };
        rig.runner->startCoroutine(parent(rig.journal, child));
        if (c.stopChild) {
            rig.runner->onUpdate = [&] {
                if (Time::frameCount() == 2) other->stopCoroutine(child);
            };
        }
        rig.frames(6);
        // Just the last entry is compared, since the child's own entries come before it and differ
        // between the rows: its end on frame 4 appears only when it is not stopped.
        EXPECT_EQ(rig.journal.back(), c.parentGoesOn);
        EXPECT_FALSE(other->isRunning(child));
    }
}

// Awaiting a handle does not tie the child's life to the waiter. Stopping the parent destroys its
// frame, which writes the EndNote entry but skips what follows the co_await, while the child still
// counts its three frames.
TEST(Routines, StoppingParentLeavesAwaitedRoutineRunning) {
    Rig rig;
    RoutineHandle child = rig.runner->startCoroutine(noteFrames(rig.journal, "child", 3));
    auto parent = [](Journal& j, RoutineHandle h) -> Routine {
        EndNote end{j, "parent"};
        co_await h;
        j.push_back("parent goes on");
    };
    RoutineHandle p = rig.runner->startCoroutine(parent(rig.journal, child));
    rig.frames(1);
    rig.runner->stopCoroutine(p);
    EXPECT_FALSE(rig.runner->isRunning(p));
    EXPECT_TRUE(rig.runner->isRunning(child));
    rig.frames(4);
    EXPECT_THAT(rig.journal, ElementsAre("child begins@0", "parent ended", "child ends@3"));
}

// ---------------------------------------------------------------- stopping

TEST(Routines, StoppedFromAnotherRoutineItNeverRunsAgain) {
    Rig rig;
    RoutineHandle victim;
    // The handle is passed by reference because victim is still empty when the stopper starts. It
    // is assigned before the first frame, and the stopper reads it after its first wait.
    auto stopper = [](Journal& j, Runner& r, RoutineHandle& v) -> Routine {
        co_await NextFrame();
        j.push_back(at("stopper"));
        r.stopCoroutine(v);
        j.push_back("stop returned");
    };
    // The stopper suspends first, so both are due on frame 1 and it runs first.
    rig.runner->startCoroutine(stopper(rig.journal, *rig.runner, victim));
    victim = rig.runner->startCoroutine(noteEachFrame(rig.journal, "victim"));
    rig.frames(3);
    // The victim's end comes before "stop returned", so stopping a suspended routine destroys its
    // frame within the call. No victim@1 appears, although it was due on that frame.
    EXPECT_THAT(rig.journal, ElementsAre("stopper@1", "victim ended", "stop returned"));
    EXPECT_FALSE(rig.runner->isRunning(victim));
}

TEST(Routines, RoutineStoppingItselfEndsAtItsNextSuspension) {
    for (bool all : {false, true}) {
        SCOPED_TRACE(all ? "stopAllCoroutines" : "stopCoroutine");
        Rig rig;
        RoutineHandle self;
        auto body = [](Journal& j, Runner& r, RoutineHandle& me, bool everything) -> Routine {
            EndNote end{j, "self"};
            co_await NextFrame();
            if (everything) {
                r.stopAllCoroutines();
            } else {
                // The routine is running here, so its frame cannot be destroyed yet: the body
                // still needs its locals and writes one more entry before the next co_await ends
                // it.
                r.stopCoroutine(me);
            }
            j.push_back(at("after stop"));
            co_await NextFrame();
            j.push_back("never");
        };
        self = rig.runner->startCoroutine(body(rig.journal, *rig.runner, self, all));
        EXPECT_TRUE(rig.runner->isRunning(self));
        rig.frames(3);
        EXPECT_THAT(rig.journal, ElementsAre("after stop@1", "self ended"));
        EXPECT_FALSE(rig.runner->isRunning(self));
    }
}

// Once its object is switched off from inside its own body, a routine runs no
// further than its next co_await, even one that would not have to suspend.
TEST(Routines, DeactivatedFromItsOwnBodyItEndsAtTheNextAwait) {
    // NextFrame would suspend in any case. The other two would normally carry straight on, one
    // because its predicate holds and one because its child ends without waiting.
    enum class Next { Frame, HoldingPredicate, FinishedChild };
    for (Next next : {Next::Frame, Next::HoldingPredicate, Next::FinishedChild}) {
        SCOPED_TRACE(static_cast<int>(next));
        Rig rig;
        auto body = [](Journal& j, GameObject& g, Next n) -> Routine {
            EndNote end{j, "body"};
            co_await NextFrame();
            g.setActive(false);
            j.push_back("goes on to the await");
            if (n == Next::Frame) co_await NextFrame();
            if (n == Next::HoldingPredicate) co_await WaitUntil([] { return true; });
            // The expected journal has no entry from this child, so its body must not even begin
            // once the owner is off.
            if (n == Next::FinishedChild) co_await noteFrames(j, "child", 0);
            j.push_back("never");
        };
        rig.runner->startCoroutine(body(rig.journal, *rig.object, next));
        rig.frames(2);
        // Switching the object back on and running more frames would expose a routine that had
        // merely been paused.
        rig.object->setActive(true);
        rig.frames(2);
        EXPECT_THAT(rig.journal, ElementsAre("goes on to the await", "body ended"));
    }
}

// Switches off the owner of the whole chain from a nested child, while this routine is running and
// its parent is suspended on it. The child's frame is expected to go first, then the parent's.
Routine switchOffThenWait(Journal& j, GameObject& g) {
    EndNote end{j, "child"};
    g.setActive(false);
    co_await NextFrame();
    j.push_back("child never");
}

Routine awaitSwitchingChild(Journal& j, GameObject& g) {
    EndNote end{j, "parent"};
    co_await NextFrame();
    co_await switchOffThenWait(j, g);
    j.push_back("parent never");
}

TEST(Routines, DeactivatedInsideChildRoutineBothEnd) {
    Rig rig;
    rig.runner->startCoroutine(awaitSwitchingChild(rig.journal, *rig.object));
    rig.frames(3);
    EXPECT_THAT(rig.journal, ElementsAre("child ended", "parent ended"));
}

TEST(Routines, OwnerDestroyedAtOnceFromItsOwnBody) {
    Rig rig;
    auto body = [](Journal& j, GameObject& g) -> Routine {
        EndNote end{j, "body"};
        co_await NextFrame();
        // After this line g refers to a destroyed object, so the body touches nothing but the
        // journal and its own locals. The coroutine frame has to outlive its owner until the next
        // co_await.
        World::current().destroyImmediate(&g);
        j.push_back("goes on to the await");
        co_await NextFrame();
        j.push_back("never");
    };
    // The Ref turns false once the object is destroyed; rig.object is a plain pointer and could
    // not tell.
    Ref<GameObject> host(rig.object);
    rig.runner->startCoroutine(body(rig.journal, *rig.object));
    rig.frames(3);
    EXPECT_FALSE(host);
    EXPECT_THAT(rig.journal, ElementsAre("goes on to the await", "body ended"));
}

// ---------------------------------------------------------------- activation

TEST(Routines, DeactivationEndsThemDisablingDoesNot) {
    enum class Action { DeactivateObject, DeactivateParent, DisableComponent };
    struct Case {
        const char* name;
        Action action;
        bool runsWhileOff;
        bool runsAfterUndo;
    };
    // Ticks are read after blocks of three frames: before, while off and after the undo. A
    // disabled component gives 3, 6 and 9; a deactivated object or parent stays at 3, since
    // switching back on does not bring the routine back.
    const Case cases[] = {
        {"object deactivated", Action::DeactivateObject, false, false},
        {"parent deactivated", Action::DeactivateParent, false, false},
        {"component disabled", Action::DisableComponent, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        GameObject* parent = GameObject::create("Parent");
        GameObject* child = GameObject::create("Child", &parent->transform());
        Runner* r = child->addComponent<Runner>();
        int ticks = 0;
        auto counter = [](int& n) -> Routine {
            for (;;) {
                co_await NextFrame();
                ++n;
            }
        };
        RoutineHandle h = r->startCoroutine(counter(ticks));
        auto set = [&](bool on) {
            if (c.action == Action::DeactivateObject) child->setActive(on);
            if (c.action == Action::DeactivateParent) parent->setActive(on);
            if (c.action == Action::DisableComponent) r->setEnabled(on);
        };
        for (int i = 0; i < 3; ++i) world.frame(1.0 / 60);
        ASSERT_EQ(ticks, 3);
        set(false);
        EXPECT_EQ(r->isRunning(h), c.runsWhileOff);
        for (int i = 0; i < 3; ++i) world.frame(1.0 / 60);
        EXPECT_EQ(ticks, c.runsWhileOff ? 6 : 3);
        set(true);
        for (int i = 0; i < 3; ++i) world.frame(1.0 / 60);
        EXPECT_EQ(ticks, c.runsAfterUndo ? 9 : 3);
    }
}

TEST(Routines, InvokeSurvivesDeactivationAndDiesWithItsObject) {
    Rig rig;
    int fired = 0;
    rig.runner->invoke([&] { ++fired; }, 0.1f);
    rig.runner->startCoroutine(noteEachFrame(rig.journal, "routine"));
    EXPECT_TRUE(rig.runner->isInvoking());
    // Switched off before the first frame, the routine ends without a single per-frame entry. The
    // delayed call is due after 0.1 s, about 6 frames of 1/60 s, so 10 frames cover it.
    rig.object->setActive(false);
    rig.frames(10);
    EXPECT_EQ(fired, 1) << "fires while the object is off";
    EXPECT_FALSE(rig.runner->isInvoking());
    EXPECT_THAT(rig.journal, ElementsAre("routine ended"));

    rig.object->setActive(true);
    rig.runner->invoke([&] { ++fired; }, 0.1f);
    rig.runner->stopAllCoroutines();
    EXPECT_TRUE(rig.runner->isInvoking()) << "stopping routines leaves delayed calls";
    // No frame runs between the second invoke() and destroy(), so the call is still pending when
    // its object goes, and the count stays at 1.
    destroy(rig.object);
    rig.frames(10);
    EXPECT_EQ(fired, 1);
}

TEST(Routines, CancelInvokeDropsPendingCalls) {
    Rig rig;
    int fired = 0;
    rig.runner->invoke([&] { ++fired; }, 0.05f);
    rig.runner->invoke([&] { ++fired; }, 0.2f);
    // Six frames are 0.1 s: past the 0.05 s call, short of the 0.2 s one, which would be due after
    // about 12. The 20 frames after the cancel run well beyond that point, so a surviving call
    // would show.
    rig.frames(6);
    ASSERT_EQ(fired, 1);
    rig.runner->cancelInvoke();
    EXPECT_FALSE(rig.runner->isInvoking());
    rig.frames(20);
    EXPECT_EQ(fired, 1);
}

TEST(Routines, StartOnInactiveObjectIsAnErrorLine) {
    Rig rig;
    LogCapture log;
    rig.object->setActive(false);
    // Had the body run, "r begins@0" would be in the journal. A refused start leaves an empty
    // handle and one error line.
    RoutineHandle h = rig.runner->startCoroutine(noteFrames(rig.journal, "r", 1));
    EXPECT_FALSE(h);
    EXPECT_THAT(rig.journal, IsEmpty());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
}

}  // namespace
}  // namespace pd
