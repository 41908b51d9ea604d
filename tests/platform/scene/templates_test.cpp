/*
 * Covers templates from lookup to independent copies. A SceneLibrary turns a name into a
 * TemplateRef, and a copy is then made either by instantiate or by a "template" entry in a scene
 * given to loadText. The central rule is that references written inside a template point into the
 * copy that holds them, which expectSoldierWiring checks wherever an unmodified Soldier is
 * expected. Other tests pin down the exact error texts, what is cached, and which library is
 * current while several are alive.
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
using scene_test::journal;
using scene_test::Kinds;
using Lines = std::vector<std::string>;

// The path is relative to root, unlike World::findByPath. A null root gives null, so a missing
// object ends in a failed check instead of a crash.
GameObject* below(GameObject* root, std::string_view path) {
    Transform* t = root ? root->transform().find(path) : nullptr;
    return t ? &t->gameObject() : nullptr;
}

void expectNear(Vector3 a, Vector3 b) {
    EXPECT_LT(Vector3::Distance(a, b), 1e-4f) << a.x << " " << a.y << " " << a.z;
}

// The Soldier template's own references, checked on one instance.
void expectSoldierWiring(GameObject* s) {
    ASSERT_NE(s, nullptr);
    GameObject* gun = below(s, "Gun");
    GameObject* muzzle = below(s, "Gun/Muzzle");
    // Gun needs no check of its own: a muzzle found at Gun/Muzzle means that its parent exists.
    ASSERT_NE(muzzle, nullptr);
    const Kinds* k = s->getComponent<Kinds>();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->target.get(), muzzle);
    EXPECT_EQ(k->peer.get(), k);
    ASSERT_EQ(k->onHit.persistentCalls().size(), 1u);
    // Targets and arguments of event calls are references too and must be moved to the copy like
    // plain fields. std::get throws if the argument holds another kind of value.
    EXPECT_EQ(k->onHit.persistentCalls()[0].target.get(), gun);
    EXPECT_EQ(std::get<Ref<GameObject>>(k->onHit.persistentCalls()[0].argument).get(), muzzle);
    // This one points upwards, from a child to the root of the copy.
    EXPECT_EQ(gun->getComponent<Kinds>()->target.get(), s);
    EXPECT_EQ(s->getComponent<scene_test::Probe>()->buddy.get(), gun);
}

TEST(SceneTemplates, InstantiateBuildsAtThePoseAndWakesInsideTheCall) {
    World world;
    SceneLibrary library(dataRoot());
    Lines errors;
    TemplateRef soldier = library.getTemplate("Soldier", errors);
    ASSERT_TRUE(soldier) << errors.front();

    journal().clear();
    const Vector3 at(10, 0, 5);
    const Quaternion facing = Quaternion::Euler(0, 90, 0);
    GameObject* first = instantiate(soldier, at, facing);
    // Read straight after the call, so awake and enable must have run inside it. No start appears
    // until a frame runs.
    EXPECT_EQ(journal(), (Lines{"awake Soldier", "enable Soldier"}));
    GameObject* second = instantiate(soldier, Vector3(-3, 0, 0), Quaternion::identity());

    ASSERT_NE(first, nullptr);
    expectNear(first->transform().position(), at);
    EXPECT_LT(Quaternion::Angle(first->transform().rotation(), facing), 0.01f);
    // Gun sits at (0.5, 1, 0) in Soldier's space. The offset has to be turned by facing first:
    // adding it unturned would give (10.5, 1, 5) and fail.
    expectNear(below(first, "Gun")->transform().position(), at + facing * Vector3(0.5f, 1, 0));
    EXPECT_EQ(first->layer(), 8);
    // Each instance's references point to its own objects.
    expectSoldierWiring(first);
    // Checked after both copies exist, so a second instantiate that redirected references of the
    // first would be noticed by the pair of calls.
    expectSoldierWiring(second);

    journal().clear();
    world.frame(1.0 / 60);
    // Both copies are roots with the same name, so their lines look alike. Two lines mean one
    // start for each.
    EXPECT_EQ(journal(), (Lines{"start Soldier", "start Soldier"}));
}

TEST(SceneTemplates, InstantiateUnderAParentKeepsTheWorldPose) {
    World world;
    SceneLibrary library(dataRoot());
    Lines errors;
    GameObject* parent = GameObject::create("Spawner");
    // The parent is moved and turned on purpose. If the pose were taken as local to it, the
    // soldier would not end up at (4, 0, 0) with no rotation.
    parent->transform().setPosition(Vector3(1, 2, 3));
    parent->transform().setRotation(Quaternion::Euler(0, 45, 0));
    GameObject* s = instantiate(library.getTemplate("Soldier", errors), Vector3(4, 0, 0), Quaternion::identity(),
                                &parent->transform());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->transform().parent(), &parent->transform());
    EXPECT_EQ(s->path(), "Spawner/Soldier");
    expectNear(s->transform().position(), Vector3(4, 0, 0));
    EXPECT_LT(Quaternion::Angle(s->transform().rotation(), Quaternion::identity()), 0.01f);
    expectSoldierWiring(s);
}

TEST(SceneTemplates, InstanceInASceneTakesOverridesAndAdditions) {
    World world;
    SceneLibrary library(dataRoot());
    Lines errors;
    // Paths in overrides, added components and added children are scene paths, hence "Guard/Gun"
    // from Radio. Paths in the template's own file start at the template's root.
    ASSERT_TRUE(library.loadText(world.activeScene(), R"({"objects": [
        {"template": "Soldier", "name": "Guard", "tag": "Enemy", "layer": 9, "active": false,
         "transform": {"scale": [3, 3, 3]},
         "overrides": [{"type": "SceneKinds", "fields": {"count": 11, "target": "Post"}}],
         "components": [{"type": "SceneHealth", "fields": {"maxHealth": 5}}],
         "children": [{"name": "Radio", "components": [{"type": "SceneKinds", "fields": {"target": "Guard/Gun"}}]}]},
        {"name": "Post"}]})", "data/scenes/Guarded.json", errors))
        << errors.front();
    // Found and fully built although it is inactive.
    GameObject* guard = world.findByPath("Guard");
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(guard->tag(), "Enemy");
    EXPECT_EQ(guard->layer(), 9);
    EXPECT_FALSE(guard->activeSelf());
    EXPECT_EQ(guard->transform().localScale(), Vector3(3, 3, 3));
    const Kinds* k = guard->getComponent<Kinds>();
    EXPECT_EQ(k->count, 11);
    EXPECT_EQ(k->title, "grunt");  // untouched template value
    EXPECT_EQ(k->target.get(), world.findByPath("Post"));  // a scene path, pointing forward
    // The override replaced target on this same component, but peer was not named in it and keeps
    // the template's self-reference.
    EXPECT_EQ(k->peer.get(), k);
    EXPECT_EQ(guard->getComponent<scene_test::Health>()->maxHealth, 5);
    // Gun from the template comes first, and the added Radio follows at index 1.
    ASSERT_EQ(guard->transform().childCount(), 2);
    EXPECT_EQ(guard->transform().getChild(1)->gameObject().name(), "Radio");
    EXPECT_EQ(world.findByPath("Guard/Radio")->getComponent<Kinds>()->target.get(), world.findByPath("Guard/Gun"));
}

TEST(SceneTemplates, NestedTemplatesResolveEachFileFromItsOwnRoot) {
    World world;
    SceneLibrary library(dataRoot());
    Lines errors;
    GameObject* squad = instantiate(library.getTemplate("Squad", errors), Vector3(), Quaternion::identity());
    // errors is read only if the instance is null, and then it must hold the reason that
    // getTemplate gave.
    ASSERT_NE(squad, nullptr) << errors.front();
    GameObject* leader = below(squad, "Leader");
    ASSERT_NE(leader, nullptr);
    // Squad's path runs through the nested instance, so the Soldier's children must exist before
    // Squad's references are resolved.
    EXPECT_EQ(squad->getComponent<Kinds>()->target.get(), below(squad, "Leader/Gun"));
    // Squad's override, written with Squad's paths.
    EXPECT_EQ(leader->getComponent<Kinds>()->count, 9);
    // In a plain Soldier this target is the muzzle. The override redirects it, which is why
    // expectSoldierWiring does not fit the Leader.
    EXPECT_EQ(leader->getComponent<Kinds>()->target.get(), below(squad, "Rear"));
    // Soldier's own references, from the Leader.
    EXPECT_EQ(below(leader, "Gun")->getComponent<Kinds>()->target.get(), leader);
    EXPECT_EQ(leader->getComponent<Kinds>()->peer.get(), leader->getComponent<Kinds>());
}

TEST(SceneTemplates, LookupsAreCachedAndFailuresExplained) {
    World world;
    SceneLibrary library(dataRoot());
    // Constructing a library is enough to make it the current one.
    EXPECT_EQ(SceneLibrary::current(), &library);
    Lines errors;
    TemplateRef a = library.getTemplate("Bullet", errors);
    TemplateRef b = library.getTemplate("Bullet", errors);
    EXPECT_TRUE(errors.empty());
    // The same object comes back, so the second lookup did not build the template again.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a.get()->name(), "Bullet");

    // A name to ask for and the complete list of errors it must give, in order.
    struct Case {
        const char* name;
        Lines errors;
    };
    // The inner fault comes first and its consequences follow. Asking for CycleB loads CycleA,
    // which needs CycleB again, so the cycle is reported in CycleA's file, then CycleA is refused
    // as a part of CycleB, and last CycleB itself is refused. A name with dots fails on its
    // characters.
    const std::vector<Case> cases = {
        {"Nobody", {"data/templates/Nobody.json: expected a known template (unknown template 'Nobody')"}},
        {"../scenes/RoundTrip",
         {"data/templates/../scenes/RoundTrip.json: expected a template name of letters, digits, '_', '-' and '/'"}},
        {"CycleB",
         {"data/templates/CycleA.json: CycleA/B: template: expected a template that does not contain itself "
          "(template cycle CycleB -> CycleA -> CycleB)",
          "data/templates/CycleB.json: CycleB/A: template: expected a valid template 'CycleA' (it has errors)",
          "data/templates/CycleB.json: expected a valid template 'CycleB' (it has errors)"}},
        // The used template is sound; the file's own override on it is still checked.
        {"BadVeteran",
         {"data/templates/BadVeteran.json: BadVeteran: SceneKinds: target: expected an object at path 'Nowhere' in the "
          "template (dangling reference)",
          "data/templates/BadVeteran.json: expected a valid template 'BadVeteran' (it has errors)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Asked twice: the cached answer says the same.
        for (int i = 0; i < 2; ++i) {
            // A fresh list for each round, so the comparison covers only what this one call added.
            Lines e;
            LogCapture log;
            EXPECT_FALSE(library.getTemplate(c.name, e));
            EXPECT_EQ(e, c.errors);
            // Each error is logged once per call, and the cached answer logs them again.
            EXPECT_EQ(static_cast<int>(log.lines().size()), static_cast<int>(c.errors.size()));
        }
    }
}

// A template loaded with no world to try it in is checked by the first
// template that uses it once a world exists: its faults are not skipped.
TEST(SceneTemplates, TemplateLoadedBeforeAnyWorldIsCheckedWhereItIsUsed) {
    // Comes before the World on purpose: the first lookup below must happen while no world exists.
    SceneLibrary library(dataRoot());
    Lines errors;
    // Succeeds despite two faults in the file, because they show only when the template is tried
    // out in a world.
    EXPECT_TRUE(library.getTemplate("BrokenGun", errors));
    World world;
    LogCapture log;
    EXPECT_FALSE(library.getTemplate("BrokenSquad", errors));
    // The first two lines name BrokenGun's file although BrokenSquad was asked for: faults are
    // reported where they were written, and the last line says what that means for the template
    // requested.
    const Lines expected = {
        "data/templates/BrokenGun.json: BrokenGun: SceneKinds: target: expected an object at path 'Barrel/Nope' in the "
        "template (dangling reference)",
        "data/templates/BrokenGun.json: BrokenGun/Barrel: SceneHealth: maxHealth: expected a number",
        "data/templates/BrokenSquad.json: expected a valid template 'BrokenSquad' (it has errors)"};
    EXPECT_EQ(errors, expected);
    EXPECT_EQ(log.lines().size(), expected.size());
}

// Instances share the template's plan below their root: what one instance
// overrides or adds stays its own, and a template whose root is itself an
// instance puts the used template's children first, then its own, then the
// instance's.
TEST(SceneTemplates, InstancesOfOnePlanAreIndependentCopies) {
    World world;
    SceneLibrary library(dataRoot());
    Lines errors;
    ASSERT_TRUE(library.loadText(world.activeScene(), R"({"objects": [
        {"template": "Veteran", "name": "First",
         "overrides": [{"type": "SceneKinds", "fields": {"count": 11}}],
         "children": [{"name": "Radio"}]},
        {"template": "Veteran", "name": "Second"}]})", "data/scenes/Veterans.json", errors))
        << errors.front();
    // A third copy, made by code instead of by the scene, so both ways of using the plan are
    // compared.
    GameObject* instantiated = instantiate(library.getTemplate("Veteran", errors), Vector3(), Quaternion::identity());
    // Keeps sibling order, which the comparisons below depend on.
    auto childNames = [](const GameObject* g) {
        Lines names;
        for (const Transform* c : g->transform().children()) names.push_back(c->gameObject().name());
        return names;
    };
    GameObject* first = world.findByPath("First");
    GameObject* second = world.findByPath("Second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(instantiated, nullptr);
    // Gun comes from Soldier, Medal from Veteran and Radio from the scene entry, in that order.
    EXPECT_EQ(childNames(first), (Lines{"Gun", "Medal", "Radio"}));
    EXPECT_EQ(childNames(second), (Lines{"Gun", "Medal"}));
    EXPECT_EQ(childNames(instantiated), (Lines{"Gun", "Medal"}));
    EXPECT_EQ(first->getComponent<Kinds>()->count, 11);
    // 7 is the value without an override. If First's 11 had been written into the shared plan, the
    // other two copies would show it.
    EXPECT_EQ(second->getComponent<Kinds>()->count, 7);
    EXPECT_EQ(instantiated->getComponent<Kinds>()->count, 7);
    for (GameObject* v : {first, second, instantiated}) {
        SCOPED_TRACE(v->name());
        expectSoldierWiring(v);
        // Medal is added by Veteran, yet its target lies in the part that comes from Soldier, so
        // the path has to cross from one template into the other.
        EXPECT_EQ(below(v, "Medal")->getComponent<Kinds>()->target.get(), below(v, "Gun/Muzzle"));
    }
    EXPECT_NE(below(first, "Gun"), below(second, "Gun"));
    // Taking one copy apart leaves the others whole.
    destroy(first);
    // A whole frame runs first, so destruction work left to the frame is done before Second is
    // examined.
    world.frame(1.0 / 60);
    expectSoldierWiring(second);
    EXPECT_EQ(childNames(second), (Lines{"Gun", "Medal"}));
}

TEST(SceneTemplates, CurrentLibraryIsTheLatestStillAlive) {
    // Holds only while no other library is alive in the process. The tests here keep theirs as
    // locals, so each is gone when its test ends.
    EXPECT_EQ(SceneLibrary::current(), nullptr);
    SceneLibrary first(dataRoot());
    {
        // The path is never read here, as no template is asked of this library.
        SceneLibrary second("/elsewhere");
        EXPECT_EQ(SceneLibrary::current(), &second);
    }
    // The end of the inner scope brings back the earlier library instead of leaving none.
    EXPECT_EQ(SceneLibrary::current(), &first);
    // The right-hand side is the fixture function, the left one the library's own accessor.
    EXPECT_EQ(first.dataRoot(), dataRoot());
}

TEST(SceneTemplates, TemplateFieldSpawnsItsTemplate) {
    World world;
    SceneLibrary library(dataRoot());
    Lines errors;
    ASSERT_TRUE(library.loadText(world.activeScene(),
                                 R"({"objects": [{"name": "Gun", "components": [{"type": "SceneKinds", "fields": {"spawn": "Bullet"}}]}]})",
                                 "data/scenes/Gun.json", errors));
    const Kinds* k = world.findByPath("Gun")->getComponent<Kinds>();
    // The field needs no lookup by the caller: loading the scene has already turned the name
    // "Bullet" into a usable template.
    GameObject* bullet = instantiate(k->spawn, Vector3(0, 1, 0), Quaternion::identity());
    ASSERT_NE(bullet, nullptr);
    // Health's default speed is 1, so 40 must come from the template.
    EXPECT_EQ(bullet->getComponent<scene_test::Health>()->speed, 40);
    // The field and a lookup by name share one cached template.
    EXPECT_EQ(k->spawn.get(), library.getTemplate("Bullet", errors).get());
}

}  // namespace
}  // namespace pd
