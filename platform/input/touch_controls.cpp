/*
 * Feeds touch controls into named input: the stick only supplies default axis names, while the
 * button presses and releases a name. A non-empty heldName_ is the held state, so release() can be
 * called from any path and does nothing the second time.
 */
#include "platform/input/touch_controls.h"

#include "platform/input/input.h"

namespace pd {

TouchStick::TouchStick() {
    axisX = "Joystick Move X";
    axisY = "Joystick Move Y";
}

void TouchStick::describe(TypeBuilder<TouchStick>& t) { t.inherit<OnScreenStick>(); }

void TouchButton::onDisable() {
    if (!held()) return;
    if (UiSystem* ui = UiSystem::current()) ui->cancelPress(*this);
    release();
}

void TouchButton::pointerPressed(Vector2 /*screenPoint*/) {
    // Ends a press still held, so its name is not left down when heldName_ is overwritten.
    release();
    if (buttonName.empty()) return;
    heldName_ = buttonName;
    if (InputState* input = InputState::current()) input->pressButton(heldName_);
}

void TouchButton::pointerDragged(Vector2 /*screenPoint*/) {}

void TouchButton::pointerReleased(Vector2 /*screenPoint*/, bool /*over*/) { release(); }

void TouchButton::release() {
    if (!held()) return;
    if (InputState* input = InputState::current()) input->releaseButton(heldName_);
    heldName_.clear();
}

void TouchButton::describe(TypeBuilder<TouchButton>& t) { t.field("buttonName", &TouchButton::buttonName); }

PD_COMPONENT(TouchStick)
PD_COMPONENT(TouchButton)

}  // namespace pd
