#pragma once
// The kit's hand grenade: a physics body that explodes when its fuse runs
// out. The blast hurts the player (FpsPlayer::applyDamage), enemies (the
// game's hook first, then a Damageable) and other Damageables in its
// radius, less with distance and not through walls, pushes bodies away, and
// leaves a burst of particles and the "grenade_blast" sound.

#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class Collider;
class GameObject;
class Rigidbody;
class TemplateRef;

class KitGrenade : public Component {
public:
    float fuse = 3.0f;
    float radius = 6.0f;
    // At the centre; it falls to nothing at the radius.
    float damage = 120.0f;
    // Push at the centre, newton-seconds; it falls to nothing at the radius.
    float force = 12.0f;
    float upwardsModifier = 1.0f;
    // Who threw it: the attacker hit objects are told about.
    Ref<GameObject> thrower;

    bool exploded() const { return exploded_; }
    float fuseLeft() const { return fuse - age_; }
    // Blows up now (once).
    void explode();

    void update() override;

    // A grenade at `position` flying at `velocity`: built from the template,
    // or the kit's own when the template is empty. nullptr when the template
    // cannot be built or has no KitGrenade.
    static KitGrenade* spawn(const TemplateRef& t, Vector3 position, Vector3 velocity, GameObject* thrower);

    static void describe(TypeBuilder<KitGrenade>& t);

private:
    bool exposed(const Collider& target, Vector3 centre, const GameObject& owner) const;
    void blastEffect(Vector3 centre) const;

    float age_ = 0.0f;
    bool exploded_ = false;
    std::vector<Collider*> found_;
    std::vector<Rigidbody*> pushed_;
    std::vector<GameObject*> hurt_;
};

}  // namespace pd
