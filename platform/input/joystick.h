#pragma once
// On-screen sticks. The stick's object is the background (its RectTransform's
// rect); an optional handle child follows the finger. A press on the stick's
// graphics starts a drag (the background needs a raycast target, such as an
// Image, to be hit); while it lasts the values are the finger's offset from
// the centre of the background divided by the range, each axis clamped to
// -1..1 on its own. That is a square gate: a full diagonal reads (1, 1), not
// (0.71, 0.71), and the vector's length is not clamped. Going up (anywhere),
// a lost up, or the stick being switched off returns both values to 0 and
// re-centres the handle.
//
// The UI has a single pointer, so one stick or button is held at a time.

#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace pd {

class OnScreenStick : public Component, public PointerHandler {
public:
    // Canvas units from the centre to full deflection; 0 (or less) is half
    // the background's width.
    float range = 0.0f;
    // Laid out in the middle of the background (anchors and pivot at 0.5),
    // where anchoredPosition 0 is its rest; it moves by value * range.
    Ref<RectTransform> handle;
    // Named input axes (platform/input/input.h) the values are written to as
    // they change; empty names are not written.
    std::string axisX;
    std::string axisY;

    float horizontal() const { return value_.x; }
    float vertical() const { return value_.y; }
    bool dragging() const { return dragging_; }

    void onDisable() override;

    static void describe(TypeBuilder<OnScreenStick>& t);

protected:
    OnScreenStick() = default;
    // After every change of the values (press, move, release).
    virtual void moved() {}

private:
    void pointerPressed(Vector2 screenPoint) override;
    void pointerDragged(Vector2 screenPoint) override;
    void pointerReleased(Vector2 screenPoint, bool over) override;
    void follow(Vector2 screenPoint);
    void set(Vector2 value, float reach);

    Vector2 value_{};
    bool dragging_ = false;
};

// The stick game code reads directly (horizontal(), vertical(), joystickUp).
class Joystick : public OnScreenStick {
public:
    // True while the stick is not dragged. The stick clears it on the press
    // and on every move of a drag, and sets it when the drag ends.
    bool joystickUp = true;

    static void describe(TypeBuilder<Joystick>& t);

private:
    void moved() override { joystickUp = !dragging(); }
};

}  // namespace pd
