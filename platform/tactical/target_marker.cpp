/*
 * Keeps the shared list of enabled player markers and settles which character body enemies aim at
 * and who takes a hit. Enabling adds a marker to the list, and disabling or destroying removes it.
 * The body is picked at start and again on each later enable; position, ownership and damage
 * queries then go through aimedBody, which falls back to the marker's own object.
 */
#include "platform/tactical/target_marker.h"

#include <algorithm>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/physics/collider.h"
#include "platform/prefs/player_prefs.h"
#include "platform/tactical/player_damage_receiver.h"

namespace pd {

namespace {
std::vector<TargetMarker*>& registry() {
    static std::vector<TargetMarker*> markers;
    return markers;
}
}  // namespace

void TargetMarker::describe(TypeBuilder<TargetMarker>& t) {
    t.field("bodies", &TargetMarker::bodies).field("aimOffset", &TargetMarker::aimOffset);
}

TargetMarker::~TargetMarker() { unregister(); }

// This is the live list, so enabling or disabling a marker while looping over it invalidates the
// loop's iterators.
const std::vector<TargetMarker*>& TargetMarker::active() { return registry(); }

void TargetMarker::unregister() {
    auto& markers = registry();
    markers.erase(std::remove(markers.begin(), markers.end(), this), markers.end());
}

void TargetMarker::onEnable() {
    auto& markers = registry();
    // The search prevents duplicate entries; a marker enabled again joins at the end.
    if (std::find(markers.begin(), markers.end(), this) == markers.end()) markers.push_back(this);
    if (startRan_) chooseBody();
}

void TargetMarker::start() {
    startRan_ = true;
    chooseBody();
}

void TargetMarker::onDisable() { unregister(); }

void TargetMarker::chooseBody() {
    // Clearing first means every early return leaves the fallback in force. With three bodies,
    // index 2 picks the last, while 3 or -1 logs the error.
    chosen_ = nullptr;
    if (bodies.empty()) return;
    const int index = PlayerPrefs::GetInt("characterPrefs", 0);
    GameObject* body = index >= 0 && static_cast<std::size_t>(index) < bodies.size()
                           ? bodies[static_cast<std::size_t>(index)].get()
                           : nullptr;
    if (!body) {
        Log::error("TargetMarker on '" + gameObject().path() + "': characterPrefs " + std::to_string(index) +
                   " names no body (of " + std::to_string(bodies.size()) + "); enemies aim at the player object");
        return;
    }
    chosen_ = body;
}

GameObject& TargetMarker::aimedBody() const {
    GameObject* body = chosen_.get();
    return body ? *body : gameObject();
}

Vector3 TargetMarker::bodyPosition() const { return aimedBody().transform().position(); }

bool TargetMarker::owns(const Collider& collider) const {
    const Transform& t = collider.transform();
    return t.isChildOf(transform()) || t.isChildOf(aimedBody().transform());
}

PlayerDamageReceiver* TargetMarker::receiverFor(const Collider& collider) const {
    if (auto* r = collider.gameObject().getComponentInParent<PlayerDamageReceiver>()) return r;
    // Covers a chosen body that sits outside the hierarchy holding the receiver.
    return owns(collider) ? gameObject().getComponentInParent<PlayerDamageReceiver>() : nullptr;
}

PD_COMPONENT(TargetMarker)

}  // namespace pd
