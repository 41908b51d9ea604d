// The destination volume of the sky dive (and its cut-scene hand-over) and
// the volumes where a landing fails the mission: which tags they answer,
// the 0.1 s before completion, and the mission's one-way outcome latch.

#include <gtest/gtest.h>

#include <string>

#include "mission/destination_triggered.h"
#include "mission/level_fail.h"
#include "mission_fixture.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace mission_test {
namespace {

class DiveTriggers : public MissionTest {
protected:
    // Level 1 played on the fixture's only level root, with the dive controls up.
    void startLevelOne() {
        PlayerPrefs::SetInt("DefaultCash", 1);
        edit(R"("totalLevels": [null, null, "Levels/Level2"])", R"("totalLevels": [null, "Levels/Level2", "Levels/Level2"])");
        startLevel(1);
        find("Canvas/Gp4")->setActive(true);
        frame();
    }

    // A 10 m trigger box at the origin carrying T.
    template <class T>
    T* volume(const std::string& name) {
        pd::GameObject* g = pd::GameObject::create(name);
        g->addComponent<pd::BoxCollider>()->setIsTrigger(true);
        g->transform().setLocalScale({10, 10, 10});
        return g->addComponent<T>();
    }

    // A kinematic body 50 m off to the side, tagged as given.
    pd::GameObject* body(const std::string& tag) {
        pd::GameObject* g = pd::GameObject::create("Body" + tag);
        g->setTag(tag);
        g->transform().setPosition({50, 0, 0});
        g->addComponent<pd::BoxCollider>();
        g->addComponent<pd::Rigidbody>()->setIsKinematic(true);
        return g;
    }

    // Moves the body into the volume and lets a physics step find it.
    void enter(pd::GameObject* g) {
        g->transform().setPosition({0, 0, 0});
        run(0.05);
    }
    void leave(pd::GameObject* g) {
        g->transform().setPosition({50, 0, 0});
        run(0.05);
    }
};

TEST_F(DiveTriggers, DiverInTheDestinationHidesTheControlsAndCompletesAfterATenthOfASecond) {
    startLevelOne();
    volume<DestinationTriggered>("Destination");
    pd::GameObject* diver = body("Diver");
    pd::Time::setTimeScale(0.5f);
    diver->transform().setPosition({0, 0, 0});
    // The contact is raised in the first physics step; nothing waits on it.
    for (int i = 0; i < 3 && !mission()->DiverInTrigger; ++i) frame();
    ASSERT_TRUE(mission()->DiverInTrigger);
    EXPECT_FALSE(active("Canvas/Gp4"));
    EXPECT_FALSE(active("Canvas/Complete"));
    run(0.15);  // 0.075 s of game time at half speed
    EXPECT_FALSE(active("Canvas/Complete"));
    run(0.1);
    EXPECT_TRUE(active("Canvas/Complete"));
    EXPECT_EQ(pd::Time::timeScale(), 1.0f);
    EXPECT_EQ(text("Canvas/Complete/Reward/Amount"), "100");
    EXPECT_EQ(MyGameConstants::getCash(), 100);
    EXPECT_EQ(PlayerPrefs::GetInt(MyGameConstants::unlockedLevelPref, 1), 2);
    EXPECT_EQ(eventCount("User_Completed_Level_1"), 1);

    // Every later entry starts its routine again; the dialogue acts once.
    leave(diver);
    enter(diver);
    run(0.2);
    EXPECT_EQ(MyGameConstants::getCash(), 100);
    EXPECT_EQ(PlayerPrefs::GetInt(MyGameConstants::unlockedLevelPref, 1), 2);
    EXPECT_EQ(eventCount("User_Completed_Level_1"), 1);
}

TEST_F(DiveTriggers, DestinationAnswersOnlyTheDiver) {
    startLevelOne();
    volume<DestinationTriggered>("Destination");
    for (const char* tag : {"Player", "Untagged", "Flesh"}) {
        SCOPED_TRACE(tag);
        pd::GameObject* other = body(tag);
        enter(other);
        run(0.2);
        EXPECT_FALSE(mission()->DiverInTrigger);
        EXPECT_TRUE(active("Canvas/Gp4"));
        EXPECT_FALSE(active("Canvas/Complete"));
        leave(other);
    }
}

TEST_F(DiveTriggers, FailVolumeFailsThePlayerOrTheDiverAndNothingElse) {
    struct Case {
        const char* tag;
        bool fails;
    };
    for (const Case& c : {Case{"Diver", true}, Case{"Player", true}, Case{"Untagged", false}, Case{"Respawn", false}}) {
        SCOPED_TRACE(c.tag);
        const int failsBefore = eventCount("User_Failed_Level_1");
        gamePlay = readFile(fixtureDir() / "scenes" / "GamePlay.json");
        startLevelOne();
        volume<LevelFail>("Water");
        enter(body(c.tag));
        EXPECT_EQ(active("Canvas/Fail"), c.fails);
        EXPECT_FALSE(active("Canvas/Complete"));
        EXPECT_EQ(eventCount("User_Failed_Level_1") - failsBefore, c.fails ? 1 : 0);
        EXPECT_EQ(PlayerPrefs::GetInt(MyGameConstants::unlockedLevelPref, 1), 1);
    }
}

TEST_F(DiveTriggers, FailVolumeAfterTheMissionIsCompleteChangesNothing) {
    startLevelOne();
    volume<DestinationTriggered>("Destination");
    pd::GameObject* diver = body("Diver");
    enter(diver);
    run(0.2);
    ASSERT_TRUE(active("Canvas/Complete"));
    volume<LevelFail>("Minefield")->transform().setPosition({0, 0, 100});
    pd::GameObject* player = body("Player");
    player->transform().setPosition({0, 0, 100});
    run(0.1);
    EXPECT_FALSE(active("Canvas/Fail"));
    EXPECT_TRUE(active("Canvas/Complete"));
    EXPECT_EQ(eventCount("User_Failed_Level_1"), 0);
}

TEST_F(DiveTriggers, WithoutAMissionBothVolumesSayOneLineEach) {
    // The menu scene has no mission controller.
    ASSERT_TRUE(world.loadScene("MainMenu"));
    ASSERT_TRUE(world.applyPendingSceneLoad());
    frame();
    volume<DestinationTriggered>("Destination");
    volume<LevelFail>("Water")->transform().setPosition({0, 0, 100});
    pd::GameObject* diver = body("Diver");
    enter(diver);
    diver->transform().setPosition({0, 0, 100});
    run(0.2);
    EXPECT_EQ(errorCount(), 2);
    EXPECT_TRUE(log.contains("DestinationTriggered 'Destination': the diver arrived with no mission running"));
    EXPECT_TRUE(log.contains("LevelFail 'Water': 'BodyDiver' entered with no mission running"));
}

TEST_F(DiveTriggers, TriggeredAtTheEndOfACutSceneHandsTheLevelToItsObjectives) {
    edit(R"("TotalNoEnemies": 3,)", R"("TotalNoEnemies": 3, "hasCutScene": true,)");
    startLevel(2);
    run(2.05);
    ASSERT_TRUE(active("Levels/Level2/CutScene"));
    // The cut scene's last animation event reaches the trigger inside it.
    pd::GameObject* end = pd::GameObject::create("End", &find("Levels/Level2/CutScene")->transform());
    auto* trigger = end->addComponent<DestinationTriggered>();
    trigger->Triggered();
    EXPECT_FALSE(active("Levels/Level2/CutScene"));
    EXPECT_TRUE(active("Canvas/Objectives"));
    EXPECT_EQ(text("Canvas/Objectives/Text"), "Clear the camp: 3 guards");
}

TEST_F(DiveTriggers, TriggeredOutsideAnyLevelIsOneErrorLine) {
    startLevel(2);
    run(0.1);
    auto* loose = pd::GameObject::create("Loose")->addComponent<DestinationTriggered>();
    const int before = errorCount();
    loose->Triggered();
    EXPECT_EQ(errorCount(), before + 1);
    EXPECT_TRUE(log.contains("DestinationTriggered 'Loose': no LevelModel on it or above it"));
}

}  // namespace
}  // namespace mission_test
