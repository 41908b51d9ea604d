/*
 * Checks how a LookAtTarget turns its object towards a target, one world frame at a time. The
 * fixture makes a pointer at the origin, facing +z, and a goal to its right and above. Each test
 * sets the pointer's options, runs frames and reads the resulting forward direction. A change to
 * the goal or the options shows only after the next frame.
 */
#include <gtest/gtest.h>

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/look/camera.h"
#include "platform/look/look_at_target.h"

namespace pd {
namespace {

class LookAtTargetTest : public ::testing::Test {
protected:
    LookAtTargetTest() {
        pointer = GameObject::create("Pointer")->addComponent<LookAtTarget>();
        goal = GameObject::create("Goal");
        goal->transform().setPosition({10, 5, 0});
    }
    void frame() { world.frame(1.0 / 60.0); }
    Vector3 facing() const { return pointer->transform().forward(); }

    World world;
    LookAtTarget* pointer = nullptr;
    GameObject* goal = nullptr;
};

TEST_F(LookAtTargetTest, FacesItsTargetLevelOrStraightAtIt) {
    pointer->setTarget(&goal->transform());
    frame();
    EXPECT_NEAR(facing().x, 1.0f, 1e-4f);
    EXPECT_NEAR(facing().y, 0.0f, 1e-4f) << "a compass needle stays level";
    // Yaw alone ignores the goal's height; with it off, the pointer tilts up towards y 5 as well.
    pointer->yawOnly = false;
    frame();
    const Vector3 want = Vector3{10, 5, 0}.normalized();
    EXPECT_NEAR(Vector3::Angle(facing(), want), 0.0f, 0.05f);
}

TEST_F(LookAtTargetTest, FollowsATargetThatMovesAndHoldsWithoutOne) {
    pointer->setTarget(&goal->transform());
    frame();
    goal->transform().setPosition({0, 0, -10});
    frame();
    EXPECT_NEAR(facing().z, -1.0f, 1e-4f);
    pointer->setTarget(nullptr);
    goal->transform().setPosition({10, 0, 0});
    frame();
    EXPECT_NEAR(facing().z, -1.0f, 1e-4f);
}

TEST_F(LookAtTargetTest, TurnsNoFasterThanItsTurnSpeed) {
    pointer->turnSpeed = 60.0f;
    pointer->setTarget(&goal->transform());
    frame();
    // 60 degrees a second over a 1/60 s frame is one degree. The goal is 90 degrees away, so the
    // 120 frames that follow are more than enough.
    EXPECT_NEAR(Vector3::Angle(facing(), Vector3::forward()), 1.0f, 0.01f);
    for (int i = 0; i < 120; ++i) frame();
    EXPECT_NEAR(facing().x, 1.0f, 1e-4f);
}

TEST_F(LookAtTargetTest, RidesInFrontOfTheMainCameraAtItsOffset) {
    GameObject* eye = GameObject::create("Eye");
    eye->setTag("MainCamera");
    eye->addComponent<Camera>();
    eye->transform().setPosition({3, 2, 1});
    eye->transform().setRotation(Quaternion::Euler(0, 90, 0));
    pointer->followMainCamera = true;
    pointer->cameraOffset = {0, 0.5f, 1.0f};
    pointer->setTarget(&goal->transform());
    frame();
    const Vector3 at = pointer->transform().position();
    // With the camera turned by 90 degrees its forward is world +x, so the offset's z of 1 moves x
    // from 3 to 4, and its y of 0.5 raises 2 to 2.5.
    EXPECT_NEAR(at.x, 4.0f, 1e-4f);
    EXPECT_NEAR(at.y, 2.5f, 1e-4f);
    EXPECT_NEAR(at.z, 1.0f, 1e-4f);
    EXPECT_GT(Vector3::Dot(facing(), (Vector3{10, 0, 0} - Vector3{4, 0, 1}).normalized()), 0.999f);
}

}  // namespace
}  // namespace pd
