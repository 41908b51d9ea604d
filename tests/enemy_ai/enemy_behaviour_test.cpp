// The decision step of an enemy: noticing, hunting, arriving, starting and
// giving up the attack, and what it tells the agent and the animator.

#include <algorithm>

#include "platform/core/random.h"
#include "tests/enemy_ai/enemy_fixture.h"

namespace enemy_test {
namespace {

using pd::Vector3;

// Away from the origin, so that a destination never assigned, which is zero, differs from the
// enemy's own position.
constexpr Vector3 kHome{10, 0, 0};
// 9,990 units from kHome, far outside the chase range of 120.
constexpr Vector3 kFar{10000, 0, 0};

// Started with the player far away, so the first drive changes nothing that matters.
class EnemyBehaviourTest : public EnemyTest {
protected:
    // The player is placed before the enemy starts, so the first frame cannot make it notice
    // anyone. The enemy stays registered: frame() goes on updating it, and tests that need exactly
    // one decision call MyUpdate() themselves.
    EnemyBehaviourAI* started(GuardType guard = GuardType::Idel, HuntPlayer hunt = HuntPlayer::OnGethHitOrInRange,
                              bool hideable = false) {
        placePlayer(kFar);
        EnemyBehaviourAI* e = enemy(kHome, guard, hunt, hideable);
        frame();
        return e;
    }
};

TEST_F(EnemyBehaviourTest, ChaseAndShootingRangesIncludeTheirBoundaries) {
    struct Case {
        float dis;
        bool notices;
        bool attacks;
    } cases[] = {{120, true, false}, {120.5f, false, false}, {100, true, true}, {100.5f, true, false}};
    for (const Case& c : cases) {
        EnemyBehaviourAI* e = started();
        // The counter belongs to the fixture and outlives the loop's enemies, so it is cleared for
        // every case.
        attacksStarted = 0;
        placePlayer(kHome + Vector3{c.dis, 0, 0});
        e->MyUpdate();
        const Booleans& b = e->m_Data.m_Booleans;
        EXPECT_EQ(b.startChase, c.notices) << c.dis;
        EXPECT_EQ(b.isStartShooting, c.attacks) << c.dis;
        EXPECT_EQ(attacksStarted, c.attacks ? 1 : 0) << c.dis;
        if (c.attacks) {
            EXPECT_FALSE(b.moveFlag) << "the attack holds the agent";
            EXPECT_FALSE(e->isStopAttack);
            EXPECT_TRUE(agent(e).isStopped());
            EXPECT_FALSE(b.IsHuntPlayerStart) << "a non-cover enemy in range attacks where it stands";
        }
        // The old enemy is removed and a frame run before the next case, so that no two of them
        // share the scene.
        pd::destroy(&e->gameObject());
        frame();
    }
}

TEST_F(EnemyBehaviourTest, GivingUpNeedsMoreThanTenBeyondShootingRange) {
    for (float dis : {110.0f, 110.5f}) {
        EnemyBehaviourAI* e = started();
        Booleans& b = e->m_Data.m_Booleans;
        // Puts the enemy in the middle of an attack, with the agent held, as the state to give up
        // from. The limit is the shooting range of 100 plus 10, and exactly 110 still holds on.
        b.isStartShooting = b.IsHuntPlayerStart = b.startChase = b.IsReachedToLocation = true;
        b.moveFlag = false;
        e->isStopAttack = false;
        placePlayer(kHome + Vector3{dis, 0, 0});
        e->MyUpdate();
        const bool gaveUp = dis > 110.0f;
        EXPECT_EQ(b.isStartShooting, !gaveUp) << dis;
        EXPECT_EQ(b.IsHuntPlayerStart, !gaveUp) << dis;
        EXPECT_EQ(e->isStopAttack, gaveUp) << dis;
        EXPECT_EQ(b.moveFlag, gaveUp) << dis;
        if (gaveUp) {
            // At 110.5 the player is out of the attack but within the chase range of 120, so the
            // enemy that has just given up goes straight back to hunting.
            e->MyUpdate();
            EXPECT_TRUE(b.IsHuntPlayerStart) << "the next update hunts again";
        }
        pd::destroy(&e->gameObject());
        frame();
    }
}

TEST_F(EnemyBehaviourTest, ArrivalNeedsLessThanTwoUnits) {
    struct Case {
        float offset;
        bool hideable;
        bool arrived;
        bool changes;
    } cases[] = {{1.99f, false, true, true}, {2.0f, false, false, false}, {1.5f, true, true, false}};
    for (const Case& c : cases) {
        EnemyBehaviourAI* e = started();
        Booleans& b = e->m_Data.m_Booleans;
        // Clears what start-up set, so that the flags checked below can come from this one call
        // alone.
        b = Booleans{};
        b.isHideable = c.hideable;
        b.isStartGoingToLocation = true;
        e->myAgentDestination = kHome + Vector3{c.offset, 0, 0};
        log.clear();
        e->ChangeDestination(1000);
        EXPECT_EQ(b.IsReachedToLocation, c.arrived) << c.offset;
        EXPECT_EQ(b.changeDestination, c.changes) << c.offset;
        EXPECT_EQ(log.contains("shootingcount"), c.hideable && c.arrived) << c.offset;
        pd::destroy(&e->gameObject());
        frame();
    }
}

TEST_F(EnemyBehaviourTest, ArrivingWithinShootingRangeStartsTheAttack) {
    EnemyBehaviourAI* e = started(GuardType::RandomGuard);
    placePlayer(kHome + Vector3{50, 0, 0});
    Booleans& b = e->m_Data.m_Booleans;
    b.changeDestination = b.IsReachedToLocation = false;
    b.startChase = true;  // noticed already; keeps this update to the arrival
    b.IsHuntPlayerStart = true;
    // The destination is the enemy's own position, a distance of zero, so this update finds it
    // arrived. With the player 50 away, inside the shooting range, the arrival leads directly to
    // the attack.
    e->myAgentDestination = kHome;
    log.clear();
    e->MyUpdate();
    EXPECT_TRUE(b.isStartShooting);
    EXPECT_EQ(attacksStarted, 1);
    EXPECT_TRUE(log.contains("Shooting"));
}

TEST_F(EnemyBehaviourTest, AHuntRunsToWhereThePlayerStoodWhenItStarted) {
    EnemyBehaviourAI* e = started();
    // 110 lies between the shooting range of 100 and the chase range of 120, so the enemy notices
    // the player and has to run rather than shoot.
    const Vector3 seen = kHome + Vector3{0, 0, 110};
    placePlayer(seen);
    e->MyUpdate();
    const Booleans& b = e->m_Data.m_Booleans;
    EXPECT_TRUE(b.startChase);
    EXPECT_TRUE(b.moveFlag);
    EXPECT_FALSE(b.IsHuntPlayerStart) << "the hunt starts at the next update";
    // Stopped by hand, so that the check below can tell that the hunt itself releases the agent.
    agent(e).setStopped(true);
    e->MyUpdate();
    EXPECT_TRUE(b.IsHuntPlayerStart);
    EXPECT_TRUE(b.isStartGoingToLocation);
    EXPECT_EQ(e->myAgentDestination, seen);
    EXPECT_FALSE(agent(e).isStopped()) << "the hunt releases the agent";
    EXPECT_EQ(agent(e).destination(), seen);
    // The hunt took the position once, when it began. The player's step aside therefore changes
    // neither the destination nor the run.
    placePlayer(seen + Vector3{5, 0, 0});
    e->MyUpdate();
    EXPECT_EQ(e->myAgentDestination, seen);
}

TEST_F(EnemyBehaviourTest, HuntersRunInjuredBelowHalfHealth) {
    struct Case {
        float health;
        float runType;
        float speed;
    } cases[] = {{51, 0, 6}, {50, 1, 3}};
    for (const Case& c : cases) {
        EnemyBehaviourAI* e = started();
        e->m_Data.Health = c.health;
        // This flag is what selects running. A patrolling enemy gets the walk and its speed of 1.5
        // instead.
        e->m_Data.m_Booleans.IsHuntPlayerStart = true;
        e->SetWalkAndRunAnimation();
        EXPECT_TRUE(animator(e).getBool("IsRun")) << c.health;
        EXPECT_FLOAT_EQ(animator(e).getFloat("RunType"), c.runType) << c.health;
        EXPECT_FLOAT_EQ(agent(e).speed(), c.speed) << c.health;
        pd::destroy(&e->gameObject());
        frame();
    }
}

TEST_F(EnemyBehaviourTest, WalkStaysSetWhenAnotherStateIsSwitchedOn) {
    EnemyBehaviourAI* e = started(GuardType::RandomGuard);
    EXPECT_TRUE(animator(e).getBool("IsWalk"));
    EXPECT_FLOAT_EQ(agent(e).speed(), 1.5f);
    // IsWalking and IsWalk are two separate animator parameters. Switching to another state clears
    // IsWalking, while IsWalk, set when the patrol began, stays on beside the new state. Anything
    // that reads IsWalk has to allow for that.
    animator(e).setBool("IsWalking", true);
    e->SetAnimatorState("IsShooting", "ShootType", 0);
    EXPECT_TRUE(animator(e).getBool("IsShooting"));
    EXPECT_TRUE(animator(e).getBool("IsWalk"));
    EXPECT_FALSE(animator(e).getBool("IsWalking"));
    EXPECT_FALSE(animator(e).getBool("IsRun"));
}

TEST_F(EnemyBehaviourTest, StartUpDependsOnTheGuardType) {
    EnemyBehaviourAI* idle = started(GuardType::Idel);
    EXPECT_FALSE(idle->m_Data.m_Booleans.moveFlag);
    EXPECT_TRUE(animator(idle).getBool("IsIdel"));
    EXPECT_TRUE(idle->isStopAttack);
    EXPECT_TRUE(agent(idle).isStopped()) << "an idle guard is held";

    EnemyBehaviourAI* patrol = started(GuardType::RandomGuard);
    EXPECT_TRUE(patrol->m_Data.m_Booleans.moveFlag);
    // Without a navigation mesh near it, a random patrol point is where it stands.
    EXPECT_EQ(patrol->myAgentDestination, kHome);
    EXPECT_EQ(manager->enemyList.size(), 2u);
    // The list keeps the order in which the enemies started.
    EXPECT_EQ(manager->enemyList[0].get(), idle);
    EXPECT_EQ(manager->enemyList[1].get(), patrol);
}

TEST_F(EnemyBehaviourTest, AnIdleOnAwakeGuardWaitsForThePlayerToComeNear) {
    EnemyBehaviourAI* e = started(GuardType::Idel, HuntPlayer::OnAwake);
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_FALSE(e->m_Data.m_Booleans.IsHuntPlayerStart);
    // 115 is inside the chase range but outside the shooting range. The first frame notices the
    // player and the second begins the hunt, hence two frames.
    placePlayer(kHome + Vector3{115, 0, 0});
    frame();
    frame();
    EXPECT_TRUE(e->m_Data.m_Booleans.IsHuntPlayerStart);
}

TEST_F(EnemyBehaviourTest, FirstFireHuntersStartOnceAnyEnemyHasFired) {
    EnemyBehaviourAI* e = started(GuardType::RandomGuard, HuntPlayer::OnFirstFire);
    frame();
    EXPECT_FALSE(e->m_Data.m_Booleans.IsHuntPlayerStart);
    // The flag is static and so shared by all enemies. It is set directly here, with no shot
    // fired, and the player remains far away, so the flag alone can start the hunt. An enemy
    // created afterwards finds it already set.
    EnemyBehaviourAI::IsFirstFire = true;
    frame();
    EXPECT_TRUE(e->m_Data.m_Booleans.IsHuntPlayerStart);
    EnemyBehaviourAI* later = enemy(kHome, GuardType::RandomGuard, HuntPlayer::OnFirstFire);
    frame();
    EXPECT_TRUE(later->m_Data.m_Booleans.IsHuntPlayerStart) << "a later enemy hunts at its first update";
}

TEST_F(EnemyBehaviourTest, ACoverSeekerInRangeHuntsBeforeItAttacks) {
    EnemyBehaviourAI* e = started(GuardType::Idel, HuntPlayer::OnGethHitOrInRange, true);
    const Vector3 seen = kHome + Vector3{50, 0, 0};
    placePlayer(seen);
    // At 50 an ordinary enemy would attack in this update. A cover seeker first has to hunt for a
    // place to shoot from, so the attack waits for the second update.
    e->MyUpdate();
    EXPECT_EQ(attacksStarted, 0);
    EXPECT_FALSE(e->m_Data.m_Booleans.isStartShooting);
    e->MyUpdate();
    // No cover in the scene: the player's spot counts as reached at once.
    EXPECT_TRUE(e->m_Data.m_Booleans.IsHuntPlayerStart);
    EXPECT_FALSE(e->IsLocationSet);
    EXPECT_EQ(e->myAgentDestination, seen);
    EXPECT_EQ(attacksStarted, 1);
}

TEST_F(EnemyBehaviourTest, FixedPointGuardsPatrolToOneOfThePoints) {
    pd::GameObject* points = pd::GameObject::create("Points");
    for (float x : {30.0f, 60.0f}) pd::GameObject::create("P", &points->transform())->transform().setPosition({x, 0, 0});
    placePlayer(kFar);
    EnemyBehaviourAI* e = enemy(kHome, GuardType::FixedPointsGuards);
    // Has to be set before the frame, because the first patrol point is picked while the enemy
    // starts.
    e->m_Data.NavMeshPositionsObject = points;
    {
        // Of two points, 0.75 picks the second: 0.75 * 2 = 1.5, rounded down to index 1, which is
        // the point at x 60.
        pd::Random::ScopedDraws draws({0.75f});
        frame();
    }
    EXPECT_EQ(e->myAgentDestination, (Vector3{60, 0, 0}));
    EXPECT_EQ(agent(e).destination(), (Vector3{60, 0, 0}));
}

TEST_F(EnemyBehaviourTest, FixedPointGuardsWithoutPointsKeepTheirDestination) {
    pd::GameObject* empty = pd::GameObject::create("Points");
    placePlayer(kFar);
    EnemyBehaviourAI* e = enemy(kHome, GuardType::FixedPointsGuards);
    e->m_Data.NavMeshPositionsObject = empty;
    frame();
    // With no children to choose from, the enemy logs an error and leaves the destination at its
    // initial zero, not at kHome where it stands.
    EXPECT_EQ(e->myAgentDestination, Vector3::zero());
    EXPECT_TRUE(std::any_of(log.lines().begin(), log.lines().end(),
                            [](const pd::LogLine& l) { return l.level == pd::LogLevel::Error; }));
}

TEST_F(EnemyBehaviourTest, AnEnemyWithoutAPlayerSaysSoOnceAndHoldsStill) {
    placePlayer(kFar);
    EnemyBehaviourAI* e = enemy(kHome, GuardType::RandomGuard, HuntPlayer::OnAwake);
    // Cleared before the first frame, so that start-up already finds no player.
    e->m_Target = nullptr;
    frame();
    frame();
    int errors = 0;
    for (const auto& l : log.lines()) errors += l.level == pd::LogLevel::Error ? 1 : 0;
    // Two frames have run, so a report made on every update would have been counted twice.
    EXPECT_EQ(errors, 1);
    EXPECT_FALSE(e->m_Data.m_Booleans.IsHuntPlayerStart);
}

}  // namespace
}  // namespace enemy_test
