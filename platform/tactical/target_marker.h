#pragma once
// Marks the player for the tactical pack's enemies. Put on the player's
// object; levels enable it (the component's "enabled" in scene files) when
// the squads may start hunting. The player can be played with one of several
// character bodies; the stored setting "characterPrefs" says which, and
// enemies aim at that body's chest.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class Collider;
class PlayerDamageReceiver;

class TargetMarker : public Component {
public:
    // The character bodies of the player, indexed by "characterPrefs". Empty
    // means the player object is the only body.
    std::vector<Ref<GameObject>> bodies;
    // From the body's position (its feet) up to where enemies aim.
    Vector3 aimOffset{0.0f, 1.2f, 0.0f};

    ~TargetMarker() override;

    // Markers on active objects and enabled, in the order they were enabled.
    static const std::vector<TargetMarker*>& active();

    // Reads "characterPrefs" again and picks the body it names. A setting
    // that names no body is an error line; enemies then aim at this object.
    void chooseBody();
    // The body being aimed at: the chosen body, or this object when there is
    // none (or it has been destroyed).
    GameObject& aimedBody() const;
    Vector3 bodyPosition() const;
    Vector3 aimPoint() const { return bodyPosition() + aimOffset; }
    bool isTargetable() const { return isActiveAndEnabled(); }

    // Whether the collider is part of the player: under this object or under the aimed body.
    bool owns(const Collider& collider) const;
    // Who takes the damage of a shot that hit `collider`: a receiver above the
    // collider, else (for a collider of the player's) the receiver above this
    // object. nullptr when the shot hit nothing that can be hurt.
    PlayerDamageReceiver* receiverFor(const Collider& collider) const;

    void onEnable() override;
    void start() override;
    void onDisable() override;

    static void describe(TypeBuilder<TargetMarker>& t);

private:
    void unregister();

    Ref<GameObject> chosen_;
    bool startRan_ = false;  // the first choice waits for start, when fields set by code are in
};

}  // namespace pd
