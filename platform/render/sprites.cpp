/*
 * Draws the UI's icons from geometry instead of image files. Small functions build point tests
 * over the unit square, makeSprite combines them for a given name, and rasterise samples the union
 * into an alpha-only image, so colour has to come from whoever draws it. Since shapes can only
 * add, a hole has to be part of a shape's own test. iconForButton leads from an input button's
 * name to one of the sprite names that makeSprite accepts.
 */
#include "platform/render/sprites.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/math.h"

namespace pd::render {
namespace {

constexpr int kIconSize = 64;
// Drawn across the whole screen: fine enough for its thin lines.
constexpr int kScopeSize = 256;
// 4 x 4 gives 16 samples a texel, so an edge has 17 possible alpha levels.
constexpr int kSamples = 4;  // per axis, for smooth edges

// Shapes in a unit square (0..1 both ways, y up); a sprite is the union of its shapes.
using Shape = std::function<bool(float x, float y)>;

// Compares squared distances, which saves a square root for every sample. The lambda copies its
// parameters, as the shape outlives this call.
Shape disc(float cx, float cy, float r) {
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}

// Both rims count as inside, so r0 must not exceed r1 or nothing is drawn.
Shape ring(float cx, float cy, float r0, float r1) {
    return [=](float x, float y) {
        const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        return d >= r0 * r0 && d <= r1 * r1;
    };
}

Shape box(float x0, float y0, float x1, float y1) {
    return [=](float x, float y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}

// Cross product of a->b and a->point: positive to the left of the line, negative to the right,
// zero on it. For a (0,0), b (1,0) and the point (0,1) it is 1, so the point is on the left.
float side(float ax, float ay, float bx, float by, float x, float y) { return (bx - ax) * (y - ay) - (by - ay) * (x - ax); }

// The corners may go round either way: a point is outside only when it lies left of one edge and
// right of another. A point on an edge gives zero there and counts as inside.
Shape triangle(float ax, float ay, float bx, float by, float cx, float cy) {
    return [=](float x, float y) {
        const float d1 = side(ax, ay, bx, by, x, y), d2 = side(bx, by, cx, cy, x, y), d3 = side(cx, cy, ax, ay, x, y);
        const bool neg = d1 < 0 || d2 < 0 || d3 < 0, pos = d1 > 0 || d2 > 0 || d3 > 0;
        return !(neg && pos);
    };
}

// A thick line with round ends.
Shape segment(float ax, float ay, float bx, float by, float halfWidth) {
    return [=](float x, float y) {
        const float dx = bx - ax, dy = by - ay;
        const float len2 = dx * dx + dy * dy;
        // Projects the point on the line, as a fraction of its length, and clamps it to the ends,
        // which is what rounds them. A segment of no length would divide by zero, so it becomes a
        // disc round its start.
        const float t = len2 > 0 ? Mathf::Clamp01(((x - ax) * dx + (y - ay) * dy) / len2) : 0.0f;
        const float px = ax + dx * t - x, py = ay + dy * t - y;
        return px * px + py * py <= halfWidth * halfWidth;
    };
}

// Part of a ring between two angles (degrees, counter-clockwise from +x).
Shape arc(float cx, float cy, float r0, float r1, float fromDeg, float toDeg) {
    // Tested first in the lambda below, so that the angle is worked out only for points within the
    // band.
    Shape r = ring(cx, cy, r0, r1);
    return [=](float x, float y) {
        if (!r(x, y)) return false;
        // atan2 gives -180 to 180, so the angle is raised by full turns until it reaches fromDeg.
        // For an arc from 0 to 270, -100 becomes 260 and is in, while -45 becomes 315 and is out.
        // Angles are only raised, so fromDeg should not lie below -180.
        float a = std::atan2(y - cy, x - cx) * Mathf::Rad2Deg;
        while (a < fromDeg) a += 360.0f;
        return a <= toDeg;
    };
}

// Everything but a disc.
Shape outside(float cx, float cy, float r) {
    // The strict comparison makes this the exact complement of disc with the same radius.
    return [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r; };
}

// Four ticks on the diagonals between `r0` and `r1` from the centre.
std::vector<Shape> diagonalTicks(float r0, float r1, float halfWidth) {
    std::vector<Shape> ticks;
    for (float sx : {-1.0f, 1.0f})
        for (float sy : {-1.0f, 1.0f}) {
            // Cosine of 45 degrees, so r0 and r1 are distances along the diagonal and not along
            // each axis: r0 0.18 starts a tick 0.127 right and 0.127 up from the centre. The round
            // ends add halfWidth beyond both radii.
            const float k = 0.70710678f;
            ticks.push_back(segment(0.5f + sx * r0 * k, 0.5f + sy * r0 * k, 0.5f + sx * r1 * k, 0.5f + sy * r1 * k, halfWidth));
        }
    return ticks;
}

// Measures the distance to the nearest point of an inner square, inset by `radius`. With 0.25, the
// point (0.1,0.1) is 0.21 from (0.25,0.25) and inside, while (0.05,0.05) is 0.28 away and cut off.
// A radius above 0.5 would swap the clamp's bounds.
Shape roundedSquare(float radius) {
    return [=](float x, float y) {
        const float cx = Mathf::Clamp(x, radius, 1.0f - radius), cy = Mathf::Clamp(y, radius, 1.0f - radius);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
    };
}

// The rim of a rounded square, `width` thick.
Shape roundedRim(float radius, float width) {
    Shape outer = roundedSquare(radius);
    return [=](float x, float y) {
        if (!outer(x, y)) return false;
        // Radius of the inner corners. The bounds below come to `radius` and 1 - radius, so the
        // hollow shares its corner centres with the outer shape and the rim is equally thick all
        // round. With 0.25 and 0.07, halfway up the left side, x 0.05 is 0.20 from the inner
        // square and on the rim, while x 0.08 is 0.17 away and hollow. `width` must not exceed
        // `radius`.
        const float r = radius - width;
        const float lo = width + r, hi = 1.0f - width - r;
        const float cx = Mathf::Clamp(x, lo, hi), cy = Mathf::Clamp(y, lo, hi);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) > r * r;
    };
}

// A five-pointed star.
Shape star(float cx, float cy, float outerR, float innerR) {
    return [=](float x, float y) {
        // Turned a quarter so that angle 0 is straight up, where the first point stands. The star
        // is the same on both sides of that axis, so the sign can be dropped below.
        const float a = std::atan2(y - cy, x - cx) - Mathf::PI * 0.5f;
        const float d = std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy));
        // Where the edge between a point and its neighbouring notch lies at this angle.
        float t = std::fmod(std::fabs(a), 2.0f * Mathf::PI / 5.0f) / (2.0f * Mathf::PI / 5.0f);
        // Now 1 at a point and 0 at the notch, 36 degrees on. Squaring it bends the edges inward:
        // with radii 0.46 and 0.2, 18 degrees off a point gives t 0.5 and a reach of 0.2 + 0.26 *
        // 0.25 = 0.265.
        t = std::fabs(t - 0.5f) * 2.0f;
        return d <= innerR + (outerR - innerR) * t * t;
    };
}

// Alpha is the share of a texel's samples that fall in at least one shape. Row 0 is the bottom of
// the picture, because y grows with the row and the shapes have y up. `samples` must be at least
// 1, as its square is a divisor; with no shapes the image stays clear.
SpriteImage rasterise(int size, const std::vector<Shape>& shapes, int samples = kSamples) {
    SpriteImage img;
    img.size = size;
    img.alpha.assign(static_cast<std::size_t>(size * size), 0);
    for (int py = 0; py < size; ++py)
        for (int px = 0; px < size; ++px) {
            int inside = 0;
            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx) {
                    // The half step puts samples at the centres of their cells, so they lie evenly
                    // within the texel and never on its border.
                    const float x = (static_cast<float>(px) + (static_cast<float>(sx) + 0.5f) / static_cast<float>(samples)) /
                                    static_cast<float>(size);
                    const float y = (static_cast<float>(py) + (static_cast<float>(sy) + 0.5f) / static_cast<float>(samples)) /
                                    static_cast<float>(size);
                    for (const Shape& s : shapes)
                        if (s(x, y)) {
                            // One hit settles the sample, so overlapping shapes do not count twice
                            // and `inside` cannot pass samples squared. With 16 samples, 8 hits
                            // give 8 * 255 / 16 = 127 and 16 give the full 255.
                            ++inside;
                            break;
                        }
                }
            img.alpha[static_cast<std::size_t>(py * size + px)] =
                static_cast<std::uint8_t>(inside * 255 / (samples * samples));
        }
    return img;
}

}  // namespace

// Each name here has a branch in makeSprite and the other way round; a new sprite needs both. The
// list is built on the first call and lives on, so the reference stays valid.
const std::vector<std::string>& spriteNames() {
    static const std::vector<std::string> names = {
        "rounded", "circle", "ring",        "pause",      "fire",  "reload", "grenade", "jump",  "crouch",
        "zoom",    "swap",   "hit_arrow",   "outline",    "lock",  "coin",   "check",   "play",  "arrow_left",
        "arrow_right", "gear", "star",      "info",       "video", "heart",  "back",    "hit_marker",
        "kill_marker", "scope_lens", "parachute", "rifle", "arrow_up", "arrow_down", "turn_left", "turn_right"};
    return names;
}

// Names match exactly, case included, and each call draws the image afresh. An unknown name gives
// a default SpriteImage.
SpriteImage makeSprite(std::string_view name) {
    if (name == "rounded") {
        // 16 texels of corner in 64; drawn nine-sliced.
        SpriteImage img = rasterise(kIconSize, {roundedSquare(0.25f)});
        // The corner radius in texels, 0.25 * 64. Change one with the other, or nine-slicing
        // stretches part of the curve.
        img.border = 16;
        return img;
    }
    // A texel of margin keeps the round edge from meeting the texture border.
    if (name == "circle") return rasterise(kIconSize, {disc(0.5f, 0.5f, 0.485f)});
    // Has the outer radius of "circle", so the two line up when drawn over each other.
    if (name == "ring") return rasterise(kIconSize, {ring(0.5f, 0.5f, 0.39f, 0.485f)});
    if (name == "pause") return rasterise(kIconSize, {box(0.25f, 0.2f, 0.42f, 0.8f), box(0.58f, 0.2f, 0.75f, 0.8f)});
    if (name == "fire")
        // A cross-hair: ring, four ticks and a dot.
        return rasterise(kIconSize, {ring(0.5f, 0.5f, 0.26f, 0.33f), box(0.47f, 0.02f, 0.53f, 0.3f),
                                     box(0.47f, 0.7f, 0.53f, 0.98f), box(0.02f, 0.47f, 0.3f, 0.53f),
                                     box(0.7f, 0.47f, 0.98f, 0.53f), disc(0.5f, 0.5f, 0.06f)});
    // The arc runs counter-clockwise and ends straight below the centre, heading right. The head's
    // tip is at y 0.21, level with the middle of the band: 0.5 - 0.29.
    if (name == "reload")
        // A circular arrow: three quarters of a ring with a head at its end.
        return rasterise(kIconSize, {arc(0.5f, 0.5f, 0.24f, 0.34f, 0.0f, 270.0f),
                                     triangle(0.5f, 0.06f, 0.5f, 0.34f + 0.1f, 0.68f, 0.21f)});
    if (name == "grenade")
        // Body, lever and ring pin.
        return rasterise(kIconSize, {disc(0.5f, 0.4f, 0.28f), box(0.4f, 0.64f, 0.6f, 0.76f),
                                     segment(0.56f, 0.74f, 0.8f, 0.56f, 0.04f), ring(0.3f, 0.8f, 0.07f, 0.12f)});
    // The shaft reaches 0.02 into the head, so no seam shows between them.
    if (name == "jump") return rasterise(kIconSize, {triangle(0.5f, 0.9f, 0.15f, 0.5f, 0.85f, 0.5f), box(0.38f, 0.12f, 0.62f, 0.52f)});
    if (name == "crouch")
        // Down chevron over a floor line.
        return rasterise(kIconSize, {segment(0.2f, 0.7f, 0.5f, 0.4f, 0.07f), segment(0.8f, 0.7f, 0.5f, 0.4f, 0.07f),
                                     box(0.15f, 0.12f, 0.85f, 0.22f)});
    if (name == "zoom")
        // A magnifier.
        return rasterise(kIconSize, {ring(0.42f, 0.58f, 0.2f, 0.29f), segment(0.62f, 0.38f, 0.85f, 0.15f, 0.07f),
                                     box(0.4f, 0.48f, 0.44f, 0.68f), box(0.32f, 0.56f, 0.52f, 0.6f)});
    // The lower arrow is the upper one turned half round: each x and y becomes 1 minus itself.
    if (name == "swap")
        // Two arrows, one each way.
        return rasterise(kIconSize, {box(0.15f, 0.62f, 0.65f, 0.72f), triangle(0.9f, 0.67f, 0.62f, 0.85f, 0.62f, 0.49f),
                                     box(0.35f, 0.28f, 0.85f, 0.38f), triangle(0.1f, 0.33f, 0.38f, 0.51f, 0.38f, 0.15f)});
    if (name == "hit_arrow") return rasterise(kIconSize, {triangle(0.5f, 0.95f, 0.15f, 0.35f, 0.85f, 0.35f)});
    if (name == "outline") {
        // The rim of "rounded", nine-sliced the same way: the keyboard focus.
        SpriteImage img = rasterise(kIconSize, {roundedRim(0.25f, 0.07f)});
        // Has to equal the border of "rounded", or the two would stretch differently and the rim
        // would leave the edge.
        img.border = 16;
        return img;
    }
    // The straight legs continue the half ring: its band of 0.14 to 0.22 round x 0.5 ends at x
    // 0.28 to 0.36 and 0.64 to 0.72, just where the boxes stand.
    if (name == "lock")
        // A padlock: shackle over a body with a keyhole cut out of it.
        return rasterise(kIconSize, {arc(0.5f, 0.6f, 0.14f, 0.22f, 0.0f, 180.0f), box(0.28f, 0.45f, 0.36f, 0.6f),
                                     box(0.64f, 0.45f, 0.72f, 0.6f), [](float x, float y) {
                                         const bool body = x >= 0.2f && x <= 0.8f && y >= 0.1f && y <= 0.5f;
                                         // A round hole with a slot below it. It is cut within the
                                         // body's own test, since another shape could only fill
                                         // it; the legs stop at y 0.45, clear of its top at 0.39.
                                         const bool hole = (x - 0.5f) * (x - 0.5f) + (y - 0.33f) * (y - 0.33f) <
                                                               0.06f * 0.06f ||
                                                           (x > 0.47f && x < 0.53f && y > 0.18f && y < 0.33f);
                                         return body && !hole;
                                     }});
    if (name == "coin")
        // A coin with a raised rim and a bar across its face.
        return rasterise(kIconSize, {ring(0.5f, 0.5f, 0.36f, 0.47f), disc(0.5f, 0.5f, 0.28f)});
    // Both strokes share the point (0.4,0.25), where their round ends merge into a smooth corner.
    if (name == "check")
        return rasterise(kIconSize, {segment(0.15f, 0.5f, 0.4f, 0.25f, 0.07f), segment(0.4f, 0.25f, 0.85f, 0.75f, 0.07f)});
    if (name == "play") return rasterise(kIconSize, {triangle(0.28f, 0.15f, 0.28f, 0.85f, 0.85f, 0.5f)});
    // The four arrows are one chevron: left and right mirror each other in x, up and down in y, so
    // a change to one belongs in its twin.
    if (name == "arrow_left")
        return rasterise(kIconSize, {segment(0.62f, 0.15f, 0.3f, 0.5f, 0.08f), segment(0.3f, 0.5f, 0.62f, 0.85f, 0.08f)});
    if (name == "arrow_right")
        return rasterise(kIconSize, {segment(0.38f, 0.15f, 0.7f, 0.5f, 0.08f), segment(0.7f, 0.5f, 0.38f, 0.85f, 0.08f)});
    if (name == "arrow_up")
        return rasterise(kIconSize, {segment(0.15f, 0.38f, 0.5f, 0.7f, 0.08f), segment(0.5f, 0.7f, 0.85f, 0.38f, 0.08f)});
    if (name == "arrow_down")
        return rasterise(kIconSize, {segment(0.15f, 0.62f, 0.5f, 0.3f, 0.08f), segment(0.5f, 0.3f, 0.85f, 0.62f, 0.08f)});
    // Half a ring over the middle with its head at the end it turns to.
    if (name == "turn_left")
        return rasterise(kIconSize, {arc(0.5f, 0.42f, 0.2f, 0.3f, 0.0f, 180.0f),
                                     triangle(0.08f, 0.42f, 0.42f, 0.42f, 0.25f, 0.16f)});
    // Mirror image of "turn_left", with x replaced by 1 - x: the arc is symmetrical and only the
    // head changes sides.
    if (name == "turn_right")
        return rasterise(kIconSize, {arc(0.5f, 0.42f, 0.2f, 0.3f, 0.0f, 180.0f),
                                     triangle(0.58f, 0.42f, 0.92f, 0.42f, 0.75f, 0.16f)});
    if (name == "gear") {
        std::vector<Shape> parts = {ring(0.5f, 0.5f, 0.14f, 0.3f)};
        for (int i = 0; i < 8; ++i) {
            const float a = static_cast<float>(i) * Mathf::PI / 4.0f;
            // Eight teeth, 45 degrees apart. Each starts at 0.28, within the ring's outer radius
            // of 0.3, so it joins on; its round end reaches in to 0.21, which leaves the 0.14 hole
            // open, and out to 0.49, just inside the square.
            parts.push_back(segment(0.5f + 0.28f * std::cos(a), 0.5f + 0.28f * std::sin(a), 0.5f + 0.42f * std::cos(a),
                                    0.5f + 0.42f * std::sin(a), 0.07f));
        }
        return rasterise(kIconSize, parts);
    }
    if (name == "star") return rasterise(kIconSize, {star(0.5f, 0.48f, 0.46f, 0.2f)});
    if (name == "info")
        return rasterise(kIconSize, {disc(0.5f, 0.78f, 0.08f), box(0.42f, 0.15f, 0.58f, 0.6f)});
    if (name == "video")
        // A film camera: a body and a lens cone.
        return rasterise(kIconSize, {[](float x, float y) {
                                         const bool inBody = x >= 0.1f && x <= 0.66f && y >= 0.25f && y <= 0.75f;
                                         return inBody;
                                     },
                                     triangle(0.66f, 0.5f, 0.92f, 0.75f, 0.92f, 0.25f)});
    // The two lobes overlap between x 0.47 and 0.53, so the heart has a notch at the top but no
    // gap in the middle.
    if (name == "heart")
        return rasterise(kIconSize, {disc(0.33f, 0.62f, 0.2f), disc(0.67f, 0.62f, 0.2f),
                                     triangle(0.14f, 0.56f, 0.86f, 0.56f, 0.5f, 0.12f)});
    if (name == "back")
        return rasterise(kIconSize, {triangle(0.1f, 0.5f, 0.45f, 0.82f, 0.45f, 0.18f), box(0.4f, 0.42f, 0.88f, 0.58f)});
    // A hit: four short ticks round the aim point. A kill: longer, bolder ticks in a ring.
    if (name == "hit_marker") return rasterise(kIconSize, diagonalTicks(0.18f, 0.4f, 0.035f));
    if (name == "kill_marker") {
        std::vector<Shape> shapes = diagonalTicks(0.12f, 0.47f, 0.055f);
        shapes.push_back(ring(0.5f, 0.5f, 0.27f, 0.33f));
        return rasterise(kIconSize, shapes);
    }
    if (name == "parachute")
        // An open canopy over its lines and the jumper below.
        return rasterise(kIconSize, {[](float x, float y) {
                                         // The upper half of a disc of radius 0.44, with notches
                                         // along its lowest 0.06. The fmod splits x into cells
                                         // 0.22 wide and cuts where a point is over 0.08 from the
                                         // cell's middle, which leaves gaps 0.06 wide round x
                                         // 0.16, 0.38, 0.6 and 0.82.
                                         const float dx = x - 0.5f, dy = y - 0.52f;
                                         return y >= 0.52f && dx * dx + dy * dy <= 0.44f * 0.44f &&
                                                !(y < 0.58f && std::fabs(std::fmod(x + 0.5f, 0.22f) - 0.11f) > 0.08f);
                                     },
                                     segment(0.08f, 0.54f, 0.5f, 0.2f, 0.018f), segment(0.92f, 0.54f, 0.5f, 0.2f, 0.018f),
                                     segment(0.34f, 0.54f, 0.5f, 0.2f, 0.018f), segment(0.66f, 0.54f, 0.5f, 0.2f, 0.018f),
                                     disc(0.5f, 0.2f, 0.055f), box(0.46f, 0.04f, 0.54f, 0.17f)});
    // The stock is a four-cornered shape made of two triangles that share the edge from (0.03,0.4)
    // to (0.3,0.62), so the corners on that edge have to move together.
    if (name == "rifle")
        // A rifle side-on, muzzle to the right: stock, receiver, curved magazine, grip, barrel and sight.
        return rasterise(kIconSize, {triangle(0.03f, 0.4f, 0.03f, 0.6f, 0.3f, 0.62f), triangle(0.03f, 0.4f, 0.3f, 0.62f, 0.3f, 0.52f),
                                     box(0.28f, 0.5f, 0.6f, 0.64f), box(0.58f, 0.52f, 0.8f, 0.61f),
                                     box(0.58f, 0.56f, 0.97f, 0.59f), box(0.9f, 0.59f, 0.92f, 0.66f),
                                     segment(0.5f, 0.5f, 0.58f, 0.3f, 0.04f), segment(0.58f, 0.3f, 0.64f, 0.2f, 0.04f),
                                     segment(0.36f, 0.5f, 0.31f, 0.34f, 0.035f)});
    // At 256 texels the 0.004 wide hair is about one texel across; at 64 it would cover a quarter
    // of one and turn faint. The final 2 cuts the samples to 4 a texel, as the image has 16 times
    // an icon's texels. Posts stand left, right and below, with the top left to the hair.
    if (name == "scope_lens")
        // Black round the lens, a fine cross-hair with heavy posts toward the rim.
        return rasterise(kScopeSize, {outside(0.5f, 0.5f, 0.47f), box(0.498f, 0.03f, 0.502f, 0.97f),
                                      box(0.03f, 0.498f, 0.97f, 0.502f), box(0.492f, 0.03f, 0.508f, 0.36f),
                                      box(0.03f, 0.492f, 0.36f, 0.508f), box(0.64f, 0.492f, 0.97f, 0.508f)},
                         2);
    return {};
}

// The exact names are tried before the prefix, and an empty view means no icon. The icons are
// views of string literals, so the result stays valid after the call, whatever becomes of
// buttonName.
std::string_view iconForButton(std::string_view buttonName) {
    struct Entry {
        std::string_view input, icon;
    };
    static constexpr Entry table[] = {{"Fire", "fire"},     {"Reload", "reload"},      {"Throw Grenade", "grenade"},
                                      {"Grenade", "grenade"}, {"Jump", "jump"},        {"Crouch", "crouch"},
                                      {"Zoom", "zoom"},       {"Aim", "zoom"},         {"Pause", "pause"},
                                      {"Select Next Weapon", "swap"}, {"Select Previous Weapon", "swap"},
                                      {"Select Next Grenade", "grenade"}};
    for (const Entry& e : table)
        if (e.input == buttonName) return e.icon;
    // Takes in a whole family, such as "Select Weapon 2". The next and previous names do not begin
    // this way, so they need their own rows in the table.
    if (buttonName.starts_with("Select Weapon")) return "swap";
    return {};
}

}  // namespace pd::render
