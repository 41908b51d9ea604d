// The mission controller's pause, the three ways a mission is decided, the
// completion and failure dialogues with their one-way latch, and the buttons
// that leave the mission scene.

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "game_state/my_game_constants.h"
#include "menus/sound_manager_script.h"
#include "mission/gameplay_script_handler.h"
#include "mission/level_model.h"
#include "platform/audio/audio_listener.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/kit/npc_soldier.h"
#include "platform/prefs/player_prefs.h"
#include "platform/services/analytics.h"
#include "platform/services/device.h"
#include "services/ads_utility.h"

using pd::PlayerPrefs;

namespace {

// An unset reference is skipped, so callers can switch optional scene objects without testing each
// one.
void setActive(const pd::Ref<pd::GameObject>& object, bool active) {
    if (pd::GameObject* g = object.get()) g->setActive(active);
}

SoundManager_Script* soundManager() { return SoundManager_Script::_instance.get(); }

void clickSound() {
    if (SoundManager_Script* sound = soundManager()) sound->buttonClickSound();
}

// The sound manager's object carries the scene's ears.
void setSoundListener(bool on) {
    if (SoundManager_Script* sound = soundManager())
        if (auto* listener = sound->getComponent<pd::AudioListener>()) listener->setEnabled(on);
}

// Pausing and ending a mission both leave the time scale at heldStill. It is put back before the
// load, or the next scene would start almost frozen.
void leaveTo(const char* scene) {
    pd::Time::setTimeScale(1.0f);
    pd::Time::setFixedDeltaTime(Gameplay_Script_Handler::physicsStep);
    pd::World::current().loadScene(scene);
}

}  // namespace

void Gameplay_Script_Handler::switchEnemyAi(bool on) {
    const LevelModel* level = currentLevel();
    pd::GameObject* enemies = level ? level->Enemies.get() : nullptr;
    if (!enemies) return;
    std::vector<pd::NpcSoldier*> soldiers;
    enemies->getComponentsInChildren<pd::NpcSoldier>(soldiers, true);
    for (pd::NpcSoldier* soldier : soldiers) {
        // Set before the component is enabled, so the soldier already counts as spawned by then.
        // Switching off leaves the flag as it was.
        if (on) soldier->spawned = true;
        soldier->setEnabled(on);
    }
}

// Sound, look, buttons, body and enemies are stopped by this call itself, while the clock runs on
// until pauseRoutine() holds it pauseDelay later. resume_game_play() has to undo both parts.
void Gameplay_Script_Handler::pause_game_play() {
    if (SoundManager_Script* sound = soundManager()) {
        sound->buttonClickSound();
        sound->gp_Sound_Stop();
    }
    allowMouseInput = false;
    // A resume's pending look switch must not hand the look back while paused.
    stopCoroutine(lookResume_);
    hide_all_game_play_buttons();
    const LevelModel* level = currentLevel();
    // Null when there is no current level or its player is unset; the dialogue and the enemies are
    // still handled then.
    pd::FpsPlayer* body = level ? level->player.get() : nullptr;
    if (body) body->setEnabled(false);
    // A second press while the first is pending asks for no second interstitial.
    if (!isRunning(pause_)) pause_ = startCoroutine(pauseRoutine());
    if (body) body->paused = true;
    setActive(pause_dailoug, true);
    switchEnemyAi(false);
}

pd::Routine Gameplay_Script_Handler::pauseRoutine() {
    co_await pd::Wait(pauseDelay);
    // Lowered only after the wait, which counts game time: at heldStill the delay would hardly
    // ever run out.
    pd::Time::setTimeScale(heldStill);
    pd::Log::info("Interstitial Call Sent Now Show Ad = Pause Interstitial");
    AdsUtility::showAd(pausePlacement);
}

void Gameplay_Script_Handler::resume_game_play() {
    // Resumed before the pause took hold: its hold and its interstitial are
    // called off, or the game would stand still with no dialogue.
    stopCoroutine(pause_);
    pd::Time::setTimeScale(1.0f);
    if (SoundManager_Script* sound = soundManager()) {
        sound->buttonClickSound();
        sound->gp_Sound_Resume();
    }
    show_all_game_play_buttons();
    setActive(pause_dailoug, false);
    switchEnemyAi(true);
    const LevelModel* level = currentLevel();
    pd::FpsPlayer* body = level ? level->player.get() : nullptr;
    if (body) {
        body->setEnabled(true);
        body->paused = false;
    }
    // A repeated resume starts the delay again, so the look comes back lookResumeDelay after the
    // latest one.
    stopCoroutine(lookResume_);
    lookResume_ = startCoroutine(allowLookAfterResume());
    if (body) body->resetLookInput();
}

pd::Routine Gameplay_Script_Handler::allowLookAfterResume() {
    // Real time keeps this delay the same length at any time scale.
    co_await pd::WaitRealtime(lookResumeDelay);
    allowMouseInput = true;
}

void Gameplay_Script_Handler::restart_game_play() {
    clickSound();
    pd::Time::setTimeScale(1.0f);
    pd::Time::setFixedDeltaTime(physicsStep);
    // Reloads the scene this object belongs to, by build index; the active scene is used only if
    // the object has none.
    pd::Scene* scene = gameObject().scene();
    pd::World::current().loadScene(scene ? scene->buildIndex() : pd::World::current().activeScene().buildIndex());
}

void Gameplay_Script_Handler::home() {
    clickSound();
    leaveTo("MainMenu");
}

void Gameplay_Script_Handler::AllEnemiesKilled() { startLevelOver(true); }

void Gameplay_Script_Handler::PlayerDied() { startLevelOver(false); }

void Gameplay_Script_Handler::CompanionDied() {
    startLevelOver(false);
    // Activated without waiting for the failure dialogue, which LevelOver() opens only after
    // decisionTime.
    setActive(LevelFailReason, true);
}

void Gameplay_Script_Handler::startLevelOver(bool isComplete) { startCoroutine(LevelOver(isComplete)); }

// Nothing is decided until the wait ends. If the last enemy and the player die close together, two
// of these routines are pending; the first to finish takes the latch in its dialogue method, and
// the other's call returns without effect.
pd::Routine Gameplay_Script_Handler::LevelOver(bool isComplete) {
    hide_all_game_play_buttons();
    co_await pd::Wait(decisionTime);
    if (isComplete) {
        level_complete_dailoug();
    } else {
        level_fail_dailoug();
    }
}

// The level number is the index itself, so level 3 needs at least 4 entries. A level outside the
// list gives nullopt rather than 0, which lets the caller leave both the label and the cash
// untouched.
std::optional<int> Gameplay_Script_Handler::rewardOfLevel() const {
    if (selectedLevel_Prefs < 0 || selectedLevel_Prefs >= static_cast<int>(LevelRewards.size())) {
        pd::Log::error("Gameplay_Script_Handler: no reward for level " + std::to_string(selectedLevel_Prefs) +
                       " (LevelRewards has " + std::to_string(LevelRewards.size()) + " entries)");
        return std::nullopt;
    }
    return LevelRewards[static_cast<std::size_t>(selectedLevel_Prefs)];
}

void Gameplay_Script_Handler::deactivateLevelRoot() {
    if (pd::GameObject* root = currentLevelRoot()) root->setActive(false);
}

void Gameplay_Script_Handler::level_complete_dailoug() {
    if (level_complete_or_fail_event) return;
    // Latched before any other step, so a second trigger entry or a late LevelOver() cannot pay
    // the reward or unlock a level again.
    level_complete_or_fail_event = true;
    pd::Analytics::designEvent("User_Completed_Level_" + std::to_string(selectedLevel_Prefs));
    pd::Log::status("Level " + std::to_string(selectedLevel_Prefs) + " complete");

    const int unlocked = PlayerPrefs::GetInt(MyGameConstants::unlockedLevelPref, 1);
    // Only the newest unlocked level moves the unlock on: with 3 unlocked, completing 3 stores 4,
    // while replaying 2 leaves it at 3. Both values default to 1, so the first completion on a
    // fresh install unlocks 2. The limit test keeps unlocked + 1 from overflowing, and the member
    // is updated along with the stored value.
    if (PlayerPrefs::GetInt(MyGameConstants::currentLevelPref, 1) == unlocked && unlocked < std::numeric_limits<int>::max()) {
        PlayerPrefs::SetInt(MyGameConstants::unlockedLevelPref, unlocked + 1);
        unlockedLevel_Prefs = unlocked + 1;
    }
    pd::Device::vibrate();
    if (SoundManager_Script* sound = soundManager()) {
        sound->gp_Sound_Stop();
        sound->levelFail_Or_CompleteSound(sound->levelComplete);
    }
    hide_all_game_play_buttons();

    // A level without a reward entry still gets its completion dialogue; only the label and the
    // payment are skipped.
    if (const std::optional<int> reward = rewardOfLevel()) {
        if (pd::GameObject* holder = LevelRewardCash.get())
            if (auto* label = holder->getComponentInChildren<pd::Text>(true)) label->setText(std::to_string(*reward));
        MyGameConstants::AddCash(*reward);
    }
    setActive(level_complete, true);
    setSoundListener(false);
    deactivateLevelRoot();
    startCoroutine(endRoutine());
}

void Gameplay_Script_Handler::level_fail_dailoug() {
    // The latch is shared with completion, so whichever outcome comes first stands. Failing
    // changes neither the unlocked level nor the cash.
    if (level_complete_or_fail_event) return;
    pd::Analytics::designEvent("User_Failed_Level_" + std::to_string(selectedLevel_Prefs));
    pd::Log::status("Level " + std::to_string(selectedLevel_Prefs) + " failed");
    level_complete_or_fail_event = true;
    if (SoundManager_Script* sound = soundManager()) {
        sound->gp_Sound_Stop();
        sound->levelFail_Or_CompleteSound(sound->levelFail);
    }
    hide_all_game_play_buttons();
    pd::Device::vibrate();
    setActive(level_fail, true);
    deactivateLevelRoot();
    setSoundListener(false);
    startCoroutine(endRoutine());
}

pd::Routine Gameplay_Script_Handler::endRoutine() {
    co_await pd::Wait(endDelay);
    // Held after endDelay has run in game time. From here on, anything that must still happen on
    // the end screens has to wait in real time, until a scene change restores the scale.
    pd::Time::setTimeScale(heldStill);
    if (displayAdsOnce) co_return;
    // Set before the ads are requested, so this controller shows the end banner and interstitial
    // once at most, while the clock is held on every run.
    displayAdsOnce = true;
    AdsUtility::showBigBanner(BigBannerPosition::Left);
    pd::Log::info("Interstitial Call Sent Now Show Ad = Gameplay(Fail/Complete) Interstitial");
    AdsUtility::showAd(endPlacement);
}

// Unlike home(), this also silences the result sound and sets the return hints, which must be done
// before the menu scene is loaded.
void Gameplay_Script_Handler::next_button_pressed() {
    if (SoundManager_Script* sound = soundManager()) {
        sound->buttonClickSound();
        sound->Stop_levelFail_Or_CompleteSound();
    }
    MyGameConstants::SetReturnToMenuHints();
    leaveTo("MainMenu");
}

void Gameplay_Script_Handler::rateUSButton() {
    clickSound();
    pd::Analytics::designEvent("User_Rated_from_Gameplay");
    AdsUtility::openRateApp();
}

void Gameplay_Script_Handler::not_now_rate() {
    clickSound();
    setActive(rate_us_dialoug, false);
    // Only the object is shown again; going through level_complete_dailoug() would stop at the
    // latch and show nothing.
    setActive(level_complete, true);
}
