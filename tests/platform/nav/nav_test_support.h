#pragma once
// A tiny stand-in for static level geometry (boxes and slabs of triangles),
// and helpers to run a world until something happens.

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"
#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/nav/nav_geometry.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"

namespace pd::test {

// World-space triangles, moved along with the object.
class NavShape : public Component, public NavGeometrySource {
public:
    std::vector<Vector3> triangles;  // relative to the object's position
    bool walkable = true;
    int area = 0;
    bool takesPart = true;

    bool collectNavTriangles(std::vector<Vector3>& out) const override {
        if (!takesPart) return false;
        Vector3 at = transform().position();
        for (Vector3 v : triangles) out.push_back(v + at);
        return true;
    }
    bool navWalkable() const override { return walkable; }
    int navArea() const override { return area; }
};

inline void addQuad(std::vector<Vector3>& t, Vector3 a, Vector3 b, Vector3 c, Vector3 d) {
    t.insert(t.end(), {a, b, c, a, c, d});
}

// A solid box: centre and full size.
inline std::vector<Vector3> box(Vector3 c, Vector3 size) {
    Vector3 h = size * 0.5f;
    auto p = [&](float x, float y, float z) { return Vector3{c.x + x * h.x, c.y + y * h.y, c.z + z * h.z}; };
    std::vector<Vector3> t;
    addQuad(t, p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1));      // top
    addQuad(t, p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1));  // bottom
    addQuad(t, p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1));
    addQuad(t, p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1));
    addQuad(t, p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1));
    addQuad(t, p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1));
    return t;
}

// A floor slab whose top is at y = 0, spanning [x0, x1] x [z0, z1].
inline std::vector<Vector3> floorSlab(float x0, float x1, float z0, float z1) {
    return box({(x0 + x1) * 0.5f, -0.25f, (z0 + z1) * 0.5f}, {x1 - x0, 0.5f, z1 - z0});
}

inline NavShape* addShape(std::string name, std::vector<Vector3> triangles, Transform* parent = nullptr,
                          bool walkable = true, int area = 0) {
    GameObject* g = GameObject::create(std::move(name), parent);
    auto* s = g->addComponent<NavShape>();
    s->triangles = std::move(triangles);
    s->walkable = walkable;
    s->area = area;
    return s;
}

inline NavMeshAgent* addAgent(std::string name, Vector3 at) {
    GameObject* g = GameObject::create(std::move(name));
    g->transform().setPosition(at);
    return g->addComponent<NavMeshAgent>();
}

constexpr double kFrame = 1.0 / 60.0;

// Runs frames until `done` holds (checked after each frame) or `seconds` pass.
// True when done held.
inline bool runUntil(World& world, double seconds, const std::function<bool()>& done,
                     const std::function<void()>& eachFrame = {}) {
    const long frames = std::lround(seconds / kFrame);
    for (long i = 0; i < frames; ++i) {
        world.frame(kFrame);
        if (eachFrame) eachFrame();
        if (done()) return true;
    }
    return false;
}

inline void runFor(World& world, double seconds, const std::function<void()>& eachFrame = {}) {
    runUntil(world, seconds, [] { return false; }, eachFrame);
}

inline bool arrived(const NavMeshAgent& a) {
    return !a.pathPending() && a.hasPath() && a.remainingDistance() <= a.stoppingDistance() + 0.05f &&
           a.velocity().magnitude() < 0.05f;
}

inline float flatDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

}  // namespace pd::test
