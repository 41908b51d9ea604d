/*
 * Two coroutines work on one shared number, TimerVal: one lowers it every second and refreshes the
 * label, the other polls it every half second and asks the mission to fail once it is used up. The
 * value recorded in start is the yardstick for the half-way warning. Stop halts the subtraction
 * and the label text, but the polling goes on.
 */
#include "mission/time_script.h"

#include <cmath>
#include <string>

#include "mission/gameplay_script_handler.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/number_text.h"

void TimeScript::describe(pd::TypeBuilder<TimeScript>& t) {
    t.field("minutes", &TimeScript::minutes)
        .field("seconds", &TimeScript::seconds)
        .field("TimerText", &TimeScript::TimerText)
        .field("TimerVal", &TimeScript::TimerVal)
        .field("mm_ss", &TimeScript::mm_ss)
        .field("Stop", &TimeScript::Stop)
        .field("intialTimerVal", &TimeScript::intialTimerVal);
}
PD_COMPONENT(TimeScript)

namespace {

// One part of "{0:00}": rounded half away from zero, zero-padded to two digits.
std::string twoDigits(float value) {
    // Infinity and NaN leave here as plain text, because converting them to an integer below would
    // be undefined.
    if (!std::isfinite(value)) return pd::toText(value);
    const double whole = std::round(static_cast<double>(value));
    // The sign is set aside so that the padding counts digits alone: 7.5 gives 08 and -3 gives
    // -03.
    std::string digits = std::to_string(static_cast<long long>(std::fabs(whole)));
    if (digits.size() < 2) digits.insert(0, 2 - digits.size(), '0');
    return whole < 0 ? "-" + digits : digits;
}

}  // namespace

std::string TimeScript::minutesAndSeconds(float minutes, float seconds) {
    return twoDigits(minutes) + ":" + twoDigits(seconds);
}

void TimeScript::start() {
    if (pd::Text* label = TimerText.get()) {
        label->setText(pd::toText(TimerVal));
        label->color = pd::Color::white();
        label->bold = false;
        label->italic = false;
    }
    intialTimerVal = TimerVal;
}

void TimeScript::onEnable() {
    startCoroutine(TimeCounter());
    startCoroutine(delayedLevelFail());
}

void TimeScript::showTime() {
    pd::Text* label = TimerText.get();
    if (mm_ss) {
        // With 125 seconds left this gives 2 and 5, shown as 02:05.
        minutes = std::floor(TimerVal / 60.0f);
        seconds = std::fmod(TimerVal, 60.0f);
        if (!Stop && label) label->setText(minutesAndSeconds(minutes, seconds));
    } else if (!Stop && label) {
        label->setText(pd::toText(TimerVal));
    }
    // Strictly below half: from a start of 60, 30 still looks plain and 29 turns red.
    if (label && TimerVal < intialTimerVal * 0.5f) {
        label->color = pd::Color::red();
        label->bold = true;
        label->italic = true;
    }
}

pd::Routine TimeScript::TimeCounter() {
    for (;;) {
        co_await pd::Wait(tick);
        if (!Stop) TimerVal -= 1.0f;
        showTime();
    }
}

pd::Routine TimeScript::delayedLevelFail() {
    for (;;) {
        co_await pd::Wait(failCheckEvery);
        // At or below zero, not only exactly zero: a start value with a
        // fraction steps past zero and would never fail the mission.
        if (!(TimerVal <= 0.0f)) continue;
        // Looked up on each pass, so a mission that appears later still gets the call. The loop
        // does not end here: the call repeats every half second while the value stays at or below
        // zero.
        if (Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get()) {
            mission->level_fail_dailoug();
        } else if (!reportedNoMission_) {
            reportedNoMission_ = true;
            pd::Log::error("TimeScript on '" + gameObject().path() + "': time is up with no mission running");
        }
    }
}
