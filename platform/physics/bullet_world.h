#pragma once
// Inside the physics world: the Bullet objects behind the components and the
// bookkeeping that keeps them in step with the scene. Only platform/physics
// (its tests and its benchmark) include this header.
//
// Each collider is present in Bullet in one of three roles:
//   Static    its own static collision object (no rigidbody above it);
//   Child     a child shape of its rigidbody's compound (solid box, sphere,
//             capsule under a rigidbody);
//   Follower  its own kinematic object placed after the body every step
//             (triggers and meshes under a rigidbody).
// Shapes carry the object's scale. The world watches the transform of every
// body and collider it holds (PoseWatcher): a touch of one of them or of an
// ancestor puts that transform on a list, and the next pass compares only
// what is on it (and the watched ones below it) against the last synced pose,
// so an idle scene costs nothing per query and a busy one only what moved.
// Kinematic bodies moved by code give the broadphase a box with some room
// to spare, so small steps (an agent walking) leave Bullet's tree alone.

#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/transform.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace pd {

class World;
class Transform;
class GameObject;

namespace physics_detail {

inline btVector3 toBt(Vector3 v) { return btVector3(v.x, v.y, v.z); }
inline Vector3 fromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quaternion q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quaternion fromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform toBtTransform(Vector3 position, Quaternion rotation) {
    return btTransform(toBt(rotation), toBt(position));
}

// Position, rotation and (signed) scale of an object in some space.
struct Pose {
    Vector3 position{};
    Quaternion rotation{};
    Vector3 scale{1, 1, 1};
    bool operator==(const Pose&) const = default;
};

// Pose of `t` in the space of `stop` (nullptr: the world), composed from the
// local values on the way up. Always computed the same way, so an unchanged
// tree gives bit-identical results.
Pose composePose(const Transform& t, const Transform* stop);

std::uint64_t nextSerial();

struct BodyState;
struct ColliderState;

// What a Bullet collision object stands for (its user pointer).
struct Presence {
    ColliderState* collider = nullptr;  // an object of the collider's own
    BodyState* body = nullptr;          // a body's compound
    BodyState* anchor = nullptr;        // the rigidbody it belongs to
    bool trigger = false;
    bool dynamic = false;
    std::uint32_t layers = 0;  // layers of the colliders inside
    std::uint32_t meets = 0;   // layers those may touch
};

enum class Role : std::uint8_t { None, Static, Child, Follower };

// What a shape was built from; a change means a rebuild.
struct ShapeParams {
    Vector3 center{};
    Vector3 size{};
    float radius = 0.0f;
    float height = 0.0f;
    int direction = 0;
    int resolution = 0;
    std::uint32_t revision = 0;
    std::size_t count0 = 0;
    std::size_t count1 = 0;
    bool operator==(const ShapeParams&) const = default;
};
ShapeParams paramsOf(const Collider& c);
// paramsOf(c) == p, without building the record (checked every step).
bool sameParams(const Collider& c, const ShapeParams& p);

struct ColliderState {
    Collider* owner = nullptr;
    const Transform* transform = nullptr;  // the owner's, kept from when it joins: pose syncs read it often
    std::uint64_t serial = 0;
    PhysicsWorld::Impl* world = nullptr;  // set while taking part
    Role role = Role::None;
    bool dirty = false;  // queued for rebuilding its presence
    BodyState* anchor = nullptr;
    int childIndex = -1;
    int layer = 0;         // as built
    bool trigger = false;  // as built
    bool built = false;
    ShapeParams params;    // as built
    Vector3 builtScale{};
    Pose placement;        // world pose (Static) or pose relative to the anchor's object
    Vector3 localOffset{}; // shape centre in the object's local space (center; terrain middle)
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionShape> meshShape;  // the unscaled tree under a scaled mesh
    std::unique_ptr<btTriangleIndexVertexArray> meshArrays;
    std::vector<float> vertexData;
    std::vector<int> indexData;
    std::vector<float> heightData;
    std::unique_ptr<btCollisionObject> object;  // Static and Follower
    bool inWorld = false;
    Presence presence;
    std::uint32_t stamp = 0;  // last query that met it
    std::uint32_t slot = 0;   // its entry in that query's results
    std::uint32_t syncPass = 0;  // last pose pass that looked at it
};

struct BodyState {
    Rigidbody* owner = nullptr;
    const Transform* transform = nullptr;  // the owner's, kept from when it joins
    std::uint64_t serial = 0;
    PhysicsWorld::Impl* world = nullptr;
    bool dirty = false;
    int depth = 0;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    bool inWorld = false;
    Presence presence;
    std::vector<ColliderState*> children;  // by compound child index
    std::vector<ColliderState*> followers;
    btTransform principal = btTransform::getIdentity();  // body frame in the object's unscaled frame
    btTransform principalInverse = btTransform::getIdentity();
    btVector3 inertiaPerKg{0, 0, 0};
    Pose pose;  // object pose last taken from or written to the transform
    // Settings as applied.
    bool kinematic = false;
    bool gravity = true;
    bool freeze = false;
    bool freezeTilt = false;
    float mass = 1.0f;
    // Movement asked for the next step.
    bool moveTo = false;
    bool turnTo = false;
    Vector3 targetPosition{};
    Quaternion targetRotation{};
    bool movedThisStep = false;
    Vector3 velocityBefore{};  // at the start of the last step
    Vector3 pendingVelocity{};
    Vector3 pendingAngularVelocity{};
    std::uint32_t syncPass = 0;  // last pose pass that looked at it
};

struct Access {
    static ColliderState& state(const Collider& c) { return *c.state_; }
    static BodyState& state(const Rigidbody& r) { return *r.state_; }
    static void apply(ConstantForce& f) { f.apply(); }
};

// Broadphase rules: who may meet whom at all.
struct PairFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

// Which colliders a query may report.
struct QueryFilter {
    std::uint32_t mask = ~0u;
    bool triggers = true;
    bool accepts(const ColliderState& s) const;
    bool acceptsObject(const btCollisionObject* object) const;
};

// A box a closest-hit ray still has to open, and where the ray enters it.
struct RayStep {
    const btDbvtNode* node;
    float entry;
};

// The collider a Bullet result stands for: the object's own collider, or the
// compound child `index`.
ColliderState* resolve(const btCollisionObject* object, int index);

}  // namespace physics_detail

struct PhysicsWorld::Impl final : PoseWatcher {
    Impl();
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    using ColliderState = physics_detail::ColliderState;
    using BodyState = physics_detail::BodyState;
    using Pose = physics_detail::Pose;

    // Components joining and leaving.
    void addCollider(ColliderState& s);
    // raiseExits: end its trigger contacts with callbacks (not when it is half destroyed).
    void removeCollider(ColliderState& s, bool raiseExits);
    void markDirty(ColliderState& s);
    void addBody(BodyState& b);
    void removeBody(BodyState& b);
    void markDirty(BodyState& b);
    void applySettings(BodyState& b);
    void addConstantForce(ConstantForce& f);
    void removeConstantForce(ConstantForce& f);

    // Keeping Bullet in step with the scene.
    void ensureStructure();
    void prepare();
    void prepareForQuery();
    void step(float dt);

    // Settings.
    bool layersCollide(int a, int b) const { return (meets[a] >> b) & 1u; }
    void setLayersCollide(int a, int b, bool collide);
    void setGravity(Vector3 g);

    // Queries.
    bool raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, QueryTriggerInteraction q,
                 RaycastHit* hit);
    int raycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask, QueryTriggerInteraction q,
                   std::vector<RaycastHit>& out);
    bool sweep(const btConvexShape& shape, const btTransform& from, Vector3 direction, float maxDistance,
               float reach, int layerMask, QueryTriggerInteraction q, RaycastHit& hit);
    int overlap(const btCollisionShape& shape, const btTransform& at, int layerMask, QueryTriggerInteraction q,
                std::vector<Collider*>* out);
    Bounds boundsOf(const ColliderState& s);
    btTransform shapeFrame(const ColliderState& s) const;

    physics_detail::QueryFilter filterFor(int layerMask, QueryTriggerInteraction q) const;
    std::uint32_t nextStamp();
    void fillHit(const ColliderState& s, float distance, Vector3 point, Vector3 normal, RaycastHit& hit) const;
    // Clips a cast to the part inside the world's bounds; false when it misses them.
    bool clipToWorld(Vector3 origin, Vector3 direction, float maxDistance, float reach, float& length) const;

    Vector3 gravity{0.0f, -9.81f, 0.0f};
    bool queriesHitTriggers = true;
    std::uint32_t meets[32];

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
    physics_detail::PairFilter pairFilter;
    btSphereShape placeholder{0.05f};  // stands in for a body without solid colliders

    std::vector<ColliderState*> colliders;  // taking part, by creation order
    std::vector<BodyState*> bodies;         // taking part, parents before children
    std::vector<ConstantForce*> constantForces;
    std::unordered_map<const GameObject*, BodyState*> bodyByObject;

private:
    struct ContactRecord {
        ColliderState* lo;
        ColliderState* hi;
        Vector3 point;
        Vector3 normal;  // towards lo
        float distance;
    };
    struct ActivePair {
        std::uint64_t lo;
        std::uint64_t hi;
        ColliderState* a;
        ColliderState* b;
        bool trigger;
    };
    struct ContactEvent {
        std::uint64_t lo;
        std::uint64_t hi;
        Ref<Collider> a;
        Ref<Collider> b;
        bool trigger;
        std::uint32_t first;
        std::uint32_t count;
        Vector3 relativeVelocity;  // of a relative to b
    };
    enum class Callback { TriggerEnter, TriggerExit, CollisionEnter };

    // Structure.
    BodyState* findAnchor(const Collider& c) const;
    void recheckTree();
    void rebuild();
    void attach(ColliderState& s);
    void detach(ColliderState& s);
    bool buildShape(ColliderState& s);
    void removeChild(BodyState& b, ColliderState& s);
    void rebuildBody(BodyState& b);
    void placeFollowers(BodyState& b);
    void updatePresence(ColliderState& s);
    btTransform ownFrame(const ColliderState& s) const;
    btTransform objectTransform(const BodyState& b) const;
    void wakeAround(const btCollisionObject& object);
    void orderBodies();

    // Poses and the step.
    void poseMoved(Transform& t) override;
    void forget(Transform& t) override;
    void watch(BodyState& b);
    void watch(ColliderState& s);
    void unwatch(BodyState& b);
    void unwatch(ColliderState& s);
    // Every move noted so far is accounted for.
    void dropMoved();
    // The bodies and colliders at `t` and below that the pass must look at.
    void gatherMoved(const Transform& t);
    void checkFields();
    void syncPoses();
    void placeKinematic(btRigidBody& body);
    void refreshAabbs();
    void teleport(BodyState& b);
    void beforeStep(float dt);
    void afterStep();
    void keepUpright(BodyState& b);

    // Contacts.
    void gatherContacts();
    void raiseContacts();
    bool stillActive(const ContactEvent& e) const;
    void endContacts(ColliderState& s, GameObject* formerBodyObject, bool raise);
    void deliver(Collider& self, GameObject* selfBody, Collider& other, Callback what, const Collision* collision);
    static GameObject* bodyObjectOf(const ColliderState& s);

    std::vector<ColliderState*> dirtyColliders;
    std::vector<BodyState*> dirtyBodies;
    bool structureDirty = false;
    bool nestedBodies = false;
    bool bodiesChanged = false;
    bool aabbsStale = false;
    std::uint64_t seenPoses = ~0ull;
    std::uint64_t seenTree = ~0ull;
    // checkFields compares again only when a field may differ from what was
    // built: after a write through field descriptions, a layer change, a
    // rebuild or a settings change, or a pass that found something.
    std::uint64_t checkedFieldWrites = ~0ull;
    std::uint64_t checkedLayers = ~0ull;
    bool fieldsUnchecked = true;
    std::vector<Collider*> colliderScratch;
    std::vector<btScalar> massScratch;

    // What each watched transform carries, and the watched transforms touched since the last pass.
    struct Mirrors {
        BodyState* body = nullptr;
        std::vector<ColliderState*> colliders;
    };
    std::unordered_map<const Transform*, Mirrors> mirrored;
    // Erases the entry of `t` once nothing there is mirrored any more.
    void unmirror(Transform& t, std::unordered_map<const Transform*, Mirrors>::iterator it);
    std::vector<Transform*> moved;  // nullptr: forgotten since it was put there
    std::vector<BodyState*> movedBodies;
    std::vector<ColliderState*> movedColliders;
    std::uint32_t syncPass = 0;

    std::vector<ContactRecord> records;
    std::vector<ActivePair> active;
    std::vector<ActivePair> activeNext;
    std::vector<ContactEvent> exits;
    std::vector<ContactEvent> enters;
    Collision collision;

    std::uint32_t stamp = 0;

public:
    struct RayHitRecord {
        ColliderState* collider;
        float distance;
        btVector3 normal;
    };
    std::vector<RayHitRecord> rayHits;
    std::vector<physics_detail::RayStep> rayStack;
    std::vector<const btCollisionObject*> candidates;
};

}  // namespace pd
