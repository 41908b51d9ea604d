/*
 * Checks the rotation, vector, scalar and colour arithmetic of the math header with GoogleTest.
 * Many of the tests run a table of inputs and worked answers through a loop, often with
 * SCOPED_TRACE so that a failure names its row. Results that carry rounding go through small
 * predicates that return an AssertionResult with the offending values, while EXPECT_EQ on floats
 * marks places where the exact value is part of the contract. Rotations are mostly judged by what
 * they do to axes, since different quaternions and Euler triples can stand for the same turn. The
 * tests share no mutable state, so they can run in any order.
 */
#include "platform/core/math.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <climits>
#include <cstring>
#include <cmath>
#include <limits>
#include <random>
#include <type_traits>
#include <vector>

namespace pd {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

::testing::AssertionResult near(Vector3 actual, Vector3 expected, float tolerance = 1e-5f) {
    // The tolerance bounds the straight-line distance, not each component: an error of 1e-5 on all
    // three axes is about 1.7e-5 and fails the default. The finite check rejects NaN or infinite
    // results without relying on what Distance makes of them.
    if (std::isfinite(actual.magnitude()) && Vector3::Distance(actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Same rotation judged by where it sends two axes, so it does not lean on
// Quaternion::Angle and treats q and -q alike.
::testing::AssertionResult sameRotation(Quaternion a, Quaternion b, float tolerance = 1e-4f) {
    auto r = near(a * Vector3::forward(), b * Vector3::forward(), tolerance);
    // Forward alone would miss a spin about forward: a 90 degree roll leaves it at (0, 0, 1). This
    // runs only after the first check passes, so the message of the first mismatch survives.
    if (r) r = near(a * Vector3::up(), b * Vector3::up(), tolerance);
    return r;
}

::testing::AssertionResult unit(Quaternion q) {
    const float n = std::sqrt(Quaternion::Dot(q, q));
    // A NaN norm makes the comparison false and so ends up as a failure.
    if (std::abs(n - 1.0f) < 1e-5f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "norm " << n;
}

::testing::AssertionResult sameAngle(float actual, float expected, float tolerance = 1e-3f) {
    // DeltaAngle wraps, so 359.9995 matches 0. For the same reason this cannot tell -10 from 350;
    // range has to be checked separately with inDegreeRange.
    if (std::abs(Mathf::DeltaAngle(actual, expected)) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " vs " << expected;
}

// A missing operator makes the concept false instead of stopping the build, which lets a
// static_assert demand that an addition does not exist.
template <class A, class B>
concept Addable = requires(A a, B b) { a + b; };

// The range is half open, so 360 itself fails. The test is written as a negated "in range" so that
// NaN, which fails both comparisons, is rejected too.
bool inDegreeRange(Vector3 e) {
    for (int i = 0; i < 3; ++i)
        if (!(e[i] >= 0.0f && e[i] < 360.0f)) return false;
    return true;
}

// ---- Rotation conventions ----

TEST(Rotation, EulerAppliesZThenXThenYInLeftHandedAxes) {
    struct Case {
        Vector3 euler, forward, up;
    };
    const float h = std::sqrt(0.5f);
    // Each row gives the images of forward and up, which together fix the whole rotation. The
    // two-angle rows settle the order. For (90, 90, 0), pitch first sends forward to (0, -1, 0),
    // where yaw no longer moves it. Yaw first would send it to (1, 0, 0), which lies on the pitch
    // axis and would stay there.
    const Case cases[] = {
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}},     // yaw right: forward becomes right
        {{90, 0, 0}, {0, -1, 0}, {0, 0, 1}},    // positive pitch looks down
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}},    // positive roll tips up to the left
        {{90, 90, 0}, {0, -1, 0}, {1, 0, 0}},   // X before Y
        {{0, 90, 90}, {1, 0, 0}, {0, 0, 1}},    // Z before Y
        {{90, 0, 90}, {0, -1, 0}, {-1, 0, 0}},  // Z before X
        {{45, 0, 0}, {0, -h, h}, {0, h, h}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.euler.x << ", " << c.euler.y << ", " << c.euler.z);
        const Quaternion q = Quaternion::Euler(c.euler);
        EXPECT_TRUE(unit(q));
        EXPECT_TRUE(near(q * Vector3::forward(), c.forward));
        EXPECT_TRUE(near(q * Vector3::up(), c.up));
    }
}

TEST(Rotation, CompositionAppliesRightOperandFirst) {
    const Quaternion yaw = Quaternion::Euler(0, 90, 0);
    const Quaternion pitch = Quaternion::Euler(90, 0, 0);
    // Pitch acts first and sends forward to down, which lies on the yaw axis and stays put. In the
    // swapped product below, yaw acts first and sends forward to right, which lies on the pitch
    // axis.
    EXPECT_TRUE(near((yaw * pitch) * Vector3::forward(), Vector3::down()));
    EXPECT_TRUE(near((pitch * yaw) * Vector3::forward(), Vector3::right()));
    EXPECT_TRUE(near((yaw * pitch) * Vector3::forward(), yaw * (pitch * Vector3::forward())));
    // Spells out the Euler order as a product: the rightmost factor, roll, acts first, then pitch,
    // then yaw.
    EXPECT_TRUE(sameRotation(Quaternion::Euler(20, 30, 40),
                             Quaternion::Euler(0, 30, 0) * Quaternion::Euler(20, 0, 0) * Quaternion::Euler(0, 0, 40)));
}

// The products are written out for speed; they must give glm's results to
// the bit (seeded runs and baked data depend on them), zeros and signs included.
TEST(Rotation, ProductsMatchGlmBitForBit) {
    // The fixed seed repeats the same inputs on the same standard library, so a reported round can
    // be run again.
    std::mt19937 rng(15);
    std::uniform_real_distribution<float> any(-3.0f, 3.0f);
    // Compares bytes because == treats 0.0 and -0.0 as equal, and the sign of a zero is part of
    // what is being checked.
    auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // Values that provoke signed zeros, exact cancellation and underflow: 1e-30 squared is too
    // small for a float and becomes 0.
    std::vector<float> pool{0.0f, -0.0f, 1.0f, -1.0f, 1e-30f, 0.70710677f};
    for (int i = 0; i < 20000; ++i) {
        float v[11];
        // The first 2000 rounds draw from the special values, the other 18000 from the continuous
        // range. Nothing is normalised, so agreement must hold for quaternions of other lengths as
        // well. Eleven floats cover two quaternions and one vector.
        for (float& f : v) f = i < 2000 ? pool[rng() % pool.size()] : any(rng);
        const pd::Quaternion a(v[0], v[1], v[2], v[3]), b(v[4], v[5], v[6], v[7]);
        const pd::Vector3 p(v[8], v[9], v[10]);
        // The glm constructor takes w first, while pd::Quaternion takes it last.
        const glm::quat ga(a.w, a.x, a.y, a.z), gb(b.w, b.x, b.y, b.z);
        const pd::Quaternion ab = a * b;
        const glm::quat gab = ga * gb;
        // ASSERT ends the test at the first mismatch and prints the round, rather than reporting
        // thousands of them.
        ASSERT_TRUE(same(ab.x, gab.x) && same(ab.y, gab.y) && same(ab.z, gab.z) && same(ab.w, gab.w)) << i;
        const pd::Vector3 ap = a * p;
        const glm::vec3 gap = ga * glm::vec3(p.x, p.y, p.z);
        ASSERT_TRUE(same(ap.x, gap.x) && same(ap.y, gap.y) && same(ap.z, gap.z)) << i;
    }
}

TEST(Rotation, EulerAnglesReadBackNormalised) {
    struct Case {
        Vector3 in, out;
    };
    // Pitch past the vertical is folded back: 100 reads as 80 with yaw and roll both turned by
    // 180, which is the same rotation. At pitch 90 or 270, yaw and roll turn about the same line
    // and only their combination is defined; the rows expect all of it in yaw, with roll 0.
    const Case cases[] = {
        {{-10, 370, 0}, {350, 10, 0}},  {{0, -90, 0}, {0, 270, 0}},   {{10, 20, 30}, {10, 20, 30}},
        {{0, 0, -45}, {0, 0, 315}},     {{360, 720, -360}, {0, 0, 0}}, {{100, 0, 0}, {80, 180, 180}},
        {{-90, 0, 0}, {270, 0, 0}},     {{90, 30, 0}, {90, 30, 0}},   {{270, 200, 0}, {270, 200, 0}},
        {{45, 180, 0}, {45, 180, 0}},   {{-0.0f, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in.x << ", " << c.in.y << ", " << c.in.z);
        const Vector3 e = Quaternion::Euler(c.in).eulerAngles();
        // Needed beside sameAngle, which would accept -10 where 350 is expected.
        EXPECT_TRUE(inDegreeRange(e));
        EXPECT_TRUE(sameAngle(e.x, c.out.x));
        EXPECT_TRUE(sameAngle(e.y, c.out.y));
        EXPECT_TRUE(sameAngle(e.z, c.out.z));
    }
    // -0.0 >= 0.0 is true, so inDegreeRange lets a negative zero through; its sign has to be
    // looked at directly.
    EXPECT_FALSE(std::signbit(Quaternion::identity().eulerAngles().x));
}

TEST(Rotation, EulerAnglesOfComposedRotationsRecompose) {
    const Quaternion tilt = Quaternion::AngleAxis(37, {1, 2, -0.5f});
    // These rows have no expected angles, since several Euler triples can describe one rotation;
    // the test rebuilds the rotation from the angles instead. The rows at pitch 90 and -90 hit the
    // poles exactly, and the 89.9 row sits just beside one.
    const Quaternion rotations[] = {
        tilt,
        tilt * Quaternion::Euler(-80, 15, 200),
        Quaternion::AngleAxis(90, Vector3::right()) * Quaternion::AngleAxis(33, Vector3::forward()),  // gimbal
        Quaternion::AngleAxis(-90, Vector3::right()) * Quaternion::AngleAxis(-70, Vector3::up()),     // gimbal
        Quaternion::AngleAxis(89.9f, Vector3::right()) * Quaternion::AngleAxis(10, Vector3::forward()),
        Quaternion::LookRotation({-3, 1, -2}, {0.2f, 1, 0}),
        Quaternion::AngleAxis(180, Vector3::up()) * Quaternion::AngleAxis(180, Vector3::forward()),
        Quaternion(0.1f, 0.2f, 0.3f, 0.9f),  // not unit: read as its normalised rotation
    };
    for (const Quaternion& q : rotations) {
        SCOPED_TRACE(::testing::Message() << q.x << ", " << q.y << ", " << q.z << ", " << q.w);
        const Vector3 e = q.eulerAngles();
        EXPECT_TRUE(inDegreeRange(e));
        // Compared with the normalised q because the last row has a squared length of 0.95, while
        // Euler builds a unit quaternion.
        EXPECT_TRUE(sameRotation(Quaternion::Euler(e), q.normalized()));
    }
}

TEST(Rotation, LookRotationAlignsForwardAndUp) {
    struct Case {
        Vector3 forward, up, expectedUp;
    };
    const float h = std::sqrt(0.5f);
    // Forward is met exactly and up gives way. For forward (0, 1, 1) and up (0, 1, 0), removing
    // the part of up along forward leaves (0, 0.5, -0.5), which normalises to (0, h, -h).
    const Case cases[] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 1, 0}},
        {{0, 0, -1}, {0, 1, 0}, {0, 1, 0}},
        {{1, 0, 1}, {0, 1, 0}, {0, 1, 0}},
        {{0, 1, 1}, {0, 1, 0}, {0, h, -h}},    // up is only as close as it can be
        {{0, 0, 1}, {1, 1, 0}, {h, h, 0}},     // roll
        {{0, 0, 5}, {0, 0.2f, 0}, {0, 1, 0}},  // lengths do not matter
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.forward.x << ", " << c.forward.y << ", " << c.forward.z);
        const Quaternion q = Quaternion::LookRotation(c.forward, c.up);
        EXPECT_TRUE(unit(q));
        EXPECT_TRUE(near(q * Vector3::forward(), c.forward.normalized()));
        EXPECT_TRUE(near(q * Vector3::up(), c.expectedUp));
        // Right is up cross forward in this axis convention; swapping the operands would give
        // left.
        EXPECT_TRUE(near(q * Vector3::right(), Vector3::Cross(c.expectedUp, c.forward.normalized())));
    }
}

TEST(Rotation, LookRotationDegenerateInputsStaySane) {
    EXPECT_EQ(Quaternion::LookRotation(Vector3::zero()), Quaternion::identity());
    // All of these lie along the Y axis, so an up vector on that axis says nothing about heading.
    // The loop therefore checks only unit length and the forward direction.
    const Vector3 forwards[] = {{0, -1, 0}, {0, 1, 0}, {0, 3, 0}};
    for (const Vector3& f : forwards) {
        const Quaternion q = Quaternion::LookRotation(f);
        EXPECT_TRUE(unit(q));
        EXPECT_TRUE(near(q * Vector3::forward(), f.normalized()));
    }
    // Looking straight down with the default up keeps the heading: the top of the view faces forward.
    EXPECT_TRUE(near(Quaternion::LookRotation(Vector3::down()) * Vector3::up(), Vector3::forward()));
    // An up vector opposite to forward, or of zero length as in the next check, leaves the roll
    // undefined, so only forward is compared.
    EXPECT_TRUE(near(Quaternion::LookRotation(Vector3::back(), Vector3::forward()) * Vector3::forward(),
                     Vector3::back()));
    EXPECT_TRUE(near(Quaternion::LookRotation(Vector3::right(), Vector3::zero()) * Vector3::forward(),
                     Vector3::right()));
}

TEST(Rotation, FromToRotationAndAngleAxis) {
    // The third and fourth pairs point in opposite directions, where the cross product is zero and
    // any perpendicular axis gives a valid half turn. The test checks where the vector lands, not
    // which axis was chosen. The last pair is parallel, and several pairs differ in length.
    const Vector3 pairs[][2] = {{{0, 0, 1}, {1, 0, 0}}, {{1, 2, 3}, {-2, 0.5f, 1}}, {{0, 0, 1}, {0, 0, -1}},
                                {{0, 1, 0}, {0, -3, 0}}, {{1, 1, 0}, {2, 2, 0}}};
    for (const auto& p : pairs) {
        const Quaternion q = Quaternion::FromToRotation(p[0], p[1]);
        EXPECT_TRUE(unit(q));
        EXPECT_TRUE(near(q * p[0].normalized(), p[1].normalized()));
    }
    // A zero vector has no direction to turn from, so the expected answer is no rotation.
    EXPECT_EQ(Quaternion::FromToRotation(Vector3::zero(), Vector3::up()), Quaternion::identity());
    EXPECT_TRUE(near(Quaternion::AngleAxis(90, Vector3::up()) * Vector3::forward(), Vector3::right()));
    EXPECT_TRUE(sameRotation(Quaternion::AngleAxis(90, {0, 7, 0}), Quaternion::Euler(0, 90, 0)));
    EXPECT_EQ(Quaternion::AngleAxis(45, Vector3::zero()), Quaternion::identity());

    float angle = 0;
    Vector3 axis;
    Quaternion::AngleAxis(-30, Vector3::up()).ToAngleAxis(angle, axis);
    // Compares rebuilt rotations because -30 about up, 30 about down and 330 about up are all
    // correct answers.
    EXPECT_TRUE(sameRotation(Quaternion::AngleAxis(angle, axis), Quaternion::AngleAxis(-30, Vector3::up())));
    Quaternion::identity().ToAngleAxis(angle, axis);
    // Identity has no axis of its own, yet the one returned must still have unit length.
    EXPECT_EQ(angle, 0);
    EXPECT_EQ(axis.magnitude(), 1);
}

TEST(Rotation, InverseUndoesRotation) {
    const Quaternion q = Quaternion::Euler(30, -50, 75);
    const Vector3 v{1, -2, 0.5f};
    EXPECT_TRUE(near(Quaternion::Inverse(q) * (q * v), v));
    EXPECT_TRUE(sameRotation(q * Quaternion::Inverse(q), Quaternion::identity()));
    // A true inverse even for a quaternion that drifted off unit length.
    const Quaternion scaled{q.x * 2, q.y * 2, q.z * 2, q.w * 2};
    // The scaled quaternion has a squared length of 4. Multiplying by its conjugate alone would
    // give w = 4; the inverse must also divide by that squared length to reach 1.
    const Quaternion product = scaled * Quaternion::Inverse(scaled);
    EXPECT_NEAR(product.w, 1, 1e-6f);
    EXPECT_TRUE(near({product.x, product.y, product.z}, Vector3::zero(), 1e-6f));
    // A zero quaternion has no inverse, since its squared length would be the divisor; identity is
    // the agreed result.
    EXPECT_EQ(Quaternion::Inverse(Quaternion(0, 0, 0, 0)), Quaternion::identity());
}

TEST(Rotation, AngleBetweenRotations) {
    const Quaternion id = Quaternion::identity();
    EXPECT_NEAR(Quaternion::Angle(id, Quaternion::AngleAxis(170, Vector3::up())), 170, 1e-3f);
    // 190 degrees one way is 170 the other way, so the angle between rotations does not exceed
    // 180.
    EXPECT_NEAR(Quaternion::Angle(id, Quaternion::AngleAxis(190, Vector3::up())), 170, 1e-3f);
    const Quaternion q = Quaternion::Euler(10, 20, 30);
    // q and its negation are the same rotation, and the result must be exactly zero, not just
    // small.
    EXPECT_EQ(Quaternion::Angle(q, Quaternion(-q.x, -q.y, -q.z, -q.w)), 0.0f);
    // Small angles keep their precision (acos of a dot product would not).
    EXPECT_NEAR(Quaternion::Angle(q, q * Quaternion::AngleAxis(0.01f, Vector3::right())), 0.01f, 1e-4f);
}

TEST(Rotation, InterpolationClampsAndTakesTheShortWay) {
    const Quaternion a = Quaternion::identity();
    const Quaternion b = Quaternion::AngleAxis(30, Vector3::up());
    // The same rotation as b with the opposite sign, so its dot product with a is negative.
    // Blending without flipping the sign would take the 330 degree route and stand at -165 rather
    // than 15 degrees halfway.
    const Quaternion negB{-b.x, -b.y, -b.z, -b.w};
    struct Case {
        float t, slerpDegrees, unclampedDegrees;
    };
    const Case cases[] = {{0.5f, 15, 15}, {2.0f, 30, 60}, {-1.0f, 0, -30}, {1.0f, 30, 30}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        EXPECT_TRUE(sameRotation(Quaternion::Slerp(a, b, c.t), Quaternion::AngleAxis(c.slerpDegrees, Vector3::up())));
        EXPECT_TRUE(sameRotation(Quaternion::Slerp(a, negB, c.t),
                                 Quaternion::AngleAxis(c.slerpDegrees, Vector3::up())));
        EXPECT_TRUE(sameRotation(Quaternion::SlerpUnclamped(a, b, c.t),
                                 Quaternion::AngleAxis(c.unclampedDegrees, Vector3::up())));
        const Quaternion lerped = Quaternion::Lerp(a, negB, c.t);
        EXPECT_TRUE(unit(lerped));
        EXPECT_TRUE(near(lerped * Vector3::up(), Vector3::up()));
        // Lerp can share the Slerp column only because the clamped values of t are 0, 0.5 and 1. A
        // normalised lerp agrees with slerp at the ends and, by symmetry, at the midpoint; a row
        // with t = 0.25 would need its own expected angle.
        EXPECT_NEAR(Quaternion::Angle(a, lerped), c.slerpDegrees, 1e-3f);
    }
}

TEST(Rotation, RotateTowardsStepsAndLands) {
    const Quaternion from = Quaternion::Euler(5, -10, 0);
    const Quaternion to = Quaternion::Euler(20, 70, -30);
    const float total = Quaternion::Angle(from, to);
    const Quaternion step = Quaternion::RotateTowards(from, to, 10);
    EXPECT_NEAR(Quaternion::Angle(from, step), 10, 1e-3f);
    // Both angles together must equal the total, which shows that the step stayed on the shortest
    // arc.
    EXPECT_NEAR(Quaternion::Angle(step, to), total - 10, 1e-3f);
    // No two rotations are more than 180 degrees apart, so a step of 200 must land, and on exactly
    // the target's components.
    EXPECT_EQ(Quaternion::RotateTowards(from, to, 200), to);
}

// ---- Vectors ----

TEST(Vector, AxesFollowTheLeftHandedConvention) {
    EXPECT_EQ(Vector3::Cross(Vector3::right(), Vector3::up()), Vector3::forward());
    EXPECT_EQ(Vector3::Cross(Vector3::up(), Vector3::forward()), Vector3::right());
    // Positive about up runs from forward to right, the same sense as a positive yaw in
    // Quaternion::Euler.
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::right(), Vector3::up()), 90, 1e-4f);
    EXPECT_NEAR(Vector3::SignedAngle(Vector3::forward(), Vector3::left(), Vector3::up()), -90, 1e-4f);
}

TEST(Vector, NormalizeGivesZeroForTinyVectors) {
    struct Case {
        Vector3 in, out;
    };
    const float h = std::sqrt(0.5f);
    // The rows place the cut-off between 9e-6 and 2e-5: below it the result is zero, above it a
    // unit vector. 1e30 squared exceeds the float range, so a length taken from plain float
    // squares would be infinite.
    const Case cases[] = {
        {{1e-6f, 0, 0}, {0, 0, 0}},  {{0, 9e-6f, 0}, {0, 0, 0}},   {{0, 0, 0}, {0, 0, 0}},
        {{2e-5f, 0, 0}, {1, 0, 0}},  {{3, 4, 0}, {0.6f, 0.8f, 0}}, {{1e30f, 1e30f, 0}, {h, h, 0}},  // no overflow
        {{1e-20f, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.in.x << ", " << c.in.y << ", " << c.in.z);
        EXPECT_TRUE(near(Vector3::Normalize(c.in), c.out));
        EXPECT_TRUE(near(c.in.normalized(), c.out));
        // Each row has z = 0, so the flattened vector must normalise to the same answer.
        const Vector2 flat = Vector2::Normalize(Vector2(c.in.x, c.in.y));
        EXPECT_TRUE(near(Vector3(flat), c.out));
    }
}

TEST(Vector, AnglesAreUnsignedAndPrecise) {
    struct Case {
        Vector3 a, b;
        float degrees;
    };
    // In the XY plane so the same table checks Vector2.
    const Case cases[] = {
        {{0, 1, 0}, {1, 0, 0}, 90}, {{0, 1, 0}, {0, -2, 0}, 180},           {{0, 1, 0}, {0, 3, 0}, 0},
        {{0, 0, 0}, {1, 0, 0}, 0},  {{1, 0, 0}, {1, 1e-3f, 0}, 0.0572958f}, {{1, 1, 0}, {-1, 0, 0}, 135},
    };
    for (const Case& c : cases) {
        // The tolerance rules out acos of a dot product. In the 0.0573 degree row the cosine is
        // about 1 - 5e-7, and floats just below 1 are about 6e-8 apart, so rounding alone would
        // shift the angle by roughly a thousandth of a degree.
        EXPECT_NEAR(Vector3::Angle(c.a, c.b), c.degrees, 1e-5f);
        EXPECT_NEAR(Vector2::Angle(c.a, c.b), c.degrees, 1e-5f);
    }
    EXPECT_NEAR(Vector3::Angle({0, 0, 1}, {1, 0, 1}), 45, 1e-5f);
}

TEST(Vector, MoveTowardsNeverOvershoots) {
    const Vector3 target{3, 0, 4};
    Vector3 p;
    EXPECT_TRUE(near(Vector3::MoveTowards(p, target, 1), {0.6f, 0, 0.8f}));
    // The target is 5 away, so five steps of 1 roughly cover it. The sixth takes up any rounding
    // remainder, and the result must then equal the target exactly.
    for (int i = 0; i < 6; ++i) p = Vector3::MoveTowards(p, target, 1);
    EXPECT_EQ(p, target);
    EXPECT_EQ(Vector2::MoveTowards({1, 1}, {1, 2}, 10), Vector2(1, 2));

    EXPECT_EQ(Mathf::MoveTowards(0, 1, 5), 1.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, 10, 3), 3.0f);
    EXPECT_EQ(Mathf::MoveTowards(0, -10, 3), -3.0f);
    EXPECT_EQ(Mathf::MoveTowardsAngle(350, 10, 5), 355.0f);
    // The gap across the wrap is 20, less than the step of 30, so the target itself comes back as
    // 10 and not as 370.
    EXPECT_EQ(Mathf::MoveTowardsAngle(350, 10, 30), 10.0f);
}

TEST(Vector, RotateTowardsTurnsAndScalesInSteps) {
    const float h = std::sqrt(0.5f);
    // The angle limit is in radians here, unlike the degrees of Quaternion::RotateTowards. An
    // eighth of a turn is half of the way to right, and length grows separately from 1 towards 2
    // by at most 0.5, giving 1.5.
    EXPECT_TRUE(near(Vector3::RotateTowards(Vector3::forward(), Vector3::right() * 2, Mathf::PI / 4, 0.5f),
                     Vector3{h, 0, h} * 1.5f));
    EXPECT_TRUE(near(Vector3::RotateTowards(Vector3::forward(), Vector3::right() * 2, 10, 10), {2, 0, 0}));
    // Opposite vectors do not fix a plane to turn in, so only the length and the right angle to
    // forward are checked.
    const Vector3 away = Vector3::RotateTowards(Vector3::forward(), Vector3::back(), Mathf::PI / 2, 0);
    EXPECT_NEAR(away.magnitude(), 1, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(away, Vector3::forward()), 0, 1e-5f);
    // Turning away stops at pointing straight away.
    EXPECT_TRUE(near(Vector3::RotateTowards(Vector3::forward(), Vector3::right(), -10, 0), Vector3::left()));
}

TEST(Vector, SlerpTurnsDirectionAndLerpsLength) {
    const float h = std::sqrt(0.5f);
    // Direction and length are blended apart: halfway between lengths 2 and 4 is 3, at 45 degrees.
    // A straight lerp would cut the corner and come out shorter.
    EXPECT_TRUE(near(Vector3::Slerp(Vector3::forward() * 2, Vector3::right() * 4, 0.5f), Vector3{h, 0, h} * 3));
    EXPECT_TRUE(near(Vector3::Slerp(Vector3::forward(), Vector3::right(), 3), Vector3::right()));
    EXPECT_TRUE(near(Vector3::SlerpUnclamped(Vector3::forward(), Vector3::right(), 2), Vector3::back()));
    const Vector3 half = Vector3::Slerp(Vector3::forward(), Vector3::back(), 0.5f);
    EXPECT_NEAR(half.magnitude(), 1, 1e-5f);
    EXPECT_NEAR(Vector3::Dot(half, Vector3::forward()), 0, 1e-5f);
}

TEST(Vector, LerpClampsAndHitsEndsExactly) {
    const Vector3 a{0.1f, -3, 7}, b{1.7f, 2.3f, -0.9f};
    // Exact equality matters at the ends, because a + (b - a) can differ from b in the last bit.
    EXPECT_EQ(Vector3::Lerp(a, b, 1), b);
    EXPECT_EQ(Vector3::Lerp(a, b, 5), b);
    EXPECT_EQ(Vector3::Lerp(a, b, -5), a);
    EXPECT_TRUE(near(Vector3::LerpUnclamped({0, 0, 0}, {1, 2, 3}, 2), {2, 4, 6}));
    EXPECT_EQ(Vector2::Lerp({0, 0}, {2, 4}, 0.5f), Vector2(1, 2));
    EXPECT_EQ(Mathf::Lerp(0, 10, 1.5f), 10.0f);
    EXPECT_EQ(Mathf::LerpUnclamped(0, 10, 1.5f), 15.0f);
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 2), Color::white());
    EXPECT_EQ(Color::Lerp(Color::black(), Color::white(), 0.5f), Color(0.5f, 0.5f, 0.5f));
}

TEST(Vector, ProjectReflectAndClamp) {
    // The axis need not be unit length: the dot product is 8 and the squared length of the axis is
    // 4, so the axis is scaled by 2 to (0, 4, 0).
    EXPECT_EQ(Vector3::Project({3, 4, 0}, {0, 2, 0}), Vector3(0, 4, 0));
    EXPECT_EQ(Vector3::ProjectOnPlane({3, 4, 0}, {0, 2, 0}), Vector3(3, 0, 0));
    // Projecting onto a zero vector would divide zero by zero; the expected result is zero.
    EXPECT_EQ(Vector3::Project({3, 4, 0}, Vector3::zero()), Vector3::zero());
    EXPECT_EQ(Vector3::Reflect({1, -1, 0}, Vector3::up()), Vector3(1, 1, 0));
    EXPECT_TRUE(near(Vector3::ClampMagnitude({3, 0, 4}, 2.5f), {1.5f, 0, 2}));
    EXPECT_EQ(Vector3::ClampMagnitude({3, 0, 4}, 6), Vector3(3, 0, 4));
    EXPECT_EQ(Vector3::Scale({1, 2, 3}, {4, 5, 6}), Vector3(4, 10, 18));
}

TEST(Vector, IndexingAndConversions) {
    Vector3 v{1, 2, 3};
    // Out-of-range indices clamp to the nearest component: -1 reads x and 7 reads z. The same
    // holds at the upper end of Vector2, where 3 reads y.
    EXPECT_EQ(v[-1], 1);
    EXPECT_EQ(v[1], 2);
    EXPECT_EQ(v[7], 3);
    v[2] = 9;
    EXPECT_EQ(v.z, 9);
    EXPECT_EQ(Vector2(4, 5)[3], 5);

    // Conversion is implicit both ways: going up sets z to 0, going down drops it.
    const Vector3 lifted = Vector2(1, 2);
    EXPECT_EQ(lifted, Vector3(1, 2, 0));
    const Vector2 dropped = Vector3(1, 2, 3);
    EXPECT_EQ(dropped, Vector2(1, 2));
    // Mixing the two would silently drop or invent z, so it must not compile.
    static_assert(Addable<Vector3, Vector3> && !Addable<Vector2, Vector3> && !Addable<Vector3, Vector2>);
}

// ---- Scalars ----

TEST(Mathf, DeltaAngleAndLerpAngleWrap) {
    struct Case {
        float a, b, delta;
    };
    // The result lies above -180 and up to and including 180, so an exact half turn is +180
    // whichever way it was written.
    const Case cases[] = {{10, 350, -20}, {350, 10, 20}, {0, 180, 180}, {0, -180, 180}, {0, 540, 180},
                          {720, 0, 0},    {30, -30, -60}, {0, 181, -179}, {-370, 10, 20}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(Mathf::DeltaAngle(c.a, c.b), c.delta) << c.a << " -> " << c.b;
    // The result is not wrapped: 350 plus half of the 20 degree difference gives 360, not 0.
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(350, 10, 0.5f), 360);
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(10, 350, 0.5f), 0);
    EXPECT_FLOAT_EQ(Mathf::LerpAngle(0, 90, 2), 90);
}

TEST(Mathf, RoundingToIntIsHalfEvenAndSaturates) {
    struct Case {
        float in;
        int round, floor, ceil;
    };
    // Converting NaN or an out-of-range float to int is undefined in C++, so those inputs need
    // handling before the cast. INT_MAX has no exact float and rounds up to 2^31, which is why
    // both 2^31 and the float just below it have rows. Halves go to the even neighbour: 1.5 and
    // 2.5 both round to 2.
    const Case cases[] = {
        {0.5f, 0, 0, 1},     {1.5f, 2, 1, 2},     {2.5f, 2, 2, 3},          {-0.5f, 0, -1, 0},
        {-1.5f, -2, -2, -1}, {-2.5f, -2, -3, -2}, {2.4f, 2, 2, 3},          {2.6f, 3, 2, 3},
        {kNaN, 0, 0, 0},
        {3e9f, INT_MAX, INT_MAX, INT_MAX},
        {-3e9f, INT_MIN, INT_MIN, INT_MIN},
        {Mathf::Infinity, INT_MAX, INT_MAX, INT_MAX},
        {2147483648.0f, INT_MAX, INT_MAX, INT_MAX},              // 2^31, one past the range
        {2147483520.0f, 2147483520, 2147483520, 2147483520},     // largest float inside it
        {-2147483648.0f, INT_MIN, INT_MIN, INT_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(Mathf::RoundToInt(c.in), c.round);
        EXPECT_EQ(Mathf::FloorToInt(c.in), c.floor);
        EXPECT_EQ(Mathf::CeilToInt(c.in), c.ceil);
    }
    EXPECT_EQ(Mathf::Round(-3.5f), -4.0f);
    // Floats of this size are already whole. Adding 0.5 and flooring would fail here, since
    // 8388609.5 rounds to 8388610 during the addition.
    EXPECT_EQ(Mathf::Round(8388609.0f), 8388609.0f);
}

TEST(Mathf, SmoothDampFollowsTheSpring) {
    // Expected values worked through the spring by hand (omega = 2 / smoothTime,
    // e = 1 / (1 + x + 0.48x^2 + 0.235x^3), x = omega dt).
    struct Case {
        float current, target, velocity, smoothTime, dt, maxSpeed, result, newVelocity;
    };
    // First row: omega = 2, x = 0.2 and e = 0.818947. The offset is -10 and the damping term (0 +
    // 2 * -10) * 0.1 = -2, so the result is 10 - 12e = 0.172634 and the velocity 4e = 3.275789.
    // With maxSpeed 1 the offset is first cut to maxSpeed * smoothTime = 1, which scales both by a
    // tenth. The smoothTime 0 row fits a floor of 0.0001, where x = 400.
    const Case cases[] = {
        {0, 10, 0, 1, 0.1f, Mathf::Infinity, 0.172634f, 3.275789f},
        {0.172634f, 10, 3.275789f, 1, 0.1f, Mathf::Infinity, 0.610558f, 5.365396f},  // velocity carried
        {0, 10, 0, 1, 0.1f, 1, 0.0172634f, 0.3275789f},                               // speed limited
        {5, -5, 0, 0.5f, 0.02f, Mathf::Infinity, 4.970529f, -2.954231f},
        {9.9f, 10, 50, 1, 0.1f, Mathf::Infinity, 10, 0},                              // would overshoot
        {0, 1, 0, 0, 0.02f, Mathf::Infinity, 0.999973f, 0.529198f},                    // smoothTime floor
        {3, 7, 2, 1, 0, Mathf::Infinity, 3, 2},                                       // no time passes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.current << " -> " << c.target << " v " << c.velocity);
        // The velocity is read and written through this argument, so each row works on its own
        // copy.
        float v = c.velocity;
        EXPECT_NEAR(Mathf::SmoothDamp(c.current, c.target, v, c.smoothTime, c.dt, c.maxSpeed), c.result, 1e-5f);
        EXPECT_NEAR(v, c.newVelocity, 1e-4f);

        const Vector3 dir = Vector3(1, -2, 2) / 3;  // unit, so lengths match the scalar case
        Vector3 v3 = dir * c.velocity;
        // The limit must apply to the length of the offset. Limiting each component by itself
        // would bend the path off dir and break the speed-limited row.
        const Vector3 r3 =
            Vector3::SmoothDamp(dir * c.current, dir * c.target, v3, c.smoothTime, c.dt, c.maxSpeed);
        EXPECT_TRUE(near(r3, dir * c.result, 1e-5f));
        EXPECT_TRUE(near(v3, dir * c.newVelocity, 1e-4f));

        Vector2 v2 = Vector2(0, c.velocity);
        const Vector2 r2 = Vector2::SmoothDamp({0, c.current}, {0, c.target}, v2, c.smoothTime, c.dt, c.maxSpeed);
        EXPECT_NEAR(r2.y, c.result, 1e-5f);
        EXPECT_NEAR(v2.y, c.newVelocity, 1e-4f);
    }
}

TEST(Mathf, SmoothDampApproachesWithoutPassing) {
    float x = -4, v = 0;
    Vector3 p{-4, 0, 0}, pv;
    // 300 steps of 1/60 make 5 seconds, more than 16 times the smoothing time, so both values
    // should have settled. Each scalar step must neither back away nor pass the target.
    for (int i = 0; i < 300; ++i) {
        const float next = Mathf::SmoothDamp(x, 2, v, 0.3f, 1.0f / 60);
        EXPECT_GE(next, x);
        EXPECT_LE(next, 2);
        x = next;
        p = Vector3::SmoothDamp(p, {2, 0, 0}, pv, 0.3f, 1.0f / 60);
        EXPECT_LE(p.x, 2);
    }
    EXPECT_NEAR(x, 2, 1e-3f);
    EXPECT_NEAR(p.x, 2, 1e-3f);
}

TEST(Mathf, WrappingClampingAndFriends) {
    EXPECT_EQ(Mathf::Repeat(-1, 360), 359);
    EXPECT_EQ(Mathf::Repeat(720, 360), 0);
    EXPECT_EQ(Mathf::Repeat(-1e-9f, 360), 0);  // rounds to 360, which is outside the range
    EXPECT_EQ(Mathf::Repeat(5, 0), 0);
    // The value rises to 2 and falls back, repeating every 4: 3 is one unit into the descent, and
    // 5 is one unit into the next rise.
    EXPECT_EQ(Mathf::PingPong(3, 2), 1);
    EXPECT_EQ(Mathf::PingPong(5, 2), 1);
    // Equal ends would divide by zero; the answer is 0 whatever the value.
    EXPECT_EQ(Mathf::InverseLerp(5, 5, 7), 0);
    EXPECT_EQ(Mathf::InverseLerp(0, 10, 5), 0.5f);
    EXPECT_EQ(Mathf::InverseLerp(0, 10, 50), 1);
    // Zero counts as positive, so Sign does not return 0.
    EXPECT_EQ(Mathf::Sign(0), 1);
    EXPECT_EQ(Mathf::Sign(-0.1f), -1);
    // The input is one rounding step above 1, where std::acos would return NaN; it is treated as
    // 1.
    EXPECT_EQ(Mathf::Acos(1.0000001f), 0);
    EXPECT_FLOAT_EQ(Mathf::Asin(-1.5f), -Mathf::PI / 2);
    EXPECT_EQ(Mathf::SmoothStep(0, 10, 0.5f), 5);
    EXPECT_EQ(Mathf::SmoothStep(0, 10, 2), 10);
    EXPECT_TRUE(Mathf::Approximately(1.0f, 1.0f + 1e-7f));
    EXPECT_FALSE(Mathf::Approximately(1.0f, 1.001f));
    EXPECT_TRUE(Mathf::Approximately(0.0f, 0.0f));
    EXPECT_TRUE(Mathf::Approximately(1e6f, 1e6f + 0.5f));  // relative, not absolute
    EXPECT_FALSE(Mathf::Approximately(1e-30f, 0.0f));

    // Mixed int/float arguments pick float instead of being ambiguous.
    static_assert(std::is_same_v<decltype(Mathf::Clamp(0.5f, 0, 1)), float>);
    static_assert(std::is_same_v<decltype(Mathf::Clamp(5, 0, 3)), int>);
    static_assert(std::is_same_v<decltype(Mathf::Max(0, 2.5f)), float>);
    EXPECT_EQ(Mathf::Clamp(0.5f, 0, 1), 0.5f);
    EXPECT_EQ(Mathf::Clamp(5, 0, 3), 3);
    EXPECT_EQ(Mathf::Clamp(5, 10, 0), 10);  // reversed range: min wins, no undefined behaviour
    EXPECT_EQ(Mathf::Max(0, 2.5f), 2.5f);
}

TEST(Color, ArithmeticIsComponentwise) {
    const Color c{0.2f, 0.4f, 0.6f, 0.8f};
    // Exact comparison works because halving and doubling a float only changes its exponent. Other
    // factors could round and would need a tolerance.
    EXPECT_EQ(c * Color(0.5f, 0.5f, 0.5f, 0.5f), Color(0.1f, 0.2f, 0.3f, 0.4f));
    // Channels are allowed to exceed 1; arithmetic does not clamp them.
    EXPECT_EQ(c * 2.0f, Color(0.4f, 0.8f, 1.2f, 1.6f));
    EXPECT_EQ(c + Color::clear(), c);
    // Alpha takes part like any other channel, so subtracting two opaque colours leaves alpha 0.
    EXPECT_EQ(Color::white() - Color::red(), Color(0, 1, 1, 0));
    EXPECT_EQ(Color().a, 1);
}

}  // namespace
}  // namespace pd
