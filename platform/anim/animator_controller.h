#pragma once
// The state machine an Animator runs, as data. Controllers live in
// data/animators/NAME.json (shared by every character that names them) and
// read through the same codecs as scene files:
//
//   {"parameters": [{"name": "Speed", "type": "Float"}, {"name": "Shoot", "type": "Trigger"}],
//    "states": [{"name": "Idle", "clip": "idle", "length": 2, "loop": true},
//               {"name": "Walk", "clip": "walk", "length": 1, "loop": true,
//                "events": [{"time": 0.25, "operation": "Footstep"}]}],
//    "transitions": [{"from": "Idle", "to": "Walk", "duration": 0.2,
//                     "conditions": [{"parameter": "Speed", "mode": "Greater", "threshold": 0.1}]},
//                    {"from": "any", "to": "Die", "conditions": [{"parameter": "Dead"}]}]}
//
// The first state (or `defaultState`) is where the animator starts.
// Transitions from "any" are checked first, then those of the current state,
// each list in file order; the first whose conditions all hold fires. A
// transition with an exit time also waits until the state has played that
// much of its clip (normalized: 1 is one whole clip). Durations are seconds
// of cross-fade.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/clip_event.h"
#include "platform/core/reflect.h"

namespace pd {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

// True/False test bools and triggers (a trigger condition is True: "set");
// Greater/Less floats and ints; Equals/NotEqual ints.
enum class ConditionMode { True, False, Greater, Less, Equals, NotEqual };

}  // namespace pd

PD_ENUM_NAMES(pd::AnimatorParameterType, {"Float", pd::AnimatorParameterType::Float},
              {"Int", pd::AnimatorParameterType::Int}, {"Bool", pd::AnimatorParameterType::Bool},
              {"Trigger", pd::AnimatorParameterType::Trigger})
PD_ENUM_NAMES(pd::ConditionMode, {"True", pd::ConditionMode::True}, {"False", pd::ConditionMode::False},
              {"Greater", pd::ConditionMode::Greater}, {"Less", pd::ConditionMode::Less},
              {"Equals", pd::ConditionMode::Equals}, {"NotEqual", pd::ConditionMode::NotEqual})

namespace pd {

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Float;
    // Bools and triggers start set when non-zero; ints take the nearest whole number.
    float defaultValue = 0.0f;
    static void describe(TypeBuilder<AnimatorParameter>& t);
};

struct AnimatorState {
    std::string name;
    std::string clip;   // the pose library's clip when drawn
    float length = 1.0f;  // seconds of the clip
    bool loop = false;
    float speed = 1.0f;
    std::vector<ClipEvent> events;  // of the clip, in clip seconds
    static void describe(TypeBuilder<AnimatorState>& t);
};

struct AnimatorCondition {
    std::string parameter;
    ConditionMode mode = ConditionMode::True;
    float threshold = 0.0f;
    static void describe(TypeBuilder<AnimatorCondition>& t);
};

struct AnimatorTransition {
    std::string from = "any";
    std::string to;
    std::vector<AnimatorCondition> conditions;
    float duration = 0.1f;
    bool hasExitTime = false;
    float exitTime = 1.0f;
    static void describe(TypeBuilder<AnimatorTransition>& t);
};

struct AnimatorController {
    std::string name;
    std::string defaultState;
    std::vector<AnimatorParameter> parameters;
    std::vector<AnimatorState> states;
    std::vector<AnimatorTransition> transitions;

    // Empty when the controller can run; otherwise what is wrong with it.
    std::string problem() const;
    static void describe(TypeBuilder<AnimatorController>& t);
};

class AnimatorControllerLibrary {
public:
    // Where NAME.json files are read from; the game's data/animators by default.
    static void setDirectory(std::filesystem::path directory);
    static std::filesystem::path directory();
    // The controller NAME.json, read once and shared. nullptr when it is
    // missing or invalid (one error line per name).
    static std::shared_ptr<const AnimatorController> get(const std::string& name);
    // A controller from JSON; nullptr with `error` set when it can't run.
    static std::shared_ptr<const AnimatorController> parse(const Json& json, const std::string& name, std::string& error);
    // Forgets what was read (after the files changed).
    static void clear();
};

}  // namespace pd
