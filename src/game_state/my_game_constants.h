#pragma once
// Where every piece of the player's progress lives in the stored settings,
// the cash balance and the character-skin unlock flags. All screens and the
// mission go through these names, so none of them can disagree about a key.

#include <string>
#include <string_view>

class MyGameConstants {
public:
    MyGameConstants() = delete;

    // Keys (or the fixed parts of keys built with numbers, see the builders below).
    static constexpr std::string_view weaponsPref = "Weapons";
    static constexpr std::string_view currentLevelPref = "SelectedLevelPrefs";
    static constexpr std::string_view unlockedLevelPref = "UnlockedLevelsPrefs";
    static constexpr std::string_view fxVolume = "savedVolume";
    static constexpr std::string_view musicVolume = "savedMusicVolume";
    static constexpr std::string_view healthFactor = "HealthmultiplyFactor";
    static constexpr std::string_view gernadesQuantity = "GernadesGiven";
    static constexpr std::string_view cashPref = "cashEarned";
    static constexpr std::string_view defaultCash = "DefaultCash";
    static constexpr std::string_view totalCoinsEarned = "totalCoinsEarned";
    static constexpr std::string_view textureEquipped = "textureEquipped";
    static constexpr std::string_view equippedWeapon = "equippedWeapon";
    static constexpr std::string_view textureNo = "textureNo";
    static constexpr std::string_view robot1 = "robot1";
    static constexpr std::string_view robot2 = "robot2";
    static constexpr std::string_view robot3 = "robot3";
    static constexpr std::string_view prev_robot = "robot";
    static constexpr std::string_view characterPrefs = "characterPrefs";
    static constexpr std::string_view characterSelection = "characterSelection";
    static constexpr std::string_view charcterUnlocked = "CharacterUnlocked";

    // "Weapons" + n: weapon number n is owned.
    static std::string weaponKey(int weaponNo);
    // "Weapons" + n + "textureEquipped": the skin on weapon number n.
    static std::string weaponTextureEquippedKey(int weaponNo);
    // "Weapons" + n + "textureNo" + s: skin s of weapon number n is unlocked.
    static std::string weaponTextureNoKey(int weaponNo, int skinNo);
    // "CharacterUnlocked" + k: skin k of the character-skin screen is unlocked.
    static std::string characterUnlockedKey(int characterNo);

    // The balance as the last getCash loaded it; not stored.
    static inline int cash = 0;
    // The skin the character-skin screen shows now; not stored.
    static inline int textureNoint = 0;

    // Loads the balance into `cash` and the menu's coin labels; the first
    // call on a device grants the starting balance.
    static int getCash();
    // Stores the balance; `cash` and the labels follow at the next getCash.
    static void SetCash(int cashParam);
    static void AddCash(int cashParam);

    static void SetCharacterUnlocked(int characterNo, int val);
    static int GetCharacterUnlocked(int characterNo);

    // The hints a finished mission leaves for the main menu: open the robot
    // screen when a character not yet owned has become affordable, and note
    // that the menu is entered from a mission.
    static void SetReturnToMenuHints();

    static constexpr int startingCash = 10;
};
