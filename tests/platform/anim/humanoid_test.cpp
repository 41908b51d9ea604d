/*
 * Checks how an animator finds its humanoid bones by name, how the standard clips behave over
 * time, and how a state's pose reaches a rig. Bones are looked up under the animator's own object,
 * by their standard names or by the names its avatar maps them to. Clips are sampled by name and
 * time into a pose, which applyPose writes onto the bones found through the same avatar. The rig
 * or model has to exist under the object before bones are asked for.
 */
#include "platform/anim/humanoid.h"

#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "platform/anim/pose_library.h"
#include "platform/core/world.h"

namespace pd {
namespace {

// The soldier starts without bones, so each test decides whether to build the standard rig or a
// model with names of its own.
class HumanoidTest : public ::testing::Test {
protected:
    World world;
    GameObject* soldier = GameObject::create("Soldier");
    Animator* animator = soldier->addComponent<Animator>();
};

TEST_F(HumanoidTest, BonesAreFoundByNameUnderTheObject) {
    createHumanoidRig(*soldier);
    for (HumanBone bone : {HumanBone::Hips, HumanBone::Head, HumanBone::LeftHand, HumanBone::RightFoot}) {
        Transform* t = animator->getBoneTransform(bone);
        ASSERT_NE(t, nullptr) << humanBoneName(bone);
        EXPECT_EQ(t->gameObject().name(), humanBoneName(bone));
        EXPECT_TRUE(t->isChildOf(soldier->transform()));
    }
    EXPECT_NEAR(animator->getBoneTransform(HumanBone::Head)->position().y, 1.7f, 1e-4f);
    EXPECT_EQ(animator->getBoneTransform(HumanBone::Head)->parent(), animator->getBoneTransform(HumanBone::Neck));

    // A bone that left the character is not its bone any more, and another
    // character's bone does not stand in for it.
    auto* other = GameObject::create("Other");
    // The other character gets a full rig, so it has a Head of its own. After the soldier's Head
    // moves over there, a search that left the soldier's hierarchy would still find one. The
    // expected null shows that the search stays inside and that an earlier result is checked
    // again.
    createHumanoidRig(*other);
    animator->getBoneTransform(HumanBone::Head)->setParent(&other->transform());
    EXPECT_EQ(animator->getBoneTransform(HumanBone::Head), nullptr);
    // The frame after destroy lets the removal take effect before the lookup. The hand had been
    // found earlier in this test, so a remembered pointer to it must not be returned.
    destroy(&animator->getBoneTransform(HumanBone::LeftHand)->gameObject());
    world.frame(0.1);
    EXPECT_EQ(animator->getBoneTransform(HumanBone::LeftHand), nullptr);
}

TEST_F(HumanoidTest, AnAvatarMapsBonesOntoAModelsOwnNamesAndCanBeCopied) {
    auto* model = GameObject::create("Model", &soldier->transform());
    GameObject::create("rig:Head", &model->transform());
    EXPECT_EQ(animator->getBoneTransform(HumanBone::Head), nullptr);

    // The donor has the name mapping but no model. Copying must bring over the mapping and not any
    // bones already found, so the same avatar yields a head for the soldier and null for the
    // donor. The soldier's earlier failed lookup must not stick either.
    auto* donor = GameObject::create("Donor")->addComponent<Animator>();
    donor->avatar.name = "RiggedSoldier";
    donor->avatar.bones = {{HumanBone::Head, "rig:Head"}};
    animator->copyAvatarFrom(*donor);
    EXPECT_EQ(animator->avatar.name, "RiggedSoldier");
    Transform* head = animator->getBoneTransform(HumanBone::Head);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->gameObject().name(), "rig:Head");
    EXPECT_EQ(donor->getBoneTransform(HumanBone::Head), nullptr) << "the donor has no such model under it";
}

TEST(PoseLibrary, StandardClipsMoveLoopAndHold) {
    for (const char* clip : {"idle", "walk", "run", "shoot", "throw", "hit", "death"}) {
        ASSERT_TRUE(PoseLibrary::has(clip)) << clip;
        const float length = PoseLibrary::length(clip);
        ASSERT_GT(length, 0.0f) << clip;
        // One bone turning more than 1 degree from the first frame is enough. Samples are taken
        // every 0.05 s, so a clip that moves and returns to its starting pose still counts as
        // moving.
        bool moved = false;
        const HumanoidPose start = PoseLibrary::sample(clip, 0.0f);
        for (float t = 0.05f; t < length; t += 0.05f) {
            const HumanoidPose p = PoseLibrary::sample(clip, t);
            for (int b = 0; b < humanBoneCount; ++b)
                moved = moved || Quaternion::Angle(p.bones[b].localRotation, start.bones[b].localRotation) > 1.0f;
        }
        EXPECT_TRUE(moved) << clip;
        const HumanoidPose later = PoseLibrary::sample(clip, length * 1.25f);
        // Sampling a quarter past the end tells the two kinds apart: a looping clip wraps to a
        // quarter of its length, while the others hold their last pose. For a 1 s loop, 1.25 s
        // must match 0.25 s.
        const HumanoidPose expected = PoseLibrary::sample(clip, PoseLibrary::loops(clip) ? length * 0.25f : length);
        for (int b = 0; b < humanBoneCount; ++b)
            EXPECT_LT(Quaternion::Angle(later.bones[b].localRotation, expected.bones[b].localRotation), 0.01f) << clip;
    }
    EXPECT_TRUE(PoseLibrary::loops("walk"));
    EXPECT_FALSE(PoseLibrary::loops("death"));
    EXPECT_LT(PoseLibrary::sample("death", 5.0f)[HumanBone::Hips].localPosition.y, 0.3f) << "the dead lie down";
}

TEST_F(HumanoidTest, TheAnimatorsPoseFollowsItsStateAndGoesOntoTheRig) {
    createHumanoidRig(*soldier);
    AnimatorController c;
    c.name = "walker";
    AnimatorState walk;
    walk.name = "Walk";
    walk.clip = "walk";
    walk.length = 2.0f;  // the pose clip is 1 s: played at half speed
    walk.loop = true;
    c.states = {walk};
    animator->setController(std::make_shared<const AnimatorController>(c));
    // Four frames play 0.5 s, a quarter of the 2 s state, so the pose must match the 1 s clip at
    // 0.25 s. Using the state's seconds directly would sample 0.5 s instead.
    for (int i = 0; i < 4; ++i) world.frame(0.125);

    const HumanoidPose pose = animator->samplePose();
    const HumanoidPose expected = PoseLibrary::sample("walk", 0.25f);
    EXPECT_LT(Quaternion::Angle(pose[HumanBone::LeftUpperLeg].localRotation,
                                expected[HumanBone::LeftUpperLeg].localRotation),
              0.01f);
    // The first check covers the sampled pose alone. This call writes it to the bones, and reading
    // the leg back through the animator shows that both find the same bone through the avatar.
    applyPose(soldier->transform(), animator->avatar, pose);
    EXPECT_LT(Quaternion::Angle(animator->getBoneTransform(HumanBone::LeftUpperLeg)->localRotation(),
                                expected[HumanBone::LeftUpperLeg].localRotation),
              0.01f);
}

}  // namespace
}  // namespace pd
