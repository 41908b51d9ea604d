// The landing site and the companions of the first mission: the landing
// body of the chosen character, the companions' sway cycle, the edge trigger
// that arms another, and the group that jumps with the player.

#include <gtest/gtest.h>

#include <string>

#include "dive_fixture.h"
#include "mission/gameplay_script_handler.h"
#include "platform/anim/animator.h"
#include "platform/physics/rigidbody.h"
#include "player/dummy_campanion_handler.h"
#include "player/edge_climb_trigger_activate.h"
#include "player/jump_group.h"
#include "player/landing_character.h"

namespace dive_test {
namespace {

using pd::Vector3;

// landingSite() and companion() build their object switched off and switch it on last, so the
// components start with their bodies or animator already in place. Adding a component to a live
// object would let it start before the test has filled it in.
class Landing : public DiveWorld {
protected:
    // The level is stored before the handler is added, so whatever the handler reads at its
    // creation is already this test's level.
    void playing(int level) {
        pd::PlayerPrefs::SetInt("SelectedLevelPrefs", level);
        pd::GameObject* g = pd::GameObject::create("Mission");
        g->addComponent<Gameplay_Script_Handler>();
    }
    // A landing body per character, all hidden.
    LandingCharacter* landingSite(int bodies) {
        pd::GameObject* g = pd::GameObject::create("LandingSite");
        g->setActive(false);
        auto* site = g->addComponent<LandingCharacter>();
        for (int i = 0; i < bodies; ++i) {
            pd::GameObject* b = pd::GameObject::create("Body" + std::to_string(i), &g->transform());
            // The bodies start hidden, so a body found active was switched on by the site and not
            // by the builder.
            b->setActive(false);
            site->LandingChars.emplace_back(b);
        }
        g->setActive(true);
        return site;
    }
    DummyCampanionHandler* companion() {
        pd::GameObject* g = pd::GameObject::create("Companion");
        g->setActive(false);
        g->addComponent<pd::Animator>()->controller = "companion_canopy";
        auto* c = g->addComponent<DummyCampanionHandler>();
        g->setActive(true);
        return c;
    }
    static bool lean(const DummyCampanionHandler* c, const char* name) { return c->animComponent->getBool(name); }
};

TEST_F(Landing, TheChosenCharactersBodyShowsInTheFirstMissionOnly) {
    pd::PlayerPrefs::SetInt("characterPrefs", 2);
    playing(1);
    LandingCharacter* site = landingSite(4);
    // The stored character is a zero-based index: 2 shows Body2, the third of the four.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(site->LandingChars[i]->activeSelf(), i == 2) << i;
    // The first site goes at once, so the bodies checked below belong to a site that started in
    // mission 3.
    world.destroyImmediate(&site->gameObject());

    playing(3);
    site = landingSite(4);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(site->LandingChars[i]->activeSelf()) << i;
    // The mission is checked at start-up and not inside LandingCharOn(): a direct call in mission
    // 3 still shows body 2.
    site->LandingCharOn();
    EXPECT_TRUE(site->LandingChars[2]->activeSelf()) << "a scene event may still call it";
}

TEST_F(Landing, AStoredCharacterWithoutABodyIsOneErrorLine) {
    playing(1);
    // Errors are counted from here because a bare mission logs lines of its own; what counts is
    // the one line the site adds.
    const int before = errors();
    pd::PlayerPrefs::SetInt("characterPrefs", 7);
    LandingCharacter* site = landingSite(2);
    EXPECT_EQ(errors(), before + 1);
    EXPECT_TRUE(log.contains("LandingCharacter 'LandingSite': stored character 7 has no entry in LandingChars (2 entries)"));
    // A bad index falls back to no other body: with entries 0 and 1, a stored 7 leaves both
    // hidden.
    for (const auto& b : site->LandingChars) EXPECT_FALSE(b->activeSelf());
}

TEST_F(Landing, TheCompanionSwaysRightTwentyFourCyclesThenLeftTwentyFive) {
    DummyCampanionHandler* c = companion();
    // No frame has run yet. Cycle 1 begins while the object is being switched on, so cycle n
    // starts at about 2 x (n - 1) seconds.
    EXPECT_EQ(c->counter, 1) << "the first run starts at once";
    EXPECT_TRUE(lean(c, "isRight"));
    EXPECT_FALSE(lean(c, "isIdle"));
    // 1.55 s lies in the idle rest that ends a cycle; the 0.5 s below brings the clock to 2.05 s,
    // just inside cycle 2.
    run(1.55);
    EXPECT_FALSE(lean(c, "isRight"));
    EXPECT_TRUE(lean(c, "isIdle"));
    run(0.5);
    EXPECT_EQ(c->counter, 2);
    EXPECT_TRUE(lean(c, "isRight"));

    // Cycle 25 is the first to the left; 2 s each.
    run(23 * 2.0 - 0.02);
    // The clock is near 2.05 + 45.98 = 48.03 s and cycle 25 starts near 24 x 2 = 48 s. The 0.02 s
    // taken off keeps the sample early in the cycle, while the lean still holds.
    EXPECT_EQ(c->counter, 25);
    EXPECT_TRUE(lean(c, "isLeft"));
    EXPECT_FALSE(lean(c, "isRight"));
    // After the 49th the counter is back at 0, and the next leans right again.
    run(24 * 2.0);
    // Cycle 49 starts near 96 s and the clock is at about 96.03 s. The counter wraps as that cycle
    // begins, so 0 belongs to the last lean to the left, not to a rest between rounds.
    EXPECT_EQ(c->counter, 0);
    EXPECT_TRUE(lean(c, "isLeft"));
    run(2.0);
    EXPECT_EQ(c->counter, 1);
    EXPECT_TRUE(lean(c, "isRight"));
}

// The figures fit a share of 15 x frame time, capped at 1: 1/60 s gives 0.25, 1/15 s gives 1, and
// 0.2 s would give 3 but is held at 1.
TEST_F(Landing, EachSwayStepDriftsByAFrameDependentFractionOfACentimetre) {
    struct Case {
        double frame;
        float step;
    };
    // At 1/60 s a quarter of 0.01 per axis; at 1/15 s and longer the full 0.01.
    for (const Case& k : {Case{1.0 / 60.0, 0.0025f}, Case{1.0 / 15.0, 0.01f}, Case{0.2, 0.01f}}) {
        SCOPED_TRACE(k.frame);
        // The frame has to come before the companion is created, because its first step runs
        // during creation and reads the time of the latest frame.
        world.frame(k.frame);  // the step below uses this frame's time
        DummyCampanionHandler* c = companion();
        // The companion is created at the origin, so its position after one step is the step
        // itself.
        const Vector3 p = c->transform().localPosition();
        EXPECT_NEAR(p.x, k.step, 1e-6f);
        EXPECT_NEAR(p.y, k.step, 1e-6f);
        EXPECT_NEAR(p.z, k.step, 1e-6f);
        // Removed at once, so the next case again has a single fresh companion that has taken one
        // step.
        world.destroyImmediate(&c->gameObject());
    }
}

TEST_F(Landing, PausingFreezesTheCompanionInItsLean) {
    DummyCampanionHandler* c = companion();
    run(0.5);
    // The scale is tiny but not zero: ten seconds at 1e-7 advance the game by a millionth of a
    // second, far too little to end the lean.
    pd::Time::setTimeScale(1e-7f);
    run(10.0);
    EXPECT_EQ(c->counter, 1);
    EXPECT_TRUE(lean(c, "isRight"));
    pd::Time::setTimeScale(1.0f);
    // 0.5 s before the pause and 1.05 s after it make 1.55 s of game time, the same point in the
    // idle rest as in an unpaused cycle.
    run(1.05);
    EXPECT_TRUE(lean(c, "isIdle")) << "the wait goes on where it stopped";
}

TEST_F(Landing, TheEdgeTriggerArmsItsVolumeOnAnyEntryAndNeverDisarmsIt) {
    pd::BoxCollider* armed = wall({0, 0, 50}, {4, 4, 4});
    armed->setIsTrigger(true);
    // The volume to be armed lies 50 units away and starts disabled, so the entries at the origin
    // concern the edge alone.
    armed->setEnabled(false);
    pd::BoxCollider* edge = wall({}, {4, 4, 4});
    edge->setIsTrigger(true);
    auto* arm = edge->gameObject().addComponent<EdgeClimbTriggerActivate>();
    arm->triggerToActivate = armed;
    pd::GameObject* first = pd::GameObject::create("Climber");
    first->transform().setPosition({0, 0, -20});
    first->addComponent<pd::SphereCollider>();
    // Kinematic, so gravity does not carry the object off and it enters the edge just when
    // setPosition puts it there.
    first->addComponent<pd::Rigidbody>()->setIsKinematic(true);
    pd::GameObject* second = pd::GameObject::create("Crate");
    second->transform().setPosition({0, 0, -30});
    second->addComponent<pd::SphereCollider>();
    second->addComponent<pd::Rigidbody>()->setIsKinematic(true);
    run(0.1);
    // Both objects are still well outside the edge, which reaches 2 units from the origin; the
    // volume must not arm by itself.
    EXPECT_FALSE(armed->enabled());
    first->transform().setPosition({});
    run(0.1);
    EXPECT_TRUE(armed->enabled());
    // The second object enters in the same step as the first leaves. A trigger that toggled on
    // entry, or disarmed on exit, would fail here. Neither object has been given a tag, so the
    // entry alone decides.
    second->transform().setPosition({});
    first->transform().setPosition({0, 0, -20});
    run(0.1);
    EXPECT_TRUE(armed->enabled());
    EXPECT_EQ(errors(), 0);
}

TEST_F(Landing, TheJumpGroupComesIntoPlayWhenThePlayersBodyIsReleased) {
    pd::GameObject* player = pd::GameObject::create("Player");
    auto* body = player->addComponent<pd::Rigidbody>();
    // A kinematic body is a leader who has not jumped yet; the group waits for this flag to clear.
    body->setIsKinematic(true);
    pd::GameObject* a = pd::GameObject::create("EnemyA");
    pd::GameObject* b = pd::GameObject::create("EnemyB");
    a->setActive(false);
    b->setActive(false);
    auto* group = pd::GameObject::create("Group")->addComponent<JumpGroup>();
    group->leader = body;
    // The gap in the middle is deliberate: an empty entry must be skipped without keeping the
    // members after it from being switched on.
    group->members = {a, nullptr, b};
    run(2.0);
    EXPECT_FALSE(a->activeSelf());
    body->setIsKinematic(false);
    frames(1);
    EXPECT_TRUE(group->jumped());
    EXPECT_TRUE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    // It jumps once: members switched off later stay off.
    a->setActive(false);
    // The leader is still released, so a group that acted on the body's state in every frame would
    // switch this member on again.
    frames(2);
    EXPECT_FALSE(a->activeSelf());
}

}  // namespace
}  // namespace dive_test
