#pragma once
// Uploads an RGBA image with its whole mip chain, each level the 2x2 average
// of the one above, made here rather than by glGenerateMipmap: a software
// driver compiles a program of its own for that at its first use, a tenth of
// a second the first frame would wait for. Needs a current context and the
// texture bound to GL_TEXTURE_2D.

#include <cstdint>
#include <vector>

namespace pd::render {

// `rgba` holds `width` x `height` texels, rows packed.
void uploadWithMips(std::vector<std::uint8_t> rgba, int width, int height);

// The next level down of a packed RGBA image (each side halved, at least 1).
std::vector<std::uint8_t> halveRgba(const std::vector<std::uint8_t>& rgba, int width, int height);

}  // namespace pd::render
