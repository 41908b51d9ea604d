/*
 * Pins down which contact callbacks objects hear, in what order, and what ends a contact. Where
 * callbacks matter, objects carry a log that appends to the journal shared through the fixture;
 * the test then moves things or steps the world and matches the journal. Lines are kept in
 * delivery order, so the matchers check order and count as well as content. The tests that change
 * layers during a run go by the ball's height instead: about 1 means held by the floor, below it
 * means falling through.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/platform/physics/physics_fixture.h"

namespace pd::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ContactTest : public PhysicsTest {
protected:
    // Returns its argument, so it can wrap the call that makes a collider. The log sits on the
    // collider's own object and goes away when that object is destroyed.
    template <class C>
    C* logged(C* c) {
        c->gameObject().template addComponent<ContactLog>(&journal);
        return c;
    }
    // A kinematic ball that code moves around.
    SphereCollider* mover(const std::string& name, Vector3 at) {
        SphereCollider* s = logged(sphere(name, at));
        s->gameObject().addComponent<Rigidbody>()->setIsKinematic(true);
        return s;
    }
};

TEST_F(ContactTest, TriggerEnterOncePerEntryAndExitOncePerLeaving) {
    logged(box("zone", {0, 0, 0}, {2, 2, 2}, 0, true));
    SphereCollider* ball = mover("ball", {-5, 0, 0});
    // Takes 41 steps, the last exactly at the target. From -5 to 5 that is 0.25 a step, and the
    // ball overlaps the zone while its centre is within 1 + 0.5 = 1.5 of the middle, so it stays
    // inside for several steps and a repeated enter would show.
    auto travel = [&](float from, float to) {
        for (int i = 0; i <= 40; ++i) {
            ball->transform().setPosition({from + (to - from) * static_cast<float>(i) / 40.0f, 0, 0});
            step();
        }
    };
    travel(-5, 5);
    travel(5, -5);
    step(5);
    EXPECT_THAT(journal, ElementsAre("zone triggerEnter ball", "ball triggerEnter zone",  // in
                                     "zone triggerExit ball", "ball triggerExit zone",    // out the far side
                                     "zone triggerEnter ball", "ball triggerEnter zone",  // back in
                                     "zone triggerExit ball", "ball triggerExit zone"));
}

TEST_F(ContactTest, CollisionEnterReachesBothObjectsOnceWhileTheyStayInContact) {
    auto* floor = logged(box("floor", {0, 0, 0}, {10, 1, 10}));
    Rigidbody* rb = ball("ball", {0, 3, 0});
    auto* log = rb->gameObject().addComponent<ContactLog>(&journal);
    step(150);  // falls, bounces a little, comes to rest

    EXPECT_THAT(journal, ElementsAre("floor collisionEnter ball", "ball collisionEnter floor"));
    // The log overwrites this on each collision enter; the journal has just shown there was one,
    // so it describes the first touch.
    const Collision& seen = log->last;
    EXPECT_EQ(seen.collider, floor);
    EXPECT_EQ(seen.rigidbody, nullptr);
    EXPECT_EQ(seen.gameObject, &floor->gameObject());
    ASSERT_FALSE(seen.contacts.empty());
    EXPECT_NEAR(seen.contacts[0].normal.y, 1.0f, 1e-3f);  // from the floor towards the ball
    EXPECT_NEAR(seen.contacts[0].point.y, 0.5f, 0.05f);
    EXPECT_EQ(seen.contacts[0].thisCollider, rb->getComponent<Collider>());
    // It fell 2 m before touching: about sqrt(2 g h) downwards, relative to the still floor.
    EXPECT_NEAR(seen.relativeVelocity.y, -std::sqrt(2 * 9.81f * 2.0f), 0.3f);

    // The floor's view of the same touch: the other party is now the ball, and normal and relative
    // velocity change sign.
    const Collision& felt = floor->getComponent<ContactLog>()->last;
    EXPECT_EQ(felt.rigidbody, rb);
    EXPECT_EQ(felt.transform, &rb->transform());
    EXPECT_NEAR(felt.contacts[0].normal.y, -1.0f, 1e-3f);
    EXPECT_NEAR(felt.relativeVelocity.y, -seen.relativeVelocity.y, 1e-4f);
    EXPECT_NEAR(rb->transform().position().y, 1.0f, 0.02f);
}

TEST_F(ContactTest, OnlyPairsWithABodyReportAndSolidPairsNeedADynamicOne) {
    struct Party {
        enum Kind { Static, Kinematic, Dynamic } kind;
        bool trigger;
    };
    struct Case {
        Party a, b;
        const char* expected;  // what `a` hears, "" for nothing
    };
    using P = Party;
    // Rows four and five swap which side is the trigger with the same outcome: the bodiless box
    // hears the enter either way.
    const Case cases[] = {
        {{P::Static, true}, {P::Static, false}, ""},
        {{P::Static, false}, {P::Kinematic, false}, ""},
        {{P::Kinematic, false}, {P::Kinematic, false}, ""},
        {{P::Static, true}, {P::Kinematic, false}, "a triggerEnter b"},
        {{P::Static, false}, {P::Kinematic, true}, "a triggerEnter b"},
        {{P::Kinematic, true}, {P::Dynamic, false}, "a triggerEnter b"},
        {{P::Static, false}, {P::Dynamic, false}, "a collisionEnter b"},
        {{P::Kinematic, false}, {P::Dynamic, false}, "a collisionEnter b"},
    };
    for (const Case& c : cases) {
        // Each row gets its own world, so boxes of earlier rows cannot be met. The journal
        // outlives it and has to be cleared by hand.
        World w;
        journal.clear();
        auto make = [&](const char* name, Party p, Vector3 at) {
            BoxCollider* b = logged(box(name, at, {1, 1, 1}, 0, p.trigger));
            if (p.kind != P::Static) {
                auto* rb = b->gameObject().addComponent<Rigidbody>();
                rb->setIsKinematic(p.kind == P::Kinematic);
                rb->setUseGravity(false);
            }
        };
        make("a", c.a, {0, 0, 0});
        // Unit boxes 0.8 apart overlap by 0.2 from the start, so no movement is needed for a
        // contact.
        make("b", c.b, {0.8f, 0, 0});
        // The fixture's step() drives the fixture's world, not this row's, so the frames are run
        // here directly.
        for (int i = 0; i < 3; ++i) w.frame(Time::fixedDeltaTime());
        std::vector<std::string> heard;
        // The rfind at position 0 is a starts-with test; it drops the lines that b logs.
        for (const auto& line : journal)
            if (line.rfind("a ", 0) == 0) heard.push_back(line);
        if (*c.expected) {
            EXPECT_THAT(heard, ElementsAre(c.expected)) << c.a.kind << c.a.trigger << " / " << c.b.kind << c.b.trigger;
        } else {
            EXPECT_THAT(heard, IsEmpty()) << c.a.kind << c.a.trigger << " / " << c.b.kind << c.b.trigger;
        }
    }
}

struct LeaveCase {
    const char* what;
    std::function<void(SphereCollider&)> leave;
    bool ballHearsTheExit;
};

class LeavingTest : public ContactTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeavingTest, ColliderThatStopsTakingPartEndsItsTriggerContactsAtOnce) {
    logged(box("zone", {0, 0, 0}, {4, 4, 4}, 0, true));
    SphereCollider* ball = mover("ball", {0, 0, 0});
    step(2);
    ASSERT_THAT(journal, ElementsAre("zone triggerEnter ball", "ball triggerEnter zone"));
    journal.clear();

    GetParam().leave(*ball);
    step(3);  // the frame that leaves (destroys land at its end), then more
    if (GetParam().ballHearsTheExit) {
        EXPECT_THAT(journal, ElementsAre("zone triggerExit ball", "ball triggerExit zone"));
    } else {
        EXPECT_THAT(journal, ElementsAre("zone triggerExit ball"));
    }
    std::vector<Collider*> found;
    // The zone itself is the one hit; a ball still taking part would make it two.
    EXPECT_EQ(Physics::overlapSphere({0, 0, 0}, 1.0f, found), 1);
}

// Destroying or disabling just the collider leaves the object and its log active, so the ball
// still hears the exit. In the last row the ball is hung under a new holder and goes with it.
INSTANTIATE_TEST_SUITE_P(
    Ways, LeavingTest,
    ::testing::Values(LeaveCase{"destroy the object", [](SphereCollider& s) { destroy(&s.gameObject()); }, false},
                      LeaveCase{"destroy the collider", [](SphereCollider& s) { destroy(&s); }, true},
                      LeaveCase{"disable the collider", [](SphereCollider& s) { s.setEnabled(false); }, true},
                      LeaveCase{"deactivate the object", [](SphereCollider& s) { s.gameObject().setActive(false); },
                                false},
                      LeaveCase{"destroy the body's parent",
                                [](SphereCollider& s) {
                                    GameObject* p = GameObject::create("holder");
                                    s.transform().setParent(&p->transform());
                                    destroy(p);
                                },
                                false}),
    [](const auto& info) {
        // gtest allows only letters, digits and underscores in these names: "destroy the body's
        // parent" becomes destroy_the_body_s_parent.
        std::string n = info.param.what;
        for (char& ch : n)
            if (ch == ' ' || ch == '\'') ch = '_';
        return n;
    });

TEST_F(ContactTest, DestroyingTheTriggerLetsTheBodyInsideKnow) {
    BoxCollider* zone = logged(box("zone", {0, 0, 0}, {4, 4, 4}, 0, true));
    mover("ball", {0, 0, 0});
    step(2);
    journal.clear();
    // The zone's log goes with its object, so only the ball's line is expected. The destroy lands
    // at the end of a frame, hence the steps before the check.
    destroy(&zone->gameObject());
    step(3);
    EXPECT_THAT(journal, ElementsAre("ball triggerExit zone"));
}

TEST_F(ContactTest, CallbackThatEndsAContactStopsTheRestOfIt) {
    auto* floor = logged(box("floor", {0, 0, 0}, {10, 1, 10}));
    // The ball would rest at 0.5 + 0.5 = 1, so from 1.2 it falls 0.2 and touches after about 0.2
    // s, early in the 60 steps.
    Rigidbody* rb = ball("ball", {0, 1.2f, 0});
    rb->gameObject().addComponent<ContactLog>(&journal);
    struct Breaker : Component {
        // Must be set before the first step, as the callback uses it unchecked.
        Collider* victim = nullptr;
        void onCollisionEnter(const Collision&) override { victim->setEnabled(false); }
    };
    floor->gameObject().addComponent<Breaker>()->victim = rb->getComponent<Collider>();
    step(60);
    // The floor heard it; by the ball's turn the contact was already gone.
    EXPECT_THAT(journal, ElementsAre("floor collisionEnter ball"));
    EXPECT_LT(rb->transform().position().y, 0.0f);  // nothing holds it up any more
}

TEST_F(ContactTest, TriggerOnAChildReachesTheBodysObjectToo) {
    logged(box("crate", {3, 0, 0}));
    GameObject* diver = object("diver", {0, 0, 0});
    GameObject* sensor = object("sensor", {0, 0, 0}, &diver->transform());
    auto* s = sensor->addComponent<SphereCollider>();
    s->setIsTrigger(true);
    // The sensor and the body's object each get a log. The crate is told of the sensor, where the
    // collider is, not of the diver.
    sensor->addComponent<ContactLog>(&journal);
    diver->addComponent<ContactLog>(&journal);
    diver->addComponent<Rigidbody>()->setIsKinematic(true);
    step();
    // The sensor now reaches 2.2 + 0.5 = 2.7, past the crate's face at 3 - 0.5 = 2.5; at the
    // origin it was well clear.
    diver->transform().setPosition({2.2f, 0, 0});
    step(2);
    EXPECT_THAT(journal,
                ElementsAre("crate triggerEnter sensor", "sensor triggerEnter crate", "diver triggerEnter crate"));
}

struct MatrixCase {
    const char* what;
    int bodyLayer;
    int partLayer;  // layer of the body's collider object (a child)
    bool ignore;    // layers 8 and 9 ignore each other
    bool rests;
};

class LayerMatrixTest : public ContactTest, public ::testing::WithParamInterface<MatrixCase> {};

TEST_P(LayerMatrixTest, IgnoredLayerPairsNeitherCollideNorReport) {
    const MatrixCase& c = GetParam();
    logged(box("floor", {0, 0, 0}, {10, 1, 10}, 9));
    GameObject* body = object("body", {0, 2, 0});
    body->setLayer(c.bodyLayer);
    GameObject* part = object("part", {}, &body->transform());
    part->setLayer(c.partLayer);
    part->addComponent<SphereCollider>();
    part->addComponent<ContactLog>(&journal);
    body->addComponent<Rigidbody>();
    Physics::ignoreLayerCollision(8, 9, c.ignore);
    // Asked in reverse order, since the setting holds for the pair and not for a direction.
    EXPECT_EQ(Physics::getIgnoreLayerCollision(9, 8), c.ignore);
    step(100);
    if (c.rests) {
        EXPECT_NEAR(body->transform().position().y, 1.0f, 0.02f);
        EXPECT_THAT(journal, ElementsAre("floor collisionEnter part", "part collisionEnter floor"));
    } else {
        EXPECT_LT(body->transform().position().y, -5.0f);
        EXPECT_THAT(journal, IsEmpty());
    }
}

// The floor is on layer 9. In the last two rows, with 8 and 9 ignored, a part on 8 falls though
// its body is on 0, and a part on 0 rests though its body is on 8.
INSTANTIATE_TEST_SUITE_P(Cases, LayerMatrixTest,
                         ::testing::Values(MatrixCase{"same layers collide", 8, 8, false, true},
                                           MatrixCase{"ignored pair", 8, 8, true, false},
                                           MatrixCase{"the part's layer decides", 0, 8, true, false},
                                           MatrixCase{"other layers still collide", 8, 0, true, true}));

TEST_F(ContactTest, IgnoringLayersAtRunTimeDropsAContactInProgress) {
    box("floor", {0, 0, 0}, {10, 1, 10}, 9);
    Rigidbody* rb = ball("ball", {0, 2, 0});
    rb->gameObject().setLayer(8);
    step(60);
    ASSERT_NEAR(rb->transform().position().y, 1.0f, 0.02f);
    // The ball already rests on the floor, so this has to end an existing contact, not just
    // prevent new ones.
    Physics::ignoreLayerCollision(8, 9);
    step(60);
    EXPECT_LT(rb->transform().position().y, -2.0f);
    Physics::ignoreLayerCollision(8, 9, false);
    rb->transform().setPosition({0, 2, 0});
    // The fall has built up roughly 12 m/s; zeroing it lets the second drop start from rest like
    // the first.
    rb->setVelocity({});
    step(60);
    EXPECT_NEAR(rb->transform().position().y, 1.0f, 0.02f);
}

TEST_F(ContactTest, MovingABodyToAnIgnoredLayerAfterItSettledDropsItsContact) {
    box("floor", {0, 0, 0}, {10, 1, 10}, 9);
    Rigidbody* rb = ball("ball", {0, 2, 0});
    // The ball has not been put on layer 8 yet, so it still lands. Here the ignored pair stays
    // fixed and the object's layer changes under a resting contact.
    Physics::ignoreLayerCollision(8, 9);
    step(60);
    ASSERT_NEAR(rb->transform().position().y, 1.0f, 0.02f);
    rb->gameObject().setLayer(8);
    step(60);
    EXPECT_LT(rb->transform().position().y, -2.0f);
    Physics::ignoreLayerCollision(8, 9, false);
}

}  // namespace
}  // namespace pd::testing
