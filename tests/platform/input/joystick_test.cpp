/*
 * Sends pointer events to the UI system and checks how a Joystick turns them into two values, a
 * handle position and the joystickUp flag. A press or move divides the pointer's offset from the
 * stick's centre by the range and clamps each axis on its own; the end of a drag puts everything
 * back to rest. The fixture builds one stick for each test. Only the last test needs an
 * InputState, because it follows the values on to the named axes.
 */
#include "platform/input/joystick.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/core/reflect.h"
#include "platform/input/input.h"
#include "platform/ui/image.h"
#include "platform/ui/screen.h"
#include "platform/ui/ui_test_support.h"

namespace pd::test {
namespace {

::testing::AssertionResult near(Vector2 actual, Vector2 expected) {
    // The offsets pass through pixel scaling and a division, so the vectors are compared by
    // distance rather than exactly.
    if (Vector2::Distance(actual, expected) <= 1e-4f) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") vs (" << expected.x << ", "
                                         << expected.y << ")";
}

// A 200 x 200 stick (default range 100 units) with a centred 60 x 60 handle.
class JoystickTest : public UiTest {
protected:
    void SetUp() override {
        Canvas* canvas = makeCanvas("Canvas");
        RectTransform* background = makeElement("Stick", *canvas, {100, 100, 200, 200});
        background->gameObject().addComponent<Image>();
        stick = background->gameObject().addComponent<Joystick>();
        GameObject* h = GameObject::create("Handle", &background->transform());
        handle = h->addComponent<RectTransform>();
        handle->sizeDelta = {60, 60};
        h->addComponent<Image>();
        stick->handle = handle;
    }
    // Worked out on each call, in pixels, because one test changes the screen size between cases.
    Vector2 centre() const { return stick->getComponent<RectTransform>()->screenRect().center(); }
    Vector2 values() const { return {stick->horizontal(), stick->vertical()}; }
    // The comparisons with zero are exact, so ending a drag has to restore true zeros and not
    // values close to them.
    void expectAtRest() const {
        EXPECT_EQ(values(), Vector2::zero());
        EXPECT_EQ(handle->anchoredPosition, Vector2::zero());
        EXPECT_TRUE(stick->joystickUp);
        EXPECT_FALSE(stick->dragging());
    }

    Joystick* stick = nullptr;
    RectTransform* handle = nullptr;
};

TEST_F(JoystickTest, ValuesAreTheOffsetOverTheRangeClampedPerAxis) {
    struct Case {
        const char* what;
        // 0 selects the default range. The range is in canvas units, not pixels, so the same
        // offset in pixels counts for half as much on the 2560 screen.
        float range;
        int screenWidth;  // 2560 makes a canvas unit two pixels
        Vector2 offset;   // pixels from the centre
        Vector2 expected, handleAt;
    };
    // In the case with a set range and a scaled screen, {40, -100} pixels are {20, -50} canvas
    // units. Divided by 40 that is 0.5 and -1.25, and the second is clamped to -1. The handle
    // stops at the range too, at {20, -40}.
    const Case cases[] = {
        {"centre", 0, 1280, {0, 0}, {0, 0}, {0, 0}},
        {"half right", 0, 1280, {50, 0}, {0.5f, 0}, {50, 0}},
        {"a quarter down", 0, 1280, {0, -25}, {0, -0.25f}, {0, -25}},
        {"at the range", 0, 1280, {100, 0}, {1, 0}, {100, 0}},
        {"past the range", 0, 1280, {250, 0}, {1, 0}, {100, 0}},
        {"past it on one axis only", 0, 1280, {-300, 40}, {-1, 0.4f}, {-100, 40}},
        {"diagonal", 0, 1280, {60, 60}, {0.6f, 0.6f}, {60, 60}},
        {"full diagonal, no length clamp", 0, 1280, {200, 200}, {1, 1}, {100, 100}},
        {"set range", 40, 1280, {20, -50}, {0.5f, -1}, {20, -40}},
        {"set range, scaled screen", 40, 2560, {40, -100}, {0.5f, -1}, {20, -40}},
        {"default range, scaled screen", 0, 2560, {100, 0}, {0.5f, 0}, {50, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The height follows at 16:9, 720 or 1440, so both axes scale alike.
        Screen::setSize(c.screenWidth, c.screenWidth * 9 / 16);
        stick->range = c.range;
        ui.pointerDown(centre());
        ui.pointerMove(centre() + c.offset);
        EXPECT_TRUE(near(values(), c.expected));
        EXPECT_TRUE(near(handle->anchoredPosition, c.handleAt));
        // Ends the drag so that the next case starts with a fresh press.
        ui.pointerUp(centre());
    }
}

TEST_F(JoystickTest, JoystickUpIsClearedWhileDraggedAndSetOnRelease) {
    EXPECT_TRUE(stick->joystickUp);
    ui.pointerDown(centre() + Vector2(30, 0));
    EXPECT_FALSE(stick->joystickUp);
    EXPECT_TRUE(near(values(), {0.3f, 0}));  // the press itself sets the values
    stick->joystickUp = true;                 // a script's write does not outlast the next move
    ui.pointerMove(centre() + Vector2(0, 70));
    EXPECT_FALSE(stick->joystickUp);
    EXPECT_TRUE(near(handle->anchoredPosition, {0, 70}));
    // The release lands far from the stick and still ends its drag, because the press belongs to
    // the stick until it ends.
    ui.pointerUp({1000, 600});
    expectAtRest();
    EXPECT_EQ(ui.pressed(), nullptr);
}

TEST_F(JoystickTest, EveryWayADragEndsReturnsItToRest) {
    struct Case {
        const char* what;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"up outside", [this] { ui.pointerUp({1200, 700}); }},
        {"a new press elsewhere (lost up)", [this] { ui.pointerDown({1200, 700}); }},
        {"switched off", [this] { stick->setEnabled(false); }},
        {"object deactivated", [this] { stick->gameObject().setActive(false); }},
    };
    // The cases share one stick, so each pass has to leave it enabled, active and without a drag.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui.pointerDown(centre());
        ui.pointerMove(centre() + Vector2(50, 50));
        ASSERT_TRUE(stick->dragging());
        c.end();
        expectAtRest();
        EXPECT_EQ(ui.pressed(), nullptr);
        // Undoes the last two cases; for the others both calls leave the state as it was.
        stick->gameObject().setActive(true);
        stick->setEnabled(true);
        ui.pointerMove(centre() + Vector2(50, 50));  // the drag does not come back with the stick
        expectAtRest();
        // Some cases never lifted the pointer, so this closes the press before the next pass.
        ui.pointerUp(centre());
    }
}

TEST_F(JoystickTest, APressOffTheStickDoesNotDragIt) {
    ui.pointerDown({900, 500});
    // The pointer now moves over the stick, but a drag starts only from a press on it.
    ui.pointerMove(centre() + Vector2(40, 0));
    expectAtRest();
}

TEST_F(JoystickTest, FieldsAreDescribedAndNamedAxesAreFed) {
    InputState input;
    const TypeInfo* info = TypeRegistry::byName("Joystick");
    ASSERT_NE(info, nullptr);
    ReadContext ctx;
    // Sets the fields by name through the type description. The handle becomes null, so the press
    // below must give values without a handle to move.
    ASSERT_TRUE(readFields(*info, info->ownerOf(*stick),
                           Json{{"range", 50}, {"handle", nullptr}, {"axisX", "Aim X"}, {"axisY", "Aim Y"}}, ctx))
        << ctx.expected;
    EXPECT_EQ(stick->handle.get(), nullptr);
    ui.pointerDown(centre() + Vector2(25, -50));
    // A dt of 0 is enough because raw values skip the smoothing. The offset {25, -50} over a range
    // of 50 gives 0.5 and -1.
    input.beginFrame(0.0f);
    EXPECT_FLOAT_EQ(Input::getAxisRaw("Aim X"), 0.5f);
    EXPECT_FLOAT_EQ(Input::getAxisRaw("Aim Y"), -1.0f);
}

}  // namespace
}  // namespace pd::test
