/*
 * Checks when the components of a scene wake and what their references hold at that moment. Each
 * test builds a world from inline JSON, either through the world's build list, scene loader and
 * applyPendingSceneLoad, or by calling the library directly on the active scene. The probes in
 * those scenes append their lifecycle calls to one shared journal, which is compared whole with an
 * expected list. The journal is static and outlives a world, so it has to be cleared before each
 * stretch that is measured.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/scene/scene_fixtures.h"
#include "platform/scene/scene_loader.h"

namespace pd {
namespace {

using scene_test::dataRoot;
using scene_test::journal;
using Lines = std::vector<std::string>;

// A forward reference (A's buddy is C), a nested child with two probes (one
// disabled), an inactive object, and a template instance.
constexpr const char* kOrderScene = R"({"objects": [
    {"name": "A", "components": [{"type": "SceneProbe", "fields": {"buddy": "C"}}],
     "children": [{"name": "B", "components": [{"type": "SceneProbe"}, {"type": "SceneProbe", "enabled": false}]}]},
    {"name": "Off", "active": false, "components": [{"type": "SceneProbe"}]},
    {"template": "Soldier", "name": "S"},
    {"name": "C", "components": [{"type": "SceneProbe"}]}]})";

TEST(SceneLoadOrder, AwakeAndEnableInFileOrderThenStartsNextFrame) {
    journal().clear();
    World world;
    SceneLibrary library(dataRoot());
    world.setBuildList({"Order"});
    world.setSceneLoader([&](Scene& scene) {
        Lines errors;
        bool ok = library.loadText(scene, kOrderScene, "data/scenes/Order.json", errors);
        // Nothing wakes while the file is being built.
        EXPECT_TRUE(journal().empty());
        return ok;
    });
    ASSERT_TRUE(world.loadScene("Order"));
    ASSERT_TRUE(world.applyPendingSceneLoad());
    // A/B wakes twice but is enabled once, because its second probe has "enabled": false: a
    // disabled component still gets awake. Off is missing because its object is inactive.
    EXPECT_EQ(journal(), (Lines{"awake A", "enable A", "awake A/B", "enable A/B", "awake A/B", "awake S", "enable S",
                                "awake C", "enable C"}));
    // C is the last object in the file, so a filled buddy on A proves that references are resolved
    // before the first awake runs.
    EXPECT_TRUE(world.findByPath("A")->getComponent<scene_test::Probe>()->buddyAtAwake);

    journal().clear();
    world.frame(1.0 / 60);
    // The disabled probe on A/B gets no start either, hence one line for that object.
    EXPECT_EQ(journal(), (Lines{"start A", "start A/B", "start S", "start C"}));
}

TEST(SceneLoadOrder, DirectLoadWakesWhenTheCallReturns) {
    journal().clear();
    World world;
    SceneLibrary library(dataRoot());
    Lines errors;
    ASSERT_TRUE(library.loadText(world.activeScene(),
                                 R"({"objects": [{"name": "X", "components": [{"type": "SceneProbe", "fields": {"buddy": "Y"}}]},
                                                 {"name": "Y", "components": [{"type": "SceneProbe"}]}]})",
                                 "data/scenes/Direct.json", errors));
    // No frame has run yet, so there are no start lines.
    EXPECT_EQ(journal(), (Lines{"awake X", "enable X", "awake Y", "enable Y"}));
    EXPECT_TRUE(world.findByPath("X")->getComponent<scene_test::Probe>()->buddyAtAwake);
}

TEST(SceneLoadOrder, ReferencesReachSurvivingObjects) {
    World world;
    SceneLibrary library(dataRoot());
    world.setBuildList({"First", "Second"});
    world.setSceneLoader([&](Scene& scene) {
        Lines errors;
        if (scene.name() == "First")
            return library.loadText(scene, R"({"objects": [{"name": "Keeper"}, {"name": "Gone"}]})", "first.json", errors);
        // Keeper is not in this file, so the path can only resolve to the object carried over from
        // the first scene.
        return library.loadText(scene, R"({"objects": [{"name": "User", "components": [{"type": "SceneKinds",
                                              "fields": {"target": "Keeper"}}]}]})", "second.json", errors);
    });
    ASSERT_TRUE(world.loadScene("First"));
    ASSERT_TRUE(world.applyPendingSceneLoad());
    GameObject* keeper = world.findByPath("Keeper");
    // Must come before the second load, or the pointer compared below would belong to a scene that
    // has been replaced.
    dontDestroyOnLoad(keeper);
    ASSERT_TRUE(world.loadScene("Second"));
    ASSERT_TRUE(world.applyPendingSceneLoad());
    EXPECT_EQ(world.findByPath("User")->getComponent<scene_test::Kinds>()->target.get(), keeper);
}

}  // namespace
}  // namespace pd
