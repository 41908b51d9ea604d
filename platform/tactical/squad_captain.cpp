#include "platform/tactical/squad_captain.h"

#include <algorithm>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/tactical/target_marker.h"

namespace pd {

namespace {
// Slower than this, the captain is shuffling (or being jostled by his own
// men), not leading: the formation keeps its heading. Turning it with every
// nudge swings the slots, and the men running to them nudge him again.
constexpr float kLeadingSpeed = 0.5f;

Vector3 flatDirection(Vector3 v, Vector3 otherwise) {
    v.y = 0;
    return v.sqrMagnitude() < 1e-6f ? otherwise : v.normalized();
}
}  // namespace

void SquadCaptain::describe(TypeBuilder<SquadCaptain>& t) {
    t.inherit<SquadSoldier>()
        .field("squadMembers", &SquadCaptain::members_)
        .field("formationSpacing", &SquadCaptain::formationSpacing)
        .op("AddSquadMember", &SquadCaptain::addSquadMemberObject);
}

void SquadCaptain::setSquadMembers(const std::vector<SquadSoldier*>& members) {
    members_.clear();
    for (SquadSoldier* m : members) addSquadMember(m);
}

void SquadCaptain::addSquadMember(SquadSoldier* member) {
    if (!member || member == this || member->isDead()) return;
    if (std::find(members_.begin(), members_.end(), member) != members_.end()) return;
    members_.emplace_back(member);
}

void SquadCaptain::addSquadMemberObject(GameObject* member) {
    SquadSoldier* soldier = member ? member->getComponent<SquadSoldier>() : nullptr;
    if (!soldier) {
        Log::error("SquadCaptain on '" + gameObject().path() + "': " +
                   (member ? "'" + member->path() + "' has no SquadSoldier" : std::string("no object")) +
                   " to add to the squad");
        return;
    }
    addSquadMember(soldier);
}

Vector3 SquadCaptain::formationSlot(int index) const {
    index = std::max(index, 0);
    const Vector3 ahead = heading_;
    const Vector3 right = Vector3::Cross(Vector3::up(), ahead);
    const float row = static_cast<float>(index / 2 + 1);
    const float side = index % 2 == 0 ? -1.0f : 1.0f;
    return transform().position() + right * (side * formationSpacing * row) - ahead * (formationSpacing * row);
}

void SquadCaptain::start() {
    SquadSoldier::start();
    heading_ = flatDirection(transform().forward(), Vector3::forward());
}

void SquadCaptain::update() {
    SquadSoldier::update();
    dropFallen();
    if (isDead()) return;
    shareSightings();
    updateHeading();
    NavMeshAgent* a = agent();
    const Vector3 velocity = a ? a->velocity() : Vector3{};
    int slot = 0;
    for (const Ref<SquadSoldier>& m : members_) m->holdFormation(formationSlot(slot++), velocity, heading_);
}

void SquadCaptain::updateHeading() {
    NavMeshAgent* a = agent();
    if (!a || isEngaged()) return;
    const Vector3 velocity{a->velocity().x, 0.0f, a->velocity().z};
    if (velocity.magnitude() >= kLeadingSpeed) {
        heading_ = velocity.normalized();
    } else if (state() == SquadState::Idle && !members_.empty()) {
        // Standing, he looks the way the squad faces.
        faceTowards(transform().position() + heading_, Time::deltaTime());
    }
}

void SquadCaptain::dropFallen() {
    // Also drops entries a scene file or the script driver wrote: missing, dead, or the captain itself.
    std::vector<Ref<SquadSoldier>> kept;
    kept.reserve(members_.size());
    for (const Ref<SquadSoldier>& m : members_) {
        SquadSoldier* s = m.get();
        if (!s || s == this || s->isDead() || std::find(kept.begin(), kept.end(), s) != kept.end()) continue;
        kept.emplace_back(s);
    }
    members_ = std::move(kept);
}

void SquadCaptain::shareSightings() {
    // The freshest news of the target anyone in the squad is fighting.
    SquadSoldier* source = isEngaged() ? this : nullptr;
    for (const Ref<SquadSoldier>& m : members_) {
        if (m->isEngaged() && (!source || m->timeSinceSeen() < source->timeSinceSeen())) source = m.get();
    }
    TargetMarker* marker = source ? source->target() : nullptr;
    if (!marker) return;
    const Vector3 where = source->knownTargetPosition();
    const float age = source->timeSinceSeen();
    reportSighting(*marker, where, age);
    for (const Ref<SquadSoldier>& m : members_) m->reportSighting(*marker, where, age);
}

PD_COMPONENT(SquadCaptain)

}  // namespace pd
