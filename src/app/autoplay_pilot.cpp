/*
 * Plays a soldier on foot by turning what the scene shows into stick, look and button values, one
 * PilotInput per frame. Soldiers go from a slow scene scan (known_) through a quicker check of
 * position and sight (foes_) to one target, and mode_ then decides between advancing, engaging,
 * taking cover and throwing a grenade. step runs this chain in a fixed order, because the shot
 * mask, the foe list and the target are each used by what follows. It also compares the view with
 * the look it asked for one frame earlier, so it expects to run every frame with its result passed
 * to feedInput.
 */
#include <algorithm>
#include <cmath>

#include "app/autoplay.h"
#include "enemy_ai/enemy_behaviour_ai.h"
#include "platform/core/game_object.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/kit/damageable.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/kit_combat.h"
#include "platform/kit/weapon_list.h"
#include "platform/kit/weapon_slot.h"
#include "platform/look/camera.h"
#include "platform/nav/nav_mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "player/input_control.h"

namespace pd::app {
namespace {

// How often the pilot looks round at the soldiers it knows, and how often it
// looks for soldiers it has not seen yet (a whole pass over the scene).
constexpr float kRefreshSeconds = 0.25f;
constexpr float kScanSeconds = 2.0f;
// Metres over the ground within which a path corner counts as passed.
constexpr float kCornerReached = 0.6f;
constexpr float kReplanSeconds = 1.0f;
constexpr float kStuckSeconds = 1.5f;
// Moving less than this in kStuckSeconds counts as being stuck.
constexpr float kStuckDistance = 0.5f;
constexpr float kEyeHeight = 1.5f;

Vector3 flat(Vector3 v) { return {v.x, 0.0f, v.z}; }

float flatDistance(Vector3 a, Vector3 b) { return flat(a - b).magnitude(); }

// Zero along +z and 90 along +x, matching a turn to the right.
float yawOf(Vector3 d) { return Mathf::Atan2(d.x, d.z) * Mathf::Rad2Deg; }

// Positive looks down, as the kit counts pitch.
float pitchOf(Vector3 d) {
    const float m = d.magnitude();
    // A direction of no length has no pitch, and dividing by it would spoil the result; it counts
    // as level. (0, 1, 1) gives -45, looking up.
    return m > 1e-5f ? -Mathf::Asin(d.y / m) * Mathf::Rad2Deg : 0.0f;
}

// The root itself counts as under it, so a collider on the soldier's own object matches.
bool isUnder(const Transform* t, const Transform* root) {
    for (; t; t = t->parent())
        if (t == root) return true;
    return false;
}

// Stick travel that comes out of a dead zone of `deadzone` as `amount`.
float throughDeadzone(float amount, float deadzone) {
    // With a dead zone of 0.2, half speed becomes 0.2 + 0.8 * 0.5 = 0.6. Sent as plain 0.5, the
    // push would lose part of its travel to the dead zone.
    return amount <= 0.0f ? 0.0f : deadzone + (1.0f - deadzone) * amount;
}

}  // namespace

void Pilot::reset() {
    const Tuning keep = tuning;
    *this = Pilot();
    // Only the tuning survives; foes, path, mode, timers and the learned look signs go back to
    // those of a new Pilot.
    tuning = keep;
    rng_.seed(static_cast<std::uint32_t>(Random::range(0, 1 << 30)));
}

Vector3 Pilot::wobble(float now) {
    // A thumb on glass drifts: the aim wanders round the point it wants.
    if (now >= wobbleUntil_) {
        // The old end point becomes the new start, so the drift goes on without a jump when a new
        // point is drawn.
        wobbleFrom_ = wobbleTo_;
        wobbleTo_ = Vector3(unit_(rng_) * 2.0f - 1.0f, unit_(rng_) * 2.0f - 1.0f, unit_(rng_) * 2.0f - 1.0f) *
                    tuning.wobble;
        wobbleAt_ = now;
        wobbleUntil_ = now + 0.4f;
    }
    return Vector3::Lerp(wobbleFrom_, wobbleTo_, (now - wobbleAt_) / 0.4f);
}

// Gives the look value that turns the view toward point. An error of half turnSpan gives 0.5, and
// one of turnSpan or more gives the full 1, so the turn slows as the aim closes in. Multiplying
// the size of a value below 1 by turnSpan gives the degrees back, which the grenade code in step
// relies on.
Vector2 Pilot::lookToward(Vector3 eye, Vector3 forward, Vector3 point) const {
    const Vector3 want = point - eye;
    // A point at the eye has no direction to turn to.
    if (want.magnitude() < 1e-4f) return {};
    const float yawError = Mathf::DeltaAngle(yawOf(forward), yawOf(want));
    const float pitchError = pitchOf(want) - pitchOf(forward);
    // The kit pitches down for a negative look value.
    return {Mathf::Clamp(yawError / tuning.turnSpan, -1.0f, 1.0f) * lookSign_.x,
            Mathf::Clamp(-pitchError / tuning.turnSpan, -1.0f, 1.0f) * lookSign_.y};
}

void Pilot::learnLook(Vector2 applied, Vector3 forward) {
    // A look value held the same way for a while that keeps turning the view
    // the other way means the look is inverted (a player setting).
    if (lastForward_.sqrMagnitude() > 0.0f) {
        // The turn is measured since the previous call, and applied has to be the look sent in
        // that same frame. Small looks and small turns are left out, since they say little about
        // the sign.
        const float turned = Mathf::DeltaAngle(yawOf(lastForward_), yawOf(forward));
        const float tilted = pitchOf(forward) - pitchOf(lastForward_);
        if (std::fabs(applied.x) > 0.3f && std::fabs(turned) > 0.2f)
            wrongYaw_ = turned * applied.x < 0.0f ? wrongYaw_ + 1 : 0;
        // The frame after a shot is left out, so that a view moved by the shot is not taken for an
        // inverted look.
        if (std::fabs(applied.y) > 0.3f && std::fabs(tilted) > 0.2f && !firedLastFrame_)
            wrongPitch_ = -tilted * applied.y < 0.0f ? wrongPitch_ + 1 : 0;
        // One agreeing frame sets the count back to 0, so a brief push from elsewhere does not
        // flip the sign; eight contrary ones with no agreeing one between them do.
        if (wrongYaw_ >= 8) {
            lookSign_.x = -lookSign_.x;
            wrongYaw_ = 0;
        }
        if (wrongPitch_ >= 8) {
            lookSign_.y = -lookSign_.y;
            wrongPitch_ = 0;
        }
    }
    lastForward_ = forward;
}

// Sets the aim point from the box around the hit boxes that are enabled and active. Returns false
// when none is left, and the caller then drops the foe.
bool Pilot::measure(Foe& f) {
    bool any = false;
    Vector3 lo, hi;
    for (const Ref<Collider>& ref : f.hitBoxes) {
        const Collider* c = ref.get();
        if (!c || !c->enabled() || !c->gameObject().activeInHierarchy()) continue;
        const Bounds b = c->bounds();
        // lo and hi hold nothing useful until the first box has filled them.
        if (!any) {
            lo = b.min();
            hi = b.max();
            any = true;
        } else {
            lo = Vector3::Min(lo, b.min());
            hi = Vector3::Max(hi, b.max());
        }
    }
    if (!any) return false;
    // The chest: a little above the middle of the body.
    f.aim = (lo + hi) * 0.5f;
    // A body 1.8 m tall with its feet at 0 is aimed at 0.9 + 0.27 = 1.17 m.
    f.aim.y += (hi.y - lo.y) * 0.15f;
    // Lets step move the aim along with the soldier between two looks without measuring the hit
    // boxes again.
    f.offset = f.aim - f.object->transform().position();
    return true;
}

bool Pilot::alive(const Foe& f) const {
    const GameObject* g = f.object.get();
    const Component* brain = f.brain.get();
    if (!g || !brain || !g->activeInHierarchy()) return false;
    if (const auto* e = detail::componentCast<EnemyBehaviourAI>(brain)) return !e->isDead();
    if (const auto* d = detail::componentCast<Damageable>(brain)) return !d->isDead();
    return false;
}

// A foe is seen when the first thing a shot from the eye would meet is one of its own hit boxes; a
// wall or another soldier in between hides it. Needs f.aim from measure and this frame's
// shotMask_.
bool Pilot::canSee(Vector3 eye, const Foe& f) const {
    const Vector3 d = f.aim - eye;
    const float distance = d.magnitude();
    // The lower limit also keeps the division by distance below from dividing by zero.
    if (distance < 1e-3f || distance > tuning.sightRange) return false;
    RaycastHit hit;
    if (!Physics::raycast(eye, d / distance, hit, distance + 1.0f, shotMask_, QueryTriggerInteraction::Ignore))
        return false;
    return hit.collider->gameObject().layer() == KitCombat::EnemyLayer &&
           isUnder(&hit.collider->transform(), &f.object->transform());
}

void Pilot::scanForSoldiers(float now) {
    nextScan_ = now + kScanSeconds;
    // The hit boxes of a soldier already known are not looked up again.
    scratchFoes_.swap(known_);
    // After the swap the previous list sits in scratchFoes_, from which hit boxes are taken over,
    // and known_ is built anew. Soldiers that died or left since are dropped that way.
    known_.clear();
    // Game enemies and anything the kit's weapons hurt, in scene order.
    World& world = World::current();
    scratchSoldiers_.clear();
    for (Component* c : world.componentsOfType<EnemyBehaviourAI>())
        if (c->gameObject().activeInHierarchy()) scratchSoldiers_.push_back(c);
    // Components that are also EnemyBehaviourAI were added by the loop above and would otherwise
    // be listed twice.
    for (Component* c : world.componentsOfType<Damageable>())
        if (c->gameObject().activeInHierarchy() && !detail::componentCast<EnemyBehaviourAI>(c)) scratchSoldiers_.push_back(c);
    // The two lists were gathered one after the other. Sorting gives a stable order, which decides
    // in pickTarget between foes at the same distance.
    std::sort(scratchSoldiers_.begin(), scratchSoldiers_.end(),
              [&world](const Component* a, const Component* b) { return world.precedesInSceneOrder(*a, *b); });
    for (Component* soldier : scratchSoldiers_) {
        Component& c = *soldier;
        Foe f;
        f.object = &c.gameObject();
        f.brain = &c;
        if (!alive(f)) continue;
        auto seen = std::find_if(scratchFoes_.begin(), scratchFoes_.end(),
                                 [&](const Foe& k) { return k.brain.get() == &c; });
        if (seen != scratchFoes_.end()) {
            f.hitBoxes.swap(seen->hitBoxes);
        } else {
            scratchColliders_.clear();
            c.gameObject().getComponentsInChildren<Collider>(scratchColliders_);
            for (Collider* hitBox : scratchColliders_)
                if (!hitBox->isTrigger() && hitBox->gameObject().layer() == KitCombat::EnemyLayer)
                    f.hitBoxes.emplace_back(hitBox);
        }
        // A soldier without hit boxes cannot be aimed at. It is not remembered, so the next scan
        // looks for its hit boxes again.
        if (!f.hitBoxes.empty()) known_.push_back(std::move(f));
    }
    scratchFoes_.clear();
}

void Pilot::lookForFoes(Vector3 eye, float now) {
    nextLook_ = now + kRefreshSeconds;
    if (now >= nextScan_) scanForSoldiers(now);
    foes_.clear();
    for (const Foe& k : known_) {
        // Works on a copy, so known_ keeps only what the scan found, and distance and sight are
        // judged afresh each time.
        Foe f = k;
        if (!alive(f) || !measure(f)) continue;
        f.distance = Vector3::Distance(eye, f.aim);
        // Comes before canSee to spare a ray for foes out of range.
        if (f.distance > tuning.sightRange) continue;
        f.visible = canSee(eye, f);
        foes_.push_back(std::move(f));
    }
}

// Prefers foes in sight, then the present target, then the nearest. Returns a pointer into foes_,
// valid until that list next changes, or null when it is empty; target_ keeps the choice across
// frames.
Pilot::Foe* Pilot::pickTarget() {
    Foe* current = nullptr;
    Foe* nearestSeen = nullptr;
    Foe* nearest = nullptr;
    for (Foe& f : foes_) {
        if (f.object.get() == target_.get()) current = &f;
        if (f.visible && (!nearestSeen || f.distance < nearestSeen->distance)) nearestSeen = &f;
        if (!nearest || f.distance < nearest->distance) nearest = &f;
    }
    Foe* pick = nearest;
    if (nearestSeen) {
        // Keep shooting at the one in the sights unless another is much nearer.
        pick = current && current->visible && current->distance < nearestSeen->distance + 3.0f ? current : nearestSeen;
    } else if (current) {
        // With nobody in sight the pilot stays after the same soldier, even if another unseen one
        // is nearer, instead of turning back and forth between them.
        pick = current;
    }
    target_ = pick ? pick->object.get() : nullptr;
    return pick;
}

// Returns a flat direction of length one toward the next corner, or zero when already there. The
// path is kept between calls and planned again when it is empty, over a second old, made for
// another version of the mesh, or when the goal has moved more than 2 m.
Vector3 Pilot::steerAlongPath(Vector3 feet, Vector3 goal, float now) {
    const NavMesh* mesh = NavMesh::currentOrNull();
    const std::uint32_t version = mesh ? mesh->version() : 0;
    if (path_.empty() || now - pathAt_ > kReplanSeconds || flatDistance(goal, pathGoal_) > 2.0f ||
        version != navVersion_) {
        NavMesh::calculatePath(feet, goal, tuning.areaMask, path_);
        corner_ = 0;
        pathGoal_ = goal;
        pathAt_ = now;
        navVersion_ = version;
    }
    while (corner_ < path_.size() && flatDistance(path_[corner_], feet) < kCornerReached) ++corner_;
    // With no corner left, or no path found, it heads straight for the goal.
    Vector3 dir = flat((corner_ < path_.size() ? path_[corner_] : goal) - feet);

    // Compares the position with the one noted at the last check, so it needs steady walking
    // between checks. A mode that stands still on purpose has to move stuckAt_ and stuckFrom_
    // along, as engaging does in step.
    if (now - stuckAt_ > kStuckSeconds) {
        if (flatDistance(feet, stuckFrom_) < kStuckDistance) {
            // Walking into something: sidestep, hop and plan again.
            nudgeUntil_ = now + 0.8f;
            nudgeSide_ = -nudgeSide_;
            jumpNext_ = true;
            // An age this large makes the next call plan again.
            pathAt_ = -1e9f;
        }
        stuckFrom_ = feet;
        stuckAt_ = now;
    }
    dir = dir.normalized();
    // The cross product points to the right of dir, and nudgeSide_ changes sign each time, so a
    // second attempt goes round the other side.
    if (now < nudgeUntil_) dir = (dir + Vector3::Cross(Vector3::up(), dir) * nudgeSide_).normalized();
    return dir;
}

// Tries spots on three rings around the feet and takes the best one on the nearest ring that has
// any. A spot counts when the level blocks the line from every threat to a head at that place. out
// is written only when a spot is found.
bool Pilot::findCover(Vector3 feet, Vector3& out) {
    std::vector<const Foe*> threats;
    for (const Foe& f : foes_)
        if (f.visible || f.distance < 30.0f) threats.push_back(&f);
    if (threats.empty()) return false;
    // Bodies hide nobody: only the level counts.
    const int mask = shotMask_ & ~(1 << KitCombat::EnemyLayer);
    Vector3 threatCentre{};
    for (const Foe* f : threats) threatCentre += f->aim;
    threatCentre = threatCentre / static_cast<float>(threats.size());
    const Vector3 away = flat(feet - threatCentre).normalized();

    float best = Mathf::Infinity;
    for (float radius : {3.0f, 5.5f, 8.5f}) {
        // Sixteen directions, 22.5 degrees apart.
        for (int k = 0; k < 16; ++k) {
            const float a = static_cast<float>(k) * (Mathf::PI * 2.0f / 16.0f);
            const Vector3 probe = feet + Vector3(Mathf::Cos(a), 0.0f, Mathf::Sin(a)) * radius;
            NavMeshHit onMesh;
            if (!NavMesh::samplePosition(probe, onMesh, 2.0f, tuning.areaMask)) continue;
            const Vector3 spot = onMesh.position;
            const Vector3 head = spot + Vector3(0.0f, kEyeHeight, 0.0f);
            bool hidden = true;
            for (const Foe* f : threats) {
                const Vector3 d = head - f->aim;
                const float length = d.magnitude();
                // A clear line from a single threat rules the spot out.
                if (length < 1e-3f || !Physics::raycast(f->aim, d / length, length, mask, QueryTriggerInteraction::Ignore)) {
                    hidden = false;
                    break;
                }
            }
            if (!hidden) continue;
            if (!NavMesh::calculatePath(feet, spot, tuning.areaMask, scratchPath_)) continue;
            float length = 0.0f;
            Vector3 from = feet;
            for (const Vector3& c : scratchPath_) {
                length += Vector3::Distance(from, c);
                from = c;
            }
            // Running toward the shooters to hide is worse than running away.
            const float toward = Mathf::Max(0.0f, -Vector3::Dot(flat(spot - feet).normalized(), away));
            // Running straight at the threats doubles the cost: a 5 m path toward them scores 10
            // and loses to a 7 m path away, which scores 7.
            const float score = length * (1.0f + toward);
            // The path may be at most twice the radius plus 2 m, which is 8 m on the 3 m ring. A
            // spot that is near but lies a long way round is no use under fire.
            if (length < radius * 2.0f + 2.0f && score < best) {
                best = score;
                out = spot;
            }
        }
        // Later rings are searched only when the nearer ones gave nothing, which saves rays and
        // path planning.
        if (best < Mathf::Infinity) return true;
    }
    return false;
}

// The stick moves the body relative to its own facing, so the world direction is split into right
// and ahead. Facing +x and wanting +z gives (-1, 0), a push to the left.
Vector2 Pilot::moveInput(const FpsPlayer& body, Vector3 worldDirection, float speed) const {
    const Transform& t = body.transform();
    const Vector3 right = flat(t.right()).normalized();
    const Vector3 ahead = flat(t.forward()).normalized();
    Vector2 local{Vector3::Dot(worldDirection, right), Vector3::Dot(worldDirection, ahead)};
    const float m = local.magnitude();
    if (m < 1e-4f || speed <= 0.0f) return {};
    return local / m * throughDeadzone(Mathf::Clamp01(speed), deadzone_);
}

void Pilot::trackHealth(const FpsPlayer& body, float now) {
    // A negative lastHitPoints_ means there is no earlier reading, so the first frame is not taken
    // for a hit. Healing only updates the reading.
    if (lastHitPoints_ >= 0.0f && body.hitPoints < lastHitPoints_) hits_.emplace_back(now, lastHitPoints_ - body.hitPoints);
    lastHitPoints_ = body.hitPoints;
    while (!hits_.empty() && now - hits_.front().first > tuning.hurtWindow) hits_.erase(hits_.begin());
}

float Pilot::recentDamage(float now) const {
    float sum = 0.0f;
    for (const auto& [at, amount] : hits_)
        if (now - at <= tuning.hurtWindow) sum += amount;
    return sum;
}

// Reports the first slot holding grenades; slot is left as it was when there is none.
bool Pilot::grenadeReady(const WeaponList& weapons, int& slot) const {
    for (int i = 0; i < weapons.slotCount(); ++i) {
        const WeaponSlot* s = weapons.slots[static_cast<std::size_t>(i)].get();
        if (s && s->haveWeapon && s->kind == WeaponKind::Grenade && s->ammo > 0) {
            slot = i;
            return true;
        }
    }
    return false;
}

bool Pilot::groupFor(Vector3 feet, Vector3& centre) const {
    for (const Foe& a : foes_) {
        // Only the foe the group is built around has to be in sight and within throwing distance;
        // the others are counted unseen.
        const float d = flatDistance(a.aim, feet);
        if (!a.visible || d < tuning.grenadeMin || d > tuning.grenadeMax) continue;
        Vector3 sum{};
        int n = 0;
        for (const Foe& b : foes_) {
            if (Vector3::Distance(a.aim, b.aim) <= tuning.groupRadius) {
                sum += b.aim;
                ++n;
            }
        }
        // The foe itself is among those counted, so two means it and one neighbour. Aims at x = 10
        // and x = 14 give a centre of 12.
        if (n >= 2) {
            centre = sum / static_cast<float>(n);
            return true;
        }
    }
    return false;
}

// Tries each whole degree from 45 to 78 and keeps the one landing closest. On level ground with
// gravity 9.81, 60 degrees gives 7 m/s forward for 2.88 s, plus 0.55, about 20.7 m. When no angle
// gets as high as rise, the answer is 45.
float Pilot::throwPitch(float distance, float rise) const {
    // The kit throws along the view at throwSpeed plus a little lift; find
    // the elevation whose flight comes down `rise` metres at `distance`. A
    // lob: it lands steeply and rolls little before the fuse runs out.
    const float g = Mathf::Max(1.0f, Physics::gravity().magnitude());
    const float speed = 14.0f;
    float best = 45.0f, bestError = Mathf::Infinity;
    for (int deg = 45; deg <= 78; ++deg) {
        const float a = static_cast<float>(deg) * Mathf::Deg2Rad;
        const float vx = speed * Mathf::Cos(a), vy = speed * Mathf::Sin(a) + 2.0f;
        const float disc = vy * vy - 2.0f * g * rise;
        // A negative value means this angle does not get as high as rise.
        if (disc < 0.0f) continue;
        // The larger root is the moment on the way down; the smaller one would be on the way up.
        const float t = (vy + Mathf::Sqrt(disc)) / g;
        const float error = std::fabs(vx * t + 0.55f - distance);
        if (error < bestError) {
            bestError = error;
            best = static_cast<float>(deg);
        }
    }
    return best;
}

// Picks at most one of a weapon change or a reload, then waits 0.6 s so that the weapon has time
// to react before the next decision.
void Pilot::handleWeapons(FpsPlayer& body, PilotInput& in, bool foeInSight, float now) {
    WeaponList* weapons = body.weaponList.get();
    WeaponSlot* drawn = weapons ? weapons->current() : nullptr;
    if (!drawn || now < weaponKeyAt_ + 0.6f) return;
    auto loaded = [](const WeaponSlot* s) { return s->bulletsInMagazine + s->ammo > 0; };
    int gun = -1, knife = -1;
    // Starts at 1 and ends at 10 because feedInput has buttons for just these slots.
    for (int i = 1; i < weapons->slotCount() && i <= 10; ++i) {
        const WeaponSlot* s = weapons->slots[static_cast<std::size_t>(i)].get();
        if (!s || !s->haveWeapon) continue;
        if (s->isGun() && loaded(s) && gun < 0) gun = i;
        if (s->kind == WeaponKind::Melee && knife < 0) knife = i;
    }
    const int index = weapons->currentIndex();
    // gun holds only loaded weapons, so it cannot be the empty one in hand. With no knife either,
    // selectSlot gets -1, which asks for nothing.
    if (drawn->isGun() && !loaded(drawn)) {
        // Out of rounds: the next gun that has some, else the knife.
        in.selectSlot = gun >= 0 ? gun : knife;
    } else if (!drawn->isGun() && gun >= 0 && gun != index) {
        in.selectSlot = gun;
    } else if (drawn->isGun() && !foeInSight && !weapons->reloading() && drawn->ammo > 0 &&
               drawn->bulletsInMagazine * 2 < drawn->magazineSize) {
        // Less than half a magazine, and only with nobody in sight: 14 of 30 reloads, 15 does not.
        in.reload = true;
    }
    if (in.selectSlot >= 0 || in.reload) weaponKeyAt_ = now;
}

PilotInput Pilot::step(FpsPlayer& body) {
    PilotInput in;
    const Camera* camera = body.camera.get();
    WeaponList* weapons = body.weaponList.get();
    if (!camera || body.isDead()) {
        mode_ = Mode::Idle;
        return in;
    }
    const float now = Time::time();
    const Vector3 eye = camera->transform().position();
    const Vector3 forward = camera->transform().forward();
    const Vector3 feet = body.transform().position();

    // What a shot of the player's can hit: the kit's own mask for the body's layer.
    shotMask_ = KitCombat::hitMask(body.gameObject().layer());
    // How the sticks feel: the mapping's dead zone swallows small pushes.
    if (const auto* mapping = body.getComponent<InputControl>())
        deadzone_ = Mathf::Clamp(mapping->deadzone, 0.0f, 0.95f);
    // Has to run before lastLook_ is replaced further down, since it compares the present view
    // with the look sent last frame.
    learnLook(lastLook_, forward);
    trackHealth(body, now);
    if (now >= nextLook_) {
        lookForFoes(eye, now);
    } else {
        // Between looks around, follow the ones already seen where they go.
        for (Foe& f : foes_) {
            if (!alive(f)) {
                // Clearing the object marks the foe for the erase after the loop. That erase comes
                // before pickTarget, whose pointer would not survive it.
                f.object = nullptr;
                continue;
            }
            f.aim = f.object->transform().position() + f.offset;
            f.distance = Vector3::Distance(eye, f.aim);
        }
        std::erase_if(foes_, [](const Foe& f) { return !f.object; });
    }
    Foe* target = pickTarget();
    // The eyes take a fresh look every other frame: a shot can only be
    // tapped every other frame anyway, and each look costs the physics a
    // pass over everything that moved.
    const bool looking = (++frames_ & 1u) == 0u;
    if (target && looking) target->visible = canSee(eye, *target);

    const WeaponSlot* drawn = weapons ? weapons->current() : nullptr;
    const bool melee = drawn && drawn->kind == WeaponKind::Melee;
    RaycastHit hit;
    const float reach = drawn ? (melee ? drawn->range + 0.2f : drawn->range) : 100.0f;
    // False on the frames without a look, so a shot can only start on a frame that has just
    // checked the crosshair.
    crosshairOnEnemy_ = looking && reach > 0.0f &&
                        Physics::raycast(eye, forward, hit, reach, shotMask_, QueryTriggerInteraction::Ignore) &&
                        hit.collider->gameObject().layer() == KitCombat::EnemyLayer;

    Vector3 lookAt = eye + flat(forward).normalized() * 10.0f;
    Vector3 direction{};
    float speed = 0.0f;

    if (mode_ == Mode::Grenade) {
        WeaponSlot* s = weapons ? weapons->current() : nullptr;
        const Vector3 to = flat(grenadeAim_ - eye);
        // The aim is chest high, so the landing point is set one metre lower, nearer the ground
        // the group stands on.
        const float pitch = throwPitch(to.magnitude(), grenadeAim_.y - 1.0f - eye.y);
        const Vector3 ahead = to.normalized();
        const float a = pitch * Mathf::Deg2Rad;
        lookAt = eye + (ahead * Mathf::Cos(a) + Vector3::up() * Mathf::Sin(a)) * 10.0f;
        const Vector2 look = lookToward(eye, forward, lookAt);
        const bool aimed = std::fabs(look.x) * tuning.turnSpan < 2.0f && std::fabs(look.y) * tuning.turnSpan < 2.0f;
        if (s && s->kind == WeaponKind::Grenade) {
            // A drop in ammunition is the sign that the grenade has left the hand; pressing fire
            // alone is not taken as proof.
            if (s->ammo < grenadeAmmoBefore_) grenadeThrown_ = true;
            // Fire is given on alternate frames, because a button held down would not count as a
            // new press.
            if (!grenadeThrown_ && aimed && weapons->ready()) in.fire = !firedLastFrame_;
        }
        // Gives up after 3 s, so a throw that cannot happen does not hold the pilot in this mode.
        if (grenadeThrown_ || now - grenadeStarted_ > 3.0f) {
            if (grenadeReturnSlot_ >= 1 && grenadeReturnSlot_ <= 10 && weapons &&
                weapons->currentIndex() != grenadeReturnSlot_)
                in.selectSlot = grenadeReturnSlot_;
            // Keeps handleWeapons from asking for another change while this one is under way.
            weaponKeyAt_ = now;
            grenadeReadyAt_ = now + tuning.grenadeCooldown;
            mode_ = Mode::Advance;
        }
        in.look = look;
        firedLastFrame_ = in.fire;
        lastLook_ = in.look;
        return in;
    }

    if (!target) {
        mode_ = Mode::Idle;
        handleWeapons(body, in, false, now);
        if (objective_.goal && flatDistance(feet, *objective_.goal) > 1.5f) {
            mode_ = Mode::Advance;
            const Vector3 way = steerAlongPath(feet, *objective_.goal, now);
            in.move = moveInput(body, way, 1.0f);
            lookAt = eye + way * 10.0f;
        }
        in.look = lookToward(eye, forward, lookAt);
        lastLook_ = in.look;
        firedLastFrame_ = false;
        return in;
    }

    if (mode_ != Mode::Cover && now >= coverReadyAt_ && recentDamage(now) >= tuning.hurtDamage) {
        coverFound_ = findCover(feet, coverSpot_);
        // Entered even when no cover was found; coverFound_ then selects backing away instead of
        // running to a spot.
        mode_ = Mode::Cover;
        coverUntil_ = now + tuning.coverSeconds;
        // The kept path led to another goal, and an empty one is planned again at once.
        path_.clear();
    }
    if (mode_ == Mode::Cover && now >= coverUntil_) {
        mode_ = Mode::Advance;
        coverReadyAt_ = now + tuning.coverCooldown;
        path_.clear();
    }

    int grenadeSlot = -1;
    Vector3 group;
    if (mode_ != Mode::Cover && target->visible && now >= grenadeReadyAt_ && weapons && !melee &&
        grenadeReady(*weapons, grenadeSlot) && groupFor(feet, group) &&
        !(objective_.spare && Vector3::Distance(*objective_.spare, group) < tuning.spareRadius)) {
        mode_ = Mode::Grenade;
        grenadeStarted_ = now;
        grenadeAim_ = group;
        grenadeThrown_ = false;
        grenadeReturnSlot_ = weapons->currentIndex();
        // Read before the throw, as the grenade mode detects the throw by comparing with it.
        grenadeAmmoBefore_ = weapons->slots[static_cast<std::size_t>(grenadeSlot)]->ammo;
        in.selectGrenade = true;
        // This frame sends no look, so learnLook must not judge the next turn of the view by an
        // older one.
        lastLook_ = {};
        firedLastFrame_ = false;
        return in;
    }

    const Vector3 targetFeet = target->object->transform().position();
    if (mode_ == Mode::Cover) {
        if (coverFound_) {
            if (flatDistance(feet, coverSpot_) > 0.5f) {
                direction = steerAlongPath(feet, coverSpot_, now);
                speed = 1.0f;
            }
        } else {
            // Nowhere to hide: back away from them, still facing them, as
            // long as there is ground to back onto (not over a cliff edge).
            direction = flat(feet - targetFeet).normalized();
            NavMeshHit edge;
            // A hit means the mesh ends within 2 m behind, so the pilot stands still instead.
            speed = NavMesh::raycast(feet, feet + direction * 2.0f, edge, tuning.areaMask) ? 0.0f : 1.0f;
        }
        lookAt = target->aim;
    } else if (melee) {
        mode_ = Mode::Advance;
        direction = steerAlongPath(feet, targetFeet, now);
        speed = target->distance > 1.2f ? 1.0f : 0.0f;
        lookAt = target->visible ? target->aim : eye + direction * 10.0f;
    } else if (target->visible && target->distance <= tuning.engageRange) {
        mode_ = Mode::Engage;
        lookAt = target->aim + wobble(now);
        // Standing to shoot must not look like being stuck, so the check restarts from here each
        // frame.
        stuckAt_ = now;
        stuckFrom_ = feet;
    } else {
        mode_ = Mode::Advance;
        // With somewhere to be, shoot on the way rather than go after them.
        const bool onTheWay = objective_.goal.has_value();
        const Vector3 goal = onTheWay ? *objective_.goal : targetFeet;
        // Stops within 1.5 m of the goal, so the pilot does not circle a point it has reached.
        direction = onTheWay && flatDistance(feet, goal) <= 1.5f ? Vector3{} : steerAlongPath(feet, goal, now);
        // Walking keeps the shots tight; sprint only while nothing is in sight.
        speed = target->visible ? 0.75f : 1.0f;
        lookAt = target->visible ? target->aim + wobble(now) : eye + direction * 10.0f;
    }

    // A thumb needs a moment to react to someone stepping into view, and
    // taps only so fast.
    if (target->visible && (!sawTarget_ || target_.get() != seenTarget_.get()))
        fireAllowedAt_ = now + tuning.reaction + tuning.reactionSpread * unit_(rng_);
    // Updated after the test above, which needs last frame's values to notice a foe that has just
    // appeared or a change of target.
    sawTarget_ = target->visible;
    seenTarget_ = target_.get();

    // Comes before the decision to fire, which is held back while a weapon change or a reload is
    // being asked for.
    handleWeapons(body, in, target->visible, now);
    const bool wantFire = crosshairOnEnemy_ && in.selectSlot < 0 && !in.reload && now >= fireAllowedAt_ &&
                          now - lastTapAt_ >= tuning.tapInterval;
    // A frame without fire has to lie between two shots, so that each is a press of its own.
    in.fire = wantFire && !firedLastFrame_;
    if (in.fire) lastTapAt_ = now;
    in.move = moveInput(body, direction, speed);
    in.look = lookToward(eye, forward, lookAt);
    if (jumpNext_) {
        in.jump = true;
        jumpNext_ = false;
    }
    firedLastFrame_ = in.fire;
    lastLook_ = in.look;
    return in;
}

// The axes are written on every call, zeros included, so an empty PilotInput lets the sticks go
// back to rest. Buttons are tapped only when asked for.
void feedInput(InputState& input, const PilotInput& c) {
    input.setAxis("Joystick Move X", c.move.x);
    input.setAxis("Joystick Move Y", c.move.y);
    input.setAxis("Mouse X", c.look.x);
    input.setAxis("Mouse Y", c.look.y);
    if (c.fire) input.tapButton("Fire");
    if (c.reload) input.tapButton("Reload");
    if (c.jump) input.tapButton("Jump");
    if (c.selectGrenade) input.tapButton("Select Next Grenade");
    if (c.selectSlot >= 1 && c.selectSlot <= 9) input.tapButton("Select Weapon " + std::to_string(c.selectSlot));
    // The tenth slot goes by the digit 0. Any other value, such as -1, taps no weapon button.
    if (c.selectSlot == 10) input.tapButton("Select Weapon 0");
}

}  // namespace pd::app
