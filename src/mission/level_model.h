#pragma once
// One level of the mission scene. Every level sits inactive under its own
// root; the mission controller activates the one being played, and this
// component then turns the stored progress into that mission: the player's
// spawn, the weapons owned and the ones the level adds, the weapon drawn
// first, the character body and the on-foot rig. It counts the level's kills
// down to victory, owns level 1's aircraft intro and hands a level's opening
// cut scene over to its objectives.

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/coroutine.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/kit/fps_player.h"

class LevelModel : public pd::Component {
public:
    // The weapon drawn first; value w is slot w + 1 of the kit's weapon list.
    enum class Weapons { Knife = 0, M1911 = 1, Shotgun = 2, MP5 = 3, AK47 = 4, M4 = 5, Sniper = 6 };

    pd::Ref<pd::GameObject> playerPos;
    pd::Ref<pd::FpsPlayer> player;
    pd::Ref<pd::GameObject> MainFPS;
    pd::Ref<pd::GameObject> Environment;
    pd::Ref<pd::GameObject> Enemies;
    Weapons FirstWeapon = Weapons::Knife;
    int TotalNoEnemies = 0;
    int RemainingNoEnemies = 0;
    bool isSniperlevel = false;
    int SniperIndex = 0;
    bool haveMachiingun = false;
    int MGIndex = 0;
    bool haveGernade = false;
    int GernadesIndex = 0;
    int GernadesValue = 0;
    std::vector<pd::Ref<pd::GameObject>> charachters;
    bool hasCutScene = false;
    pd::Ref<pd::GameObject> cutSceneObj;
    pd::Ref<pd::GameObject> FirstLevelCutScene;
    pd::Ref<pd::GameObject> CompanionObj;
    pd::Ref<pd::GameObject> AiControllerNodes;
    // Flown in the helicopter: no on-foot player, weapons or body to set up,
    // and the mission shows none of the on-foot HUD.
    bool isHelicopterLevel = false;

    // Devices with less memory than this (MB) skip the intro's cloud particles.
    static constexpr int particleMemoryMB = 2100;

    // The mission controller's HUD shows the kills out of the total.
    void UpdateTargets();
    // One counted kill; the last one wins the level.
    void EnemiesKilled();
    // Draws the first weapon, falling back one weapon at a time towards the
    // knife until one the player has is found.
    void GunSelection();
    void cutSceneInitilized();
    // The end of the opening cut scene: the view fades in and the objectives show.
    void OnReachedGround();
    // Level 1's aircraft intro (14 s of game time); the mission controller
    // runs it as its own routine so that the skip button can stop it.
    pd::Routine AeroplaneScene();

    static std::string_view weaponName(Weapons w);

    void awake() override;
    void start() override;

    static void describe(pd::TypeBuilder<LevelModel>& t);

private:
    void grantWeapons(pd::WeaponList& list);
    void chooseCharacter();
};

PD_ENUM_NAMES(LevelModel::Weapons, {"Knife", LevelModel::Weapons::Knife}, {"M1911", LevelModel::Weapons::M1911},
              {"Shotgun", LevelModel::Weapons::Shotgun}, {"MP5", LevelModel::Weapons::MP5},
              {"AK47", LevelModel::Weapons::AK47}, {"M4", LevelModel::Weapons::M4},
              {"Sniper", LevelModel::Weapons::Sniper})

// The clips of the cut-scene audio object (its audio source plays them):
// names of the game's sounds in the AudioLibrary.
class CutsceneSoundHandler : public pd::Component {
public:
    std::string AeroplaneSound;
    std::string BackGroundThriller;
    std::string ChaseMusic;
    std::string SuspenseMusic;
    std::string MaleSound;
    std::string FemaleSound;
    std::string AirSound;
    std::string BuckleUpFemale;
    std::string StayAlertMale;
    std::string Level2Container;
    std::string Level2Cutplay;
    std::string Level2LastCover;
    std::string Level2together;
    std::string Level2WalkieTalkie;

    static void describe(pd::TypeBuilder<CutsceneSoundHandler>& t);
};
