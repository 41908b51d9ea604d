// Camera shake: the jitter of the first child around its rest, its length,
// the "Jump" shake, and the glide back.

#include <gtest/gtest.h>

#include <cmath>

#include "dive_fixture.h"

namespace dive_test {
namespace {

using pd::Vector3;

class ShakerTest : public DiveWorld {
protected:
    // How far the shaken child is from its rest, in its parent's space; zero means at rest. It
    // needs a child, so it cannot be used on a shaker without one.
    Vector3 offset(const Shaker* s) const { return s->camTransform->transform().localPosition() - s->basePosition; }
};

TEST_F(ShakerTest, CreationTakesTheFirstChildAndItsRestPosition) {
    Shaker* s = shaker();
    ASSERT_NE(s->camTransform.get(), nullptr);
    EXPECT_EQ(s->camTransform->name(), "Mount");
    // The rest is the child's local position at creation. Later jitter is measured from it, so it
    // must be taken before the first shake.
    EXPECT_EQ(s->basePosition, (Vector3{0, 1, 0}));
    EXPECT_EQ(Shaker::Instance(), s);
}

TEST_F(ShakerTest, InstanceIsNoneWithoutAShakerAndSaysNothing) {
    EXPECT_EQ(Shaker::Instance(), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ShakerTest, AShortShakeJittersWithinItsAmplitudeThenGlidesBack) {
    Shaker* s = shaker(0.5f, 0.3f, 10.0f);
    // The length and amplitude passed here replace the shaker's own 0.5 s and 0.3 for this shake.
    s->StartShake(0.1f, 0.2f);
    float moved = 0.0f;
    int shakingFrames = 0;
    for (int i = 0; i < 12; ++i) {
        // Read before the frame, so the frame in which the shake runs out is still counted. 0.1 s
        // at 60 frames a second is 6 frames, and the tolerance of 1 takes up rounding in the
        // countdown.
        const bool before = s->shaking();
        frames(1);
        shakingFrames += before ? 1 : 0;
        // The limit covers the glide as well: the 12 frames are about 6 of shaking and 6 of
        // return, and neither may overshoot 0.2.
        EXPECT_LE(offset(s).magnitude(), 0.2f + 1e-5f);
        moved = std::fmax(moved, offset(s).magnitude());
    }
    // Without a lower bound, a child that never moved would pass the limit above.
    EXPECT_GT(moved, 0.005f);
    EXPECT_NEAR(shakingFrames, 6, 1) << "about 0.1 s at 60 frames a second";
    EXPECT_FALSE(s->shaking());
    EXPECT_EQ(s->time, 0.0f);
    run(1.0);
    EXPECT_LT(offset(s).magnitude(), 1e-4f);
}

TEST_F(ShakerTest, ADurationOfZeroShakesExactlyOneFrame) {
    Shaker* s = shaker();
    s->StartShake(0.0f, 0.2f);
    // One frame both moves the child and ends the shake, leaving the time at exactly 0 and not
    // below it.
    frames(1);
    EXPECT_FALSE(s->shaking());
    EXPECT_EQ(s->time, 0.0f);
    EXPECT_GT(offset(s).magnitude(), 0.0f) << "that one frame moved it";
    run(1.0);
    EXPECT_LT(offset(s).magnitude(), 1e-4f);
}

TEST_F(ShakerTest, JumpReplacesARunningShakeWithTheShakersOwn) {
    Shaker* s = shaker(0.5f, 0.3f);
    s->StartShake(5.0f, 0.05f);
    frames(2);
    // The running shake still has almost 5 s left, so a time under 0.5 s afterwards proves that it
    // was replaced and not extended.
    input.tapButton("Jump");
    frames(1);  // the tap goes down in this frame
    frames(1);
    EXPECT_TRUE(s->shaking());
    EXPECT_EQ(s->targetShakeAmount, 0.3f);
    // The frame of the tap already counts down: 0.5 - 2/60 is about 0.467 s.
    EXPECT_NEAR(s->time, 0.5f - 2.0f * static_cast<float>(kFrame), 1e-4f);
}

TEST_F(ShakerTest, AmplitudeZeroKeepsTheRestPosition) {
    Shaker* s = shaker();
    s->StartShake(1.0f, 0.0f);
    run(0.5);
    // Amplitude does not decide whether a shake is running: half of the 1 s is left, though
    // nothing moves.
    EXPECT_TRUE(s->shaking());
    EXPECT_LT(offset(s).magnitude(), 1e-6f);
}

TEST_F(ShakerTest, AGameHeldStillStaysFinite) {
    Shaker* s = shaker(0.5f, 0.3f, 10.0f);
    s->StartShake(1.0f, 0.2f);
    frames(3);
    pd::Time::setTimeScale(1e-7f);
    // A frame time near zero, or a speed of zero or below, is where a division would give infinity
    // or NaN. The velocity is checked too, since a bad value kept there could spoil later frames.
    for (float speed : {10.0f, 0.0f, -3.0f}) {
        s->shakeSpeed = speed;
        frames(5);
        const Vector3 p = s->camTransform->transform().localPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << speed;
        EXPECT_TRUE(std::isfinite(s->shakeVelocity.x)) << speed;
    }
}

TEST_F(ShakerTest, AShakerWithoutAChildSaysSoOnceAndStaysStill) {
    pd::GameObject* g = pd::GameObject::create("Lonely");
    // The object is already active, so the missing child is reported during addComponent, before
    // any frame.
    auto* s = g->addComponent<Shaker>();
    EXPECT_EQ(errors(), 1);
    EXPECT_TRUE(log.contains("Shaker 'Lonely': no child to shake; it stays still"));
    // Both ways of starting a shake are tried; neither may repeat the error.
    s->StartShake(1.0f, 1.0f);
    input.tapButton("Jump");
    frames(5);
    EXPECT_EQ(errors(), 1);
}

}  // namespace
}  // namespace dive_test
