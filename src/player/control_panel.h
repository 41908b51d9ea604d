#pragma once
// The helicopter's control panel: on-screen buttons, a steering stick and
// the keyboard set eight control flags, which the flight controller reads
// directly; once per physics step the panel raises KeyPressed with the first
// flag that is set (or none). Steering sideways leans the para trooper in the
// open door left or right. The music key turns the panel's music up.
//
// A flag is true while any of its sources holds it: its on-screen button
// (between the button's pressed and released handlers), its keyboard key,
// and for the four directions the steering stick beyond its threshold.

#include <array>
#include <vector>

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/component.h"
#include "platform/core/coroutine.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/reflect.h"
#include "platform/input/joystick.h"
#include "platform/input/key_code.h"
#include "platform/ui/slider.h"

enum class PressedKeyCode {
    SpeedUpPressed = 0,
    SpeedDownPressed = 1,
    ForwardPressed = 2,
    BackPressed = 3,
    LeftPressed = 4,
    RightPressed = 5,
    TurnLeftPressed = 6,
    TurnRightPressed = 7,
};

PD_ENUM_NAMES(PressedKeyCode, {"SpeedUpPressed", PressedKeyCode::SpeedUpPressed},
              {"SpeedDownPressed", PressedKeyCode::SpeedDownPressed}, {"ForwardPressed", PressedKeyCode::ForwardPressed},
              {"BackPressed", PressedKeyCode::BackPressed}, {"LeftPressed", PressedKeyCode::LeftPressed},
              {"RightPressed", PressedKeyCode::RightPressed}, {"TurnLeftPressed", PressedKeyCode::TurnLeftPressed},
              {"TurnRightPressed", PressedKeyCode::TurnRightPressed})

class ControlPanel : public pd::Component {
public:
    pd::Ref<pd::AudioSource> MusicSound;
    pd::KeyCode SpeedUp = pd::KeyCode::Space;
    pd::KeyCode SpeedDown = pd::KeyCode::C;
    pd::KeyCode Forward = pd::KeyCode::W;
    pd::KeyCode Back = pd::KeyCode::S;
    pd::KeyCode Left = pd::KeyCode::A;
    pd::KeyCode Right = pd::KeyCode::D;
    pd::KeyCode TurnLeft = pd::KeyCode::Q;
    pd::KeyCode TurnRight = pd::KeyCode::E;
    pd::KeyCode MusicOffOn = pd::KeyCode::M;
    // The eight keys above in PressedKeyCode order, built at creation.
    std::vector<pd::KeyCode> keyCodes;
    // Once per physics step while it has listeners: zero or one code.
    pd::EventT<const std::vector<PressedKeyCode>&> KeyPressed;
    bool IsSpeedup = false;
    bool IsSpeedDown = false;
    bool IsForward = false;
    bool IsBack = false;
    bool IsLeft = false;
    bool IsRight = false;
    bool IsTurnLeft = false;
    bool IsTurnRight = false;
    // The steering stick.
    pd::Ref<pd::Joystick> joystickValue;
    // The lift stick; the panel writes its joystickUp flag.
    pd::Ref<pd::Joystick> LiftInput_Joystick;
    pd::Ref<pd::Slider> LiftUPDown_Silder;
    bool IsSliderPressed = false;
    // The slider's value when it was pressed.
    float SilderValue = 0.0f;
    pd::Ref<pd::GameObject> ParaTrooper;
    // ParaTrooper's animator ("isIdle", "isLeft", "isRight"), taken at creation.
    pd::Ref<pd::Animator> anim;

    // Strict: exactly -0.8, 0.6 or 0.4 sets nothing.
    static constexpr float backThreshold = -0.8f;
    static constexpr float forwardThreshold = 0.6f;
    static constexpr float sideThreshold = 0.4f;
    // The trooper leans this long after the last push to that side.
    static constexpr float leanTime = 3.0f;

    void SpeedUpPressed();
    void SpeedUpReleaseed();
    void SpeedDownPressed();
    void SpeedDownReleased();
    void ForwardButtonPressed();
    void ForwardButtonReleased();
    void BackButtonPressed();
    void BackButtonReleased();
    void LeftButtonPressed();
    void LefBtuttonReleased();
    void RightButtonPressed();
    void RightButtonReleased();
    void TrunedLeftButtonPressed();
    void TrunedLeftButtonReleased();
    void TrunedRightButtonPressed();
    void TrunedRightButtonReleased();
    void IsSliderDown();
    void IsSliderIp();

    // The lean routines: one runs at a time, and a push to the same side
    // while it runs keeps the lean for another leanTime.
    pd::Routine LeftAnim();
    pd::Routine RightAnim();

    // The flag of a control by its code.
    bool held(PressedKeyCode code) const;

    void awake() override;
    void update() override;
    void fixedUpdate() override;

    static void describe(pd::TypeBuilder<ControlPanel>& t);

private:
    enum class Lean { None, Left, Right };

    void setButton(PressedKeyCode code, bool down);
    // Every flag from its sources as they stand now.
    void refresh();
    void setLiftUp(bool up);
    void lean(Lean side);
    void setAnim(const char* name, bool value);
    bool& flag(PressedKeyCode code);
    pd::KeyCode keyOf(PressedKeyCode code) const;

    std::array<bool, 8> buttons_{};
    std::array<bool, 8> stick_{};
    std::vector<PressedKeyCode> codes_;
    pd::RoutineHandle leanRoutine_;
    Lean leaning_ = Lean::None;
    float leanUntil_ = 0.0f;
};
