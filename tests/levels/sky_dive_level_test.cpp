// The sky dive of level 1 as shipped: how its file is put together (the
// diver, its models and canopies, the companions, the enemy divers that jump
// with the player, the camera rig, the zone and the volumes where a landing
// fails), and how the dive plays in the real mission scene.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mission/destination_triggered.h"
#include "mission/gameplay_script_handler.h"
#include "mission/level_fail.h"
#include "mission/level_model.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/look/particle_emitter.h"
#include "platform/physics/collider.h"
#include "platform/physics/drag_override.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/ads_settings.h"
#include "platform/services/device.h"
#include "platform/ui/ui_system.h"
#include "player/camera_manager.h"
#include "player/dummy_campanion_handler.h"
#include "player/edge_climb_trigger_activate.h"
#include "player/enemy_sky_diver.h"
#include "player/jump_group.h"
#include "player/landing_character.h"
#include "player/shaker.h"
#include "player/sky_diver.h"

namespace {

using pd::GameObject;
using pd::Vector3;

constexpr double kFrame = 1.0 / 60.0;
const std::filesystem::path kData = std::filesystem::path(PD_SOURCE_DIR) / "data";
// The layers the ground probe leaves out, and the ones the fall must meet.
constexpr int kIgnoredByTheProbe = (1 << 8) | (1 << 9) | (1 << 10);

// The mission scene with level 1 selected, loaded as the game loads it.
class SkyDive : public ::testing::Test {
protected:
    // The order matters: settings, the preference store and the scene loader must be in place
    // before the scene is loaded, as its objects may read them while waking. The store is set
    // before the level number is written, so the number goes into this fixture's own store and not
    // into one shared with other tests.
    SkyDive() {
        pd::AudioSystem::init(true);
        pd::Device::loadSettings(kData);
        pd::AdSettings::load(kData);
        pd::PlayerPrefs::setStore(&prefs);
        pd::PlayerPrefs::SetInt("SelectedLevelPrefs", 1);
        world.setBuildList({"Splash", "MainMenu", "GamePlay"});
        world.setSceneLoader([this](pd::Scene& scene) { return library.load(scene); });
        input.attach(world);
        // loadScene asks for the scene and applyPendingSceneLoad carries it out at once, so no
        // frame has run when a test begins. gtest's fatal assertions cannot be used in a
        // constructor, so the result is kept in `loaded`; the pointers stay null on failure, and
        // each test asserts the flag first.
        loaded = world.loadScene("GamePlay") && world.applyPendingSceneLoad();
        if (!loaded) return;
        gsh = Gameplay_Script_Handler::gsh.get();
        root = world.findByPath("Levels/Level1");
        diverObject = world.findByPath("Levels/Level1/SkyDiver");
        diver = diverObject ? diverObject->getComponent<SkyDiver>() : nullptr;
    }
    // The store is a member of this fixture. It is unhooked here because a destructor's body runs
    // before its members are destroyed, so the preferences are not left pointing at a dead object.
    ~SkyDive() override { pd::PlayerPrefs::setStore(nullptr); }

    template <class T>
    std::vector<T*> all(bool includeInactive = true) const {
        // Searches the level's root and not the whole scene, and gives an empty list if the root
        // was not found. Inactive objects are included unless the caller says otherwise.
        std::vector<T*> out;
        if (root) root->getComponentsInChildren<T>(out, includeInactive);
        return out;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    bool runUntil(double seconds, const std::function<bool()>& until) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame); ++i) {
            // The condition is tested after each frame, so it sees the state that frame left
            // behind. Running out of time gives false.
            world.frame(kFrame);
            if (until()) return true;
        }
        return false;
    }
    // Past the loading screen and the objectives, straight out of the door.
    void jump() {
        // The 130 frames, a little over two seconds, have to pass before the objectives can be
        // confirmed, and confirming comes before the jump. Afterwards the body is no longer
        // kinematic and falls.
        frames(130);
        gsh->Ok_dailoug_pressed();
        gsh->ParachuteFun(false);
    }
    // Goes through diverObject without a check, so the scene must have loaded with the diver in
    // it.
    pd::Rigidbody* body() const { return diverObject->getComponent<pd::Rigidbody>(); }
    bool decided() const { return gsh->level_complete_or_fail_event; }

    pd::PrefsStore prefs;
    pd::World world;
    pd::SceneLibrary library{kData};
    pd::InputState input;
    pd::UiSystem ui;
    pd::LogCapture log;
    bool loaded = false;
    Gameplay_Script_Handler* gsh = nullptr;
    GameObject* root = nullptr;
    GameObject* diverObject = nullptr;
    SkyDiver* diver = nullptr;
};

bool isUnder(const GameObject& g, const GameObject& ancestor) {
    for (const pd::Transform* t = &g.transform(); t; t = t->parent())
        if (&t->gameObject() == &ancestor) return true;
    return false;
}

// Whether the point lies inside the (turned, scaled) box collider.
bool inside(const pd::BoxCollider& box, Vector3 p) {
    // Taking the point into the box's own space undoes its turn and scale, so a plain comparison
    // with half the size is enough. For a box of size 10 scaled by 2 at the origin, a point at x =
    // 8 becomes 4 and is inside, while x = 12 becomes 6 and is outside. Points on a face count as
    // inside.
    const Vector3 local = box.transform().inverseTransformPoint(p) - box.center();
    const Vector3 half = box.size() * 0.5f;
    return std::fabs(local.x) <= half.x && std::fabs(local.y) <= half.y && std::fabs(local.z) <= half.z;
}

TEST_F(SkyDive, TheDiverIsTheBodyTheIntroHoldsWithAModelAndCanopyForEveryCharacter) {
    ASSERT_TRUE(loaded);
    ASSERT_NE(diver, nullptr);
    EXPECT_EQ(gsh->ParachuteRigidBody.get(), diverObject);
    EXPECT_TRUE(diverObject->compareTag("Diver"));
    EXPECT_EQ(diverObject->layer(), 8);
    EXPECT_TRUE(body()->isKinematic()) << "held in the aircraft until the intro lets it go";
    EXPECT_TRUE(body()->freezeRotation());
    EXPECT_NE(diverObject->getComponent<pd::ConstantForce>(), nullptr);
    // The canopy has to open higher up than the landing is counted. The other way round, the diver
    // would be down before the opening.
    EXPECT_GT(diver->diveGroundDis, diver->parachuteGroundDis);
    ASSERT_EQ(diver->LandingChars.size(), 4u);
    ASSERT_EQ(diver->ParachuteList.size(), 4u);
    // Models and canopies are matched by index: entry i of both lists belongs to character i. The
    // sizes are asserted above so that this loop can index them directly.
    for (std::size_t i = 0; i < 4; ++i) {
        GameObject* model = diver->LandingChars[i].get();
        GameObject* canopy = diver->ParachuteList[i].get();
        ASSERT_TRUE(model && canopy) << i;
        EXPECT_TRUE(isUnder(*model, *diverObject));
        auto* avatar = model->getComponent<pd::Animator>();
        ASSERT_NE(avatar, nullptr) << model->name();
        // The avatar names its root bone object as text, so renaming a model in the level file
        // without changing its avatar fails here.
        EXPECT_EQ(avatar->avatar.root, model->name()) << "the diver's animator takes this model's bones";
        EXPECT_EQ(model->activeSelf(), i == 0) << "the stored character 0 is shown";
        EXPECT_FALSE(canopy->activeSelf()) << "the canopy comes out at the opening";
        EXPECT_NE(canopy->getComponent<pd::DragOverride>(), nullptr) << canopy->name() << " would not slow the fall";
    }
    // The fixture's store holds no character choice, so the first entries must be the ones picked.
    // This already holds after loading, before a frame has run.
    EXPECT_EQ(diver->diver.get(), diver->LandingChars[0].get());
    EXPECT_EQ(diver->Parachute.get(), diver->ParachuteList[0].get());
    ASSERT_NE(diver->cloudParticles.get(), nullptr);
    EXPECT_TRUE(isUnder(diver->cloudParticles->gameObject(), *diverObject));

    std::vector<DummyCampanionHandler*> companions = all<DummyCampanionHandler>();
    EXPECT_GE(companions.size(), 2u);
    for (DummyCampanionHandler* c : companions) {
        EXPECT_TRUE(isUnder(c->gameObject(), *diverObject)) << "companions keep beside the player";
        EXPECT_EQ(c->gameObject().getComponentInChildren<pd::Collider>(true), nullptr)
            << "nothing of theirs may meet the diver's probes";
    }
}

TEST_F(SkyDive, AtLeastThreeEnemyDiversJumpWithThePlayerAndCannotDecideTheMission) {
    ASSERT_TRUE(loaded);
    std::vector<EnemySkyDiver*> enemies = all<EnemySkyDiver>();
    EXPECT_GE(enemies.size(), 3u);
    const JumpGroup* group = root->getComponentInChildren<JumpGroup>(true);
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->leader.get(), body());
    // Each enemy has to be in the group's member list, be inactive, and carry neither of the two
    // tags that would count as the player's landing. Its own layer must be one of the three the
    // probe leaves out, or the player's height would be measured to an enemy below.
    for (EnemySkyDiver* e : enemies) {
        GameObject& g = e->gameObject();
        EXPECT_FALSE(g.activeSelf()) << g.path() << " waits in the aircraft";
        EXPECT_FALSE(g.compareTag("Diver") || g.compareTag("Player")) << g.path() << " would land the player's mission";
        EXPECT_NE(kIgnoredByTheProbe & (1 << g.layer()), 0) << g.path() << " is in the way of the player's probe";
        bool member = false;
        for (const auto& m : group->members) member = member || m.get() == &g;
        EXPECT_TRUE(member) << g.path() << " never jumps";
        EXPECT_NE(e->Parachute.get(), nullptr);
        EXPECT_EQ(e->LandingChars.size(), 4u) << "a model for whichever character the player chose";
        EXPECT_EQ(e->ParachuteList.size(), 4u);
    }
}

TEST_F(SkyDive, TheFollowCameraHasItsDiveStateAndTheShakeSitsAboveTheMainCamera) {
    ASSERT_TRUE(loaded);
    std::vector<CameraManager*> rigs = all<CameraManager>();
    ASSERT_EQ(rigs.size(), 1u);
    CameraManager* rig = rigs[0];
    EXPECT_EQ(rig->target.get(), diverObject);
    EXPECT_NE(rig->GetState("Dive"), nullptr);
    // The set bits of this mask are the layers that pull the camera in. Bit 0, the ground, must be
    // set, and bits 8, 9 and 10 must be clear, or a diver passing behind the player would jerk the
    // view forward.
    EXPECT_NE(rig->ignoreLayers & 1, 0) << "the ground pulls the camera in";
    EXPECT_EQ(rig->ignoreLayers & kIgnoredByTheProbe, 0) << "divers and volumes do not";
    // The rig is not expected to be ready straight after loading; it gets two frames before the
    // camera's place under it is checked.
    frames(2);
    ASSERT_TRUE(rig->ready());
    EXPECT_EQ(pd::Camera::main()->transform().parent(), &rig->cameraTrans->transform());
    const Shaker* shaker = Shaker::Instance();
    ASSERT_NE(shaker, nullptr);
    EXPECT_EQ(shaker->camTransform.get(), &pd::Camera::main()->gameObject());
}

TEST_F(SkyDive, TheZoneIsMarkedAndItsVolumesAreOutOfTheProbesWay) {
    ASSERT_TRUE(loaded);
    std::vector<DestinationTriggered*> zones = all<DestinationTriggered>();
    ASSERT_EQ(zones.size(), 1u);
    GameObject& zone = zones[0]->gameObject();
    auto* volume = zone.getComponent<pd::BoxCollider>();
    ASSERT_NE(volume, nullptr);
    EXPECT_TRUE(volume->isTrigger());
    EXPECT_NE(kIgnoredByTheProbe & (1 << zone.layer()), 0);
    // The approach above arms it.
    std::vector<EdgeClimbTriggerActivate*> arms = all<EdgeClimbTriggerActivate>();
    ASSERT_EQ(arms.size(), 1u);
    EXPECT_EQ(arms[0]->triggerToActivate.get(), volume);
    // The zone's volume starts disabled and is the one the trigger higher up refers to, so a diver
    // has to come through the approach before the zone can take a landing.
    EXPECT_FALSE(volume->enabled());
    // Where the landing completes, a landing target and no fail volume.
    const Vector3 middle = zone.transform().position();
    for (LevelFail* f : all<LevelFail>()) {
        const auto* box = f->getComponent<pd::BoxCollider>();
        ASSERT_NE(box, nullptr) << f->gameObject().path();
        EXPECT_TRUE(box->isTrigger());
        EXPECT_EQ(f->gameObject().layer(), 10);
        // Tests one point, 5 m above the zone's position. A fail volume reaching over it would
        // fail a dive that was about to succeed.
        EXPECT_FALSE(inside(*box, middle + Vector3{0, 5, 0})) << f->gameObject().path() << " covers the zone";
    }
    EXPECT_NE(world.findByPath("Levels/Level1/Environment/DropZone/Ring0"), nullptr);
    EXPECT_NE(world.findByPath("Levels/Level1/Environment/DropZone/Smoke"), nullptr);
}

// Every stretch of water and the minefield fail a landing before the diver's
// own landing check (5 m) could count it: their volumes reach well above it.
TEST_F(SkyDive, WaterAndMinesAreCoveredByFailVolumesThatReachAboveTheLandingHeight) {
    ASSERT_TRUE(loaded);
    std::vector<pd::BoxCollider*> fails;
    for (LevelFail* f : all<LevelFail>()) fails.push_back(f->getComponent<pd::BoxCollider>());
    std::vector<pd::BoxCollider*> waters;
    // Water is found by its layer. The sea is left out by name because one point above its middle
    // would say nothing about the open water around the island; that is tested at four far points
    // below.
    for (pd::BoxCollider* b : all<pd::BoxCollider>())
        if (b->gameObject().layer() == 4 && b->gameObject().name() != "Sea") waters.push_back(b);
    ASSERT_GE(waters.size(), 3u);
    // Three metres above the height where a landing counts, so 8 m when that height is 5. The
    // point is measured from each water's own position, and a volume ending lower would let the
    // landing be counted first.
    const float probe = diver->parachuteGroundDis + 3.0f;
    for (pd::BoxCollider* w : waters) {
        const Vector3 c = w->transform().position();
        bool covered = false;
        for (pd::BoxCollider* f : fails) covered = covered || inside(*f, c + Vector3{0, probe, 0});
        EXPECT_TRUE(covered) << w->gameObject().path();
    }
    const GameObject* mines = world.findByPath("Levels/Level1/Environment/Minefield/MinedGround");
    ASSERT_NE(mines, nullptr);
    bool covered = false;
    for (pd::BoxCollider* f : fails) covered = covered || inside(*f, mines->transform().position() + Vector3{0, probe, 0});
    EXPECT_TRUE(covered);
    // Off the island: out at sea in every direction.
    for (Vector3 far : {Vector3{1600, probe, 0}, Vector3{-1600, probe, 0}, Vector3{0, probe, 1600}, Vector3{0, probe, -1600}}) {
        // Reset for each direction, or one covered point would pass for all the others.
        covered = false;
        for (pd::BoxCollider* f : fails) covered = covered || inside(*f, far);
        EXPECT_TRUE(covered) << far.x << ", " << far.z;
    }
}

// A diver who never steers: more than 30 s of free fall, through a cloud
// bank, the canopy open 150 m up, down into the reservoir it jumped over.
TEST_F(SkyDive, AFallStraightDownLastsHalfAMinuteGoesThroughTheCloudsAndEndsInTheReservoir) {
    ASSERT_TRUE(loaded);
    jump();
    ASSERT_FALSE(body()->isKinematic());
    std::vector<pd::ParticleEmitter*> banks;
    // Passing false keeps to emitters that are active now. Those with `prewarm` set are taken as
    // the cloud banks, as they are full of puffs from the start.
    for (pd::ParticleEmitter* e : all<pd::ParticleEmitter>(false))
        if (e->prewarm) banks.push_back(e);
    ASSERT_GE(banks.size(), 3u);
    int frames = 0;
    bool throughCloud = false;
    ASSERT_TRUE(runUntil(120.0, [&] {
        ++frames;
        const Vector3 p = diverObject->transform().position();
        // Passing through a cloud means coming within half the bank's particle size of some puff's
        // centre. The flag stays set once this happens, as the diver may be clear of the bank
        // again a few frames later.
        for (const pd::ParticleEmitter* b : banks)
            for (const pd::Particle& puff : b->particles())
                throughCloud = throughCloud || Vector3::Distance(puff.position, p) < b->size * 0.5f;
        return diver->curSate == SkyDiver::DiveState::parachute;
    }));
    // Time is counted in frames since the jump, so 30 seconds means 1800 of them, and the result
    // does not depend on how fast the test machine runs.
    EXPECT_GE(frames * kFrame, 30.0);
    EXPECT_TRUE(throughCloud);
    // The state changes in the first frame that finds the diver low enough, and at falling speed a
    // single frame covers some distance, hence the 5 m of slack.
    EXPECT_NEAR(diverObject->transform().position().y, diver->diveGroundDis, 5.0f);
    ASSERT_TRUE(runUntil(60.0, [&] { return decided(); }));
    EXPECT_TRUE(gsh->level_fail->activeSelf());
    EXPECT_FALSE(gsh->level_complete->activeSelf());
    // A dive that ends in the water must not have touched the zone on the way; the fail panel
    // alone would not show that.
    EXPECT_FALSE(gsh->DiverInTrigger);
    for (const pd::LogLine& l : log.lines()) EXPECT_NE(l.level, pd::LogLevel::Error) << l.text;
}

}  // namespace
