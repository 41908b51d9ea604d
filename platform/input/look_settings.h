#pragma once
// The player's mouse-look settings, kept with the stored settings:
// "mouseSensitivity" (float, a multiplier of the input bindings' default,
// 1 when absent) and "invertLook" (int, 1 = pulling the mouse back looks
// down). The component is the settings row of a dialogue: a slider for the
// sensitivity and a label showing the invert state. Device input reads the
// values every frame through the static getters, which are in-memory reads.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class Slider;
class Text;

class LookSettings : public Component {
public:
    static constexpr const char* sensitivityKey = "mouseSensitivity";
    static constexpr const char* invertKey = "invertLook";
    // The slider's value is stored as given; values outside this range are
    // clamped into it, so a stray slider range cannot stop the look.
    static constexpr float minSensitivity = 0.05f;
    static constexpr float maxSensitivity = 10.0f;

    Ref<Slider> sensitivity;
    Ref<Text> invertLabel;

    // The stored multiplier (clamped as above; a stored NaN reads as 1).
    static float sensitivityMultiplier();
    static bool invertLook();

    // Stores the slider's value; without a slider, an error line.
    void applySensitivity();
    // Flips the stored invert flag and shows it on the label.
    void toggleInvert();

    // The row shows the stored values whenever it appears.
    void onEnable() override;

    static void describe(TypeBuilder<LookSettings>& t);

private:
    void showInvert() const;
};

}  // namespace pd
