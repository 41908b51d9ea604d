// The player's body must never pass through walls or floors, whatever the
// speed, and must climb what a soldier climbs and nothing more.

#include <algorithm>

#include "kit_test_support.h"

namespace pd::kit_test {
namespace {

struct WallCase {
    const char* name;
    float moveX, moveY;
    bool sprint;
    float wallThickness;
};

class IntoWall : public KitTest, public ::testing::WithParamInterface<WallCase> {};

TEST_P(IntoWall, StopsAtTheWallAndNeverPassesIt) {
    const WallCase& c = GetParam();
    floor();
    // Its near face at z = 4.
    box("Wall", {0, 1.5f, 4 + c.wallThickness * 0.5f}, {80, 3, c.wallThickness});
    // Starts 5 cm above the floor; the half second that follows lets the body settle before
    // grounded() is relied on.
    makePlayer({0, 0.05f, 0});
    frames(30);
    ASSERT_TRUE(rig.movement->grounded());
    rig.input->fields.moveX = c.moveX;
    rig.input->fields.moveY = c.moveY;
    rig.input->fields.sprintHold = c.sprint;
    // The furthest point of any frame, not just the last, so a body that dips into the wall and is
    // pushed back out is caught too.
    float furthest = -100;
    run(4.0, [&] { furthest = std::max(furthest, rig.feet().z); });
    // The feet are at the capsule's centre, one radius behind its front: 4 - 0.4 = 3.6, with 1 mm
    // for rounding.
    EXPECT_LE(furthest, 4.0f - 0.4f + 1e-3f) << "the capsule went into the wall";
    EXPECT_GE(rig.feet().z, 4.0f - 0.4f - 0.05f) << "it stopped short of the wall";
    EXPECT_NEAR(rig.feet().y, 0.0f, 0.05f);
    // The input still pushes at this point, so the wall itself must have taken the forward speed
    // away.
    EXPECT_LT(std::abs(rig.movement->velocity().z), 0.05f) << "still pushing forward";
}

// At 60 frames a second, anything faster than 3 m/s covers more than the thin wall's 5 cm in one
// frame, so testing only where a move ends could skip it. The wall is 80 m wide, so the diagonal
// run slides along it without getting round.
INSTANTIATE_TEST_SUITE_P(Kit, IntoWall,
                         ::testing::Values(WallCase{"Walk", 0, 1, false, 1.0f}, WallCase{"Sprint", 0, 1, true, 1.0f},
                                           WallCase{"SprintThinWall", 0, 1, true, 0.05f},
                                           WallCase{"Diagonal", 0.7f, 0.7f, true, 0.2f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KitTest, JumpsUpAndLandsBackOnTheFloor) {
    floor();
    makePlayer({0, 0.05f, 0});
    frames(30);
    ASSERT_TRUE(rig.movement->grounded());
    const float floorY = rig.feet().y;
    EXPECT_NEAR(floorY, 0.0f, 0.05f);

    // tap runs one frame with the key down, so the body must have left the floor within that same
    // frame.
    tap(&PlayerInputFields::jumpPress);
    EXPECT_FALSE(rig.movement->grounded());
    float peak = floorY;
    bool landed = false;
    run(2.0, [&] {
        peak = std::max(peak, rig.feet().y);
        // Remembers any touchdown during the run; the checks below also want the body to be
        // standing at the end.
        landed = landed || rig.movement->grounded();
    });
    EXPECT_NEAR(peak - floorY, rig.movement->jumpHeight, 0.1f);
    EXPECT_TRUE(landed);
    EXPECT_TRUE(rig.movement->grounded());
    EXPECT_NEAR(rig.feet().y, floorY, 0.01f);
}

TEST_F(KitTest, AJumpUnderACeilingStopsAtIt) {
    floor();
    box("Ceiling", {0, 2.4f, 0}, {10, 0.2f, 10});  // underside at 2.3 m
    makePlayer({0, 0.05f, 0});
    frames(30);
    tap(&PlayerInputFields::jumpPress);
    float top = 0;
    // Tracks the top of the head. A body 1.8 m tall can rise 0.5 m before it meets the ceiling,
    // and passing 2.2 m means it rose at least 0.4 m.
    run(2.0, [&] { top = std::max(top, rig.feet().y + rig.movement->height); });
    EXPECT_LE(top, 2.3f + 1e-3f);
    EXPECT_GT(top, 2.2f) << "it did jump";
    EXPECT_TRUE(rig.movement->grounded());
}

TEST_F(KitTest, AFallFromHighUpLandsOnAThinFloor) {
    // The top is at y = 0. Under plain gravity a 40 m fall takes about 2.9 s and ends near 28 m/s,
    // or 47 cm a frame, over nine times the slab's thickness.
    box("Slab", {0, -0.025f, 0}, {10, 0.05f, 10});
    makePlayer({0, 40, 0});
    float lowest = 100;
    run(5.0, [&] { lowest = std::min(lowest, rig.feet().y); });
    EXPECT_GE(lowest, -1e-3f) << "fell into the slab";
    EXPECT_TRUE(rig.movement->grounded());
}

struct StepCase {
    const char* name;
    float height;
    bool climbs;
};

// How far the capsule standing on `feet` keeps from a box (negative: inside it).
float clearance(Vector3 feet, const FpsMovement& m, const BoxCollider& box) {
    // These bounds follow the world's axes, so the result is exact only for a box that is not
    // rotated, as the step is.
    const Bounds b = box.bounds();
    float nearest = Mathf::Infinity;
    for (int i = 0; i <= 40; ++i) {
        // Walks up the capsule's axis from the centre of its lower sphere to that of its upper
        // one. With radius 0.4 and height 1.8 that is 0.4 to 1.4 m above the feet, in steps of 2.5
        // cm.
        const Vector3 p = feet + Vector3::up() * (m.radius + (m.currentHeight() - 2 * m.radius) * (i / 40.0f));
        // Clamping the point to the box gives the box's nearest point. A point inside clamps to
        // itself and gives 0, so the function never returns less than -radius.
        nearest = std::min(nearest, Vector3::Distance(p, Vector3::Min(Vector3::Max(p, b.min()), b.max())));
    }
    return nearest - m.radius;
}

class OntoStep : public KitTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(OntoStep, ClimbsLowStepsOnlyAndNeverEntersTheBlock) {
    const StepCase& c = GetParam();
    floor();
    // Near face at z = 3, 10 m deep.
    const BoxCollider* step = box("Step", {0, c.height * 0.5f, 8}, {10, c.height, 10});
    makePlayer({0, 0.05f, 0});
    frames(30);
    rig.input->fields.moveY = 1;
    float closest = Mathf::Infinity;
    // Taken after every frame, so cutting through the corner on the way up counts as well.
    run(2.0, [&] { closest = std::min(closest, clearance(rig.feet(), *rig.movement, *step)); });
    // Bullet rounds box edges by its collision margin, so a capsule resting
    // on the edge may reach a few millimetres past the sharp corner.
    EXPECT_GE(closest, -0.01f) << "the capsule went into the block";
    if (c.climbs) {
        EXPECT_GT(rig.feet().z, 5.0f);
        EXPECT_NEAR(rig.feet().y, c.height, 0.05f);
        EXPECT_TRUE(rig.movement->grounded());
    } else {
        EXPECT_LT(rig.feet().z, 3.0f - 0.4f + 1e-3f);
        EXPECT_NEAR(rig.feet().y, 0.0f, 0.05f);
    }
}

INSTANTIATE_TEST_SUITE_P(Kit, OntoStep,
                         ::testing::Values(StepCase{"Kerb", 0.15f, true}, StepCase{"Stair", 0.3f, true},
                                           StepCase{"KneeHigh", 0.45f, false}, StepCase{"Wall", 1.5f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SlopeCase {
    const char* name;
    float degrees;
    bool climbs;
};

class UpSlope : public KitTest, public ::testing::WithParamInterface<SlopeCase> {};

TEST_P(UpSlope, WalksUpWalkableSlopesOnly) {
    const SlopeCase& c = GetParam();
    floor();
    // A slab whose top rises from the floor at z = 2.
    const float a = c.degrees * Mathf::Deg2Rad, length = 20, thick = 0.4f;
    // `along` points up the ramp and `up` straight out of its top face.
    const Vector3 along{0, Mathf::Sin(a), Mathf::Cos(a)}, up{0, Mathf::Cos(a), -Mathf::Sin(a)};
    // From the ramp's foot, half the length up the slope and half the thickness down into the
    // slab, so the top face starts at floor level. At 40 degrees the centre is at y = 6.27, z =
    // 9.79.
    const Vector3 centre = Vector3{0, 0, 2} + along * (length * 0.5f) - up * (thick * 0.5f);
    BoxCollider* ramp = box("Ramp", centre, {6, thick, length});
    // The angle is negative so that the far end rises, to match `along`.
    ramp->transform().setRotation(Quaternion::Euler(-c.degrees, 0, 0));
    makePlayer({0, 0.05f, 0});
    frames(30);
    rig.input->fields.moveY = 1;
    run(3.0);
    const Vector3 f = rig.feet();
    // Height of the ramp's top under the feet.
    const float surface = f.z > 2 ? (f.z - 2) * Mathf::Tan(a) : 0.0f;
    EXPECT_GE(f.y, surface - 0.05f) << "sank into the ramp";
    if (c.climbs) {
        // Even the 15 degree ramp must be walked for about 7.5 m to get this high.
        EXPECT_GT(f.y, 2.0f);
        EXPECT_TRUE(rig.movement->grounded());
    } else {
        EXPECT_LT(f.y, 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P(Kit, UpSlope,
                         ::testing::Values(SlopeCase{"Gentle", 15, true}, SlopeCase{"Steep", 40, true},
                                           SlopeCase{"TooSteep", 60, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KitTest, CrouchingLowersTheEyeAndStaysDownUnderALowRoof) {
    floor();
    box("Roof", {0, 1.6f, 3}, {6, 0.2f, 2});  // underside at 1.5 m, from z = 2 to 4
    makePlayer({0, 0.05f, 0});
    frames(30);
    // The rig never sets this field, so the movement component has to find its eye by itself.
    GameObject* eye = rig.movement->eye.get();
    ASSERT_NE(eye, nullptr);
    EXPECT_NEAR(eye->transform().localPosition().y, rig.movement->eyeHeight, 1e-4f);

    rig.input->fields.crouchHold = true;
    rig.input->fields.moveY = 1;
    run(1.5);
    EXPECT_TRUE(rig.movement->crouching());
    EXPECT_NEAR(eye->transform().localPosition().y, rig.movement->crouchEyeHeight, 1e-4f);
    EXPECT_NEAR(rig.feet().z, 3.0f, 0.2f) << "crouched, it walks at 2 m/s";

    rig.input->fields.moveY = 0;
    rig.input->fields.crouchHold = false;
    frames(10);
    EXPECT_TRUE(rig.movement->crouching()) << "no room to stand";
    rig.input->fields.moveY = -1;
    // From about z = 3, a second at crouching speed leads back to about z = 1, so the whole
    // capsule is clear of the roof's edge at z = 2.
    run(1.0);
    EXPECT_FALSE(rig.movement->crouching()) << "stands once out from under the roof";
}

}  // namespace
}  // namespace pd::kit_test
