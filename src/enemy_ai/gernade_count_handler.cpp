#include "enemy_ai/gernade_count_handler.h"

#include <string>

void GernadeCountHandler::describe(pd::TypeBuilder<GernadeCountHandler>& t) {
    t.field("Ref", &GernadeCountHandler::Ref);
}
PD_COMPONENT(GernadeCountHandler)

void GernadeCountHandler::start() {
    textComponent = getComponent<pd::Text>();
    begun_ = true;
    refresh_ = startCoroutine(UpdateAmmo());
}

void GernadeCountHandler::onEnable() {
    // Deactivating the label's object ends its refresh; start does not run again.
    if (begun_ && !isRunning(refresh_)) refresh_ = startCoroutine(UpdateAmmo());
}

pd::Routine GernadeCountHandler::UpdateAmmo() {
    // One routine that goes round, rather than each step starting the next.
    for (;;) {
        co_await pd::Wait(refreshSeconds);
        pd::Text* label = textComponent.get();
        pd::WeaponSlot* weapon = Ref.get();
        if (label && weapon) label->setText(std::to_string(weapon->ammo));
    }
}
