// Queries run many times a frame (sight lines, ground checks, weapons): in a
// steady scene they must not touch the heap, ours or Bullet's.

#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "tests/platform/physics/physics_fixture.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};

void* countedMalloc(std::size_t size) {
    if (g_counting) ++g_allocations;
    return std::malloc(size);
}
void* countedBullet(std::size_t size) { return countedMalloc(size); }
void freeBullet(void* p) { std::free(p); }

// Kept out of line: inlined into make_unique, the free at the end of a delete
// looks to GCC's optimiser like a free of memory from operator new.
[[gnu::noinline]] void releaseCounted(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t size) {
    void* p = countedMalloc(size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept { releaseCounted(p); }
void operator delete(void* p, std::size_t) noexcept { releaseCounted(p); }

namespace pd::testing {
namespace {

class Counting {
public:
    Counting() {
        g_allocations = 0;
        g_counting = true;
    }
    ~Counting() { g_counting = false; }
    int count() const { return g_allocations; }
};

TEST_F(PhysicsTest, QueriesInASteadySceneAllocateNothing) {
    btAlignedAllocSetCustom(&countedBullet, &freeBullet);
    box("floor", {0, 0, 0}, {100, 1, 100});
    for (int i = 0; i < 40; ++i) box("crate" + std::to_string(i), {static_cast<float>(i % 8) * 3 - 12, 1.5f, static_cast<float>(i / 8) * 3 - 6});
    for (int i = 0; i < 10; ++i) ball("ball" + std::to_string(i), {static_cast<float>(i) * 2 - 10, 6, 9});
    box("zone", {0, 2, 0}, {6, 2, 6}, 0, true);
    auto* mesh = object("ramp", {0, 0, 20})->addComponent<MeshCollider>();
    mesh->setMesh({{-5, 0, -5}, {5, 0, -5}, {5, 3, 5}, {-5, 3, 5}}, {0, 2, 1, 0, 3, 2});
    auto* terrain = object("hill", {-50, 0, 30})->addComponent<TerrainCollider>();
    terrain->setHeights(3, {0, 0.5f, 0, 0.5f, 1, 0.5f, 0, 0.5f, 0});
    step(3);

    std::vector<RaycastHit> hits;
    std::vector<Collider*> found;
    RaycastHit hit;
    auto queries = [&] {
        for (int i = 0; i < 20; ++i) {
            float x = static_cast<float>(i) - 10;
            Physics::raycast({x, 20, 0}, {0, -1, 0}, hit);
            Physics::raycast({-40, 1.5f, x * 0.5f}, {1, 0, 0}, hit, 100.0f, Physics::AllLayers,
                             QueryTriggerInteraction::Ignore);
            Physics::raycastAll({x, 1.5f, -20}, {0, 0, 1}, hits);
            Physics::raycast({x, 10, 20}, {0, -1, 0}, hit);
            Physics::raycast({-30, 50, 40}, {0, -1, 0}, hit);
            Physics::overlapSphere({x, 1.5f, 0}, 2.0f, found);
            Physics::overlapBox({x, 1, 0}, {1, 1, 1}, found);
            Physics::overlapCapsule({x, 1, -3}, {x, 3, -3}, 0.5f, found);
            Physics::checkSphere({x, 5, 9}, 1.0f);
            Physics::sphereCast({x, 1.5f, -20}, 0.4f, {0, 0, 1}, hit);
            Physics::capsuleCast({x, 1, -20}, {x, 2, -20}, 0.4f, {0, 0, 1}, hit);
            // Through the row of balls (bodies, made of compound shapes).
            Physics::raycastAll({-20, 1, 9}, {1, 0, 0}, hits);
            Physics::sphereCast({-20, 1, 9}, 0.3f, {1, 0, 0}, hit);
            Physics::overlapSphere({x, 1, 9}, 1.5f, found);
        }
    };
    queries();  // sizes the result buffers
    for (int round = 0; round < 3; ++round) {
        step();  // bodies move: the first query after a step refreshes their bounds
        Counting counting;
        queries();
        EXPECT_EQ(counting.count(), 0) << "round " << round;
    }
    btAlignedAllocSetCustom(nullptr, nullptr);
}

}  // namespace
}  // namespace pd::testing
