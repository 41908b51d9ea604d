// The bot in the sky dive of level 1, in the real mission scene: run after
// run, with a new seed each (a different read of the dialogues, intro watched
// or skipped, its own thumb on the stick), it lands inside the zone.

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

struct DiveRun {
    int status = -1;
    std::string output;
};

DiveRun play(int seed, const std::filesystem::path& script) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("pd-skydive-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
    std::filesystem::remove_all(dir);
    const std::string cmd = std::string(PD_PARADROP_EXE) + " --headless --scene GamePlay --autoplay --autoplay-missions 1 --seed " +
                            std::to_string(seed) + " --data-dir " + dir.string() + " --script " + script.string() +
                            " 2>&1";
    DiveRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (std::size_t n = std::fread(buf.data(), 1, buf.size(), p)) r.output.append(buf.data(), n);
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    std::filesystem::remove_all(dir);
    return r;
}

TEST(AutoplaySkyDive, LandsInTheZoneInAtLeastNineOfTenSeededRuns) {
    // Passes only when the mission was won inside the landing zone's volume.
    const std::filesystem::path script =
        std::filesystem::temp_directory_path() / ("pd-skydive-" + std::to_string(::getpid()) + ".script");
    {
        std::ofstream out(script);
        out << "at 90 expect active Canvas/LevelCompleteDialogue\n"
               "at 90 expect field @Gameplay_Script_Handler Gameplay_Script_Handler.DiverInTrigger true\n";
    }
    constexpr int kRuns = 10;
    constexpr int kAtOnce = 5;
    std::vector<DiveRun> runs(kRuns);
    for (int first = 0; first < kRuns; first += kAtOnce) {
        std::vector<std::future<DiveRun>> batch;
        for (int i = first; i < first + kAtOnce && i < kRuns; ++i)
            batch.push_back(std::async(std::launch::async, play, 101 + i * 37, script));
        for (int i = 0; i < static_cast<int>(batch.size()); ++i) runs[first + i] = batch[i].get();
    }
    std::filesystem::remove(script);
    int landed = 0;
    for (int i = 0; i < kRuns; ++i) {
        const bool won = runs[i].status == 0 &&
                         runs[i].output.find("autoplay: 1 missions, 1 completed, 0 failed") != std::string::npos;
        landed += won ? 1 : 0;
        if (!won) ADD_FAILURE() << "seed " << 101 + i * 37 << " did not land in the zone:\n" << runs[i].output;
    }
    EXPECT_GE(landed, 9);
}

}  // namespace
