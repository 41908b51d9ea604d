#pragma once
// The helicopter's other controls, fed into the control panel's handlers as
// its on-screen buttons would: the lift stick (up climbs, down descends), the
// lift slider (dragged up from where it was pressed climbs, down descends;
// it springs back to the middle when let go) and a game controller (left
// stick as the steering stick, right stick sideways turns, right and left
// trigger climb and descend). A desktop player flies with the panel's keys.

#include <array>
#include <string>

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "player/control_panel.h"

class FlightInput : public pd::Component {
public:
    pd::Ref<ControlPanel> panel;
    // The lift stick climbs or descends beyond this.
    float liftThreshold = 0.5f;
    // How far (of the slider's range) the slider must move from where it was pressed.
    float sliderDeadBand = 0.05f;
    // Where the slider rests when let go.
    float sliderRest = 0.5f;
    // Controller inputs by name (data/input_bindings.json).
    std::string moveX = "Joystick Move X";
    std::string moveY = "Joystick Move Y";
    std::string turnAxis = "Joystick Look X";
    std::string climbAxis = "Xbox R Trigger";
    std::string descendAxis = "Xbox L Trigger";
    float triggerThreshold = 0.3f;
    float turnThreshold = 0.5f;

    void update() override;
    void onDisable() override;

    static void describe(pd::TypeBuilder<FlightInput>& t);

private:
    void set(PressedKeyCode code, bool held);

    std::array<bool, 8> held_{};
};
