/*
 * Runs the character shop: browsing, buying, choosing a character and earning cash from a video.
 * currentRobot is the shared cursor: a move changes it, then refresh redraws the picture, bars,
 * price, buttons and arrows from it. Cash, ownership and the choice live in PlayerPrefs;
 * totalCoins is a copy for the label and for OntoSpecificCharacter. A purchase goes from
 * BuyClicked through the confirmation dialogue to YesClicked, while SelectClicked stores the
 * choice and passes control to the main menu.
 */
#include "menus/robot_selection_handler.h"

#include <cstdint>
#include <limits>
#include <string>

#include "game_state/my_game_constants.h"
#include "menus/menus_script_handler.h"
#include "menus/menu_helpers.h"
#include "menus/sound_manager_script.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/resources.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/canvas.h"

using menus::clampedSum;
using menus::setActive;
using pd::PlayerPrefs;

namespace {

// An empty reference counts as not shown.
bool shown(const pd::Ref<pd::GameObject>& object) {
    const pd::GameObject* g = object.get();
    return g && g->activeSelf();
}

// The ownership key of characters 1..3; character 0 is always owned.
const char* ownershipKey(int index) {
    // Character 0 and any index outside 1..3 give nullptr, so the key must be tested before it
    // reaches PlayerPrefs.
    switch (index) {
        case 1: return "robot1";
        case 2: return "robot2";
        case 3: return "robot3";
        default: return nullptr;
    }
}

// Returns a pointer into the list so that a missing entry differs from a stored zero: index 3 in a
// list of three logs an error and gives nullptr. The pointer holds only until the list is resized.
template <class T>
const T* at(const std::vector<T>& v, int index, const char* field) {
    if (index >= 0 && index < static_cast<int>(v.size())) return &v[static_cast<std::size_t>(index)];
    pd::Log::error(std::string("RobotSelectionHandler: ") + field + " has no entry " + std::to_string(index) + " (" +
                   std::to_string(v.size()) + " entries)");
    return nullptr;
}

void fill(const pd::Ref<pd::Image>& bar, const std::vector<float>& values, int index, const char* field) {
    pd::Image* image = bar.get();
    // Looked up before the image is tested, so a list that is too short is logged even when the
    // bar is missing.
    const float* v = at(values, index, field);
    if (image && v) image->setFillAmount(*v);
}

}  // namespace

void RobotSelectionHandler::describe(pd::TypeBuilder<RobotSelectionHandler>& t) {
    using R = RobotSelectionHandler;
    // The strings are the registered names and are independent of the C++ identifiers; renaming a
    // member does not change them.
    t.field("currentRobot", &R::currentRobot)
        .field("totalCoins", &R::totalCoins)
        .field("stamina", &R::stamina)
        .field("health", &R::health)
        .field("energy", &R::energy)
        .field("power", &R::power)
        .field("cost", &R::cost)
        .field("staminaDetails", &R::staminaDetails)
        .field("healthDetails", &R::healthDetails)
        .field("energyDetails", &R::energyDetails)
        .field("powerDetails", &R::powerDetails)
        .field("costDetails", &R::costDetails)
        .field("totalCoinsText", &R::totalCoinsText)
        .field("selectButton", &R::selectButton)
        .field("buyButton", &R::buyButton)
        .field("rightArrow", &R::rightArrow)
        .field("leftArrow", &R::leftArrow)
        .field("backButton", &R::backButton)
        .field("yesButton", &R::yesButton)
        .field("noButton", &R::noButton)
        .field("okButton", &R::okButton)
        .field("watchVideoButton", &R::watchVideoButton)
        .field("robotSprites", &R::robotSprites)
        .field("confirmationDialogue", &R::confirmationDialogue)
        .field("purchaseSuccessfulDialogue", &R::purchaseSuccessfulDialogue)
        .field("notEnoughCoinsDialogue", &R::notEnoughCoinsDialogue)
        .field("selectedImage", &R::selectedImage)
        .field("ConfirmationText", &R::ConfirmationText)
        .field("PurchaseText", &R::PurchaseText)
        .field("charnumber", &R::charnumber)
        .op("ArrowClicked", &R::ArrowClicked)
        .op("BuyClicked", &R::BuyClicked)
        .op("YesClicked", &R::YesClicked)
        .op("NoClicked", &R::NoClicked)
        .op("OkButtonClicked", &R::OkButtonClicked)
        .op("SelectClicked", &R::SelectClicked)
        .op("BackClicked", &R::BackClicked)
        .op("watchVideoToGetCoins", &R::watchVideoToGetCoins)
        .op("RewardedVideoComplete", &R::RewardedVideoComplete)
        .op("OntoSpecificCharacter", &R::OntoSpecificCharacter)
        .op("SetTotalCoins", &R::SetTotalCoins);
}
PD_COMPONENT(RobotSelectionHandler)

void RobotSelectionHandler::awake() {
    // Registered before the object is switched off, so the menu can still find the closed screen
    // through rsh.
    rsh = this;
    // The screen starts closed; the main menu opens it.
    gameObject().setActive(false);
}

void RobotSelectionHandler::onDestroy() {
    // Cleared only if it still points here; a newer screen may already have registered itself.
    if (rsh.get() == this) rsh = nullptr;
}

void RobotSelectionHandler::onEnable() {
    setCanvasMode(true);
    // Every opening starts at character 0, whichever character was chosen before.
    currentRobot = 0;
    hideAllPictures();
    SetTotalCoins();
    ShowDetailsofGun(0);
    SwitchButtons(0);
    ManageArrowButtons();
}

void RobotSelectionHandler::onDisable() {
    setCanvasMode(false);
    // The characters are objects of their own, so they are hidden here explicitly instead of
    // relying on this screen being switched off.
    hideAllPictures();
}

void RobotSelectionHandler::setCanvasMode(bool overlay) {
    // The search for the canvas starts at the parent object; with no parent or no canvas the
    // render mode stays as it is.
    const pd::Transform* parent = transform().parent();
    pd::Canvas* canvas = parent ? parent->gameObject().getComponentInParent<pd::Canvas>() : nullptr;
    if (canvas) canvas->renderMode = overlay ? pd::RenderMode::ScreenSpaceOverlay : pd::RenderMode::ScreenSpaceCamera;
}

void RobotSelectionHandler::clickSound() const {
    // The robot screen was laid out with a sound manager always there; a
    // missing one only costs the click.
    if (SoundManager_Script* sound = SoundManager_Script::_instance.get()) sound->buttonClickSound();
}

void RobotSelectionHandler::hideAllPictures() {
    for (const auto& p : robotSprites) setActive(p, false);
}

void RobotSelectionHandler::refresh() {
    // Must come first: ShowDetailsofGun switches one picture on and leaves the others alone, so
    // the previous character would stay visible beside the new one.
    hideAllPictures();
    ShowDetailsofGun(currentRobot);
    SwitchButtons(currentRobot);
    ManageArrowButtons();
}

void RobotSelectionHandler::ArrowClicked(bool isLeft) {
    clickSound();
    // From character 3 a right press gives 4 and is held at 3; from 0 a left press gives -1 and is
    // held at 0.
    const int next = currentRobot + (isLeft ? -1 : 1);
    // Past either end the arrow is hidden; a stray press stays on the last character.
    currentRobot = next < 0 ? 0 : (next >= characterCount ? characterCount - 1 : next);
    pd::Log::info(std::to_string(currentRobot));
    refresh();
}

// Only asks the question. The balance is tested and the cash taken in YesClicked.
void RobotSelectionHandler::BuyClicked() {
    clickSound();
    if (pd::Text* t = ConfirmationText.get()) t->setText("You want to buy this character?");
    setActive(confirmationDialogue, true);
}

void RobotSelectionHandler::YesClicked() {
    clickSound();
    // Closed before any check, so the question is gone whether the purchase succeeds, fails or has
    // no price to work with.
    setActive(confirmationDialogue, false);
    const int* price = at(costDetails, currentRobot, "costDetails");
    if (!price) return;
    const int balance = PlayerPrefs::GetInt(MyGameConstants::cashPref, 0);
    // A balance equal to the price is enough. With 2500 cash and a price of 2200 the purchase goes
    // through and leaves 300.
    if (balance < *price) {
        setActive(notEnoughCoinsDialogue, true);
        return;
    }
    if (const char* key = ownershipKey(currentRobot)) PlayerPrefs::SetInt(key, 1);
    PlayerPrefs::SetInt(MyGameConstants::cashPref, clampedSum(balance, -*price));
    // Both calls read PlayerPrefs again, so they have to follow the writes above; SwitchButtons
    // then finds the new ownership and swaps the buy button for the select button.
    SetTotalCoins();
    SwitchButtons(currentRobot);
    if (pd::Text* t = PurchaseText.get()) t->setText("Character Purchased!");
    setActive(purchaseSuccessfulDialogue, true);
}

void RobotSelectionHandler::NoClicked() {
    clickSound();
    setActive(confirmationDialogue, false);
}

// One handler serves the OK buttons of both result dialogues; the flag tells which one to close.
void RobotSelectionHandler::OkButtonClicked(bool isNotEnoughCoinsDialogue) {
    clickSound();
    setActive(isNotEnoughCoinsDialogue ? notEnoughCoinsDialogue : purchaseSuccessfulDialogue, false);
}

void RobotSelectionHandler::SelectClicked() {
    clickSound();
    charnumber = 0;
    // The choice is taken from the picture that is showing, not from currentRobot. If several were
    // active the highest index would win, and with none active it stays 0.
    for (int i = 0; i < static_cast<int>(robotSprites.size()); ++i)
        if (shown(robotSprites[static_cast<std::size_t>(i)])) charnumber = i;
    // SwitchButtons shows the buy button just for characters that are not owned, so its visibility
    // serves as the ownership test here.
    if (!shown(buyButton)) PlayerPrefs::SetInt(MyGameConstants::characterPrefs, charnumber);
    PlayerPrefs::SetInt(MyGameConstants::prev_robot, currentRobot);
    pd::Resources::unloadUnusedAssets();
    // The choice is already stored at this point, so it is kept even when there is no menu to
    // continue with.
    if (Menus_Script_Handler* menu = Menus_Script_Handler::msh.get()) {
        menu->playButton();
    } else {
        pd::Log::error("RobotSelectionHandler: no main menu to go on to");
    }
}

void RobotSelectionHandler::BackClicked() {
    clickSound();
    // The main menu is shown before this screen switches itself off.
    if (Menus_Script_Handler* menu = Menus_Script_Handler::msh.get()) setActive(menu->main_menu_screen, true);
    gameObject().setActive(false);
}

void RobotSelectionHandler::watchVideoToGetCoins() {
    // Passes itself as the listener; the cash is granted in RewardedVideoComplete, not here.
    AdsUtility::showRewardedVideo(this);
    clickSound();
}

void RobotSelectionHandler::RewardedVideoComplete() {
    pd::Log::info("Adding Coins");
    // The reward goes to two totals: the spendable balance and the running sum of earnings, which
    // YesClicked does not reduce. A balance of 300 becomes 700.
    PlayerPrefs::SetInt(MyGameConstants::cashPref,
                        clampedSum(PlayerPrefs::GetInt(MyGameConstants::cashPref, 0), videoReward));
    PlayerPrefs::SetInt(MyGameConstants::totalCoinsEarned,
                        clampedSum(PlayerPrefs::GetInt(MyGameConstants::totalCoinsEarned, 0), videoReward));
    SetTotalCoins();
}

void RobotSelectionHandler::OntoSpecificCharacter() {
    // Steps to the right by balance: 3500 gives two, which from character 0 ends at character 2.
    // The limits are fixed here and do not follow costDetails, so a price change has to be made in
    // both places.
    const int moves = totalCoins >= 5000 ? 3 : totalCoins >= 3100 ? 2 : totalCoins >= 2200 ? 1 : 0;
    // The steps count from the current character, and ArrowClicked stops at the last one. Each
    // step also plays the click and redraws the screen.
    for (int i = 0; i < moves; ++i) ArrowClicked(false);
}

void RobotSelectionHandler::SetTotalCoins() {
    MyGameConstants::getCash();
    // A copy of the stored balance; code that changes the cash calls this method afterwards to
    // keep the copy and the label in step.
    totalCoins = PlayerPrefs::GetInt(MyGameConstants::cashPref, 0);
    if (pd::Text* t = totalCoinsText.get()) t->setText(std::to_string(totalCoins));
}

// Callers hide all pictures first, since this only switches one on. A missing list entry leaves
// its bar or price text unchanged.
void RobotSelectionHandler::ShowDetailsofGun(int index) {
    if (const auto* picture = at(robotSprites, index, "robotSprites")) setActive(*picture, true);
    fill(stamina, staminaDetails, index, "staminaDetails");
    fill(health, healthDetails, index, "healthDetails");
    fill(energy, energyDetails, index, "energyDetails");
    fill(power, powerDetails, index, "powerDetails");
    const int* price = at(costDetails, index, "costDetails");
    if (pd::Text* t = cost.get(); t && price) t->setText(std::to_string(*price));
}

void RobotSelectionHandler::SwitchButtons(int index) {
    const char* key = ownershipKey(index);
    // Ownership is the stored value 1; a key never written reads as 0 and offers the character for
    // sale.
    const bool owned = index == 0 || (key && PlayerPrefs::GetInt(key, 0) == 1);
    if (owned) {
        setActive(selectButton, true);
        setActive(buyButton, false);
        // The default of 0 puts the mark on the free character until a choice has been stored.
        setActive(selectedImage, index == PlayerPrefs::GetInt(MyGameConstants::prev_robot, 0));
    } else {
        setActive(selectButton, false);
        setActive(selectedImage, false);
        setActive(buyButton, true);
    }
}

void RobotSelectionHandler::ManageArrowButtons() {
    setActive(rightArrow, false);
    setActive(leftArrow, false);
    // Character 0 gets the right arrow only, 1 and 2 get both, 3 the left only. The bounds are
    // written for four characters and must change along with characterCount.
    if (currentRobot >= 0 && currentRobot <= 2) setActive(rightArrow, true);
    if (currentRobot >= 1 && currentRobot <= 3) setActive(leftArrow, true);
}
