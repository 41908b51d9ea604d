// The kit's grenade: it waits out its fuse, then hurts what is within its
// radius and in the open, less with distance, and pushes bodies away.

#include <string>

#include "kit_test_support.h"
#include "platform/kit/kit_grenade.h"
#include "platform/look/particle_emitter.h"
#include "platform/scene/scene_loader.h"

namespace pd::kit_test {
namespace {

class Grenade : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        floor();
    }
    // The null template makes spawn build the grenade without one. It starts at rest with no
    // thrower, so it only falls.
    KitGrenade* drop(Vector3 at) { return KitGrenade::spawn(TemplateRef{}, at, Vector3::zero(), nullptr); }
};

TEST_F(Grenade, ExplodesWhenItsFuseRunsOut) {
    // A Ref turns false once its object is destroyed, so one handle serves both before and after
    // the blast. A plain pointer would dangle by then.
    Ref<KitGrenade> grenade = drop({0, 0.5f, 0});
    ASSERT_TRUE(grenade);
    // Stops 0.1 s before the fuse ends, and the 0.2 s run below ends 0.1 s after it, so rounding
    // to whole frames cannot tip either check.
    run(grenade->fuse - 0.1);
    ASSERT_TRUE(grenade) << "still ticking";
    EXPECT_FALSE(grenade->exploded());
    EXPECT_NEAR(grenade->transform().position().y, 0.06f, 0.02f) << "fell and came to rest on the floor";
    run(0.2);
    EXPECT_FALSE(grenade) << "gone with the blast";
    GameObject* blast = world.findByPath("GrenadeBlast");
    ASSERT_NE(blast, nullptr);
    EXPECT_GT(blast->getComponent<ParticleEmitter>()->particles().size(), 0u);
    run(3.0);
    EXPECT_EQ(world.findByPath("GrenadeBlast"), nullptr) << "the burst is cleared away";
}

struct BlastCase {
    const char* name;
    float distance;
    bool hurt;
};

class BlastRadius : public Grenade, public ::testing::WithParamInterface<BlastCase> {};

TEST_P(BlastRadius, DamagesThePlayerAndEnemiesWithinItsRadiusOnly) {
    const BlastCase& c = GetParam();
    makePlayer({c.distance, 0.05f, 0});
    // On the opposite side, with its centre 0.4 m further out because the box is 0.8 m wide: for
    // "Close" it stands at x = -1.9 and its near face is at -1.5.
    Dummy* soldier = enemy("Soldier", {-c.distance - 0.4f, 0, 0});
    frames(30);
    KitGrenade* grenade = drop({0, 0.1f, 0});
    // Set before the first frame of the grenade's life, so the blast falls in the middle of the 1
    // s run.
    grenade->fuse = 0.5f;
    run(1.0);
    if (c.hurt) {
        EXPECT_LT(rig.player->hitPoints, 100.0f);
        EXPECT_GT(soldier->taken, 0.0f);
    } else {
        EXPECT_FLOAT_EQ(rig.player->hitPoints, 100.0f);
        EXPECT_EQ(soldier->hits, 0);
    }
    EXPECT_LE(soldier->hits, 1) << "once per soldier";
}

INSTANTIATE_TEST_SUITE_P(Kit, BlastRadius,
                         ::testing::Values(BlastCase{"Close", 1.5f, true}, BlastCase{"Middle", 4.0f, true},
                                           BlastCase{"OutOfReach", 7.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Grenade, HurtsLessFurtherAwayAndNotBehindAWall) {
    logHooks(true);
    enemy("Near", {1.6f, 0, 0});
    // Its near face is 4 m from the blast, against 1.2 m for "Near".
    enemy("Far", {-4.4f, 0, 0});
    // Closer than "Far", so distance alone cannot spare it. The wall, 3 m wide and 2 m high,
    // covers its whole 0.8 by 1.8 m front.
    enemy("Sheltered", {0, 0, 3});
    box("Wall", {0, 1, 1.5f}, {3, 2, 0.3f});
    frames(30);
    drop({0, 0.1f, 0})->fuse = 0.5f;
    run(1.0);
    ASSERT_EQ(hooks.enemyHits.size(), 2u) << "the game hears of each exposed enemy";
    int nearAmount = 0, farAmount = 0;
    for (const auto& [name, amount] : hooks.enemyHits) {
        EXPECT_NE(name, "Sheltered");
        (name == "Near" ? nearAmount : farAmount) = amount;
    }
    EXPECT_GT(nearAmount, farAmount);
    EXPECT_GT(farAmount, 0);
}

TEST_F(Grenade, ThrowsBodiesAway) {
    BoxCollider* crate = box("Crate", {2, 0.5f, 0}, {1, 1, 1});
    crate->gameObject().addComponent<Rigidbody>()->setMass(2.0f);
    frames(30);
    drop({0, 0.1f, 0})->fuse = 0.5f;
    // Ends about 0.1 s after the blast, while the crate still moves and before gravity has used up
    // its upward speed.
    run(0.6);
    const Vector3 v = crate->attachedRigidbody()->velocity();
    EXPECT_GT(v.x, 1.0f);
    EXPECT_GT(v.y, 0.0f) << "and up a little";
}

TEST_F(Grenade, TheTemplateBuildsAGrenadeThatExplodes) {
    SceneLibrary library(std::string(PD_SOURCE_DIR) + "/data");
    std::vector<std::string> errors;
    TemplateRef t = library.getTemplate("kit/Grenade", errors);
    ASSERT_TRUE(t) << (errors.empty() ? "" : errors[0]);
    Ref<KitGrenade> grenade = KitGrenade::spawn(t, {0, 1, 0}, {3, 0, 0}, nullptr);
    ASSERT_TRUE(grenade);
    // Ten frames are a sixth of a second: at 3 m/s that is about 0.5 m, well over the 0.2 m asked
    // for.
    frames(10);
    EXPECT_GT(grenade->transform().position().x, 0.2f) << "it flies";
    run(grenade->fuse);
    EXPECT_FALSE(grenade);
}

}  // namespace
}  // namespace pd::kit_test
