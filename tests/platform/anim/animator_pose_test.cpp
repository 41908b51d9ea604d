#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/anim/animator.h"
#include "platform/anim/pose_library.h"
#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"

namespace pd {
namespace {

std::shared_ptr<const AnimatorController> oneState(const std::string& clip, float length) {
    AnimatorController c;
    c.name = "pose test";
    AnimatorState s;
    s.name = "Only";
    s.clip = clip;
    s.length = length;
    s.loop = true;
    c.states = {s};
    return std::make_shared<const AnimatorController>(std::move(c));
}

float angle(Quaternion a, Quaternion b) { return Quaternion::Angle(a, b); }

// A body with bones placed by its model (the hips higher than the rest pose's),
// each carrying a box, as the soldier templates are built.
class PosedBody : public ::testing::Test {
protected:
    void SetUp() override {
        body = GameObject::create("Soldier");
        hips = GameObject::create("Hips", &body->transform());
        hips->transform().setLocalPosition({0.0f, 1.05f, 0.0f});
        leg = GameObject::create("LeftUpperLeg", &hips->transform());
        leg->transform().setLocalPosition({-0.12f, -0.05f, 0.0f});
        shin = GameObject::create("LeftLowerLeg", &leg->transform());
        shin->transform().setLocalPosition({0.0f, -0.45f, 0.0f});
        animator = body->addComponent<Animator>();
        animator->animateBones = true;
    }
    World world;
    GameObject* body = nullptr;
    GameObject* hips = nullptr;
    GameObject* leg = nullptr;
    GameObject* shin = nullptr;
    Animator* animator = nullptr;
};

TEST_F(PosedBody, TheClipsPoseTurnsTheBonesAndKeepsTheModelsProportions) {
    animator->setController(oneState("walk", 1.0f));
    const Vector3 shinAtRest = shin->transform().position();
    for (int i = 0; i < 15; ++i) world.frame(1.0 / 60.0);
    const HumanoidPose expected = animator->samplePose();
    EXPECT_LT(angle(leg->transform().localRotation(), expected[HumanBone::LeftUpperLeg].localRotation), 0.1f);
    // A walking leg swings: the shin is somewhere else than standing.
    EXPECT_GT(Vector3::Distance(shin->transform().position(), shinAtRest), 0.02f);
    // Bones other than the hips keep the model's offsets.
    EXPECT_EQ(leg->transform().localPosition(), Vector3(-0.12f, -0.05f, 0.0f));
    EXPECT_EQ(shin->transform().localPosition(), Vector3(0.0f, -0.45f, 0.0f));
    // The hips move by the clip's offset from the rest pose, from where the model put them.
    const Vector3 offset = expected[HumanBone::Hips].localPosition - HumanoidPose::rest()[HumanBone::Hips].localPosition;
    EXPECT_LT(Vector3::Distance(hips->transform().localPosition(), Vector3(0.0f, 1.05f, 0.0f) + offset), 1e-5f);
}

TEST_F(PosedBody, OnlyAnAnimatorAskedToMovesTheBones) {
    animator->animateBones = false;
    animator->setController(oneState("walk", 1.0f));
    for (int i = 0; i < 15; ++i) world.frame(1.0 / 60.0);
    EXPECT_LT(angle(leg->transform().localRotation(), Quaternion::identity()), 1e-3f);
    EXPECT_EQ(hips->transform().localPosition(), Vector3(0.0f, 1.05f, 0.0f));
}

TEST_F(PosedBody, WithoutAControllerOrHipsNothingIsTouched) {
    const Quaternion tilt = Quaternion::Euler(10.0f, 0.0f, 0.0f);
    leg->transform().setLocalRotation(tilt);
    world.frame(0.1);
    EXPECT_LT(angle(leg->transform().localRotation(), tilt), 1e-3f);
    hips->setName("Pelvis");
    animator->setController(oneState("walk", 1.0f));
    world.frame(0.1);
    EXPECT_LT(angle(leg->transform().localRotation(), tilt), 1e-3f);
}

// A diver carries one model per character, each with bones of the standard
// names; the one animator poses only the model whose avatar it took.
TEST(AvatarRoot, OneAnimatorDrivesTheModelWhoseAvatarItTook) {
    World world;
    GameObject* diver = GameObject::create("Diver");
    GameObject* hipsOf[2] = {};
    for (int i = 0; i < 2; ++i) {
        GameObject* model = GameObject::create("Character" + std::to_string(i), &diver->transform());
        hipsOf[i] = GameObject::create("Hips", &model->transform());
        hipsOf[i]->transform().setLocalPosition({0, 1, 0});
        auto* own = model->addComponent<Animator>();
        own->setEnabled(false);
        own->avatar.root = model->name();
    }
    auto* animator = diver->addComponent<Animator>();
    animator->animateBones = true;
    animator->setController(oneState("freefall", 1.2f));
    animator->copyAvatarFrom(*hipsOf[1]->transform().parent()->gameObject().getComponent<Animator>());
    EXPECT_EQ(animator->avatar.root, "Character1");
    for (int i = 0; i < 3; ++i) world.frame(1.0 / 60.0);
    EXPECT_EQ(animator->getBoneTransform(HumanBone::Hips), &hipsOf[1]->transform());
    // Belly down in free fall: the chosen model's hips are pitched, the other's stand.
    EXPECT_GT(angle(hipsOf[1]->transform().localRotation(), Quaternion::identity()), 75.0f);
    EXPECT_LT(angle(hipsOf[0]->transform().localRotation(), Quaternion::identity()), 1e-3f);

    // Taking the other model's avatar moves the pose over at the next step.
    animator->copyAvatarFrom(*hipsOf[0]->transform().parent()->gameObject().getComponent<Animator>());
    world.frame(1.0 / 60.0);
    EXPECT_EQ(animator->getBoneTransform(HumanBone::Hips), &hipsOf[0]->transform());
    EXPECT_GT(angle(hipsOf[0]->transform().localRotation(), Quaternion::identity()), 75.0f);

    // A root that names nothing under the animator finds no bones.
    animator->avatar.root = "Nobody";
    EXPECT_EQ(animator->getBoneTransform(HumanBone::Hips), nullptr);
}

TEST(PoseLibrary, SkyDivingClipsLoopAndDiffer) {
    for (const char* clip : {"freefall", "track", "canopy", "canopy_left", "canopy_right"}) {
        SCOPED_TRACE(clip);
        EXPECT_TRUE(PoseLibrary::has(clip));
        EXPECT_TRUE(PoseLibrary::loops(clip));
        EXPECT_GT(PoseLibrary::length(clip), 0.0f);
    }
    // Free fall lies flat; under the canopy the body hangs upright.
    const Quaternion flat = PoseLibrary::sample("freefall", 0.0f)[HumanBone::Hips].localRotation;
    const Quaternion hanging = PoseLibrary::sample("canopy", 0.0f)[HumanBone::Hips].localRotation;
    EXPECT_GT(angle(flat, Quaternion::identity()), 75.0f);
    EXPECT_LT(angle(hanging, Quaternion::identity()), 1e-3f);
    // Turning left and right lean the chest opposite ways.
    const Vector3 left = PoseLibrary::sample("canopy_left", 0.0f)[HumanBone::Chest].localRotation * Vector3::up();
    const Vector3 right = PoseLibrary::sample("canopy_right", 0.0f)[HumanBone::Chest].localRotation * Vector3::up();
    EXPECT_LT(left.x, -0.05f);
    EXPECT_GT(right.x, 0.05f);
}

}  // namespace
}  // namespace pd
