#pragma once
// The surface patterns of materials.h, baked into tiling textures: each one
// is drawn once into a square image that repeats every `tile` metres (its
// noise and its seams made to wrap at the tile's edge), so the fragment
// shader only samples it (mipmaps stand in for the fading of fine grain with
// distance). A texel holds the pattern's factor on the material colour, halved
// (0..2 fits 8 bits), and in alpha the weight of the pattern's own added
// colour (brick mortar, asphalt chips):
//
//     colour = clamp(base * rgb * 2 + addColour * a, 0, 1)

#include <array>
#include <cstdint>
#include <vector>

namespace pd::render {

struct PatternImage {
    int size = 0;                     // texels a side
    float tileX = 1.0f, tileY = 1.0f;  // metres the image covers along u and v
    bool crisp = false;                // square pixels of its own: magnified without blending
    std::array<float, 3> add{};        // the added colour
    std::vector<std::uint8_t> rgba;    // size * size texels, rows of v
};

// Patterns 1..14 (materials.h); an empty image for any other number. Made on
// as many threads as help; the same bytes on every run.
PatternImage bakePattern(int pattern);

}  // namespace pd::render
