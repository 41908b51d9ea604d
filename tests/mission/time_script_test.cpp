// The mission countdown: its two displays, the red warning below half
// time, freezing, the mission failing when the time is up, and counting on
// from where it stood after the object comes back.

#include <gtest/gtest.h>

#include <string>

#include "mission/time_script.h"
#include "mission_fixture.h"

namespace mission_test {
namespace {

// Puts a single countdown on an object under level 2, so it stops when the level is taken away.
// Most checks sit a little beside the whole second, such as 0.95 and then 1.05 s, so that a frame
// more or less does not change which ticks have happened.
class Countdown : public MissionTest {
protected:
    // A countdown on a new object in the level being played, showing on its own label.
    TimeScript* countdown(float start, bool minutesAndSeconds) {
        pd::GameObject* holder = pd::GameObject::create("Countdown", &find("Levels/Level2")->transform());
        // Inactive until the start value, mode and label are set, because the countdown takes them
        // up when it wakes.
        holder->setActive(false);
        label = holder->addComponent<pd::Text>();
        label->setText("-");
        auto* t = holder->addComponent<TimeScript>();
        t->TimerVal = start;
        t->mm_ss = minutesAndSeconds;
        t->TimerText = label;
        holder->setActive(true);
        return t;
    }
    // The warning is the colour and both font styles together; a label that changed only one of
    // them does not count as red.
    bool red() const { return label->color.r == 1.0f && label->color.g == 0.0f && label->bold && label->italic; }
    bool failed() const { return active("Canvas/Fail"); }

    pd::Text* label = nullptr;
};

TEST(CountdownText, MinutesAndSecondsAreWholeAndAtLeastTwoDigitsEach) {
    struct Case {
        float minutes, seconds;
        const char* text;
    };
    // 9.5 seconds are rounded to 10, not cut to 9. Two digits are a minimum: 100 minutes keep all
    // three, and a minus sign comes on top of them.
    const Case cases[] = {{2, 5, "02:05"}, {0, 59, "00:59"}, {0, 0, "00:00"},  {12, 30, "12:30"},
                          {100, 0, "100:00"}, {0, 9.5f, "00:10"}, {-1, -1, "-01:-01"}};
    for (const Case& c : cases) EXPECT_EQ(TimeScript::minutesAndSeconds(c.minutes, c.seconds), c.text) << c.text;
}

TEST_F(Countdown, SixtySecondsAsMinutesReadSixtyThenCountDownAndTurnRedBelowHalf) {
    startLevel(2);
    TimeScript* t = countdown(60, true);
    EXPECT_EQ(label->text(), "-") << "the first frame writes the label, not the activation";
    frame();
    EXPECT_EQ(label->text(), "60");
    EXPECT_EQ(t->intialTimerVal, 60.0f);
    EXPECT_EQ(label->color.r, 1.0f);
    EXPECT_EQ(label->color.b, 1.0f);
    EXPECT_FALSE(label->bold || label->italic);
    run(0.95);
    EXPECT_EQ(label->text(), "60");
    run(0.1);
    EXPECT_EQ(label->text(), "00:59");
    EXPECT_EQ(t->minutes, 0.0f);
    EXPECT_EQ(t->seconds, 59.0f);
    // 29 more ticks take 59 to 30, exactly half of 60. The warning needs less than half, so it
    // appears with the next tick, at 29.
    run(29.0);
    EXPECT_EQ(label->text(), "00:30");
    EXPECT_FALSE(red()) << "30 is half, not below it";
    run(1.0);
    EXPECT_EQ(label->text(), "00:29");
    EXPECT_TRUE(red());
    run(28.0);
    EXPECT_EQ(label->text(), "00:01");
    EXPECT_FALSE(failed());
    // One second is left: the tick to 0 comes within the first second, and the zero check, which
    // runs every half second, within the rest.
    run(1.5);
    EXPECT_EQ(label->text(), "00:00");
    EXPECT_TRUE(failed()) << "within half a second of reaching 0";
    EXPECT_EQ(eventCount("User_Failed_Level_2"), 1);
    EXPECT_FALSE(active("Levels/Level2")) << "the failure takes the level, and its countdown, away";
}

TEST_F(Countdown, PlainSecondsCountToZeroAndFailTheMission) {
    startLevel(2);
    countdown(10, false);
    frame();
    EXPECT_EQ(label->text(), "10");
    for (int left = 9; left >= 1; --left) {
        run(1.0);
        EXPECT_EQ(label->text(), std::to_string(left));
        EXPECT_FALSE(failed()) << left;
    }
    // The zero check runs twice a second, once in the very frame of the tick.
    run(1.0);
    EXPECT_EQ(label->text(), "0");
    EXPECT_TRUE(failed());
}

TEST_F(Countdown, StoppedItKeepsItsLabelAndColourAndNeverFails) {
    startLevel(2);
    TimeScript* t = countdown(12, false);
    // Seven ticks take 12 to 5, below the half of 6, so the label is already red when the clock is
    // stopped.
    run(7.05);
    EXPECT_EQ(label->text(), "5");
    EXPECT_TRUE(red());
    t->Stop = true;
    // Twice the five seconds left, so a clock that still ran would have reached zero and failed
    // the mission.
    run(10.0);
    EXPECT_EQ(t->TimerVal, 5.0f);
    EXPECT_EQ(label->text(), "5");
    EXPECT_TRUE(red());
    EXPECT_FALSE(failed());
}

// As written the zero check asks for exactly 0, which a start value with a
// fraction steps over: it would count on below zero and never fail.
TEST_F(Countdown, AStartValueWithAFractionStillFailsOnceTheTimeIsUp) {
    startLevel(2);
    countdown(2.5f, false);
    // Two ticks leave 0.5, which is not yet up. The third goes to -0.5, and a zero check soon
    // after finds the time at or below zero.
    run(2.05);
    EXPECT_EQ(label->text(), "0.5");
    EXPECT_FALSE(failed());
    run(1.0);
    EXPECT_EQ(label->text(), "-0.5");
    run(0.5);
    EXPECT_TRUE(failed());
}

TEST_F(Countdown, BackFromInactiveItCountsOnFromWhereItStoodOnceASecond) {
    startLevel(2);
    TimeScript* t = countdown(20, false);
    run(3.05);
    EXPECT_EQ(t->TimerVal, 17.0f);
    t->gameObject().setActive(false);
    run(5.0);
    EXPECT_EQ(t->TimerVal, 17.0f) << "an inactive countdown stands still";
    t->gameObject().setActive(true);
    run(0.95);
    EXPECT_EQ(t->TimerVal, 17.0f) << "the first tick comes a second after it is back";
    run(0.1);
    EXPECT_EQ(t->TimerVal, 16.0f);
    // Two ticks take 16 to 14. If the counting from before the pause still ran beside the new one,
    // the value would be 12.
    run(2.0);
    EXPECT_EQ(t->TimerVal, 14.0f) << "one count a second, not two";
    EXPECT_EQ(label->text(), "14");
}

TEST_F(Countdown, HeldStillByThePauseItDoesNotCount) {
    startLevel(2);
    TimeScript* t = countdown(20, false);
    run(2.05);
    mission()->pause_game_play();
    run(10.0);
    // The game runs on for half a second after the call, in which one more tick may fall; hence
    // the tolerance of one. The second ten seconds must then leave the value exactly as it was.
    EXPECT_NEAR(t->TimerVal, 18.0f, 1.0f) << "the pause holds the game after half a second";
    const float held = t->TimerVal;
    run(10.0);
    EXPECT_EQ(t->TimerVal, held);
}

TEST_F(Countdown, WithNoMissionTheTimeRunningOutIsOneErrorLine) {
    // No level is started and no label is set. The single expected line is about the mission, so a
    // missing label is no error.
    pd::GameObject* holder = pd::GameObject::create("Lonely");
    auto* t = holder->addComponent<TimeScript>();
    t->TimerVal = 1;
    // Zero is reached after 1 s, and the remaining 3 s hold several half-second checks. One line
    // in all shows that the checking ends with the first report.
    run(4.0);
    EXPECT_EQ(errorCount(), 1) << (errors().empty() ? "" : errors()[0]);
    EXPECT_NE(errors().at(0).find("no mission running"), std::string::npos);
}

}  // namespace
}  // namespace mission_test
