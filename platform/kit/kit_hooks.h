#pragma once
// Where the first-person kit calls into the game. The kit never includes game
// headers: the game registers these at start-up; unset hooks fall back to
// what a kit-only scene needs.

#include <functional>

namespace pd {

class GameObject;

struct KitHooks {
    // A shot, knife or kit grenade hit a collider on layer 13. The game answers
    // true when the object carries one of its enemies and it took the damage.
    static inline std::function<bool(GameObject& hitObject, int amount)> enemyHit;
    // Whether the game enemy that `hitObject` belongs to is down (dead or
    // dying); false when it is no enemy of the game's. The hit markers ask it.
    static inline std::function<bool(GameObject& hitObject)> enemyDown;
    // The player body died (once per death).
    static inline std::function<void()> playerDied;
    // The start yaw of the mouse look, in degrees.
    static inline std::function<float()> startYaw;
    // Multiplies current and maximum hit points once, when the player body is created.
    static inline std::function<int()> healthFactor;
    // A kit NPC soldier or squad soldier died; `enemyObject` is its object.
    static inline std::function<void(GameObject& enemyObject)> npcDied;

    static void reset() {
        enemyHit = nullptr;
        enemyDown = nullptr;
        playerDied = nullptr;
        startYaw = nullptr;
        healthFactor = nullptr;
        npcDied = nullptr;
    }
};

}  // namespace pd
