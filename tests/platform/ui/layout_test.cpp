/*
 * Checks the pixel rects computed for UI elements and the scale factor a canvas derives from the
 * screen size. An element's rect comes from its parent's rect together with its own anchors,
 * pivot, offset and size, and the canvas scale turns units into pixels. Rects run right and up
 * from the bottom-left corner. Unless a test sets another size the screen is 1280 x 720, the same
 * as the canvas reference, so there one unit is one pixel.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"
#include "platform/ui/ui_test_support.h"

namespace pd::test {
namespace {

using Layout = UiTest;

// Size is the anchored span plus sizeDelta. The pivot point sits on the matching point between the
// anchors, moved by anchoredPosition, and the low corner is that point less pivot * size.
TEST_F(Layout, AnchorsPivotAndOffsetsOnTheCanvas) {
    struct Case {
        const char* what;
        Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        Rect expected;
    };
    // Centred: the anchor is at (640, 360) and the size 100 x 50, so the corner is (640 - 50, 360
    // - 25) = (590, 335). With insets: 1280 - 20 = 1260 wide around the same middle, so x starts
    // at 10.
    const Case cases[] = {
        {"defaults: centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {590, 335, 100, 50}},
        {"pinned bottom-left", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {10, 20, 100, 50}},
        {"pinned top-right", {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50}, {1170, 650, 100, 50}},
        {"pivot picks the point that sits on the anchor", {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 0}, {0, 0}, {100, 50},
         {540, 360, 100, 50}},
        {"stretched over the parent", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1280, 720}},
        {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -40}, {10, 20, 1260, 680}},
        {"stretched inset moved off centre", {0, 0}, {1, 1}, {0, 0}, {5, 5}, {-20, -40}, {5, 5, 1260, 680}},
        {"top bar: stretched across, fixed height", {0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 60}, {0, 660, 1280, 60}},
        {"anchored region without stretch offsets", {0.25f, 0.5f}, {0.75f, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0},
         {320, 360, 640, 360}},
    };
    Canvas* canvas = makeCanvas("Canvas");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Elements of earlier cases stay on the canvas; siblings must have no effect on each
        // other's rects.
        GameObject* g = GameObject::create("Element", &canvas->transform());
        auto* rt = g->addComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.anchoredPosition;
        rt->sizeDelta = c.sizeDelta;
        EXPECT_TRUE(sameRect(rt->screenRect(), c.expected));
    }
}

TEST_F(Layout, NestedElementsLayOutInTheirParentsRect) {
    Canvas* canvas = makeCanvas("Canvas");
    RectTransform* panel = makeElement("Panel", *canvas, {100, 100, 400, 200});
    // The right half of the panel, stretched.
    GameObject* half = GameObject::create("Half", &panel->transform());
    auto* halfRt = half->addComponent<RectTransform>();
    halfRt->anchorMin = {0.5f, 0};
    halfRt->anchorMax = {1, 1};
    // A zero sizeDelta leaves exactly the anchored span: x from 100 + 0.5 * 400 = 300 to 500.
    halfRt->sizeDelta = {0, 0};
    // An object without a RectTransform in between hands its parent's rect on.
    GameObject* group = GameObject::create("Group", &half->transform());
    GameObject* dot = GameObject::create("Dot", &group->transform());
    auto* dotRt = dot->addComponent<RectTransform>();
    // Anchors and pivot keep their centred defaults: the middle of the half is (400, 200), and 10
    // less each way gives (390, 190).
    dotRt->sizeDelta = {20, 20};

    EXPECT_TRUE(sameRect(panel->screenRect(), {100, 100, 400, 200}));
    EXPECT_TRUE(sameRect(halfRt->screenRect(), {300, 100, 200, 200}));
    EXPECT_TRUE(sameRect(dotRt->screenRect(), {390, 190, 20, 20}));
}

TEST_F(Layout, TheRootCanvasCoversTheScreenWhateverItsOwnFields) {
    Canvas* canvas = makeCanvas("Canvas");
    auto* rt = canvas->getComponent<RectTransform>();
    rt->sizeDelta = {10, 10};
    rt->anchoredPosition = {300, 300};
    // Resized after the fields are set and read without a frame in between, so the rect has to
    // follow the screen's current size.
    Screen::setSize(800, 600);
    EXPECT_TRUE(sameRect(rt->screenRect(), {0, 0, 800, 600}));
}

// The factor is 2 to the power of a blend of log2(width / 1280) and log2(height / 720), with match
// as the weight of the height.
TEST_F(Layout, ScaleFactorBlendsWidthAndHeightRatiosInLogSpace) {
    struct Case {
        int width, height;
        float match, expected;
    };
    // 640 x 1440 has the ratios 0.5 and 2, whose logs -1 and 1 cancel to a factor of 1, where a
    // plain average would give 1.25. 2560 x 720 at 0.5 gives the square root of 2, not 1.5.
    const Case cases[] = {
        {1280, 720, 0.0f, 1.0f},  {2560, 1440, 0.0f, 2.0f},          {2560, 720, 0.0f, 2.0f},
        {2560, 720, 1.0f, 1.0f},  {2560, 720, 0.5f, std::sqrt(2.0f)}, {640, 1440, 0.5f, 1.0f},
        {640, 360, 0.25f, 0.5f},  {2560, 720, 7.0f, 1.0f},  // out of range: the nearest end
    };
    Canvas* canvas = makeCanvas("Canvas");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " match " << c.match);
        Screen::setSize(c.width, c.height);
        canvas->matchWidthOrHeight = c.match;
        EXPECT_NEAR(canvas->scaleFactor(), c.expected, 1e-5f);
    }
    // A reference width of 0 allows no ratio, so the factor falls back to exactly 1.
    canvas->referenceResolution = {0, 720};
    EXPECT_EQ(canvas->scaleFactor(), 1.0f);
}

TEST_F(Layout, CanvasUnitsAreScaledToPixels) {
    Screen::setSize(2560, 1440);
    Canvas* canvas = makeCanvas("Canvas");
    RectTransform* panel = makeElement("Panel", *canvas, {10, 20, 100, 50});
    RectTransform* inner = makeElement("Inner", *panel, {5, 5, 10, 10});
    EXPECT_TRUE(sameRect(panel->screenRect(), {20, 40, 200, 100}));
    // The scale of 2 applies once, however deep the nesting: x is 20 + 5 * 2 = 30, and the width
    // is 20, not 40.
    EXPECT_TRUE(sameRect(inner->screenRect(), {30, 50, 20, 20}));
}

TEST_F(Layout, ResizingKeepsACornerPinnedElementAtItsCorner) {
    Canvas* canvas = makeCanvas("Canvas");
    GameObject* g = GameObject::create("PauseButton", &canvas->transform());
    auto* rt = g->addComponent<RectTransform>();
    // With anchors and pivot all at the top right, the offset is the gap between the element's
    // corner and the screen's.
    rt->anchorMin = rt->anchorMax = rt->pivot = {1, 1};
    rt->anchoredPosition = {-10, -10};
    rt->sizeDelta = {100, 50};

    struct Case {
        int width, height;
        float match;
    };
    const Case sizes[] = {{1280, 720, 0}, {1920, 1080, 0}, {1920, 720, 1}, {1000, 1000, 0.5f}, {3000, 600, 0}};
    for (const Case& c : sizes) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        Screen::setSize(c.width, c.height);
        canvas->matchWidthOrHeight = c.match;
        const float s = canvas->scaleFactor();
        const Rect r = rt->screenRect();
        // At 1920 x 1080 with match 0 the scale is 1.5: the right edge is 1920 - 15 = 1905 and the
        // width 150.
        EXPECT_NEAR(r.xMax(), static_cast<float>(c.width) - 10 * s, 1e-3f);
        EXPECT_NEAR(r.yMax(), static_cast<float>(c.height) - 10 * s, 1e-3f);
        EXPECT_NEAR(r.width, 100 * s, 1e-3f);
        EXPECT_NEAR(r.height, 50 * s, 1e-3f);
    }
}

// Leaving out the high edges means a point on the border shared by two neighbouring rects belongs
// to just one of them.
TEST(Rect, ContainsIncludesTheLowEdgesOnly) {
    const Rect r{10, 20, 30, 40};
    EXPECT_TRUE(r.contains({10, 20}));
    EXPECT_TRUE(r.contains({39.9f, 59.9f}));
    EXPECT_FALSE(r.contains({40, 30}));
    EXPECT_FALSE(r.contains({20, 60}));
    EXPECT_FALSE(r.contains({9.9f, 30}));
    // A rect with a negative size covers the same area as its normalised self.
    EXPECT_TRUE((Rect{40, 60, -30, -40}).contains({10, 20}));
}

}  // namespace
}  // namespace pd::test
