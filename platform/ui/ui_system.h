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

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace pd {

class Graphic;
class Button;
class Slider;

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
    // The Button or Slider a pointer event at the point would go to.
    Component* receiverAt(Vector2 screenPoint) const;

    // Screen pixels, origin bottom-left, y up.
    void pointerDown(Vector2 screenPoint);
    void pointerMove(Vector2 screenPoint);
    void pointerUp(Vector2 screenPoint);

    // The Button or Slider the pointer is holding down; nullptr when none.
    Component* pressed() const { return pressed_.get(); }

private:
    friend class Button;
    friend class Slider;
    // Forgets a press without any event (the control was switched off).
    void cancelPress(const Component& control);

    Ref<Component> pressed_;
    UiSystem* previous_ = nullptr;
};

}  // namespace pd
