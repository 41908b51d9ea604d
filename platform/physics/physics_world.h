#pragma once
// One physics world per World, made on first use. It registers a physics
// step hook: in every fixed step (after the components' fixedUpdate) it
// steps the simulation by exactly Time::fixedDeltaTime(), writes the moved
// bodies' poses to their transforms, then raises the trigger and collision
// callbacks that started or ended in the step. It lives as long as its
// World.
//
// Contacts are raised on every enabled component of the object carrying the
// collider, and of the rigidbody's object when that is another one; first
// the exits, then the enters, each ordered by the creation order of the two
// colliders. A collider that stops taking part (disabled, object inactive,
// destroyed) ends its trigger contacts there and then: both sides get
// onTriggerExit while it still exists. Pairs of triggers and solid colliders
// report onTriggerEnter/Exit; two solid colliders report onCollisionEnter
// when at least one of them is on a dynamic (non-kinematic) body.

#include <memory>

#include "platform/core/math.h"

namespace pd {

class World;

class PhysicsWorld {
public:
    // The physics world of World::current(), made (and hooked in) on first use.
    static PhysicsWorld& current();
    // The physics world of `world`, or nullptr when it has none yet.
    static PhysicsWorld* find(const World& world);

    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    Vector3 gravity() const;
    void setGravity(Vector3 gravity);
    bool queriesHitTriggers() const;
    void setQueriesHitTriggers(bool hit);
    bool layersCollide(int layer1, int layer2) const;
    void setLayersCollide(int layer1, int layer2, bool collide);
    // Pushes pending transform and structure changes to the simulation.
    void syncTransforms();

    // The simulation behind this world; only the physics layer's own files
    // (and its benchmark) know what it holds.
    struct Impl;
    Impl& impl() { return *impl_; }

private:
    PhysicsWorld();
    std::unique_ptr<Impl> impl_;
};

}  // namespace pd
