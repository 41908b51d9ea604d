#pragma once
// The navigation mesh of the current world: built from the static geometry
// of the loaded scenes (or of one level's subtree), queried by AI code, and
// walked by NavMeshAgents, which steer along their paths and around each
// other. The mesh is made on first use and goes away with its world.
//
// Areas: every walkable source has an area 0..31; an area mask has bit
// (1 << area) set for each area it allows, so AllAreas (-1) allows all.

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"

namespace pd {

class GameObject;
class NavMeshAgent;
class World;
template <class T>
class TypeBuilder;
}  // namespace pd
class dtNavMesh;
namespace pd {

struct NavBuildSettings {
    float agentRadius = 0.5f;   // walls and drops are kept this far away
    float agentHeight = 2.0f;   // clearance needed under ceilings
    float maxClimb = 0.4f;      // steps up to this height are walkable
    float maxSlope = 45.0f;     // degrees
    float cellSize = 0.2f;      // horizontal voxel size; smaller is finer and slower
    float cellHeight = 0.1f;    // vertical voxel size
    float minRegionArea = 2.0f; // islands smaller than this (square metres) are dropped

    static void describe(TypeBuilder<NavBuildSettings>& t);
};

struct NavMeshHit {
    Vector3 position{Mathf::Infinity, Mathf::Infinity, Mathf::Infinity};
    float distance = Mathf::Infinity;
    int mask = 0;  // the area bit of the surface found
    bool hit = false;
};

class NavMesh {
public:
    static constexpr int AllAreas = -1;

    // The current world's mesh, made (empty) on first use.
    static NavMesh& current();
    static NavMesh* currentOrNull();

    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // From every active, enabled NavGeometrySource in the loaded scenes, or in
    // levelRoot's subtree. False (with an error line) when nothing walkable came
    // out; the mesh is then empty. Agents already placed move to the new mesh.
    bool build(const NavBuildSettings& settings = {});
    bool buildFor(GameObject& levelRoot, const NavBuildSettings& settings = {});
    // Empties the mesh; agents wait for the next build.
    void clear();
    bool built() const;
    // Goes up by one with every build and clear, so cached paths can tell they are stale.
    std::uint32_t version() const;
    const NavBuildSettings& settings() const;
    int polygonCount() const;
    // The Detour mesh behind it (nullptr while not built), for tools and for
    // measuring the library on its own beside this layer.
    const dtNavMesh* detourMesh() const;

    // Where the player is, told once a frame by whoever follows the player.
    // Agents far from it are steered more coarsely, so that a crowd costs
    // about the same per agent however large it grows: beyond kFineRange
    // metres with half the avoidance samples, beyond kCoarseRange with a
    // quarter, a shorter look around them and the crowd's step every other
    // frame (coasting along their paths in between, with the acceleration of
    // two frames in each step). In a thick crowd only the nearest few dozen
    // moving agents are steered fully; beyond the nearest few hundred
    // walkers (far more than a mission has) the rest take the crowd's step
    // once in eight frames. Within a few metres of its destination an agent
    // is steered fully wherever it is. With no focus (the default, and after
    // clearFocus) every agent is steered fully.
    static constexpr float kFineRange = 20.0f;
    static constexpr float kCoarseRange = 35.0f;
    void setFocus(Vector3 where);
    void clearFocus();

    // Queries on the current world's mesh; all fail while it is not built.
    //
    // The nearest point on the mesh within maxDistance of source, on an area in areaMask.
    static bool samplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask);
    // The corners of the shortest path, from near `from` to near `to`. True only
    // when the path reaches `to`; when it cannot, corners lead to the nearest
    // reachable point and the result is false. Empty when either end is off the mesh.
    static bool calculatePath(Vector3 from, Vector3 to, int areaMask, std::vector<Vector3>& corners);
    // Walks the mesh surface straight from source towards target. True when an
    // edge of the mesh (or of the allowed areas) stops it; hit says where. A
    // source off the mesh counts as stopped where it stands.
    static bool raycast(Vector3 source, Vector3 target, NavMeshHit& hit, int areaMask);

    struct Impl;

private:
    friend class NavMeshAgent;
    friend struct NavBake;
    explicit NavMesh(World& world);

    std::unique_ptr<Impl> impl_;
};

}  // namespace pd
