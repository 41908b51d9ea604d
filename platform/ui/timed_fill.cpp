/*
 * Measures the time since its object was enabled against a set length and writes the share to the
 * Image beside it.
 */
#include "platform/ui/timed_fill.h"

#include <cmath>

#include "platform/core/time.h"
#include "platform/ui/image.h"

namespace pd {

void TimedFill::describe(TypeBuilder<TimedFill>& t) {
    t.field("seconds", &TimedFill::seconds).field("realTime", &TimedFill::realTime);
}
PD_COMPONENT(TimedFill)

double TimedFill::now() const { return realTime ? Time::realtimeSinceStartup() : Time::time(); }

float TimedFill::progress() const {
    // Zero, negative, NaN and infinite lengths count as already finished, which also keeps zero
    // out of the division.
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) return 1.0f;
    const double t = (now() - startedAt_) / static_cast<double>(seconds);
    return static_cast<float>(t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t));
}

void TimedFill::onEnable() {
    startedAt_ = now();
    if (auto* image = getComponent<Image>()) image->setFillAmount(0.0f);
}

void TimedFill::update() {
    if (auto* image = getComponent<Image>()) image->setFillAmount(progress());
}

}  // namespace pd
