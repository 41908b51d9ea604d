/*
 * Turns writes from devices or a script into values that stay the same for a whole frame. The
 * static reads forward to the current InputState and fall back to zero, false or None when there
 * is none. Axis, button, key and back-key writes only land in a pending value or queue;
 * beginFrame, called from the world's input hook, moves them into the fields the reads look at.
 * Pointer calls skip that step and reach both the state and the UI at once.
 */
#include "platform/input/input.h"

#include <cmath>

#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/ui/ui_system.h"

namespace pd {
namespace {
// Not owned. The constructor points it at the new instance, which remembers the former one, so
// living instances form a stack.
InputState* g_current = nullptr;
}  // namespace

// ---------------------------------------------------------------- Input

float Input::getAxis(std::string_view name) {
    const InputState* s = InputState::current();
    return s ? s->axis(name) : 0.0f;
}

float Input::getAxisRaw(std::string_view name) {
    const InputState* s = InputState::current();
    return s ? s->axisRaw(name) : 0.0f;
}

bool Input::getButton(std::string_view name) {
    const InputState* s = InputState::current();
    return s && s->button(name);
}

bool Input::getButtonDown(std::string_view name) {
    const InputState* s = InputState::current();
    return s && s->buttonDown(name);
}

bool Input::getButtonUp(std::string_view name) {
    const InputState* s = InputState::current();
    return s && s->buttonUp(name);
}

bool Input::getKey(KeyCode key) {
    const InputState* s = InputState::current();
    return s && s->key(key);
}

bool Input::getKeyDown(KeyCode key) {
    const InputState* s = InputState::current();
    return s && s->keyDown(key);
}

bool Input::getKeyUp(KeyCode key) {
    const InputState* s = InputState::current();
    return s && s->keyUp(key);
}

bool Input::backKeyDown() {
    const InputState* s = InputState::current();
    return s && s->backKeyDown();
}

Vector2 Input::pointerPosition() {
    const InputState* s = InputState::current();
    return s ? s->pointerPosition() : Vector2{};
}

InputDevice Input::lastDevice() {
    const InputState* s = InputState::current();
    return s ? s->lastDevice() : InputDevice::None;
}

bool Input::pointerHeld() {
    const InputState* s = InputState::current();
    return s && s->pointerHeld();
}

// ---------------------------------------------------------------- InputState

InputState::InputState() : previous_(g_current) { g_current = this; }

// Clearing the shared cell turns the world's hook into a no-op. The pointer then goes back to the
// instance that was current at construction, which relies on instances being destroyed in reverse
// order of creation.
InputState::~InputState() {
    if (hookTarget_) *hookTarget_ = nullptr;
    g_current = previous_;
}

InputState* InputState::current() { return g_current; }

void InputState::attach(World& world) {
    // The earlier hook is not removed from its world; emptying its cell silences it, so a second
    // attach does not settle input twice a frame.
    if (hookTarget_) *hookTarget_ = nullptr;
    hookTarget_ = std::make_shared<InputState*>(this);
    world.addHook(FrameHook::Input, [target = hookTarget_] {
        if (*target) (*target)->beginFrame(Time::unscaledDeltaTime());
    });
}

void InputState::setAxis(std::string_view name, float value) {
    auto it = axes_.find(name);
    if (it == axes_.end()) it = axes_.emplace(std::string(name), Axis{}).first;
    // Only the pending value changes here; axisRaw shows it after the next beginFrame. Of two
    // writes in one frame, the last one counts.
    it->second.written = std::isnan(value) ? 0.0f : Mathf::Clamp(value, -1.0f, 1.0f);
}

// Finds the entry or makes a released one. References to map elements survive rehashing, so the
// result stays usable while other names are added.
InputState::Button& InputState::buttonNamed(std::string_view name) {
    auto it = buttons_.find(name);
    if (it == buttons_.end()) it = buttons_.emplace(std::string(name), Button{}).first;
    return it->second;
}

void InputState::pressButton(std::string_view name) { buttonNamed(name).queued.push_back(true); }
void InputState::releaseButton(std::string_view name) { buttonNamed(name).queued.push_back(false); }

void InputState::tapButton(std::string_view name) {
    Button& b = buttonNamed(name);
    b.queued.push_back(true);
    b.queued.push_back(false);
}

void InputState::pressBackKey() { backQueued_ = true; }

// KeyCode::None and values outside the enumeration have no entry.
int InputState::keyIndex(KeyCode key) {
    const int i = static_cast<int>(key);
    return i > 0 && i < keyCodeCount ? i : -1;
}

const InputState::Button* InputState::keyEntry(KeyCode key) const {
    const int i = keyIndex(key);
    return i < 0 ? nullptr : &keys_[static_cast<std::size_t>(i)];
}

void InputState::pressKey(KeyCode key) {
    if (const int i = keyIndex(key); i >= 0) keys_[static_cast<std::size_t>(i)].queued.push_back(true);
}

void InputState::releaseKey(KeyCode key) {
    if (const int i = keyIndex(key); i >= 0) keys_[static_cast<std::size_t>(i)].queued.push_back(false);
}

void InputState::tapKey(KeyCode key) {
    pressKey(key);
    releaseKey(key);
}

void InputState::releaseAllKeys() {
    // The release goes behind changes still queued instead of replacing them. A key with only a
    // press waiting therefore still reads down for one frame and up in the next.
    for (Button& b : keys_)
        if (b.held || !b.queued.empty()) b.queued.push_back(false);
}

bool InputState::key(KeyCode key) const {
    const Button* b = keyEntry(key);
    return b && b->held;
}

bool InputState::keyDown(KeyCode key) const {
    const Button* b = keyEntry(key);
    return b && b->down;
}

bool InputState::keyUp(KeyCode key) const {
    const Button* b = keyEntry(key);
    return b && b->up;
}

void InputState::pointerDown(Vector2 screenPoint) {
    pointer_ = screenPoint;
    pointerHeld_ = true;
    if (UiSystem* ui = UiSystem::current()) ui->pointerDown(screenPoint);
}

void InputState::pointerUp(Vector2 screenPoint) {
    pointer_ = screenPoint;
    pointerHeld_ = false;
    if (UiSystem* ui = UiSystem::current()) ui->pointerUp(screenPoint);
}

void InputState::pointerMove(Vector2 screenPoint) {
    pointer_ = screenPoint;
    if (UiSystem* ui = UiSystem::current()) ui->pointerMove(screenPoint);
}

void InputState::settle(Button& b) {
    b.down = b.up = false;
    // Changes that change nothing (a press while held) are dropped; the
    // first real change applies and later ones wait for the next frames.
    while (!b.queued.empty()) {
        // With held true and a press then a release queued, the press is dropped and the release
        // applies in the same call, so up is set now. With held false, the press applies and the
        // release stays queued for the next frame.
        const bool press = b.queued.front();
        b.queued.pop_front();
        if (press == b.held) continue;
        b.held = press;
        (press ? b.down : b.up) = true;
        break;
    }
}

void InputState::beginFrame(float unscaledDeltaTime) {
    // A negative, zero or non-finite time gives a step of 0, so smoothed axes do not advance,
    // while buttons, keys and raw values still update.
    const float dt = std::isfinite(unscaledDeltaTime) && unscaledDeltaTime > 0.0f ? unscaledDeltaTime : 0.0f;

    for (auto& [name, b] : buttons_) settle(b);
    for (Button& b : keys_) settle(b);

    // Several presses within one frame are one key bounce, not several presses.
    backDown_ = backQueued_;
    backQueued_ = false;

    for (auto& [name, a] : axes_) {
        a.raw = a.written;
        // The product is negative only for opposite signs, so a raw value of 0 lets the axis glide
        // back. Going from 0.6 to a raw -1 restarts at 0 and, with a 1/60 s frame, reads -0.05.
        if (a.raw * a.smoothed < 0.0f) a.smoothed = 0.0f;
        // The landing allows for float rounding, so twenty 1/60 s frames
        // take a held axis exactly to 1 rather than a hair short of it.
        const float step = axisSpeed * dt;
        const bool lands = std::fabs(a.raw - a.smoothed) <= step + 1e-5f;
        a.smoothed = lands ? a.raw : Mathf::MoveTowards(a.smoothed, a.raw, step);
    }
}

float InputState::axis(std::string_view name) const {
    // A lookup with find does not insert, so asking for an unknown name leaves the map as it is.
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second.smoothed;
}

float InputState::axisRaw(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second.raw;
}

bool InputState::button(std::string_view name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.held;
}

bool InputState::buttonDown(std::string_view name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.down;
}

bool InputState::buttonUp(std::string_view name) const {
    auto it = buttons_.find(name);
    return it != buttons_.end() && it->second.up;
}

}  // namespace pd
