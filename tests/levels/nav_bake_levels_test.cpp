// Every level file that makes a navigation mesh ships a bake of it beside it,
// made from the level as it is now. A level added or changed without running
// the bake command fails here, saying what to run.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/nav_bake_tool.h"
#include "platform/nav/nav_bake.h"

namespace {

TEST(LevelNavBakes, EveryLevelShipsAFreshBake) {
    const std::filesystem::path data = std::filesystem::path(PD_SOURCE_DIR) / "data";
    const std::vector<pd::app::LevelBake> levels = pd::app::levelBakes(data, false);
    ASSERT_FALSE(levels.empty());
    int surfaces = 0;
    for (const pd::app::LevelBake& b : levels) {
        ASSERT_TRUE(b.error.empty()) << b.source << ": " << b.error;
        if (!b.hasSurface) continue;
        ++surfaces;
        const std::string fix = std::string("run `") + pd::NavBake::bakeCommand + "` (build/dev/paradrop --bake-nav) and commit " +
                                b.bake.filename().string();
        ASSERT_TRUE(std::filesystem::exists(b.bake)) << b.level << " has no navigation bake " << b.bake << ": " << fix;
        EXPECT_EQ(pd::NavBake::keyOf(b.bake), b.key)
            << b.bake << " is stale: " << b.level << "'s geometry or navigation settings changed since it was baked; "
            << fix;
    }
    EXPECT_GT(surfaces, 0);
}

}  // namespace
