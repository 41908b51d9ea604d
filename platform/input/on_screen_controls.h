#pragma once
// Shows the on-screen controls (sticks, round buttons, the look pad) only to
// a player who plays by touch. The stored setting "touchControls" decides:
// 0 Auto (the default: shown while the last input came from touch, hidden
// after keyboard, mouse or controller input), 1 On, 2 Off. It is read every
// frame, so a settings screen's change shows at once; a stored value outside
// 0..2 is one error line naming it, and Auto stands in for it.
//
// Headless runs and scripted runs keep the controls shown whatever the
// setting, so tests and bots can press them (setAlwaysShown).
//
// The component sits outside the controls it switches (on the HUD canvas),
// so hiding them never stops it; the controls' own children keep whatever
// active state the game gives them.

#include "platform/core/component.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"

namespace pd {

class OnScreenControls : public Component {
public:
    static constexpr const char* settingKey = "touchControls";
    enum Mode { Auto = 0, On = 1, Off = 2 };

    // The object that holds every on-screen control.
    Ref<GameObject> controls;

    // Whether the controls should show now, by the setting and the last device.
    static bool wanted();
    static void setAlwaysShown(bool shown);
    static bool alwaysShown();

    void awake() override;
    void update() override;

    static void describe(TypeBuilder<OnScreenControls>& t);

private:
    void apply();
};

}  // namespace pd
