// A whole headless mission of level 3, played by the autoplay bot from the
// mission scene's first frame (its navigation build included) to the end
// dialogue, as a multiple of real time: game seconds played per second of
// wall time. x_real_time_run counts the whole program run instead (start-up,
// the synthesised sounds, the scene file).

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/runner.h"
#include "platform/core/log.h"

namespace {

void MissionLevel3(benchmark::State& state) {
    pd::Log::setEcho(false);
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "paradrop_mission_bench";
    double game = 0.0, wall = 0.0, run = 0.0;
    int completed = 0;
    for (auto _ : state) {
        std::filesystem::remove_all(dir);
        std::vector<std::string> args{"paradrop", "--headless", "--autoplay", "--autoplay-missions", "1",
                                      "--seed", "3", "--data-dir", dir.string(),
                                      "--pref", "SelectedLevelPrefs=int:3"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        const auto started = std::chrono::steady_clock::now();
        const int status = pd::app::run(static_cast<int>(argv.size()), argv.data());
        run += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        if (status != 0 || pd::app::Autoplay::lastRun.missions != 1) {
            state.SkipWithError("the mission did not run to its end");
            break;
        }
        game += pd::app::Autoplay::lastRun.gameSeconds;
        wall += pd::app::Autoplay::lastRun.wallSeconds;
        completed += pd::app::Autoplay::lastRun.completed;
    }
    std::filesystem::remove_all(dir);
    pd::Log::setEcho(true);
    state.counters["x_real_time"] = wall > 0.0 ? game / wall : 0.0;
    state.counters["x_real_time_run"] = run > 0.0 ? game / run : 0.0;
    state.counters["mission_s"] = benchmark::Counter(game, benchmark::Counter::kAvgIterations);
    state.counters["won"] = benchmark::Counter(completed, benchmark::Counter::kAvgIterations);
}
BENCHMARK(MissionLevel3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
