#pragma once
// A loaded scene: it owns its objects; roots are kept in file order.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pd {

class GameObject;

class Scene {
public:
    Scene(std::string name, int buildIndex) : name_(std::move(name)), buildIndex_(buildIndex) {}
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    int buildIndex() const { return buildIndex_; }
    std::span<GameObject* const> roots() const { return {roots_.data() + front_, roots_.size() - front_}; }
    std::size_t objectCount() const { return objects_.size(); }
    // First root with that name; nullptr when there is none.
    GameObject* findRoot(const std::string& name) const;

private:
    friend class World;
    friend class GameObject;
    friend class Transform;
    void adopt(std::unique_ptr<GameObject> object);
    std::unique_ptr<GameObject> release(GameObject& object);
    void addRoot(GameObject& object, int index = -1);
    void removeRoot(GameObject& object);

    std::string name_;
    int buildIndex_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    // The roots are roots_[front_..]: a scene is torn down first root first,
    // and dropping the front must not move every other root each time.
    std::vector<GameObject*> roots_;
    std::size_t front_ = 0;
};

}  // namespace pd
