// The autoplay pilot in a small arena built in code: the kit's player rig
// with the game's input mapping, driven only through named input, against
// enemy soldiers of the game.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/options.h"
#include "enemy_ai/enemy_behaviour_ai.h"
#include "enemy_ai/enemy_manager.h"
#include "mission/gameplay_script_handler.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/kit_combat.h"
#include "platform/kit/kit_grenade.h"
#include "platform/kit/weapon_list.h"
#include "platform/kit/weapon_slot.h"
#include "platform/look/camera.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/scene_loader.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "player/input_control.h"

namespace {

using pd::Vector3;
using pd::app::Pilot;
using pd::app::PilotInput;

// Tests the bot from its hands to its errands: fights in a small arena, command-line flags, the
// choice of stored level, dialogue buttons and the checks it runs on a mission. In Arena a test
// spawns the rig, places boxes and enemies around the spot where it settled, sets driving and runs
// frames; an input hook then steps the pilot and feeds the result to the input. Scenery added
// after spawn needs another mesh build if the pilot is to find a path round it. Log echo, the
// preference store and IsFirstFire are process-wide, so the tests that change them put them back.
constexpr double kFrame = 1.0 / 60.0;

// Built once and shared by the soldiers of all tests. It declares the parameters and a single idle
// state without transitions, so setting a parameter moves no soldier into another state.
std::shared_ptr<const pd::AnimatorController> soldierController() {
    static const auto controller = [] {
        pd::Json params = pd::Json::array();
        for (const char* b : {"IsRun", "IsShooting", "IsHited", "IsIdel", "IsWalking", "IsGernade", "IsWalk"})
            params.push_back({{"name", b}, {"type", "Bool"}});
        for (const char* f : {"IdelType", "RunType", "ShootType", "HitType"})
            params.push_back({{"name", f}, {"type", "Float"}});
        pd::Json j = {{"parameters", params}, {"states", {{{"name", "Idle"}, {"clip", "idle"}, {"length", 1}}}}};
        std::string error;
        auto c = pd::AnimatorControllerLibrary::parse(j, "soldier", error);
        EXPECT_TRUE(c) << error;
        return c;
    }();
    return controller;
}

class Arena : public ::testing::Test {
protected:
    Arena() {
        pd::Log::setEcho(false);
        // This flag is static and outlives a test, so it is cleared here and again in the
        // destructor.
        EnemyBehaviourAI::IsFirstFire = false;
        // A fixed seed gives each test the same random sequence, whatever ran before it.
        pd::Random::initState(7);
        // The pilot's hands come before the input settles, as in the runner.
        world.addHook(pd::FrameHook::Input, [this] {
            // The frames that run while the rig settles or a test is still placing things must not
            // move the pilot, so both conditions have to hold.
            if (!body || !driving) return;
            last = pilot.step(*body);
            pd::app::feedInput(input, last);
            // Taken at the moment of the decision, before the rest of the frame moves the camera
            // or the enemies, so the entry tells what the shot was aimed at.
            if (last.fire) fireFrames.push_back(crosshairOnEnemyNow());
        });
        input.attach(world);
        // The floor's top is at y 0 and it reaches 40 m from the origin each way along x and z.
        box("Floor", {0, -0.5f, 0}, {80, 1, 80});
        // The look input is honoured only inside a mission.
        pd::GameObject::create("Mission")->addComponent<Gameplay_Script_Handler>();
        manager = pd::GameObject::create("EnemyManager")->addComponent<EnemyManager>();
    }
    ~Arena() override {
        EnemyBehaviourAI::IsFirstFire = false;
        pd::Log::setEcho(true);
    }

    pd::BoxCollider* box(const std::string& name, Vector3 centre, Vector3 size, int layer = 0) {
        pd::GameObject* g = pd::GameObject::create(name);
        g->setLayer(layer);
        g->transform().setPosition(centre);
        auto* b = g->addComponent<pd::BoxCollider>();
        b->setSize(size);
        return b;
    }

    // The kit's rig with the game's input mapping, past its first second of
    // forced walking, and the navigation mesh of what stands around it.
    void spawn(Vector3 at, float yaw = 0.0f) {
        std::vector<std::string> errors;
        pd::TemplateRef t = library.getTemplate("kit/Player", errors);
        ASSERT_TRUE(t) << (errors.empty() ? "kit/Player" : errors[0]);
        pd::GameObject* g = pd::instantiate(t, at, pd::Quaternion::Euler(0, yaw, 0));
        ASSERT_NE(g, nullptr);
        g->addComponent<InputControl>();
        body = g->getComponent<pd::FpsPlayer>();
        // This covers only what stands now. A test that wants walls or crates added later in the
        // mesh has to build again.
        ASSERT_TRUE(pd::NavMesh::current().build());
        run(1.2);
        // The rig may shift while it settles, so tests place their targets from this point rather
        // than from the requested one.
        feetAtStart = body->transform().position();
    }

    // An enemy soldier with its hit box on the enemy layer. Passive ones are
    // not driven by the registry: targets that stand still.
    EnemyBehaviourAI* enemy(Vector3 at, bool passive, float health = 100.0f) {
        // Needs spawn first, because the soldier's target is the player's object. The running
        // number keeps the names of soldiers in one test apart.
        pd::GameObject* g = pd::GameObject::create("Enemy" + std::to_string(++enemies_));
        g->transform().setPosition(at);
        g->addComponent<pd::Animator>()->setController(soldierController());
        g->addComponent<pd::NavMeshAgent>();
        pd::GameObject* hitBox = pd::GameObject::create("Body", &g->transform());
        hitBox->setLayer(pd::KitCombat::EnemyLayer);
        auto* b = hitBox->addComponent<pd::BoxCollider>();
        // Being 1.8 high and centred at 0.9, the box reaches from the feet to 1.8 m.
        b->setSize({0.6f, 1.8f, 0.6f});
        b->setCenter({0, 0.9f, 0});
        auto* e = g->addComponent<EnemyBehaviourAI>();
        e->m_Target = &body->gameObject();
        e->m_Data.m_GuardType = GuardType::Idel;
        e->m_Data.m_HuntPlayer = HuntPlayer::OnGethHitOrInRange;
        e->m_Data.Health = health;
        auto& v = e->m_Data.m_SetValues;
        v.runSpeed = 3.0f;
        v.injurdRunSpeed = 2.0f;
        v.walkSpeed = 1.5f;
        v.shotRange = 25.0f;
        v.shootAccuracy = 1.0f;
        v.shotDelay = 0.6f;
        // Half a metre ahead of the centre puts the muzzle outside the soldier's own hit box,
        // which reaches only 0.3 m forward.
        pd::GameObject* muzzle = pd::GameObject::create("ShotPos", &g->transform());
        muzzle->transform().setLocalPosition({0, 1.4f, 0.5f});
        e->m_Data.shotPos = muzzle;
        pd::GameObject* flash = pd::GameObject::create("Flash", &g->transform());
        flash->setActive(false);
        e->m_Data.MuzzelFash = flash;
        pd::GameObject* hand = pd::GameObject::create("Hand", &g->transform());
        hand->setActive(false);
        e->m_Data.InHandGernade = hand;
        if (passive) {
            // A frame passes before the removal so that the soldier's start-up has run; taken off
            // the list earlier, it might still be entered afterwards. Tests create enemies before
            // they set driving, so the pilot does nothing in this frame.
            world.frame(kFrame);
            manager->RemoveFromList(e);
        }
        return e;
    }

    void run(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) world.frame(kFrame);
    }
    // Runs until `done` or the time is up; true when done.
    template <class F>
    bool runUntil(double seconds, F done) {
        // The condition is tested after each frame, so at least one frame passes before it can
        // succeed.
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) {
            world.frame(kFrame);
            if (done()) return true;
        }
        return false;
    }

    // Checked apart from the pilot: the camera's centre ray rests on an enemy collider.
    bool crosshairOnEnemyNow() const {
        const pd::Transform& eye = body->camera->transform();
        pd::RaycastHit hit;
        // Triggers are ignored, so a trigger on the enemy layer neither blocks the ray nor counts
        // as an enemy. A solid collider of the hit mask that stands nearer than the enemy takes
        // the hit and makes this false.
        return pd::Physics::raycast(eye.position(), eye.forward(), hit, 100.0f,
                                    pd::KitCombat::hitMask(pd::KitCombat::PlayerLayer),
                                    pd::QueryTriggerInteraction::Ignore) &&
               hit.collider->gameObject().layer() == pd::KitCombat::EnemyLayer;
    }
    float yawError(Vector3 toward) const {
        // Compares headings only, measured from +z toward +x, so height plays no part. DeltaAngle
        // takes the short way round: 179 and -179 degrees differ by 2, not 358.
        const Vector3 f = body->camera->transform().forward();
        const Vector3 d = toward - body->camera->transform().position();
        return std::fabs(pd::Mathf::DeltaAngle(std::atan2(f.x, f.z) * pd::Mathf::Rad2Deg,
                                               std::atan2(d.x, d.z) * pd::Mathf::Rad2Deg));
    }
    // Nothing of the level stands between the enemy's eyes and the player's head.
    bool seenBy(const EnemyBehaviourAI* e) const {
        const Vector3 from = e->transform().position() + Vector3(0, 1.5f, 0);
        const Vector3 to = body->transform().position() + Vector3(0, 1.5f, 0);
        const Vector3 d = to - from;
        // The enemy layer is taken out of the mask so that the soldiers' own hit boxes do not
        // count as cover. The ray ends at the player, so things behind him do not count either.
        const int scenery = pd::KitCombat::hitMask(pd::KitCombat::PlayerLayer) & ~(1 << pd::KitCombat::EnemyLayer);
        return !pd::Physics::raycast(from, d.normalized(), d.magnitude(), scenery, pd::QueryTriggerInteraction::Ignore);
    }

    // Declared first among the members and so destroyed last, after the input and the pilot that
    // work with it.
    pd::World world;
    pd::InputState input;
    pd::LogCapture log;
    pd::SceneLibrary library{std::string(PD_SOURCE_DIR) + "/data"};
    EnemyManager* manager = nullptr;
    pd::FpsPlayer* body = nullptr;
    Pilot pilot;
    PilotInput last;
    bool driving = false;
    // One entry for each frame in which the pilot fired: whether the independent ray found an
    // enemy.
    std::vector<bool> fireFrames;
    Vector3 feetAtStart{};

private:
    int enemies_ = 0;
};

TEST_F(Arena, TurnsTowardATargetOffToTheSideAndShootsIt) {
    spawn({0, 0, 0});
    // Equal offsets in x and z put the target 45 degrees to the right of a rig facing +z.
    EnemyBehaviourAI* e = enemy(feetAtStart + Vector3(8, 0, 8), true);
    const Vector3 chest = e->transform().position() + Vector3(0, 1.1f, 0);
    driving = true;
    world.frame(kFrame);
    EXPECT_GT(last.look.x, 0.5f) << "a target 45 degrees to the right turns the view right";
    EXPECT_FALSE(last.fire) << "nothing is in the sights yet";
    ASSERT_TRUE(runUntil(2.0, [&] { return yawError(chest) < 2.0f; })) << "the view comes round to the target";
    EXPECT_TRUE(runUntil(3.0, [&] { return e->m_Data.Health < 100.0f; })) << "and the shots reach it";
    EXPECT_EQ(pilot.mode(), Pilot::Mode::Engage);
}

TEST_F(Arena, LooksUpAndDownAtTargetsAboveAndBelow) {
    spawn({0, 0, 0});
    // The tower is 4 m high and centred 2 m up, so an enemy placed 4 m up stands on its top.
    box("Tower", feetAtStart + Vector3(0, 2.0f, 12), {3, 4, 3});
    EnemyBehaviourAI* e = enemy(feetAtStart + Vector3(0, 4.0f, 12), true);
    driving = true;
    world.frame(kFrame);
    EXPECT_GT(last.look.y, 0.0f) << "a target up on a tower lifts the view";
    ASSERT_TRUE(runUntil(3.0, [&] { return e->m_Data.Health < 100.0f; }));
}

// The trigger lies over the line of fire; the wall hides the enemy behind it.
struct FireCase {
    const char* name;
    bool wall;
    bool enemyLayerTrigger;
    // Covers both firing and damage: where it is false, not one shot may be fired, which is
    // stricter than none hitting.
    bool expectHits;
};

// Lets the test framework print a case by its name instead of its raw bytes.
void PrintTo(const FireCase& c, std::ostream* os) { *os << c.name; }

class FiresOnlyAtEnemyColliders : public Arena, public ::testing::WithParamInterface<FireCase> {};

TEST_P(FiresOnlyAtEnemyColliders, EveryShotHasTheCrosshairOnAnEnemy) {
    const FireCase& c = GetParam();
    spawn({0, 0, 0});
    // Far enough that the pilot stands and fights rather than walking round.
    if (c.wall) box("Wall", feetAtStart + Vector3(0, 1.5f, 6), {30, 3, 0.5f});
    // The zone stands 4 m ahead, between the pilot and the enemy at 12 m. It must not keep the
    // pilot from firing at the enemy behind it, nor swallow the shots.
    if (c.enemyLayerTrigger) box("Zone", feetAtStart + Vector3(0, 1.5f, 4), {4, 3, 0.5f}, pd::KitCombat::EnemyLayer)
                                 ->setIsTrigger(true);
    EnemyBehaviourAI* e = enemy(feetAtStart + Vector3(0, 0, 12), true);
    driving = true;
    run(3.0);
    // With no shots this loop checks nothing; the comparison after it catches a pilot that should
    // have fired and did not.
    for (bool onEnemy : fireFrames) EXPECT_TRUE(onEnemy) << c.name << ": a shot with the crosshair off every enemy";
    EXPECT_EQ(!fireFrames.empty(), c.expectHits) << c.name;
    EXPECT_EQ(e->m_Data.Health < 100.0f, c.expectHits) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, FiresOnlyAtEnemyColliders,
                         ::testing::Values(FireCase{"open ground", false, false, true},
                                           FireCase{"a trigger on the enemy layer in front", false, true, true},
                                           FireCase{"a wall in between", true, false, false}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so open
                             // ground becomes open_ground. The cast is needed because isalnum is
                             // undefined for negative char values.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST_F(Arena, WalksRoundAWallToFindAHiddenEnemy) {
    spawn({0, 0, -12});
    box("Wall", {0, 1.5f, 0}, {14, 3, 1});
    // The wall came after the build in spawn, so without this one the mesh would not know of it
    // and the path could run straight through.
    ASSERT_TRUE(pd::NavMesh::current().build());
    EnemyBehaviourAI* e = enemy({0, 0, 10}, true);
    driving = true;
    world.frame(kFrame);
    EXPECT_EQ(pilot.mode(), Pilot::Mode::Advance);
    bool aroundTheEnd = false;
    // The wall spans x -7 to 7, so a corner beyond 7 on either side means a way round one of its
    // ends.
    for (const Vector3& c : pilot.path()) aroundTheEnd = aroundTheEnd || std::fabs(c.x) > 7.0f;
    EXPECT_TRUE(aroundTheEnd) << "the path goes round an end of the wall";
    ASSERT_TRUE(runUntil(15.0, [&] { return e->m_Data.Health < 100.0f; })) << "the pilot gets round and shoots";
    EXPECT_GT(body->transform().position().z, 0.0f) << "from this side of the wall";
}

TEST_F(Arena, TakesCoverWhenHurt) {
    spawn({0, 0, 0});
    // Measured from the start point, the crate fills x 2.5 to 4.5 and z 1 to 3. It is 2 m tall,
    // enough to cut a sight line at 1.5 m, but stands to one side, so the enemy straight ahead
    // sees the pilot at first.
    box("Crate", feetAtStart + Vector3(3.5f, 1.0f, 2.0f), {2, 2, 2});
    ASSERT_TRUE(pd::NavMesh::current().build());
    EnemyBehaviourAI* e = enemy(feetAtStart + Vector3(0, 0, 15), true);
    driving = true;
    // The pilot is still in view after half a second unhurt, so losing sight of it later can be
    // put down to the damage.
    run(0.5);
    ASSERT_TRUE(seenBy(e));
    body->applyDamage(15.0f, &e->transform(), false);
    world.frame(kFrame);
    EXPECT_EQ(pilot.mode(), Pilot::Mode::Cover);
    EXPECT_TRUE(runUntil(3.0, [&] { return !seenBy(e); })) << "the pilot gets the crate between itself and the enemy";
}

TEST_F(Arena, ThrowsAGrenadeAtAGroupAndDrawsTheGunAgain) {
    spawn({0, 0, 0});
    pd::WeaponList& weapons = *body->weaponList;
    // The assertion below stops the test if the kit's list does not keep grenades at index 10,
    // before the wrong slot is given ammunition.
    pd::WeaponSlot& grenades = *weapons.slot(10);
    ASSERT_EQ(grenades.kind, pd::WeaponKind::Grenade);
    grenades.haveWeapon = true;
    grenades.ammo = 2;
    // The two enemies stand about 3 m apart, 1.5 m to either side of this point.
    const Vector3 group = feetAtStart + Vector3(0, 0, 13);
    enemy(group + Vector3(-1.5f, 0, 0), true);
    enemy(group + Vector3(1.5f, 0, 0.5f), true);
    driving = true;
    bool aimedFirst = false;
    ASSERT_TRUE(runUntil(4.0, [&] {
        // Sampled every frame, because the mode may have moved on by the frame in which the
        // ammunition drops.
        aimedFirst = aimedFirst || pilot.mode() == Pilot::Mode::Grenade;
        return grenades.ammo == 1;
    })) << "one grenade goes";
    EXPECT_TRUE(aimedFirst);
    Vector3 landed{};
    ASSERT_TRUE(runUntil(4.0, [&] {
        // Keeps the last position until the grenade is gone. If none were found at all, landed
        // would stay at the origin, about 13 m short of the group, and the distance check would
        // fail.
        if (auto* g = world.findObjectOfType<pd::KitGrenade>()) {
            landed = g->transform().position();
            return false;
        }
        return true;
    })) << "and goes off";
    EXPECT_LT((pd::Vector3(landed.x, 0, landed.z) - pd::Vector3(group.x, 0, group.z)).magnitude(), 4.0f)
        << "close enough to the group to reach both";
    EXPECT_EQ(weapons.currentIndex(), 2) << "the pistol is back in hand";
    EXPECT_EQ(grenades.ammo, 1) << "one grenade for one group";
}

TEST_F(Arena, WinsAFightThatHurtsBack) {
    spawn({0, 0, 0});
    box("CrateA", feetAtStart + Vector3(-4, 0.75f, 9), {2, 1.5f, 1});
    box("CrateB", feetAtStart + Vector3(5, 0.75f, 12), {2, 1.5f, 1});
    ASSERT_TRUE(pd::NavMesh::current().build());
    // Not passive, so these two stay on the manager's list and fight. They have 30 hit points each
    // instead of the default 100.
    EnemyBehaviourAI* a = enemy(feetAtStart + Vector3(-6, 0, 18), false, 30.0f);
    EnemyBehaviourAI* b = enemy(feetAtStart + Vector3(6, 0, 20), false, 30.0f);
    driving = true;
    ASSERT_TRUE(runUntil(60.0, [&] { return a->isDead() && b->isDead(); }))
        << "hit points left " << body->hitPoints;
    EXPECT_FALSE(body->isDead());
    EXPECT_LT(body->hitPoints, body->maxHitPoints) << "the enemies fired back and hit";
}

struct FlagCase {
    std::vector<std::string> args;
    bool parses;
    bool autoplay;
    int missions;
};

TEST(AutoplayFlags, ParseAsTheRunnerExpects) {
    const FlagCase cases[] = {
        {{}, true, false, 0},
        {{"--autoplay"}, true, true, 0},
        {{"--autoplay", "--autoplay-missions", "4"}, true, true, 4},
        // A mission count alone asks for the bot too.
        {{"--autoplay-missions", "30"}, true, true, 30},
        {{"--autoplay-missions", "0"}, false, false, 0},
        {{"--autoplay-missions", "many"}, false, false, 0},
    };
    for (const FlagCase& c : cases) {
        // argv points into these strings, so the list must be complete before the pointers are
        // taken; growing it later could move them. The first entry takes the place of the program
        // name.
        std::vector<std::string> args{"paradrop"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        pd::app::Options o;
        // What the parser prints is caught and dropped. Capture ends before the expectations run,
        // so their own messages still show.
        testing::internal::CaptureStderr();
        testing::internal::CaptureStdout();
        const auto status = pd::app::parseOptions(static_cast<int>(argv.size()), argv.data(), o);
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        const std::string name = c.args.empty() ? "(none)" : c.args.back();
        // An empty status means the flags were accepted. After a refusal the options themselves
        // are not looked at.
        EXPECT_EQ(!status.has_value(), c.parses) << name;
        if (!c.parses) continue;
        EXPECT_EQ(o.autoplay, c.autoplay) << name;
        EXPECT_EQ(o.autoplayMissions, c.missions) << name;
    }
}

struct StoredLevelCase {
    int selected;  // -1: never stored
    int unlocked;  // -1: never stored
    int wantSelected;
    int wantUnlocked;
};

// The cases expect a stored level from 1 to 8 to be kept and others to become 1, while the
// unlocked count rises to the level played but does not fall. So 4 with 1 open gives 4 and 4, 3
// with 5 open stays as it is, and 9 with 9 open gives 1 and 9.
TEST(AutoplayStart, PlaysAStoredLevelItCanAndOpensIt) {
    const StoredLevelCase cases[] = {
        {-1, -1, 1, 1},  // a new installation: the sky dive comes first
        {1, 1, 1, 1},
        {4, 1, 4, 4},    // the menu only offers open levels
        {3, 5, 3, 5},    // replaying an older level opens nothing
        {5, 6, 5, 6},
        {7, 7, 7, 7},
        {8, 8, 8, 8},    // the last level, flown in the helicopter
        {9, 9, 1, 9},    // no such level
        {0, 2, 1, 2},
    };
    for (const StoredLevelCase& c : cases) {
        pd::PrefsStore store;
        // Preferences go through one process-wide store, so each case installs its own empty one
        // and takes it out again before it dies at the end of the loop body.
        pd::PlayerPrefs::setStore(&store);
        if (c.selected >= 0) pd::PlayerPrefs::SetInt("SelectedLevelPrefs", c.selected);
        if (c.unlocked >= 0) pd::PlayerPrefs::SetInt("UnlockedLevelsPrefs", c.unlocked);
        pd::app::Autoplay::prepareStoredLevel();
        // The fallback of -1 matches no wanted value, so a key left unwritten fails the case.
        EXPECT_EQ(pd::PlayerPrefs::GetInt("SelectedLevelPrefs", -1), c.wantSelected) << c.selected;
        EXPECT_EQ(pd::PlayerPrefs::GetInt("UnlockedLevelsPrefs", -1), c.wantUnlocked) << c.selected;
        pd::PlayerPrefs::setStore(nullptr);
    }
}

// A screen-space canvas over the whole screen with a button in its middle.
pd::GameObject* screen(const std::string& name, int order, pd::GameObject** button) {
    pd::GameObject* root = pd::GameObject::create(name);
    root->addComponent<pd::Canvas>()->sortingOrder = order;
    auto* rect = root->addComponent<pd::RectTransform>();
    // Anchors at opposite corners with a zero sizeDelta stretch the rectangle over its whole
    // parent.
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    *button = pd::GameObject::create(name + "Button", &root->transform());
    (*button)->addComponent<pd::RectTransform>()->sizeDelta = {200, 80};
    (*button)->addComponent<pd::Image>();
    (*button)->addComponent<pd::Button>();
    return root;
}

TEST(AutoplayBriefing, ConfirmsTheObjectivesWithThePointerAfterClearingWhatLiesOverThem) {
    pd::Log::setEcho(false);
    pd::World world;
    pd::InputState input;
    pd::UiSystem ui;
    pd::app::Autoplay bot{{}};
    world.addHook(pd::FrameHook::Input, [&] { bot.frame(input); });
    input.attach(world);

    pd::GameObject* ok = nullptr;
    pd::GameObject* briefing = screen("Objectives", 0, &ok);
    briefing->setActive(false);
    pd::GameObject* close = nullptr;
    // An advertisement over everything: a dimmed screen with its Close button off to the side.
    pd::GameObject* ad = screen("Advert", 100, &close);
    // The dimming image has no button of its own, so a click on it closes nothing; it only keeps
    // the pointer from what lies below.
    auto* dim = pd::GameObject::create("Dim", &ad->transform());
    auto* dimRect = dim->addComponent<pd::RectTransform>();
    dimRect->anchorMin = {0, 0};
    dimRect->anchorMax = {1, 1};
    dimRect->sizeDelta = {0, 0};
    dim->addComponent<pd::Image>();
    // Detaching and attaching again makes the Close button the last child, drawn over the dimming
    // image that was created after it. Otherwise the image would cover the button and take the
    // pointer.
    close->transform().setParent(nullptr);
    close->transform().setParent(&ad->transform());
    close->getComponent<pd::RectTransform>()->anchoredPosition = {500, 300};
    int closed = 0;
    // Counting the presses lets the test tell a single press from repeated ones.
    close->getComponent<pd::Button>()->onClick.addListener([&] {
        ++closed;
        ad->setActive(false);
    });

    pd::GameObject* mission = pd::GameObject::create("Mission");
    // Filled before it wakes: a stored level without an entry sends the mission back to the menu.
    mission->setActive(false);
    auto* controller = mission->addComponent<Gameplay_Script_Handler>();
    controller->totalLevels.resize(3);
    controller->objective_dailoug = briefing;
    controller->objectiveTexts = {"Land.", "Clear the depot."};
    // The OK button is wired by component and operation name, so confirming goes through the
    // controller's own Ok_dailoug_pressed rather than a callback of the test.
    pd::PersistentCall confirm;
    confirm.target = mission;
    confirm.component = "Gameplay_Script_Handler";
    confirm.operation = "Ok_dailoug_pressed";
    ok->getComponent<pd::Button>()->onClick.persistentCalls().push_back(confirm);
    mission->setActive(true);

    // The loading screen's two seconds, then the objectives open under the advertisement.
    for (int i = 0; i < 150 && !briefing->activeInHierarchy(); ++i) world.frame(kFrame);
    ASSERT_TRUE(briefing->activeInHierarchy());
    // 120 frames give the bot two seconds for both presses, first on the advertisement and then on
    // the confirmation it covered.
    for (int i = 0; i < 120 && briefing->activeInHierarchy(); ++i) world.frame(kFrame);
    EXPECT_EQ(closed, 1) << "the advertisement was closed with its own button";
    EXPECT_FALSE(briefing->activeInHierarchy()) << "then the objectives were confirmed";
    EXPECT_FALSE(input.pointerHeld()) << "and the pointer let go";
    pd::Log::setEcho(true);
}

// A mission scene reduced to what the bot watches: the controller and its two end dialogues.
class AutoplayChecks : public ::testing::Test {
protected:
    AutoplayChecks() {
        pd::Log::setEcho(false);
        // The store has to be in place before the bot is made and before anything reads or writes
        // a preference.
        pd::PlayerPrefs::setStore(&store);
        pd::PlayerPrefs::SetInt("UnlockedLevelsPrefs", 3);
        bot = std::make_unique<pd::app::Autoplay>(pd::app::AutoplaySettings{});
        world.addHook(pd::FrameHook::Input, [this] { bot->frame(input); });
        input.attach(world);
        complete = pd::GameObject::create("Complete");
        complete->setActive(false);
        fail = pd::GameObject::create("Fail");
        fail->setActive(false);
        auto* c = pd::GameObject::create("Mission")->addComponent<Gameplay_Script_Handler>();
        c->level_complete = complete;
        c->level_fail = fail;
        // One frame with both dialogues hidden and 3 levels open gives the bot a starting state to
        // compare later frames with.
        world.frame(kFrame);
    }
    ~AutoplayChecks() override {
        // The store is a member and dies soon after this body, so it must not stay installed.
        pd::PlayerPrefs::setStore(nullptr);
        pd::Log::setEcho(true);
    }
    int checkErrors() const {
        int n = 0;
        // Searching backwards from position 0 can match only at the start of the text, so lines
        // that merely mention the phrase are not counted.
        for (const pd::LogLine& l : log.lines())
            n += l.level == pd::LogLevel::Error && l.text.rfind("autoplay: check failed: ", 0) == 0 ? 1 : 0;
        return n;
    }

    // Declared ahead of the world and the bot, so it outlives both.
    pd::PrefsStore store;
    pd::World world;
    pd::InputState input;
    pd::LogCapture log;
    std::unique_ptr<pd::app::Autoplay> bot;
    pd::GameObject* complete = nullptr;
    pd::GameObject* fail = nullptr;
};

TEST_F(AutoplayChecks, OneEndDialogueIsAnOutcome) {
    complete->setActive(true);
    world.frame(kFrame);
    // The dialogue is still up in this second frame, so a tally of 1 shows that it is counted once
    // and not once a frame.
    world.frame(kFrame);
    EXPECT_EQ(bot->tally().completed, 1);
    EXPECT_EQ(checkErrors(), 0);
    EXPECT_FALSE(bot->checkFailed());
}

TEST_F(AutoplayChecks, BothEndDialoguesInOneMissionBreakACheck) {
    complete->setActive(true);
    world.frame(kFrame);
    fail->setActive(true);
    world.frame(kFrame);
    // Both dialogues stay up for another frame, which would add a second error line if the check
    // repeated itself.
    world.frame(kFrame);
    EXPECT_TRUE(bot->checkFailed());
    EXPECT_EQ(checkErrors(), 1) << "one line, not one a frame";
    EXPECT_TRUE(log.contains("autoplay: check failed: level 1 showed both the completion and the failure dialogue"));
}

TEST_F(AutoplayChecks, OpenLevelsNeverCloseAgain) {
    pd::PlayerPrefs::SetInt("UnlockedLevelsPrefs", 4);
    world.frame(kFrame);
    EXPECT_FALSE(bot->checkFailed()) << "opening a level is progress";
    // The drop is reported from the 4 seen a frame ago, not from the 3 at the start, so the bot
    // has to follow rises as well.
    pd::PlayerPrefs::SetInt("UnlockedLevelsPrefs", 2);
    world.frame(kFrame);
    EXPECT_TRUE(bot->checkFailed());
    EXPECT_TRUE(log.contains("autoplay: check failed: UnlockedLevelsPrefs went down from 4 to 2"));
}

TEST(AutoplayButtons, TheButtonIsFoundByWhatItCalls) {
    pd::World world;
    pd::GameObject* dialogue = pd::GameObject::create("Dialogue");
    // Each button gets a call with nothing but an operation name, so the search has to succeed on
    // that name without a target or component.
    auto make = [&](const char* name, const char* op, bool active) {
        pd::GameObject* g = pd::GameObject::create(name, &dialogue->transform());
        auto* b = g->addComponent<pd::Button>();
        pd::PersistentCall call;
        call.operation = op;
        b->onClick.persistentCalls().push_back(call);
        g->setActive(active);
        return b;
    };
    make("Home", "home", true);
    // The hidden button comes before the visible one among the children, so a search that ignored
    // the active state could return it instead.
    make("HiddenRestart", "restart_game_play", false);
    pd::Button* restart = make("Restart", "restart_game_play", true);
    EXPECT_EQ(pd::app::buttonCalling(*dialogue, "restart_game_play"), restart);
    EXPECT_EQ(pd::app::buttonCalling(*dialogue, "next_button_pressed"), nullptr);
    // A button that cannot be pressed has to count as absent, even though it is visible and its
    // call still matches.
    restart->interactable = false;
    EXPECT_EQ(pd::app::buttonCalling(*dialogue, "restart_game_play"), nullptr);
}

}  // namespace
