/*
 * Builds Bullet's view of the game from colliders and rigidbodies and keeps one physics world for
 * each World that asks for it. Components that join or change are marked dirty, and a later
 * rebuild attaches colliders first and then rebuilds the bodies they marked. A collider becomes a
 * child of its body's compound, a follower with its own object, or a static object. Each Bullet
 * object points to a Presence, from which the pair and query filters read layers and from which
 * hits are traced back to colliders. The order of a body's children must match the order in its
 * compound, as hits arrive as child indices.
 */
#include "platform/physics/physics_world.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/physics/bullet_world.h"

namespace pd {
namespace physics_detail {

namespace {
constexpr int kPlaceholderTag = 0x7064;  // user index of the placeholder shape
constexpr float kFriction = 0.6f;

// Lets compound children meet only what their own layer allows.
bool childShapesMeet(const btCollisionShape* a, const btCollisionShape* b) {
    // The placeholder merely keeps a compound from being empty, so it meets nothing.
    if (a->getUserIndex() == kPlaceholderTag || b->getUserIndex() == kPlaceholderTag) return false;
    auto* sa = static_cast<const ColliderState*>(a->getUserPointer());
    auto* sb = static_cast<const ColliderState*>(b->getUserPointer());
    if (!sa || !sb) return true;  // a query shape
    // A collider without a world has left the simulation and meets nothing.
    if (!sa->world) return false;
    return sa->world->layersCollide(sa->layer, sb->layer);
}

struct WakeBodies : btBroadphaseAabbCallback {
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        // Static and kinematic objects are passed over, since they keep the activation state they
        // were given when they were set up.
        if (!o->isStaticOrKinematicObject()) o->activate(true);
        return true;
    }
};

// The result is used as a weight for sharing a body's mass among its shapes, so ratios are what
// count. The small floor keeps the total above zero for the division in rebuildBody.
float shapeVolume(const btCollisionShape& shape) {
    constexpr float pi = Mathf::PI;
    float v = 0.0f;
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            v = 8.0f * h.x() * h.y() * h.z();
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            float r = static_cast<const btSphereShape&>(shape).getRadius();
            v = 4.0f / 3.0f * pi * r * r * r;
            break;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& c = static_cast<const btCapsuleShape&>(shape);
            float r = c.getRadius();
            // A cylinder between two half spheres: radius 0.5 and half height 0.5 give about 0.785
            // + 0.524 = 1.309.
            v = pi * r * r * 2.0f * c.getHalfHeight() + 4.0f / 3.0f * pi * r * r * r;
            break;
        }
        default:
            break;
    }
    return std::max(v, 1e-9f);
}
}  // namespace

// Gives the pose of t in the frame of `stop`, or in world space when stop is null, by applying one
// ancestor after another on the way up. A child at (1,0,0) under an unrotated parent at (0,0,5)
// with scale 2 comes out at (2,0,5). Scales are multiplied axis by axis, so shear is not
// represented.
Pose composePose(const Transform& t, const Transform* stop) {
    Pose p;
    for (const Transform* a = &t; a && a != stop; a = a->parent()) {
        Vector3 s = a->localScale();
        Quaternion r = a->localRotation();
        p.position = r * Vector3::Scale(s, p.position) + a->localPosition();
        p.rotation = r * p.rotation;
        p.scale = Vector3::Scale(s, p.scale);
    }
    return p;
}

// Serials start at 1 and grow with each call. The ordering of bodies, colliders and contact pairs
// relies on their being unique.
std::uint64_t nextSerial() {
    static std::uint64_t serial = 0;
    return ++serial;
}

// Takes the snapshot that later decides whether a shape must be built again. Meshes and terrains
// are represented by a revision and element counts, so their data is not compared element by
// element.
ShapeParams paramsOf(const Collider& c) {
    ShapeParams p;
    switch (c.shapeKind()) {
        case Collider::ShapeKind::Box: {
            const auto& b = static_cast<const BoxCollider&>(c);
            p.center = b.center();
            p.size = b.size();
            break;
        }
        case Collider::ShapeKind::Sphere: {
            const auto& s = static_cast<const SphereCollider&>(c);
            p.center = s.center();
            p.radius = s.radius();
            break;
        }
        case Collider::ShapeKind::Capsule: {
            const auto& s = static_cast<const CapsuleCollider&>(c);
            p.center = s.center();
            p.radius = s.radius();
            p.height = s.height();
            p.direction = s.direction();
            break;
        }
        case Collider::ShapeKind::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            p.revision = m.revision();
            p.count0 = m.vertices().size();
            p.count1 = m.triangles().size();
            break;
        }
        case Collider::ShapeKind::Terrain: {
            const auto& t = static_cast<const TerrainCollider&>(c);
            p.revision = t.revision();
            p.size = t.size();
            p.resolution = t.resolution();
            p.count0 = t.heights().size();
            break;
        }
    }
    return p;
}

// Has to stay in step with paramsOf: a field added there but left out here would let checkFields
// overlook a change to it.
bool sameParams(const Collider& c, const ShapeParams& p) {
    // Field by field what paramsOf(c) == p compares: the fields a kind leaves
    // out are at their defaults on both sides.
    switch (c.shapeKind()) {
        case Collider::ShapeKind::Box: {
            const auto& b = static_cast<const BoxCollider&>(c);
            return b.center() == p.center && b.size() == p.size && p.radius == 0.0f && p.height == 0.0f &&
                   p.direction == 0 && p.resolution == 0 && p.revision == 0 && p.count0 == 0 && p.count1 == 0;
        }
        case Collider::ShapeKind::Sphere: {
            const auto& sp = static_cast<const SphereCollider&>(c);
            return sp.center() == p.center && sp.radius() == p.radius && p.size == Vector3{} && p.height == 0.0f &&
                   p.direction == 0 && p.resolution == 0 && p.revision == 0 && p.count0 == 0 && p.count1 == 0;
        }
        case Collider::ShapeKind::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            return cap.center() == p.center && cap.radius() == p.radius && cap.height() == p.height &&
                   cap.direction() == p.direction && p.size == Vector3{} && p.resolution == 0 && p.revision == 0 &&
                   p.count0 == 0 && p.count1 == 0;
        }
        case Collider::ShapeKind::Mesh:
        case Collider::ShapeKind::Terrain:
            break;
    }
    return paramsOf(c) == p;
}

// Decides which box overlaps become pairs at all. Objects without a presence, two static ones and
// parts of one body are turned away before layers are considered.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
    auto* a = static_cast<const Presence*>(static_cast<btCollisionObject*>(proxy0->m_clientObject)->getUserPointer());
    auto* b = static_cast<const Presence*>(static_cast<btCollisionObject*>(proxy1->m_clientObject)->getUserPointer());
    if (!a || !b) return false;
    if (!a->anchor && !b->anchor) return false;  // static meets static: nothing to do
    if (a->anchor == b->anchor) return false;    // parts of one body
    // Two solid parties need a dynamic body between them to matter.
    if (!a->trigger && !b->trigger && !a->dynamic && !b->dynamic) return false;
    // One direction is enough because setLayersCollide writes both. For a body the masks combine
    // its children: layers 0 and 3 give 9, which passes against a mask of 8, and childShapesMeet
    // then drops the child on layer 0.
    return (a->layers & b->meets) != 0;
}

bool QueryFilter::accepts(const ColliderState& s) const {
    if (!triggers && s.trigger) return false;
    // Reads the object's present layer, not the copy taken when the collider was attached.
    return (mask >> s.owner->gameObject().layer()) & 1u;
}

bool QueryFilter::acceptsObject(const btCollisionObject* object) const {
    auto* p = static_cast<const Presence*>(object->getUserPointer());
    if (!p) return false;
    if (p->collider) return accepts(*p->collider);
    // A coarse test for a compound body: one child on a wanted layer is enough. Triggers need no
    // check here, since attach does not make them children.
    return (p->layers & mask) != 0;
}

// Finds the collider behind a Bullet object. Objects with a single collider ignore the index; for
// a body it selects the child. An index outside the children, such as one for the placeholder of
// an empty body, gives null.
ColliderState* resolve(const btCollisionObject* object, int index) {
    auto* p = static_cast<const Presence*>(object->getUserPointer());
    if (!p) return nullptr;
    if (p->collider) return p->collider;
    if (!p->body || index < 0 || index >= static_cast<int>(p->body->children.size())) return nullptr;
    return p->body->children[static_cast<std::size_t>(index)];
}

}  // namespace physics_detail

using namespace physics_detail;

// ---------------------------------------------------------------- the world per World

namespace {
// Neither pointer owns anything; the PhysicsWorld destructor takes its entry out.
struct Registered {
    const World* world;
    PhysicsWorld* physics;
};
// Never destroyed: a World torn down during exit may still look itself up.
std::vector<Registered>& registry() {
    static auto* r = new std::vector<Registered>();
    return *r;
}
}  // namespace

PhysicsWorld* PhysicsWorld::find(const World& world) {
    for (const Registered& r : registry())
        if (r.world == &world) return r.physics;
    return nullptr;
}

PhysicsWorld& PhysicsWorld::current() {
    World& w = World::current();
    if (PhysicsWorld* p = find(w)) return *p;
    // The hook owns the physics world, so it goes when the World drops its hooks.
    std::shared_ptr<PhysicsWorld> owned(new PhysicsWorld());
    PhysicsWorld* raw = owned.get();
    registry().push_back({&w, raw});
    // The captured pointer is the one that keeps the physics world alive after this function
    // returns; the registry entry and the returned reference do not.
    w.addHook(FrameHook::PhysicsStep, [owned] { owned->impl_->step(Time::fixedDeltaTime()); });
    return *raw;
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
    auto& r = registry();
    // Without this, find could hand out a destroyed physics world.
    r.erase(std::remove_if(r.begin(), r.end(), [this](const Registered& e) { return e.physics == this; }), r.end());
}

Vector3 PhysicsWorld::gravity() const { return impl_->gravity; }
void PhysicsWorld::setGravity(Vector3 g) { impl_->setGravity(g); }
bool PhysicsWorld::queriesHitTriggers() const { return impl_->queriesHitTriggers; }
void PhysicsWorld::setQueriesHitTriggers(bool hit) { impl_->queriesHitTriggers = hit; }

namespace {
// Layers are bit positions in 32-bit masks, so a value outside this range could not be shifted
// validly.
bool validLayer(int layer) { return layer >= 0 && layer < 32; }
}  // namespace

bool PhysicsWorld::layersCollide(int layer1, int layer2) const {
    return validLayer(layer1) && validLayer(layer2) && impl_->layersCollide(layer1, layer2);
}

void PhysicsWorld::setLayersCollide(int layer1, int layer2, bool collide) {
    if (!validLayer(layer1) || !validLayer(layer2)) {
        Log::error("Physics: layers " + std::to_string(layer1) + " and " + std::to_string(layer2) +
                   " must both be 0..31");
        return;
    }
    impl_->setLayersCollide(layer1, layer2, collide);
}

void PhysicsWorld::syncTransforms() { impl_->prepareForQuery(); }

// ---------------------------------------------------------------- Impl

PhysicsWorld::Impl::Impl() {
    // At the start each layer meets all 32, itself included.
    std::fill(std::begin(meets), std::end(meets), ~0u);
    dynamics.setGravity(toBt(gravity));
    // Static objects only change when we move them (and then we update them).
    dynamics.setForceUpdateAllAabbs(false);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&pairFilter);
    placeholder.setUserIndex(kPlaceholderTag);
    // These two callbacks are global to Bullet and shared by all physics worlds, which is why
    // childShapesMeet gets the world from the collider.
    gCompoundChildShapePairCallback = &childShapesMeet;
    gCompoundCompoundChildShapePairCallback = &childShapesMeet;
    records.reserve(256);
    moved.reserve(256);
    movedBodies.reserve(128);
    movedColliders.reserve(128);
    active.reserve(64);
    activeNext.reserve(64);
}

PhysicsWorld::Impl::~Impl() {
    // Loops over a copy because removeBody erases from the list. Bodies go first, which releases
    // their children and followers before the colliders are taken apart.
    for (BodyState* b : std::vector<BodyState*>(bodies)) removeBody(*b);
    for (ColliderState* s : std::vector<ColliderState*>(colliders)) {
        detach(*s);
        unwatch(*s);
        // Clearing world and dirty lets the component join another world later. No exit callbacks
        // are raised during this teardown.
        s->world = nullptr;
        s->dirty = false;
    }
}

void PhysicsWorld::Impl::setGravity(Vector3 g) {
    // Kept beside Bullet's own value because applySettings hands it to bodies that use gravity.
    gravity = g;
    dynamics.setGravity(toBt(g));
}

void PhysicsWorld::Impl::setLayersCollide(int a, int b, bool collide) {
    // Each layer's bit goes into the other's row, which keeps the table symmetric. For layers 2
    // and 5, meets[2] changes bit 5 and meets[5] changes bit 2.
    std::uint32_t ba = 1u << b, bb = 1u << a;
    if (collide) {
        meets[a] |= ba;
        meets[b] |= bb;
    } else {
        meets[a] &= ~ba;
        meets[b] &= ~bb;
    }
    // Broadphase pairs were admitted under the old rules: every presence is rebuilt.
    for (ColliderState* s : colliders) markDirty(*s);
}

// ---------------------------------------------------------------- joining and leaving

void PhysicsWorld::Impl::addCollider(ColliderState& s) {
    if (s.world) return;
    s.world = this;
    s.transform = &s.owner->transform();
    watch(s);
    // Keeps the list sorted by serial, which removeCollider's binary search and the scan in
    // syncPoses depend on.
    auto at = std::upper_bound(colliders.begin(), colliders.end(), s.serial,
                               [](std::uint64_t serial, const ColliderState* c) { return serial < c->serial; });
    colliders.insert(at, &s);
    markDirty(s);
}

void PhysicsWorld::Impl::removeCollider(ColliderState& s, bool raiseExits) {
    if (s.world != this) return;
    // Has to be read before detach clears the anchor, because the exit callbacks still go to that
    // body's object.
    GameObject* formerBody = bodyObjectOf(s);
    detach(s);
    auto it = std::lower_bound(colliders.begin(), colliders.end(), s.serial,
                               [](const ColliderState* c, std::uint64_t serial) { return c->serial < serial; });
    if (it != colliders.end() && *it == &s) colliders.erase(it);
    if (s.dirty) {
        // The dirty list holds plain pointers, so a departing collider must not stay on it for
        // rebuild to find.
        dirtyColliders.erase(std::remove(dirtyColliders.begin(), dirtyColliders.end(), &s), dirtyColliders.end());
        s.dirty = false;
    }
    unwatch(s);
    s.world = nullptr;
    // Comes last because it may run callbacks, which should find the collider already out of the
    // world.
    endContacts(s, raiseExits ? formerBody : nullptr, raiseExits);
}

// Queues the collider for rebuild, with its own flag preventing a second entry. Setting
// fieldsUnchecked makes the next checkFields compare even if the write counters stand still.
void PhysicsWorld::Impl::markDirty(ColliderState& s) {
    structureDirty = true;
    fieldsUnchecked = true;
    if (s.dirty) return;
    s.dirty = true;
    dirtyColliders.push_back(&s);
}

void PhysicsWorld::Impl::markDirty(BodyState& b) {
    structureDirty = true;
    fieldsUnchecked = true;
    if (b.dirty) return;
    b.dirty = true;
    dirtyBodies.push_back(&b);
}

void PhysicsWorld::Impl::addBody(BodyState& b) {
    if (b.world) return;
    GameObject& g = b.owner->gameObject();
    // One body per object. A refused one keeps a null world, so removing it later does nothing.
    if (!bodyByObject.emplace(&g, &b).second) {
        Log::error("Rigidbody on '" + g.path() + "': the object already has a rigidbody; this one is ignored");
        return;
    }
    b.world = this;
    b.transform = &b.owner->transform();
    watch(b);
    bodies.push_back(&b);
    markDirty(b);
    // Colliders here and below may now belong to this body.
    colliderScratch.clear();
    g.getComponentsInChildren<Collider>(colliderScratch);
    for (Collider* c : colliderScratch) {
        ColliderState& s = Access::state(*c);
        // Marking them makes attach search for the anchor again, which may now be this body
        // instead of one further up.
        if (s.world == this) markDirty(s);
    }
    // The body was appended at the end, so depth and order are wrong until orderBodies has run.
    bodiesChanged = true;
}

void PhysicsWorld::Impl::removeBody(BodyState& b) {
    if (b.world != this) return;
    if (b.inWorld) {
        // Must precede the removal, since the box used to find neighbours goes away with the
        // proxy.
        wakeAround(*b.body);
        dynamics.removeRigidBody(b.body.get());
        b.inWorld = false;
    }
    // The children are released without removeChild because the whole compound is dropped below.
    // Marked dirty, they attach to a body further up or become static.
    for (ColliderState* s : b.children) {
        if (!s) continue;
        s->role = Role::None;
        s->anchor = nullptr;
        s->childIndex = -1;
        markDirty(*s);
    }
    for (ColliderState* s : b.followers) {
        // Followers have objects of their own in the world, which must be taken out separately.
        if (s->inWorld) {
            dynamics.removeCollisionObject(s->object.get());
            s->inWorld = false;
        }
        s->role = Role::None;
        s->anchor = nullptr;
        markDirty(*s);
    }
    b.children.clear();
    b.followers.clear();
    // The body goes before the compound because it holds a plain pointer to it.
    b.body.reset();
    b.compound.reset();
    b.moveTo = b.turnTo = false;
    b.pendingVelocity = b.pendingAngularVelocity = Vector3::zero();
    bodies.erase(std::remove(bodies.begin(), bodies.end(), &b), bodies.end());
    if (b.dirty) {
        dirtyBodies.erase(std::remove(dirtyBodies.begin(), dirtyBodies.end(), &b), dirtyBodies.end());
        b.dirty = false;
    }
    auto it = bodyByObject.find(&b.owner->gameObject());
    if (it != bodyByObject.end() && it->second == &b) bodyByObject.erase(it);
    unwatch(b);
    b.world = nullptr;
    bodiesChanged = true;
}

void PhysicsWorld::Impl::addConstantForce(ConstantForce& f) {
    // A force is listed once, so adding it again does not make it act twice in a step.
    if (std::find(constantForces.begin(), constantForces.end(), &f) == constantForces.end())
        constantForces.push_back(&f);
}

void PhysicsWorld::Impl::removeConstantForce(ConstantForce& f) {
    constantForces.erase(std::remove(constantForces.begin(), constantForces.end(), &f), constantForces.end());
}

// ---------------------------------------------------------------- structure

PhysicsWorld::Impl::BodyState* PhysicsWorld::Impl::findAnchor(const Collider& c) const {
    if (bodyByObject.empty()) return nullptr;
    // The search starts at the collider's own object and stops at the nearest rigidbody, so a body
    // nested under another claims the colliders below it.
    for (const Transform* t = &c.transform(); t; t = t->parent()) {
        auto it = bodyByObject.find(&t->gameObject());
        if (it != bodyByObject.end()) return it->second;
    }
    return nullptr;
}

// Runs after the hierarchy has changed. Colliders whose nearest body is still the same keep what
// they have; the others are attached anew.
void PhysicsWorld::Impl::recheckTree() {
    seenTree = Transform::treeChangeCount();
    for (ColliderState* s : colliders) {
        if (s->dirty) continue;
        if (findAnchor(*s->owner) != s->anchor) markDirty(*s);
    }
    orderBodies();
}

// Depth counts ancestors, not just those with bodies. With parents sorted first, afterStep writes
// a parent's transform before its child's, so the child's final pose is not carried along by the
// parent's write.
void PhysicsWorld::Impl::orderBodies() {
    bodiesChanged = false;
    nestedBodies = false;
    for (BodyState* b : bodies) {
        b->depth = 0;
        for (const Transform* t = b->owner->transform().parent(); t; t = t->parent()) {
            ++b->depth;
            if (bodyByObject.count(&t->gameObject())) nestedBodies = true;
        }
    }
    std::sort(bodies.begin(), bodies.end(), [](const BodyState* x, const BodyState* y) {
        return x->depth != y->depth ? x->depth < y->depth : x->serial < y->serial;
    });
}

// The tree check comes first because it may mark colliders and reorders bodies on its own, which
// clears bodiesChanged. The rebuild then works with current anchors.
void PhysicsWorld::Impl::ensureStructure() {
    if (Transform::treeChangeCount() != seenTree) recheckTree();
    if (bodiesChanged) orderBodies();
    if (structureDirty) rebuild();
}

void PhysicsWorld::Impl::rebuild() {
    // Attaching and detaching mark bodies dirty and raise the flag again, so this repeats until a
    // round ends without new marks.
    while (structureDirty) {
        structureDirty = false;
        // Loops by index because a mark set meanwhile appends to the list and could invalidate
        // iterators.
        for (std::size_t i = 0; i < dirtyColliders.size(); ++i) {
            ColliderState& s = *dirtyColliders[i];
            // Cleared before the work, so that a mark set during it queues the collider again
            // instead of being lost.
            s.dirty = false;
            detach(s);
            if (s.world == this) attach(s);
        }
        dirtyColliders.clear();
        for (std::size_t i = 0; i < dirtyBodies.size(); ++i) {
            BodyState& b = *dirtyBodies[i];
            if (b.dirty && b.world == this) rebuildBody(b);
            b.dirty = false;
        }
        dirtyBodies.clear();
    }
}

btTransform PhysicsWorld::Impl::ownFrame(const ColliderState& s) const {
    // Shape frame relative to whatever the placement is relative to.
    const Pose& p = s.placement;
    // The offset is scaled here because a Bullet transform carries no scale: with scale 2 and an
    // offset of 1 up, a placement at height 3 puts the shape at height 5.
    return toBtTransform(p.position + p.rotation * Vector3::Scale(p.scale, s.localOffset), p.rotation);
}

btTransform PhysicsWorld::Impl::objectTransform(const BodyState& b) const {
    // Undoes the shift to the centre of mass. Before the first rebuildBody there is no Bullet body
    // to ask, so the fallback composes the pose from the transform.
    if (b.body) return b.body->getWorldTransform() * b.principalInverse;
    Pose p = composePose(b.owner->transform(), nullptr);
    return toBtTransform(p.position, p.rotation);
}

void PhysicsWorld::Impl::updatePresence(ColliderState& s) {
    Presence& p = s.presence;
    p = Presence{};
    p.collider = &s;
    p.anchor = s.anchor;
    p.trigger = s.trigger;
    p.layers = 1u << s.layer;
    // A copy of the row as it stands now, so a later rule change reaches the filter only when the
    // collider is attached again.
    p.meets = meets[s.layer];
}

// Builds the shape and gives the collider its role in the simulation. It expects a detached
// collider, and rebuild calls detach just before.
void PhysicsWorld::Impl::attach(ColliderState& s) {
    Collider& c = *s.owner;
    s.layer = c.gameObject().layer();
    s.trigger = c.isTrigger();
    BodyState* anchor = findAnchor(c);
    if (anchor) {
        // The body may not have been built yet or may have a stale pose, so its scale is worked
        // out afresh.
        anchor->pose.scale = composePose(anchor->owner->transform(), nullptr).scale;
        Pose rel = composePose(c.transform(), &anchor->owner->transform());
        rel.position = Vector3::Scale(anchor->pose.scale, rel.position);
        rel.scale = Vector3::Scale(anchor->pose.scale, rel.scale);
        s.placement = rel;
    } else {
        s.placement = composePose(c.transform(), nullptr);
    }
    // A collider without a usable shape keeps Role::None and takes no part until something marks
    // it dirty again.
    if (!buildShape(s)) return;
    s.anchor = anchor;
    Collider::ShapeKind kind = c.shapeKind();
    bool convex = kind == Collider::ShapeKind::Box || kind == Collider::ShapeKind::Sphere ||
                  kind == Collider::ShapeKind::Capsule;
    updatePresence(s);
    // Solid boxes, spheres and capsules join the body's compound and add to its mass. Triggers
    // cannot, because contact response is switched off for a whole object and not for one child.
    if (anchor && convex && !s.trigger) {
        // Its own presence only stands for it in queries that test body parts one by one.
        s.role = Role::Child;
        s.childIndex = static_cast<int>(anchor->children.size());
        anchor->children.push_back(&s);
        markDirty(*anchor);
        return;
    }
    // The object survives detaching and is used again, but its shape may be new, so shape, flags
    // and pose are set each time.
    if (!s.object) s.object = std::make_unique<btCollisionObject>();
    btCollisionObject& o = *s.object;
    o.setCollisionShape(s.shape.get());
    o.setUserPointer(&s.presence);
    o.setFriction(kFriction);
    int flags = s.trigger ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0;
    if (anchor) {
        s.role = Role::Follower;
        anchor->followers.push_back(&s);
        // A follower is carried by its body and not moved by the solver, which is what the
        // kinematic flag expresses. It is also kept from falling asleep, so its box continues to
        // be refreshed.
        o.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        o.forceActivationState(DISABLE_DEACTIVATION);
        o.setWorldTransform(objectTransform(*anchor) * ownFrame(s));
    } else {
        s.role = Role::Static;
        o.setCollisionFlags(flags | btCollisionObject::CF_STATIC_OBJECT);
        o.forceActivationState(ISLAND_SLEEPING);
        o.setWorldTransform(ownFrame(s));
    }
    o.setInterpolationWorldTransform(o.getWorldTransform());
    dynamics.addCollisionObject(&o);
    s.inWorld = true;
}

// Takes the collider out of the simulation according to its role and may be called when it has
// none. The shape and object are kept, so attaching again can reuse them.
void PhysicsWorld::Impl::detach(ColliderState& s) {
    switch (s.role) {
        case Role::None:
            break;
        case Role::Child:
            removeChild(*s.anchor, s);
            break;
        case Role::Follower: {
            auto& f = s.anchor->followers;
            f.erase(std::remove(f.begin(), f.end(), &s), f.end());
            [[fallthrough]];
        }
        case Role::Static:
            if (s.inWorld) {
                // Done while the object still has a box, so that bodies resting on it notice its
                // departure.
                wakeAround(*s.object);
                dynamics.removeCollisionObject(s.object.get());
                s.inWorld = false;
            }
            break;
    }
    s.role = Role::None;
    s.anchor = nullptr;
    s.childIndex = -1;
}

void PhysicsWorld::Impl::removeChild(BodyState& b, ColliderState& s) {
    auto i = static_cast<std::size_t>(s.childIndex);
    // An index of -1 becomes a huge unsigned value and is refused here together with other stale
    // ones.
    if (i >= b.children.size() || b.children[i] != &s) return;
    // The compound must never hold a shape its collider is about to free,
    // so the child leaves it now; mass and centre follow in the rebuild.
    if (b.compound && static_cast<int>(i) < b.compound->getNumChildShapes() &&
        b.compound->getChildShape(static_cast<int>(i)) == s.shape.get()) {
        b.compound->removeChildShapeByIndex(static_cast<int>(i));  // moves the last child into i
        // The list repeats the swap Bullet makes: taking B out of A, B, C, D leaves A, D, C, and
        // D's index becomes 1.
        b.children[i] = b.children.back();
        b.children.pop_back();
        if (i < b.children.size()) b.children[i]->childIndex = static_cast<int>(i);
        if (b.compound->getNumChildShapes() == 0) b.compound->addChildShape(btTransform::getIdentity(), &placeholder);
        if (b.inWorld) {
            wakeAround(*b.body);
            dynamics.updateSingleAabb(b.body.get());
        }
    } else {
        // The shape is not at this place in the compound. The entry is blanked rather than erased
        // so that other children keep their indices; rebuildBody closes the gap.
        b.children[i] = nullptr;
    }
    markDirty(b);
}

// Builds a fresh compound from the current children, derives mass and centre from it and puts the
// body back into the world. The btRigidBody itself is reused, so a dynamic body keeps its
// velocity.
void PhysicsWorld::Impl::rebuildBody(BodyState& b) {
    Rigidbody& rb = *b.owner;
    if (b.inWorld) {
        // Shape, flags and mass change below, and Bullet sorts a body by them when it is added, so
        // it is taken out first.
        dynamics.removeRigidBody(b.body.get());
        b.inWorld = false;
    }
    auto& kids = b.children;
    kids.erase(std::remove(kids.begin(), kids.end(), nullptr), kids.end());
    // Ordering by serial makes the compound independent of the order in which the children were
    // attached.
    std::sort(kids.begin(), kids.end(), [](const ColliderState* x, const ColliderState* y) { return x->serial < y->serial; });

    auto compound = std::make_unique<btCompoundShape>(false, static_cast<int>(kids.size()));
    massScratch.clear();
    float volume = 0.0f;
    for (std::size_t i = 0; i < kids.size(); ++i) {
        kids[i]->childIndex = static_cast<int>(i);
        compound->addChildShape(ownFrame(*kids[i]), kids[i]->shape.get());
        massScratch.push_back(shapeVolume(*kids[i]->shape));
        volume += massScratch.back();
    }
    float mass = rb.mass();
    btTransform principal = btTransform::getIdentity();
    btVector3 inertia;
    if (!kids.empty()) {
        // Mass is shared by volume: 10 kg over volumes 1 and 3 becomes 2.5 and 7.5.
        for (btScalar& m : massScratch) m = mass * m / volume;
        // Bullet wants a body's origin at its centre of mass with axes that make the inertia
        // diagonal. This finds that frame, and the loop below shifts the children back by its
        // inverse so that the shapes stay where they were.
        compound->calculatePrincipalAxisTransform(massScratch.data(), principal, inertia);
        btTransform inverse = principal.inverse();
        for (int i = 0; i < compound->getNumChildShapes(); ++i)
            compound->updateChildTransform(i, inverse * compound->getChildTransform(i), false);
        compound->recalculateLocalAabb();
    } else {
        compound->addChildShape(btTransform::getIdentity(), &placeholder);
        // From 2/5 of mass times radius squared, with radius 0.5. A zero inertia would make Bullet
        // treat the body as impossible to turn.
        inertia = btVector3(1, 1, 1) * (0.1f * mass);  // a solid ball of half a metre
    }
    b.principal = principal;
    b.principalInverse = principal.inverse();
    // Stored per kilogram so that applySettings can follow a mass change without examining the
    // shapes again.
    b.inertiaPerKg = inertia / mass;
    b.pose = composePose(rb.transform(), nullptr);
    btTransform worldFrame = toBtTransform(b.pose.position, b.pose.rotation) * principal;

    if (!b.body) {
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound.get(), inertia);
        info.m_friction = kFriction;
        b.body.reset(new btRigidBody(info));
        b.body->setUserPointer(&b.presence);
        b.body->setSleepingThresholds(0.05f, 0.05f);
        // Velocities kept while there was no Bullet body are handed over once and then cleared.
        b.body->setLinearVelocity(toBt(b.pendingVelocity));
        b.body->setAngularVelocity(toBt(b.pendingAngularVelocity));
        b.pendingVelocity = b.pendingAngularVelocity = Vector3::zero();
    } else {
        // The body must point to the new compound before the move below frees the old one.
        b.body->setCollisionShape(compound.get());
    }
    b.compound = std::move(compound);
    btRigidBody& body = *b.body;
    body.setWorldTransform(worldFrame);
    body.setInterpolationWorldTransform(worldFrame);

    b.kinematic = rb.isKinematic();
    int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (b.kinematic) {
        body.setCollisionFlags(flags | btCollisionObject::CF_KINEMATIC_OBJECT);
        // Bullet expects a kinematic body to have zero mass. Leftover velocities are cleared too,
        // as they would otherwise still act as its motion.
        body.setMassProps(0, btVector3(0, 0, 0));
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
        body.setInterpolationLinearVelocity(btVector3(0, 0, 0));
        body.setInterpolationAngularVelocity(btVector3(0, 0, 0));
        body.forceActivationState(DISABLE_DEACTIVATION);
    } else {
        body.setCollisionFlags(flags);
        body.setMassProps(mass, inertia);
        // A body that was kinematic carries DISABLE_DEACTIVATION, which activate alone does not
        // lift, so the state is forced.
        body.forceActivationState(ACTIVE_TAG);
        body.activate(true);
    }
    body.updateInertiaTensor();
    b.mass = mass;

    Presence& p = b.presence;
    // Must be complete before addRigidBody, because the pair filter may read it as soon as the
    // body enters the broadphase. Without children both masks stay empty and the body pairs with
    // nothing.
    p = Presence{};
    p.body = &b;
    p.anchor = &b;
    p.dynamic = !b.kinematic;
    for (ColliderState* s : kids) {
        p.layers |= 1u << s->layer;
        p.meets |= meets[s->layer];
    }
    dynamics.addRigidBody(&body);
    b.inWorld = true;
    // Follows addRigidBody because adding a body may give it the world's gravity, which a body
    // without gravity must lose again.
    applySettings(b);
    placeFollowers(b);
}

void PhysicsWorld::Impl::applySettings(BodyState& b) {
    fieldsUnchecked = true;
    if (!b.body) return;
    Rigidbody& rb = *b.owner;
    btRigidBody& body = *b.body;
    b.gravity = rb.useGravity();
    if (b.gravity) {
        body.setFlags(body.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(toBt(gravity));
    } else {
        // The flag keeps the world from assigning gravity again, and the zero removes what the
        // body already had.
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(btVector3(0, 0, 0));
    }
    b.freeze = rb.freezeRotation();
    b.freezeTilt = rb.freezeTilt();
    body.setAngularFactor(b.freeze ? btVector3(0, 0, 0) : b.freezeTilt ? btVector3(0, 1, 0) : btVector3(1, 1, 1));
    // The angular factor limits changes to the spin and does not stop existing spin, so that is
    // cleared here; the next line keeps just the turn about the vertical.
    if (b.freeze) body.setAngularVelocity(btVector3(0, 0, 0));
    if (b.freezeTilt && !b.freeze) body.setAngularVelocity(body.getAngularVelocity() * btVector3(0, 1, 0));
    if (!b.kinematic && rb.mass() != b.mass) {
        b.mass = rb.mass();
        // Inertia grows in proportion to mass: 0.1 per kilogram at 4 kg gives 0.4. Kinematic
        // bodies are left out, since their Bullet mass has to stay zero.
        body.setMassProps(b.mass, b.inertiaPerKg * b.mass);
        body.updateInertiaTensor();
    }
    // A sleeping body would not react to the new settings until something else touched it.
    body.activate(true);
}

void PhysicsWorld::Impl::placeFollowers(BodyState& b) {
    if (b.followers.empty()) return;
    // Uses the body's present Bullet pose, so callers place the body first. The boxes are merely
    // flagged as stale and are updated before the next query or by the step itself.
    btTransform at = objectTransform(b);
    for (ColliderState* s : b.followers) {
        s->object->setWorldTransform(at * ownFrame(*s));
        aabbsStale = true;
    }
}

void PhysicsWorld::Impl::wakeAround(const btCollisionObject& object) {
    const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    // Without a proxy the object is not in the world and has no box to search around.
    if (!proxy) return;
    WakeBodies wake;
    broadphase.aabbTest(proxy->m_aabbMin, proxy->m_aabbMax, wake);
}

// Returns whether the collider has a usable shape, building one if its parameters or scale have
// changed.
bool PhysicsWorld::Impl::buildShape(ColliderState& s) {
    const Collider& c = *s.owner;
    ShapeParams params = paramsOf(c);
    Vector3 scale = s.placement.scale;
    // A failure is remembered as well, so a faulty mesh is reported once and not again until its
    // data or scale changes.
    if (s.built && params == s.params && scale == s.builtScale) return s.shape != nullptr;
    // Lets a mesh keep its triangle tree when only the scale differs, since building that tree is
    // the costly part.
    bool sameData = s.built && params == s.params;
    s.built = true;
    s.params = params;
    s.builtScale = scale;
    // Goes first because a scaled mesh shape refers to meshShape, which may be replaced further
    // down.
    s.shape.reset();
    s.localOffset = Vector3::zero();
    Vector3 mag{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
    // Also turns NaN and infinity into the minimum, so bad input yields a tiny shape instead of
    // spreading through the simulation.
    auto atLeast = [](float v, float m) { return std::isfinite(v) ? std::max(v, m) : m; };
    switch (c.shapeKind()) {
        case Collider::ShapeKind::Box: {
            const auto& box = static_cast<const BoxCollider&>(c);
            // Size (1,2,1) at scale (2,1,1) gives half extents (1, 1, 0.5).
            Vector3 h = Vector3::Scale(box.size(), mag) * 0.5f;
            btVector3 half(atLeast(std::fabs(h.x), 1e-4f), atLeast(std::fabs(h.y), 1e-4f),
                           atLeast(std::fabs(h.z), 1e-4f));
            auto shape = std::make_unique<btBoxShape>(half);
            // A margin thicker than the box would turn it inside out.
            shape->setMargin(std::min(0.04f, 0.5f * std::min({half.x(), half.y(), half.z()})));
            s.shape = std::move(shape);
            s.localOffset = box.center();
            break;
        }
        case Collider::ShapeKind::Sphere: {
            const auto& sphere = static_cast<const SphereCollider&>(c);
            // A Bullet sphere cannot be stretched, so the largest axis decides: radius 0.5 at
            // scale (1,3,2) becomes 1.5.
            float r = atLeast(std::fabs(sphere.radius()) * std::max({mag.x, mag.y, mag.z}), 1e-4f);
            s.shape = std::make_unique<btSphereShape>(r);
            s.localOffset = sphere.center();
            break;
        }
        case Collider::ShapeKind::Capsule: {
            const auto& cap = static_cast<const CapsuleCollider&>(c);
            int axis = std::clamp(cap.direction(), 0, 2);
            float radial = axis == 0 ? std::max(mag.y, mag.z) : axis == 1 ? std::max(mag.x, mag.z) : std::max(mag.x, mag.y);
            float r = atLeast(std::fabs(cap.radius()) * radial, 1e-4f);
            // The height includes both caps and cannot be less than they need. Radius 0.5 with
            // height 2 leaves a cylinder of 1; with height 0.5 the cylinder is 0 and the shape is
            // a ball.
            float total = std::max(atLeast(std::fabs(cap.height()) * mag[axis], 0.0f), 2.0f * r);
            float cylinder = total - 2.0f * r;
            if (axis == 0) {
                s.shape = std::make_unique<btCapsuleShapeX>(r, cylinder);
            } else if (axis == 1) {
                s.shape = std::make_unique<btCapsuleShape>(r, cylinder);
            } else {
                s.shape = std::make_unique<btCapsuleShapeZ>(r, cylinder);
            }
            s.localOffset = cap.center();
            break;
        }
        case Collider::ShapeKind::Mesh: {
            const auto& mesh = static_cast<const MeshCollider&>(c);
            if (!sameData || !s.meshShape) {
                // The tree shape refers to the arrays, so it is released before them.
                s.meshShape.reset();
                s.meshArrays.reset();
                const auto& v = mesh.vertices();
                const auto& t = mesh.triangles();
                // An empty mesh takes no part but is not reported as an error.
                if (t.empty()) return false;
                if (t.size() % 3 != 0) {
                    Log::error("MeshCollider on '" + c.gameObject().path() + "': " + std::to_string(t.size()) +
                               " triangle indices is not a multiple of three; the collider takes no part");
                    return false;
                }
                for (int index : t) {
                    // Checked before Bullet sees the data, because it would read vertices at these
                    // indices without testing them.
                    if (index < 0 || static_cast<std::size_t>(index) >= v.size()) {
                        Log::error("MeshCollider on '" + c.gameObject().path() + "': triangle index " +
                                   std::to_string(index) + " is outside the " + std::to_string(v.size()) +
                                   " vertices; the collider takes no part");
                        return false;
                    }
                }
                s.vertexData.clear();
                for (Vector3 p : v) {
                    s.vertexData.push_back(p.x);
                    s.vertexData.push_back(p.y);
                    s.vertexData.push_back(p.z);
                }
                s.indexData = t;
                // Bullet stores pointers to the data and makes no copy, so vertexData and
                // indexData must stay unchanged for as long as this object and the tree built on
                // it exist.
                s.meshArrays = std::make_unique<btTriangleIndexVertexArray>(
                    static_cast<int>(t.size() / 3), s.indexData.data(), static_cast<int>(3 * sizeof(int)),
                    static_cast<int>(v.size()), s.vertexData.data(), static_cast<int>(3 * sizeof(float)));
                s.meshShape = std::make_unique<btBvhTriangleMeshShape>(s.meshArrays.get(), true);
            }
            // Moves a zero scale to a tiny value of the same sign, because the scaled mesh shape
            // divides by it. The sign is kept so that mirrored meshes stay mirrored.
            auto away = [](float v) { return std::fabs(v) < 1e-6f ? std::copysign(1e-6f, v) : v; };
            btVector3 signedScale(away(scale.x), away(scale.y), away(scale.z));
            s.shape = std::make_unique<btScaledBvhTriangleMeshShape>(
                static_cast<btBvhTriangleMeshShape*>(s.meshShape.get()), signedScale);
            break;
        }
        case Collider::ShapeKind::Terrain: {
            const auto& terrain = static_cast<const TerrainCollider&>(c);
            int res = terrain.resolution();
            const auto& h = terrain.heights();
            Vector3 size = terrain.size();
            if (h.empty()) return false;
            // The negated comparisons also refuse NaN sizes.
            if (res < 2 || h.size() != static_cast<std::size_t>(res) * static_cast<std::size_t>(res) ||
                !(size.x > 0) || !(size.z > 0)) {
                Log::error("TerrainCollider on '" + c.gameObject().path() + "': " + std::to_string(h.size()) +
                           " heights for resolution " + std::to_string(res) + " and size x " +
                           std::to_string(size.x) + ", z " + std::to_string(size.z) +
                           " (needs resolution >= 2, resolution squared heights, positive sizes); the collider "
                           "takes no part");
                return false;
            }
            s.heightData.resize(h.size());
            float lo = Mathf::Infinity, hi = Mathf::NegativeInfinity;
            for (std::size_t i = 0; i < h.size(); ++i) {
                // The vertical size is multiplied into the samples, so the local scaling below
                // adds only the object's own scale for y. Samples that are not finite become
                // ground at 0.
                float v = std::isfinite(h[i]) ? h[i] * size.y : 0.0f;
                s.heightData[i] = v;
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
            // A flat field would have a box without thickness, so the range is widened slightly.
            if (hi - lo < 1e-4f) hi = lo + 1e-4f;
            auto field = std::make_unique<btHeightfieldTerrainShape>(res, res, s.heightData.data(), lo, hi, 1, false);
            float cells = static_cast<float>(res - 1);
            // Bullet places samples one unit apart, and res samples span res - 1 cells: a size of
            // 20 with resolution 5 gives a spacing of 5.
            field->setLocalScaling(btVector3(atLeast(mag.x, 1e-6f) * size.x / cells, atLeast(mag.y, 1e-6f),
                                             atLeast(mag.z, 1e-6f) * size.z / cells));
            s.shape = std::move(field);
            // Bullet centres the field on its box; ours starts at the object's origin.
            s.localOffset = {size.x * 0.5f, (lo + hi) * 0.5f, size.z * 0.5f};
            break;
        }
    }
    // childShapesMeet uses this pointer to get from a compound's child to its layer.
    if (s.shape) s.shape->setUserPointer(&s);
    return s.shape != nullptr;
}

}  // namespace pd
