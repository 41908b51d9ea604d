#pragma once
// Where a UI element sits, relative to the rect of the element above it.
//
// The anchors pick a region of the parent rect (fractions 0..1 of its width
// and height). When both anchors of an axis are equal the element keeps a
// fixed size on that axis and stays pinned to that point of the parent; when
// they differ the element stretches with the parent. sizeDelta is added to
// the anchored span, and anchoredPosition moves the pivot away from the point
// of the anchor region the pivot names. Offsets and sizes are canvas units.
//
// The Transform of a UI object plays no part in its layout.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/ui/rect.h"

namespace pd {

class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition{};
    Vector2 sizeDelta{100.0f, 100.0f};

    // The rect this element takes inside `parent` (pixels) when one canvas
    // unit is `scale` pixels.
    Rect rectIn(const Rect& parent, float scale) const;
    // The rect on the screen at the current screen size (pixels, origin
    // bottom-left, y up), laid out through the RectTransforms above up to the
    // root canvas. The root canvas's own rect is the whole screen; objects
    // without a RectTransform in between pass their parent's rect on. Outside
    // any canvas the screen is the parent and a unit is a pixel.
    Rect screenRect() const;

    static void describe(TypeBuilder<RectTransform>& t);
};

}  // namespace pd
