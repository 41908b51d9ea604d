// The bot in the sky dive of level 1, in the real mission scene: run after
// run, with a new seed each (a different read of the dialogues, intro watched
// or skipped, its own thumb on the stick), it lands inside the zone.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/bot_missions.h"

namespace {

TEST(AutoplaySkyDive, LandsInTheZoneInAtLeastNineOfTenSeededRuns) {
    // Passes only when the mission was won inside the landing zone's volume.
    const std::filesystem::path script =
        std::filesystem::temp_directory_path() / ("pd-skydive-" + std::to_string(::getpid()) + ".script");
    {
        std::ofstream out(script);
        out << "at 90 expect active Canvas/LevelCompleteDialogue\n"
               "at 90 expect field @Gameplay_Script_Handler Gameplay_Script_Handler.DiverInTrigger true\n";
    }
    std::vector<int> seeds;
    for (int i = 0; i < 10; ++i) seeds.push_back(101 + i * 37);
    const std::vector<pd::test::BotRun> runs = pd::test::playBotMissions("skydive", "", seeds, 5, script);
    std::filesystem::remove(script);
    int landed = 0;
    for (const pd::test::BotRun& r : runs) {
        landed += r.won() ? 1 : 0;
        if (!r.won()) ADD_FAILURE() << "seed " << r.seed << " did not land in the zone:\n" << r.output;
    }
    EXPECT_GE(landed, 9);
}

}  // namespace
