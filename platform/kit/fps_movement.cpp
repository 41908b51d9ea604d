#include "platform/kit/fps_movement.h"

#include <cmath>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/kit_combat.h"
#include "platform/kit/player_input.h"
#include "platform/physics/collider.h"

namespace pd {
namespace {

constexpr float kMinMove = 1e-5f;
constexpr int kSlideSteps = 4;

Vector3 flat(Vector3 v) { return {v.x, 0.0f, v.z}; }

}  // namespace

void FpsMovement::describe(TypeBuilder<FpsMovement>& t) {
    t.field("radius", &FpsMovement::radius)
        .field("height", &FpsMovement::height)
        .field("crouchHeight", &FpsMovement::crouchHeight)
        .field("eyeHeight", &FpsMovement::eyeHeight)
        .field("crouchEyeHeight", &FpsMovement::crouchEyeHeight)
        .field("walkSpeed", &FpsMovement::walkSpeed)
        .field("sprintSpeed", &FpsMovement::sprintSpeed)
        .field("crouchSpeed", &FpsMovement::crouchSpeed)
        .field("jumpHeight", &FpsMovement::jumpHeight)
        .field("gravityScale", &FpsMovement::gravityScale)
        .field("groundAcceleration", &FpsMovement::groundAcceleration)
        .field("airAcceleration", &FpsMovement::airAcceleration)
        .field("slopeLimit", &FpsMovement::slopeLimit)
        .field("stepOffset", &FpsMovement::stepOffset)
        .field("skinWidth", &FpsMovement::skinWidth)
        .field("collisionMask", &FpsMovement::collisionMask)
        .field("eye", &FpsMovement::eye);
}
PD_COMPONENT(FpsMovement)

void FpsMovement::start() {
    player_ = getComponent<FpsPlayer>();
    // Casts leave out the body's own layer; on Default that would leave out the level.
    if (gameObject().layer() == 0 && getComponent<Collider>())
        Log::error("FpsMovement: " + gameObject().path() +
                   " is on the Default layer, where its own collider blocks it; give the body a layer of its own "
                   "(the kit's player template uses " + std::to_string(KitCombat::PlayerLayer) + ")");
    if (!eye && transform().childCount() > 0) eye = &transform().getChild(0)->gameObject();
    placeEye();
}

int FpsMovement::mask() const {
    const int layer = gameObject().layer();
    unsigned m = static_cast<unsigned>(collisionMask);
    if (layer > 0 && layer < 32) m &= ~(1u << layer);
    return static_cast<int>(m);
}

bool FpsMovement::walkable(Vector3 normal) const {
    return normal.y >= Mathf::Cos(Mathf::Clamp(slopeLimit, 0.0f, 89.0f) * Mathf::Deg2Rad) - 1e-4f;
}

bool FpsMovement::cast(Vector3 feet, Vector3 direction, float distance, RaycastHit& hit) const {
    const float h = Mathf::Max(currentHeight(), 2.0f * radius);
    const Vector3 bottom = feet + Vector3::up() * radius;
    const Vector3 top = feet + Vector3::up() * (h - radius);
    return Physics::capsuleCast(bottom, top, radius, direction, hit, distance, mask(), QueryTriggerInteraction::Ignore);
}

float FpsMovement::sweep(Vector3& feet, Vector3 direction, float distance, RaycastHit& hit, bool& blocked) const {
    // Starting a little behind: a sweep that starts touching a surface does not see it.
    const float back = skinWidth;
    blocked = cast(feet - direction * back, direction, distance + back + skinWidth, hit);
    float moved = distance;
    if (blocked) moved = Mathf::Clamp(hit.distance - back - skinWidth, -back, distance);
    feet += direction * moved;
    return moved;
}

Vector3 FpsMovement::wallNormal(const RaycastHit& hit, Vector3 direction) const {
    Vector3 n = hit.normal;
    const Vector3 ahead = flat(direction).normalized();
    if (walkable(n) && ahead.sqrMagnitude() > 0.0f) {
        // On the top edge of a box the capsule reads a rounded normal that
        // looks like a ramp; the face just below the contact tells.
        RaycastHit probe;
        const Vector3 from = hit.point - ahead * 0.1f - Vector3::up() * 0.002f;
        if (Physics::raycast(from, ahead, probe, 0.2f, mask(), QueryTriggerInteraction::Ignore) &&
            probe.collider == hit.collider && !walkable(probe.normal))
            n = probe.normal;
    }
    if (walkable(n)) return n;
    // Too steep to walk: a wall, whatever its tilt, so it is never climbed.
    n = flat(n).normalized();
    if (n.sqrMagnitude() == 0.0f) n = -ahead;
    return n;
}

Vector3 FpsMovement::floorNormal(const RaycastHit& hit, Vector3 feet) const {
    if (hit.normal.y > 0.999f) return hit.normal;
    // Resting on an edge the capsule reads a rounded normal; the face under
    // the contact, on the side away from the capsule's axis, says what is there.
    const Vector3 out = flat(hit.point - feet).normalized();
    RaycastHit probe;
    const Vector3 from = hit.point + out * 0.02f + Vector3::up() * 0.05f;
    if (Physics::raycast(from, Vector3::down(), probe, 0.1f, mask(), QueryTriggerInteraction::Ignore))
        return probe.normal;
    return hit.normal;
}

Vector3 FpsMovement::slide(Vector3 feet, Vector3 motion, bool flattenSteep) const {
    const Vector3 intended = motion;
    for (int i = 0; i < kSlideSteps; ++i) {
        const float d = motion.magnitude();
        if (d < kMinMove) break;
        const Vector3 dir = motion / d;
        RaycastHit hit;
        bool blocked = false;
        const float moved = sweep(feet, dir, d, hit, blocked);
        if (!blocked) break;
        const Vector3 n = flattenSteep ? wallNormal(hit, dir) : hit.normal;
        Vector3 rest = dir * (d - Mathf::Max(moved, 0.0f));
        rest -= n * Vector3::Dot(rest, n);
        // Into a corner: stop rather than bounce between its walls.
        if (Vector3::Dot(rest, intended) <= 0.0f) break;
        motion = rest;
    }
    return feet;
}

void FpsMovement::move(Vector3 motion) {
    if (!std::isfinite(motion.x) || !std::isfinite(motion.y) || !std::isfinite(motion.z)) return;
    const Vector3 from = transform().position();
    const bool wasGrounded = grounded_;
    Vector3 feet = from;
    // A step up that would put the feet on something higher than a step is
    // undone, and the move made again without it.
    const bool onFoot = wasGrounded && motion.y <= 0.0f && stepOffset > 0.0f;
    if (!(onFoot && tryMove(feet, motion, true, true))) {
        feet = from;
        tryMove(feet, motion, false, onFoot);
    }
    if (!grounded_) groundNormal_ = Vector3::up();
    transform().setPosition(feet);
}

bool FpsMovement::tryMove(Vector3& feet, Vector3 motion, bool stepping, bool snapping) {
    const float startY = feet.y;
    ceilingHit_ = false;

    // Up: the rise of a jump, or room to pass over a step.
    float lifted = 0.0f;
    const float rise = (stepping ? stepOffset : 0.0f) + Mathf::Max(motion.y, 0.0f);
    if (rise > kMinMove) {
        RaycastHit hit;
        bool blocked = false;
        lifted = Mathf::Max(0.0f, sweep(feet, Vector3::up(), rise, hit, blocked));
        ceilingHit_ = blocked && motion.y > 0.0f;
    }

    // Across, sliding along walls.
    feet = slide(feet, flat(motion), true);

    // Down: the fall, giving back the step's lift, and holding to the ground
    // when walking down a slope or off a small ledge.
    const float need = (stepping ? lifted : 0.0f) + Mathf::Max(-motion.y, 0.0f);
    const float snap = snapping ? stepOffset : 0.0f;
    grounded_ = false;
    if (need + snap <= kMinMove) return true;
    RaycastHit hit;
    const float back = skinWidth;
    if (!cast(feet + Vector3::up() * back, Vector3::down(), need + snap + back + skinWidth, hit)) {
        feet.y -= need;
        return true;
    }
    const float room = hit.distance - back - skinWidth;
    if (stepping && hit.point.y - startY > stepOffset + skinWidth) return false;
    const Vector3 under = floorNormal(hit, feet);
    const float landY = feet.y - Mathf::Max(room, -back);
    // On a step's edge the contact reads steep; standing there is fine while
    // climbing it, but a capsule going over the edge of a drop slips off.
    const bool onEdge = !walkable(hit.normal) && walkable(under) && landY > startY + 1e-3f;
    if (walkable(hit.normal) || onEdge) {
        feet.y = landY;
        grounded_ = true;
        groundNormal_ = walkable(hit.normal) ? hit.normal : under;
    } else if (room <= need) {
        feet.y = landY;
        feet = slide(feet, Vector3::down() * (need - Mathf::Max(room, 0.0f)), false);
    } else {
        feet.y -= need;
    }
    return true;
}

void FpsMovement::teleport(Vector3 position) {
    transform().setPosition(position);
    velocity_ = Vector3::zero();
    grounded_ = false;
}

void FpsMovement::updateCrouch(bool wantCrouch) {
    if (wantCrouch == crouching_) return;
    if (!wantCrouch) {
        // Stands up only where there is room.
        const Vector3 feet = transform().position();
        const float r = Mathf::Max(radius - 0.01f, 0.01f);
        const Vector3 bottom = feet + Vector3::up() * (radius + skinWidth);
        const Vector3 top = feet + Vector3::up() * (height - radius);
        if (Physics::checkCapsule(bottom, top, r, mask(), QueryTriggerInteraction::Ignore)) return;
    }
    crouching_ = wantCrouch;
    if (auto* capsule = getComponent<CapsuleCollider>()) {
        const float h = currentHeight();
        capsule->setHeight(h);
        capsule->setCenter({0.0f, h * 0.5f, 0.0f});
    }
}

void FpsMovement::placeEye() {
    GameObject* e = eye.get();
    if (!e) return;
    const float target = crouching_ ? crouchEyeHeight : eyeHeight;
    const float dt = Time::deltaTime();
    eyeNow_ = eyeNow_ < 0.0f ? target : Mathf::MoveTowards(eyeNow_, target, 4.0f * dt);
    Vector3 p = e->transform().localPosition();
    if (p.y != eyeNow_) {
        p.y = eyeNow_;
        e->transform().setLocalPosition(p);
    }
}

void FpsMovement::update() {
    FpsPlayer* p = player_.get();
    if (p && p->paused) return;
    const float dt = Time::deltaTime();
    if (!(dt > 0.0f)) return;
    static const PlayerInputFields none{};
    const PlayerInputFields& in = p ? p->controls() : none;

    updateCrouch(in.crouchHold);
    Vector2 stick(std::isfinite(in.moveX) ? in.moveX : 0.0f, std::isfinite(in.moveY) ? in.moveY : 0.0f);
    stick = Vector2::ClampMagnitude(stick, 1.0f);
    const float speed = crouching_ ? crouchSpeed : (in.sprintHold ? sprintSpeed : walkSpeed);
    const Vector3 forward = flat(transform().forward()).normalized();
    const Vector3 right = flat(transform().right()).normalized();
    const Vector3 wish = (right * stick.x + forward * stick.y) * speed;

    Vector3 horizontal = Vector3::MoveTowards(flat(velocity_), wish,
                                              (grounded_ ? groundAcceleration : airAcceleration) * dt);
    float vertical = velocity_.y;
    if (grounded_ && in.jumpPress && !crouching_) {
        const float g = Mathf::Abs(Physics::gravity().y * gravityScale);
        vertical = Mathf::Sqrt(2.0f * g * Mathf::Max(jumpHeight, 0.0f));
        grounded_ = false;
    }
    vertical += Physics::gravity().y * gravityScale * dt;

    const Vector3 start = transform().position();
    move(Vector3(horizontal.x * dt, vertical * dt, horizontal.z * dt));
    const Vector3 moved = transform().position() - start;
    if (grounded_ || (ceilingHit_ && vertical > 0.0f)) vertical = 0.0f;
    velocity_ = {moved.x / dt, vertical, moved.z / dt};
    placeEye();
}

}  // namespace pd
