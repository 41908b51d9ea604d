// Frame costs of the engine core: dispatching updates and resuming routines.
// Goals: under 20 µs a frame for each of the two setups below, and a world of
// 200,000 root objects torn down in well under a second (quitting must not
// take longer the more a scene holds, beyond the objects themselves).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/core/world.h"

namespace pd {
namespace {

constexpr double kFrame = 1.0 / 60;

class Ticker : public Component {
public:
    void update() override { ++ticks; }
    int ticks = 0;
};

// One World::frame with 10,000 components whose update does next to nothing.
void BM_UpdateDispatch(benchmark::State& state) {
    World world;
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) GameObject::create("Ticker")->addComponent<Ticker>();
    world.frame(kFrame);  // first-frame calls out of the way
    for (auto _ : state) world.frame(kFrame);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_UpdateDispatch)->Arg(10'000)->Unit(benchmark::kMicrosecond);

class Host : public Component {};

// Waits a different number of frames first, then every `period` frames, so
// that about count/period routines resume in any one frame.
Routine periodic(long& resumes, int offset, int period) {
    co_await Wait(static_cast<float>(offset * kFrame));
    for (;;) {
        ++resumes;
        co_await Wait(static_cast<float>(period * kFrame));
    }
}

// One World::frame with 10,000 suspended routines of which 1% resume.
void BM_RoutineResume(benchmark::State& state) {
    World world;
    const int count = static_cast<int>(state.range(0));
    constexpr int kPeriod = 100;
    long resumes = 0;
    std::vector<Host*> hosts;
    for (int i = 0; i < 100; ++i) hosts.push_back(GameObject::create("Host")->addComponent<Host>());
    for (int i = 0; i < count; ++i)
        hosts[static_cast<std::size_t>(i) % hosts.size()]->startCoroutine(periodic(resumes, i % kPeriod + 1, kPeriod));
    for (int i = 0; i < 2 * kPeriod; ++i) world.frame(kFrame);
    const long before = resumes;
    for (auto _ : state) world.frame(kFrame);
    state.counters["resumes/frame"] =
        static_cast<double>(resumes - before) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_RoutineResume)->Arg(10'000)->Unit(benchmark::kMicrosecond);

// Building, then destroying, a world whose scene has this many root objects,
// each with one component (the destruction is what the goal is about).
void BM_TearDownRoots(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<World>();
        for (int i = 0; i < count; ++i) GameObject::create("Root")->addComponent<Ticker>();
        world->frame(kFrame);
        state.ResumeTiming();
        world.reset();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TearDownRoots)->Arg(50'000)->Arg(200'000)->Arg(640'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace pd
