#pragma once
// The surfaces the renderer generates for Material.texture names: patterns
// computed per pixel from the surface's position in metres (in the object's
// own axes, scaled), so a stretched wall gets more bricks rather than longer
// ones, and neighbouring pieces of a floor line up.

#include <string>
#include <string_view>
#include <vector>

namespace pd::render {

// "grass", "sand", "dirt", "concrete", "brick", "wood", "metal", "camo",
// "asphalt", "roof", "crate", the small-scale skins "digital", "tiger",
// "woodland", and "glow" (the plain colour, unlit: flashes and lamps), in the
// order of their pattern numbers (1..15).
const std::vector<std::string>& textureNames();

// 0 (plain colour) for an empty name; also for an unknown one, which is
// reported once per name with an error line.
int patternFor(std::string_view textureName);

}  // namespace pd::render
