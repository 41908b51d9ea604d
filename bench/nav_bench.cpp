// Navigation costs against their goals: building one level's mesh (a 100 x
// 100 m floor with 30 buildings; goal under 100 ms), one frame of 200 agents
// walking it (goal under 1 ms), and one long path query.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/world.h"
#include "platform/nav/nav_geometry.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"

namespace {

using pd::Vector3;

// A box that hands its triangles straight to the mesh builder. It is axis-aligned and placed by
// `centre` alone; the object's transform is not consulted, so moving the object does not move the
// geometry.
class Block : public pd::Component, public pd::NavGeometrySource {
public:
    Vector3 centre{}, size{1, 1, 1};
    bool walkable = true;

    // Appends 12 triangles (36 vertices) and leaves what `out` already holds. `p` turns factors of
    // -1 or 1 into a corner: for the floor, centre.y -0.25 and half height 0.25 put the top at y =
    // 0.
    bool collectNavTriangles(std::vector<Vector3>& out) const override {
        Vector3 h = size * 0.5f;
        auto p = [&](float x, float y, float z) {
            return Vector3{centre.x + x * h.x, centre.y + y * h.y, centre.z + z * h.z};
        };
        // Corners go round the face in order and are split along a-c. In each call below (b - a) x
        // (c - a) points out of the box, so the top faces up; keep that order when editing a face.
        auto quad = [&](Vector3 a, Vector3 b, Vector3 c, Vector3 d) { out.insert(out.end(), {a, b, c, a, c, d}); };
        quad(p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1));
        quad(p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1));
        quad(p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1));
        quad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1));
        quad(p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1));
        quad(p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1));
        return true;
    }
    bool navWalkable() const override { return walkable; }
};

// Repeatable numbers without touching the game's random state.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    // Unsigned overflow is the generator's modulus. Dropping the weaker low 8 bits leaves 24,
    // which a float holds exactly, so the result reaches 0 but stays below 1.
    float next01() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
    }
    float range(float lo, float hi) { return lo + (hi - lo) * next01(); }

private:
    std::uint32_t state_;
};

// A 100 x 100 m floor (top at y = 0) with 30 buildings on a 6 x 5 grid.
void makeLevel() {
    // create() is given no world, so callers construct a World first. The fixed seed below gives
    // each benchmark the same level.
    auto* floor = pd::GameObject::create("Floor")->addComponent<Block>();
    floor->centre = {0, -0.25f, 0};
    floor->size = {100, 0.5f, 100};
    Lcg rng(7);
    for (int i = 0; i < 30; ++i) {
        auto* b = pd::GameObject::create("Building" + std::to_string(i))->addComponent<Block>();
        float h = rng.range(4, 10);
        // Column i % 6, row i / 6: building 8 stands at x = -8, z = -20 before up to 2 m of
        // jitter. With sides of at most 9 m, neighbours keep at least 3.5 m between them along x.
        // Half the height as centre.y sets the base on the floor.
        b->centre = {-41.0f + static_cast<float>(i % 6) * 16.5f + rng.range(-2, 2), h * 0.5f,
                     -40.0f + static_cast<float>(i / 6) * 20.0f + rng.range(-2, 2)};
        b->size = {rng.range(5, 9), h, rng.range(5, 9)};
    }
}

// Draws until a point lies within 0.5 m of the mesh and returns the point on the mesh. Needs a
// built mesh: without one to hit, the loop would not end.
Vector3 randomSpot(Lcg& rng) {
    pd::NavMeshHit hit;
    for (;;) {
        Vector3 p{rng.range(-48, 48), 0, rng.range(-48, 48)};
        if (pd::NavMesh::samplePosition(p, hit, 0.5f, pd::NavMesh::AllAreas)) return hit.position;
    }
}

void BM_BuildLevelNavMesh(benchmark::State& state) {
    pd::World world;
    makeLevel();
    for (auto _ : state) {
        bool ok = pd::NavMesh::current().build();
        benchmark::DoNotOptimize(ok);
        if (!ok) {
            state.SkipWithError("the level built no mesh");
            return;
        }
    }
    state.counters["polygons"] = pd::NavMesh::current().polygonCount();
}
BENCHMARK(BM_BuildLevelNavMesh)->Unit(benchmark::kMillisecond);

void BM_CrowdFrame(benchmark::State& state) {
    pd::World world;
    makeLevel();
    if (!pd::NavMesh::current().build()) {
        state.SkipWithError("the level built no mesh");
        return;
    }
    Lcg rng(11);
    const int count = static_cast<int>(state.range(0));
    std::vector<pd::NavMeshAgent*> agents;
    for (int i = 0; i < count; ++i) {
        pd::GameObject* g = pd::GameObject::create("Agent" + std::to_string(i));
        // Placed before the agent component is added, so the agent starts out on the mesh.
        g->transform().setPosition(randomSpot(rng));
        agents.push_back(g->addComponent<pd::NavMeshAgent>());
    }
    std::vector<Vector3> goals;
    for (int i = 0; i < 64; ++i) goals.push_back(randomSpot(rng));
    std::size_t nextGoal = 0;
    // Leaves alone an agent still more than 1 m from its goal or waiting for a path; the others
    // take the next of the 64 shared goals. nextGoal carries on between frames and wraps, so in a
    // first round agents 0, 64, 128 and 192 share goal 0.
    auto retarget = [&] {
        for (pd::NavMeshAgent* a : agents) {
            if (a->hasPath() && Vector3::Distance(a->nextPosition(), a->destination()) > 1.0f) continue;
            if (a->pathPending()) continue;
            a->setDestination(goals[nextGoal++ % goals.size()]);
        }
    };
    // Under way first: every agent has a path and the crowd has settled.
    for (int i = 0; i < 120; ++i) {
        retarget();
        world.frame(1.0 / 60.0);
    }
    // Retargeting is timed too, so a frame includes the requests of agents that have just arrived.
    for (auto _ : state) {
        retarget();
        world.frame(1.0 / 60.0);
    }
    // Shows that the timed crowd was really moving: agents faster than 0.5 m/s after the last
    // frame.
    int walking = 0;
    for (pd::NavMeshAgent* a : agents) walking += a->velocity().magnitude() > 0.5f ? 1 : 0;
    state.counters["walking"] = walking;
}
BENCHMARK(BM_CrowdFrame)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_PathAcrossTheLevel(benchmark::State& state) {
    pd::World world;
    makeLevel();
    if (!pd::NavMesh::current().build()) {
        state.SkipWithError("the level built no mesh");
        return;
    }
    std::vector<Vector3> corners;
    for (auto _ : state) {
        // Corner to corner, about 133 m in a straight line. Buildings reach at most 46.5 m from
        // the middle along z, so both ends at 47 stand on open floor.
        bool ok = pd::NavMesh::calculatePath({-47, 0, -47}, {47, 0, 47}, pd::NavMesh::AllAreas, corners);
        benchmark::DoNotOptimize(ok);
    }
    state.counters["corners"] = static_cast<double>(corners.size());
}
BENCHMARK(BM_PathAcrossTheLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
