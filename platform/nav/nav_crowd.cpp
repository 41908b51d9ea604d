// The agents' side of the mesh: who is in the Detour crowd, what the crowd
// was told about each, and the once-a-frame step that moves them.

#include <DetourCommon.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_impl.h"

namespace pd {

using nav_detail::fromDt;
using nav_detail::toDt;

namespace {
float nonNegative(float v) { return v > 0 ? v : 0.0f; }
// Moves smaller than this are our own writes read back through the parents.
constexpr float kMovedSq = 1e-6f;
// Closer than this to its destination an agent is steered fully wherever it
// is, so that it comes to rest where it would have.
constexpr float kNearGoal = 3.0f;
// At most this many moving agents (the nearest to the focus) are steered
// fully, and this many more finely than coarse, however many are in range.
constexpr std::size_t kFullBudget = 48;
constexpr std::size_t kLightBudget = 160;
// Beyond this many moving agents (far more than a mission has) the farthest
// ones are steered as distant: a battle of thousands then costs about the
// same per agent as one of hundreds.
constexpr std::size_t kCoarseBudget = 320;
// How often coarsely and distantly steered agents take the crowd's step
// (once in so many frames).
constexpr std::size_t kCoarseEvery = 2;
constexpr std::size_t kDistantEvery = 8;
std::size_t stepEvery(NavMesh::Impl::Steering s) {
    using Steering = NavMesh::Impl::Steering;
    return s == Steering::Coarse ? kCoarseEvery : s == Steering::Distant ? kDistantEvery : 1;
}
// The avoidance settings by slot: 0 for agents steered fully, 1 with half the
// velocity samples for those at a middle distance from the focus, 2 with a
// quarter for those far from it.
void setAvoidance(dtCrowd& crowd) {
    dtObstacleAvoidanceParams avoid = *crowd.getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    crowd.setObstacleAvoidanceParams(0, &avoid);
    avoid.adaptiveDepth = 1;
    crowd.setObstacleAvoidanceParams(1, &avoid);
    avoid.adaptiveRings = 1;
    crowd.setObstacleAvoidanceParams(2, &avoid);
}
}  // namespace

int NavMesh::Impl::crowdFilter(int areaMask) {
    for (int i = 0; i < filterCount; ++i)
        if (filterMasks[static_cast<std::size_t>(i)] == areaMask) return i;
    if (filterCount < DT_CROWD_MAX_QUERY_FILTER_TYPE) {
        filterMasks[static_cast<std::size_t>(filterCount)] = areaMask;
        dtQueryFilter* f = crowd->getEditableFilter(filterCount);
        f->setIncludeFlags(flagsFor(areaMask));
        f->setExcludeFlags(0);
        return filterCount++;
    }
    if (!filtersFullReported) {
        Log::error("NavMesh: agents use more than " + std::to_string(DT_CROWD_MAX_QUERY_FILTER_TYPE) +
                   " different area masks; the others walk every area");
        filtersFullReported = true;
    }
    return 0;
}

dtCrowdAgentParams NavMesh::Impl::paramsFor(NavMeshAgent& a, float maxSpeed, Steering steering) {
    dtCrowdAgentParams p{};
    p.radius = std::clamp(nonNegative(a.radius_), 0.05f, 20.0f);
    p.height = std::clamp(nonNegative(a.height_), 0.1f, 50.0f);
    p.maxAcceleration = nonNegative(a.acceleration_);
    // Stepped once in so many frames, it may change its velocity as much
    // in each step as it would have over those frames.
    p.maxAcceleration *= static_cast<float>(stepEvery(steering));
    p.maxSpeed = maxSpeed;
    // Far agents look for neighbours and walls less far around them: in a
    // thick crowd that is much of their cost.
    const bool far = steering == Steering::Coarse || steering == Steering::Distant;
    p.collisionQueryRange = p.radius * (far ? 5.0f : 8.0f);
    p.pathOptimizationRange = p.radius * 30.0f;
    p.separationWeight = 2.0f;
    // A still agent has nothing to steer and no path to shorten as it goes
    // (Detour would re-run the visibility ray every frame); avoidance sampling
    // needs a speed to work with. Its path is still planned.
    p.updateFlags = 0;
    if (maxSpeed > 0)
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.obstacleAvoidanceType = steering == Steering::Light ? 1 : far ? 2 : 0;
    p.queryFilterType = static_cast<unsigned char>(crowdFilter(a.areaMask_));
    p.userData = nullptr;
    return p;
}

void NavMesh::Impl::applyParams(NavMeshAgent& a, float maxSpeed, Steering steering) {
    dtCrowdAgentParams p = paramsFor(a, maxSpeed, steering);
    NavMeshAgent::Applied now{p.maxSpeed, p.maxAcceleration, p.radius,        p.height,
                              p.queryFilterType, p.updateFlags, p.obstacleAvoidanceType};
    auto& was = a.applied_;
    if (now.maxSpeed == was.maxSpeed && now.acceleration == was.acceleration && now.radius == was.radius &&
        now.height == was.height && now.filter == was.filter && now.flags == was.flags &&
        now.avoidance == was.avoidance) {
        return;
    }
    crowd->updateAgentParameters(a.crowdIndex_, &p);
    was = now;
}

const dtCrowdAgent* NavMesh::Impl::crowdAgent(const NavMeshAgent& a) const {
    if (!crowd || a.crowdIndex_ < 0) return nullptr;
    const dtCrowdAgent* ca = crowd->getAgent(a.crowdIndex_);
    return ca && ca->active ? ca : nullptr;
}

void NavMesh::Impl::addAgent(NavMeshAgent& a) {
    a.nav_ = this;
    a.slot_ = static_cast<int>(agents.size());
    a.placeFailed_ = false;
    agents.push_back(&a);
    if (!crowd) return;
    if (static_cast<int>(agents.size()) > crowdCapacity) {
        holdAgents();
        placeAgents(std::max(crowdCapacity * 2, static_cast<int>(agents.size())));
        return;
    }
    join(a, a.transform().position());
}

void NavMesh::Impl::removeAgent(NavMeshAgent& a) {
    leave(a);
    auto slot = static_cast<std::size_t>(a.slot_);
    if (slot < agents.size() && agents[slot] == &a) {
        agents[slot] = agents.back();
        agents[slot]->slot_ = static_cast<int>(slot);
        agents.pop_back();
    }
    a.slot_ = -1;
    a.nav_ = nullptr;
}

bool NavMesh::Impl::join(NavMeshAgent& a, Vector3 at) {
    if (!crowd) return false;
    Vector3 onMesh;
    if (!nearest(at, placeExtents(a.radius_, a.height_), filterFor(a.areaMask_), onMesh)) {
        if (!a.placeFailed_) {
            Log::error("NavMeshAgent on '" + a.gameObject().path() +
                       "' is not close enough to the navigation mesh to join it");
        }
        a.placeFailed_ = true;
        return false;
    }
    float maxSpeed = a.isStopped_ ? 0.0f : nonNegative(a.speed_);
    dtCrowdAgentParams p = paramsFor(a, maxSpeed);
    float pos[3];
    toDt(onMesh, pos);
    int index = crowd->addAgent(pos, &p);
    if (index < 0) {
        Log::error("NavMeshAgent on '" + a.gameObject().path() + "' could not join the crowd");
        return false;
    }
    a.crowdIndex_ = index;
    a.placeFailed_ = false;
    a.parked_ = false;
    a.applied_ = {p.maxSpeed, p.maxAcceleration, p.radius, p.height, p.queryFilterType, p.updateFlags,
                  p.obstacleAvoidanceType};
    if (a.updatePosition_) a.transform().setPosition(onMesh);
    a.lastWritten_ = a.transform().position();
    if (a.hasDestination_ && !requestDestination(a, a.destination_)) a.hasDestination_ = false;
    return true;
}

void NavMesh::Impl::leave(NavMeshAgent& a) {
    if (crowd && a.crowdIndex_ >= 0) crowd->removeAgent(a.crowdIndex_);
    a.crowdIndex_ = -1;
    a.parked_ = false;
    a.applied_ = {};
}

bool NavMesh::Impl::requestDestination(NavMeshAgent& a, Vector3 target) {
    if (!crowd || a.crowdIndex_ < 0) return false;
    // AI code hands the same destination every frame: while the crowd still
    // plans or follows the path to it, a new request would only throw that
    // path away and search again (and redo the agent's local boundary).
    if (a.hasDestination_ && target == a.requested_) {
        const dtCrowdAgent* ca = crowdAgent(a);
        if (ca && (ca->targetState == DT_CROWDAGENT_TARGET_VALID || nav_detail::pending(*ca))) return true;
    }
    Vector3 onMesh;
    dtPolyRef ref = nearest(target, placeExtents(a.radius_, a.height_), filterFor(a.areaMask_), onMesh);
    if (!ref) return false;
    float p[3];
    toDt(onMesh, p);
    if (!crowd->requestMoveTarget(a.crowdIndex_, ref, p)) return false;
    a.destination_ = onMesh;
    a.requested_ = target;
    a.hasDestination_ = true;
    return true;
}

bool NavMesh::Impl::teleport(NavMeshAgent& a, Vector3 to) {
    if (!crowd) return false;
    Vector3 onMesh;
    if (!nearest(to, placeExtents(a.radius_, a.height_), filterFor(a.areaMask_), onMesh)) return false;
    leave(a);
    return join(a, onMesh);
}

void NavMesh::Impl::holdAgents() {
    rejoin.resize(agents.size());
    for (std::size_t i = 0; i < agents.size(); ++i) {
        NavMeshAgent& a = *agents[i];
        const dtCrowdAgent* ca = crowdAgent(a);
        rejoin[i] = ca ? fromDt(ca->npos) : a.transform().position();
        a.crowdIndex_ = -1;
        a.parked_ = false;
        a.applied_ = {};
    }
    crowd.reset();
    filterCount = 0;
}

void NavMesh::Impl::placeAgents(int capacity) {
    if (!mesh) return;
    float maxRadius = settings.agentRadius;
    for (NavMeshAgent* a : agents) maxRadius = std::max(maxRadius, a->radius_);
    crowd.reset(dtAllocCrowd());
    // The crowd sizes its neighbour grid from this radius; twice the largest
    // agent makes cells that a neighbour search (8 radii) covers in a few steps.
    if (!crowd || !crowd->init(capacity, std::clamp(maxRadius * 2.0f, 0.1f, 40.0f), mesh.get())) {
        Log::error("NavMesh: out of memory for " + std::to_string(capacity) + " agents");
        crowd.reset();
        crowdCapacity = 0;
        return;
    }
    crowdCapacity = capacity;
    setAvoidance(*crowd);
    filterCount = 0;
    filtersFullReported = false;
    crowdFilter(NavMesh::AllAreas);
    for (std::size_t i = 0; i < agents.size(); ++i)
        join(*agents[i], i < rejoin.size() ? rejoin[i] : agents[i]->transform().position());
}

float NavMesh::Impl::remaining(const NavMeshAgent& a) {
    const dtCrowdAgent* ca = crowdAgent(a);
    if (!ca || ca->targetState != DT_CROWDAGENT_TARGET_VALID || ca->corridor.getPathCount() == 0)
        return Mathf::Infinity;
    return pathLength(ca->npos, ca->corridor.getTarget(), ca->corridor.getPath(), ca->corridor.getPathCount());
}

float NavMesh::Impl::maxSpeedFor(NavMeshAgent& a, const dtCrowdAgent& ca) {
    if (a.isStopped_) return 0.0f;
    float speed = nonNegative(a.speed_);
    const float stopAt = nonNegative(a.stoppingDistance_);
    if (stopAt <= 0 || ca.targetState != DT_CROWDAGENT_TARGET_VALID) return speed;
    // Brake so as to come to rest stopAt short of the destination; the exact
    // path length is only needed once the destination is near.
    const float accel = nonNegative(a.acceleration_);
    const float brakeRoom = accel > 0 ? speed * speed / (2.0f * accel) : 0.0f;
    const float straightLeft = std::sqrt(dtVdistSqr(ca.npos, ca.corridor.getTarget()));
    if (straightLeft > stopAt + brakeRoom + 0.5f) return speed;
    const float left = remaining(a) - stopAt;
    if (left <= 0.01f) return 0.0f;
    return accel > 0 ? std::min(speed, std::sqrt(2.0f * accel * left)) : speed;
}

namespace {
// What setPosition and setRotation store, written only when it differs:
// an agent standing still (most of a big fight's shooters) then leaves its
// transform untouched, and whoever mirrors the transform has nothing to look at.
void placeIfMoved(Transform& t, Vector3 position) {
    const Transform* parent = t.parent();
    const Vector3 local = parent ? parent->inverseTransformPoint(position) : position;
    if (!(local == t.localPosition())) t.setLocalPosition(local);
}
void turnIfTurned(Transform& t, Quaternion rotation) {
    const Transform* parent = t.parent();
    const Quaternion local = parent ? Quaternion::Inverse(parent->rotation()) * rotation : rotation;
    if (!(local.normalized() == t.localRotation())) t.setLocalRotation(local);
}
}  // namespace

void NavMesh::Impl::writeBack(NavMeshAgent& a, const dtCrowdAgent& ca, float dt) {
    Transform& t = a.transform();
    if (a.updatePosition_) {
        placeIfMoved(t, fromDt(ca.npos));
        a.lastWritten_ = t.position();
    }
    if (a.updateRotation_) {
        Vector3 flat{ca.vel[0], 0.0f, ca.vel[2]};
        if (flat.sqrMagnitude() > 1e-4f) {
            Quaternion facing = Quaternion::LookRotation(flat);
            turnIfTurned(t, Quaternion::RotateTowards(t.rotation(), facing, nonNegative(a.angularSpeed_) * dt));
        }
    }
}

NavMesh::Impl::Steering NavMesh::Impl::steeringFor(const NavMeshAgent& a, const dtCrowdAgent& ca) const {
    if (!hasFocus) return Steering::Full;
    const float dx = ca.npos[0] - focus.x, dz = ca.npos[2] - focus.z;
    const float d2 = dx * dx + dz * dz;
    if (d2 <= fineLimit) return Steering::Full;
    if (a.hasDestination_ && ca.targetState == DT_CROWDAGENT_TARGET_VALID &&
        dtVdist2DSqr(ca.npos, ca.corridor.getTarget()) < kNearGoal * kNearGoal)
        return Steering::Full;
    if (d2 <= lightLimit) return Steering::Light;
    return d2 <= coarseLimit ? Steering::Coarse : Steering::Distant;
}

void NavMesh::Impl::coast(dtCrowdAgent& ca, float dt) {
    // What the crowd's own step ends with, less the steering before it.
    float next[3];
    dtVmad(next, ca.npos, ca.vel, dt);
    ca.corridor.movePosition(next, query.get(), crowd->getFilter(ca.params.queryFilterType));
    dtVcopy(ca.npos, ca.corridor.getPos());
}

void NavMesh::Impl::limitSteering() {
    fineLimit = NavMesh::kFineRange * NavMesh::kFineRange;
    lightLimit = NavMesh::kCoarseRange * NavMesh::kCoarseRange;
    coarseLimit = Mathf::Infinity;
    if (!hasFocus) return;
    // Squared distances of the agents that may walk.
    nearby.clear();
    for (NavMeshAgent* a : agents) {
        const dtCrowdAgent* ca = a->isStopped_ ? nullptr : crowdAgent(*a);
        if (!ca) continue;
        const float dx = ca->npos[0] - focus.x, dz = ca->npos[2] - focus.z;
        nearby.push_back(dx * dx + dz * dz);
    }
    // In a thick crowd only the nearest ones get each finer kind of steering
    // (the widest first: each pass leaves the nearer part in front).
    auto nearest = [&](std::size_t count, float& limit) {
        if (nearby.size() <= count) return;
        std::nth_element(nearby.begin(), nearby.begin() + static_cast<std::ptrdiff_t>(count - 1), nearby.end());
        limit = std::min(limit, nearby[count - 1]);
        nearby.resize(count);
    };
    nearest(kCoarseBudget, coarseLimit);
    nearest(kLightBudget, lightLimit);
    nearest(kFullBudget, fineLimit);
}

void NavMesh::Impl::update() {
    if (!crowd) return;
    const float dt = Time::deltaTime();
    if (!(dt > 0)) return;
    limitSteering();
    for (std::size_t i = 0; i < agents.size(); ++i) {
        prefetchAgents(i);
        NavMeshAgent& a = *agents[i];
        if (a.crowdIndex_ < 0) continue;
        if (!a.updatePosition_) {
            // When it is switched back on, the object jumps to the agent rather than the other way round.
            a.lastWritten_ = a.transform().position();
        } else if (Vector3 p = a.transform().position(); (p - a.lastWritten_).sqrMagnitude() > kMovedSq) {
            // Someone else moved the object: the agent goes with it.
            if (!teleport(a, p)) a.lastWritten_ = p;
            if (a.crowdIndex_ < 0) continue;
        }
        dtCrowdAgent* ca = crowd->getEditableAgent(a.crowdIndex_);
        if (!ca || !ca->active) continue;
        const float maxSpeed = maxSpeedFor(a, *ca);
        const Steering steering = steeringFor(a, *ca);
        applyParams(a, maxSpeed, steering);
        if (maxSpeed <= 0) {
            dtVset(ca->vel, 0, 0, 0);
            dtVset(ca->dvel, 0, 0, 0);
            dtVset(ca->nvel, 0, 0, 0);
        }
        // A stopped agent with no path being planned sits the crowd's step
        // out: Detour would find its corners, neighbours and collisions every
        // frame for no movement. Detour skips agents that are not walking, and
        // our meshes have no off-mesh links, so that state parks it. It stays
        // in the neighbour grid, so walkers still steer round it, and keeps its
        // corridor; it holds still rather than being pushed aside.
        const bool park = a.isStopped_ && !nav_detail::pending(*ca);
        if (park && !a.parked_ && ca->state == DT_CROWDAGENT_STATE_WALKING) {
            ca->state = DT_CROWDAGENT_STATE_OFFMESH;
            a.parked_ = true;
        } else if (!park && a.parked_) {
            ca->state = DT_CROWDAGENT_STATE_WALKING;
            a.parked_ = false;
        }
        // Far agents take the crowd's step every other frame (distant ones
        // every eighth), a share of them in each, and coast along their paths
        // in the frames between (the same state that parks an agent keeps
        // Detour's hands off it meanwhile).
        const std::size_t every = stepEvery(steering);
        if (every > 1 && !a.parked_ && maxSpeed > 0 && (steps + i) % every != 0 &&
            ca->state == DT_CROWDAGENT_STATE_WALKING && ca->targetState == DT_CROWDAGENT_TARGET_VALID) {
            ca->state = DT_CROWDAGENT_STATE_OFFMESH;
            coasting.push_back(&a);
        }
    }
    ++steps;
    crowd->update(dt, nullptr);
    for (NavMeshAgent* a : coasting) {
        dtCrowdAgent* ca = crowd->getEditableAgent(a->crowdIndex_);
        ca->state = DT_CROWDAGENT_STATE_WALKING;
        coast(*ca, dt);
    }
    coasting.clear();
    for (std::size_t i = 0; i < agents.size(); ++i) {
        prefetchAgents(i);
        if (const dtCrowdAgent* ca = crowdAgent(*agents[i])) writeBack(*agents[i], *ca, dt);
    }
}

void NavMesh::Impl::prefetchAgents(std::size_t i) const {
    // Agents, their objects and their crowd entries lie apart on the heap:
    // in a big crowd each pass over them waits on memory. Fetch the agent a
    // few places ahead, and the transform and crowd entry of the one whose
    // agent came in last time.
    constexpr std::size_t kFar = 16, kNear = 8;
    if (i + kFar < agents.size()) __builtin_prefetch(agents[i + kFar]);
    if (i + kNear < agents.size()) {
        const NavMeshAgent& a = *agents[i + kNear];
        __builtin_prefetch(&a.transform());
        if (a.crowdIndex_ >= 0) {
            // What the passes read of it: the flags at its start, the position and
            // velocity in the middle and the target near its end.
            if (const dtCrowdAgent* ca = crowd->getAgent(a.crowdIndex_)) {
                __builtin_prefetch(ca);
                __builtin_prefetch(&ca->npos);
                __builtin_prefetch(&ca->targetState);
            }
        }
    }
}

}  // namespace pd
