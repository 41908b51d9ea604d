/*
 * Loads state machines from JSON, checks them and shares them by name. get looks in one
 * process-wide map; on a miss it parses the file's text and hands the result to parse, which fills
 * a controller through the describe tables and then asks problem about it. A controller leaves
 * parse only when problem finds nothing, so code running one can count on unique names, existing
 * target states and conditions that suit their parameters. Failures stay in the map as nullptr
 * until clear or setDirectory empties it.
 */
#include "platform/anim/animator_controller.h"

#include <cmath>
#include <fstream>
#include <map>

#include "platform/core/log.h"

namespace pd {
namespace {

struct Library {
    std::filesystem::path directory = std::filesystem::path(PD_SOURCE_DIR) / "data" / "animators";
    std::map<std::string, std::shared_ptr<const AnimatorController>, std::less<>> loaded;
};

// Built on the first call, so it also works when another file's static initialiser asks for a
// controller. The map has no lock: callers must take turns.
Library& library() {
    static Library l;
    return l;
}

// Int is written as exclusions: a mode added to ConditionMode would be accepted for ints at once,
// but refused for the other types until listed here.
bool modeFits(AnimatorParameterType type, ConditionMode mode) {
    switch (type) {
        case AnimatorParameterType::Float: return mode == ConditionMode::Greater || mode == ConditionMode::Less;
        case AnimatorParameterType::Int: return mode != ConditionMode::True && mode != ConditionMode::False;
        case AnimatorParameterType::Bool: return mode == ConditionMode::True || mode == ConditionMode::False;
        case AnimatorParameterType::Trigger: return mode == ConditionMode::True;
    }
    return false;
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

std::string modeName(ConditionMode mode) {
    for (const auto& [name, value] : EnumInfo<ConditionMode>::values)
        if (value == mode) return std::string(name);
    return "?";
}

}  // namespace

// The strings are the keys in controller files, so "default" fills defaultValue. Renaming a key
// changes the file format; renaming a member does not.
void AnimatorParameter::describe(TypeBuilder<AnimatorParameter>& t) {
    t.field("name", &AnimatorParameter::name)
        .field("type", &AnimatorParameter::type)
        .field("default", &AnimatorParameter::defaultValue);
}

void AnimatorState::describe(TypeBuilder<AnimatorState>& t) {
    t.field("name", &AnimatorState::name)
        .field("clip", &AnimatorState::clip)
        .field("length", &AnimatorState::length)
        .field("loop", &AnimatorState::loop)
        .field("speed", &AnimatorState::speed)
        .field("events", &AnimatorState::events);
}

void AnimatorCondition::describe(TypeBuilder<AnimatorCondition>& t) {
    t.field("parameter", &AnimatorCondition::parameter)
        .field("mode", &AnimatorCondition::mode)
        .field("threshold", &AnimatorCondition::threshold);
}

void AnimatorTransition::describe(TypeBuilder<AnimatorTransition>& t) {
    t.field("from", &AnimatorTransition::from)
        .field("to", &AnimatorTransition::to)
        .field("conditions", &AnimatorTransition::conditions)
        .field("duration", &AnimatorTransition::duration)
        .field("hasExitTime", &AnimatorTransition::hasExitTime)
        .field("exitTime", &AnimatorTransition::exitTime);
}

void AnimatorController::describe(TypeBuilder<AnimatorController>& t) {
    t.field("name", &AnimatorController::name)
        .field("defaultState", &AnimatorController::defaultState)
        .field("parameters", &AnimatorController::parameters)
        .field("states", &AnimatorController::states)
        .field("transitions", &AnimatorController::transitions);
}

// Stops at the first problem found. States and parameters are gone through before transitions
// because the transition checks look names up in the two maps built on the way.
std::string AnimatorController::problem() const {
    if (states.empty()) return "it has no states";
    std::map<std::string, const AnimatorState*, std::less<>> stateByName;
    for (const auto& s : states) {
        // "any" is reserved: a transition starting from a state of that name could not be told
        // from one that starts anywhere.
        if (s.name.empty() || s.name == "any") return "a state needs a name other than '" + s.name + "'";
        if (!stateByName.emplace(s.name, &s).second) return "two states are named " + quoted(s.name);
        // Written as !(x > 0) instead of x <= 0 so that NaN, for which every comparison is false,
        // is refused too. A speed of exactly 0 passes the next check.
        if (!(s.length > 0.0f) || !std::isfinite(s.length)) return "state " + quoted(s.name) + " needs a length above 0";
        if (!(s.speed >= 0.0f) || !std::isfinite(s.speed)) return "state " + quoted(s.name) + " has a negative speed";
    }
    // An empty default is fine: the first state stands in, and the check at the top made sure
    // there is one.
    if (!defaultState.empty() && !stateByName.count(defaultState))
        return "the default state " + quoted(defaultState) + " is not a state";
    std::map<std::string, AnimatorParameterType, std::less<>> paramByName;
    for (const auto& p : parameters) {
        if (p.name.empty()) return "a parameter has no name";
        if (!paramByName.emplace(p.name, p.type).second) return "two parameters are named " + quoted(p.name);
    }
    for (const auto& tr : transitions) {
        const std::string label = "transition " + quoted(tr.from) + " -> " + quoted(tr.to);
        // "any" is accepted as a start but not as a target, which must be a real state.
        if (tr.from != "any" && !stateByName.count(tr.from)) return label + " starts from no state";
        if (!stateByName.count(tr.to)) return label + " goes to no state";
        if (!(tr.duration >= 0.0f) || !std::isfinite(tr.duration)) return label + " has a negative duration";
        if (!(tr.exitTime >= 0.0f) || !std::isfinite(tr.exitTime)) return label + " has a negative exit time";
        for (const auto& c : tr.conditions) {
            auto it = paramByName.find(c.parameter);
            if (it == paramByName.end()) return label + " tests the unknown parameter " + quoted(c.parameter);
            // Catches a forgotten mode: {"parameter": "Speed"} on a Float keeps the default mode
            // True, which modeFits refuses, giving "can't test 'Speed' with True".
            if (!modeFits(it->second, c.mode))
                return label + " can't test " + quoted(c.parameter) + " with " + modeName(c.mode);
            if (!std::isfinite(c.threshold)) return label + " has a threshold that is not a number";
        }
    }
    return {};
}

// The map is emptied because the same name may mean another file in the new directory. Controllers
// already handed out live on through their shared_ptr.
void AnimatorControllerLibrary::setDirectory(std::filesystem::path directory) {
    library().directory = std::move(directory);
    library().loaded.clear();
}

std::filesystem::path AnimatorControllerLibrary::directory() { return library().directory; }

std::shared_ptr<const AnimatorController> AnimatorControllerLibrary::parse(const Json& json, const std::string& name,
                                                                           std::string& error) {
    auto controller = std::make_shared<AnimatorController>();
    // Set before reading and again below if the JSON left it empty, so a name written in the file
    // wins and the caller's name fills the gap.
    controller->name = name;
    ReadContext ctx;
    if (!Codec<AnimatorController>::read(*controller, json, ctx)) {
        error = (ctx.field.empty() ? std::string("the file") : ctx.field) + " should be " + ctx.expected;
        return nullptr;
    }
    if (controller->name.empty()) controller->name = name;
    // Also empties `error` on success, so text left by an earlier call does not linger.
    error = controller->problem();
    if (!error.empty()) return nullptr;
    return controller;
}

std::shared_ptr<const AnimatorController> AnimatorControllerLibrary::get(const std::string& name) {
    auto& lib = library();
    if (auto it = lib.loaded.find(name); it != lib.loaded.end()) return it->second;
    std::shared_ptr<const AnimatorController> result;
    const std::filesystem::path path = lib.directory / (name + ".json");
    std::ifstream in(path);
    if (!in) {
        Log::error("Animator: no controller " + quoted(name) + " (" + path.string() + " can't be read)");
    } else {
        // The last argument turns exceptions off: broken text comes back as a discarded value,
        // tested below.
        Json json = Json::parse(in, nullptr, false);
        std::string error;
        if (json.is_discarded()) {
            Log::error("Animator: controller " + quoted(name) + " is not valid JSON");
        } else if (!(result = parse(json, name, error))) {
            Log::error("Animator: controller " + quoted(name) + ": " + error);
        }
    }
    // A nullptr is stored as well, so a bad name costs one read and one error line however often
    // it is asked for. A repaired file is picked up only after clear.
    lib.loaded.emplace(name, result);
    return result;
}

// Holders of a controller keep running the old data until they call get again.
void AnimatorControllerLibrary::clear() { library().loaded.clear(); }

}  // namespace pd
