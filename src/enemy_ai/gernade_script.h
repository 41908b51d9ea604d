#pragma once
// The grenade an enemy throws. At its first contact it explodes: the blast
// effect shows for 3 s, the explosion sound plays, a player caught within
// ExplosionRange is hurt and every physics body there is pushed away; then
// the grenade is gone.

#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {
class Collider;
}

class GernadeScript : public pd::Component {
public:
    float ExplosionForce = 500.0f;
    float PlayerDamage = 30.0f;
    pd::TemplateRef BlastPrefab;
    float ExplosionRange = 5.0f;
    std::string playerTag = "Player";
    // Colliders caught in the blast.
    std::vector<pd::Ref<pd::Collider>> effectedObjects;

    // Seconds the blast effect stays.
    static constexpr float blastLifetime = 3.0f;

    bool exploded() const { return exploded_; }

    void onCollisionEnter(const pd::Collision& collision) override;

    static void describe(pd::TypeBuilder<GernadeScript>& t);

private:
    void explode(pd::Vector3 centre);
    void playSound(pd::Vector3 centre);

    // One grenade explodes once, however many contacts its last step raised.
    bool exploded_ = false;
};
