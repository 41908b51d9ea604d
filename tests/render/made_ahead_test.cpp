// Things made ahead on a thread of their own, and the mip chains the renderer
// makes itself: the same results as making them at once, in whatever order
// they are asked for.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "platform/render/made_ahead.h"
#include "platform/render/mip_chain.h"

namespace pd::test {
namespace {

std::string made(std::size_t i) { return "item " + std::to_string(i * i); }

TEST(MadeAhead, EveryTakeIsWhatMakingItAtOnceGivesInAnyOrder) {
    for (const std::vector<std::size_t>& order : {std::vector<std::size_t>{0, 1, 2, 3, 4, 5, 6, 7},
                                                  std::vector<std::size_t>{7, 0, 6, 1, 5, 2, 4, 3}}) {
        std::atomic<int> calls{0};
        render::MadeAhead<std::string> ahead;
        ahead.start(8, [&](std::size_t i) {
            ++calls;
            return made(i);
        });
        for (std::size_t i : order) EXPECT_EQ(ahead.take(i), made(i));
        // Each one made once, by the thread or by the take.
        EXPECT_EQ(calls.load(), 8);
    }
}

TEST(MadeAhead, OutOfRangeIsEmptyAndATakenOneIsMadeAgain) {
    render::MadeAhead<std::string> ahead;
    ahead.start(2, made);
    EXPECT_EQ(ahead.take(5), "");
    EXPECT_EQ(ahead.take(1), made(1));
    EXPECT_EQ(ahead.take(1), made(1));
    render::MadeAhead<std::string> never;
    EXPECT_EQ(never.take(0), "");
}

TEST(MadeAhead, DestroyedWhileMakingWaitsForTheOneInHand) {
    std::atomic<int> finished{0};
    {
        render::MadeAhead<int> ahead;
        ahead.start(1000, [&](std::size_t i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++finished;
            return static_cast<int>(i);
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // No thread outlives it: the count no longer moves, and it stopped early.
    const int after = finished.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(finished.load(), after);
    EXPECT_LT(after, 1000);
}

std::vector<std::uint8_t> rgba(std::initializer_list<int> texels) {
    std::vector<std::uint8_t> out;
    for (int v : texels)
        for (int c = 0; c < 4; ++c) out.push_back(static_cast<std::uint8_t>(v + c));
    return out;
}

TEST(MipChain, EachLevelIsTheRoundedAverageOfFourAsGlHalvesIt) {
    struct Case {
        const char* what;
        int width, height;
        std::vector<std::uint8_t> in, out;
    };
    const std::vector<Case> cases = {
        {"2x2 to 1x1, rounded", 2, 2, rgba({0, 1, 1, 1}), rgba({1})},
        {"4x2 to 2x1", 4, 2, rgba({0, 0, 100, 200, 0, 0, 100, 200}), rgba({0, 150})},
        {"3x1 to 1x1: the odd column is left out, as GL halves", 3, 1, rgba({10, 30, 90}), rgba({20})},
        {"1x3 to 1x1", 1, 3, rgba({10, 30, 90}), rgba({20})},
    };
    for (const Case& c : cases) EXPECT_EQ(render::halveRgba(c.in, c.width, c.height), c.out) << c.what;
}

}  // namespace
}  // namespace pd::test
