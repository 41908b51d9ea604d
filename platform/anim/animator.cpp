/*
 * Runs a state machine over animation clips for one game object and can write the resulting pose
 * onto its bones. A controller, given by name or directly, is checked, gets a value slot for each
 * parameter and is compiled into index tables that animators sharing it reuse. An update picks up
 * a changed controller name, advances time and fade, fires clip events, takes at most one
 * transition and then poses the bones, in that order. Parameter setters only store values, which
 * the next transition check reads; play and crossFade switch state at once.
 */
#include "platform/anim/animator.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/anim/pose_library.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"

namespace pd {
namespace {

std::string_view parameterTypeName(AnimatorParameterType t) {
    for (const auto& [name, value] : EnumInfo<AnimatorParameterType>::values)
        if (value == t) return name;
    return "?";
}

bool boolish(AnimatorParameterType t) { return t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger; }

// Folds the state's running time into its clip: 5 s into a 2 s clip, a looping state is at 1 s and
// a non-looping one holds at 2 s.
double clipSeconds(const AnimatorState& s, double t) {
    return s.loop ? std::fmod(t, static_cast<double>(s.length)) : std::min(t, static_cast<double>(s.length));
}

}  // namespace

std::string Animator::who() const { return "Animator on '" + gameObject().path() + "'"; }

void Animator::awake() { syncController(); }

// Loads a controller when the name field was changed from outside; otherwise it costs one string
// compare. crossFade calls it too, so a name just assigned works before the next update.
void Animator::syncController() {
    if (controller == loadedName_) return;
    loadedName_ = controller;
    if (controller.empty()) {
        setController(nullptr);
        return;
    }
    auto c = AnimatorControllerLibrary::get(controller);
    std::string name = controller;
    setController(std::move(c));
    // A missing controller keeps the name, so it is not looked up every frame.
    controller = loadedName_ = name;
}

// A controller with its names resolved to indices. Conditions of all transitions lie in one array
// and each transition marks its run there: with 2, 0 and 3 conditions, firstCondition is 0, 2 and
// 2.
struct Animator::Compiled {
    struct Condition {
        std::size_t parameter;
        AnimatorParameterType type;
        ConditionMode mode;
        float threshold;
        int wholeThreshold;  // for ints
    };
    struct Transition {
        int from;  // -1: from any state
        int to;
        bool usesTrigger;
        bool hasExitTime;
        float exitTime;
        float duration;
        std::uint32_t firstCondition, conditionCount;
    };
    std::vector<Transition> transitions;
    std::vector<Condition> conditions;
    int defaultState = 0;
};

namespace {
int stateOf(const AnimatorController& c, const std::string& name) {
    for (std::size_t i = 0; i < c.states.size(); ++i)
        if (c.states[i].name == name) return static_cast<int>(i);
    return -1;
}
}  // namespace

std::shared_ptr<const Animator::Compiled> Animator::compile(const std::shared_ptr<const AnimatorController>& c) {
    // Controllers are shared and never change once made; the entry of one
    // that has gone is replaced when another takes its address.
    struct Entry {
        std::weak_ptr<const AnimatorController> controller;
        std::shared_ptr<const Compiled> compiled;
    };
    static std::unordered_map<const AnimatorController*, Entry> cache;
    auto it = cache.find(c.get());
    if (it != cache.end()) {
        // The address alone proves nothing, as a new controller can sit where a freed one was. The
        // entry holds a weak pointer, so it keeps no controller alive, and a dead one fails this
        // comparison.
        if (auto alive = it->second.controller.lock(); alive == c) return it->second.compiled;
    }
    // Dead entries are swept only on a miss, which keeps the hit path cheap.
    std::erase_if(cache, [](const auto& e) { return e.second.controller.expired(); });
    auto made = std::make_shared<Compiled>();
    const AnimatorController& ac = *c;
    for (const auto& tr : ac.transitions) {
        Compiled::Transition t{};
        // -1 is also what stateOf gives for an unknown name, so names must be valid by now, as
        // must the parameter names, whose search below has no end check. setController calls
        // problem() before compiling for this reason.
        t.from = tr.from == "any" ? -1 : stateOf(ac, tr.from);
        t.to = stateOf(ac, tr.to);
        t.hasExitTime = tr.hasExitTime;
        t.exitTime = tr.exitTime;
        t.duration = tr.duration;
        t.firstCondition = static_cast<std::uint32_t>(made->conditions.size());
        t.conditionCount = static_cast<std::uint32_t>(tr.conditions.size());
        t.usesTrigger = false;
        for (const auto& cond : tr.conditions) {
            std::size_t p = 0;
            while (ac.parameters[p].name != cond.parameter) ++p;
            const AnimatorParameterType type = ac.parameters[p].type;
            // Ints compare with the rounded threshold: 2.6 is held as 3 for them, while floats use
            // 2.6 itself.
            made->conditions.push_back({p, type, cond.mode, cond.threshold, Mathf::RoundToInt(cond.threshold)});
            t.usesTrigger = t.usesTrigger || type == AnimatorParameterType::Trigger;
        }
        made->transitions.push_back(t);
    }
    made->defaultState = ac.defaultState.empty() ? 0 : stateOf(ac, ac.defaultState);
    cache[c.get()] = {c, made};
    return made;
}

// Clears everything tied to the old controller before looking at the new one, so a null or
// rejected controller leaves state_ at -1, which the queries read as nothing playing.
void Animator::setController(std::shared_ptr<const AnimatorController> c) {
    controller_ = std::move(c);
    compiled_.reset();
    values_.clear();
    state_ = -1;
    fadeFrom_ = -1;
    fresh_ = true;
    stateTime_ = 0.0;
    settled_ = false;
    if (!controller_) {
        controller.clear();
        loadedName_.clear();
        return;
    }
    if (std::string problem = controller_->problem(); !problem.empty()) {
        Log::error(who() + ": controller '" + controller_->name + "' can't run: " + problem);
        controller_.reset();
        return;
    }
    controller = loadedName_ = controller_->name;
    const AnimatorController& ac = *controller_;
    // values_ runs parallel to the parameters, so one index fits both. All three forms come from
    // the one default: 2.6 gives f 2.6, i 3 and b true.
    for (const auto& p : ac.parameters) {
        Value v;
        v.f = p.defaultValue;
        v.i = Mathf::RoundToInt(p.defaultValue);
        v.b = p.defaultValue != 0.0f;
        values_.push_back(v);
    }
    compiled_ = compile(controller_);
    state_ = compiled_->defaultState;
}

int Animator::stateIndex(const std::string& name) const { return controller_ ? stateOf(*controller_, name) : -1; }

// Gives the index into values_, or -1. A bad name is logged the first time only, so using it every
// frame doesn't flood the log. Without a controller every name counts as missing; hasParameter
// asks without logging.
int Animator::parameter(const std::string& name, AnimatorParameterType type) const {
    if (controller_) {
        const auto& params = controller_->parameters;
        for (std::size_t i = 0; i < params.size(); ++i) {
            if (params[i].name != name) continue;
            const AnimatorParameterType actual = params[i].type;
            if (actual == type || (boolish(actual) && boolish(type))) return static_cast<int>(i);
            if (reportedParameters_.insert(name).second)
                Log::error(who() + ": parameter '" + name + "' is " + std::string(parameterTypeName(actual)) + ", not " +
                           std::string(parameterTypeName(type)));
            return -1;
        }
    }
    if (reportedParameters_.insert(name).second) Log::error(who() + ": no parameter '" + name + "'");
    return -1;
}

bool Animator::hasParameter(const std::string& name) const {
    if (!controller_) return false;
    for (const auto& p : controller_->parameters)
        if (p.name == name) return true;
    return false;
}

void Animator::setBool(const std::string& name, bool value) {
    if (int p = parameter(name, AnimatorParameterType::Bool); p >= 0) store(values_[static_cast<std::size_t>(p)].b, value);
}

bool Animator::getBool(const std::string& name) const {
    int p = parameter(name, AnimatorParameterType::Bool);
    return p >= 0 && values_[static_cast<std::size_t>(p)].b;
}

void Animator::setFloat(const std::string& name, float value) {
    if (int p = parameter(name, AnimatorParameterType::Float); p >= 0) store(values_[static_cast<std::size_t>(p)].f, value);
}

void Animator::setFloat(const std::string& name, float target, float dampTime, float deltaTime) {
    int p = parameter(name, AnimatorParameterType::Float);
    if (p < 0) return;
    float& v = values_[static_cast<std::size_t>(p)].f;
    const float dt = std::max(deltaTime, 0.0f);
    const float span = std::max(dampTime, 0.0f) + dt;
    store(v, span > 0.0f ? v + (target - v) * dt / span : target);
}

float Animator::getFloat(const std::string& name) const {
    int p = parameter(name, AnimatorParameterType::Float);
    return p >= 0 ? values_[static_cast<std::size_t>(p)].f : 0.0f;
}

void Animator::setInteger(const std::string& name, int value) {
    if (int p = parameter(name, AnimatorParameterType::Int); p >= 0) store(values_[static_cast<std::size_t>(p)].i, value);
}

int Animator::getInteger(const std::string& name) const {
    int p = parameter(name, AnimatorParameterType::Int);
    return p >= 0 ? values_[static_cast<std::size_t>(p)].i : 0;
}

void Animator::setTrigger(const std::string& name) {
    if (int p = parameter(name, AnimatorParameterType::Trigger); p >= 0) store(values_[static_cast<std::size_t>(p)].b, true);
}

void Animator::resetTrigger(const std::string& name) {
    if (int p = parameter(name, AnimatorParameterType::Trigger); p >= 0) store(values_[static_cast<std::size_t>(p)].b, false);
}

const std::string& Animator::currentStateName() const {
    static const std::string none;
    return state_ >= 0 ? controller_->states[static_cast<std::size_t>(state_)].name : none;
}

// Not wrapped for loops: 5 s into a 2 s state gives 2.5, so an exit time above 1 waits for a later
// round.
float Animator::normalizedTime() const {
    if (state_ < 0) return 0.0f;
    return static_cast<float>(stateTime_ / controller_->states[static_cast<std::size_t>(state_)].length);
}

float Animator::clipTime() const {
    if (state_ < 0) return 0.0f;
    return static_cast<float>(clipSeconds(controller_->states[static_cast<std::size_t>(state_)], stateTime_));
}

void Animator::play(const std::string& state) { crossFade(state, 0.0f); }

void Animator::crossFade(const std::string& state, float duration) {
    syncController();
    int s = stateIndex(state);
    if (s < 0) {
        Log::error(who() + ": no state '" + state + "'");
        return;
    }
    // An infinite fade would never finish and NaN is no duration, so both become an instant
    // switch.
    enter(s, std::isfinite(duration) ? std::max(duration, 0.0f) : 0.0f);
}

// A fade starts from the state being left, at the time it had reached. Only one source is kept: if
// A is fading into B when C is entered, A is dropped and the fade runs from B to C.
void Animator::enter(int state, float fade) {
    if (fade > 0.0f && state_ >= 0) {
        fadeFrom_ = state_;
        fadeFromTime_ = stateTime_;
        fadeDuration_ = fade;
        fadeElapsed_ = 0.0f;
    } else {
        fadeFrom_ = -1;
    }
    state_ = state;
    stateTime_ = 0.0;
    fresh_ = true;
    settled_ = false;
}

void Animator::update() {
    syncController();
    if (!controller_) return;
    // Event receivers may replace the controller; the one stepped stays alive meanwhile.
    const std::shared_ptr<const AnimatorController> running = controller_;
    // A negative or NaN speed fails the comparison and counts as 0.
    step(Time::deltaTime() * (speed > 0.0f ? speed : 0.0f));
    // If an event receiver swapped the controller, the new one's transitions wait for the next
    // update.
    if (controller_ == running) evaluateTransitions();
    if (controller_ && animateBones) poseBones();
}

void Animator::poseBones() {
    Transform* hips = getBoneTransform(HumanBone::Hips);
    if (!hips) return;
    // The home position is read once for each hips object, before it is first moved here. Reading
    // it every frame would include the offset written last time, and the model would drift.
    if (hipsHomeOf_.get() != &hips->gameObject()) {
        hipsHomeOf_ = &hips->gameObject();
        hipsHome_ = hips->localPosition();
    }
    static const HumanoidPose rest = HumanoidPose::rest();
    const HumanoidPose pose = samplePose();
    for (int i = 0; i < humanBoneCount; ++i) {
        const auto bone = static_cast<HumanBone>(i);
        Transform* t = bone == HumanBone::Hips ? hips : getBoneTransform(bone);
        if (t) t->setLocalRotation(pose[bone].localRotation);
    }
    // Adds only the difference from the rest pose, so a model keeps its own hip height: home 0.8,
    // rest 1.0 and pose 0.95 give 0.75.
    hips->setLocalPosition(hipsHome_ + (pose[HumanBone::Hips].localPosition - rest[HumanBone::Hips].localPosition));
}

void Animator::step(float dt) {
    // The outgoing state goes on playing at its own speed during the fade, but its events no
    // longer fire.
    if (fadeFrom_ >= 0) {
        fadeFromTime_ += dt * controller_->states[static_cast<std::size_t>(fadeFrom_)].speed;
        fadeElapsed_ += dt;
        if (fadeElapsed_ >= fadeDuration_) {
            fadeFrom_ = -1;
            settled_ = false;  // the state's own transitions are open again
        }
    }
    const AnimatorState& s = controller_->states[static_cast<std::size_t>(state_)];
    const double from = stateTime_;
    const double to = from + static_cast<double>(dt) * s.speed;
    const bool starting = fresh_;
    // Written before the events fire, because a receiver may call play or crossFade; writing
    // afterwards would overwrite the state it had just entered.
    stateTime_ = to;
    fresh_ = false;
    if (!s.events.empty())
        anim_detail::fireEvents(gameObject(), s.events, from, to, s.length, s.loop, starting, reportedEvents_, who());
}

bool Animator::conditionsHold(std::size_t transition) const {
    const Compiled::Transition& tr = compiled_->transitions[transition];
    const Compiled::Condition* cond = compiled_->conditions.data() + tr.firstCondition;
    for (std::uint32_t c = 0; c < tr.conditionCount; ++c, ++cond) {
        const Value& v = values_[cond->parameter];
        bool holds = false;
        switch (cond->type) {
            case AnimatorParameterType::Bool:
            case AnimatorParameterType::Trigger: holds = cond->mode == ConditionMode::True ? v.b : !v.b; break;
            case AnimatorParameterType::Float:
                holds = cond->mode == ConditionMode::Greater ? v.f > cond->threshold : v.f < cond->threshold;
                break;
            case AnimatorParameterType::Int: {
                const int t = cond->wholeThreshold;
                switch (cond->mode) {
                    case ConditionMode::Greater: holds = v.i > t; break;
                    case ConditionMode::Less: holds = v.i < t; break;
                    case ConditionMode::Equals: holds = v.i == t; break;
                    default: holds = v.i != t; break;
                }
                break;
            }
        }
        if (!holds) return false;
    }
    return true;
}

// Takes the first transition in list order that is ready: those from any state come first, then
// the current state's own.
void Animator::evaluateTransitions() {
    // Nothing fired last time and nothing it depends on has changed since.
    if (settled_) return;
    const Compiled& compiled = *compiled_;
    const std::size_t count = compiled.transitions.size();
    bool waitsOnTime = false;
    for (int pass = 0; pass < 2; ++pass) {
        const bool fromAny = pass == 0;
        // During a fade only transitions from any state can interrupt.
        if (!fromAny && fadeFrom_ >= 0) break;
        for (std::size_t i = 0; i < count; ++i) {
            const Compiled::Transition& tr = compiled.transitions[i];
            if (fromAny ? tr.from != -1 : tr.from != state_) continue;
            // Without this, a condition that stays true would re-enter the same state every update
            // and its clip would never get going. Triggers are exempt, since firing uses them up.
            if (fromAny && tr.to == state_ && !tr.usesTrigger) continue;
            waitsOnTime = waitsOnTime || tr.hasExitTime;
            if (tr.hasExitTime && normalizedTime() < tr.exitTime) continue;
            if (!conditionsHold(i)) continue;
            for (std::uint32_t c = 0; c < tr.conditionCount; ++c) {
                const Compiled::Condition& cond = compiled.conditions[tr.firstCondition + c];
                // Triggers are used up only when the transition fires; one whose other conditions
                // fail stays set for later updates.
                if (cond.type == AnimatorParameterType::Trigger) values_[cond.parameter].b = false;
            }
            enter(tr.to, tr.duration);
            return;
        }
    }
    // Until a parameter, the state or the fade changes, the answer stays
    // "none" (unless a transition waits for the clip to play far enough).
    settled_ = !waitsOnTime;
}

// A looping 2 s state at 3 s is at phase 0.5, so a pose clip 1.2 s long is sampled at 0.6 s.
HumanoidPose Animator::samplePose() const {
    if (state_ < 0) return HumanoidPose::rest();
    // The state's clip length maps onto the pose clip's, so loops line up.
    auto poseAt = [&](int state, double t) {
        const AnimatorState& s = controller_->states[static_cast<std::size_t>(state)];
        const double phase = clipSeconds(s, t) / s.length;
        return PoseLibrary::sample(s.clip, static_cast<float>(phase * PoseLibrary::length(s.clip)));
    };
    HumanoidPose current = poseAt(state_, stateTime_);
    if (fadeFrom_ < 0) return current;
    // enter sets fadeFrom_ only with a positive duration and step drops it once the elapsed time
    // reaches that, so the division is by more than zero and the ratio stays below 1.
    return HumanoidPose::blend(poseAt(fadeFrom_, fadeFromTime_), current, fadeElapsed_ / fadeDuration_);
}

Transform* Animator::getBoneTransform(HumanBone bone) {
    // Another model's avatar may name the same bones under another root.
    if (avatar.root != cachedRoot_) {
        bones_.fill({});
        cachedRoot_ = avatar.root;
    }
    auto& cached = bones_[static_cast<std::size_t>(bone)];
    // Checked on every use (the avatar's names or the model may have changed), without copying the name.
    const std::string_view name = avatar.transformNameView(bone);
    // The object may have been destroyed, renamed or moved out from under this animator; each case
    // leads to a new search.
    if (GameObject* g = cached.get(); g && g->name() == name && g->transform().isChildOf(transform()))
        return &g->transform();
    Transform* found = findBone(transform(), avatar, bone);
    cached = found ? &found->gameObject() : nullptr;
    return found;
}

// Cached bones are checked against the avatar's names and root on use, so none go stale here.
void Animator::copyAvatarFrom(const Animator& other) { avatar = other.avatar; }

void Animator::describe(TypeBuilder<Animator>& t) {
    t.field("controller", &Animator::controller)
        .field("speed", &Animator::speed)
        .field("animateBones", &Animator::animateBones)
        .field("avatar", &Animator::avatar)
        .op("SetTrigger", &Animator::setTrigger)
        .op("ResetTrigger", &Animator::resetTrigger)
        .op("Play", &Animator::play);
}

PD_COMPONENT(Animator)

}  // namespace pd
