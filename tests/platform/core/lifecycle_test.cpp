/*
 * Pins down when components get their callbacks and in what order: waking, enabling, starting, the
 * passes of a frame, destruction and scene loads. Most tests attach Probes that write
 * "Name.callback" into a shared journal, step the world by hand and compare the journal with the
 * expected order. Actions inside a pass are triggered through a Probe's function members. The
 * frame length matters: with the default 0.02 s step, a frame of 0.02 runs one fixed update, and a
 * single kShortFrame runs none.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace pd {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using Journal = std::vector<std::string>;

// Writes "Name.callback" for every lifecycle call it gets; the hooks let a
// test act from inside a given step.
class Probe : public Component {
public:
    // The journal is held by reference, so tests declare it before the World: locals go in reverse
    // order, and components that are still alive then may write to it.
    Probe(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}
    // Empty unless a test sets them. They run after the callback has been noted, so whatever they
    // cause appears later in the journal.
    std::function<void()> onUpdate, onFixedUpdate, onStart;

    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void start() override {
        note("start");
        if (onStart) onStart();
    }
    void update() override {
        note("update");
        if (onUpdate) onUpdate();
    }
    void fixedUpdate() override {
        note("fixed");
        if (onFixedUpdate) onFixedUpdate();
    }
    void lateUpdate() override { note("late"); }
    void onDisable() override { note("disable"); }
    void onDestroy() override { note("destroy"); }
    void onApplicationQuit() override { note("quit"); }

private:
    void note(const char* what) { journal_.push_back(name_ + "." + what); }
    std::string name_;
    Journal& journal_;
};

// The entries whose callback part is one of `kinds`.
Journal only(const Journal& journal, std::initializer_list<std::string_view> kinds) {
    Journal out;
    for (const auto& e : journal) {
        // The text after the first dot. In an entry without a dot, npos + 1 wraps to 0 and the
        // whole entry is compared.
        std::string_view kind = std::string_view(e).substr(e.find('.') + 1);
        if (std::find(kinds.begin(), kinds.end(), kind) != kinds.end()) out.push_back(e);
    }
    return out;
}

int countOf(const Journal& journal, std::string_view entry) {
    return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
}

std::ptrdiff_t indexOf(const Journal& journal, std::string_view entry) {
    // A missing entry gives the journal's size, later than any real index, so an order check with
    // this needs a separate check that both entries are there.
    return std::find(journal.begin(), journal.end(), entry) - journal.begin();
}

// A short frame: no fixed step runs in the first one at the default 0.02 s step.
constexpr double kShortFrame = 0.01;

TEST(Lifecycle, SceneLoadWakesEverythingInFileOrderBeforeAnyStart) {
    Journal journal;
    World world;
    world.setBuildList({"Level"});
    // Runs while the load is applied. Returning true reports that the scene was built.
    world.setSceneLoader([&](Scene&) {
        GameObject* a = GameObject::create("A");
        a->addComponent<Probe>("A1", journal);
        a->addComponent<Probe>("A2", journal);
        GameObject::create("B", &a->transform())->addComponent<Probe>("B", journal);
        GameObject* hidden = GameObject::create("Hidden");
        hidden->setActive(false);
        hidden->addComponent<Probe>("Hidden", journal);
        // Switched off while the scene is being built, so it will be woken but neither enabled nor
        // started.
        GameObject::create("Off")->addComponent<Probe>("Off", journal)->setEnabled(false);
        GameObject::create("C")->addComponent<Probe>("C", journal);
        EXPECT_THAT(journal, IsEmpty()) << "nothing runs while the scene is being built";
        return true;
    });
    ASSERT_TRUE(world.loadScene("Level"));
    ASSERT_TRUE(world.applyPendingSceneLoad());
    // The order is depth first: A's components, then its child B, then the next root. Awake and
    // enable come in pairs per component, and Hidden is absent because its object is inactive.
    EXPECT_THAT(journal, ElementsAre("A1.awake", "A1.enable", "A2.awake", "A2.enable", "B.awake", "B.enable",
                                     "Off.awake", "C.awake", "C.enable"));

    journal.clear();
    world.frame(kShortFrame);
    // The starts all come before the first update. Off has no start, and no late awake or enable
    // turns up in the frame.
    EXPECT_THAT(only(journal, {"start", "update", "awake", "enable"}),
                ElementsAre("A1.start", "A2.start", "B.start", "C.start", "A1.update", "A2.update", "B.update",
                            "C.update"));
}

TEST(Lifecycle, ActivationWakesComponentByComponentInsideTheCall) {
    Journal journal;
    World world;
    GameObject* parent = GameObject::create("P");
    // Turned off first, so that the components added below stay asleep until the parent is
    // activated.
    parent->setActive(false);
    parent->addComponent<Probe>("P1", journal);
    parent->addComponent<Probe>("P2", journal);
    GameObject* child = GameObject::create("C", &parent->transform());
    child->addComponent<Probe>("C", journal);
    GameObject* off = GameObject::create("Off", &child->transform());
    // Off by its own switch, so activating the parent does not reach it.
    off->setActive(false);
    off->addComponent<Probe>("Off", journal);
    EXPECT_THAT(journal, IsEmpty());

    parent->setActive(true);
    // No frame has run: the callbacks happen inside setActive, parent before child.
    EXPECT_THAT(journal, ElementsAre("P1.awake", "P1.enable", "P2.awake", "P2.enable", "C.awake", "C.enable"));

    journal.clear();
    parent->setActive(false);
    EXPECT_THAT(journal, ElementsAre("P1.disable", "P2.disable", "C.disable"));

    journal.clear();
    parent->setActive(true);
    EXPECT_THAT(journal, ElementsAre("P1.enable", "P2.enable", "C.enable")) << "awake runs only once";

    journal.clear();
    world.frame(kShortFrame);
    // The second frame would show a start that was wrongly repeated; the components have been
    // switched off and on again by now.
    world.frame(kShortFrame);
    EXPECT_EQ(countOf(journal, "P1.start"), 1);
    EXPECT_EQ(countOf(journal, "C.start"), 1);
    EXPECT_EQ(countOf(journal, "Off.awake"), 0);
}

TEST(Lifecycle, ComponentAddedToActiveObjectWakesInsideAddComponent) {
    Journal journal;
    World world;
    GameObject* g = GameObject::create("G");
    g->addComponent<Probe>("G", journal);
    EXPECT_THAT(journal, ElementsAre("G.awake", "G.enable"));
}

// Quitting reaches every component that has woken, switched off or not, in
// scene order (the surviving objects first); one that never woke is passed over.
TEST(Lifecycle, ApplicationQuitReachesEveryAwakeComponentInSceneOrder) {
    Journal journal;
    World world;
    GameObject* a = GameObject::create("A");
    a->addComponent<Probe>("A1", journal);
    GameObject* sleeper = GameObject::create("Sleeper", &a->transform());
    sleeper->setActive(false);
    sleeper->addComponent<Probe>("Sleeper", journal);
    // Woken on being added and then switched off; a component in this state still hears about
    // quitting.
    a->addComponent<Probe>("A2", journal)->setEnabled(false);
    GameObject::create("AChild", &a->transform())->addComponent<Probe>("AChild", journal);
    GameObject* b = GameObject::create("B");
    b->addComponent<Probe>("B", journal);
    // B has woken by now and will get the quit call. BChild is created below under the inactive
    // object, never wakes, and is missing from the expected list.
    b->setActive(false);
    GameObject::create("BChild", &b->transform())->addComponent<Probe>("BChild", journal);
    GameObject* keep = GameObject::create("Keep");
    keep->addComponent<Probe>("Keep", journal);
    dontDestroyOnLoad(keep);
    // Drops the waking calls, so that only the quit calls are compared.
    journal.clear();
    world.applicationQuit();
    EXPECT_THAT(journal, ElementsAre("Keep.quit", "A1.quit", "A2.quit", "AChild.quit", "B.quit"));
}

TEST(Lifecycle, DisabledComponentIsAwakeButEnablesAndStartsOnlyWhenEnabled) {
    Journal journal;
    World world;
    GameObject* g = GameObject::create("G");
    Probe* p = g->addComponent<Probe>("G", journal);
    // On an active object awake and enable have already run inside addComponent. Switching off
    // before the first frame means that start is still owed.
    p->setEnabled(false);
    world.frame(kShortFrame);
    EXPECT_THAT(only(journal, {"awake", "enable", "disable", "start", "update"}),
                ElementsAre("G.awake", "G.enable", "G.disable"));

    journal.clear();
    world.frame(kShortFrame);
    // Two short frames add up to a full fixed step, and a disabled component gets none of the
    // passes, fixed update included.
    EXPECT_THAT(journal, IsEmpty());

    // The start that was held back comes in the next frame, ahead of the update.
    p->setEnabled(true);
    world.frame(kShortFrame);
    EXPECT_THAT(only(journal, {"enable", "start", "update"}), ElementsAre("G.enable", "G.start", "G.update"));
}

// A component switched on during the frame gets its first-frame call before
// its first fixed update or update, whether it comes before or after the
// component that switched it on.
TEST(Lifecycle, StartPrecedesFirstStepOfComponentEnabledMidFrame) {
    // Whether the target still gets a call in the pass that enables it depends on its place. If it
    // comes later, the pass reaches it, start first. If it comes earlier, its turn has gone by:
    // enabled from an update it begins with the next frame's fixed step, and enabled from a fixed
    // update it begins with the update of the same frame.
    struct Case {
        const char* name;
        bool fromFixedUpdate;
        bool targetFirst;
        std::vector<std::string> expected;  // the target's calls over two frames
    };
    const Case cases[] = {
        {"update, target later", false, false, {"T.enable", "T.start", "T.update", "T.fixed", "T.update"}},
        {"update, target earlier", false, true, {"T.enable", "T.start", "T.fixed", "T.update"}},
        {"fixed update, target later", true, false,
         {"T.enable", "T.start", "T.fixed", "T.update", "T.fixed", "T.update"}},
        {"fixed update, target earlier", true, true, {"T.enable", "T.start", "T.update", "T.fixed", "T.update"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Journal journal;
        World world;
        Probe* target = nullptr;
        Probe* enabler = nullptr;
        auto makeTarget = [&] {
            target = GameObject::create("T")->addComponent<Probe>("T", journal);
            target->setEnabled(false);
        };
        // Passes follow creation order, so creating the target before or after the enabler decides
        // which of them has its turn first.
        if (c.targetFirst) makeTarget();
        enabler = GameObject::create("E")->addComponent<Probe>("E", journal);
        if (!c.targetFirst) makeTarget();
        (c.fromFixedUpdate ? enabler->onFixedUpdate : enabler->onUpdate) = [&] { target->setEnabled(true); };

        // Removes the target's awake, enable and disable from the setup, so the list begins with
        // the enable under test.
        journal.clear();
        world.frame(0.02);  // one fixed step a frame
        world.frame(0.02);
        Journal targetCalls;
        for (const auto& e : only(journal, {"enable", "start", "fixed", "update"}))
            if (e.starts_with("T.")) targetCalls.push_back(e);
        // The enabler calls setEnabled(true) again in the second frame; a single T.enable in the
        // list shows that enabling an enabled component does nothing.
        EXPECT_EQ(targetCalls, c.expected);
    }
}

TEST(Lifecycle, UpdateOrderIsCreationOrderAndSurvivesRemovals) {
    Journal journal;
    World world;
    Probe* a = GameObject::create("A")->addComponent<Probe>("A", journal);
    GameObject* b = GameObject::create("B");
    b->addComponent<Probe>("B", journal);
    GameObject::create("C")->addComponent<Probe>("C", journal);
    // Runs one frame and returns just its update calls, without anything left from earlier frames.
    auto updates = [&] {
        journal.clear();
        world.frame(kShortFrame);
        return only(journal, {"update"});
    };
    EXPECT_THAT(updates(), ElementsAre("A.update", "B.update", "C.update"));

    destroy(b);
    EXPECT_THAT(updates(), ElementsAre("A.update", "B.update", "C.update")) << "destroyed at the end of the frame";
    EXPECT_THAT(updates(), ElementsAre("A.update", "C.update"));

    GameObject::create("D")->addComponent<Probe>("D", journal);
    // Switching off and on must not send A to the back of the order: it still comes first below,
    // ahead of C and the newer D.
    a->setEnabled(false);
    a->setEnabled(true);
    EXPECT_THAT(updates(), ElementsAre("A.update", "C.update", "D.update"));
}

TEST(Lifecycle, AnIdleComponentSitsOutUpdatesAndComesBackInItsPlace) {
    Journal journal;
    World world;
    Probe* a = GameObject::create("A")->addComponent<Probe>("A", journal);
    Probe* b = GameObject::create("B")->addComponent<Probe>("B", journal);
    GameObject* c = GameObject::create("C");
    c->addComponent<Probe>("C", journal);
    // One frame with one fixed step, reduced to the three passes, to show which of them an idle
    // component still takes part in.
    auto frame = [&] {
        journal.clear();
        world.frame(0.02);  // one fixed step too
        return only(journal, {"update", "fixed", "late"});
    };
    frame();
    // B goes idle from inside its own update, so that frame still contains B.update; it is missing
    // from the next one.
    b->onUpdate = [&] { world.setIdle(*b, true); };
    EXPECT_THAT(frame(), ElementsAre("A.fixed", "B.fixed", "C.fixed", "A.update", "B.update", "C.update", "A.late",
                                     "B.late", "C.late"));
    EXPECT_THAT(frame(), ElementsAre("A.fixed", "B.fixed", "C.fixed", "A.update", "C.update", "A.late", "B.late",
                                     "C.late"))
        << "only the update pass is left out";

    // Holes closed at the end of a frame must not shift who is idle.
    destroy(c);
    // D is added while the pass is running, in the same frame at whose end C is removed, so the
    // list grows and closes a gap around the idle B.
    a->onUpdate = [&] { GameObject::create("D")->addComponent<Probe>("D", journal); };
    frame();
    // Otherwise A would create one more D in every following frame.
    a->onUpdate = nullptr;
    EXPECT_THAT(only(frame(), {"update"}), ElementsAre("A.update", "D.update"));

    // Has to go before B is woken, because it would put B back to idle at its first update.
    b->onUpdate = nullptr;
    a->onUpdate = [&] { world.setIdle(*b, false); };
    EXPECT_THAT(only(frame(), {"update"}), ElementsAre("A.update", "B.update", "D.update"))
        << "woken by one earlier in the pass, it runs in the same pass";
    a->onUpdate = nullptr;
    // With both functions cleared, B stays in the pass: waking lasts until it is set idle again.
    EXPECT_THAT(only(frame(), {"update"}), ElementsAre("A.update", "B.update", "D.update"));
}

TEST(Lifecycle, FrameRunsItsStepsInOrder) {
    Journal journal;
    World world;
    // Destroys its own object during update. The late update must still come in that frame, and
    // disable and destroy only after rendering.
    class Stepper : public Component {
    public:
        explicit Stepper(Journal& j) : j_(j) {}
        void start() override { j_.push_back("start"); }
        void fixedUpdate() override { j_.push_back("fixed"); }
        void update() override {
            j_.push_back("update");
            destroy(&gameObject());
        }
        void lateUpdate() override { j_.push_back("late"); }
        void onDisable() override { j_.push_back("disable"); }
        void onDestroy() override { j_.push_back("destroy"); }

    private:
        Journal& j_;
    };
    // Lives in the coroutine's frame, so its destructor records the moment when the routine itself
    // is torn down.
    struct Ended {
        Journal& j;
        ~Ended() { j.push_back("routine ended"); }
    };
    Stepper* s = GameObject::create("S")->addComponent<Stepper>(journal);
    // The journal is passed as a parameter and not captured. The lambda is a temporary that is
    // gone after this statement, and a captured reference would go with it, while the parameter is
    // kept in the coroutine's own frame.
    s->startCoroutine([](Journal& j) -> Routine {
        Ended guard{j};
        for (;;) {
            co_await NextFrame();
            j.push_back("routine");
        }
    }(journal));
    world.addHook(FrameHook::Input, [&] { journal.push_back("input"); });
    world.addHook(FrameHook::PhysicsStep, [&] { journal.push_back("physics"); });
    world.addHook(FrameHook::LateFrame, [&] { journal.push_back("late hook"); });
    world.addHook(FrameHook::Render, [&] { journal.push_back("render"); });
    world.addHook(FrameHook::EndOfFrame, [&] { journal.push_back("end"); });

    world.frame(0.02);
    // Nine steps in fixed order, three entries from the teardown, and "end". The frame of 0.02 s
    // gives exactly one fixed update and one physics step.
    ASSERT_EQ(journal.size(), 13u);
    EXPECT_THAT(Journal(journal.begin(), journal.begin() + 9),
                ElementsAre("input", "start", "fixed", "physics", "update", "routine", "late", "late hook", "render"));
    // The routine may end before, between or after the two callbacks; the one order required here
    // is disable before destroy, checked next.
    EXPECT_THAT(Journal(journal.begin() + 9, journal.end() - 1),
                UnorderedElementsAre("disable", "destroy", "routine ended"));
    EXPECT_LT(indexOf(journal, "disable"), indexOf(journal, "destroy"));
    EXPECT_EQ(journal.back(), "end");
}

TEST(Lifecycle, HookRemovingItselfWhileRunningLeavesTheOthers) {
    Journal journal;
    World world;
    int once = 0;
    // The id is captured by reference because it is not known until addHook returns. The tag is
    // held by value, inside the function.
    once = world.addHook(FrameHook::EndOfFrame, [&, tag = std::string(64, 'x')] {
        world.removeHook(once);
        // Reads the tag after the hook has removed itself, so the function must stay alive until
        // it returns.
        journal.push_back(tag.substr(0, 4));
    });
    world.addHook(FrameHook::EndOfFrame, [&] { journal.push_back("every"); });
    world.frame(kShortFrame);
    world.frame(kShortFrame);
    // The first frame gives "xxxx" and "every", which shows that the removal does not make the
    // pass skip the next hook; the second gives "every" alone.
    EXPECT_THAT(journal, ElementsAre("xxxx", "every", "every"));
}

TEST(Lifecycle, HookAddingHooksWhileRunningIsSafe) {
    struct State {
        World world;
        int added = 0;
        bool first = true;
        int runs = 0;
    } state;
    // One pointer of capture: the function keeps it inline, inside the hook table.
    state.world.addHook(FrameHook::Render, [s = &state] {
        if (s->first) {
            // Enough additions to make a hook table grow while one of its own entries is running;
            // the lines after the loop still read the captured pointer.
            for (int i = 0; i < 32; ++i) s->world.addHook(FrameHook::Render, [s] { ++s->added; });
            s->first = false;
        }
        ++s->runs;
    });
    state.world.frame(kShortFrame);
    // Whether the new hooks already run in the frame that adds them is left open. The count is
    // taken here, and the second frame must add exactly 32.
    const int afterFirst = state.added;
    state.world.frame(kShortFrame);
    EXPECT_EQ(state.added - afterFirst, 32);
    EXPECT_EQ(state.runs, 2);
}

// ---------------------------------------------------------------- destroy

TEST(Destroy, ObjectStaysUntilEndOfFrameThenRefsReadEmpty) {
    Journal journal;
    World world;
    GameObject* g = GameObject::create("G");
    Probe* p = g->addComponent<Probe>("G", journal);
    Ref<GameObject> objectRef(g);
    Ref<Probe> componentRef(p);
    p->onUpdate = [&] { destroy(g); };
    bool presentAtRender = false;
    // Render comes after the update that asked for the destruction, so this looks at the object
    // while it is marked but still present: both references hold and the component is enabled.
    world.addHook(FrameHook::Render, [&] { presentAtRender = objectRef && componentRef && p->isActiveAndEnabled(); });
    world.frame(kShortFrame);
    EXPECT_TRUE(presentAtRender);
    // From here on g and p point at a destroyed object, and only the references may be asked.
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(componentRef);
    EXPECT_EQ(objectRef.get(), nullptr);
    EXPECT_EQ(countOf(journal, "G.destroy"), 1);
}

TEST(Destroy, ParentTakesItsTreeWithEachCallbackOnce) {
    Journal journal;
    World world;
    GameObject* parent = GameObject::create("P");
    parent->addComponent<Probe>("P", journal);
    GameObject* child = GameObject::create("C", &parent->transform());
    child->addComponent<Probe>("C", journal);
    GameObject::create("Leaf", &child->transform())->addComponent<Probe>("Off", journal)->setEnabled(false);
    GameObject* asleep = GameObject::create("Asleep", &parent->transform());
    // Never active, so its component has not woken and gets neither disable nor destroy, although
    // it is removed with the rest.
    asleep->setActive(false);
    asleep->addComponent<Probe>("Asleep", journal);
    Ref<GameObject> childRef(child), asleepRef(asleep);

    // The child is destroyed by itself and again through its parent, and the parent twice; the
    // callbacks must still come once.
    destroy(child);
    destroy(parent);
    destroy(parent);
    journal.clear();
    world.frame(kShortFrame);

    Journal ends = only(journal, {"disable", "destroy"});
    // Off is destroyed without a disable because it was already switched off.
    EXPECT_THAT(ends, UnorderedElementsAre("P.disable", "C.disable", "P.destroy", "C.destroy", "Off.destroy"));
    for (const char* name : {"P", "C"})
        EXPECT_LT(indexOf(ends, std::string(name) + ".disable"), indexOf(ends, std::string(name) + ".destroy"));
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(asleepRef);
}

TEST(Destroy, ComponentAloneLeavesItsObject) {
    Journal journal;
    World world;
    GameObject* g = GameObject::create("G");
    Probe* first = g->addComponent<Probe>("First", journal);
    g->addComponent<Probe>("Second", journal);
    destroy(first);
    journal.clear();
    // The component is removed at the end of this frame, so its disable and destroy are found in
    // the journal, and the object is left with one component.
    world.frame(kShortFrame);
    EXPECT_THAT(only(journal, {"disable", "destroy"}), ElementsAre("First.disable", "First.destroy"));
    ASSERT_EQ(g->components().size(), 1u);
    journal.clear();
    world.frame(kShortFrame);
    EXPECT_THAT(only(journal, {"update"}), ElementsAre("Second.update"));
}

TEST(Destroy, DelayedDestroyCountsGameTime) {
    // The delay runs on scaled time: at scale 0.5 a frame of 0.1 s counts 0.05, so a delay of 0.5
    // takes 10 frames. At 60 frames a second, 1.7 s takes 102. Sums of 1/60 are not exact, so
    // these cases also fail if rounding costs or saves a frame. A delay of zero still waits for
    // the end of the next frame.
    struct Case {
        double frameTime;
        float timeScale;
        float delay;
        int framesUntilGone;
    };
    const Case cases[] = {
        {1.0 / 60, 1, 0.5f, 30},
        {0.1, 1, 0.5f, 5},
        {1.0 / 60, 1, 1.7f, 102},
        {0.1, 0.5f, 0.5f, 10},
        {1.0 / 60, 1, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dt " << c.frameTime << " scale " << c.timeScale << " delay " << c.delay);
        World world;
        Time::setTimeScale(c.timeScale);
        for (int i = 0; i < 3; ++i) world.frame(c.frameTime);  // a clock that is not at zero
        Ref<GameObject> g(GameObject::create("G"));
        destroy(g.get(), c.delay);
        int frames = 0;
        // The limit turns an object that never goes away into a failed count instead of an endless
        // loop.
        while (g && frames < 1000) {
            world.frame(c.frameTime);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesUntilGone);
    }
}

TEST(Destroy, DelayedDestroyWaitsWhileTimeStandsStill) {
    World world;
    Time::setTimeScale(1e-7f);
    Ref<GameObject> g(GameObject::create("G"));
    destroy(g.get(), 0.5f);
    // Ten seconds of real time, but only about a millionth of a second of game time, far below the
    // delay.
    for (int i = 0; i < 600; ++i) world.frame(1.0 / 60);
    EXPECT_TRUE(g);
}

TEST(Destroy, ImmediateDestroyOfItselfFromAFrameStep) {
    // The object deletes itself from inside each of three callbacks, so the pass that made the
    // call must not touch the component when it returns.
    for (const char* step : {"start", "fixed", "update"}) {
        SCOPED_TRACE(step);
        Journal journal;
        World world;
        // Switched on mid-frame, so its start runs inside the update pass.
        Probe* enabler = GameObject::create("E")->addComponent<Probe>("E", journal);
        GameObject* g = GameObject::create("G");
        Probe* p = g->addComponent<Probe>("G", journal);
        // Off until E's first update. Since G comes after E, its start and then its update follow
        // in the same pass, and its first fixed update in the next frame.
        p->setEnabled(false);
        // E updates in all three frames, but G may be gone after the first, which would leave p
        // dangling. The reference is checked before p is used.
        enabler->onUpdate = [p, ref = Ref<Probe>(p)] {
            if (ref) p->setEnabled(true);
        };
        auto selfDestroy = [&] { world.destroyImmediate(g); };
        // A std::string, so that the comparisons below look at the text and not at pointers.
        std::string s = step;
        (s == "start" ? p->onStart : s == "fixed" ? p->onFixedUpdate : p->onUpdate) = selfDestroy;
        Ref<GameObject> ref(g);
        // Created last, so its turn comes after G's. If the pass lost its place when G vanished,
        // one of the three updates would be missing.
        Probe* late = GameObject::create("Later")->addComponent<Probe>("Later", journal);
        for (int i = 0; i < 3; ++i) world.frame(0.02);
        EXPECT_FALSE(ref);
        EXPECT_EQ(countOf(journal, "G.destroy"), 1);
        EXPECT_EQ(countOf(journal, "Later.update"), 3) << "the rest of the pass goes on";
        EXPECT_TRUE(late->isActiveAndEnabled());
    }
}

// ---------------------------------------------------------------- scene loads

TEST(SceneLoad, ReplacesTheSceneAndKeepsDontDestroyOnLoadTrees) {
    Journal journal;
    World world;
    int loads = 0;
    world.setBuildList({"First", "Second"});
    // Serves both scenes and builds by name: Keep and its child are made only with the first, so
    // finding them later proves that they survived.
    world.setSceneLoader([&](Scene& scene) {
        ++loads;
        std::string tag = scene.name();
        GameObject::create(tag + "Root")->addComponent<Probe>(tag, journal);
        if (tag == "First") {
            GameObject* keep = GameObject::create("Keep");
            keep->addComponent<Probe>("Keep", journal);
            GameObject::create("KeepChild", &keep->transform())->addComponent<Probe>("KeepChild", journal);
        }
        return true;
    });
    ASSERT_TRUE(world.loadScene("First"));
    ASSERT_TRUE(world.applyPendingSceneLoad());
    // Called on the child, yet the whole tree up to the root Keep is carried over, as the path
    // lookup after the load shows.
    dontDestroyOnLoad(world.findByPath("Keep/KeepChild"));
    Ref<GameObject> firstRoot(world.findByPath("FirstRoot"));
    ASSERT_TRUE(firstRoot);

    Probe* firstProbe = firstRoot->getComponent<Probe>();
    // Asks for the load by build index in the middle of an update; 1 is "Second". The old scene is
    // replaced before this frame returns.
    firstProbe->onUpdate = [&] { EXPECT_TRUE(world.loadScene(1)); };
    journal.clear();
    world.frame(kShortFrame);
    EXPECT_FALSE(firstRoot);
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(world.activeScene().name(), "Second");
    EXPECT_EQ(world.activeScene().buildIndex(), 1);
    // Keep and KeepChild are absent: surviving a load brings no disable and no second awake or
    // enable.
    EXPECT_THAT(only(journal, {"disable", "destroy", "awake", "enable"}),
                ElementsAre("First.disable", "First.destroy", "Second.awake", "Second.enable"));
    ASSERT_NE(world.findByPath("Keep/KeepChild"), nullptr);
    EXPECT_NE(world.findByPath("SecondRoot"), nullptr);

    journal.clear();
    world.frame(kShortFrame);
    // Only the new scene has a start to run, as the survivors had theirs in the frame before. In
    // the update pass the survivors come first.
    EXPECT_THAT(only(journal, {"start", "update"}),
                ElementsAre("Second.start", "Keep.update", "KeepChild.update", "Second.update"));
}

TEST(SceneLoad, UnknownSceneIsAnErrorLineAndNothingChanges) {
    World world;
    LogCapture log;
    world.setBuildList({"Only"});
    // An unknown name, an index past the list and a negative index are each refused with false and
    // one error line, and none of them leaves a load pending.
    EXPECT_FALSE(world.loadScene("Missing"));
    EXPECT_FALSE(world.loadScene(3));
    EXPECT_FALSE(world.loadScene(-1));
    EXPECT_FALSE(world.sceneLoadPending());
    int errors = 0;
    for (const auto& l : log.lines()) errors += l.level == LogLevel::Error;
    EXPECT_EQ(errors, 3);
}

}  // namespace
}  // namespace pd
