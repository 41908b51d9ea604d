// The enemy's attack: shots at the player, grenade choice, relocation after
// enough shots, the throw events and the launched grenade.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "enemy_fixture.h"
#include "platform/core/random.h"
#include "platform/kit/fps_player.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_loader.h"

namespace {

namespace fs = std::filesystem;
using pd::Vector3;

// Runs the attack routine of an enemy in a small scene and checks what a shot, a throw or a
// relocation leaves behind. shooter() supplies an enemy that the manager no longer updates, so its
// coroutines advance with the frames while its decision step stays out of the way. attack() runs
// the routine as far as its first wait, which is why the results of a first shot can be checked
// without a frame in between. A frame is a sixtieth of a second, so the 0.55 s between shots takes
// 33 frames.
class EnemyAttackTest : public enemy_test::EnemyTest {
protected:
    // A started enemy at the origin that only the routine under test drives.
    EnemyBehaviourAI* shooter() {
        EnemyBehaviourAI* e = enemy({0, 0, 0});
        pd::GameObject* muzzle = pd::GameObject::create("ShotPos", &e->transform());
        muzzle->transform().setLocalPosition({0, 1, 0.5f});
        e->m_Data.shotPos = muzzle;
        pd::GameObject* flash = pd::GameObject::create("Flash", &e->transform());
        // Flash and hand start inactive, so a later activeSelf() that is true shows that the
        // attack itself switched the object on.
        flash->setActive(false);
        e->m_Data.MuzzelFash = flash;
        pd::GameObject* hand = pd::GameObject::create("Hand", &e->transform());
        hand->setActive(false);
        e->m_Data.InHandGernade = hand;
        frame();
        // The removal has to follow frame(), which lets the enemy start while it is still
        // registered. Left on the list, it would also decide for itself when to attack, and the
        // shot counts would no longer belong to the routine alone.
        manager->RemoveFromList(e);
        return e;
    }
    void attack(EnemyBehaviourAI* e) {
        // With isStopAttack set the routine would end before its first shot, so the flag is
        // cleared before the start.
        e->isStopAttack = false;
        e->m_Data.m_Booleans.isStartShooting = true;
        e->startCoroutine(e->AttackPlayer());
    }
    // The kit's player body as a box the enemy's rays can hit.
    pd::FpsPlayer* body() {
        // Without this box a shot finds nothing to hit, and tests that need a miss simply leave
        // body() out.
        auto* box = player->addComponent<pd::BoxCollider>();
        box->setSize({0.6f, 1.8f, 0.6f});
        return player->addComponent<pd::FpsPlayer>();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
};

TEST_F(EnemyAttackTest, AHitDealsTwoAndLogsThePlayerHit) {
    pd::FpsPlayer* fps = body();
    placePlayer({0, 0, 10});
    EnemyBehaviourAI* e = shooter();
    // One shot uses these three draws. The relocation test puts its own value fourth, behind them,
    // and the grenade test puts its value first, before them, so the order of the queue matters.
    pd::Random::ScopedDraws draws({0.5f, 0.5f, 0.0f});
    attack(e);
    EXPECT_TRUE(log.contains("Player Hitted !"));
    // The player starts with 100 points, so one hit of two leaves 98.
    EXPECT_FLOAT_EQ(fps->hitPoints, 98.0f);
    EXPECT_TRUE(e->m_Data.MuzzelFash->activeSelf());
    EXPECT_TRUE(animator(e).getBool("IsShooting"));
    EXPECT_EQ(e->m_Data.m_SetValues.shootCount, 1);
    EXPECT_EQ(e->isCheckForGernade, 1);
    EXPECT_TRUE(EnemyBehaviourAI::IsFirstFire);
    // Four frames, about 0.07 s, are enough for the pose and the flash to end, long before the
    // next shot is due at 33 frames.
    frames(4);
    EXPECT_FALSE(animator(e).getBool("IsShooting"));
    EXPECT_FALSE(e->m_Data.MuzzelFash->activeSelf());
}

TEST_F(EnemyAttackTest, AMissSetsFirstFireButHurtsNobody) {
    placePlayer({0, 0, 10});
    EnemyBehaviourAI* e = shooter();
    // The player has no collider here, so the shot meets nothing. It still counts as the first
    // fire, which is what enemies waiting for that signal look at.
    attack(e);
    EXPECT_TRUE(EnemyBehaviourAI::IsFirstFire);
    EXPECT_FALSE(log.contains("Player Hitted !"));
    EXPECT_FALSE(e->m_Data.MuzzelFash->activeSelf());
}

TEST_F(EnemyAttackTest, CoverBetweenThemStopsTheShot) {
    pd::FpsPlayer* fps = body();
    placePlayer({0, 0, 10});
    // The wall stands at z 5, halfway to the player at z 10. The draws are those of the test that
    // hits, so the wall alone accounts for the player keeping all 100 points.
    marker("Wall", {0, 1, 5}, {4, 4, 1});
    EnemyBehaviourAI* e = shooter();
    pd::Random::ScopedDraws draws({0.5f, 0.5f, 0.0f});
    attack(e);
    EXPECT_FLOAT_EQ(fps->hitPoints, 100.0f);
    EXPECT_FALSE(log.contains("Player Hitted !"));
}

TEST_F(EnemyAttackTest, AStoppedAttackEndsAtItsCheck) {
    placePlayer({0, 0, 10});
    EnemyBehaviourAI* e = shooter();
    e->isStopAttack = true;
    // Started directly because attack() would clear the flag just set. The handle is already
    // finished when startCoroutine returns, so the check comes before the first wait and before a
    // shot is counted.
    const pd::RoutineHandle h = e->startCoroutine(e->AttackPlayer());
    EXPECT_FALSE(e->isRunning(h));
    EXPECT_EQ(e->m_Data.m_SetValues.shootCount, 0);
}

// The draw picks a limit from 6 to 9, and the enemy relocates when its shot count is above that
// limit. With draw 0 the limit is 6: a count of 6 stays and 7 relocates. With 0.25 the limit is 7,
// so the same count of 7 stays. An enemy that attacks from a single place stays even at 10.
struct RelocationCase {
    int countAtCheck;
    float draw;  // 0 gives 6, 0.25 gives 7, 0.99 gives 9
    AttackType type;
    bool relocates;
};

class Relocation : public EnemyAttackTest, public ::testing::WithParamInterface<RelocationCase> {};

TEST_P(Relocation, FollowsTheShotCount) {
    const RelocationCase c = GetParam();
    placePlayer({0, 0, 10});
    EnemyBehaviourAI* e = shooter();
    e->m_Data.m_AttackType = c.type;
    // The routine's own shot adds one before the check, so starting one lower makes the check see
    // exactly countAtCheck.
    e->m_Data.m_SetValues.shootCount = c.countAtCheck - 1;
    pd::Random::ScopedDraws draws({0.5f, 0.5f, 0.0f, c.draw});
    const Booleans& b = e->m_Data.m_Booleans;
    e->isStopAttack = false;
    e->m_Data.m_Booleans.isStartShooting = true;
    e->m_Data.m_Booleans.startChase = false;
    const pd::RoutineHandle h = e->startCoroutine(e->AttackPlayer());
    // The check comes after the short wait that follows the shot, so a few frames have to pass
    // before its outcome shows.
    frames(4);
    EXPECT_EQ(!e->isRunning(h), c.relocates);
    EXPECT_EQ(!b.isStartShooting, c.relocates);
    // A relocating enemy ends the routine, zeroes its count and sets startChase again, which lets
    // its decision step begin a new hunt.
    EXPECT_EQ(b.startChase, c.relocates);
    EXPECT_EQ(e->m_Data.m_SetValues.shootCount, c.relocates ? 0 : c.countAtCheck);
}

INSTANTIATE_TEST_SUITE_P(Cases, Relocation,
                         ::testing::Values(RelocationCase{6, 0.0f, AttackType::AttackFromDifferentPlaces, false},
                                           RelocationCase{7, 0.0f, AttackType::AttackFromDifferentPlaces, true},
                                           RelocationCase{7, 0.25f, AttackType::AttackFromDifferentPlaces, false},
                                           RelocationCase{10, 0.99f, AttackType::AttackFromDifferentPlaces, true},
                                           RelocationCase{10, 0.0f, AttackType::AttackFromSinglePlace, false}));

// A chance of 10 throws whenever the player is in range, and 0 never does. In between, both the
// shots since the last throw and the draw decide: at chance 5, three shots are too few even with a
// draw of 0.99, while after four a draw of 0.5 throws and 0.4 does not. The range includes its
// boundary, so 50 throws and 51 does not.
struct GernadeCase {
    const char* name;
    int chance;
    float distance;
    int shotsSince;
    float draw;
    bool throws;
};

class GernadeChoice : public EnemyAttackTest, public ::testing::WithParamInterface<GernadeCase> {};

TEST_P(GernadeChoice, FollowsChanceRangeAndShotsSince) {
    const GernadeCase c = GetParam();
    placePlayer({0, 0, c.distance});
    EnemyBehaviourAI* e = shooter();
    e->m_Data.m_Booleans.isUseGernede = true;
    e->m_Data.m_SetValues.GernadeRange = 50;
    e->m_Data.m_SetValues.GernadeThrowChance = c.chance;
    e->isCheckForGernade = c.shotsSince;
    // The grenade decision draws first. When it declines, the routine goes on to an ordinary shot,
    // which uses the remaining three values.
    pd::Random::ScopedDraws draws({c.draw, 0.5f, 0.5f, 0.0f});
    attack(e);
    EXPECT_EQ(e->isGernadeStart, c.throws);
    EXPECT_EQ(animator(e).getBool("IsGernade"), c.throws);
    EXPECT_EQ(e->m_Data.InHandGernade->activeSelf(), c.throws);
    // A throw counts as three shots and sets the counter of shots since the last one back to zero.
    // An ordinary shot adds one to both.
    EXPECT_EQ(e->m_Data.m_SetValues.shootCount, c.throws ? 3 : 1);
    EXPECT_EQ(e->isCheckForGernade, c.throws ? 0 : c.shotsSince + 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, GernadeChoice,
                         ::testing::Values(GernadeCase{"AlwaysAtRange", 10, 50, 0, 0.0f, true},
                                           GernadeCase{"AlwaysBeyondRange", 10, 51, 0, 0.0f, false},
                                           GernadeCase{"NeverEvenAtTopDraw", 0, 5, 9, 0.99f, false},
                                           GernadeCase{"TooFewShotsSince", 5, 5, 3, 0.99f, false},
                                           GernadeCase{"EnoughShotsHighDraw", 5, 5, 4, 0.5f, true},
                                           GernadeCase{"EnoughShotsLowDraw", 5, 5, 4, 0.4f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnemyAttackTest, AThrowWithoutItsEndEventKeepsPolling) {
    placePlayer({0, 0, 10});
    EnemyBehaviourAI* e = shooter();
    pd::GameObject* gun = pd::GameObject::create("Gun", &e->transform());
    pd::GameObject* grip = pd::GameObject::create("Grip", &e->transform());
    grip->transform().setLocalPosition({0.3f, 1, 0});
    e->m_Data.Gun = gun;
    e->m_Data.GunPosition = grip;
    e->m_Data.m_Booleans.isUseGernede = true;
    e->m_Data.m_SetValues.GernadeThrowChance = 10;
    attack(e);
    EXPECT_EQ(gun->transform().position(), grip->transform().position());
    // Four seconds go by without the animation's end event. The animator flag drops by itself, but
    // isGernadeStart stays set and the gun stays at the grip, because ThrowGernadeEnd() is what
    // finishes the throw.
    frames(240);
    EXPECT_TRUE(e->isGernadeStart);
    EXPECT_FALSE(animator(e).getBool("IsGernade"));
    EXPECT_EQ(gun->transform().position(), grip->transform().position());
    e->ThrowGernadeEnd();
    frames(15);
    // The gun returns to its saved local position, so it is right for wherever the enemy stands by
    // then.
    EXPECT_EQ(gun->transform().localPosition(), e->tempgunposition);
}

TEST_F(EnemyAttackTest, TheReleaseEventLaunchesAGrenadeOnTheNextUpdate) {
    const fs::path dir = fs::temp_directory_path() / "enemy_attack_test_templates";
    fs::create_directories(dir / "templates");
    // The temporary stream closes at the end of this statement, so the template is completely
    // written before the library reads it.
    std::ofstream(dir / "templates" / "Gernade.json")
        << R"({"name": "Gernade", "components": [{"type": "Rigidbody", "fields": {"mass": 0.4}}]})";
    {
        pd::SceneLibrary library(dir);
        std::vector<std::string> errors;
        placePlayer({0, 0, 20});
        EnemyBehaviourAI* e = shooter();
        e->m_Data.Gernade = library.getTemplate("Gernade", errors);
        ASSERT_TRUE(errors.empty());
        e->m_Data.InHandGernade->setActive(true);
        e->m_Data.InHandGernade->transform().setLocalPosition({0, 1.5f, 0});
        // The event merely raises a flag. The grenade is created in MyUpdate(), called by hand
        // below because this enemy is off the manager's list.
        e->ThrowGernade();
        EXPECT_TRUE(e->isgernadethrow);
        pd::Random::ScopedDraws draws({0.5f, 0.5f, 0.0f});
        e->MyUpdate();
        EXPECT_FALSE(e->isgernadethrow);
        EXPECT_FALSE(e->m_Data.InHandGernade->activeSelf());
        pd::GameObject* g = world.findByPath("Gernade");
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->transform().position(), Vector3(0, 1.5f, 0));
        const Vector3 v = g->getComponent<pd::Rigidbody>()->velocity();
        const float gravity = pd::Physics::gravity().magnitude();
        EXPECT_NEAR(v.x, 0.0f, 1e-4f);
        EXPECT_NEAR(v.z, 20.0f, 1e-4f);
        // The speed along the ground is 20, so 20 units take 20 / 20 = 1 s. Rising at half of
        // gravity times that second brings the grenade back to its launch height just as it has
        // covered the distance. Reading gravity from the physics settings keeps the check valid if
        // they change.
        EXPECT_NEAR(v.y, 20.0f / 20.0f * gravity * 0.5f, 1e-4f);
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

TEST_F(EnemyAttackTest, ANewEnemyStartsItsOwnAttackInRange) {
    placePlayer({0, 0, 10});
    // Built without attack() or any of the shooter's props: one frame has to lead from start-up
    // through noticing the player to a first shot.
    pd::GameObject* g = pd::GameObject::create("Plain");
    g->addComponent<pd::Animator>()->setController(enemy_test::soldierController());
    g->addComponent<pd::NavMeshAgent>();
    auto* e = g->addComponent<EnemyBehaviourAI>();
    e->m_Target = player;
    frame();
    EXPECT_TRUE(e->m_Data.m_Booleans.isStartShooting);
    EXPECT_TRUE(EnemyBehaviourAI::IsFirstFire);
    EXPECT_GE(e->m_Data.m_SetValues.shootCount, 1);
}

TEST_F(EnemyAttackTest, AnotherStartReplacesTheRunningAttack) {
    placePlayer({0, 0, 10});
    pd::GameObject* g = pd::GameObject::create("Plain");
    g->addComponent<pd::NavMeshAgent>();
    auto* e = g->addComponent<EnemyBehaviourAI>();
    e->m_Target = player;
    frame();
    manager->RemoveFromList(e);
    ASSERT_EQ(e->m_Data.m_SetValues.shootCount, 1);
    // The replacement shoots as soon as it starts, which takes the count from 1 to 2. The old
    // routine has to stop here, or its own next shot would be counted as well.
    e->onStartAttack();
    EXPECT_EQ(e->m_Data.m_SetValues.shootCount, 2);
    // One routine shoots once per 0.55 s; two would have fired twice by now.
    frames(60);
    EXPECT_EQ(e->m_Data.m_SetValues.shootCount, 3);
}

TEST_F(EnemyAttackTest, AReplacedThrowDoesNotHoldUpTheNewAttack) {
    placePlayer({0, 0, 10});
    pd::GameObject* g = pd::GameObject::create("Plain");
    g->addComponent<pd::NavMeshAgent>();
    auto* e = g->addComponent<EnemyBehaviourAI>();
    e->m_Target = player;
    e->m_Data.m_Booleans.isUseGernede = true;
    e->m_Data.m_SetValues.GernadeThrowChance = 10;
    frame();
    manager->RemoveFromList(e);
    ASSERT_TRUE(e->isGernadeStart);
    // The throw in progress has already counted three shots. Grenades are switched off so that the
    // new attack must shoot: 3 + 1 = 4 at once, and 5 after the next 0.55 s. Had the old throw's
    // flag survived, the new routine would wait for an end event that never comes.
    e->m_Data.m_Booleans.isUseGernede = false;
    e->onStartAttack();
    EXPECT_FALSE(e->isGernadeStart);
    EXPECT_EQ(e->m_Data.m_SetValues.shootCount, 4);
    frames(40);
    EXPECT_EQ(e->m_Data.m_SetValues.shootCount, 5);
}

TEST_F(EnemyAttackTest, ACoverSeekerStepsOutShootsFourTimesAndGoesBack) {
    placePlayer({0, 0, 10});
    EnemyBehaviourAI* e = shooter();
    Booleans& b = e->m_Data.m_Booleans;
    b.isHideable = true;
    b.IsReachedToLocation = true;
    e->ShootPosition = {3, 0, 0};
    attack(e);
    EXPECT_TRUE(animator(e).getBool("IsIdel"));
    EXPECT_EQ(e->m_Data.m_SetValues.shootCount, 0);
    // The enemy waits in cover for two seconds, 120 frames: nothing has changed after 119, and two
    // frames later it is on its way to ShootPosition with its cover spot kept in tempstartpos.
    frames(119);
    EXPECT_FALSE(b.moveFlag);
    frames(2);
    EXPECT_TRUE(b.moveFlag);
    EXPECT_FALSE(b.IsReachedToLocation);
    EXPECT_EQ(e->myAgentDestination, Vector3(3, 0, 0));
    EXPECT_EQ(e->tempstartpos, Vector3(0, 0, 0));
    frames(30);
    EXPECT_EQ(e->m_Data.m_SetValues.shootCount, 0);

    // The test plays the part of the agent and the arrival check, since nothing else moves this
    // enemy. Until IsReachedToLocation is set the routine holds its fire, as the 30 frames before
    // this show.
    e->transform().setPosition({3, 0, 0});
    b.IsReachedToLocation = true;
    frames(1);
    EXPECT_FALSE(b.moveFlag);
    EXPECT_EQ(e->m_Data.m_SetValues.hideShootCount, 1);
    // Three more shots at 33 frames each follow the first, with one frame to spare, which makes
    // four.
    frames(33 * 3 + 1);
    EXPECT_EQ(e->m_Data.m_SetValues.hideShootCount, 4);
    EXPECT_TRUE(b.IsReachedToLocation);
    // One more interval ends the round: the count returns to zero and the saved cover spot becomes
    // the destination, ready for the next wait.
    frames(35);
    EXPECT_EQ(e->m_Data.m_SetValues.hideShootCount, 0);
    EXPECT_TRUE(b.moveFlag);
    EXPECT_FALSE(b.IsReachedToLocation);
    EXPECT_EQ(e->myAgentDestination, Vector3(0, 0, 0));
    EXPECT_FALSE(e->isStartGoingToShootPosition);
}

TEST_F(EnemyAttackTest, DeathEndsTheAttackAtOnce) {
    placePlayer({0, 0, 10});
    EnemyBehaviourAI* e = shooter();
    attack(e);
    e->ApplyDamage(true);
    // Two seconds would leave room for three more shots, so a count still at 1 shows that the
    // routine ended.
    frames(120);
    EXPECT_EQ(e->m_Data.m_SetValues.shootCount, 1);
    EXPECT_FALSE(e->m_Data.MuzzelFash->activeSelf());
}

}  // namespace
