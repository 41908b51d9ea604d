/*
 * Turns SDL events into named buttons, axes and pointer calls on the current InputState, using
 * bindings read from JSON over a set of built-in ones. A pump runs in three steps: beginPump
 * zeroes the mouse and wheel sums, handle takes each event, and endPump turns the sums, held keys
 * and left stick into axis values. Buttons go out as their events arrive, through press and
 * release, which count holders per name so that several keys can share one. Axis values pass
 * through writeAxis, which forwards changes only.
 */
#include "platform/render/device_input.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/core/log.h"
#include "platform/input/cursor.h"
#include "platform/input/input.h"
#include "platform/input/look_settings.h"
#include "platform/render/sdl_key_code.h"

namespace pd::render {
namespace {

// Looked up afresh at each use, and callers test it for null, so press counts and axis values are
// still tracked while there is no current state.
InputState* input() { return InputState::current(); }

float stickValue(Sint16 raw, float deadZone) {
    // The raw range is lopsided: -32768 / 32767 falls just below -1, hence the lower bound.
    float v = std::max(-1.0f, static_cast<float>(raw) / 32767.0f);
    if (std::fabs(v) < deadZone) return 0.0f;
    // Rescaled so the stick still reaches 1 past the dead zone.
    return (v - Mathf::Sign(v) * deadZone) / (1.0f - deadZone);
}

}  // namespace

DeviceInput::DeviceInput() {
    runKeys_ = {SDLK_LSHIFT, SDLK_RSHIFT};
    // Each entry is key, whether it drives x (otherwise y), and its push: W gives y +1, A gives x
    // -1.
    moveKeys_ = {{SDLK_w, false, 1}, {SDLK_s, false, -1}, {SDLK_d, true, 1}, {SDLK_a, true, -1}};
    backKeys_ = {SDLK_ESCAPE};
}

DeviceInput::~DeviceInput() {
    // pads_ owns one open handle per connected controller.
    for (auto& [id, pad] : pads_) SDL_GameControllerClose(pad);
}

// Only what the file names is replaced: an absent section leaves its current bindings, and a list
// that is present replaces the old one whole instead of adding to it.
bool DeviceInput::loadBindings(const std::filesystem::path& file) {
    std::ifstream in(file);
    // With exceptions turned off, a parse failure comes back as a discarded value, which the check
    // below catches along with a root that is not an object.
    nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (!in || j.is_discarded() || !j.is_object()) {
        Log::error("input: cannot read " + file.string() + "; using the built-in keys");
        return false;
    }
    auto keyOf = [&](const std::string& name) {
        SDL_Keycode k = SDL_GetKeyFromName(name.c_str());
        if (k == SDLK_UNKNOWN) Log::error("input: unknown key '" + name + "' in " + file.string());
        return k;
    };
    // Parsing no longer throws, but reading still does: a value of the wrong type or a move key
    // without "key" ends up in the catch below.
    try {
        if (auto m = j.find("move"); m != j.end()) {
            moveX_ = m->value("xAxis", moveX_);
            moveY_ = m->value("yAxis", moveY_);
            walk_ = m->value("walk", walk_);
            run_ = m->value("run", run_);
            if (m->contains("runKeys")) {
                runKeys_.clear();
                for (const auto& k : (*m)["runKeys"]) runKeys_.push_back(keyOf(k.get<std::string>()));
            }
            if (m->contains("keys")) {
                moveKeys_.clear();
                // Axis defaults to x and value to 1, so an entry with only a key pushes right; any
                // axis text other than "x" means y.
                for (const auto& k : (*m)["keys"])
                    moveKeys_.push_back({keyOf(k.at("key").get<std::string>()), k.value("axis", "x") == "x",
                                         k.value("value", 1.0f)});
            }
        }
        if (auto b = j.find("buttons"); b != j.end()) {
            keyButtons_.clear();
            for (auto it = b->begin(); it != b->end(); ++it) keyButtons_[keyOf(it.key())] = it->get<std::string>();
        }
        if (auto b = j.find("shiftButtons"); b != j.end()) {
            shiftKeyButtons_.clear();
            for (auto it = b->begin(); it != b->end(); ++it) shiftKeyButtons_[keyOf(it.key())] = it->get<std::string>();
        }
        if (auto b = j.find("backKeys"); b != j.end()) {
            backKeys_.clear();
            for (const auto& k : *b) backKeys_.push_back(keyOf(k.get<std::string>()));
        }
        if (auto m = j.find("mouse"); m != j.end()) {
            mouseLeft_ = m->value("left", mouseLeft_);
            mouseRight_ = m->value("right", mouseRight_);
            mouseX_ = m->value("xAxis", mouseX_);
            mouseY_ = m->value("yAxis", mouseY_);
            wheel_ = m->value("wheelAxis", wheel_);
            wheelStep_ = m->value("wheelStep", wheelStep_);
            defaultSensitivity_ = m->value("defaultSensitivity", defaultSensitivity_);
        }
        if (auto c = j.find("controller"); c != j.end()) {
            // An unnamed controller axis becomes the empty string, which writeAxis ignores, so it
            // stays unbound.
            padRightX_ = c->value("rightX", "");
            padRightY_ = c->value("rightY", "");
            padRightTrigger_ = c->value("rightTrigger", "");
            padLeftTrigger_ = c->value("leftTrigger", "");
            padMenuX_ = c->value("menuX", "");
            padMenuY_ = c->value("menuY", "");
            // The upper bound keeps the divisor 1 - deadZone in stickValue at 0.1 or more.
            deadZone_ = Mathf::Clamp(c->value("deadZone", deadZone_), 0.0f, 0.9f);
            if (auto b = c->find("buttons"); b != c->end())
                for (auto it = b->begin(); it != b->end(); ++it) {
                    auto button = SDL_GameControllerGetButtonFromString(it.key().c_str());
                    if (button == SDL_CONTROLLER_BUTTON_INVALID) continue;
                    // One name, or several ("a" jumps and presses the focused button).
                    std::vector<std::string>& names = padButtons_[button];
                    // A button listed in the file loses its earlier names; the ones not listed
                    // keep theirs.
                    names.clear();
                    if (it->is_array()) {
                        for (const auto& n : *it) names.push_back(n.get<std::string>());
                    } else {
                        names.push_back(it->get<std::string>());
                    }
                }
            if (auto b = c->find("backButtons"); b != c->end())
                for (const auto& name : *b) {
                    auto button = SDL_GameControllerGetButtonFromString(name.get<std::string>().c_str());
                    if (button != SDL_CONTROLLER_BUTTON_INVALID) padBack_.push_back(button);
                }
        }
    } catch (const nlohmann::json::exception& e) {
        Log::error("input: " + file.string() + ": " + e.what());
        return false;
    }
    return true;
}

// Counts holders so that a name goes down once and comes up with its last holder. With two keys on
// one name, the counts run 1, 2, 1, 0, and only the first and last steps reach the input state.
void DeviceInput::press(const std::string& name) {
    if (name.empty()) return;
    if (held_[name]++ == 0)
        if (InputState* in = input()) in->pressButton(name);
}

void DeviceInput::release(const std::string& name) {
    auto it = held_.find(name);
    // A release with no outstanding press is dropped. This happens when a key held through
    // releaseAll finally comes up, its count being zero already.
    if (it == held_.end() || it->second == 0) return;
    if (--it->second == 0)
        if (InputState* in = input()) in->releaseButton(name);
}

void DeviceInput::releaseAll() {
    for (auto& [name, count] : held_) {
        if (count > 0)
            if (InputState* in = input()) in->releaseButton(name);
        count = 0;
    }
    // The key-up events for these keys may go to another window, so the held state is forgotten
    // here and not left to them.
    keysHeld_.clear();
    shiftedDown_.clear();
    if (InputState* in = input()) in->releaseAllKeys();
}

bool DeviceInput::rumble(float strength, int milliseconds) {
    // Clamped before the cast, since a float outside the Uint16 range has no defined conversion.
    // Strength 0.5 gives 32767, sent to both motors alike.
    const auto level = static_cast<Uint16>(Mathf::Clamp01(strength) * 65535.0f);
    // A negative duration would wrap to a huge unsigned one.
    const auto ms = static_cast<Uint32>(std::max(milliseconds, 0));
    bool any = false;
    for (auto& [id, pad] : pads_)
        if (SDL_GameControllerRumble(pad, level, level, ms) == 0) any = true;
    return any;
}

void DeviceInput::writeAxis(const std::string& name, float value) {
    if (name.empty()) return;
    auto it = written_.find(name);
    // A steady axis is sent once, not every frame; the first write of a name always goes through.
    if (it != written_.end() && it->second == value) return;
    written_[name] = value;
    if (InputState* in = input()) in->setAxis(name, value);
}

// Scales window units to drawable pixels and flips y. With an 800x600 window on a 1600x1200
// drawable, (100, 50) becomes (200, 1100).
Vector2 DeviceInput::toScreen(float x, float y, int winW, int winH, int pixW, int pixH) const {
    // A window of zero size falls back to a scale of 1 instead of dividing by zero.
    const float sx = winW > 0 ? static_cast<float>(pixW) / static_cast<float>(winW) : 1.0f;
    const float sy = winH > 0 ? static_cast<float>(pixH) / static_cast<float>(winH) : 1.0f;
    // SDL counts from the top; the UI counts from the bottom.
    return {x * sx, static_cast<float>(pixH) - y * sy};
}

// Only per-frame sums are cleared. Held keys and the stick position carry over, because SDL
// reports those only when they change.
void DeviceInput::beginPump() {
    mouseDx_ = 0.0f;
    mouseDy_ = 0.0f;
    wheelSum_ = 0.0f;
}

void DeviceInput::handle(const SDL_Event& e, int winW, int winH, int pixW, int pixH) {
    InputState* in = input();
    const bool locked = Cursor::lockState() == CursorLockMode::Locked;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Repeats would raise the press count again and again while the key comes up just
            // once, leaving the name held.
            if (e.key.repeat) break;
            if (in) in->noteDevice(InputDevice::KeyboardMouse);
            const bool down = e.type == SDL_KEYDOWN;
            const SDL_Keycode k = e.key.keysym.sym;
            // Recorded before the Shift test below, which therefore sees the state after this
            // event.
            keysHeld_[k] = down;
            if (in) down ? in->pressKey(keyCodeOf(k)) : in->releaseKey(keyCodeOf(k));
            if (down && in)
                for (SDL_Keycode b : backKeys_)
                    if (b == k) in->pressBackKey();
            const bool shifted = keysHeld_[SDLK_LSHIFT] || keysHeld_[SDLK_RSHIFT];
            auto shiftIt = shiftKeyButtons_.find(k);
            // The order of the branches matters. A key that went down under its Shift name must
            // release that name even if Shift came up first, so shiftedDown_ is consulted before
            // the plain binding. A key with no Shift binding uses its plain one whether or not
            // Shift is held.
            if (down && shifted && shiftIt != shiftKeyButtons_.end()) {
                press(shiftIt->second);
                shiftedDown_[k] = shiftIt->second;
            } else if (auto sd = shiftedDown_.find(k); !down && sd != shiftedDown_.end()) {
                release(sd->second);
                shiftedDown_.erase(sd);
            } else if (auto it = keyButtons_.find(k); it != keyButtons_.end()) {
                down ? press(it->second) : release(it->second);
            }
            break;
        }
        case SDL_MOUSEMOTION:
            // SDL also reports touches as mouse events under this id; the finger cases handle
            // them, so taking both would count each touch twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID) break;
            if (in && (e.motion.xrel != 0 || e.motion.yrel != 0)) in->noteDevice(InputDevice::KeyboardMouse);
            // Motion is summed even with the cursor locked, since mouse look needs it; only the
            // pointer call below depends on the lock.
            mouseDx_ += static_cast<float>(e.motion.xrel);
            mouseDy_ += static_cast<float>(e.motion.yrel);
            if (in && !locked)
                in->pointerMove(toScreen(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y), winW, winH,
                                         pixW, pixH));
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) break;
            if (in) in->noteDevice(InputDevice::KeyboardMouse);
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // Other mouse buttons have no name and only mark the device as used.
            const std::string* name = e.button.button == SDL_BUTTON_LEFT    ? &mouseLeft_
                                      : e.button.button == SDL_BUTTON_RIGHT ? &mouseRight_
                                                                            : nullptr;
            if (name) down ? press(*name) : release(*name);
            if (in && !locked && e.button.button == SDL_BUTTON_LEFT) {
                Vector2 p = toScreen(static_cast<float>(e.button.x), static_cast<float>(e.button.y), winW, winH, pixW,
                                     pixH);
                down ? in->pointerDown(p) : in->pointerUp(p);
            }
            break;
        }
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
            if (in) in->noteDevice(InputDevice::KeyboardMouse);
            wheelSum_ += e.wheel.preciseY;
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            if (!in) break;
            in->noteDevice(InputDevice::Touch);
            // One pointer: the first finger down owns it until it lifts.
            const Vector2 p{e.tfinger.x * static_cast<float>(pixW), (1.0f - e.tfinger.y) * static_cast<float>(pixH)};
            // A second finger going down fails this test and the id test below, so it is ignored
            // until the first lifts.
            if (e.type == SDL_FINGERDOWN && !fingerDown_) {
                fingerDown_ = true;
                finger_ = e.tfinger.fingerId;
                in->pointerDown(p);
            } else if (fingerDown_ && e.tfinger.fingerId == finger_) {
                if (e.type == SDL_FINGERUP) {
                    fingerDown_ = false;
                    in->pointerUp(p);
                } else {
                    in->pointerMove(p);
                }
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            // On this event, which is a device index; on removal it is the instance id, the key
            // pads_ uses.
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
                // Opening a controller that is already open adds a reference to the same handle,
                // so this close only gives the extra one back.
                if (pads_.count(id)) SDL_GameControllerClose(pad);
                else pads_[id] = pad;
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = pads_.find(e.cdevice.which); it != pads_.end()) {
                SDL_GameControllerClose(it->second);
                pads_.erase(it);
                // A removed controller sends no more axis events, so its last deflection would
                // otherwise keep the player moving.
                stick_ = {};
                for (const std::string* n :
                     {&padRightX_, &padRightY_, &padRightTrigger_, &padLeftTrigger_, &padMenuX_, &padMenuY_})
                    writeAxis(*n, 0.0f);
            }
            break;
        case SDL_CONTROLLERAXISMOTION: {
            const float v = stickValue(e.caxis.value, deadZone_);
            // A stick resting inside its dead zone is no sign of a player.
            if (in && v != 0.0f) in->noteDevice(InputDevice::Controller);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX:
                    // Only stored here; endPump weighs it against the keys. The menu axis gets it
                    // directly.
                    stick_.x = v;
                    writeAxis(padMenuX_, v);
                    break;
                case SDL_CONTROLLER_AXIS_LEFTY:
                    // SDL's stick y grows downwards, so it is negated to make up positive.
                    stick_.y = -v;
                    writeAxis(padMenuY_, -v);
                    break;
                case SDL_CONTROLLER_AXIS_RIGHTX: writeAxis(padRightX_, v); break;
                case SDL_CONTROLLER_AXIS_RIGHTY: writeAxis(padRightY_, -v); break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: writeAxis(padRightTrigger_, std::max(v, 0.0f)); break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT: writeAxis(padLeftTrigger_, std::max(v, 0.0f)); break;
                default: break;
            }
            break;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            if (in) in->noteDevice(InputDevice::Controller);
            const auto button = static_cast<SDL_GameControllerButton>(e.cbutton.button);
            if (down && in)
                for (auto b : padBack_)
                    if (b == button) in->pressBackKey();
            // Separate from the back list above, so one button can both go back and press its
            // names.
            if (auto it = padButtons_.find(button); it != padButtons_.end())
                for (const std::string& name : it->second) down ? press(name) : release(name);
            break;
        }
        default: break;
    }
}

void DeviceInput::endPump() {
    const float sensitivity = defaultSensitivity_ * LookSettings::sensitivityMultiplier();
    const bool invert = LookSettings::invertLook();
    // Written even when the mouse is still, so that the axis returns to zero. A motion of 30 at
    // sensitivity 0.1 and multiplier 1 gives 3.
    writeAxis(mouseX_, mouseDx_ * sensitivity);
    // SDL's y grows downwards; looking up is positive unless inverted.
    writeAxis(mouseY_, -mouseDy_ * sensitivity * (invert ? -1.0f : 1.0f));
    writeAxis(wheel_, wheelSum_ * wheelStep_);

    bool running = false;
    for (SDL_Keycode k : runKeys_) running = running || keysHeld_[k];
    Vector2 keys{};
    // Opposite keys cancel: W and S add up to 0.
    for (const MoveKey& m : moveKeys_)
        if (keysHeld_[m.key]) (m.xAxis ? keys.x : keys.y) += m.value;
    // Clamped before scaling, so two keys for the same direction push no harder than one: 2
    // becomes 1, then 0.8 walking or 1.0 running with the built-in speeds.
    keys.x = Mathf::Clamp(keys.x, -1.0f, 1.0f) * (running ? run_ : walk_);
    keys.y = Mathf::Clamp(keys.y, -1.0f, 1.0f) * (running ? run_ : walk_);
    // Whichever device pushes harder wins each axis.
    writeAxis(moveX_, std::fabs(keys.x) >= std::fabs(stick_.x) ? keys.x : stick_.x);
    // Compared by size, with the sign kept: keys at 0.8 against a stick at -1 give -1. A tie goes
    // to the keys.
    writeAxis(moveY_, std::fabs(keys.y) >= std::fabs(stick_.y) ? keys.y : stick_.y);
}

}  // namespace pd::render
