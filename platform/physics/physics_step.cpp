/*
 * Runs one physics step and keeps Bullet and the game's transforms in agreement in both
 * directions. A step compares component fields, settles structure and poses, applies forces,
 * requested moves and drag, simulates, writes the new poses back and then raises contact
 * callbacks. Queries share the preparation but add a refresh of stale boxes. Pose changes arrive
 * through a watcher that lists touched transforms, so a sync visits just those and what lies below
 * them. Contacts are sorted by collider serial and merged against the previous sorted list, which
 * is how enters and exits are told apart.
 */
#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/reflect.h"
#include "platform/core/transform.h"
#include "platform/physics/bullet_world.h"

namespace pd {

using namespace physics_detail;

namespace {
// Contacts start at touching distance and are kept while Bullet keeps the
// manifold point (up to its breaking threshold), so resting bodies that hover
// a hair above the ground do not start a new contact every step.
constexpr float kTouchStart = 0.005f;
// A trigger pair starts at a distance of zero or less, without the allowance solid contacts get: a
// closest distance of 0.003 starts a collision but not a trigger.
constexpr float kTriggerStart = 0.0f;
}  // namespace

// ---------------------------------------------------------------- poses

void PhysicsWorld::Impl::checkFields() {
    // Both counters unchanged and no recheck requested means the last comparison still holds, and
    // the loops over colliders and bodies are skipped.
    const std::uint64_t writes = fieldWriteCount();
    const std::uint64_t layers = GameObject::layerChangeCount();
    if (!fieldsUnchecked && writes == checkedFieldWrites && layers == checkedLayers) return;
    fieldsUnchecked = false;  // set again by anything marked below
    checkedFieldWrites = writes;
    checkedLayers = layers;
    for (ColliderState* s : colliders) {
        // A dirty collider needs no comparison, because attach reads its fields afresh in the
        // coming rebuild.
        if (s->dirty) continue;
        const Collider& c = *s->owner;
        if (c.isTrigger() != s->trigger || c.gameObject().layer() != s->layer || !sameParams(c, s->params))
            markDirty(*s);
    }
    for (BodyState* b : bodies) {
        if (b->dirty || !b->body) continue;
        const Rigidbody& r = *b->owner;
        // Switching between kinematic and dynamic changes flags, mass and presence together, so it
        // takes a full rebuild. The other settings can be changed on the live body by
        // applySettings.
        if (r.isKinematic() != b->kinematic) {
            markDirty(*b);
        } else if (r.useGravity() != b->gravity || r.freezeRotation() != b->freeze ||
                   r.freezeTilt() != b->freezeTilt ||
                   (!b->kinematic && r.mass() != b->mass)) {
            applySettings(*b);
        }
    }
}

// Structure is settled before poses, since the pose pass works on built objects. That pass can
// itself mark colliders dirty, after a scale change for example, hence the second rebuild before
// the pose count is recorded as seen.
void PhysicsWorld::Impl::prepare() {
    ensureStructure();
    if (Transform::poseChangeCount() != seenPoses) {
        syncPoses();
        if (structureDirty) rebuild();
        seenPoses = Transform::poseChangeCount();
    }
}

// Adds to prepare the box refresh that a step would otherwise do in its own collision pass. A
// query tests broadphase boxes, so a stale one could hide an object from it.
void PhysicsWorld::Impl::prepareForQuery() {
    prepare();
    if (aabbsStale) {
        refreshAabbs();
        aabbsStale = false;
    }
}

void PhysicsWorld::Impl::refreshAabbs() {
    // What Bullet's own pass would do, in its order, less the kinematic
    // bodies: they only move by teleport (which updates their box at once) or
    // before a step (whose collision pass does), so their boxes are current.
    btCollisionObjectArray& objects = dynamics.getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i) {
        btCollisionObject* o = objects[i];
        // Static colliders are attached in the ISLAND_SLEEPING state and drop out here; syncPoses
        // updates their box itself when it moves one.
        if (!o->isActive()) continue;
        // Followers carry the kinematic flag too, but they are plain collision objects rather than
        // rigid bodies, so the type test keeps them in the refresh.
        if (o->getInternalType() == btCollisionObject::CO_RIGID_BODY && o->isKinematicObject()) continue;
        dynamics.updateSingleAabb(o);
    }
}

// ---------------------------------------------------------------- watching

void PhysicsWorld::Impl::poseMoved(Transform& t) {
    // The mark is the list position plus one, with zero meaning not listed: the third entry gets
    // mark 3 and sits at index 2. A transform moved many times between passes is therefore listed
    // once.
    if (t.watchMark) return;
    moved.push_back(&t);
    t.watchMark = static_cast<std::uint32_t>(moved.size());
}

void PhysicsWorld::Impl::forget(Transform& t) {
    if (!t.watchMark) return;
    const std::size_t i = t.watchMark - 1;
    // The slot is blanked rather than erased, because erasing would shift later entries away from
    // the positions their marks name. Readers of the list skip null entries.
    if (i < moved.size() && moved[i] == &t) moved[i] = nullptr;
    t.watchMark = 0;
}

void PhysicsWorld::Impl::dropMoved() {
    // Marks must go back to zero along with the list, or poseMoved would take these transforms as
    // already listed and miss their next move.
    for (Transform* t : moved)
        if (t) t->watchMark = 0;
    moved.clear();
}

// The transform keeps a pointer to its entry (entries of the map stay where
// they are until erased), so that a pose pass does not look each one up.
void PhysicsWorld::Impl::watch(BodyState& b) {
    Transform& t = b.owner->transform();
    Mirrors& m = mirrored[&t];
    m.body = &b;
    t.watchData = &m;
    // One registration per mirrored component. gatherMoved compares the transform's watch count
    // with the mirrors it finds, so each watch has to be paired with one unwatch.
    t.watch(*this);
}

void PhysicsWorld::Impl::watch(ColliderState& s) {
    Transform& t = s.owner->transform();
    Mirrors& m = mirrored[&t];
    m.colliders.push_back(&s);
    t.watchData = &m;
    t.watch(*this);
}

// Drops the entry once neither a body nor a collider uses it. The transform's pointer into the
// entry is cleared first, since erasing would leave it dangling.
void PhysicsWorld::Impl::unmirror(Transform& t, std::unordered_map<const Transform*, Mirrors>::iterator it) {
    if (it->second.body || !it->second.colliders.empty()) return;
    if (t.watchData == &it->second) t.watchData = nullptr;
    mirrored.erase(it);
}

void PhysicsWorld::Impl::unwatch(BodyState& b) {
    Transform& t = b.owner->transform();
    auto it = mirrored.find(&t);
    // Leaves without calling t.unwatch() when the entry holds another body, so a registration is
    // not given back by a body that does not own it.
    if (it == mirrored.end() || it->second.body != &b) return;
    it->second.body = nullptr;
    unmirror(t, it);
    t.unwatch();
}

void PhysicsWorld::Impl::unwatch(ColliderState& s) {
    Transform& t = s.owner->transform();
    auto it = mirrored.find(&t);
    if (it == mirrored.end()) return;
    auto& list = it->second.colliders;
    auto at = std::find(list.begin(), list.end(), &s);
    if (at == list.end()) return;
    list.erase(at);
    // The reference `list` points into the entry that this call may erase, so it must not be used
    // afterwards.
    unmirror(t, it);
    t.unwatch();
}

// Collects the bodies and colliders on this transform and below it. The pass stamp keeps a
// component from being added twice when both it and one of its ancestors are in the moved list.
void PhysicsWorld::Impl::gatherMoved(const Transform& t) {
    std::uint32_t here = 0;
    if (const auto* mirrors = static_cast<const Mirrors*>(t.watchData)) {
        const Mirrors& m = *mirrors;
        if (BodyState* b = m.body) {
            ++here;
            if (b->syncPass != syncPass) {
                b->syncPass = syncPass;
                movedBodies.push_back(b);
            }
        }
        for (ColliderState* s : m.colliders) {
            ++here;
            if (s->syncPass != syncPass) {
                s->syncPass = syncPass;
                movedColliders.push_back(s);
            }
        }
    }
    // Ends the descent when the mirrors found here account for the whole watch count. With a body
    // and two colliders here and a count of 3, nothing below is mirrored and the children are not
    // visited.
    if (t.watchCount() <= here) return;
    for (const Transform* child : t.children())
        if (child->watchCount() > 0) gatherMoved(*child);
}

// ---------------------------------------------------------------- poses

void PhysicsWorld::Impl::syncPoses() {
    // Only what was touched since the last pass (or sits below it) can differ.
    if (++syncPass == 0) {
        // The pass number has wrapped to zero, so old stamps could match a coming pass. They are
        // reset to 0 and counting resumes at 1, which no stamp then holds.
        for (BodyState* b : bodies) b->syncPass = 0;
        for (ColliderState* s : colliders) s->syncPass = 0;
        syncPass = 1;
    }
    movedBodies.clear();
    movedColliders.clear();
    for (Transform* t : moved) {
        if (!t) continue;
        t->watchMark = 0;
        gatherMoved(*t);
    }
    moved.clear();
    // In the order of the full lists (bodies parents first, colliders by
    // creation): sorted when few moved, picked out of the list when many did.
    if (movedBodies.size() * 8 > bodies.size()) {
        // With 80 bodies, 11 moved ones (88 > 80) are picked by scanning the sorted list, while 10
        // are sorted directly. Both ways give the same order.
        movedBodies.clear();
        for (BodyState* b : bodies)
            if (b->syncPass == syncPass) movedBodies.push_back(b);
    } else {
        std::sort(movedBodies.begin(), movedBodies.end(), [](const BodyState* x, const BodyState* y) {
            return x->depth != y->depth ? x->depth < y->depth : x->serial < y->serial;
        });
    }
    if (movedColliders.size() * 8 > colliders.size()) {
        movedColliders.clear();
        for (ColliderState* c : colliders)
            if (c->syncPass == syncPass) movedColliders.push_back(c);
    } else {
        std::sort(movedColliders.begin(), movedColliders.end(),
                  [](const ColliderState* x, const ColliderState* y) { return x->serial < y->serial; });
    }
    // Bodies go before colliders because the collider loop below reads the anchor's pose scale,
    // which is refreshed here.
    for (BodyState* b : movedBodies) {
        if (!b->body || b->dirty || b->world != this) continue;
        Pose p = composePose(*b->transform, nullptr);
        // An unchanged position and rotation must not teleport the body, as that would wake it for
        // nothing. The scale is still stored for the colliders.
        if (p.position == b->pose.position && p.rotation == b->pose.rotation) {
            b->pose.scale = p.scale;
            continue;
        }
        b->pose = p;
        teleport(*b);
    }
    for (ColliderState* s : movedColliders) {
        if (s->dirty || s->role == Role::None || s->world != this) continue;
        Pose p;
        if (s->anchor) {
            // On the body's own object the relative pose is the identity
            // (what composePose gives) without reading the transform.
            p = s->transform == s->anchor->transform ? Pose{} : composePose(*s->transform, s->anchor->transform);
            // Bullet's body frame carries no scale, so the anchor's scale is worked into the
            // offset: a collider 1 unit along x under an anchor scaled by 2 sits at 2.
            p.position = Vector3::Scale(s->anchor->pose.scale, p.position);
            p.scale = Vector3::Scale(s->anchor->pose.scale, p.scale);
        } else {
            p = composePose(*s->transform, nullptr);
        }
        // Colliders that travelled along with their body end here, since their placement relative
        // to it has not changed.
        if (p == s->placement) continue;
        // Scale is baked into the shape, and a child's frame affects the compound's centre of
        // mass, so neither change can be made by moving an object.
        if (p.scale != s->builtScale || s->role == Role::Child) {
            markDirty(*s);
            continue;
        }
        s->placement = p;
        btCollisionObject& o = *s->object;
        if (s->role == Role::Static) {
            // Bodies are woken around the old box and again around the new one: those that rested
            // on the collider must start to fall, and those at its destination must react to it.
            wakeAround(o);
            o.setWorldTransform(ownFrame(*s));
            o.setInterpolationWorldTransform(o.getWorldTransform());
            dynamics.updateSingleAabb(&o);
            wakeAround(o);
        } else {
            o.setWorldTransform(objectTransform(*s->anchor) * ownFrame(*s));
            aabbsStale = true;
        }
    }
}

namespace {
// Room a kinematic body's box in the broadphase keeps on every side when it
// has to be moved: a soldier running at 4.5 m/s crosses it in about three
// frames, walking in ten, so Bullet's tree is reshaped (and the new box paired
// against everything near it) a few times a second instead of at every step.
// Pairs found through the room only cost a narrow-phase test: contacts and
// queries are exact either way.
constexpr btScalar kKinematicRoom = 0.2f;
}  // namespace

// Moves a kinematic body's broadphase box only when the exact box leaves the stored one. A box
// spanning 0 to 1 on an axis is stored as -0.2 to 1.2, so the body can shift 0.2 either way before
// the tree is touched again.
void PhysicsWorld::Impl::placeKinematic(btRigidBody& body) {
    auto* proxy = static_cast<btDbvtProxy*>(body.getBroadphaseHandle());
    if (!proxy || !proxy->leaf) {
        dynamics.updateSingleAabb(&body);
        return;
    }
    // The box Bullet itself would give it (with its contact margin).
    btVector3 lo, hi;
    body.getCollisionShape()->getAabb(body.getWorldTransform(), lo, hi);
    const btVector3 margin(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    lo -= margin;
    hi += margin;
    // Still inside the box the tree holds: queries and pairs see it as they should.
    if (proxy->leaf->volume.Contain(btDbvtVolume::FromMM(lo, hi))) return;
    const btVector3 room(kKinematicRoom, kKinematicRoom, kKinematicRoom);
    broadphase.setAabb(proxy, lo - room, hi + room, &dispatcher);
}

// Puts the body at b.pose at once, without sweeping. The pose is the object's, while Bullet wants
// the centre of mass with principal axes, hence the product with principal. Setting the
// interpolation pose as well keeps Bullet from reading the jump as kinematic velocity.
void PhysicsWorld::Impl::teleport(BodyState& b) {
    btRigidBody& body = *b.body;
    btTransform t = toBtTransform(b.pose.position, b.pose.rotation) * b.principal;
    body.setWorldTransform(t);
    body.setInterpolationWorldTransform(t);
    if (b.kinematic) {
        if (b.inWorld) placeKinematic(body);
    } else {
        body.activate(true);
        dynamics.updateSingleAabb(&body);
    }
    placeFollowers(b);
}

void PhysicsWorld::Impl::beforeStep(float dt) {
    for (BodyState* b : bodies) {
        if (!b->body) continue;
        btRigidBody& body = *b->body;
        b->movedThisStep = false;
        // Kept for the contact events, because the solver will have changed the velocity by the
        // time contacts are gathered.
        b->velocityBefore = fromBt(body.getLinearVelocity());
        if (b->moveTo || b->turnTo) {
            btTransform from = body.getWorldTransform();
            // The body frame is the object frame times principal, so the inverse recovers the
            // object. Requested position and rotation replace their own part of it and the other
            // part stays.
            btTransform obj = from * b->principalInverse;
            if (b->moveTo) obj.setOrigin(toBt(b->targetPosition));
            if (b->turnTo) obj.setRotation(toBt(b->targetRotation.normalized()));
            btTransform to = obj * b->principal;
            body.setWorldTransform(to);
            // Moving 0.1 in a step of 0.02 gives a velocity of 5 for contact reports.
            if (b->kinematic) {
                // Bullet derives the kinematic velocity from the interpolation pose.
                b->velocityBefore = fromBt((to.getOrigin() - from.getOrigin()) / dt);
            } else {
                body.setInterpolationWorldTransform(to);
                body.activate(true);
            }
            b->moveTo = b->turnTo = false;
            b->movedThisStep = true;
        }
        if (b->kinematic || !body.isActive()) continue;
        float drag = b->owner->drag(), angularDrag = b->owner->angularDrag();
        // Dividing by 1 + drag * dt slows the body without ever reversing it, however large the
        // drag: drag 2 at a step of 0.02 keeps 1 / 1.04, about 96 percent.
        if (drag > 0) body.setLinearVelocity(body.getLinearVelocity() * (1.0f / (1.0f + drag * dt)));
        if (angularDrag > 0) body.setAngularVelocity(body.getAngularVelocity() * (1.0f / (1.0f + angularDrag * dt)));
    }
}

// A body that may only turn about the vertical is stood upright again: its
// principal axes need not be the object's, so a turn about the object's up
// axis can lean it a little in every step, and that would add up.
void PhysicsWorld::Impl::keepUpright(BodyState& b) {
    btRigidBody& body = *b.body;
    const btVector3 w = body.getAngularVelocity();
    body.setAngularVelocity(btVector3(0, w.y(), 0));
    btTransform obj = body.getWorldTransform() * b.principalInverse;
    Vector3 forward = fromBt(obj.getRotation()) * Vector3::forward();
    forward.y = 0.0f;
    // An object facing almost straight up or down has no horizontal heading to stand it up by, so
    // its pose is left alone.
    if (forward.sqrMagnitude() < 1e-10f) return;
    obj.setRotation(toBt(Quaternion::LookRotation(forward.normalized())));
    // Only the rotation was replaced, so the object's origin stays put while the centre of mass
    // may shift. This call also brings the world inertia in line with the new rotation.
    body.setCenterOfMassTransform(obj * b.principal);
}

void PhysicsWorld::Impl::afterStep() {
    for (BodyState* b : bodies) {
        if (!b->body) continue;
        btRigidBody& body = *b->body;
        // Kinematic bodies are written back only after a requested move, dynamic ones only while
        // awake, so other transforms are not touched needlessly.
        if (b->kinematic ? !b->movedThisStep : !body.isActive()) continue;
        if (b->freezeTilt && !b->freeze && !b->kinematic) keepUpright(*b);
        btTransform obj = body.getWorldTransform() * b->principalInverse;
        Transform& t = b->owner->transform();
        t.setPosition(fromBt(obj.getOrigin()));
        t.setRotation(fromBt(obj.getRotation()));
        // Read back from the transform rather than taken from Bullet, so that a later syncPoses
        // compares like with like and does not take rounding for a move.
        b->pose = composePose(t, nullptr);
        placeFollowers(*b);
    }
    // Bullet computes its boxes before it integrates the motion, so they lag behind the poses just
    // written.
    aabbsStale = true;
    // Our own writes need no comparison pass, unless a body sits under a moved
    // one and has to follow it.
    if (!nestedBodies) {
        // Has to follow the loop so that the count covers its writes. With nested bodies the moved
        // list stays, and the next prepare compares what is on it.
        seenPoses = Transform::poseChangeCount();
        dropMoved();
    }
}

void PhysicsWorld::Impl::step(float dt) {
    // Written as a negation so that NaN is refused as well as zero and negative steps.
    if (!(dt > 0)) return;
    checkFields();
    prepare();
    for (std::size_t i = 0; i < constantForces.size(); ++i) Access::apply(*constantForces[i]);
    beforeStep(dt);
    // Zero substeps makes Bullet advance once by exactly dt instead of accumulating time and
    // interpolating.
    dynamics.stepSimulation(dt, 0, dt);
    afterStep();
    gatherContacts();
    raiseContacts();
}

// ---------------------------------------------------------------- contacts

GameObject* PhysicsWorld::Impl::bodyObjectOf(const ColliderState& s) {
    // Returns null when the body sits on the collider's own object, so deliver does not call the
    // same components twice.
    if (!s.anchor) return nullptr;
    GameObject* g = &s.anchor->owner->gameObject();
    return g == &s.owner->gameObject() ? nullptr : g;
}

void PhysicsWorld::Impl::gatherContacts() {
    records.clear();
    int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        int n = m->getNumContacts();
        for (int k = 0; k < n; ++k) {
            const btManifoldPoint& pt = m->getContactPoint(k);
            // For a compound body the point's index is the child's position in the compound, which
            // resolve looks up in the body's children.
            ColliderState* c0 = resolve(m->getBody0(), pt.m_index0);
            ColliderState* c1 = resolve(m->getBody1(), pt.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            Vector3 normal = fromBt(pt.m_normalWorldOnB);  // towards body 0
            Vector3 point = fromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            // The lower serial becomes lo, which gives a pair one key whichever way Bullet lists
            // it. Flipping the normal along with the swap makes it point towards lo in both
            // branches.
            if (c0->serial < c1->serial) {
                records.push_back({c0, c1, point, normal, pt.getDistance()});
            } else {
                records.push_back({c1, c0, point, -normal, pt.getDistance()});
            }
        }
    }
    std::sort(records.begin(), records.end(), [](const ContactRecord& x, const ContactRecord& y) {
        return x.lo->serial != y.lo->serial ? x.lo->serial < y.lo->serial : x.hi->serial < y.hi->serial;
    });

    // Walk the pairs found now against the pairs in contact so far.
    activeNext.clear();
    exits.clear();
    enters.clear();
    auto velocityOf = [](const ColliderState* s) {
        return s->anchor && s->anchor->body ? s->anchor->velocityBefore : Vector3::zero();
    };
    std::size_t j = 0;
    // Only trigger pairs produce an exit event; a solid contact ends silently.
    auto endOld = [&](const ActivePair& old) {
        if (old.trigger) exits.push_back({old.lo, old.hi, old.a->owner, old.b->owner, true, 0, 0, {}});
    };
    for (std::size_t i = 0; i < records.size();) {
        ColliderState* lo = records[i].lo;
        ColliderState* hi = records[i].hi;
        std::size_t first = i;
        float closest = records[i].distance;
        while (i < records.size() && records[i].lo == lo && records[i].hi == hi) closest = std::min(closest, records[i++].distance);
        bool trigger = lo->trigger || hi->trigger;
        // Old pairs that sort before this one have no record any more and have ended. With (1,2)
        // and (1,5) active and (1,5) found first, (1,2) ends here.
        while (j < active.size() && (active[j].lo < lo->serial || (active[j].lo == lo->serial && active[j].hi < hi->serial)))
            endOld(active[j++]);
        bool known = j < active.size() && active[j].lo == lo->serial && active[j].hi == hi->serial;
        if (known && active[j].trigger == trigger) {
            activeNext.push_back(active[j++]);
            continue;
        }
        // The pair is still touching but changed between solid and trigger, so it ends as the old
        // kind and may start as the new one.
        if (known) endOld(active[j++]);
        // A pair that is near but not yet touching is not remembered, so the next step tests it
        // again.
        if (closest > (trigger ? kTriggerStart : kTouchStart)) continue;
        activeNext.push_back({lo->serial, hi->serial, lo, hi, trigger});
        enters.push_back({lo->serial, hi->serial, lo->owner, hi->owner, trigger, static_cast<std::uint32_t>(first),
                          static_cast<std::uint32_t>(i - first), velocityOf(lo) - velocityOf(hi)});
    }
    while (j < active.size()) endOld(active[j++]);
    // The new list was filled in serial order, and stillActive depends on that for its binary
    // search.
    active.swap(activeNext);
}

// Compares serials rather than following pointers, so it can be asked after a callback has
// destroyed a collider.
bool PhysicsWorld::Impl::stillActive(const ContactEvent& e) const {
    auto it = std::lower_bound(active.begin(), active.end(), e, [](const ActivePair& p, const ContactEvent& x) {
        return p.lo != x.lo ? p.lo < x.lo : p.hi < x.hi;
    });
    return it != active.end() && it->lo == e.lo && it->hi == e.hi && it->trigger == e.trigger;
}

// Delivers exits before enters, and each event to both colliders in turn. The handles are tested
// for each side because the first side's callbacks may have removed either collider.
void PhysicsWorld::Impl::raiseContacts() {
    for (std::size_t i = 0; i < exits.size(); ++i) {
        ContactEvent& e = exits[i];
        for (int side = 0; side < 2; ++side) {
            Collider* self = side == 0 ? e.a.get() : e.b.get();
            Collider* other = side == 0 ? e.b.get() : e.a.get();
            if (!self || !other) break;
            deliver(*self, bodyObjectOf(Access::state(*self)), *other, Callback::TriggerExit, nullptr);
        }
    }
    for (std::size_t i = 0; i < enters.size(); ++i) {
        ContactEvent& e = enters[i];
        for (int side = 0; side < 2; ++side) {
            // An earlier callback may have ended this contact already.
            if (!stillActive(e)) break;
            Collider* self = side == 0 ? e.a.get() : e.b.get();
            Collider* other = side == 0 ? e.b.get() : e.a.get();
            if (!self || !other) break;
            GameObject* selfBody = bodyObjectOf(Access::state(*self));
            if (e.trigger) {
                deliver(*self, selfBody, *other, Callback::TriggerEnter, nullptr);
                continue;
            }
            const ColliderState& os = Access::state(*other);
            Rigidbody* otherBody = os.anchor ? os.anchor->owner : nullptr;
            // One Collision object is refilled for each delivery, so a callback must copy what it
            // wants to keep.
            collision.collider = other;
            collision.rigidbody = otherBody;
            collision.transform = otherBody ? &otherBody->transform() : &other->transform();
            collision.gameObject = otherBody ? &otherBody->gameObject() : &other->gameObject();
            // The stored value is lo's velocity minus hi's. Negating it for the second side gives
            // both receivers their own velocity minus the other's: with 3 and 1 along an axis, lo
            // sees 2 and hi sees -2.
            collision.relativeVelocity = side == 0 ? e.relativeVelocity : -e.relativeVelocity;
            collision.contacts.clear();
            for (std::uint32_t k = e.first; k < e.first + e.count; ++k) {
                const ContactRecord& r = records[k];
                collision.contacts.push_back({r.point, side == 0 ? r.normal : -r.normal, r.distance, self, other});
            }
            deliver(*self, selfBody, *other, Callback::CollisionEnter, &collision);
        }
    }
    exits.clear();
    enters.clear();
}

void PhysicsWorld::Impl::endContacts(ColliderState& s, GameObject* formerBodyObject, bool raise) {
    // Ended pairs are moved to a local list first, because the callbacks below may change
    // `active`.
    std::vector<ActivePair> ended;
    auto it = std::remove_if(active.begin(), active.end(), [&](const ActivePair& p) {
        if (p.a != &s && p.b != &s) return false;
        ended.push_back(p);
        return true;
    });
    active.erase(it, active.end());
    Ref<Collider> leaving(s.owner);
    for (const ActivePair& p : ended) {
        ColliderState& otherState = p.a == &s ? *p.b : *p.a;
        // A body that leaned on the departing collider may be asleep and would otherwise stay
        // hanging where it was.
        if (otherState.anchor && otherState.anchor->body) otherState.anchor->body->activate(true);
        if (!p.trigger || !raise) continue;
        Ref<Collider> other(otherState.owner);
        if (!leaving || !other) continue;
        deliver(*other, bodyObjectOf(otherState), *leaving, Callback::TriggerExit, nullptr);
        if (!leaving || !other) continue;
        // The caller passes the former body object because detach has already cleared the anchor
        // it would be found through.
        deliver(*leaving, formerBodyObject, *other, Callback::TriggerExit, nullptr);
    }
}

void PhysicsWorld::Impl::deliver(Collider& self, GameObject* selfBody, Collider& other, Callback what,
                                 const Collision* c) {
    Ref<Collider> otherRef(&other);
    GameObject* targets[2] = {&self.gameObject(), selfBody};
    for (GameObject* target : targets) {
        if (!target) continue;
        Ref<GameObject> alive(target);
        // Components added by a callback wait for the next contact.
        std::size_t n = target->components().size();
        for (std::size_t i = 0; i < n; ++i) {
            // Any callback may destroy the receiving object or the other collider. In that case
            // the rest of the delivery is dropped, including the second target.
            if (!alive || !otherRef) return;
            const auto& list = target->components();
            // The list is fetched again for each component and its length checked, as a callback
            // may have shortened it.
            if (i >= list.size()) break;
            Component* comp = list[i].get();
            if (!target->activeInHierarchy() || !comp->isActiveAndEnabled()) continue;
            switch (what) {
                case Callback::TriggerEnter:
                    comp->onTriggerEnter(other);
                    break;
                case Callback::TriggerExit:
                    comp->onTriggerExit(other);
                    break;
                case Callback::CollisionEnter:
                    comp->onCollisionEnter(*c);
                    break;
            }
        }
    }
}

}  // namespace pd
