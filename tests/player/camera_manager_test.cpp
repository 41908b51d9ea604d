// The follow camera rig: its start-up and default state, the states and the
// three ways to change them, the phase it updates in, free look and smooth
// follow, and the pull-in when geometry lies behind the pivot.

#include <gtest/gtest.h>

#include <cmath>

#include "dive_fixture.h"
#include "platform/input/cursor.h"

namespace dive_test {
namespace {

using pd::Vector3;

class CameraRig : public DiveWorld {};

TEST_F(CameraRig, StartUpFindsTheRigAndBuildsTheDefaultState) {
    CameraManager* r = rig(-6.0f);
    r->lockCursor = true;
    frames(1);
    ASSERT_TRUE(r->ready());
    EXPECT_EQ(r->pivot.get()->name(), "Pivot");
    EXPECT_EQ(r->cameraTrans.get()->name(), "Holder");
    ASSERT_TRUE(r->defualtState);
    const CameraState& d = *r->defualtState;
    EXPECT_EQ(d.id, "defualt");
    EXPECT_EQ(d.minAngle, -5.0f);
    EXPECT_EQ(d.maxAngle, 60.0f);
    EXPECT_EQ(d.cameraFov, 60.0f);
    EXPECT_EQ(d.cameraZ, -6.0f);
    EXPECT_EQ(d.pivotPosition, Vector3::zero());
    EXPECT_FALSE(d.useDefualtPosition || d.useDefualtCameraZ || d.useDefualtFov);
    EXPECT_EQ(d.updateType, UpdateType::Frame);
    EXPECT_EQ(r->activeState, r->defualtState);
    EXPECT_EQ(r->activeStateID, "defualt");
    EXPECT_TRUE(r->cameraStates.empty());
    EXPECT_EQ(pd::Cursor::lockState(), pd::CursorLockMode::Locked);
    EXPECT_FALSE(pd::Cursor::visible());
    pd::Cursor::setLockState(pd::CursorLockMode::None);
    pd::Cursor::setVisible(true);
}

TEST_F(CameraRig, TheDefaultAddedAsNormalIsTheSameRecord) {
    CameraManager* r = rig();
    r->cameraStates = {state("Dive", -8.0f)};
    r->addDefualtAsNormal = true;
    frames(1);
    ASSERT_EQ(r->cameraStates.size(), 2u);
    EXPECT_EQ(r->cameraStates[1], r->defualtState);
    EXPECT_EQ(r->defualtState->id, "Normal");
    EXPECT_EQ(r->activeStateID, "Normal");
    EXPECT_EQ(r->GetState("Normal"), r->defualtState.get());
}

TEST_F(CameraRig, WithoutAMainCameraTheRigSaysSoAndStaysStill) {
    CameraManager* r = rig(-6.0f, false);
    pd::GameObject* followed = pd::GameObject::create("Target");
    followed->transform().setPosition({50, 0, 0});
    r->target = followed;
    frames(1);
    EXPECT_TRUE(log.contains("There is No Camera Taged as Main Camera"));
    EXPECT_EQ(log.lines().back().level, pd::LogLevel::Error);
    EXPECT_FALSE(r->ready());
    // Nothing to drive: later updates, state changes and a direct call change nothing.
    r->cameraStates = {state("Dive", -8.0f)};
    r->ChangeState("Dive", true, true);
    r->HandleAll();
    frames(30);
    EXPECT_EQ(r->transform().position(), Vector3::zero());
}

TEST_F(CameraRig, InstanceFindsTheRigOnceAndSaysWhenThereIsNone) {
    EXPECT_EQ(CameraManager::Instance(), nullptr);
    EXPECT_EQ(log.count("There Is No CameraManager In The Scene"), 1);
    EXPECT_EQ(log.lines().back().level, pd::LogLevel::Info);
    CameraManager* r = rig();
    EXPECT_EQ(CameraManager::Instance(), r);
    EXPECT_EQ(CameraManager::Instance(), r);
    world.destroyImmediate(&r->gameObject());
    CameraManager* again = rig();
    EXPECT_EQ(CameraManager::Instance(), again) << "a destroyed rig is looked for again";
    EXPECT_EQ(log.count("There Is No CameraManager In The Scene"), 1);
}

TEST_F(CameraRig, ChangeStateFormsAndTheirFlags) {
    CameraManager* r = rig();
    auto dive = state("Dive", -8.0f);
    auto twin = state("Dive", -20.0f);
    r->cameraStates = {state("Normal", -4.0f), dive, twin};
    frames(1);
    EXPECT_EQ(r->GetState("Dive"), dive.get()) << "the first with that id";
    EXPECT_EQ(r->GetState("dive"), nullptr) << "ids are case-sensitive";

    // No such state: the flags stick, the state stays.
    r->ChangeState("Glide", true, true);
    EXPECT_TRUE(r->isSmoothFollow);
    EXPECT_TRUE(r->isController);
    EXPECT_EQ(r->activeStateID, "defualt");
    r->ChangeState("Glide", false);
    EXPECT_FALSE(r->isSmoothFollow);
    EXPECT_TRUE(r->isController);

    r->ChangeState("Dive", false, true);
    EXPECT_EQ(r->activeState, dive);
    EXPECT_EQ(r->activeStateID, "Dive");
    // The id already in force: nothing, even after its record was edited.
    dive->cameraZ = -12.0f;
    r->ChangeState("Dive");
    EXPECT_EQ(r->activeState, dive);
    EXPECT_EQ(r->activeState->cameraZ, -12.0f);
    r->ChangeState("Normal");
    EXPECT_EQ(r->activeStateID, "Normal");
}

TEST_F(CameraRig, TheRigUpdatesOnlyInItsStatesPhase) {
    CameraManager* r = rig();
    r->cameraStates = {state("Late", -6.0f, UpdateType::LateFrame), state("Step", -6.0f, UpdateType::PhysicsStep)};
    pd::GameObject* followed = pd::GameObject::create("Target");
    followed->transform().setPosition({100, 0, 0});
    r->target = followed;
    frames(1);
    struct Case {
        const char* id;
        double frame;
        bool moves;
    };
    // A frame shorter than the physics step runs no step at first.
    for (const Case& c : {Case{"Late", 0.005, true}, Case{"Step", 0.005, false}, Case{"Step", 0.03, true}}) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.frame));
        r->ChangeState(c.id);
        const Vector3 before = r->transform().position();
        world.frame(c.frame);
        EXPECT_EQ(r->transform().position() != before, c.moves);
    }
    // In the physics phase the time step is the physics step.
    r->transform().setPosition({});
    world.frame(0.02);
    EXPECT_NEAR(r->transform().position().x, 100.0f * 0.02f * 5.0f, 1e-3f);
}

TEST_F(CameraRig, ClearViewEasesTheCameraToTheStatesDistance) {
    CameraManager* r = rig(-2.0f);
    r->cameraStates = {state("Dive", -10.0f)};
    frames(1);
    r->ChangeState("Dive");
    float z = holder().localPosition().z;
    for (int i = 0; i < 3; ++i) {
        frames(1);
        const float expected = pd::Mathf::Lerp(z, -10.0f, static_cast<float>(kFrame) * 5.0f);
        EXPECT_NEAR(holder().localPosition().z, expected, 1e-4f);
        z = holder().localPosition().z;
    }
    run(5.0);
    EXPECT_NEAR(holder().localPosition().z, -10.0f, 0.01f);
    EXPECT_NEAR(camera->fieldOfView, 70.0f, 0.01f);
}

// The rig at the origin looks along +z (no tilt): "behind" is -z.
struct CollisionCase {
    const char* what;
    Vector3 wallAt;
    Vector3 wallSize;
    float expected;
};

class CameraPullIn : public CameraRig, public ::testing::WithParamInterface<CollisionCase> {};

TEST_P(CameraPullIn, ObstaclesSetTheDistance) {
    const CollisionCase& c = GetParam();
    CameraManager* r = rig();
    r->ignoreLayers = 1;
    r->cameraStates = {state("Dive", -6.0f)};
    r->cameraStates[0]->minAngle = 0.0f;
    r->cameraStates[0]->maxAngle = 0.0f;
    frames(1);
    r->ChangeState("Dive");
    frames(1);
    if (c.wallSize != Vector3::zero()) wall(c.wallAt, c.wallSize);
    float actualZ = -6.0f;
    r->CameraCollision(-6.0f, actualZ);
    EXPECT_NEAR(actualZ, c.expected, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CameraPullIn,
    ::testing::Values(
        CollisionCase{"clear", {}, {}, -6.0f},
        // Its face 3 m behind the pivot: two thirds of the free distance.
        CollisionCase{"wall three behind", {0, 0, -3.5f}, {10, 10, 1}, -2.0f},
        // Beside the way back, 0.6 m to the right of the middle sample (i = 2, 3 m back).
        CollisionCase{"side at sample two", {0.85f, 0, -3.0f}, {0.5f, 0.2f, 0.2f}, -2.0f},
        // Hits from samples 1 to 3 (1.5 m to 4.5 m back): the farthest counts.
        CollisionCase{"samples one to three", {0.85f, 0, -3.0f}, {0.5f, 0.2f, 3.2f}, -3.0f},
        // Above the pivot itself: sample 0 puts the camera onto the pivot.
        CollisionCase{"over the pivot", {0, 0.8f, 0}, {0.2f, 0.2f, 0.2f}, 0.0f}),
    [](const ::testing::TestParamInfo<CollisionCase>& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (ch == ' ') ch = '_';
        return n;
    });

TEST_F(CameraRig, WallsOnOtherLayersAndTriggersDoNotPullTheCameraIn) {
    CameraManager* r = rig();
    r->ignoreLayers = 1;
    frames(1);
    wall({0, 0, -3.5f}, {10, 10, 1}, 9);
    wall({0, 0, -2.5f}, {10, 10, 1})->setIsTrigger(true);
    float actualZ = -6.0f;
    r->CameraCollision(-6.0f, actualZ);
    EXPECT_EQ(actualZ, -6.0f);
}

TEST_F(CameraRig, LookAngleSnapsToZeroPastAFullTurnEitherWay) {
    CameraManager* r = rig();
    r->turnSmooth = 0.0f;
    frames(1);
    r->lookAngle = 359.0f;
    r->transform().setRotation(pd::Quaternion::Euler(0, 359, 0));
    input.setAxis("Mouse X", 1.0f);
    frames(40);  // the smoothed axis is up at 1 by now
    // Past 360 it snaps to 0 and still turns; past -360 it snaps and does not turn that update.
    r->lookAngle = 359.5f;
    frames(1);
    EXPECT_EQ(r->lookAngle, 0.0f);
    input.setAxis("Mouse X", -1.0f);
    frames(60);
    r->lookAngle = -359.5f;
    const pd::Quaternion before = r->transform().rotation();
    frames(1);
    EXPECT_EQ(r->lookAngle, 0.0f);
    EXPECT_EQ(r->transform().rotation(), before);
    frames(1);
    EXPECT_NE(r->transform().rotation(), before);
}

TEST_F(CameraRig, TiltStaysWithinTheDefaultLimits) {
    CameraManager* r = rig();
    frames(1);
    for (float push : {1.0f, -1.0f}) {
        input.setAxis("Mouse Y", push);
        run(3.0);
        const float tilt = r->tiltAngle;
        EXPECT_EQ(tilt, push > 0 ? 5.0f : 60.0f);
        EXPECT_NEAR(pivot().localEulerAngles().x, tilt, 1e-3f);
    }
}

TEST_F(CameraRig, SmoothFollowRidesOnTheTargetAndIgnoresTheLook) {
    CameraManager* r = rig();
    pd::GameObject* followed = pd::GameObject::create("Target");
    followed->transform().setPositionAndRotation({20, 30, 40}, pd::Quaternion::Euler(0, 90, 0));
    r->target = followed;
    frames(1);
    r->isSmoothFollow = true;
    input.setAxis("Mouse X", 1.0f);
    run(3.0);
    EXPECT_EQ(r->transform().position(), (Vector3{20, 30, 40}));
    EXPECT_LT(pd::Quaternion::Angle(r->transform().rotation(), pd::Quaternion::Euler(0, 90, 0)), 0.5f);
    EXPECT_NEAR(pivot().localEulerAngles().x, 10.0f, 1e-3f);
    EXPECT_EQ(r->lookAngle, 0.0f);

    // Without a target the rig keeps where it is, the pivot held at 10 degrees.
    world.destroyImmediate(followed);
    run(0.5);
    EXPECT_EQ(r->transform().position(), (Vector3{20, 30, 40}));
    EXPECT_NEAR(pivot().localEulerAngles().x, 10.0f, 1e-3f);
    EXPECT_EQ(errors(), 0);
}

TEST_F(CameraRig, AFieldOfViewBelowOneDrivesTheCameraToTwoDegrees) {
    CameraManager* r = rig();
    r->cameraStates = {state("Narrow", -6.0f)};
    r->cameraStates[0]->cameraFov = 0.5f;
    frames(1);
    r->ChangeState("Narrow");
    run(6.0);
    EXPECT_NEAR(camera->fieldOfView, 2.0f, 0.01f);
    // A state may take the default's instead.
    r->cameraStates[0]->useDefualtFov = true;
    run(6.0);
    EXPECT_NEAR(camera->fieldOfView, 60.0f, 0.01f);
}

}  // namespace
}  // namespace dive_test
