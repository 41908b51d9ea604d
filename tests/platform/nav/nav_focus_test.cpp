// Agents steered by their distance from the focus (the player): near it
// exactly as with no focus at all; far from it more coarsely, yet they still
// arrive where and about when they would have, and keep apart.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "nav_test_support.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"

namespace pd::test {
namespace {

// Where the focus sits for each kind of steering, seen from agents walking
// round the origin (none: never set).
enum class Focus { None, Near, Middle, Far, Cleared };

std::optional<Vector3> focusAt(Focus f) {
    switch (f) {
        case Focus::Near:
            return Vector3{0, 0, 0};
        case Focus::Middle:  // the arena's middle, where the walking happens, is half way between them
            return Vector3{0, 0, -(NavMesh::kFineRange + NavMesh::kCoarseRange) * 0.5f};
        case Focus::Far:
        case Focus::Cleared:
            return Vector3{0, 0, NavMesh::kCoarseRange + 40.0f};
        case Focus::None:
            break;
    }
    return std::nullopt;
}

void applyFocus(Focus f) {
    if (auto at = focusAt(f)) NavMesh::current().setFocus(*at);
    if (f == Focus::Cleared) NavMesh::current().clearFocus();
}

// An open floor with a wall across the middle (|x| < 6, |z| < 0.5).
void buildArena() {
    addShape("Floor", floorSlab(-12, 12, -12, 12));
    addShape("Wall", box({0, 1, 0}, {12, 2, 1}), nullptr, false);
    ASSERT_TRUE(NavMesh::current().build());
}

// One agent round the wall, in a world of its own: its position every frame
// until it arrives (or 20 s pass).
std::vector<Vector3> walkRoundTheWall(Focus f) {
    World world;
    buildArena();
    applyFocus(f);
    NavMeshAgent* agent = addAgent("Agent", {-2, 0, -6});
    EXPECT_TRUE(agent->setDestination({2, 0, 6}));
    std::vector<Vector3> path;
    runUntil(world, 20, [&] { return arrived(*agent); }, [&] { path.push_back(agent->transform().position()); });
    return path;
}

float lengthOf(const std::vector<Vector3>& path) {
    float total = 0;
    for (std::size_t i = 1; i < path.size(); ++i) total += flatDistance(path[i - 1], path[i]);
    return total;
}

TEST(NavFocus, NearTheFocusOrWithItClearedAgentsWalkExactlyAsWithNone) {
    const std::vector<Vector3> none = walkRoundTheWall(Focus::None);
    ASSERT_GT(none.size(), 60u);
    for (Focus f : {Focus::Near, Focus::Cleared}) {
        const std::vector<Vector3> walked = walkRoundTheWall(f);
        ASSERT_EQ(walked.size(), none.size());
        for (std::size_t i = 0; i < none.size(); ++i) ASSERT_EQ(walked[i], none[i]) << "frame " << i;
    }
}

struct FarCase {
    std::string name;
    Focus focus;
    friend std::ostream& operator<<(std::ostream& o, const FarCase& c) { return o << c.name; }
};

class AwayFromTheFocus : public ::testing::TestWithParam<FarCase> {};

TEST_P(AwayFromTheFocus, AgentsArriveWhereAndAboutWhenTheyWouldHave) {
    const std::vector<Vector3> none = walkRoundTheWall(Focus::None);
    const std::vector<Vector3> walked = walkRoundTheWall(GetParam().focus);
    ASSERT_GT(none.size(), 60u);
    ASSERT_FALSE(walked.empty());
    EXPECT_LT(flatDistance(walked.back(), none.back()), 0.1f) << "came to rest where it would have";
    EXPECT_NEAR(static_cast<double>(walked.size()), static_cast<double>(none.size()), none.size() * 0.05)
        << "frames to arrive";
    EXPECT_NEAR(lengthOf(walked), lengthOf(none), lengthOf(none) * 0.05f) << "went the same way round";
    float closestToWall = Mathf::Infinity;
    for (Vector3 p : walked) {
        const float dx = std::max(std::fabs(p.x) - 6.0f, 0.0f), dz = std::max(std::fabs(p.z) - 0.5f, 0.0f);
        closestToWall = std::min(closestToWall, std::hypot(dx, dz));
    }
    EXPECT_GT(closestToWall, 0.4f) << "kept its radius off the wall";
}

TEST_P(AwayFromTheFocus, CrossingAgentsKeepApartAndBothArrive) {
    World world;
    buildArena();
    applyFocus(GetParam().focus);
    // Head on, on the near side of the wall.
    NavMeshAgent* a = addAgent("A", {-8, 0, -5});
    NavMeshAgent* b = addAgent("B", {8, 0, -5});
    ASSERT_TRUE(a->setDestination({8, 0, -5}));
    ASSERT_TRUE(b->setDestination({-8, 0, -5}));
    float closest = Mathf::Infinity;
    const bool done = runUntil(
        world, 20, [&] { return arrived(*a) && arrived(*b); },
        [&] { closest = std::min(closest, flatDistance(a->transform().position(), b->transform().position())); });
    EXPECT_TRUE(done);
    EXPECT_GT(closest, (a->radius() + b->radius()) * 0.8f);
    EXPECT_LT(flatDistance(a->transform().position(), {8, 0, -5}), 0.3f);
    EXPECT_LT(flatDistance(b->transform().position(), {-8, 0, -5}), 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Nav, AwayFromTheFocus,
                         ::testing::Values(FarCase{"None", Focus::None}, FarCase{"Middle", Focus::Middle},
                                           FarCase{"Far", Focus::Far}),
                         [](const auto& info) { return info.param.name; });

// More agents round the focus than are steered fully: the ones left over are
// steered more coarsely, and all of them still get where they were going.
TEST(NavFocus, AThickCrowdAroundTheFocusAllArrive) {
    World world;
    addShape("Floor", floorSlab(-12, 12, -12, 12));
    ASSERT_TRUE(NavMesh::current().build());
    NavMesh::current().setFocus({0, 0, 0});
    std::vector<NavMeshAgent*> agents;
    std::vector<Vector3> goals;
    for (int row = 0; row < 6; ++row) {
        for (int col = 0; col < 10; ++col) {
            const float x = -9.0f + 2.0f * static_cast<float>(col);
            const float z = 2.0f + 2.0f * static_cast<float>(row);
            agents.push_back(addAgent("A" + std::to_string(agents.size()), {x, 0, z}));
            goals.push_back({x, 0, z - 13.0f});  // the block moves across the middle
            ASSERT_TRUE(agents.back()->setDestination(goals.back()));
        }
    }
    auto there = [&] {
        int count = 0;
        for (std::size_t i = 0; i < agents.size(); ++i)
            if (flatDistance(agents[i]->transform().position(), goals[i]) < 0.5f) ++count;
        return count;
    };
    EXPECT_TRUE(runUntil(world, 30, [&] { return there() == static_cast<int>(agents.size()); }))
        << there() << " of " << agents.size() << " got there";
}

// Far more walkers than any mission has: beyond the few hundred nearest the
// focus the rest take the crowd's step only now and then. The farthest ones
// (here a pair crossing head on behind the crowd) still steer round each
// other, and everyone gets where they were going.
TEST(NavFocus, BeyondAFewHundredWalkersTheFarthestStillKeepApartAndArrive) {
    World world;
    addShape("Floor", floorSlab(-30, 30, -30, 30));
    ASSERT_TRUE(NavMesh::current().build());
    NavMesh::current().setFocus({0, 0, -29});
    std::vector<NavMeshAgent*> agents;
    std::vector<Vector3> goals;
    auto walker = [&](Vector3 from, Vector3 to) {
        agents.push_back(addAgent("A" + std::to_string(agents.size()), from));
        goals.push_back(to);
        return agents.back()->setDestination(to);
    };
    for (int row = 0; row < 20; ++row) {
        for (int col = 0; col < 17; ++col) {
            const float x = -16.0f + 2.0f * static_cast<float>(col);
            const float z = -20.0f + 2.0f * static_cast<float>(row);
            ASSERT_TRUE(walker({x, 0, z}, {x, 0, z - 6.0f}));
        }
    }
    ASSERT_TRUE(walker({-8, 0, 26}, {8, 0, 26}));
    ASSERT_TRUE(walker({8, 0, 26}, {-8, 0, 26}));
    NavMeshAgent* a = agents[agents.size() - 2];
    NavMeshAgent* b = agents.back();
    auto there = [&] {
        int count = 0;
        for (std::size_t i = 0; i < agents.size(); ++i)
            if (flatDistance(agents[i]->transform().position(), goals[i]) < 0.5f) ++count;
        return count;
    };
    float closest = Mathf::Infinity;
    EXPECT_TRUE(runUntil(
        world, 20, [&] { return there() == static_cast<int>(agents.size()); },
        [&] { closest = std::min(closest, flatDistance(a->transform().position(), b->transform().position())); }))
        << there() << " of " << agents.size() << " got there";
    EXPECT_GT(closest, (a->radius() + b->radius()) * 0.8f) << "the far pair steered round each other";
}

}  // namespace
}  // namespace pd::test
