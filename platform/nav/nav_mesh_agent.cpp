/*
 * Answers an agent's calls from its own fields and from the Detour crowd agent that the mesh's
 * Impl keeps for it. Enabling registers it with the current world's mesh; disabling or destroying
 * it takes it out through nav_. In between, calls check nav_ first (null means not registered),
 * then whether the agent is in the crowd, and fall back to stored values or the object's transform
 * when it is not.
 */
#include "platform/nav/nav_mesh_agent.h"

#include "platform/core/game_object.h"
#include "platform/core/reflect.h"
#include "platform/core/transform.h"
#include "platform/nav/nav_mesh_impl.h"

namespace pd {

using nav_detail::fromDt;

void NavMeshAgent::describe(TypeBuilder<NavMeshAgent>& t) {
    t.field("speed", &NavMeshAgent::speed_)
        .field("acceleration", &NavMeshAgent::acceleration_)
        .field("angularSpeed", &NavMeshAgent::angularSpeed_)
        .field("stoppingDistance", &NavMeshAgent::stoppingDistance_)
        .field("radius", &NavMeshAgent::radius_)
        .field("height", &NavMeshAgent::height_)
        .field("areaMask", &NavMeshAgent::areaMask_)
        .field("isStopped", &NavMeshAgent::isStopped_)
        .field("updatePosition", &NavMeshAgent::updatePosition_)
        .field("updateRotation", &NavMeshAgent::updateRotation_)
        .op("ResetPath", &NavMeshAgent::resetPath);
}

NavMeshAgent::~NavMeshAgent() {
    if (nav_) nav_->removeAgent(*this);
}

void NavMeshAgent::onEnable() { NavMesh::current().impl_->addAgent(*this); }

void NavMeshAgent::onDisable() {
    if (nav_) nav_->removeAgent(*this);
    // Only the flag is cleared; destination_ keeps its old value, which destination() still
    // returns.
    hasDestination_ = false;
}

bool NavMeshAgent::setDestination(Vector3 target) {
    if (!nav_) return false;
    if (crowdIndex_ >= 0) return nav_->requestDestination(*this, target);
    // Outside the crowd the target is stored even when a built mesh makes the result false.
    destination_ = target;
    hasDestination_ = true;
    return !nav_->built();
}

void NavMeshAgent::resetPath() {
    // Cleared before the crowd check, so a destination still waiting for a mesh is dropped too.
    hasDestination_ = false;
    if (nav_ && nav_->crowdAgent(*this)) nav_->crowd->resetMoveTarget(crowdIndex_);
}

bool NavMeshAgent::warp(Vector3 position) {
    if (!nav_) return false;
    if (!nav_->built()) {
        transform().setPosition(position);
        return false;
    }
    return nav_->teleport(*this, position);
}

bool NavMeshAgent::pathPending() const {
    if (!nav_) return false;
    if (const dtCrowdAgent* ca = nav_->crowdAgent(*this)) return nav_detail::pending(*ca);
    return hasDestination_ && !nav_->built();
}

bool NavMeshAgent::hasPath() const {
    const dtCrowdAgent* ca = nav_ ? nav_->crowdAgent(*this) : nullptr;
    // A request still being planned has another target state, so this stays false until planning
    // succeeds.
    return ca && ca->targetState == DT_CROWDAGENT_TARGET_VALID && ca->corridor.getPathCount() > 0;
}

float NavMeshAgent::remainingDistance() const { return nav_ ? nav_->remaining(*this) : Mathf::Infinity; }

Vector3 NavMeshAgent::velocity() const {
    const dtCrowdAgent* ca = nav_ ? nav_->crowdAgent(*this) : nullptr;
    return ca ? fromDt(ca->vel) : Vector3{};
}

Vector3 NavMeshAgent::nextPosition() const {
    const dtCrowdAgent* ca = nav_ ? nav_->crowdAgent(*this) : nullptr;
    return ca ? fromDt(ca->npos) : transform().position();
}

PD_COMPONENT(NavMeshAgent)

}  // namespace pd
