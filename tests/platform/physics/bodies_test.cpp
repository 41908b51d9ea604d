/*
 * Checks rigid bodies against closed formulas and simple scenes: forces, drag, freezing,
 * explosions, compound shapes, kinematic motion and sleeping. A typical test builds objects with
 * the fixture's helpers, advances fixed steps, then compares transforms and velocities, or casts a
 * ray to see whether the collision shapes followed. Expected values are written in terms of the
 * fixed time step where they depend on it. Gravity is on by default, so tests that need
 * undisturbed motion turn it off first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/platform/physics/physics_fixture.h"

namespace pd::testing {
namespace {

// Has to equal the strength of the world's gravity, since the expected fall is computed from it.
constexpr float kG = 9.81f;

// Compares axis by axis, so the total distance may slightly exceed the tolerance. A tolerance of 0
// demands exact equality.
void expectNear(Vector3 actual, Vector3 expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(PhysicsTest, DiverHangsKinematicInTheAircraftThenFallsUnderGravity) {
    GameObject* aircraft = object("aircraft", {0, 1000, 0});
    GameObject* diver = object("diver", {0, -2, 3}, &aircraft->transform());
    diver->addComponent<CapsuleCollider>();
    auto* rb = diver->addComponent<Rigidbody>();
    rb->setIsKinematic(true);

    // The aircraft flies on; the hanging diver goes with it and never drops.
    for (int i = 0; i < 20; ++i) {
        // Just the parent is moved. The child's offset (0, -2, 3) and twenty moves of 1 m put the
        // diver at (0, 998, 23).
        aircraft->transform().translate({0, 0, 1}, Space::World);
        step();
    }
    Vector3 door = diver->transform().position();
    expectNear(door, {0, 998, 23}, 1e-3f);
    RaycastHit hit;
    // The ray tests the collision shape rather than the transform: the capsule must have been
    // carried along too.
    ASSERT_TRUE(Physics::raycast({-10, 998, 23}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.rigidbody, rb);

    // Detaching keeps the world position, so the drop can be measured from the door.
    diver->transform().setParent(nullptr);
    rb->setIsKinematic(false);
    constexpr int kSteps = 50;
    step(kSteps);
    float t = kSteps * Time::fixedDeltaTime();
    float drop = door.y - diver->transform().position().y;
    // Semi-implicit Euler runs ahead of 1/2 g t^2 by 1/2 g t dt.
    EXPECT_NEAR(drop, 0.5f * kG * t * t, 0.5f * kG * t * Time::fixedDeltaTime() + 1e-3f);
    EXPECT_NEAR(rb->velocity().y, -kG * t, 1e-3f);
    // The carried motion was not turned into velocity: once released, the diver falls straight
    // down and keeps its z.
    EXPECT_NEAR(diver->transform().position().z, 23.0f, 1e-4f);
    EXPECT_EQ(rb->position(), diver->transform().position());
}

// Angles in degrees, and the world direction in which the body's own +Z then points. In the last
// case the 30 degree roll turns about that same axis and so leaves it unchanged.
struct HeadingCase {
    Vector3 euler;
    Vector3 forward;
};

class RelativeForceTest : public PhysicsTest, public ::testing::WithParamInterface<HeadingCase> {};

TEST_P(RelativeForceTest, BodyFrameForcePushesAlongTheBodysOwnAxis) {
    Rigidbody* rb = ball("ball", {0, 0, 0}, 0.5f, 2.0f);
    rb->setUseGravity(false);
    // The new rotation counts for the push that follows, with no step in between.
    rb->transform().setRotation(Quaternion::Euler(GetParam().euler));
    rb->addRelativeForce({0, 0, 4}, ForceMode::Impulse);
    // An impulse changes velocity at once: 4 on a mass of 2 gives 2 m/s before any step has run.
    expectNear(rb->velocity(), GetParam().forward * 2.0f, 1e-5f);
    step(10);
    expectNear(rb->transform().position(), GetParam().forward * (2.0f * 10 * Time::fixedDeltaTime()), 1e-4f);

    // Over a step, a relative force of F gives F / m * dt along the same axis.
    rb->setVelocity(Vector3::zero());
    rb->addRelativeForce({0, 0, 100});
    step();
    expectNear(rb->velocity(), GetParam().forward * (50.0f * Time::fixedDeltaTime()), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Headings, RelativeForceTest,
                         ::testing::Values(HeadingCase{{0, 90, 0}, {1, 0, 0}}, HeadingCase{{0, 180, 0}, {0, 0, -1}},
                                           HeadingCase{{90, 0, 0}, {0, -1, 0}},
                                           HeadingCase{{0, -90, 30}, {-1, 0, 0}}));

TEST_F(PhysicsTest, ConstantForceIntegratesStepByStepUntilChanged) {
    Rigidbody* rb = ball("ball", {0, 0, 0}, 0.5f, 2.0f);
    rb->setUseGravity(false);
    // The yaw of 90 degrees turns the body's forward onto world +X, so both forces add up on one
    // axis to 3 m/s^2.
    rb->transform().setRotation(Quaternion::Euler(0, 90, 0));
    auto* cf = rb->gameObject().addComponent<ConstantForce>();
    cf->setForce({4, 0, 0});          // 2 m/s^2 along world +X
    cf->setRelativeForce({0, 0, 2});  // 1 m/s^2 along the body's forward, also world +X
    constexpr int kSteps = 25;
    const float dt = Time::fixedDeltaTime();
    step(kSteps);
    // v_n = a n dt; x_n = a dt^2 n (n + 1) / 2 with the velocity updated first.
    EXPECT_NEAR(rb->velocity().x, 3.0f * kSteps * dt, 1e-4f);
    EXPECT_NEAR(rb->transform().position().x, 3.0f * dt * dt * kSteps * (kSteps + 1) / 2, 1e-4f);

    // Zero forces end the acceleration but leave the speed gained, so the body coasts at constant
    // velocity.
    cf->setForce({});
    cf->setRelativeForce({});
    float x = rb->transform().position().x;
    step(10);
    EXPECT_NEAR(rb->velocity().x, 3.0f * kSteps * dt, 1e-4f);
    EXPECT_NEAR(rb->transform().position().x, x + 10 * rb->velocity().x * dt, 1e-4f);
}

// The direction is ignored where the expected speed is 0, since a body at rest has none.
struct BlastCase {
    Vector3 body;
    float upwards;
    float expectedSpeed;
    Vector3 expectedDirection;
};

class ExplosionTest : public PhysicsTest, public ::testing::WithParamInterface<BlastCase> {};

// An impulse of 100 on a mass of 2 gives at most 50 m/s, scaled by 1 - distance / 10. The distance
// runs to the body's centre: at 9.9 m the factor is 0.01 and the speed 0.5, and at 10 m nothing is
// left although the ball's near side lies within the radius.
TEST_P(ExplosionTest, ForceFallsOffLinearlyAndStopsAtTheRadius) {
    const BlastCase& c = GetParam();
    Rigidbody* rb = ball("ball", c.body, 0.25f, 2.0f);
    rb->addExplosionForce(100.0f, {0, 0, 0}, 10.0f, c.upwards, ForceMode::Impulse);
    Vector3 v = rb->velocity();
    EXPECT_NEAR(v.magnitude(), c.expectedSpeed, 1e-3f);
    if (c.expectedSpeed > 0) expectNear(v.normalized(), c.expectedDirection, 1e-4f);
}

// In the lifted case the push points as if the blast were 5 m lower, from (0, -5, 0) to (5, 0, 0),
// hence 45 degrees up. The strength still follows the unshifted distance of 5 m, giving half of
// 50.
INSTANTIATE_TEST_SUITE_P(
    Distances, ExplosionTest,
    ::testing::Values(BlastCase{{0, 0, 0}, 0, 50.0f, {0, 1, 0}},      // at the centre: straight up
                      BlastCase{{2.5f, 0, 0}, 0, 37.5f, {1, 0, 0}},   // a quarter out: 3/4
                      BlastCase{{0, 0, -5}, 0, 25.0f, {0, 0, -1}},    // half way: 1/2
                      BlastCase{{0, 9.9f, 0}, 0, 0.5f, {0, 1, 0}},    // at the rim: almost nothing
                      BlastCase{{10, 0, 0}, 0, 0.0f, {}},             // on the radius
                      BlastCase{{0, 0, 12}, 0, 0.0f, {}},             // beyond it
                      BlastCase{{5, 0, 0}, 5, 25.0f, {0.70710678f, 0.70710678f, 0}}));  // lifted

TEST_F(PhysicsTest, ExplosionLeavesKinematicBodiesAndZeroRadiiAlone) {
    Rigidbody* rb = ball("ball", {1, 0, 0});
    // A radius of 0 yields no push at all, rather than a division by zero or an unlimited range.
    rb->addExplosionForce(100.0f, {0, 0, 0}, 0.0f, 0, ForceMode::Impulse);
    EXPECT_EQ(rb->velocity(), Vector3::zero());
    rb->setIsKinematic(true);
    rb->addExplosionForce(100.0f, {0, 0, 0}, 10.0f, 0, ForceMode::Impulse);
    // Even a mode that ignores mass leaves a kinematic body where it is, as does gravity, which is
    // still on here.
    rb->addForce({0, 100, 0}, ForceMode::VelocityChange);
    step();
    EXPECT_EQ(rb->velocity(), Vector3::zero());
    expectNear(rb->transform().position(), {1, 0, 0}, 0);
}

TEST_F(PhysicsTest, DragScalesVelocityByOneOverOnePlusDragTimesStep) {
    Rigidbody* rb = ball("ball", {});
    rb->setUseGravity(false);
    rb->setDrag(2.0f);
    rb->setAngularDrag(0.5f);
    rb->setVelocity({10, 0, 0});
    rb->setAngularVelocity({0, 4, 0});
    const float dt = Time::fixedDeltaTime();
    step(20);
    // The factor is applied once per step, so it compounds. With a step of 0.02 s, drag 2 would
    // leave 1/1.04 of the speed each time. Linear and angular drag act independently.
    EXPECT_NEAR(rb->velocity().x, 10.0f * std::pow(1.0f / (1.0f + 2.0f * dt), 20.0f), 1e-4f);
    EXPECT_NEAR(rb->angularVelocity().y, 4.0f * std::pow(1.0f / (1.0f + 0.5f * dt), 20.0f), 1e-4f);
}

TEST_F(PhysicsTest, ForceModesScaleWithMassAsDocumented) {
    struct Mode {
        ForceMode mode;
        float expected;  // velocity after one push of 10 on a 4 kg body (one step for the continuous ones)
    };
    const float dt = Time::fixedDeltaTime();
    // Force and Impulse divide by the mass of 4; Force and Acceleration are multiplied by the step
    // because they act over time. So an Impulse of 10 gives 2.5 m/s and a VelocityChange the full
    // 10.
    for (Mode m : {Mode{ForceMode::Force, 10.0f / 4 * dt}, Mode{ForceMode::Acceleration, 10.0f * dt},
                   Mode{ForceMode::Impulse, 10.0f / 4}, Mode{ForceMode::VelocityChange, 10.0f}}) {
        // Each mode gets its own world, which becomes the one the helper builds in. One frame as
        // long as a fixed step lets the continuous modes act for a single step.
        World w;
        Rigidbody* rb = ball("ball", {}, 0.5f, 4.0f);
        rb->setUseGravity(false);
        rb->addForce({0, 0, 10}, m.mode);
        w.frame(dt);
        EXPECT_NEAR(rb->velocity().z, m.expected, 1e-5f) << static_cast<int>(m.mode);
    }
}

TEST_F(PhysicsTest, FreezeRotationKeepsTheBodyFromTurning) {
    Rigidbody* rb = ball("ball", {});
    rb->setUseGravity(false);
    rb->addTorque({0, 5, 0}, ForceMode::Impulse);
    // Shows that the body does turn while free, so the zeros below are due to the freeze.
    EXPECT_GT(rb->angularVelocity().y, 1.0f);
    rb->setFreezeRotation(true);
    // Freezing also stops the spin already there, immediately.
    EXPECT_EQ(rb->angularVelocity(), Vector3::zero());
    rb->addTorque({0, 5, 0}, ForceMode::VelocityChange);
    // Applied 1 m off centre, this push would normally spin the ball about y. Its linear part must
    // still get through, as the last check confirms.
    rb->addForceAtPosition({0, 0, 10}, {1, 0, 0}, ForceMode::Impulse);
    step(5);
    EXPECT_EQ(rb->angularVelocity(), Vector3::zero());
    EXPECT_LT(Quaternion::Angle(rb->transform().rotation(), Quaternion::identity()), 1e-3f);
    EXPECT_GT(rb->velocity().z, 1.0f);
}

// A body whose parts are lopsided (its principal axes lean away from the
// object's): turned about its up axis for a long while, and knocked off
// centre, it stays upright and only its heading changes.
TEST_F(PhysicsTest, FreezeTiltLetsTheBodyTurnAboutTheVerticalOnly) {
    // The parts differ in size and sit off the origin in y and z, so turning about the up axis
    // would make a free body wobble.
    GameObject* craft = object("craft", {0, 20, 0});
    GameObject* cabin = object("cabin", {0, 0, 0.5f}, &craft->transform());
    cabin->addComponent<BoxCollider>()->setSize({2, 2, 5});
    GameObject* tail = object("tail", {0, 0.8f, -4}, &craft->transform());
    tail->addComponent<BoxCollider>()->setSize({0.5f, 0.6f, 4});
    GameObject* top = object("top", {0, 2, 1}, &craft->transform());
    top->addComponent<BoxCollider>()->setSize({6, 0.2f, 6});
    auto* rb = craft->addComponent<Rigidbody>();
    rb->setMass(100.0f);
    rb->setUseGravity(false);
    rb->setFreezeTilt(true);
    for (int i = 0; i < 2000; ++i) {
        rb->addRelativeTorque({0, 800, 0});
        rb->addRelativeForce({0, 0, 50});
        // On a mass of 100 this knock adds 3 m/s upwards. A vertical push has no moment about the
        // vertical, so its whole turning effect is tilt, which the freeze has to absorb.
        if (i == 500) rb->addForceAtPosition({0, 300, 0}, craft->transform().position() + Vector3{3, 0, 4}, ForceMode::Impulse);
        step(1);
    }
    // The body's up axis in world space; its y is the cosine of the lean, so 0.99999 allows about
    // a quarter of a degree.
    const Vector3 up = craft->transform().rotation() * Vector3::up();
    EXPECT_GT(up.y, 0.99999f) << "leaned to (" << up.x << ", " << up.y << ", " << up.z << ")";
    EXPECT_NEAR(rb->angularVelocity().x, 0.0f, 1e-6f);
    EXPECT_NEAR(rb->angularVelocity().z, 0.0f, 1e-6f);
    EXPECT_GT(std::fabs(rb->angularVelocity().y), 0.1f);
    EXPECT_NEAR(rb->velocity().y, 3.0f, 1.0f) << "the knock's lift stays, its turn does not";
    // The same knock again without the freeze: tipping now proves that the freeze, not the shape,
    // kept it upright.
    rb->setFreezeTilt(false);
    rb->addForceAtPosition({0, 300, 0}, craft->transform().position() + Vector3{3, 0, 4}, ForceMode::Impulse);
    step(5);
    EXPECT_LT((craft->transform().rotation() * Vector3::up()).y, 0.999f) << "free again, it tips";
}

TEST_F(PhysicsTest, ChildCollidersFormOneBodyWithTheirRigidbody) {
    box("floor", {0, 0, 0}, {40, 1, 40});
    GameObject* crate = object("crate", {0, 4, 0});
    GameObject* left = object("left", {-1, 0, 0}, &crate->transform());
    GameObject* right = object("right", {2, 0, 0}, &crate->transform());
    auto* a = left->addComponent<BoxCollider>();
    auto* b = right->addComponent<SphereCollider>();
    b->setRadius(0.5f);
    // The body is added after the child colliders and still takes them in.
    auto* rb = crate->addComponent<Rigidbody>();
    rb->setFreezeRotation(true);
    // Logs sit on the body's object and on the box's object; the ball's object has none.
    crate->addComponent<ContactLog>(&journal);
    left->addComponent<ContactLog>(&journal);

    EXPECT_EQ(a->attachedRigidbody(), rb);
    EXPECT_EQ(b->attachedRigidbody(), rb);
    // A box of volume 1 and a ball of volume 0.52: the centre of mass sits between them.
    float ball = 4.0f / 3.0f * Mathf::PI * 0.125f;
    // Weighted by volume, the box at -1 and the ball at 2 nearly balance: (-1 + 1.047) / 1.524 is
    // about 0.03.
    EXPECT_NEAR(rb->centerOfMass().x, (-1.0f + 2.0f * ball) / (1.0f + ball), 1e-4f);

    step(150);
    // Both parts rest on the floor (top at 0.5): the crate's origin sits at 1.0.
    EXPECT_NEAR(crate->transform().position().y, 1.0f, 0.02f);
    EXPECT_NEAR(left->transform().position().x, -1.0f, 1e-3f);
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({2, 10, 0}, {0, -1, 0}, hit));
    // A hit names the part that was struck as collider, but the body and the body's object as
    // rigidbody and transform.
    EXPECT_EQ(hit.collider, b);
    EXPECT_EQ(hit.rigidbody, rb);
    EXPECT_EQ(hit.transform, &crate->transform());
    EXPECT_NEAR(hit.point.y, 1.5f, 0.02f);
    // The parts touched the floor: the part's object and the body's object hear of it once each.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "left collisionEnter floor"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "crate collisionEnter floor"), 2);  // box and ball

    // Without the rigidbody the parts are static where they stand.
    rb->setEnabled(false);
    // The colliders remain in the scene after losing their body: they no longer fall, and a ray
    // still finds the box, now with no rigidbody.
    EXPECT_EQ(a->attachedRigidbody(), nullptr);
    Vector3 at = crate->transform().position();
    step(20);
    EXPECT_EQ(crate->transform().position(), at);
    ASSERT_TRUE(Physics::raycast({-1, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, a);
    EXPECT_EQ(hit.rigidbody, nullptr);
}

TEST_F(PhysicsTest, KinematicMovePositionCarriesTheBodyAndPushesOthers) {
    GameObject* pusher = object("pusher", {0, 0, 0});
    pusher->addComponent<BoxCollider>();
    auto* kin = pusher->addComponent<Rigidbody>();
    kin->setIsKinematic(true);
    // Box and ball each reach 0.5 from their centres, leaving a gap of 0.6 m, so contact comes at
    // about the twelfth move of 0.05 m.
    Rigidbody* target = ball("target", {1.6f, 0, 0});
    target->setUseGravity(false);
    for (int i = 1; i <= 30; ++i) {
        kin->movePosition({0.05f * static_cast<float>(i), 0, 0});
        step();
    }
    // The pusher ends exactly where it was sent; the contact does not hold it back.
    expectNear(pusher->transform().position(), {1.5f, 0, 0}, 1e-5f);
    EXPECT_GT(target->velocity().x, 0.5f);
    EXPECT_GT(target->transform().position().x, 2.0f);
}

TEST_F(PhysicsTest, MovingADynamicBodysTransformTeleportsItAndKeepsItsVelocity) {
    Rigidbody* rb = ball("ball", {});
    rb->setUseGravity(false);
    rb->setVelocity({1, 0, 0});
    step();
    // The jump must not be read as motion: x restarts at 0 and one step at the old 1 m/s adds just
    // dt.
    rb->transform().setPosition({0, 50, 0});
    step();
    const float dt = Time::fixedDeltaTime();
    expectNear(rb->transform().position(), {dt, 50, 0}, 1e-5f);
    expectNear(rb->velocity(), {1, 0, 0}, 1e-5f);
}

TEST_F(PhysicsTest, KinematicBodyUnderAFallingBodyFollowsIt) {
    Rigidbody* carrier = ball("carrier", {0, 10, 0});
    GameObject* passenger = object("passenger", {0, 2, 0}, &carrier->transform());
    passenger->addComponent<BoxCollider>();
    passenger->addComponent<Rigidbody>()->setIsKinematic(true);
    // The carrier is moved by the simulation, not by a transform call, and the child's collision
    // shape has to follow that as well.
    step(40);
    float y = carrier->transform().position().y;
    EXPECT_LT(y, 8.0f);
    RaycastHit hit;
    // The ray passes 2 m above the carrier's centre, well clear of its radius of 0.5, so the
    // passenger is what it can meet.
    ASSERT_TRUE(Physics::raycast({-10, y + 2, 0}, {1, 0, 0}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "passenger");
}

// The change is a plain function pointer, so the lambdas in the table cannot capture anything.
struct SupportCase {
    const char* what;
    void (*takeAway)(BoxCollider&);
    float settlesAt;  // height of the ball afterwards; below zero: it falls away
};

class SupportTest : public PhysicsTest, public ::testing::WithParamInterface<SupportCase> {};

TEST_P(SupportTest, SleepingBodyFallsWhenItsStaticSupportGoes) {
    BoxCollider* platform = box("platform", {0, 0, 0}, {4, 1, 4});
    // Placed exactly at rest: the platform's top at 0.5 plus the ball's radius of 0.5.
    Rigidbody* rb = ball("ball", {0, 1.0f, 0});
    step(200);
    // Without sleep the rest would prove nothing, since an awake body falls anyway.
    ASSERT_TRUE(rb->isSleeping());
    GetParam().takeAway(*platform);
    step(60);
    if (GetParam().settlesAt < 0) {
        EXPECT_LT(rb->transform().position().y, -1.0f);
    } else {
        EXPECT_NEAR(rb->transform().position().y, GetParam().settlesAt, 0.02f);
    }
}

// The ball settles at the new top plus 0.5: lowered by 0.4 the top is at 0.1, giving 0.6; with a
// thickness of 0.1 it is at 0.05, giving 0.55. The names become test name suffixes, so they must
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Ways, SupportTest,
    ::testing::Values(SupportCase{"moved", [](BoxCollider& b) { b.transform().setPosition({0, -20, 0}); }, -1},
                      SupportCase{"disabled", [](BoxCollider& b) { b.setEnabled(false); }, -1},
                      SupportCase{"lowered", [](BoxCollider& b) { b.transform().setPosition({0, -0.4f, 0}); }, 0.6f},
                      SupportCase{"shrunk", [](BoxCollider& b) { b.setSize({4, 0.1f, 4}); }, 0.55f}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(PhysicsTest, CollidersJoiningAndLeavingABodyReshapeIt) {
    Rigidbody* rb = ball("body", {0, 0, 0});
    rb->setUseGravity(false);
    GameObject* arm = object("arm", {3, 0, 0}, &rb->transform());
    auto* a = arm->addComponent<BoxCollider>();
    EXPECT_EQ(a->attachedRigidbody(), rb);
    // With volumes of 1 and about 0.52 the centre of mass lies near x = 1.97.
    EXPECT_GT(rb->centerOfMass().x, 1.0f);  // the box has more volume than the ball
    rb->setAngularVelocity({0, 1, 0});
    step(50);
    // The arm swings round with the body (about the centre of mass, a metre from it).
    EXPECT_GT(std::fabs(arm->transform().position().z), 0.5f);
    RaycastHit hit;
    Vector3 at = arm->transform().position();
    // Cast down at the arm's present position, to show that the collision shape swung round with
    // it.
    ASSERT_TRUE(Physics::raycast(at + Vector3{0, 5, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.collider, a);

    a->setEnabled(false);
    EXPECT_EQ(a->attachedRigidbody(), nullptr);
    // Disabling takes the box out of the mass as well as out of queries, without waiting for a
    // step: the centre of mass returns to the ball.
    EXPECT_NEAR(rb->centerOfMass().x, 0.0f, 1e-5f);
    EXPECT_FALSE(Physics::raycast(at + Vector3{0, 5, 0}, {0, -1, 0}, hit));
    destroy(rb->getComponent<SphereCollider>());
    step();
    // A body with no colliders left still flies, but nothing meets it.
    EXPECT_FALSE(Physics::checkSphere(rb->transform().position(), 1.0f));
}

}  // namespace
}  // namespace pd::testing
