#pragma once
// Plays clips of transform curves on an object and the objects under it (a
// door swinging, a crate dropping, a menu camera moving), without a state
// machine. Clips are records in scene data:
//
//   {"type": "LegacyAnimation", "defaultClip": "open", "clips": [
//     {"name": "open", "wrapMode": "ClampForever", "curves": [
//       {"path": "Hinge", "rotation": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 90, 0]}]}],
//      "events": [{"time": 1, "operation": "Opened"}]}]}
//
// Keys are sampled linearly (rotations by slerp). Clips step in update by
// Time::deltaTime, or Time::unscaledDeltaTime when `useRealTime` is set, so
// those keep moving while the game is held still. Several clips playing at
// once (during a cross-fade) blend by weight; a property only some of them
// animate takes the weighted mean of those.

#include <set>
#include <string>
#include <vector>

#include "platform/anim/clip_event.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"

namespace pd {

// Once: stops at the end (the last pose stays). Loop: starts over.
// ClampForever: holds the last pose and counts as playing until stopped.
enum class WrapMode { Once, Loop, ClampForever };

}  // namespace pd

PD_ENUM_NAMES(pd::WrapMode, {"Once", pd::WrapMode::Once}, {"Loop", pd::WrapMode::Loop},
              {"ClampForever", pd::WrapMode::ClampForever})

namespace pd {

struct Vector3Key {
    float time = 0.0f;
    Vector3 value;
    static void describe(TypeBuilder<Vector3Key>& t);
};

struct RotationKey {
    float time = 0.0f;
    Quaternion value;
    static void describe(TypeBuilder<RotationKey>& t);
};

struct TransformCurve {
    // A path below the animated object ("Arm/Hand"); empty: the object itself.
    std::string path;
    std::vector<Vector3Key> position;  // local, keys in time order
    std::vector<RotationKey> rotation;
    std::vector<Vector3Key> scale;
    static void describe(TypeBuilder<TransformCurve>& t);
};

struct LegacyClip {
    std::string name;
    // Seconds; 0 takes the time of the last key.
    float length = 0.0f;
    WrapMode wrapMode = WrapMode::Once;
    bool useRealTime = false;
    float speed = 1.0f;
    std::vector<TransformCurve> curves;
    std::vector<ClipEvent> events;

    float duration() const;
    static void describe(TypeBuilder<LegacyClip>& t);
};

class LegacyAnimation : public Component {
public:
    std::vector<LegacyClip> clips;
    // Played when the component is enabled, if playAutomatically.
    std::string defaultClip;
    bool playAutomatically = true;

    // Plays the clip alone at full weight, from its start unless it is
    // already playing. An unknown name is an error line.
    void play(const std::string& name);
    // Fades the clip in and every other playing clip out over fadeLength seconds.
    void crossFade(const std::string& name, float fadeLength = 0.3f);
    void stop();
    bool isPlaying() const;
    bool isPlaying(const std::string& name) const;
    // Seconds into the clip and its blend weight; 0 when it is not playing.
    float time(const std::string& name) const;
    float weight(const std::string& name) const;
    const LegacyClip* clip(const std::string& name) const;

    void onEnable() override;
    void update() override;

    static void describe(TypeBuilder<LegacyAnimation>& t);

private:
    struct Playing {
        std::string clip;
        double time = 0.0;
        bool starting = true;
        float weight = 1.0f;
        float fadeFrom = 1.0f;
        float fadeTo = 1.0f;
        float fadeLength = 0.0f;
        float fadeElapsed = 0.0f;
        bool finished = false;
    };

    Playing* playing(const std::string& name);
    const Playing* playing(const std::string& name) const;
    void applyPose();
    void crossFadeDefault(const std::string& name) { crossFade(name); }
    std::string who() const;

    std::vector<Playing> playing_;
    std::set<std::string> reported_;
};

}  // namespace pd
