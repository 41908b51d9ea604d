#pragma once
// A mission countdown: once a second of game time it takes one off TimerVal
// and shows what is left, as plain seconds or as minutes and seconds; below
// half of its start value the label turns red, bold and italic. When the
// time is up the mission fails. Escorted enemies carry one too, which the
// escort trigger freezes (Stop) once that enemy has been dealt with. The
// count starts afresh, from where it stood, each time the object becomes
// active.

#include <string>

#include "platform/core/component.h"
#include "platform/core/coroutine.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/ui/text.h"

class TimeScript : public pd::Component {
public:
    float minutes = 0.0f;
    float seconds = 0.0f;
    pd::Ref<pd::Text> TimerText;
    // Seconds left; the scene value is the start value.
    float TimerVal = 0.0f;
    // Shown as "mm:ss" rather than plain seconds.
    bool mm_ss = false;
    // Frozen: no counting and no label updates.
    bool Stop = false;
    float intialTimerVal = 0.0f;

    static constexpr float tick = 1.0f;
    static constexpr float failCheckEvery = 0.5f;

    pd::Routine TimeCounter();
    pd::Routine delayedLevelFail();

    // C#'s "{0:00}:{1:00}": each part rounded to a whole number, at least two digits.
    static std::string minutesAndSeconds(float minutes, float seconds);

    void onEnable() override;
    void start() override;

    static void describe(pd::TypeBuilder<TimeScript>& t);

private:
    void showTime();
    bool reportedNoMission_ = false;
};
