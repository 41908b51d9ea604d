/*
 * Checks what the game is told about the machine and itself: memory, names from app.json, screen
 * size, dpi, vibration and the back key. These values are static and shared by the tests, so a
 * test that changes one puts it back before it ends; the screen test in particular expects to find
 * the defaults.
 */
#include "platform/services/device.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "platform/core/log.h"

namespace pd {
namespace {

const std::filesystem::path kData = std::filesystem::path(PD_SOURCE_DIR) / "data";

// A data folder of its own per test, with the app.json given.
class TempData {
public:
    // The test's name is part of the path, so tests run in parallel don't share a folder, but two
    // of these alive in one test would.
    explicit TempData(const std::string& appJson)
        : dir_(std::filesystem::temp_directory_path() /
               ("pd_device_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::create_directories(dir_);
        std::ofstream(dir_ / "app.json") << appJson;
    }
    ~TempData() {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    const std::filesystem::path& path() const { return dir_; }

private:
    std::filesystem::path dir_;
};

TEST(Device, KnowsTheMachinesMemory) {
    // Widened to long long before multiplying, since pages times page size can exceed 32 bits.
    const long long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    const long long expected = pages * pageSize / (1024 * 1024);
    EXPECT_GT(Device::systemMemorySize(), 0);
    // Allows 2% plus 1 MB: on a machine with 8000 MB the answer may be off by 161 MB.
    EXPECT_NEAR(Device::systemMemorySize(), expected, expected / 50 + 1);
}

TEST(Device, ReadsTheApplicationsNamesFromAppJson) {
    ASSERT_TRUE(Device::loadSettings(kData));
    EXPECT_EQ(Device::applicationIdentifier(), "com.paradrop.game");
    EXPECT_EQ(Device::productName(), "Paradrop");
    EXPECT_EQ(Device::runtimePlatform(), "LinuxPlayer");

    TempData other(R"({"applicationIdentifier": "com.example.test", "productName": "Test Drop"})");
    ASSERT_TRUE(Device::loadSettings(other.path()));
    EXPECT_EQ(Device::productName(), "Test Drop");
    // Later tests expect the shipped names.
    ASSERT_TRUE(Device::loadSettings(kData));
}

TEST(Device, ABrokenAppJsonIsAnErrorAndKeepsTheNames) {
    ASSERT_TRUE(Device::loadSettings(kData));
    struct Case {
        const char* json;
        const char* line;
    };
    // In the second case the identifier is valid and just the product name, a number, is wrong.
    // The identifier must still not be taken over, so a file is applied whole or not at all.
    const Case cases[] = {
        {"{not json", "is not a JSON object; the names stay as they were"},
        {R"({"applicationIdentifier": "com.other", "productName": 7})", "productName should be a non-empty string"},
    };
    for (const auto& k : cases) {
        TempData broken(k.json);
        LogCapture log;
        EXPECT_FALSE(Device::loadSettings(broken.path()));
        ASSERT_EQ(log.lines().size(), 1u) << k.json;
        EXPECT_NE(log.lines()[0].text.find(k.line), std::string::npos) << log.lines()[0].text;
        EXPECT_EQ(Device::productName(), "Paradrop");
        EXPECT_EQ(Device::applicationIdentifier(), "com.paradrop.game");
    }
}

TEST(Device, ScreenDefaultsUntilThePlatformSetsIt) {
    EXPECT_EQ(Device::screenWidth(), 1280);
    EXPECT_EQ(Device::screenHeight(), 720);
    EXPECT_EQ(Device::dpi(), 96.0f);
    LogCapture log;
    // A width of 0 and a negative dpi are refused with one log line each, and the earlier values
    // stay.
    Device::setScreen(0, 600);
    Device::setDpi(-1.0f);
    EXPECT_EQ(Device::screenWidth(), 1280);
    EXPECT_EQ(Device::dpi(), 96.0f);
    EXPECT_EQ(log.lines().size(), 2u);
    Device::setScreen(1920, 1080);
    EXPECT_EQ(Device::screenHeight(), 1080);
    Device::setScreen(1280, 720);
}

TEST(Device, VibratesThroughTheHapticsOrTheLog) {
    LogCapture log;
    Device::vibrate();
    EXPECT_EQ(log.count("device: vibrate"), 1);
    int buzzes = 0;
    Device::setHaptics([&] { ++buzzes; });
    Device::vibrate();
    // The callback refers to a local counter, so it has to be removed before the test returns. An
    // empty function also brings back the log line as the fallback.
    Device::setHaptics({});
    EXPECT_EQ(buzzes, 1);
    // Still 1: with haptics set, the second vibration called them and logged nothing.
    EXPECT_EQ(log.count("device: vibrate"), 1);
    EXPECT_EQ(Device::backKeyName(), "Escape");
}

}  // namespace
}  // namespace pd
