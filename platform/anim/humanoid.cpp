/*
 * Keeps one built-in skeleton as a table of parents and rest offsets, and uses it to build a rig
 * of objects and to make poses. Objects are matched to bones by name through an Avatar, both when
 * a rig is created and when a bone is looked up. No found transform is remembered here: each
 * lookup walks the hierarchy again, so renamed or replaced objects are picked up.
 */
#include "platform/anim/humanoid.h"

#include "platform/core/game_object.h"
#include "platform/core/transform.h"

namespace pd {
namespace {

// `rest` is relative to the parent, and no parent marks the top of the skeleton. Unrotated, the
// head is at 1.0 + 0.1 + 0.25 + 0.25 + 0.1 = 1.7 and a foot at 1.0 - 0.05 - 0.45 - 0.45 = 0.05.
struct BoneInfo {
    std::optional<HumanBone> parent;
    Vector3 rest;
};

constexpr std::size_t index(HumanBone b) { return static_cast<std::size_t>(b); }

// Parents come before their children, so building the rig in this order works.
const std::array<BoneInfo, humanBoneCount>& skeleton() {
    // Row i belongs to the HumanBone of value i, so a new bone needs its row at the same place. A
    // row left out still compiles: std::array fills the end with parentless bones at zero offset.
    static const std::array<BoneInfo, humanBoneCount> bones = {{
        {std::nullopt, {0.0f, 1.0f, 0.0f}},             // Hips
        {HumanBone::Hips, {0.0f, 0.1f, 0.0f}},          // Spine
        {HumanBone::Spine, {0.0f, 0.25f, 0.0f}},        // Chest
        {HumanBone::Chest, {0.0f, 0.25f, 0.0f}},        // Neck
        {HumanBone::Neck, {0.0f, 0.1f, 0.0f}},          // Head
        {HumanBone::Chest, {-0.2f, 0.2f, 0.0f}},        // LeftUpperArm
        {HumanBone::LeftUpperArm, {0.0f, -0.3f, 0.0f}}, // LeftLowerArm
        {HumanBone::LeftLowerArm, {0.0f, -0.25f, 0.0f}},// LeftHand
        {HumanBone::Chest, {0.2f, 0.2f, 0.0f}},         // RightUpperArm
        {HumanBone::RightUpperArm, {0.0f, -0.3f, 0.0f}},// RightLowerArm
        {HumanBone::RightLowerArm, {0.0f, -0.25f, 0.0f}},// RightHand
        {HumanBone::Hips, {-0.1f, -0.05f, 0.0f}},       // LeftUpperLeg
        {HumanBone::LeftUpperLeg, {0.0f, -0.45f, 0.0f}},// LeftLowerLeg
        {HumanBone::LeftLowerLeg, {0.0f, -0.45f, 0.0f}},// LeftFoot
        {HumanBone::Hips, {0.1f, -0.05f, 0.0f}},        // RightUpperLeg
        {HumanBone::RightUpperLeg, {0.0f, -0.45f, 0.0f}},// RightLowerLeg
        {HumanBone::RightLowerLeg, {0.0f, -0.45f, 0.0f}},// RightFoot
    }};
    return bones;
}

// Depth first, starting with `t` itself: of two objects with the same name, the one in the earlier
// child's subtree wins, even if it lies deeper.
Transform* findByName(Transform& t, std::string_view name) {
    if (t.gameObject().name() == name) return &t;
    for (Transform* child : t.children())
        if (Transform* found = findByName(*child, name)) return found;
    return nullptr;
}

}  // namespace

std::string_view humanBoneName(HumanBone bone) {
    for (const auto& [name, value] : EnumInfo<HumanBone>::values)
        if (value == bone) return name;
    return "";
}

// The bone is used as an index without a check, so it must be a real HumanBone value.
std::optional<HumanBone> humanBoneParent(HumanBone bone) { return skeleton()[index(bone)].parent; }

Vector3 humanBoneRestPosition(HumanBone bone) { return skeleton()[index(bone)].rest; }

void AvatarBone::describe(TypeBuilder<AvatarBone>& t) {
    t.field("bone", &AvatarBone::bone).field("transform", &AvatarBone::transformName);
}

std::string Avatar::transformName(HumanBone bone) const { return std::string(transformNameView(bone)); }

// An avatar need list only the bones whose objects are named differently; the rest fall back to
// the bone's own name. The first entry for a bone wins. The view may point into `bones`, so it
// must not outlive a change to that list; transformName gives a copy to keep.
std::string_view Avatar::transformNameView(HumanBone bone) const {
    for (const auto& b : bones)
        if (b.bone == bone) return b.transformName;
    return humanBoneName(bone);
}

void Avatar::describe(TypeBuilder<Avatar>& t) {
    t.field("name", &Avatar::name).field("root", &Avatar::root).field("bones", &Avatar::bones);
}

// Sets positions only; rotations keep the default they are constructed with.
HumanoidPose HumanoidPose::rest() {
    HumanoidPose p;
    for (std::size_t i = 0; i < p.bones.size(); ++i) p.bones[i].localPosition = skeleton()[i].rest;
    return p;
}

// Blends in each parent's space, so where both poses give a bone the same offset, its length holds
// throughout the blend.
HumanoidPose HumanoidPose::blend(const HumanoidPose& a, const HumanoidPose& b, float t) {
    HumanoidPose p;
    for (std::size_t i = 0; i < p.bones.size(); ++i) {
        p.bones[i].localPosition = Vector3::Lerp(a.bones[i].localPosition, b.bones[i].localPosition, t);
        p.bones[i].localRotation = Quaternion::Slerp(a.bones[i].localRotation, b.bones[i].localRotation, t);
    }
    return p;
}

// The avatar's root narrows the search to one model, so equal bone names elsewhere under the
// object don't interfere. A root that is named but not found gives nullptr, not a search of
// everything.
Transform* findBone(Transform& root, const Avatar& avatar, HumanBone bone) {
    Transform* model = avatar.root.empty() ? &root : findByName(root, avatar.root);
    return model ? findByName(*model, avatar.transformName(bone)) : nullptr;
}

void createHumanoidRig(GameObject& root, const Avatar& avatar) {
    std::array<Transform*, humanBoneCount> made{};
    for (std::size_t i = 0; i < made.size(); ++i) {
        const auto bone = static_cast<HumanBone>(i);
        const auto& info = skeleton()[i];
        // The parent's slot is already filled because the table lists parents first; a later
        // parent would still be nullptr here. The hips hang from `root` itself.
        Transform* parent = info.parent ? made[index(*info.parent)] : &root.transform();
        GameObject* g = GameObject::create(avatar.transformName(bone), parent);
        g->transform().setLocalPosition(info.rest);
        made[i] = &g->transform();
    }
}

void applyPose(Transform& root, const Avatar& avatar, const HumanoidPose& pose) {
    for (std::size_t i = 0; i < pose.bones.size(); ++i) {
        Transform* t = findBone(root, avatar, static_cast<HumanBone>(i));
        // A body lacking some bones takes the rest of the pose.
        if (!t) continue;
        // Every bone found gets the pose's position as well as its rotation, so a body with other
        // proportions takes on those of the pose.
        t->setLocalPosition(pose.bones[i].localPosition);
        t->setLocalRotation(pose.bones[i].localRotation);
    }
}

}  // namespace pd
