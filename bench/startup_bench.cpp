// The game as a player starts it: a fresh process, windowed, timed from the
// moment it is started until its first frame is on screen, into the main menu
// and straight into a mission; and the peak resident memory of a windowed
// mission the bot plays through. Each run gets a settings folder of its own,
// so nothing stored by an earlier run helps. Needs a display: run under
// xvfb-run (LIBGL_ALWAYS_SOFTWARE=1 for the software renderer); without one
// it skips. PD_BENCH_LEVEL names the mission's level (default 3), PD_BENCH_GAME
// another build of the game to time. The headless process starts need no
// display.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct RunResult {
    bool ok = false;
    std::string why;
    std::string output;
    double firstFrameInProcessMs = -1;  // as the game measures it, from its main
    double firstFrameFromSpawnMs = -1;  // from starting the process until that line arrived
    double processMs = 0;
    double peakRssMiB = 0;
};

bool haveDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

std::filesystem::path freshDataDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pd_startup_XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return {};
    return pattern;
}

const char* gameBinary() {
    const char* game = std::getenv("PD_BENCH_GAME");
    return game && *game ? game : PD_GAME_BINARY;
}

// Runs `program` (the game) with `args` and reads its standard output until it ends.
RunResult runGame(std::vector<std::string> args, const char* program = gameBinary()) {
    RunResult r;
    const std::filesystem::path dataDir = freshDataDir();
    if (dataDir.empty()) {
        r.why = "no temporary folder";
        return r;
    }
    args.insert(args.begin(), {program, "--data-dir", dataDir.string()});
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (::pipe(out) != 0) {
        r.why = "no pipe";
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const auto started = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        r.why = "cannot start " + args.front();
        return r;
    }
    const std::string marker = "startup: first frame after ";
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n <= 0) break;
        r.output.append(buffer, static_cast<std::size_t>(n));
        if (r.firstFrameFromSpawnMs < 0) {
            const auto at = r.output.find(marker);
            if (at != std::string::npos && r.output.find('\n', at) != std::string::npos) {
                r.firstFrameFromSpawnMs =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
                r.firstFrameInProcessMs = std::atof(r.output.c_str() + at + marker.size());
            }
        }
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    r.processMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    r.peakRssMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
    r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!r.ok) r.why = "the game ended with status " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    return r;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

std::string level() {
    const char* env = std::getenv("PD_BENCH_LEVEL");
    return env && *env ? env : "3";
}

// Each iteration starts the game, waits for its first frame and lets it quit
// after it. The time shown is the whole process; the counters are medians.
void coldStart(benchmark::State& state, const std::string& scene) {
    if (!haveDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    std::vector<double> inProcess, fromSpawn;
    for (auto _ : state) {
        RunResult r = runGame({"--verbose", "--scene", scene, "--frames", "1", "--pref",
                               "SelectedLevelPrefs=int:" + level()});
        if (!r.ok || r.firstFrameFromSpawnMs < 0) {
            state.SkipWithError((r.ok ? "no first frame reported (no display for a window?)" : r.why).c_str());
            return;
        }
        state.SetIterationTime(r.processMs / 1e3);
        inProcess.push_back(r.firstFrameInProcessMs);
        fromSpawn.push_back(r.firstFrameFromSpawnMs);
    }
    state.counters["first_frame_ms"] = median(fromSpawn);
    state.counters["first_frame_in_process_ms"] = median(inProcess);
    state.counters["goal_ms"] = 400;
}

void BM_ColdStartToMainMenu(benchmark::State& state) { coldStart(state, "MainMenu"); }
void BM_ColdStartToGamePlay(benchmark::State& state) { coldStart(state, "GamePlay"); }
BENCHMARK(BM_ColdStartToMainMenu)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColdStartToGamePlay)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// A headless process from the spawn to its exit, no display needed: loading
// the program and its libraries, the static initialisers and, but for
// `--version`, the splash and the menu for a few frames. `empty_program_ms`
// is /bin/true started the same way, the floor of any process.
void headlessProcess(benchmark::State& state, const std::vector<std::string>& args) {
    std::vector<double> game, empty;
    for (auto _ : state) {
        RunResult r = runGame(args);
        if (!r.ok) {
            state.SkipWithError(r.why.c_str());
            return;
        }
        state.SetIterationTime(r.processMs / 1e3);
        game.push_back(r.processMs);
        empty.push_back(runGame({}, "/bin/true").processMs);
    }
    state.counters["process_ms"] = median(game);
    state.counters["empty_program_ms"] = median(empty);
}

void BM_HeadlessVersion(benchmark::State& state) { headlessProcess(state, {"--version"}); }
void BM_HeadlessMenuFrames(benchmark::State& state) {
    headlessProcess(state, {"--headless", "--seed", "1", "--frames", "5"});
}
BENCHMARK(BM_HeadlessVersion)->Iterations(21)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeadlessMenuFrames)->Iterations(11)->UseManualTime()->Unit(benchmark::kMillisecond);

// One windowed mission, played by the bot at the pace of real time.
void BM_WindowedMissionPeakRss(benchmark::State& state) {
    if (!haveDisplay()) {
        state.SkipWithError("no display");
        return;
    }
    for (auto _ : state) {
        RunResult r = runGame({"--seed", "3", "--scene", "GamePlay", "--pref", "SelectedLevelPrefs=int:" + level(),
                               "--autoplay-missions", "1"});
        if (!r.ok) {
            state.SkipWithError(r.why.c_str());
            return;
        }
        state.SetIterationTime(r.processMs / 1e3);
        state.counters["peak_rss_MiB"] = r.peakRssMiB;
        state.counters["goal_MiB"] = 200;
    }
}
BENCHMARK(BM_WindowedMissionPeakRss)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
