// Physics costs: ray casts through our layer against raw Bullet ray tests on
// the same world (the layer should add less than 30 %), and one physics step
// of a busy scene.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace pd {
namespace {

constexpr int kRays = 1000;
constexpr float kRayLength = 150.0f;

// A level-like scene: ground, 300 static crates and walls, 60 resting bodies,
// some triggers, and 1000 rays in every direction from head height.
struct RayScene {
    RayScene() {
        Log::setEcho(false);
        auto place = [](const std::string& name, Vector3 at) {
            GameObject* g = GameObject::create(name);
            g->transform().setPosition(at);
            return g;
        };
        place("ground", {0, -0.5f, 0})->addComponent<BoxCollider>()->setSize({200, 1, 200});
        std::uint32_t seed = 12345;
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        for (int i = 0; i < 300; ++i) {
            GameObject* g = place("crate" + std::to_string(i), {next() * 160 - 80, next() * 3, next() * 160 - 80});
            g->transform().setRotation(Quaternion::Euler(0, next() * 360, 0));
            g->setLayer(i % 3 == 0 ? 8 : 0);
            g->addComponent<BoxCollider>()->setSize({1 + next() * 3, 1 + next() * 3, 1 + next() * 3});
        }
        for (int i = 0; i < 60; ++i) {
            GameObject* g = place("body" + std::to_string(i), {next() * 100 - 50, 0.5f, next() * 100 - 50});
            g->addComponent<SphereCollider>();
            g->addComponent<Rigidbody>()->setIsKinematic(true);
        }
        for (int i = 0; i < 20; ++i) {
            auto* t = place("zone" + std::to_string(i), {next() * 100 - 50, 1, next() * 100 - 50})
                          ->addComponent<BoxCollider>();
            t->setSize({6, 3, 6});
            t->setIsTrigger(true);
        }
        for (int i = 0; i < kRays; ++i) {
            float a = next() * 2 * Mathf::PI, e = (next() - 0.7f) * 0.6f;
            origins.push_back({next() * 120 - 60, 1.7f, next() * 120 - 60});
            directions.push_back(Vector3{std::cos(a) * std::cos(e), std::sin(e), std::sin(a) * std::cos(e)});
        }
        for (int i = 0; i < 5; ++i) world.frame(Time::fixedDeltaTime());
        Physics::syncTransforms();
    }
    World world;
    std::vector<Vector3> origins;
    std::vector<Vector3> directions;
};

void BM_RaycastOurLayer(benchmark::State& state) {
    RayScene scene;
    RaycastHit hit;
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRays; ++i)
            hits += Physics::raycast(scene.origins[i], scene.directions[i], hit, kRayLength, Physics::AllLayers,
                                     QueryTriggerInteraction::Collide);
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits/batch"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_RaycastOurLayer)->Unit(benchmark::kMicrosecond);

// The same rays straight into Bullet: closest hit of anything (triggers
// included, as in the run above, so both find the same hits).
void BM_RaycastRawBullet(benchmark::State& state) {
    RayScene scene;
    btDiscreteDynamicsWorld& dynamics = PhysicsWorld::current().impl().dynamics;
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRays; ++i) {
            btVector3 from = physics_detail::toBt(scene.origins[i]);
            btVector3 to = physics_detail::toBt(scene.origins[i] + scene.directions[i] * kRayLength);
            btCollisionWorld::ClosestRayResultCallback cb(from, to);
            dynamics.rayTest(from, to, cb);
            hits += cb.hasHit();
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits/batch"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_RaycastRawBullet)->Unit(benchmark::kMicrosecond);

// Our layer with a layer mask and triggers ignored: what game code usually asks.
void BM_RaycastOurLayerMasked(benchmark::State& state) {
    RayScene scene;
    RaycastHit hit;
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRays; ++i)
            hits += Physics::raycast(scene.origins[i], scene.directions[i], hit, kRayLength, ~(1 << 8),
                                     QueryTriggerInteraction::Ignore);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}
BENCHMARK(BM_RaycastOurLayerMasked)->Unit(benchmark::kMicrosecond);

// One fixed step (through World::frame, as the game runs it) of 300 dynamic
// bodies piled in ten stacks on a floor, kept awake so every step does the
// full work of a busy scene.
void BM_Step300Bodies(benchmark::State& state) {
    Log::setEcho(false);
    World world;
    GameObject* floor = GameObject::create("floor");
    floor->addComponent<BoxCollider>()->setSize({100, 1, 100});
    floor->transform().setPosition({0, -0.5f, 0});
    std::vector<Rigidbody*> bodies;
    for (int i = 0; i < 300; ++i) {
        int stack = i % 10, level = i / 10;
        GameObject* g = GameObject::create("body" + std::to_string(i));
        g->transform().setPosition({static_cast<float>(stack % 5) * 4 - 8, 0.5f + static_cast<float>(level) * 1.05f,
                                    static_cast<float>(stack / 5) * 4 - 2});
        switch (i % 3) {
            case 0:
                g->addComponent<BoxCollider>();
                break;
            case 1:
                g->addComponent<SphereCollider>();
                break;
            default: {
                auto* c = g->addComponent<CapsuleCollider>();
                c->setDirection(0);
                c->setHeight(1.0f);
                break;
            }
        }
        bodies.push_back(g->addComponent<Rigidbody>());
    }
    for (int i = 0; i < 100; ++i) world.frame(Time::fixedDeltaTime());  // let the stacks settle and topple
    for (auto _ : state) {
        for (Rigidbody* rb : bodies) rb->wakeUp();
        world.frame(Time::fixedDeltaTime());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Step300Bodies)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pd
