/*
 * Drives a LegacyAnimation through whole world frames and checks what its clips do to the
 * transforms. A test builds clips with slide, assigns them to the component, plays one by name,
 * steps the world and reads local positions back. Curves find their object by path: the empty path
 * moves the object that carries the component, "Hinge" moves its child. Clips have to be assigned
 * before play, which looks them up by name and logs an error for an unknown one.
 */
#include "platform/anim/legacy_animation.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace pd {
namespace {

// Receives the clip event. The event names the operation "Opened", and describe ties that name to
// open(), so the text in the clip and the text registered here must agree.
class Counter : public Component {
public:
    int opened = 0;
    void open() { ++opened; }
    static void describe(TypeBuilder<Counter>& t) { t.op("Opened", &Counter::open); }
};
PD_COMPONENT(Counter)

// x goes from `from` to `to` over one second.
LegacyClip slide(std::string name, float from, float to, WrapMode wrap = WrapMode::Once, std::string path = "") {
    LegacyClip c;
    c.name = std::move(name);
    c.wrapMode = wrap;
    TransformCurve curve;
    curve.path = std::move(path);
    // The keys sit at 0 s and 1 s, so after t seconds x is from + (to - from) * t; from 0 to 10,
    // half a second gives 5.
    curve.position = {{0.0f, {from, 0, 0}}, {1.0f, {to, 0, 0}}};
    c.curves = {curve};
    return c;
}

// Members are built in declaration order: the world before the objects that live in it, and the
// door before the hinge that takes its transform as parent.
class LegacyAnimationTest : public ::testing::Test {
protected:
    World world;
    GameObject* door = GameObject::create("Door");
    GameObject* hinge = GameObject::create("Hinge", &door->transform());
    LegacyAnimation* anim = door->addComponent<LegacyAnimation>();

    // The default step of 0.125 s is exact in binary, so eight frames add up to exactly one second
    // with no rounding.
    void frames(int n, double dt = 0.125) {
        for (int i = 0; i < n; ++i) world.frame(dt);
    }
    float x(GameObject* g) const { return g->transform().localPosition().x; }
};

TEST_F(LegacyAnimationTest, SamplesPositionAndRotationKeysLinearly) {
    LegacyClip c = slide("open", 0.0f, 10.0f, WrapMode::Once, "Hinge");
    c.curves[0].rotation = {{0.0f, Quaternion::identity()}, {1.0f, Quaternion::Euler(0, 90, 0)}};
    c.curves[0].scale = {{0.0f, {1, 1, 1}}, {1.0f, {3, 1, 1}}};
    anim->clips = {c};
    anim->play("open");
    // Four frames are 0.5 s, half way between the keys: x is 5, the turn 45 of 90 degrees, and the
    // scale 2 between 1 and 3.
    frames(4);
    EXPECT_FLOAT_EQ(x(hinge), 5.0f);
    EXPECT_NEAR(Quaternion::Angle(hinge->transform().localRotation(), Quaternion::Euler(0, 45, 0)), 0.0f, 0.01f);
    EXPECT_FLOAT_EQ(hinge->transform().localScale().x, 2.0f);
    EXPECT_FLOAT_EQ(x(door), 0.0f) << "only the curve's path moves";
}

TEST_F(LegacyAnimationTest, WrapModesDecideWhatHappensAtTheEnd) {
    struct Case {
        WrapMode wrap;
        int frames;
        float x;
        bool playing;
    };
    // Once runs 1.5 s, stays at the last key and stops. Loop runs 1.25 s, which wraps to 0.25 s
    // and gives 2.5. ClampForever also holds the last key but still counts as playing.
    const Case cases[] = {
        {WrapMode::Once, 12, 10.0f, false},
        {WrapMode::Loop, 10, 2.5f, true},
        {WrapMode::ClampForever, 12, 10.0f, true},
    };
    for (const auto& k : cases) {
        anim->clips = {slide("move", 0.0f, 10.0f, k.wrap)};
        // Play leaves a running clip's time alone, and the looping case is still running when the
        // next one begins, so stop is what makes a case start from zero.
        anim->stop();
        anim->play("move");
        frames(k.frames);
        EXPECT_FLOAT_EQ(x(door), k.x) << static_cast<int>(k.wrap);
        EXPECT_EQ(anim->isPlaying("move"), k.playing) << static_cast<int>(k.wrap);
    }
}

TEST_F(LegacyAnimationTest, CrossFadeBlendsTheWeightsOverTheFade) {
    // Both clips hold the door still, at 0 and at 10, so its x shows the weight of "b" directly,
    // times ten.
    LegacyClip a = slide("a", 0.0f, 0.0f, WrapMode::Loop);
    a.curves.push_back(slide("", 4.0f, 4.0f, WrapMode::Loop, "Hinge").curves[0]);
    anim->clips = {a, slide("b", 10.0f, 10.0f, WrapMode::Loop)};
    anim->play("a");
    frames(1);
    anim->crossFade("b", 0.5f);
    // One frame is 0.125 s of a 0.5 s fade, so "b" has weight 0.25 and the door stands at 0.75 * 0
    // + 0.25 * 10 = 2.5.
    frames(1);
    EXPECT_FLOAT_EQ(anim->weight("b"), 0.25f);
    EXPECT_FLOAT_EQ(x(door), 2.5f);
    frames(1);
    EXPECT_FLOAT_EQ(anim->weight("a"), 0.5f);
    EXPECT_FLOAT_EQ(x(door), 5.0f);
    EXPECT_FLOAT_EQ(x(hinge), 4.0f) << "what only one clip animates takes that clip's value";
    // This completes four frames of fading, 0.5 s: "b" has full weight and "a" has been stopped.
    frames(2);
    EXPECT_FLOAT_EQ(x(door), 10.0f);
    EXPECT_FALSE(anim->isPlaying("a"));
    EXPECT_TRUE(anim->isPlaying("b"));
}

TEST_F(LegacyAnimationTest, RealTimeClipsMoveWhileTheGameIsHeld) {
    LegacyClip menu = slide("menu", 0.0f, 10.0f, WrapMode::ClampForever, "Hinge");
    menu.useRealTime = true;
    anim->clips = {menu, slide("game", 0.0f, 10.0f)};
    auto* other = GameObject::create("Crate")->addComponent<LegacyAnimation>();
    other->clips = {slide("game", 0.0f, 10.0f)};
    anim->play("menu");
    other->play("game");
    // Four frames now advance game time by about 5e-8 s, so the crate barely moves, while the
    // real-time clip gets its full 0.5 s and reaches 5.
    Time::setTimeScale(1e-7f);
    frames(4);
    EXPECT_FLOAT_EQ(x(hinge), 5.0f);
    EXPECT_LT(x(&other->gameObject()), 1e-4f);
}

TEST_F(LegacyAnimationTest, PlayKeepsARunningClipsTimeAndUnknownClipsAreErrors) {
    anim->clips = {slide("move", 0.0f, 10.0f, WrapMode::Loop)};
    anim->play("move");
    frames(2);
    anim->play("move");
    frames(2);
    // Two and two frames make 0.5 s; had the second play restarted the clip, this would read 0.25.
    EXPECT_FLOAT_EQ(anim->time("move"), 0.5f);

    LogCapture log;
    anim->play("fly");
    EXPECT_TRUE(log.contains("LegacyAnimation on 'Door': no clip 'fly'"));
    EXPECT_TRUE(anim->isPlaying("move"));
}

TEST_F(LegacyAnimationTest, AnEventAtTheEndOfAHeldClipFiresOnce) {
    auto* counter = door->addComponent<Counter>();
    LegacyClip c = slide("open", 0.0f, 1.0f, WrapMode::ClampForever);
    c.events = {{1.0f, "Opened", {}}};
    anim->clips = {c};
    anim->play("open");
    // Twenty frames are 2.5 s. The end is reached at the eighth, and the twelve frames that hold
    // the pose after it must not fire the event again.
    frames(20);
    EXPECT_EQ(counter->opened, 1);
    anim->stop();
    anim->play("open");
    // Exactly 1.0 s, so an event on the last key counts as reached in the frame that lands on it.
    frames(8);
    EXPECT_EQ(counter->opened, 2) << "played again from the start";
}

TEST_F(LegacyAnimationTest, PlaysItsDefaultClipWhenEnabled) {
    LegacyAnimation* lift = nullptr;
    {
        // Inside the scope the new component does not wake, which leaves time to set its clips and
        // default clip. Leaving the braces wakes it, and that starts the clip.
        World::BuildScope scope(world);
        auto* g = GameObject::create("Lift");
        lift = g->addComponent<LegacyAnimation>();
        lift->clips = {slide("up", 0.0f, 4.0f)};
        lift->defaultClip = "up";
        scope.addRoot(g);
        EXPECT_FALSE(lift->isPlaying());
    }
    EXPECT_TRUE(lift->isPlaying("up"));
    lift->setEnabled(false);
    lift->stop();
    lift->playAutomatically = false;
    lift->setEnabled(true);
    EXPECT_FALSE(lift->isPlaying());
}

}  // namespace
}  // namespace pd
