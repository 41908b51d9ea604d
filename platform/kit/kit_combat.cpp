/*
 * Decides which layers a shot can reach, who takes a hit, and which object a collider counts as.
 * hitEnemy and strikeEnemy both offer the hit to the game's hook first and fall back to a
 * Damageable that is still alive.
 */
#include "platform/kit/kit_combat.h"

#include "platform/core/game_object.h"
#include "platform/kit/damageable.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/kit_hooks.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

namespace pd {

int KitCombat::hitMask(int ownLayer) {
    unsigned mask = static_cast<unsigned>(Physics::DefaultRaycastLayers);
    // Layer 8 clears bit 8; layer 0 fails the test, so Default stays in the mask.
    if (ownLayer > 0 && ownLayer < 32) mask &= ~(1u << ownLayer);
    return static_cast<int>(mask);
}

Damageable* KitCombat::findDamageable(GameObject& object) { return object.getComponentInParent<Damageable>(); }

bool KitCombat::hitEnemy(GameObject& hitObject, int hookAmount, float damage, Transform* attacker) {
    if (KitHooks::enemyHit && KitHooks::enemyHit(hitObject, hookAmount)) return true;
    Damageable* target = findDamageable(hitObject);
    if (!target || target->isDead()) return false;
    target->takeDamage(damage, attacker);
    return true;
}

HitResult KitCombat::strikeEnemy(GameObject& hitObject, int hookAmount, float damage, Transform* attacker) {
    // The game's enemy, if the object is one, decides; the down check is the game's too.
    const bool gameEnemyDown = KitHooks::enemyDown && KitHooks::enemyDown(hitObject);
    if (KitHooks::enemyHit && KitHooks::enemyHit(hitObject, hookAmount)) {
        // The hook took the hit, but the body was down beforehand, so there is nothing to report.
        // This is why the state is read before enemyHit, which may change it.
        if (gameEnemyDown) return HitResult::None;
        return KitHooks::enemyDown && KitHooks::enemyDown(hitObject) ? HitResult::Kill : HitResult::Hit;
    }
    Damageable* target = findDamageable(hitObject);
    if (!target || target->isDead()) return HitResult::None;
    target->takeDamage(damage, attacker);
    return target->isDead() ? HitResult::Kill : HitResult::Hit;
}

GameObject& KitCombat::ownerOf(const Collider& collider) {
    GameObject& object = collider.gameObject();
    if (auto* player = object.getComponentInParent<FpsPlayer>()) return player->gameObject();
    if (auto* target = object.getComponentInParent<Damageable>())
        if (auto* asComponent = dynamic_cast<Component*>(target)) return asComponent->gameObject();
    if (Rigidbody* body = collider.attachedRigidbody()) return body->gameObject();
    GameObject* top = &object;
    // Climbs only while the parent is on the enemy layer too, so a soldier placed under a level
    // object does not resolve to that object.
    while (top->layer() == EnemyLayer && top->transform().parent() &&
           top->transform().parent()->gameObject().layer() == EnemyLayer)
        top = &top->transform().parent()->gameObject();
    return *top;
}

}  // namespace pd
