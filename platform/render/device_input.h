#pragma once
// Keyboard, mouse, game controllers and touch into the named-input layer,
// as data/input_bindings.json maps them. Mouse look scales the bindings'
// default sensitivity by the player's look settings (platform/input/look_settings.h),
// read every frame.

#include <SDL.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace pd::render {

class DeviceInput {
public:
    DeviceInput();
    ~DeviceInput();
    DeviceInput(const DeviceInput&) = delete;
    DeviceInput& operator=(const DeviceInput&) = delete;

    // A missing or broken file is an error line; the built-in defaults stay.
    bool loadBindings(const std::filesystem::path& file);

    void beginPump();
    // `winW` x `winH` is the window in SDL's units, `pixW` x `pixH` its drawable.
    void handle(const SDL_Event& e, int winW, int winH, int pixW, int pixH);
    // Writes the frame's mouse motion and the movement axes.
    void endPump();
    // Lets go of every key and button held (the window lost focus).
    void releaseAll();
    // Rumbles every connected controller that can; false when none could.
    bool rumble(float strength, int milliseconds);

private:
    struct MoveKey {
        SDL_Keycode key;
        bool xAxis;
        float value;
    };
    void press(const std::string& name);
    void release(const std::string& name);
    void writeAxis(const std::string& name, float value);
    Vector2 toScreen(float x, float y, int winW, int winH, int pixW, int pixH) const;

    std::string moveX_ = "Joystick Move X", moveY_ = "Joystick Move Y";
    float walk_ = 0.8f, run_ = 1.0f;
    std::vector<SDL_Keycode> runKeys_;
    std::vector<MoveKey> moveKeys_;
    std::map<SDL_Keycode, std::string> keyButtons_;
    // Keys that name another input while Shift is held (Shift+Tab).
    std::map<SDL_Keycode, std::string> shiftKeyButtons_;
    std::vector<SDL_Keycode> backKeys_;
    std::string mouseLeft_ = "Fire", mouseRight_ = "Zoom";
    std::string mouseX_ = "Mouse X", mouseY_ = "Mouse Y", wheel_ = "Mouse Scroll Wheel";
    float wheelStep_ = 0.1f, defaultSensitivity_ = 0.1f;
    std::string padRightX_, padRightY_, padRightTrigger_, padLeftTrigger_;
    float deadZone_ = 0.15f;
    std::map<SDL_GameControllerButton, std::vector<std::string>> padButtons_;
    // The left stick also steers the menus' focus through these axes.
    std::string padMenuX_, padMenuY_;
    std::vector<SDL_GameControllerButton> padBack_;

    std::map<SDL_Keycode, bool> keysHeld_;
    // Keys that went down as their Shift name, so they come up as it too.
    std::map<SDL_Keycode, std::string> shiftedDown_;
    std::map<std::string, int> held_;  // presses outstanding per name
    std::map<std::string, float> written_;
    Vector2 stick_{};
    float mouseDx_ = 0.0f, mouseDy_ = 0.0f, wheelSum_ = 0.0f;
    bool fingerDown_ = false;
    SDL_FingerID finger_ = 0;
    std::map<SDL_JoystickID, SDL_GameController*> pads_;
};

}  // namespace pd::render
