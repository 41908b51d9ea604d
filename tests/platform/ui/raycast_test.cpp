/*
 * Builds small canvas scenes and asks the UI system what lies under a screen point. The Raycast
 * tests compare the name of the topmost graphic, which depends on canvas order, scene order and
 * whether the graphic can be hit at present. The PointerRouting tests go one step further: the
 * graphic that is hit passes the pointer to a button on itself or above it, and the button's
 * listeners write to a shared log. Order in that log is part of what is checked.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_test_support.h"

namespace pd::test {
namespace {

class Raycast : public UiTest {
protected:
    Image* image(const std::string& name, Component& parent, Rect r) {
        return makeElement(name, parent, r)->gameObject().addComponent<Image>();
    }
    // A miss is a null graphic, so it gets a name of its own and a failed comparison prints two
    // readable strings.
    std::string hitName(Vector2 p) const {
        const Graphic* g = ui.raycast(p);
        return g ? g->gameObject().name() : "(nothing)";
    }
};

TEST_F(Raycast, HigherSortingOrderWinsThenLaterSceneOrder) {
    Canvas* high = makeCanvas("High", 5);
    Canvas* low = makeCanvas("Low", 0);
    Canvas* lowLater = makeCanvas("LowLater", 0);
    image("OnHigh", *high, {0, 0, 100, 100});
    image("OnLow", *low, {0, 0, 300, 300});
    image("OnLowLater", *lowLater, {0, 0, 200, 200});

    EXPECT_EQ(hitName({50, 50}), "OnHigh");
    // (150, 150) is past High's 100-unit square but inside both squares of order 0, so scene order
    // decides. (250, 250) is inside the 300-unit square alone.
    EXPECT_EQ(hitName({150, 150}), "OnLowLater");
    EXPECT_EQ(hitName({250, 250}), "OnLow");
    EXPECT_EQ(hitName({400, 400}), "(nothing)");

    // No frame runs between this write and the next raycast, so the new order has to count at
    // once.
    high->sortingOrder = -1;
    EXPECT_EQ(hitName({50, 50}), "OnLowLater");
}

TEST_F(Raycast, LaterInDepthFirstOrderIsOnTop) {
    Canvas* canvas = makeCanvas("Canvas");
    Image* first = image("First", *canvas, {0, 0, 400, 400});
    image("FirstChild", *first, {0, 0, 200, 200});
    // Covers 100 to 300 on both axes, so (150, 150) lies in all three images and (350, 350) only
    // in First.
    image("Second", *canvas, {100, 100, 200, 200});

    EXPECT_EQ(hitName({50, 50}), "FirstChild");    // a child draws over its parent
    EXPECT_EQ(hitName({150, 150}), "Second");      // a later sibling over an earlier one's children
    EXPECT_EQ(hitName({350, 350}), "First");
}

TEST_F(Raycast, OnlyLiveRaycastTargetsAreHit) {
    struct Case {
        const char* what;
        std::function<void(Image& top, Canvas& topCanvas)> change;
    };
    const Case cases[] = {
        {"inactive object", [](Image& top, Canvas&) { top.gameObject().setActive(false); }},
        {"inactive parent", [](Image& top, Canvas&) { top.transform().parent()->gameObject().setActive(false); }},
        {"disabled image", [](Image& top, Canvas&) { top.setEnabled(false); }},
        {"not a raycast target", [](Image& top, Canvas&) { top.raycastTarget = false; }},
        {"disabled canvas", [](Image&, Canvas& c) { c.setEnabled(false); }},
        {"no RectTransform", [](Image& top, Canvas&) { destroy(top.getComponent<RectTransform>()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w;
        Canvas* bottom = makeCanvas("Bottom", 0);
        image("Below", *bottom, {0, 0, 100, 100});
        Canvas* top = makeCanvas("Top", 1);
        // Has no graphic of its own. It gives Above a parent that can be deactivated without
        // touching the canvas.
        RectTransform* holder = makeElement("Holder", *top, {0, 0, 100, 100});
        Image* above = image("Above", *holder, {0, 0, 100, 100});
        // Without this check first, a scene in which Above was never hit would pass as well.
        EXPECT_EQ(hitName({50, 50}), "Above");
        c.change(*above, *top);
        w.frame(0.0);  // destroys take effect at the end of the frame
        EXPECT_EQ(hitName({50, 50}), "Below");
    }
}

TEST_F(Raycast, LabelsLetThePointerThroughUnlessMadeTargets) {
    Canvas* canvas = makeCanvas("Canvas");
    image("Panel", *canvas, {0, 0, 100, 100});
    // Same rect as Panel and later in the scene, so only the default of raycastTarget on Text
    // keeps it from being hit.
    auto* label = makeElement("Label", *canvas, {0, 0, 100, 100})->gameObject().addComponent<Text>();
    EXPECT_EQ(hitName({50, 50}), "Panel");
    label->raycastTarget = true;
    EXPECT_EQ(hitName({50, 50}), "Label");
}

TEST_F(Raycast, NestedDisabledCanvasHidesItsSubtree) {
    Canvas* canvas = makeCanvas("Canvas");
    image("Back", *canvas, {0, 0, 100, 100});
    RectTransform* popup = makeElement("Popup", *canvas, {0, 0, 100, 100});
    // The image below stays enabled throughout; switching off this canvas alone must take it out
    // of the raycast.
    auto* popupCanvas = popup->gameObject().addComponent<Canvas>();
    popupCanvas->sortingOrder = -50;  // nested: drawn as part of the outer canvas
    image("PopupImage", *popup, {0, 0, 100, 100});
    EXPECT_EQ(hitName({50, 50}), "PopupImage");
    popupCanvas->setEnabled(false);
    EXPECT_EQ(hitName({50, 50}), "Back");
}

class PointerRouting : public UiTest {
protected:
    void SetUp() override {
        canvas = makeCanvas("Canvas");
        // On screen the button spans x 100 to 300 and y 100 to 180; the label inside it spans x
        // 110 to 160 and y 110 to 130.
        RectTransform* rt = makeElement("Play", *canvas, {100, 100, 200, 80});
        rt->gameObject().addComponent<Image>();
        button = rt->gameObject().addComponent<Button>();
        button->onPress.addListener([this] { log.push_back("press"); });
        button->onRelease.addListener([this] { log.push_back("release"); });
        button->onClick.addListener([this] { log.push_back("click"); });
        // The label is a target itself; its events go to the button above it.
        auto* label = makeElement("Label", *rt, {10, 10, 50, 20})->gameObject().addComponent<Text>();
        label->raycastTarget = true;
    }
    void tap(Vector2 down, Vector2 up) {
        ui.pointerDown(down);
        ui.pointerUp(up);
    }

    Canvas* canvas = nullptr;
    Button* button = nullptr;
    std::vector<std::string> log;
};

TEST_F(PointerRouting, DownAndUpOnTheButtonOrItsChildrenClick) {
    const Vector2 onImage{250, 150}, onLabel{120, 120};
    tap(onImage, onImage);
    // Press and release hit different graphics here. It is still a click because both lead to the
    // same button.
    tap(onLabel, onImage);
    EXPECT_EQ(log, (std::vector<std::string>{"press", "release", "click", "press", "release", "click"}));
}

TEST_F(PointerRouting, PressOutsideThenReleaseOnTheButtonIsNothing) {
    tap({20, 20}, {150, 150});
    EXPECT_TRUE(log.empty());
}

TEST_F(PointerRouting, ReleaseOffTheButtonReleasesWithoutAClick) {
    tap({150, 150}, {20, 20});
    EXPECT_EQ(log, (std::vector<std::string>{"press", "release"}));
}

TEST_F(PointerRouting, BlockingGraphicOverTheButtonEatsTheClick) {
    makeElement("Overlay", *canvas, {0, 0, 1280, 720})->gameObject().addComponent<Image>();
    // The overlay is the topmost hit and has no button on or above it. The search ends there and
    // does not go on to the button underneath.
    EXPECT_EQ(ui.receiverAt({150, 150}), nullptr);
    tap({150, 150}, {150, 150});
    EXPECT_TRUE(log.empty());
}

TEST_F(PointerRouting, AGraphicThatIsNoTargetDoesNotBlock) {
    auto* overlay = makeElement("Overlay", *canvas, {0, 0, 1280, 720})->gameObject().addComponent<Image>();
    overlay->raycastTarget = false;
    tap({150, 150}, {150, 150});
    EXPECT_EQ(log, (std::vector<std::string>{"press", "release", "click"}));
}

TEST_F(PointerRouting, TheButtonOnAHigherCanvasTakesThePointer) {
    Canvas* dialog = makeCanvas("Dialog", 10);
    // Covers 100 to 150 on both axes, over a corner of Play. (120, 120) is in both buttons, while
    // (250, 150) misses Ok and reaches Play, since the dialog has no graphic there.
    RectTransform* ok = makeElement("Ok", *dialog, {100, 100, 50, 50});
    ok->gameObject().addComponent<Image>();
    auto* okButton = ok->gameObject().addComponent<Button>();
    int okClicks = 0;
    okButton->onClick.addListener([&] { ++okClicks; });
    tap({120, 120}, {120, 120});
    EXPECT_EQ(okClicks, 1);
    EXPECT_TRUE(log.empty());
    tap({250, 150}, {250, 150});
    EXPECT_EQ(log.size(), 3u);
}

}  // namespace
}  // namespace pd::test
