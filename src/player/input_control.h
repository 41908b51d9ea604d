#pragma once
// The on-foot player's input state. Once a frame it reads the touch controls
// by name and publishes the flat set of fields the kit's player, movement,
// look and weapons read: movement and look values, held buttons and buttons
// that went down this frame. It settles the sticks' dead zone, the look
// acceleration curve, sprinting from a strong push, and ignores look input
// while the mission controller does not allow it (the pause).
//
// Put it first on the player object, so the kit reads this frame's values.

#include "platform/core/component.h"
#include "platform/core/coroutine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/player_input.h"

class InputControl : public pd::Component, public pd::PlayerInputFields, public pd::PlayerInputSource {
public:
    // The kit's player on the same object; filled at creation.
    pd::Ref<pd::FpsPlayer> playerComponent;
    // Swipe look applies whenever look input is allowed; when false, only
    // while both swipe axes move.
    bool SwipeEnabled = true;

    bool leftHold = false, rightHold = false, forwardHold = false, backHold = false;
    // -1, 0 or 1 from the direction buttons.
    float moveXButton = 0.0f, moveYButton = 0.0f;
    // Dead zone radius of both sticks, in stick units.
    float deadzone = 0.2f;
    pd::Vector2 moveInput;
    pd::Vector2 lookInput;

    bool xboxDpadLeftHold = false, xboxDpadRightHold = false, xboxDpadUpHold = false, xboxDpadDownHold = false;
    bool xboxDpadLeftPress = false, xboxDpadRightPress = false, xboxDpadUpPress = false, xboxDpadDownPress = false;

    // input x |input|, scaled by the smoothed frame time against a 60 Hz frame:
    // small deflections turn much slower than full ones.
    float AccelerateInput(float input) const;
    // Ends the forced walk forward after one second of game time.
    pd::Routine DefaultInput();

    const pd::PlayerInputFields& playerInput() const override { return *this; }
    void setLook(float x, float y) override;

    void awake() override;
    void onEnable() override;
    void update() override;

    static void describe(pd::TypeBuilder<InputControl>& t);

private:
    pd::Vector2 applyDeadzone(pd::Vector2 stick) const;

    // Edge latches of the direction pad.
    bool xbdpLstate = false, xbdpRstate = false, xbdpUstate = false, xbdpDstate = false;
    // False until DefaultInput has waited: forward movement is forced.
    bool chapie = false;
    pd::RoutineHandle defaultInput_;
};
