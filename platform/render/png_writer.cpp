/*
 * Checks that the buffer covers width by height RGBA pixels, then has stb_image_write, compiled
 * privately into this unit, write it as a PNG.
 */
#include <cstdint>
#include <string>
#include <vector>

#include "platform/render/renderer.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace pd::render {

bool writePng(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0 || rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return false;
    // The last argument is the row stride in bytes: 100 pixels take 400.
    return stbi_write_png(file.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

}  // namespace pd::render
