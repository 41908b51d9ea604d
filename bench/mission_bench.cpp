// A whole headless mission of level 3, played by the autoplay bot, as a
// multiple of real time: game seconds played per second of wall time.
//
// MissionLevel3 runs the game inside this program. x_real_time counts the
// mission alone, from the mission scene's first frame (its navigation mesh
// included) to the end dialogue; x_real_time_run counts the whole call of the
// runner (start-up, the sounds, the scene files, teardown).
//
// MissionLevel3Process runs the built `paradrop` binary as a program of its
// own, the way a player or a script starts it: x_real_time_process counts
// everything from the spawn to its exit (loading the program and its
// libraries, static initialisers, start-up, the menus the bot goes through,
// the mission, saving and quitting).
//
// Goals: x_real_time >= 400 on all cores; x_real_time_process >= 200 on one
// core. For the one-core figures run the program pinned to one free core,
// which the spawned game inherits:
//   taskset -c 5 build/release/bench/mission_bench

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/runner.h"
#include "platform/core/log.h"

extern char** environ;

namespace {

const std::vector<std::string> kMissionArgs{"--headless", "--autoplay", "--autoplay-missions", "1",
                                            "--seed", "3", "--pref", "SelectedLevelPrefs=int:3"};

std::filesystem::path freshDataDir() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "paradrop_mission_bench";
    std::filesystem::remove_all(dir);
    return dir;
}

void MissionLevel3(benchmark::State& state) {
    pd::Log::setEcho(false);
    double game = 0.0, wall = 0.0, run = 0.0;
    int completed = 0;
    for (auto _ : state) {
        const std::filesystem::path dir = freshDataDir();
        std::vector<std::string> args{"paradrop", "--data-dir", dir.string()};
        args.insert(args.end(), kMissionArgs.begin(), kMissionArgs.end());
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
    freshDataDir();
    pd::Log::setEcho(true);
    state.counters["x_real_time"] = wall > 0.0 ? game / wall : 0.0;
    state.counters["x_real_time_run"] = run > 0.0 ? game / run : 0.0;
    state.counters["mission_s"] = benchmark::Counter(game, benchmark::Counter::kAvgIterations);
    state.counters["won"] = benchmark::Counter(completed, benchmark::Counter::kAvgIterations);
}
BENCHMARK(MissionLevel3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The game seconds of the mission, read from the bot's line
// "autoplay: mission 1, level 3: completed in 97.3 s, ..."; negative when absent.
double missionSeconds(const std::string& output, bool& won) {
    const std::string head = "autoplay: mission 1, level 3: ";
    const std::size_t at = output.find(head);
    if (at == std::string::npos) return -1.0;
    const std::size_t end = output.find(" s", at);
    if (end == std::string::npos) return -1.0;
    const std::size_t start = output.rfind(' ', end - 1);
    won = output.compare(at + head.size(), 9, "completed") == 0;
    try {
        return std::stod(output.substr(start + 1, end - start - 1));
    } catch (...) {
        return -1.0;
    }
}

// Runs the game binary to its exit; its standard output, or false when it
// could not be started or did not exit with status 0.
bool runGame(const std::vector<std::string>& args, std::string& output) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        return false;
    }
    output.clear();
    char buffer[4096];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) output.append(buffer, static_cast<std::size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void MissionLevel3Process(benchmark::State& state) {
    double game = 0.0, run = 0.0;
    int completed = 0;
    std::string output;
    for (auto _ : state) {
        const std::filesystem::path dir = freshDataDir();
        std::vector<std::string> args{PD_PARADROP_EXE, "--data-dir", dir.string()};
        args.insert(args.end(), kMissionArgs.begin(), kMissionArgs.end());
        const auto started = std::chrono::steady_clock::now();
        const bool ok = runGame(args, output);
        run += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        bool won = false;
        const double played = missionSeconds(output, won);
        if (!ok || played < 0.0) {
            state.SkipWithError("the game did not play the mission to its end (" PD_PARADROP_EXE ")");
            break;
        }
        game += played;
        completed += won;
    }
    freshDataDir();
    state.counters["x_real_time_process"] = run > 0.0 ? game / run : 0.0;
    state.counters["mission_s"] = benchmark::Counter(game, benchmark::Counter::kAvgIterations);
    state.counters["won"] = benchmark::Counter(completed, benchmark::Counter::kAvgIterations);
}
BENCHMARK(MissionLevel3Process)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
