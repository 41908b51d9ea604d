#pragma once
// Position, rotation and scale of an object relative to its parent, and the
// parent/child tree. World values are derived on demand from the chain of
// parents, so there is no cache to fall out of date.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace pd {

class GameObject;
class Transform;

enum class Space { World, Self };

// A mirror of part of the scene kept elsewhere (the physics world). It
// watches the transforms it mirrors: each touch of one of them, or of one of
// their ancestors, is told to it as it happens, so the mirror looks only at
// what moved instead of at everything it holds.
class PoseWatcher {
public:
    // `t` (watched itself or above a watched one) changed its local pose or its parent.
    virtual void poseMoved(Transform& t) = 0;
    // `t` is no longer watched (or is going away): drop anything kept about it.
    virtual void forget(Transform& t) = 0;

protected:
    ~PoseWatcher() = default;
};

class Transform {
public:
    explicit Transform(GameObject& owner) : owner_(&owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    Vector3 localPosition() const { return localPosition_; }
    Quaternion localRotation() const { return localRotation_; }
    Vector3 localScale() const { return localScale_; }
    void setLocalPosition(Vector3 p) { localPosition_ = p; touch(); }
    void setLocalRotation(Quaternion q) { localRotation_ = q.normalized(); touch(); }
    void setLocalScale(Vector3 s) { localScale_ = s; touch(); }
    Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vector3 e) { localRotation_ = Quaternion::Euler(e); touch(); }

    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 lossyScale() const;
    void setPosition(Vector3 p);
    void setRotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vector3 e) { setRotation(Quaternion::Euler(e)); }
    void setPositionAndRotation(Vector3 p, Quaternion q);

    Vector3 forward() const { return rotation() * Vector3::forward(); }
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    void setForward(Vector3 f) { setRotation(Quaternion::LookRotation(f)); }

    Vector3 transformPoint(Vector3 local) const;
    Vector3 inverseTransformPoint(Vector3 world) const;
    Vector3 transformDirection(Vector3 local) const { return rotation() * local; }
    Vector3 inverseTransformDirection(Vector3 world) const { return Quaternion::Inverse(rotation()) * world; }
    Vector3 transformVector(Vector3 local) const { return rotation() * Vector3::Scale(lossyScale(), local); }

    void lookAt(Vector3 worldTarget, Vector3 worldUp = Vector3::up());
    void lookAt(const Transform& target, Vector3 worldUp = Vector3::up()) { lookAt(target.position(), worldUp); }
    void rotate(Vector3 eulerDegrees, Space space = Space::Self);
    void rotateAround(Vector3 point, Vector3 axis, float degrees);
    void translate(Vector3 delta, Space space = Space::Self);

    // Tree. setParent keeps the world pose by default; a parent in another
    // scene moves this subtree into that scene.
    Transform* parent() const { return parent_; }
    void setParent(Transform* parent, bool worldPositionStays = true);
    Transform& root();
    int childCount() const { return static_cast<int>(children_.size()); }
    // nullptr when the index is out of range (and an error line says so).
    Transform* getChild(int index) const;
    // Direct children by name, or a path "a/b/c" through them; first match.
    Transform* find(std::string_view nameOrPath) const;
    bool isChildOf(const Transform& other) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    const std::vector<Transform*>& children() const { return children_; }

    // Process-wide counters: the first moves on every pose change of any
    // transform, the second on every reparenting. Mirrors of the scene (the
    // physics world) compare them to skip their sync pass when nothing moved.
    static std::uint64_t poseChangeCount() { return poseChanges_; }
    static std::uint64_t treeChangeCount() { return treeChanges_; }
    // The value poseChangeCount() took when this transform's own local pose or
    // parent last changed (0: never since it was made). Its world pose can only
    // have changed after a count c if this or an ancestor has a stamp above c.
    std::uint64_t poseStamp() const { return poseStamp_; }

    // Watching: `watch` counts one more mirrored thing here for `w` (which
    // then hears of moves of this transform and of every ancestor, wherever
    // the subtree is moved to); `unwatch` takes one away. One watcher per
    // tree: every world has one physics world.
    void watch(PoseWatcher& w);
    void unwatch();
    // Mirrored things here and below (0: nobody watches this transform).
    std::uint32_t watchCount() const { return watchCount_; }
    // Kept for the watcher's own use: which list it has this transform in,
    // and where it keeps what it mirrors here (nullptr: nothing).
    std::uint32_t watchMark = 0;
    void* watchData = nullptr;

private:
    friend class GameObject;
    friend class World;
    void detachFromParent();
    void touch() {
        poseStamp_ = ++poseChanges_;
        if (watcher_) watcher_->poseMoved(*this);
    }
    // Adds `n` watched things to every transform from `from` up, or takes them away.
    static void addWatched(Transform* from, PoseWatcher* w, std::uint32_t n);
    static void removeWatched(Transform* from, std::uint32_t n);

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vector3 localPosition_{};
    Quaternion localRotation_{};
    Vector3 localScale_{1, 1, 1};
    std::uint64_t poseStamp_ = 0;
    PoseWatcher* watcher_ = nullptr;
    std::uint32_t watchCount_ = 0;
    static inline std::uint64_t poseChanges_ = 0;
    static inline std::uint64_t treeChanges_ = 0;
};

}  // namespace pd
