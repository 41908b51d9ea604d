/*
 * Checks what instantiate does with the references held in a copied object tree. A scene is loaded
 * from JSON text, its Tank is cloned, and references are compared by address: those into the tree
 * must lead to the copy's own objects, those to outside objects must stay as they were. The
 * journal shows which components woke during the copy. A second test covers a component type the
 * cloner does not know, which is dropped with one log line while the rest is copied.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/scene/scene_fixtures.h"
#include "platform/scene/scene_loader.h"

namespace pd {
namespace {

using scene_test::dataRoot;
using scene_test::journal;
using scene_test::Kinds;
using Lines = std::vector<std::string>;

// Not registered: the cloner cannot copy it.
class Unlisted : public Component {};

// Searches from a given object rather than from the world, because the copy is also named Tank and
// a world path could not tell the two trees apart. A null root or an unknown path gives nullptr.
GameObject* below(GameObject* root, std::string_view path) {
    Transform* t = root ? root->transform().find(path) : nullptr;
    return t ? &t->gameObject() : nullptr;
}

// Holds inner and outer references in plain fields, in a list with a null entry, and in event
// targets and arguments. Turret also points up to its parent, so links must be redirected in both
// directions.
constexpr const char* kTankScene = R"({"objects": [
    {"name": "Tank", "layer": 4, "components": [{"type": "SceneKinds", "fields": {
        "count": 5, "gait": "Run", "rig": {"label": "tracks", "legs": [{"length": 2}]},
        "target": "Tank/Turret", "peer": "Base", "targets": ["Tank", "Base", null], "spawn": "Bullet",
        "onHit": [{"target": "Tank/Turret", "component": "SceneKinds", "op": "TakeObject", "arg": "Tank"},
                  {"target": "Base", "component": "SceneKinds", "op": "TakeObject", "arg": "Base"}]}}],
     "children": [{"name": "Turret", "transform": {"position": [0, 2, 0]},
                   "components": [{"type": "SceneKinds", "enabled": false, "fields": {"peer": "Tank", "target": "Base"}},
                                  {"type": "SceneProbe", "fields": {"buddy": "Tank"}}]}]},
    {"name": "Base", "components": [{"type": "SceneKinds"}]}]})";

TEST(SceneClone, InternalReferencesFollowTheCloneExternalOnesStay) {
    World world;
    SceneLibrary library(dataRoot());
    Lines errors;
    ASSERT_TRUE(library.loadText(world.activeScene(), kTankScene, "data/scenes/Tank.json", errors)) << errors.front();
    GameObject* tank = world.findByPath("Tank");
    GameObject* base = world.findByPath("Base");

    // Drops whatever loading the scene has written, so the next comparison sees the clone's lines
    // alone.
    journal().clear();
    GameObject* copy = instantiate(*tank, Vector3(0, 0, 20), Quaternion::Euler(0, 180, 0));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, tank);
    EXPECT_EQ(journal(), (Lines{"awake Tank/Turret", "enable Tank/Turret"}));
    EXPECT_LT(Vector3::Distance(copy->transform().position(), Vector3(0, 0, 20)), 1e-4f);
    EXPECT_LT(Quaternion::Angle(copy->transform().rotation(), Quaternion::Euler(0, 180, 0)), 0.01f);
    EXPECT_EQ(copy->layer(), 4);

    GameObject* turret = below(copy, "Turret");
    ASSERT_NE(turret, nullptr);
    ASSERT_NE(turret, below(tank, "Turret"));
    // The placement given to instantiate applies to the root; the child keeps its local offset.
    EXPECT_EQ(turret->transform().localPosition(), Vector3(0, 2, 0));

    const Kinds* k = copy->getComponent<Kinds>();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->count, 5);
    EXPECT_EQ(k->gait, scene_test::Gait::Run);
    EXPECT_EQ(k->rig.label, "tracks");
    EXPECT_EQ(k->rig.legs.at(0).length, 2);
    EXPECT_EQ(k->target.get(), turret);
    EXPECT_EQ(k->peer.get(), base->getComponent<Kinds>());
    ASSERT_EQ(k->targets.size(), 3u);
    EXPECT_EQ(k->targets[0].get(), copy);
    EXPECT_EQ(k->targets[1].get(), base);
    EXPECT_EQ(k->targets[2].get(), nullptr);
    EXPECT_EQ(k->spawn.get(), tank->getComponent<Kinds>()->spawn.get());
    const auto& calls = k->onHit.persistentCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].target.get(), turret);
    // std::get throws if the argument has another type, so this also checks that it stayed an
    // object reference.
    EXPECT_EQ(std::get<Ref<GameObject>>(calls[0].argument).get(), copy);
    EXPECT_EQ(calls[1].target.get(), base);
    EXPECT_EQ(std::get<Ref<GameObject>>(calls[1].argument).get(), base);

    const Kinds* tk = turret->getComponent<Kinds>();
    EXPECT_FALSE(tk->enabled());
    EXPECT_EQ(tk->peer.get(), k);
    EXPECT_EQ(tk->target.get(), base);
    EXPECT_EQ(turret->getComponent<scene_test::Probe>()->buddy.get(), copy);

    // The original still points at its own objects.
    EXPECT_EQ(tank->getComponent<Kinds>()->target.get(), below(tank, "Turret"));
    EXPECT_EQ(below(tank, "Turret")->getComponent<Kinds>()->peer.get(), tank->getComponent<Kinds>());
}

TEST(SceneClone, UnregisteredComponentsAreLeftOutWithAnErrorLine) {
    World world;
    GameObject* g = GameObject::create("Crate");
    g->addComponent<Unlisted>();
    // Added after the unlisted component, so the copy must go on past the one it skips.
    g->addComponent<Kinds>()->count = 3;
    LogCapture log;
    GameObject* copy = instantiate(*g, Vector3(), Quaternion::identity());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getComponent<Unlisted>(), nullptr);
    EXPECT_EQ(copy->getComponent<Kinds>()->count, 3);
    ASSERT_EQ(log.lines().size(), 1u);
    // The text of a typeid name differs between compilers, so the expected line is built from it.
    EXPECT_EQ(log.lines()[0].text,
              std::string("Crate: ") + typeid(Unlisted).name() + ": left out of the copy (not a registered component type)");
}

}  // namespace
}  // namespace pd
