#pragma once
// A world with a UI system at the default 1280x720 screen (one canvas unit is
// one pixel there) and builders for canvases and laid-out elements.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/core/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen.h"
#include "platform/ui/ui_system.h"

namespace pd::test {

class UiTest : public ::testing::Test {
protected:
    UiTest() { Screen::setSize(Screen::defaultWidth, Screen::defaultHeight); }
    ~UiTest() override { Screen::setSize(Screen::defaultWidth, Screen::defaultHeight); }

    static Canvas* makeCanvas(const std::string& name, int sortingOrder = 0) {
        GameObject* g = GameObject::create(name);
        g->addComponent<RectTransform>();
        auto* c = g->addComponent<Canvas>();
        c->sortingOrder = sortingOrder;
        return c;
    }

    // An element pinned to its parent's bottom-left corner; at scale 1 its
    // screen rect is exactly `r` relative to the parent's corner.
    static RectTransform* makeElement(const std::string& name, Component& parent, Rect r) {
        GameObject* g = GameObject::create(name, &parent.transform());
        auto* rt = g->addComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = Vector2::zero();
        rt->anchoredPosition = {r.x, r.y};
        rt->sizeDelta = {r.width, r.height};
        return rt;
    }

    World world;
    UiSystem ui;
};

inline ::testing::AssertionResult sameRect(const Rect& actual, const Rect& expected, float tolerance = 1e-3f) {
    if (std::fabs(actual.x - expected.x) <= tolerance && std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.width - expected.width) <= tolerance &&
        std::fabs(actual.height - expected.height) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.width << " x "
                                         << actual.height << ") vs (" << expected.x << ", " << expected.y << ", "
                                         << expected.width << " x " << expected.height << ")";
}

}  // namespace pd::test
