/*
 * Puts single soldiers on a flat floor with a marked player and checks when they see, shoot, move,
 * stand down and die. The fixture's player records each hit, and that record is the main evidence
 * of shooting; state() and target() tell what the soldier has decided. Walls are added before the
 * nav mesh is built so that it takes them in. Deaths are followed through the soldier's own onDie
 * event and the global KitHooks::npcDied. The last test builds a squad from scene text instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/scene/scene_loader.h"
#include "tactical_fixture.h"

namespace pd::tactical_test {
namespace {

// Counts the persistent calls of a death event.
class TacticalDeathTally : public Component {
public:
    int count = 0;
    void add() { ++count; }
    // Publishes add under the name Count, which the onDie entry in the scene text below refers to.
    static void describe(TypeBuilder<TacticalDeathTally>& t) { t.op("Count", &TacticalDeathTally::add); }
};

// Registers the type during static initialisation, before a test can load a scene that names it.
// The reference itself is never read.
[[maybe_unused]] const TypeInfo& tallyType =
    TypeRegistry::add(makeComponentType<TacticalDeathTally>("TacticalDeathTally"));

// False for NaN as well as for infinity.
bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A soldier 10 m from the middle of the floor, facing +Z.
struct SightCase {
    // Also becomes the test's name, so it must be unique and free of spaces.
    std::string name;
    Vector3 player;
    bool wall;  // across the line at z = -4
    bool markerEnabled;
    bool shot;
    friend std::ostream& operator<<(std::ostream& o, const SightCase& c) { return o << c.name; }
};

class Sight : public TacticalTest, public ::testing::WithParamInterface<SightCase> {};

TEST_P(Sight, ShootsOnlyAMarkedPlayerItCanSee) {
    const SightCase& c = GetParam();
    if (c.wall) addWall({0, 0, -4}, {8, 0, 0.5f});
    buildNav();
    TargetMarker* marker = addPlayer(c.player);
    marker->setEnabled(c.markerEnabled);
    SquadSoldier* soldier = addSoldier("Soldier", {0, 0, -10});
    // After half a second to react, 2.5 s of fire at two shots a second give about five hits;
    // asking for four leaves some slack.
    runFor(3);

    // A soldier that must not shoot must not have left Idle either.
    if (!c.shot) {
        EXPECT_TRUE(player().hits.empty());
        EXPECT_EQ(soldier->state(), SquadState::Idle);
        return;
    }
    EXPECT_EQ(soldier->state(), SquadState::Shoot);
    EXPECT_EQ(soldier->target(), marker);
    // Half a second to react, then two a second.
    EXPECT_GE(player().hits.size(), 4u);
    for (const FixturePlayer::Hit& hit : player().hits) {
        EXPECT_EQ(hit.amount, soldier->damage);
        EXPECT_EQ(hit.attacker, &soldier->transform());
        EXPECT_FALSE(hit.melee);
    }
}

// Each refused case differs from InTheOpen in one respect. BehindItsBack keeps the same 15 m
// distance and changes only the direction, while BeyondSightRange is straight ahead at 36 m.
INSTANTIATE_TEST_SUITE_P(
    Squad, Sight,
    ::testing::Values(SightCase{"InTheOpen", {0, 0, 5}, false, true, true},
                      SightCase{"BehindAWall", {0, 0, 5}, true, true, false},
                      SightCase{"MarkerDisabled", {0, 0, 5}, false, false, false},
                      SightCase{"BehindItsBack", {0, 0, -25}, false, true, false},
                      SightCase{"BeyondSightRange", {0, 0, 26}, false, true, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(TacticalTest, ClosesToFiringRangeBeforeShooting) {
    buildNav();
    addPlayer({0, 0, 12});
    SquadSoldier* soldier = addSoldier("Soldier", {0, 0, -20});
    // The two start 32 m apart, so it has to walk about 12 m before it may fire.
    soldier->fireRange = 20;
    float distanceAtFirstHit = -1;
    // The per-frame step runs before the end check, so the distance is taken in the very frame of
    // the first hit, and only once.
    const bool hit = runUntil(15, [&] { return !player().hits.empty(); }, [&] {
        if (player().hits.empty()) return;
        distanceAtFirstHit = Vector3::Distance(soldier->eyePosition(), Vector3{0, 1.2f, 12});
    });
    ASSERT_TRUE(hit);
    EXPECT_LE(distanceAtFirstHit, 20.0f);
    EXPECT_GT(distanceAtFirstHit, 10.0f) << "stops well short of the player";
}

TEST_F(TacticalTest, SideStepsWhileItKeepsFiring) {
    // The wall's near face is at x = 1.5. With a body radius of 0.4 m that leaves 1.1 m, too
    // little for a step of 2 m.
    addWall({2, 0, -10}, {1, 0, 6});  // no room on its right: every step goes left
    buildNav();
    addPlayer({0, 0, 5});
    SquadSoldier* soldier = addSoldier("Soldier", {0, 0, -10});
    soldier->strafeDistance = 2;
    soldier->strafeInterval = 1;
    // Both start at the soldier's own x of 0, so they hold how far it strayed to each side.
    float leftmost = 0, rightmost = 0;
    runFor(4, [&] {
        leftmost = std::min(leftmost, soldier->transform().position().x);
        rightmost = std::max(rightmost, soldier->transform().position().x);
    });
    EXPECT_LT(leftmost, -1.5f);
    EXPECT_LT(rightmost, 0.5f) << "never steps towards the wall";
    EXPECT_EQ(soldier->state(), SquadState::Shoot);
    EXPECT_GE(player().hits.size(), 6u);
}

TEST_F(TacticalTest, StandsDownWhenTheMarkerIsSwitchedOff) {
    buildNav();
    TargetMarker* marker = addPlayer({0, 0, 5});
    SquadSoldier* soldier = addSoldier("Soldier", {0, 0, -10});
    // Waits for a first hit, so the marker goes off in the middle of a fight.
    ASSERT_TRUE(runUntil(3, [&] { return !player().hits.empty(); }));
    marker->setEnabled(false);
    // Allows half a second for the soldier to notice; after that the count must stand still for 2
    // s, time enough for about four shots.
    runFor(0.5);
    const std::size_t hits = player().hits.size();
    runFor(2);
    EXPECT_EQ(player().hits.size(), hits);
    EXPECT_EQ(soldier->state(), SquadState::Idle);
}

TEST_F(TacticalTest, BeingHurtTurnsItOnTheShooter) {
    buildNav();
    TargetMarker* marker = addPlayer({0, 0, -20});
    SquadSoldier* soldier = addSoldier("Soldier", {0, 0, -10});
    runFor(1);
    ASSERT_EQ(soldier->state(), SquadState::Idle) << "the player is behind it";

    // The attacker is passed as a Transform, and the soldier finds the marker from it within the
    // call: the target is checked before another frame runs.
    soldier->takeDamage(10, &marker->transform());
    EXPECT_EQ(soldier->health, 90.0f);
    EXPECT_EQ(soldier->target(), marker);
    EXPECT_TRUE(runUntil(3, [&] { return !player().hits.empty(); }));
}

TEST_F(TacticalTest, DeathReachesTheKillCounterOnceAndTheBodyGoes) {
    buildNav();
    std::vector<GameObject*> counted;
    // The hook is global and refers to a local of this test; the fixture's destructor resets it
    // before the world is destroyed.
    KitHooks::npcDied = [&](GameObject& enemy) { counted.push_back(&enemy); };
    SquadSoldier* soldier = addSoldier("Soldier", {0, 0, 0});
    int died = 0;
    soldier->onDie.addListener([&] { ++died; });
    runFor(0.2);

    // Health starts at 100, so the first 60 leaves 40 and the second kills. The third hit and
    // kill() then meet a dead soldier and must not count again.
    soldier->takeDamage(60, nullptr);
    EXPECT_FALSE(soldier->isDead());
    EXPECT_TRUE(counted.empty());
    soldier->takeDamage(60, nullptr);
    ASSERT_TRUE(soldier->isDead());
    soldier->takeDamage(60, nullptr);
    soldier->kill();
    // Checked without running a frame: both notices go out inside the call that kills.
    EXPECT_EQ(counted, std::vector<GameObject*>{&soldier->gameObject()});
    EXPECT_EQ(died, 1);

    auto* agent = soldier->getComponent<NavMeshAgent>();
    EXPECT_FALSE(agent->isActiveAndEnabled());
    EXPECT_FALSE(soldier->getComponent<CapsuleCollider>()->enabled()) << "shots pass over the body";
    const Vector3 at = soldier->transform().position();
    runFor(1);
    // A dot product below 0.1 means the body has tipped by more than 84 degrees. Its position
    // stays put, so it turns about the point at its feet.
    EXPECT_LT(Vector3::Dot(soldier->transform().up(), Vector3::up()), 0.1f) << "lies on the floor";
    EXPECT_LT(Vector3::Distance(soldier->transform().position(), at), 1e-4f);

    // A Ref turns false once its object is destroyed, where a plain pointer would dangle. The
    // soldier's corpseTime is read before the frames run, while it still exists.
    Ref<GameObject> body(&soldier->gameObject());
    runFor(soldier->corpseTime + 0.5);
    EXPECT_FALSE(body);
    EXPECT_EQ(counted.size(), 1u);
}

TEST_F(TacticalTest, PracticallyStopsAtTimeScaleOneTenMillionth) {
    buildNav();
    int counted = 0;
    KitHooks::npcDied = [&](GameObject&) { ++counted; };
    addPlayer({0, 0, 5});
    // Faces 45 degrees away from the player, so it has a turn to make while time steps are almost
    // zero.
    SquadSoldier* shooter = addSoldier("Shooter", {0, 0, -10}, {1, 0, 1});
    SquadSoldier* victim = addSoldier("Victim", {5, 0, -10});
    // Three seconds of frames now amount to 3e-7 s of game time, far less than the reaction time.
    Time::setTimeScale(1e-7f);
    runFor(3);
    EXPECT_TRUE(player().hits.empty());
    EXPECT_TRUE(finite(shooter->transform().position()));
    EXPECT_TRUE(finite(shooter->transform().forward()));

    // The death is counted at once, without waiting for game time; only the removal of the body
    // waits.
    victim->kill();
    Ref<GameObject> body(&victim->gameObject());
    runFor(10);
    EXPECT_EQ(counted, 1);
    EXPECT_TRUE(body) << "the corpse timer runs on game time";
    EXPECT_TRUE(finite(victim->transform().up()));

    Time::setTimeScale(1);
    // Firing at normal speed shows that the tiny steps left the soldier's state usable.
    EXPECT_TRUE(runUntil(3, [&] { return !player().hits.empty(); }));
}

TEST_F(TacticalTest, SceneFileDescribesTheSquadAndItsDeathEvent) {
    int counted = 0;
    KitHooks::npcDied = [&](GameObject&) { ++counted; };
    SceneLibrary library(PD_TEST_DIR);
    std::vector<std::string> errors;
    const bool loaded = library.loadText(world.activeScene(), R"({"objects": [
        {"name": "Player", "components": [{"type": "TargetMarker", "enabled": false,
            "fields": {"bodies": ["Player/Soldier", "Player/Diver"], "aimOffset": [0, 1.4, 0]}}],
         "children": [{"name": "Soldier"}, {"name": "Diver"}]},
        {"name": "Tally", "components": [{"type": "TacticalDeathTally"}]},
        {"name": "Captain", "layer": 13, "components": [{"type": "SquadCaptain", "fields": {
            "health": 50, "damage": 6, "formationSpacing": 3, "squadMembers": ["Rifleman", "Gunner"],
            "onDie": [{"target": "Tally", "component": "TacticalDeathTally", "op": "Count"}]}}]},
        {"name": "Rifleman", "components": [{"type": "SquadSoldier", "fields": {"sightRange": 20}}]},
        {"name": "Gunner", "components": [{"type": "SquadSoldier"}]}
    ]})", "data/scenes/Squad.json", errors);
    ASSERT_TRUE(loaded) << errors.front();

    auto* marker = world.findByPath("Player")->getComponent<TargetMarker>();
    // A component that is loaded disabled still gets its fields, as the next checks show.
    EXPECT_FALSE(marker->enabled());
    ASSERT_EQ(marker->bodies.size(), 2u);
    EXPECT_EQ(marker->bodies[1].get(), world.findByPath("Player/Diver"));
    EXPECT_EQ(marker->aimOffset, (Vector3{0, 1.4f, 0}));
    auto* captain = world.findByPath("Captain")->getComponent<SquadCaptain>();
    EXPECT_EQ(captain->health, 50.0f);
    EXPECT_EQ(captain->damage, 6.0f);
    EXPECT_EQ(captain->formationSpacing, 3.0f);
    // The captain is listed before Rifleman and Gunner, so names must also resolve to objects
    // further down the text.
    ASSERT_EQ(captain->squadMembers().size(), 2u);
    EXPECT_EQ(captain->squadMembers()[0]->sightRange, 20.0f);
    world.frame(kFrame);

    // Damage of 50 uses up his health of 50 exactly. The kill() after it must not add a second
    // death, neither to the event wired in the scene nor to the hook.
    captain->takeDamage(50, nullptr);
    captain->kill();
    EXPECT_EQ(world.findByPath("Tally")->getComponent<TacticalDeathTally>()->count, 1);
    EXPECT_EQ(counted, 1);
}

}  // namespace
}  // namespace pd::tactical_test
