// The bot in the helicopter of level 8, in the real mission scene: run after
// run, with a new seed each (its own reaction, heading care and approach to
// the pad), it flies the route and lands on the extraction pad.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/bot_missions.h"

namespace {

TEST(AutoplayHelicopter, FliesTheValleyAndLandsOnThePadInMostSeededRuns) {
    // Won on the pad: the completion dialogue by 100 s.
    const std::filesystem::path script =
        std::filesystem::temp_directory_path() / ("pd-heli-" + std::to_string(::getpid()) + ".script");
    {
        std::ofstream out(script);
        out << "at 100 expect active Canvas/LevelCompleteDialogue\n";
    }
    std::vector<int> seeds;
    for (int i = 0; i < 8; ++i) seeds.push_back(211 + i * 53);
    const std::vector<pd::test::BotRun> runs =
        pd::test::playBotMissions("heli", "--pref SelectedLevelPrefs=int:8", seeds, 4, script);
    std::filesystem::remove(script);
    int landed = 0;
    for (const pd::test::BotRun& r : runs) {
        landed += r.won() ? 1 : 0;
        if (!r.won()) std::printf("seed %d did not land on the pad:\n%s\n", r.seed, r.output.c_str());
    }
    EXPECT_GE(landed, static_cast<int>(seeds.size()) - 1);
}

}  // namespace
