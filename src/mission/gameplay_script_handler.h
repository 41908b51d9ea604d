#pragma once
// The mission controller of the "GamePlay" scene. It reads which level to
// play and activates that level's root, runs the loading screen, hands over
// to the level's opening cut scene or its objectives, starts level 1's
// aircraft intro, switches the groups of on-screen controls, shows the kill
// counter, pauses and resumes, and ends the mission with the completion or
// failure dialogue, the reward and the end-of-mission interstitial. Every
// other part of the mission reaches it through gsh.

#include <optional>
#include <string>
#include <vector>

#include "platform/anim/legacy_animation.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/coroutine.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/kit/fps_player.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

class LevelModel;

class Gameplay_Script_Handler : public pd::Component {
public:
    // The controller of the mission scene now loaded; empty elsewhere.
    static inline pd::Ref<Gameplay_Script_Handler> gsh;

    int selectedLevel_Prefs = 1;
    int unlockedLevel_Prefs = 1;
    pd::Ref<pd::GameObject> objective_dailoug;
    pd::Ref<pd::Text> objectives;
    bool showingPrimaryObjectives = false;
    // The primary text of level n is entry n - 1.
    std::vector<std::string> objectiveTexts;
    pd::Ref<pd::GameObject> gp_1;
    pd::Ref<pd::GameObject> gp_2;
    pd::Ref<pd::GameObject> gp_3;
    pd::Ref<pd::GameObject> gp_4;
    pd::Ref<pd::GameObject> loadingScreenObject;
    pd::Ref<pd::GameObject> pause_dailoug;
    pd::Ref<pd::GameObject> level_fail;
    pd::Ref<pd::GameObject> level_complete;
    // Level roots by level number; entry 0 is no level.
    std::vector<pd::Ref<pd::GameObject>> totalLevels;
    // Cash reward by level number; entry 0 is no level.
    std::vector<int> LevelRewards;
    pd::Ref<pd::GameObject> LevelRewardCash;
    bool level_complete_or_fail_event = false;
    bool displayAdsOnce = false;
    // Set from outside (a debug facility, a test script): the next after-frame
    // step completes or fails the mission once.
    bool level_complete_test = false;
    bool level_fail_test = false;
    pd::Ref<pd::GameObject> rate_us_dialoug;
    pd::Ref<pd::Text> TargetsKilled;
    pd::Ref<pd::GameObject> MiniMap;
    pd::Ref<pd::GameObject> Starting_Dialogue;
    pd::Ref<pd::GameObject> LevelFailReason;
    pd::Ref<pd::GameObject> ParachuteRigidBody;
    pd::Ref<pd::GameObject> ScreenFader;
    pd::Ref<pd::GameObject> CrossHair;
    pd::Ref<pd::GameObject> EnemyCounterBar;
    pd::Ref<pd::GameObject> HealthBar;
    pd::Ref<pd::GameObject> AmmoCounter;
    pd::Ref<pd::GameObject> AmmoCounterBg;
    pd::Ref<pd::GameObject> CutsceneAudioHandler;
    pd::Ref<pd::GameObject> ConversationDialogue;
    pd::Ref<pd::GameObject> cutSceneParticles;
    pd::Ref<pd::GameObject> skipButton;
    // The on-foot player's look input is honoured; cleared while paused.
    bool allowMouseInput = true;
    // The reward chest after levels 2 and 3 (reward_chest.cpp).
    pd::Ref<pd::GameObject> ChestBox;
    pd::Ref<pd::LegacyAnimation> ChestBoxAnim;
    pd::Ref<pd::GameObject> ChestBoxOpenButton;
    pd::Ref<pd::Text> TapToOpen;
    pd::Ref<pd::GameObject> ClaimButton;
    pd::Ref<pd::GameObject> Sunshine;
    // Both play when they are enabled.
    pd::Ref<pd::AudioSource> Swoosh;
    pd::Ref<pd::AudioSource> Reload;
    pd::Ref<pd::GameObject> ChestBoxBase;
    pd::Ref<pd::GameObject> ChestBoxHead;
    // The item group by level number, named "GunGroup" or "GernadeGroup".
    std::vector<pd::Ref<pd::GameObject>> ChestBoxItems;
    bool DiverInTrigger = false;
    // The two looks of a boost control.
    pd::Ref<pd::Image> BoostImage;
    pd::Ref<pd::Image> SimpleImage;
    // The running aircraft intro, so that skipping can stop it.
    pd::RoutineHandle lastRoutine;

    static constexpr float heldStill = 1e-7f;
    static constexpr float loadingScreenTime = 2.0f;
    static constexpr float pauseDelay = 0.5f;
    static constexpr float lookResumeDelay = 0.5f;
    static constexpr float controlBlinkTime = 0.5f;
    static constexpr float decisionTime = 2.0f;
    static constexpr float endDelay = 1.7f;
    static constexpr float physicsStep = 0.02f;
    static constexpr int pausePlacement = 3;
    static constexpr int endPlacement = 2;
    static constexpr float chestOpeningTime = 1.6f;
    static constexpr float chestRevealTime = 3.0f;

    // Start, objectives and HUD.
    void loadNextLevel(int levelNumber);
    pd::Routine loadScreenDisplay();
    void showPrimaryObjectives();
    void initializeObjective_Text();
    void initializeObjective_Text(int temp);
    void showSecondaryObjectives(int temp);
    void Ok_dailoug_pressed();
    pd::Routine disable_game_play_buttons_on_start(float seconds);
    void ParachuteFun(bool corotinechecker);
    void ShootingFun();
    void hide_all_game_play_buttons();
    void show_all_game_play_buttons();
    void UpdateTotalKills(int TotalNoEnemies, int RemainingNoEnemies);
    float GetYRotation() const;
    void ScreenColorUp();
    void ScreenColorDown();

    // Pause, outcome and leaving.
    void pause_game_play();
    void resume_game_play();
    void restart_game_play();
    void home();
    void AllEnemiesKilled();
    void PlayerDied();
    void CompanionDied();
    pd::Routine LevelOver(bool isComplete);
    void level_complete_dailoug();
    void level_fail_dailoug();
    void next_button_pressed();
    void rateUSButton();
    void not_now_rate();

    // The reward chest.
    void NextButtonNewForChest();
    void chestBoxHandler();
    void ChestBoxOpener();
    pd::Routine ChestBoxDelayed();

    // The level root of the level being played, and its LevelModel; nullptr
    // when the level has no entry (the start says so once).
    pd::GameObject* currentLevelRoot() const;
    LevelModel* currentLevel() const;
    // The level being played is flown in the helicopter: its controls and
    // HUD are its own, and none of the on-foot HUD shows.
    bool helicopterLevel() const;

    void awake() override;
    void start() override;
    void lateUpdate() override;
    void onDisable() override;
    void onDestroy() override;

    static void describe(pd::TypeBuilder<Gameplay_Script_Handler>& t);

private:
    pd::Routine pauseRoutine();
    pd::Routine allowLookAfterResume();
    pd::Routine endRoutine();
    // Every kit NPC under the level's Enemies switched off, or spawned and on.
    void switchEnemyAi(bool on);
    // The reward of the level being played; none (with an error line) when
    // LevelRewards has no entry for it.
    std::optional<int> rewardOfLevel() const;
    void deactivateLevelRoot();
    void startLevelOver(bool isComplete);
    static void showImage(const pd::Ref<pd::Image>& image, bool shown);

    // The item group of the level being played; nullptr (with an error line) when there is none.
    pd::GameObject* chestItemOfLevel();

    pd::RoutineHandle pause_;
    pd::RoutineHandle lookResume_;
    bool chestOpened_ = false;
    bool chestItemReported_ = false;
};
