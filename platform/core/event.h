#pragma once
// Events with an ordered listener list: persistent calls set in scene files
// (target object, component type, operation, optional argument) run first,
// then run-time listeners in the order they were added.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/reflect.h"

namespace pd {

struct PersistentCall {
    Ref<GameObject> target;
    std::string component;
    std::string operation;
    Argument argument;
    // Calls the operation on the target's component; a missing target or
    // component is an error line and nothing else.
    void invoke() const;
};

using ListenerId = std::uint64_t;

template <class... Args>
class EventT {
public:
    using Listener = std::function<void(Args...)>;

    ListenerId addListener(Listener fn) {
        listeners_.push_back({++nextId_, std::make_shared<Listener>(std::move(fn))});
        return nextId_;
    }
    // Removes exactly that one listener; false when it was not there.
    bool removeListener(ListenerId id) {
        for (auto it = listeners_.begin(); it != listeners_.end(); ++it) {
            if (it->first == id) {
                listeners_.erase(it);
                return true;
            }
        }
        return false;
    }
    void removeAllListeners() { listeners_.clear(); }
    bool hasListeners() const { return !listeners_.empty() || !persistent_.empty(); }
    int listenerCount() const { return static_cast<int>(listeners_.size()); }

    std::vector<PersistentCall>& persistentCalls() { return persistent_; }
    const std::vector<PersistentCall>& persistentCalls() const { return persistent_; }

    void invoke(Args... args) const {
        // Listeners may change the lists while they run; run what was there at the call.
        // The snapshot shares the listeners rather than copying them, so each
        // keeps its own state and one that removes itself stays alive until it returns.
        // A few listeners are held on the stack: an event raised every
        // physics step allocates nothing.
        auto persistent = persistent_;
        for (const auto& p : persistent) p.invoke();
        if (listeners_.size() <= inlineListeners) {
            std::array<std::shared_ptr<Listener>, inlineListeners> few;
            const std::size_t n = listeners_.size();
            for (std::size_t i = 0; i < n; ++i) few[i] = listeners_[i].second;
            for (std::size_t i = 0; i < n; ++i) (*few[i])(args...);
            return;
        }
        auto listeners = listeners_;
        for (const auto& l : listeners) (*l.second)(args...);
    }

private:
    static constexpr std::size_t inlineListeners = 4;
    std::vector<PersistentCall> persistent_;
    std::vector<std::pair<ListenerId, std::shared_ptr<Listener>>> listeners_;
    ListenerId nextId_ = 0;
};

using Event = EventT<>;

namespace reflect_detail {
bool readPersistentCalls(std::vector<PersistentCall>& out, const Json& j, ReadContext& ctx);
Json writePersistentCalls(const std::vector<PersistentCall>& calls, WriteContext& w);
}  // namespace reflect_detail

template <class... Args>
struct Codec<EventT<Args...>> {
    static std::string label() { return "event (array of calls)"; }
    static bool read(EventT<Args...>& e, const Json& j, ReadContext& ctx) {
        return reflect_detail::readPersistentCalls(e.persistentCalls(), j, ctx);
    }
    static Json write(const EventT<Args...>& e, WriteContext& w) {
        return reflect_detail::writePersistentCalls(e.persistentCalls(), w);
    }
};

}  // namespace pd
