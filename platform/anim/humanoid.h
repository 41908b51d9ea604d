#pragma once
// The humanoid skeleton every character shares: the bones game code and the
// renderer ask for by name, the avatar that maps them onto the transforms of
// an object, and poses (bone-local positions and rotations) to put on them.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace pd {

enum class HumanBone {
    Hips,
    Spine,
    Chest,
    Neck,
    Head,
    LeftUpperArm,
    LeftLowerArm,
    LeftHand,
    RightUpperArm,
    RightLowerArm,
    RightHand,
    LeftUpperLeg,
    LeftLowerLeg,
    LeftFoot,
    RightUpperLeg,
    RightLowerLeg,
    RightFoot,
};
inline constexpr int humanBoneCount = 17;

}  // namespace pd

PD_ENUM_NAMES(pd::HumanBone, {"Hips", pd::HumanBone::Hips}, {"Spine", pd::HumanBone::Spine},
              {"Chest", pd::HumanBone::Chest}, {"Neck", pd::HumanBone::Neck}, {"Head", pd::HumanBone::Head},
              {"LeftUpperArm", pd::HumanBone::LeftUpperArm}, {"LeftLowerArm", pd::HumanBone::LeftLowerArm},
              {"LeftHand", pd::HumanBone::LeftHand}, {"RightUpperArm", pd::HumanBone::RightUpperArm},
              {"RightLowerArm", pd::HumanBone::RightLowerArm}, {"RightHand", pd::HumanBone::RightHand},
              {"LeftUpperLeg", pd::HumanBone::LeftUpperLeg}, {"LeftLowerLeg", pd::HumanBone::LeftLowerLeg},
              {"LeftFoot", pd::HumanBone::LeftFoot}, {"RightUpperLeg", pd::HumanBone::RightUpperLeg},
              {"RightLowerLeg", pd::HumanBone::RightLowerLeg}, {"RightFoot", pd::HumanBone::RightFoot})

namespace pd {

// The standard transform name of a bone, which is also its enum name ("LeftHand").
std::string_view humanBoneName(HumanBone bone);
// The bone it hangs from; none for the hips.
std::optional<HumanBone> humanBoneParent(HumanBone bone);
// Where the bone sits relative to its parent in the rest pose (the hips
// relative to the character's origin), for a figure 1.8 m tall standing on
// its origin with the arms hanging down.
Vector3 humanBoneRestPosition(HumanBone bone);

struct AvatarBone {
    HumanBone bone = HumanBone::Hips;
    std::string transformName;
    static void describe(TypeBuilder<AvatarBone>& t);
};

// Which transform under a character plays which bone. Models built with the
// standard names need no entries. `root` names the model the bones belong
// to (the object itself or one below it), so one animator can drive one of
// several models under it by taking that model's avatar; empty looks under
// the whole object.
struct Avatar {
    std::string name = "Humanoid";
    std::string root;
    std::vector<AvatarBone> bones;

    // The listed name, or the standard one.
    std::string transformName(HumanBone bone) const;
    // The same, without a copy: valid while the avatar is unchanged.
    std::string_view transformNameView(HumanBone bone) const;
    static void describe(TypeBuilder<Avatar>& t);
};

struct BonePose {
    Vector3 localPosition;
    Quaternion localRotation;
};

struct HumanoidPose {
    std::array<BonePose, humanBoneCount> bones{};

    BonePose& operator[](HumanBone b) { return bones[static_cast<std::size_t>(b)]; }
    const BonePose& operator[](HumanBone b) const { return bones[static_cast<std::size_t>(b)]; }

    static HumanoidPose rest();
    // Positions lerp and rotations slerp; t is clamped to 0..1.
    static HumanoidPose blend(const HumanoidPose& a, const HumanoidPose& b, float t);
};

// The transform playing `bone` under `root` (root included, depth first), or nullptr.
Transform* findBone(Transform& root, const Avatar& avatar, HumanBone bone);
// Builds the rest-pose bone objects under `root`, for characters without a model.
void createHumanoidRig(GameObject& root, const Avatar& avatar = {});
// Puts the pose on the bone transforms found under `root`; missing bones are skipped.
void applyPose(Transform& root, const Avatar& avatar, const HumanoidPose& pose);

}  // namespace pd
