/*
 * Registers a weapon slot's settings for reflection, tells whether a reload would do anything, and
 * finds the slot's sound on demand.
 */
#include "platform/kit/weapon_slot.h"

#include "platform/audio/audio_library.h"

namespace pd {

void WeaponSlot::describe(TypeBuilder<WeaponSlot>& t) {
    t.field("weaponName", &WeaponSlot::weaponName)
        .field("kind", &WeaponSlot::kind)
        .field("haveWeapon", &WeaponSlot::haveWeapon)
        .field("automatic", &WeaponSlot::automatic)
        .field("ammo", &WeaponSlot::ammo)
        .field("magazineSize", &WeaponSlot::magazineSize)
        .field("bulletsInMagazine", &WeaponSlot::bulletsInMagazine)
        .field("reloadTime", &WeaponSlot::reloadTime)
        .field("fireRate", &WeaponSlot::fireRate)
        .field("damage", &WeaponSlot::damage)
        .field("pellets", &WeaponSlot::pellets)
        .field("spread", &WeaponSlot::spread)
        .field("zoomSpread", &WeaponSlot::zoomSpread)
        .field("range", &WeaponSlot::range)
        .field("zoomFov", &WeaponSlot::zoomFov)
        .field("kick", &WeaponSlot::kick)
        .field("impactForce", &WeaponSlot::impactForce)
        .field("sound", &WeaponSlot::sound)
        .field("muzzle", &WeaponSlot::muzzle)
        .field("muzzleFlash", &WeaponSlot::muzzleFlash)
        .field("grenadeTemplate", &WeaponSlot::grenadeTemplate)
        .field("throwSpeed", &WeaponSlot::throwSpeed);
}
PD_COMPONENT(WeaponSlot)

bool WeaponSlot::canReload() const {
    // A full magazine or an empty reserve says no, so WeaponList::reload() starts no reload that
    // would move nothing.
    return kind == WeaponKind::Gun && ammo > 0 && bulletsInMagazine < magazineSize;
}

std::shared_ptr<const AudioClip> WeaponSlot::soundClip() {
    // The library is asked again when the name has changed since the last call, so sound may be
    // edited at run time. The name is recorded even if the lookup gave null, which keeps a missing
    // clip from being looked up at every shot. An empty name gives null without a lookup.
    if (sound != resolvedSound_) {
        clip_ = sound.empty() ? nullptr : AudioLibrary::get(sound);
        resolvedSound_ = sound;
    }
    return clip_;
}

}  // namespace pd
