#pragma once
// Hit points for anything that is neither the player nor a soldier: a
// companion, a fuel drum. The kit's grenades and its NPC soldiers' shots hurt
// it like any Damageable; at 0 its death event runs once.

#include "platform/core/component.h"
#include "platform/core/event.h"
#include "platform/core/reflect.h"
#include "platform/kit/damageable.h"

namespace pd {

class HitPoints : public Component, public Damageable {
public:
    float hitPoints = 100.0f;
    Event onDie;

    // Never below 0; nothing once dead, and nothing for an amount that is not
    // a positive number.
    void takeDamage(float amount, Transform* attacker) override;
    bool isDead() const override { return dead_; }

    static void describe(TypeBuilder<HitPoints>& t);

private:
    bool dead_ = false;
};

}  // namespace pd
