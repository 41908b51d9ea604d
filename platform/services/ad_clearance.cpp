/*
 * Moves the child rects of its object as one group to keep them off the banners. Each late update
 * works out where the content would stand unshifted, cuts the screen down to a free part, and
 * derives the offset that brings the content into it. applied_ records the offset the children
 * carry now; both the measuring and the moving count on it, so only apply may change it.
 */
#include "platform/services/ad_clearance.h"

#include <optional>

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/services/ads_service.h"
#include "platform/services/banner_service.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"

namespace pd {
namespace {

// The comparisons are strict, so rectangles that merely touch do not overlap. A part cut off along
// an ad's edge therefore does not meet that ad again.
bool overlaps(const Rect& a, const Rect& b) {
    return a.xMin() < b.xMax() && b.xMin() < a.xMax() && a.yMin() < b.yMax() && b.yMin() < a.yMax();
}

// An ad reaching past the screen edge would give a negative side: edges 0 and -16 become a width
// of 0, which leaves no room there.
Rect fromEdges(float x0, float y0, float x1, float y1) { return {x0, y0, Mathf::Max(0.0f, x1 - x0), Mathf::Max(0.0f, y1 - y0)}; }

// How well content of `size` sits in `area`: below 1 it does not fit.
float room(const Rect& area, Vector2 size) {
    // Content of 400 by 500 in an area of 800 by 600 gives min(2, 1.2) = 1.2. The floor of 1 keeps
    // empty content from dividing by zero.
    return Mathf::Min(area.width / Mathf::Max(size.x, 1.0f), area.height / Mathf::Max(size.y, 1.0f));
}

// Where the content goes along one axis: left alone when it is inside the
// free span already, into its middle otherwise.
float axisShift(float lo, float hi, float freeLo, float freeHi) {
    if (lo >= freeLo && hi <= freeHi) return 0.0f;
    // Content at 100 to 300 with a free span of 250 to 800 moves by 525 - 200 = 325. Content
    // larger than the span is centred too and sticks out equally at both ends.
    return (freeLo + freeHi) * 0.5f - (lo + hi) * 0.5f;
}

}  // namespace

void AdClearance::describe(TypeBuilder<AdClearance>& t) {
    t.field("margin", &AdClearance::margin).field("follow", &AdClearance::follow);
}
PD_COMPONENT(AdClearance)

Rect AdClearance::freeArea(const Rect& screen, const Rect& content, const std::vector<Rect>& ads, float margin) {
    // The area shrinks ad by ad: each one is tested against what the ads before it left over, so
    // their order can change the result.
    Rect area = screen;
    const Vector2 size{content.width, content.height};
    for (const Rect& ad : ads) {
        const Rect kept = fromEdges(ad.xMin() - margin, ad.yMin() - margin, ad.xMax() + margin, ad.yMax() + margin);
        if (!overlaps(area, kept)) continue;
        // The four parts of the area around the ad; the one the content fits best wins.
        const Rect sides[] = {fromEdges(area.xMin(), area.yMin(), kept.xMin(), area.yMax()),
                              fromEdges(kept.xMax(), area.yMin(), area.xMax(), area.yMax()),
                              fromEdges(area.xMin(), area.yMin(), area.xMax(), kept.yMin()),
                              fromEdges(area.xMin(), kept.yMax(), area.xMax(), area.yMax())};
        // With a 1000 by 600 screen, content of 400 by 300, an ad over the bottom 50 and a margin
        // of 10, the left, right and lower parts have no room. The upper one, 540 high, has
        // min(2.5, 1.8) = 1.8 and wins. On equal room the larger surface decides, then the earlier
        // entry.
        const Rect* best = &sides[0];
        for (const Rect& r : sides)
            if (room(r, size) > room(*best, size) ||
                (room(r, size) == room(*best, size) && r.width * r.height > best->width * best->height))
                best = &r;
        area = *best;
    }
    return area;
}

Vector2 AdClearance::wanted() const {
    std::vector<Rect> ads;
    if (const BannerService* banners = BannerService::currentIfUsed())
        if (std::optional<Rect> r = banners->viewRect()) ads.push_back(*r);
    if (const AdService* service = AdService::currentIfUsed())
        if (std::optional<Rect> r = service->bannerRect()) ads.push_back(*r);
    // No ads means a zero offset, which sends the content back to its place in the scene.
    if (ads.empty()) return {};

    // The content where the scene put it, in screen pixels.
    const Canvas* canvas = gameObject().getComponentInParent<Canvas>();
    // The result is divided by this scale at the end, hence the lower limit.
    const float scale = canvas ? Mathf::Max(canvas->rootCanvas().scaleFactor(), 1e-3f) : 1.0f;
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (Transform* child : transform().children()) {
        if (!child->gameObject().activeSelf()) continue;
        const auto* rt = child->gameObject().getComponent<RectTransform>();
        if (!rt) continue;
        const Rect r = rt->screenRect();
        // Takes the current offset back out, or the content's own slide would change its target.
        // With 50 units applied at scale 2, an edge seen at 300 pixels counts as 200.
        const float ax = r.xMin() - applied_.x * scale, ay = r.yMin() - applied_.y * scale;
        const float bx = r.xMax() - applied_.x * scale, by = r.yMax() - applied_.y * scale;
        x0 = any ? Mathf::Min(x0, ax) : ax;
        y0 = any ? Mathf::Min(y0, ay) : ay;
        x1 = any ? Mathf::Max(x1, bx) : bx;
        y1 = any ? Mathf::Max(y1, by) : by;
        any = true;
    }
    if (!any) return {};
    const Rect content = fromEdges(x0, y0, x1, y1);
    const Rect screen{0.0f, 0.0f, static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
    const Rect area = freeArea(screen, content, ads, margin * scale);
    return Vector2(axisShift(content.xMin(), content.xMax(), area.xMin(), area.xMax()),
                   axisShift(content.yMin(), content.yMax(), area.yMin(), area.yMax())) *
           (1.0f / scale);
}

void AdClearance::apply(Vector2 shift) {
    // Only the difference is added, so the children keep any other movement. Inactive children
    // move as well, though wanted ignores them when measuring, and so are in line when switched
    // on.
    const Vector2 step = shift - applied_;
    if (step == Vector2{}) return;
    for (Transform* child : transform().children())
        if (auto* rt = child->gameObject().getComponent<RectTransform>()) rt->anchoredPosition += step;
    applied_ = shift;
}

void AdClearance::onEnable() { apply(wanted()); }

// The scene's layout comes back whole, so the next opening starts from it.
void AdClearance::onDisable() { apply({}); }

void AdClearance::lateUpdate() {
    const Vector2 target = wanted();
    // With follow at 12, a frame of 1/60 s covers a fifth of the remaining way. The cap at 1 keeps
    // a long frame from overshooting.
    const Vector2 next = Vector2::Lerp(applied_, target, Mathf::Min(1.0f, Time::unscaledDeltaTime() * follow));
    // The last fraction of a unit in one go, so the slide ends.
    apply((next - target).magnitude() < 0.5f ? target : next);
}

}  // namespace pd
