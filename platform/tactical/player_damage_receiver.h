#pragma once
// How the tactical pack hurts the player without knowing the kit's player
// type: the component that owns the player's hit points implements this (the
// kit's FpsPlayer does, with its applyDamage), on the object carrying the
// player's collider or on one of its parents.

namespace pd {

class Transform;

class PlayerDamageReceiver {
public:
    virtual ~PlayerDamageReceiver() = default;
    // `attacker` is the shooter's transform (the kit turns the damage
    // indicator towards it); `melee` is false for shots.
    virtual void applyDamage(float amount, Transform* attacker, bool melee) = 0;
};

}  // namespace pd
