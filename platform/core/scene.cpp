/*
 * Owns the scene's objects in an unordered list and keeps its roots in a separate ordered list of
 * plain pointers. Each object records its slot in the owning list, so release needs no search.
 * adopt and release leave the root list alone; addRoot and removeRoot change it.
 */
#include "platform/core/scene.h"

#include <algorithm>

#include "platform/core/game_object.h"

namespace pd {

Scene::~Scene() = default;

GameObject* Scene::findRoot(const std::string& name) const {
    for (GameObject* r : roots_)
        if (r->name() == name) return r;
    return nullptr;
}

void Scene::adopt(std::unique_ptr<GameObject> object) {
    object->scene_ = this;
    object->sceneIndex_ = objects_.size();
    objects_.push_back(std::move(object));
}

std::unique_ptr<GameObject> Scene::release(GameObject& object) {
    // The last object fills the gap and takes over its slot number: releasing slot 1 of 4 moves
    // the object in slot 3 to slot 1.
    std::size_t i = object.sceneIndex_;
    std::unique_ptr<GameObject> out = std::move(objects_[i]);
    if (i + 1 != objects_.size()) {
        objects_[i] = std::move(objects_.back());
        objects_[i]->sceneIndex_ = i;
    }
    objects_.pop_back();
    object.scene_ = nullptr;
    return out;
}

void Scene::addRoot(GameObject& object, int index) {
    const std::size_t count = roots_.size() - front_;
    // The index counts from the first live root, not from the start of the vector; a negative or
    // too large one appends.
    if (index < 0 || static_cast<std::size_t>(index) >= count) {
        roots_.push_back(&object);
    } else {
        roots_.insert(roots_.begin() + static_cast<std::ptrdiff_t>(front_) + index, &object);
    }
}

void Scene::removeRoot(GameObject& object) {
    // A failed scene build takes its roots back last first.
    if (roots_.size() > front_ && roots_.back() == &object) {
        roots_.pop_back();
        if (roots_.size() == front_) {
            roots_.clear();
            front_ = 0;
        }
        return;
    }
    const auto first = roots_.begin() + static_cast<std::ptrdiff_t>(front_);
    const auto it = std::find(first, roots_.end(), &object);
    if (it == roots_.end()) return;
    if (it != first) {
        roots_.erase(it);
        return;
    }
    // With four roots, the first removal only moves front_ to 1; the second makes it 2, half of
    // four, and both dead entries are erased.
    ++front_;
    // Amortised: the dropped front is given back once it is half of the vector.
    if (front_ * 2 >= roots_.size()) {
        roots_.erase(roots_.begin(), roots_.begin() + static_cast<std::ptrdiff_t>(front_));
        front_ = 0;
    }
}

}  // namespace pd
