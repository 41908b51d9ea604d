// The bot between fights: where the mission wants it (a step ahead of an
// escorted companion, the checkpoint the arrow points at, the way out), and
// the pilot walking there over ground it may walk on.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/autoplay_objectives.h"
#include "mission/checkpoint.h"
#include "mission/gameplay_script_handler.h"
#include "mission/level_model.h"
#include "mission/maptrigger.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/hit_points.h"
#include "platform/look/look_at_target.h"
#include "platform/nav/nav_mesh.h"
#include "platform/paths/waypoint_follower.h"
#include "platform/physics/collider.h"
#include "platform/scene/scene_loader.h"
#include "player/input_control.h"

namespace {

using pd::GameObject;
using pd::Vector3;
using pd::app::Objective;
using pd::app::ObjectiveGuide;
// Builds a bare mission with one level and asks the guide where the bot should go as companions,
// chains and exits come and go, then lets the pilot walk to a given goal. Objectives holds the
// world, the mission and the guide; its tests place objects, run frames and read the goal and
// spare that look returns. ObjectivePilot adds a real player rig and feeds the pilot's steps into
// the input each frame. There the ground must be laid before spawn, which builds the navigation
// mesh, and driving is switched on last.
constexpr double kFrame = 1.0 / 60.0;

class Objectives : public ::testing::Test {
protected:
    Objectives() {
        pd::Log::setEcho(false);
        input.attach(world);
        GameObject* m = GameObject::create("Mission");
        // The mission stays inactive until totalLevels is filled, so it does not wake with an
        // empty list. The level sits at index 2 to match selectedLevel_Prefs below; the two null
        // entries only pad the list.
        m->setActive(false);
        mission = m->addComponent<Gameplay_Script_Handler>();
        level = GameObject::create("Level2");
        model = level->addComponent<LevelModel>();
        mission->totalLevels = {nullptr, nullptr, level};
        m->setActive(true);
        mission->selectedLevel_Prefs = 2;
        body = GameObject::create("Player")->addComponent<pd::FpsPlayer>();
    }
    ~Objectives() override { pd::Log::setEcho(true); }

    GameObject* object(const std::string& name, Vector3 at) {
        GameObject* g = GameObject::create(name, &level->transform());
        g->transform().setPosition(at);
        return g;
    }
    // A companion who walks to (0, 0, 30), then (10, 0, 30).
    pd::WaypointFollower* companion() {
        GameObject* c = object("Companion", {0, 0, 0});
        auto* path = c->addComponent<pd::WaypointFollower>();
        // At 1.5 m/s the first leg of 30 m takes 20 s, so tests that run one or two seconds find
        // him still heading along z.
        path->speed = 1.5f;
        path->waypoints = {object("W0", {0, 0, 30}), object("W1", {10, 0, 30})};
        c->addComponent<pd::HitPoints>();
        model->CompanionObj = c;
        return path;
    }
    GameObject* wayOut(Vector3 at) {
        GameObject* g = object("Exit", at);
        auto* box = g->addComponent<pd::BoxCollider>();
        box->setIsTrigger(true);
        g->addComponent<maptrigger>();
        return g;
    }
    void run(double seconds) {
        // Adding 0.5 rounds to the nearest frame, since 0.1 s over a sixtieth may come out just
        // under 6 and would be cut to 5.
        for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5); ++i) world.frame(kFrame);
    }

    pd::World world;
    pd::InputState input;
    Gameplay_Script_Handler* mission = nullptr;
    GameObject* level = nullptr;
    LevelModel* model = nullptr;
    pd::FpsPlayer* body = nullptr;
    ObjectiveGuide guide;
};

TEST_F(Objectives, AnEscortLeadsAFewStepsAheadOfTheCompanionAndSparesHim) {
    pd::WaypointFollower* path = companion();
    run(2.0);
    // After 2 s he is about 3 m along z, so the goal should lie leadDistance further on the same
    // line, with x still 0.
    const Vector3 at = path->transform().position();
    const Objective o = guide.look(*body);
    ASSERT_TRUE(o.goal && o.spare);
    EXPECT_NEAR(Vector3::Distance(*o.spare, at), 0.0f, 1e-4f);
    EXPECT_NEAR(o.goal->z - at.z, ObjectiveGuide::leadDistance, 0.01f) << "ahead along his way to the next waypoint";
    EXPECT_NEAR(o.goal->x, 0.0f, 1e-3f);
}

TEST_F(Objectives, WhileTheCompanionWaitsInCoverTheBotHuntsWhateverStoppedHim) {
    pd::WaypointFollower* path = companion();
    run(1.0);
    path->pause();
    const Objective o = guide.look(*body);
    EXPECT_FALSE(o.goal);
    EXPECT_TRUE(o.spare) << "he is still not to be hit";
}

TEST_F(Objectives, AfterTheEscortAndWithoutAChainTheBotMakesForTheWayOut) {
    pd::WaypointFollower* path = companion();
    GameObject* exit = wayOut({40, 0, 40});
    exit->setActive(false);
    // At 100 m/s the 40 m route is done well inside the second that follows.
    path->speed = 100.0f;
    run(1.0);
    ASSERT_TRUE(path->isFinished());
    EXPECT_FALSE(guide.look(*body).goal) << "a way out that is not open yet is no goal";
    exit->setActive(true);
    // More than one search interval has to pass before looking again, or the guide may still
    // answer from the search that found nothing.
    run(ObjectiveGuide::searchEvery + 0.1);
    const Objective o = guide.look(*body);
    ASSERT_TRUE(o.goal);
    EXPECT_EQ(*o.goal, (Vector3{40, 0, 40}));
}

TEST_F(Objectives, TheArrowOfAChainShowsTheCheckpointToGoTo) {
    GameObject* chain = object("Chain", {});
    // The chain is kept inactive until its arrow and checkpoints are in place, so the controller
    // wakes with the full list.
    chain->setActive(false);
    auto* controller = chain->addComponent<CheckpointController>();
    GameObject* arrow = object("Arrow", {});
    arrow->transform().setParent(&chain->transform());
    controller->Arrow = arrow->addComponent<pd::LookAtTarget>();
    for (float z : {20.0f, 40.0f}) {
        GameObject* cp = object("Checkpoint", {5, 0, z});
        cp->transform().setParent(&chain->transform());
        controller->CheckpointsList.emplace_back(cp->addComponent<Checkpoint>());
    }
    // The way out is open from the start, so a goal at the first checkpoint shows that the chain
    // comes before it.
    wayOut({0, 0, 80});
    chain->setActive(true);
    run(0.1);
    Objective o = guide.look(*body);
    ASSERT_TRUE(o.goal);
    EXPECT_EQ(*o.goal, (Vector3{5, 0, 20}));
    EXPECT_FALSE(o.spare);
    // The chain done, the arrow goes away: on to the way out.
    arrow->setActive(false);
    run(ObjectiveGuide::searchEvery + 0.1);
    o = guide.look(*body);
    ASSERT_TRUE(o.goal);
    EXPECT_EQ(*o.goal, (Vector3{0, 0, 80}));
}

// The pilot on the kit's rig, on a yard whose middle strip is a minefield
// (navigation area 3): it walks to its goal round the strip, never over it.
class ObjectivePilot : public Objectives {
protected:
    ObjectivePilot() {
        // Nothing is fed before spawn has set rig, nor while the rig settles. The objective is
        // handed over anew each frame, so a test may change it between frames.
        world.addHook(pd::FrameHook::Input, [this] {
            if (!rig || !driving) return;
            pilot.setObjective(objective);
            pd::app::feedInput(input, pilot.step(*rig));
        });
    }
    // With a centre at y -0.5 and a height of 1 the walking surface lies at y 0.
    pd::BoxCollider* slab(const std::string& name, Vector3 centre, Vector3 size, int area = 0) {
        GameObject* g = GameObject::create(name);
        g->transform().setPosition(centre);
        auto* b = g->addComponent<pd::BoxCollider>();
        b->setSize(size);
        b->setNavArea(area);
        return b;
    }
    void spawn(Vector3 at) {
        std::vector<std::string> errors;
        pd::TemplateRef t = library.getTemplate("kit/Player", errors);
        ASSERT_TRUE(t);
        GameObject* g = pd::instantiate(t, at, pd::Quaternion::Euler(0, 0, 0));
        g->addComponent<InputControl>();
        rig = g->getComponent<pd::FpsPlayer>();
        // The mesh covers the slabs that exist at this moment, so a test lays its ground first.
        ASSERT_TRUE(pd::NavMesh::current().build());
        run(1.2);
    }
    pd::SceneLibrary library{std::string(PD_SOURCE_DIR) + "/data"};
    pd::app::Pilot pilot;
    Objective objective;
    pd::FpsPlayer* rig = nullptr;
    bool driving = false;
};

TEST_F(ObjectivePilot, WithNoEnemyKnownItWalksToTheGoalAndStopsThere) {
    slab("Yard", {0, -0.5f, 0}, {60, 1, 60});
    spawn({0, 0.05f, -20});
    objective.goal = Vector3{0, 0, 10};
    driving = true;
    run(15.0);
    EXPECT_LT(Vector3::Distance(rig->transform().position(), *objective.goal), 2.0f);
    EXPECT_EQ(pilot.target(), nullptr);
}

TEST_F(ObjectivePilot, ItGoesRoundGroundMarkedDeadlyRatherThanOverIt) {
    // The strip fills x -10 to 10 and z -20 to 20 and lies across the straight line from start to
    // goal. The two gaps leave passages 10 m wide at its ends, over z -30 to -20 and z 20 to 30.
    slab("West", {-20, -0.5f, 0}, {20, 1, 60});
    slab("Minefield", {0, -0.5f, 0}, {20, 1, 40}, ObjectiveGuide::deadlyArea);
    slab("SouthGap", {0, -0.5f, -25}, {20, 1, 10});
    slab("NorthGap", {0, -0.5f, 25}, {20, 1, 10});
    slab("East", {20, -0.5f, 0}, {20, 1, 60});
    spawn({-15, 0.05f, 0});
    objective.goal = Vector3{15, 0, 0};
    driving = true;
    bool stepped = false;
    for (int i = 0; i < static_cast<int>(30.0 / kFrame); ++i) {
        world.frame(kFrame);
        const Vector3 p = rig->transform().position();
        // The forbidden box is half a metre smaller than the strip on each side, so brushing its
        // edge does not count. Once raised, the flag stays set.
        stepped = stepped || (p.x > -9.5f && p.x < 9.5f && p.z > -19.5f && p.z < 19.5f);
    }
    EXPECT_FALSE(stepped) << "it set foot on the minefield";
    EXPECT_LT(Vector3::Distance(rig->transform().position(), *objective.goal), 2.5f);
}

}  // namespace
