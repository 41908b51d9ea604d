// Pause and resume, the three ways a mission is decided, the completion and
// failure dialogues behind their one-way latch, the end-of-mission
// interstitial, and the buttons that leave the mission scene.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/sound_manager_script.h"
#include "mission_fixture.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/npc_soldier.h"

namespace mission_test {
namespace {

// Steps a loaded mission scene through its pauses and its ending, one frame of 1/60 s at a time,
// and checks what shows, what plays, what is stored and what is logged. The tests call the mission
// handler's operations or press the back key, then run to just before and just after a delay. Some
// waits count game time and others real time, so a pause that holds the game can also stall the
// ending. Stored preferences, the log and the ad rotation counter outlast a scene load, so tests
// that loop over cases reset the ones they depend on.
constexpr const char* kPlayer = "Levels/Level2/MainFPS/Player";
// Logged when a pause's wait ends and its interstitial is requested. Its absence is how the tests
// see a wait that is still pending, stalled or called off.
constexpr const char* kPauseLine = "Interstitial Call Sent Now Show Ad = Pause Interstitial";
// The end routine logs the same line for a completion and for a failure, so it cannot tell the two
// outcomes apart.
constexpr const char* kEndLine = "Interstitial Call Sent Now Show Ad = Gameplay(Fail/Complete) Interstitial";

class MissionEnd : public MissionTest {
protected:
    // Looked up by path on each call, so a test that reloads the scene does not keep a pointer
    // into the old one.
    pd::FpsPlayer* player() const { return component<pd::FpsPlayer>(kPlayer); }
    pd::NpcSoldier* sentry() const { return component<pd::NpcSoldier>("Levels/Level2/Enemies/Sentry"); }
    // Reports three kills straight to the level model without touching the enemies. Three matches
    // the fixture's count, which the HUD shows as "0 / 3" at the start.
    void killAll() {
        for (int i = 0; i < 3; ++i) level()->EnemiesKilled();
    }
    // Checks the clip's name as well as the playing state, because a source that is playing some
    // other clip would otherwise pass.
    bool clickPlayed() const {
        auto* click = component<pd::AudioSource>("SoundManager/Click");
        return click->isPlaying() && click->clip() && click->clip()->name() == "click";
    }
};

// The two runs after the pause bracket its delay: 0.45 s is 27 frames and the game still moves,
// 0.1 s more is 6 frames and it is held. Input, HUD, player, sentry and music stop at once, before
// the hold.
TEST_F(MissionEnd, PauseHoldsTheGameAfterHalfASecondAndAsksForThePauseInterstitial) {
    startLevel(2);
    toTheFight();
    run(0.6);
    mission()->pause_game_play();
    EXPECT_FALSE(mission()->allowMouseInput);
    EXPECT_TRUE(active("Canvas/Pause"));
    EXPECT_FALSE(active("Canvas/Hud/Gp1"));
    EXPECT_FALSE(player()->enabled());
    EXPECT_TRUE(player()->paused);
    EXPECT_FALSE(sentry()->enabled());
    EXPECT_FALSE(component<pd::AudioSource>("SoundManager/Music")->isPlaying());
    EXPECT_TRUE(clickPlayed());
    run(0.45);
    EXPECT_EQ(pd::Time::timeScale(), 1.0f);
    EXPECT_FALSE(log.contains(kPauseLine));
    run(0.1);
    EXPECT_EQ(pd::Time::timeScale(), Gameplay_Script_Handler::heldStill);
    EXPECT_EQ(log.count(kPauseLine), 1);
    EXPECT_EQ(interstitialsAsked(), std::vector<int>{3});

    // Resumed later: everything comes back; the look waits 0.5 s of real time.
    run(1.0);
    // Cleared by hand so that the check after the resume proves that resuming sets the flag, not
    // that it was left over from before the pause.
    sentry()->spawned = false;
    mission()->resume_game_play();
    EXPECT_EQ(pd::Time::timeScale(), 1.0f);
    EXPECT_FALSE(active("Canvas/Pause"));
    EXPECT_TRUE(active("Canvas/Hud/Gp3"));
    EXPECT_TRUE(player()->enabled());
    EXPECT_FALSE(player()->paused);
    EXPECT_TRUE(sentry()->enabled());
    EXPECT_TRUE(sentry()->spawned);
    EXPECT_TRUE(component<pd::AudioSource>("SoundManager/Music")->isPlaying());
    EXPECT_FALSE(mission()->allowMouseInput);
    run(0.45);
    EXPECT_FALSE(mission()->allowMouseInput);
    run(0.1);
    EXPECT_TRUE(mission()->allowMouseInput);
}

// The resume comes 0.3 s into the 0.5 s wait. The full second that follows runs well past the
// moment the hold was due, so a wait that had survived the resume would show up as a held game and
// a logged request.
TEST_F(MissionEnd, ResumeWithinHalfASecondCallsOffThePendingHold) {
    startLevel(2);
    toTheFight();
    mission()->pause_game_play();
    run(0.3);
    mission()->resume_game_play();
    run(1.0);
    EXPECT_EQ(pd::Time::timeScale(), 1.0f);
    EXPECT_FALSE(log.contains(kPauseLine));
    EXPECT_TRUE(interstitialsAsked().empty());
    // The game goes on: game time moves.
    const float before = pd::Time::time();
    run(0.5);
    EXPECT_NEAR(pd::Time::time() - before, 0.5f, 0.02f);
}

// The first resume starts a 0.5 s wait for the look, and the second pause comes 0.2 s into it.
// Left running, that wait would end 0.3 s into the pause and turn the look on behind the dialogue,
// so the run of 1 s goes past it.
TEST_F(MissionEnd, PausingAgainBeforeTheLookReturnsKeepsTheLookOff) {
    startLevel(2);
    toTheFight();
    mission()->pause_game_play();
    run(0.6);
    mission()->resume_game_play();
    run(0.2);
    mission()->pause_game_play();
    run(1.0);
    EXPECT_FALSE(mission()->allowMouseInput);
    // A second press while a pause is pending asks for no second interstitial
    // (the third request goes to placement 0 by the rotation).
    mission()->resume_game_play();
    mission()->pause_game_play();
    mission()->pause_game_play();
    run(1.0);
    // Four pauses were pressed but three requests counted: one for each of the first two pauses
    // and one for the double press. A second request from the double press would add a fourth
    // entry.
    EXPECT_EQ(interstitialsAsked(), (std::vector<int>{3, 3, 0}));
}

TEST_F(MissionEnd, BackKeyPausesInEveryState) {
    startLevel(2);
    frame();
    input.pressBackKey();
    frame();
    EXPECT_TRUE(active("Canvas/Pause"));
    EXPECT_TRUE(active("Canvas/Loading"));  // over the loading screen too
}

// The run of 1.8 s takes the completion past its own hold, so the pause opens in a game that is
// already held. Its panel and click come at once, but its hold and interstitial sit behind a wait
// in game time.
TEST_F(MissionEnd, BackKeyOnTheCompletionDialogueOpensThePauseOverIt) {
    startLevel(2);
    toTheFight();
    mission()->level_complete_dailoug();
    run(1.8);
    ASSERT_EQ(pd::Time::timeScale(), Gameplay_Script_Handler::heldStill);
    input.pressBackKey();
    frame();
    EXPECT_TRUE(active("Canvas/Pause"));
    EXPECT_TRUE(active("Canvas/Complete"));
    EXPECT_TRUE(clickPlayed());
    // The game is held: the pause's game-time wait never ends.
    run(5.0);
    EXPECT_FALSE(log.contains(kPauseLine));
    EXPECT_EQ(interstitialsAsked(), std::vector<int>{2});
}

// The pause comes 0.5 s into the ending and holds the game about 0.5 s later, so some 1 s of the
// ending's wait has passed in game time. The rest of the run adds real time only and the end ads
// stay away. After the resume about 0.7 s remains, which the run of 0.8 s covers.
TEST_F(MissionEnd, PauseBeforeTheEndHoldStallsTheEndAdsUntilResumed) {
    startLevel(2);
    toTheFight();
    mission()->level_complete_dailoug();
    run(0.5);
    input.pressBackKey();
    frame();
    run(1.5);
    EXPECT_EQ(log.count(kPauseLine), 1);
    EXPECT_FALSE(log.contains(kEndLine));
    mission()->resume_game_play();
    run(0.8);
    EXPECT_EQ(log.count(kEndLine), 1);
    EXPECT_EQ(pd::Time::timeScale(), Gameplay_Script_Handler::heldStill);
    EXPECT_EQ(interstitialsAsked(), (std::vector<int>{3, 2}));
}

// The last kill completes the mission after 2 s. The death lands at 1 s, the checks at 2.05 s find
// the completion, and 2 s more give a late failure time to appear. The event counts show that the
// failure was not recorded either.
TEST_F(MissionEnd, DeathWithinTwoSecondsOfTheLastKillStillCompletes) {
    startLevel(2);
    toTheFight();
    killAll();
    run(1.0);
    // The kit's player body reports its death through its hook.
    ASSERT_TRUE(pd::KitHooks::playerDied);
    pd::KitHooks::playerDied();
    run(1.05);
    EXPECT_TRUE(active("Canvas/Complete"));
    EXPECT_FALSE(active("Canvas/Fail"));
    run(2.0);
    EXPECT_TRUE(active("Canvas/Complete"));
    EXPECT_FALSE(active("Canvas/Fail"));
    EXPECT_EQ(eventCount("User_Failed_Level_2"), 0);
    EXPECT_EQ(eventCount("User_Completed_Level_2"), 1);
}

// The stored balance of 1000 and the reward of 250 for level 2 give 1250. DefaultCash is set first
// because otherwise the first use of the balance would add its grant of 10 to the sum.
TEST_F(MissionEnd, CompletionPaysUnlocksPlaysTheJingleAndClosesTheLevel) {
    PlayerPrefs::SetInt("UnlockedLevelsPrefs", 2);
    PlayerPrefs::SetInt("DefaultCash", 1);
    PlayerPrefs::SetInt("cashEarned", 1000);
    startLevel(2);
    toTheFight();
    mission()->level_complete_dailoug();
    EXPECT_TRUE(mission()->level_complete_or_fail_event);
    EXPECT_EQ(PlayerPrefs::GetInt("UnlockedLevelsPrefs", 0), 3);
    EXPECT_EQ(mission()->unlockedLevel_Prefs, 3);
    EXPECT_EQ(PlayerPrefs::GetInt("cashEarned", 0), 1250);
    EXPECT_EQ(text("Canvas/Complete/Reward/Amount"), "250");
    EXPECT_TRUE(active("Canvas/Complete"));
    EXPECT_FALSE(active("Levels/Level2"));
    EXPECT_FALSE(active("Canvas/Hud/Gp1"));
    // The jingle is expected to play although the listener on the same sound manager is switched
    // off.
    EXPECT_FALSE(component<pd::AudioListener>("SoundManager")->enabled());
    EXPECT_FALSE(component<pd::AudioSource>("SoundManager/Music")->isPlaying());
    auto* jingle = component<pd::AudioSource>("SoundManager/Jingle");
    EXPECT_TRUE(jingle->isPlaying());
    EXPECT_EQ(jingle->clip()->name(), "level_complete");
    EXPECT_EQ(log.count("device: vibrate"), 1);

    // Every later call of either dialogue is ignored entirely.
    mission()->level_complete_dailoug();
    mission()->level_fail_dailoug();
    EXPECT_EQ(PlayerPrefs::GetInt("cashEarned", 0), 1250);
    EXPECT_EQ(PlayerPrefs::GetInt("UnlockedLevelsPrefs", 0), 3);
    EXPECT_FALSE(active("Canvas/Fail"));
    EXPECT_EQ(log.count("device: vibrate"), 1);
    // Compares the whole list in order, so a second completion event or a failure event from the
    // ignored calls would break it.
    EXPECT_EQ(analyticsEvents(), (std::vector<std::string>{"User_Started_Playing_2", "User_Completed_Level_2"}));
}

TEST_F(MissionEnd, OnlyCompletingTheHighestOpenLevelOpensTheNext) {
    struct Case {
        int unlocked;  // -1: never written
        int after;
    };
    // Level 2 is played in each case. With 2 open it is the highest and 3 opens; with 5 open
    // nothing changes. With nothing written the handler takes 1 as the highest open level, so
    // completing level 2 opens nothing and the fallback of 1 is read back.
    for (const Case& c : {Case{2, 3}, Case{5, 5}, Case{-1, 1}}) {
        SCOPED_TRACE(c.unlocked);
        PlayerPrefs::DeleteAll();
        if (c.unlocked >= 0) PlayerPrefs::SetInt("UnlockedLevelsPrefs", c.unlocked);
        startLevel(2);
        mission()->level_complete_dailoug();
        EXPECT_EQ(PlayerPrefs::GetInt("UnlockedLevelsPrefs", 1), c.after);
        // The reward is paid either way (first use of the balance grants 10).
        EXPECT_EQ(PlayerPrefs::GetInt("cashEarned", 0), 260);
    }
}

TEST_F(MissionEnd, RewardMissingForTheLevelIsOneErrorLineAndTheDialogueStillShows) {
    // The level number is the index into LevelRewards. Cutting the list to two entries leaves
    // indexes 0 and 1, so level 2 has none.
    edit(R"("LevelRewards": [0, 100, 250])", R"("LevelRewards": [0, 100])");
    startLevel(2);
    mission()->level_complete_dailoug();
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "Gameplay_Script_Handler: no reward for level 2 (LevelRewards has 2 entries)"});
    EXPECT_TRUE(active("Canvas/Complete"));
    // The key is not even created: without a reward the balance is left untouched, so the
    // first-use grant of 10 does not appear either.
    EXPECT_FALSE(PlayerPrefs::HasKey("cashEarned"));
    EXPECT_EQ(text("Canvas/Complete/Reward/Amount"), "0");
}

// The reason shows at once and the fail dialogue follows 2 s later. The first checks therefore
// expect the HUD gone but the dialogue still closed.
TEST_F(MissionEnd, CompanionDeathFailsTheMissionAndTellsWhy) {
    startLevel(2);
    toTheFight();
    mission()->CompanionDied();
    EXPECT_TRUE(active("Canvas/FailReason"));
    EXPECT_FALSE(active("Canvas/Fail"));
    EXPECT_FALSE(active("Canvas/Hud/Gp1"));
    run(2.05);
    EXPECT_TRUE(active("Canvas/Fail"));
    EXPECT_FALSE(active("Canvas/Complete"));
    EXPECT_FALSE(active("Levels/Level2"));
    EXPECT_EQ(component<pd::AudioSource>("SoundManager/Jingle")->clip()->name(), "level_fail");
    EXPECT_FALSE(component<pd::AudioListener>("SoundManager")->enabled());
    EXPECT_EQ(eventCount("User_Failed_Level_2"), 1);
    // A failure pays nothing and opens nothing.
    EXPECT_FALSE(PlayerPrefs::HasKey("cashEarned"));
    EXPECT_FALSE(PlayerPrefs::HasKey("UnlockedLevelsPrefs"));
}

// The hold falls between 1.65 s and 1.75 s after the dialogue opens. The large banner, the log
// line and the interstitial request arrive with it, none of them earlier.
TEST_F(MissionEnd, EndRoutineHoldsTheGameAndAsksForTheEndAdsOnce) {
    startLevel(2);
    toTheFight();
    mission()->level_fail_dailoug();
    run(1.65);
    EXPECT_EQ(pd::Time::timeScale(), 1.0f);
    EXPECT_FALSE(AdsUtility::BigbannerView());
    run(0.1);
    EXPECT_EQ(pd::Time::timeScale(), Gameplay_Script_Handler::heldStill);
    EXPECT_TRUE(mission()->displayAdsOnce);
    EXPECT_TRUE(AdsUtility::BigbannerView());
    EXPECT_EQ(log.count(kEndLine), 1);
    EXPECT_EQ(interstitialsAsked(), std::vector<int>{2});
    // Leaving the mission takes the large banner down.
    mission()->home();
    frame();
    EXPECT_FALSE(AdsUtility::BigbannerView());
}

TEST_F(MissionEnd, InterstitialPlacementsFollowTheRotationOverAMission) {
    struct Case {
        const char* name;
        int pauses;
        std::vector<int> asked;
    };
    // Every third request of the process goes to placement 0.
    for (const Case& c : {Case{"end only", 0, {2}}, Case{"one pause", 1, {3, 2}}, Case{"two pauses", 2, {3, 3, 0}},
                          Case{"three pauses", 3, {3, 3, 0, 2}}}) {
        SCOPED_TRACE(c.name);
        // The fixture clears the counter once per test, not per case. Without this reset, and
        // without clearing the log, requests of earlier cases would shift the rotation and show up
        // in the list.
        AdsUtility::CPCheck = 0;
        log.clear();
        startLevel(2);
        toTheFight();
        for (int i = 0; i < c.pauses; ++i) {
            mission()->pause_game_play();
            run(0.6);
            mission()->resume_game_play();
            run(0.1);
        }
        mission()->level_complete_dailoug();
        run(1.8);
        EXPECT_EQ(interstitialsAsked(), c.asked);
    }
}

TEST_F(MissionEnd, NextStoresTheReturnHintsAndLeavesForTheMenu) {
    struct Case {
        int balance;
        bool robot1Owned;
        int characterSelection;
    };
    // The stored amount is 250 short, so that the reward brings it to the case's balance: 2250
    // becomes 2500, and -150 becomes 100. The hint is 1 only where the balance is large and robot1
    // is not owned.
    for (const Case& c : {Case{2500, false, 1}, Case{2500, true, 0}, Case{100, false, 0}}) {
        SCOPED_TRACE(c.balance);
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt("DefaultCash", 1);
        PlayerPrefs::SetInt("cashEarned", c.balance - 250);
        if (c.robot1Owned) PlayerPrefs::SetInt("robot1", 1);
        startLevel(2);
        mission()->level_complete_dailoug();
        run(2.0);
        // Set away from its usual 0.02 so that the check below proves a reset. Time is put right
        // inside the button call, while the menu scene arrives with the next frame.
        pd::Time::setFixedDeltaTime(0.01f);
        mission()->next_button_pressed();
        EXPECT_EQ(PlayerPrefs::GetInt("characterSelection", -1), c.characterSelection);
        EXPECT_EQ(PlayerPrefs::GetString("Coming_From_GP", ""), "Yes");
        EXPECT_EQ(pd::Time::timeScale(), 1.0f);
        EXPECT_EQ(pd::Time::fixedDeltaTime(), 0.02f);
        frame();
        EXPECT_EQ(world.activeScene().name(), "MainMenu");
        EXPECT_EQ(mission(), nullptr);
    }
}

TEST_F(MissionEnd, HomeLeavesForTheMenuWithTimeAndPhysicsReset) {
    startLevel(2);
    toTheFight();
    mission()->pause_game_play();
    run(0.6);
    pd::Time::setFixedDeltaTime(0.01f);
    mission()->home();
    EXPECT_EQ(pd::Time::timeScale(), 1.0f);
    EXPECT_EQ(pd::Time::fixedDeltaTime(), 0.02f);
    frame();
    EXPECT_EQ(world.activeScene().name(), "MainMenu");
    EXPECT_FALSE(PlayerPrefs::HasKey("Coming_From_GP"));
}

// Completing level 2 opens 3 and pays 250 on top of the first grant of 10, and both survive the
// reload because they are stored. The outcome latch belongs to the handler, so the new one starts
// undecided and the mission can be won again.
TEST_F(MissionEnd, RestartPlaysTheMissionAgainAndKeepsTheReward) {
    PlayerPrefs::SetInt("UnlockedLevelsPrefs", 2);
    startLevel(2);
    toTheFight();
    mission()->level_complete_dailoug();
    run(2.0);
    mission()->restart_game_play();
    EXPECT_EQ(pd::Time::timeScale(), 1.0f);
    frame();
    EXPECT_EQ(world.activeScene().name(), "GamePlay");
    ASSERT_NE(mission(), nullptr);
    EXPECT_FALSE(mission()->level_complete_or_fail_event);
    EXPECT_EQ(mission()->unlockedLevel_Prefs, 3);
    EXPECT_EQ(PlayerPrefs::GetInt("cashEarned", 0), 260);
    EXPECT_TRUE(active("Canvas/Loading"));
    EXPECT_TRUE(active("Levels/Level2"));
    frame();
    EXPECT_EQ(text("Canvas/Hud/Kills"), "0 / 3");
}

// The mission is not completed here, so the completion dialogue seen at the end was opened by
// not_now_rate itself.
TEST_F(MissionEnd, RatingOpensTheStorePageAndNotNowGoesBackToTheDialogue) {
    startLevel(2);
    find("Canvas/RateUs")->setActive(true);
    mission()->rateUSButton();
    EXPECT_TRUE(log.contains("open url: market://details?id=com.paradrop.game"));
    EXPECT_EQ(eventCount("User_Rated_from_Gameplay"), 1);
    mission()->not_now_rate();
    EXPECT_FALSE(active("Canvas/RateUs"));
    EXPECT_TRUE(active("Canvas/Complete"));
}

}  // namespace
}  // namespace mission_test
