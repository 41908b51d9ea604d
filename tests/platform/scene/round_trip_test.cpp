/*
 * Loads a fixture scene, saves the live objects back to JSON, loads that text into a second world
 * and expects the same values and the same JSON again. The two expect helpers run on both worlds,
 * so a value lost on either leg of the trip shows up as a failed check on the second. Each world
 * may fire the event only once, since the helper expects exactly one ping. A separate test covers
 * the two ways to write a rotation.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/scene/scene_fixtures.h"
#include "platform/scene/scene_loader.h"

namespace pd {
namespace {

using scene_test::dataRoot;
using scene_test::Gait;
using scene_test::Kinds;

// Gives the same {"objects": [...]} shape that loadText reads. Only roots are visited, in scene
// order, so whatever lies below them has to come from saveObject.
Json saveScene(const Scene& scene) {
    Json objects = Json::array();
    for (const GameObject* r : scene.roots()) objects.push_back(saveObject(*r));
    return Json{{"objects", objects}};
}

// Null means either no object at the path or no Kinds on it, so callers assert the result before
// they dereference it.
Kinds* kindsAt(const World& world, std::string_view path) {
    GameObject* g = world.findByPath(path);
    return g ? g->getComponent<Kinds>() : nullptr;
}

// What the fixture scene says, read back from the live objects.
void expectFixtureValues(const World& world) {
    GameObject* hub = world.findByPath("Hub");
    // A failed ASSERT leaves only this helper, not the test that called it, so the caller carries
    // on with its next line.
    ASSERT_NE(hub, nullptr);
    EXPECT_EQ(hub->tag(), "Respawn");
    EXPECT_EQ(hub->layer(), 3);
    EXPECT_EQ(hub->transform().localPosition(), Vector3(1, 2, 3));
    EXPECT_LT(Quaternion::Angle(hub->transform().localRotation(), Quaternion::Euler(0, 90, 0)), 0.01f);
    EXPECT_EQ(hub->transform().localScale(), Vector3(2, 2, 2));
    // Arm is found although it is inactive, so path lookup must reach inactive objects. The target
    // Hub/Arm/Hand below depends on that too.
    EXPECT_FALSE(world.findByPath("Hub/Arm")->activeSelf());

    ASSERT_NE(kindsAt(world, "Hub"), nullptr);
    ASSERT_NE(kindsAt(world, "Other"), nullptr);
    ASSERT_NE(kindsAt(world, "Guard"), nullptr);
    const Kinds& k = *kindsAt(world, "Hub");
    EXPECT_TRUE(k.flag);
    EXPECT_EQ(k.count, -42);
    EXPECT_EQ(k.speed, 2.5f);
    EXPECT_EQ(k.title, "hub \"one\"");
    EXPECT_EQ(k.gait, Gait::Walk);
    EXPECT_EQ(k.size, Vector2(640, 480));
    EXPECT_EQ(k.offset, Vector3(0.25f, -1, 8));
    // 0.6 and 0.8 already make a unit quaternion (0.36 + 0.64 = 1), so normalising on load may
    // shift them only by rounding.
    EXPECT_NEAR(k.turn.z, 0.6f, 1e-6f);
    EXPECT_NEAR(k.turn.w, 0.8f, 1e-6f);
    EXPECT_EQ(k.tint, Color(1, 128 / 255.0f, 0, 1));
    EXPECT_EQ(k.counts, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(k.gaits, (std::vector<Gait>{Gait::Run, Gait::Idle}));
    EXPECT_EQ(k.rig.label, "main");
    EXPECT_EQ(k.rig.gait, Gait::Run);
    ASSERT_EQ(k.rig.legs.size(), 2u);
    EXPECT_EQ(k.rig.legs[0].offset, Vector3(0, -1, 0));
    EXPECT_EQ(k.rig.legs[1].length, 0.5f);
    ASSERT_EQ(k.rigs.size(), 2u);
    EXPECT_EQ(k.rigs[1].legs.size(), 1u);
    EXPECT_EQ(k.target.get(), world.findByPath("Hub/Arm/Hand"));
    EXPECT_EQ(k.peer.get(), kindsAt(world, "Other"));
    // The empty entry has to keep its slot: if it were dropped, Hub/Arm would move from index 2 to
    // index 1.
    ASSERT_EQ(k.targets.size(), 3u);
    EXPECT_EQ(k.targets[0].get(), world.findByPath("Other"));
    EXPECT_EQ(k.targets[1].get(), nullptr);
    EXPECT_EQ(k.targets[2].get(), world.findByPath("Hub/Arm"));
    ASSERT_TRUE(k.spawn);
    EXPECT_EQ(k.spawn.get()->name(), "Bullet");
    // One call for each operation of Kinds: the ping without an argument and the five that take
    // one.
    EXPECT_EQ(k.onHit.persistentCalls().size(), 6u);

    const auto* health = hub->getComponent<scene_test::Health>();
    ASSERT_NE(health, nullptr);
    EXPECT_FALSE(health->enabled());
    EXPECT_EQ(health->maxHealth, 250);

    const Kinds& other = *kindsAt(world, "Other");
    EXPECT_EQ(other.tint, Color(0.1f, 0.2f, 0.3f, 0.4f));
    // Empty references have to stay empty as well, rather than fail to load or pick up some
    // object.
    EXPECT_EQ(other.target.get(), nullptr);
    EXPECT_FALSE(other.spawn);

    // The instance: template values, the override, and the template's own references.
    const Kinds& guard = *kindsAt(world, "Guard");
    EXPECT_EQ(guard.count, 11);
    EXPECT_EQ(guard.title, "grunt");
    EXPECT_EQ(guard.target.get(), world.findByPath("Guard/Gun/Muzzle"));
    // A reference from the template to its own root must land on this instance, so the component
    // points to itself.
    EXPECT_EQ(guard.peer.get(), &guard);
}

// Fires the event and checks that every argument kind arrived.
void expectEventArguments(const World& world) {
    ASSERT_NE(kindsAt(world, "Hub"), nullptr);
    ASSERT_NE(kindsAt(world, "Other"), nullptr);
    kindsAt(world, "Hub")->onHit.invoke();
    const Kinds& other = *kindsAt(world, "Other");
    // The event sits on Hub but its calls act on Other. The values expected below differ from the
    // field defaults (false, 0, empty, null), so each one proves that its argument was delivered.
    EXPECT_EQ(other.pings, 1);
    EXPECT_TRUE(other.lastBool);
    EXPECT_EQ(other.lastInt, 7);
    EXPECT_EQ(other.lastFloat, 0.125f);
    EXPECT_EQ(other.lastString, "go");
    EXPECT_EQ(other.lastObject.get(), world.findByPath("Hub/Arm"));
}

TEST(SceneRoundTrip, EveryFieldKindSurvivesSaveAndReload) {
    // Lives outside the block so that only the JSON outlasts the first world and library. The
    // reload below cannot lean on objects left over from the first load.
    Json first;
    {
        World world;
        world.setBuildList({"RoundTrip"});
        SceneLibrary library(dataRoot());
        world.setSceneLoader([&](Scene& scene) { return library.load(scene); });
        ASSERT_TRUE(world.loadScene("RoundTrip"));
        ASSERT_TRUE(world.applyPendingSceneLoad());
        expectFixtureValues(world);
        first = saveScene(world.activeScene());
        expectEventArguments(world);
    }

    // References are written as scene paths and templates by name.
    const Json& hubFields = first["objects"][0]["components"][0]["fields"];
    // The indexes behind hubFields rely on Hub being the first root and SceneKinds its first
    // component.
    EXPECT_EQ(hubFields["target"], "Hub/Arm/Hand");
    EXPECT_EQ(hubFields["peer"], "Other");
    EXPECT_EQ(hubFields["targets"], Json::parse(R"(["Other", null, "Hub/Arm"])"));
    EXPECT_EQ(hubFields["spawn"], "Bullet");
    EXPECT_EQ(hubFields["gait"], "Walk");
    // Index 5 is the last of the six calls, the one that passes an object. Its argument is written
    // as a path, like a plain reference field.
    EXPECT_EQ(hubFields["onHit"][5]["arg"], "Hub/Arm");

    World world;
    SceneLibrary library(dataRoot());
    std::vector<std::string> errors;
    // The message is built only when the load fails, and then front() needs at least one error in
    // the list.
    ASSERT_TRUE(library.loadText(world.activeScene(), first.dump(), "saved.json", errors)) << errors.front();
    expectFixtureValues(world);
    // Saving the reloaded scene must give identical JSON, which also catches differences in fields
    // that the value checks do not look at.
    EXPECT_EQ(saveScene(world.activeScene()), first);
    expectEventArguments(world);
}

TEST(SceneRoundTrip, RotationInEulerDegreesOrQuaternion) {
    World world;
    SceneLibrary library(dataRoot());
    std::vector<std::string> errors;
    ASSERT_TRUE(library.loadText(world.activeScene(), R"({"objects": [
        {"name": "E", "transform": {"rotation": [30, 45, 60]}},
        {"name": "Q", "transform": {"rotation": [0, 0, 2, 0]}}]})", "r.json", errors));
    // The number of entries picks the form: three are Euler angles in degrees, four are a
    // quaternion in x, y, z, w order.
    EXPECT_LT(Quaternion::Angle(world.findByPath("E")->transform().localRotation(), Quaternion::Euler(30, 45, 60)), 0.01f);
    // A quaternion is normalised: [0, 0, 2, 0] is half a turn about z.
    EXPECT_EQ(world.findByPath("Q")->transform().localRotation(), Quaternion(0, 0, 1, 0));
}

}  // namespace
}  // namespace pd
