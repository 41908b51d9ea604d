/*
 * Checks a settings row that keeps a look sensitivity and an invert flag in PlayerPrefs and
 * mirrors them on a slider and a label. The fixture tests run the row's operations by name and
 * then compare the stored keys with the widgets. The last test covers the static multiplier, which
 * must give a usable number even when the stored one is not. The preferences are shared state, so
 * every test starts from cleared keys and clears them again at the end.
 */
#include "platform/input/look_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/prefs/player_prefs.h"
#include "platform/ui/slider.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_test_support.h"

namespace pd::test {
namespace {

// Calls an operation by name, as a button's persistent call does.
void call(Component& c, const std::string& op) {
    // The lookup uses the component's own type name, so the operation has to be registered under
    // that type. A failed ASSERT returns only from this helper; the calling test carries on.
    const TypeInfo* info = TypeRegistry::byName(c.typeName());
    ASSERT_NE(info, nullptr);
    const OperationInfo* o = info->operation(op);
    ASSERT_NE(o, nullptr) << op;
    o->call(c, {});
}

class LookSettingsRow : public UiTest {
protected:
    void SetUp() override {
        PlayerPrefs::setStore(nullptr);
        PlayerPrefs::DeleteAll();
        Canvas* canvas = makeCanvas("Canvas");
        row = makeElement("Look", *canvas, {0, 0, 400, 40})->gameObject().addComponent<LookSettings>();
        slider = makeElement("Sensitivity", *canvas, {0, 50, 300, 20})->gameObject().addComponent<Slider>();
        // Leaves room for 2.25, the largest value these tests put on the slider.
        slider->setMaxValue(3.0f);
        label = makeElement("Invert", *canvas, {0, 80, 300, 20})->gameObject().addComponent<Text>();
        // The links are set after the row was added to an active object, so the display of stored
        // values is tested by switching the row off and on again.
        row->sensitivity = slider;
        row->invertLabel = label;
    }
    void TearDown() override { PlayerPrefs::DeleteAll(); }

    LookSettings* row = nullptr;
    Slider* slider = nullptr;
    Text* label = nullptr;
};

TEST_F(LookSettingsRow, ApplySensitivityStoresTheSlidersValue) {
    slider->setValue(2.25f);
    call(*row, "ApplySensitivity");
    // The fallback of -1 is never a value the row would store here, so a missing key cannot pass
    // for a stored one.
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("mouseSensitivity", -1.0f), 2.25f);
    EXPECT_FLOAT_EQ(LookSettings::sensitivityMultiplier(), 2.25f);
}

TEST_F(LookSettingsRow, ToggleInvertFlipsTheStoredFlagAndTheLabel) {
    EXPECT_FALSE(LookSettings::invertLook());
    call(*row, "ToggleInvert");
    EXPECT_EQ(PlayerPrefs::GetInt("invertLook", -1), 1);
    EXPECT_TRUE(LookSettings::invertLook());
    EXPECT_EQ(label->text(), "Invert look: On");
    call(*row, "ToggleInvert");
    EXPECT_EQ(PlayerPrefs::GetInt("invertLook", -1), 0);
    EXPECT_EQ(label->text(), "Invert look: Off");
}

TEST_F(LookSettingsRow, ShowingTheRowShowsTheStoredValues) {
    PlayerPrefs::SetFloat("mouseSensitivity", 1.5f);
    PlayerPrefs::SetInt("invertLook", 1);
    row->gameObject().setActive(false);
    // Puts a value on the slider that differs from the stored 1.5, so the check passes only if
    // showing the row overwrites it.
    slider->setValue(0.2f);
    row->gameObject().setActive(true);
    EXPECT_FLOAT_EQ(slider->value(), 1.5f);
    EXPECT_EQ(label->text(), "Invert look: On");
}

TEST_F(LookSettingsRow, WithoutASliderNothingIsStoredAndAnErrorIsLogged) {
    std::vector<std::string> errors;
    Log::setHook([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error) errors.emplace_back(text);
    });
    row->sensitivity = nullptr;
    call(*row, "ApplySensitivity");
    // Removed before the checks because the hook refers to the local vector, which is gone once
    // the test returns.
    Log::setHook({});
    EXPECT_FALSE(PlayerPrefs::HasKey("mouseSensitivity"));
    ASSERT_EQ(errors.size(), 1u);
    // The message must contain the name that SetUp gave the row's object, so that a reader of the
    // log can find it.
    EXPECT_NE(errors[0].find("Look"), std::string::npos) << errors[0];
}

TEST(LookSettingsStored, TheMultiplierReadsSafelyWhateverIsStored) {
    struct Case {
        const char* what;
        bool store;
        float stored;
        float expected;
    };
    // Numbers outside the limits are pulled to the nearest one: 0 and -3 become the minimum, 1e9
    // the maximum. NaN has no order, so it cannot be placed between limits and reads as 1, like an
    // absent key.
    const Case cases[] = {
        {"absent", false, 0.0f, 1.0f},
        {"in range", true, 0.4f, 0.4f},
        {"zero would freeze the look", true, 0.0f, LookSettings::minSensitivity},
        {"negative", true, -3.0f, LookSettings::minSensitivity},
        {"huge", true, 1e9f, LookSettings::maxSensitivity},
        {"NaN", true, std::numeric_limits<float>::quiet_NaN(), 1.0f},
    };
    PlayerPrefs::setStore(nullptr);
    for (const Case& c : cases) {
        PlayerPrefs::DeleteAll();
        if (c.store) PlayerPrefs::SetFloat("mouseSensitivity", c.stored);
        EXPECT_FLOAT_EQ(LookSettings::sensitivityMultiplier(), c.expected) << c.what;
    }
    // Another type under the key counts as absent.
    PlayerPrefs::DeleteAll();
    // Stored as a string, so the float read has to fall back to 1 and not try to parse the text.
    PlayerPrefs::SetString("mouseSensitivity", "fast");
    EXPECT_FLOAT_EQ(LookSettings::sensitivityMultiplier(), 1.0f);
    PlayerPrefs::DeleteAll();
}

}  // namespace
}  // namespace pd::test
