#pragma once
// An axis-aligned rectangle in screen pixels. UI screen coordinates have the
// origin at the bottom-left corner of the screen with y going up; pointer
// positions use the same convention.

#include "platform/core/math.h"

namespace pd {

struct Rect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;

    constexpr float xMin() const { return Mathf::Min(x, x + width); }
    constexpr float xMax() const { return Mathf::Max(x, x + width); }
    constexpr float yMin() const { return Mathf::Min(y, y + height); }
    constexpr float yMax() const { return Mathf::Max(y, y + height); }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }

    // Left and bottom edges are inside, right and top edges are not, so two
    // rects sharing an edge never both contain a point on it.
    constexpr bool contains(Vector2 p) const { return p.x >= xMin() && p.x < xMax() && p.y >= yMin() && p.y < yMax(); }

    friend constexpr bool operator==(const Rect& a, const Rect& b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

}  // namespace pd
