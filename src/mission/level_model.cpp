/*
 * Sets a level up when its root wakes, then counts its enemies down. The set-up places the player,
 * grants weapon slots, shows the chosen character and picks the first weapon from the slots now
 * owned, so granting must precede picking. Deaths arrive through the npcDied hook, which finds the
 * level through gsh; each lowers the count, refreshes the HUD and, at zero, is reported to the
 * mission controller. Level 1's aircraft intro is written here as a coroutine, but the controller
 * starts and stops it.
 */
#include "mission/level_model.h"

#include <string>

#include "game_state/my_game_constants.h"
#include "mission/gameplay_script_handler.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/screen_fade.h"
#include "platform/kit/weapon_list.h"
#include "platform/kit/weapon_slot.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/player_prefs.h"
#include "platform/services/device.h"
#include "platform/tactical/target_marker.h"

using pd::PlayerPrefs;

namespace {

// Where GunSelection ends up when no better weapon is owned; it does not ask whether this slot is
// owned.
constexpr int knifeSlot = 1;
// Saved weapon numbers are one above the Weapons value, so this default gives value 1 in awake.
constexpr int defaultEquippedWeapon = 2;
constexpr float fadeInTime = 1.5f;

void setActive(const pd::Ref<pd::GameObject>& object, bool active) {
    if (pd::GameObject* g = object.get()) g->setActive(active);
}

// The body fills its weaponList when it wakes, which may be after the level's set-up.
pd::WeaponList* weaponListOf(pd::FpsPlayer* body) {
    // The result is nullptr without a body, or when neither the body's own reference nor the
    // search among its children finds a list.
    if (!body) return nullptr;
    if (pd::WeaponList* list = body->weaponList.get()) return list;
    return body->gameObject().getComponentInChildren<pd::WeaponList>(true);
}

// Tactical squad soldiers and kit NPCs report their deaths to the level being played.
[[maybe_unused]] const bool npcDiedHookInstalled = [] {
    // The dead object is ignored: a reported death counts as one kill for the level being played,
    // and is dropped when there is no mission or no level.
    pd::KitHooks::npcDied = [](pd::GameObject&) {
        if (const Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get())
            if (LevelModel* level = mission->currentLevel()) level->EnemiesKilled();
    };
    return true;
}();

}  // namespace

void LevelModel::describe(pd::TypeBuilder<LevelModel>& t) {
    t.field("playerPos", &LevelModel::playerPos)
        .field("player", &LevelModel::player)
        .field("MainFPS", &LevelModel::MainFPS)
        .field("Environment", &LevelModel::Environment)
        .field("Enemies", &LevelModel::Enemies)
        .field("FirstWeapon", &LevelModel::FirstWeapon)
        .field("TotalNoEnemies", &LevelModel::TotalNoEnemies)
        .field("RemainingNoEnemies", &LevelModel::RemainingNoEnemies)
        .field("isSniperlevel", &LevelModel::isSniperlevel)
        .field("SniperIndex", &LevelModel::SniperIndex)
        .field("haveMachiingun", &LevelModel::haveMachiingun)
        .field("MGIndex", &LevelModel::MGIndex)
        .field("haveGernade", &LevelModel::haveGernade)
        .field("GernadesIndex", &LevelModel::GernadesIndex)
        .field("GernadesValue", &LevelModel::GernadesValue)
        .field("charachters", &LevelModel::charachters)
        .field("hasCutScene", &LevelModel::hasCutScene)
        .field("cutSceneObj", &LevelModel::cutSceneObj)
        .field("FirstLevelCutScene", &LevelModel::FirstLevelCutScene)
        .field("CompanionObj", &LevelModel::CompanionObj)
        .field("AiControllerNodes", &LevelModel::AiControllerNodes)
        .field("isHelicopterLevel", &LevelModel::isHelicopterLevel)
        .op("UpdateTargets", &LevelModel::UpdateTargets)
        .op("EnemiesKilled", &LevelModel::EnemiesKilled)
        .op("GunSelection", &LevelModel::GunSelection)
        .op("cutSceneInitilized", &LevelModel::cutSceneInitilized)
        .op("OnReachedGround", &LevelModel::OnReachedGround);
}
PD_COMPONENT(LevelModel)

void CutsceneSoundHandler::describe(pd::TypeBuilder<CutsceneSoundHandler>& t) {
    // AeroplaneScene reaches its clips through pointers to these members and treats the strings as
    // names to look up in AudioLibrary, so a field holds a clip's name and not the clip.
    t.field("AeroplaneSound", &CutsceneSoundHandler::AeroplaneSound)
        .field("BackGroundThriller", &CutsceneSoundHandler::BackGroundThriller)
        .field("ChaseMusic", &CutsceneSoundHandler::ChaseMusic)
        .field("SuspenseMusic", &CutsceneSoundHandler::SuspenseMusic)
        .field("MaleSound", &CutsceneSoundHandler::MaleSound)
        .field("FemaleSound", &CutsceneSoundHandler::FemaleSound)
        .field("AirSound", &CutsceneSoundHandler::AirSound)
        .field("BuckleUpFemale", &CutsceneSoundHandler::BuckleUpFemale)
        .field("StayAlertMale", &CutsceneSoundHandler::StayAlertMale)
        .field("Level2Container", &CutsceneSoundHandler::Level2Container)
        .field("Level2Cutplay", &CutsceneSoundHandler::Level2Cutplay)
        .field("Level2LastCover", &CutsceneSoundHandler::Level2LastCover)
        .field("Level2together", &CutsceneSoundHandler::Level2together)
        .field("Level2WalkieTalkie", &CutsceneSoundHandler::Level2WalkieTalkie);
}
PD_COMPONENT(CutsceneSoundHandler)

std::string_view LevelModel::weaponName(Weapons w) {
    // A value without an entry in the table gives an empty name, which merely shortens the log
    // line that uses it.
    for (const auto& [name, value] : pd::EnumInfo<Weapons>::values)
        if (value == w) return name;
    return "";
}

// Set-up, when the mission controller activates this level root: gsh and
// its selected level are already in place.
void LevelModel::awake() {
    // Done before the helicopter branch, so both kinds of level get their controller nodes.
    setActive(AiControllerNodes, true);
    // A helicopter level needs none of the on-foot set-up below: no placement, weapons, character
    // body or MainFPS. Its enemies are still counted, since start makes no such distinction.
    if (isHelicopterLevel) {
        // The helicopter waits on its pad in the level's own data.
        setActive(Environment, true);
        return;
    }

    // A missing player is reported but does not end the set-up; the environment and the character
    // are still switched on, and the later steps that need the body test for it.
    pd::FpsPlayer* body = player.get();
    if (body) {
        if (const pd::GameObject* spawn = playerPos.get()) {
            body->transform().setPositionAndRotation(spawn->transform().position(), spawn->transform().rotation());
        } else {
            pd::Log::error("LevelModel '" + gameObject().name() + "': no playerPos; the player stays where it is");
        }
    } else {
        pd::Log::error("LevelModel '" + gameObject().name() + "': no player");
    }

    setActive(Environment, true);

    if (body) {
        if (pd::WeaponList* list = weaponListOf(body)) {
            // Has to run before GunSelection, which reads the haveWeapon marks set here.
            grantWeapons(*list);
        } else {
            pd::Log::error("LevelModel '" + gameObject().name() + "': the player has no WeaponList");
        }
    }

    const int equipped = PlayerPrefs::GetInt(MyGameConstants::equippedWeapon, defaultEquippedWeapon);
    // A saved 5 becomes value 4. A number outside 1 to 7, such as 0 or 8, leaves the FirstWeapon
    // given by the scene data in force.
    if (equipped >= 1 && equipped <= 7) FirstWeapon = static_cast<Weapons>(equipped - 1);
    pd::Log::info("Equiped weapon" + std::to_string(equipped));

    chooseCharacter();
    GunSelection();

    const Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get();
    // Without a mission the level is treated as level 1, so MainFPS and the target marker are left
    // alone.
    const int level = mission ? mission->selectedLevel_Prefs : 1;
    // Level 1 opens with the aircraft intro and the sky diver, so MainFPS is not switched on
    // during its set-up.
    if (level != 1) setActive(MainFPS, true);
    // Levels other than 3 and 5 leave the marker in the state the scene gave it.
    if ((level == 3 || level == 5) && body) {
        if (auto* marker = body->getComponent<pd::TargetMarker>()) {
            marker->setEnabled(true);
        } else {
            pd::Log::error("LevelModel '" + gameObject().name() + "': the player has no TargetMarker");
        }
    }
}

void LevelModel::grantWeapons(pd::WeaponList& list) {
    // Left out by the scene, the slots are the list's children, as the list
    // itself would gather them at its first frame.
    if (list.slots.empty()) {
        // A child without a WeaponSlot is passed over and takes no index: if the second of three
        // children has none, the third becomes slot 1. The order of the children therefore decides
        // which saved key and which level index refer to which weapon.
        for (pd::Transform* child : list.transform().children())
            if (auto* s = child->gameObject().getComponent<pd::WeaponSlot>()) list.slots.emplace_back(s);
    }
    // Read after the gathering above; taken earlier, it would miss the slots just added.
    const int count = list.slotCount();
    // Adds the weapons marked 1 in the saved data. It never clears haveWeapon, so a slot the scene
    // already marks as owned stays owned.
    for (int i = 0; i < count; ++i)
        if (PlayerPrefs::GetInt(MyGameConstants::weaponKey(i), 0) == 1)
            if (pd::WeaponSlot* s = list.slots[static_cast<std::size_t>(i)].get()) s->haveWeapon = true;

    // Gives nullptr for an index that is negative, too large or points at an empty slot, and names
    // the offending field in the log, so a wrong index costs the level its extra weapon and
    // nothing else.
    auto levelSlot = [&](int index, const char* field) -> pd::WeaponSlot* {
        pd::WeaponSlot* s = index >= 0 && index < count ? list.slots[static_cast<std::size_t>(index)].get() : nullptr;
        if (!s)
            pd::Log::error("LevelModel '" + gameObject().name() + "': " + field + " " + std::to_string(index) +
                           " is not a weapon slot of the player (" + std::to_string(count) + " slots)");
        return s;
    };
    // The level's own weapons come on top of the saved ones, whether or not the player has bought
    // them, and nothing is written back to the saved data here.
    if (isSniperlevel)
        if (pd::WeaponSlot* s = levelSlot(SniperIndex, "SniperIndex")) s->haveWeapon = true;
    if (haveMachiingun)
        if (pd::WeaponSlot* s = levelSlot(MGIndex, "MGIndex")) s->haveWeapon = true;
    if (haveGernade) {
        if (pd::WeaponSlot* s = levelSlot(GernadesIndex, "GernadesIndex")) {
            s->haveWeapon = true;
            // A saved quantity wins even when it is 0; GernadesValue counts when none has been
            // saved.
            s->ammo = PlayerPrefs::GetInt(MyGameConstants::gernadesQuantity, GernadesValue);
        }
    }
}

void LevelModel::chooseCharacter() {
    // All bodies go off first, so whichever ones the scene left on, at most one is showing
    // afterwards.
    for (const pd::Ref<pd::GameObject>& body : charachters) setActive(body, false);
    const int index = PlayerPrefs::GetInt(MyGameConstants::characterPrefs, 0);
    // The range is tested before the entry is read; the last test catches an index that is in
    // range but whose reference is empty. In either case no body is shown.
    if (index < 0 || index >= static_cast<int>(charachters.size()) || !charachters[static_cast<std::size_t>(index)]) {
        pd::Log::error("LevelModel '" + gameObject().name() + "': no character body " + std::to_string(index) +
                       " in charachters (" + std::to_string(charachters.size()) + " entries)");
        return;
    }
    setActive(charachters[static_cast<std::size_t>(index)], true);
}

// Walks down from FirstWeapon to the first weapon the player owns and makes it the list's starting
// slot. Starting at value 4 with slots 5 and 4 not owned and slot 3 owned, it tries values 4, 3
// and 2 and stops with firstWeapon 3. FirstWeapon itself is lowered along the way.
void LevelModel::GunSelection() {
    // With no list nothing counts as owned, so the walk goes down to its end and sets no slot.
    pd::WeaponList* list = weaponListOf(player.get());
    for (;;) {
        pd::Log::info("gunSlection" + std::string(weaponName(FirstWeapon)));
        const int w = static_cast<int>(FirstWeapon);
        if (FirstWeapon == Weapons::Knife) {
            if (list) list->firstWeapon = knifeSlot;
            return;
        }
        // Ends the walk for values that have no slot, leaving the list's own firstWeapon
        // untouched. As each pass lowers the value by one, the loop cannot run on forever.
        if (w < 1 || w > 6) return;
        // The slot is one above the value: value 1 looks in slot 2, value 6 in slot 7.
        const int slotIndex = w + 1;
        // The order matters: list, range and reference are each tested before the next part uses
        // them.
        const bool owned = list && slotIndex < list->slotCount() && list->slots[static_cast<std::size_t>(slotIndex)] &&
                           list->slots[static_cast<std::size_t>(slotIndex)]->haveWeapon;
        if (owned) {
            list->firstWeapon = slotIndex;
            return;
        }
        FirstWeapon = static_cast<Weapons>(w - 1);
    }
}

void LevelModel::start() {
    // Any RemainingNoEnemies from the scene data is overwritten, so the counter begins at 0
    // killed, for example 0 / 10.
    RemainingNoEnemies = TotalNoEnemies;
    UpdateTargets();
}

void LevelModel::UpdateTargets() {
    // Without a mission the count is still kept, just not displayed.
    if (Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get())
        mission->UpdateTotalKills(TotalNoEnemies, RemainingNoEnemies);
}

void LevelModel::EnemiesKilled() {
    RemainingNoEnemies -= 1;
    UpdateTargets();
    // With 3 enemies the third death brings the count to 0 and is reported. A fourth would bring
    // it to -1 and be reported again, so AllEnemiesKilled can be called more than once.
    if (RemainingNoEnemies <= 0)
        if (Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get()) mission->AllEnemiesKilled();
}

// Nothing here waits for the cut scene to finish; its end comes back through OnReachedGround.
void LevelModel::cutSceneInitilized() { setActive(cutSceneObj, true); }

// Closes the cut scene and hands over to the objectives that loadScreenDisplay held back for a
// level with a cut scene. A missing player or fade skips the fade and not the objectives.
void LevelModel::OnReachedGround() {
    setActive(cutSceneObj, false);
    if (pd::FpsPlayer* body = player.get()) {
        if (pd::ScreenFade* fade = body->screenFade.get()) fade->fade(pd::Color::black(), fadeInTime, true);
    }
    if (Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get()) mission->showPrimaryObjectives();
}

// The waits add up to 14 seconds: 2, 5, 1, 1, 4 and 1. ParachuteFun can stop the routine at any of
// them, and the steps after that wait then never run, which is why the skip branch carries out the
// ending itself.
pd::Routine LevelModel::AeroplaneScene() {
    // The mission controller owns this routine; every object is looked up
    // again after each wait, since any of them may be gone by then.
    auto mission = [] { return Gameplay_Script_Handler::gsh.get(); };
    // The source and the clip names are components of the same object, CutsceneAudioHandler; if
    // either is missing, play does nothing and the scene goes on silently.
    auto audio = [&]() -> pd::AudioSource* {
        const Gameplay_Script_Handler* m = mission();
        pd::GameObject* holder = m ? m->CutsceneAudioHandler.get() : nullptr;
        return holder ? holder->getComponent<pd::AudioSource>() : nullptr;
    };
    auto clips = [&]() -> const CutsceneSoundHandler* {
        const Gameplay_Script_Handler* m = mission();
        pd::GameObject* holder = m ? m->CutsceneAudioHandler.get() : nullptr;
        return holder ? holder->getComponent<CutsceneSoundHandler>() : nullptr;
    };
    auto play = [&](std::string CutsceneSoundHandler::*clip) {
        pd::AudioSource* source = audio();
        const CutsceneSoundHandler* c = clips();
        if (!source || !c) return;
        const std::string& name = c->*clip;
        // An empty name clears the clip instead of being looked up in the library.
        source->setClip(name.empty() ? nullptr : pd::AudioLibrary::get(name));
        source->play();
    };
    // Takes a pointer to the member and not the reference itself, so the object is read from
    // whichever controller exists at the moment of the call.
    auto show = [&](pd::Ref<pd::GameObject> Gameplay_Script_Handler::*object, bool active) {
        if (const Gameplay_Script_Handler* m = mission()) setActive(m->*object, active);
    };

    play(&CutsceneSoundHandler::AeroplaneSound);
    // The diver's controls stay hidden until the end of the intro, where they are switched on
    // again.
    show(&Gameplay_Script_Handler::gp_4, false);
    show(&Gameplay_Script_Handler::ScreenFader, true);
    co_await pd::Wait(2.0f);

    show(&Gameplay_Script_Handler::ScreenFader, false);
    setActive(FirstLevelCutScene, true);
    co_await pd::Wait(5.0f);

    // Skipping becomes possible after the first two waits, 7 seconds in.
    show(&Gameplay_Script_Handler::skipButton, true);
    play(&CutsceneSoundHandler::MaleSound);
    co_await pd::Wait(1.0f);

    co_await pd::Wait(1.0f);

    // Devices with less memory than particleMemoryMB go without the particles; hiding them later
    // is harmless if they were never shown.
    if (pd::Device::systemMemorySize() >= particleMemoryMB) show(&Gameplay_Script_Handler::cutSceneParticles, true);
    play(&CutsceneSoundHandler::AeroplaneSound);
    co_await pd::Wait(4.0f);

    play(&CutsceneSoundHandler::AirSound);
    show(&Gameplay_Script_Handler::cutSceneParticles, false);
    // The fader covers the change from the cut scene to the diver for one second.
    show(&Gameplay_Script_Handler::ScreenFader, true);
    co_await pd::Wait(1.0f);

    show(&Gameplay_Script_Handler::ScreenFader, false);
    setActive(FirstLevelCutScene, false);
    if (const Gameplay_Script_Handler* m = mission()) {
        if (pd::GameObject* diver = m->ParachuteRigidBody.get()) {
            // A kinematic body is not moved by forces or gravity, so this is the moment the diver
            // begins to fall.
            if (auto* body = diver->getComponent<pd::Rigidbody>()) body->setIsKinematic(false);
        }
    }
    show(&Gameplay_Script_Handler::gp_4, true);
    show(&Gameplay_Script_Handler::skipButton, false);
    // Ends the air sound started one wait earlier, so it does not run on into play.
    if (pd::AudioSource* source = audio()) source->stop();
}
