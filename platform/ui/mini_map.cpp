/*
 * Shows nearby enemies as blips on a map that turns with its centre object. A fixed pool of blip
 * images is made at start, and scan periodically rebuilds the list of tracked agents on the enemy
 * layer. Each lateUpdate rescans if due, then places blips from the current positions of tracked
 * agents, filling the pool from the front and hiding the rest. The pool must exist before the
 * first scan, which compares its size with the number of enemies.
 */
#include "platform/ui/mini_map.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/look/camera.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"

namespace pd {

void MiniMap::describe(TypeBuilder<MiniMap>& t) {
    t.field("range", &MiniMap::range)
        .field("enemyLayer", &MiniMap::enemyLayer)
        .field("maxBlips", &MiniMap::maxBlips)
        .field("blipSize", &MiniMap::blipSize)
        .field("blipColor", &MiniMap::blipColor)
        .field("blipSprite", &MiniMap::blipSprite)
        .field("scanInterval", &MiniMap::scanInterval)
        .field("centre", &MiniMap::centre);
}
PD_COMPONENT(MiniMap)

void MiniMap::start() {
    makeBlips();
    scan();
}

void MiniMap::makeBlips() {
    // A negative maxBlips gives an empty pool, and so no blips.
    const int n = std::max(maxBlips, 0);
    blips_.reserve(static_cast<std::size_t>(n));
    blipRects_.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        GameObject* g = GameObject::create("Blip" + std::to_string(i), &transform());
        g->setLayer(gameObject().layer());
        auto* rt = g->addComponent<RectTransform>();
        rt->sizeDelta = {blipSize, blipSize};
        auto* image = g->addComponent<Image>();
        image->color = blipColor;
        image->sprite = blipSprite;
        // Otherwise a blip would block the pointer for whatever lies under it.
        image->raycastTarget = false;
        g->setActive(false);
        blips_.emplace_back(g);
        blipRects_.emplace_back(rt);
    }
}

namespace {
// The first enabled collider on an active object, searching the object and
// then its children depth first.
Collider* firstLiveCollider(const GameObject& g) {
    // An inactive object ends the search for its whole subtree.
    if (!g.activeInHierarchy()) return nullptr;
    for (const auto& c : g.components())
        if (auto* collider = detail::componentCast<Collider>(c.get()); collider && collider->isActiveAndEnabled()) return collider;
    for (const Transform* child : g.transform().children())
        if (Collider* found = firstLiveCollider(child->gameObject())) return found;
    return nullptr;
}
}  // namespace

void MiniMap::scan() {
    // Unscaled time keeps scans coming while the game is paused or slowed; a zero or negative
    // interval scans on every lateUpdate.
    nextScan_ = Time::unscaledTime() + std::max(scanInterval, 0.0f);
    tracked_.clear();
    World& world = World::current();
    for (Component* c : world.componentsOfType<NavMeshAgent>()) {
        auto* agent = static_cast<NavMeshAgent*>(c);
        if (!agent->isActiveAndEnabled() || agent->gameObject().layer() != enemyLayer) continue;
        // An agent without a live collider is left out until a later scan finds one.
        if (Collider* collider = firstLiveCollider(agent->gameObject()))
            tracked_.push_back({Ref<NavMeshAgent>(agent), Ref<Collider>(collider)});
    }
    // With more enemies than blips, the ones shown are the first in scene
    // order, so which get a blip does not depend on when each was made.
    if (tracked_.size() > blips_.size()) {
        std::sort(tracked_.begin(), tracked_.end(), [&world](const Tracked& a, const Tracked& b) {
            return world.precedesInSceneOrder(a.agent->gameObject(), b.agent->gameObject());
        });
    }
}

const Transform* MiniMap::centreTransform() const {
    if (const GameObject* g = centre.get()) return &g->transform();
    const Camera* cam = Camera::main();
    return cam ? &cam->transform() : nullptr;
}

// The farthest a blip's centre may move, in canvas units, with the whole blip still inside the
// shorter side. A 200 pixel side at scale 2 is 100 units; with a blipSize of 8 the reach is 50 - 4
// = 46.
float MiniMap::reach() const {
    const auto* rt = getComponent<RectTransform>();
    if (!rt) return 0.0f;
    const Canvas* canvas = gameObject().getComponentInParent<Canvas>();
    const float scale = canvas ? canvas->rootCanvas().scaleFactor() : 1.0f;
    const Rect r = rt->screenRect();
    const float side = std::min(r.width, r.height) / (scale > 0.0f ? scale : 1.0f);
    return std::max(side * 0.5f - blipSize * 0.5f, 0.0f);
}

// Slots before index are left as they are, so passing 0 hides the whole pool.
void MiniMap::hideFrom(int index) {
    for (std::size_t i = static_cast<std::size_t>(index); i < blips_.size(); ++i)
        if (GameObject* g = blips_[i].get(); g && g->activeSelf()) g->setActive(false);
}

void MiniMap::lateUpdate() {
    if (Time::unscaledTime() >= nextScan_) scan();
    shown_ = 0;
    const Transform* c = centreTransform();
    // Leaving here also keeps a zero range out of the division below.
    if (!c || range <= 0.0f) {
        hideFrom(0);
        return;
    }
    const Vector3 here = c->position();
    const float yaw = c->eulerAngles().y * Mathf::Deg2Rad;
    const float cosYaw = std::cos(yaw);
    const float sinYaw = std::sin(yaw);
    // Canvas units per world unit: with reach 46 and range 50, an enemy 25 ahead lands 23 units
    // up.
    const float scale = reach() / range;
    const int capacity = static_cast<int>(blips_.size());
    for (const Tracked& t : tracked_) {
        if (shown_ >= capacity) break;
        const NavMeshAgent* agent = t.agent.get();
        const Collider* collider = t.collider.get();
        // Checked every frame because an agent or collider may be destroyed or switched off
        // between scans.
        if (!agent || !agent->isActiveAndEnabled() || !collider || !collider->isActiveAndEnabled()) continue;
        const Vector3 p = agent->transform().position();
        const float dx = p.x - here.x;
        const float dz = p.z - here.z;
        // Compares squares to avoid a root; height is ignored, so enemies on other floors count
        // too.
        if (dx * dx + dz * dz > range * range) continue;
        // Into the player's frame: x to the right, y ahead.
        const float right = dx * cosYaw - dz * sinYaw;
        // At yaw 90 the centre faces +x, so an enemy at dx 10, dz 0 gives right 0 and ahead 10.
        const float ahead = dx * sinYaw + dz * cosYaw;
        GameObject* blip = blips_[static_cast<std::size_t>(shown_)].get();
        RectTransform* rt = blipRects_[static_cast<std::size_t>(shown_)].get();
        if (!blip || !rt) continue;
        rt->anchoredPosition = {right * scale, ahead * scale};
        if (!blip->activeSelf()) blip->setActive(true);
        // Advances only for a placed blip, so skipped enemies leave no gaps and hideFrom starts
        // right after the last one used.
        ++shown_;
    }
    hideFrom(shown_);
}

}  // namespace pd
