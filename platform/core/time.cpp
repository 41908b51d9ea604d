/*
 * Holds no state: every call reads or writes the current World, so the values change with
 * whichever world is current. The two setters check their range first and leave the old value in
 * place when they refuse.
 */
#include "platform/core/time.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace pd {

float Time::deltaTime() {
    const World& w = World::current();
    // Code that steps by deltaTime thus works unchanged in fixed and per-frame updates.
    return w.inFixedStep_ ? w.fixedDeltaTime_ : w.deltaTime_;
}
float Time::unscaledDeltaTime() { return World::current().unscaledDeltaTime_; }
float Time::smoothDeltaTime() { return World::current().smoothDeltaTime_; }
float Time::time() {
    const World& w = World::current();
    return static_cast<float>(w.inFixedStep_ ? w.fixedTime_ : w.time_);
}
float Time::unscaledTime() { return static_cast<float>(World::current().unscaledTime_); }
float Time::realtimeSinceStartup() { return static_cast<float>(World::current().realtime_); }
float Time::fixedDeltaTime() { return World::current().fixedDeltaTime_; }
void Time::setFixedDeltaTime(float seconds) {
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    if (!(seconds >= 0.0001f && seconds <= 1.0f)) {
        Log::error("Time: fixed step " + std::to_string(seconds) + " is outside 0.0001..1 s; unchanged");
        return;
    }
    World::current().fixedDeltaTime_ = seconds;
}
float Time::fixedTime() { return static_cast<float>(World::current().fixedTime_); }
float Time::timeScale() { return World::current().timeScale_; }
void Time::setTimeScale(float scale) {
    // Zero is accepted here, unlike for the fixed step; NaN is refused in the same way.
    if (!(scale >= 0.0f && scale <= 100.0f)) {
        Log::error("Time: time scale " + std::to_string(scale) + " is outside 0..100; unchanged");
        return;
    }
    World::current().timeScale_ = scale;
}
int Time::frameCount() { return World::current().frameCount_; }
bool Time::inFixedTimeStep() { return World::current().inFixedStep_; }

}  // namespace pd
