#pragma once
// Per-world state of the platform services (ads, banner, native bridge, web
// text, opening addresses, analytics). Each service keeps one state object
// per World, made on first use and owned by the frame hook that polls it, so
// the state goes away together with that World's hooks and never outlives it.

#include <memory>
#include <vector>

#include "platform/core/time.h"
#include "platform/core/world.h"

namespace pd::service_detail {

template <class T>
struct PerWorldEntry {
    const World* world;
    std::weak_ptr<T> state;
};

template <class T>
std::vector<PerWorldEntry<T>>& perWorldEntries() {
    // Never destroyed: a World torn down during exit may still look its state up.
    static auto* entries = new std::vector<PerWorldEntry<T>>();
    // An expired entry belongs to a World that is gone; its address may be reused.
    std::erase_if(*entries, [](const PerWorldEntry<T>& e) { return e.state.expired(); });
    return *entries;
}

// The state of type T for `world` if something made it; nullptr otherwise.
template <class T>
T* perWorldIfMade(const World& world) {
    for (const PerWorldEntry<T>& e : perWorldEntries<T>())
        if (e.world == &world)
            if (auto s = e.state.lock()) return s.get();
    return nullptr;
}

// The state of type T for `world`, made on first use; T::poll() then runs at
// the hook T::pollAt in every frame of that world.
template <class T>
T& perWorld(World& world) {
    if (T* made = perWorldIfMade<T>(world)) return *made;
    auto owned = std::make_shared<T>();
    world.addHook(T::pollAt, [owned] { owned->poll(); });
    perWorldEntries<T>().push_back({&world, owned});
    return *owned;
}

// The services time everything in real time. The engine's real-time clock is
// a float: a deadline allows its rounding (well under a frame), so a 5 s wait
// at 60 frames a second ends on frame 300, not 301.
inline constexpr float kClockSlack = 1e-3f;
inline float realNow() { return Time::realtimeSinceStartup(); }
inline bool realtimeReached(float due) { return realNow() + kClockSlack >= due; }

}  // namespace pd::service_detail
