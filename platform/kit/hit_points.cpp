/*
 * Takes damage off a hit-point count and fires the death event when it runs out.
 */
#include "platform/kit/hit_points.h"

namespace pd {

void HitPoints::describe(TypeBuilder<HitPoints>& t) {
    t.field("hitPoints", &HitPoints::hitPoints).field("onDie", &HitPoints::onDie);
}
PD_COMPONENT(HitPoints)

void HitPoints::takeDamage(float amount, Transform*) {
    if (dead_ || !(amount > 0.0f)) return;
    hitPoints = hitPoints > amount ? hitPoints - amount : 0.0f;
    if (hitPoints > 0.0f) return;
    // Set before the event, so a listener that deals damage again is refused.
    dead_ = true;
    onDie.invoke();
}

}  // namespace pd
