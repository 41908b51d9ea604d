/*
 * Shows hit and kill markers by comparing the weapon list's running counts with the ones seen last
 * frame. Each lateUpdate first ages both timers, then restarts one if a count has changed, and
 * last lets show turn the time left into visibility and alpha. findPlayer supplies the counts and
 * resets the remembered ones when the player changes.
 */
#include "platform/kit/hit_marker.h"

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/weapon_list.h"
#include "platform/ui/image.h"

namespace pd {

void HitMarker::describe(TypeBuilder<HitMarker>& t) {
    t.field("hitImage", &HitMarker::hitImage)
        .field("killImage", &HitMarker::killImage)
        .field("hitTime", &HitMarker::hitTime)
        .field("killTime", &HitMarker::killTime);
}
PD_COMPONENT(HitMarker)

bool HitMarker::showingHit() const {
    const Image* i = hitImage.get();
    return i && i->gameObject().activeSelf();
}

bool HitMarker::showingKill() const {
    const Image* i = killImage.get();
    return i && i->gameObject().activeSelf();
}

void HitMarker::start() {
    if (Image* i = hitImage.get()) {
        // Read before show overwrites the alpha, since every later fade is scaled from this value.
        hitAlpha_ = i->color.a;
        i->gameObject().setActive(false);
    }
    if (Image* i = killImage.get()) {
        killAlpha_ = i->color.a;
        i->gameObject().setActive(false);
    }
}

FpsPlayer* HitMarker::findPlayer() {
    FpsPlayer* p = player_.get();
    if (p && p->gameObject().activeInHierarchy()) return p;
    p = World::current().findObjectOfType<FpsPlayer>();
    if (p != player_.get()) {
        // Counts start over with a new player's weapons.
        const WeaponList* w = p ? p->weaponList.get() : nullptr;
        // Starting from the new list's present counts keeps its earlier hits from raising a
        // marker.
        seenHits_ = w ? w->hitCount() : 0;
        seenKills_ = w ? w->killCount() : 0;
    }
    player_ = p;
    return p;
}

void HitMarker::show(const Ref<Image>& image, float left, float total, float alpha) {
    Image* i = image.get();
    if (!i) return;
    const bool shown = left > 0.0f;
    if (i->gameObject().activeSelf() != shown) i->gameObject().setActive(shown);
    // With 0.1 s left of 0.25 and a scene alpha of 0.8, this gives 0.32. The lower bound on total
    // avoids dividing by zero.
    if (shown) i->color.a = alpha * Mathf::Clamp01(left / Mathf::Max(total, 1e-3f));
}

void HitMarker::lateUpdate() {
    const float dt = Time::unscaledDeltaTime();
    hitLeft_ = Mathf::Max(0.0f, hitLeft_ - dt);
    killLeft_ = Mathf::Max(0.0f, killLeft_ - dt);
    if (const FpsPlayer* p = findPlayer())
        if (const WeaponList* w = p->weaponList.get()) {
            // A kill is tested first and cancels a running hit marker, so the blow that kills does
            // not show both.
            if (w->killCount() != seenKills_) {
                killLeft_ = killTime;
                hitLeft_ = 0.0f;
            } else if (w->hitCount() != seenHits_) {
                hitLeft_ = hitTime;
            }
            // Both counts are taken over even after a kill; otherwise the hit counted with it
            // would show as a new one next frame.
            seenKills_ = w->killCount();
            seenHits_ = w->hitCount();
        }
    show(hitImage, hitLeft_, hitTime, hitAlpha_);
    show(killImage, killLeft_, killTime, killAlpha_);
}

}  // namespace pd
