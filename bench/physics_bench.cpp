// Physics costs: ray casts through our layer against raw Bullet ray tests on
// the same world (the layer should add less than 30 %), the character's ground
// probe (a capsule cast down) against Bullet's own sweep, one physics step of a
// busy scene, and a frame of soldiers walked by code between ray casts (as
// the crowd and the AI do) beside the same work done on bare Bullet.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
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

// The character controller's ground probe: a standing capsule (0.4 m radius,
// 1.8 m tall) cast 0.74 m straight down from 2 cm above the ground, at 1000
// spots among the crates of the ray scene, through our layer and through
// Bullet's own sweep on the same world.
constexpr int kProbes = 1000;

void groundProbe(const RayScene& scene, int i, Vector3& bottom, Vector3& top) {
    const Vector3 feet{scene.origins[static_cast<std::size_t>(i)].x, 0.02f, scene.origins[static_cast<std::size_t>(i)].z};
    bottom = feet + Vector3::up() * 0.4f;
    top = feet + Vector3::up() * 1.4f;
}

void BM_GroundProbeOurLayer(benchmark::State& state) {
    RayScene scene;
    RaycastHit hit;
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kProbes; ++i) {
            Vector3 bottom, top;
            groundProbe(scene, i, bottom, top);
            hits += Physics::capsuleCast(bottom, top, 0.4f, Vector3::down(), hit, 0.74f, Physics::AllLayers,
                                         QueryTriggerInteraction::Ignore);
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits/batch"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kProbes);
}
BENCHMARK(BM_GroundProbeOurLayer)->Unit(benchmark::kMicrosecond);

void BM_GroundProbeRawBullet(benchmark::State& state) {
    RayScene scene;
    btDiscreteDynamicsWorld& dynamics = PhysicsWorld::current().impl().dynamics;
    btCapsuleShape shape(0.4f, 1.0f);
    int hits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kProbes; ++i) {
            Vector3 bottom, top;
            groundProbe(scene, i, bottom, top);
            const btTransform from(btQuaternion::getIdentity(), physics_detail::toBt((bottom + top) * 0.5f));
            btTransform to = from;
            to.setOrigin(from.getOrigin() - btVector3(0, 0.74f, 0));
            btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
            dynamics.convexSweepTest(&shape, from, to, cb);
            hits += cb.hasHit();
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits/batch"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * kProbes);
}
BENCHMARK(BM_GroundProbeRawBullet)->Unit(benchmark::kMicrosecond);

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

// `count` soldiers (kinematic capsules) among 300 crates, a third of them
// walking round circles at 1.5 to 4.5 m/s, moved by code in four groups with
// 50 ray casts after each group (so every batch of rays needs the moves just
// made), then the step. Beside it, in the same run, the same moves, rays and
// step on a bare Bullet world: bodies placed with setWorldTransform and
// updateSingleAabb, rays by rayTest (raw_us, per frame).
void BM_WalkersMovedByCode(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    constexpr int kGroups = 4, kRaysPerGroup = 50;
    Log::setEcho(false);
    World world;
    std::uint32_t seed = 777;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    GameObject* ground = GameObject::create("ground");
    ground->transform().setPosition({0, -0.5f, 0});
    ground->addComponent<BoxCollider>()->setSize({200, 1, 200});
    struct Crate {
        Vector3 at, size;
        float yaw;
    };
    std::vector<Crate> crates;
    for (int i = 0; i < 300; ++i) {
        crates.push_back({{next() * 160 - 80, 1, next() * 160 - 80}, {1 + next() * 2, 2, 1 + next() * 2}, next() * 360});
        GameObject* g = GameObject::create("crate" + std::to_string(i));
        g->transform().setPosition(crates.back().at);
        g->transform().setRotation(Quaternion::Euler(0, crates.back().yaw, 0));
        g->addComponent<BoxCollider>()->setSize(crates.back().size);
    }
    struct Walker {
        Vector3 centre;
        float radius, speed, angle;
    };
    std::vector<Walker> walkers;
    std::vector<GameObject*> soldiers;
    for (int i = 0; i < count; ++i) {
        const bool walks = i % 3 == 0;
        walkers.push_back({{next() * 140 - 70, 0, next() * 140 - 70}, 2 + next() * 6, walks ? 1.5f + next() * 3 : 0,
                           next() * 6.2832f});
        GameObject* g = GameObject::create("soldier" + std::to_string(i));
        g->setLayer(13);
        auto* c = g->addComponent<CapsuleCollider>();
        c->setRadius(0.35f);
        c->setHeight(1.8f);
        c->setCenter({0, 0.9f, 0});
        g->addComponent<Rigidbody>()->setIsKinematic(true);
        soldiers.push_back(g);
    }
    auto poseOf = [&](int i, int frame) {
        const Walker& w = walkers[static_cast<std::size_t>(i)];
        const float a = w.angle + w.speed / w.radius * static_cast<float>(frame) * Time::fixedDeltaTime();
        return Vector3{w.centre.x + std::cos(a) * w.radius, 0, w.centre.z + std::sin(a) * w.radius};
    };
    std::vector<Vector3> origins, directions;
    for (int i = 0; i < kGroups * kRaysPerGroup; ++i) {
        const float a = next() * 2 * Mathf::PI;
        origins.push_back({next() * 120 - 60, 1.5f, next() * 120 - 60});
        directions.push_back({std::cos(a), -0.02f, std::sin(a)});
    }
    int frame = 0, hits = 0;
    auto ourFrame = [&] {
        ++frame;
        for (int g = 0; g < kGroups; ++g) {
            for (int i = g; i < count; i += kGroups)
                if (walkers[static_cast<std::size_t>(i)].speed > 0) soldiers[static_cast<std::size_t>(i)]->transform().setPosition(poseOf(i, frame));
            for (int r = g * kRaysPerGroup; r < (g + 1) * kRaysPerGroup; ++r) {
                RaycastHit hit;
                hits += Physics::raycast(origins[static_cast<std::size_t>(r)], directions[static_cast<std::size_t>(r)], hit, 60.0f);
            }
        }
        world.frame(Time::fixedDeltaTime());
    };
    for (int i = 0; i < 60; ++i) ourFrame();
    hits = 0;
    for (auto _ : state) ourFrame();
    const double perFrame = 1.0 / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["hits/frame"] = hits * perFrame;

    // The bare reference, with the same shapes (capsules on their feet as a
    // compound child, as our layer makes them) and the same work.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld raw(&dispatcher, &broadphase, &solver, &config);
    btBoxShape groundShape(btVector3(100, 0.5f, 100));
    btCollisionObject groundObject;
    groundObject.setCollisionShape(&groundShape);
    groundObject.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(0, -0.5f, 0)));
    raw.addCollisionObject(&groundObject);
    std::vector<std::unique_ptr<btBoxShape>> crateShapes;
    std::vector<std::unique_ptr<btCollisionObject>> crateObjects;
    for (const Crate& c : crates) {
        crateShapes.push_back(std::make_unique<btBoxShape>(physics_detail::toBt(c.size * 0.5f)));
        crateObjects.push_back(std::make_unique<btCollisionObject>());
        crateObjects.back()->setCollisionShape(crateShapes.back().get());
        crateObjects.back()->setWorldTransform(btTransform(physics_detail::toBt(Quaternion::Euler(0, c.yaw, 0)), physics_detail::toBt(c.at)));
        raw.addCollisionObject(crateObjects.back().get());
    }
    btCapsuleShape capsule(0.35f, 1.1f);
    std::vector<std::unique_ptr<btCompoundShape>> bodyShapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    for (int i = 0; i < count; ++i) {
        bodyShapes.push_back(std::make_unique<btCompoundShape>());
        bodyShapes.back()->addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, 0.9f, 0)), &capsule);
        bodies.push_back(std::make_unique<btRigidBody>(0, nullptr, bodyShapes.back().get()));
        btRigidBody& b = *bodies.back();
        b.setCollisionFlags(b.getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
        b.setActivationState(DISABLE_DEACTIVATION);
        b.setWorldTransform(btTransform(btQuaternion::getIdentity(), physics_detail::toBt(poseOf(i, 0))));
        raw.addRigidBody(&b);
    }
    int rawFrame = 0, rawHits = 0;
    auto rawStep = [&] {
        ++rawFrame;
        for (int g = 0; g < kGroups; ++g) {
            for (int i = g; i < count; i += kGroups) {
                if (walkers[static_cast<std::size_t>(i)].speed <= 0) continue;
                btRigidBody& b = *bodies[static_cast<std::size_t>(i)];
                b.setWorldTransform(btTransform(btQuaternion::getIdentity(), physics_detail::toBt(poseOf(i, rawFrame))));
                raw.updateSingleAabb(&b);
            }
            for (int r = g * kRaysPerGroup; r < (g + 1) * kRaysPerGroup; ++r) {
                const btVector3 from = physics_detail::toBt(origins[static_cast<std::size_t>(r)]);
                const btVector3 to = physics_detail::toBt(origins[static_cast<std::size_t>(r)] + directions[static_cast<std::size_t>(r)] * 60.0f);
                btCollisionWorld::ClosestRayResultCallback cb(from, to);
                raw.rayTest(from, to, cb);
                rawHits += cb.hasHit();
            }
        }
        raw.stepSimulation(Time::fixedDeltaTime(), 0, Time::fixedDeltaTime());
    };
    for (int i = 0; i < 60; ++i) rawStep();
    rawHits = 0;
    const int rawFrames = 600;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < rawFrames; ++i) rawStep();
    const double rawUs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() * 1e6 / rawFrames;
    state.counters["raw_us"] = rawUs;
    state.counters["raw_hits/frame"] = static_cast<double>(rawHits) / rawFrames;
    for (auto& b : bodies) raw.removeRigidBody(b.get());
    for (auto& o : crateObjects) raw.removeCollisionObject(o.get());
    raw.removeCollisionObject(&groundObject);
}
BENCHMARK(BM_WalkersMovedByCode)->Arg(500)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace pd
