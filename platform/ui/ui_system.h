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
//
// Keyboard and controller players move a focus between the Buttons and
// Sliders they could click: those active, enabled and interactable whose
// centre the pointer would reach (so a dialogue on top keeps the focus inside
// it). Arrows and the D-pad move it toward the nearest control that way, Tab
// goes in reading order, Submit clicks the focused button, Left / Right move a
// focused slider. The focus is shown from the first navigation input until
// the pointer is used again.

#include <vector>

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

    // ---- hover and focus
    // The Button or Slider under the pointer once the pointer has been used.
    Component* hovered() const;

    enum class Direction { Up, Down, Left, Right };
    // The controls that can take the focus now, in reading order (top row
    // first, left to right).
    void focusables(std::vector<Component*>& out) const;
    Component* focused() const { return focused_.get(); }
    // Shown: the player is steering with keys or a controller.
    bool focusVisible() const { return focusVisible_ && focused_.get() != nullptr; }
    void setFocus(Component* control, bool visible = true);
    // The nearest focusable control in that direction; a focused slider
    // takes Left and Right as value steps. A first move only shows the focus.
    void navigate(Direction direction);
    void focusNext(bool backwards = false);
    // Clicks the focused button (a first press only shows the focus).
    void submit();
    // Once a frame: the named inputs "UI Up", "UI Down", "UI Left", "UI
    // Right", "UI Next", "UI Previous", "UI Submit", "UI Cancel" and the axes
    // "UI Horizontal" / "UI Vertical" (held past half way, repeating). Cancel
    // is the back key while the cursor is free (menus and dialogues).
    void readNavigationInput(float unscaledDeltaTime);

    // Seconds a held stick waits before it repeats, and then between steps.
    static constexpr float repeatDelay = 0.4f;
    static constexpr float repeatInterval = 0.15f;

private:
    // A focus gone ineligible (its dialogue closed) moves to the screen's
    // focusFirst button, or else the first control in reading order.
    Component* liveFocus();
    void stepSlider(Slider& slider, float direction);
    void stickStep(float value, float& heldFor, Direction negative, Direction positive, float dt);

    Ref<Component> pressed_;
    Ref<Component> focused_;
    bool focusVisible_ = false;
    bool pointerSeen_ = false;
    Vector2 pointerAt_{};
    float stickXHeld_ = 0.0f;
    float stickYHeld_ = 0.0f;
    UiSystem* previous_ = nullptr;
};

}  // namespace pd
