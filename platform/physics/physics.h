#pragma once
// The game's view of the physics world: ray casts, shape casts and overlap
// tests against the colliders of the loaded scenes, the layer names and the
// layer collision matrix. All of it goes to the physics world of the current
// World (PhysicsWorld::current()).
//
// Layer masks have bit `1 << layer` set for every layer a query may hit.
// Queries see every transform change made so far (moved colliders are synced
// before the query), but shape field changes written by name (scene files,
// the script driver) only after the next physics step; setters act at once.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace pd {

class Collider;
class Rigidbody;
class Transform;
class GameObject;

// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction {
    UseGlobal,  // as Physics::queriesHitTriggers() says
    Ignore,
    Collide,
};

struct RaycastHit {
    Collider* collider = nullptr;
    Vector3 point{};
    Vector3 normal{};  // surface normal at the point, facing the caster
    float distance = 0.0f;
    Rigidbody* rigidbody = nullptr;  // the collider's attached rigidbody, if any
    // The rigidbody's transform when there is one, else the collider's.
    Transform* transform = nullptr;
};

struct ContactPoint {
    Vector3 point{};
    // Points from the other collider towards this one.
    Vector3 normal{};
    // Negative while the two overlap.
    float separation = 0.0f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

// What a component learns in onCollisionEnter: everything is about the
// other party, seen from the receiving object.
struct Collision {
    Collider* collider = nullptr;
    Rigidbody* rigidbody = nullptr;
    Transform* transform = nullptr;
    GameObject* gameObject = nullptr;
    std::vector<ContactPoint> contacts;
    // Velocity of the receiving body relative to the other one at the start
    // of the step that made the contact (its length is the impact speed).
    Vector3 relativeVelocity{};
};

class Physics {
public:
    static constexpr int AllLayers = ~0;
    static constexpr int IgnoreRaycastLayer = 2;
    static constexpr int DefaultRaycastLayers = ~(1 << IgnoreRaycastLayer);

    static Vector3 gravity();
    static void setGravity(Vector3 gravity);
    // Default for queries called with QueryTriggerInteraction::UseGlobal (true).
    static bool queriesHitTriggers();
    static void setQueriesHitTriggers(bool hit);

    // The layer collision matrix (symmetric; every pair collides by default).
    // Out-of-range layers are an error line and change nothing.
    static void ignoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool getIgnoreLayerCollision(int layer1, int layer2);

    // Layer names are shared by every world. Built in: 0 "Default",
    // 1 "TransparentFX", 2 "Ignore Raycast", 4 "Water", 5 "UI", 13 "Enemy".
    // Out of range reads give "".
    static const std::string& layerName(int layer);
    static void setLayerName(int layer, std::string name);
    // -1 when no layer has that name (an empty name never matches).
    static int nameToLayer(std::string_view name);
    // Mask with the bits of the named layers; unknown names add nothing.
    static int getMask(std::initializer_list<std::string_view> layerNames);

    // Pushes pending transform changes to the physics world now (queries and
    // the step do this by themselves).
    static void syncTransforms();

    // First hit along the ray. A zero direction or a negative distance hits
    // nothing; a ray starting inside a convex collider does not hit it.
    static bool raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance = Mathf::Infinity,
                        int layerMask = AllLayers, QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static bool raycast(Vector3 origin, Vector3 direction, float maxDistance = Mathf::Infinity,
                        int layerMask = AllLayers, QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    // Every collider along the ray (nearest point of each), sorted by
    // distance; `out` is replaced. Returns the count.
    static int raycastAll(Vector3 origin, Vector3 direction, std::vector<RaycastHit>& out,
                          float maxDistance = Mathf::Infinity, int layerMask = AllLayers,
                          QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);

    // A sphere (or a capsule with end centres point1/point2) swept along the
    // direction; distance is how far it travelled. Colliders it overlaps at
    // the start are not reported.
    static bool sphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance = Mathf::Infinity, int layerMask = AllLayers,
                           QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static bool capsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, RaycastHit& hit,
                            float maxDistance = Mathf::Infinity, int layerMask = AllLayers,
                            QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);

    // Colliders touching or inside the shape, in creation order; `out` is
    // replaced. Returns the count.
    static int overlapSphere(Vector3 center, float radius, std::vector<Collider*>& out, int layerMask = AllLayers,
                             QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static int overlapBox(Vector3 center, Vector3 halfExtents, std::vector<Collider*>& out,
                          Quaternion orientation = Quaternion::identity(), int layerMask = AllLayers,
                          QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static int overlapCapsule(Vector3 point1, Vector3 point2, float radius, std::vector<Collider*>& out,
                              int layerMask = AllLayers,
                              QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static bool checkSphere(Vector3 center, float radius, int layerMask = AllLayers,
                            QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
    static bool checkCapsule(Vector3 point1, Vector3 point2, float radius, int layerMask = AllLayers,
                             QueryTriggerInteraction query = QueryTriggerInteraction::UseGlobal);
};

}  // namespace pd
