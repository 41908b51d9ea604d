#pragma once
// Timed routines: C++20 coroutines owned by a component and resumed by the
// world once per frame, after the updates. A routine body returns `Routine`
// and suspends with `co_await Wait(s)`, `WaitRealtime(s)`, `NextFrame()`,
// `WaitUntil(pred)`, or by awaiting another routine it started.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace pd {

class Component;

struct RoutineHandle {
    std::uint32_t slot = 0;
    std::uint32_t generation = 0;
    explicit operator bool() const { return generation != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

namespace routine_detail {
// Registers the suspension of the routine in `slot` with the world's scheduler.
void suspendGameTime(std::uint32_t slot, double seconds);
void suspendRealtime(std::uint32_t slot, double seconds);
void suspendNextFrame(std::uint32_t slot);
// Returns false when the predicate already gives `expected` (no suspension needed).
bool suspendUntil(std::uint32_t slot, bool (*test)(void*), void* state, bool expected);
// Returns false when `child` has already finished (no suspension needed).
bool suspendOnChild(std::uint32_t slot, RoutineHandle child);
}  // namespace routine_detail

class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(other.handle_, nullptr);
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() {
        if (handle_) handle_.destroy();
    }

    // Hands the coroutine frame over to the scheduler.
    Handle release() { return std::exchange(handle_, nullptr); }

private:
    Handle handle_;
};

namespace routine_detail {
// Starts `body` under the owner of the routine in `slot`.
RoutineHandle startChild(std::uint32_t slot, Routine body);
}  // namespace routine_detail

// Awaitables. Each one names what the routine waits for; the scheduler does the rest.
struct Wait {
    explicit Wait(float s) : seconds(s) {}
    float seconds;
};
struct WaitRealtime {
    explicit WaitRealtime(float s) : seconds(s) {}
    float seconds;
};
struct NextFrame {};

template <class Pred>
struct WaitUntilT {
    Pred pred;
    bool expected;
};
template <class Pred>
WaitUntilT<Pred> WaitUntil(Pred pred) {
    return {std::move(pred), true};
}
template <class Pred>
WaitUntilT<Pred> WaitWhile(Pred pred) {
    return {std::move(pred), false};
}

struct Routine::promise_type {
    std::uint32_t slot = 0;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }

    struct TimedAwaiter {
        std::uint32_t slot;
        double seconds;
        bool realtime;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const {
            if (realtime) {
                routine_detail::suspendRealtime(slot, seconds);
            } else {
                routine_detail::suspendGameTime(slot, seconds);
            }
        }
        void await_resume() const noexcept {}
    };
    TimedAwaiter await_transform(Wait w) { return {slot, w.seconds, false}; }
    TimedAwaiter await_transform(WaitRealtime w) { return {slot, w.seconds, true}; }

    struct FrameAwaiter {
        std::uint32_t slot;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<>) const { routine_detail::suspendNextFrame(slot); }
        void await_resume() const noexcept {}
    };
    FrameAwaiter await_transform(NextFrame) { return {slot}; }

    template <class Pred>
    struct PredicateAwaiter {
        std::uint32_t slot;
        Pred pred;
        bool expected;
        static bool test(void* self) { return static_cast<bool>(static_cast<PredicateAwaiter*>(self)->pred()); }
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<>) { return routine_detail::suspendUntil(slot, &test, this, expected); }
        void await_resume() const noexcept {}
    };
    template <class Pred>
    PredicateAwaiter<Pred> await_transform(WaitUntilT<Pred> w) {
        return {slot, std::move(w.pred), w.expected};
    }

    struct ChildAwaiter {
        std::uint32_t slot;
        RoutineHandle child;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<>) const { return routine_detail::suspendOnChild(slot, child); }
        void await_resume() const noexcept {}
    };
    // Awaiting a handle waits for a routine that was started elsewhere.
    ChildAwaiter await_transform(RoutineHandle child) { return {slot, child}; }
    // Awaiting a routine starts it under the same owner and waits for it.
    ChildAwaiter await_transform(Routine child) {
        return {slot, routine_detail::startChild(slot, std::move(child))};
    }
};

}  // namespace pd
