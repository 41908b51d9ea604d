/*
 * Checks how the focus travels between controls by direction, in reading order and from named
 * inputs, and what hides it or confines it. The fixture lays out six buttons in two rows of three,
 * logs their clicks by name and attaches an input state to the world. Tests either call the UI
 * system directly or press an input, run a frame and let the UI read it; the frame has to come
 * first so that the press is seen. While no focus is shown, the first input only shows it. The
 * last tests cover hover, hiding other screens and a timed bar.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/input/cursor.h"
#include "platform/input/input.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/show_hide.h"
#include "platform/ui/slider.h"
#include "platform/ui/timed_fill.h"
#include "ui_test_support.h"

namespace pd {
namespace {

// A keypad of buttons laid out on a grid, as menus are, plus a slider.
class Navigation : public test::UiTest {
protected:
    Navigation() {
        canvas = makeCanvas("Canvas");
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col) {
                const std::string name = "B" + std::to_string(row) + std::to_string(col);
                // Columns start at x 100, 300 and 500. y grows upwards, so row 0 at 500 is the top
                // row and row 1 at 350 lies below it.
                buttons[row][col] = button(name, *canvas, {100.0f + col * 200.0f, 500.0f - row * 150.0f, 160, 80});
            }
        input.attach(world);
    }

    Button* button(const std::string& name, Component& parent, Rect r) {
        RectTransform* rt = makeElement(name, parent, r);
        rt->gameObject().addComponent<Image>();
        auto* b = rt->gameObject().addComponent<Button>();
        // The name is captured by value, as the parameter is only a reference that may not outlive
        // this call.
        b->onClick.addListener([this, name] { clicked.push_back(name); });
        return b;
    }

    std::string focusedName() const {
        const Component* f = ui.focused();
        return f ? f->gameObject().name() : "<none>";
    }

    // One frame with `name` pressed (down this frame), as a device would.
    void tap(const std::string& name) {
        // The press has to come before the frame that takes it in. The release gets a frame of its
        // own, so that the next tap of the same name counts as a new press.
        input.pressButton(name);
        world.frame(1.0 / 60.0);
        ui.readNavigationInput(1.0f / 60.0f);
        input.releaseButton(name);
        world.frame(1.0 / 60.0);
    }

    Canvas* canvas = nullptr;
    Button* buttons[2][3] = {};
    std::vector<std::string> clicked;
    InputState input;
};

TEST_F(Navigation, TheFirstInputOnlyShowsTheFocusThenArrowsMoveToTheNearestControlThatWay) {
    EXPECT_FALSE(ui.focusVisible());
    ui.navigate(UiSystem::Direction::Right);
    EXPECT_TRUE(ui.focusVisible());
    EXPECT_EQ(focusedName(), "B00");  // reading order starts at the top left

    // Each step starts from where the last one landed: Down from B02 reaches B12, the button
    // straight below it.
    const struct {
        UiSystem::Direction dir;
        const char* lands;
    } steps[] = {
        {UiSystem::Direction::Right, "B01"}, {UiSystem::Direction::Right, "B02"},
        {UiSystem::Direction::Right, "B02"},  // nothing further: it stays
        {UiSystem::Direction::Down, "B12"},  {UiSystem::Direction::Left, "B11"},
        {UiSystem::Direction::Up, "B01"},    {UiSystem::Direction::Up, "B01"},
    };
    for (const auto& s : steps) {
        ui.navigate(s.dir);
        EXPECT_EQ(focusedName(), s.lands);
    }
}

TEST_F(Navigation, AScreensMainActionTakesTheFocusFirst) {
    // Without this flag the first input would show B00.
    buttons[1][2]->focusFirst = true;
    ui.navigate(UiSystem::Direction::Up);
    EXPECT_EQ(focusedName(), "B12");
    // The focused button disappears, so the next input has to choose a new place for the focus.
    buttons[1][2]->gameObject().setActive(false);
    ui.navigate(UiSystem::Direction::Up);
    EXPECT_EQ(focusedName(), "B00") << "without it, reading order again";
}

TEST_F(Navigation, TabGoesInReadingOrderAndWraps) {
    // Only shows the focus on B00, so the first step in the loop lands on B01.
    ui.focusNext();
    std::vector<std::string> seen;
    // Seven steps over six buttons, enough to wrap past B00 and carry on to B01.
    for (int i = 0; i < 7; ++i) {
        ui.focusNext();
        seen.push_back(focusedName());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"B01", "B02", "B10", "B11", "B12", "B00", "B01"}));
    ui.focusNext(true);
    EXPECT_EQ(focusedName(), "B00");
}

TEST_F(Navigation, SubmitClicksOnlyAShownFocusAndThePointerHidesIt) {
    ui.submit();  // shows the focus, clicks nothing
    EXPECT_TRUE(clicked.empty());
    ui.submit();
    EXPECT_EQ(clicked, std::vector<std::string>{"B00"});

    // An empty spot: moving the pointer is enough to hide the focus, whatever is under it.
    ui.pointerMove({5, 5});
    EXPECT_FALSE(ui.focusVisible());
    ui.submit();  // shown again, not clicked
    EXPECT_EQ(clicked.size(), 1u);

    buttons[0][0]->interactable = false;
    std::vector<Component*> reachable;
    ui.focusables(reachable);
    // Six buttons less the one that cannot be pressed.
    EXPECT_EQ(reachable.size(), 5u);
    ui.navigate(UiSystem::Direction::Left);
    EXPECT_NE(focusedName(), "B00") << "a control that cannot be pressed cannot hold the focus";
}

TEST_F(Navigation, ADialogOnTopKeepsTheFocusInsideIt) {
    ui.setFocus(buttons[1][1]);
    // Covers the whole canvas and is made last, so it lies on top of the six buttons.
    RectTransform* dialog = makeElement("Dialog", *canvas, {0, 0, 1280, 720});
    dialog->gameObject().addComponent<Image>();  // the backdrop swallows the pointer
    Button* ok = button("Ok", *dialog, {560, 300, 160, 80});
    button("Cancel", *dialog, {760, 300, 160, 80});

    std::vector<Component*> reachable;
    ui.focusables(reachable);
    // Only Ok and Cancel are left; the buttons beneath cannot be reached.
    ASSERT_EQ(reachable.size(), 2u);
    ui.navigate(UiSystem::Direction::Up);  // the old focus is under the dialog: it moves in
    EXPECT_EQ(focusedName(), "Ok");
    ui.navigate(UiSystem::Direction::Right);
    EXPECT_EQ(focusedName(), "Cancel");

    dialog->gameObject().setActive(false);
    ui.navigate(UiSystem::Direction::Down);
    // Cancel went away with the dialog; B10 is one step down from B00, the first in reading order.
    EXPECT_EQ(focusedName(), "B10") << "back in reading order once the dialog is gone";
    EXPECT_FALSE(ok->gameObject().activeInHierarchy());
}

TEST_F(Navigation, AFocusedSliderTakesLeftAndRightAsSteps) {
    RectTransform* rt = makeElement("Volume", *canvas, {100, 100, 400, 30});
    rt->gameObject().addComponent<Image>();
    auto* slider = rt->gameObject().addComponent<Slider>();
    slider->setValue(0.5f);
    ui.setFocus(slider);
    // Along the slider's own axis the arrows change the value by 0.05 and the focus stays put.
    ui.navigate(UiSystem::Direction::Right);
    EXPECT_FLOAT_EQ(slider->value(), 0.55f);
    ui.navigate(UiSystem::Direction::Left);
    ui.navigate(UiSystem::Direction::Left);
    EXPECT_FLOAT_EQ(slider->value(), 0.45f);
    // Across the slider's axis the arrow moves the focus as usual. The slider's middle is x 300;
    // B11's is 380 and B10's is 180, so B11 is nearer.
    ui.navigate(UiSystem::Direction::Up);
    EXPECT_EQ(focusedName(), "B11") << "the nearest straight above it";
}

TEST_F(Navigation, NamedInputsDriveItAndCancelIsTheBackKeyOnlyWhileTheCursorIsFree) {
    tap("UI Down");  // shows
    tap("UI Down");
    EXPECT_EQ(focusedName(), "B10");
    tap("UI Next");
    EXPECT_EQ(focusedName(), "B11");
    tap("UI Previous");
    EXPECT_EQ(focusedName(), "B10");
    tap("UI Submit");
    EXPECT_EQ(clicked, std::vector<std::string>{"B10"});

    bool back = false;
    tap("UI Cancel");
    back = Input::backKeyDown();
    world.frame(1.0 / 60.0);
    // The back key may be reported in the frame tap ended with or in the one after, so both are
    // looked at.
    back = back || Input::backKeyDown();
    EXPECT_TRUE(back);

    Cursor::setLockState(CursorLockMode::Locked);
    tap("UI Cancel");
    EXPECT_FALSE(Input::backKeyDown());
    world.frame(1.0 / 60.0);
    EXPECT_FALSE(Input::backKeyDown()) << "while playing, B crouches and nothing else";
    // The lock state is global, so it is freed again for the tests that follow.
    Cursor::setLockState(CursorLockMode::None);
}

TEST_F(Navigation, AHeldStickStepsOnceThenRepeats) {
    ui.setFocus(buttons[0][0]);
    input.setAxis("UI Horizontal", 1.0f);
    world.frame(1.0 / 60.0);
    // 0.4 s to the first repeat, then one every 0.15 s: at 0.7 s three steps in all.
    for (int i = 0; i < 42; ++i) ui.readNavigationInput(1.0f / 60.0f);
    // B02 ends the row, so a step beyond the second leaves the focus there.
    EXPECT_EQ(focusedName(), "B02");
    // Back to the middle first: that ends the hold, so the opposite push counts as new and needs
    // no waiting time.
    input.setAxis("UI Horizontal", 0.0f);
    world.frame(1.0 / 60.0);
    ui.readNavigationInput(1.0f / 60.0f);
    input.setAxis("UI Horizontal", -1.0f);
    world.frame(1.0 / 60.0);
    ui.readNavigationInput(1.0f / 60.0f);
    EXPECT_EQ(focusedName(), "B01") << "a new push steps at once";
}

TEST_F(Navigation, HoverIsTheControlUnderAPointerThatHasBeenUsed) {
    EXPECT_EQ(ui.hovered(), nullptr);
    // Inside B00, which covers x 100 to 260 and y 500 to 580.
    ui.pointerMove({120, 520});
    EXPECT_EQ(ui.hovered(), buttons[0][0]);
    ui.pointerMove({5, 5});
    EXPECT_EQ(ui.hovered(), nullptr);
}

// Screens that open over others hide what should not show through them.
TEST_F(Navigation, ShowHideHidesItsListWhileShownAndRestoresItAfter) {
    GameObject* levels = GameObject::create("Levels");
    GameObject* stage = GameObject::create("Stage");
    // Already hidden before the shop opens, so that restoring the earlier state can be told from
    // simply switching everything on.
    stage->setActive(false);
    GameObject* shop = GameObject::create("Shop");
    shop->setActive(false);
    auto* sh = shop->addComponent<ShowHide>();
    sh->hideWhileShown = {levels, stage};

    // Called while the component's own object is inactive; showing must work from that state.
    sh->Show();
    EXPECT_TRUE(shop->activeSelf());
    EXPECT_FALSE(levels->activeSelf());
    sh->Hide();
    EXPECT_FALSE(shop->activeSelf());
    EXPECT_TRUE(levels->activeSelf());
    EXPECT_FALSE(stage->activeSelf()) << "each gets back the state it had";
    sh->Toggle();
    EXPECT_TRUE(shop->activeSelf());
}

TEST_F(Navigation, ATimedFillGrowsOverItsWaitEachTimeItAppears) {
    RectTransform* rt = makeElement("Bar", *canvas, {0, 0, 100, 10});
    auto* img = rt->gameObject().addComponent<Image>();
    img->type = ImageType::Filled;
    auto* fill = rt->gameObject().addComponent<TimedFill>();
    fill->seconds = 2.0f;
    // Called by hand once seconds is set, so that the wait starts now with the new length.
    fill->onEnable();
    for (int i = 0; i < 60; ++i) world.frame(1.0 / 60.0);
    // 60 frames are one second of the two. A frame adds about 0.008, so the tolerance allows for a
    // frame or two of difference.
    EXPECT_NEAR(img->fillAmount(), 0.5f, 0.02f);
    // 2.5 seconds in all, past the end of the wait, where the bar must stop at full.
    for (int i = 0; i < 90; ++i) world.frame(1.0 / 60.0);
    EXPECT_FLOAT_EQ(img->fillAmount(), 1.0f);
    rt->gameObject().setActive(false);
    rt->gameObject().setActive(true);
    // No frame has run since, so becoming active is what empties the bar.
    EXPECT_FLOAT_EQ(img->fillAmount(), 0.0f);
}

}  // namespace
}  // namespace pd
