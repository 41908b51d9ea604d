// The kit's NPC soldier: it spots the player only in the open and in front of
// it, shoots, walks its patrol, and dies once.

#include <cmath>
#include <string>

#include "kit_test_support.h"
#include "platform/kit/npc_soldier.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"

namespace pd::kit_test {
namespace {

class Npc : public KitTest {
protected:
    void SetUp() override {
        KitTest::SetUp();
        // Reaches 15 m each way, so a body at z = 14 or -14 still stands on it.
        box("Floor", {0, -0.5f, 0}, {30, 1, 30});
    }
    // Standing at `feet`, turned to `yaw`, aiming straight.
    NpcSoldier* soldier(Vector3 feet, float yaw, bool walks = false) {
        World::BuildScope scope(world);
        GameObject* g = GameObject::create("Npc");
        g->setLayer(KitCombat::EnemyLayer);
        g->transform().setPositionAndRotation(feet, Quaternion::Euler(0, yaw, 0));
        auto* body = g->addComponent<Rigidbody>();
        body->setIsKinematic(true);
        auto* capsule = g->addComponent<CapsuleCollider>();
        capsule->setRadius(0.35f);
        capsule->setHeight(1.8f);
        capsule->setCenter({0, 0.9f, 0});
        auto* s = g->addComponent<NpcSoldier>();
        s->spread = 0.0f;
        s->reactionTime = 0.2f;
        if (walks) g->addComponent<NavMeshAgent>();
        scope.addRoot(g);
        return s;
    }
};

struct SightCase {
    const char* name;
    Vector3 npcAt;
    float npcYaw;
    bool wall;
    bool sees;
};

class Sight : public Npc, public ::testing::WithParamInterface<SightCase> {};

TEST_P(Sight, SeesThePlayerInTheOpenAndInFrontOnly) {
    const SightCase& c = GetParam();
    makePlayer({0, 0.05f, 0});
    // Halfway between the two, 4 m wide and 3 m high, so it covers the straight line from soldier
    // to player.
    if (c.wall) box("Wall", {0, 1.5f, 5}, {4, 3, 0.3f});
    NpcSoldier* npc = soldier(c.npcAt, c.npcYaw);
    // Ten frames are less than the 0.2 s reaction time: sight is reported at once, without waiting
    // for it.
    frames(10);
    EXPECT_EQ(npc->seesTarget(), c.sees);
    EXPECT_EQ(npc->canSeeTarget(), c.sees);
}

// The player is at the origin, so a soldier at z = 10 looks straight at it with yaw 180. The last
// two rows turn it 55 and 65 degrees away, which puts the edge of its view between them.
INSTANTIATE_TEST_SUITE_P(Kit, Sight,
                         ::testing::Values(SightCase{"Open", {0, 0, 10}, 180, false, true},
                                           SightCase{"BehindAWall", {0, 0, 10}, 180, true, false},
                                           SightCase{"FacingAway", {0, 0, 10}, 0, false, false},
                                           SightCase{"OutOfRange", {0, 0, 14}, 180, false, true},
                                           SightCase{"EdgeOfView", {0, 0, 10}, 180 + 55, false, true},
                                           SightCase{"PastTheEdgeOfView", {0, 0, 10}, 180 + 65, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// They stand 28 m apart, between the two ranges tried. The second takes effect within one frame.
TEST_F(Npc, NothingSeenBeyondItsSightRange) {
    makePlayer({0, 0.05f, -14});
    NpcSoldier* npc = soldier({0, 0, 14}, 180);
    npc->sightRange = 20.0f;
    frames(10);
    EXPECT_FALSE(npc->seesTarget());
    npc->sightRange = 30.0f;
    frames(1);
    EXPECT_TRUE(npc->seesTarget());
}

TEST_F(Npc, ShootsThePlayerInTheOpenButNotThroughAWall) {
    makePlayer({0, 0.05f, 0});
    // Spans x = 2 to 10. The line from the hidden soldier to the player crosses z = 5 at x = 3,
    // inside the wall; the line from the open one runs along x = 0 and misses it.
    box("Wall", {6, 1.5f, 5}, {8, 3, 0.3f});
    NpcSoldier* hidden = soldier({6, 0, 10}, 180);
    NpcSoldier* open = soldier({0, 0, 10}, 180);
    // Switched off for the first two seconds, so any damage in that time could only come from the
    // hidden soldier.
    open->setEnabled(false);
    run(2.0);
    EXPECT_FALSE(hidden->seesTarget());
    EXPECT_FLOAT_EQ(rig.player->hitPoints, 100.0f);

    open->setEnabled(true);
    run(2.0);
    EXPECT_LE(rig.player->hitPoints, 100.0f - 2 * open->damage) << "a few rounds in two seconds";
    EXPECT_NEAR(rig.player->hintAngle(), 0.0f, 1.0f) << "the hint points at the shooter ahead";
    EXPECT_NE(world.findByPath("Tracer"), nullptr) << "its tracers go through the camera's player";
}

TEST_F(Npc, SwitchedOffOrNotSpawnedItDoesNothing) {
    makePlayer({0, 0.05f, 0});
    NpcSoldier* npc = soldier({0, 0, 10}, 180);
    npc->setEnabled(false);
    run(1.5);
    EXPECT_FLOAT_EQ(rig.player->hitPoints, 100.0f);
    npc->setEnabled(true);
    // `spawned` must hold the soldier back by itself, since the component is enabled again by now.
    npc->spawned = false;
    run(1.5);
    EXPECT_FLOAT_EQ(rig.player->hitPoints, 100.0f);
    npc->spawned = true;
    run(1.5);
    EXPECT_LT(rig.player->hitPoints, 100.0f);
}

TEST_F(Npc, DiesAfterEnoughHitsAndTellsTheGameOnce) {
    // The hook records each hit but answers false, which leaves the damage to the kit, so the
    // soldier's own hit points go down.
    logHooks(false);
    makePlayer({0, 0.05f, 0});
    addSlot("Empty", WeaponKind::Empty, true);
    WeaponSlot* pistol = addGun("Pistol", true);
    rig.weapons->firstWeapon = 1;
    NpcSoldier* npc = soldier({0, 0, 10}, 0);  // its back to the player
    npc->damage = 0.0f;
    int onDie = 0;
    npc->onDie.addListener([&] { ++onDie; });
    Ref<GameObject> body = &npc->gameObject();
    frames(30);
    // Each round does 25, so the fourth brings the total to 100 and must be the one that kills,
    // not an earlier one.
    for (int shot = 1; shot <= 4; ++shot) {
        tap(&PlayerInputFields::firePress);
        run(0.2);
        EXPECT_EQ(npc->isDead(), shot == 4) << "after shot " << shot << " of " << pistol->damage;
    }
    EXPECT_EQ(hooks.enemyHits.size(), 4u) << "the game was asked first every time";
    // More rounds into the body change nothing.
    for (int shot = 0; shot < 2; ++shot) {
        // Tries both ways in, a direct call and a fired round; neither may report the death again.
        npc->takeDamage(50.0f, &rig.player->transform());
        tap(&PlayerInputFields::firePress);
        run(0.2);
    }
    ASSERT_EQ(hooks.npcDeaths.size(), 1u);
    EXPECT_EQ(hooks.npcDeaths[0], "Npc");
    EXPECT_EQ(onDie, 1);
    run(npc->fallTime);
    // The body's own up axis is within about 3 degrees of level.
    EXPECT_LT(std::abs(npc->transform().up().y), 0.05f) << "lies on the ground";
    run(npc->corpseTime);
    EXPECT_FALSE(body);
}

TEST_F(Npc, WalksItsPatrolPoints) {
    // Built once the floor is there and before the soldier with its agent is made, so there is a
    // mesh to walk on.
    ASSERT_TRUE(NavMesh::current().build());
    GameObject* a = GameObject::create("A");
    a->transform().setPosition({8, 0, -5});
    GameObject* b = GameObject::create("B");
    b->transform().setPosition({-8, 0, -5});
    NpcSoldier* npc = soldier({0, 0, -5}, 90, true);
    npc->patrolPoints = {a, b};
    npc->waitTime = 0.5f;
    auto near = [&](GameObject* p) {
        const Vector3 d = npc->transform().position() - p->transform().position();
        // Measured flat, so a difference in height does not count.
        return std::hypot(d.x, d.z) < 0.7f;
    };
    bool reachedA = false, thenB = false;
    run(20.0, [&] {
        reachedA = reachedA || near(a);
        // B counts only after A, which fixes the order. The way is about 8 m to A and 16 m back to
        // B, with a half-second wait between, all within 20 s.
        thenB = thenB || (reachedA && near(b));
    });
    EXPECT_TRUE(reachedA);
    EXPECT_TRUE(thenB);
}

}  // namespace
}  // namespace pd::kit_test
