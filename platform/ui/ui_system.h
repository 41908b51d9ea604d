#pragma once
// Finds what the pointer is over and hands pointer events to the controls.
// Whoever runs the frame owns one; the newest one alive is the current one.
//
// Draw order, bottom to top: root canvases by sorting order (equal orders in
// scene order), and within a canvas the objects in depth-first hierarchy
// order, so children draw over their parent and later siblings over earlier
// ones. The pointer hits the top-most raycast target under it; the event goes
// to the nearest active and enabled Button or Slider on that graphic's object
// or above it. A hit graphic with no control above it swallows the event.
// Controls that implement PointerHandler (on-screen sticks and buttons) take
// the pointer the same way. There is one pointer: a second finger is not seen.

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pd {

class Graphic;
class Button;
class Slider;

// A control that takes the pointer without being a Button or a Slider.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void pointerPressed(Vector2 screenPoint) = 0;
    // Moves while this control holds the pointer, wherever it is.
    virtual void pointerDragged(Vector2 screenPoint) = 0;
    // `over`: the pointer went up on this control. A new press that finds
    // this one still held (its up event was lost) also ends it here, not over.
    virtual void pointerReleased(Vector2 screenPoint, bool over) = 0;
};

class UiSystem {
public:
    UiSystem();
    ~UiSystem();
    UiSystem(const UiSystem&) = delete;
    UiSystem& operator=(const UiSystem&) = delete;

    static UiSystem* current();

    // The top-most raycast target (active and enabled, raycastTarget set)
    // whose screen rect contains the point; nullptr when none does.
    Graphic* raycast(Vector2 screenPoint) const;
    // The Button, Slider or PointerHandler a pointer event at the point would go to.
    Component* receiverAt(Vector2 screenPoint) const;

    // Screen pixels, origin bottom-left, y up.
    void pointerDown(Vector2 screenPoint);
    void pointerMove(Vector2 screenPoint);
    void pointerUp(Vector2 screenPoint);

    // The control the pointer is holding down; nullptr when none.
    Component* pressed() const { return pressed_.get(); }

    // Forgets a press without any event (the control was switched off).
    void cancelPress(const Component& control);

private:
    Ref<Component> pressed_;
    UiSystem* previous_ = nullptr;
};

}  // namespace pd
