// The mission's start: the level root, the loading screen, the objectives
// with the control blink, the HUD groups, and level 1's opening dialogue and
// aircraft intro with its skip.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "menus/sound_manager_script.h"
#include "mission_fixture.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/reflect.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/image.h"

namespace mission_test {
namespace {

// Takes a mission from scene load through loading screen, objectives and HUD, and for level 1
// through the opening dialogue and aircraft intro, checking each step close to its due time. The
// fixture has a root for level 2 only, so tests that need another level rewrite the scene text
// before loading it. A scene load reads the stored level, and stepping frames then moves its timed
// steps on. Error tests compare the full list of error lines, so one extra line fails them. The
// last test needs no scene and checks the registered names that scene files rely on.
class MissionStart : public MissionTest {
protected:
    // Level 1 played on the fixture's only level root.
    void startLevelOne() {
        // Must run before the scene is loaded, and once per copy of the text: after the
        // replacement the searched piece is gone, and a second edit would fail.
        edit(R"("totalLevels": [null, null, "Levels/Level2"])", R"("totalLevels": [null, "Levels/Level2", "Levels/Level2"])");
        startLevel(1);
    }
    bool diverKinematic() const { return component<pd::Rigidbody>("Diver")->isKinematic(); }
    // Gives null as long as no clip has been set on the source, which is how a test sees that no
    // intro has started.
    const pd::AudioClip* cutsceneClip() const { return component<pd::AudioSource>("CutsceneAudio")->clip().get(); }
    bool cutscenePlaying() const { return component<pd::AudioSource>("CutsceneAudio")->isPlaying(); }
};

TEST_F(MissionStart, CreationRegistersStartsTheMusicAndActivatesTheStoredLevel) {
    startLevel(2);
    ASSERT_NE(mission(), nullptr);
    EXPECT_EQ(mission()->selectedLevel_Prefs, 2);
    // No unlocked level is stored at this point, so the handler falls back to 1 even though level
    // 2 is being played.
    EXPECT_EQ(mission()->unlockedLevel_Prefs, 1);
    EXPECT_TRUE(active("Levels/Level2"));
    EXPECT_TRUE(log.contains("Hide Banner and Log Screen Event Call Sent"));
    EXPECT_TRUE(log.contains("Hiding Banner in Utils."));
    EXPECT_EQ(analyticsEvents(), std::vector<std::string>{"User_Started_Playing_2"});
    EXPECT_EQ(pd::Time::timeScale(), 1.0f);
    auto* music = component<pd::AudioSource>("SoundManager/Music");
    ASSERT_NE(music->clip(), nullptr);
    EXPECT_EQ(music->clip()->name(), "mission_music");
    EXPECT_TRUE(music->isPlaying());
    EXPECT_TRUE(component<pd::AudioListener>("SoundManager")->enabled());
    // The message is built only when the check fails, so the list of errors has a first entry by
    // the time it is read.
    EXPECT_EQ(errorCount(), 0) << errors().front();
}

// One frame and 1.95 s make 118 frames, just short of 2 s, and 0.1 s more makes 124, just past it.
// The text for level 2 is entry 1 of objectiveTexts, the level number minus one.
TEST_F(MissionStart, LoadingScreenForTwoSecondsThenTheObjectives) {
    startLevel(2);
    frame();
    EXPECT_TRUE(active("Canvas/Loading"));
    EXPECT_FALSE(active("Canvas/Objectives"));
    run(1.95);
    EXPECT_TRUE(active("Canvas/Loading"));
    run(0.1);
    EXPECT_FALSE(active("Canvas/Loading"));
    EXPECT_TRUE(active("Canvas/Objectives"));
    EXPECT_EQ(text("Canvas/Objectives/Text"), "Clear the camp: 3 guards");
    EXPECT_TRUE(mission()->showingPrimaryObjectives);
}

// Confirming hides the three control groups and brings them back after 0.5 s, which the runs of
// 0.45 s and 0.1 s bracket. The mini map and the enemies come out at once.
TEST_F(MissionStart, ConfirmingTheObjectivesBringsOutTheEnemiesAndBlinksTheControls) {
    startLevel(2);
    run(2.05);
    mission()->Ok_dailoug_pressed();
    EXPECT_FALSE(active("Canvas/Objectives"));
    EXPECT_TRUE(active("Canvas/Hud/MiniMap"));
    EXPECT_TRUE(active("Levels/Level2/Enemies"));
    // Level 2 keeps its companion back.
    EXPECT_FALSE(active("Levels/Level2/Companion"));
    for (const char* g : {"Canvas/Hud/Gp1", "Canvas/Hud/Gp2", "Canvas/Hud/Gp3"}) EXPECT_FALSE(active(g)) << g;
    run(0.45);
    EXPECT_FALSE(active("Canvas/Hud/Gp1"));
    run(0.1);
    for (const char* g : {"Canvas/Hud/Gp1", "Canvas/Hud/Gp2", "Canvas/Hud/Gp3"}) EXPECT_TRUE(active(g)) << g;

    // A secondary objective confirmed later blinks them again: the primary flag stays.
    mission()->showSecondaryObjectives(2);
    EXPECT_EQ(text("Canvas/Objectives/Text"), "Secondary: find the radio");
    EXPECT_TRUE(active("Canvas/Objectives"));
    mission()->Ok_dailoug_pressed();
    EXPECT_FALSE(active("Canvas/Hud/Gp1"));
    run(0.55);
    EXPECT_TRUE(active("Canvas/Hud/Gp1"));
}

TEST_F(MissionStart, CompanionComesOutInOtherLevelsAndWithTheShootingHud) {
    // Adds a fourth entry on the same root, so that level 3 exists and a level other than 2 can be
    // played.
    edit(R"("totalLevels": [null, null, "Levels/Level2"])",
         R"("totalLevels": [null, null, "Levels/Level2", "Levels/Level2"])");
    startLevel(3);
    run(2.05);
    mission()->Ok_dailoug_pressed();
    EXPECT_TRUE(active("Levels/Level2/Companion"));

    // Loading again gives a fresh scene where level 2 keeps its companion back. The controls and
    // the cross hair are then switched off by hand, so that seeing them active proves ShootingFun
    // turned them on.
    startLevel(2);
    run(0.1);
    mission()->hide_all_game_play_buttons();
    find("Canvas/Hud/CrossHair")->setActive(false);
    mission()->ShootingFun();
    for (const char* g : {"Canvas/Hud/Gp1", "Canvas/Hud/Gp2", "Canvas/Hud/Gp3", "Canvas/Hud/AmmoCounter",
                          "Canvas/Hud/AmmoCounterBg", "Canvas/Hud/MiniMap", "Canvas/Hud/CrossHair",
                          "Levels/Level2/Companion"})
        EXPECT_TRUE(active(g)) << g;
}

TEST_F(MissionStart, SecondaryObjectiveOutOfRangeIsOneErrorLine) {
    startLevel(2);
    run(2.05);
    log.clear();
    // With three texts the valid indexes are 0 to 2. The calls try the first one past the end and
    // one below zero; each logs its own line and leaves the label as it was.
    mission()->showSecondaryObjectives(3);
    mission()->showSecondaryObjectives(-1);
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "Gameplay_Script_Handler: no objective text 3 (objectiveTexts has 3 entries)",
                            "Gameplay_Script_Handler: no objective text -1 (objectiveTexts has 3 entries)"}));
    EXPECT_EQ(text("Canvas/Objectives/Text"), "Clear the camp: 3 guards");
}

TEST_F(MissionStart, PrimaryObjectiveMissingForTheLevelIsOneErrorLine) {
    // Level 2 needs entry 1, and a list of one text ends at entry 0. The dialogue stays closed
    // instead of showing an empty or stale text.
    edit(R"("objectiveTexts": ["Reach the drop zone", "Clear the camp: 3 guards", "Secondary: find the radio"])",
         R"("objectiveTexts": ["Reach the drop zone"])");
    startLevel(2);
    run(2.05);
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "Gameplay_Script_Handler: no objective text for level 2 (objectiveTexts has 1 entries)"});
    EXPECT_FALSE(active("Canvas/Objectives"));
}

// Entry 1 of totalLevels exists but is null, which is a different case from a number outside the
// list: the error has its own wording and the scene carries on instead of going back to the menu.
TEST_F(MissionStart, MissingLevelOneIsOneErrorLineAndNoCrash) {
    startLevel(1);
    run(3.0);
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "Gameplay_Script_Handler: level 1 is missing: totalLevels has no level root for it"});
    EXPECT_FALSE(active("Levels/Level2"));
    // The mission scene goes on: the opening dialogue and the objectives still show.
    EXPECT_TRUE(active("Canvas/Starting"));
    EXPECT_TRUE(active("Canvas/Objectives"));
    EXPECT_EQ(text("Canvas/Objectives/Text"), "Reach the drop zone");
    // These calls would normally reach into the level or its player. Here they have to manage
    // without a root, and the rotation reads as 0.
    mission()->Ok_dailoug_pressed();
    mission()->pause_game_play();
    mission()->resume_game_play();
    EXPECT_EQ(mission()->GetYRotation(), 0.0f);
    run(1.0);
}

// A stored level with no entry would leave a black scene reading "0 / 0"; the
// player is sent back to the menu to choose again (the int extremes included,
// where a level minus one overflows).
TEST_F(MissionStart, LevelNumberOutOfRangeIsOneErrorLineAndBackToTheMenu) {
    // With three entries, 3 is the first number past the end, and 0 is refused although the list
    // has an entry at that index. The int limits check that the range test comes before any
    // arithmetic on the number.
    for (const int stored : {0, -5, 3, 7, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()}) {
        SCOPED_TRACE(stored);
        log.clear();
        startLevel(stored);
        // Leaves a few frames for the handler to notice the bad level and for the menu scene to
        // take its place.
        run(0.1);
        EXPECT_EQ(errors(), std::vector<std::string>{"Gameplay_Script_Handler: level " + std::to_string(stored) +
                                                     " has no entry in totalLevels (3 entries); back to the menu"});
        EXPECT_EQ(world.activeScene().name(), "MainMenu");
        EXPECT_EQ(eventCount("User_Started_Playing_" + std::to_string(stored)), 0);
    }
}

TEST_F(MissionStart, LevelOneOpensWithItsDialogueAndWithoutTheOnFootHud) {
    startLevelOne();
    EXPECT_FALSE(active("Canvas/Starting"));  // at the first frame
    frame();
    EXPECT_TRUE(active("Canvas/Starting"));
    for (const char* g : {"Canvas/Hud/CrossHair", "Canvas/Hud/EnemyCounterBar", "Canvas/Hud/HealthBar",
                          "Canvas/Hud/AmmoCounter", "Canvas/Hud/AmmoCounterBg"})
        EXPECT_FALSE(active(g)) << g;
    EXPECT_FALSE(active("Levels/Level2/MainFPS"));
    // Group 3 never shows in level 1.
    mission()->hide_all_game_play_buttons();
    mission()->show_all_game_play_buttons();
    EXPECT_TRUE(active("Canvas/Hud/Gp1"));
    EXPECT_TRUE(active("Canvas/Hud/Gp2"));
    EXPECT_FALSE(active("Canvas/Hud/Gp3"));
    run(2.05);
    EXPECT_EQ(text("Canvas/Objectives/Text"), "Reach the drop zone");
}

// Both calls are ignored outside level 1. Starting shows no fader and sets no clip, and ending
// does not release the diver or bring up Gp4, as it would after a real intro.
TEST_F(MissionStart, OtherLevelsHaveNoAircraftIntro) {
    startLevel(2);
    frame();
    mission()->ParachuteFun(true);
    run(0.1);
    EXPECT_FALSE(active("Canvas/Fader"));
    EXPECT_EQ(cutsceneClip(), nullptr);
    mission()->ParachuteFun(false);
    EXPECT_TRUE(diverKinematic());
    EXPECT_FALSE(active("Canvas/Gp4"));
}

// The runs stop about 0.05 s before and after most steps. Added up they reach 1.95 and 2.05 s,
// 6.95 and 7.05 s, 8.95 and 9.05 s, 13.05 s, then 13.95 and 14.05 s. A changed run shifts each
// check after it, so keep the sums in step with the marks.
TEST_F(MissionStart, AircraftIntroRunsFourteenSeconds) {
    startLevelOne();
    // Switched on by hand so that the check after the start proves that the intro hides it.
    find("Canvas/Gp4")->setActive(true);
    frame();
    mission()->ParachuteFun(true);
    EXPECT_TRUE(cutscenePlaying());
    EXPECT_EQ(cutsceneClip()->name(), "aircraft_drone");
    EXPECT_FALSE(active("Canvas/Gp4"));
    EXPECT_TRUE(active("Canvas/Fader"));
    run(1.95);
    EXPECT_TRUE(active("Canvas/Fader"));
    run(0.1);  // 2 s
    EXPECT_FALSE(active("Canvas/Fader"));
    EXPECT_TRUE(active("Levels/Level2/CabinScene"));
    run(4.9);
    EXPECT_FALSE(active("Canvas/Skip"));
    run(0.1);  // 7 s
    EXPECT_TRUE(active("Canvas/Skip"));
    EXPECT_EQ(cutsceneClip()->name(), "radio_1");
    run(1.9);
    EXPECT_FALSE(active("Canvas/Particles"));
    run(0.1);  // 9 s
    EXPECT_TRUE(active("Canvas/Particles"));
    EXPECT_EQ(cutsceneClip()->name(), "aircraft_drone");
    run(4.0);  // 13 s
    EXPECT_EQ(cutsceneClip()->name(), "wind");
    EXPECT_FALSE(active("Canvas/Particles"));
    EXPECT_TRUE(active("Canvas/Fader"));
    // The diver stays kinematic through the last second, under the fader, and is released to
    // physics only when the intro ends at 14 s.
    EXPECT_TRUE(diverKinematic());
    run(0.9);
    EXPECT_TRUE(diverKinematic());
    run(0.1);  // 14 s
    EXPECT_FALSE(active("Canvas/Fader"));
    EXPECT_FALSE(active("Levels/Level2/CabinScene"));
    EXPECT_FALSE(diverKinematic());
    EXPECT_TRUE(active("Canvas/Gp4"));
    EXPECT_FALSE(active("Canvas/Skip"));
    EXPECT_FALSE(cutscenePlaying());
}

TEST_F(MissionStart, IntroCloudsNeedTwoThousandOneHundredMegabytes) {
    // Tries the limit itself and one below it, so an "above" in place of "at least" would fail.
    // The run of 9.05 s stops just after the clouds are due.
    for (int mb : {2100, 2099}) {
        SCOPED_TRACE(mb);
        pd::Device::setSystemMemorySize(mb);
        // The first pass has already edited the text. It is read again because startLevelOne could
        // not find its piece a second time.
        gamePlay = readFile(fixtureDir() / "scenes" / "GamePlay.json");
        startLevelOne();
        frame();
        mission()->ParachuteFun(true);
        run(9.05);
        EXPECT_EQ(active("Canvas/Particles"), mb >= 2100);
    }
}

// At 10 s the intro is between the clouds' start at 9 s and their end at 13 s. Skipping does the
// closing work at once but drops the step that would hide the clouds, so they stay on. The run of
// 5 s goes past 14 s to show that no leftover step fires.
TEST_F(MissionStart, SkipDuringTheCloudsEndsTheIntroAndLeavesTheClouds) {
    startLevelOne();
    frame();
    find("Canvas/Conversation")->setActive(true);
    mission()->ParachuteFun(true);
    run(10.0);
    ASSERT_TRUE(active("Canvas/Particles"));
    mission()->ParachuteFun(false);
    EXPECT_FALSE(active("Canvas/Conversation"));
    EXPECT_FALSE(active("Canvas/Fader"));
    EXPECT_FALSE(active("Levels/Level2/CabinScene"));
    EXPECT_FALSE(diverKinematic());
    EXPECT_TRUE(active("Canvas/Gp4"));
    EXPECT_FALSE(active("Canvas/Skip"));
    EXPECT_FALSE(cutscenePlaying());
    EXPECT_TRUE(active("Canvas/Particles"));
    // The intro is over: its last steps never come.
    run(5.0);
    EXPECT_TRUE(active("Canvas/Particles"));
    EXPECT_FALSE(active("Canvas/Fader"));
    EXPECT_FALSE(cutscenePlaying());
}

TEST_F(MissionStart, BoostControlSwitchesItsTwoLooks) {
    startLevel(2);
    auto* boost = component<pd::Image>("Canvas/Hud/Boost");
    auto* simple = component<pd::Image>("Canvas/Hud/Simple");
    // A hidden look may also wait on an inactive object.
    boost->gameObject().setActive(false);
    mission()->ScreenColorDown();
    EXPECT_TRUE(boost->isActiveAndEnabled());
    EXPECT_FALSE(simple->isActiveAndEnabled());
    mission()->ScreenColorUp();
    EXPECT_FALSE(boost->isActiveAndEnabled());
    EXPECT_TRUE(simple->isActiveAndEnabled());
    EXPECT_TRUE(log.contains("Down"));
    EXPECT_TRUE(log.contains("Up"));
}

// Each switch is cleared once it has been read, so it acts for a single frame. The second one is
// used up in the same way although the failure has already decided the mission and its dialogue
// stays closed.
TEST_F(MissionStart, TestSwitchesDecideTheMissionAtTheNextAfterFrameStep) {
    startLevel(2);
    mission()->level_fail_test = true;
    frame();
    EXPECT_FALSE(mission()->level_fail_test);
    EXPECT_TRUE(active("Canvas/Fail"));
    mission()->level_complete_test = true;
    frame();
    EXPECT_FALSE(mission()->level_complete_test);
    EXPECT_FALSE(active("Canvas/Complete"));  // the outcome was already decided
}

// Scene files reach the mission by these names, letter for letter.
TEST(MissionNames, EveryFieldAndBoundOperationIsRegisteredUnderItsName) {
    // The field lists below are complete and in registration order. The operation lists hold the
    // names that must exist, and a type may register more than these.
    struct Case {
        const char* type;
        std::vector<std::string> fields;
        std::vector<std::string> operations;
    };
    const std::vector<Case> cases = {
        {"Gameplay_Script_Handler",
         {"selectedLevel_Prefs", "unlockedLevel_Prefs", "objective_dailoug", "objectives", "showingPrimaryObjectives",
          "objectiveTexts", "gp_1", "gp_2", "gp_3", "gp_4", "loadingScreenObject", "pause_dailoug", "level_fail",
          "level_complete", "totalLevels", "LevelRewards", "LevelRewardCash", "level_complete_or_fail_event",
          "displayAdsOnce", "level_complete_test", "level_fail_test", "rate_us_dialoug", "TargetsKilled", "MiniMap",
          "Starting_Dialogue", "LevelFailReason", "ParachuteRigidBody", "ScreenFader", "CrossHair", "EnemyCounterBar",
          "HealthBar", "AmmoCounter", "AmmoCounterBg", "CutsceneAudioHandler", "ConversationDialogue",
          "cutSceneParticles", "skipButton", "allowMouseInput", "ChestBox", "ChestBoxAnim", "ChestBoxOpenButton",
          "TapToOpen", "ClaimButton", "Sunshine", "Swoosh", "Reload", "ChestBoxBase", "ChestBoxHead", "ChestBoxItems",
          "DiverInTrigger", "BoostImage", "SimpleImage"},
         {"showPrimaryObjectives", "showSecondaryObjectives", "Ok_dailoug_pressed", "ParachuteFun", "ShootingFun",
          "ScreenColorUp", "ScreenColorDown", "pause_game_play", "resume_game_play", "restart_game_play", "home",
          "CompanionDied", "level_complete_dailoug", "level_fail_dailoug", "next_button_pressed", "rateUSButton",
          "not_now_rate"}},
        {"LevelModel",
         {"playerPos", "player", "MainFPS", "Environment", "Enemies", "FirstWeapon", "TotalNoEnemies",
          "RemainingNoEnemies", "isSniperlevel", "SniperIndex", "haveMachiingun", "MGIndex", "haveGernade",
          "GernadesIndex", "GernadesValue", "charachters", "hasCutScene", "cutSceneObj", "FirstLevelCutScene",
          "CompanionObj", "AiControllerNodes", "isHelicopterLevel"},
         {"EnemiesKilled", "OnReachedGround", "cutSceneInitilized"}},
        {"CutsceneSoundHandler",
         {"AeroplaneSound", "BackGroundThriller", "ChaseMusic", "SuspenseMusic", "MaleSound", "FemaleSound", "AirSound",
          "BuckleUpFemale", "StayAlertMale", "Level2Container", "Level2Cutplay", "Level2LastCover", "Level2together",
          "Level2WalkieTalkie"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const pd::TypeInfo* info = pd::TypeRegistry::byName(c.type);
        // Has to stop the test, since the lines after it read through the pointer.
        ASSERT_NE(info, nullptr);
        std::vector<std::string> fields;
        for (const pd::FieldInfo& f : info->fields) fields.push_back(f.name);
        // Compares names and order together, so adding, removing, renaming or moving a registered
        // field means changing the list above as well.
        EXPECT_EQ(fields, c.fields);
        for (const std::string& op : c.operations) EXPECT_NE(info->operation(op), nullptr) << op;
    }
    // The argument type matters as much as the name: the first operation takes a switch for start
    // or end, the second an index into the objective texts.
    EXPECT_EQ(pd::TypeRegistry::byName("Gameplay_Script_Handler")->operation("ParachuteFun")->arg, pd::ArgType::Bool);
    EXPECT_EQ(pd::TypeRegistry::byName("Gameplay_Script_Handler")->operation("showSecondaryObjectives")->arg,
              pd::ArgType::Int);
}

}  // namespace
}  // namespace mission_test
