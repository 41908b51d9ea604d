#include <gtest/gtest.h>

#include <cmath>

#include "platform/physics/drag_override.h"
#include "tests/platform/physics/physics_fixture.h"

namespace pd::testing {
namespace {

// A falling body that opens a canopy: the canopy's drag holds while it is
// out, and the body's own comes back when it goes.
TEST_F(PhysicsTest, DragOverrideHoldsWhileActiveAndGivesTheDragBack) {
    Rigidbody* diver = ball("diver", {0, 500, 0}, 0.5f, 80.0f);
    diver->setDrag(0.25f);
    GameObject* canopy = object("canopy", {0, 6, 0}, &diver->transform());
    canopy->setActive(false);
    auto* brake = canopy->addComponent<DragOverride>();
    brake->drag = 1.5f;
    EXPECT_EQ(brake->body(), nullptr);

    step(400);  // 8 s: near the free-fall speed g / drag
    EXPECT_NEAR(-diver->velocity().y, 9.81f / 0.25f, 6.0f);
    canopy->setActive(true);
    EXPECT_EQ(diver->drag(), 1.5f);
    EXPECT_EQ(brake->body(), diver);
    EXPECT_EQ(brake->previousDrag(), 0.25f);
    step(300);
    EXPECT_NEAR(-diver->velocity().y, 9.81f / 1.5f, 0.3f);

    brake->setEnabled(false);
    EXPECT_EQ(diver->drag(), 0.25f);
    EXPECT_EQ(brake->body(), nullptr);
    brake->setEnabled(true);
    EXPECT_EQ(diver->drag(), 1.5f);
    world.destroyImmediate(canopy);
    EXPECT_EQ(diver->drag(), 0.25f);
}

TEST_F(PhysicsTest, DragOverrideWithoutABodyDoesNothing) {
    GameObject* loose = object("loose");
    auto* brake = loose->addComponent<DragOverride>();
    EXPECT_EQ(brake->body(), nullptr);
    loose->setActive(false);
    loose->setActive(true);
    EXPECT_EQ(brake->body(), nullptr);
}

}  // namespace
}  // namespace pd::testing
