// Baked navigation meshes: a bake is taken when its key matches the level's
// geometry and settings, and never otherwise; a bad file is built around.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "nav_test_support.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/nav_bake.h"
#include "platform/nav/nav_mesh.h"

namespace pd::test {
namespace {

// The members are public because the change functions in StaleCase reach them from outside the
// class.
class NavBakes : public ::testing::Test {
public:
    void SetUp() override {
        // Each test gets a directory of its own. A parameterized test's name holds a slash, as in
        // ".../WallMoved", which adds a level to the path, so the whole chain is created below.
        dir = std::filesystem::temp_directory_path() /
              ("pd_nav_bake_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "levels");
        NavBake::forgetIndex();
        root = GameObject::create("Level");
        floor = addShape("Floor", floorSlab(-10, 10, -10, 10), &root->transform());
        wall = addShape("Wall", box({0, 1, 0}, {12, 2, 1}), &root->transform(), false);
    }
    void TearDown() override {
        NavBake::forgetIndex();
        std::filesystem::remove_all(dir);
    }

    // Clears the mesh after writing, so a mesh seen later can only come from loadOrBuild. A failed
    // ASSERT here leaves only this helper, not the test that called it.
    void bake() {
        std::string error;
        ASSERT_TRUE(NavBake::write(*root, settings, dir / "levels" / "Level.nav", error)) << error;
        NavMesh::current().clear();
    }
    // The wall covers x from -6 to 6 on a floor from -10 to 10, so the path has to bend round one
    // end. EXPECT is used because ASSERT cannot return from a function with a result.
    std::vector<Vector3> pathAround() {
        std::vector<Vector3> corners;
        EXPECT_TRUE(NavMesh::calculatePath({0, 0, -5}, {0, 0, 5}, NavMesh::AllAreas, corners));
        return corners;
    }

    World world;
    std::filesystem::path dir;
    GameObject* root = nullptr;
    NavShape* floor = nullptr;
    NavShape* wall = nullptr;
    NavBuildSettings settings;
};

TEST_F(NavBakes, AFreshBakeIsReadAndGivesTheMeshABuildGives) {
    ASSERT_TRUE(NavMesh::current().buildFor(*root, settings));
    // The reference path and polygon count are taken before bake(), which clears the mesh they
    // come from.
    const std::vector<Vector3> built = pathAround();
    const int polygons = NavMesh::current().polygonCount();
    bake();
    LogCapture log;
    EXPECT_EQ(NavBake::loadOrBuild(*root, settings, dir), NavBake::Result::Loaded);
    // A matching bake is taken silently; both ways of falling back to a build log one line.
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(NavMesh::current().polygonCount(), polygons);
    const std::vector<Vector3> loaded = pathAround();
    ASSERT_EQ(loaded.size(), built.size());
    for (std::size_t i = 0; i < built.size(); ++i) EXPECT_EQ(loaded[i], built[i]) << i;
    // The key stored in the file is the one computed from the level, which is what makes the bake
    // match.
    EXPECT_EQ(NavBake::keyOf(dir / "levels" / "Level.nav"), NavBake::keyFor(*root, settings));
}

// Anything the mesh is made from that changes after the bake makes it stale.
struct StaleCase {
    std::string name;
    std::function<void(NavBakes&)> change;
    friend std::ostream& operator<<(std::ostream& o, const StaleCase& c) { return o << c.name; }
};

class StaleBakes : public NavBakes, public ::testing::WithParamInterface<StaleCase> {};

TEST_P(StaleBakes, AreBuiltAroundWithOneLineNamingTheLevelAndTheCommand) {
    bake();
    // The key is taken before the change is applied, so the comparison below shows that this one
    // change alone is enough to alter it.
    const std::uint64_t baked = NavBake::keyFor(*root, settings);
    GetParam().change(*this);
    EXPECT_NE(NavBake::keyFor(*root, settings), baked);
    LogCapture log;
    EXPECT_EQ(NavBake::loadOrBuild(*root, settings, dir), NavBake::Result::Built);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].text, "NavMesh: no bake matches 'Level'; building its mesh here (paradrop --bake-nav bakes it)");
    // The mesh is the level's as it is now, not the bake's.
    NavMeshHit hit;
    // The origin lies in the wall's footprint, so there is floor within 0.3 only when the wall is
    // inactive. Even "WallMoved", which puts the wall at z 0 to 1, keeps the floor clear to about
    // z = -0.5, out of reach.
    EXPECT_EQ(NavMesh::samplePosition({0, 0, 0}, hit, 0.3f, NavMesh::AllAreas), !wall->gameObject().activeSelf());
}

// The cases touch each kind of input to the key: a source's place, its presence, its walkable
// flag, its area, and two build settings.
INSTANTIATE_TEST_SUITE_P(
    Nav, StaleBakes,
    ::testing::Values(StaleCase{"WallMoved", [](NavBakes& t) { t.wall->transform().setPosition({0, 0, 0.5f}); }},
                      StaleCase{"WallGone", [](NavBakes& t) { t.wall->gameObject().setActive(false); }},
                      StaleCase{"WalkableNow", [](NavBakes& t) { t.wall->walkable = true; }},
                      StaleCase{"FloorArea", [](NavBakes& t) { t.floor->area = 3; }},
                      StaleCase{"AgentRadius", [](NavBakes& t) { t.settings.agentRadius = 0.3f; }},
                      StaleCase{"CellSize", [](NavBakes& t) { t.settings.cellSize = 0.25f; }}),
    [](const auto& info) { return info.param.name; });

TEST_F(NavBakes, ABakeThatCannotBeReadIsAnErrorLineAndTheMeshIsBuilt) {
    bake();
    const auto file = dir / "levels" / "Level.nav";
    // Cut after the header and the first tile's size: the key still matches.
    std::filesystem::resize_file(file, 100);
    // Forgets what was indexed before the file was cut, so that loadOrBuild looks at the file as
    // it is now.
    NavBake::forgetIndex();
    LogCapture log;
    EXPECT_EQ(NavBake::loadOrBuild(*root, settings, dir), NavBake::Result::Built);
    ASSERT_EQ(log.lines().size(), 1u);
    // The level tells this apart from a stale bake: a file with the right key that fails to load
    // is an error, and the mesh is still built.
    EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    EXPECT_NE(log.lines()[0].text.find("cannot be read"), std::string::npos) << log.lines()[0].text;
    EXPECT_GT(NavMesh::current().polygonCount(), 0);
}

TEST_F(NavBakes, FilesThatAreNotBakesHaveNoKey) {
    // A file with other content and a missing file both give key 0, so 0 means "no key" and
    // neither case needs an exception. The stray file stays in the directory during loadOrBuild,
    // which must pass over it and report just the usual line.
    std::ofstream(dir / "levels" / "Other.nav") << "not a bake";
    EXPECT_EQ(NavBake::keyOf(dir / "levels" / "Other.nav"), 0u);
    EXPECT_EQ(NavBake::keyOf(dir / "levels" / "Missing.nav"), 0u);
    LogCapture log;
    EXPECT_EQ(NavBake::loadOrBuild(*root, settings, dir), NavBake::Result::Built);
    EXPECT_EQ(log.count("NavMesh: no bake matches 'Level'; building its mesh here (paradrop --bake-nav bakes it)"), 1);
}

}  // namespace
}  // namespace pd::test
