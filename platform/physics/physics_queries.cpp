#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/physics.h"

namespace pd {

using namespace physics_detail;

namespace {

// ---------------------------------------------------------------- layer names

std::array<std::string, 32>& layerNames() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        n[13] = "Enemy";
        return n;
    }();
    return names;
}

PhysicsWorld::Impl& impl() { return PhysicsWorld::current().impl(); }

// ---------------------------------------------------------------- Bullet callbacks

int childIndexOf(const btCollisionWorld::LocalShapeInfo* info) { return info ? info->m_triangleIndex : -1; }

btVector3 worldNormal(const btCollisionObject* o, const btVector3& n, bool inWorldSpace) {
    return inWorldSpace ? n : o->getWorldTransform().getBasis() * n;
}

// ---------------------------------------------------------------- ray narrow phase
//
// Bullet's ray test runs boxes, spheres and capsules through a convex cast
// that is centimetres off and can report a ray grazing past an edge. Ours
// walks Bullet's broadphase and meets those shapes analytically (exact, and
// a ray starting inside a shape never hits it); meshes and terrain still use
// Bullet's triangle ray test. Everything is in the shape's frame, where the
// ray direction has unit length.

struct LocalHit {
    float t;
    btVector3 normal;
};

bool rayBox(const btVector3& o, const btVector3& d, const btVector3& h, float limit, LocalHit& hit) {
    if (std::fabs(o.x()) < h.x() && std::fabs(o.y()) < h.y() && std::fabs(o.z()) < h.z()) return false;
    float enter = -Mathf::Infinity, leave = Mathf::Infinity;
    int axis = -1;
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) < 1e-12f) {
            if (std::fabs(o[a]) > h[a]) return false;
            continue;
        }
        float t0 = (-h[a] - o[a]) / d[a], t1 = (h[a] - o[a]) / d[a];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > enter) {
            enter = t0;
            axis = a;
        }
        leave = std::min(leave, t1);
    }
    if (axis < 0 || enter > leave || enter < 0 || enter > limit) return false;
    hit.t = enter;
    hit.normal = btVector3(0, 0, 0);
    hit.normal[axis] = d[axis] > 0 ? -1.0f : 1.0f;
    return true;
}

// Roots are taken around the point of closest approach, where the numbers
// are small: the textbook quadratic loses millimetres on grazing hits.
bool raySphere(const btVector3& o, const btVector3& d, float r, float limit, LocalHit& hit) {
    if (o.length2() < r * r) return false;  // inside
    float closest = -o.dot(d);
    if (closest < 0) return false;  // outside and heading away
    btVector3 p = o + d * closest;
    float inner = r * r - p.length2();
    if (inner < 0) return false;
    float t = closest - std::sqrt(inner);
    if (t < 0 || t > limit) return false;
    hit.t = t;
    hit.normal = (o + d * t) / r;
    return true;
}

bool rayCapsule(const btVector3& o, const btVector3& d, int axis, float r, float half, float limit, LocalHit& hit) {
    btVector3 nearest(0, 0, 0);  // the point of the axis segment nearest to o
    nearest[axis] = std::clamp(o[axis], -half, half);
    if ((o - nearest).length2() < r * r) return false;  // starts inside
    bool any = false;
    hit.t = limit;
    // The side: a cylinder about the axis, between the cap centres, solved in
    // the plane across the axis.
    btVector3 po = o, pd = d;
    po[axis] = 0;
    pd[axis] = 0;
    float a = pd.length2();
    if (a > 1e-12f) {
        float closest = -po.dot(pd) / a;
        btVector3 p = po + pd * closest;
        float inner = r * r - p.length2();
        if (inner >= 0) {
            float t = closest - std::sqrt(inner / a);
            float y = o[axis] + d[axis] * t;
            if (t >= 0 && t <= hit.t && std::fabs(y) <= half) {
                hit.t = t;
                hit.normal = (po + pd * t) / r;
                any = true;
            }
        }
    }
    for (float end : {-half, half}) {
        btVector3 c(0, 0, 0);
        c[axis] = end;
        LocalHit cap;
        if (raySphere(o - c, d, r, hit.t, cap)) {
            hit = cap;
            any = true;
        }
    }
    return any;
}

// Bullet's ray test for one concave shape, nearest hit only.
struct NearestTriangle : btCollisionWorld::RayResultCallback {
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        m_closestHitFraction = r.m_hitFraction;
        m_collisionObject = r.m_collisionObject;
        normal = worldNormal(r.m_collisionObject, r.m_hitNormalLocal, normalInWorldSpace);
        return r.m_hitFraction;
    }
    btVector3 normal{0, 0, 0};
};

struct RayCaster : btBroadphaseRayCallback {
    RayCaster(QueryFilter f, const btVector3& from_, const btVector3& dir_, float length_)
        : filter(f), from(from_), dir(dir_), length(length_), limit(length_) {
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == 0 ? BT_LARGE_FLOAT : 1.0f / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0;
        }
        m_lambda_max = length;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        auto* p = static_cast<const Presence*>(o->getUserPointer());
        if (!p || !filter.acceptsObject(o)) return true;
        if (p->collider) {
            test(*p->collider, *o, o->getWorldTransform());
            return true;
        }
        const BodyState& b = *p->body;
        for (std::size_t i = 0; i < b.children.size(); ++i)
            if (ColliderState* c = b.children[i])
                test(*c, *o, o->getWorldTransform() * b.compound->getChildTransform(static_cast<int>(i)));
        return true;
    }

    void test(ColliderState& s, const btCollisionObject& o, const btTransform& frame) {
        if (!filter.accepts(s)) return;
        LocalHit h;
        btVector3 lo = frame.invXform(from), ld = frame.getBasis().transpose() * dir;
        const btCollisionShape& shape = *s.shape;
        bool hit = false;
        switch (shape.getShapeType()) {
            case BOX_SHAPE_PROXYTYPE:
                hit = rayBox(lo, ld, static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin(), limit, h);
                break;
            case SPHERE_SHAPE_PROXYTYPE:
                hit = raySphere(lo, ld, static_cast<const btSphereShape&>(shape).getRadius(), limit, h);
                break;
            case CAPSULE_SHAPE_PROXYTYPE: {
                const auto& c = static_cast<const btCapsuleShape&>(shape);
                hit = rayCapsule(lo, ld, c.getUpAxis(), c.getRadius(), c.getHalfHeight(), limit, h);
                break;
            }
            default: {
                NearestTriangle cb;
                cb.m_closestHitFraction = limit / length;
                btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), from + dir * length);
                btCollisionWorld::rayTestSingle(a, b, const_cast<btCollisionObject*>(&o), &shape, frame, cb);
                if (!cb.hasHit()) return;
                report(s, cb.m_closestHitFraction * length, cb.normal);
                return;
            }
        }
        if (hit && h.t <= limit) report(s, h.t, frame.getBasis() * h.normal);
    }

    virtual void report(ColliderState& s, float t, const btVector3& normal) = 0;

    QueryFilter filter;
    btVector3 from, dir;
    float length;
    float limit;  // hits beyond this are of no use
};

struct ClosestRay : RayCaster {
    using RayCaster::RayCaster;
    void report(ColliderState& s, float t, const btVector3& n) override {
        // Equal distances go to the older collider, whatever order the broadphase visits them in.
        if (hit && (t > limit || (t == limit && s.serial > hit->serial))) return;
        hit = &s;
        limit = t;
        normal = n;
    }
    ColliderState* hit = nullptr;
    btVector3 normal{0, 0, 0};
};

// Walks the broadphase trees for a closest-hit ray, nearer boxes first, and
// leaves out every box the ray enters beyond the nearest hit so far. Which
// collider wins does not depend on the visiting order (equal distances go to
// the older one), so this finds what a visit of every box would; in a crowd it
// stops at the first soldiers in the way instead of opening every box behind
// them.
void closestRayThrough(const btDbvtBroadphase& broadphase, ClosestRay& ray, std::vector<RayStep>& stack) {
    // Boxes hold their shapes with Bullet's margin to spare; this keeps a box
    // whose entry rounds a hair past a hit on its boundary.
    constexpr float kSlack = 1e-3f;
    const btVector3& inverse = ray.m_rayDirectionInverse;
    const unsigned int* signs = ray.m_signs;
    auto entry = [&](const btDbvtNode* node, float& t) {
        const btVector3 bounds[2] = {node->volume.Mins(), node->volume.Maxs()};
        t = 1.0f;
        return btRayAabb2(ray.from, inverse, signs, bounds, t, 0.0f, std::min(ray.length, ray.limit + kSlack));
    };
    for (const btDbvt* tree : {&broadphase.m_sets[0], &broadphase.m_sets[1]}) {
        if (!tree->m_root) continue;
        float t;
        if (!entry(tree->m_root, t)) continue;
        stack.clear();
        stack.push_back({tree->m_root, t});
        while (!stack.empty()) {
            const RayStep step = stack.back();
            stack.pop_back();
            if (step.entry > ray.limit + kSlack) continue;
            const btDbvtNode* node = step.node;
            if (node->isleaf()) {
                ray.process(static_cast<const btBroadphaseProxy*>(node->data));
                continue;
            }
            float t0, t1;
            const bool in0 = entry(node->childs[0], t0), in1 = entry(node->childs[1], t1);
            // The nearer child goes on top, so it is opened first.
            if (in0 && in1) {
                const bool firstNearer = t0 <= t1;
                stack.push_back(firstNearer ? RayStep{node->childs[1], t1} : RayStep{node->childs[0], t0});
                stack.push_back(firstNearer ? RayStep{node->childs[0], t0} : RayStep{node->childs[1], t1});
            } else if (in0) {
                stack.push_back({node->childs[0], t0});
            } else if (in1) {
                stack.push_back({node->childs[1], t1});
            }
        }
    }
}

struct AllRay : RayCaster {
    AllRay(PhysicsWorld::Impl& w, QueryFilter f, const btVector3& from_, const btVector3& dir_, float length_,
           std::uint32_t stamp_)
        : RayCaster(f, from_, dir_, length_), hits(w.rayHits), stamp(stamp_) {}
    void report(ColliderState& s, float t, const btVector3& n) override {
        // One entry per collider, its nearest point.
        if (s.stamp == stamp) {
            auto& h = hits[s.slot];
            if (t < h.distance) h = {&s, t, n};
            return;
        }
        s.stamp = stamp;
        s.slot = static_cast<std::uint32_t>(hits.size());
        hits.push_back({&s, t, n});
    }
    std::vector<PhysicsWorld::Impl::RayHitRecord>& hits;
    std::uint32_t stamp;
};

struct ClosestSweep : btCollisionWorld::ConvexResultCallback {
    ClosestSweep(QueryFilter f, float length_) : filter(f), length(length_) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.acceptsObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
        ColliderState* s = resolve(r.m_hitCollisionObject, childIndexOf(r.m_localShapeInfo));
        if (!s || !filter.accepts(*s)) return m_closestHitFraction;
        // Bullet reports some shapes the cast starts in at distance zero; those are overlaps, not hits.
        if (r.m_hitFraction * length <= 1e-5f) return m_closestHitFraction;
        m_closestHitFraction = r.m_hitFraction;
        hit = s;
        normal = worldNormal(r.m_hitCollisionObject, r.m_hitNormalLocal, normalInWorldSpace);
        point = r.m_hitPointLocal;  // world space for convex casts, whatever the name says
        return r.m_hitFraction;
    }
    QueryFilter filter;
    float length;
    ColliderState* hit = nullptr;
    btVector3 normal{0, 0, 0};
    btVector3 point{0, 0, 0};
};

// ---------------------------------------------------------------- sweeps
//
// A sphere, or a capsule moving along its own axis (where only the sphere at
// its leading end can touch first), meeting a box is solved here in closed
// form instead of by Bullet's time-of-impact search, which is most of the
// cost of the character's ground probe. The box is Bullet's: its core
// (half extents less the margin) rounded by the margin, so the swept sphere
// meets the core grown by sphere radius plus margin. Like Bullet's cast, a
// sweep that starts touching or within a millimetre of the box reports
// nothing. Other pairs go through Bullet, in the broadphase's order.

constexpr float kSweepTouch = 0.001f;  // the gap Bullet's cast calls a touch

// Distance from p to the box of half extents h about the origin.
float boxDistance(const btVector3& p, const btVector3& h) {
    const btVector3 nearest(std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()),
                            std::clamp(p.z(), -h.z(), h.z()));
    return (p - nearest).length();
}

// First t in [0, limit] at which the point o + d t comes within `r` of the box
// of half extents h about the origin (d of unit length), with the outward
// normal of the grown box where it gets there.
bool pointSweepRoundedBox(const btVector3& o, const btVector3& d, const btVector3& h, float r, float limit,
                          float& t, btVector3& normal) {
    bool any = false;
    t = limit;
    // The faces, pushed out by r.
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(d[a]) < 1e-12f) continue;
        const float side = d[a] < 0 ? 1.0f : -1.0f;  // the face it runs into
        const float at = (side * (h[a] + r) - o[a]) / d[a];
        if (at < 0 || at > t) continue;
        const btVector3 p = o + d * at;
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        if (std::fabs(p[b]) > h[b] || std::fabs(p[c]) > h[c]) continue;
        t = at;
        normal = btVector3(0, 0, 0);
        normal[a] = side;
        any = true;
    }
    // The edges and corners: capsules of radius r along the twelve edges.
    for (int a = 0; a < 3; ++a) {
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        for (int k = 0; k < 4; ++k) {
            btVector3 centre(0, 0, 0);
            centre[b] = (k & 1) ? h[b] : -h[b];
            centre[c] = (k & 2) ? h[c] : -h[c];
            LocalHit hit;
            if (!rayCapsule(o - centre, d, a, r, h[a], t, hit) || hit.t > t) continue;
            t = hit.t;
            normal = hit.normal;
            any = true;
        }
    }
    return any;
}

// The leading sphere of a cast shape moving along `dir`, in world space;
// false when the shape is neither a sphere nor a capsule moving along its axis.
bool leadingSphere(const btConvexShape& shape, const btTransform& from, const btVector3& dir, btVector3& centre,
                   float& radius) {
    if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        centre = from.getOrigin();
        radius = static_cast<const btSphereShape&>(shape).getRadius();
        return true;
    }
    if (shape.getShapeType() != CAPSULE_SHAPE_PROXYTYPE) return false;
    const auto& capsule = static_cast<const btCapsuleShape&>(shape);
    btVector3 axis(0, 0, 0);
    axis[capsule.getUpAxis()] = 1;
    axis = from.getBasis() * axis;
    const float along = axis.dot(dir);
    if ((axis - dir * along).length2() > 1e-10f) return false;
    centre = from.getOrigin() + axis * (along > 0 ? capsule.getHalfHeight() : -capsule.getHalfHeight());
    radius = capsule.getRadius();
    return true;
}

// Bullet's convexSweepTest walked by hand (the same tree walk, in the same
// order), so that the pairs solved above skip Bullet's search.
struct SweepWalker : btBroadphaseRayCallback {
    SweepWalker(const btConvexShape& shape_, const btTransform& from_, const btTransform& to_, float length_,
                btCollisionWorld::ConvexResultCallback& result_)
        : shape(shape_), from(from_), to(to_), length(length_), result(result_) {
        // As Bullet's own sweep callback sets up the ray through the tree.
        const btVector3 unnormalized = to.getOrigin() - from.getOrigin();
        dir = unnormalized.fuzzyZero() ? btVector3(0, 0, 0) : unnormalized.normalized();
        for (int i = 0; i < 3; ++i) {
            m_rayDirectionInverse[i] = dir[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / dir[i];
            m_signs[i] = m_rayDirectionInverse[i] < 0.0;
        }
        m_lambda_max = dir.dot(unnormalized);
        closedForm = length > 0 && leadingSphere(shape, from, dir, lead, leadRadius);
    }

    void run(btBroadphaseInterface& broadphase) {
        // The box of the cast shape at the start's rotation, as Bullet takes it.
        btVector3 linVel, angVel;
        btTransformUtil::calculateVelocity(from, to, 1.0f, linVel, angVel);
        btTransform r;
        r.setIdentity();
        r.setRotation(from.getRotation());
        btVector3 lo, hi;
        shape.calculateTemporalAabb(r, btVector3(0, 0, 0), angVel, 1.0f, lo, hi);
        broadphase.rayTest(from.getOrigin(), to.getOrigin(), *this, lo, hi);
    }

    bool process(const btBroadphaseProxy* proxy) override {
        if (result.m_closestHitFraction == btScalar(0.f)) return false;
        auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
        if (!result.needsCollision(o->getBroadphaseHandle())) return true;
        const btCollisionShape* other = o->getCollisionShape();
        if (closedForm && other->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            sphereMeetsBox(*o, static_cast<const btBoxShape&>(*other));
            return true;
        }
        btCollisionWorld::objectQuerySingle(&shape, from, to, o, other, o->getWorldTransform(), result, 0.0f);
        return true;
    }

    void sphereMeetsBox(const btCollisionObject& o, const btBoxShape& box) {
        const btTransform& frame = o.getWorldTransform();
        const btVector3 core = box.getHalfExtentsWithoutMargin();
        const float grown = leadRadius + box.getMargin();
        const btVector3 c = frame.invXform(lead), d = frame.getBasis().transpose() * dir;
        if (boxDistance(c, core) - grown <= kSweepTouch) return;  // touching from the start
        float t;
        btVector3 n;
        if (!pointSweepRoundedBox(c, d, core, grown, length, t, n)) return;
        const float fraction = t / length;
        if (!(fraction < result.m_closestHitFraction)) return;
        const btVector3 worldNormal = (frame.getBasis() * n).normalized();
        const btVector3 point = lead + dir * t - worldNormal * leadRadius;
        btCollisionWorld::LocalConvexResult hit(&o, nullptr, worldNormal, point, fraction);
        result.addSingleResult(hit, true);
    }

    const btConvexShape& shape;
    btTransform from, to;
    float length;
    btCollisionWorld::ConvexResultCallback& result;
    btVector3 dir{0, 0, 0};
    bool closedForm = false;
    btVector3 lead{0, 0, 0};
    float leadRadius = 0.0f;
};

struct Overlaps : btCollisionWorld::ContactResultCallback {
    Overlaps(QueryFilter f, const btCollisionObject& probe_, std::uint32_t stamp_, std::vector<Collider*>* out_)
        : filter(f), probe(probe_), stamp(stamp_), out(out_) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.acceptsObject(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                             const btCollisionObjectWrapper* w1, int, int index1) override {
        if (cp.getDistance() > 0) return 0;
        bool probeFirst = w0->getCollisionObject() == &probe;
        ColliderState* s = probeFirst ? resolve(w1->getCollisionObject(), index1) : resolve(w0->getCollisionObject(), index0);
        if (s) take(*s);
        return 0;
    }
    // Once per collider, however many contact points or parts meet it.
    void take(ColliderState& s) {
        if (s.stamp == stamp || !filter.accepts(s)) return;
        s.stamp = stamp;
        ++count;
        if (out) out->push_back(s.owner);
    }
    QueryFilter filter;
    const btCollisionObject& probe;
    std::uint32_t stamp;
    std::vector<Collider*>* out;
    int count = 0;
};

// A sphere against the shapes that ray casts also meet analytically, in the
// shape's frame: exact, and far cheaper than Bullet's GJK pair test, which is
// most of the cost of a sphere overlap (and rounds box corners by its margin).
// False when the shape is another kind (meshes, terrain: Bullet decides).
bool sphereTouches(const btCollisionShape& shape, const btTransform& frame, const btVector3& centre, float radius,
                   bool& touches) {
    const btVector3 c = frame.invXform(centre);
    switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 h = static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin();
            const btVector3 out(std::max(std::fabs(c.x()) - h.x(), 0.0f), std::max(std::fabs(c.y()) - h.y(), 0.0f),
                                std::max(std::fabs(c.z()) - h.z(), 0.0f));
            touches = out.length2() <= radius * radius;
            return true;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const float reach = radius + static_cast<const btSphereShape&>(shape).getRadius();
            touches = c.length2() <= reach * reach;
            return true;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& capsule = static_cast<const btCapsuleShape&>(shape);
            const int axis = capsule.getUpAxis();
            const float half = capsule.getHalfHeight();
            btVector3 nearest(0, 0, 0);
            nearest[axis] = std::clamp(c[axis], -half, half);
            const float reach = radius + capsule.getRadius();
            touches = (c - nearest).length2() <= reach * reach;
            return true;
        }
        default:
            return false;
    }
}

// Objects whose bounds meet the query's, as far as the layer mask lets them.
struct Candidates : btBroadphaseAabbCallback {
    Candidates(QueryFilter f, std::vector<const btCollisionObject*>& out_) : filter(f), out(out_) {}
    bool process(const btBroadphaseProxy* proxy) override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (filter.acceptsObject(o)) out.push_back(o);
        return true;
    }
    QueryFilter filter;
    std::vector<const btCollisionObject*>& out;
};

btTransform capsuleFrame(Vector3 p1, Vector3 p2, float& height) {
    Vector3 axis = p2 - p1;
    height = axis.magnitude();
    Quaternion q = height > 1e-6f ? Quaternion::FromToRotation(Vector3::up(), axis) : Quaternion::identity();
    return btTransform(toBt(q), toBt((p1 + p2) * 0.5f));
}

}  // namespace

// ---------------------------------------------------------------- Impl queries

QueryFilter PhysicsWorld::Impl::filterFor(int layerMask, QueryTriggerInteraction q) const {
    QueryFilter f;
    f.mask = static_cast<std::uint32_t>(layerMask);
    f.triggers = q == QueryTriggerInteraction::Collide || (q == QueryTriggerInteraction::UseGlobal && queriesHitTriggers);
    return f;
}

std::uint32_t PhysicsWorld::Impl::nextStamp() {
    if (++stamp == 0) {
        for (ColliderState* s : colliders) s->stamp = 0;
        stamp = 1;
    }
    return stamp;
}

btTransform PhysicsWorld::Impl::shapeFrame(const ColliderState& s) const {
    if (s.role == Role::Child && s.anchor && s.anchor->body)
        return s.anchor->body->getWorldTransform() * s.anchor->compound->getChildTransform(s.childIndex);
    return s.object ? s.object->getWorldTransform() : btTransform::getIdentity();
}

Bounds PhysicsWorld::Impl::boundsOf(const ColliderState& s) {
    if (s.role == Role::None || !s.shape) return Bounds(s.owner->transform().position(), Vector3::zero());
    btVector3 lo, hi;
    s.shape->getAabb(shapeFrame(s), lo, hi);
    return Bounds::fromMinMax(fromBt(lo), fromBt(hi));
}

void PhysicsWorld::Impl::fillHit(const ColliderState& s, float distance, Vector3 point, Vector3 normal,
                                 RaycastHit& hit) const {
    hit.collider = s.owner;
    hit.distance = distance;
    hit.point = point;
    hit.normal = normal.normalized();
    hit.rigidbody = s.anchor ? s.anchor->owner : nullptr;
    hit.transform = hit.rigidbody ? &hit.rigidbody->transform() : &s.owner->transform();
}

bool PhysicsWorld::Impl::clipToWorld(Vector3 origin, Vector3 dir, float maxDistance, float reach, float& length) const {
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
    Vector3 pad = Vector3::one() * (reach + 0.1f);
    Vector3 mn = fromBt(lo) - pad, mx = fromBt(hi) + pad;
    float enter = 0.0f, leave = maxDistance;
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(dir[a]) < 1e-12f) {
            if (origin[a] < mn[a] || origin[a] > mx[a]) return false;
            continue;
        }
        float t0 = (mn[a] - origin[a]) / dir[a], t1 = (mx[a] - origin[a]) / dir[a];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    length = leave;
    return length > 0;
}

bool PhysicsWorld::Impl::raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                 QueryTriggerInteraction q, RaycastHit* hit) {
    float len2 = direction.sqrMagnitude();
    if (!(len2 > 1e-12f) || !(maxDistance > 0)) return false;
    Vector3 dir = direction / std::sqrt(len2);
    prepareForQuery();
    float length;
    if (!clipToWorld(origin, dir, maxDistance, 0.0f, length)) return false;
    const btVector3 from = toBt(origin);
    ClosestRay cb(filterFor(layerMask, q), from, toBt(dir), length);
    closestRayThrough(broadphase, cb, rayStack);
    if (!cb.hit) return false;
    if (hit) fillHit(*cb.hit, cb.limit, origin + dir * cb.limit, fromBt(cb.normal), *hit);
    return true;
}

int PhysicsWorld::Impl::raycastAll(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                                   QueryTriggerInteraction q, std::vector<RaycastHit>& out) {
    out.clear();
    float len2 = direction.sqrMagnitude();
    if (!(len2 > 1e-12f) || !(maxDistance > 0)) return 0;
    Vector3 dir = direction / std::sqrt(len2);
    prepareForQuery();
    float length;
    if (!clipToWorld(origin, dir, maxDistance, 0.0f, length)) return 0;
    btVector3 from = toBt(origin), to = toBt(origin + dir * length);
    rayHits.clear();
    AllRay cb(*this, filterFor(layerMask, q), from, toBt(dir), length, nextStamp());
    broadphase.rayTest(from, to, cb);
    std::sort(rayHits.begin(), rayHits.end(), [](const RayHitRecord& a, const RayHitRecord& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.collider->serial < b.collider->serial;
    });
    for (const RayHitRecord& h : rayHits) {
        out.emplace_back();
        fillHit(*h.collider, h.distance, origin + dir * h.distance, fromBt(h.normal), out.back());
    }
    return static_cast<int>(out.size());
}

bool PhysicsWorld::Impl::sweep(const btConvexShape& shape, const btTransform& from, Vector3 direction,
                               float maxDistance, float reach, int layerMask, QueryTriggerInteraction q,
                               RaycastHit& hit) {
    float len2 = direction.sqrMagnitude();
    if (!(len2 > 1e-12f) || !(maxDistance > 0)) return false;
    Vector3 dir = direction / std::sqrt(len2);
    prepareForQuery();
    float length;
    Vector3 start = fromBt(from.getOrigin());
    if (!clipToWorld(start, dir, maxDistance, reach, length)) return false;
    btTransform to = from;
    to.setOrigin(toBt(start + dir * length));
    ClosestSweep cb(filterFor(layerMask, q), length);
    SweepWalker walker(shape, from, to, length, cb);
    walker.run(broadphase);
    if (!cb.hit) return false;
    fillHit(*cb.hit, cb.m_closestHitFraction * length, fromBt(cb.point), fromBt(cb.normal), hit);
    return true;
}

int PhysicsWorld::Impl::overlap(const btCollisionShape& shape, const btTransform& at, int layerMask,
                                QueryTriggerInteraction q, std::vector<Collider*>* out) {
    if (out) out->clear();
    prepareForQuery();
    btCollisionObject probe;
    probe.setCollisionShape(const_cast<btCollisionShape*>(&shape));
    probe.setWorldTransform(at);
    QueryFilter filter = filterFor(layerMask, q);
    Overlaps cb(filter, probe, nextStamp(), out);
    btVector3 lo, hi;
    shape.getAabb(at, lo, hi);
    candidates.clear();
    Candidates found(filter, candidates);
    broadphase.aabbTest(lo, hi, found);
    const bool sphereProbe = shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE;
    const float probeRadius = sphereProbe ? static_cast<const btSphereShape&>(shape).getRadius() : 0.0f;
    // True when the exact test decided (and took the collider if it touches).
    auto exact = [&](ColliderState& c, const btCollisionShape* cShape, const btTransform& frame) {
        bool touches = false;
        if (!sphereProbe || !cShape || !sphereTouches(*cShape, frame, at.getOrigin(), probeRadius, touches))
            return false;
        if (touches) cb.take(c);
        return true;
    };
    for (const btCollisionObject* o : candidates) {
        auto* p = static_cast<const Presence*>(o->getUserPointer());
        if (p->collider) {
            if (!exact(*p->collider, o->getCollisionShape(), o->getWorldTransform()))
                dynamics.contactPairTest(&probe, const_cast<btCollisionObject*>(o), cb);
            continue;
        }
        // Bullet's compound test allocates on every call: bodies go part by part.
        const BodyState& b = *p->body;
        for (std::size_t i = 0; i < b.children.size(); ++i) {
            ColliderState* c = b.children[i];
            if (!c || c->stamp == cb.stamp || !filter.accepts(*c)) continue;
            btTransform t = o->getWorldTransform() * b.compound->getChildTransform(static_cast<int>(i));
            btVector3 clo, chi;
            c->shape->getAabb(t, clo, chi);
            if (!TestAabbAgainstAabb2(lo, hi, clo, chi)) continue;
            if (exact(*c, c->shape.get(), t)) continue;
            btCollisionObject part;
            part.setCollisionShape(c->shape.get());
            part.setWorldTransform(t);
            part.setUserPointer(&c->presence);
            dynamics.contactPairTest(&probe, &part, cb);
        }
    }
    if (out)
        std::sort(out->begin(), out->end(),
                  [](const Collider* a, const Collider* b) { return a->creationOrder() < b->creationOrder(); });
    return cb.count;
}

// ---------------------------------------------------------------- Physics

Vector3 Physics::gravity() { return impl().gravity; }
void Physics::setGravity(Vector3 g) { impl().setGravity(g); }
bool Physics::queriesHitTriggers() { return impl().queriesHitTriggers; }
void Physics::setQueriesHitTriggers(bool hit) { impl().queriesHitTriggers = hit; }

void Physics::ignoreLayerCollision(int layer1, int layer2, bool ignore) {
    PhysicsWorld::current().setLayersCollide(layer1, layer2, !ignore);
}

bool Physics::getIgnoreLayerCollision(int layer1, int layer2) {
    if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) return false;
    return !PhysicsWorld::current().layersCollide(layer1, layer2);
}

const std::string& Physics::layerName(int layer) {
    static const std::string none;
    return layer >= 0 && layer < 32 ? layerNames()[static_cast<std::size_t>(layer)] : none;
}

void Physics::setLayerName(int layer, std::string name) {
    if (layer < 0 || layer > 31) {
        Log::error("Physics: layer " + std::to_string(layer) + " is outside 0..31; its name is unchanged");
        return;
    }
    layerNames()[static_cast<std::size_t>(layer)] = std::move(name);
}

int Physics::nameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    const auto& names = layerNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

int Physics::getMask(std::initializer_list<std::string_view> layerNames) {
    std::uint32_t mask = 0;
    for (std::string_view n : layerNames) {
        int layer = nameToLayer(n);
        if (layer >= 0) mask |= 1u << layer;
    }
    return static_cast<int>(mask);
}

void Physics::syncTransforms() { impl().prepareForQuery(); }

bool Physics::raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction query) {
    return impl().raycast(origin, direction, maxDistance, layerMask, query, &hit);
}

bool Physics::raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction query) {
    return impl().raycast(origin, direction, maxDistance, layerMask, query, nullptr);
}

int Physics::raycastAll(Vector3 origin, Vector3 direction, std::vector<RaycastHit>& out, float maxDistance,
                        int layerMask, QueryTriggerInteraction query) {
    return impl().raycastAll(origin, direction, maxDistance, layerMask, query, out);
}

bool Physics::sphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit, float maxDistance,
                         int layerMask, QueryTriggerInteraction query) {
    if (!(radius > 0)) return raycast(origin, direction, hit, maxDistance, layerMask, query);
    btSphereShape shape(radius);
    return impl().sweep(shape, btTransform(btQuaternion::getIdentity(), toBt(origin)), direction, maxDistance, radius,
                        layerMask, query, hit);
}

bool Physics::capsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction, RaycastHit& hit,
                          float maxDistance, int layerMask, QueryTriggerInteraction query) {
    if (!(radius > 0)) return false;
    float height;
    btTransform frame = capsuleFrame(point1, point2, height);
    btCapsuleShape shape(radius, height);
    return impl().sweep(shape, frame, direction, maxDistance, radius + height * 0.5f, layerMask, query, hit);
}

int Physics::overlapSphere(Vector3 center, float radius, std::vector<Collider*>& out, int layerMask,
                           QueryTriggerInteraction query) {
    if (!(radius > 0)) {
        out.clear();
        return 0;
    }
    btSphereShape shape(radius);
    return impl().overlap(shape, btTransform(btQuaternion::getIdentity(), toBt(center)), layerMask, query, &out);
}

int Physics::overlapBox(Vector3 center, Vector3 halfExtents, std::vector<Collider*>& out, Quaternion orientation,
                        int layerMask, QueryTriggerInteraction query) {
    btVector3 half(std::fabs(halfExtents.x), std::fabs(halfExtents.y), std::fabs(halfExtents.z));
    if (!(half.x() > 0 && half.y() > 0 && half.z() > 0)) {
        out.clear();
        return 0;
    }
    btBoxShape shape(half);
    shape.setMargin(std::min(0.01f, 0.5f * std::min({half.x(), half.y(), half.z()})));
    return impl().overlap(shape, btTransform(toBt(orientation.normalized()), toBt(center)), layerMask, query, &out);
}

int Physics::overlapCapsule(Vector3 point1, Vector3 point2, float radius, std::vector<Collider*>& out, int layerMask,
                            QueryTriggerInteraction query) {
    if (!(radius > 0)) {
        out.clear();
        return 0;
    }
    float height;
    btTransform frame = capsuleFrame(point1, point2, height);
    btCapsuleShape shape(radius, height);
    return impl().overlap(shape, frame, layerMask, query, &out);
}

bool Physics::checkSphere(Vector3 center, float radius, int layerMask, QueryTriggerInteraction query) {
    if (!(radius > 0)) return false;
    btSphereShape shape(radius);
    return impl().overlap(shape, btTransform(btQuaternion::getIdentity(), toBt(center)), layerMask, query, nullptr) > 0;
}

bool Physics::checkCapsule(Vector3 point1, Vector3 point2, float radius, int layerMask, QueryTriggerInteraction query) {
    if (!(radius > 0)) return false;
    float height;
    btTransform frame = capsuleFrame(point1, point2, height);
    btCapsuleShape shape(radius, height);
    return impl().overlap(shape, frame, layerMask, query, nullptr) > 0;
}

}  // namespace pd
