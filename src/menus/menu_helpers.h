#pragma once
// Small steps every menu screen takes: switching a screen object that may be
// missing from the scene, and cash sums that never wrap around.

#include <cstdint>
#include <limits>

#include "platform/core/game_object.h"
#include "platform/core/object.h"

namespace menus {

inline void setActive(const pd::Ref<pd::GameObject>& object, bool active) {
    if (pd::GameObject* g = object.get()) g->setActive(active);
}

// a + b held at the int range: a balance of stored settings is an int.
inline int clampedSum(std::int64_t a, std::int64_t b) {
    const std::int64_t s = a + b;
    if (s > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (s < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(s);
}

}  // namespace menus
