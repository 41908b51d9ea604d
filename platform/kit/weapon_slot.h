#pragma once
// One slot of the player's weapon list: what the weapon is, whether the
// player has it, its ammunition and how it fires. The slot's object carries
// the weapon's look; only the drawn weapon's object is active.

#include <memory>
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class AudioClip;

enum class WeaponKind { Empty, Melee, Gun, Grenade };

}  // namespace pd

PD_ENUM_NAMES(pd::WeaponKind, {"Empty", pd::WeaponKind::Empty}, {"Melee", pd::WeaponKind::Melee},
              {"Gun", pd::WeaponKind::Gun}, {"Grenade", pd::WeaponKind::Grenade})

namespace pd {

class WeaponSlot : public Component {
public:
    std::string weaponName;
    WeaponKind kind = WeaponKind::Empty;
    bool haveWeapon = false;
    // Fires while the trigger is held, instead of once per press.
    bool automatic = false;
    // Rounds in reserve (outside the magazine); grenades carried.
    int ammo = 0;
    int magazineSize = 0;
    int bulletsInMagazine = 0;
    float reloadTime = 1.5f;
    // Shots (stabs, throws) per second.
    float fireRate = 2.0f;
    // Per pellet.
    float damage = 10.0f;
    // Rays per shot (a shotgun's pellets).
    int pellets = 1;
    // Degrees off the aim a shot may go; zoomSpread applies while zoomed.
    float spread = 1.0f;
    float zoomSpread = 0.0f;
    float range = 200.0f;
    // Field of view while zoomed; 0 for weapons without a zoom.
    float zoomFov = 0.0f;
    // Upward kick of the view per shot, degrees.
    float kick = 1.0f;
    // Push given to bodies it hits, newton-seconds.
    float impactForce = 2.0f;
    // The sound of a shot (stab, throw) in the AudioLibrary.
    std::string sound = "shot";
    // Where tracers start; left empty, a little below and right of the eye.
    Ref<GameObject> muzzle;
    // Shown for a moment at every shot.
    Ref<GameObject> muzzleFlash;
    // Grenade slots: what is thrown (the kit's own grenade when empty) and how hard.
    TemplateRef grenadeTemplate;
    float throwSpeed = 14.0f;

    bool isGun() const { return kind == WeaponKind::Gun; }
    bool canReload() const;
    // The sound clip, looked up once per name.
    std::shared_ptr<const AudioClip> soundClip();

    static void describe(TypeBuilder<WeaponSlot>& t);

private:
    std::string resolvedSound_;
    std::shared_ptr<const AudioClip> clip_;
};

}  // namespace pd
