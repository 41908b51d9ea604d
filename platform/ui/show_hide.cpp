/*
 * Opens and closes an object through its active flag, while its enable and disable callbacks hide
 * the listed objects and put them back.
 */
#include "platform/ui/show_hide.h"

#include "platform/core/game_object.h"

namespace pd {

void ShowHide::describe(TypeBuilder<ShowHide>& t) {
    t.field("hideWhileShown", &ShowHide::hideWhileShown)
        .op("Show", &ShowHide::Show)
        .op("Hide", &ShowHide::Hide)
        .op("Toggle", &ShowHide::Toggle);
}
PD_COMPONENT(ShowHide)

void ShowHide::Show() { gameObject().setActive(true); }

void ShowHide::Hide() { gameObject().setActive(false); }

void ShowHide::Toggle() { gameObject().setActive(!gameObject().activeSelf()); }

void ShowHide::onEnable() {
    wasActive_.assign(hideWhileShown.size(), false);
    for (std::size_t i = 0; i < hideWhileShown.size(); ++i) {
        if (GameObject* g = hideWhileShown[i].get()) {
            // Saved before hiding, so an object that was already hidden stays hidden after
            // closing.
            wasActive_[i] = g->activeSelf();
            g->setActive(false);
        }
    }
}

void ShowHide::onDisable() {
    // Entries added to the list while open have no saved state and are left alone.
    for (std::size_t i = 0; i < hideWhileShown.size() && i < wasActive_.size(); ++i)
        if (GameObject* g = hideWhileShown[i].get()) g->setActive(wasActive_[i]);
    wasActive_.clear();
}

}  // namespace pd
