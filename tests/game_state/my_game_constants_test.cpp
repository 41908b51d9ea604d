// The cash balance, the skin flags and the return hints live in the stored
// settings; a wrong key or a lost write is lost progress for the player.

#include "game_state/my_game_constants.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "menus/menus_script_handler.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/kit/fps_player.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/text.h"

namespace {

using pd::PlayerPrefs;

// The balance exists twice: in the stored settings and in the static MyGameConstants::cash.
// SetCash writes only the stored one; getCash copies it to the static and to the menu labels.
// Tests therefore check the two separately.
class ProgressStore : public ::testing::Test {
protected:
    ProgressStore() {
        PlayerPrefs::DeleteAll();
        // Deleting the settings does not touch the static copy, so it is cleared by hand.
        MyGameConstants::cash = 0;
    }
    ~ProgressStore() override { PlayerPrefs::DeleteAll(); }

    // A menu controller with two coin labels, as the main menu has.
    Menus_Script_Handler* menuWithLabels(const std::string& shown) {
        pd::World::BuildScope scope(world);
        pd::GameObject* menu = pd::GameObject::create("Menu");
        auto* handler = menu->addComponent<Menus_Script_Handler>();
        for (const char* name : {"TopCoins", "ShopCoins"}) {
            auto* label = pd::GameObject::create(name, &menu->transform())->addComponent<pd::Text>();
            label->setText(shown);
            handler->CoinsTextarray.emplace_back(label);
        }
        // Whatever refreshes the labels must skip this null entry. It sits at index 2, so label()
        // may be asked only for 0 and 1.
        handler->CoinsTextarray.emplace_back(nullptr);  // a label the designer left empty
        scope.addRoot(menu);
        return handler;
    }
    static std::string label(const Menus_Script_Handler& menu, int i) {
        return menu.CoinsTextarray[static_cast<std::size_t>(i)]->text();
    }

    pd::World world;
};

TEST_F(ProgressStore, TheFirstReadGrantsTheStartingBalanceOnce) {
    EXPECT_EQ(MyGameConstants::getCash(), 10);
    // The fallback of -1 tells a missing key apart from a stored 0.
    EXPECT_EQ(PlayerPrefs::GetInt("cashEarned", -1), 10);
    EXPECT_EQ(PlayerPrefs::GetInt("DefaultCash", -1), 1);

    MyGameConstants::SetCash(3);
    EXPECT_EQ(MyGameConstants::getCash(), 3) << "the grant is given once, not on every read";
    EXPECT_EQ(MyGameConstants::cash, 3);
}

// DefaultCash alone decides whether the grant was given. While it is missing, the first read
// replaces any stored balance, here 2500 by 10, and sets the mark so that the second read leaves
// the balance alone.
TEST_F(ProgressStore, TheFirstReadOverwritesABalanceStoredBeforeTheGrant) {
    PlayerPrefs::SetInt("cashEarned", 2500);
    EXPECT_EQ(MyGameConstants::getCash(), 10);
    EXPECT_EQ(PlayerPrefs::GetInt("cashEarned", 0), 10);
    EXPECT_EQ(PlayerPrefs::GetInt("DefaultCash", 0), 1);
    EXPECT_EQ(MyGameConstants::getCash(), 10);
}

TEST_F(ProgressStore, SetCashLeavesTheLoadedBalanceAndLabelsUntilTheNextRead) {
    // Uses up the starting grant first, because the read that gives it does not refresh labels.
    MyGameConstants::getCash();
    Menus_Script_Handler* menu = menuWithLabels("10");
    ASSERT_EQ(Menus_Script_Handler::msh.get(), menu);

    MyGameConstants::SetCash(75);
    // The store already holds 75, while the static copy and the labels still show 10 until getCash
    // runs.
    EXPECT_EQ(MyGameConstants::cash, 10);
    EXPECT_EQ(label(*menu, 0), "10");
    EXPECT_EQ(PlayerPrefs::GetInt("cashEarned", 0), 75);

    EXPECT_EQ(MyGameConstants::getCash(), 75);
    EXPECT_EQ(label(*menu, 0), "75");
    EXPECT_EQ(label(*menu, 1), "75");
}

TEST_F(ProgressStore, TheStartingGrantLeavesTheLabelsAlone) {
    Menus_Script_Handler* menu = menuWithLabels("--");
    EXPECT_EQ(MyGameConstants::getCash(), 10);
    EXPECT_EQ(label(*menu, 0), "--");
}

TEST_F(ProgressStore, ReadingCashAfterTheMenuIsGoneTouchesNoLabels) {
    MyGameConstants::getCash();
    Menus_Script_Handler* menu = menuWithLabels("10");
    // The handler is reached through msh, which reads as empty once the frame has carried out the
    // destruction. A later getCash must check it before touching labels.
    world.destroy(&menu->gameObject());
    world.frame(1.0 / 60.0);
    EXPECT_FALSE(Menus_Script_Handler::msh);
    MyGameConstants::SetCash(40);
    EXPECT_EQ(MyGameConstants::getCash(), 40);
}

// Sums that leave the int range stop at its ends, so INT_MAX - 5 plus 400 gives INT_MAX. A
// positive amount on a negative balance counts from 0: -1 plus 500 gives 500, not 499. A negative
// amount is simply added: -20 and -5 give -25.
TEST_F(ProgressStore, AddCashAddsToTheStoredBalanceWithoutWrapping) {
    struct Case {
        int stored;
        int add;
        int expected;
    };
    const Case cases[] = {
        {100, 400, 500},
        {100, -30, 70},
        {0, 0, 0},
        {INT_MAX - 5, 400, INT_MAX},
        {INT_MIN + 5, -400, INT_MIN},
        // A balance below 0 came from outside: a reward never leaves it there.
        {INT_MIN, 500, 500},
        {-1, 500, 500},
        {-20, -5, -25},
    };
    for (const Case& c : cases) {
        // Marks the grant as given; otherwise the first read would replace the stored value of the
        // case with 10.
        PlayerPrefs::SetInt("DefaultCash", 1);
        PlayerPrefs::SetInt("cashEarned", c.stored);
        MyGameConstants::AddCash(c.add);
        EXPECT_EQ(PlayerPrefs::GetInt("cashEarned", 0), c.expected) << c.stored << " + " << c.add;
    }
}

TEST_F(ProgressStore, AddCashOnANewInstallationStartsFromTheGrant) {
    MyGameConstants::AddCash(400);
    // The grant is applied before the addition: 10 + 400 = 410.
    EXPECT_EQ(PlayerPrefs::GetInt("cashEarned", 0), 410);
}

// These strings address progress that is already saved, so any change in their form would make
// existing values unreachable. The text between the two numbers also keeps weapon and texture
// digits apart.
TEST_F(ProgressStore, KeysBuiltFromNumbersHaveNoSeparators) {
    struct Case {
        std::string built;
        const char* key;
    };
    const Case cases[] = {
        {MyGameConstants::weaponKey(3), "Weapons3"},
        {MyGameConstants::weaponKey(10), "Weapons10"},
        {MyGameConstants::weaponTextureEquippedKey(3), "Weapons3textureEquipped"},
        {MyGameConstants::weaponTextureNoKey(3, 1), "Weapons3textureNo1"},
        {MyGameConstants::weaponTextureNoKey(12, 10), "Weapons12textureNo10"},
        {MyGameConstants::characterUnlockedKey(0), "CharacterUnlocked0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.built, c.key);
}

TEST_F(ProgressStore, CharacterSkinsAreLockedUntilUnlocked) {
    EXPECT_EQ(MyGameConstants::GetCharacterUnlocked(0), 0) << "a new installation has nothing unlocked";
    MyGameConstants::SetCharacterUnlocked(0, 1);
    MyGameConstants::SetCharacterUnlocked(2, 1);
    EXPECT_EQ(MyGameConstants::GetCharacterUnlocked(0), 1);
    // Index 1 lies between two unlocked skins, so a flag written under a shared or shifted key
    // would show up here.
    EXPECT_EQ(MyGameConstants::GetCharacterUnlocked(1), 0);
    EXPECT_EQ(MyGameConstants::GetCharacterUnlocked(2), 1);
    EXPECT_EQ(PlayerPrefs::GetInt("CharacterUnlocked2", 0), 1);
}

TEST_F(ProgressStore, ReturnHintsSendThePlayerToTheRobotsOnlyWhenOneIsAffordableAndNotOwned) {
    struct Case {
        int cash;
        int robot1, robot2, robot3;
        int characterSelection;
    };
    // The first two rows pin the first robot's threshold at exactly 2200. The later rows show that
    // an owned robot no longer counts: 2200 with robot1 owned gives 0, while 3100 is enough for
    // the second.
    const Case cases[] = {
        {2199, 0, 0, 0, 0},
        {2200, 0, 0, 0, 1},
        {2200, 1, 0, 0, 0},
        {3100, 1, 0, 0, 1},
        {3100, 1, 1, 0, 0},
        {5000, 1, 1, 0, 1},
        {9999, 1, 1, 1, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty store, so a hint left by the previous one can't pass for
        // a fresh write; the fallback of -1 exposes a missing one.
        PlayerPrefs::DeleteAll();
        PlayerPrefs::SetInt("DefaultCash", 1);
        PlayerPrefs::SetInt("cashEarned", c.cash);
        PlayerPrefs::SetInt("robot1", c.robot1);
        PlayerPrefs::SetInt("robot2", c.robot2);
        PlayerPrefs::SetInt("robot3", c.robot3);
        MyGameConstants::SetReturnToMenuHints();
        EXPECT_EQ(PlayerPrefs::GetInt("characterSelection", -1), c.characterSelection)
            << "cash " << c.cash << ", robots " << c.robot1 << c.robot2 << c.robot3;
        EXPECT_EQ(PlayerPrefs::GetString("Coming_From_GP"), "Yes");
    }
}

TEST_F(ProgressStore, BoughtDoubleHealthDoublesThePlayerBody) {
    struct Case {
        bool stored;
        int factor;
        float hitPoints;
    };
    const Case cases[] = {{false, 0, 100.0f}, {true, 1, 100.0f}, {true, 2, 200.0f}};
    for (const Case& c : cases) {
        PlayerPrefs::DeleteAll();
        // The factor has to be stored before the player is added, because the hit points are read
        // back without running a frame. A missing factor counts as 1 and leaves 100, and 2 gives
        // 200.
        if (c.stored) PlayerPrefs::SetInt("HealthmultiplyFactor", c.factor);
        auto* player = pd::GameObject::create("Player")->addComponent<pd::FpsPlayer>();
        EXPECT_FLOAT_EQ(player->hitPoints, c.hitPoints) << "factor " << c.factor;
        EXPECT_FLOAT_EQ(player->maxHitPoints, c.hitPoints);
    }
}

}  // namespace
