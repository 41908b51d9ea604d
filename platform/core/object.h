#pragma once
// Identity for everything the engine owns (objects and components), and the
// weak reference that everything else holds to them. A reference reads as
// absent once its target has been destroyed.

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace pd {

struct ObjectId {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool operator==(const ObjectId&) const = default;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectId id() const { return id_; }
    // Unique for the life of the process; used by logs and the cloner.
    std::uint64_t instanceId() const { return (std::uint64_t(id_.generation) << 32) | id_.index; }

    // Looks up a live object by id; nullptr once it was destroyed.
    static Object* find(ObjectId id);

private:
    ObjectId id_;
};

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) { reset(target); }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    T* get() const {
        if (id_.generation == 0) return nullptr;
        return static_cast<T*>(Object::find(id_));
    }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Ref& other) const { return get() == other.get(); }
    bool operator==(const T* other) const { return get() == other; }
    void reset(T* target = nullptr) {
        if (target) {
            id_ = static_cast<const Object*>(target)->id();
        } else {
            id_ = {};
        }
    }
    Ref& operator=(T* target) {
        reset(target);
        return *this;
    }
    ObjectId id() const { return id_; }

private:
    ObjectId id_;
};

}  // namespace pd
