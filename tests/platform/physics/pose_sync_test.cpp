// Bringing moved objects into Bullet: only what was touched is looked at, so
// what was touched and then re-parented, or destroyed, must still come out
// right; and a kinematic body that walks in small steps (its broadphase box
// kept with room to spare) is still met exactly by queries and contacts.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "tests/platform/physics/physics_fixture.h"

namespace pd::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

float distanceAlongZ(Vector3 from) {
    RaycastHit hit;
    return Physics::raycast(from, {0, 0, 1}, hit) ? hit.distance : -1.0f;
}

// What sits under the tree that is moved to another parent.
enum class Kind { StaticCollider, KinematicBody, PartUnderBody };

struct ReparentCase {
    const char* name;
    Kind kind;
    bool stepBetween;  // a step (not only queries) sees the first moves
};

class ReparentTest : public PhysicsTest, public ::testing::WithParamInterface<ReparentCase> {};

TEST_P(ReparentTest, MovesOfTheNewParentReachItAndTheOldOnesNoLonger) {
    const ReparentCase& c = GetParam();
    GameObject* oldParent = object("old", {0, 0, 10});
    GameObject* newParent = object("new", {0, 0, 30});
    GameObject* item = object("item", {}, &oldParent->transform());
    switch (c.kind) {
        case Kind::StaticCollider:
            item->addComponent<BoxCollider>();
            break;
        case Kind::KinematicBody:
            item->addComponent<BoxCollider>();
            item->addComponent<Rigidbody>()->setIsKinematic(true);
            break;
        case Kind::PartUnderBody: {
            item->addComponent<Rigidbody>()->setIsKinematic(true);
            object("part", {}, &item->transform())->addComponent<BoxCollider>();
            break;
        }
    }
    ASSERT_NEAR(distanceAlongZ({0, 0, 0}), 9.5f, 1e-3f);

    // Touched under the old parent, then handed over before any pass.
    oldParent->transform().setPosition({0, 0, 12});
    item->transform().setParent(&newParent->transform(), false);
    if (c.stepBetween) step();
    EXPECT_NEAR(distanceAlongZ({0, 0, 0}), 29.5f, 1e-3f);

    oldParent->transform().setPosition({0, 0, 5});
    EXPECT_NEAR(distanceAlongZ({0, 0, 0}), 29.5f, 1e-3f) << "the old parent no longer carries it";
    newParent->transform().setPosition({0, 0, 40});
    if (c.stepBetween) step();
    EXPECT_NEAR(distanceAlongZ({0, 0, 0}), 39.5f, 1e-3f);

    // Back to the top of the tree: neither parent moves it any more.
    item->transform().setParent(nullptr, true);
    newParent->transform().setPosition({0, 0, 60});
    oldParent->transform().setPosition({0, 0, 70});
    EXPECT_NEAR(distanceAlongZ({0, 0, 0}), 39.5f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Trees, ReparentTest,
                         ::testing::Values(ReparentCase{"StaticCollider", Kind::StaticCollider, false},
                                           ReparentCase{"KinematicBody", Kind::KinematicBody, false},
                                           ReparentCase{"PartUnderBody", Kind::PartUnderBody, false},
                                           ReparentCase{"StaticColliderAcrossAStep", Kind::StaticCollider, true},
                                           ReparentCase{"KinematicBodyAcrossAStep", Kind::KinematicBody, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsTest, ObjectsMovedAndThenDestroyedLeaveTheOthersRight) {
    // A level whose pieces move and go in the same frame, before any pass.
    GameObject* level = object("level", {0, 0, 10});
    GameObject* wall = object("wall", {}, &level->transform());
    wall->addComponent<BoxCollider>();
    GameObject* carrier = object("carrier", {0, 5, 10});
    GameObject* mover = object("mover", {}, &carrier->transform());
    mover->addComponent<Rigidbody>()->setIsKinematic(true);
    object("part", {}, &mover->transform())->addComponent<BoxCollider>();
    GameObject* stays = object("stays", {5, 0, 10});
    stays->addComponent<BoxCollider>();
    ASSERT_NEAR(distanceAlongZ({0, 0, 0}), 9.5f, 1e-3f);
    ASSERT_NEAR(distanceAlongZ({0, 5, 0}), 9.5f, 1e-3f);

    level->transform().setPosition({0, 0, 20});
    wall->transform().setLocalPosition({0, 0, 1});
    carrier->transform().setPosition({0, 5, 20});
    stays->transform().setPosition({5, 0, 20});
    destroy(level);
    destroy(carrier);  // the body's parent: the body and its part go with it
    step();  // destroys land at the end of the frame
    EXPECT_EQ(distanceAlongZ({0, 0, 0}), -1.0f);
    EXPECT_EQ(distanceAlongZ({0, 5, 0}), -1.0f);
    EXPECT_NEAR(distanceAlongZ({5, 0, 0}), 19.5f, 1e-3f);
    stays->transform().setPosition({5, 0, 30});
    EXPECT_NEAR(distanceAlongZ({5, 0, 0}), 29.5f, 1e-3f);
}

TEST_F(PhysicsTest, ACollidersOwnMoveIsSeenAfterItsParentsWasDestroyedInstantly) {
    GameObject* parent = object("parent", {0, 0, 10});
    GameObject* child = object("child", {}, &parent->transform());
    child->addComponent<BoxCollider>();
    ASSERT_NEAR(distanceAlongZ({0, 0, 0}), 9.5f, 1e-3f);
    parent->transform().setPosition({0, 0, 12});
    child->transform().setParent(nullptr, true);
    World::current().destroyImmediate(parent);
    child->transform().setPosition({0, 0, 15});
    EXPECT_NEAR(distanceAlongZ({0, 0, 0}), 14.5f, 1e-3f);
}

// One object carrying several mirrored things, which go one at a time: as
// long as one is left, moving the object moves it; once all are gone, nothing
// of the object is met. Each order of leaving is one row.
TEST_F(PhysicsTest, WhatIsLeftOnAnObjectFollowsItWhileTheOthersGo) {
    enum Part { Box, Sphere, Body };
    const std::vector<std::vector<Part>> orders = {
        {Box, Sphere}, {Sphere, Box}, {Body, Box, Sphere}, {Box, Body, Sphere}, {Box, Sphere, Body}};
    for (std::size_t row = 0; row < orders.size(); ++row) {
        SCOPED_TRACE("row " + std::to_string(row));
        const bool withBody = orders[row].size() == 3;
        GameObject* g = object("carrier" + std::to_string(row), {0, 0, 10});
        Component* parts[3] = {g->addComponent<BoxCollider>(), g->addComponent<SphereCollider>(), nullptr};
        if (withBody) {
            auto* body = g->addComponent<Rigidbody>();
            body->setIsKinematic(true);
            parts[Body] = body;
        }
        ASSERT_NEAR(distanceAlongZ({0, 0, 0}), 9.5f, 1e-3f);
        float z = 10.0f;
        for (std::size_t i = 0; i < orders[row].size(); ++i) {
            World::current().destroyImmediate(parts[orders[row][i]]);
            z += 5.0f;
            g->transform().setPosition({0, 0, z});
            const bool collidersLeft = std::any_of(orders[row].begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                                   orders[row].end(), [](Part p) { return p != Body; });
            if (collidersLeft)
                EXPECT_NEAR(distanceAlongZ({0, 0, 0}), z - 0.5f, 1e-3f) << "after part " << i << " went";
            else
                EXPECT_EQ(distanceAlongZ({0, 0, 0}), -1.0f) << "after part " << i << " went";
            step();
        }
        World::current().destroyImmediate(g);
    }
}

// A kinematic capsule walked 5 cm a frame past rays and into a trigger, by
// code (as the crowd moves soldiers): queries and contacts stay exact while
// its box in Bullet's tree is left alone for several steps at a time.
TEST_F(PhysicsTest, ASmallStepsKinematicBodyIsMetExactly) {
    GameObject* walker = object("walker", {0, 0, 0});
    auto* capsule = walker->addComponent<CapsuleCollider>();
    capsule->setRadius(0.35f);
    capsule->setHeight(1.8f);
    walker->addComponent<Rigidbody>()->setIsKinematic(true);
    walker->addComponent<ContactLog>(&journal);
    BoxCollider* zone = box("zone", {3, 0, 0}, {1, 2, 2}, 0, true);
    zone->gameObject().addComponent<ContactLog>(&journal);
    step();

    int entered = -1;
    for (int i = 1; i <= 60; ++i) {
        const float x = 0.05f * static_cast<float>(i);
        walker->transform().setPosition({x, 0, 0});
        // Straight at it, and 5 cm clear of its side.
        RaycastHit hit;
        const auto solids = QueryTriggerInteraction::Ignore;
        ASSERT_TRUE(Physics::raycast({x, 0, -5}, {0, 0, 1}, hit, 10.0f, Physics::AllLayers, solids)) << "step " << i;
        EXPECT_NEAR(hit.distance, 5.0f - 0.35f, 1e-3f) << "step " << i;
        EXPECT_FALSE(Physics::raycast({x + 0.4f, 0, -5}, {0, 0, 1}, hit, 10.0f, Physics::AllLayers, solids))
            << "step " << i;
        std::vector<Collider*> near;
        EXPECT_EQ(Physics::overlapSphere({x - 0.6f, 0, 0}, 0.2f, near, Physics::AllLayers, solids), 0) << "step " << i;
        step();
        if (entered < 0 && !journal.empty()) entered = i;
    }
    // The zone's near face is at x = 2.5: the capsule's side reaches it at
    // x = 2.15 (step 43), touching; a step later it is inside.
    EXPECT_GE(entered, 43);
    EXPECT_LE(entered, 44);
    EXPECT_THAT(journal, ElementsAre("walker triggerEnter zone", "zone triggerEnter walker"));
}

}  // namespace
}  // namespace pd::testing
