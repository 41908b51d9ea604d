#pragma once
// A value picked by dragging along the slider's rect. The pointer going down
// on the slider sets the value from where it went down; moves while it is
// held follow it, and going up ends the drag.

#include "platform/core/event.h"
#include "platform/core/math.h"

namespace pd {

class UiSystem;

enum class SliderDirection { LeftToRight, RightToLeft, BottomToTop, TopToBottom };

class Slider : public Component {
public:
    bool interactable = true;
    SliderDirection direction = SliderDirection::LeftToRight;
    // Runs with the new value whenever the value changes, and only then.
    EventT<float> onValueChanged;
    Event onPress;
    Event onRelease;

    float value() const { return value_; }
    // Clamped to the range and rounded when wholeNumbers; NaN counts as minValue.
    void setValue(float value);
    void setValueWithoutNotify(float value);
    // Where the value sits in the range, 0..1; 0 when the range is empty.
    float normalizedValue() const;
    void setNormalizedValue(float normalized);

    // Changing the range or the rounding re-clamps the value (and notifies when it changed).
    float minValue() const { return minValue_; }
    void setMinValue(float v);
    float maxValue() const { return maxValue_; }
    void setMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void setWholeNumbers(bool whole);

    // Being dragged by the pointer right now.
    bool pressed() const;

    // Values from the scene file are brought into range, without notifying.
    void awake() override;
    void onDisable() override;

    static void describe(TypeBuilder<Slider>& t);

private:
    friend class UiSystem;
    float constrain(float v) const;
    void set(float v, bool notify);
    void pointerPressed(Vector2 screenPoint);
    void dragTo(Vector2 screenPoint);
    void pointerReleased(Vector2 screenPoint);

    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    bool wholeNumbers_ = false;
    float value_ = 0.0f;
};

}  // namespace pd

PD_ENUM_NAMES(pd::SliderDirection, {"LeftToRight", pd::SliderDirection::LeftToRight},
              {"RightToLeft", pd::SliderDirection::RightToLeft}, {"BottomToTop", pd::SliderDirection::BottomToTop},
              {"TopToBottom", pd::SliderDirection::TopToBottom})
