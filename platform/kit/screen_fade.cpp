/*
 * Paints an image in one colour whose alpha moves between 0 and 1. fade sets the two ends and
 * restarts the clock, update advances it over game time, and paint copies colour and alpha to the
 * image, if there is one.
 */
#include "platform/kit/screen_fade.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/ui/image.h"

namespace pd {

void ScreenFade::describe(TypeBuilder<ScreenFade>& t) {
    t.field("color", &ScreenFade::color)
        .field("image", &ScreenFade::image)
        .op("FadeIn", &ScreenFade::fadeIn)
        .op("FadeOut", &ScreenFade::fadeOut);
}
PD_COMPONENT(ScreenFade)

void ScreenFade::awake() {
    if (!image) image = getComponent<Image>();
    if (Image* i = image.get()) {
        // Taking over the image's own alpha means the first paint changes its colour but not how
        // opaque it is.
        alpha_ = Mathf::Clamp01(i->color.a);
        // A fade over the touch controls must not swallow their touches.
        i->raycastTarget = false;
    }
    paint();
}

void ScreenFade::fade(Color colour, float seconds, bool fadeIn) {
    color = colour;
    from_ = fadeIn ? 1.0f : 0.0f;
    to_ = fadeIn ? 0.0f : 1.0f;
    elapsed_ = 0.0f;
    // Negative, infinite and NaN times become zero. fading is then false at once, so update never
    // divides by a zero duration.
    duration_ = std::isfinite(seconds) && seconds > 0.0f ? seconds : 0.0f;
    alpha_ = duration_ > 0.0f ? from_ : to_;
    paint();
}

void ScreenFade::update() {
    if (!fading()) return;
    elapsed_ = Mathf::Min(duration_, elapsed_ + Time::deltaTime());
    alpha_ = Mathf::Lerp(from_, to_, elapsed_ / duration_);
    paint();
}

void ScreenFade::paint() {
    Image* i = image.get();
    if (!i) return;
    i->color = Color(color.r, color.g, color.b, alpha_);
}

}  // namespace pd
