#pragma once
// The player's weapons: an ordered list of WeaponSlots (slot 0 empty hands,
// 1 knife, 2..7 the shop's M1911, Shotgun, MP5, AK47, M4 and Sniper, then
// the slots levels hand out by index: sniper rifle, machine gun, grenades).
// It draws the first weapon, switches only to weapons the player has,
// fires, stabs and throws, reloads from the reserve and zooms the camera.
//
// Shots are rays from the camera centre with random spread. A hit on the
// enemy layer (13) goes to the game first (KitHooks::enemyHit with
// enemyHitAmount, whatever the weapon), else to a Damageable on the hit
// object; other hits leave an impact burst.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/kit/kit_combat.h"

namespace pd {

class AudioSource;
class Camera;
class FpsPlayer;
class WeaponSlot;
struct PlayerInputFields;

class WeaponList : public Component {
public:
    // Left empty, the slots are the children of this object, in order.
    std::vector<Ref<WeaponSlot>> slots;
    // The weapon drawn first. Out of range (an error line) or not owned, the
    // first owned slot from 1 on is drawn instead, or empty hands.
    int firstWeapon = 1;
    // Seconds from switching until the new weapon fires.
    float switchTime = 0.35f;
    // What a hit on a game enemy is worth to the game's hook.
    int enemyHitAmount = 5;
    // Degrees per second the camera zooms at.
    float zoomSpeed = 300.0f;
    // Left empty, the FpsPlayer above this object.
    Ref<FpsPlayer> player;

    int slotCount() const { return static_cast<int>(slots.size()); }
    // nullptr (with an error line) when the index is not a slot.
    WeaponSlot* slot(int index) const;
    int currentIndex() const { return current_; }
    WeaponSlot* current() const;
    bool owns(int index) const;

    // Draws that weapon; false (and nothing changes) when it is not a slot
    // (an error line) or not owned.
    bool selectWeapon(int index);
    void selectNext();
    void selectPrevious();
    // Starts a reload of the drawn gun if its magazine is short and there is
    // ammunition in reserve.
    void reload();
    bool reloading() const { return reloadLeft_ > 0.0f; }
    // How far the reload has come, 0 (just started, or none) to 1.
    float reloadProgress() const;
    // How much of the switch to the drawn weapon is still to come: 1 just drawn, 0 ready.
    float switchRemaining() const { return switchTime > 0.0f ? Mathf::Clamp01(switchLeft_ / switchTime) : 0.0f; }
    // Shots, stabs and throws so far (the weapon's motion and the hit markers follow them).
    int attackCount() const { return attacks_; }
    // The last attack was a stab, with the knife drawn or a quick stab with another weapon out.
    bool lastAttackWasMelee() const { return lastMelee_; }
    // Attacks of the player's that hit an enemy, and those that brought one down.
    int hitCount() const { return hits_; }
    int killCount() const { return kills_; }
    // Drawn and not switching, reloading or cooling down.
    bool ready() const;
    bool zoomed() const { return zoomed_; }

    // Fires the drawn weapon once now, as a trigger pull would (ignoring the
    // fire rate); false when it cannot (nothing drawn, switching, reloading,
    // empty magazine).
    bool fire();

    void start() override;
    void update() override;

    static void describe(TypeBuilder<WeaponList>& t);

private:
    // selectWeapon for scene events, which call operations without a result.
    void drawSlot(int index) { selectWeapon(index); }
    void collectSlots();
    int firstOwnedFrom(int index) const;
    int stepOwned(int from, int direction) const;
    void show(int index);
    void handleSelection(const PlayerInputFields& in);
    void handleZoom(const PlayerInputFields& in, float dt);
    void finishReload();
    bool shoot(WeaponSlot& s);
    void shootPellet(WeaponSlot& s, Vector3 origin, Quaternion aim, Vector3 muzzle, float spread);
    bool stab(WeaponSlot& s);
    bool throwGrenade(WeaponSlot& s);
    void playSound(WeaponSlot& s);
    void flashMuzzle(WeaponSlot& s);
    float spreadNow(const WeaponSlot& s) const;
    Vector3 muzzlePoint(const WeaponSlot& s) const;
    Transform* aimTransform() const;
    int shotMask() const;

    void countAttack(bool melee);
    void countHit(HitResult result);
    void note(HitResult pellet) {
        if (static_cast<int>(pellet) > static_cast<int>(attackResult_)) attackResult_ = pellet;
    }

    int current_ = -1;
    int attacks_ = 0;
    bool lastMelee_ = false;
    int hits_ = 0;
    int kills_ = 0;
    // What this attack has done so far: a pellet that kills outranks one that only hits.
    HitResult attackResult_ = HitResult::None;
    int holstered_ = -1;  // the weapon to take back out after holstering
    float switchLeft_ = 0.0f;
    float reloadLeft_ = 0.0f;
    float cooldown_ = 0.0f;
    float flashLeft_ = 0.0f;
    bool zoomed_ = false;
    float baseFov_ = -1.0f;
    Ref<GameObject> flashShown_;
    Ref<Camera> camera_;
};

}  // namespace pd
