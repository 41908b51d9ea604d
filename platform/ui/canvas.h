#pragma once
// The root of a UI tree. A canvas covers the whole screen; the elements under
// it are laid out in canvas units, which the scale factor turns into pixels so
// a layout made for the reference resolution fits other screen sizes.
//
// A canvas below another canvas is laid out and drawn as part of the outer
// one (its own sorting order and scaling are not used); disabling it hides
// its subtree.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace pd {

enum class RenderMode {
    ScreenSpaceOverlay,
    // Drawn through a camera later; headless it lays out like an overlay.
    ScreenSpaceCamera,
};

class Canvas : public Component {
public:
    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    // Higher draws on top; equal orders draw in scene order.
    int sortingOrder = 0;
    Vector2 referenceResolution{1280.0f, 720.0f};
    // 0 scales with the screen width, 1 with the height, in between blends
    // the two logarithmically. Values outside 0..1 are treated as the nearest end.
    float matchWidthOrHeight = 0.0f;

    // Pixels per canvas unit at the current screen size; 1 when the
    // reference resolution is not positive.
    float scaleFactor() const;
    // The canvas whose layout and draw order this one belongs to: itself,
    // or the outermost canvas above it.
    const Canvas& rootCanvas() const;
    bool isRootCanvas() const { return &rootCanvas() == this; }

    static void describe(TypeBuilder<Canvas>& t);
};

}  // namespace pd

PD_ENUM_NAMES(pd::RenderMode, {"ScreenSpaceOverlay", pd::RenderMode::ScreenSpaceOverlay},
              {"ScreenSpaceCamera", pd::RenderMode::ScreenSpaceCamera})
