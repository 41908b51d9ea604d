// Walking agents must not allocate once they are under way: this program's
// global operator new, and Detour's allocator, count while a test asks them to.

#include <DetourAlloc.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "nav_test_support.h"

namespace {
// Gates both allocators below, so that setup, string names, vector growth and the test macros go
// uncounted.
bool g_counting = false;
long g_allocations = 0;

// Serves both forms of operator new. A zero size becomes one byte because malloc(0) may return
// null, which would be taken here for running out of memory.
void* allocate(std::size_t size) {
    if (g_counting) ++g_allocations;
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* detourAllocate(std::size_t size, dtAllocHint) {
    if (g_counting) ++g_allocations;
    return std::malloc(size);
}

void detourFree(void* p) { std::free(p); }
}  // namespace

// These replace the operators for the whole program. The memory comes from malloc, so each delete
// form has to end in std::free.
void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace pd::test {
namespace {

// Declared before the World in the test, hence destroyed after it: whatever the world frees
// through Detour still meets the matching function. Null arguments restore Detour's defaults.
struct CountDetour {
    CountDetour() { dtAllocSetCustom(detourAllocate, detourFree); }
    ~CountDetour() { dtAllocSetCustom(nullptr, nullptr); }
};

TEST(NavSteadyState, WalkingAgentsDoNotAllocate) {
    CountDetour detour;
    World world;
    addShape("Floor", floorSlab(-20, 20, -20, 20));
    addShape("Pillar", box({0, 1, 0}, {4, 2, 4}), nullptr, false);
    ASSERT_TRUE(NavMesh::current().build());
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 24; ++i) {
        float x = -15.0f + static_cast<float>(i % 6) * 1.5f, z = -15.0f + static_cast<float>(i / 6) * 1.5f;
        NavMeshAgent* a = addAgent("A" + std::to_string(i), {x, 0, z});
        a->setStoppingDistance(i % 2 ? 1.0f : 0.0f);
        agents.push_back(a);
    }
    for (NavMeshAgent* a : agents) a->setDestination(-a->transform().position());
    // An uncounted second lets the paths be found before the steady state is measured.
    runFor(world, 1);
    for (NavMeshAgent* a : agents) ASSERT_TRUE(a->hasPath());

    g_allocations = 0;
    g_counting = true;
    // Retargeting one agent and toggling another's stop fall inside the counted stretch, so they
    // must not allocate either.
    runFor(world, 1, [&] {
        agents[3]->setDestination({10, 0, 10});
        agents[5]->setStopped(!agents[5]->isStopped());
    });
    // The distance query is still counted; counting ends before the EXPECT macros.
    float sum = 0;
    for (NavMeshAgent* a : agents) sum += a->remainingDistance();
    g_counting = false;
    EXPECT_EQ(g_allocations, 0);
    EXPECT_GT(sum, 0.0f);
}

}  // namespace
}  // namespace pd::test
