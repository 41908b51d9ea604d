/*
 * Builds objects, places them in a scene and in the transform tree, and attaches their components.
 * The scene takes ownership of each created object and the object owns its components, while
 * parent and child are linked by raw pointers. Registration, waking and changes of activation go
 * through the current world.
 */
#include "platform/core/game_object.h"

#include <string>

#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/core/world.h"

namespace pd {

GameObject::GameObject(std::string name, Scene* scene) : name_(std::move(name)), scene_(scene) {}

GameObject::~GameObject() {
    // Components go first, while the object they point at still exists.
    while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::create(std::string name, Transform* parent) {
    World& w = World::current();
    Scene& scene = parent && parent->gameObject().scene() ? *parent->gameObject().scene() : w.sceneForNewObject();
    auto owned = std::unique_ptr<GameObject>(new GameObject(std::move(name), &scene));
    GameObject* g = owned.get();
    scene.adopt(std::move(owned));
    if (parent) {
        g->transform_.parent_ = parent;
        parent->children_.push_back(&g->transform_);
        // A new object's own flag is on and it has no components to notify yet, so its state is
        // simply the parent's.
        g->activeInHierarchy_ = parent->gameObject().activeInHierarchy();
    } else {
        scene.addRoot(*g);
    }
    return g;
}

void GameObject::setLayer(int layer) {
    if (layer < 0 || layer > 31) {
        Log::error("GameObject '" + name_ + "': layer " + std::to_string(layer) + " is outside 0..31");
        return;
    }
    layer_ = layer;
    ++layerChanges_;
}

void GameObject::setActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    Transform* p = transform_.parent();
    // A root counts as having an active parent. Switching on a child of an inactive object passes
    // false here, although its own flag is now true.
    World::current().propagateActive(*this, p ? p->gameObject().activeInHierarchy() : true);
}

Component* GameObject::addComponent(std::unique_ptr<Component> component, std::uint8_t phases, const char* cppName) {
    return attach(std::move(component), phases, cppName);
}

Component* GameObject::attach(std::unique_ptr<Component> c, std::uint8_t phases, const char* cppName) {
    Component* raw = c.get();
    // These are filled in before the world sees the component, because waking it may run code that
    // reaches for its object.
    raw->object_ = this;
    raw->phases_ = phases;
    raw->cppName_ = cppName;
    components_.push_back(std::move(c));
    World& w = World::current();
    w.registerComponent(*raw);
    // On an inactive object, or while the world is building, the component is registered but not
    // woken here.
    if (activeInHierarchy_ && !w.building()) w.wake(*raw);
    return raw;
}

Component* GameObject::getComponentByTypeName(std::string_view typeName) const {
    for (const auto& c : components_)
        if (c->typeName() == typeName) return c.get();
    return nullptr;
}

std::string GameObject::path() const {
    std::string p = name_;
    for (const Transform* t = transform_.parent(); t; t = t->parent()) p = t->gameObject().name() + "/" + p;
    return p;
}

}  // namespace pd
