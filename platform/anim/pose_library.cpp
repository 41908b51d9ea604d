/*
 * Turns a clip name and a time into a full humanoid pose, using keyframes written out in a table
 * in the code. find looks the name up in that table, sample fits the time to the clip's length,
 * and sampleKeys interpolates each track onto a rest pose, which is returned by value. Nothing
 * here touches a transform or remembers the last request, so the caller keeps the time. An unknown
 * name is not an error: each query answers it with a neutral value.
 */
#include "platform/anim/pose_library.h"

namespace pd {
namespace {

// One type serves both rotations and offsets, so sampleKeys need not know which it is reading; the
// unit follows from the list the key stands in.
struct Key {
    float time;
    Vector3 value;  // Euler degrees for rotations, metres for the hips offset
};

// Rotation of one bone relative to its parent. A bone without a track keeps its rest rotation, and
// one held still through a clip has two equal keys, like the spine in run.
struct Track {
    HumanBone bone;
    // Must be in time order, since sampleKeys stops at the first key that reaches the time.
    std::vector<Key> keys;
};

// Key times run from 0 to length, in seconds. In a looping clip the first and last keys of a track
// are equal, or the body would jump when the time wraps; a one-shot may end anywhere, as death
// does lying down.
struct ProceduralClip {
    std::string name;
    // Must be above zero, as sample wraps a looping time by it and PoseLibrary::length uses 0 for
    // an unknown name.
    float length;
    bool loop;
    std::vector<Track> rotations;
    // May be empty, as in shoot, which leaves the hips at their rest position.
    std::vector<Key> hipsOffset;  // added to the rest position of the hips
};

// Arms hang down in the rest pose; -X swings a limb forward.
const std::vector<ProceduralClip>& clips() {
    using B = HumanBone;
    // Built on the first call and kept until the program ends, so pointers from find stay valid.
    // Each entry gives name, length, loop flag, rotation tracks and hips offset, in that order.
    // Left and right legs of a gait run half a cycle apart: in walk the left thigh is at -25
    // (forward) at 0 s while the right is at 25, and at 0.5 s they have changed places. The hips
    // rise 0.03 m at 0.25 s and again at 0.75 s, once for each step.
    static const std::vector<ProceduralClip> all = {
        {"idle", 2.0f, true,
         {{B::Chest, {{0.0f, {0, 0, 0}}, {1.0f, {-2, 0, 0}}, {2.0f, {0, 0, 0}}}},
          {B::LeftUpperArm, {{0.0f, {0, 0, 5}}, {1.0f, {0, 0, 7}}, {2.0f, {0, 0, 5}}}},
          {B::RightUpperArm, {{0.0f, {0, 0, -5}}, {1.0f, {0, 0, -7}}, {2.0f, {0, 0, -5}}}}},
         {{0.0f, {0, 0, 0}}, {1.0f, {0, -0.01f, 0}}, {2.0f, {0, 0, 0}}}},
        {"walk", 1.0f, true,
         {{B::LeftUpperLeg, {{0.0f, {-25, 0, 0}}, {0.5f, {25, 0, 0}}, {1.0f, {-25, 0, 0}}}},
          {B::RightUpperLeg, {{0.0f, {25, 0, 0}}, {0.5f, {-25, 0, 0}}, {1.0f, {25, 0, 0}}}},
          {B::LeftLowerLeg, {{0.0f, {5, 0, 0}}, {0.25f, {35, 0, 0}}, {0.5f, {5, 0, 0}}, {1.0f, {5, 0, 0}}}},
          {B::RightLowerLeg, {{0.0f, {5, 0, 0}}, {0.5f, {5, 0, 0}}, {0.75f, {35, 0, 0}}, {1.0f, {5, 0, 0}}}},
          {B::LeftUpperArm, {{0.0f, {20, 0, 5}}, {0.5f, {-20, 0, 5}}, {1.0f, {20, 0, 5}}}},
          {B::RightUpperArm, {{0.0f, {-20, 0, -5}}, {0.5f, {20, 0, -5}}, {1.0f, {-20, 0, -5}}}}},
         {{0.0f, {0, 0, 0}}, {0.25f, {0, 0.03f, 0}}, {0.5f, {0, 0, 0}}, {0.75f, {0, 0.03f, 0}}, {1.0f, {0, 0, 0}}}},
        {"run", 0.6f, true,
         {{B::Spine, {{0.0f, {-12, 0, 0}}, {0.6f, {-12, 0, 0}}}},
          {B::LeftUpperLeg, {{0.0f, {-45, 0, 0}}, {0.3f, {40, 0, 0}}, {0.6f, {-45, 0, 0}}}},
          {B::RightUpperLeg, {{0.0f, {40, 0, 0}}, {0.3f, {-45, 0, 0}}, {0.6f, {40, 0, 0}}}},
          {B::LeftLowerLeg, {{0.0f, {10, 0, 0}}, {0.15f, {70, 0, 0}}, {0.3f, {10, 0, 0}}, {0.6f, {10, 0, 0}}}},
          {B::RightLowerLeg, {{0.0f, {10, 0, 0}}, {0.3f, {10, 0, 0}}, {0.45f, {70, 0, 0}}, {0.6f, {10, 0, 0}}}},
          {B::LeftLowerArm, {{0.0f, {-70, 0, 0}}, {0.6f, {-70, 0, 0}}}},
          {B::RightLowerArm, {{0.0f, {-70, 0, 0}}, {0.6f, {-70, 0, 0}}}},
          {B::LeftUpperArm, {{0.0f, {40, 0, 8}}, {0.3f, {-40, 0, 8}}, {0.6f, {40, 0, 8}}}},
          {B::RightUpperArm, {{0.0f, {-40, 0, -8}}, {0.3f, {40, 0, -8}}, {0.6f, {-40, 0, -8}}}}},
         {{0.0f, {0, -0.02f, 0}}, {0.15f, {0, 0.05f, 0}}, {0.3f, {0, -0.02f, 0}}, {0.45f, {0, 0.05f, 0}},
          {0.6f, {0, -0.02f, 0}}}},
        {"shoot", 0.3f, false,
         {{B::RightUpperArm, {{0.0f, {-85, 0, 0}}, {0.05f, {-95, 0, 0}}, {0.3f, {-85, 0, 0}}}},
          {B::LeftUpperArm, {{0.0f, {-80, 25, 0}}, {0.05f, {-90, 25, 0}}, {0.3f, {-80, 25, 0}}}},
          {B::LeftLowerArm, {{0.0f, {-20, 0, 0}}, {0.3f, {-20, 0, 0}}}},
          {B::Chest, {{0.0f, {0, 0, 0}}, {0.05f, {4, 0, 0}}, {0.3f, {0, 0, 0}}}}},
         {}},
        {"throw", 0.8f, false,
         {{B::RightUpperArm, {{0.0f, {0, 0, 0}}, {0.35f, {-160, 0, 0}}, {0.5f, {-60, 0, 0}}, {0.8f, {0, 0, 0}}}},
          {B::RightLowerArm, {{0.0f, {0, 0, 0}}, {0.35f, {-60, 0, 0}}, {0.5f, {0, 0, 0}}, {0.8f, {0, 0, 0}}}},
          {B::Chest, {{0.0f, {0, 0, 0}}, {0.35f, {8, -20, 0}}, {0.5f, {-10, 15, 0}}, {0.8f, {0, 0, 0}}}}},
         {}},
        {"hit", 0.4f, false,
         {{B::Spine, {{0.0f, {0, 0, 0}}, {0.1f, {15, 0, 5}}, {0.4f, {0, 0, 0}}}},
          {B::Head, {{0.0f, {0, 0, 0}}, {0.1f, {20, 0, 0}}, {0.4f, {0, 0, 0}}}}},
         {{0.0f, {0, 0, 0}}, {0.1f, {0, 0, -0.08f}}, {0.4f, {0, 0, 0}}}},
        {"death", 1.2f, false,
         {{B::Hips, {{0.0f, {0, 0, 0}}, {0.5f, {30, 0, 0}}, {1.2f, {90, 0, 0}}}},
          {B::Head, {{0.0f, {0, 0, 0}}, {0.4f, {25, 0, 0}}, {1.2f, {0, 0, 10}}}},
          {B::LeftUpperArm, {{0.0f, {0, 0, 0}}, {1.2f, {-150, 0, 30}}}},
          {B::RightUpperArm, {{0.0f, {0, 0, 0}}, {1.2f, {-150, 0, -30}}}},
          {B::LeftLowerLeg, {{0.0f, {0, 0, 0}}, {0.5f, {60, 0, 0}}, {1.2f, {5, 0, 0}}}},
          {B::RightLowerLeg, {{0.0f, {0, 0, 0}}, {0.5f, {50, 0, 0}}, {1.2f, {5, 0, 0}}}}},
         {{0.0f, {0, 0, 0}}, {0.5f, {0, -0.4f, -0.1f}}, {1.2f, {0, -0.85f, -0.3f}}}},
        // Sky diving. Free fall lies belly down (the hips pitched forward), back
        // arched, arms and legs spread, and the limbs flutter in the wind.
        {"freefall", 1.2f, true,
         {{B::Hips, {{0.0f, {82, 0, 0}}, {0.6f, {85, 0, -1}}, {1.2f, {82, 0, 0}}}},
          {B::Spine, {{0.0f, {-18, 0, 0}}, {1.2f, {-18, 0, 0}}}},
          {B::Head, {{0.0f, {-35, 0, 0}}, {1.2f, {-35, 0, 0}}}},
          {B::LeftUpperArm, {{0.0f, {0, 0, -80}}, {0.6f, {0, 0, -84}}, {1.2f, {0, 0, -80}}}},
          {B::RightUpperArm, {{0.0f, {0, 0, 80}}, {0.6f, {0, 0, 84}}, {1.2f, {0, 0, 80}}}},
          {B::LeftLowerArm, {{0.0f, {0, 0, -85}}, {0.6f, {0, 0, -80}}, {1.2f, {0, 0, -85}}}},
          {B::RightLowerArm, {{0.0f, {0, 0, 85}}, {0.6f, {0, 0, 80}}, {1.2f, {0, 0, 85}}}},
          {B::LeftUpperLeg, {{0.0f, {12, 0, -18}}, {0.6f, {14, 0, -20}}, {1.2f, {12, 0, -18}}}},
          {B::RightUpperLeg, {{0.0f, {12, 0, 18}}, {0.6f, {14, 0, 20}}, {1.2f, {12, 0, 18}}}},
          {B::LeftLowerLeg, {{0.0f, {70, 0, 0}}, {0.6f, {64, 0, 0}}, {1.2f, {70, 0, 0}}}},
          {B::RightLowerLeg, {{0.0f, {70, 0, 0}}, {0.6f, {64, 0, 0}}, {1.2f, {70, 0, 0}}}}},
         {}},
        // Tracking forward: head down a little, arms swept back, legs straight.
        {"track", 0.8f, true,
         {{B::Hips, {{0.0f, {78, 0, 0}}, {0.4f, {79, 0, 0}}, {0.8f, {78, 0, 0}}}},
          {B::Head, {{0.0f, {-25, 0, 0}}, {0.8f, {-25, 0, 0}}}},
          {B::LeftUpperArm, {{0.0f, {30, 0, -16}}, {0.4f, {32, 0, -18}}, {0.8f, {30, 0, -16}}}},
          {B::RightUpperArm, {{0.0f, {30, 0, 16}}, {0.4f, {32, 0, 18}}, {0.8f, {30, 0, 16}}}},
          {B::LeftUpperLeg, {{0.0f, {4, 0, -3}}, {0.8f, {4, 0, -3}}}},
          {B::RightUpperLeg, {{0.0f, {4, 0, 3}}, {0.8f, {4, 0, 3}}}},
          {B::LeftLowerLeg, {{0.0f, {8, 0, 0}}, {0.8f, {8, 0, 0}}}},
          {B::RightLowerLeg, {{0.0f, {8, 0, 0}}, {0.8f, {8, 0, 0}}}}},
         {}},
        // Hanging in the harness, both hands up on the steering toggles.
        {"canopy", 2.0f, true,
         {{B::LeftUpperArm, {{0.0f, {-155, 0, -18}}, {1.0f, {-150, 0, -20}}, {2.0f, {-155, 0, -18}}}},
          {B::RightUpperArm, {{0.0f, {-155, 0, 18}}, {1.0f, {-150, 0, 20}}, {2.0f, {-155, 0, 18}}}},
          {B::LeftLowerArm, {{0.0f, {-20, 0, 0}}, {2.0f, {-20, 0, 0}}}},
          {B::RightLowerArm, {{0.0f, {-20, 0, 0}}, {2.0f, {-20, 0, 0}}}},
          {B::LeftUpperLeg, {{0.0f, {-18, 0, -4}}, {1.0f, {-14, 0, -4}}, {2.0f, {-18, 0, -4}}}},
          {B::RightUpperLeg, {{0.0f, {-14, 0, 4}}, {1.0f, {-18, 0, 4}}, {2.0f, {-14, 0, 4}}}},
          {B::LeftLowerLeg, {{0.0f, {18, 0, 0}}, {2.0f, {18, 0, 0}}}},
          {B::RightLowerLeg, {{0.0f, {18, 0, 0}}, {2.0f, {18, 0, 0}}}}},
         {}},
        // Pulling the left toggle: the body leans into the turn.
        {"canopy_left", 1.5f, true,
         {{B::Hips, {{0.0f, {0, 0, 6}}, {1.5f, {0, 0, 6}}}},
          {B::Chest, {{0.0f, {0, -8, 8}}, {1.5f, {0, -8, 8}}}},
          {B::LeftUpperArm, {{0.0f, {-105, 0, -22}}, {1.5f, {-105, 0, -22}}}},
          {B::RightUpperArm, {{0.0f, {-158, 0, 16}}, {1.5f, {-158, 0, 16}}}},
          {B::LeftLowerArm, {{0.0f, {-35, 0, 0}}, {1.5f, {-35, 0, 0}}}},
          {B::RightLowerArm, {{0.0f, {-15, 0, 0}}, {1.5f, {-15, 0, 0}}}},
          {B::LeftUpperLeg, {{0.0f, {-12, 0, -10}}, {1.5f, {-12, 0, -10}}}},
          {B::RightUpperLeg, {{0.0f, {-20, 0, -2}}, {1.5f, {-20, 0, -2}}}},
          {B::LeftLowerLeg, {{0.0f, {20, 0, 0}}, {1.5f, {20, 0, 0}}}},
          {B::RightLowerLeg, {{0.0f, {15, 0, 0}}, {1.5f, {15, 0, 0}}}}},
         {}},
        {"canopy_right", 1.5f, true,
         {{B::Hips, {{0.0f, {0, 0, -6}}, {1.5f, {0, 0, -6}}}},
          {B::Chest, {{0.0f, {0, 8, -8}}, {1.5f, {0, 8, -8}}}},
          {B::RightUpperArm, {{0.0f, {-105, 0, 22}}, {1.5f, {-105, 0, 22}}}},
          {B::LeftUpperArm, {{0.0f, {-158, 0, -16}}, {1.5f, {-158, 0, -16}}}},
          {B::RightLowerArm, {{0.0f, {-35, 0, 0}}, {1.5f, {-35, 0, 0}}}},
          {B::LeftLowerArm, {{0.0f, {-15, 0, 0}}, {1.5f, {-15, 0, 0}}}},
          {B::RightUpperLeg, {{0.0f, {-12, 0, 10}}, {1.5f, {-12, 0, 10}}}},
          {B::LeftUpperLeg, {{0.0f, {-20, 0, 2}}, {1.5f, {-20, 0, 2}}}},
          {B::RightLowerLeg, {{0.0f, {20, 0, 0}}, {1.5f, {20, 0, 0}}}},
          {B::LeftLowerLeg, {{0.0f, {15, 0, 0}}, {1.5f, {15, 0, 0}}}}},
         {}},
        // A trooper sitting in a helicopter's open door, legs hanging out,
        // the right hand on the frame overhead; the leans look out along the
        // flight to either side.
        {"door_sit", 3.0f, true,
         {{B::Spine, {{0.0f, {-10, 0, 0}}, {1.5f, {-12, 0, 0}}, {3.0f, {-10, 0, 0}}}},
          {B::Head, {{0.0f, {5, 0, 0}}, {1.5f, {3, 4, 0}}, {3.0f, {5, 0, 0}}}},
          {B::RightUpperArm, {{0.0f, {-150, 0, 22}}, {3.0f, {-150, 0, 22}}}},
          {B::RightLowerArm, {{0.0f, {-25, 0, 0}}, {3.0f, {-25, 0, 0}}}},
          {B::LeftUpperArm, {{0.0f, {-35, 0, -8}}, {3.0f, {-35, 0, -8}}}},
          {B::LeftLowerArm, {{0.0f, {-40, 0, 0}}, {3.0f, {-40, 0, 0}}}},
          {B::LeftUpperLeg, {{0.0f, {-85, 0, -4}}, {1.5f, {-82, 0, -4}}, {3.0f, {-85, 0, -4}}}},
          {B::RightUpperLeg, {{0.0f, {-85, 0, 4}}, {1.5f, {-88, 0, 4}}, {3.0f, {-85, 0, 4}}}},
          {B::LeftLowerLeg, {{0.0f, {80, 0, 0}}, {1.5f, {72, 0, 0}}, {3.0f, {80, 0, 0}}}},
          {B::RightLowerLeg, {{0.0f, {75, 0, 0}}, {1.5f, {82, 0, 0}}, {3.0f, {75, 0, 0}}}}},
         {}},
        {"door_lean_left", 1.5f, true,
         {{B::Hips, {{0.0f, {0, 0, 6}}, {1.5f, {0, 0, 6}}}},
          {B::Spine, {{0.0f, {-8, 0, 0}}, {1.5f, {-8, 0, 0}}}},
          {B::Chest, {{0.0f, {-4, -14, 14}}, {1.5f, {-4, -14, 14}}}},
          {B::Head, {{0.0f, {0, -20, 6}}, {1.5f, {0, -20, 6}}}},
          {B::RightUpperArm, {{0.0f, {-150, 0, 22}}, {1.5f, {-150, 0, 22}}}},
          {B::RightLowerArm, {{0.0f, {-25, 0, 0}}, {1.5f, {-25, 0, 0}}}},
          {B::LeftUpperArm, {{0.0f, {-70, 0, -40}}, {1.5f, {-70, 0, -40}}}},
          {B::LeftLowerArm, {{0.0f, {-10, 0, 0}}, {1.5f, {-10, 0, 0}}}},
          {B::LeftUpperLeg, {{0.0f, {-85, 0, -10}}, {1.5f, {-85, 0, -10}}}},
          {B::RightUpperLeg, {{0.0f, {-85, 0, 0}}, {1.5f, {-85, 0, 0}}}},
          {B::LeftLowerLeg, {{0.0f, {75, 0, 0}}, {1.5f, {75, 0, 0}}}},
          {B::RightLowerLeg, {{0.0f, {80, 0, 0}}, {1.5f, {80, 0, 0}}}}},
         {}},
        {"door_lean_right", 1.5f, true,
         {{B::Hips, {{0.0f, {0, 0, -6}}, {1.5f, {0, 0, -6}}}},
          {B::Spine, {{0.0f, {-8, 0, 0}}, {1.5f, {-8, 0, 0}}}},
          {B::Chest, {{0.0f, {-4, 14, -14}}, {1.5f, {-4, 14, -14}}}},
          {B::Head, {{0.0f, {0, 20, -6}}, {1.5f, {0, 20, -6}}}},
          {B::RightUpperArm, {{0.0f, {-155, 0, 30}}, {1.5f, {-155, 0, 30}}}},
          {B::RightLowerArm, {{0.0f, {-15, 0, 0}}, {1.5f, {-15, 0, 0}}}},
          {B::LeftUpperArm, {{0.0f, {-40, 0, -8}}, {1.5f, {-40, 0, -8}}}},
          {B::LeftLowerArm, {{0.0f, {-45, 0, 0}}, {1.5f, {-45, 0, 0}}}},
          {B::LeftUpperLeg, {{0.0f, {-85, 0, 0}}, {1.5f, {-85, 0, 0}}}},
          {B::RightUpperLeg, {{0.0f, {-85, 0, 10}}, {1.5f, {-85, 0, 10}}}},
          {B::LeftLowerLeg, {{0.0f, {80, 0, 0}}, {1.5f, {80, 0, 0}}}},
          {B::RightLowerLeg, {{0.0f, {75, 0, 0}}, {1.5f, {75, 0, 0}}}}},
         {}},
    };
    return all;
}

// Exact, case-sensitive match by a scan of the table; with a repeated name the first entry would
// win. Callers must handle nullptr.
const ProceduralClip* find(std::string_view name) {
    for (const auto& c : clips())
        if (c.name == name) return &c;
    return nullptr;
}

// Keys are few and sorted by time; before the first key and after the last
// the value holds.
Vector3 sampleKeys(const std::vector<Key>& keys, float t) {
    // Clips without a hips offset come through here, and the default vector adds nothing to the
    // hips.
    if (keys.empty()) return {};
    if (t <= keys.front().time) return keys.front().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        if (t <= keys[i].time) {
            const Key& a = keys[i - 1];
            const Key& b = keys[i];
            const float span = b.time - a.time;
            // The left shin in walk goes from 5 at 0 s to 35 at 0.25 s; at 0.125 s the ratio is
            // 0.5 and the angle 20. Angles are blended axis by axis as plain numbers, so a track
            // moves through the written range rather than by the shortest turn.
            return span > 0.0f ? Vector3::Lerp(a.value, b.value, (t - a.time) / span) : b.value;
        }
    }
    // Holds the final value for a track whose keys end before the clip does.
    return keys.back().value;
}

}  // namespace

// The way to tell an unknown clip from a real one, since sample returns a usable pose for both.
bool PoseLibrary::has(std::string_view clip) { return find(clip) != nullptr; }

// Seconds for one pass. 0 means the name is unknown, as every clip in the table has a positive
// length; check before dividing by it.
float PoseLibrary::length(std::string_view clip) {
    const ProceduralClip* c = find(clip);
    return c ? c->length : 0.0f;
}

// False for a one-shot and for an unknown name alike.
bool PoseLibrary::loops(std::string_view clip) {
    const ProceduralClip* c = find(clip);
    return c && c->loop;
}

HumanoidPose PoseLibrary::sample(std::string_view clip, float time) {
    // Starting from rest gives every bone a position and leaves untracked bones in place; only the
    // position of the hips is changed later.
    HumanoidPose pose = HumanoidPose::rest();
    const ProceduralClip* c = find(clip);
    // Falls back to the rest pose without a log line, so a misspelt name shows up only as a figure
    // standing with its arms down.
    if (!c) return pose;
    // Run at 1.5 s wraps by 0.6 to 0.3 s, the middle of its third pass. Death at 5 s is held at
    // 1.2 s, so the body stays down for as long as the caller goes on sampling; a negative time on
    // a one-shot gives the first pose.
    const float t = c->loop ? Mathf::Repeat(time, c->length) : Mathf::Clamp(time, 0.0f, c->length);
    // Replaces the rest rotation rather than adding to it, so the table's angles are absolute in
    // the parent's space. Conversion to a quaternion comes after interpolation: death at 0.6 s is
    // halfway for the left upper arm, (-75, 0, 15) degrees.
    for (const auto& track : c->rotations) pose[track.bone].localRotation = Quaternion::Euler(sampleKeys(track.keys, t));
    // Added to the rest position, so the table need not know how high the hips sit. Death at 0.25
    // s is halfway to its second key and moves them by (0, -0.2, -0.05).
    pose[HumanBone::Hips].localPosition += sampleKeys(c->hipsOffset, t);
    return pose;
}

// Names in table order, copied once on the first call. The table never changes, so the list cannot
// go stale, and the returned reference stays valid until the program ends.
const std::vector<std::string>& PoseLibrary::clipNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const auto& c : clips()) n.push_back(c.name);
        return n;
    }();
    return names;
}

}  // namespace pd
