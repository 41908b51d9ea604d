#include "app/autoplay_objectives.h"

#include "mission/checkpoint.h"
#include "mission/gameplay_script_handler.h"
#include "mission/level_model.h"
#include "mission/maptrigger.h"
#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/hit_points.h"
#include "platform/look/look_at_target.h"
#include "platform/paths/waypoint_follower.h"

namespace pd::app {
namespace {

Vector3 flat(Vector3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

void ObjectiveGuide::reset() { *this = ObjectiveGuide(); }

std::optional<Vector3> ObjectiveGuide::escort(Objective& out) {
    GameObject* c = companion_.get();
    if (!c) {
        const Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get();
        const LevelModel* level = mission ? mission->currentLevel() : nullptr;
        c = level ? level->CompanionObj.get() : nullptr;
        companion_ = c;
    }
    if (!c || !c->activeInHierarchy()) return std::nullopt;
    if (const auto* hp = c->getComponent<HitPoints>(); hp && hp->isDead()) return std::nullopt;
    const Vector3 at = c->transform().position();
    out.spare = at;
    const auto* path = c->getComponent<WaypointFollower>();
    if (!path || path->isFinished()) return std::nullopt;
    // Stopped in cover: whoever stopped him is the job now.
    if (path->isPaused()) {
        waiting_ = true;
        return std::nullopt;
    }
    const int next = path->currentIndex();
    const GameObject* point = next >= 0 && next < static_cast<int>(path->waypoints.size())
                                  ? path->waypoints[static_cast<std::size_t>(next)].get()
                                  : nullptr;
    Vector3 ahead = point ? flat(point->transform().position() - at) : flat(c->transform().forward());
    if (ahead.sqrMagnitude() < 1e-4f) ahead = flat(c->transform().forward());
    const float reach = point ? Mathf::Min(leadDistance, ahead.magnitude() + 2.0f) : leadDistance;
    return at + ahead.normalized() * reach;
}

std::optional<Vector3> ObjectiveGuide::arrow() const {
    // The arrow shows while the chain has a checkpoint to reach, and points
    // at it; with more than one such chain, the first in the scene counts.
    World& world = World::current();
    const Component* first = nullptr;
    std::optional<Vector3> goal;
    for (Component* comp : world.componentsOfType<CheckpointController>()) {
        auto* chain = static_cast<CheckpointController*>(comp);
        if (!chain->isActiveAndEnabled()) continue;
        const LookAtTarget* pointer = chain->Arrow.get();
        if (!pointer || !pointer->gameObject().activeInHierarchy()) continue;
        const GameObject* target = pointer->target.get();
        if (!target || !target->activeInHierarchy()) continue;
        if (first && !world.precedesInSceneOrder(*comp, *first)) continue;
        first = comp;
        goal = target->transform().position();
    }
    return goal;
}

std::optional<Vector3> ObjectiveGuide::wayOut(Vector3 from) const {
    // The nearest; of two as near, the first in the scene.
    World& world = World::current();
    const Component* bestTrigger = nullptr;
    std::optional<Vector3> best;
    float bestDistance = Mathf::Infinity;
    for (Component* comp : world.componentsOfType<maptrigger>()) {
        if (!comp->isActiveAndEnabled()) continue;
        const Vector3 p = comp->transform().position();
        const float d = Vector3::Distance(p, from);
        if (d < bestDistance || (d == bestDistance && bestTrigger && world.precedesInSceneOrder(*comp, *bestTrigger))) {
            bestDistance = d;
            bestTrigger = comp;
            best = p;
        }
    }
    return best;
}

Objective ObjectiveGuide::look(const FpsPlayer& body) {
    Objective out;
    waiting_ = false;
    if (std::optional<Vector3> g = escort(out)) {
        out.goal = g;
        return out;
    }
    // With the companion waiting in cover, the enemy that stopped him comes first.
    if (waiting_) return out;
    // Looking round the scene is not free: the arrow and the way out are
    // looked for now and then, as a player glances at them.
    if (Time::time() >= nextSearch_) {
        nextSearch_ = Time::time() + searchEvery;
        found_ = arrow();
        if (!found_) found_ = wayOut(body.transform().position());
    }
    out.goal = found_;
    return out;
}

}  // namespace pd::app
