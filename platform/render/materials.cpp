/*
 * Turns texture names into pattern numbers by their place in one fixed list, so inserting or
 * reordering names renumbers the patterns after them.
 */
#include "platform/render/materials.h"

#include <set>

#include "platform/core/log.h"

namespace pd::render {

const std::vector<std::string>& textureNames() {
    static const std::vector<std::string> names = {"grass", "sand",  "dirt", "concrete", "brick", "wood",
                                                   "metal", "camo",  "asphalt", "roof",  "crate",
                                                   "digital", "tiger", "woodland", "glow"};
    return names;
}

int patternFor(std::string_view textureName) {
    if (textureName.empty()) return 0;
    const auto& names = textureNames();
    // Index plus one keeps 0 free for plain colour: "grass" at index 0 gives 1, "glow" at 14 gives
    // 15.
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == textureName) return static_cast<int>(i) + 1;
    static std::set<std::string, std::less<>> reported;
    // `second` is true only when the name was new to the set.
    if (reported.insert(std::string(textureName)).second)
        Log::error("render: unknown texture \"" + std::string(textureName) + "\", drawn in plain colour");
    return 0;
}

}  // namespace pd::render
