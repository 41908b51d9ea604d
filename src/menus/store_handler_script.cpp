/*
 * Sells double health and grenades for cash and grants cash or a grenade for a rewarded video.
 * Each purchase reads the balance, stores the goods and the reduced cash, then reports the result
 * in a shared dialogue and redraws the labels from the stored values. For videos, forCash and
 * forGernade remember which button was pressed until RewardedVideoComplete pays out.
 */
#include "menus/store_handler_script.h"

#include <cstdint>
#include <limits>
#include <string>

#include "game_state/my_game_constants.h"
#include "menus/menu_helpers.h"
#include "menus/sound_manager_script.h"
#include "platform/core/game_object.h"
#include "platform/prefs/player_prefs.h"

using menus::clampedSum;
using menus::setActive;
using pd::PlayerPrefs;

namespace {

// Stored as the health factor after the purchase; onEnable compares with it, and a factor never
// stored reads as 1.
constexpr int kDoubleHealth = 2;

// Changes only the stored count: 4 and a pack of 3 give 7. The label is not touched, so callers
// follow up with showGrenades.
void addGrenades(int count) {
    PlayerPrefs::SetInt(MyGameConstants::gernadesQuantity,
                        clampedSum(PlayerPrefs::GetInt(MyGameConstants::gernadesQuantity, 0), count));
}

}  // namespace

void StoreHandlerScript::describe(pd::TypeBuilder<StoreHandlerScript>& t) {
    using S = StoreHandlerScript;
    t.field("testing", &S::testing)
        .field("priceOfHealth", &S::priceOfHealth)
        .field("priceOfGernades", &S::priceOfGernades)
        .field("DoubleHealthBtn", &S::DoubleHealthBtn)
        .field("WarningText", &S::WarningText)
        .field("TextDialogue", &S::TextDialogue)
        .field("cashText", &S::cashText)
        .field("gernadeText", &S::gernadeText)
        .field("forCash", &S::forCash)
        .field("forGernade", &S::forGernade)
        .op("DoubleHealth", &S::DoubleHealth)
        .op("Buy3Gernades", &S::Buy3Gernades)
        .op("WatchVideoClickedForCash", &S::WatchVideoClickedForCash)
        .op("WatchVideoClickedForGernades", &S::WatchVideoClickedForGernades)
        .op("RewardedVideoComplete", &S::RewardedVideoComplete)
        .op("WarningDialogue", &S::WarningDialogue)
        .op("Disable", &S::Disable)
        .op("Add200Cash", &S::Add200Cash)
        .op("Add1Gernades", &S::Add1Gernades);
}
PD_COMPONENT(StoreHandlerScript)

void StoreHandlerScript::clickSound() const {
    if (SoundManager_Script* sound = SoundManager_Script::_instance.get()) sound->buttonClickSound();
}

void StoreHandlerScript::showCash(int amount) {
    if (pd::Text* t = cashText.get()) t->setText(std::to_string(amount));
}

void StoreHandlerScript::showGrenades() {
    if (pd::Text* t = gernadeText.get())
        t->setText(std::to_string(PlayerPrefs::GetInt(MyGameConstants::gernadesQuantity, 0)));
}

void StoreHandlerScript::onEnable() {
    // Double health is bought once, so its button stays away on later visits.
    if (PlayerPrefs::GetInt(MyGameConstants::healthFactor, 1) == kDoubleHealth) setActive(DoubleHealthBtn, false);
    // Both labels are filled on each opening, since the amounts can change while the store is
    // closed.
    showCash(MyGameConstants::getCash());
    showGrenades();
}

void StoreHandlerScript::DoubleHealth() {
    clickSound();
    const int balance = MyGameConstants::getCash();
    std::string message;
    if (balance > priceOfHealth) {
        PlayerPrefs::SetInt(MyGameConstants::healthFactor, kDoubleHealth);
        // The price is widened to 64 bits before the minus sign, so negating it cannot overflow an
        // int. With 800 cash and a price of 500, 300 remain.
        MyGameConstants::SetCash(clampedSum(balance, -std::int64_t{priceOfHealth}));
        message = "You have successfully bought Double health for Cash: " + std::to_string(priceOfHealth);
        setActive(DoubleHealthBtn, false);
    } else {
        message = "Dont have Enough Cash: " + std::to_string(priceOfHealth);
    }
    // The text is set before the dialogue opens, so the previous message does not appear in it.
    if (pd::Text* t = WarningText.get()) t->setText(message);
    WarningDialogue(1);
    // Read again after SetCash; the local balance still holds the amount from before the purchase.
    showCash(MyGameConstants::getCash());
}

void StoreHandlerScript::Buy3Gernades() {
    clickSound();
    const int balance = MyGameConstants::getCash();
    std::string message;
    if (balance > priceOfGernades) {
        addGrenades(3);
        MyGameConstants::SetCash(clampedSum(balance, -std::int64_t{priceOfGernades}));
        message = "You have successfully bought 3 Gernades for Cash: " + std::to_string(priceOfGernades);
    } else {
        message = "Dont have Enough Cash: " + std::to_string(priceOfGernades);
    }
    if (pd::Text* t = WarningText.get()) t->setText(message);
    WarningDialogue(1);
    // Both labels are redrawn after a refusal too, which simply shows the unchanged amounts.
    showGrenades();
    showCash(MyGameConstants::getCash());
}

void StoreHandlerScript::WatchVideoClickedForCash() {
    clickSound();
    // Set before the video is requested: the completion call carries no hint of which reward was
    // asked for. Setting one flag and clearing the other keeps a single video from paying both.
    forCash = true;
    forGernade = false;
    // In testing mode the reward is granted at once and no video is requested.
    if (testing) {
        Add200Cash();
    } else {
        AdsUtility::showRewardedVideo(this);
    }
}

void StoreHandlerScript::WatchVideoClickedForGernades() {
    clickSound();
    forCash = false;
    forGernade = true;
    if (testing) {
        Add1Gernades();
    } else {
        AdsUtility::showRewardedVideo(this);
    }
}

// The flags are not cleared here; the next press of either video button sets both afresh.
void StoreHandlerScript::RewardedVideoComplete() {
    if (forCash) Add200Cash();
    if (forGernade) Add1Gernades();
}

// 1 opens the dialogue and 0 closes it; any other value just plays the click. A purchase therefore
// clicks twice, once on its own and once here.
void StoreHandlerScript::WarningDialogue(int temp) {
    clickSound();
    if (temp == 1) setActive(TextDialogue, true);
    if (temp == 0) setActive(TextDialogue, false);
}

void StoreHandlerScript::Disable() {
    if (pd::Text* t = WarningText.get()) t->gameObject().setActive(false);
}

void StoreHandlerScript::Add200Cash() {
    // The cash is added before the label is redrawn, because showCash displays the amount it is
    // handed.
    MyGameConstants::AddCash(videoCash);
    showCash(MyGameConstants::getCash());
}

void StoreHandlerScript::Add1Gernades() {
    // Stored first, as showGrenades reads the count back from PlayerPrefs.
    addGrenades(1);
    showGrenades();
}
