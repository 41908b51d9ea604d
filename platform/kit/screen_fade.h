#pragma once
// A full-screen image that fades the picture in from a colour or out to it,
// over game time.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class Image;

class ScreenFade : public Component {
public:
    Color color = Color::black();
    // The image it paints; left empty, the one on this object.
    Ref<Image> image;

    // Fading in, the colour's alpha goes from 1 to 0 over `seconds`; fading
    // out, from 0 to 1. No time (or less) jumps to the end.
    void fade(Color colour, float seconds, bool fadeIn);
    void fadeIn(float seconds) { fade(color, seconds, true); }
    void fadeOut(float seconds) { fade(color, seconds, false); }
    float alpha() const { return alpha_; }
    bool fading() const { return elapsed_ < duration_; }

    void awake() override;
    void update() override;

    static void describe(TypeBuilder<ScreenFade>& t);

private:
    void paint();

    float alpha_ = 0.0f;
    float from_ = 0.0f;
    float to_ = 0.0f;
    float elapsed_ = 0.0f;
    float duration_ = 0.0f;
};

}  // namespace pd
