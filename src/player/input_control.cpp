/*
 * Polls named buttons and axes in update and rewrites the public fields from them, so a flag lasts
 * until the next full update replaces it. Movement adds the direction buttons to the stick after
 * its dead zone, and sprinting is judged from that sum. Stick look goes through the acceleration
 * curve, then the dead zone, and is added to the raw swipe. awake must find the player first,
 * since update stops early without one. The DefaultInput coroutine shares chapie with update,
 * which pushes the stick forward until the wait is over.
 */
#include "player/input_control.h"

#include <cmath>

#include "mission/gameplay_script_handler.h"
#include "platform/core/time.h"
#include "platform/input/input.h"

using pd::Input;

namespace {

// One direction pad axis: `h` above 0 is the positive direction (right, up).
// A press flag is raised on the frame its direction starts; the other
// direction's press flag is left as it was until the axis rests at 0.
struct DpadAxis {
    // References to the owner's fields, so a DpadAxis can be built for one call and dropped while
    // the latches live on in InputControl. All six are bool, so a wrong order in the braces would
    // still compile: hold, press, state for the positive side, then the same for the negative
    // side.
    bool& posHold;
    bool& posPress;
    bool& posState;
    bool& negHold;
    bool& negPress;
    bool& negState;

    void step(float h) const {
        if (h > 0.0f) {
            negState = false;
            negHold = false;
            posHold = true;
            // Read before the latch is set on the next line. On the first frame to the right the
            // latch is false and the press is raised; on the second it is true and the press drops
            // while the hold stays.
            posPress = !posState;
            posState = true;
        } else if (h < 0.0f) {
            posHold = false;
            posState = false;
            negHold = true;
            negPress = !negState;
            negState = true;
        } else {
            // Rest clears the latches too, so the next push in either direction counts as a new
            // press.
            posHold = posPress = negHold = negPress = posState = negState = false;
        }
    }
};

// Naming an inherited field through InputControl still yields a pointer to a member of
// PlayerInputFields. The cast changes the owning class to InputControl, so these pointers have the
// same form as those of the fields declared here.
template <class F>
auto asInputControl(F pd::PlayerInputFields::*member) {
    return static_cast<F InputControl::*>(member);
}

}  // namespace

// Fields inherited from the kit go through asInputControl and the class's own are passed directly.
// The direction pad latches, chapie and the coroutine handle are not registered.
void InputControl::describe(pd::TypeBuilder<InputControl>& t) {
    t.field("playerComponent", &InputControl::playerComponent)
        .field("SwipeEnabled", &InputControl::SwipeEnabled)
        .field("fireHold", asInputControl(&InputControl::fireHold))
        .field("firePress", asInputControl(&InputControl::firePress))
        .field("reloadPress", asInputControl(&InputControl::reloadPress))
        .field("fireModePress", asInputControl(&InputControl::fireModePress))
        .field("jumpHold", asInputControl(&InputControl::jumpHold))
        .field("jumpPress", asInputControl(&InputControl::jumpPress))
        .field("crouchHold", asInputControl(&InputControl::crouchHold))
        .field("proneHold", asInputControl(&InputControl::proneHold))
        .field("sprintHold", asInputControl(&InputControl::sprintHold))
        .field("zoomHold", asInputControl(&InputControl::zoomHold))
        .field("zoomPress", asInputControl(&InputControl::zoomPress))
        .field("leanLeftHold", asInputControl(&InputControl::leanLeftHold))
        .field("leanRightHold", asInputControl(&InputControl::leanRightHold))
        .field("useHold", asInputControl(&InputControl::useHold))
        .field("usePress", asInputControl(&InputControl::usePress))
        .field("usePressUp", asInputControl(&InputControl::usePressUp))
        .field("toggleCameraHold", asInputControl(&InputControl::toggleCameraHold))
        .field("toggleCameraDown", asInputControl(&InputControl::toggleCameraDown))
        .field("grenadeHold", asInputControl(&InputControl::grenadeHold))
        .field("deadzonePress", asInputControl(&InputControl::deadzonePress))
        .field("meleePress", asInputControl(&InputControl::meleePress))
        .field("flashlightPress", asInputControl(&InputControl::flashlightPress))
        .field("holsterPress", asInputControl(&InputControl::holsterPress))
        .field("dropPress", asInputControl(&InputControl::dropPress))
        .field("bulletTimePress", asInputControl(&InputControl::bulletTimePress))
        .field("helpPress", asInputControl(&InputControl::helpPress))
        .field("menuPress", asInputControl(&InputControl::menuPress))
        .field("pausePress", asInputControl(&InputControl::pausePress))
        .field("selectNextPress", asInputControl(&InputControl::selectNextPress))
        .field("selectPrevPress", asInputControl(&InputControl::selectPrevPress))
        .field("selectGrenPress", asInputControl(&InputControl::selectGrenPress))
        .field("selectWeap1Press", asInputControl(&InputControl::selectWeap1Press))
        .field("selectWeap2Press", asInputControl(&InputControl::selectWeap2Press))
        .field("selectWeap3Press", asInputControl(&InputControl::selectWeap3Press))
        .field("selectWeap4Press", asInputControl(&InputControl::selectWeap4Press))
        .field("selectWeap5Press", asInputControl(&InputControl::selectWeap5Press))
        .field("selectWeap6Press", asInputControl(&InputControl::selectWeap6Press))
        .field("selectWeap7Press", asInputControl(&InputControl::selectWeap7Press))
        .field("selectWeap8Press", asInputControl(&InputControl::selectWeap8Press))
        .field("selectWeap9Press", asInputControl(&InputControl::selectWeap9Press))
        .field("selectWeap0Press", asInputControl(&InputControl::selectWeap0Press))
        .field("mouseWheel", asInputControl(&InputControl::mouseWheel))
        .field("leftHold", &InputControl::leftHold)
        .field("rightHold", &InputControl::rightHold)
        .field("forwardHold", &InputControl::forwardHold)
        .field("backHold", &InputControl::backHold)
        .field("moveXButton", &InputControl::moveXButton)
        .field("moveYButton", &InputControl::moveYButton)
        .field("deadzone", &InputControl::deadzone)
        .field("moveInput", &InputControl::moveInput)
        .field("lookInput", &InputControl::lookInput)
        .field("moveX", asInputControl(&InputControl::moveX))
        .field("moveY", asInputControl(&InputControl::moveY))
        .field("lookX", asInputControl(&InputControl::lookX))
        .field("lookY", asInputControl(&InputControl::lookY))
        .field("xboxDpadLeftHold", &InputControl::xboxDpadLeftHold)
        .field("xboxDpadRightHold", &InputControl::xboxDpadRightHold)
        .field("xboxDpadUpHold", &InputControl::xboxDpadUpHold)
        .field("xboxDpadDownHold", &InputControl::xboxDpadDownHold)
        .field("xboxDpadLeftPress", &InputControl::xboxDpadLeftPress)
        .field("xboxDpadRightPress", &InputControl::xboxDpadRightPress)
        .field("xboxDpadUpPress", &InputControl::xboxDpadUpPress)
        .field("xboxDpadDownPress", &InputControl::xboxDpadDownPress);
}
PD_COMPONENT(InputControl)

void InputControl::awake() { playerComponent = getComponent<pd::FpsPlayer>(); }

// Enabling again while the wait runs, or after it has finished, starts nothing. A wait that was
// cut short begins again from the full second.
void InputControl::onEnable() {
    // Deactivating the player ends the wait; without a new one the forced
    // walk would never end.
    if (!chapie && !isRunning(defaultInput_)) defaultInput_ = startCoroutine(DefaultInput());
}

pd::Routine InputControl::DefaultInput() {
    // Nothing in the class sets chapie back to false, so the forced walk happens once per
    // component.
    co_await pd::Wait(1.0f);
    chapie = true;
}

float InputControl::AccelerateInput(float input) const {
    // The constants cancel (0.125 * 8 = 1), leaving input * |input|, which keeps the sign. An
    // input of 0.5 gives 0.25 at a smoothed 60 frames per second and 0.5 at 30, so the turn per
    // second stays the same.
    return (input * 0.125f) * (std::fabs(input) * 8.0f) * (pd::Time::smoothDeltaTime() * 60.0f);
}

pd::Vector2 InputControl::applyDeadzone(pd::Vector2 stick) const {
    const float m = stick.magnitude();
    // A dead zone as wide as the stick's travel leaves nothing to rescale into.
    if (!(deadzone < 1.0f) || m < deadzone) return pd::Vector2::zero();
    // Rescaling starts the output at 0 on the edge of the dead zone instead of jumping. With 0.2,
    // a magnitude of 0.2 gives 0, 0.6 gives 0.5 and 1 gives 1. Magnitudes above 1 are not cut
    // here; update clamps the movement sum itself.
    return pd::Vector2::Normalize(stick) * ((m - deadzone) / (1.0f - deadzone));
}

// The values last until the next update in which the mission allows look input, which overwrites
// both.
void InputControl::setLook(float x, float y) {
    lookX = x;
    lookY = y;
}

void InputControl::update() {
    const pd::FpsPlayer* player = playerComponent.get();
    if (!player || player->restarting) {
        // The early return leaves the other fields at their last values; only the trigger is
        // released, so a held shot does not carry on through a restart.
        fireHold = false;
        return;
    }

    leftHold = Input::getButton("Left");
    rightHold = Input::getButton("Right");
    forwardHold = Input::getButton("Forward");
    backHold = Input::getButton("Back");
    // Opposite buttons held together cancel to 0, as does holding neither.
    moveXButton = leftHold == rightHold ? 0.0f : (leftHold ? -1.0f : 1.0f);
    moveYButton = forwardHold == backHold ? 0.0f : (forwardHold ? 1.0f : -1.0f);

    moveInput = {Input::getAxis("Joystick Move X"), Input::getAxis("Joystick Move Y")};
    // Set before the dead zone, which passes a straight push of 1 through as 1. The forced walk
    // can therefore still be cancelled by the back button, since -1 + 1 is 0, and it is strong
    // enough to count as sprinting.
    if (!chapie) moveInput.y = 1.0f;
    moveInput = applyDeadzone(moveInput);

    // The curve comes first, so the dead zone acts on squared values: at 60 frames per second a
    // lone axis at 0.4 becomes 0.16 and is dropped, while 0.5 becomes 0.25 and comes out as
    // 0.0625.
    lookInput = applyDeadzone(
        {AccelerateInput(Input::getAxis("Joystick Look X")), AccelerateInput(Input::getAxis("Joystick Look Y"))});

    // A button and the stick pushed the same way would sum to 2; the clamp keeps full speed at 1.
    moveX = pd::Mathf::Clamp(moveXButton + moveInput.x, -1.0f, 1.0f);
    moveY = pd::Mathf::Clamp(moveYButton + moveInput.y, -1.0f, 1.0f);
    // Sideways needs a harder push than forward or back: 0.9 forward sprints, 0.9 sideways does
    // not. A single direction button with the stick at rest gives 1 and so sprints.
    sprintHold = moveY > 0.85f || moveY < -0.85f || moveX > 0.93f || moveX < -0.93f;

    // Paused (or outside a mission) the look values stay as they were; the
    // kit resets them when play resumes.
    const Gameplay_Script_Handler* mission = Gameplay_Script_Handler::gsh.get();
    // Without a mission controller the whole look block is skipped, leaving lookX and lookY to
    // setLook.
    if (mission && mission->allowMouseInput) {
        const float swipeX = Input::getAxisRaw("Mouse X");
        const float swipeY = Input::getAxisRaw("Mouse Y");
        if (SwipeEnabled || (swipeX != 0.0f && swipeY != 0.0f)) {
            // The sum is not clamped, so a fast swipe may go well beyond the stick's range.
            lookX = swipeX + lookInput.x;
            lookY = swipeY + lookInput.y;
        } else {
            // Once a swipe stops, the view must stop turning with it.
            lookX = 0.0f;
            lookY = 0.0f;
        }
    }

    // Either source is enough. The 0.1 threshold keeps a trigger that rests slightly off 0 from
    // firing, and the same holds for zoom below.
    fireHold = Input::getAxisRaw("Xbox R Trigger") > 0.1f || Input::getButton("Fire");
    zoomHold = Input::getAxisRaw("Xbox L Trigger") > 0.1f || Input::getButton("Zoom");

    // Right is the positive side of this axis, so its three fields come first; on the vertical
    // axis below it is up.
    DpadAxis{xboxDpadRightHold, xboxDpadRightPress, xbdpRstate, xboxDpadLeftHold, xboxDpadLeftPress, xbdpLstate}.step(
        Input::getAxis("Xbox Dpad X"));
    DpadAxis{xboxDpadUpHold, xboxDpadUpPress, xbdpUstate, xboxDpadDownHold, xboxDpadDownPress, xbdpDstate}.step(
        Input::getAxis("Xbox Dpad Y"));

    mouseWheel = Input::getAxis("Mouse Scroll Wheel");

    // getButtonDown holds only for the frame the button goes down, and each flag is assigned on
    // every full update, so a press clears itself on the next one. Code that reads these flags
    // must run every frame or it will miss presses.
    firePress = Input::getButtonDown("Fire");
    zoomPress = Input::getButtonDown("Zoom");
    reloadPress = Input::getButtonDown("Reload");
    fireModePress = Input::getButtonDown("Fire Mode");
    jumpHold = Input::getButton("Jump");
    jumpPress = Input::getButtonDown("Jump");
    crouchHold = Input::getButton("Crouch");
    proneHold = Input::getButton("Prone");
    leanLeftHold = Input::getButton("Lean Left");
    leanRightHold = Input::getButton("Lean Right");
    // One button feeds three fields: held, gone down this frame and let go this frame, so a reader
    // can tell a tap from a long hold.
    useHold = Input::getButton("Use");
    usePress = Input::getButtonDown("Use");
    usePressUp = Input::getButtonUp("Use");
    toggleCameraHold = Input::getButton("Toggle Camera");
    toggleCameraDown = Input::getButtonDown("Toggle Camera");
    grenadeHold = Input::getButton("Throw Grenade");
    meleePress = Input::getButtonDown("Melee Attack");
    flashlightPress = Input::getButtonDown("Toggle Flashlight");
    holsterPress = Input::getButtonDown("Holster Weapon");
    dropPress = Input::getButtonDown("Drop Weapon");
    bulletTimePress = Input::getButtonDown("Bullet Time");
    deadzonePress = Input::getButtonDown("Toggle Deadzone Aiming");
    helpPress = Input::getButtonDown("Help");
    menuPress = Input::getButtonDown("Main Menu");
    pausePress = Input::getButtonDown("Pause");
    selectNextPress = Input::getButtonDown("Select Next Weapon");
    selectPrevPress = Input::getButtonDown("Select Previous Weapon");
    selectGrenPress = Input::getButtonDown("Select Next Grenade");
    // The names are matched as text, so renaming a button on the input side without changing it
    // here leaves its field without that input.
    selectWeap1Press = Input::getButtonDown("Select Weapon 1");
    selectWeap2Press = Input::getButtonDown("Select Weapon 2");
    selectWeap3Press = Input::getButtonDown("Select Weapon 3");
    selectWeap4Press = Input::getButtonDown("Select Weapon 4");
    selectWeap5Press = Input::getButtonDown("Select Weapon 5");
    selectWeap6Press = Input::getButtonDown("Select Weapon 6");
    selectWeap7Press = Input::getButtonDown("Select Weapon 7");
    selectWeap8Press = Input::getButtonDown("Select Weapon 8");
    selectWeap9Press = Input::getButtonDown("Select Weapon 9");
    selectWeap0Press = Input::getButtonDown("Select Weapon 0");
}
