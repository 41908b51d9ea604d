#pragma once
// Rigidbody: puts an object (with the colliders on it and below it) under
// the physics simulation. After each physics step the body's pose drives the
// object's transform; moving the transform by code teleports the body.
//
// A kinematic body is not moved by forces or gravity: code moves it (through
// the transform, or movePosition/moveRotation, which give it a velocity so
// it pushes dynamic bodies). isKinematic may change at any time.
//
// Drag is a simple linear damping: every step the velocity is scaled by
// 1 / (1 + drag * fixedDeltaTime) before the step's forces act, so a
// falling body with drag d reaches about g / d. angularDrag does the same to
// the angular velocity.
//
// Angular quantities are in radians. Forces are newtons and apply during the
// next physics step; impulses and velocity changes act at once.

#include <cstdint>
#include <memory>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace pd {

namespace physics_detail {
struct BodyState;
struct Access;
}  // namespace physics_detail

enum class ForceMode {
    Force,           // newtons, over the step (uses mass)
    Acceleration,    // metres per second squared, over the step (ignores mass)
    Impulse,         // newton-seconds, at once (uses mass)
    VelocityChange,  // metres per second, at once (ignores mass)
};

class Rigidbody final : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void setMass(float mass);  // kilograms; clamped to at least 1e-7
    float drag() const { return drag_; }
    void setDrag(float drag);  // clamped to at least 0
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float drag);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool use);
    bool isKinematic() const { return isKinematic_; }
    void setIsKinematic(bool kinematic);
    bool freezeRotation() const { return freezeRotation_; }
    void setFreezeRotation(bool freeze);
    // Turns about the world's vertical only: forces and contacts never tip
    // it over (an aircraft body that flies level).
    bool freezeTilt() const { return freezeTilt_; }
    void setFreezeTilt(bool freeze);

    Vector3 velocity() const;
    void setVelocity(Vector3 velocity);  // ignored while kinematic
    Vector3 angularVelocity() const;     // radians per second, world axes
    void setAngularVelocity(Vector3 velocity);

    // The body's pose (that of its object).
    Vector3 position() const;
    Quaternion rotation() const;
    // Centre of mass relative to position(), along the object's axes, in metres.
    Vector3 centerOfMass() const;
    Vector3 worldCenterOfMass() const;

    // Moves the body to the pose in the next physics step: kinematic bodies
    // travel there (and push what is in the way), dynamic ones teleport.
    void movePosition(Vector3 position);
    void moveRotation(Quaternion rotation);

    void addForce(Vector3 force, ForceMode mode = ForceMode::Force);
    // Force along the body's own axes.
    void addRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    void addTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    // Force applied at a world point: it turns the body as well as pushing it.
    void addForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);
    // Pushes the body away from `explosionPosition`: full strength at the
    // centre, falling linearly (1 - distance / radius) to nothing at the
    // radius and beyond, where distance is that of the centre of mass. The
    // push points from the centre, lowered by upwardsModifier, towards the
    // centre of mass, so a positive modifier lifts bodies. A radius of zero or
    // less has no effect.
    void addExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);

    bool isSleeping() const;
    void wakeUp();
    void sleep();

    void onEnable() override;
    void onDisable() override;

    static void describe(TypeBuilder<Rigidbody>& t);

private:
    friend struct physics_detail::Access;

    float mass_ = 1.0f;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    bool useGravity_ = true;
    bool isKinematic_ = false;
    bool freezeRotation_ = false;
    bool freezeTilt_ = false;
    std::unique_ptr<physics_detail::BodyState> state_;
};

// Adds the same forces to the Rigidbody on its object in every physics step.
class ConstantForce final : public Component {
public:
    Vector3 force() const { return force_; }
    void setForce(Vector3 f) { force_ = f; }
    // Along the body's own axes.
    Vector3 relativeForce() const { return relativeForce_; }
    void setRelativeForce(Vector3 f) { relativeForce_ = f; }
    Vector3 torque() const { return torque_; }
    void setTorque(Vector3 t) { torque_ = t; }
    Vector3 relativeTorque() const { return relativeTorque_; }
    void setRelativeTorque(Vector3 t) { relativeTorque_ = t; }

    void onEnable() override;
    void onDisable() override;

    static void describe(TypeBuilder<ConstantForce>& t);

private:
    friend struct physics_detail::Access;
    void apply();

    Vector3 force_{};
    Vector3 relativeForce_{};
    Vector3 torque_{};
    Vector3 relativeTorque_{};
    Ref<Rigidbody> body_;
};

}  // namespace pd
