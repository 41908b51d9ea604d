/*
 * Checks the two kinds of things an event runs: persistent calls, held as data that names a
 * target, a component and an operation, and listeners, held as functions under an id. EventProbe
 * writes down the operations it receives, so a test fills an event, invokes it and compares texts.
 * Invoke runs the persistent calls first and then the listeners, both in the order they were
 * added. The remaining tests fix what happens with broken targets, removed ids and changes made
 * while an invoke is running.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/core/world.h"

namespace pd {
namespace {

using ::testing::ElementsAre;

// A registered type whose operations say what they were called with.
class EventProbe : public Component {
public:
    // One entry per operation received: its registered name, then the argument as text.
    std::vector<std::string> calls;
    static void describe(TypeBuilder<EventProbe>& t) {
        t.op("Ping", &EventProbe::ping)
            .op("SetFlag", &EventProbe::setFlag)
            .op("SetCount", &EventProbe::setCount)
            .op("SetScale", &EventProbe::setScale)
            .op("SetLabel", &EventProbe::setLabel)
            .op("SetTarget", &EventProbe::setTarget);
    }
    void ping() { calls.push_back("Ping"); }
    void setFlag(bool v) { calls.push_back(std::string("SetFlag ") + (v ? "true" : "false")); }
    void setCount(int v) { calls.push_back("SetCount " + std::to_string(v)); }
    // std::to_string prints a float with six decimals, so 2.5 is recorded as 2.500000.
    void setScale(float v) { calls.push_back("SetScale " + std::to_string(v)); }
    void setLabel(const std::string& v) { calls.push_back("SetLabel " + v); }
    void setTarget(GameObject* v) { calls.push_back("SetTarget " + (v ? v->name() : std::string("none"))); }
};
PD_COMPONENT(EventProbe)

PersistentCall callOn(GameObject* target, std::string op, Argument arg = {}) {
    // The component and operation are plain names here, so a mismatch shows when the event is
    // invoked, not when the call is built.
    PersistentCall c;
    c.target = target;
    c.component = "EventProbe";
    c.operation = std::move(op);
    c.argument = std::move(arg);
    return c;
}

TEST(Events, PersistentCallPassesEachArgumentKind) {
    World world;
    GameObject* g = GameObject::create("Target");
    EventProbe* probe = g->addComponent<EventProbe>();
    GameObject* other = GameObject::create("Other");
    struct Case {
        const char* op;
        Argument arg;
        const char* call;
    };
    // The type held by the argument has to fit the operation's parameter. An empty reference is a
    // valid argument and arrives as a null pointer, recorded as "none".
    const Case cases[] = {
        {"Ping", {}, "Ping"},
        {"SetFlag", true, "SetFlag true"},
        {"SetCount", -7, "SetCount -7"},
        {"SetScale", 2.5f, "SetScale 2.500000"},
        {"SetLabel", std::string("go"), "SetLabel go"},
        {"SetTarget", Ref<GameObject>(other), "SetTarget Other"},
        {"SetTarget", Ref<GameObject>(), "SetTarget none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        probe->calls.clear();
        Event e;
        e.persistentCalls().push_back(callOn(g, c.op, c.arg));
        e.invoke();
        EXPECT_THAT(probe->calls, ElementsAre(c.call));
    }
}

TEST(Events, PersistentCallsRunFirstThenListenersInOrder) {
    World world;
    GameObject* g = GameObject::create("Target");
    EventProbe* probe = g->addComponent<EventProbe>();
    EventT<int> e;
    e.addListener([&](int v) { probe->calls.push_back("first " + std::to_string(v)); });
    e.persistentCalls().push_back(callOn(g, "Ping"));
    e.addListener([&](int v) { probe->calls.push_back("second " + std::to_string(v)); });
    // Calls and listeners are added alternately to show that invoke groups them by kind. This call
    // gets its stored 3, not the 9 passed to invoke, which goes to the listeners.
    e.persistentCalls().push_back(callOn(g, "SetCount", 3));
    e.invoke(9);
    EXPECT_THAT(probe->calls, ElementsAre("Ping", "SetCount 3", "first 9", "second 9"));
}

TEST(Events, BrokenPersistentCallIsAnErrorLineAndTheRestStillRun) {
    World world;
    LogCapture log;
    GameObject* gone = GameObject::create("Gone");
    gone->addComponent<EventProbe>();
    GameObject* bare = GameObject::create("Bare");
    int heard = 0;
    Event e;
    e.persistentCalls().push_back(callOn(gone, "Ping"));
    e.persistentCalls().push_back(callOn(bare, "Ping"));
    e.addListener([&] { ++heard; });
    // Takes effect at the end of a frame, so the frame below must run before the target is really
    // gone.
    destroy(gone);
    world.frame(0.01);
    e.invoke();
    EXPECT_EQ(heard, 1);
    // One line per broken call: the first has lost its target, the second has a living target
    // without the component.
    ASSERT_EQ(log.lines().size(), 2u);
    for (const auto& l : log.lines()) EXPECT_EQ(l.level, LogLevel::Error);
}

TEST(Events, RemoveListenerTakesExactlyThatOne) {
    std::vector<std::string> heard;
    Event e;
    EXPECT_FALSE(e.hasListeners());
    // Each call makes a separate function with its own copy of the text, so the two "b" listeners
    // behave alike and can be told apart only by id.
    auto say = [&](std::string s) { return [&heard, s] { heard.push_back(s); }; };
    ListenerId a = e.addListener(say("a"));
    ListenerId b1 = e.addListener(say("b"));
    ListenerId b2 = e.addListener(say("b"));
    EXPECT_NE(b1, b2);
    EXPECT_TRUE(e.hasListeners());
    EXPECT_TRUE(e.removeListener(b1));
    EXPECT_FALSE(e.removeListener(b1)) << "already gone";
    EXPECT_FALSE(e.removeListener(12345));
    EXPECT_EQ(e.listenerCount(), 2);
    e.invoke();
    EXPECT_THAT(heard, ElementsAre("a", "b"));

    e.removeAllListeners();
    EXPECT_FALSE(e.hasListeners());
    heard.clear();
    e.invoke();
    EXPECT_TRUE(heard.empty());
    // Ids handed out before removeAllListeners are spent afterwards, as after a single removal.
    EXPECT_FALSE(e.removeListener(a));
    EXPECT_FALSE(e.removeListener(b2));
}

TEST(Events, HasListenersCountsPersistentCalls) {
    World world;
    Event e;
    e.persistentCalls().push_back(callOn(GameObject::create("G"), "Ping"));
    EXPECT_TRUE(e.hasListeners());
    // The count covers listeners alone, while hasListeners also looks at the persistent calls.
    EXPECT_EQ(e.listenerCount(), 0);
}

TEST(Events, ChangesDuringInvokeApplyFromTheNextInvoke) {
    std::vector<std::string> heard;
    Event e;
    // Declared before the listener that captures it by reference; the id is filled in before the
    // first invoke reads it.
    ListenerId self = 0;
    self = e.addListener([&] {
        heard.push_back("once");
        // The function goes on to use its captures after this line, so removing a listener must
        // not destroy it while it runs.
        e.removeListener(self);
        e.addListener([&] { heard.push_back("added"); });
    });
    e.addListener([&] { heard.push_back("other"); });
    e.invoke();
    EXPECT_THAT(heard, ElementsAre("once", "other"));
    heard.clear();
    e.invoke();
    // The listener added during the first invoke joins at the end, after the one that was already
    // there.
    EXPECT_THAT(heard, ElementsAre("other", "added"));
}

TEST(Events, ListenerKeepsItsOwnStateBetweenInvokes) {
    std::vector<int> counts;
    Event e;
    // The counter lives inside the function object. If invoke ran fresh copies of its listeners,
    // this would record 1, 1, 1.
    e.addListener([&counts, n = 0]() mutable { counts.push_back(++n); });
    e.invoke();
    e.invoke();
    e.invoke();
    EXPECT_THAT(counts, ElementsAre(1, 2, 3));
}

}  // namespace
}  // namespace pd
