#pragma once
// The autoplay bot's hands in the helicopter of level 8: the keyboard a
// desktop player flies with (Space climbs, C descends, W flies on, A / D
// steer, Q / E turn). It reads what a player sees: where the helicopter is
// and how it moves, the gate the route's arrow points at, and, once the
// route is flown, the extraction pad the way out opens on. It climbs off the
// pad, turns toward the gate, flies through it at the gate's height, and at
// the end slows over the pad and lets the helicopter settle onto it.
//
// flyTo holds a point instead (the scripted flight of the tests).

#include <array>
#include <optional>
#include <random>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/input/key_code.h"

class HelicopterController;

namespace pd {
class InputState;
}

namespace pd::app {

class HeliPilot {
public:
    enum class Control { Climb, Descend, Forward, Left, Right, TurnLeft, TurnRight, Count };

    struct Tuning {
        // Seconds from taking the controls to the first key, at least, and up to this much more.
        float reaction = 0.3f;
        float reactionSpread = 0.7f;
        // Climb or sink rate asked per metre of height error, and its limits (m/s).
        float climbGain = 0.6f;
        float maxClimb = 6.0f;
        float maxSink = 3.0f;
        // The heading is put right before flying on when it is off by more than this (degrees).
        float turnFirst = 35.0f;
        // Off by less than this, the helicopter flies straight.
        float headingSlack = 4.0f;
        // How close (metres, over the ground) counts as over the pad, and the
        // ground speed below which the descent onto it begins.
        float overPad = 4.0f;
        float settleSpeed = 1.5f;
        // Height above the pad at which the approach is flown.
        float approachHeight = 18.0f;
        // Seconds of coasting the pilot expects once it lets go of forward.
        float brakeTime = 0.9f;
        // Cruise never lower than this over the ground below.
        float minClearance = 10.0f;
    };

    Tuning tuning;

    // Forgets the last flight; the random draws come from the run's seed.
    void reset();
    // This frame's keys for the mission's helicopter (none when there is none).
    void step(InputState& input);
    // Holds `point` instead of flying the route; nothing: the route again.
    void flyTo(std::optional<Vector3> point) { holdPoint_ = point; }
    // Lets go of every key it holds.
    void release(InputState& input);

    // Where it is flying to now; none when it has nowhere to go.
    std::optional<Vector3> goal() const { return goal_; }
    bool landing() const { return landing_; }

    static KeyCode keyOf(Control c);

private:
    void press(InputState& input, Control c, bool held);
    std::optional<Vector3> routeGoal(Vector3 from, bool& land) const;

    std::array<bool, static_cast<std::size_t>(Control::Count)> held_{};
    Ref<HelicopterController> heli_;
    std::optional<Vector3> holdPoint_;
    std::optional<Vector3> goal_;
    bool landing_ = false;
    float since_ = -1.0f;
    float reaction_ = 0.0f;
    float headingSlack_ = 4.0f;
    float approachHeight_ = 18.0f;
    float brakeTime_ = 0.9f;
    std::minstd_rand rng_{1};
};

}  // namespace pd::app
