/*
 * Builds navigation meshes from small floors, boxes and ramps, then checks what the mesh queries
 * answer. A World has to exist first, since shapes and the current mesh belong to it; a test then
 * adds its shapes, builds, and probes the result by sampling a point, finding a path or casting a
 * ray. A build takes the shapes as they are at that moment, so tests that add a shape to the
 * ready-made two-area floor build again before they query. The parameterized tests vary one
 * source, slope or sample at a time.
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
#include "platform/core/world.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_surface.h"

namespace pd::test {
namespace {

// True when the mesh has a point within reach of p on an area the mask allows. The reach decides
// how strict a check is: 0.3 forgives small height errors, while 0.05 is used to locate an edge.
bool onMesh(Vector3 p, float within = 0.3f, int mask = NavMesh::AllAreas) {
    NavMeshHit hit;
    return NavMesh::samplePosition(p, hit, within, mask);
}

// Which sources go into the mesh: a second floor far away always builds, the
// one under test decides whether its own spot has a mesh.
struct SourceCase {
    std::string name;
    std::function<void(NavShape&)> change;
    bool expectMesh;
    friend std::ostream& operator<<(std::ostream& o, const SourceCase& c) { return o << c.name; }
};

class BuildSources : public ::testing::TestWithParam<SourceCase> {};

TEST_P(BuildSources, OnlyActiveEnabledWalkableSourcesMakeFloor) {
    World world;
    LogCapture log;
    addShape("Anchor", floorSlab(30, 40, 0, 10));
    NavShape* floor = addShape("Floor", floorSlab(0, 10, 0, 10));
    GetParam().change(*floor);
    // Without the anchor this would fail for the cases that expect no mesh, because a build with
    // no sources returns false.
    ASSERT_TRUE(NavMesh::current().build());
    EXPECT_TRUE(onMesh({35, 0, 5}));
    EXPECT_EQ(onMesh({5, 0, 5}), GetParam().expectMesh);
}

// "Moved" shifts the floor from z 0..10 to z 15..25, which leaves the probe at z = 5 ten metres
// from it.
INSTANTIATE_TEST_SUITE_P(
    Nav, BuildSources,
    ::testing::Values(SourceCase{"Plain", [](NavShape&) {}, true},
                      SourceCase{"Disabled", [](NavShape& s) { s.setEnabled(false); }, false},
                      SourceCase{"Inactive", [](NavShape& s) { s.gameObject().setActive(false); }, false},
                      SourceCase{"Declines", [](NavShape& s) { s.takesPart = false; }, false},
                      SourceCase{"NotWalkable", [](NavShape& s) { s.walkable = false; }, false},
                      SourceCase{"Moved", [](NavShape& s) { s.transform().setPosition({0, 0, 15}); }, false}),
    [](const auto& info) { return info.param.name; });

TEST(NavBuild, NonWalkableObstacleCutsTheFloorAroundIt) {
    World world;
    addShape("Floor", floorSlab(-10, 10, -10, 10));
    addShape("Crate", box({0, 1, 0}, {2, 2, 2}), nullptr, false);
    ASSERT_TRUE(NavMesh::current().build());
    // The top is at y = 2, so the floor below is well beyond the 0.5 reach and cannot answer
    // instead.
    EXPECT_FALSE(onMesh({0, 2, 0}, 0.5f)) << "the crate's top is not walkable";
    EXPECT_FALSE(onMesh({0, 0, 0}, 0.5f)) << "under the crate there is no room";
    // At least the agent radius (0.5) is kept clear around the crate's sides, and not much more.
    for (Vector3 side : {Vector3{1, 0, 0}, Vector3{-1, 0, 0}, Vector3{0, 0, 1}, Vector3{0, 0, -1}}) {
        // The crate's faces are 1 m from its centre. No mesh near 1.5 and mesh near 1.9 place the
        // edge between about 1.55 and 1.95, which is 0.55 to 0.95 clear of the face.
        EXPECT_FALSE(onMesh(side * 1.5f, 0.05f));
        EXPECT_TRUE(onMesh(side * 1.9f, 0.05f));
    }
}

struct SlopeCase {
    float degrees;
    bool walkable;
    friend std::ostream& operator<<(std::ostream& o, const SlopeCase& c) { return o << c.degrees << " degrees"; }
};

class BuildSlopes : public ::testing::TestWithParam<SlopeCase> {};

TEST_P(BuildSlopes, RampsSteeperThanMaxSlopeAreNotWalkable) {
    World world;
    LogCapture log;
    addShape("Anchor", floorSlab(30, 40, 0, 10));
    const float run = 6.0f;
    // The run is fixed and the rise follows from the angle: 40 degrees gives about 5.0 m, 50
    // degrees about 7.2 m. The probe then sits at the middle of the ramp.
    const float rise = run * std::tan(GetParam().degrees * Mathf::Deg2Rad);
    std::vector<Vector3> ramp;
    addQuad(ramp, {0, 0, 0}, {0, rise, run}, {4, rise, run}, {4, 0, 0});
    addShape("Ramp", ramp);
    ASSERT_TRUE(NavMesh::current().build());
    EXPECT_EQ(onMesh({2, rise * 0.5f, run * 0.5f}, 0.4f), GetParam().walkable);
}

// The cases close in on the default slope limit from both sides: it has to lie between 40 and 50
// degrees.
INSTANTIATE_TEST_SUITE_P(Nav, BuildSlopes, ::testing::Values(SlopeCase{20, true}, SlopeCase{40, true},
                                                             SlopeCase{50, false}, SlopeCase{70, false}));

TEST(NavBuild, BuildForTakesOnlyTheLevelSubtree) {
    World world;
    GameObject* level = GameObject::create("Level");
    GameObject* ground = GameObject::create("Ground", &level->transform());
    addShape("Floor", floorSlab(0, 10, 0, 10), &ground->transform());
    addShape("Elsewhere", floorSlab(30, 40, 0, 10));
    // The floor is a grandchild of the level, so the search must go deeper than direct children.
    // "Elsewhere" has no parent and is left out, though build() would take it.
    ASSERT_TRUE(NavMesh::current().buildFor(*level));
    EXPECT_TRUE(onMesh({5, 0, 5}));
    EXPECT_FALSE(onMesh({35, 0, 5}));
}

TEST(NavBuild, LevelWiderThanATileIsOneConnectedMesh) {
    World world;
    // 90 m at 0.2 m cells spans several tiles; the pillar stands on a tile seam.
    addShape("Floor", floorSlab(-45, 45, -5, 5));
    addShape("Pillar", box({-19.6f, 1, 0}, {2, 2, 2}), nullptr, false);
    ASSERT_TRUE(NavMesh::current().build());
    // The line z = 3 passes clear of the pillar, which with the agent radius reaches to about z =
    // 1.5. Half-metre steps with a 0.05 reach would show a gap at a seam.
    for (float x = -40; x <= 40; x += 0.5f) EXPECT_TRUE(onMesh({x, 0, 3}, 0.05f)) << x;
    std::vector<Vector3> corners;
    ASSERT_TRUE(NavMesh::calculatePath({-42, 0, 0}, {42, 0, 0}, NavMesh::AllAreas, corners));
    float length = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) length += Vector3::Distance(corners[i - 1], corners[i]);
    // The straight line is 84 m. Swerving 1.5 m round the pillar adds less than 0.1 m, so the
    // upper bound allows some roughness but no real detour.
    EXPECT_GT(length, 84.0f) << "round the pillar";
    EXPECT_LT(length, 85.0f);
}

TEST(NavBuild, NothingToBuildFromLeavesNoMesh) {
    World world;
    LogCapture log;
    NavShape* floor = addShape("Floor", floorSlab(0, 10, 0, 10));
    // A first successful build is needed here: it shows that the failed one after it drops the old
    // mesh instead of leaving it in use.
    ASSERT_TRUE(NavMesh::current().build());
    floor->takesPart = false;
    EXPECT_FALSE(NavMesh::current().build());
    EXPECT_FALSE(NavMesh::current().built());
    EXPECT_TRUE(log.contains("NavMesh: no geometry to build from"));
    EXPECT_FALSE(onMesh({5, 0, 5}));
}

TEST(NavSurface, BuildsWhenTheLevelStartsAndClearsWhenItGoes) {
    World world;
    GameObject* level = GameObject::create("Level");
    // The surface is added before the floor exists, yet the floor ends up in the mesh, because
    // building waits for the first frame.
    level->addComponent<NavMeshSurface>();
    addShape("Floor", floorSlab(0, 10, 0, 10), &level->transform());
    EXPECT_FALSE(NavMesh::current().built());
    world.frame(kFrame);
    EXPECT_TRUE(NavMesh::current().built());
    EXPECT_TRUE(onMesh({5, 0, 5}));
    world.destroy(level);
    world.frame(kFrame);
    EXPECT_FALSE(NavMesh::current().built());
}

TEST(NavSurface, WaitsWhenNotBuildingOnStart) {
    World world;
    GameObject* level = GameObject::create("Level");
    auto* surface = level->addComponent<NavMeshSurface>();
    // Has to be set before the first frame, when the surface would otherwise build. After that the
    // mesh comes only from an explicit buildNavMesh().
    surface->buildOnStart = false;
    addShape("Floor", floorSlab(0, 10, 0, 10), &level->transform());
    world.frame(kFrame);
    EXPECT_FALSE(NavMesh::current().built());
    surface->buildNavMesh();
    EXPECT_TRUE(NavMesh::current().built());
}

TEST(NavMeshWorld, EachWorldHasItsOwnMesh) {
    {
        World world;
        addShape("Floor", floorSlab(0, 10, 0, 10));
        ASSERT_TRUE(NavMesh::current().build());
        EXPECT_TRUE(onMesh({5, 0, 5}));
    }
    World next;
    // Checked before anything in the new world calls current(). The sample after it shows that a
    // query with no mesh at all simply finds nothing.
    EXPECT_EQ(NavMesh::currentOrNull(), nullptr);
    EXPECT_FALSE(onMesh({5, 0, 5}));
}

// Two floors meeting at x = 0: area 0 to the west, area 20 to the east.
class NavQueries : public ::testing::Test {
protected:
    // The world is a member, so it already exists when this runs. Tests that add a wall or an
    // island must build again, or they would query this first mesh.
    void SetUp() override {
        addShape("West", floorSlab(-10, 0, -10, 10), nullptr, true, 0);
        addShape("East", floorSlab(0, 10, -10, 10), nullptr, true, 20);
        ASSERT_TRUE(NavMesh::current().build());
    }
    World world;
};

// The mask given is a set of allowed areas, while expectedMask is the single bit of the area that
// was hit.
struct SampleCase {
    std::string name;
    Vector3 source;
    float maxDistance;
    int mask;
    bool found;
    Vector3 expected;  // when found
    int expectedMask;
    friend std::ostream& operator<<(std::ostream& o, const SampleCase& c) { return o << c.name; }
};

class NavSample : public NavQueries, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(NavSample, FindsTheNearestPointWithinReachOnAllowedAreas) {
    const SampleCase& c = GetParam();
    NavMeshHit hit;
    ASSERT_EQ(NavMesh::samplePosition(c.source, hit, c.maxDistance, c.mask), c.found);
    EXPECT_EQ(hit.hit, c.found);
    if (!c.found) {
        // A miss is reported in the hit as well as in the return value: hit is false and the
        // distance is infinite.
        EXPECT_TRUE(std::isinf(hit.distance));
        return;
    }
    EXPECT_NEAR(hit.position.x, c.expected.x, 0.3f);
    EXPECT_NEAR(hit.position.y, c.expected.y, 0.15f);
    EXPECT_NEAR(hit.position.z, c.expected.z, 0.3f);
    // The distance is measured in three dimensions from the source, height included, and may not
    // exceed the reach.
    EXPECT_NEAR(hit.distance, Vector3::Distance(c.source, hit.position), 1e-4f);
    EXPECT_LE(hit.distance, c.maxDistance);
    EXPECT_EQ(hit.mask, c.expectedMask);
}

// An area's mask bit is 1 shifted by its index, so areas 0 and 20 give bits 0 and 20.
constexpr int kWest = 1 << 0;
constexpr int kEast = 1 << 20;

// "BesideTheEdge" starts 1 m off the floor; the mesh ends about 0.5 inside the floor's edge at
// -10, so the hit is near -9.5, some 1.5 away and within the reach of 2. "MaskSkipsNearArea"
// stands on the west floor but may only use the east, so it gets the border at x = 0, 2 m away.
// "MaskSkipsOnlyArea" fails because the east is 5 m away and the reach is 1.
INSTANTIATE_TEST_SUITE_P(
    Nav, NavSample,
    ::testing::Values(SampleCase{"Above", {-5, 1, 0}, 2, NavMesh::AllAreas, true, {-5, 0, 0}, kWest},
                      SampleCase{"AboveOutOfReach", {-5, 1, 0}, 0.5f, NavMesh::AllAreas, false, {}, 0},
                      SampleCase{"BesideTheEdge", {-11, 0, 0}, 2, NavMesh::AllAreas, true, {-9.4f, 0, 0}, kWest},
                      SampleCase{"HighArea", {5, 0.2f, 3}, 1, kEast, true, {5, 0, 3}, kEast},
                      SampleCase{"MaskSkipsNearArea", {-2, 0, 0}, 3, kEast, true, {0, 0, 0}, kEast},
                      SampleCase{"MaskSkipsOnlyArea", {-5, 0.5f, 0}, 1, kEast, false, {}, 0},
                      SampleCase{"EitherArea", {5, 0.2f, 0}, 1, kWest | kEast, true, {5, 0, 0}, kEast},
                      SampleCase{"NoAreas", {-5, 0.5f, 0}, 1, 0, false, {}, 0},
                      SampleCase{"FarAway", {50, 0, 50}, 10, NavMesh::AllAreas, false, {}, 0}),
    [](const auto& info) { return info.param.name; });

TEST_F(NavQueries, PathAroundAWallBends) {
    addShape("Wall", box({0, 1, 0}, {12, 2, 1}), nullptr, false);
    ASSERT_TRUE(NavMesh::current().build());
    std::vector<Vector3> corners;
    ASSERT_TRUE(NavMesh::calculatePath({0, 0, -6}, {0, 0, 6}, NavMesh::AllAreas, corners));
    // Start, end and at least one bend; two corners would mean a straight line through the wall.
    ASSERT_GE(corners.size(), 3u);
    EXPECT_LT(flatDistance(corners.front(), {0, 0, -6}), 0.05f);
    EXPECT_LT(flatDistance(corners.back(), {0, 0, 6}), 0.05f);
    float length = 0;
    for (std::size_t i = 1; i < corners.size(); ++i) {
        length += Vector3::Distance(corners[i - 1], corners[i]);
        // Each leg keeps about the agent radius from the wall (|x| < 6, |z| < 0.5).
        for (float t = 0; t <= 1; t += 0.05f) {
            Vector3 p = Vector3::Lerp(corners[i - 1], corners[i], t);
            // Distance from the wall's rectangle, zero inside it: the point (6.5, 0) gives dx 0.5
            // and dz 0, hence 0.5. The limit of 0.45 leaves a little slack below the agent radius.
            float dx = std::max(std::fabs(p.x) - 6.0f, 0.0f), dz = std::max(std::fabs(p.z) - 0.5f, 0.0f);
            EXPECT_GT(std::hypot(dx, dz), 0.45f) << p.x << ", " << p.z;
        }
    }
    // Going from (0, -6) to (6.5, -0.5) is about 8.5 m, and as much again on the far side, so the
    // path must exceed 17 m where the straight line is 12.
    EXPECT_GT(length, 2 * std::hypot(6.5f, 5.5f));
}

TEST_F(NavQueries, PathToAnIslandEndsAtTheNearestReachablePoint) {
    addShape("Island", floorSlab(20, 26, -3, 3));
    ASSERT_TRUE(NavMesh::current().build());
    std::vector<Vector3> corners;
    // False means the goal was not reached, but the corners still hold a usable partial path. It
    // stops at x = 9.5, the floor's edge at 10 less the agent radius.
    EXPECT_FALSE(NavMesh::calculatePath({-5, 0, 0}, {23, 0, 0}, NavMesh::AllAreas, corners));
    ASSERT_FALSE(corners.empty());
    EXPECT_NEAR(corners.back().x, 9.5f, 0.3f);
}

TEST_F(NavQueries, PathKeepsToTheAllowedAreas) {
    std::vector<Vector3> corners;
    EXPECT_TRUE(NavMesh::calculatePath({-5, 0, 0}, {-5, 0, 5}, kWest, corners));
    EXPECT_FALSE(NavMesh::calculatePath({-5, 0, 0}, {5, 0, 0}, kWest, corners)) << "the east is off limits";
    // Unlike the island path, this failure leaves no partial route: the goal itself lies on an
    // area the mask forbids.
    EXPECT_TRUE(corners.empty());
}

TEST_F(NavQueries, RaycastStopsAtTheMeshEdge) {
    addShape("Wall", box({0, 1, 0}, {12, 2, 1}), nullptr, false);
    ASSERT_TRUE(NavMesh::current().build());
    NavMeshHit hit;
    // The return value says whether something blocked the ray, so false means it got all the way.
    // At x = -8 it passes the wall, whose kept-clear zone ends at about -6.5.
    EXPECT_FALSE(NavMesh::raycast({-8, 0, -6}, {-8, 0, 6}, hit, NavMesh::AllAreas)) << "past the wall's end";
    EXPECT_FALSE(hit.hit);
    ASSERT_TRUE(NavMesh::raycast({0, 0, -6}, {0, 0, 6}, hit, NavMesh::AllAreas));
    EXPECT_TRUE(hit.hit);
    // The wall's face is at z = -0.5 and the radius takes another 0.5, so the ray from z = -6
    // stops near -1 after 5 m.
    EXPECT_NEAR(hit.position.z, -1.0f, 0.25f) << "the wall's face less the agent radius";
    EXPECT_NEAR(hit.distance, 5.0f, 0.25f);
}

}  // namespace
}  // namespace pd::test
