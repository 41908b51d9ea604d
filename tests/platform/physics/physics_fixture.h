#pragma once
// A fresh world per test, driven one fixed step per frame, and helpers that
// put colliders and bodies into it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace pd::testing {

// Writes "<object> <callback> <other object>" for every contact callback.
class ContactLog : public Component {
public:
    ContactLog() = default;
    explicit ContactLog(std::vector<std::string>* journal) : journal_(journal) {}
    void onTriggerEnter(Collider& other) override { note("triggerEnter", other); }
    void onTriggerExit(Collider& other) override { note("triggerExit", other); }
    void onCollisionEnter(const Collision& c) override {
        last = c;
        note("collisionEnter", *c.collider);
    }
    Collision last;

private:
    void note(const char* what, const Collider& other) {
        if (journal_) journal_->push_back(gameObject().name() + " " + what + " " + other.gameObject().name());
    }
    std::vector<std::string>* journal_ = nullptr;
};

class PhysicsTest : public ::testing::Test {
protected:
    // One frame of exactly one fixed step.
    void step(int count = 1) {
        for (int i = 0; i < count; ++i) world.frame(Time::fixedDeltaTime());
    }

    // `position` is local to the parent (the world when there is none).
    GameObject* object(const std::string& name, Vector3 position = {}, Transform* parent = nullptr) {
        GameObject* g = GameObject::create(name, parent);
        g->transform().setLocalPosition(position);
        return g;
    }
    BoxCollider* box(const std::string& name, Vector3 position, Vector3 size = {1, 1, 1}, int layer = 0,
                     bool trigger = false) {
        GameObject* g = object(name, position);
        g->setLayer(layer);
        auto* b = g->addComponent<BoxCollider>();
        b->setSize(size);
        b->setIsTrigger(trigger);
        return b;
    }
    SphereCollider* sphere(const std::string& name, Vector3 position, float radius = 0.5f) {
        auto* s = object(name, position)->addComponent<SphereCollider>();
        s->setRadius(radius);
        return s;
    }
    // A dynamic body with a sphere collider.
    Rigidbody* ball(const std::string& name, Vector3 position, float radius = 0.5f, float mass = 1.0f) {
        SphereCollider* s = sphere(name, position, radius);
        auto* rb = s->gameObject().addComponent<Rigidbody>();
        rb->setMass(mass);
        return rb;
    }

    // Declared before the world: tearing the world down still ends contacts.
    std::vector<std::string> journal;
    World world;
};

}  // namespace pd::testing
