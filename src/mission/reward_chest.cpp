// The reward chest after levels 2 and 3: the completion dialogue's next
// button opens the chest screen, a tap opens the chest, and the item group
// of the level comes out of it. It is a show only: nothing is stored.
//
// By the time the player gets here the mission's end routine has usually
// held the game still (time scale 1e-7), so the reveal waits in real time
// and the scene's "Opening" clip is marked to play in real time.

#include <string>

#include "mission/gameplay_script_handler.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/ui/button.h"
#include "services/ads_utility.h"

namespace {

void setActive(const pd::Ref<pd::GameObject>& object, bool active) {
    if (pd::GameObject* g = object.get()) g->setActive(active);
}

pd::Button* buttonOf(const pd::Ref<pd::GameObject>& object) {
    pd::GameObject* g = object.get();
    return g ? g->getComponentInChildren<pd::Button>(true) : nullptr;
}

bool isGunGroup(const pd::GameObject* g) { return g && g->name() == "GunGroup"; }
bool isGernadeGroup(const pd::GameObject* g) { return g && g->name() == "GernadeGroup"; }

}  // namespace

void Gameplay_Script_Handler::NextButtonNewForChest() {
    if (selectedLevel_Prefs == 2 || selectedLevel_Prefs == 3) {
        chestBoxHandler();
    } else {
        next_button_pressed();
    }
    AdsUtility::hideBigBanner();
}

pd::GameObject* Gameplay_Script_Handler::chestItemOfLevel() {
    const bool report = !chestItemReported_;
    if (selectedLevel_Prefs < 0 || selectedLevel_Prefs >= static_cast<int>(ChestBoxItems.size())) {
        chestItemReported_ = true;
        if (report)
            pd::Log::error("Gameplay_Script_Handler: no chest item for level " + std::to_string(selectedLevel_Prefs) +
                           " (ChestBoxItems has " + std::to_string(ChestBoxItems.size()) + " entries)");
        return nullptr;
    }
    pd::GameObject* item = ChestBoxItems[static_cast<std::size_t>(selectedLevel_Prefs)].get();
    if (!item && report) {
        chestItemReported_ = true;
        pd::Log::error("Gameplay_Script_Handler: ChestBoxItems[" + std::to_string(selectedLevel_Prefs) + "] is empty");
    }
    return item;
}

void Gameplay_Script_Handler::chestBoxHandler() {
    if (selectedLevel_Prefs != 1) {
        setActive(AmmoCounter, false);
        setActive(AmmoCounterBg, false);
        setActive(CrossHair, false);
        setActive(MiniMap, false);
    }
    setActive(level_complete, false);
    setActive(ChestBox, true);
    if (pd::GameObject* item = chestItemOfLevel()) item->setActive(true);
    setActive(ChestBoxOpenButton, true);
    if (pd::Text* prompt = TapToOpen.get()) prompt->gameObject().setActive(true);
    // A claim button the scene left unbound would leave the player on this
    // screen for good: it goes on to the menu as the next button would.
    if (pd::Button* claim = buttonOf(ClaimButton); claim && !claim->onClick.hasListeners())
        claim->onClick.addListener([this] { next_button_pressed(); });
}

void Gameplay_Script_Handler::ChestBoxOpener() {
    // One reveal per chest: a second tap would restart the lid and run a second reveal over the first.
    if (chestOpened_) return;
    chestOpened_ = true;
    if (pd::Button* open = buttonOf(ChestBoxOpenButton)) open->interactable = false;

    pd::Log::info("OPEN");
    if (pd::LegacyAnimation* anim = ChestBoxAnim.get()) anim->play("Opening");
    const pd::GameObject* item = chestItemOfLevel();
    if (pd::Text* prompt = TapToOpen.get()) {
        if (isGunGroup(item)) {
            prompt->setText("New Weapon Available");
        } else if (isGernadeGroup(item)) {
            prompt->setText("Gernade Available");
        }
    }
    startCoroutine(ChestBoxDelayed());
}

pd::Routine Gameplay_Script_Handler::ChestBoxDelayed() {
    if (pd::AudioSource* swoosh = Swoosh.get()) swoosh->setEnabled(true);
    co_await pd::WaitRealtime(chestOpeningTime);

    if (pd::Text* prompt = TapToOpen.get()) prompt->gameObject().setActive(false);
    setActive(Sunshine, true);
    co_await pd::WaitRealtime(chestRevealTime);

    pd::GameObject* item = chestItemOfLevel();
    if (isGunGroup(item))
        if (pd::AudioSource* reload = Reload.get()) reload->setEnabled(true);
    setActive(Sunshine, false);
    setActive(ChestBoxHead, false);
    setActive(ChestBoxBase, false);
    if (isGunGroup(item) || isGernadeGroup(item)) item->transform().setLocalScale({3.0f, 3.0f, 3.0f});
    if (isGunGroup(item)) {
        const auto& children = item->transform().children();
        if (children.size() > 1) {
            children[1]->setLocalEulerAngles({0.0f, 90.0f, 0.0f});
        } else {
            pd::Log::error("Gameplay_Script_Handler: the chest's gun group '" + item->path() +
                           "' has no second child to turn");
        }
    }
    setActive(ClaimButton, true);
}
