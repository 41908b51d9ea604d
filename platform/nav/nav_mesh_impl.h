#pragma once
// Inside the navigation layer only: the Detour objects behind a NavMesh and
// the bookkeeping of its agents. Game code never includes this.

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/nav/nav_mesh.h"

namespace pd {

class Component;
class NavMeshAgent;

namespace nav_detail {
struct FreeNavMesh {
    void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); }
};
struct FreeQuery {
    void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); }
};
struct FreeCrowd {
    void operator()(dtCrowd* p) const { dtFreeCrowd(p); }
};

inline void toDt(Vector3 v, float* out) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}
inline Vector3 fromDt(const float* v) { return {v[0], v[1], v[2]}; }

// The static geometry handed over by a level's sources, as Recast wants it.
struct Geometry {
    std::vector<float> verts;  // nine per triangle
    std::vector<unsigned char> areas;
    std::vector<Vector3> scratch;
    float cosSlope = 0;

    void take(Component& c);
};

// What a build starts from: the geometry of `root`'s subtree (or of the
// whole world), the settings made sane, and the key of both together.
struct BuildInput {
    NavBuildSettings settings;
    Geometry geometry;
    std::uint64_t key = 0;
};
void collect(World& world, GameObject* root, const NavBuildSettings& requested, BuildInput& out);

inline bool pending(const dtCrowdAgent& a) {
    return a.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           a.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           a.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}
}  // namespace nav_detail

struct NavMesh::Impl {
    explicit Impl(World& w);
    ~Impl();

    World* world;
    NavBuildSettings settings;
    std::uint32_t version = 0;
    std::vector<NavMeshAgent*> agents;

    std::unique_ptr<dtNavMesh, nav_detail::FreeNavMesh> mesh;
    std::unique_ptr<dtNavMeshQuery, nav_detail::FreeQuery> query;
    std::unique_ptr<dtCrowd, nav_detail::FreeCrowd> crowd;
    int crowdCapacity = 0;

    // Detour polygons carry 16 flag bits, fewer than the 32 areas, so each area
    // present in the mesh gets a bit of its own (in area order).
    std::array<int, 32> areaBit{};
    // Crowd query filters by the area mask they stand for.
    std::array<int, DT_CROWD_MAX_QUERY_FILTER_TYPE> filterMasks{};
    int filterCount = 0;
    bool filtersFullReported = false;

    // Scratch for path queries, sized once.
    static constexpr int kMaxPathPolys = 1024;
    static constexpr int kMaxStraight = 256;
    std::vector<dtPolyRef> pathPolys;
    std::vector<float> straight;
    std::vector<unsigned char> straightFlags;
    std::vector<dtPolyRef> straightRefs;
    std::vector<Vector3> rejoin;  // positions kept while the crowd is remade

    // How finely each agent is steered, by its distance from the focus (and,
    // in a very large crowd, by how many walk nearer to it).
    enum class Steering : unsigned char { Full, Light, Coarse, Distant };
    bool hasFocus = false;
    Vector3 focus{};
    std::uint32_t steps = 0;  // crowd steps so far: coarse and distant agents take turns by it
    std::vector<NavMeshAgent*> coasting;  // left out of this step, moved along their paths after it
    // This frame's squared distances within which agents are steered fully,
    // lightly and coarsely (beyond the last: distant).
    float fineLimit = 0, lightLimit = 0, coarseLimit = 0;
    std::vector<float> nearby;  // scratch for them

    bool built() const { return query != nullptr; }
    bool build(GameObject* root, const NavBuildSettings& s);
    bool build(const nav_detail::BuildInput& input);
    // Takes a finished mesh (its tiles added) as the world's, agents and all.
    bool install(std::unique_ptr<dtNavMesh, nav_detail::FreeNavMesh> newMesh, const std::array<int, 32>& bits,
                 const NavBuildSettings& s);
    void clear();
    // The key of the geometry and settings the current mesh was made from (0 when none).
    std::uint64_t key = 0;

    unsigned short flagsFor(int areaMask) const;
    dtQueryFilter filterFor(int areaMask) const;
    // The crowd filter slot for an area mask, taking a new slot when needed.
    int crowdFilter(int areaMask);
    // How far around a point agents and destinations look for the mesh.
    Vector3 placeExtents(float radius, float height) const;
    // Nearest polygon within the half extents (0 when none), by true distance.
    dtPolyRef nearest(Vector3 p, Vector3 halfExtents, const dtQueryFilter& filter, Vector3& onMesh,
                      int* area = nullptr) const;
    // Length of the straight path from `from` along the polygon corridor to `to`.
    float pathLength(const float* from, const float* to, const dtPolyRef* polys, int count);

    // Agents.
    void addAgent(NavMeshAgent& a);
    void removeAgent(NavMeshAgent& a);
    // Puts an agent into the crowd at the mesh point nearest `at` and plans its destination.
    bool join(NavMeshAgent& a, Vector3 at);
    void leave(NavMeshAgent& a);
    bool requestDestination(NavMeshAgent& a, Vector3 target);
    bool teleport(NavMeshAgent& a, Vector3 to);
    // Remaking the crowd (a new mesh, more agents): note where everyone is, then put them back.
    void holdAgents();
    void placeAgents(int capacity);
    void prefetchAgents(std::size_t i) const;
    dtCrowdAgentParams paramsFor(NavMeshAgent& a, float maxSpeed, Steering steering = Steering::Full);
    void applyParams(NavMeshAgent& a, float maxSpeed, Steering steering);
    void limitSteering();
    Steering steeringFor(const NavMeshAgent& a, const dtCrowdAgent& ca) const;
    // Moves a coasting agent on along its path at the velocity of its last step.
    void coast(dtCrowdAgent& ca, float dt);
    float maxSpeedFor(NavMeshAgent& a, const dtCrowdAgent& ca);
    const dtCrowdAgent* crowdAgent(const NavMeshAgent& a) const;
    float remaining(const NavMeshAgent& a);
    void writeBack(NavMeshAgent& a, const dtCrowdAgent& ca, float dt);
    void update();
};

}  // namespace pd
