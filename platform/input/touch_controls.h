#pragma once
// On-screen controls that feed the named input (platform/input/input.h), so
// game code reads a touch stick or button exactly as it reads a gamepad:
// Input::getAxis("Joystick Move X"), Input::getButtonDown("Fire"). What they
// write shows from the next frame, as every input write does.
//
// The UI has a single pointer, so one control is held at a time; a second
// finger is not seen.

#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/input/joystick.h"
#include "platform/ui/ui_system.h"

namespace pd {

// An on-screen stick (platform/input/joystick.h) writing its values to two
// named axes, by default "Joystick Move X" and "Joystick Move Y".
class TouchStick : public OnScreenStick {
public:
    TouchStick();
    static void describe(TypeBuilder<TouchStick>& t);
};

// Presses a named button while the pointer holds it down. Going up releases
// it wherever the pointer is, and so do a lost up and the control being
// switched off while held. Needs a raycast target graphic to be hit.
class TouchButton : public Component, public PointerHandler {
public:
    // Empty feeds nothing.
    std::string buttonName;

    bool held() const { return !heldName_.empty(); }

    void onDisable() override;

    static void describe(TypeBuilder<TouchButton>& t);

private:
    void pointerPressed(Vector2 screenPoint) override;
    void pointerDragged(Vector2 screenPoint) override;
    void pointerReleased(Vector2 screenPoint, bool over) override;
    void release();

    // The name pressed, so renaming the button while held still releases what was pressed.
    std::string heldName_;
};

}  // namespace pd
