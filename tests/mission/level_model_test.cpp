// Level setup: the stored progress becomes the player's spawn, weapons,
// grenades, first weapon and body; the kill count drives the HUD and the win.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enemy_ai/enemy_behaviour_ai.h"
#include "mission_fixture.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/screen_fade.h"
#include "platform/kit/weapon_list.h"
#include "platform/kit/weapon_slot.h"
#include "platform/tactical/squad_soldier.h"
#include "platform/tactical/target_marker.h"

namespace mission_test {
namespace {

// Starts levels from an edited scene text and chosen preferences, then checks what the set-up made
// of them: spawn, weapon slots, first weapon, body, target marker and kill label. Edits and
// preferences must be in place before startLevel, which reads both. Tests that loop over cases
// start the level again each time and clear what the last case left in preferences, log or scene
// text where it would count. Later tests carry on into play, where kills from two kinds of enemy
// reach the same counter and the last one leads to the win.
constexpr const char* kPlayer = "Levels/Level2/MainFPS/Player";
constexpr const char* kWeapons = "Levels/Level2/MainFPS/Player/Weapons";

class LevelSetup : public MissionTest {
protected:
    // Looked up on each call rather than kept, because a test may start the level several times
    // and an old pointer could belong to an earlier start.
    pd::WeaponList* weapons() const { return component<pd::WeaponList>(kWeapons); }
    // at() throws on an index outside the slots instead of reading past them.
    pd::WeaponSlot* slot(int i) const { return weapons()->slots.at(static_cast<std::size_t>(i)).get(); }
    // Comparing rfind from position 0 with 0 is a test for a prefix. Lines come back in the order
    // logged, from the whole log, so a caller with several cases has to clear the log between
    // them.
    std::vector<std::string> gunSelectionLines() const {
        std::vector<std::string> out;
        for (const pd::LogLine& l : log.lines())
            if (l.text.rfind("gunSlection", 0) == 0 || l.text.rfind("Equiped weapon", 0) == 0) out.push_back(l.text);
        return out;
    }
};

TEST_F(LevelSetup, PlayerStandsOnTheSpawnPointAndTheRigComesUp) {
    startLevel(2);
    const pd::GameObject* player = find(kPlayer);
    EXPECT_NEAR(player->transform().position().x, 4.0f, 1e-5f);
    EXPECT_NEAR(player->transform().position().z, -6.0f, 1e-5f);
    EXPECT_NEAR(player->transform().eulerAngles().y, 90.0f, 1e-3f);
    EXPECT_TRUE(active("Levels/Level2/MainFPS"));
    EXPECT_TRUE(active("Levels/Level2/Environment"));
    EXPECT_TRUE(active("Levels/Level2/AiNodes"));
    // The enemies stay off until the fight begins; the kill test sees them on after toTheFight.
    EXPECT_FALSE(active("Levels/Level2/Enemies"));
    // The kit's look starts facing the way the spawn point faces.
    EXPECT_NEAR(mission()->GetYRotation(), 90.0f, 1e-3f);
    // ASSERT ends the test here if the hook is unset, so the call below is not made on an empty
    // one.
    ASSERT_TRUE(pd::KitHooks::startYaw);
    EXPECT_NEAR(pd::KitHooks::startYaw(), 90.0f, 1e-3f);
    // The message is only evaluated when the check fails, so front() is not called on an empty
    // list.
    EXPECT_EQ(errorCount(), 0) << errors().front();
}

// No level is started here: the hook is already set, and has to answer 0 when there is no mission
// to ask.
TEST_F(LevelSetup, WithoutAMissionTheStartYawIsZero) {
    ASSERT_TRUE(pd::KitHooks::startYaw);
    EXPECT_EQ(pd::KitHooks::startYaw(), 0.0f);
}

TEST_F(LevelSetup, OwnedWeaponsAndTheLevelsOwnAreGranted) {
    // Slots 3 and 6 come from the preferences and 8 and 9 from the edited level, while 10 is the
    // grenade slot. Weapon 4 is stored as 0, which has to count as not owned, so a key merely
    // being present grants nothing.
    PlayerPrefs::SetInt("Weapons3", 1);
    PlayerPrefs::SetInt("Weapons6", 1);
    PlayerPrefs::SetInt("Weapons6", 1);
    PlayerPrefs::SetInt("Weapons4", 0);
    edit(R"("haveGernade": true,)", R"("haveGernade": true, "isSniperlevel": true, "SniperIndex": 8, "haveMachiingun": true, "MGIndex": 9,)");
    startLevel(2);
    std::vector<int> owned;
    for (int i = 0; i < weapons()->slotCount(); ++i)
        if (slot(i)->haveWeapon) owned.push_back(i);
    // 0 and 1 (hands and knife) are the scene's own.
    EXPECT_EQ(owned, (std::vector<int>{0, 1, 3, 6, 8, 9, 10}));
}

TEST_F(LevelSetup, GrenadeSlotCarriesTheStoredGrenadesOrTheLevelsDefault) {
    struct Case {
        const char* name;
        int stored;  // -1: never written
        int ammo;
    };
    // A stored 0 is not the same as no entry: it leaves the slot owned with no grenades, while a
    // missing key gives the level's 2.
    for (const Case& c : {Case{"absent", -1, 2}, Case{"zero", 0, 0}, Case{"five", 5, 5}}) {
        SCOPED_TRACE(c.name);
        // Without this the "absent" case would depend on what was stored before it.
        PlayerPrefs::DeleteAll();
        if (c.stored >= 0) PlayerPrefs::SetInt("GernadesGiven", c.stored);
        startLevel(2);
        EXPECT_TRUE(slot(10)->haveWeapon);
        EXPECT_EQ(slot(10)->ammo, c.ammo);
    }
}

TEST_F(LevelSetup, FirstWeaponFallsBackTowardsTheKnife) {
    struct Case {
        const char* name;
        int equipped;  // -1: never written
        std::vector<int> owned;
        int slot;
        LevelModel::Weapons weapon;
        std::vector<std::string> lines;
    };
    // Each line after the first names a weapon tried, going down one number at a time until one is
    // owned. Starting from 5 with nothing owned, that is AK47, MP5, Shotgun, M1911 and then the
    // knife in slot 1. The knife needs no stored ownership, so the search always has an end.
    const std::vector<Case> cases = {
        {"M4 not owned, AK47 not owned, MP5 owned", 5, {4}, 4, LevelModel::Weapons::MP5,
         {"Equiped weapon5", "gunSlectionAK47", "gunSlectionMP5"}},
        {"nothing owned", 5, {}, 1, LevelModel::Weapons::Knife,
         {"Equiped weapon5", "gunSlectionAK47", "gunSlectionMP5", "gunSlectionShotgun", "gunSlectionM1911",
          "gunSlectionKnife"}},
        {"equipped and owned", 7, {7}, 7, LevelModel::Weapons::Sniper, {"Equiped weapon7", "gunSlectionSniper"}},
        {"knife equipped", 1, {}, 1, LevelModel::Weapons::Knife, {"Equiped weapon1", "gunSlectionKnife"}},
        {"never equipped: weapon number 2", -1, {2}, 2, LevelModel::Weapons::M1911,
         {"Equiped weapon2", "gunSlectionM1911"}},
        // Out of range: the level's own M1911 stands, still subject to ownership.
        {"0 keeps the scene value", 0, {2}, 2, LevelModel::Weapons::M1911, {"Equiped weapon0", "gunSlectionM1911"}},
        {"9 keeps the scene value", 9, {2}, 2, LevelModel::Weapons::M1911, {"Equiped weapon9", "gunSlectionM1911"}},
        {"9 with the scene value not owned", 9, {}, 1, LevelModel::Weapons::Knife,
         {"Equiped weapon9", "gunSlectionM1911", "gunSlectionKnife"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerPrefs::DeleteAll();
        // gunSelectionLines reads the whole log, so lines of the previous case would spoil the
        // comparison.
        log.clear();
        if (c.equipped >= 0) PlayerPrefs::SetInt("equippedWeapon", c.equipped);
        for (int w : c.owned) PlayerPrefs::SetInt("Weapons" + std::to_string(w), 1);
        startLevel(2);
        // The choice is checked before any frame runs; the weapon in hand only follows it after
        // the frame below.
        EXPECT_EQ(weapons()->firstWeapon, c.slot);
        EXPECT_EQ(level()->FirstWeapon, c.weapon);
        EXPECT_EQ(gunSelectionLines(), c.lines);
        // The kit draws it at its first frame.
        frame();
        EXPECT_EQ(weapons()->currentIndex(), c.slot);
    }
}

TEST_F(LevelSetup, StoredCharacterPicksTheBody) {
    PlayerPrefs::SetInt("characterPrefs", 1);
    startLevel(2);
    EXPECT_FALSE(active("Levels/Level2/MainFPS/Player/Body0"));
    EXPECT_TRUE(active("Levels/Level2/MainFPS/Player/Body1"));
}

TEST_F(LevelSetup, TargetMarkerIsSwitchedOnInLevelsThreeAndFiveOnly) {
    // One level root stands in for levels 2 to 5.
    edit(R"("totalLevels": [null, null, "Levels/Level2"])",
         R"("totalLevels": [null, null, "Levels/Level2", "Levels/Level2", "Levels/Level2", "Levels/Level2"])");
    // Both lists are indexed by level number, so the rewards must also reach index 5.
    edit(R"("LevelRewards": [0, 100, 250])", R"("LevelRewards": [0, 100, 250, 300, 400, 500])");
    // Level 4 follows level 3 on purpose of the check: a marker left on from 3 would show up
    // there.
    for (int n : {2, 3, 4, 5}) {
        SCOPED_TRACE(n);
        startLevel(n);
        EXPECT_EQ(component<pd::TargetMarker>(kPlayer)->enabled(), n == 3 || n == 5);
    }
}

TEST_F(LevelSetup, IndicesFromSceneDataAndSettingsAreCheckedOneLineEach) {
    struct Case {
        const char* name;
        std::string from, to;
        const char* pref;
        int value;
        std::string error;
    };
    // The slot cases sit on both sides of the valid 0 to 10: 11 is the first index past the end,
    // -1 lies below and 40 far above. For the bodies 0 and 1 are valid, and a null entry is
    // reported just like an index out of range.
    const std::vector<Case> cases = {
        {"grenade slot", R"("GernadesIndex": 10)", R"("GernadesIndex": 11)", nullptr, 0,
         "LevelModel 'Level2': GernadesIndex 11 is not a weapon slot of the player (11 slots)"},
        {"sniper slot", R"("haveGernade": true,)", R"("haveGernade": true, "isSniperlevel": true, "SniperIndex": -1,)",
         nullptr, 0, "LevelModel 'Level2': SniperIndex -1 is not a weapon slot of the player (11 slots)"},
        {"machine gun slot", R"("haveGernade": true,)", R"("haveGernade": true, "haveMachiingun": true, "MGIndex": 40,)",
         nullptr, 0, "LevelModel 'Level2': MGIndex 40 is not a weapon slot of the player (11 slots)"},
        {"character", "", "", "characterPrefs", 2,
         "LevelModel 'Level2': no character body 2 in charachters (2 entries)"},
        {"negative character", "", "", "characterPrefs", -1,
         "LevelModel 'Level2': no character body -1 in charachters (2 entries)"},
        {"empty character entry", R"("charachters": ["Levels/Level2/MainFPS/Player/Body0", )", R"("charachters": [null, )",
         nullptr, 0, "LevelModel 'Level2': no character body 0 in charachters (2 entries)"},
    };
    // edit changes gamePlay itself, so each case starts from this copy; otherwise the bad indices
    // would pile up and give more than one error.
    const std::string original = gamePlay;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gamePlay = original;
        PlayerPrefs::DeleteAll();
        log.clear();
        if (!c.from.empty()) edit(c.from, c.to);
        if (c.pref) PlayerPrefs::SetInt(c.pref, c.value);
        startLevel(2);
        run(0.1);
        // The whole list is compared, so a second error from the same bad index fails too.
        EXPECT_EQ(errors(), std::vector<std::string>{c.error});
        // The rest of the set-up still ran.
        EXPECT_TRUE(active("Levels/Level2/MainFPS"));
        EXPECT_EQ(text("Canvas/Hud/Kills"), "0 / 3");
    }
}

TEST_F(LevelSetup, ThreeKillsCountOnTheHudAndTheThirdWinsOnce) {
    // With level 2 already unlocked, winning it must raise the stored number to 3.
    PlayerPrefs::SetInt("UnlockedLevelsPrefs", 2);
    startLevel(2);
    frame();
    EXPECT_EQ(text("Canvas/Hud/Kills"), "0 / 3");
    toTheFight();
    EXPECT_TRUE(active("Levels/Level2/Enemies"));

    component<EnemyBehaviourAI>("Levels/Level2/Enemies/E1")->ApplyDamage(true);
    EXPECT_EQ(text("Canvas/Hud/Kills"), "1 / 3");
    // A squad soldier of the tactical pack reports through the kit's hook.
    component<pd::SquadSoldier>("Levels/Level2/Enemies/E3")->kill();
    EXPECT_EQ(text("Canvas/Hud/Kills"), "2 / 3");
    run(0.5);
    component<EnemyBehaviourAI>("Levels/Level2/Enemies/E2")->ApplyDamage(true);
    EXPECT_EQ(text("Canvas/Hud/Kills"), "3 / 3");
    EXPECT_FALSE(active("Canvas/Hud/Gp1"));  // the decision hides the controls at once

    // The win is shown two seconds after the third kill: still hidden at 1.9 s, up at 2.1 s.
    run(1.9);
    EXPECT_FALSE(active("Canvas/Complete"));
    run(0.2);
    EXPECT_TRUE(active("Canvas/Complete"));

    // A fourth kill starts the win again, which changes nothing.
    level()->EnemiesKilled();
    // The count is not held at zero: the fourth kill takes it from 0 to -1.
    EXPECT_EQ(level()->RemainingNoEnemies, -1);
    // Longer than the two-second delay, so a second win would have had time to act before the
    // counts below are read.
    run(2.5);
    EXPECT_EQ(log.count("device: vibrate"), 1);
    EXPECT_EQ(eventCount("User_Completed_Level_2"), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("UnlockedLevelsPrefs", 0), 3);
    // The 250 is the level's entry in LevelRewards; paid twice, the sum would be 510.
    EXPECT_EQ(PlayerPrefs::GetInt("cashEarned", 0), 10 + 250);
    EXPECT_FALSE(active("Canvas/Fail"));
}

TEST_F(LevelSetup, KillLabelReadsKilledOutOfTotal) {
    startLevel(2);
    struct Case {
        int total, remaining;
        const char* label;
    };
    // The label shows total minus remaining with no limit, so 3 with -1 remaining reads "4 / 3".
    for (const Case& c : {Case{10, 10, "0 / 10"}, Case{3, 0, "3 / 3"}, Case{3, -1, "4 / 3"}, Case{0, 0, "0 / 0"}}) {
        mission()->UpdateTotalKills(c.total, c.remaining);
        EXPECT_EQ(text("Canvas/Hud/Kills"), c.label);
    }
}

TEST_F(LevelSetup, OpeningCutSceneHandsOverToTheObjectives) {
    edit(R"("TotalNoEnemies": 3,)", R"("TotalNoEnemies": 3, "hasCutScene": true,)");
    startLevel(2);
    // By now the cut scene is up and the objectives are still held back; OnReachedGround is what
    // swaps them.
    run(2.05);
    EXPECT_TRUE(active("Levels/Level2/CutScene"));
    EXPECT_FALSE(active("Canvas/Objectives"));
    level()->OnReachedGround();
    EXPECT_FALSE(active("Levels/Level2/CutScene"));
    EXPECT_TRUE(active("Canvas/Objectives"));
    EXPECT_EQ(text("Canvas/Objectives/Text"), "Clear the camp: 3 guards");
    EXPECT_TRUE(mission()->showingPrimaryObjectives);
    // The view fades in from black over 1.5 s.
    const auto* fade = component<pd::ScreenFade>("Levels/Level2/MainFPS/Player/Fade");
    // After one frame nearly all of the 1.5 s is left, so the view is still almost black. The 1.6
    // s below goes past the end, where alpha must be exactly 0.
    frame();
    EXPECT_GT(fade->alpha(), 0.9f);
    run(1.6);
    EXPECT_EQ(fade->alpha(), 0.0f);
}

}  // namespace
}  // namespace mission_test
