/*
 * Follows touch controls from end to end: pointer events enter through InputState, reach a
 * TouchStick or TouchButton through the UI, and come back as named axes and buttons read from
 * Input. The controls write as the events arrive, but the named values change only when the
 * world's next frame starts, so new values are checked after a call to frame. The stick and the
 * button lie apart on one canvas, and each test steers the single pointer between them and empty
 * space.
 */
#include "platform/input/touch_controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string_view>

#include "platform/core/reflect.h"
#include "platform/input/input.h"
#include "platform/ui/image.h"
#include "platform/ui/ui_test_support.h"

namespace pd::test {
namespace {

struct Seen {
    bool held, down, up;
    bool operator==(const Seen&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Seen& s) {
    return o << "{held " << s.held << ", down " << s.down << ", up " << s.up << "}";
}
Seen seen(std::string_view name) {
    return {Input::getButton(name), Input::getButtonDown(name), Input::getButtonUp(name)};
}

constexpr Seen kIdle{false, false, false};
constexpr Seen kWentDown{true, true, false};
constexpr Seen kHeld{true, false, false};
constexpr Seen kWentUp{false, false, true};

// Pointer events come in through the input state, as the device feeds them;
// the world's input hook starts each frame.
class TouchControls : public UiTest {
protected:
    void SetUp() override {
        input.attach(world);
        Canvas* canvas = makeCanvas("Canvas");
        RectTransform* s = makeElement("Stick", *canvas, {100, 100, 200, 200});
        s->gameObject().addComponent<Image>();
        stick = s->gameObject().addComponent<TouchStick>();
        RectTransform* b = makeElement("Fire", *canvas, {900, 100, 100, 100});
        b->gameObject().addComponent<Image>();
        button = b->gameObject().addComponent<TouchButton>();
        // The named button this control feeds; the tests read it back under the same name.
        button->buttonName = "Fire";
    }
    Vector2 stickCentre() const { return stick->getComponent<RectTransform>()->screenRect().center(); }
    // At 0.1 seconds a frame, a smoothed axis moves by 0.3 each time.
    void frame() { world.frame(0.1); }

    InputState input;
    TouchStick* stick = nullptr;
    TouchButton* button = nullptr;
    // The centre of the button, which covers 900 to 1000 by 100 to 200. The next point misses both
    // the button and the stick.
    const Vector2 onButton{950, 150};
    const Vector2 nowhere{640, 600};
};

TEST_F(TouchControls, StickFeedsTheNamedAxesFromTheNextFrame) {
    input.pointerDown(stickCentre());
    // Over a range of 100 the offset gives 0.5 and -1.5, and the second is clamped to -1.
    input.pointerMove(stickCentre() + Vector2(50, -150));
    EXPECT_EQ(Input::getAxisRaw("Joystick Move X"), 0.0f);
    frame();
    EXPECT_FLOAT_EQ(Input::getAxisRaw("Joystick Move X"), 0.5f);
    EXPECT_FLOAT_EQ(Input::getAxisRaw("Joystick Move Y"), -1.0f);
    EXPECT_NEAR(Input::getAxis("Joystick Move X"), 0.3f, 1e-5f);  // smoothed at 3 units per second
    EXPECT_NEAR(Input::getAxis("Joystick Move Y"), -0.3f, 1e-5f);
    // The release is far from the stick, yet it must bring both axes back to 0.
    input.pointerUp(nowhere);
    frame();
    EXPECT_EQ(Input::getAxisRaw("Joystick Move X"), 0.0f);
    EXPECT_EQ(Input::getAxisRaw("Joystick Move Y"), 0.0f);
}

TEST_F(TouchControls, ButtonPressesOnDownAndReleasesHoweverThePressEnds) {
    struct Case {
        const char* what;
        std::function<void()> end;
    };
    // In the last case no pointer event arrives at all, so the button has to let go by itself when
    // it is disabled.
    const Case cases[] = {
        {"up on the button", [this] { input.pointerUp(onButton); }},
        {"up outside it", [this] { input.pointerUp(nowhere); }},
        {"a new press elsewhere (lost up)", [this] { input.pointerDown(nowhere); }},
        {"switched off while held", [this] { button->setEnabled(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        input.pointerDown(onButton);
        frame();
        EXPECT_EQ(seen("Fire"), kWentDown);
        input.pointerMove(nowhere);  // sliding off does not let go
        frame();
        EXPECT_EQ(seen("Fire"), kHeld);
        // However the press ends, the next frame must show exactly one release.
        c.end();
        frame();
        EXPECT_EQ(seen("Fire"), kWentUp);
        EXPECT_FALSE(button->held());
        button->setEnabled(true);
        // The last two cases left the pointer down, so this closes the press for the next pass.
        // The button has already let go, and a second release must not show as another up.
        input.pointerUp(onButton);  // ends nothing that is still held
        frame();
        EXPECT_EQ(seen("Fire"), kIdle);
    }
}

TEST_F(TouchControls, FieldsAreDescribedForSceneFiles) {
    auto read = [](Component& c, const Json& fields) {
        const TypeInfo* info = TypeRegistry::byName(c.typeName());
        ReadContext ctx;
        // An unregistered type gives false here, which the ASSERT_TRUE at the call reports; the
        // lambda returns bool, so it cannot use ASSERT itself.
        return info && readFields(*info, info->ownerOf(c), fields, ctx);
    };
    ASSERT_TRUE(read(*stick, {{"range", 50}, {"handle", nullptr}, {"axisX", "Look X"}, {"axisY", "Look Y"}}));
    ASSERT_TRUE(read(*button, {{"buttonName", "Jump"}}));
    // An offset of -25 over the new range of 50 gives -0.5, so the range read from the fields is
    // in use.
    input.pointerDown(stickCentre() + Vector2(-25, 0));
    frame();
    EXPECT_FLOAT_EQ(Input::getAxisRaw("Look X"), -0.5f);
    // The new axis name replaces the default one: the stick must not feed both.
    EXPECT_EQ(Input::getAxisRaw("Joystick Move X"), 0.0f);
    input.pointerUp(stickCentre());
    input.pointerDown(onButton);
    frame();
    EXPECT_EQ(seen("Jump"), kWentDown);
    // The name set in SetUp was overwritten, so a press must no longer reach Fire.
    EXPECT_EQ(seen("Fire"), kIdle);
}

}  // namespace
}  // namespace pd::test
