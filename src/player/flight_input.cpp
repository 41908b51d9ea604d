/*
 * Turns stick, slider and controller readings into a held or released state for each key code, and
 * tells the control panel only when a state changes. update() works out the states, set() compares
 * them with held_ and calls the matching press or release handler. onDisable() sends the releases
 * that update() can no longer send.
 */
#include "player/flight_input.h"

#include <algorithm>

#include "platform/input/input.h"
#include "platform/input/joystick.h"
#include "platform/ui/slider.h"

void FlightInput::describe(pd::TypeBuilder<FlightInput>& t) {
    using F = FlightInput;
    t.field("panel", &F::panel)
        .field("liftThreshold", &F::liftThreshold)
        .field("sliderDeadBand", &F::sliderDeadBand)
        .field("sliderRest", &F::sliderRest)
        .field("moveX", &F::moveX)
        .field("moveY", &F::moveY)
        .field("turnAxis", &F::turnAxis)
        .field("climbAxis", &F::climbAxis)
        .field("descendAxis", &F::descendAxis)
        .field("triggerThreshold", &F::triggerThreshold)
        .field("turnThreshold", &F::turnThreshold);
}
PD_COMPONENT(FlightInput)

void FlightInput::set(PressedKeyCode code, bool held) {
    // The code's numeric value is the index into eight slots, so a code above 7 would reach past
    // the array.
    bool& was = held_[static_cast<std::size_t>(code)];
    // An unchanged state ends here. A held stick therefore does not press again on every update,
    // and an idle one sends no releases over a key held on the panel by other means.
    if (was == held) return;
    was = held;
    ControlPanel* p = panel.get();
    if (!p) return;
    switch (code) {
        case PressedKeyCode::SpeedUpPressed: held ? p->SpeedUpPressed() : p->SpeedUpReleaseed(); break;
        case PressedKeyCode::SpeedDownPressed: held ? p->SpeedDownPressed() : p->SpeedDownReleased(); break;
        case PressedKeyCode::ForwardPressed: held ? p->ForwardButtonPressed() : p->ForwardButtonReleased(); break;
        case PressedKeyCode::BackPressed: held ? p->BackButtonPressed() : p->BackButtonReleased(); break;
        case PressedKeyCode::LeftPressed: held ? p->LeftButtonPressed() : p->LefBtuttonReleased(); break;
        case PressedKeyCode::RightPressed: held ? p->RightButtonPressed() : p->RightButtonReleased(); break;
        case PressedKeyCode::TurnLeftPressed:
            held ? p->TrunedLeftButtonPressed() : p->TrunedLeftButtonReleased();
            break;
        case PressedKeyCode::TurnRightPressed:
            held ? p->TrunedRightButtonPressed() : p->TrunedRightButtonReleased();
            break;
    }
}

void FlightInput::update() {
    ControlPanel* p = panel.get();
    if (!p) return;

    float lift = 0.0f;
    if (const pd::Joystick* stick = p->LiftInput_Joystick.get()) lift = stick->vertical();
    if (pd::Slider* slider = p->LiftUPDown_Silder.get()) {
        // If the slider is pressed but the panel's flag is not set, neither branch runs and the
        // slider stays where it is.
        if (p->IsSliderPressed && slider->pressed()) {
            // The movement is a share of the slider's range: from 0.5 to 0.6 on a 0 to 1 slider is
            // 0.1, past the default band of 0.05, so it climbs. Within the band the lift stick's
            // value stands; beyond it the slider wins. The lower limit prevents division by an
            // empty range.
            const float moved = (slider->value() - p->SilderValue) / std::max(slider->maxValue() - slider->minValue(), 1e-6f);
            if (moved > sliderDeadBand) lift = 1.0f;
            if (moved < -sliderDeadBand) lift = -1.0f;
        } else if (!slider->pressed()) {
            slider->setValueWithoutNotify(slider->minValue() + sliderRest * (slider->maxValue() - slider->minValue()));
        }
    }
    const float climb = pd::Input::getAxisRaw(climbAxis);
    const float descend = pd::Input::getAxisRaw(descendAxis);
    set(PressedKeyCode::SpeedUpPressed, lift > liftThreshold || climb > triggerThreshold);
    set(PressedKeyCode::SpeedDownPressed, lift < -liftThreshold || descend > triggerThreshold);

    // The controller's left stick, with the steering stick's thresholds.
    const float x = pd::Input::getAxisRaw(moveX);
    const float y = pd::Input::getAxisRaw(moveY);
    set(PressedKeyCode::ForwardPressed, y > ControlPanel::forwardThreshold);
    set(PressedKeyCode::BackPressed, y < ControlPanel::backThreshold);
    set(PressedKeyCode::RightPressed, x > ControlPanel::sideThreshold);
    set(PressedKeyCode::LeftPressed, x < -ControlPanel::sideThreshold);
    const float turn = pd::Input::getAxisRaw(turnAxis);
    set(PressedKeyCode::TurnRightPressed, turn > turnThreshold);
    set(PressedKeyCode::TurnLeftPressed, turn < -turnThreshold);
}

void FlightInput::onDisable() {
    // Without this a control held at the moment of disabling would stay pressed in the panel.
    // Codes already released are skipped by set().
    for (std::size_t i = 0; i < held_.size(); ++i) set(static_cast<PressedKeyCode>(i), false);
}
