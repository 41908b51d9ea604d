#pragma once
// SDL's key symbols as the input layer's key codes.

#include <SDL.h>

#include "platform/input/key_code.h"

namespace pd::render {

// KeyCode::None for keys the game has no code for.
KeyCode keyCodeOf(SDL_Keycode key);

}  // namespace pd::render
