#pragma once
// The player's character controller: a capsule (feet at the object's
// position) moved by capsule sweeps that collide and slide along what they
// meet, with gravity, jumping, crouching, sprinting, walkable slopes and
// steps. Input comes from the FpsPlayer on the same object, relative to the
// body's yaw. The body's own layer is left out of every cast, so its own
// colliders never block it; triggers never do.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/physics/physics.h"

namespace pd {

class FpsPlayer;

class FpsMovement : public Component {
public:
    float radius = 0.4f;
    float height = 1.8f;
    float crouchHeight = 1.1f;
    // Height of the eye pivot above the feet, standing and crouched.
    float eyeHeight = 1.6f;
    float crouchEyeHeight = 0.95f;
    float walkSpeed = 4.0f;
    float sprintSpeed = 6.5f;
    float crouchSpeed = 2.0f;
    float jumpHeight = 1.0f;
    float gravityScale = 1.0f;
    // How fast the speed follows the input, metres per second squared.
    float groundAcceleration = 40.0f;
    float airAcceleration = 6.0f;
    // Steepest walkable ground, degrees.
    float slopeLimit = 45.0f;
    // Highest ledge it walks up without jumping.
    float stepOffset = 0.35f;
    // The gap kept to every surface, so the next sweep never starts touching it.
    float skinWidth = 0.02f;
    // Layers it collides with; its own layer is always left out.
    int collisionMask = Physics::AllLayers;
    // The pivot carrying the camera; its height follows crouching. Left
    // empty, the first child is used.
    Ref<GameObject> eye;

    bool grounded() const { return grounded_; }
    bool crouching() const { return crouching_; }
    Vector3 velocity() const { return velocity_; }
    float currentHeight() const { return crouching_ ? crouchHeight : height; }
    Vector3 groundNormal() const { return groundNormal_; }

    // Moves the capsule by `motion` now, colliding and sliding, and updates
    // the grounded state.
    void move(Vector3 motion);
    // Puts the feet at `position` without sweeping, at rest.
    void teleport(Vector3 position);

    void start() override;
    void update() override;

    static void describe(TypeBuilder<FpsMovement>& t);

private:
    int mask() const;
    bool walkable(Vector3 normal) const;
    bool cast(Vector3 feet, Vector3 direction, float distance, RaycastHit& hit) const;
    // Sweeps `feet` along a unit direction by up to `distance`; the distance
    // moved (negative when it backed out of a surface it was pressed into).
    float sweep(Vector3& feet, Vector3 direction, float distance, RaycastHit& hit, bool& blocked) const;
    // One try at a move; false when stepping up found more than a step.
    bool tryMove(Vector3& feet, Vector3 motion, bool stepping, bool snapping);
    Vector3 slide(Vector3 feet, Vector3 motion, bool flattenSteep) const;
    Vector3 wallNormal(const RaycastHit& hit, Vector3 direction) const;
    Vector3 floorNormal(const RaycastHit& hit, Vector3 feet) const;
    void updateCrouch(bool wantCrouch);
    void placeEye();

    Ref<FpsPlayer> player_;
    Vector3 velocity_{};
    Vector3 groundNormal_{0, 1, 0};
    bool grounded_ = false;
    bool crouching_ = false;
    bool ceilingHit_ = false;
    float eyeNow_ = -1.0f;
};

}  // namespace pd
