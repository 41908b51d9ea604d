// Choosing a cover marker near the player, the spot behind it and the spot
// to step out to.

#include "platform/physics/collider.h"
#include "tests/enemy_ai/enemy_fixture.h"

namespace enemy_test {
namespace {

using pd::Vector3;

// Compares each axis by itself within 1e-4, since the expected spots come out of float arithmetic;
// what names the spot in a failure.
void expectNear(Vector3 actual, Vector3 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-4f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-4f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-4f) << what;
}

class CoverSearchTest : public EnemyTest {
protected:
    // A cover seeker that has started, with the player at (0, 0, 10).
    EnemyBehaviourAI* seeker(Vector3 at = {0, 0, -20}, float shotRange = 100) {
        // From the default enemy position at z = -20 the player is on the far side of a marker at
        // the origin, so the hidden side is towards negative z. The range is set before the frame
        // in which the enemy starts.
        placePlayer({0, 0, 10});
        EnemyBehaviourAI* e = enemy(at, GuardType::Idel, HuntPlayer::OnGethHitOrInRange, true);
        e->m_Data.m_SetValues.shotRange = shotRange;
        frame();
        return e;
    }
};

TEST_F(CoverSearchTest, TheSpotBehindAPlainBoxFacesAwayFromThePlayer) {
    pd::BoxCollider* crate = marker("Crate", {0, 0, 0});
    EnemyBehaviourAI* e = seeker();
    bool found = false;
    const Vector3 spot = e->FindHidePlace(found);
    EXPECT_TRUE(found);
    // The player is at z = 10 and the spot at z = -2, which puts the crate between them.
    expectNear(spot, {0, -1, -2}, "hide spot (the first probe misses the box)");
    // Measured from the hide spot, this is 3.8 to the side and 2.8 further from the player, at the
    // same height.
    expectNear(e->ShootPosition, {-3.8f, -1, -4.8f}, "shoot position beside the far side");
    EXPECT_EQ(e->lasthideplace.get(), crate);
    EXPECT_TRUE(script(crate)->IsOccupied);
}

TEST_F(CoverSearchTest, TheNearestFreeMarkerIsChosenAndTiesKeepTheFirstListed) {
    struct Case {
        const char* what;
        Vector3 enemyAt;
        bool firstOccupied;
        // The player is equally far from both markers, so the enemy's distance decides. At x = 4
        // the right marker is 1 away sideways and the left 9; at x = -4 the left would win but is
        // occupied.
        int expected;
    } cases[] = {
        {"equal distance", {0, 0, -20}, false, 0},
        {"nearer second", {4, 0, -20}, false, 1},
        {"first occupied", {-4, 0, -20}, true, 1},
    };
    for (const Case& c : cases) {
        pd::BoxCollider* markers[] = {marker("Left", {-5, 0, 0}), marker("Right", {5, 0, 0})};
        script(markers[0])->IsOccupied = c.firstOccupied;
        EnemyBehaviourAI* e = seeker(c.enemyAt);
        bool found = false;
        e->FindHidePlace(found);
        EXPECT_EQ(e->lasthideplace.get(), markers[c.expected]) << c.what;
        EXPECT_TRUE(e->Dis.empty()) << c.what;
        // Each case builds its own markers and enemy; left in place, the old ones would compete in
        // the next search.
        for (pd::BoxCollider* m : markers) pd::destroy(&m->gameObject());
        pd::destroy(&e->gameObject());
        frame();
    }
}

TEST_F(CoverSearchTest, MarkersBeyondShootingRangeOfThePlayerAreNeverConsidered) {
    marker("FarCrate", {0, 0, 60});
    // The marker is only 2 from the enemy but 50 from the player, beyond the range of 20, so it is
    // the distance to the player that rules it out.
    EnemyBehaviourAI* e = seeker({0, 0, 58}, 20);
    // Starts as true to prove that a failed search writes false. Callers need the flag, because
    // the zero vector is also a possible position.
    bool found = true;
    EXPECT_EQ(e->FindHidePlace(found), Vector3::zero());
    EXPECT_FALSE(found);
    EXPECT_FALSE(e->lasthideplace);
}

TEST_F(CoverSearchTest, TheLastMarkerIsReleasedAndExcludedFromTheNextSearch) {
    pd::BoxCollider* crate = marker("Crate", {0, 0, 0});
    EnemyBehaviourAI* e = seeker();
    bool found = false;
    e->FindHidePlace(found);
    ASSERT_TRUE(found);
    // The only marker is the one used last, so the second search finds nothing. It still gives up
    // its claim on the crate, while lasthideplace keeps pointing to it.
    EXPECT_EQ(e->FindHidePlace(found), Vector3::zero());
    EXPECT_FALSE(found);
    EXPECT_FALSE(script(crate)->IsOccupied);
    EXPECT_EQ(e->lasthideplace.get(), crate);

    // A hunt without a spot goes for the player and counts as arrived.
    e->m_Data.m_Booleans.startChase = true;
    // The crate is still the last marker and stays excluded, so this hunt finds no spot either and
    // falls back to the player's position.
    e->m_Data.m_Booleans.IsHuntPlayerStart = false;
    e->SetDestinationforGuard();
    EXPECT_FALSE(e->IsLocationSet);
    EXPECT_EQ(e->myAgentDestination, (Vector3{0, 0, 10}));
    EXPECT_TRUE(e->m_Data.m_Booleans.IsReachedToLocation);
}

TEST_F(CoverSearchTest, AProbeThatMeetsAnotherMarkerFirstFails) {
    pd::BoxCollider* crate = marker("Crate", {0, 0, 0});
    // The board spans z = -1.6 to -1.4, between the spot at z = -2 and the crate, so a probe from
    // there meets it first. Being occupied, it cannot be chosen itself but still blocks.
    pd::BoxCollider* board = marker("Board", {0, 0, -1.5f}, {4, 4, 0.2f});
    script(board)->IsOccupied = true;
    EnemyBehaviourAI* e = seeker();
    bool found = true;
    EXPECT_EQ(e->FindHidePlace(found), Vector3::zero());
    EXPECT_FALSE(found);
    // The crate is remembered although the probes failed, so the next search will skip it, but it
    // is not claimed.
    EXPECT_EQ(e->lasthideplace.get(), crate);
    EXPECT_FALSE(script(crate)->IsOccupied);
    expectNear(e->ShootPosition, {-3.8f, -1, -4.8f}, "written although the probes failed");
}

TEST_F(CoverSearchTest, AMarkerWithoutItsScriptIsReportedAndSkipped) {
    marker("Bare", {0, 0, 0}, {2, 2, 2}, false);
    // The bare marker is 20 from the enemy and this one about 36, so the crate wins only because
    // the nearer one is skipped.
    pd::BoxCollider* crate = marker("Crate", {30, 0, 0});
    EnemyBehaviourAI* e = seeker();
    bool found = false;
    e->FindHidePlace(found);
    EXPECT_EQ(e->lasthideplace.get(), crate);
    EXPECT_TRUE(log.contains("EnemyBehaviourAI: cover 'Bare' has no HideLocationScript"));
}

TEST_F(CoverSearchTest, AMarkerWithSeveralCollidersIsRememberedByItsFirstBoxCollider) {
    pd::GameObject* g = pd::GameObject::create("Bunker");
    g->setLayer(kCoverLayer);
    // The sphere is added first, so taking simply the first collider of the object would give the
    // wrong one.
    g->addComponent<pd::SphereCollider>()->setRadius(1.5f);
    auto* first = g->addComponent<pd::BoxCollider>();
    first->setSize({2, 2, 2});
    g->addComponent<pd::BoxCollider>()->setSize({3, 1, 3});
    g->addComponent<HideLocationScript>();
    EnemyBehaviourAI* e = seeker();
    bool found = false;
    e->FindHidePlace(found);
    EXPECT_EQ(e->lasthideplace.get(), first);
    EXPECT_FALSE(log.contains("EnemyBehaviourAI: cover 'Bunker' has no HideLocationScript"));
}

TEST_F(CoverSearchTest, LeavingTheSitTriggerStandsTheEnemyUpOnlyForFlesh) {
    EnemyBehaviourAI* e = seeker();
    auto* sit = pd::GameObject::create("Sit")->addComponent<HideableSitAI>();
    sit->EnemyAnimator = &animator(e);
    // The order matters: leaving with an untagged part must keep InTrigger true, and the Flesh
    // part then clears it, after which nothing here sets it again.
    for (const char* tag : {"Untagged", "Flesh"}) {
        pd::GameObject* part = pd::GameObject::create("Arm");
        part->setTag(tag);
        sit->onTriggerExit(*part->addComponent<pd::SphereCollider>());
        EXPECT_EQ(animator(e).getBool("InTrigger"), std::string(tag) != "Flesh") << tag;
    }
}

}  // namespace
}  // namespace enemy_test
