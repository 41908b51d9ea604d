/*
 * Passes the settings, velocities, forces and pose requests of a rigidbody to its Bullet body
 * through a BodyState shared with the physics world. Enabling hands that state to the world and
 * disabling takes it out; a pending Bullet body is built when a call needs it. While there is no
 * body, velocities are kept in the state, poses are read from and written to the transform, and
 * forces are dropped. ConstantForce feeds its stored vectors through the same force calls.
 */
#include "platform/physics/rigidbody.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/physics_world.h"

namespace pd {

using physics_detail::BodyState;
using physics_detail::fromBt;
using physics_detail::toBt;

namespace {
// The Bullet body of a rigidbody taking part, built if it was pending.
btRigidBody* liveBody(const BodyState& s) {
    // A null world means the rigidbody is not taking part. Otherwise pending structure changes are
    // carried out first, so a call made right after enabling already finds its body.
    if (!s.world) return nullptr;
    s.world->ensureStructure();
    return s.body.get();
}

btRigidBody* dynamicBody(const BodyState& s) {
    btRigidBody* b = liveBody(s);
    return b && !b->isKinematicObject() ? b : nullptr;
}

// Pose of the object (not of the body's centre of mass) as the simulation has it.
btTransform objectPose(const BodyState& s) {
    // Call only once liveBody has returned a body. The inverse takes the centre of mass offset off
    // again: with the centre at (0,1,0) and no rotation, a body at (0,5,0) gives an object at
    // (0,4,0).
    s.world->prepare();
    return s.body->getWorldTransform() * s.principalInverse;
}
}  // namespace

Rigidbody::Rigidbody() : state_(std::make_unique<BodyState>()) {
    state_->owner = this;
    state_->serial = physics_detail::nextSerial();
}

Rigidbody::~Rigidbody() {
    if (state_->world) state_->world->removeBody(*state_);
}

void Rigidbody::onEnable() { PhysicsWorld::current().impl().addBody(*state_); }

void Rigidbody::onDisable() {
    if (state_->world) state_->world->removeBody(*state_);
}

void Rigidbody::setMass(float mass) {
    // Bullet treats zero mass as a static body, so the mass has a tiny floor; NaN fails the
    // comparison and gets the floor too.
    mass_ = mass >= 1e-7f ? mass : 1e-7f;
    if (state_->world) state_->world->applySettings(*state_);
}

void Rigidbody::setDrag(float drag) { drag_ = drag > 0 ? drag : 0.0f; }
void Rigidbody::setAngularDrag(float drag) { angularDrag_ = drag > 0 ? drag : 0.0f; }

void Rigidbody::setUseGravity(bool use) {
    useGravity_ = use;
    if (state_->world) state_->world->applySettings(*state_);
}

void Rigidbody::setIsKinematic(bool kinematic) {
    // A change marks the body dirty instead of going through applySettings, so setting the same
    // value again must not get that far.
    if (isKinematic_ == kinematic) return;
    isKinematic_ = kinematic;
    if (state_->world) state_->world->markDirty(*state_);
}

void Rigidbody::setFreezeRotation(bool freeze) {
    freezeRotation_ = freeze;
    if (state_->world) state_->world->applySettings(*state_);
}

void Rigidbody::setFreezeTilt(bool freeze) {
    freezeTilt_ = freeze;
    if (state_->world) state_->world->applySettings(*state_);
}

Vector3 Rigidbody::velocity() const {
    if (btRigidBody* b = liveBody(*state_)) return fromBt(b->getLinearVelocity());
    return state_->pendingVelocity;
}

void Rigidbody::setVelocity(Vector3 v) {
    if (isKinematic_) return;
    if (btRigidBody* b = liveBody(*state_)) {
        if (b->isKinematicObject()) return;
        b->setLinearVelocity(toBt(v));
        // Setting a velocity does not wake a sleeping Bullet body, so without this the new value
        // would have no effect until something else woke it.
        b->activate(true);
    } else {
        state_->pendingVelocity = v;
    }
}

Vector3 Rigidbody::angularVelocity() const {
    if (btRigidBody* b = liveBody(*state_)) return fromBt(b->getAngularVelocity());
    return state_->pendingAngularVelocity;
}

void Rigidbody::setAngularVelocity(Vector3 v) {
    if (isKinematic_) return;
    if (btRigidBody* b = liveBody(*state_)) {
        if (b->isKinematicObject()) return;
        // Bullet's setter ignores the angular factor, so locked axes are zeroed here: a factor of
        // (0,1,0) turns (1,2,3) into (0,2,0).
        b->setAngularVelocity(toBt(v) * b->getAngularFactor());
        b->activate(true);
    } else {
        state_->pendingAngularVelocity = v;
    }
}

Vector3 Rigidbody::position() const {
    if (!liveBody(*state_)) return transform().position();
    return fromBt(objectPose(*state_).getOrigin());
}

Quaternion Rigidbody::rotation() const {
    if (!liveBody(*state_)) return transform().rotation();
    return fromBt(objectPose(*state_).getRotation());
}

Vector3 Rigidbody::centerOfMass() const {
    if (!liveBody(*state_)) return Vector3::zero();
    return fromBt(state_->principal.getOrigin());
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (!liveBody(*state_)) return transform().position();
    state_->world->prepare();
    return fromBt(state_->body->getWorldTransform().getOrigin());
}

void Rigidbody::movePosition(Vector3 p) {
    if (!liveBody(*state_)) {
        transform().setPosition(p);
        return;
    }
    state_->moveTo = true;
    state_->targetPosition = p;
}

void Rigidbody::moveRotation(Quaternion q) {
    if (!liveBody(*state_)) {
        transform().setRotation(q);
        return;
    }
    state_->turnTo = true;
    state_->targetRotation = q;
}

void Rigidbody::addForce(Vector3 force, ForceMode mode) {
    btRigidBody* b = dynamicBody(*state_);
    if (!b) return;
    btVector3 f = toBt(force);
    // Force and Acceleration build up until the next step; Impulse and VelocityChange alter the
    // velocity at once. With mass 2 and a vector of length 10, Force gives an acceleration of 5
    // and Acceleration 10, while Impulse adds a speed of 5 and VelocityChange 10.
    switch (mode) {
        case ForceMode::Force:
            b->applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            b->applyCentralForce(f * b->getMass());
            break;
        case ForceMode::Impulse:
            b->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            b->setLinearVelocity(b->getLinearVelocity() + f * b->getLinearFactor());
            break;
    }
    b->activate(true);
}

void Rigidbody::addRelativeForce(Vector3 force, ForceMode mode) {
    if (!dynamicBody(*state_)) return;
    addForce(rotation() * force, mode);
}

void Rigidbody::addTorque(Vector3 torque, ForceMode mode) {
    btRigidBody* b = dynamicBody(*state_);
    if (!b) return;
    btVector3 t = toBt(torque);
    switch (mode) {
        case ForceMode::Force:
            b->applyTorque(t);
            break;
        case ForceMode::Acceleration: {
            // Torque that gives this angular acceleration: I_world * t.
            const btMatrix3x3& r = b->getWorldTransform().getBasis();
            // Local inertia is one number per body axis, so the vector is turned into body axes,
            // scaled there and turned back. Unrotated and with inertia (1,2,3), (0,4,0) becomes a
            // torque of (0,8,0).
            b->applyTorque(r * ((r.transpose() * t) * b->getLocalInertia()));
            break;
        }
        case ForceMode::Impulse:
            b->applyTorqueImpulse(t);
            break;
        case ForceMode::VelocityChange:
            b->setAngularVelocity(b->getAngularVelocity() + t * b->getAngularFactor());
            break;
    }
    b->activate(true);
}

void Rigidbody::addRelativeTorque(Vector3 torque, ForceMode mode) {
    if (!dynamicBody(*state_)) return;
    addTorque(rotation() * torque, mode);
}

void Rigidbody::addForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
    btRigidBody* b = dynamicBody(*state_);
    if (!b) return;
    state_->world->prepare();
    btVector3 f = toBt(force);
    // Bullet wants the offset from the centre of mass in world axes. A point at (3,0,0) with the
    // centre at (1,0,0) gives an arm of (2,0,0), so a force of (0,5,0) also adds a torque of
    // (0,0,10).
    btVector3 arm = toBt(position) - b->getCenterOfMassPosition();
    switch (mode) {
        case ForceMode::Force:
            b->applyForce(f, arm);
            break;
        case ForceMode::Acceleration:
            b->applyForce(f * b->getMass(), arm);
            break;
        case ForceMode::Impulse:
            b->applyImpulse(f, arm);
            break;
        case ForceMode::VelocityChange:
            b->applyImpulse(f * b->getMass(), arm);
            break;
    }
    b->activate(true);
}

void Rigidbody::addExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius,
                                  float upwardsModifier, ForceMode mode) {
    if (!dynamicBody(*state_) || !(explosionRadius > 0)) return;
    Vector3 centre = worldCenterOfMass();
    float distance = Vector3::Distance(centre, explosionPosition);
    if (!(distance < explosionRadius)) return;
    // Lowering the point the push comes from tilts the push upwards; the strength still follows
    // the distance to the real explosion position. A force of 100 with radius 10 at distance 4
    // gives 60.
    Vector3 from = explosionPosition - Vector3::up() * upwardsModifier;
    Vector3 direction = (centre - from).normalized();
    if (direction == Vector3::zero()) direction = Vector3::up();
    addForce(direction * (explosionForce * (1.0f - distance / explosionRadius)), mode);
}

bool Rigidbody::isSleeping() const {
    btRigidBody* b = dynamicBody(*state_);
    return b && !b->isActive();
}

void Rigidbody::wakeUp() {
    if (btRigidBody* b = dynamicBody(*state_)) b->activate(true);
}

void Rigidbody::sleep() {
    btRigidBody* b = dynamicBody(*state_);
    if (!b) return;
    // The velocities are cleared so that a body woken later starts from rest instead of carrying
    // on its old motion.
    b->setLinearVelocity(btVector3(0, 0, 0));
    b->setAngularVelocity(btVector3(0, 0, 0));
    b->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::describe(TypeBuilder<Rigidbody>& t) {
    t.field("mass", &Rigidbody::mass_)
        .field("drag", &Rigidbody::drag_)
        .field("angularDrag", &Rigidbody::angularDrag_)
        .field("useGravity", &Rigidbody::useGravity_)
        .field("isKinematic", &Rigidbody::isKinematic_)
        .field("freezeRotation", &Rigidbody::freezeRotation_)
        .field("freezeTilt", &Rigidbody::freezeTilt_)
        .op("WakeUp", &Rigidbody::wakeUp)
        .op("Sleep", &Rigidbody::sleep);
}

// ---------------------------------------------------------------- constant force

void ConstantForce::onEnable() { PhysicsWorld::current().impl().addConstantForce(*this); }

void ConstantForce::onDisable() {
    // Looks both worlds up without making them; PhysicsWorld::current() could build a physics
    // world just to remove something from it.
    if (World* w = World::currentOrNull())
        if (PhysicsWorld* p = PhysicsWorld::find(*w)) p->impl().removeConstantForce(*this);
}

void ConstantForce::apply() {
    Rigidbody* body = body_.get();
    // The reference is kept between calls and looked up again once the rigidbody is gone or sits
    // on another object.
    if (!body || &body->gameObject() != &gameObject()) {
        body = getComponent<Rigidbody>();
        body_ = body;
    }
    if (!body || !body->isActiveAndEnabled()) return;
    // Zero vectors are skipped because the force calls end by waking the body, so a component with
    // nothing to apply would keep it awake.
    if (force_ != Vector3::zero()) body->addForce(force_);
    if (relativeForce_ != Vector3::zero()) body->addRelativeForce(relativeForce_);
    if (torque_ != Vector3::zero()) body->addTorque(torque_);
    if (relativeTorque_ != Vector3::zero()) body->addRelativeTorque(relativeTorque_);
}

void ConstantForce::describe(TypeBuilder<ConstantForce>& t) {
    t.field("force", &ConstantForce::force_)
        .field("relativeForce", &ConstantForce::relativeForce_)
        .field("torque", &ConstantForce::torque_)
        .field("relativeTorque", &ConstantForce::relativeTorque_);
}

PD_COMPONENT(Rigidbody)
PD_COMPONENT(ConstantForce)

}  // namespace pd
