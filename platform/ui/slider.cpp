/*
 * Turns pointer positions into a value held within a range. UiSystem, a friend, has access to the
 * private pointer methods; dragTo maps a point to 0..1 along the rect and hands it through
 * setNormalizedValue to set, which constrains, compares and notifies. Changing a limit or the
 * rounding runs the current value through set again.
 */
#include "platform/ui/slider.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace pd {

float Slider::constrain(float v) const {
    // NaN is unequal even to itself, so a stored one would make set see a change on every call.
    if (std::isnan(v)) return minValue_;
    v = Mathf::Clamp(v, minValue_, maxValue_);
    return wholeNumbers_ ? Mathf::Round(v) : v;
}

void Slider::set(float v, bool notify) {
    const float next = constrain(v);
    if (next == value_) return;
    // Stored before the listeners run, so they read the new value, and one that sets the same
    // value again returns early instead of recursing.
    value_ = next;
    if (notify) onValueChanged.invoke(value_);
}

void Slider::setValue(float value) { set(value, true); }
void Slider::setValueWithoutNotify(float value) { set(value, false); }

float Slider::normalizedValue() const { return Mathf::InverseLerp(minValue_, maxValue_, value_); }
void Slider::setNormalizedValue(float normalized) { setValue(Mathf::Lerp(minValue_, maxValue_, normalized)); }

void Slider::setMinValue(float v) {
    minValue_ = v;
    set(value_, true);
}

void Slider::setMaxValue(float v) {
    maxValue_ = v;
    set(value_, true);
}

void Slider::setWholeNumbers(bool whole) {
    wholeNumbers_ = whole;
    set(value_, true);
}

bool Slider::pressed() const {
    const UiSystem* ui = UiSystem::current();
    return ui && ui->pressed() == this;
}

void Slider::awake() { value_ = constrain(value_); }

void Slider::onDisable() {
    if (UiSystem* ui = UiSystem::current()) ui->cancelPress(*this);
}

void Slider::pointerPressed(Vector2 screenPoint) {
    onPress.invoke();
    // A press listener may have cancelled the drag.
    if (pressed() && interactable) dragTo(screenPoint);
}

void Slider::dragTo(Vector2 screenPoint) {
    const auto* rt = getComponent<RectTransform>();
    if (!rt) return;
    const Rect r = rt->screenRect();
    float t = 0.0f;
    switch (direction) {
        case SliderDirection::LeftToRight: t = Mathf::InverseLerp(r.xMin(), r.xMax(), screenPoint.x); break;
        // Swapping the ends reverses the reading: on a rect from x 100 to 300, a pointer at 150
        // gives 0.75 instead of 0.25.
        case SliderDirection::RightToLeft: t = Mathf::InverseLerp(r.xMax(), r.xMin(), screenPoint.x); break;
        case SliderDirection::BottomToTop: t = Mathf::InverseLerp(r.yMin(), r.yMax(), screenPoint.y); break;
        case SliderDirection::TopToBottom: t = Mathf::InverseLerp(r.yMax(), r.yMin(), screenPoint.y); break;
    }
    setNormalizedValue(t);
}

void Slider::pointerReleased(Vector2 screenPoint) {
    // Where the pointer went up is the end of the drag, even without a move event before it.
    if (interactable) dragTo(screenPoint);
    // Runs even if interactable went off during the drag, so listeners that began something in
    // onPress still hear the end.
    onRelease.invoke();
}

void Slider::describe(TypeBuilder<Slider>& t) {
    t.field("interactable", &Slider::interactable)
        .field("direction", &Slider::direction)
        .field("minValue", &Slider::minValue_)
        .field("maxValue", &Slider::maxValue_)
        .field("wholeNumbers", &Slider::wholeNumbers_)
        .field("value", &Slider::value_)
        .field("onValueChanged", &Slider::onValueChanged)
        .field("onPress", &Slider::onPress)
        .field("onRelease", &Slider::onRelease);
}

PD_COMPONENT(Slider)

}  // namespace pd
