// The screen fade paints its colour over the picture with an alpha that
// runs over game time.

#include <string>

#include "kit_test_support.h"
#include "platform/core/time.h"
#include "platform/kit/screen_fade.h"
#include "platform/ui/image.h"

namespace pd::kit_test {
namespace {

// Starts a ScreenFade next to an Image, lets some time pass and compares the alpha with a value
// worked out by hand. A fade in takes the colour from opaque to clear, a fade out from clear to
// opaque. The fade drives the image's colour, so both are read.
struct FadeCase {
    const char* name;
    bool fadeIn;
    // Zero or less means no fade at all: the alpha is at its end value at once, 0 for in and 1 for
    // out.
    float seconds;
    float after;
    float alpha;
};

class Fade : public KitTest, public ::testing::WithParamInterface<FadeCase> {};

TEST_P(Fade, AlphaRunsFromOneEndToTheOther) {
    const FadeCase& c = GetParam();
    GameObject* g = GameObject::create("Fade");
    Image* image = g->addComponent<Image>();
    ScreenFade* fade = g->addComponent<ScreenFade>();
    frames(1);
    const Color red{0.8f, 0.1f, 0.1f, 1.0f};
    fade->fade(red, c.seconds, c.fadeIn);
    run(c.after);
    // Fading out gives after / seconds, as in 0.5 / 2 = 0.25; fading in gives one minus that. Past
    // the end the alpha holds its last value.
    EXPECT_NEAR(fade->alpha(), c.alpha, 0.02f);
    EXPECT_NEAR(image->color.a, fade->alpha(), 1e-6f);
    EXPECT_FLOAT_EQ(image->color.r, red.r);
    EXPECT_FALSE(image->raycastTarget) << "it never swallows touches";
}

INSTANTIATE_TEST_SUITE_P(Kit, Fade,
                         ::testing::Values(FadeCase{"InStart", true, 1.0f, 0.0f, 1.0f},
                                           FadeCase{"InHalfway", true, 1.0f, 0.5f, 0.5f},
                                           FadeCase{"InDone", true, 1.0f, 1.5f, 0.0f},
                                           FadeCase{"OutQuarter", false, 2.0f, 0.5f, 0.25f},
                                           FadeCase{"OutDone", false, 2.0f, 2.5f, 1.0f},
                                           FadeCase{"NoTimeIn", true, 0.0f, 0.0f, 0.0f},
                                           FadeCase{"NoTimeOut", false, -1.0f, 0.0f, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(KitTest, TheFadeRunsOnGameTime) {
    GameObject* g = GameObject::create("Fade");
    g->addComponent<Image>();
    ScreenFade* fade = g->addComponent<ScreenFade>();
    frames(1);
    fade->fade(Color::black(), 1.0f, true);
    // At half speed one second of running is 0.5 s of game time, so a one second fade is halfway.
    // A fade that ignored the scale would already be at 0.
    Time::setTimeScale(0.5f);
    run(1.0);
    // The scale is global, so it is put back before the check.
    Time::setTimeScale(1.0f);
    EXPECT_NEAR(fade->alpha(), 0.5f, 0.02f);
}

}  // namespace
}  // namespace pd::kit_test
