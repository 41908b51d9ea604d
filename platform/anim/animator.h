#pragma once
// Runs an AnimatorController on an object: parameters set by game code drive
// transitions between states; clip events call operations on the object's
// components; the current state's clip gives the pose to draw.
//
// The machine steps in the animator's update by Time::deltaTime x speed (so
// it stands still while the game is held at time scale 1e-7): first the
// playhead moves and the events it passes fire, then one transition may
// fire. A state entered by a transition starts its clip on the next step.
// Transitions from "any" may interrupt a cross-fade; the others wait for it
// to end. A transition from "any" into the current state fires only when it
// uses a trigger, so a held bool does not restart the state every frame.
// Triggers stay set until a transition that tests them fires (or
// resetTrigger).
//
// Parameters the controller lacks, and parameters used as the wrong type,
// are error lines, once per name and animator, and otherwise ignored.
//
// With animateBones set, after each step the pose goes onto the bones under
// the object (found by the avatar's names): every bone's rotation, and the
// hips' offset from where the model placed them, so a body built with its
// own proportions keeps them. An object without a Hips bone is left alone.

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/anim/animator_controller.h"
#include "platform/anim/humanoid.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace pd {

class Animator : public Component {
public:
    // A controller file name (data/animators/NAME.json), taken up when the
    // animator wakes and whenever the name changes.
    std::string controller;
    // Multiplies the machine's clock; 0 (or less) holds it.
    float speed = 1.0f;
    // Poses the body's bone objects every frame (see above). Off, the pose is
    // only there to be asked for (samplePose).
    bool animateBones = false;
    Avatar avatar;

    // Runs `c` from its default state with its default parameter values.
    void setController(std::shared_ptr<const AnimatorController> c);
    const AnimatorController* runtimeController() const { return controller_.get(); }

    void setBool(const std::string& name, bool value);
    bool getBool(const std::string& name) const;
    void setFloat(const std::string& name, float value);
    // One damped step towards target: value += (target - value) * dt / (dampTime + dt).
    void setFloat(const std::string& name, float target, float dampTime, float deltaTime);
    float getFloat(const std::string& name) const;
    void setInteger(const std::string& name, int value);
    int getInteger(const std::string& name) const;
    void setTrigger(const std::string& name);
    void resetTrigger(const std::string& name);
    bool hasParameter(const std::string& name) const;

    // Empty without a controller.
    const std::string& currentStateName() const;
    // Clips played in the current state: grows past 1 on a looping state.
    float normalizedTime() const;
    // Seconds into the current clip: wrapped on loops, held at the end otherwise.
    float clipTime() const;
    bool isInTransition() const { return fadeFrom_ >= 0; }
    // Goes to the state at once; an unknown state is an error line.
    void play(const std::string& state);
    void crossFade(const std::string& state, float duration);

    // The pose of the current state's clip, blended over a cross-fade; the
    // rest pose without a controller.
    HumanoidPose samplePose() const;
    // The transform playing the bone under this object (through the avatar), or nullptr.
    Transform* getBoneTransform(HumanBone bone);
    // Takes the other animator's avatar, as when a character changes model.
    void copyAvatarFrom(const Animator& other);

    void awake() override;
    void update() override;

    static void describe(TypeBuilder<Animator>& t);

private:
    struct Value {
        float f = 0.0f;
        int i = 0;
        bool b = false;
    };
    // The controller's transitions with names resolved to indices, made
    // once per controller and shared by every animator running it.
    struct Compiled;
    static std::shared_ptr<const Compiled> compile(const std::shared_ptr<const AnimatorController>& c);

    // Stores a parameter; a new value may let a transition fire.
    template <class T>
    void store(T& slot, T value) {
        if (!(slot == value)) settled_ = false;
        slot = value;
    }
    void syncController();
    // Parameter index for an access as `type`, or -1 (reported once).
    int parameter(const std::string& name, AnimatorParameterType type) const;
    int stateIndex(const std::string& name) const;
    bool conditionsHold(std::size_t transition) const;
    void step(float dt);
    void evaluateTransitions();
    void enter(int state, float fade);
    void poseBones();
    std::string who() const;

    std::shared_ptr<const AnimatorController> controller_;
    std::string loadedName_;
    std::shared_ptr<const Compiled> compiled_;
    std::vector<Value> values_;
    int state_ = -1;
    double stateTime_ = 0.0;  // clip seconds since the state was entered
    bool fresh_ = true;       // the next step starts the clip
    int fadeFrom_ = -1;
    double fadeFromTime_ = 0.0;
    float fadeDuration_ = 0.0f;
    float fadeElapsed_ = 0.0f;
    bool settled_ = false;  // the last look at the transitions found none to fire, and none waits on time
    std::array<Ref<GameObject>, humanBoneCount> bones_{};
    std::string cachedRoot_;  // the avatar root the cached bones were found under
    // The hips object posed last and where the model had put it.
    Ref<GameObject> hipsHomeOf_;
    Vector3 hipsHome_{};
    mutable std::set<std::string> reportedParameters_;
    std::set<std::string> reportedEvents_;
};

}  // namespace pd
