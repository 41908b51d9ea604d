#pragma once
// When the desktop pointer is held for mouse look: while the player plays on
// foot (an active, unpaused, living kit player whose mouse look is on, and
// the game running), and not while a dialogue, the pause or a service overlay
// (an ad, the quit dialogue) is up: those need a free pointer. A dialogue is
// UI that catches the pointer at the middle of the screen and is bigger than
// a button (the HUD's touch controls do not count).

namespace pd::render {

bool wantsPointerLock();

}  // namespace pd::render
