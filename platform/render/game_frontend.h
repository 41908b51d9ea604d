#pragma once
// The desktop frontend: an SDL2 window, the OpenGL renderer and the devices.

#include "platform/render/frontend.h"

namespace pd::render {

std::unique_ptr<Frontend> makeGameFrontend(const std::filesystem::path& dataRoot);

}  // namespace pd::render
