#pragma once
// The UI's sprites, drawn by code from simple shapes at start-up: white
// shapes in the alpha channel, tinted by the Image colour when drawn.
//   "rounded"  a rounded rectangle, drawn nine-sliced so corners stay round at any size
//   "circle", "ring"
//   "outline"  the rim of "rounded", nine-sliced the same way (the keyboard focus)
//   icons "pause", "fire", "reload", "grenade", "jump", "crouch", "zoom",
//         "swap", "hit_arrow", "lock", "coin", "check", "play", "arrow_left",
//         "arrow_right", "gear", "star", "info", "video", "heart", "back",
//         "arrow_up", "arrow_down", "turn_left", "turn_right" (the helicopter's panel)
//   the cross-hair's "hit_marker" and "kill_marker"
//   "scope_lens"  a scope's view: black round a clear disc, with its cross-hair
//   pictures of the house ads: "parachute", "rifle" (with "heart", "grenade")

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pd::render {

struct SpriteImage {
    int size = 0;                       // square, pixels a side
    std::vector<std::uint8_t> alpha;    // rows from the bottom, so v grows upwards as UI y does
    // Nine-slice border in texels (0: stretched whole).
    int border = 0;
};

// Empty image (size 0) for names it does not know.
SpriteImage makeSprite(std::string_view name);
const std::vector<std::string>& spriteNames();

// The icon a touch button shows for a named input ("Fire" -> "fire"); empty when none fits.
std::string_view iconForButton(std::string_view buttonName);

}  // namespace pd::render
