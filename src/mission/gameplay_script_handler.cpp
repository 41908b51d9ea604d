// The mission controller: creation, the loading screen, objectives, the HUD
// groups and the kill counter, and level 1's intro. Pause and the mission's
// end are in mission_end.cpp.

#include "mission/gameplay_script_handler.h"

#include <string>

#include "game_state/my_game_constants.h"
#include "menus/sound_manager_script.h"
#include "mission/level_model.h"
#include "platform/audio/audio_listener.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/kit/kit_hooks.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/player_prefs.h"
#include "platform/services/analytics.h"
#include "services/ads_utility.h"

using pd::PlayerPrefs;

namespace {

// Skips an empty reference, so a scene may leave out a HUD object without the callers having to
// test for it.
void setActive(const pd::Ref<pd::GameObject>& object, bool active) {
    if (pd::GameObject* g = object.get()) g->setActive(active);
}

// The kit's player body and its mouse look answer to the mission being played.
[[maybe_unused]] const bool missionHooksInstalled = [] {
    // Both hooks look gsh up at the moment of the call and keep no pointer, so they can be
    // installed before a mission exists and still find the right controller after a scene change.
    // With no mission, a death is dropped.
    pd::KitHooks::playerDied = [] {
        if (Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get()) mission->PlayerDied();
    };
    // Without a mission the yaw is 0, the same value GetYRotation gives for a level that has no
    // spawn point.
    pd::KitHooks::startYaw = [] {
        const Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get();
        return mission ? mission->GetYRotation() : 0.0f;
    };
    // The returned value carries no meaning; it gives the constant an initializer, and running
    // that initializer is what installs the hooks.
    return true;
}();

}  // namespace

// Each string is the name a member is registered under and is independent of the C++ identifier,
// so renaming a member does not rename it for data that uses the string. initializeObjective_Text
// is overloaded and its address would be ambiguous here, so showPrimaryObjectives and
// showSecondaryObjectives are registered for its two forms.
void Gameplay_Script_Handler::describe(pd::TypeBuilder<Gameplay_Script_Handler>& t) {
    using G = Gameplay_Script_Handler;
    t.field("selectedLevel_Prefs", &G::selectedLevel_Prefs)
        .field("unlockedLevel_Prefs", &G::unlockedLevel_Prefs)
        .field("objective_dailoug", &G::objective_dailoug)
        .field("objectives", &G::objectives)
        .field("showingPrimaryObjectives", &G::showingPrimaryObjectives)
        .field("objectiveTexts", &G::objectiveTexts)
        .field("gp_1", &G::gp_1)
        .field("gp_2", &G::gp_2)
        .field("gp_3", &G::gp_3)
        .field("gp_4", &G::gp_4)
        .field("loadingScreenObject", &G::loadingScreenObject)
        .field("pause_dailoug", &G::pause_dailoug)
        .field("level_fail", &G::level_fail)
        .field("level_complete", &G::level_complete)
        .field("totalLevels", &G::totalLevels)
        .field("LevelRewards", &G::LevelRewards)
        .field("LevelRewardCash", &G::LevelRewardCash)
        .field("level_complete_or_fail_event", &G::level_complete_or_fail_event)
        .field("displayAdsOnce", &G::displayAdsOnce)
        .field("level_complete_test", &G::level_complete_test)
        .field("level_fail_test", &G::level_fail_test)
        .field("rate_us_dialoug", &G::rate_us_dialoug)
        .field("TargetsKilled", &G::TargetsKilled)
        .field("MiniMap", &G::MiniMap)
        .field("Starting_Dialogue", &G::Starting_Dialogue)
        .field("LevelFailReason", &G::LevelFailReason)
        .field("ParachuteRigidBody", &G::ParachuteRigidBody)
        .field("ScreenFader", &G::ScreenFader)
        .field("CrossHair", &G::CrossHair)
        .field("EnemyCounterBar", &G::EnemyCounterBar)
        .field("HealthBar", &G::HealthBar)
        .field("AmmoCounter", &G::AmmoCounter)
        .field("AmmoCounterBg", &G::AmmoCounterBg)
        .field("CutsceneAudioHandler", &G::CutsceneAudioHandler)
        .field("ConversationDialogue", &G::ConversationDialogue)
        .field("cutSceneParticles", &G::cutSceneParticles)
        .field("skipButton", &G::skipButton)
        .field("allowMouseInput", &G::allowMouseInput)
        .field("ChestBox", &G::ChestBox)
        .field("ChestBoxAnim", &G::ChestBoxAnim)
        .field("ChestBoxOpenButton", &G::ChestBoxOpenButton)
        .field("TapToOpen", &G::TapToOpen)
        .field("ClaimButton", &G::ClaimButton)
        .field("Sunshine", &G::Sunshine)
        .field("Swoosh", &G::Swoosh)
        .field("Reload", &G::Reload)
        .field("ChestBoxBase", &G::ChestBoxBase)
        .field("ChestBoxHead", &G::ChestBoxHead)
        .field("ChestBoxItems", &G::ChestBoxItems)
        .field("DiverInTrigger", &G::DiverInTrigger)
        .field("BoostImage", &G::BoostImage)
        .field("SimpleImage", &G::SimpleImage)
        .op("loadNextLevel", &G::loadNextLevel)
        .op("showPrimaryObjectives", &G::showPrimaryObjectives)
        .op("showSecondaryObjectives", &G::showSecondaryObjectives)
        .op("Ok_dailoug_pressed", &G::Ok_dailoug_pressed)
        .op("ParachuteFun", &G::ParachuteFun)
        .op("ShootingFun", &G::ShootingFun)
        .op("hide_all_game_play_buttons", &G::hide_all_game_play_buttons)
        .op("show_all_game_play_buttons", &G::show_all_game_play_buttons)
        .op("ScreenColorUp", &G::ScreenColorUp)
        .op("ScreenColorDown", &G::ScreenColorDown)
        .op("pause_game_play", &G::pause_game_play)
        .op("resume_game_play", &G::resume_game_play)
        .op("restart_game_play", &G::restart_game_play)
        .op("home", &G::home)
        .op("AllEnemiesKilled", &G::AllEnemiesKilled)
        .op("PlayerDied", &G::PlayerDied)
        .op("CompanionDied", &G::CompanionDied)
        .op("level_complete_dailoug", &G::level_complete_dailoug)
        .op("level_fail_dailoug", &G::level_fail_dailoug)
        .op("next_button_pressed", &G::next_button_pressed)
        .op("rateUSButton", &G::rateUSButton)
        .op("not_now_rate", &G::not_now_rate)
        .op("NextButtonNewForChest", &G::NextButtonNewForChest)
        .op("chestBoxHandler", &G::chestBoxHandler)
        .op("ChestBoxOpener", &G::ChestBoxOpener);
}
PD_COMPONENT(Gameplay_Script_Handler)

void Gameplay_Script_Handler::awake() {
    // Has to be set before loadNextLevel: switching the level root on wakes its LevelModel, which
    // reads gsh and selectedLevel_Prefs during its own set-up.
    gsh = this;
    // The saved values replace whatever the scene data put into these two registered fields; a
    // player with nothing saved starts at level 1.
    unlockedLevel_Prefs = PlayerPrefs::GetInt(MyGameConstants::unlockedLevelPref, 1);
    selectedLevel_Prefs = PlayerPrefs::GetInt(MyGameConstants::currentLevelPref, 1);
    // A stored level with no entry (level numbers start at 1) would leave a dead
    // scene; the player picks a level again in the menu.
    if (selectedLevel_Prefs < 1 || selectedLevel_Prefs >= static_cast<int>(totalLevels.size())) {
        // Entry 0 does not count as a level, so with 6 entries the levels 1 to 5 pass, while 0 and
        // 6 end up here.
        pd::Log::error("Gameplay_Script_Handler: level " + std::to_string(selectedLevel_Prefs) +
                       " has no entry in totalLevels (" + std::to_string(totalLevels.size()) +
                       " entries); back to the menu");
        pd::World::current().loadScene("MainMenu");
        // Leaves before the music, the analytics event and the level root, so a refused level is
        // not reported as played.
        return;
    }
    // The sound manager may be absent, in which case the mission runs without starting its music.
    if (SoundManager_Script* sound = SoundManager_Script::_instance.get()) {
        sound->playMusic_Sound(sound->gpSound);
        if (auto* listener = sound->getComponent<pd::AudioListener>()) listener->setEnabled(true);
    }

    pd::Log::info("Hide Banner and Log Screen Event Call Sent");
    // Level 3, for example, is reported as User_Started_Playing_3.
    pd::Analytics::designEvent("User_Started_Playing_" + std::to_string(selectedLevel_Prefs));
    AdsUtility::hideBanner();

    // Normal speed is restored before the level wakes and the loading routine starts, whatever
    // scale was in force until now.
    pd::Time::setTimeScale(1.0f);

    // The root is switched on ahead of the loading routine, so the level has been set up well
    // before that routine takes the loading screen down and asks for the cut scene or the
    // objectives.
    loadNextLevel(selectedLevel_Prefs);
    startCoroutine(loadScreenDisplay());
}

void Gameplay_Script_Handler::onDestroy() {
    // The next scene's controller may already have put itself into gsh by the time this one is
    // destroyed; clearing without the test would wipe out the new one.
    if (gsh.get() == this) gsh = nullptr;
}

pd::GameObject* Gameplay_Script_Handler::currentLevelRoot() const {
    // Tested again although awake checks the range too, because awake leaves a refused number in
    // selectedLevel_Prefs and other methods may still ask for its root.
    if (selectedLevel_Prefs < 0 || selectedLevel_Prefs >= static_cast<int>(totalLevels.size())) return nullptr;
    return totalLevels[static_cast<std::size_t>(selectedLevel_Prefs)].get();
}

LevelModel* Gameplay_Script_Handler::currentLevel() const {
    // Looked up at each call and not cached, so a root that has gone away or has no LevelModel
    // gives nullptr. Callers have to test the result.
    pd::GameObject* root = currentLevelRoot();
    return root ? root->getComponent<LevelModel>() : nullptr;
}

bool Gameplay_Script_Handler::helicopterLevel() const {
    // A level that cannot be found counts as an on-foot level.
    const LevelModel* level = currentLevel();
    return level && level->isHelicopterLevel;
}

// Only switches a root on. It neither changes selectedLevel_Prefs nor switches off a root that is
// already active, so currentLevel does not follow a call made with another number.
void Gameplay_Script_Handler::loadNextLevel(int levelNumber) {
    pd::GameObject* root = levelNumber >= 0 && levelNumber < static_cast<int>(totalLevels.size())
                               ? totalLevels[static_cast<std::size_t>(levelNumber)].get()
                               : nullptr;
    if (!root) {
        pd::Log::error("Gameplay_Script_Handler: level " + std::to_string(levelNumber) +
                       " is missing: totalLevels has no level root for it");
        return;
    }
    // A root without a LevelModel is still activated, but currentLevel then returns nullptr: the
    // cut scene is passed over and deaths are not counted.
    if (!root->getComponent<LevelModel>())
        pd::Log::error("Gameplay_Script_Handler: level root '" + root->path() + "' has no LevelModel");
    root->setActive(true);
}

// Decides what the player sees first. The loading screen stays up for loadingScreenTime, 2
// seconds, and then either the cut scene or the objective dialogue takes over.
pd::Routine Gameplay_Script_Handler::loadScreenDisplay() {
    setActive(loadingScreenObject, true);
    co_await pd::Wait(loadingScreenTime);
    setActive(loadingScreenObject, false);
    // Fetched after the wait on purpose, since a pointer taken before it could be stale by now.
    LevelModel* level = currentLevel();
    if (level && level->hasCutScene) {
        // The objectives are held back on this path; LevelModel::OnReachedGround asks for them
        // through showPrimaryObjectives once the cut scene is over.
        level->cutSceneInitilized();
    } else {
        initializeObjective_Text();
    }
}

// Hides the on-foot HUD on level 1 and on helicopter levels; the others keep what the scene shows.
// Level 1 also gets the starting dialogue, while a helicopter level loses the on-foot control
// groups as well.
void Gameplay_Script_Handler::start() {
    const bool flown = helicopterLevel();
    if (selectedLevel_Prefs != 1 && !flown) return;
    if (flown) {
        hide_all_game_play_buttons();
    } else {
        setActive(Starting_Dialogue, true);
    }
    setActive(CrossHair, false);
    setActive(EnemyCounterBar, false);
    setActive(HealthBar, false);
    setActive(AmmoCounter, false);
    setActive(AmmoCounterBg, false);
}

// An unambiguous name for the form without an argument, used by LevelModel::OnReachedGround and by
// the registered operation.
void Gameplay_Script_Handler::showPrimaryObjectives() { initializeObjective_Text(); }

void Gameplay_Script_Handler::initializeObjective_Text() {
    // In 64 bits: the stored level may be any int.
    const long long index = static_cast<long long>(selectedLevel_Prefs) - 1;
    // A level without a text returns here with the dialogue still closed and
    // showingPrimaryObjectives unchanged. The subtraction above is done in 64 bits because the
    // smallest int minus 1 would overflow.
    if (index < 0 || index >= static_cast<long long>(objectiveTexts.size())) {
        pd::Log::error("Gameplay_Script_Handler: no objective text for level " + std::to_string(selectedLevel_Prefs) +
                       " (objectiveTexts has " + std::to_string(objectiveTexts.size()) + " entries)");
        return;
    }
    if (pd::Text* label = objectives.get()) label->setText(objectiveTexts[static_cast<std::size_t>(index)]);
    setActive(objective_dailoug, true);
    // Read by Ok_dailoug_pressed, which blinks the control groups when this is set.
    showingPrimaryObjectives = true;
}

// Here temp is the entry itself, with no shift by one: 3 shows entry 3, which is also the primary
// text of level 4. showingPrimaryObjectives is left as it was.
void Gameplay_Script_Handler::initializeObjective_Text(int temp) {
    if (temp < 0 || temp >= static_cast<int>(objectiveTexts.size())) {
        pd::Log::error("Gameplay_Script_Handler: no objective text " + std::to_string(temp) + " (objectiveTexts has " +
                       std::to_string(objectiveTexts.size()) + " entries)");
        return;
    }
    if (pd::Text* label = objectives.get()) label->setText(objectiveTexts[static_cast<std::size_t>(temp)]);
    setActive(objective_dailoug, true);
}

void Gameplay_Script_Handler::showSecondaryObjectives(int temp) { initializeObjective_Text(temp); }

// Closing the objective dialogue is what sets the level going: the map, the enemies and the
// companion are switched on from here.
void Gameplay_Script_Handler::Ok_dailoug_pressed() {
    if (SoundManager_Script* sound = SoundManager_Script::_instance.get()) sound->buttonClickSound();
    setActive(objective_dailoug, false);
    // Passing the negated test also switches the map off on a helicopter level, should the scene
    // have left it on.
    setActive(MiniMap, !helicopterLevel());
    if (LevelModel* level = currentLevel()) {
        setActive(level->Enemies, true);
        // Level 2's companion is left as it is here; ShootingFun can switch it on later.
        if (selectedLevel_Prefs != 2) setActive(level->CompanionObj, true);
    }
    if (showingPrimaryObjectives) startCoroutine(disable_game_play_buttons_on_start(controlBlinkTime));
}

// Takes the control groups away and gives them back after the wait. The return goes through
// show_all_game_play_buttons, so the exceptions for level 1 and helicopter levels hold here too.
pd::Routine Gameplay_Script_Handler::disable_game_play_buttons_on_start(float seconds) {
    setActive(gp_1, false);
    setActive(gp_2, false);
    setActive(gp_3, false);
    co_await pd::Wait(seconds);
    show_all_game_play_buttons();
}

// Starts level 1's aircraft intro when given true and cuts it short when given false; on other
// levels both calls do nothing.
void Gameplay_Script_Handler::ParachuteFun(bool corotinechecker) {
    if (selectedLevel_Prefs != 1) return;
    if (corotinechecker) {
        LevelModel* first = nullptr;
        if (totalLevels.size() > 1)
            if (pd::GameObject* root = totalLevels[1].get()) first = root->getComponent<LevelModel>();
        if (!first) {
            pd::Log::error("Gameplay_Script_Handler: no aircraft intro: totalLevels[1] holds no LevelModel");
            return;
        }
        // The routine belongs to this controller and not to the LevelModel that supplies it, and
        // the handle is kept so that the skip branch below can stop it.
        lastRoutine = startCoroutine(first->AeroplaneScene());
        return;
    }
    // Must come first: an intro still running would show the fader and the skip button again at
    // its next steps.
    stopCoroutine(lastRoutine);
    setActive(ConversationDialogue, false);
    setActive(ScreenFader, false);
    if (totalLevels.size() > 1)
        if (pd::GameObject* root = totalLevels[1].get())
            if (LevelModel* first = root->getComponent<LevelModel>()) setActive(first->FirstLevelCutScene, false);
    // From here on the steps match the end of LevelModel::AeroplaneScene, so the diver is released
    // to physics and gp_4 appears whether the intro is skipped or plays out. A change to one
    // ending is needed in the other.
    if (pd::GameObject* diver = ParachuteRigidBody.get())
        if (auto* body = diver->getComponent<pd::Rigidbody>()) body->setIsKinematic(false);
    setActive(gp_4, true);
    setActive(skipButton, false);
    if (pd::GameObject* holder = CutsceneAudioHandler.get())
        if (auto* source = holder->getComponent<pd::AudioSource>()) source->stop();
}

// Brings back HUD parts that start hid on level 1. Unlike Ok_dailoug_pressed, it switches the
// companion on for level 2 as well.
void Gameplay_Script_Handler::ShootingFun() {
    show_all_game_play_buttons();
    setActive(AmmoCounter, true);
    setActive(AmmoCounterBg, true);
    setActive(MiniMap, true);
    setActive(CrossHair, true);
    if (LevelModel* level = currentLevel()) setActive(level->CompanionObj, true);
}

// gp_4 is not part of this group; the aircraft intro and its skip branch switch it.
void Gameplay_Script_Handler::hide_all_game_play_buttons() {
    setActive(gp_1, false);
    setActive(gp_2, false);
    setActive(gp_3, false);
}

void Gameplay_Script_Handler::show_all_game_play_buttons() {
    // The test sits here and not in the callers, so the blink routine cannot bring the on-foot
    // controls into a helicopter level when its wait ends.
    if (helicopterLevel()) return;
    setActive(gp_1, true);
    setActive(gp_2, true);
    // On level 1 gp_3 is not switched off here, merely left in the state it had.
    if (selectedLevel_Prefs != 1) setActive(gp_3, true);
}

void Gameplay_Script_Handler::UpdateTotalKills(int TotalNoEnemies, int RemainingNoEnemies) {
    pd::Text* label = TargetsKilled.get();
    if (!label) return;
    // In 64 bits: scene data may hold any ints.
    const long long killed = static_cast<long long>(TotalNoEnemies) - static_cast<long long>(RemainingNoEnemies);
    // With 10 enemies in total and 7 remaining the label reads 3 / 10.
    label->setText(std::to_string(killed) + " / " + std::to_string(TotalNoEnemies));
}

// Gives the kit the heading of the spawn point, the same object LevelModel::awake uses to place
// and turn the player's body. A level or spawn point that is missing gives 0.
float Gameplay_Script_Handler::GetYRotation() const {
    const LevelModel* level = currentLevel();
    const pd::GameObject* spawn = level ? level->playerPos.get() : nullptr;
    return spawn ? spawn->transform().eulerAngles().y : 0.0f;
}

// An image is shown by switching it on together with its object (scenes
// keep the hidden look's object inactive) and hidden by switching it off
// alone, so an image on a control's own object never takes the control away.
void Gameplay_Script_Handler::showImage(const pd::Ref<pd::Image>& image, bool shown) {
    pd::Image* i = image.get();
    if (!i) return;
    if (shown) i->gameObject().setActive(true);
    i->setEnabled(shown);
}

// Returns the boost control to its simple look; ScreenColorDown is the mirror image. Each shows
// one image and hides the other, so the two are not left on together.
void Gameplay_Script_Handler::ScreenColorUp() {
    pd::Log::info("Up");
    showImage(SimpleImage, true);
    showImage(BoostImage, false);
}

void Gameplay_Script_Handler::ScreenColorDown() {
    pd::Log::info("Down");
    showImage(BoostImage, true);
    showImage(SimpleImage, false);
}

void Gameplay_Script_Handler::lateUpdate() {
    if (pd::Input::backKeyDown()) pause_game_play();
    if (level_complete_test) {
        // Cleared before the call, so setting the flag once completes the mission once. If both
        // flags are set, completion is asked for first and failure follows in the same step.
        level_complete_test = false;
        level_complete_dailoug();
    }
    if (level_fail_test) {
        level_fail_test = false;
        level_fail_dailoug();
    }
}

// Takes the big banner down with the controller, so that it does not stay on screen after the
// mission.
void Gameplay_Script_Handler::onDisable() { AdsUtility::hideBigBanner(); }
