#include "game_state/my_game_constants.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "menus/menus_script_handler.h"
#include "platform/kit/kit_hooks.h"
#include "platform/prefs/player_prefs.h"

using pd::PlayerPrefs;

namespace {

std::string joined(std::string_view head, int number) {
    std::string key(head);
    key += std::to_string(number);
    return key;
}

// Rewards and prices are summed in 64 bits and held at the int range, so no
// balance can wrap around.
int saturatingSum(int a, int b) {
    const std::int64_t sum = std::int64_t{a} + std::int64_t{b};
    if (sum > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (sum < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(sum);
}

void showCashOnMenuLabels(int amount) {
    const Menus_Script_Handler* menu = Menus_Script_Handler::msh.get();
    if (!menu) return;
    const std::string text = std::to_string(amount);
    for (const pd::Ref<pd::Text>& label : menu->CoinsTextarray)
        if (pd::Text* t = label.get()) t->setText(text);
}

// Bought double health reaches the kit's player body when it is created.
[[maybe_unused]] const bool healthFactorHookInstalled = [] {
    pd::KitHooks::healthFactor = [] { return PlayerPrefs::GetInt(MyGameConstants::healthFactor, 1); };
    return true;
}();

// Prices of the three characters of the robot screen; a returning player who
// can afford one not yet owned is sent there.
constexpr int robotPrices[] = {2200, 3100, 5000};
constexpr std::string_view robotKeys[] = {MyGameConstants::robot1, MyGameConstants::robot2, MyGameConstants::robot3};

}  // namespace

std::string MyGameConstants::weaponKey(int weaponNo) { return joined(weaponsPref, weaponNo); }

std::string MyGameConstants::weaponTextureEquippedKey(int weaponNo) {
    return weaponKey(weaponNo) + std::string(textureEquipped);
}

std::string MyGameConstants::weaponTextureNoKey(int weaponNo, int skinNo) {
    return joined(weaponKey(weaponNo) + std::string(textureNo), skinNo);
}

std::string MyGameConstants::characterUnlockedKey(int characterNo) { return joined(charcterUnlocked, characterNo); }

int MyGameConstants::getCash() {
    if (PlayerPrefs::GetInt(defaultCash, 0) == 1) {
        cash = PlayerPrefs::GetInt(cashPref, 0);
        showCashOnMenuLabels(cash);
    } else {
        // First use on this device: the starting balance replaces whatever
        // "cashEarned" held, and the labels are left alone.
        PlayerPrefs::SetInt(defaultCash, 1);
        cash = startingCash;
        PlayerPrefs::SetInt(cashPref, cash);
    }
    return cash;
}

void MyGameConstants::SetCash(int cashParam) { PlayerPrefs::SetInt(cashPref, cashParam); }

void MyGameConstants::AddCash(int cashParam) {
    // A balance below 0 can only have come from outside the game; a reward
    // counts from nothing rather than paying off such a debt.
    const int balance = getCash();
    PlayerPrefs::SetInt(cashPref, saturatingSum(cashParam, cashParam > 0 ? std::max(balance, 0) : balance));
}

void MyGameConstants::SetCharacterUnlocked(int characterNo, int val) {
    PlayerPrefs::SetInt(characterUnlockedKey(characterNo), val);
}

int MyGameConstants::GetCharacterUnlocked(int characterNo) {
    return PlayerPrefs::GetInt(characterUnlockedKey(characterNo), 0);
}

void MyGameConstants::SetReturnToMenuHints() {
    bool affordable = false;
    for (int i = 0; i < 3; ++i)
        affordable = affordable || (getCash() >= robotPrices[i] && PlayerPrefs::GetInt(robotKeys[i], 0) != 1);
    PlayerPrefs::SetInt(characterSelection, affordable ? 1 : 0);
    PlayerPrefs::SetString("Coming_From_GP", "Yes");
}
