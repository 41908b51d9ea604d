#pragma once
// What the kit's weapons, grenade and NPC soldiers share: the layers they
// know, the query mask that leaves the shooter out, and who takes a hit.

namespace pd {

class Collider;
class Damageable;
class GameObject;
class Transform;

// What a hit did to an enemy: nothing (it was down already, or no enemy took
// it), a wound, or the end of it.
enum class HitResult { None, Hit, Kill };

struct KitCombat {
    // Game enemies and the kit's NPC soldiers.
    static constexpr int EnemyLayer = 13;
    // The kit's player template puts the body here, so its own collider stays
    // out of its movement casts and shots.
    static constexpr int PlayerLayer = 8;

    // Every layer a shooter standing on `ownLayer` can hit: all but its own
    // and Ignore Raycast. The Default layer holds the level, so it is never
    // left out, even for a shooter standing on it.
    static int hitMask(int ownLayer);

    // The Damageable on the object or the nearest one above it.
    static Damageable* findDamageable(GameObject& object);

    // A hit on a collider of an enemy (layer 13). The game gets the first say
    // (KitHooks::enemyHit with hookAmount); when it declines, or has no hook,
    // a Damageable on the object or above it takes `damage`. True when
    // something took the hit.
    static bool hitEnemy(GameObject& hitObject, int hookAmount, float damage, Transform* attacker);
    // The same, telling a wound from a kill. A body that was down before the
    // hit counts as nothing, so hit markers show only for the living.
    static HitResult strikeEnemy(GameObject& hitObject, int hookAmount, float damage, Transform* attacker);

    // The one thing a collider is part of, so several colliders of one
    // soldier count once: the player body, the object carrying a
    // Damageable, the rigidbody's object, or the top of a run of enemy-layer
    // objects; otherwise the collider's own object.
    static GameObject& ownerOf(const Collider& collider);
};

}  // namespace pd
