/*
 * Feeds broken scenes to SceneLibrary and checks the exact messages, and that a refused scene
 * leaves no objects behind. A table pairs scene text with its expected lines; the first test runs
 * every row on a fresh world, and the second reuses one row on a library that has loaded other
 * templates before. The other tests go through the world's loader callback or load from disk.
 * Errors arrive both in the caller's vector and in the log, and the table test compares the two.
 * Some expected lines describe errors inside template files, so those files and this table must
 * change together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"
#include "platform/scene/scene_fixtures.h"

namespace pd {
namespace {

using scene_test::dataRoot;
using scene_test::journal;

// One row: the text to load and all the lines it must produce, in order. The description is also a
// search key, since a later test picks its row by it.
struct BadFile {
    const char* what;
    const char* json;
    std::vector<std::string> errors;
};

// Messages about the scene start with the file name handed to loadText, so this must match the
// name the tests pass there.
const std::string F = "data/scenes/Bad.json: ";

const std::vector<BadFile>& badFiles() {
    // Filled on the first call, which happens inside a running test, so F is already constructed.
    // Template errors come innermost first: the cycle row lists CycleB, then CycleA, then the
    // scene. BrokenGun is used twice, yet its own two errors appear once, followed by one line for
    // each use, which makes four.
    static const std::vector<BadFile> cases = {
        {"JSON syntax error, with line and column",
         "{\"objects\": [\n  {\"name\": \"A\",}\n]}",
         {F + "line 2, column 16: expected a string key, not '}' (JSON syntax error)"}},
        {"unknown component type",
         R"({"objects": [{"name": "Level2", "children": [{"name": "Enemy1",
              "components": [{"type": "SceneHealth"}, {"type": "EnemyAIx"}]}]}]})",
         {F + "Level2/Enemy1: components[1]: expected a known component type (unknown component 'EnemyAIx')"}},
        {"field of the wrong type",
         R"({"objects": [{"name": "Player", "components": [{"type": "SceneHealth", "fields": {"maxHealth": "lots"}}]}]})",
         {F + "Player: SceneHealth: maxHealth: expected a number"}},
        {"unknown field",
         R"({"objects": [{"name": "Player", "components": [{"type": "SceneHealth", "fields": {"speeed": 2}}]}]})",
         {F + "Player: SceneHealth: speeed: expected a known field (unknown field)"}},
        {"enum value out of range",
         R"({"objects": [{"name": "Player", "components": [{"type": "SceneKinds", "fields": {"gait": 3}}]}]})",
         {F + "Player: SceneKinds: gait: expected one of Idle (0), Walk (1), Run (2)"}},
        {"enum name unknown, inside a record",
         R"({"objects": [{"name": "Player", "components": [{"type": "SceneKinds", "fields": {"rig": {"gait": "Sprint"}}}]}]})",
         {F + "Player: SceneKinds: rig.gait: expected one of Idle (0), Walk (1), Run (2)"}},
        {"deep inside arrays of records",
         R"({"objects": [{"name": "P", "components": [{"type": "SceneKinds",
              "fields": {"rigs": [{}, {"legs": [{"length": 1}, {"length": "long"}]}]}}]}]})",
         {F + "P: SceneKinds: rigs[1].legs[1].length: expected a number"}},
        {"dangling reference",
         R"({"objects": [{"name": "Canvas", "components": [{"type": "SceneKinds", "fields": {"target": "Canvas/Nope"}}]}]})",
         {F + "Canvas: SceneKinds: target: expected an object at path 'Canvas/Nope' (dangling reference)"}},
        {"component reference to an object without that component",
         R"({"objects": [{"name": "A", "components": [{"type": "SceneKinds", "fields": {"peer": "B"}}]}, {"name": "B"}]})",
         {F + "A: SceneKinds: peer: expected an object with a SceneKinds component, but 'B' has none"}},
        {"unknown operation in an event",
         R"({"objects": [{"name": "Canvas", "children": [{"name": "Pause", "components": [{"type": "SceneMenu"}],
              "children": [{"name": "ResumeButton", "components": [{"type": "SceneButton", "fields": {"onClick": [
                {"target": "Canvas/Pause", "component": "SceneMenu", "op": "Resum", "arg": 1.5}]}}]}]}]}]})",
         {F + "Canvas/Pause/ResumeButton: SceneButton: onClick[0]: expected an operation of SceneMenu (unknown "
              "operation 'Resum')"}},
        {"wrong argument type in an event",
         R"({"objects": [{"name": "Pause", "components": [{"type": "SceneMenu"}, {"type": "SceneButton", "fields": {"onClick": [
              {"target": "Pause", "component": "SceneMenu", "op": "Resume", "arg": 1},
              {"target": "Pause", "component": "SceneMenu", "op": "Resume", "arg": "fast"}]}}]}]})",
         {F + "Pause: SceneButton: onClick[1]: expected an argument of type float for SceneMenu.Resume (wrong "
              "argument type)"}},
        {"event target without the component",
         R"({"objects": [{"name": "B", "components": [{"type": "SceneButton", "fields": {"onClick": [
              {"target": "B", "component": "SceneMenu", "op": "Resume", "arg": 1}]}}]}]})",
         {F + "B: SceneButton: onClick[0]: expected a target with a SceneMenu component, but 'B' has none (dangling "
              "reference)"}},
        {"layer above 31", R"({"objects": [{"name": "Player", "layer": 32}]})",
         {F + "Player: layer: expected a layer 0..31"}},
        {"layer below 0", R"({"objects": [{"name": "Player", "layer": -1}]})",
         {F + "Player: layer: expected a layer 0..31"}},
        {"unknown key on an object", R"({"objects": [{"name": "Player", "colour": "red"}]})",
         {F + "Player: colour: expected one of name, active, tag, layer, transform, components, children (unknown key)"}},
        {"object without a name", R"({"objects": [{"name": "A"}, {"active": true}]})",
         {F + "objects[1]: expected an object with a name (missing name)"}},
        {"NUL character in a name", R"({"objects": [{"name": "A\u0000B"}]})",
         {F + "objects[0]: expected a name without a NUL character"}},
        {"NUL character in a child's name", R"({"objects": [{"name": "Level", "children": [{"name": "Gate\u0000"}]}]})",
         {F + "Level: children[0]: expected a name without a NUL character"}},
        {"bad transform value", R"({"objects": [{"name": "A", "transform": {"position": [1, 2]}}]})",
         {F + "A: transform.position: expected [x, y, z]"}},
        {"unknown template",
         R"({"objects": [{"name": "Level2", "children": [{"template": "Nobody", "name": "Enemy1"}]}]})",
         {F + "Level2/Enemy1: template: expected a known template (unknown template 'Nobody')"}},
        {"unknown template in a field",
         R"({"objects": [{"name": "Gun", "components": [{"type": "SceneKinds", "fields": {"spawn": "Nobody"}}]}]})",
         {F + "Gun: SceneKinds: spawn: expected a known template (unknown template 'Nobody')"}},
        {"template cycle", R"({"objects": [{"template": "CycleA", "name": "Loop"}]})",
         {"data/templates/CycleB.json: CycleB/A: template: expected a template that does not contain itself "
          "(template cycle CycleA -> CycleB -> CycleA)",
          "data/templates/CycleA.json: CycleA/B: template: expected a valid template 'CycleB' (it has errors)",
          F + "Loop: template: expected a valid template 'CycleA' (it has errors)"}},
        {"errors inside a template, each reported once",
         R"({"objects": [{"name": "Armory", "children": [{"template": "BrokenGun", "name": "Gun"}, {"template": "BrokenGun"}]}]})",
         {"data/templates/BrokenGun.json: BrokenGun: SceneKinds: target: expected an object at path 'Barrel/Nope' in "
          "the template (dangling reference)",
          "data/templates/BrokenGun.json: BrokenGun/Barrel: SceneHealth: maxHealth: expected a number",
          F + "Armory/Gun: template: expected a valid template 'BrokenGun' (it has errors)",
          F + "Armory: children[1]: template: expected a valid template 'BrokenGun' (it has errors)"}},
        {"override of a component the template root does not have",
         R"({"objects": [{"template": "Soldier", "overrides": [{"type": "SceneHealth", "fields": {"speed": 2}}]}]})",
         {F + "Soldier: overrides[0]: expected a component of the template root (template 'Soldier' has no SceneHealth)"}},
        {"several errors in one file, all reported",
         R"({"objects": [{"name": "A", "tag": 5, "components": [{"type": "SceneHealth", "fields": {"maxHealth": true, "speed": "x"}}]},
                         {"name": "B", "components": [{"type": "SceneKinds", "fields": {"count": 1.5, "target": "A/Z"}}]}]})",
         {F + "A: tag: expected a string", F + "A: SceneHealth: maxHealth: expected a number",
          F + "A: SceneHealth: speed: expected a number", F + "B: SceneKinds: count: expected an int",
          F + "B: SceneKinds: target: expected an object at path 'A/Z' (dangling reference)"}},
    };
    return cases;
}

TEST(SceneLoadErrors, EachBadFileIsRefusedWithItsMessagesLoggedOnce) {
    for (const BadFile& bad : badFiles()) {
        SCOPED_TRACE(bad.what);
        // A new world and library for each row keep the templates and objects of one row out of
        // the next.
        World world;
        SceneLibrary library(dataRoot());
        LogCapture log;
        std::vector<std::string> errors;
        Scene& scene = world.activeScene();
        // The file name serves the messages; the scene itself comes from the string.
        EXPECT_FALSE(library.loadText(scene, bad.json, "data/scenes/Bad.json", errors));
        EXPECT_EQ(errors, bad.errors);
        std::vector<std::string> logged;
        for (const auto& l : log.lines()) {
            EXPECT_EQ(l.level, LogLevel::Error);
            logged.push_back(l.text);
        }
        // Comparing whole lists catches a line that is missing, repeated or out of order.
        EXPECT_EQ(logged, bad.errors);
        // Some rows also contain a valid object, such as A beside the nameless one, and that must
        // not remain either.
        EXPECT_TRUE(scene.roots().empty());
        EXPECT_EQ(scene.objectCount(), 0u);
    }
}

// What one library has loaded already does not change what a bad file is
// told: the same lines as from a library that never saw its templates.
TEST(SceneLoadErrors, BadFileGetsTheSameMessagesAfterGoodLoads) {
    const auto& cases = badFiles();
    // Found by description rather than position, so rows can be added or moved freely. Rewording
    // that row stops the test at the assertion below, before the iterator is used.
    const auto found = std::find_if(cases.begin(), cases.end(), [](const BadFile& b) {
        return std::string_view(b.what) == "errors inside a template, each reported once";
    });
    ASSERT_NE(found, cases.end());
    const BadFile& bad = *found;
    // The same Armory as in the chosen row, preceded by a valid Soldier. That object adds no
    // error, so the row's expected lines apply unchanged.
    const std::string mixed = R"({"objects": [{"template": "Soldier", "name": "Guard"},
        {"name": "Armory", "children": [{"template": "BrokenGun", "name": "Gun"}, {"template": "BrokenGun"}]}]})";
    World world;
    SceneLibrary library(dataRoot());
    // In the second round the library has already met BrokenGun and must list its errors again,
    // not just say that the template is invalid.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::string> errors;
        EXPECT_TRUE(library.loadText(world.activeScene(), R"({"objects": [{"template": "Veteran", "name": "Guard"}]})",
                                     "data/scenes/Good.json", errors));
        EXPECT_TRUE(errors.empty());
        EXPECT_NE(world.findByPath("Guard"), nullptr);
        // Starts after the good load, so the count covers the bad one alone.
        LogCapture log;
        EXPECT_FALSE(library.loadText(world.activeScene(), mixed, "data/scenes/Bad.json", errors));
        EXPECT_EQ(errors, bad.errors);
        EXPECT_EQ(log.lines().size(), bad.errors.size());
        EXPECT_EQ(world.findByPath("Armory"), nullptr);
    }
}

TEST(SceneLoadErrors, OneErrorLeavesNothingAndWakesNothing) {
    // The journal is shared between tests, so lines from earlier ones are removed first.
    journal().clear();
    World world;
    SceneLibrary library(dataRoot());
    world.setBuildList({"Broken"});
    LogCapture log;
    // The loader takes its text from here instead of a file. Its error vector is dropped on
    // return, so the message is checked through the log.
    world.setSceneLoader([&](Scene& scene) {
        std::vector<std::string> errors;
        // The bad reference sits in the last object. A, its child B and the Soldier before it are
        // valid, so waking objects as they are read would leave lines in the journal.
        return library.loadText(scene, R"({"objects": [
            {"name": "A", "components": [{"type": "SceneProbe"}], "children": [{"name": "B", "components": [{"type": "SceneProbe"}]}]},
            {"template": "Soldier"},
            {"name": "Z", "components": [{"type": "SceneProbe", "fields": {"buddy": "Nowhere"}}]}]})",
                                "data/scenes/Broken.json", errors);
    });
    // Asking for the scene succeeds even though its content is bad; the refusal shows when the
    // pending load is applied.
    ASSERT_TRUE(world.loadScene("Broken"));
    EXPECT_FALSE(world.applyPendingSceneLoad());
    // Runs one frame so that anything still waiting to wake would get its chance before the
    // journal is checked.
    world.frame(1.0 / 60);
    EXPECT_TRUE(journal().empty());
    EXPECT_TRUE(world.activeScene().roots().empty());
    EXPECT_EQ(world.activeScene().objectCount(), 0u);
    EXPECT_EQ(world.findObjectOfType<scene_test::Probe>(true), nullptr);
    // The count must be 1, so a line logged twice fails as well.
    EXPECT_EQ(log.count("data/scenes/Broken.json: Z: SceneProbe: buddy: expected an object at path 'Nowhere' (dangling reference)"), 1);
}

TEST(SceneLoadErrors, MissingSceneFileIsAnError) {
    World world;
    world.setBuildList({"NoSuchScene"});
    SceneLibrary library(dataRoot());
    LogCapture log;
    // load gets just the scene, so the path in the message follows from the scene's name:
    // NoSuchScene becomes data/scenes/NoSuchScene.json.
    world.setSceneLoader([&](Scene& scene) { return library.load(scene); });
    ASSERT_TRUE(world.loadScene("NoSuchScene"));
    EXPECT_FALSE(world.applyPendingSceneLoad());
    EXPECT_TRUE(log.contains("data/scenes/NoSuchScene.json: expected a scene file (cannot read it)"));
}

TEST(SceneLoadErrors, LoadFileNamesThePathItWasGiven) {
    World world;
    SceneLibrary library(dataRoot());
    std::vector<std::string> errors;
    // Built from dataRoot(), and the message must repeat it exactly rather than turn it into the
    // data/scenes/ form seen in the other tests.
    const std::string missing = dataRoot() + "/scenes/Missing.json";
    EXPECT_FALSE(library.loadFile(world.activeScene(), missing, errors));
    EXPECT_EQ(errors, std::vector<std::string>{missing + ": expected a scene file (cannot read it)"});
    errors.clear();
    // A directory opens as a stream that reads as nothing; it is no empty file.
    const std::string directory = dataRoot() + "/scenes";
    EXPECT_FALSE(library.loadFile(world.activeScene(), directory, errors));
    EXPECT_EQ(errors, std::vector<std::string>{directory + ": expected a scene file (it is a directory)"});
    errors.clear();
    // The same library and world must still accept a good file after two refusals.
    EXPECT_TRUE(library.loadFile(world.activeScene(), dataRoot() + "/scenes/RoundTrip.json", errors));
    EXPECT_TRUE(errors.empty());
    // Finding an object two levels below the root shows that the tree was built, not just that the
    // call returned true.
    EXPECT_NE(world.findByPath("Guard/Gun/Muzzle"), nullptr);
}

}  // namespace
}  // namespace pd
