#pragma once
// How the drawn weapon moves in the player's hands: it comes up when drawn,
// kicks back at every shot (harder for a gun with a harder kick), dips and
// tilts through a reload while its magazine drops out and goes back in,
// thrusts for a stab, swings for a throw, lags behind the look and bobs with
// the walk. It sits beside the WeaponList and poses the drawn slot's object
// (everything under it moves along: the model, its muzzle, its flash).
//
// It also puts the whole weapon tree on the first-person layer and keeps it
// from casting shadows, so only the weapon camera draws it (the gun never
// pokes through a wall), and hides that camera behind the scope overlay
// while a zoomed weapon is up to the eye.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class Camera;
class Transform;
class WeaponList;

class WeaponViewmodel : public Component {
public:
    // Left empty, the WeaponList on this object.
    Ref<WeaponList> weapons;
    // The layer the weapon tree is put on; -1 leaves the layers alone.
    int viewLayer = 9;
    // Drawn only while not looking through a scope (may be empty).
    Ref<Camera> weaponCamera;
    // Shown while looking through a scope (may be empty).
    Ref<GameObject> scopeOverlay;
    // Metres back and degrees up per degree of the slot's kick.
    float recoilBack = 0.012f;
    float recoilPitch = 2.5f;
    // How fast the recoil settles, per second.
    float recoilRecovery = 14.0f;
    // How far the weapon drops for a reload and when drawn, in metres.
    float reloadDrop = 0.1f;
    float drawDrop = 0.3f;
    // Metres the weapon trails per unit of look input, and how fast it catches up.
    float sway = 0.004f;
    float swayFollow = 10.0f;
    // Metres of bob at walking speed.
    float bob = 0.006f;

    // The drawn slot's offset from its rest pose this frame (tests look at it).
    Vector3 offset() const { return offset_; }
    Vector3 tilt() const { return tilt_; }

    void start() override;
    void lateUpdate() override;

    static void describe(TypeBuilder<WeaponViewmodel>& t);

private:
    struct Rest {
        Ref<GameObject> object;
        Vector3 position;
        Quaternion rotation;
    };
    Rest* restOf(GameObject& object);
    void putOnViewLayer(Transform& t);
    void restore(Rest& r);
    void findMagazine(GameObject& slot);

    std::vector<Rest> rests_;
    Ref<GameObject> posed_;
    // The drawn model's magazine, which leaves the gun for a reload.
    Ref<GameObject> magazine_;
    Vector3 magazineRest_{};
    int seenAttacks_ = 0;
    float sinceAttack_ = 1e3f;
    float recoil_ = 0.0f;
    float kick_ = 0.0f;
    Vector2 swayNow_{};
    float bobPhase_ = 0.0f;
    // 0 at the hip, 1 with the scope at the eye.
    float zoom_ = 0.0f;
    Vector3 offset_{};
    Vector3 tilt_{};
};

}  // namespace pd
