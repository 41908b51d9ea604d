#include "platform/core/object.h"

namespace pd {
namespace {

struct Slot {
    Object* object = nullptr;
    std::uint32_t generation = 1;
};

// Slot table with generations: a freed slot's generation moves on, so stale
// references never match a newer object in the same slot.
struct ObjectTable {
    std::vector<Slot> slots{Slot{}};  // index 0 is never used
    std::vector<std::uint32_t> freeList;
};

ObjectTable& table() {
    static ObjectTable t;
    return t;
}

}  // namespace

Object::Object() {
    auto& t = table();
    std::uint32_t index;
    if (!t.freeList.empty()) {
        index = t.freeList.back();
        t.freeList.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.push_back(Slot{});
    }
    t.slots[index].object = this;
    id_ = {index, t.slots[index].generation};
}

Object::~Object() {
    auto& t = table();
    Slot& s = t.slots[id_.index];
    s.object = nullptr;
    if (++s.generation == 0) s.generation = 1;
    t.freeList.push_back(id_.index);
}

Object* Object::find(ObjectId id) {
    const auto& t = table();
    if (id.index == 0 || id.index >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[id.index];
    return s.generation == id.generation ? s.object : nullptr;
}

}  // namespace pd
