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
    if (index < 0 || index >= static_cast<int>(roots_.size())) {
        roots_.push_back(&object);
    } else {
        roots_.insert(roots_.begin() + index, &object);
    }
}

void Scene::removeRoot(GameObject& object) {
    roots_.erase(std::remove(roots_.begin(), roots_.end(), &object), roots_.end());
}

}  // namespace pd
