#include "platform/ui/button.h"

#include "platform/ui/ui_system.h"

namespace pd {

void Button::click() {
    if (!interactable || !isActiveAndEnabled()) return;
    onPress.invoke();
    onRelease.invoke();
    onClick.invoke();
}

bool Button::pressed() const {
    const UiSystem* ui = UiSystem::current();
    return ui && ui->pressed() == this;
}

void Button::onDisable() {
    // A press does not survive the button going away; coming back needs a new one.
    if (UiSystem* ui = UiSystem::current()) ui->cancelPress(*this);
}

void Button::pointerPressed() { onPress.invoke(); }

void Button::pointerReleased(bool over) {
    onRelease.invoke();
    // A release listener may have switched the button off.
    if (over && interactable && isActiveAndEnabled()) onClick.invoke();
}

void Button::describe(TypeBuilder<Button>& t) {
    t.field("interactable", &Button::interactable)
        .field("focusFirst", &Button::focusFirst)
        .field("onClick", &Button::onClick)
        .field("onPress", &Button::onPress)
        .field("onRelease", &Button::onRelease);
}

PD_COMPONENT(Button)

}  // namespace pd
