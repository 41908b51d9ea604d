#pragma once
// A square head-up display panel that shows where the enemies around the
// player are, heading up: straight ahead of the player is the top of the
// panel, and the blips turn as the player turns.
//
// An enemy is an object on `enemyLayer` (13, the enemy hit layer) that
// carries an active, enabled NavMeshAgent and an enabled collider on itself
// or below. Enemies switch their colliders or their agent off when they
// die, so a body left lying drops off the map at once. The world's list of
// agents is looked through every `scanInterval` seconds of real time; in
// between the ones found are followed frame by frame.
//
// The blips are child Images of the panel, made once when the panel starts
// (`maxBlips` of them, named "Blip0", "Blip1", ...) and switched on and off
// as needed, so nothing is allocated per frame. Enemies farther than `range`
// are not shown; when more are in range than there are blips, the extra ones
// are left out.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class Collider;
class GameObject;
class NavMeshAgent;
class RectTransform;

class MiniMap : public Component {
public:
    // World metres from the centre to the edge of the panel.
    float range = 50.0f;
    int enemyLayer = 13;
    int maxBlips = 24;
    // Canvas units a side.
    float blipSize = 10.0f;
    Color blipColor{0.9f, 0.15f, 0.1f, 1.0f};
    std::string blipSprite;
    float scanInterval = 0.25f;
    // The middle of the map and the way it faces; left empty, the main
    // camera (on the player rig, it stands where the player stands and turns
    // with the player's yaw).
    Ref<GameObject> centre;

    // The blip objects (made at start), and how many of them show now.
    const std::vector<Ref<GameObject>>& blips() const { return blips_; }
    int shownBlips() const { return shown_; }

    void start() override;
    void lateUpdate() override;

    static void describe(TypeBuilder<MiniMap>& t);

private:
    struct Tracked {
        Ref<NavMeshAgent> agent;
        Ref<Collider> collider;  // an enabled one when found: off means dead
    };
    void makeBlips();
    void scan();
    const Transform* centreTransform() const;
    // Half the panel's shorter side in canvas units, less half a blip.
    float reach() const;
    void hideFrom(int index);

    std::vector<Ref<GameObject>> blips_;
    std::vector<Ref<RectTransform>> blipRects_;
    std::vector<Tracked> tracked_;
    float nextScan_ = 0.0f;
    int shown_ = 0;
};

}  // namespace pd
