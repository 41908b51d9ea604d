#pragma once
// Anything of the kit or the tactical pack that the player's weapons can hurt
// directly (its NPC soldiers, squad soldiers). Game enemies are reached through
// KitHooks::enemyHit instead.

namespace pd {

class Transform;

class Damageable {
public:
    virtual ~Damageable() = default;
    virtual void takeDamage(float amount, Transform* attacker) = 0;
    virtual bool isDead() const = 0;
};

}  // namespace pd
