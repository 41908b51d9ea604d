/*
 * Runs the player's drawn weapon frame by frame. update() counts down the switch, cooldown, flash
 * and reload timers, applies selection, zoom and reload input, then passes a trigger pull to
 * fire(), which picks shoot(), stab() or throwGrenade() by the slot's kind. Strikes report through
 * note() into attackResult_, which becomes at most one hit and one kill per attack. Switching goes
 * through show(), which keeps the drawn index, the active slot object, the flash, the reload and
 * the zoom in step. start() has to run first, since it fills the slots, finds the camera and picks
 * the first weapon.
 */
#include "platform/kit/weapon_list.h"

#include <string>

#include "platform/audio/audio_library.h"
#include "platform/audio/audio_source.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/kit/camera_control.h"
#include "platform/kit/fps_mouse_look.h"
#include "platform/kit/fps_movement.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/kit_combat.h"
#include "platform/kit/kit_grenade.h"
#include "platform/kit/player_input.h"
#include "platform/kit/weapon_effects.h"
#include "platform/kit/weapon_slot.h"
#include "platform/look/camera.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

namespace pd {
namespace {

// Bounds the rays per shot: a slot set to 500 pellets casts 32, and one left at 0 still casts 1.
constexpr int kMaxPellets = 32;
constexpr float kFlashSeconds = 0.05f;
constexpr float kStabRadius = 0.2f;
// Water slows a round down within a few metres.
constexpr float kUnderwaterTracer = 4.0f;

// Select keys 1..9 draw slots 1..9; key 0 draws slot 10.
constexpr bool PlayerInputFields::*kSelectKeys[] = {
    &PlayerInputFields::selectWeap1Press, &PlayerInputFields::selectWeap2Press, &PlayerInputFields::selectWeap3Press,
    &PlayerInputFields::selectWeap4Press, &PlayerInputFields::selectWeap5Press, &PlayerInputFields::selectWeap6Press,
    &PlayerInputFields::selectWeap7Press, &PlayerInputFields::selectWeap8Press, &PlayerInputFields::selectWeap9Press,
    &PlayerInputFields::selectWeap0Press};

}  // namespace

void WeaponList::describe(TypeBuilder<WeaponList>& t) {
    t.field("slots", &WeaponList::slots)
        .field("firstWeapon", &WeaponList::firstWeapon)
        .field("switchTime", &WeaponList::switchTime)
        .field("enemyHitAmount", &WeaponList::enemyHitAmount)
        .field("zoomSpeed", &WeaponList::zoomSpeed)
        .field("player", &WeaponList::player)
        .op("SelectWeapon", &WeaponList::drawSlot)
        .op("SelectNext", &WeaponList::selectNext)
        .op("SelectPrevious", &WeaponList::selectPrevious)
        .op("Reload", &WeaponList::reload);
}
PD_COMPONENT(WeaponList)

void WeaponList::collectSlots() {
    // Slots assigned beforehand win, and the children are then not looked at. Otherwise child
    // order decides the indices, and a child without a WeaponSlot takes no index.
    if (!slots.empty()) return;
    for (Transform* child : transform().children())
        if (auto* s = child->gameObject().getComponent<WeaponSlot>()) slots.emplace_back(s);
}

WeaponSlot* WeaponList::slot(int index) const {
    if (index < 0 || index >= slotCount()) {
        Log::error("WeaponList: " + gameObject().path() + ": slot " + std::to_string(index) + " is not in 0.." +
                   std::to_string(slotCount() - 1));
        return nullptr;
    }
    return slots[static_cast<std::size_t>(index)].get();
}

WeaponSlot* WeaponList::current() const {
    return current_ >= 0 && current_ < slotCount() ? slots[static_cast<std::size_t>(current_)].get() : nullptr;
}

bool WeaponList::owns(int index) const {
    if (index < 0 || index >= slotCount()) return false;
    const WeaponSlot* s = slots[static_cast<std::size_t>(index)].get();
    return s && s->haveWeapon;
}

int WeaponList::firstOwnedFrom(int index) const {
    for (int i = Mathf::Max(index, 0); i < slotCount(); ++i)
        if (owns(i)) return i;
    return -1;
}

int WeaponList::stepOwned(int from, int direction) const {
    const int n = slotCount();
    if (n == 0) return -1;
    // Empty hands are left out of the cycle.
    for (int i = 1; i <= n; ++i) {
        // The added n keeps the index from going negative when stepping back. With 5 slots, from 1
        // and direction -1, i = 1 gives 0, which is skipped, and i = 2 gives (-1 + 5) % 5 = 4. At
        // i = n the search is back at its start, so a sole weapon finds itself.
        const int index = ((from + direction * i) % n + n) % n;
        if (index != 0 && owns(index)) return index;
    }
    return -1;
}

void WeaponList::start() {
    collectSlots();
    if (!player) player = gameObject().getComponentInParent<FpsPlayer>();
    if (FpsPlayer* p = player.get()) camera_ = p->camera.get();
    if (!camera_) camera_ = gameObject().getComponentInParent<Camera>();
    // The unzoomed field of view is read once here, and handleZoom() returns to it and divides by
    // it. Without a camera it stays at -1 and handleZoom() leaves the view alone.
    if (Camera* c = camera_.get()) baseFov_ = c->fieldOfView;

    int first = firstWeapon;
    if (first < 0 || first >= slotCount()) {
        Log::error("WeaponList: " + gameObject().path() + ": firstWeapon " + std::to_string(first) +
                   " is not a slot (0.." + std::to_string(slotCount() - 1) + "); drawing the first weapon owned");
        first = -1;
    } else if (!owns(first)) {
        first = -1;
    }
    // On this fallback path empty hands come last. If slot 0 is not owned either, current_ stays
    // -1 and the loop below switches every slot object off.
    if (first < 0) first = firstOwnedFrom(1);
    if (first < 0 && owns(0)) first = 0;
    current_ = first;
    for (int i = 0; i < slotCount(); ++i)
        if (WeaponSlot* s = slots[static_cast<std::size_t>(i)].get()) s->gameObject().setActive(i == current_);
}

// Changes of weapon after start() come through here. The old slot is hidden while current_ still
// points at it, so the index must not be set earlier. Clearing reloadLeft_ abandons a reload
// without moving any rounds, since those move in finishReload(). cooldown_ is kept, so the wait
// after the last attack also holds back the new weapon.
void WeaponList::show(int index) {
    if (WeaponSlot* old = current()) old->gameObject().setActive(false);
    if (GameObject* f = flashShown_.get()) f->setActive(false);
    flashShown_ = nullptr;
    current_ = index;
    if (WeaponSlot* now = current()) now->gameObject().setActive(true);
    switchLeft_ = switchTime;
    reloadLeft_ = 0.0f;
    zoomed_ = false;
}

bool WeaponList::selectWeapon(int index) {
    if (index < 0 || index >= slotCount()) {
        Log::error("WeaponList: " + gameObject().path() + ": cannot draw slot " + std::to_string(index) +
                   "; slots are 0.." + std::to_string(slotCount() - 1));
        return false;
    }
    if (!owns(index)) return false;
    // Drawing the weapon already in hand succeeds but skips show(), which would restart the switch
    // delay and cancel a reload.
    if (index != current_) show(index);
    return true;
}

void WeaponList::selectNext() {
    const int index = stepOwned(current_, 1);
    if (index >= 0) selectWeapon(index);
}

void WeaponList::selectPrevious() {
    // With nothing drawn, starting from 0 makes the first step back land on the last slot;
    // starting from -1 would pass over it.
    const int index = stepOwned(current_ < 0 ? 0 : current_, -1);
    if (index >= 0) selectWeapon(index);
}

void WeaponList::reload() {
    WeaponSlot* s = current();
    // update() calls this every frame while a gun's magazine is empty, so a request that cannot be
    // met has to end quietly, and a reload already running must not start over.
    if (!s || !s->canReload() || reloading() || switchLeft_ > 0.0f) return;
    zoomed_ = false;
    if (s->reloadTime > 0.0f) {
        reloadLeft_ = s->reloadTime;
    } else {
        finishReload();
    }
}

void WeaponList::finishReload() {
    reloadLeft_ = 0.0f;
    WeaponSlot* s = current();
    if (!s || !s->isGun()) return;
    // With a magazine of 30 holding 12 and 10 in reserve, room is 18 and take is 10, leaving 22
    // and 0. The inner clamps make an overfull magazine or a negative reserve move nothing.
    const int room = Mathf::Max(0, s->magazineSize - s->bulletsInMagazine);
    const int take = Mathf::Min(room, Mathf::Max(0, s->ammo));
    s->bulletsInMagazine += take;
    s->ammo -= take;
}

bool WeaponList::ready() const { return current() && switchLeft_ <= 0.0f && !reloading() && cooldown_ <= 0.0f; }

Transform* WeaponList::aimTransform() const {
    if (Camera* c = camera_.get()) return &c->transform();
    return &transform();
}

int WeaponList::shotMask() const {
    const FpsPlayer* p = player.get();
    return KitCombat::hitMask(p ? p->gameObject().layer() : gameObject().layer());
}

Vector3 WeaponList::muzzlePoint(const WeaponSlot& s) const {
    if (const GameObject* m = s.muzzle.get()) return m->transform().position();
    const Transform* aim = aimTransform();
    return aim->position() + aim->rotation() * Vector3(0.12f, -0.12f, 0.4f);
}

// The result is in degrees and the factors multiply, so a spread of 1 becomes 2 * 0.7 = 1.4 for a
// crouched player in the air. The running factor applies on the ground alone, and vertical speed
// is dropped before it is judged.
float WeaponList::spreadNow(const WeaponSlot& s) const {
    float spread = zoomed_ ? s.zoomSpread : s.spread;
    const FpsPlayer* p = player.get();
    if (const FpsMovement* m = p ? p->movement.get() : nullptr) {
        Vector3 v = m->velocity();
        v.y = 0.0f;
        if (!m->grounded()) {
            spread *= 2.0f;
        } else if (v.magnitude() > m->walkSpeed + 0.5f) {
            spread *= 1.5f;
        }
        if (m->crouching()) spread *= 0.7f;
    }
    return Mathf::Max(spread, 0.0f);
}

float WeaponList::reloadProgress() const {
    const WeaponSlot* s = current();
    if (!reloading() || !s || !(s->reloadTime > 0.0f)) return 0.0f;
    return Mathf::Clamp01(1.0f - reloadLeft_ / s->reloadTime);
}

void WeaponList::countAttack(bool melee) {
    ++attacks_;
    lastMelee_ = melee;
}

void WeaponList::countHit(HitResult result) {
    if (result == HitResult::None) return;
    ++hits_;
    if (result == HitResult::Kill) ++kills_;
}

// cooldown_ is not tested here because update() does that before calling. attackResult_ is cleared
// first so that an earlier attack's result cannot be counted again.
bool WeaponList::fire() {
    WeaponSlot* s = current();
    if (!s || switchLeft_ > 0.0f || reloading()) return false;
    bool done = false;
    attackResult_ = HitResult::None;
    switch (s->kind) {
        case WeaponKind::Gun: done = shoot(*s); break;
        case WeaponKind::Melee: done = stab(*s); break;
        case WeaponKind::Grenade: done = throwGrenade(*s); break;
        case WeaponKind::Empty: break;
    }
    if (done) {
        // s still points at the slot that attacked, even when throwing the last grenade has
        // already moved current_ to another weapon. A shot with three pellets in an enemy, one of
        // them killing, adds one to hits_ and one to kills_.
        countAttack(s->kind == WeaponKind::Melee);
        countHit(attackResult_);
    }
    // Added rather than assigned, so the negative carry left by update() shortens the next wait: a
    // fireRate of 10 adds 0.1 s to, say, -0.02 and leaves 0.08.
    if (done && s->fireRate > 0.0f) cooldown_ += 1.0f / s->fireRate;
    return done;
}

bool WeaponList::shoot(WeaponSlot& s) {
    if (s.bulletsInMagazine <= 0) return false;
    --s.bulletsInMagazine;
    const Transform* aim = aimTransform();
    const Vector3 origin = aim->position();
    const Quaternion rotation = aim->rotation();
    const Vector3 muzzle = muzzlePoint(s);
    const float spread = spreadNow(s);
    const int pellets = Mathf::Clamp(s.pellets, 1, kMaxPellets);
    for (int i = 0; i < pellets; ++i) shootPellet(s, origin, rotation, muzzle, spread);
    playSound(s);
    flashMuzzle(s);
    if (Camera* c = camera_.get())
        if (auto* control = c->getComponent<CameraControl>()) control->kick(s.kick);
    return true;
}

void WeaponList::shootPellet(WeaponSlot& s, Vector3 origin, Quaternion aim, Vector3 muzzle, float spread) {
    // A random point in a circle of radius spread, read as degrees of pitch and yaw. It is applied
    // before the aim rotation, in the aim's own axes, so the pattern keeps its shape wherever the
    // player looks. With a spread of 2, the point (0.5, 0) turns the ray 1 degree sideways.
    const Vector2 off = Random::insideUnitCircle() * spread;
    const Vector3 direction = aim * (Quaternion::Euler(-off.y, off.x, 0.0f) * Vector3::forward());
    const float range = Mathf::Max(s.range, 0.0f);
    FpsPlayer* p = player.get();
    WeaponEffects* effects = p ? p->weaponEffects.get() : nullptr;
    RaycastHit hit;
    Vector3 end = origin + direction * range;
    if (range > 0.0f &&
        Physics::raycast(origin, direction, hit, range, shotMask(), QueryTriggerInteraction::Ignore)) {
        end = hit.point;
        GameObject& struck = hit.collider->gameObject();
        const bool enemy = struck.layer() == KitCombat::EnemyLayer;
        if (enemy) {
            note(KitCombat::strikeEnemy(struck, enemyHitAmount, s.damage, p ? &p->transform() : &transform()));
        } else if (Rigidbody* body = hit.rigidbody; body && !body->isKinematic()) {
            body->addForceAtPosition(direction * s.impactForce, hit.point, ForceMode::Impulse);
        }
        if (effects) effects->impact(hit.point, hit.normal, enemy);
    }
    if (effects) {
        // The ray starts at the eye but the tracer at the muzzle, so its path is rebuilt to end at
        // the point struck, or at full range on a miss. The under-water distance never exceeds the
        // path: 2.5 stays 2.5, while 50 is cut to 4.
        const Vector3 path = end - muzzle;
        const float length = path.magnitude();
        effects->bulletTracer(path, muzzle, length, Mathf::Min(length, kUnderwaterTracer), true);
    }
}

// A stab that strikes nothing still plays its sound and returns true, so it counts as an attack.
// The sphere is swept when the ray misses, over the range less its radius: with a range of 2 it
// travels 1.8 and its front still ends at 2. s may be a knife that is not drawn, as in update()'s
// quick stab.
bool WeaponList::stab(WeaponSlot& s) {
    const Transform* aim = aimTransform();
    const Vector3 origin = aim->position();
    const Vector3 direction = aim->forward();
    const float range = Mathf::Max(s.range, 0.0f);
    const int mask = shotMask();
    RaycastHit hit;
    // The ray finds what is right in front; the sphere forgives a near miss.
    const bool struckSomething =
        Physics::raycast(origin, direction, hit, range, mask, QueryTriggerInteraction::Ignore) ||
        Physics::sphereCast(origin, kStabRadius, direction, hit, Mathf::Max(range - kStabRadius, 0.0f), mask,
                            QueryTriggerInteraction::Ignore);
    if (struckSomething) {
        FpsPlayer* p = player.get();
        GameObject& struck = hit.collider->gameObject();
        const bool enemy = struck.layer() == KitCombat::EnemyLayer;
        if (enemy) note(KitCombat::strikeEnemy(struck, enemyHitAmount, s.damage, p ? &p->transform() : &transform()));
        if (WeaponEffects* effects = p ? p->weaponEffects.get() : nullptr)
            effects->impact(hit.point, hit.normal, enemy);
    }
    playSound(s);
    return true;
}

bool WeaponList::throwGrenade(WeaponSlot& s) {
    if (s.ammo <= 0) return false;
    const Transform* aim = aimTransform();
    Vector3 ahead = aim->forward();
    Vector3 flatAhead{ahead.x, 0.0f, ahead.z};
    flatAhead = flatAhead.normalized();
    // Clear of the body's capsule however far down the player looks.
    const Vector3 at = aim->position() + flatAhead * 0.55f + ahead * 0.1f;
    FpsPlayer* p = player.get();
    Vector3 velocity = ahead * s.throwSpeed + Vector3::up() * 2.0f;
    if (const FpsMovement* m = p ? p->movement.get() : nullptr) velocity += m->velocity();
    // The grenade is paid for after it has spawned, so a failed spawn costs no ammunition, sound
    // or cooldown.
    if (!KitGrenade::spawn(s.grenadeTemplate, at, velocity, p ? &p->gameObject() : &gameObject())) return false;
    --s.ammo;
    playSound(s);
    if (s.ammo <= 0) {
        // Out of grenades: back to a weapon.
        int next = stepOwned(current_, -1);
        if (next < 0 && owns(0)) next = 0;
        if (next >= 0 && next != current_) show(next);
    }
    return true;
}

void WeaponList::playSound(WeaponSlot& s) {
    auto clip = s.soundClip();
    if (!clip) return;
    AudioSource* source = getComponent<AudioSource>();
    if (!source)
        if (FpsPlayer* p = player.get()) source = p->getComponent<AudioSource>();
    if (source) source->playOneShot(std::move(clip));
}

void WeaponList::flashMuzzle(WeaponSlot& s) {
    GameObject* f = s.muzzleFlash.get();
    if (!f) return;
    f->setActive(true);
    // The object itself is remembered, so show() can hide it when the weapon changes. Another shot
    // within kFlashSeconds restarts the time.
    flashShown_ = f;
    flashLeft_ = kFlashSeconds;
}

void WeaponList::handleSelection(const PlayerInputFields& in) {
    for (int k = 0; k < 10; ++k) {
        if (!(in.*kSelectKeys[k])) continue;
        // The bounds test keeps a key beyond the list from logging an error. The return lets one
        // request through per frame, even when that slot is not owned.
        if (k + 1 < slotCount()) selectWeapon(k + 1);
        return;
    }
    if (in.selectGrenPress) {
        for (int i = 0; i < slotCount(); ++i) {
            const WeaponSlot* s = slots[static_cast<std::size_t>(i)].get();
            if (s && s->haveWeapon && s->kind == WeaponKind::Grenade && s->ammo > 0) {
                selectWeapon(i);
                return;
            }
        }
        return;
    }
    if (in.holsterPress) {
        if (current_ != 0 && owns(0)) {
            // The index has to be saved before selectWeapon(0) overwrites current_. The way back
            // is checked with owns(), which is false for the initial -1 and for a weapon no longer
            // owned.
            holstered_ = current_;
            selectWeapon(0);
        } else if (current_ == 0 && owns(holstered_)) {
            selectWeapon(holstered_);
        }
        return;
    }
    if (in.selectNextPress || in.mouseWheel > 0.0f) {
        selectNext();
    } else if (in.selectPrevPress || in.mouseWheel < 0.0f) {
        selectPrevious();
    }
}

void WeaponList::handleZoom(const PlayerInputFields& in, float dt) {
    const WeaponSlot* s = current();
    zoomed_ = s && in.zoomHold && s->zoomFov > 0.0f && switchLeft_ <= 0.0f && !reloading();
    Camera* c = camera_.get();
    if (!c || baseFov_ <= 0.0f) return;
    const float target = zoomed_ ? s->zoomFov : baseFov_;
    if (c->fieldOfView != target) c->fieldOfView = Mathf::MoveTowards(c->fieldOfView, target, zoomSpeed * dt);
    FpsPlayer* p = player.get();
    // Sensitivity follows the actual field of view, not the target, so it changes smoothly. With a
    // base of 60, a zoomFov of 20 and a zoomSpeed of 300, it falls to a third over 40 / 300, about
    // 0.13 s.
    if (FpsMouseLook* look = p ? p->look.get() : nullptr) look->sensitivityScale = c->fieldOfView / baseFov_;
}

void WeaponList::update() {
    FpsPlayer* p = player.get();
    if (p && p->paused) return;
    const float dt = Time::deltaTime();
    static const PlayerInputFields none{};
    const PlayerInputFields& in = p ? p->controls() : none;

    // Timers run before input, so a switch, cooldown or reload that ends in this frame lets the
    // trigger work in the same frame.
    switchLeft_ = Mathf::Max(0.0f, switchLeft_ - dt);
    // One frame of carry keeps the fire rate exact without letting an idle
    // gun bank shots.
    cooldown_ = Mathf::Max(cooldown_ - dt, -dt);
    if (flashLeft_ > 0.0f) {
        flashLeft_ -= dt;
        if (flashLeft_ <= 0.0f) {
            if (GameObject* f = flashShown_.get()) f->setActive(false);
            flashShown_ = nullptr;
        }
    }
    if (reloadLeft_ > 0.0f) {
        reloadLeft_ -= dt;
        if (reloadLeft_ <= 0.0f) finishReload();
    }

    handleSelection(in);
    // Fetched after handleSelection(), which may have changed the drawn weapon.
    WeaponSlot* s = current();
    if (!s) return;
    handleZoom(in, dt);
    if (in.reloadPress) reload();
    // An empty magazine reloads by itself once the gun is out.
    if (s->isGun() && s->bulletsInMagazine <= 0) reload();

    if (in.meleePress && s->kind != WeaponKind::Melee && cooldown_ <= 0.0f && switchLeft_ <= 0.0f && !reloading()) {
        // A quick stab uses the knife slot's own range, damage and rate while current_ stays put,
        // so it is counted here and not in fire(). Its wait goes on the shared cooldown_, so with
        // a positive fireRate the trigger test below holds the drawn weapon back in this frame.
        for (int i = 0; i < slotCount(); ++i) {
            WeaponSlot* knife = slots[static_cast<std::size_t>(i)].get();
            if (knife && knife->haveWeapon && knife->kind == WeaponKind::Melee) {
                attackResult_ = HitResult::None;
                stab(*knife);
                countAttack(true);
                countHit(attackResult_);
                if (knife->fireRate > 0.0f) cooldown_ += 1.0f / knife->fireRate;
                break;
            }
        }
    }

    const bool trigger = s->automatic ? in.fireHold : in.firePress;
    if (!trigger || cooldown_ > 0.0f) return;
    if (s->isGun() && s->bulletsInMagazine <= 0) {
        // reload() has already been tried above, so a gun that could reload is reloading or
        // refilled by now. The click answers a fresh press, so a held trigger stays quiet.
        if (in.firePress && switchLeft_ <= 0.0f && !reloading())
            if (AudioSource* source = getComponent<AudioSource>()) {
                static const std::shared_ptr<const AudioClip> click = AudioLibrary::get("click");
                if (click) source->playOneShot(click);
            }
        return;
    }
    fire();
}

}  // namespace pd
