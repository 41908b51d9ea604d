#pragma once
// A pushable control. The pointer presses it by going down on a graphic on
// the button's object or anywhere below it; a click is the pointer going down
// and back up on the same button while it is interactable.

#include "platform/core/component.h"
#include "platform/core/event.h"

namespace pd {

class UiSystem;

class Button : public Component {
public:
    // A button that is not interactable still blocks the pointer but ignores it.
    bool interactable = true;
    // Where the keyboard and controller focus lands first on its screen (the
    // screen's main action), before reading order is asked.
    bool focusFirst = false;
    Event onClick;
    // The pointer went down on the button.
    Event onPress;
    // The pointer went up after pressing the button, wherever it is now.
    Event onRelease;

    // A whole click at once (press, release, click, in that order), for the
    // script driver and keyboard navigation; nothing when the button is not
    // interactable or not active and enabled.
    void click();
    // Held down by the pointer right now.
    bool pressed() const;

    void onDisable() override;

    static void describe(TypeBuilder<Button>& t);

private:
    friend class UiSystem;
    void pointerPressed();
    // `over`: the pointer went up on this button.
    void pointerReleased(bool over);
};

}  // namespace pd
