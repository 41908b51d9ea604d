// Counts heap allocations to hold the scheduler to its promise: once routines
// are running, resuming and suspending them allocates nothing.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/core/world.h"

namespace {
// Atomic because operator new may be called from any thread. Its constant initial value is in
// place before dynamic initialisation, so allocations made by static constructors are counted
// correctly too.
std::atomic<long> g_allocations{0};

// malloc(0) may return null, which operator new would take for failure, so an empty request asks
// for one byte.
void* counted(std::size_t n) {
    ++g_allocations;
    return std::malloc(n ? n : 1);
}
}  // namespace

void* operator new(std::size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = counted(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return counted(n); }
// Memory comes from malloc in every form of new above, so each form of delete must hand it to
// free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace pd {
namespace {

class Host : public Component {
public:
    void update() override { ++updates; }
    int updates = 0;
};

Routine everyFewFrames(int& ticks, float seconds) {
    for (;;) {
        co_await Wait(seconds);
        ++ticks;
    }
}
Routine everyRealFrame(int& ticks) {
    for (;;) {
        co_await WaitRealtime(0.03f);
        ++ticks;
    }
}
Routine everyFrame(int& ticks) {
    for (;;) {
        co_await NextFrame();
        ++ticks;
    }
}
// The lambda refers to the test's own frame counter, so it sees each new value. The NextFrame
// after a hit moves on before asking again, as the counter is still even until then.
Routine untilEven(int& ticks, const int& frame) {
    for (;;) {
        co_await WaitUntil([&frame] { return frame % 2 == 0; });
        ++ticks;
        co_await NextFrame();
    }
}

TEST(RoutineAllocations, SteadyStateFramesAllocateNothing) {
    const long atStart = g_allocations.load();
    World world;
    int ticks = 0, frame = 0;
    for (int i = 0; i < 50; ++i) {
        Host* h = GameObject::create("H")->addComponent<Host>();
        // i % 7 + 1 runs from 1 to 7, so the waits range from 0.02 to 0.14 seconds and the
        // routines fall due in different frames.
        h->startCoroutine(everyFewFrames(ticks, 0.02f * static_cast<float>(i % 7 + 1)));
        h->startCoroutine(everyRealFrame(ticks));
        h->startCoroutine(everyFrame(ticks));
        h->startCoroutine(untilEven(ticks, frame));
    }
    // Two seconds of warm-up outlast the longest wait many times over, so each kind of routine has
    // suspended and resumed before counting starts.
    for (; frame < 120; ++frame) world.frame(1.0 / 60);

    const long before = g_allocations.load();
    ASSERT_GT(before, atStart) << "the counting operator new is in use";
    const int ticksBefore = ticks;
    for (int i = 0; i < 120; ++i, ++frame) world.frame(1.0 / 60);
    EXPECT_EQ(g_allocations.load() - before, 0);
    // Fifty everyFrame routines over 120 frames account for about 6000 ticks, so passing that
    // figure takes the other kinds as well.
    EXPECT_GT(ticks - ticksBefore, 120 * 50) << "the routines did run";
}

}  // namespace
}  // namespace pd
