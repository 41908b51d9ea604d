/*
 * Turns pointer presses on a background rectangle into two axis values. Press and drag go through
 * follow(), which measures the finger's offset, and every path ends in set(), which stores the
 * value, places the handle, writes the named axes and calls moved(). dragging_ has to be updated
 * before set() runs, because a moved() override may read it.
 */
#include "platform/input/joystick.h"

#include <cmath>

#include "platform/core/game_object.h"
#include "platform/input/input.h"
#include "platform/ui/canvas.h"

namespace pd {
namespace {

// Pixels per canvas unit, as the stick's layout uses them.
float pixelsPerUnit(const GameObject& g) {
    const Canvas* canvas = g.getComponentInParent<Canvas>();
    return canvas ? canvas->rootCanvas().scaleFactor() : 1.0f;
}

// NaN is tested first because every ordering comparison with it is false, so a clamp could pass it
// on.
float clampUnit(float v) { return std::isnan(v) ? 0.0f : Mathf::Clamp(v, -1.0f, 1.0f); }

}  // namespace

void OnScreenStick::onDisable() {
    if (!dragging_) return;
    if (UiSystem* ui = UiSystem::current()) ui->cancelPress(*this);
    dragging_ = false;
    set(Vector2::zero(), 0.0f);
}

void OnScreenStick::pointerPressed(Vector2 screenPoint) {
    dragging_ = true;
    follow(screenPoint);
}

void OnScreenStick::pointerDragged(Vector2 screenPoint) {
    if (dragging_) follow(screenPoint);
}

void OnScreenStick::pointerReleased(Vector2 /*screenPoint*/, bool /*over*/) {
    dragging_ = false;
    set(Vector2::zero(), 0.0f);
}

void OnScreenStick::follow(Vector2 screenPoint) {
    const auto* background = getComponent<RectTransform>();
    if (!background) {
        set(Vector2::zero(), 0.0f);
        return;
    }
    const float scale = pixelsPerUnit(gameObject());
    const Rect r = background->screenRect();
    // With range 0, a background 300 pixels wide on a canvas scaled by 2 gives 300 / 2 * 0.5 = 75
    // units.
    const float reach = range > 0.0f ? range : r.width / scale * 0.5f;
    // Negated so that a NaN reach also ends here, along with the zero width that would divide by
    // zero below.
    if (!(reach > 0.0f) || !std::isfinite(reach)) {
        set(Vector2::zero(), 0.0f);
        return;
    }
    // With that reach of 75, a finger 90 pixels right of the centre is 45 units away and x reads
    // 0.6.
    const Vector2 offset = (screenPoint - r.center()) / scale;
    set({clampUnit(offset.x / reach), clampUnit(offset.y / reach)}, reach);
}

void OnScreenStick::set(Vector2 value, float reach) {
    value_ = value;
    if (RectTransform* h = handle.get()) h->anchoredPosition = value * reach;
    if (InputState* input = InputState::current()) {
        if (!axisX.empty()) input->setAxis(axisX, value.x);
        if (!axisY.empty()) input->setAxis(axisY, value.y);
    }
    moved();
}

void OnScreenStick::describe(TypeBuilder<OnScreenStick>& t) {
    t.field("range", &OnScreenStick::range)
        .field("handle", &OnScreenStick::handle)
        .field("axisX", &OnScreenStick::axisX)
        .field("axisY", &OnScreenStick::axisY);
}

void Joystick::describe(TypeBuilder<Joystick>& t) {
    t.inherit<OnScreenStick>().field("joystickUp", &Joystick::joystickUp);
}

PD_COMPONENT(Joystick)

}  // namespace pd
