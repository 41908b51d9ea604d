/*
 * Drives buttons, sliders and images by direct calls, by pointer events and by fields read by
 * name, then compares the values and the events they raise. The button and slider fixtures each
 * build a canvas with one control and hook listeners that append to a vector, so a single
 * comparison checks both the order and the number of notifications. Pointer tests follow the path
 * down, move, up at canvas positions inside or outside the control's rect. The last tests send
 * fields through the type registry and read them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/reflect.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/slider.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_test_support.h"

namespace pd::test {
namespace {

// Comparisons with NaN are false, so two plain range checks would let it through; the setters must
// turn it into 0, the low end.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Reads fields through the registered description, as scene files and the
// script driver's `set` do.
bool readByName(Component& c, const Json& fields) {
    const TypeInfo* info = TypeRegistry::byName(c.typeName());
    // An unregistered type gives false, which the callers' ASSERT_TRUE turns into a failed test.
    if (!info) return false;
    ReadContext ctx;
    return readFields(*info, info->ownerOf(c), fields, ctx);
}

// The type must be registered, since info is used without a check; both callers have already read
// by name successfully.
Json writeByName(Component& c) {
    const TypeInfo* info = TypeRegistry::byName(c.typeName());
    WriteContext w;
    return writeFields(*info, info->ownerOf(c), w);
}

// ---- Button ----

class ButtonEvents : public UiTest {
protected:
    void SetUp() override {
        Canvas* canvas = makeCanvas("Canvas");
        RectTransform* rt = makeElement("Button", *canvas, {0, 0, 100, 100});
        rt->gameObject().addComponent<Image>();
        button = rt->gameObject().addComponent<Button>();
        // The three listeners share one log, so the order between different events can be checked
        // too.
        button->onPress.addListener([this] { log.push_back("press"); });
        button->onRelease.addListener([this] { log.push_back("release"); });
        button->onClick.addListener([this] { log.push_back("click"); });
    }
    using Log = std::vector<std::string>;
    Button* button = nullptr;
    Log log;
    const Vector2 on{50, 50};
};

TEST_F(ButtonEvents, ClickRunsPressReleaseClickInOrder) {
    button->click();
    EXPECT_EQ(log, (Log{"press", "release", "click"}));
}

TEST_F(ButtonEvents, PointerPressesOnDownAndClicksOnUp) {
    ui.pointerDown(on);
    EXPECT_EQ(log, (Log{"press"}));
    EXPECT_TRUE(button->pressed());
    // Leaving the button and coming back before the release keeps the press, so the click still
    // comes.
    ui.pointerMove({500, 500});
    ui.pointerMove(on);
    ui.pointerUp(on);
    EXPECT_EQ(log, (Log{"press", "release", "click"}));
    EXPECT_FALSE(button->pressed());
}

TEST_F(ButtonEvents, NotInteractableIgnoresPointerAndClick) {
    button->interactable = false;
    ui.pointerDown(on);
    EXPECT_FALSE(button->pressed());
    ui.pointerUp(on);
    button->click();
    EXPECT_TRUE(log.empty());
}

TEST_F(ButtonEvents, TurningNotInteractableWhileHeldReleasesWithoutClick) {
    ui.pointerDown(on);
    // The press has already gone out, so its release must follow to keep the pair complete; only
    // the click is withheld.
    button->interactable = false;
    ui.pointerUp(on);
    EXPECT_EQ(log, (Log{"press", "release"}));
}

TEST_F(ButtonEvents, DisablingWhileHeldCancelsThePress) {
    ui.pointerDown(on);
    button->setEnabled(false);
    // Enabled again before the pointer goes up, so the missing release shows that the press was
    // forgotten and not just blocked by a disabled button.
    button->setEnabled(true);
    EXPECT_FALSE(button->pressed());
    ui.pointerUp(on);
    EXPECT_EQ(log, (Log{"press"}));
}

TEST_F(ButtonEvents, InactiveButtonIsNoReceiverAndClickDoesNothing) {
    button->setEnabled(false);
    // The Image on the same object is still enabled, yet the disabled button leaves nothing here
    // to receive the pointer.
    EXPECT_EQ(ui.receiverAt(on), nullptr);
    button->click();
    ui.pointerDown(on);
    ui.pointerUp(on);
    EXPECT_TRUE(log.empty());
}

// ---- Slider ----

class SliderTest : public UiTest {
protected:
    void SetUp() override {
        Canvas* canvas = makeCanvas("Canvas");
        // Spans x from 100 to 300 and y from 100 to 200, so on the default axis a pointer at x
        // gives (x - 100) / 200.
        RectTransform* rt = makeElement("Slider", *canvas, {100, 100, 200, 100});
        rt->gameObject().addComponent<Image>();
        slider = rt->gameObject().addComponent<Slider>();
        slider->onValueChanged.addListener([this](float v) { changes.push_back(v); });
    }
    Slider* slider = nullptr;
    std::vector<float> changes;
};

// Setters are run over one slider, case after case. With whole numbers 4.5 gives 4, not the 5 that
// std::round would give, and NaN gives the minimum.
TEST_F(SliderTest, ValueIsClampedAndRounded) {
    struct Case {
        float min, max;
        bool whole;
        float in, expected;
    };
    const Case cases[] = {
        {0, 1, false, 0.25f, 0.25f}, {0, 1, false, -3, 0},      {0, 1, false, 3, 1},     {0, 1, false, kNaN, 0},
        {2, 10, true, 4.4f, 4},      {2, 10, true, 4.6f, 5},    {2, 10, true, 4.5f, 4},  {2, 10, true, 0, 2},
        {2, 10, true, 99, 10},       {-5, 5, false, -7, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.min << ".." << c.max << (c.whole ? " whole " : " ") << c.in);
        // Going from 0..1 to 2..10 the range is briefly 2..1, so the value is read only after both
        // ends and the value itself are set.
        slider->setMinValue(c.min);
        slider->setMaxValue(c.max);
        slider->setWholeNumbers(c.whole);
        slider->setValue(c.in);
        EXPECT_EQ(slider->value(), c.expected);
    }
}

TEST_F(SliderTest, NotifiesOnlyWhenTheValueChanges) {
    slider->setValue(0.5f);
    slider->setValue(0.5f);
    slider->setValue(5);    // clamps to 1
    slider->setValue(7);    // still 1
    // Moves the value to 0.2 without leaving an entry in changes, while the range changes below do
    // notify.
    slider->setValueWithoutNotify(0.2f);
    EXPECT_EQ(slider->value(), 0.2f);
    slider->setMaxValue(0.1f);  // the value has to move into the new range
    slider->setMaxValue(0.05f);
    slider->setMaxValue(10);    // the value is already inside
    EXPECT_EQ(changes, (std::vector<float>{0.5f, 1, 0.1f, 0.05f}));
}

TEST_F(SliderTest, NormalizedValueMapsOntoTheRange) {
    slider->setMinValue(10);
    slider->setMaxValue(20);
    // 10 + 0.25 * (20 - 10) = 12.5.
    slider->setNormalizedValue(0.25f);
    EXPECT_FLOAT_EQ(slider->value(), 12.5f);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.25f);
    // Limited to 1 first, so the value stops at the maximum, 20.
    slider->setNormalizedValue(2);
    EXPECT_EQ(slider->value(), 20);
    // Minimum and maximum are now both 20, and dividing by that empty range would be 0 / 0; the
    // answer has to be 0.
    slider->setMinValue(20);
    EXPECT_EQ(slider->normalizedValue(), 0);
}

TEST_F(SliderTest, SceneValuesAreBroughtIntoRangeWithoutNotifying) {
    Slider* loaded = nullptr;
    std::vector<float> loadedChanges;
    {
        World::BuildScope scope(world);
        GameObject* g = GameObject::create("Volume");
        scope.addRoot(g);
        loaded = g->addComponent<Slider>();
        // Hooked up before the fields are read, so a notification from reading or from the end of
        // the scope would be caught.
        loaded->onValueChanged.addListener([&](float v) { loadedChanges.push_back(v); });
        ASSERT_TRUE(readByName(*loaded, {{"minValue", 1}, {"maxValue", 5}, {"wholeNumbers", true}, {"value", 9.5}}));
    }
    // 9.5 lies above maxValue 5. It is checked after the build scope has closed, as only then is
    // the loaded slider complete.
    EXPECT_EQ(loaded->value(), 5);
    EXPECT_TRUE(loadedChanges.empty());
}

TEST_F(SliderTest, DraggingFollowsThePointerAlongTheRect) {
    std::vector<std::string> log;
    slider->onPress.addListener([&] { log.push_back("press"); });
    slider->onRelease.addListener([&] { log.push_back("release"); });
    ui.pointerDown({150, 120});
    EXPECT_TRUE(slider->pressed());
    // (150 - 100) / 200 = 0.25: the press itself moves the value, before any drag.
    EXPECT_FLOAT_EQ(slider->value(), 0.25f);
    ui.pointerMove({250, 500});  // off the rect vertically: only x matters
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
    // 900 lies far to the right of the rect, so the value stops at the maximum.
    ui.pointerMove({900, 120});
    EXPECT_EQ(slider->value(), 1);
    // Let go at a new place with no move before it: the release position still counts, (120 - 100)
    // / 200 = 0.1.
    ui.pointerUp({120, 120});
    EXPECT_FLOAT_EQ(slider->value(), 0.1f);
    ui.pointerMove({250, 120});  // no longer held
    EXPECT_FLOAT_EQ(slider->value(), 0.1f);
    EXPECT_FALSE(slider->pressed());
    EXPECT_EQ(log, (std::vector<std::string>{"press", "release"}));
    // Four entries for four positions; the move after the release adds none.
    EXPECT_EQ(changes, (std::vector<float>{0.25f, 0.75f, 1, 0.1f}));
}

TEST_F(SliderTest, DirectionPicksTheAxisAndTheEnd) {
    struct Case {
        SliderDirection direction;
        float expected;
    };
    // The rect is (100, 100) 200 x 100; the point is a quarter along x and y.
    const Case cases[] = {{SliderDirection::LeftToRight, 0.25f},
                          {SliderDirection::RightToLeft, 0.75f},
                          {SliderDirection::BottomToTop, 0.25f},
                          {SliderDirection::TopToBottom, 0.75f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.direction));
        slider->direction = c.direction;
        ui.pointerDown({150, 125});
        ui.pointerUp({150, 125});
        EXPECT_FLOAT_EQ(slider->value(), c.expected);
    }
}

TEST_F(SliderTest, NotInteractableIgnoresThePointer) {
    slider->interactable = false;
    ui.pointerDown({250, 120});
    ui.pointerMove({280, 120});
    ui.pointerUp({280, 120});
    // A working slider would have gone to 0.75 on the press; this one keeps its starting value.
    EXPECT_EQ(slider->value(), 0);
    EXPECT_FALSE(slider->pressed());
}

// ---- Image ----

TEST_F(UiTest, ImageFillAmountStaysWithinZeroToOne) {
    struct Case {
        float in, expected;
    };
    const Case cases[] = {{0.3f, 0.3f}, {-0.5f, 0}, {1.7f, 1}, {kNaN, 0}, {std::numeric_limits<float>::infinity(), 1}};
    auto* image = GameObject::create("Bar")->addComponent<Image>();
    // A new image starts full, so a bar shows whole until something sets it.
    EXPECT_EQ(image->fillAmount(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        image->setFillAmount(c.in);
        EXPECT_EQ(image->fillAmount(), c.expected);
        // Written by name, as a scene file or a script would.
        image->setFillAmount(0.5f);
        // JSON has no NaN or infinity, so only finite inputs go through by name. The 0.5 set just
        // before is not an expected result, so a read that changed nothing would fail.
        if (std::isfinite(c.in)) {
            ASSERT_TRUE(readByName(*image, {{"fillAmount", c.in}}));
            EXPECT_EQ(image->fillAmount(), c.expected);
            // The limited value is what gets written back: -0.5 goes in and 0 comes out.
            EXPECT_EQ(writeByName(*image)["fillAmount"].get<float>(), c.expected);
        }
    }
}

// ---- Scene descriptions ----

TEST_F(UiTest, EveryUiFieldReadsAndWritesByName) {
    struct Case {
        const char* type;
        Json fields;
    };
    // Values are chosen to survive the round trip: the slider's 3 lies within 1..4, so no limit
    // alters it, and 0.25 and 0.5 are exact in a float, where 0.1 would come back slightly
    // different.
    const Case cases[] = {
        {"Canvas",
         {{"renderMode", "ScreenSpaceCamera"}, {"sortingOrder", 3}, {"referenceResolution", {800, 600}},
          {"matchWidthOrHeight", 0.5}}},
        {"RectTransform",
         {{"anchorMin", {0, 0.5}}, {"anchorMax", {1, 0.5}}, {"pivot", {0, 1}}, {"anchoredPosition", {4, -8}},
          {"sizeDelta", {-10, 30}}}},
        {"Text",
         {{"text", "Mission 1"}, {"fontSize", 22}, {"bold", true}, {"italic", true}, {"alignment", "LowerRight"},
          {"raycastTarget", true}}},
        {"Image",
         {{"sprite", "health_bar"}, {"type", "Filled"}, {"fillAmount", 0.25}, {"fillMethod", "Radial360"},
          {"fillOrigin", 2}, {"raycastTarget", false}}},
        {"Button", {{"interactable", false}, {"onClick", Json::array()}}},
        {"Slider",
         {{"interactable", false}, {"direction", "TopToBottom"}, {"minValue", 1}, {"maxValue", 4}, {"wholeNumbers", true},
          {"value", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const TypeInfo* info = TypeRegistry::byName(c.type);
        ASSERT_NE(info, nullptr);
        GameObject* g = GameObject::create(c.type);
        // Only the type's name is known here, so the registry's description both creates the
        // component and says how to add it.
        Component* component = g->addComponent(info->create(), info->phases, info->cppName);
        ASSERT_TRUE(readByName(*component, c.fields));
        const Json written = writeByName(*component);
        // Compares just the fields the case names; other written fields are ignored.
        for (auto it = c.fields.begin(); it != c.fields.end(); ++it) EXPECT_EQ(written[it.key()], it.value()) << it.key();
    }
}

}  // namespace
}  // namespace pd::test
