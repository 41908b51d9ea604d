/*
 * Moves the drawn weapon in view for recoil, stabs, throws, reloads, drawing, sway, walking and
 * zoom. lateUpdate() reads WeaponList without changing it and notices an attack when attackCount()
 * differs from the count last seen. The effects add up in one offset and one set of angles,
 * applied to the slot's rest pose, so no drift builds up from frame to frame. When the drawn slot
 * changes, the old one is put back to rest before the new one is taken up.
 */
#include "platform/kit/weapon_viewmodel.h"

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/kit/fps_movement.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/player_input.h"
#include "platform/kit/weapon_list.h"
#include "platform/kit/weapon_slot.h"
#include "platform/look/camera.h"
#include "platform/look/mesh_renderer.h"

namespace pd {
namespace {

// 0 below `from`, 1 above `to`, smooth in between.
float ease(float from, float to, float x) {
    // from and to must differ. ease(0.2, 0.4, 0.25) has t = 0.25 and gives 0.0625 * 2.5, about
    // 0.16.
    const float t = Mathf::Clamp01((x - from) / (to - from));
    return t * t * (3.0f - 2.0f * t);
}

// Cap on piled-up recoil, counted in shots, so rapid fire cannot push the gun ever further back.
constexpr float kRecoilMost = 1.6f;
constexpr float kStabTime = 0.3f;
constexpr float kThrowTime = 0.15f;
constexpr float kNextGrenadeTime = 0.45f;
constexpr float kMagazineDrop = 0.35f;
constexpr float kSwayMost = 0.03f;
constexpr float kZoomSpeed = 5.0f;
// Through a scope the weapon is out of sight once the zoom is this far in.
constexpr float kScopedAt = 0.6f;
// Bob cycles per metre walked.
constexpr float kBobPerMetre = 1.6f;

}  // namespace

void WeaponViewmodel::describe(TypeBuilder<WeaponViewmodel>& t) {
    t.field("weapons", &WeaponViewmodel::weapons)
        .field("viewLayer", &WeaponViewmodel::viewLayer)
        .field("weaponCamera", &WeaponViewmodel::weaponCamera)
        .field("scopeOverlay", &WeaponViewmodel::scopeOverlay)
        .field("recoilBack", &WeaponViewmodel::recoilBack)
        .field("recoilPitch", &WeaponViewmodel::recoilPitch)
        .field("recoilRecovery", &WeaponViewmodel::recoilRecovery)
        .field("reloadDrop", &WeaponViewmodel::reloadDrop)
        .field("drawDrop", &WeaponViewmodel::drawDrop)
        .field("sway", &WeaponViewmodel::sway)
        .field("swayFollow", &WeaponViewmodel::swayFollow)
        .field("bob", &WeaponViewmodel::bob);
}
PD_COMPONENT(WeaponViewmodel)

void WeaponViewmodel::start() {
    if (!weapons) weapons = getComponent<WeaponList>();
    // A viewLayer outside 0..31 leaves both layers and shadow casting as they were.
    if (viewLayer >= 0 && viewLayer < 32) putOnViewLayer(transform());
    if (GameObject* scope = scopeOverlay.get()) scope->setActive(false);
}

void WeaponViewmodel::putOnViewLayer(Transform& t) {
    t.gameObject().setLayer(viewLayer);
    // A gun held up to the eye would throw its shadow over the whole view.
    if (auto* r = t.gameObject().getComponent<MeshRenderer>()) r->castShadows = false;
    for (Transform* child : t.children()) putOnViewLayer(*child);
}

// The pose at first sight becomes the rest pose, so this must be called before the object is
// moved. The pointer leads into rests_, and a later call may add an entry and invalidate it, so do
// not hold it across calls.
WeaponViewmodel::Rest* WeaponViewmodel::restOf(GameObject& object) {
    for (Rest& r : rests_)
        if (r.object.get() == &object) return &r;
    rests_.push_back({&object, object.transform().localPosition(), object.transform().localRotation()});
    return &rests_.back();
}

void WeaponViewmodel::restore(Rest& r) {
    if (GameObject* g = r.object.get()) {
        g->transform().setLocalPosition(r.position);
        g->transform().setLocalRotation(r.rotation);
    }
    // magazine_ belongs to the weapon being put away, so it has to go back before findMagazine()
    // looks for the next one.
    if (GameObject* m = magazine_.get()) m->transform().setLocalPosition(magazineRest_);
    magazine_ = nullptr;
}

void WeaponViewmodel::findMagazine(GameObject& slot) {
    magazine_ = nullptr;
    for (Transform* model : slot.transform().children())
        if (Transform* m = model->find("Magazine")) {
            magazine_ = &m->gameObject();
            magazineRest_ = m->localPosition();
            return;
        }
}

void WeaponViewmodel::lateUpdate() {
    WeaponList* w = weapons.get();
    if (!w) return;
    const FpsPlayer* p = w->player.get();
    if (p && p->paused) return;
    const float dt = Time::deltaTime();
    WeaponSlot* s = w->current();
    GameObject* slot = s ? &s->gameObject() : nullptr;

    if (posed_.get() != slot) {
        if (GameObject* old = posed_.get())
            if (Rest* r = restOf(*old)) restore(*r);
        posed_ = slot;
        // Earlier attacks are marked as seen, and 1000 s since the last one lies past every
        // motion's window, so a newly drawn weapon does not play another's stab or throw.
        seenAttacks_ = w->attackCount();
        sinceAttack_ = 1e3f;
        recoil_ = 0.0f;
        if (slot) findMagazine(*slot);
    }

    const bool zoomed = w->zoomed();
    // At 5 per second a full zoom takes 0.2 s and kScopedAt is reached after 0.12 s. This comes
    // before the return for an empty slot, so the overlay also closes with nothing drawn.
    zoom_ = Mathf::MoveTowards(zoom_, zoomed ? 1.0f : 0.0f, kZoomSpeed * dt);
    const bool scoped = zoom_ >= kScopedAt;
    if (Camera* c = weaponCamera.get(); c && c->enabled() == scoped) c->setEnabled(!scoped);
    if (GameObject* scope = scopeOverlay.get(); scope && scope->activeSelf() != scoped) scope->setActive(scoped);
    if (!slot) return;
    Rest& rest = *restOf(*slot);

    if (w->attackCount() != seenAttacks_) {
        seenAttacks_ = w->attackCount();
        sinceAttack_ = 0.0f;
        if (s->isGun() && !w->lastAttackWasMelee()) {
            recoil_ = Mathf::Min(recoil_ + 1.0f, kRecoilMost);
            kick_ = Mathf::Max(s->kick, 0.0f);
        }
    } else {
        sinceAttack_ += dt;
    }
    recoil_ *= Mathf::Exp(-recoilRecovery * dt);

    Vector3 o{};  // metres, in the camera's axes
    Vector3 a{};  // degrees: x pitches the muzzle down, y turns it right, z rolls it
    // Recoil: straight back, a little up, the muzzle climbing.
    const float r = recoil_ * kick_;
    o.z -= recoilBack * r;
    o.y += 0.2f * recoilBack * r;
    a.x -= recoilPitch * r;

    if (w->lastAttackWasMelee() && sinceAttack_ < kStabTime) {
        const float thrust = Mathf::Sin(Mathf::PI * sinceAttack_ / kStabTime);
        if (s->kind == WeaponKind::Melee) {
            o.z += 0.2f * thrust;
            o.x -= 0.05f * thrust;
            a.y -= 12.0f * thrust;
        } else {
            // A quick stab with a gun out: the gun jerks aside for the knife.
            o.x += 0.06f * thrust;
            o.y -= 0.05f * thrust;
            a.z -= 20.0f * thrust;
        }
    }
    if (s->kind == WeaponKind::Grenade && sinceAttack_ < kThrowTime + kNextGrenadeTime) {
        if (sinceAttack_ < kThrowTime) {
            const float t = sinceAttack_ / kThrowTime;
            o.z += 0.25f * t;
            o.y += 0.08f * t;
            a.x -= 30.0f * t;
        } else {
            // The next grenade comes up from below.
            const float left = 1.0f - (sinceAttack_ - kThrowTime) / kNextGrenadeTime;
            // left runs from 1 to 0 and is squared, so the rise slows toward the end: halfway,
            // after 0.225 s, a quarter of drawDrop remains.
            o.y -= drawDrop * left * left;
        }
    }

    const float reload = w->reloading() ? w->reloadProgress() : 0.0f;
    if (w->reloading()) {
        // The gun goes down over the first fifth of the reload and up over the last. seat is a
        // brief bump, 0 at 0.60 and 0.70 and 1 at 0.65, just when the magazine below is back in;
        // in a 2 s reload that is at 1.3 s.
        const float down = ease(0.0f, 0.2f, reload) * (1.0f - ease(0.8f, 1.0f, reload));
        const float seat = Mathf::Max(0.0f, 1.0f - Mathf::Abs(reload - 0.65f) / 0.05f);
        o.y += -reloadDrop * down + 0.015f * seat;
        a.z += 30.0f * down;
        a.x -= 8.0f * down;
    }
    if (GameObject* m = magazine_.get()) {
        const float out = w->reloading() ? ease(0.2f, 0.4f, reload) * (1.0f - ease(0.5f, 0.65f, reload)) : 0.0f;
        m->transform().setLocalPosition(magazineRest_ + Vector3(0.0f, -kMagazineDrop * out, 0.0f));
    }

    const float drawing = w->switchRemaining();
    o.y -= drawDrop * drawing * drawing;
    a.x += 25.0f * drawing * drawing;

    // Sway: the weapon trails the look a little and catches up.
    Vector2 look{};
    if (p) look = {p->controls().lookX, p->controls().lookY};
    const Vector2 target{Mathf::Clamp(-look.x * sway, -kSwayMost, kSwayMost),
                         Mathf::Clamp(-look.y * sway, -kSwayMost, kSwayMost)};
    // The factor is held to 1 so a long frame cannot overshoot the target.
    swayNow_ = Vector2::Lerp(swayNow_, target, Mathf::Min(1.0f, dt * swayFollow));
    o.x += swayNow_.x;
    o.y += swayNow_.y;
    a.y += swayNow_.x * 150.0f;

    if (const FpsMovement* m = p ? p->movement.get() : nullptr) {
        Vector3 v = m->velocity();
        v.y = 0.0f;
        const float speed = m->grounded() ? v.magnitude() : 0.0f;
        // The phase follows distance, so the bob halts with the player. The dip uses the absolute
        // sine and repeats every 1 / 1.6 = 0.625 m, while a full sideways swing takes two dips.
        // Above walking speed the bob gets faster but not larger.
        bobPhase_ += dt * speed * kBobPerMetre * Mathf::PI;
        const float amount = bob * Mathf::Clamp01(speed / Mathf::Max(m->walkSpeed, 0.1f));
        o.x += Mathf::Cos(bobPhase_) * amount;
        o.y -= Mathf::Abs(Mathf::Sin(bobPhase_)) * amount;
    }

    // Up to the eye for a scope.
    o.x -= rest.position.x * zoom_;
    o.y += 0.03f * zoom_;

    offset_ = o;
    tilt_ = a;
    slot->transform().setLocalPosition(rest.position + o);
    slot->transform().setLocalRotation(rest.rotation * Quaternion::Euler(a.x, a.y, a.z));
}

}  // namespace pd
