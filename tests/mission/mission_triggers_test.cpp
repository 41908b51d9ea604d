// The small components that script a level: volumes that wake enemies,
// complete the mission or reveal something, the escort that stops and goes
// with the enemies it meets, checkpoint chains and their arrow, the handler
// that brings out an object's children, and the squad hand-over.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission/ai_alert.h"
#include "mission/animation_event_handler.h"
#include "mission/checkpoint.h"
#include "mission/enabletrigger.h"
#include "mission/maptrigger.h"
#include "mission/squad_member_setter.h"
#include "mission/time_script.h"
#include "mission_fixture.h"
#include "platform/anim/legacy_animation.h"
#include "platform/core/random.h"
#include "platform/core/transform.h"
#include "platform/kit/npc_soldier.h"
#include "platform/look/look_at_target.h"
#include "platform/paths/waypoint_follower.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/tactical/squad_captain.h"

namespace mission_test {
namespace {

using pd::GameObject;
using pd::Vector3;

// Base for the escort and checkpoint-chain fixtures as well as the plain trigger tests. Level 2 is
// running before a test body starts, and what the helpers make hangs under that level's root
// unless a parent is given, so it goes away with the level when the mission ends. Contacts are
// produced by placing a walker inside a volume and letting game time pass, not by calling the
// components' trigger methods.
class Triggers : public MissionTest {
protected:
    void SetUp() override {
        startLevel(2);
        levelRoot = find("Levels/Level2");
    }

    // Parents first and places afterwards. The default parent is the level root, so this can be
    // called only once SetUp has found it.
    GameObject* object(const std::string& name, Vector3 at = {}, GameObject* parent = nullptr) {
        GameObject* g = GameObject::create(name, &(parent ? parent : levelRoot)->transform());
        g->transform().setPosition(at);
        return g;
    }
    // A trigger box, 2 m a side, standing on the ground at `at`.
    GameObject* volume(const std::string& name, Vector3 at, GameObject* parent = nullptr) {
        GameObject* g = object(name, at, parent);
        auto* box = g->addComponent<pd::BoxCollider>();
        box->setSize({2, 2, 2});
        // The centre is raised by half the height, so the box spans 0 to 2 m in height and 1 m to
        // each side of `at`. A walker parked at x = -6 is well outside a volume at the origin.
        box->setCenter({0, 1, 0});
        box->setIsTrigger(true);
        return g;
    }
    // Something with a kinematic body that code walks around, tagged as asked.
    GameObject* walker(const std::string& name, const std::string& tag, Vector3 at) {
        GameObject* g = object(name, at);
        g->setTag(tag);
        // Kinematic, so physics does not push it or let it fall: it stays exactly where a test
        // puts it.
        g->addComponent<pd::Rigidbody>()->setIsKinematic(true);
        auto* capsule = g->addComponent<pd::CapsuleCollider>();
        capsule->setCenter({0, 0.9f, 0});
        return g;
    }
    // A jump, not a walk: nothing between the old and the new place is touched, so a test can go
    // from x = 0 to x = 20 without meeting a checkpoint at 10. The 0.1 s afterwards gives the
    // fixed step time to report what was entered or left.
    void moveTo(GameObject* g, Vector3 at) {
        g->transform().setPosition(at);
        run(0.1);
    }
    pd::NpcSoldier* sleeper(const std::string& name, Vector3 at) {
        GameObject* g = object(name, at);
        // Switched off before the soldier is added, so the component arrives on an inactive object
        // and the soldier is out of play until something wakes it.
        g->setActive(false);
        auto* npc = g->addComponent<pd::NpcSoldier>();
        // With a sight of 0.1 m a woken soldier does not notice the walkers, who stand metres
        // away, and start a fight that would disturb the test.
        npc->sightRange = 0.1f;
        return npc;
    }
    bool live(const pd::Ref<GameObject>& g) const { return g && g->activeInHierarchy(); }

    GameObject* levelRoot = nullptr;
};

TEST_F(Triggers, AnAlertVolumeWakesItsEnemiesOnceAndGoesAway) {
    pd::NpcSoldier* a = sleeper("A", {20, 0, 0});
    pd::NpcSoldier* b = sleeper("B", {25, 0, 0});
    GameObject* zone = volume("Zone", {0, 0, 0});
    auto* alert = zone->addComponent<AIAlert>();
    // The empty entry sits between the two soldiers on purpose: B can only wake if the loop goes
    // on past it.
    alert->alertedEnemies = {a, nullptr, b};
    // A Ref rather than the raw pointer, because the volume is destroyed during the test; the Ref
    // then reads as false, while the pointer would dangle.
    pd::Ref<GameObject> zoneRef = zone;

    GameObject* stranger = walker("Stranger", "Untagged", {-6, 0, 0});
    moveTo(stranger, {0, 0, 0});
    EXPECT_FALSE(a->gameObject().activeSelf()) << "only the player sets it off";
    moveTo(stranger, {-6, 0, 0});

    GameObject* player = walker("Walker", "Player", {-6, 0, 0});
    moveTo(player, {0, 0, 0});
    EXPECT_TRUE(a->gameObject().activeSelf());
    EXPECT_TRUE(b->gameObject().activeSelf()) << "an empty entry is passed over";
    EXPECT_FALSE(zoneRef) << "the volume is gone after its first contact";

    // A is put back to sleep by hand, since a second waking could not be seen on a soldier who is
    // already up.
    a->gameObject().setActive(false);
    moveTo(player, {-6, 0, 0});
    moveTo(player, {0, 0, 0});
    EXPECT_FALSE(a->gameObject().activeSelf()) << "a second entry wakes nobody";
    EXPECT_EQ(errorCount(), 0);
}

// Calls the escort methods of AIAlert directly with an enemy index, so the component needs no
// volume here. The companion is walking along its waypoints from the start; two ambushers sleep
// off its path, each with a countdown of its own. The same index picks the enemy to wake, the
// countdown to stop and the entry clockOf reads.
class Escort : public Triggers {
protected:
    void SetUp() override {
        Triggers::SetUp();
        companion = object("Companion");
        anim = companion->addComponent<pd::LegacyAnimation>();
        for (const char* clip : {"WalkWithBag", "Crouch", "IdleBag"}) {
            pd::LegacyClip c;
            c.name = clip;
            c.length = 1.0f;
            // Looping, so a one-second clip still counts as playing however long a test lets the
            // companion stand or walk.
            c.wrapMode = pd::WrapMode::Loop;
            anim->clips.push_back(c);
        }
        anim->play("WalkWithBag");
        follower = companion->addComponent<pd::WaypointFollower>();
        // The first waypoint is 50 m ahead along z, so the companion is still on its way in these
        // short tests, and progress can be read from z alone.
        follower->waypoints = {object("P0", {0, 0, 50}), object("P1", {0, 0, 100})};
        notice = object("Notice");
        notice->setActive(false);
        noticeText = object("Text", {}, notice)->addComponent<pd::Text>();
        escort = object("Escort")->addComponent<AIAlert>();
        escort->CampanionOnWP = companion;
        escort->NotifierImageObj = notice;
        for (int i = 0; i < 2; ++i) {
            pd::NpcSoldier* e = sleeper("Ambusher" + std::to_string(i), {30.0f + i, 0, 30});
            auto* clock = e->gameObject().addComponent<TimeScript>();
            // The clock sits on a sleeping object and does not count. The 0.1 s run at the end of
            // SetUp and any time before the alert leave it at 30.
            clock->TimerVal = 30;
            escort->alertedEnemies.emplace_back(e);
        }
        run(0.1);
    }
    TimeScript* clockOf(int i) const { return escort->alertedEnemies[static_cast<std::size_t>(i)]->getComponent<TimeScript>(); }

    GameObject* companion = nullptr;
    pd::LegacyAnimation* anim = nullptr;
    pd::WaypointFollower* follower = nullptr;
    GameObject* notice = nullptr;
    pd::Text* noticeText = nullptr;
    AIAlert* escort = nullptr;
};

TEST_F(Escort, AtAWaypointTheCompanionWaitsInCoverWhileItsEnemyComesOut) {
    struct Case {
        float draw;
        int rand;
        const char* pose;
    };
    for (const Case& c : {Case{0.7f, 1, "Crouch"}, Case{0.2f, 0, "IdleBag"}}) {
        // The first case leaves the companion paused and crouching; both are undone here so that
        // the second case starts from a walk too.
        follower->resume();
        anim->play("WalkWithBag");
        {
            // Fixes the random number that chooses the pose: 0.7 gives the crouch and 0.2 the
            // standing idle. The inner block ends the override right after the call, so later
            // draws are not affected.
            pd::Random::ScopedDraws draws({c.draw});
            escort->AlertEnemiesOnWayPoints(c.rand);
        }
        EXPECT_EQ(escort->Rand, c.rand);
        EXPECT_TRUE(escort->alertedEnemies[static_cast<std::size_t>(c.rand)]->gameObject().activeSelf());
        EXPECT_TRUE(follower->isPaused());
        // Half a second is long enough for the pose to blend in to full weight, and short enough
        // that the woken enemy's clock has not made its first one-second tick and still reads 30.
        run(0.5);
        EXPECT_TRUE(anim->isPlaying(c.pose)) << c.pose;
        EXPECT_EQ(anim->weight(c.pose), 1.0f) << c.pose;
        EXPECT_EQ(noticeText->text(), "Clear My Way!Give Cover");
        EXPECT_EQ(clockOf(c.rand)->TimerVal, 30.0f) << "its countdown starts when it comes out";
    }
}

TEST_F(Escort, WhenItsEnemyIsDealtWithTheCountdownFreezesAndTheCompanionWalksOn) {
    escort->AlertEnemiesOnWayPoints(0);
    const Vector3 waited = companion->transform().position();
    // The clock drops by one a second: three ticks take it from 30 to 27, while the paused
    // companion keeps its exact position.
    run(3.0);
    EXPECT_EQ(companion->transform().position(), waited);
    EXPECT_EQ(clockOf(0)->TimerVal, 27.0f);

    escort->AlertCampanion(0);
    EXPECT_TRUE(clockOf(0)->Stop);
    EXPECT_FALSE(follower->isPaused());
    EXPECT_EQ(noticeText->text(), "Nice Shot!Way Cleared.");
    run(0.5);
    EXPECT_TRUE(anim->isPlaying("WalkWithBag"));
    EXPECT_GT(companion->transform().position().z, waited.z + 0.5f);
    // Five more seconds would bring a running clock down to 22. Staying at 27 shows that Stop
    // holds it, although the enemy object is still active.
    run(5.0);
    EXPECT_EQ(clockOf(0)->TimerVal, 27.0f);
    EXPECT_FALSE(active("Canvas/Fail"));
}

TEST_F(Escort, TheNoticeShowsJustAfterTheCallForThreeSeconds) {
    escort->AlertEnemiesOnWayPoints(0);
    // The panel is still off when the call returns and comes on shortly after. The checks then
    // fall 0.05, 2.95 and 3.1 s after the call, close on both sides of the three-second end.
    EXPECT_FALSE(notice->activeSelf());
    run(0.05);
    EXPECT_TRUE(notice->activeSelf());
    run(2.9);
    EXPECT_TRUE(notice->activeSelf());
    run(0.15);
    EXPECT_FALSE(notice->activeSelf());
}

// As written, the first notice's routine hides the panel while the second
// is still up; each notice now keeps the panel for its own three seconds.
TEST_F(Escort, ASecondNoticeSoonAfterTheFirstStaysUpForItsWholeTime) {
    escort->AlertEnemiesOnWayPoints(0);
    run(2.0);
    escort->AlertCampanion(0);
    // Now 3.5 s after the first notice and 1.5 s after the second. The first one's time ran out at
    // about 3 s, the second's lasts until about 5 s, and the last run ends at 5.1 s.
    run(1.5);
    EXPECT_TRUE(notice->activeSelf()) << "the first notice's time is over, the second's is not";
    EXPECT_EQ(noticeText->text(), "Nice Shot!Way Cleared.");
    run(1.6);
    EXPECT_FALSE(notice->activeSelf());
}

TEST_F(Escort, BadIndicesAndAMissingCountdownAreErrorLinesAndTheStepIsSkipped) {
    const Vector3 before = companion->transform().position();
    // Two entries make 0 and 1 the valid indices, so this tries one past the end and then a
    // negative one. Each call logs one line and leaves the companion walking.
    escort->AlertEnemiesOnWayPoints(2);
    escort->AlertEnemiesOnWayPoints(-1);
    ASSERT_EQ(errorCount(), 2);
    EXPECT_NE(errors()[0].find("AlertEnemiesOnWayPoints(2) is outside alertedEnemies (2 entries)"), std::string::npos)
        << errors()[0];
    EXPECT_FALSE(follower->isPaused()) << "with no enemy to clear, the companion walks on";
    run(0.5);
    EXPECT_GT(companion->transform().position().z, before.z);

    // A valid alert comes first so that the companion is really paused. The bad index in the next
    // call then shows that the release does not depend on finding the enemy.
    escort->AlertEnemiesOnWayPoints(0);
    escort->AlertCampanion(5);
    EXPECT_EQ(errorCount(), 3);
    EXPECT_FALSE(follower->isPaused()) << "released all the same";

    escort->alertedEnemies[1]->getComponent<TimeScript>()->setEnabled(false);
    // Destroyed at once rather than at the end of the frame, so the calls right below already find
    // the enemy without its clock.
    pd::World::current().destroyImmediate(escort->alertedEnemies[1]->getComponent<TimeScript>());
    escort->AlertEnemiesOnWayPoints(1);
    escort->AlertCampanion(1);
    // Only one line is added by the two calls: waking an enemy without a clock is no error,
    // stopping the missing clock is.
    ASSERT_EQ(errorCount(), 4);
    EXPECT_NE(errors()[3].find("has no TimeScript to stop"), std::string::npos) << errors()[3];
    EXPECT_FALSE(follower->isPaused());
}

TEST_F(Triggers, TheMapVolumeCompletesTheMissionATenthOfASecondAfterThePlayerArrives) {
    // Switched on by hand so that its going off can be seen; the stranger's visit must leave it
    // on.
    find("Canvas/Gp4")->setActive(true);
    volume("Exit", {0, 0, 0})->addComponent<maptrigger>();
    GameObject* stranger = walker("Stranger", "Untagged", {-6, 0, 0});
    moveTo(stranger, {0, 0, 0});
    run(0.5);
    EXPECT_FALSE(active("Canvas/Complete"));
    EXPECT_TRUE(active("Canvas/Gp4"));

    GameObject* player = walker("Walker", "Player", {-6, 0, 0});
    // Placed directly instead of through moveTo, whose 0.1 s run would use up the very delay being
    // measured. The loop below goes frame by frame and stops as soon as the contact has been
    // handled.
    player->transform().setPosition({0, 0, 0});
    // Contacts come in the fixed step; the completion 0.1 s of game time later.
    for (int i = 0; i < 3 && active("Canvas/Gp4"); ++i) frame();
    EXPECT_FALSE(active("Canvas/Gp4")) << "the dive controls go at once";
    EXPECT_FALSE(active("Canvas/Complete"));
    run(0.12);
    EXPECT_TRUE(active("Canvas/Complete"));
    EXPECT_EQ(pd::Time::timeScale(), 1.0f);
    EXPECT_EQ(eventCount("User_Completed_Level_2"), 1);
}

// The player leaves and comes back after the mission is complete. One completion event and no
// failure screen show that the second entry is ignored; the 0.2 s runs are longer than the 0.1 s
// delay, so a late second completion would be caught.
TEST_F(Triggers, AMapVolumeEnteredAgainDecidesNothingNew) {
    // Outside the level, which the completion takes away: the volume and the walker stay.
    GameObject* outside = GameObject::create("Outside");
    volume("Exit", {0, 0, 0}, outside)->addComponent<maptrigger>();
    GameObject* player = walker("Walker", "Player", {-6, 0, 0});
    // walker puts it under the level root, so it has to be moved out before the completion
    // switches the level off.
    player->transform().setParent(&outside->transform());
    moveTo(player, {0, 0, 0});
    run(0.2);
    ASSERT_TRUE(active("Canvas/Complete"));
    moveTo(player, {-6, 0, 0});
    moveTo(player, {0, 0, 0});
    run(0.2);
    EXPECT_EQ(eventCount("User_Completed_Level_2"), 1);
    EXPECT_FALSE(active("Canvas/Fail"));
}

// Reacts to the Player tag like the alert volume, but stays in the level after its contact instead
// of being destroyed.
TEST_F(Triggers, TheRevealVolumeShowsItsObjectToThePlayerOnly) {
    GameObject* map = object("Map");
    map->setActive(false);
    auto* reveal = volume("MapCase", {0, 0, 0})->addComponent<enabletrigger>();
    reveal->map = map;
    GameObject* stranger = walker("Stranger", "Untagged", {-6, 0, 0});
    moveTo(stranger, {0, 0, 0});
    EXPECT_FALSE(map->activeSelf());
    GameObject* player = walker("Walker", "Player", {-6, 0, 0});
    moveTo(player, {0, 0, 0});
    EXPECT_TRUE(map->activeSelf());
    EXPECT_TRUE(reveal->gameObject().activeSelf()) << "it stays";
}

// A chain of `count` checkpoints with its arrow and controller, built by each test through build,
// since the length differs from test to test.
class Chain : public Triggers {
protected:
    // The holder is inactive while the list and the arrow are filled in, so the controller starts
    // up only when both are complete. Waking the holder at the end lets it show the first
    // checkpoint, hide the others and aim the arrow.
    void build(int count) {
        GameObject* holder = object("Chain");
        holder->setActive(false);
        arrowObject = object("Arrow", {}, holder);
        arrow = arrowObject->addComponent<pd::LookAtTarget>();
        controller = holder->addComponent<CheckpointController>();
        controller->Arrow = arrow;
        for (int i = 0; i < count; ++i) {
            // Checkpoints stand at x = 10, 20, 30 and so on. Each reaches 1 m to either side, so
            // they do not overlap, and a walker starting at x = 0 touches none.
            GameObject* cp = volume("Checkpoint" + std::to_string(i), {10.0f * static_cast<float>(i + 1), 0, 0}, holder);
            points.push_back(cp->addComponent<Checkpoint>());
            controller->CheckpointsList.emplace_back(points.back());
        }
        holder->setActive(true);
        run(0.1);
    }
    // Reads each checkpoint's own switch in chain order, so {false, true, false} means that the
    // second is the current one.
    std::vector<bool> shown() const {
        std::vector<bool> out;
        for (const Checkpoint* c : points) out.push_back(c->gameObject().activeSelf());
        return out;
    }
    GameObject* arrowObject = nullptr;
    pd::LookAtTarget* arrow = nullptr;
    CheckpointController* controller = nullptr;
    // Kept apart from the controller's list, so a test can empty an entry there and still look at
    // the checkpoint itself.
    std::vector<Checkpoint*> points;
};

TEST_F(Chain, ThreeCheckpointsInTurnThenTheArrowAndTheLastGoAway) {
    build(3);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(controller->CheckpointId, 0);
    EXPECT_EQ(controller->CurrentCheckpoint.get(), points[0]);
    EXPECT_EQ(arrow->target.get(), &points[0]->gameObject());

    GameObject* player = walker("Walker", "Player", {0, 0, 0});
    // The second checkpoint is still switched off, so standing in it reports nothing. Going back
    // to 10 then counts the first and switches the second on.
    moveTo(player, {20, 0, 0});
    EXPECT_EQ(controller->CheckpointId, 0) << "the second one does not count before the first";
    moveTo(player, {10, 0, 0});
    EXPECT_EQ(log.count("Activate"), 1);
    EXPECT_EQ(controller->CheckpointId, 1);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(arrow->target.get(), &points[1]->gameObject());
    moveTo(player, {20, 0, 0});
    moveTo(player, {30, 0, 0});
    // After the last checkpoint the id equals the list's length, one past the last valid index,
    // and stays there.
    EXPECT_EQ(controller->CheckpointId, 3);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(arrowObject->activeSelf());

    // Nothing more to reach: any checkpoint brought back by hand counts for nothing.
    points[1]->gameObject().setActive(true);
    // The player still stands at x = 30. Stepping away first makes the move to 20 a fresh entry
    // into the checkpoint that was brought back.
    moveTo(player, {0, 0, 0});
    moveTo(player, {20, 0, 0});
    EXPECT_EQ(controller->CheckpointId, 3);
    EXPECT_FALSE(arrowObject->activeSelf());
    EXPECT_EQ(errorCount(), 0);
}

TEST_F(Chain, AnythingThatEntersTheCurrentCheckpointCountsIt) {
    build(2);
    // Untagged on purpose: unlike the alert, map and reveal volumes, a checkpoint does not ask for
    // the player.
    GameObject* crate = walker("Crate", "Untagged", {0, 0, 0});
    moveTo(crate, {10, 0, 0});
    EXPECT_EQ(controller->CheckpointId, 1);
    EXPECT_TRUE(log.contains("Activate"));
}

TEST_F(Chain, AHoleInTheChainIsAnErrorLineAndPassedOver) {
    build(3);
    // Emptied only after build, so the start-up sees a full chain. Reaching checkpoint 0 moves on
    // to index 1, logs the hole and settles on 2 in the same step.
    controller->CheckpointsList[1] = nullptr;
    GameObject* player = walker("Walker", "Player", {0, 0, 0});
    moveTo(player, {10, 0, 0});
    ASSERT_EQ(errorCount(), 1);
    EXPECT_NE(errors()[0].find("CheckpointsList[1] is empty"), std::string::npos) << errors()[0];
    EXPECT_EQ(controller->CheckpointId, 2);
    EXPECT_TRUE(points[2]->gameObject().activeSelf());
    EXPECT_EQ(arrow->target.get(), &points[2]->gameObject());
}

// With nothing to point at, the controller leaves the arrow as it found it: it goes away when the
// last checkpoint is passed, not because the list is empty.
TEST_F(Chain, AnEmptyListDoesNothing) {
    build(0);
    EXPECT_TRUE(arrowObject->activeSelf());
    EXPECT_EQ(controller->CurrentCheckpoint.get(), nullptr);
}

TEST_F(Triggers, TheAnimationEventBringsOutEveryDirectChild) {
    GameObject* holder = object("Dialogue");
    auto* handler = holder->addComponent<AnimationEventHandler>();
    GameObject* a = object("A", {}, holder);
    GameObject* b = object("B", {}, holder);
    GameObject* deep = object("Deep", {}, a);
    a->setActive(false);
    b->setActive(false);
    // Switched off itself, not just hidden through its parent. With A back on, its own flag is
    // what tells whether the handler went deeper than one level.
    deep->setActive(false);
    handler->DialogueAnimationCompleted();
    EXPECT_TRUE(a->activeSelf());
    EXPECT_TRUE(b->activeSelf());
    EXPECT_FALSE(deep->activeSelf()) << "only the direct children";
}

TEST_F(Triggers, TheSquadSetterHandsTheCaptainItsMenWhenItIsCreated) {
    GameObject* squad = object("Squad");
    // Inactive while the squad is put together: the setter does its work when it first wakes, so
    // captain and members must be set before that. The captain's list is still empty until the
    // activation below.
    squad->setActive(false);
    auto* captain = object("Captain", {0, 0, 0}, squad)->addComponent<pd::SquadCaptain>();
    auto* first = object("First", {2, 0, 0}, squad)->addComponent<pd::SquadSoldier>();
    auto* second = object("Second", {4, 0, 0}, squad)->addComponent<pd::SquadSoldier>();
    auto* setter = squad->addComponent<SquadMemberSetter>();
    setter->captain = captain;
    setter->squadMembers = {first, second};
    EXPECT_TRUE(captain->squadMembers().empty());
    squad->setActive(true);
    ASSERT_EQ(captain->squadMembers().size(), 2u);
    EXPECT_EQ(captain->squadMembers()[0].get(), first);
    EXPECT_EQ(captain->squadMembers()[1].get(), second);

    // The same start-up with no captain set: it logs one line and hands nothing over.
    GameObject* lost = object("Lost");
    lost->setActive(false);
    lost->addComponent<SquadMemberSetter>();
    lost->setActive(true);
    ASSERT_EQ(errorCount(), 1);
    EXPECT_NE(errors()[0].find("no captain"), std::string::npos);
}

}  // namespace
}  // namespace mission_test
