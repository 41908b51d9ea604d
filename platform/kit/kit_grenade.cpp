/*
 * Runs a thrown grenade from spawn to blast. spawn instantiates a template or builds a plain
 * sphere, then sets the thrower and velocity; update counts up to the fuse and calls explode.
 * explode gathers the colliders in range, pushes each loose rigidbody once and hurts each owner at
 * most once, using exposed to let walls give shelter. The effect lives on an object of its own,
 * because the grenade is destroyed at the end.
 */
#include "platform/kit/kit_grenade.h"

#include <algorithm>

#include "platform/audio/audio_library.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/kit/damageable.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/kit_combat.h"
#include "platform/look/mesh_renderer.h"
#include "platform/look/particle_emitter.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/scene_loader.h"

namespace pd {
namespace {

// The point of a collider's box nearest to p: what a blast reaches first.
Vector3 nearestPoint(const Collider& c, Vector3 p) {
    // Clamps p to the box on each axis: a box spanning 1 to 2 in x gives 1 for a p at 0. A p
    // inside the box comes back unchanged, so its distance is 0 and the damage is full.
    const Bounds b = c.bounds();
    return Vector3::Min(Vector3::Max(p, b.min()), b.max());
}

}  // namespace

void KitGrenade::describe(TypeBuilder<KitGrenade>& t) {
    t.field("fuse", &KitGrenade::fuse)
        .field("radius", &KitGrenade::radius)
        .field("damage", &KitGrenade::damage)
        .field("force", &KitGrenade::force)
        .field("upwardsModifier", &KitGrenade::upwardsModifier)
        .field("thrower", &KitGrenade::thrower)
        .op("Explode", &KitGrenade::explode);
}
PD_COMPONENT(KitGrenade)

KitGrenade* KitGrenade::spawn(const TemplateRef& t, Vector3 position, Vector3 velocity, GameObject* thrower) {
    GameObject* g = nullptr;
    if (t) {
        g = instantiate(t, position, Quaternion::identity());
        if (!g) return nullptr;
    } else {
        g = GameObject::create("Grenade");
        g->transform().setPosition(position);
        g->transform().setLocalScale({0.12f, 0.12f, 0.12f});
        auto* look = g->addComponent<MeshRenderer>();
        look->primitive = PrimitiveMesh::Sphere;
        look->material.color = {0.25f, 0.3f, 0.2f, 1.0f};
        g->addComponent<SphereCollider>()->setRadius(0.5f);
        auto* body = g->addComponent<Rigidbody>();
        body->setMass(0.4f);
        body->setDrag(0.1f);
        body->setAngularDrag(0.5f);
        g->addComponent<KitGrenade>();
    }
    auto* grenade = g->getComponent<KitGrenade>();
    // Can only happen with a template, since the built grenade gets the component above. The
    // instance is destroyed so that it does not stay in the world.
    if (!grenade) {
        Log::error("KitGrenade: template '" + t.get()->name() + "' has no KitGrenade on its root");
        World::current().destroy(g);
        return nullptr;
    }
    grenade->thrower = thrower;
    if (auto* body = g->getComponent<Rigidbody>()) body->setVelocity(velocity);
    return grenade;
}

void KitGrenade::update() {
    if (exploded_) return;
    age_ += Time::deltaTime();
    if (age_ >= fuse) explode();
}

bool KitGrenade::exposed(const Collider& target, Vector3 centre, const GameObject& owner) const {
    // Walls shelter what is behind them; the target's own parts do not.
    const Vector3 aim = target.bounds().center;
    const Vector3 path = aim - centre;
    const float distance = path.magnitude();
    // The blast sits at the target's centre, so there is no direction to cast along.
    if (distance < 1e-3f) return true;
    RaycastHit hit;
    if (!Physics::raycast(centre, path, hit, distance, Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore))
        return true;
    // The first thing in the way counts as a wall unless it belongs to the same owner, so a
    // soldier's arm does not shelter his chest.
    return &KitCombat::ownerOf(*hit.collider) == &owner;
}

void KitGrenade::explode() {
    if (exploded_) return;
    // Set before any damage is dealt, so a death event that sets off this grenade again does
    // nothing, and update stops counting.
    exploded_ = true;
    const Vector3 centre = transform().position();
    GameObject* attackerObject = thrower.get();
    // If the thrower is gone by now, the grenade itself stands in as the attacker.
    Transform* attacker = attackerObject ? &attackerObject->transform() : &transform();
    const Rigidbody* own = getComponent<Rigidbody>();

    Physics::overlapSphere(centre, radius, found_, Physics::AllLayers, QueryTriggerInteraction::Ignore);
    pushed_.clear();
    hurt_.clear();
    for (Collider* c : found_) {
        Rigidbody* body = c->attachedRigidbody();
        if (&c->gameObject() == &gameObject() || (own && body == own)) continue;
        // A body with five colliders appears five times in found_ but gets one impulse. The push
        // comes before the exposure test, so bodies behind a wall are pushed as well.
        if (body && !body->isKinematic() && std::find(pushed_.begin(), pushed_.end(), body) == pushed_.end()) {
            pushed_.push_back(body);
            body->addExplosionForce(force, centre, radius, upwardsModifier, ForceMode::Impulse);
        }

        // Each soldier (or the player) is hurt once, by its nearest exposed part.
        GameObject& owner = KitCombat::ownerOf(*c);
        if (std::find(hurt_.begin(), hurt_.end(), &owner) != hurt_.end()) continue;
        auto* player = owner.getComponent<FpsPlayer>();
        const bool enemy = c->gameObject().layer() == KitCombat::EnemyLayer;
        Damageable* target = player || enemy ? nullptr : KitCombat::findDamageable(c->gameObject());
        // Enemy-layer colliders pass without a Damageable, because the game's hook in hitEnemy may
        // still take the hit.
        if (!player && !enemy && (!target || target->isDead())) continue;
        const float distance = Vector3::Distance(centre, nearestPoint(*c, centre));
        // Falls off linearly to nothing at the radius: damage 100 and radius 5 give 60 at a
        // distance of 2.
        const float amount = damage * (1.0f - distance / radius);
        if (!(amount > 0.0f) || !exposed(*c, centre, owner)) continue;
        // Recorded only once a part has passed the tests, so an owner whose first collider is
        // sheltered can still be hurt through another.
        hurt_.push_back(&owner);
        if (player) {
            // The grenade's own transform is passed, so the player's hint points at the blast and
            // not at the thrower.
            player->applyDamage(amount, &transform(), false);
        } else if (enemy) {
            // The hook takes a whole number, while a Damageable gets the unrounded amount.
            KitCombat::hitEnemy(c->gameObject(), Mathf::RoundToInt(amount), amount, attacker);
        } else {
            target->takeDamage(amount, attacker);
        }
    }
    blastEffect(centre);
    World::current().destroy(&gameObject());
}

void KitGrenade::blastEffect(Vector3 centre) const {
    GameObject* blast = GameObject::create("GrenadeBlast");
    blast->transform().setPositionAndRotation(centre, Quaternion::LookRotation(Vector3::up()));
    auto* fire = blast->addComponent<ParticleEmitter>();
    fire->playing = false;
    fire->lifetime = 1.2f;
    fire->size = 0.6f;
    fire->speed = 6.0f;
    fire->spreadAngle = 180.0f;
    fire->gravity = -0.2f;
    fire->color = {1.0f, 0.55f, 0.15f, 1.0f};
    // The cap leaves room for the whole burst of 60.
    fire->maxParticles = 80;
    fire->emit(60);
    auto* sound = blast->addComponent<AudioSource>();
    sound->setPlayOnAwake(false);
    sound->setSpatialBlend(1.0f);
    sound->playOneShot(AudioLibrary::get("grenade_blast"));
    // Outlasts the particles' 1.2 s lifetime, then removes the effect object.
    World::current().destroy(blast, 2.5f);
}

}  // namespace pd
