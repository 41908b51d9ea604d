/*
 * Steps the global QualitySettings through its levels and single setters and checks what the
 * getters return. The settings outlive a test, so the fixture restores the defaults before and
 * after each one, while its listener counts change notifications in `changes`. The tests show that
 * a level loads a full set of values, that later setters override them one at a time, and that
 * out-of-range input is clamped or refused.
 */
#include "platform/services/quality.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"

namespace pd {
namespace {

class QualityTest : public ::testing::Test {
protected:
    // The defaults are restored before the listener is added, so that reset can not count as a
    // change.
    QualityTest() {
        QualitySettings::restoreDefaults();
        listener = QualitySettings::onChanged().addListener([this] { ++changes; });
    }
    ~QualityTest() override {
        // The listener captures `this`, so it has to go before the settings are touched again.
        QualitySettings::onChanged().removeListener(listener);
        QualitySettings::restoreDefaults();
    }
    int changes = 0;
    ListenerId listener = 0;
};

TEST_F(QualityTest, EachLevelBringsItsOwnValues) {
    EXPECT_EQ(QualitySettings::names(),
              (std::vector<std::string>{"Very Low", "Low", "Medium", "High", "Very High", "Ultra"}));
    const int antiAliasing[] = {0, 0, 0, 2, 4, 8};
    // Level 0 has a shadow distance of 0, so the strict comparison needs a start below it; its
    // draw distance must already be above 0.
    float shadows = -1.0f, draw = 0.0f;
    for (int level = 0; level < 6; ++level) {
        QualitySettings::setQualityLevel(level);
        EXPECT_EQ(QualitySettings::getQualityLevel(), level);
        EXPECT_EQ(QualitySettings::antiAliasing(), antiAliasing[level]) << level;
        EXPECT_EQ(QualitySettings::vSyncCount(), 1) << level;
        EXPECT_GT(QualitySettings::shadowDistance(), shadows) << "better levels see shadows further";
        EXPECT_GT(QualitySettings::drawDistance(), draw) << "and draw further";
        shadows = QualitySettings::shadowDistance();
        draw = QualitySettings::drawDistance();
    }
    EXPECT_EQ(changes, 6);
}

TEST_F(QualityTest, ALevelOutOfRangeChangesNothing) {
    QualitySettings::setQualityLevel(1);
    // Each level brings a vsync count of 1, so a 0 here would reveal a refused call that reloaded
    // level 1.
    QualitySettings::setVSyncCount(0);
    changes = 0;
    LogCapture log;
    QualitySettings::setQualityLevel(6);
    QualitySettings::setQualityLevel(-1);
    EXPECT_EQ(QualitySettings::getQualityLevel(), 1);
    EXPECT_EQ(QualitySettings::vSyncCount(), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(log.contains("QualitySettings: level 6 is outside 0..5; unchanged"));
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST_F(QualityTest, AntiAliasingGoesDownToASupportedSampleCount) {
    // Rounds down to 0, 2, 4 or 8: 3 becomes 2, 7 becomes 4, and 16 stops at 8.
    const std::pair<int, int> cases[] = {{-4, 0}, {0, 0}, {1, 0}, {2, 2}, {3, 2}, {4, 4},
                                         {5, 4},  {7, 4}, {8, 8}, {16, 8}};
    for (auto [asked, got] : cases) {
        QualitySettings::setAntiAliasing(asked);
        EXPECT_EQ(QualitySettings::antiAliasing(), got) << asked;
    }
    const std::pair<int, int> vsync[] = {{-1, 0}, {0, 0}, {2, 2}, {4, 4}, {5, 4}};
    for (auto [asked, got] : vsync) {
        QualitySettings::setVSyncCount(asked);
        EXPECT_EQ(QualitySettings::vSyncCount(), got) << asked;
    }
}

TEST_F(QualityTest, CheapSwitchesKeepTheAntiAliasing) {
    QualitySettings::setQualityLevel(5);
    QualitySettings::setQualityLevel(0, false);
    EXPECT_EQ(QualitySettings::getQualityLevel(), 0);
    EXPECT_EQ(QualitySettings::antiAliasing(), 8);
    EXPECT_EQ(QualitySettings::shadowDistance(), 0.0f);
    // Asking for the current level again still applies the anti-aliasing held back before.
    QualitySettings::setQualityLevel(0);
    EXPECT_EQ(QualitySettings::antiAliasing(), 0);
}

TEST_F(QualityTest, ValuesChangedOneByOneStayUntilTheNextLevel) {
    QualitySettings::setQualityLevel(2);
    QualitySettings::setShadowDistance(5.0f);
    QualitySettings::setDrawDistance(-3.0f);
    EXPECT_EQ(QualitySettings::shadowDistance(), 5.0f);
    EXPECT_EQ(QualitySettings::drawDistance(), 0.0f);
    EXPECT_EQ(QualitySettings::getQualityLevel(), 2);
    // One level and two setters, the clamped one included.
    EXPECT_EQ(changes, 3);
    QualitySettings::setQualityLevel(2);
    EXPECT_EQ(QualitySettings::shadowDistance(), 40.0f);
}

}  // namespace
}  // namespace pd
