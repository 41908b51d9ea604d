/*
 * Records analytics events and reads them back from analytics.jsonl, one JSON object per line. An
 * event is queued when it is recorded and reaches the file when a World finishes its frame, so the
 * tests run a frame before they look. The fixture opens the log in a folder named after the test
 * and closes it before deleting that folder. The queue and the session id are static: they outlast
 * both a World and a close.
 */
#include "platform/services/analytics.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"

namespace pd {
namespace {

using Json = nlohmann::json;

class AnalyticsTest : public ::testing::Test {
protected:
    AnalyticsTest()
        : dir_(std::filesystem::temp_directory_path() /
               ("pd_analytics_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {}
    void SetUp() override {
        // Process ids are reused, so a folder left by an earlier run could hold old lines that
        // would spoil the counts.
        std::filesystem::remove_all(dir_);
        ASSERT_TRUE(Analytics::open(dir_));
    }
    void TearDown() override {
        Analytics::close();
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Every line of the file, each parsed (an unparsable line fails the test).
    std::vector<Json> lines() {
        // A file that doesn't exist yet can't be read and gives an empty list, the same as an
        // empty file.
        std::vector<Json> out;
        std::ifstream in(dir_ / "analytics.jsonl");
        std::string line;
        while (std::getline(in, line)) {
            // With exceptions turned off, a bad line yields a discarded value. That is not an
            // object, so the check below reports the line and reading goes on.
            Json j = Json::parse(line, nullptr, false);
            EXPECT_TRUE(j.is_object()) << line;
            out.push_back(std::move(j));
        }
        return out;
    }

    std::filesystem::path dir_;
};

TEST_F(AnalyticsTest, EventsAreWrittenAsJsonLinesAtTheEndOfTheFrame) {
    World world;
    // 30 frames of 1/60 s put the clock at 0.5 s, the time expected on the events recorded next.
    for (int i = 0; i < 30; ++i) world.frame(1.0 / 60.0);
    Analytics::designEvent("level_start");
    Analytics::designEvent("cash_earned", 250.0f);
    Analytics::designEvent("accuracy", 0.1f);
    // Recording never touches the file; the end of the frame writes.
    EXPECT_TRUE(lines().empty());
    world.frame(1.0 / 60.0);

    const auto got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0]["name"], "level_start");
    EXPECT_FALSE(got[0].contains("value"));
    EXPECT_NEAR(got[0]["time"].get<double>(), 0.5, 0.001);
    EXPECT_EQ(got[0]["session"], Analytics::sessionId());
    EXPECT_EQ(got[1]["value"].get<double>(), 250.0);
    // An exact comparison on purpose: 0.1f widened to double is about 0.10000000149, so the file
    // must hold the short form 0.1 for this to pass.
    EXPECT_EQ(got[2]["value"].get<double>(), 0.1);

    for (int i = 0; i < 60; ++i) world.frame(1.0 / 60.0);
    Analytics::designEvent("level_end");
    world.frame(1.0 / 60.0);
    ASSERT_EQ(lines().size(), 4u);
    // An event carries the time at which it was recorded, not written. It was recorded after 91
    // frames (about 1.517 s) and the clock now stands at 92, hence the one frame taken off.
    EXPECT_NEAR(lines()[3]["time"].get<double>(), Time::realtimeSinceStartup() - 1.0 / 60.0, 0.001);
}

TEST_F(AnalyticsTest, AnyNameComesBackAsItWasWritten) {
    struct Case {
        std::string name;
        std::string expected;
    };
    // The name with a NUL is built with its length, 3 + 1 + 4 = 8, because a plain literal would
    // stop at the NUL. The name that looks like JSON must come back as text and not add a key of
    // its own.
    const Case cases[] = {
        {"shop:buy:grenade", "shop:buy:grenade"},
        {"say \"hi\"", "say \"hi\""},
        {"back\\slash", "back\\slash"},
        {"two\nlines\r\n", "two\nlines\r\n"},
        {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
        {"\x01\x1f\x7f", "\x01\x1f\x7f"},
        {"Fallschirmjäger 降下", "Fallschirmjäger 降下"},
        {"{\"name\":\"forged\"}", "{\"name\":\"forged\"}"},
        {"", ""},
        // Not UTF-8: each bad byte becomes U+FFFD rather than a broken file.
        {"bad\xff\xfe", "bad\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    World world;
    for (const Case& c : cases) Analytics::designEvent(c.name);
    world.frame(1.0 / 60.0);
    const auto got = lines();
    // A line break written unescaped would split one event over several lines, which this count
    // would show.
    ASSERT_EQ(got.size(), std::size(cases));
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i]["name"], cases[i].expected) << i;
}

TEST_F(AnalyticsTest, TheSessionStaysTheSameForTheWholeRun) {
    const std::string session = Analytics::sessionId();
    EXPECT_EQ(session.size(), 32u);
    EXPECT_EQ(session.find_first_not_of("0123456789abcdef"), std::string::npos);
    {
        World first;
        Analytics::designEvent("a");
        first.frame(1.0 / 60.0);
    }
    // Reopening appends; events before an open wait for it.
    Analytics::close();
    // Recorded while no file is open, so it has to stay queued until the second World's frame, and
    // be written ahead of c.
    Analytics::designEvent("b");
    ASSERT_TRUE(Analytics::open(dir_));
    {
        World second;
        Analytics::designEvent("c");
        second.frame(1.0 / 60.0);
    }
    const auto got = lines();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0]["name"], "a");
    EXPECT_EQ(got[1]["name"], "b");
    EXPECT_EQ(got[2]["name"], "c");
    for (const Json& j : got) EXPECT_EQ(j["session"], session);
}

TEST_F(AnalyticsTest, AValueThatIsNotANumberIsAnErrorAndNotWritten) {
    World world;
    LogCapture log;
    // JSON has no way to write NaN or an infinity, so such an event is dropped whole instead of
    // being written without its value.
    for (float v : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity()}) {
        Analytics::designEvent("broken", v);
    }
    world.frame(1.0 / 60.0);
    EXPECT_TRUE(lines().empty());
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_EQ(log.lines()[0].text, "analytics: event 'broken' has a value that is not a number; dropped");
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
}

}  // namespace
}  // namespace pd
