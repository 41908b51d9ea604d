#include "platform/ui/canvas.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/ui/screen.h"

namespace pd {

float Canvas::scaleFactor() const {
    const float refW = referenceResolution.x, refH = referenceResolution.y;
    if (!(refW > 0.0f && refH > 0.0f)) return 1.0f;
    // Blending in log space makes a half-way match treat a screen twice as
    // wide and half as tall like the reference, which a linear blend would not.
    const float logW = std::log(static_cast<float>(Screen::width()) / refW);
    const float logH = std::log(static_cast<float>(Screen::height()) / refH);
    const float match = std::isnan(matchWidthOrHeight) ? 0.0f : Mathf::Clamp01(matchWidthOrHeight);
    return std::exp(std::lerp(logW, logH, match));
}

const Canvas& Canvas::rootCanvas() const {
    const Canvas* root = this;
    for (const Transform* t = transform().parent(); t; t = t->parent())
        if (const Canvas* c = t->gameObject().getComponent<Canvas>()) root = c;
    return *root;
}

void Canvas::describe(TypeBuilder<Canvas>& t) {
    t.field("renderMode", &Canvas::renderMode)
        .field("sortingOrder", &Canvas::sortingOrder)
        .field("referenceResolution", &Canvas::referenceResolution)
        .field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
}

PD_COMPONENT(Canvas)

}  // namespace pd
