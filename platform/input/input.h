#pragma once
// Named input: the axes and buttons the game reads ("Joystick Move X",
// "Fire"), the device back key and the pointer. Devices, on-screen controls
// and the script driver write into the current InputState; game code reads
// through Input.
//
// Everything a frame reads is settled by InputState::beginFrame, which the
// world's input hook runs before any component: presses, releases and axis
// values written during a frame show from the next beginFrame on, so every
// reader in a frame sees the same values. Pointer position and held state are
// the exception: they follow the device at once, as the UI they drive does.

#include <array>
#include <deque>
#include <functional>
#include <unordered_map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/input/key_code.h"

namespace pd {

class World;

// The kind of device the player used last. The on-screen controls show for
// touch and step aside for a keyboard, a mouse or a game controller.
enum class InputDevice { None, KeyboardMouse, Controller, Touch };

// The game-facing reads. Names nobody has written yet read 0 / false.
class Input {
public:
    // Follows the raw value at InputState::axisSpeed units per second.
    static float getAxis(std::string_view name);
    // -1..1, as last written.
    static float getAxisRaw(std::string_view name);
    static bool getButton(std::string_view name);
    // Went down / up this frame.
    static bool getButtonDown(std::string_view name);
    static bool getButtonUp(std::string_view name);
    // A keyboard key by code: held, went down / up this frame.
    static bool getKey(KeyCode key);
    static bool getKeyDown(KeyCode key);
    static bool getKeyUp(KeyCode key);
    // The device back key (Escape on desktops) went down this frame.
    static bool backKeyDown();
    // Screen pixels, origin bottom-left, y up.
    static Vector2 pointerPosition();
    static bool pointerHeld();
    // None until a device has been used (and when there is no input at all).
    static InputDevice lastDevice();
};

class InputState {
public:
    // How fast smoothed axes follow their raw value, in units per second.
    static constexpr float axisSpeed = 3.0f;

    InputState();
    ~InputState();
    InputState(const InputState&) = delete;
    InputState& operator=(const InputState&) = delete;

    // The newest one alive; nullptr when there is none.
    static InputState* current();

    // Runs beginFrame from the world's input hook with the frame's unscaled
    // time, so pausing the game does not freeze the controls. Attaching again
    // moves the hook. The hook stays with the world and does nothing once this
    // InputState is gone, so either may go first.
    void attach(World& world);

    // Feeding. Axis values are clamped to -1..1 (NaN counts as 0) and held until changed.
    void setAxis(std::string_view name, float value);
    void pressButton(std::string_view name);
    void releaseButton(std::string_view name);
    // Down in the next frame, up in the one after.
    void tapButton(std::string_view name);
    void pressBackKey();
    // Keys by code settle like buttons: one change per key a frame.
    void pressKey(KeyCode key);
    void releaseKey(KeyCode key);
    void tapKey(KeyCode key);
    // Lets go of every key held (the window lost focus).
    void releaseAllKeys();
    // Also handed to the current UiSystem, if there is one.
    void pointerDown(Vector2 screenPoint);
    void pointerUp(Vector2 screenPoint);
    void pointerMove(Vector2 screenPoint);
    // The devices say what the player just used (the script driver does not:
    // what it feeds is no device of the player's).
    void noteDevice(InputDevice device) { lastDevice_ = device; }

    // Starts a frame: last frame's went-down / went-up flags end, one queued
    // change per button takes effect (a press and a release queued together
    // come out as down this frame and up the next), and smoothed axes move
    // toward their raw value, dropping to 0 first when the raw value changed sign.
    void beginFrame(float unscaledDeltaTime);

    // Reading (Input forwards here).
    float axis(std::string_view name) const;
    float axisRaw(std::string_view name) const;
    bool button(std::string_view name) const;
    bool buttonDown(std::string_view name) const;
    bool buttonUp(std::string_view name) const;
    bool backKeyDown() const { return backDown_; }
    bool key(KeyCode key) const;
    bool keyDown(KeyCode key) const;
    bool keyUp(KeyCode key) const;
    Vector2 pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return pointerHeld_; }
    InputDevice lastDevice() const { return lastDevice_; }

private:
    struct Axis {
        float written = 0.0f;
        float raw = 0.0f;
        float smoothed = 0.0f;
    };
    struct Button {
        std::deque<bool> queued;  // true: press, false: release
        bool held = false;
        bool down = false;
        bool up = false;
    };

    // Read by name many times a frame; each entry settles on its own, so no order is kept.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, Axis, NameHash, std::equal_to<>> axes_;
    std::unordered_map<std::string, Button, NameHash, std::equal_to<>> buttons_;
    std::array<Button, keyCodeCount> keys_{};
    bool backQueued_ = false;
    bool backDown_ = false;
    Vector2 pointer_{};
    bool pointerHeld_ = false;
    InputDevice lastDevice_ = InputDevice::None;
    // Shared with the world hook, which stops calling once this is cleared.
    std::shared_ptr<InputState*> hookTarget_;
    InputState* previous_ = nullptr;

    Button& buttonNamed(std::string_view name);
    static void settle(Button& b);
    static int keyIndex(KeyCode key);
    const Button* keyEntry(KeyCode key) const;
};

}  // namespace pd
