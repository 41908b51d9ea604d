// The on-foot controls: what the touch controls' names turn into for the kit.
// Driven through the named-input layer frame by frame, as the game runs.

#include "player/input_control.h"

#include <gtest/gtest.h>

#include <string>

#include "mission/gameplay_script_handler.h"
#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/kit/fps_player.h"

namespace {

// Frame counts below can be read as sixtieths of a second: 61 frames are just over one second.
constexpr double kFrame = 1.0 / 60.0;

// Each test writes named axes and buttons into the input, runs frames and reads the fields that
// InputControl fills. A mission controller and a kit player stand beside it because its look input
// depends on the first and most of its reading on the second.
class InputControlTest : public ::testing::Test {
protected:
    InputControlTest() {
        input.attach(world);
        // InputControl is added before FpsPlayer, yet it must hold a link to it before the first
        // frame. Keep both inside the scope, so that the link is not looked for while the player
        // is half built.
        pd::World::BuildScope scope(world);
        pd::GameObject* mission = pd::GameObject::create("Mission");
        controller = mission->addComponent<Gameplay_Script_Handler>();
        player = pd::GameObject::create("Player");
        control = player->addComponent<InputControl>();
        body = player->addComponent<pd::FpsPlayer>();
        scope.addRoot(mission);
        scope.addRoot(player);
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    // Past the forced walk of the first second.
    void pastStart() { frames(61); }
    // Long enough for smoothed axes to reach what was written.
    void settle() { frames(25); }

    // Declared before the input, so the input is destroyed first, while the world it is attached
    // to still exists.
    pd::World world;
    pd::InputState input;
    Gameplay_Script_Handler* controller = nullptr;
    pd::GameObject* player = nullptr;
    InputControl* control = nullptr;
    pd::FpsPlayer* body = nullptr;
};

TEST_F(InputControlTest, TheFirstSecondWalksForwardAtFullSpeedWithoutInput) {
    EXPECT_EQ(control->playerComponent.get(), body);
    frames(1);
    EXPECT_FLOAT_EQ(control->moveY, 1.0f);
    EXPECT_FLOAT_EQ(control->moveX, 0.0f);
    EXPECT_TRUE(control->sprintHold);
    EXPECT_FLOAT_EQ(body->controls().moveY, 1.0f) << "the kit reads the same values";
    // Brings the count to 59 frames, just short of a second; two more make 61. Frame 60 is left
    // unchecked because sixty rounded sixtieths can add up to slightly less or more than 1.
    frames(58);
    EXPECT_FLOAT_EQ(control->moveY, 1.0f);
    frames(2);
    EXPECT_FLOAT_EQ(control->moveY, 0.0f);
    EXPECT_FALSE(control->sprintHold);
}

TEST_F(InputControlTest, TheForcedWalkCountsGameTime) {
    // 180 frames are three real seconds but almost no game time, so a walk counted in real time
    // would have ended.
    pd::Time::setTimeScale(1e-7f);
    frames(180);
    EXPECT_FLOAT_EQ(control->moveY, 1.0f);
    // Needed for the second half, and also because this fixture has no teardown that would put the
    // scale back for later tests.
    pd::Time::setTimeScale(1.0f);
    frames(61);
    EXPECT_FLOAT_EQ(control->moveY, 0.0f);
}

TEST_F(InputControlTest, DeactivatingThePlayerEarlyStillEndsTheForcedWalk) {
    frames(30);
    // Switched off half way through the walk. The checks that follow hold whether the second is
    // continued or begun again on activation; what they demand is that it ends.
    player->setActive(false);
    frames(10);
    player->setActive(true);
    frames(1);
    EXPECT_FLOAT_EQ(control->moveY, 1.0f);
    frames(61);
    EXPECT_FLOAT_EQ(control->moveY, 0.0f) << "the walk forward must not last for ever";
}

TEST_F(InputControlTest, DirectionButtonsCancelInPairsAndAddToTheStickUpToFull) {
    struct Case {
        bool left, right, forward, back;
        float stickX, stickY;
        float buttonX, buttonY;
        float moveX, moveY;
    };
    // Columns are the four buttons, the stick, the expected button part and the expected total.
    // Opposite buttons give 0. Right with a full right stick is 1 + 1, held at 1, while left
    // against a full right stick is -1 + 1 = 0.
    const Case cases[] = {
        {true, false, false, false, 0, 0, -1, 0, -1, 0},
        {false, true, false, false, 0, 0, 1, 0, 1, 0},
        {true, true, false, false, 0, 0, 0, 0, 0, 0},
        {false, false, true, true, 0, 0, 0, 0, 0, 0},
        {false, false, false, true, 0, 0, 0, -1, 0, -1},
        {false, false, true, false, 0, 1, 0, 1, 0, 1},
        {false, true, false, false, 1, 0, 1, 0, 1, 0},
        {true, false, false, false, 1, 0, -1, 0, 0, 0},
    };
    // During the first second the forced walk would write moveY as 1 and hide the result.
    pastStart();
    for (const Case& c : cases) {
        // Each button is either pressed or released in each case, so nothing stays held from the
        // case before.
        auto hold = [&](const char* name, bool held) {
            held ? input.pressButton(name) : input.releaseButton(name);
        };
        hold("Left", c.left);
        hold("Right", c.right);
        hold("Forward", c.forward);
        hold("Back", c.back);
        input.setAxis("Joystick Move X", c.stickX);
        input.setAxis("Joystick Move Y", c.stickY);
        // The stick axes are smoothed and approach the written value over several frames, so one
        // frame would not be enough here.
        settle();
        // Names the buttons and the stick in the failure message, for example "LR stick
        // 0.000000,0.000000".
        const std::string what = std::string(c.left ? "L" : "") + (c.right ? "R" : "") + (c.forward ? "F" : "") +
                                 (c.back ? "B" : "") + " stick " + std::to_string(c.stickX) + "," +
                                 std::to_string(c.stickY);
        EXPECT_FLOAT_EQ(control->moveXButton, c.buttonX) << what;
        EXPECT_FLOAT_EQ(control->moveYButton, c.buttonY) << what;
        EXPECT_FLOAT_EQ(control->moveX, c.moveX) << what;
        EXPECT_FLOAT_EQ(control->moveY, c.moveY) << what;
    }
}

TEST_F(InputControlTest, TheDeadZoneCutsSmallPushesAndRescalesTheRest) {
    struct Case {
        float deadzone;
        float x, y;
        float outX, outY;
    };
    // The dead zone works on the length of the push, and the rest is stretched to the full range.
    // For (-0.36, 0.48) the length is 0.6, which becomes 0.5, so both parts are multiplied by 0.5
    // / 0.6 and give (-0.3, 0.4). A zone of 1 would divide by zero, and one of 1.2 would divide by
    // a negative number and reverse the push, so both must give zero.
    const Case cases[] = {
        {0.2f, 0.2f, 0.0f, 0.0f, 0.0f},      // exactly the dead zone: nothing
        {0.2f, 0.1f, -0.1f, 0.0f, 0.0f},     // inside it
        {0.2f, 1.0f, 0.0f, 1.0f, 0.0f},      // a full push stays full
        {0.2f, 0.0f, -1.0f, 0.0f, -1.0f},
        {0.2f, 0.6f, 0.0f, 0.5f, 0.0f},      // (0.6 - 0.2) / 0.8
        {0.2f, -0.36f, 0.48f, -0.3f, 0.4f},    // length 0.6 keeps its direction
        {0.0f, 0.3f, 0.0f, 0.3f, 0.0f},
        {1.0f, 1.0f, 0.0f, 0.0f, 0.0f},      // a dead zone over the whole travel leaves nothing
        {1.2f, 1.0f, 1.0f, 0.0f, 0.0f},      // and never turns the stick around
    };
    pastStart();
    for (const Case& c : cases) {
        // Changed while the world runs, so the control has to use the current value each frame and
        // not one stored at the start.
        control->deadzone = c.deadzone;
        input.setAxis("Joystick Move X", c.x);
        input.setAxis("Joystick Move Y", c.y);
        settle();
        EXPECT_NEAR(control->moveInput.x, c.outX, 1e-5f) << c.deadzone << ": " << c.x << "," << c.y;
        EXPECT_NEAR(control->moveInput.y, c.outY, 1e-5f) << c.deadzone << ": " << c.x << "," << c.y;
    }
}

TEST_F(InputControlTest, SprintNeedsAStrongerPushSidewaysThanForward) {
    struct Case {
        float x, y;
        bool sprint;
    };
    // The limits themselves do not count: forward or back needs more than 0.85, sideways more than
    // 0.93. A push of 0.9 shows the difference, since it would sprint forward but does not
    // sideways.
    const Case cases[] = {
        {0.0f, 0.85f, false}, {0.0f, 0.86f, true},  {0.0f, -0.85f, false}, {0.0f, -0.86f, true},
        {0.93f, 0.0f, false}, {0.94f, 0.0f, true},  {-0.93f, 0.0f, false}, {-0.94f, 0.0f, true},
        {0.9f, 0.0f, false},
    };
    pastStart();
    // Without a dead zone the pushes reach the limits unchanged. With one of 0.2, a push of 0.86
    // would become 0.66 / 0.8 = 0.825 and no longer sprint.
    control->deadzone = 0.0f;
    for (const Case& c : cases) {
        input.setAxis("Joystick Move X", c.x);
        input.setAxis("Joystick Move Y", c.y);
        settle();
        EXPECT_EQ(control->sprintHold, c.sprint) << c.x << "," << c.y;
    }
}

TEST_F(InputControlTest, LookAccelerationIsQuadraticAndKeepsTheSign) {
    // The result depends on the frame time, so frames of one length are run first. The method is
    // called directly, which is why the forced walk does not matter here.
    frames(30);
    struct Case {
        float in, out;
    };
    const Case cases[] = {{1.0f, 1.0f}, {-1.0f, -1.0f}, {0.5f, 0.25f}, {-0.5f, -0.25f}, {0.25f, 0.0625f}, {0, 0}};
    for (const Case& c : cases) EXPECT_NEAR(control->AccelerateInput(c.in), c.out, 1e-4f) << c.in;
    // Frames twice as long double the result: 0.5 gives 0.5 x 0.5 = 0.25 at 1/60 s and 0.5 at 1/30
    // s.
    for (int i = 0; i < 30; ++i) world.frame(2 * kFrame);
    EXPECT_NEAR(control->AccelerateInput(0.5f), 0.5f, 1e-3f) << "a longer frame turns further";
}

TEST_F(InputControlTest, TheLookStickGoesThroughAccelerationThenTheDeadZone) {
    struct Case {
        float x, y;
        float lookX, lookY;
    };
    // The order of the two steps matters. With the dead zone first, a push of 0.5 would become
    // 0.375 and then about 0.14 instead of 0.0625.
    const Case cases[] = {
        {0.0f, -0.4f, 0.0f, 0.0f},    // 0.16 after acceleration: inside the dead zone
        {0.5f, 0.0f, 0.0625f, 0.0f},  // 0.25, then (0.25 - 0.2) / 0.8
        {1.0f, 0.0f, 1.0f, 0.0f},
        {0.0f, -1.0f, 0.0f, -1.0f},
    };
    pastStart();
    for (const Case& c : cases) {
        input.setAxis("Joystick Look X", c.x);
        input.setAxis("Joystick Look Y", c.y);
        settle();
        EXPECT_NEAR(control->lookX, c.lookX, 1e-3f) << c.x << "," << c.y;
        EXPECT_NEAR(control->lookY, c.lookY, 1e-3f) << c.x << "," << c.y;
    }
    // The stick goes back to rest so that the swipe alone is seen. Sent through the stick's path,
    // 0.3 would shrink to 0.09 and vanish in the dead zone.
    input.setAxis("Joystick Look X", 0.0f);
    input.setAxis("Joystick Look Y", 0.0f);
    input.setAxis("Mouse X", 0.3f);
    input.setAxis("Mouse Y", -0.2f);
    settle();
    EXPECT_FLOAT_EQ(control->lookX, 0.3f) << "swipes are taken raw";
    EXPECT_FLOAT_EQ(control->lookY, -0.2f);
}

TEST_F(InputControlTest, WhilePausedSwipesDoNotTurnAndLookKeepsItsValues) {
    pastStart();
    input.setAxis("Mouse X", 0.5f);
    input.setAxis("Mouse Y", 0.25f);
    frames(2);
    // From here neither the swipe nor the look stick may change the look. The last values stay,
    // not zero, which the two checks below rely on.
    controller->allowMouseInput = false;
    input.setAxis("Mouse X", -0.7f);
    input.setAxis("Mouse Y", 0.0f);
    input.setAxis("Joystick Look X", 1.0f);
    settle();
    EXPECT_FLOAT_EQ(control->lookX, 0.5f);
    EXPECT_FLOAT_EQ(control->lookY, 0.25f);
    EXPECT_FLOAT_EQ(control->moveY, 0.0f) << "movement still follows the controls";

    // The reset is made on the kit's player but read on the control, which shows that both work on
    // the same look values.
    body->resetLookInput();  // what the kit does when play resumes
    EXPECT_FLOAT_EQ(control->lookX, 0.0f);
    controller->allowMouseInput = true;
    frames(1);
    // Swipe and look stick are added. The stick settled at 1 during the pause, and a full push
    // comes through acceleration and dead zone as 1, so the sum is 0.3.
    EXPECT_NEAR(control->lookX, -0.7f + 1.0f, 1e-3f);
}

TEST_F(InputControlTest, WithoutAMissionControllerLookStaysPut) {
    pastStart();
    world.destroy(&controller->gameObject());
    // Gives the destruction a frame to take effect before any swipe is written.
    frames(1);
    input.setAxis("Mouse X", 0.5f);
    input.setAxis("Mouse Y", 0.5f);
    settle();
    // The shared pointer to the controller must read as empty once its object is gone; the control
    // then leaves the look at 0 in spite of the swipes.
    EXPECT_FALSE(Gameplay_Script_Handler::gsh);
    EXPECT_FLOAT_EQ(control->lookX, 0.0f);
    EXPECT_FLOAT_EQ(control->lookY, 0.0f);
}

TEST_F(InputControlTest, WithSwipeDisabledOnlyATwoAxisSwipeTurnsAndTurningStopsWithIt) {
    pastStart();
    control->SwipeEnabled = false;
    struct Step {
        float mouseX, mouseY;
        float lookX, lookY;
    };
    // The steps build on each other: the third has to clear the turn that the second one left
    // behind.
    const Step steps[] = {
        {0.5f, 0.0f, 0.0f, 0.0f},   // purely horizontal: nothing
        {0.5f, 0.2f, 0.5f, 0.2f},   // both axes: applied
        {0.4f, 0.0f, 0.0f, 0.0f},   // the vertical part stopped: so does the turn
        {0.0f, 0.0f, 0.0f, 0.0f},
    };
    for (const Step& s : steps) {
        input.setAxis("Mouse X", s.mouseX);
        input.setAxis("Mouse Y", s.mouseY);
        // One frame is enough because swipes are not smoothed as the stick axes are.
        frames(1);
        EXPECT_FLOAT_EQ(control->lookX, s.lookX) << s.mouseX << "," << s.mouseY;
        EXPECT_FLOAT_EQ(control->lookY, s.lookY) << s.mouseX << "," << s.mouseY;
    }
}

TEST_F(InputControlTest, TriggersFireAndAimOnlyAboveOneTenth) {
    struct Case {
        const char* axis;
        const char* button;
        // A pointer to member lets the same checks run on the fire and the aim field.
        bool InputControl::*held;
    };
    const Case cases[] = {
        {"Xbox R Trigger", "Fire", &InputControl::fireHold},
        {"Xbox L Trigger", "Zoom", &InputControl::zoomHold},
    };
    pastStart();
    for (const Case& c : cases) {
        // Exactly the limit, which must not count as a pull; 0.11 is the first value tried above
        // it.
        input.setAxis(c.axis, 0.1f);
        frames(1);
        EXPECT_FALSE(control->*c.held) << c.axis << " at exactly 0.1";
        input.setAxis(c.axis, 0.11f);
        frames(1);
        EXPECT_TRUE(control->*c.held) << c.axis;
        // The trigger is let go before the button is pressed, so the button is shown to work by
        // itself.
        input.setAxis(c.axis, 0.0f);
        frames(1);
        EXPECT_FALSE(control->*c.held);
        input.pressButton(c.button);
        frames(1);
        EXPECT_TRUE(control->*c.held) << c.button;
        input.releaseButton(c.button);
        frames(1);
        EXPECT_FALSE(control->*c.held);
    }
}

TEST_F(InputControlTest, RollingTheDpadAcrossRaisesEachPressForOneFrame) {
    pastStart();
    input.setAxis("Xbox Dpad X", -1.0f);
    frames(1);
    EXPECT_TRUE(control->xboxDpadLeftHold);
    EXPECT_TRUE(control->xboxDpadLeftPress);
    // The axis is still pushed. The hold flag follows the axis, but the press flag belongs to the
    // first frame alone.
    frames(1);
    EXPECT_FALSE(control->xboxDpadLeftPress);

    // Goes from left to right without a stop at 0, so the new press must be noticed from the
    // change of side and not from a return to rest.
    input.setAxis("Xbox Dpad X", 1.0f);
    frames(1);
    EXPECT_TRUE(control->xboxDpadRightHold);
    EXPECT_TRUE(control->xboxDpadRightPress);
    EXPECT_FALSE(control->xboxDpadLeftHold);
    frames(1);
    EXPECT_FALSE(control->xboxDpadRightPress);

    // Rolled from up straight to down after one frame: down's press is
    // raised and up's keeps what it had until the pad rests.
    input.setAxis("Xbox Dpad Y", 1.0f);
    frames(1);
    EXPECT_TRUE(control->xboxDpadUpPress);
    input.setAxis("Xbox Dpad Y", -1.0f);
    frames(1);
    EXPECT_TRUE(control->xboxDpadDownHold);
    EXPECT_TRUE(control->xboxDpadDownPress);
    EXPECT_FALSE(control->xboxDpadUpHold);
    EXPECT_TRUE(control->xboxDpadUpPress) << "left as it was until the axis returns to 0";

    input.setAxis("Xbox Dpad X", 0.0f);
    input.setAxis("Xbox Dpad Y", 0.0f);
    // Enough frames at rest for all eight flags to clear, including the up press that was left
    // standing.
    settle();
    EXPECT_FALSE(control->xboxDpadRightHold || control->xboxDpadRightPress || control->xboxDpadLeftHold ||
                 control->xboxDpadLeftPress || control->xboxDpadUpHold || control->xboxDpadUpPress ||
                 control->xboxDpadDownHold || control->xboxDpadDownPress);
    input.setAxis("Xbox Dpad X", 1.0f);
    frames(1);
    EXPECT_TRUE(control->xboxDpadRightPress) << "a new push after rest is a new press";
}

TEST_F(InputControlTest, EveryButtonNameReachesItsField) {
    using F = pd::PlayerInputFields;
    // Pairs a button name with the field it must reach, so one loop can check the whole list.
    struct Pressed {
        const char* name;
        bool F::*field;
    };
    const Pressed pressed[] = {
        {"Fire", &F::firePress},
        {"Zoom", &F::zoomPress},
        {"Reload", &F::reloadPress},
        {"Fire Mode", &F::fireModePress},
        {"Jump", &F::jumpPress},
        {"Use", &F::usePress},
        {"Toggle Camera", &F::toggleCameraDown},
        {"Melee Attack", &F::meleePress},
        {"Toggle Flashlight", &F::flashlightPress},
        {"Holster Weapon", &F::holsterPress},
        {"Drop Weapon", &F::dropPress},
        {"Bullet Time", &F::bulletTimePress},
        {"Toggle Deadzone Aiming", &F::deadzonePress},
        {"Help", &F::helpPress},
        {"Main Menu", &F::menuPress},
        {"Pause", &F::pausePress},
        {"Select Next Weapon", &F::selectNextPress},
        {"Select Previous Weapon", &F::selectPrevPress},
        {"Select Next Grenade", &F::selectGrenPress},
        {"Select Weapon 1", &F::selectWeap1Press},
        {"Select Weapon 2", &F::selectWeap2Press},
        {"Select Weapon 3", &F::selectWeap3Press},
        {"Select Weapon 4", &F::selectWeap4Press},
        {"Select Weapon 5", &F::selectWeap5Press},
        {"Select Weapon 6", &F::selectWeap6Press},
        {"Select Weapon 7", &F::selectWeap7Press},
        {"Select Weapon 8", &F::selectWeap8Press},
        {"Select Weapon 9", &F::selectWeap9Press},
        {"Select Weapon 0", &F::selectWeap0Press},
    };
    // Jump, Use and Toggle Camera are in both lists: the same button sets a press field for one
    // frame and a hold field for as long as it is down.
    const Pressed held[] = {
        {"Jump", &F::jumpHold},
        {"Crouch", &F::crouchHold},
        {"Prone", &F::proneHold},
        {"Lean Left", &F::leanLeftHold},
        {"Lean Right", &F::leanRightHold},
        {"Use", &F::useHold},
        {"Toggle Camera", &F::toggleCameraHold},
        {"Throw Grenade", &F::grenadeHold},
    };
    pastStart();
    // A reference and not a copy, so each read below sees what the latest frame wrote.
    const F& fields = control->playerInput();
    // Counts the raised fields in a list. Asking for exactly one catches a button that is also
    // wired to a field of another entry.
    auto count = [&](const Pressed* list, std::size_t n) {
        int on = 0;
        for (std::size_t i = 0; i < n; ++i) on += fields.*list[i].field ? 1 : 0;
        return on;
    };
    for (const Pressed& p : pressed) {
        input.pressButton(p.name);
        frames(1);
        EXPECT_TRUE(fields.*p.field) << p.name;
        EXPECT_EQ(count(pressed, std::size(pressed)), 1) << p.name << " raised another press too";
        // The button is still down in this second frame, so the press has to end by itself.
        frames(1);
        EXPECT_FALSE(fields.*p.field) << p.name << " is a press for one frame only";
        input.releaseButton(p.name);
        // Lets the release be seen, so the next name starts with no button down.
        frames(1);
    }
    for (const Pressed& h : held) {
        input.pressButton(h.name);
        // Three frames show that the field stays up while the button is held, beyond the one frame
        // of a press.
        frames(3);
        EXPECT_TRUE(fields.*h.field) << h.name;
        input.releaseButton(h.name);
        frames(1);
        EXPECT_FALSE(fields.*h.field) << h.name;
    }

    // Use also has a field for its release: false while the button is down, true in the frame
    // after it is let go and false again in the next.
    input.pressButton("Use");
    frames(2);
    EXPECT_FALSE(control->usePressUp);
    input.releaseButton("Use");
    frames(1);
    EXPECT_TRUE(control->usePressUp);
    frames(1);
    EXPECT_FALSE(control->usePressUp);

    input.setAxis("Mouse Scroll Wheel", -1.0f);
    settle();
    EXPECT_FLOAT_EQ(control->mouseWheel, -1.0f);
}

TEST_F(InputControlTest, DuringARestartOnlyFireIsLetGo) {
    pastStart();
    input.pressButton("Fire");
    input.pressButton("Crouch");
    input.setAxis("Joystick Move X", 1.0f);
    settle();
    ASSERT_TRUE(control->fireHold);
    // Set before the button and the stick are let go, so the control gets no frame in which it
    // could read those releases.
    body->restarting = true;
    input.releaseButton("Crouch");
    input.setAxis("Joystick Move X", 0.0f);
    settle();
    // Fire is cleared although its button is still down. Crouch and the sideways move keep their
    // old values although their inputs have been let go, because the rest of the reading is
    // skipped.
    EXPECT_FALSE(control->fireHold);
    EXPECT_TRUE(control->crouchHold);
    EXPECT_FLOAT_EQ(control->moveX, 1.0f);
}

TEST(InputControlAlone, WithoutAKitPlayerOnlyFireIsLetGo) {
    pd::World world;
    pd::InputState input;
    input.attach(world);
    // There is no FpsPlayer on this object, so the link to the kit stays empty.
    auto* control = pd::GameObject::create("Body")->addComponent<InputControl>();
    // Written by hand, since no input is given: one field that must be cleared and one that must
    // be left as it is.
    control->fireHold = true;
    control->moveY = 0.5f;
    // These frames fall within the first second. Had the forced walk run without a kit player,
    // moveY would be 1 and not the 0.5 written above.
    for (int i = 0; i < 3; ++i) world.frame(kFrame);
    EXPECT_FALSE(control->playerComponent);
    EXPECT_FALSE(control->fireHold);
    EXPECT_FLOAT_EQ(control->moveY, 0.5f);
}

}  // namespace
