/*
 * Merges three kinds of input into eight public flags. Button handlers and the steering stick fill
 * two arrays indexed by control code, and refresh combines these with the keyboard in both the
 * frame and the physics update, so neither works from the other's older result. The frame update
 * then drives the trooper's lean, and the physics update reports one pressed control to the
 * listeners. The lean is a coroutine that waits for a deadline which further pushes move on.
 */
#include "player/control_panel.h"

#include <algorithm>

#include "platform/core/game_object.h"
#include "platform/core/time.h"
#include "platform/input/input.h"

namespace {

// The code's number is the position in keyCodes, buttons_ and stick_ alike, so the codes must stay
// 0 to 7 without gaps.
constexpr std::size_t index(PressedKeyCode code) { return static_cast<std::size_t>(code); }

}  // namespace

void ControlPanel::describe(pd::TypeBuilder<ControlPanel>& t) {
    using C = ControlPanel;
    // The strings are independent of the members they stand beside: renaming a member leaves its
    // registered name as it was.
    t.field("MusicSound", &C::MusicSound)
        .field("SpeedUp", &C::SpeedUp)
        .field("SpeedDown", &C::SpeedDown)
        .field("Forward", &C::Forward)
        .field("Back", &C::Back)
        .field("Left", &C::Left)
        .field("Right", &C::Right)
        .field("TurnLeft", &C::TurnLeft)
        .field("TurnRight", &C::TurnRight)
        .field("MusicOffOn", &C::MusicOffOn)
        .field("keyCodes", &C::keyCodes)
        .field("KeyPressed", &C::KeyPressed)
        .field("IsSpeedup", &C::IsSpeedup)
        .field("IsSpeedDown", &C::IsSpeedDown)
        .field("IsForward", &C::IsForward)
        .field("IsBack", &C::IsBack)
        .field("IsLeft", &C::IsLeft)
        .field("IsRight", &C::IsRight)
        .field("IsTurnLeft", &C::IsTurnLeft)
        .field("IsTurnRight", &C::IsTurnRight)
        .field("joystickValue", &C::joystickValue)
        .field("LiftInput_Joystick", &C::LiftInput_Joystick)
        .field("LiftUPDown_Silder", &C::LiftUPDown_Silder)
        .field("IsSliderPressed", &C::IsSliderPressed)
        .field("SilderValue", &C::SilderValue)
        .field("ParaTrooper", &C::ParaTrooper)
        .field("anim", &C::anim)
        .op("SpeedUpPressed", &C::SpeedUpPressed)
        .op("SpeedUpReleaseed", &C::SpeedUpReleaseed)
        .op("SpeedDownPressed", &C::SpeedDownPressed)
        .op("SpeedDownReleased", &C::SpeedDownReleased)
        .op("ForwardButtonPressed", &C::ForwardButtonPressed)
        .op("ForwardButtonReleased", &C::ForwardButtonReleased)
        .op("BackButtonPressed", &C::BackButtonPressed)
        .op("BackButtonReleased", &C::BackButtonReleased)
        .op("LeftButtonPressed", &C::LeftButtonPressed)
        .op("LefBtuttonReleased", &C::LefBtuttonReleased)
        .op("RightButtonPressed", &C::RightButtonPressed)
        .op("RightButtonReleased", &C::RightButtonReleased)
        .op("TrunedLeftButtonPressed", &C::TrunedLeftButtonPressed)
        .op("TrunedLeftButtonReleased", &C::TrunedLeftButtonReleased)
        .op("TrunedRightButtonPressed", &C::TrunedRightButtonPressed)
        .op("TrunedRightButtonReleased", &C::TrunedRightButtonReleased)
        .op("IsSliderDown", &C::IsSliderDown)
        .op("IsSliderIp", &C::IsSliderIp);
}
PD_COMPONENT(ControlPanel)

void ControlPanel::awake() {
    // The order must match PressedKeyCode. Lookups read this list, so changing a single key field
    // afterwards has no effect on the controls.
    keyCodes = {SpeedUp, SpeedDown, Forward, Back, Left, Right, TurnLeft, TurnRight};
    // At most one code is stored per physics step, so this single reservation avoids allocating
    // later.
    codes_.reserve(1);
    if (pd::GameObject* trooper = ParaTrooper.get()) anim = trooper->getComponent<pd::Animator>();
}

// Returns a reference so that callers can write the public flag itself. The last code leaves the
// switch and shares the final return, which gives every path a result.
bool& ControlPanel::flag(PressedKeyCode code) {
    switch (code) {
        case PressedKeyCode::SpeedUpPressed: return IsSpeedup;
        case PressedKeyCode::SpeedDownPressed: return IsSpeedDown;
        case PressedKeyCode::ForwardPressed: return IsForward;
        case PressedKeyCode::BackPressed: return IsBack;
        case PressedKeyCode::LeftPressed: return IsLeft;
        case PressedKeyCode::RightPressed: return IsRight;
        case PressedKeyCode::TurnLeftPressed: return IsTurnLeft;
        case PressedKeyCode::TurnRightPressed: break;
    }
    return IsTurnRight;
}

// The cast lets one switch serve reading and writing; nothing is changed through it here.
bool ControlPanel::held(PressedKeyCode code) const { return const_cast<ControlPanel*>(this)->flag(code); }

pd::KeyCode ControlPanel::keyOf(PressedKeyCode code) const {
    const std::size_t i = index(code);
    // keyCodes is empty until awake and can be altered from outside, so a short list yields None
    // instead of a read past its end.
    return i < keyCodes.size() ? keyCodes[i] : pd::KeyCode::None;
}

void ControlPanel::refresh() {
    // A panel without its steering stick steers by buttons and keys alone.
    const pd::Joystick* stick = joystickValue.get();
    const float v = stick ? stick->vertical() : 0.0f;
    const float h = stick ? stick->horizontal() : 0.0f;
    // Only the four directions are written; the stick entries for speed and turning stay false. A
    // vertical value of -0.9 sets back, -0.5 does not.
    stick_[index(PressedKeyCode::BackPressed)] = v < backThreshold;
    stick_[index(PressedKeyCode::ForwardPressed)] = v > forwardThreshold;
    stick_[index(PressedKeyCode::RightPressed)] = h > sideThreshold;
    stick_[index(PressedKeyCode::LeftPressed)] = h < -sideThreshold;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const auto code = static_cast<PressedKeyCode>(i);
        // Each flag is worked out anew from all its sources, so letting go of one cannot clear a
        // flag that another still holds.
        flag(code) = buttons_[i] || stick_[i] || pd::Input::getKey(keyOf(code));
    }
}

// Updates the flag at once instead of waiting for the next refresh. Releasing the on-screen
// forward button while its key is down leaves IsForward true. The stick's part is its state at the
// last refresh.
void ControlPanel::setButton(PressedKeyCode code, bool down) {
    buttons_[index(code)] = down;
    const std::size_t i = index(code);
    flag(code) = down || stick_[i] || pd::Input::getKey(keyOf(code));
}

void ControlPanel::setLiftUp(bool up) {
    if (pd::Joystick* lift = LiftInput_Joystick.get()) lift->joystickUp = up;
}

void ControlPanel::setAnim(const char* name, bool value) {
    if (pd::Animator* a = anim.get()) a->setBool(name, value);
}

void ControlPanel::SpeedUpPressed() { setButton(PressedKeyCode::SpeedUpPressed, true); }
void ControlPanel::SpeedUpReleaseed() { setButton(PressedKeyCode::SpeedUpPressed, false); }
void ControlPanel::SpeedDownPressed() { setButton(PressedKeyCode::SpeedDownPressed, true); }
void ControlPanel::SpeedDownReleased() { setButton(PressedKeyCode::SpeedDownPressed, false); }

// With a steering stick present, the lift flag set here lasts only until the next frame's update
// overwrites it.
void ControlPanel::ForwardButtonPressed() {
    setButton(PressedKeyCode::ForwardPressed, true);
    setLiftUp(true);
}

void ControlPanel::ForwardButtonReleased() {
    setButton(PressedKeyCode::ForwardPressed, false);
    setLiftUp(false);
}

void ControlPanel::BackButtonPressed() {
    setButton(PressedKeyCode::BackPressed, true);
    setLiftUp(true);
}

void ControlPanel::BackButtonReleased() {
    setButton(PressedKeyCode::BackPressed, false);
    setLiftUp(false);
}

// The lean starts with the press itself; while the flag stays set, update renews it every frame.
void ControlPanel::LeftButtonPressed() {
    lean(Lean::Left);
    setLiftUp(true);
    setButton(PressedKeyCode::LeftPressed, true);
}

// Releasing does not end the lean, which runs on until its deadline passes.
void ControlPanel::LefBtuttonReleased() {
    setLiftUp(false);
    setButton(PressedKeyCode::LeftPressed, false);
}

void ControlPanel::RightButtonPressed() {
    lean(Lean::Right);
    setLiftUp(true);
    setButton(PressedKeyCode::RightPressed, true);
}

void ControlPanel::RightButtonReleased() {
    setLiftUp(false);
    setButton(PressedKeyCode::RightPressed, false);
}

void ControlPanel::TrunedLeftButtonPressed() { setButton(PressedKeyCode::TurnLeftPressed, true); }
void ControlPanel::TrunedLeftButtonReleased() { setButton(PressedKeyCode::TurnLeftPressed, false); }
void ControlPanel::TrunedRightButtonPressed() { setButton(PressedKeyCode::TurnRightPressed, true); }
void ControlPanel::TrunedRightButtonReleased() { setButton(PressedKeyCode::TurnRightPressed, false); }

void ControlPanel::IsSliderDown() {
    // The value is sampled once per press and does not follow later movement. Without a slider the
    // earlier value stays, yet the press still counts.
    if (const pd::Slider* slider = LiftUPDown_Silder.get()) SilderValue = slider->value();
    IsSliderPressed = true;
}

void ControlPanel::IsSliderIp() {
    IsSliderPressed = false;
    SilderValue = 0.0f;
}

void ControlPanel::update() {
    refresh();
    // The steering stick writes the lift stick's flag in every frame; of its
    // four writes the last, the push to the left, is the one that stands.
    if (joystickValue) setLiftUp(stick_[index(PressedKeyCode::LeftPressed)]);
    // Left wins when both sides are held. Calling lean on every frame moves the deadline on, so
    // the lean outlasts the push by leanTime.
    if (IsLeft) {
        lean(Lean::Left);
    } else if (IsRight) {
        lean(Lean::Right);
    }
}

void ControlPanel::fixedUpdate() {
    refresh();
    codes_.clear();
    // The lowest code wins: with forward (2) and left (4) both held, only forward is reported,
    // though both flags stay set.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        const auto code = static_cast<PressedKeyCode>(i);
        if (held(code)) {
            codes_.push_back(code);
            break;
        }
    }
    // An empty list is sent too, which tells listeners that nothing is held. They receive a
    // reference to a buffer that the next step clears, so they must copy what they want to keep.
    if (KeyPressed.hasListeners()) KeyPressed.invoke(codes_);

    // The key counts for as long as it is down; the volume test keeps play from being called again
    // on every step once the volume is 1.
    if (pd::Input::getKey(MusicOffOn))
        if (pd::AudioSource* music = MusicSound.get(); music && music->volume() != 1.0f) {
            music->setVolume(1.0f);
            music->play();
        }
}

void ControlPanel::lean(Lean side) {
    // Without the trooper's animator there is no one to lean.
    if (!anim) return;
    // Moved before the checks below, because a routine already leaning to this side picks up the
    // new deadline when it wakes.
    leanUntil_ = pd::Time::time() + leanTime;
    const bool running = isRunning(leanRoutine_);
    if (running && leaning_ == side) return;
    if (running) {
        stopCoroutine(leanRoutine_);
        // A stopped routine never reaches its closing lines, so the old side's flag has to be
        // cleared here or both sides would be set together.
        setAnim(leaning_ == Lean::Left ? "isLeft" : "isRight", false);
    }
    leanRoutine_ = startCoroutine(side == Lean::Left ? LeftAnim() : RightAnim());
}

pd::Routine ControlPanel::LeftAnim() {
    leaning_ = Lean::Left;
    // Also gives a full leanTime when the routine is started directly rather than through lean.
    leanUntil_ = std::max(leanUntil_, pd::Time::time() + leanTime);
    setAnim("isLeft", true);
    setAnim("isIdle", false);
    // The deadline is read again after each wait. Pushed at 10 and again at 12, the routine wakes
    // at 13, finds 2 seconds left and waits until 15. The small tolerance keeps rounding from
    // causing a needless extra wait.
    for (float left = leanUntil_ - pd::Time::time(); left > 1e-4f; left = leanUntil_ - pd::Time::time())
        co_await pd::Wait(left);
    setAnim("isLeft", false);
    setAnim("isIdle", true);
    leaning_ = Lean::None;
}

// Mirrors LeftAnim and shares its deadline and leaning_, which is why lean stops one before it
// starts the other.
pd::Routine ControlPanel::RightAnim() {
    leaning_ = Lean::Right;
    leanUntil_ = std::max(leanUntil_, pd::Time::time() + leanTime);
    setAnim("isRight", true);
    setAnim("isIdle", false);
    for (float left = leanUntil_ - pd::Time::time(); left > 1e-4f; left = leanUntil_ - pd::Time::time())
        co_await pd::Wait(left);
    setAnim("isIdle", true);
    setAnim("isRight", false);
    // Reached only when the lean runs out by itself; a switch of sides leaves leaning_ for the
    // next routine to set.
    leaning_ = Lean::None;
}
