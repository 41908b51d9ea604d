// The bot in the helicopter of level 8, in the real mission scene: run after
// run, with a new seed each (its own reaction, heading care and approach to
// the pad), it flies the route and lands on the extraction pad.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

namespace {

struct FlightRun {
    int status = -1;
    std::string output;
};

FlightRun play(int seed, const std::filesystem::path& script) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pd-heli-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
    std::filesystem::remove_all(dir);
    const std::string cmd = std::string(PD_PARADROP_EXE) +
                            " --headless --scene GamePlay --pref SelectedLevelPrefs=int:8 --autoplay"
                            " --autoplay-missions 1 --seed " +
                            std::to_string(seed) + " --data-dir " + dir.string() + " --script " + script.string() +
                            " 2>&1";
    FlightRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::filesystem::remove_all(dir);
    return r;
}

TEST(AutoplayHelicopter, FliesTheValleyAndLandsOnThePadInMostSeededRuns) {
    // Won on the pad: the completion dialogue by 100 s.
    const std::filesystem::path script =
        std::filesystem::temp_directory_path() / ("pd-heli-" + std::to_string(::getpid()) + ".script");
    {
        std::ofstream out(script);
        out << "at 100 expect active Canvas/LevelCompleteDialogue\n";
    }
    constexpr int kRuns = 8;
    constexpr int kAtOnce = 4;
    std::vector<FlightRun> runs(kRuns);
    for (int first = 0; first < kRuns; first += kAtOnce) {
        std::vector<std::future<FlightRun>> batch;
        for (int i = first; i < first + kAtOnce && i < kRuns; ++i)
            batch.push_back(std::async(std::launch::async, play, 211 + i * 53, script));
        for (int i = 0; i < static_cast<int>(batch.size()); ++i) runs[first + i] = batch[i].get();
    }
    std::filesystem::remove(script);
    int landed = 0;
    for (int i = 0; i < kRuns; ++i) {
        const bool won = runs[i].status == 0 &&
                         runs[i].output.find("autoplay: 1 missions, 1 completed, 0 failed") != std::string::npos;
        landed += won ? 1 : 0;
        if (!won) std::printf("seed %d did not land on the pad:\n%s\n", 211 + i * 53, runs[i].output.c_str());
    }
    EXPECT_GE(landed, kRuns - 1);
}

}  // namespace
