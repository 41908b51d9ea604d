#pragma once
// The desktop frontend: an SDL2 window, the OpenGL renderer and the devices.
// It shows "Loading..." before the first scene and whenever a scene load is
// pending, holds the pointer for mouse look while the player plays on foot
// (pointer_lock.h), keeps the stored setting "fullscreen" in step with F11,
// caps the frame rate at 240 without vertical sync, and makes
// Device::vibrate() rumble the game controllers while the window is open.

#include "platform/render/frontend.h"

namespace pd::render {

std::unique_ptr<Frontend> makeGameFrontend(const std::filesystem::path& dataRoot);

// The game executable loads all of the above as a module beside it
// (pd_frontend) only when a window or a screenshot is asked for, and makes the
// frontend through this one exported function; the caller owns the result.
inline constexpr const char* kGameFrontendEntry = "pd_make_game_frontend";
using GameFrontendEntry = Frontend* (*)(const char* dataRoot);

}  // namespace pd::render

extern "C" pd::Frontend* pd_make_game_frontend(const char* dataRoot);
