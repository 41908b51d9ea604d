#pragma once
// Procedural poses for the standard clips of a soldier (idle, walk, run,
// shoot, throw, hit, death), of a sky diver (freefall, track, canopy,
// canopy_left, canopy_right) and of a trooper in a helicopter's open door
// (door_sit, door_lean_left, door_lean_right), so a character of named bones
// can be drawn moving without any animation files. A few keyframes per clip,
// sampled linearly.

#include <string>
#include <string_view>
#include <vector>

#include "platform/anim/humanoid.h"

namespace pd {

class PoseLibrary {
public:
    static bool has(std::string_view clip);
    // Seconds; 0 for unknown clips.
    static float length(std::string_view clip);
    static bool loops(std::string_view clip);
    // The pose `time` seconds into the clip: looping clips wrap, the others
    // hold their last pose. Unknown clips give the rest pose.
    static HumanoidPose sample(std::string_view clip, float time);
    static const std::vector<std::string>& clipNames();
};

}  // namespace pd
