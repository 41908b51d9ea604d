/*
 * Turns anchors, pivot, offset and size into pixel rects. screenRect finds the root canvas and its
 * scale, then areaOf climbs the parents and applies rectIn on the way back down. A rect is worked
 * out afresh from the whole chain on each call, so a change to an ancestor or to the screen size
 * shows at once.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/screen.h"

namespace pd {
namespace {

Rect wholeScreen() { return {0.0f, 0.0f, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())}; }

// The rect the children of `g` lay out in.
Rect areaOf(const GameObject& g, const GameObject* rootCanvas, float scale) {
    // The climb stops before the root canvas's own RectTransform is read, so its anchors and size
    // have no effect.
    if (&g == rootCanvas) return wholeScreen();
    const Transform* parent = g.transform().parent();
    const Rect outer = parent ? areaOf(parent->gameObject(), rootCanvas, scale) : wholeScreen();
    const auto* rt = g.getComponent<RectTransform>();
    return rt ? rt->rectIn(outer, scale) : outer;
}

}  // namespace

Rect RectTransform::rectIn(const Rect& parent, float scale) const {
    const float origin[2] = {parent.x, parent.y};
    const float span[2] = {parent.width, parent.height};
    float pos[2], size[2];
    for (int i = 0; i < 2; ++i) {
        const float lo = origin[i] + span[i] * anchorMin[i];
        const float hi = origin[i] + span[i] * anchorMax[i];
        size[i] = (hi - lo) + sizeDelta[i] * scale;
        // With lo 0, hi 200, pivot 0.5, offset 10 and scale 2 the pivot lands at 120; a sizeDelta
        // of -20 makes the size 160, so pos is 40.
        const float pivotAt = std::lerp(lo, hi, pivot[i]) + anchoredPosition[i] * scale;
        pos[i] = pivotAt - size[i] * pivot[i];
    }
    return {pos[0], pos[1], size[0], size[1]};
}

Rect RectTransform::screenRect() const {
    const Canvas* canvas = gameObject().getComponentInParent<Canvas>();
    if (!canvas) return areaOf(gameObject(), nullptr, 1.0f);
    const Canvas& root = canvas->rootCanvas();
    return areaOf(gameObject(), &root.gameObject(), root.scaleFactor());
}

void RectTransform::describe(TypeBuilder<RectTransform>& t) {
    t.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("anchoredPosition", &RectTransform::anchoredPosition)
        .field("sizeDelta", &RectTransform::sizeDelta);
}

PD_COMPONENT(RectTransform)

}  // namespace pd
