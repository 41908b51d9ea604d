/*
 * Copies the player's hit points and ammunition into two interface elements once a frame.
 * lateUpdate gets the player from findPlayer, sets the bar's fill and hands the player to
 * showAmmo, which rewrites the label only when the weapon kind or a count differs from what it
 * last wrote.
 */
#include "platform/kit/kit_hud.h"

#include <string>

#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/weapon_list.h"
#include "platform/kit/weapon_slot.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace pd {

void KitHud::describe(TypeBuilder<KitHud>& t) {
    t.field("healthBar", &KitHud::healthBar).field("ammoLabel", &KitHud::ammoLabel);
}
PD_COMPONENT(KitHud)

FpsPlayer* KitHud::findPlayer() {
    // The search result replaces the remembered player even when it is null, so the search runs
    // again each frame until a player is in play.
    FpsPlayer* p = player_.get();
    if (p && p->gameObject().activeInHierarchy()) return p;
    p = World::current().findObjectOfType<FpsPlayer>();
    player_ = p;
    return p;
}

void KitHud::lateUpdate() {
    const FpsPlayer* p = findPlayer();
    if (!p) return;
    if (Image* bar = healthBar.get())
        bar->setFillAmount(p->maxHitPoints > 0.0f ? p->hitPoints / p->maxHitPoints : 0.0f);
    showAmmo(*p);
}

void KitHud::showAmmo(const FpsPlayer& p) {
    Text* label = ammoLabel.get();
    if (!label) return;
    const WeaponList* list = p.weaponList.get();
    const WeaponSlot* s = list ? list->current() : nullptr;
    // The kind is compared along with the counts because the same counts read differently: 0 and 3
    // give "0 / 3" for a gun but "3" for grenades.
    const int kind = s ? static_cast<int>(s->kind) : -1;
    const int magazine = s ? s->bulletsInMagazine : 0;
    const int reserve = s ? s->ammo : 0;
    if (kind == shownKind_ && magazine == shownMagazine_ && reserve == shownReserve_) return;
    shownKind_ = kind;
    shownMagazine_ = magazine;
    shownReserve_ = reserve;
    if (s && s->kind == WeaponKind::Gun) {
        label->setText(std::to_string(magazine) + " / " + std::to_string(reserve));
    } else if (s && s->kind == WeaponKind::Grenade) {
        label->setText(std::to_string(reserve));
    } else {
        label->setText("");
    }
}

}  // namespace pd
