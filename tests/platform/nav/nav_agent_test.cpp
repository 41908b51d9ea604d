/*
 * Drives navigation agents over a small floor and checks how they plan, walk, avoid each other and
 * stop. Destinations are planned while world frames run, so most tests set one, run frames until
 * the path is no longer pending, and then watch the agent until it arrives. The navigation mesh is
 * reached through NavMesh::current(), and it is built from the shapes added before build(). Agents
 * join it when they are added, or later if the mesh comes after them. Other tests cover what cuts
 * an agent off from the mesh or its path: warping, disabling, rebuilding and clearing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "nav_test_support.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_surface.h"

namespace pd::test {
namespace {

// An open 24 x 24 m floor around the origin.
class AgentTest : public ::testing::Test {
protected:
    void SetUp() override { addShape("Floor", floorSlab(-12, 12, -12, 12)); }
    // Kept out of SetUp so that a test can add walls or strips first, or start with no mesh at
    // all. The ASSERT ends only this function when it fails, not the test that called it.
    void build() { ASSERT_TRUE(NavMesh::current().build()); }
    World world;
};

class AroundWall : public AgentTest, public ::testing::WithParamInterface<float> {};

// Runs once with a stopping distance of 0 and once with 1.5 m.
TEST_P(AroundWall, ReachesTheFarSideAndStopsAtTheStoppingDistance) {
    // A wall across the middle: |x| < 6, |z| < 0.5.
    addShape("Wall", box({0, 1, 0}, {12, 2, 1}), nullptr, false);
    build();
    NavMeshAgent* agent = addAgent("Agent", {0, 0, -6});
    agent->setStoppingDistance(GetParam());
    const Vector3 goal{0, 0, 6};
    ASSERT_TRUE(agent->setDestination(goal));
    EXPECT_TRUE(agent->pathPending());
    // Until a path is planned its length is unknown, so the distance reads as infinite and cannot
    // be mistaken for an arrival.
    EXPECT_TRUE(std::isinf(agent->remainingDistance()));

    ASSERT_TRUE(runUntil(world, 2, [&] { return !agent->pathPending(); }));
    ASSERT_TRUE(agent->hasPath());
    // The straight line is 12 m; round the wall's end it is over 16 m.
    EXPECT_GT(agent->remainingDistance(), 16.0f);

    float widest = 0, closestToWall = Mathf::Infinity;
    bool done = runUntil(
        world, 20, [&] { return arrived(*agent); },
        [&] {
            Vector3 p = agent->transform().position();
            widest = std::max(widest, std::fabs(p.x));
            // Flat distance from the agent to the wall's rectangle, with each axis clamped to zero
            // inside the wall's extent. At x 7, z 0 it is 1 m off the end; at x 3, z -2 it is 1.5
            // m off the long side.
            float dx = std::max(std::fabs(p.x) - 6.0f, 0.0f), dz = std::max(std::fabs(p.z) - 0.5f, 0.0f);
            closestToWall = std::min(closestToWall, std::hypot(dx, dz));
        });
    ASSERT_TRUE(done) << "still " << agent->remainingDistance() << " m to go";
    EXPECT_GT(widest, 6.0f) << "went round the wall";
    EXPECT_GT(closestToWall, 0.4f) << "kept its radius off the wall";
    const float left = flatDistance(agent->transform().position(), goal);
    // With a stopping distance of 1.5 the agent must come to rest between 1.3 and 1.6 m from the
    // goal: neither short of it nor coasting on.
    EXPECT_LE(left, GetParam() + 0.1f);
    EXPECT_GE(left, GetParam() - 0.2f);
    EXPECT_NEAR(agent->transform().position().y, 0.0f, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Nav, AroundWall, ::testing::Values(0.0f, 1.5f));

// Being stopped holds back movement but not planning: the path appears and its full 10 m remain,
// while position and velocity do not change.
TEST_F(AgentTest, StoppedAgentPlansButHoldsStill) {
    build();
    NavMeshAgent* agent = addAgent("Agent", {-5, 0, 0});
    agent->setStopped(true);
    ASSERT_TRUE(agent->setDestination({5, 0, 0}));
    EXPECT_TRUE(agent->isStopped()) << "a destination does not release it";
    const Vector3 start = agent->transform().position();
    runFor(world, 2);
    EXPECT_TRUE(agent->hasPath());
    EXPECT_NEAR(agent->remainingDistance(), 10.0f, 0.1f);
    EXPECT_LT(Vector3::Distance(agent->transform().position(), start), 1e-4f);
    EXPECT_EQ(agent->velocity(), Vector3{});

    agent->setStopped(false);
    runFor(world, 1);
    EXPECT_GT(agent->transform().position().x, -4.0f);
}

TEST_F(AgentTest, StoppingMidWayHoldsAtOnce) {
    build();
    NavMeshAgent* agent = addAgent("Agent", {-8, 0, 0});
    ASSERT_TRUE(agent->setDestination({8, 0, 0}));
    runFor(world, 1.5);
    // Makes sure the agent is really under way, so that the stop below has some speed to cancel.
    ASSERT_GT(agent->velocity().magnitude(), 2.0f);
    agent->setStopped(true);
    // The stop is given one frame to take effect, and the position it must hold is read after
    // that.
    world.frame(kFrame);
    const Vector3 held = agent->transform().position();
    runFor(world, 1);
    EXPECT_LT(Vector3::Distance(agent->transform().position(), held), 1e-4f);
    EXPECT_TRUE(agent->hasPath());
    // Held still, it leaves its transform alone (so nothing mirroring it has
    // work to do); released, it writes its moves again.
    const std::uint64_t stamp = agent->transform().poseStamp();
    runFor(world, 0.5);
    EXPECT_EQ(agent->transform().poseStamp(), stamp);
    agent->setStopped(false);
    runFor(world, 0.5);
    EXPECT_NE(agent->transform().poseStamp(), stamp);
    EXPECT_GT(Vector3::Distance(agent->transform().position(), held), 0.1f);
}

// AI code hands its agent the same destination every frame; that must not
// throw the planned path away, while anything that dropped the path plans again.
TEST_F(AgentTest, TheSameDestinationAgainKeepsThePlannedPathUnlessItWasDropped) {
    build();
    struct Case {
        const char* what;
        // Runs once the first path is planned and before the same goal is set again.
        std::function<void(NavMeshAgent&)> between;
        bool plansAgain;
    };
    const Vector3 goal{8, 0, 6};
    const Case cases[] = {
        {"nothing in between", [](NavMeshAgent&) {}, false},
        {"path dropped", [](NavMeshAgent& a) { a.resetPath(); }, true},
        {"another destination first",
         [this](NavMeshAgent& a) {
             ASSERT_TRUE(a.setDestination({-8, 0, 6}));
             // This frame lets the other destination take hold before the agent is sent back to
             // the first goal.
             world.frame(kFrame);
         },
         true},
        {"switched off and on",
         [](NavMeshAgent& a) {
             a.setEnabled(false);
             a.setEnabled(true);
         },
         true},
    };
    for (const Case& c : cases) {
        NavMeshAgent* agent = addAgent(std::string("Agent ") + c.what, {-8, 0, -6});
        ASSERT_TRUE(agent->setDestination(goal)) << c.what;
        ASSERT_TRUE(runUntil(world, 2, [&] { return !agent->pathPending(); })) << c.what;
        c.between(*agent);
        ASSERT_TRUE(agent->setDestination(goal)) << c.what;
        // Read straight after the call, with no frame between: pending means the old path was
        // thrown away, not pending means it was kept.
        EXPECT_EQ(agent->pathPending(), c.plansAgain) << c.what;
        // Told again every frame, it still walks the whole way.
        EXPECT_TRUE(runUntil(world, 15, [&] { return arrived(*agent); }, [&] { agent->setDestination(goal); }))
            << c.what;
        EXPECT_LT(flatDistance(agent->transform().position(), goal), 0.2f) << c.what;
        // The agent now stands on the goal that all the cases share, and would be in the way of
        // the next one.
        agent->gameObject().setActive(false);
    }
}

// A stopped agent holds still while others pass: walkers steer round it, and
// one that starts overlapping it moves off alone instead of shoving it. Released,
// it walks the path it kept meanwhile.
TEST_F(AgentTest, AStoppedAgentIsNotShovedAndWalksItsKeptPathWhenReleased) {
    build();
    NavMeshAgent* still = addAgent("Still", {0, 0, 0});
    still->setStopped(true);
    ASSERT_TRUE(still->setDestination({0, 0, 8}));
    ASSERT_TRUE(runUntil(world, 2, [&] { return !still->pathPending(); }));
    const Vector3 held = still->transform().position();

    NavMeshAgent* passer = addAgent("Passer", {-8, 0, 0});
    ASSERT_TRUE(passer->setDestination({8, 0, 0}));
    float closest = Mathf::Infinity;
    EXPECT_TRUE(runUntil(
        world, 10, [&] { return arrived(*passer); },
        [&] { closest = std::min(closest, flatDistance(passer->transform().position(), held)); }));
    EXPECT_GT(closest, 0.7f) << "steered round it";
    // Compared exactly, not within a tolerance: even a slight push from the passer would count as
    // a shove.
    EXPECT_EQ(still->transform().position(), held);

    // Placed 0.4 m from the stopped agent, nearer than the 0.7 m at which the passer went by.
    NavMeshAgent* squeezed = addAgent("Squeezed", {held.x + 0.4f, 0, held.z});
    ASSERT_TRUE(squeezed->setDestination({8, 0, -4}));
    EXPECT_TRUE(runUntil(world, 10, [&] { return arrived(*squeezed); }));
    EXPECT_EQ(still->transform().position(), held) << "not shoved";
    EXPECT_EQ(still->velocity(), Vector3{});
    EXPECT_TRUE(still->hasPath());
    EXPECT_FALSE(still->pathPending());
    // All 8 m are left, as it has not taken a step, and the path planned before the others came is
    // still the one it follows.
    EXPECT_NEAR(still->remainingDistance(), 8.0f, 0.1f);

    still->setStopped(false);
    EXPECT_TRUE(runUntil(world, 10, [&] { return arrived(*still); }));
    EXPECT_LT(flatDistance(still->transform().position(), {0, 0, 8}), 0.2f);
}

// The two routes of a pair of agents. The stream operator lets gtest print a case by its name in
// messages.
struct CrossingCase {
    std::string name;
    Vector3 aFrom, aTo, bFrom, bTo;
    friend std::ostream& operator<<(std::ostream& o, const CrossingCase& c) { return o << c.name; }
};

class Crossing : public AgentTest, public ::testing::WithParamInterface<CrossingCase> {};

// Both agents walk at the same time, and the smallest gap between their centres is recorded over
// the frames. It has to stay above 80 percent of the two radii added together, which allows a
// light brush but no passing through.
TEST_P(Crossing, AgentsKeepApartAndBothArrive) {
    build();
    const CrossingCase& c = GetParam();
    NavMeshAgent* a = addAgent("A", c.aFrom);
    NavMeshAgent* b = addAgent("B", c.bFrom);
    ASSERT_TRUE(a->setDestination(c.aTo));
    ASSERT_TRUE(b->setDestination(c.bTo));
    float closest = Mathf::Infinity;
    bool done = runUntil(
        world, 20, [&] { return arrived(*a) && arrived(*b); },
        [&] { closest = std::min(closest, flatDistance(a->transform().position(), b->transform().position())); });
    EXPECT_TRUE(done);
    EXPECT_GT(closest, (a->radius() + b->radius()) * 0.8f);
    EXPECT_LT(flatDistance(a->transform().position(), c.aTo), 0.3f);
    EXPECT_LT(flatDistance(b->transform().position(), c.bTo), 0.3f);
}

// HeadOn and Across make the two meet at the origin. In Overtaking, B walks only from -5 to -3 and
// then rests on A's straight line to 8, so A has to go round it.
INSTANTIATE_TEST_SUITE_P(
    Nav, Crossing,
    ::testing::Values(CrossingCase{"HeadOn", {-6, 0, 0}, {6, 0, 0}, {6, 0, 0}, {-6, 0, 0}},
                      CrossingCase{"Across", {-6, 0, 0}, {6, 0, 0}, {0, 0, -6}, {0, 0, 6}},
                      CrossingCase{"Overtaking", {-8, 0, 0}, {8, 0, 0}, {-5, 0, 0}, {-3, 0, 0}}),
    [](const auto& info) { return info.param.name; });

struct WarpCase {
    std::string name;
    bool byTransform;  // the object moved by other code instead of warp()
    friend std::ostream& operator<<(std::ostream& o, const WarpCase& c) { return o << c.name; }
};

class Warping : public AgentTest, public ::testing::WithParamInterface<WarpCase> {};

// An agent can be moved by warp() or by other code writing its transform. Both must put it on the
// mesh and plan the old destination again from there, without a new setDestination call.
TEST_P(Warping, JumpsOntoTheMeshAndGoesOnToItsDestination) {
    build();
    NavMeshAgent* agent = addAgent("Agent", {-8, 0, -8});
    ASSERT_TRUE(agent->setDestination({8, 0, -8}));
    runFor(world, 1);
    // Put 1.2 m above the floor so that the agent has to be brought down to the mesh.
    const Vector3 to{0, 1.2f, 8};
    if (GetParam().byTransform) {
        agent->transform().setPosition(to);
        // A move made through the transform is noticed when the next frame runs, whereas warp()
        // has already moved the object when it returns.
        world.frame(kFrame);
    } else {
        ASSERT_TRUE(agent->warp(to));
        EXPECT_LT(Vector3::Distance(agent->transform().position(), {0, 0, 8}), 0.01f) << "on the floor below";
        world.frame(kFrame);
    }
    EXPECT_LT(flatDistance(agent->transform().position(), {0, 0, 8}), 0.2f);
    EXPECT_NEAR(agent->transform().position().y, 0.0f, 0.05f);
    ASSERT_TRUE(runUntil(world, 2, [&] { return !agent->pathPending(); }));
    // From (0, 8) to (8, -8) is 8 m across and 16 m along, about 17.9 m.
    EXPECT_NEAR(agent->remainingDistance(), std::hypot(8.0f, 16.0f), 0.5f) << "planned from where it landed";
    EXPECT_TRUE(runUntil(world, 15, [&] { return arrived(*agent); }));
}

INSTANTIATE_TEST_SUITE_P(Nav, Warping, ::testing::Values(WarpCase{"Warp", false}, WarpCase{"MovedObject", true}),
                         [](const auto& info) { return info.param.name; });

// A refused warp must change nothing: the agent is still on the mesh and where it was.
TEST_F(AgentTest, WarpFarFromTheMeshFailsAndLeavesTheAgent) {
    build();
    NavMeshAgent* agent = addAgent("Agent", {2, 0, 2});
    EXPECT_FALSE(agent->warp({100, 0, 100}));
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_LT(Vector3::Distance(agent->transform().position(), {2, 0, 2}), 0.01f);
}

TEST_F(AgentTest, AgentFromBeforeTheMeshJoinsAtTheNearestPointAndSetsOff) {
    NavMeshAgent* agent = addAgent("Agent", {3, 1.0f, 3});
    // Accepted although there is no mesh yet: the destination is kept as pending and used once the
    // agent has joined.
    EXPECT_TRUE(agent->setDestination({-6, 0, -6}));
    EXPECT_TRUE(agent->pathPending());
    EXPECT_FALSE(agent->isOnNavMesh());

    // The level comes with its surface, as a loaded scene would.
    GameObject* level = GameObject::create("Level");
    // build() is not called here; the surface has to bring in the mesh by itself during the next
    // frame. The floor is added as a child of the level, under the surface.
    level->addComponent<NavMeshSurface>();
    addShape("LevelFloor", floorSlab(-12, 12, -12, 12), &level->transform());
    world.frame(kFrame);
    ASSERT_TRUE(agent->isOnNavMesh());
    EXPECT_NEAR(agent->transform().position().y, 0.0f, 0.05f);
    EXPECT_TRUE(runUntil(world, 10, [&] { return arrived(*agent); }));
    EXPECT_LT(flatDistance(agent->transform().position(), {-6, 0, -6}), 0.3f);
}

TEST_F(AgentTest, AgentTooFarFromTheMeshWaitsWithAnErrorLine) {
    build();
    LogCapture log;
    NavMeshAgent* agent = addAgent("Stray", {60, 0, 60});
    EXPECT_FALSE(agent->isOnNavMesh());
    // Refused, unlike the destination of an agent that is still waiting for its first mesh: here a
    // mesh exists and the agent is out of its reach. A warp onto the mesh brings it back.
    EXPECT_FALSE(agent->setDestination({0, 0, 0}));
    EXPECT_TRUE(log.contains("NavMeshAgent on 'Stray' is not close enough to the navigation mesh to join it"));
    EXPECT_TRUE(agent->warp({5, 0, 5}));
    EXPECT_TRUE(agent->isOnNavMesh());
}

TEST_F(AgentTest, AreaMaskSendsTheAgentRoundForbiddenGround) {
    // A strip of area 3 across the floor, open only at its east end (x > 8).
    addShape("Strip", box({-2, 0.05f, 0}, {20, 0.1f, 2}), nullptr, true, 3);
    build();
    NavMeshAgent* agent = addAgent("Agent", {0, 0, -6});
    // All areas except 3, by clearing that one bit.
    agent->setAreaMask(NavMesh::AllAreas & ~(1 << 3));
    ASSERT_TRUE(agent->setDestination({0, 0, 6}));
    // The straight way from z -6 to 6 would keep x at 0, so passing x 8 shows that it took the
    // open end.
    float eastmost = -Mathf::Infinity;
    EXPECT_TRUE(runUntil(
        world, 20, [&] { return arrived(*agent); },
        [&] { eastmost = std::max(eastmost, agent->transform().position().x); }));
    EXPECT_GT(eastmost, 8.0f);
}

TEST_F(AgentTest, TurnsTowardsItsHeadingAtTheAngularSpeed) {
    build();
    NavMeshAgent* agent = addAgent("Agent", {-8, 0, 0});  // facing +z
    ASSERT_TRUE(agent->setDestination({8, 0, 0}));        // walking +x
    runFor(world, 0.25);  // 15 frames
    float turned = Vector3::Angle(Vector3::forward(), agent->transform().forward());
    EXPECT_GT(turned, 5.0f);
    // 120 degrees a second for a quarter of a second is 30 degrees, plus one for rounding. The
    // whole turn is 90 degrees, so the 1.5 s that follow are enough to finish it.
    EXPECT_LE(turned, 120.0f * 0.25f + 1.0f);
    runFor(world, 1.5);
    EXPECT_LT(Vector3::Angle(Vector3::right(), agent->transform().forward()), 2.0f);

    // From here on the agent walks back the other way, but its rotation must stay exactly as it
    // was.
    agent->setUpdateRotation(false);
    const Quaternion kept = agent->transform().rotation();
    ASSERT_TRUE(agent->setDestination({-8, 0, 0}));
    runFor(world, 1);
    EXPECT_EQ(agent->transform().rotation(), kept);
}

// With position updates off, the agent goes on walking in the crowd, visible through
// nextPosition(), while its object stays behind. Turning them on again must not be taken for an
// object moved by other code, which would pull the agent back to its start.
TEST_F(AgentTest, WithoutUpdatePositionTheObjectStaysPut) {
    build();
    NavMeshAgent* agent = addAgent("Agent", {-8, 0, 0});
    agent->setUpdatePosition(false);
    const Vector3 start = agent->transform().position();
    ASSERT_TRUE(agent->setDestination({8, 0, 0}));
    runFor(world, 1);
    EXPECT_EQ(agent->transform().position(), start);
    EXPECT_GT(agent->nextPosition().x, -6.0f);
    agent->setUpdatePosition(true);
    world.frame(kFrame);
    EXPECT_LT(Vector3::Distance(agent->transform().position(), agent->nextPosition()), 1e-4f)
        << "the object catches up with the agent, not the other way round";
}

TEST_F(AgentTest, CrowdGrowsWithoutMovingThoseAlreadyWalking) {
    build();
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 100; ++i) {
        // Fills a grid of ten by ten, 2 m apart: agent 37 stands at x -10 + 7 * 2 = 4, z -10 + 3 *
        // 2 = -4.
        agents.push_back(addAgent("A" + std::to_string(i), {-10.0f + static_cast<float>(i % 10) * 2.0f, 0,
                                                            -10.0f + static_cast<float>(i / 10) * 2.0f}));
        // Frames run with 51 agents in place, so the remaining 49 join a crowd that is already
        // live.
        if (i == 50) runFor(world, 0.5);
    }
    int onMesh = 0;
    for (NavMeshAgent* a : agents) onMesh += a->isOnNavMesh() ? 1 : 0;
    EXPECT_EQ(onMesh, 100);
    // Each one heads for the point opposite its own through the origin, so they are all walking
    // when the others arrive.
    for (NavMeshAgent* a : agents) a->setDestination(-a->transform().position());
    std::vector<Vector3> before;
    runFor(world, 0.5);
    for (NavMeshAgent* a : agents) before.push_back(a->transform().position());
    // No frame runs between reading the positions and comparing them, so any shift could come only
    // from adding these 40. The walkers must also keep their path or their pending request.
    for (int i = 0; i < 40; ++i) addAgent("B" + std::to_string(i), {11, 0, -10.0f + static_cast<float>(i) * 0.5f});
    for (std::size_t i = 0; i < agents.size(); ++i) {
        EXPECT_LT(Vector3::Distance(agents[i]->transform().position(), before[i]), 1e-4f);
        EXPECT_TRUE(agents[i]->pathPending() || agents[i]->hasPath());
    }
}

TEST_F(AgentTest, RebuildingTheMeshKeepsAgentsWhereTheyAre) {
    build();
    NavMeshAgent* agent = addAgent("Agent", {-8, 0, 0});
    ASSERT_TRUE(agent->setDestination({8, 0, 0}));
    runFor(world, 1);
    const Vector3 at = agent->transform().position();
    // Replaces the mesh under a walking agent. It must be back on the mesh at once, in the same
    // place, and still reach its destination without being told again.
    build();
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_LT(Vector3::Distance(agent->transform().position(), at), 0.05f);
    EXPECT_TRUE(runUntil(world, 10, [&] { return arrived(*agent); }));
    // With the mesh gone altogether, the agent loses its path as well as its place.
    NavMesh::current().clear();
    EXPECT_FALSE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());
}

TEST_F(AgentTest, DisabledAgentTakesNoDestination) {
    build();
    NavMeshAgent* agent = addAgent("Agent", {0, 0, 0});
    agent->setEnabled(false);
    EXPECT_FALSE(agent->isOnNavMesh());
    // Refused and not remembered: after it is enabled again the agent is back on the mesh but has
    // no path.
    EXPECT_FALSE(agent->setDestination({5, 0, 5}));
    agent->setEnabled(true);
    EXPECT_TRUE(agent->isOnNavMesh());
    EXPECT_FALSE(agent->hasPath());
}

// Writes the fields through the type registry, as data that names them would, and then checks the
// walking agent. The speed must settle at 1 m/s and isStopped must bring it to rest, so a write
// has to reach the crowd and not just be stored.
TEST_F(AgentTest, FieldsWrittenByNameReachTheCrowd) {
    build();
    NavMeshAgent* agent = addAgent("Agent", {-8, 0, 0});
    const TypeInfo* info = TypeRegistry::byName("NavMeshAgent");
    ASSERT_NE(info, nullptr);
    ReadContext ctx;
    ASSERT_TRUE(info->field("speed")->read(info->ownerOf(*agent), Json(1.0), ctx));
    ASSERT_TRUE(agent->setDestination({8, 0, 0}));
    runFor(world, 2);
    EXPECT_NEAR(agent->velocity().magnitude(), 1.0f, 0.05f);
    ASSERT_TRUE(info->field("isStopped")->read(info->ownerOf(*agent), Json(true), ctx));
    world.frame(kFrame);
    EXPECT_EQ(agent->velocity(), Vector3{});
}

}  // namespace
}  // namespace pd::test
