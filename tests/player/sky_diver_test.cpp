// The sky diver and the enemy sky diver: creation and the camera hand-over,
// the stick, the forces of the dive and of the parachute, the heading
// relative to the camera, the ground probes and the landing that completes
// the mission.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dive_fixture.h"
#include "mission/gameplay_script_handler.h"
#include "platform/anim/animator.h"
#include "platform/look/particle_emitter.h"
#include "platform/physics/rigidbody.h"
#include "player/enemy_sky_diver.h"
#include "player/sky_diver.h"

namespace dive_test {
namespace {

using pd::Vector3;

// Builders for a diver, its camera and a mission. Divers hang still unless released, so stick,
// heading and ground checks work from a known height, and only the falling tests depend on
// physics.
class SkyDiverTest : public DiveWorld {
protected:
    // A diver of the game's make-up (body, forces, animator, model, canopy)
    // hanging still at `at` until released.
    template <class D = SkyDiver>
    D* diverAt(Vector3 at, bool released = false) {
        pd::GameObject* g = pd::GameObject::create("Diver");
        // Assembled while switched off, so the diver starts with its body, animator, model and
        // canopy already assigned.
        g->setActive(false);
        g->setTag("Diver");
        // Layer 8 is one of the layers the ground probe skips, so the diver's own capsule cannot
        // be taken for ground.
        g->setLayer(8);
        g->transform().setPosition(at);
        auto* body = g->addComponent<pd::Rigidbody>();
        body->setMass(80.0f);
        body->setDrag(0.25f);
        // Physics may not turn the body, so a change of yaw comes from the diver's own steering.
        body->setFreezeRotation(true);
        body->setIsKinematic(!released);
        g->addComponent<pd::ConstantForce>();
        g->addComponent<pd::CapsuleCollider>();
        g->addComponent<pd::Animator>()->controller = "skydiver";
        pd::GameObject* model = pd::GameObject::create("Model", &g->transform());
        pd::GameObject* canopy = pd::GameObject::create("Canopy", &g->transform());
        // The canopy starts hidden; finding it active later proves that the parachute opened it.
        canopy->setActive(false);
        pd::GameObject* clouds = pd::GameObject::create("Clouds", &g->transform());
        D* d = g->addComponent<D>();
        d->diver = model;
        d->Parachute = canopy;
        d->cloudParticles = clouds->addComponent<pd::ParticleEmitter>();
        g->setActive(true);
        return d;
    }
    // The dive state the sky diver asks for.
    CameraManager* diveRig() {
        CameraManager* r = rig();
        r->cameraStates = {state("Dive", -8.0f)};
        return r;
    }
    // A mission controller playing `level`, with the dive controls up and the dialogues to show.
    Gameplay_Script_Handler* mission(int level = 1) {
        // Both preferences are stored before the handler exists, so it starts with this level and
        // not with one left by an earlier setting.
        pd::PlayerPrefs::SetInt("SelectedLevelPrefs", level);
        pd::PlayerPrefs::SetInt("DefaultCash", 1);
        pd::GameObject* g = pd::GameObject::create("Mission");
        g->setActive(false);
        auto* m = g->addComponent<Gameplay_Script_Handler>();
        m->gp_4 = pd::GameObject::create("Gp4");
        m->level_complete = pd::GameObject::create("Complete");
        m->level_complete->setActive(false);
        // Rewards are indexed by level number, which starts at 1: entry 0 is a filler and
        // completing level 1 pays 100.
        m->LevelRewards = {0, 100, 200};
        // Entries without level roots: a level with no entry at all sends the mission back to the menu.
        m->totalLevels.resize(3);
        g->setActive(true);
        return m;
    }
    // The axis stays at the value after the call. The second of game time lets the smoothed
    // response get close to its end before a check.
    void settle(const char* axis, float value) {
        input.setAxis(axis, value);
        run(1.0);
    }
    static float yaw(const SkyDiver* d) { return d->transform().eulerAngles().y; }
    // Looks at the state before each step and gives up after 1200 frames, 20 s at 60 a second.
    // False means that the parachute was never seen open, so callers must check the result before
    // going on.
    bool runUntilParachute(const SkyDiver* d) {
        for (int i = 0; i < 1200; ++i) {
            if (d->curSate == SkyDiver::DiveState::parachute) return true;
            frames(1);
        }
        return false;
    }
};

TEST_F(SkyDiverTest, CreationCachesItsPartsAndHandsTheCameraTheDiveStateAfterOneSecond) {
    CameraManager* r = diveRig();
    shaker();
    SkyDiver* d = diverAt({0, 500, 0});
    // -1793 is the complement of 1792 = 256 + 512 + 1024, a mask with every bit set except 8, 9
    // and 10.
    EXPECT_EQ(d->ignoreGroundCheckLayers, -1793);
    EXPECT_EQ(d->anim.get(), d->getComponent<pd::Animator>());
    EXPECT_EQ(d->constForce.get(), d->getComponent<pd::ConstantForce>());
    EXPECT_EQ(d->curSate, SkyDiver::DiveState::dive);
    // Switched on by hand so that the hand-over can be seen switching it off.
    r->isSmoothFollow = true;
    // 0.95 s and then 1.05 s stand on either side of the one-second delay. Until it has passed,
    // the camera keeps its default state and the diver holds no reference to the rig.
    run(0.95);
    EXPECT_EQ(r->activeStateID, "defualt");
    EXPECT_EQ(d->camHandler.get(), nullptr);
    run(0.1);
    EXPECT_EQ(r->activeStateID, "Dive");
    EXPECT_EQ(d->camHandler.get(), r);
    EXPECT_FALSE(r->isSmoothFollow);
    EXPECT_TRUE(r->isController);
    EXPECT_EQ(errors(), 0);
}

TEST_F(SkyDiverTest, WithoutACameraRigTheHeadingKeepsTheBodysOwn) {
    shaker();
    SkyDiver* d = diverAt({0, 500, 0});
    d->transform().setRotation(pd::Quaternion::Euler(0, 40, 0));
    run(1.1);
    // The hand-over looks for the rig after one second; its absence is logged once, not again in
    // the frames that follow.
    EXPECT_EQ(log.count("There Is No CameraManager In The Scene"), 1);
    // With a rig looking along +z, full right would turn the body to 90 degrees; without one it
    // must stay at 40.
    settle("Joystick Move X", 1.0f);
    EXPECT_NEAR(yaw(d), 40.0f, 0.01f);
}

struct StickCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* what;
    float x, y;
    // The expected push is the forward part of the stick: the sideways axis adds nothing, and
    // pulling back gives 0, not a negative push.
    float moveAmount;
    float shakeSpeed;
    float yaw;  // where the heading ends, the rig looking along +z
};

class DiveStick : public SkyDiverTest, public ::testing::WithParamInterface<StickCase> {};

TEST_P(DiveStick, SetsThePushTheShakeAndTheHeading) {
    const StickCase& c = GetParam();
    diveRig();
    Shaker* s = shaker();
    SkyDiver* d = diverAt({0, 500, 0});
    // Past the one-second hand-over, so the heading already has a camera to turn by.
    run(1.1);
    input.setAxis("Joystick Move X", c.x);
    input.setAxis("Joystick Move Y", c.y);
    // Three seconds, because the heading and the animator value approach their targets gradually
    // and are checked with a tolerance. The push and the force are compared as exact results.
    run(3.0);
    EXPECT_FLOAT_EQ(d->moveAmount, c.moveAmount);
    const Vector3 rel = d->constForce->relativeForce();
    // The downward pull is the same for all the cases; the stick changes the forward part alone,
    // so a push of 0.25 gives 300 x 0.25 = 75.
    EXPECT_FLOAT_EQ(rel.y, -200.0f);
    EXPECT_FLOAT_EQ(rel.z, 300.0f * c.moveAmount);
    // The shake speed has two values: 10 up to and including a push of 0.2, and 6 above it. The
    // cases 0.2 and 0.25 pin down which side the limit belongs to.
    EXPECT_EQ(s->shakeSpeed, c.shakeSpeed);
    EXPECT_TRUE(s->shaking()) << "restarted every frame of the fall";
    EXPECT_NEAR(std::fmod(yaw(d) + 360.0f, 360.0f), c.yaw, 1.0f);
    EXPECT_NEAR(d->anim->getFloat("vertical"), c.moveAmount, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Cases, DiveStick,
                         ::testing::Values(StickCase{"released", 0, 0, 0, 10, 0},
                                           StickCase{"exactly_a_fifth", 0, 0.2f, 0.2f, 10, 0},
                                           StickCase{"just_over_a_fifth", 0, 0.25f, 0.25f, 6, 0},
                                           StickCase{"full_forward", 0, 1, 1, 6, 0},
                                           // Back does not brake, but turns the body toward the camera.
                                           StickCase{"pulled_back", 0, -1, 0, 10, 180},
                                           StickCase{"right", 1, 0, 0, 10, 90}),
                         [](const ::testing::TestParamInfo<StickCase>& info) { return std::string(info.param.what); });

TEST_F(SkyDiverTest, HeadingFollowsTheCameraRigsTurn) {
    CameraManager* r = diveRig();
    shaker();
    SkyDiver* d = diverAt({0, 500, 0});
    run(1.1);
    // Held so that the rig keeps the turn given on the next line while the diver steers by it.
    r->holdCamera = true;
    r->transform().setRotation(pd::Quaternion::Euler(0, -90, 0));
    settle("Joystick Move Y", 1.0f);
    run(2.0);
    // The stick is straight forward, so the heading equals the rig's own: -90 degrees reads as
    // 270.
    EXPECT_NEAR(yaw(d), 270.0f, 1.0f) << "forward flies away from the camera";
}

TEST_F(SkyDiverTest, ReleasedBodyFallsAndOpensItsParachuteFiftyUnitsUp) {
    diveRig();
    shaker();
    ground();
    SkyDiver* d = diverAt({0, 120, 0}, true);
    float openedAt = -1.0f;
    // Stepped frame by frame, so the height is read in the very frame the parachute opens. A
    // longer run would read a lower one. The start value of -1 stands for not opened yet.
    for (int i = 0; i < 600 && openedAt < 0.0f; ++i) {
        frames(1);
        if (d->curSate == SkyDiver::DiveState::parachute) openedAt = d->transform().position().y;
    }
    ASSERT_GT(openedAt, 0.0f);
    EXPECT_LE(openedAt, 50.0f);
    // The opening comes in the first frame that finds the ground within 50, so the height may fall
    // short by about one frame of falling. Three units allow for 180 units a second.
    EXPECT_GT(openedAt, 47.0f);
    EXPECT_TRUE(d->Parachute->activeSelf());
    EXPECT_FALSE(d->cloudParticles->playing);
    // Under the parachute: world pull (0, -100, 0), body pull (0, -50, 400 x push).
    input.setAxis("Joystick Move Y", 0.5f);
    run(0.5);
    // Two pulls act together: force() in world axes and relativeForce() in the body's own. Half a
    // push gives 400 x 0.5 = 200 forward, against 300 x push during the dive.
    EXPECT_EQ(d->constForce->force(), (Vector3{0, -100, 0}));
    EXPECT_EQ(d->constForce->relativeForce(), (Vector3{0, -50, 200}));
}

TEST_F(SkyDiverTest, CreatedWithinFiftyUnitsOfTheGroundItOpensAtOnce) {
    ground();
    shaker();
    SkyDiver* d = diverAt({0, 45, 0});
    // There is no minimum time in the dive: the first frame already finds the ground 45 units
    // below and opens.
    frames(1);
    EXPECT_EQ(d->curSate, SkyDiver::DiveState::parachute);
    EXPECT_TRUE(d->Parachute->activeSelf());
    // 45 units is still far above the landing height, so opening alone must not count as having
    // landed.
    EXPECT_FALSE(d->parachuteGroundCheck);
}

TEST_F(SkyDiverTest, TheGroundProbeLeavesLayersEightToTenAlone) {
    shaker();
    for (int layer : {8, 9, 10, 0, 13}) {
        SCOPED_TRACE(layer);
        // The platform is 30 units below the diver, well within the 50 that open the parachute, so
        // the layer alone decides the outcome.
        pd::BoxCollider* below = wall({0, 470, 0}, {10, 1, 10}, layer);
        SkyDiver* d = diverAt({0, 500, 0});
        frames(1);
        EXPECT_EQ(d->curSate == SkyDiver::DiveState::parachute, layer < 8 || layer > 10);
        // Both are removed in each round; a platform left behind on a visible layer would open the
        // parachute of the next diver.
        world.destroyImmediate(&d->gameObject());
        world.destroyImmediate(&below->gameObject());
    }
}

TEST_F(SkyDiverTest, GroundFirstSeenBelowFiveUnitsOpensThenLandsTheNextFrame) {
    Gameplay_Script_Handler* m = mission();
    shaker();
    ground();
    // Three units is below both the 50 of the opening and the 5 of the landing, yet the diver
    // takes one stage per frame and does not skip the parachute.
    SkyDiver* d = diverAt({0, 3, 0});
    frames(1);
    EXPECT_EQ(d->curSate, SkyDiver::DiveState::parachute);
    EXPECT_FALSE(d->parachuteGroundCheck) << "the landing check starts with the next frame";
    EXPECT_TRUE(m->gp_4->activeSelf());
    frames(1);
    EXPECT_TRUE(d->parachuteGroundCheck);
    EXPECT_FALSE(m->gp_4->activeSelf()) << "the dive controls go at once";
    EXPECT_FALSE(m->level_complete->activeSelf());
    // Landing works in two stages: the controls are hidden in the landing frame and the completion
    // follows shortly after, within 0.1 s.
    run(0.1);
    EXPECT_TRUE(m->level_complete->activeSelf());
    EXPECT_TRUE(m->level_complete_or_fail_event);
    // The default of 1 is what a new player has, so 2 means that completing level 1 unlocked the
    // next one. The 100 below is the reward at index 1.
    EXPECT_EQ(pd::PlayerPrefs::GetInt("UnlockedLevelsPrefs", 1), 2);
    EXPECT_EQ(pd::PlayerPrefs::GetInt("cashEarned", 0), 100);
    // Still on the ground, a new landing starts every frame; the mission is decided once.
    run(0.5);
    EXPECT_EQ(pd::PlayerPrefs::GetInt("cashEarned", 0), 100);
}

TEST_F(SkyDiverTest, LandingInsideTheDestinationLeavesTheCompletionToIt) {
    Gameplay_Script_Handler* m = mission();
    // Set before the diver exists, so its first landing already finds the flag. With it set, the
    // landing must leave both the controls and the completion panel as they are.
    m->DiverInTrigger = true;
    shaker();
    ground();
    diverAt({0, 3, 0});
    run(0.5);
    EXPECT_TRUE(m->gp_4->activeSelf());
    EXPECT_FALSE(m->level_complete->activeSelf());
}

TEST_F(SkyDiverTest, LandingWithoutAMissionIsOneErrorLine) {
    shaker();
    ground();
    diverAt({0, 3, 0});
    // About thirty frames on the ground, each of which could report the missing mission, must
    // still give one line. The run also ends before the one-second camera hand-over, so no rig is
    // needed.
    run(0.5);
    EXPECT_EQ(errors(), 1);
    EXPECT_TRUE(log.contains("SkyDiver 'Diver': landed with no mission running"));
}

TEST_F(SkyDiverTest, ParachuteTiltEasesTheShortWayRoundThreeHundredAndSixty) {
    ground();
    shaker();
    SkyDiver* d = diverAt({0, 45, 0});
    const pd::Quaternion base = pd::Quaternion::Euler(355, 0, 0);
    // Must be set before the first frame, because opening the parachute records the model's
    // rotation as the base for all later tilt.
    d->diver->transform().setLocalRotation(base);
    frames(1);
    ASSERT_EQ(d->curSate, SkyDiver::DiveState::parachute);
    EXPECT_NEAR(d->baseRotation.x, 355.0f, 1e-3f);
    // A full push adds a pitch of 30 to the base: 355 + 30 = 385, which is 25 degrees. Easing the
    // plain number from 355 down to 25 would swing the model almost all the way round.
    input.setAxis("Joystick Move Y", 1.0f);
    float widest = 0.0f;
    for (int i = 0; i < 240; ++i) {
        frames(1);
        // Sampled every frame, since the long way round ends at the same 25 degrees and the final
        // check alone would miss it.
        widest = std::fmax(widest, pd::Quaternion::Angle(d->diver->transform().localRotation(), base));
    }
    EXPECT_LE(widest, 30.01f) << "never more than the 30 degree pitch from where it opened";
    EXPECT_NEAR(pd::Quaternion::Angle(d->diver->transform().localRotation(), pd::Quaternion::Euler(25, 0, 0)), 0.0f, 0.5f);
}

TEST_F(SkyDiverTest, AMissingShakerIsOneErrorLineAndTheFallGoesOn) {
    ground();
    // From 300 units up, one second of falling stays far above the opening height, so the missing
    // shaker is met during the dive, the stage that asks for a shake in every frame.
    SkyDiver* d = diverAt({0, 300, 0}, true);
    run(1.0);
    EXPECT_EQ(errors(), 1);
    EXPECT_TRUE(log.contains("SkyDiver 'Diver': no Shaker in the scene; the fall does not shake the camera"));
    EXPECT_LT(d->transform().position().y, 295.0f);
}

TEST_F(SkyDiverTest, TheStoredCharacterPicksTheModelAndParachuteInTheFirstMission) {
    mission(1);
    shaker();
    // Stored before the diver is switched on, because the choice of model is made at its start.
    pd::PlayerPrefs::SetInt("characterPrefs", 1);
    pd::GameObject* g = pd::GameObject::create("Diver");
    g->setActive(false);
    auto* own = g->addComponent<pd::Animator>();
    pd::GameObject* models[2];
    pd::GameObject* canopies[2];
    for (int i = 0; i < 2; ++i) {
        models[i] = pd::GameObject::create("Character" + std::to_string(i), &g->transform());
        models[i]->setActive(false);
        auto* a = models[i]->addComponent<pd::Animator>();
        // Each avatar carries the name of its model, which shows later whose avatar ended up on
        // the diver's own animator.
        a->avatar.root = models[i]->name();
        canopies[i] = pd::GameObject::create("Canopy" + std::to_string(i), &g->transform());
    }
    auto* d = g->addComponent<SkyDiver>();
    d->LandingChars = {models[0], models[1]};
    d->ParachuteList = {canopies[0], canopies[1]};
    g->setActive(true);
    EXPECT_EQ(d->diver.get(), models[1]);
    EXPECT_EQ(d->Parachute.get(), canopies[1]);
    EXPECT_TRUE(models[1]->activeSelf());
    EXPECT_FALSE(models[0]->activeSelf());
    // The diver keeps its own animator and takes over the chosen model's avatar, so the animation
    // drives the model that is shown.
    EXPECT_EQ(own->avatar.root, "Character1");

    // An index the lists do not hold: one line for each list, the scene's own models kept.
    const int before = errors();
    pd::PlayerPrefs::SetInt("characterPrefs", 2);
    // Model and canopy are put back to character 0, so that a kept value can be told from a newly
    // picked one.
    d->diver = models[0];
    d->Parachute = canopies[0];
    // A third canopy makes index 2 valid for the parachutes but not for the two models. The lists
    // are checked separately: the canopy changes, the model stays, and one error is logged.
    d->ParachuteList.push_back(canopies[1]);
    d->LandingCharOn();
    EXPECT_EQ(d->Parachute.get(), canopies[1]);
    EXPECT_EQ(d->diver.get(), models[0]);
    EXPECT_EQ(errors(), before + 1);
    EXPECT_TRUE(log.contains("SkyDiver 'Diver': stored character 2 has no entry in LandingChars (2 entries); the scene's own is kept"));
    pd::PlayerPrefs::SetInt("characterPrefs", -1);
    d->LandingCharOn();
    // -1 is outside both lists, so this call adds two lines to the earlier one: before + 1 + 2.
    EXPECT_EQ(errors(), before + 3);
}

TEST_F(SkyDiverTest, OtherMissionsKeepTheScenesOwnModels) {
    mission(2);
    shaker();
    pd::GameObject* g = pd::GameObject::create("Diver");
    g->setActive(false);
    pd::GameObject* model = pd::GameObject::create("Mine", &g->transform());
    auto* d = g->addComponent<SkyDiver>();
    d->diver = model;
    // A list with one empty entry: choosing from it would replace the model with nothing or log
    // another error, and either would fail the checks below.
    d->LandingChars = {nullptr};
    g->setActive(true);
    EXPECT_EQ(d->diver.get(), model);
    EXPECT_EQ(errors(), 1) << "only the missing level root of the bare mission";
}

TEST_F(SkyDiverTest, AnEnemyDiverFallsWithoutInputShakeOrHeadingAndLandsWithNoEffect) {
    Gameplay_Script_Handler* m = mission();
    CameraManager* r = diveRig();
    Shaker* s = shaker();
    ground();
    auto* e = diverAt<EnemySkyDiver>({0, 120, 0}, true);
    e->transform().setRotation(pd::Quaternion::Euler(0, 30, 0));
    // Both axes are held at full for the whole fall, so any use of the stick would show in the
    // push, the forward force or the heading.
    input.setAxis("Joystick Move X", 1.0f);
    input.setAxis("Joystick Move Y", 1.0f);
    run(1.05);
    EXPECT_EQ(r->activeStateID, "Dive") << "it hands the camera the dive state too";
    EXPECT_FALSE(s->shaking());
    EXPECT_EQ(e->moveAmount, 0.0f);
    // Only the downward part of the dive force remains; a steered diver would have 300 forward at
    // full stick.
    EXPECT_EQ(e->constForce->relativeForce(), (Vector3{0, -200, 0}));
    // The checks that follow hold only under an open parachute, so the test stops here if it never
    // opens.
    ASSERT_TRUE(runUntilParachute(e));
    EXPECT_TRUE(e->cloudParticles->playing) << "an enemy's clouds are not stopped";
    EXPECT_TRUE(e->Parachute->activeSelf());
    run(0.5);
    EXPECT_EQ(e->constForce->force(), (Vector3{0, -100, 0}));
    EXPECT_EQ(e->constForce->relativeForce(), (Vector3{0, -50, 0}));
    // Long enough to drift down the last 50 units and stay on the ground, giving a landing effect
    // ample time to show.
    run(20.0);
    EXPECT_TRUE(e->parachuteGroundCheck) << "on the ground";
    EXPECT_NEAR(e->transform().eulerAngles().y, 30.0f, 0.01f) << "never turned";
    // The enemy does reach the landing stage, but unlike the player's diver it leaves the controls
    // up and the mission undecided.
    EXPECT_TRUE(m->gp_4->activeSelf());
    EXPECT_FALSE(m->level_complete_or_fail_event);
}

}  // namespace
}  // namespace dive_test
