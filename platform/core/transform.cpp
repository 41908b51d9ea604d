/*
 * Keeps each object's pose relative to its parent and works out world values by walking up the
 * parent chain on every read, so no world value is cached here. World setters convert back to
 * local values through the same chain. Reparenting keeps the child lists, the scene's root list,
 * the watch counts and the active state in step. A transform's watch count includes the watches
 * below it, which is why changes to the tree must move counts between ancestor chains.
 */
#include "platform/core/transform.h"

#include <algorithm>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"

namespace pd {

Transform::~Transform() {
    // The watcher is told before the memory goes, so that it can drop its reference to this
    // transform.
    if (watcher_) watcher_->forget(*this);
}

// Adds n to the transform given and to all its ancestors, since moving any of them moves what is
// watched. Each holds one watcher pointer, and the latest one given replaces it.
void Transform::addWatched(Transform* from, PoseWatcher* w, std::uint32_t n) {
    for (Transform* t = from; t; t = t->parent_) {
        t->watchCount_ += n;
        t->watcher_ = w;
    }
}

void Transform::removeWatched(Transform* from, std::uint32_t n) {
    for (Transform* t = from; t; t = t->parent_) {
        // The count is unsigned, so it stops at zero instead of wrapping around.
        t->watchCount_ = t->watchCount_ > n ? t->watchCount_ - n : 0;
        if (t->watchCount_ == 0 && t->watcher_) {
            PoseWatcher* w = t->watcher_;
            // Cleared before the call, so forget already finds this transform without a watcher.
            t->watcher_ = nullptr;
            w->forget(*t);
        }
    }
}

void Transform::watch(PoseWatcher& w) { addWatched(this, &w, 1); }

void Transform::unwatch() {
    if (watchCount_ > 0) removeWatched(this, 1);
}

Vector3 Transform::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

Quaternion Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

// Multiplies scales axis by axis and ignores rotation, so under a rotated, unevenly scaled parent
// the result is only an approximation.
Vector3 Transform::lossyScale() const {
    return parent_ ? Vector3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::setPosition(Vector3 p) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(p) : p;
    touch();
}

void Transform::setRotation(Quaternion q) {
    // World rotation is parent times local, so the parent's inverse goes on the left. Normalizing
    // keeps rounding errors from building up over repeated turns.
    localRotation_ = (parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q).normalized();
    touch();
}

void Transform::setPositionAndRotation(Vector3 p, Quaternion q) {
    setPosition(p);
    setRotation(q);
}

// Applies scale, then rotation, then offset, and hands the result to the parent. Unrotated, with
// scale 2 and position (1,0,0), the point (1,0,0) becomes (3,0,0).
Vector3 Transform::transformPoint(Vector3 local) const {
    Vector3 p = localRotation_ * Vector3::Scale(localScale_, local) + localPosition_;
    return parent_ ? parent_->transformPoint(p) : p;
}

// Undoes transformPoint in reverse: the outermost parent first, then offset, rotation and scale at
// each level.
Vector3 Transform::inverseTransformPoint(Vector3 world) const {
    Vector3 p = parent_ ? parent_->inverseTransformPoint(world) : world;
    p = Quaternion::Inverse(localRotation_) * (p - localPosition_);
    // An axis scaled to zero has no inverse; it yields 0 rather than infinity or NaN.
    auto safeDiv = [](float v, float s) { return s == 0.0f ? 0.0f : v / s; };
    return {safeDiv(p.x, localScale_.x), safeDiv(p.y, localScale_.y), safeDiv(p.z, localScale_.z)};
}

void Transform::lookAt(Vector3 worldTarget, Vector3 worldUp) {
    Vector3 dir = worldTarget - position();
    // A target closer than about 0.00001 units gives no usable direction, so the rotation is kept.
    if (dir.sqrMagnitude() < 1e-10f) return;
    setRotation(Quaternion::LookRotation(dir, worldUp));
}

void Transform::rotate(Vector3 eulerDegrees, Space space) {
    Quaternion q = Quaternion::Euler(eulerDegrees);
    if (space == Space::Self) {
        localRotation_ = (localRotation_ * q).normalized();
        touch();
    } else {
        Quaternion world = rotation();
        // The bracket expresses the world turn in local axes; the product equals q * world, a turn
        // about the world axes.
        setRotation(world * (Quaternion::Inverse(world) * q * world));
    }
}

void Transform::rotateAround(Vector3 point, Vector3 axis, float degrees) {
    Quaternion q = Quaternion::AngleAxis(degrees, axis);
    // Moves the position along the arc around the point, then turns the object by the same angle,
    // so it keeps the same side towards the point.
    setPosition(point + q * (position() - point));
    setRotation(q * rotation());
}

void Transform::translate(Vector3 delta, Space space) {
    if (space == Space::Self) delta = transformDirection(delta);
    setPosition(position() + delta);
}

void Transform::detachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    // What is watched here is no longer below the old parents.
    if (watchCount_ > 0) removeWatched(parent_, watchCount_);
    // Cleared last, because the sibling list and the watch counts above are both reached through
    // it.
    parent_ = nullptr;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // Refuses a loop before anything is changed; with one, every walk up the parents would run
    // forever. The walk starts at the new parent, so parenting to itself is refused too.
    for (Transform* p = parent; p; p = p->parent_) {
        if (p == this) {
            Log::error("Transform: cannot parent '" + owner_->name() + "' under its own descendant");
            return;
        }
    }
    // Read while the old parent is still attached; afterwards these values could no longer be
    // derived.
    Vector3 worldPos = position();
    Quaternion worldRot = rotation();
    Vector3 worldScale = lossyScale();
    touch();
    ++treeChanges_;
    Scene* oldScene = owner_->scene();
    if (parent_) {
        detachFromParent();
    } else if (oldScene) {
        oldScene->removeRoot(*owner_);
    }
    if (parent) {
        parent_ = parent;
        parent->children_.push_back(this);
        // Brings the whole subtree's watches to the new ancestors, the counterpart of the removal
        // in detachFromParent.
        if (watchCount_ > 0) addWatched(parent, watcher_, watchCount_);
        Scene* newScene = parent->owner_->scene();
        if (newScene && newScene != oldScene && World::currentOrNull())
            World::current().moveTreeToScene(*owner_, *newScene);
    } else if (owner_->scene()) {
        owner_->scene()->addRoot(*owner_);
    }
    if (worldPositionStays) {
        setPosition(worldPos);
        setRotation(worldRot);
        Vector3 ps = parent_ ? parent_->lossyScale() : Vector3::one();
        auto safeDiv = [](float v, float s) { return s == 0.0f ? 0.0f : v / s; };
        // Divides out the new parent's scale: world scale 2 under a parent of 4 gives local 0.5.
        // When the world pose need not stay, the local values are kept and the object moves with
        // its new parent.
        localScale_ = {safeDiv(worldScale.x, ps.x), safeDiv(worldScale.y, ps.y), safeDiv(worldScale.z, ps.z)};
    }
    if (World::currentOrNull()) {
        World& w = World::current();
        // A root counts as having an active parent, so only its own state and those below it
        // decide.
        w.propagateActive(*owner_, parent_ ? parent_->owner_->activeInHierarchy() : true);
    }
}

Transform& Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return *t;
}

Transform* Transform::getChild(int index) const {
    if (index < 0 || index >= childCount()) {
        Log::error("Transform: child index " + std::to_string(index) + " out of range for '" + owner_->name() +
                   "' (" + std::to_string(childCount()) + " children)");
        return nullptr;
    }
    return children_[static_cast<std::size_t>(index)];
}

// Takes one name per level and looks only at direct children, the first match winning. "Arm/Hand"
// finds the child Arm, then Hand below it; "Arm/" ends at Arm.
Transform* Transform::find(std::string_view nameOrPath) const {
    const Transform* at = this;
    while (!nameOrPath.empty()) {
        auto slash = nameOrPath.find('/');
        std::string_view part = nameOrPath.substr(0, slash);
        const Transform* next = nullptr;
        for (Transform* c : at->children_) {
            if (c->owner_->name() == part) {
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
        if (slash == std::string_view::npos) break;
        nameOrPath.remove_prefix(slash + 1);
    }
    // An empty path never leaves the start, and that counts as not found.
    return at == this ? nullptr : const_cast<Transform*>(at);
}

bool Transform::isChildOf(const Transform& other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == &other) return true;
    return false;
}

int Transform::siblingIndex() const {
    if (parent_) {
        auto& s = parent_->children_;
        return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
    }
    if (Scene* sc = owner_->scene()) {
        const auto r = sc->roots();
        return static_cast<int>(std::find(r.begin(), r.end(), owner_) - r.begin());
    }
    return 0;
}

void Transform::setSiblingIndex(int index) {
    if (parent_) {
        auto& s = parent_->children_;
        s.erase(std::remove(s.begin(), s.end(), this), s.end());
        // Clamped after the removal, when the list is one shorter: among three children, index 5
        // becomes 2, the last place.
        index = std::clamp(index, 0, static_cast<int>(s.size()));
        s.insert(s.begin() + index, this);
    } else if (Scene* sc = owner_->scene()) {
        sc->removeRoot(*owner_);
        sc->addRoot(*owner_, index);
    }
}

}  // namespace pd
