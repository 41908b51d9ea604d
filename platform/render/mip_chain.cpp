/*
 * Builds each mip level on the CPU from the one before it. uploadWithMips sends the current
 * pixels, replaces them with halveRgba's result and halves the size in step, until a 1x1 level has
 * gone out. Both functions round sizes the same way, so buffer and dimensions stay matched.
 */
#include "platform/render/mip_chain.h"

#include <algorithm>
#include <epoxy/gl.h>

namespace pd::render {

std::vector<std::uint8_t> halveRgba(const std::vector<std::uint8_t>& rgba, int width, int height) {
    const int w = std::max(width / 2, 1), h = std::max(height / 2, 1);
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
    auto at = [&](int x, int y, int c) {
        // The clamp matters only when a side is 1: the second sample then repeats the first. A
        // longer odd side loses its last column or row instead, as width 5 gives 2 and reads
        // columns 0 to 3.
        x = std::min(x, width - 1);
        y = std::min(y, height - 1);
        return static_cast<unsigned>(rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                           static_cast<std::size_t>(x)) * 4 + static_cast<std::size_t>(c)]);
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                const unsigned sum = at(2 * x, 2 * y, c) + at(2 * x + 1, 2 * y, c) + at(2 * x, 2 * y + 1, c) +
                                     at(2 * x + 1, 2 * y + 1, c);
                // Adding 2 rounds to nearest: 1, 2, 2, 2 sum to 7 and give 2, not 1.
                out[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)) * 4 +
                    static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum + 2) / 4);
            }
    return out;
}

void uploadWithMips(std::vector<std::uint8_t> rgba, int width, int height) {
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4)
        return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int level = 0;; ++level) {
        glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        // An 8x2 image goes out as 8x2, 4x1, 2x1 and 1x1.
        if (width == 1 && height == 1) break;
        rgba = halveRgba(rgba, width, height);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
}

}  // namespace pd::render
