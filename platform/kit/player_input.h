#pragma once
// The input fields the kit's player reads each frame. The game's input mapping
// component on the player object publishes them by implementing
// PlayerInputSource; the kit finds it with getComponent<PlayerInputSource>().

#include "platform/core/math.h"

namespace pd {

struct PlayerInputFields {
    bool fireHold = false, firePress = false, reloadPress = false, fireModePress = false;
    bool jumpHold = false, jumpPress = false, crouchHold = false, proneHold = false, sprintHold = false;
    bool zoomHold = false, zoomPress = false, leanLeftHold = false, leanRightHold = false;
    bool useHold = false, usePress = false, usePressUp = false, toggleCameraHold = false, toggleCameraDown = false;
    bool grenadeHold = false, deadzonePress = false;
    bool meleePress = false, flashlightPress = false, holsterPress = false, dropPress = false, bulletTimePress = false,
         helpPress = false, menuPress = false, pausePress = false;
    bool selectNextPress = false, selectPrevPress = false, selectGrenPress = false;
    bool selectWeap1Press = false, selectWeap2Press = false, selectWeap3Press = false, selectWeap4Press = false,
         selectWeap5Press = false, selectWeap6Press = false, selectWeap7Press = false, selectWeap8Press = false,
         selectWeap9Press = false, selectWeap0Press = false;
    float mouseWheel = 0;
    float moveX = 0, moveY = 0;  // strafe and forward, -1..1
    float lookX = 0, lookY = 0;  // look rates
};

class PlayerInputSource {
public:
    virtual ~PlayerInputSource() = default;
    virtual const PlayerInputFields& playerInput() const = 0;
    // Writes the look values (the kit resets look input after a pause).
    virtual void setLook(float lookX, float lookY) = 0;
};

}  // namespace pd
