/*
 * Exercises the life of game objects and components: handles, layers, lookups by type and path,
 * scene order and the list of roots. Each test constructs a World before it creates objects,
 * because GameObject::create takes no world argument. Destruction comes in two forms: destroy
 * waits for the end of a frame, so a world.frame call must follow before the result shows, while
 * destroyImmediate acts at once. Small component types with a number or an extra interface let the
 * tests tell which instance a lookup returned.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace pd {
namespace {

// The number identifies an instance, so a test can tell which of several markers a lookup found.
// Siren and SubMarker derive from it to check that asking for a base type finds subclasses.
class Marker : public Component {
public:
    explicit Marker(int n = 0) : n(n) {}
    int n;
};
class Other : public Component {};

// Adds the comparison's result, 0 or 1, for each captured line, so lines of other levels don't
// disturb the count.
int errorLines(const LogCapture& log) {
    int n = 0;
    for (const auto& l : log.lines()) n += l.level == LogLevel::Error;
    return n;
}

TEST(Refs, ReadEmptyOnceDestroyedEvenWhenTheSlotIsReused) {
    World world;
    GameObject* g = GameObject::create("Old");
    Marker* m = g->addComponent<Marker>();
    Ref<GameObject> objectRef(g);
    Ref<Marker> componentRef(m);
    // A handle to a base type can be made from one to a derived type, and must go empty together
    // with it.
    Ref<Component> baseRef(componentRef);
    const ObjectId oldId = g->id();
    ASSERT_EQ(objectRef.get(), g);
    ASSERT_EQ(baseRef.get(), m);

    destroy(g);
    EXPECT_TRUE(objectRef) << "destroy takes effect at the end of the frame";
    world.frame(0.01);
    EXPECT_FALSE(objectRef);
    EXPECT_FALSE(componentRef);
    EXPECT_FALSE(baseRef);
    EXPECT_EQ(Object::find(oldId), nullptr);

    // Fill freed slots until a new object lands on the old one's index.
    std::vector<Ref<GameObject>> fresh;
    GameObject* reuse = nullptr;
    // Stops at the first new object that shares the old index. If 64 creations don't bring the
    // slot back, the assertion after the loop fails rather than letting the test pass without
    // having tried reuse.
    for (int i = 0; i < 64 && !reuse; ++i) {
        GameObject* n = GameObject::create("New" + std::to_string(i));
        fresh.emplace_back(n);
        if (n->id().index == oldId.index) reuse = n;
    }
    ASSERT_NE(reuse, nullptr);
    // The index is equal here, yet the ids must differ. That difference is what keeps objectRef
    // empty instead of making it point at the newcomer.
    EXPECT_NE(reuse->id(), oldId);
    EXPECT_FALSE(objectRef);
    EXPECT_EQ(Ref<GameObject>(reuse).get(), reuse);
    EXPECT_EQ(Object::find(reuse->id()), reuse);
}

TEST(Refs, EmptyAndResetRefs) {
    World world;
    Ref<GameObject> empty;
    EXPECT_FALSE(empty);
    // A default handle and one made from null compare equal, so there is only one kind of empty.
    EXPECT_EQ(empty, Ref<GameObject>(nullptr));
    GameObject* g = GameObject::create("G");
    Ref<GameObject> r = g;
    EXPECT_EQ(r, g);
    r = nullptr;
    EXPECT_FALSE(r);
    EXPECT_EQ(Object::find(ObjectId{}), nullptr);
}

TEST(GameObjects, LayerOutsideZeroToThirtyOneIsAnErrorAndKeepsTheLayer) {
    struct Case {
        int layer;
        bool accepted;
    };
    const Case cases[] = {{0, true}, {8, true}, {31, true}, {-1, false}, {32, false}, {1 << 20, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        World world;
        // Capture starts afresh for each case, so the expected count is 0 or 1 and not a running
        // total.
        LogCapture log;
        GameObject* g = GameObject::create("G");
        // Starting from 5, which is in no case, separates a kept layer from a default one: after
        // setLayer(32) the layer must still read 5.
        g->setLayer(5);
        g->setLayer(c.layer);
        EXPECT_EQ(g->layer(), c.accepted ? c.layer : 5);
        EXPECT_EQ(errorLines(log), c.accepted ? 0 : 1);
    }
}

TEST(GameObjects, ComponentLookupsWalkTheTree) {
    World world;
    GameObject* root = GameObject::create("Root");
    GameObject* mid = GameObject::create("Mid", &root->transform());
    GameObject* leaf = GameObject::create("Leaf", &mid->transform());
    Marker* onLeaf = leaf->addComponent<Marker>(1);
    Marker* onMid = mid->addComponent<Marker>(2);
    mid->addComponent<Marker>(3);
    // Mid carries two markers, and the single lookup returns the one added first.
    EXPECT_EQ(root->getComponentInChildren<Marker>(), onMid);
    // The search upwards begins at the object itself, so Leaf finds its own marker before Mid's.
    EXPECT_EQ(leaf->getComponentInParent<Marker>(), onLeaf);
    EXPECT_EQ(root->getComponentInParent<Marker>(), nullptr);
    std::vector<Marker*> all;
    root->getComponentsInChildren(all);
    // An object's own components come first, in the order added, and then those of its children: 2
    // and 3 from Mid, then 1 from Leaf.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0]->n, 2);
    EXPECT_EQ(all[1]->n, 3);
    EXPECT_EQ(all[2]->n, 1);

    // Switching Mid off hides Leaf's marker too, although Leaf itself was never switched off.
    // Passing true brings inactive objects back into the search.
    mid->setActive(false);
    EXPECT_EQ(root->getComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(root->getComponentInChildren<Marker>(true), onMid);
    EXPECT_EQ(onLeaf->getComponent<Other>(), nullptr);
    EXPECT_EQ(leaf->path(), "Root/Mid/Leaf");
}

// An interface that is not the component's first base sits at an offset
// inside the object; lookups repeated over many objects of several types must
// give each object's own part, or none, every time.
class Loud {
public:
    virtual ~Loud() = default;
    virtual int volume() const = 0;
};
// Loud is the second base, so a Loud pointer to a Speaker holds a different address from the
// Component pointer. A lookup that merely reinterpreted the pointer would call through the wrong
// part.
class Speaker : public Component, public Loud {
public:
    explicit Speaker(int v = 0) : v(v) {}
    int volume() const override { return v; }
    int v;
};
// Answers to both Marker and Loud, so one object must satisfy two lookups with two different
// addresses.
class Siren : public Marker, public Loud {
public:
    int volume() const override { return 99; }
};

TEST(Lookups, InterfaceLookupsGiveEachObjectsOwnPartOnEveryAsk) {
    World world;
    std::vector<GameObject*> objects;
    // The six objects cycle through three kinds: 0 and 3 get a Marker, 1 and 4 a Speaker, 2 and 5
    // a Siren. Two of each kind show whether an answer worked out for one object is wrongly given
    // for its twin.
    for (int i = 0; i < 6; ++i) {
        GameObject* g = GameObject::create("G" + std::to_string(i));
        if (i % 3 == 0) g->addComponent<Marker>(i);
        if (i % 3 == 1) g->addComponent<Speaker>(i);
        if (i % 3 == 2) g->addComponent<Siren>();
        g->addComponent<Other>();
        objects.push_back(g);
    }
    // Later rounds ask the same questions after other types have been looked up in between, so an
    // answer that is right only the first time fails.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 6; ++i) {
            GameObject* g = objects[static_cast<std::size_t>(i)];
            const Loud* loud = g->getComponent<Loud>();
            Marker* marker = g->getComponent<Marker>();
            const Component* first = g->components().front().get();
            switch (i % 3) {
                case 0:
                    EXPECT_EQ(loud, nullptr);
                    ASSERT_NE(marker, nullptr);
                    EXPECT_EQ(marker->n, i);
                    break;
                case 1:
                    ASSERT_NE(loud, nullptr);
                    // The language's own cast supplies the correct address to compare with,
                    // including the offset of the second base.
                    EXPECT_EQ(loud, dynamic_cast<const Loud*>(first));
                    EXPECT_EQ(loud->volume(), i);
                    EXPECT_EQ(marker, nullptr);
                    break;
                case 2:
                    ASSERT_NE(loud, nullptr);
                    EXPECT_EQ(loud, dynamic_cast<const Loud*>(first));
                    EXPECT_EQ(loud->volume(), 99);
                    EXPECT_EQ(marker, first);
                    break;
            }
            // Other was added last to each object, which makes it the back of the component list
            // whatever came first.
            EXPECT_EQ(g->getComponent<Other>(), g->components().back().get());
            EXPECT_EQ(g->getComponent<Siren>() != nullptr, i % 3 == 2);
        }
    }
}

TEST(Lookups, FindObjectOfTypeSearchesActiveObjectsInSceneOrder) {
    World world;
    EXPECT_EQ(findObjectOfType<Marker>(), nullptr);
    GameObject* hidden = GameObject::create("Hidden");
    hidden->setActive(false);
    Marker* inactive = hidden->addComponent<Marker>(1);
    GameObject* a = GameObject::create("A");
    a->addComponent<Other>();
    GameObject* child = GameObject::create("Child", &a->transform());
    Marker* first = child->addComponent<Marker>(2);
    Marker* later = GameObject::create("B")->addComponent<Marker>(3);
    later->setEnabled(false);

    EXPECT_EQ(findObjectOfType<Marker>(), first);
    EXPECT_EQ(findObjectOfType<Marker>(true), inactive);
    // This hides Child along with its parent, so the search passes over marker 2 and reaches
    // marker 3 on B.
    a->setActive(false);
    EXPECT_EQ(findObjectOfType<Marker>(), later) << "a disabled component on an active object counts";
    destroy(&later->gameObject());
    world.frame(0.01);
    EXPECT_EQ(findObjectOfType<Marker>(), nullptr);
    // Hidden, A and Child still exist but are inactive, which is why the plain search finds no
    // Marker while this one, with true, still finds A's Other.
    EXPECT_EQ(findObjectOfType<Other>(true), a->getComponent<Other>());
}

class SubMarker : public Marker {};

TEST(Lookups, ComponentsOfTypeFollowComponentsAsTheyComeAndGo) {
    World world;
    GameObject* hidden = GameObject::create("Hidden");
    hidden->setActive(false);
    Marker* before = hidden->addComponent<Marker>(1);
    GameObject* a = GameObject::create("A");
    a->addComponent<Other>();
    EXPECT_EQ(world.componentsOfType<Marker>(), (std::vector<Component*>{before})) << "inactive ones count";
    EXPECT_TRUE(world.componentsOfType<SubMarker>().empty());

    Marker* sub = a->addComponent<SubMarker>();
    Marker* later = GameObject::create("B")->addComponent<Marker>(3);
    // The list is grouped by concrete type, not sorted by age or scene position: sub was made
    // before later, yet follows it because both plain Markers come first.
    EXPECT_EQ(world.componentsOfType<Marker>(), (std::vector<Component*>{before, later, sub}))
        << "subclasses count; each concrete type in the order made";
    EXPECT_EQ(world.componentsOfType<SubMarker>(), (std::vector<Component*>{sub}));
    EXPECT_EQ(world.componentsOfType<Other>().size(), 1u);

    destroy(hidden);
    destroy(a);
    world.frame(0.01);
    EXPECT_EQ(world.componentsOfType<Marker>(), (std::vector<Component*>{later}));
    EXPECT_TRUE(world.componentsOfType<Other>().empty());

    // Asking while no SubMarker is left must not settle the answer for good: the one created next
    // has to appear in the list for its base type as well.
    EXPECT_TRUE(world.componentsOfType<SubMarker>().empty());
    Marker* again = GameObject::create("C")->addComponent<SubMarker>();
    EXPECT_EQ(world.componentsOfType<Marker>(), (std::vector<Component*>{later, again}));
}

// Used by one test alone, so that the first question about this type comes when no instance is
// alive.
class Gadget : public Component {};

TEST(Lookups, ATypeAskedForFirstWhenItsComponentsAreGoneIsJudgedLater) {
    World world;
    Component* first = GameObject::create("G")->addComponent<Gadget>();
    world.destroyImmediate(&first->gameObject());
    EXPECT_TRUE(world.componentsOfType<Gadget>().empty());
    Component* second = GameObject::create("H")->addComponent<Gadget>();
    EXPECT_EQ(world.componentsOfType<Gadget>(), (std::vector<Component*>{second}));
}

TEST(Lookups, SceneOrderPutsEachObjectBeforeItsChildrenAndSiblingsByIndex) {
    World world;
    GameObject* first = GameObject::create("First");
    GameObject* second = GameObject::create("Second");
    GameObject* child = GameObject::create("Child", &second->transform());
    GameObject* grandchild = GameObject::create("Grandchild", &child->transform());
    GameObject* sibling = GameObject::create("Sibling", &second->transform());
    GameObject* moved = GameObject::create("Moved");  // made last, placed under the first root
    moved->transform().setParent(&first->transform());
    GameObject* kept = GameObject::create("Kept");
    // Kept is made last but heads the expected order, since objects marked this way come before
    // the roots of the active scene.
    dontDestroyOnLoad(kept);

    // Each list is in the order forEachComponent visits objects.
    const std::vector<GameObject*> order{kept, first, moved, second, child, grandchild, sibling};
    // Compares all 49 ordered pairs. An object paired with itself must give false, as i < j does,
    // so the order is strict and can serve as a sort comparison.
    for (std::size_t i = 0; i < order.size(); ++i) {
        for (std::size_t j = 0; j < order.size(); ++j) {
            SCOPED_TRACE(order[i]->name() + " against " + order[j]->name());
            EXPECT_EQ(world.precedesInSceneOrder(*order[i], *order[j]), i < j);
        }
    }
    // Sibling now stands before Child, and so before everything beneath Child, even though
    // Grandchild is a level deeper.
    sibling->transform().setSiblingIndex(0);
    EXPECT_TRUE(world.precedesInSceneOrder(*sibling, *grandchild));
}

TEST(Lookups, FindByPathFollowsNamesFromASceneRoot) {
    World world;
    GameObject* root = GameObject::create("Root");
    GameObject* first = GameObject::create("Arm", &root->transform());
    GameObject* second = GameObject::create("Arm", &root->transform());
    GameObject* hand = GameObject::create("Hand", &second->transform());
    first->setActive(false);
    GameObject* kept = GameObject::create("Kept");
    dontDestroyOnLoad(kept);

    struct Case {
        const char* path;
        GameObject* expected;
    };
    // Root/Arm stops at the first Arm, which is inactive but still found. It has no children, so
    // Root/Arm/Hand gives null although the second Arm has a Hand. An empty path or a trailing
    // slash also matches nothing.
    const Case cases[] = {
        {"Root", root},   {"Root/Arm", first}, {"Root/Arm/Hand", nullptr},  // first match only, no backtracking
        {"Kept", kept},   {"", nullptr},       {"Root/Leg", nullptr},
        {"Nope", nullptr}, {"Root/", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(world.findByPath(c.path), c.expected);
    }
    EXPECT_EQ(root->transform().find("Arm"), &first->transform());
    // With the second Arm moved to the front it becomes the first match, and the path that failed
    // above now reaches Hand.
    second->transform().setSiblingIndex(0);
    EXPECT_EQ(world.findByPath("Root/Arm/Hand"), hand);
}

std::vector<std::string> rootNames() {
    std::vector<std::string> names;
    for (const GameObject* r : World::current().activeScene().roots()) names.push_back(r->name());
    return names;
}

// Roots keep file order whichever end they leave from, and sibling indices
// count from the first root still there.
TEST(SceneRoots, KeepTheirOrderAsRootsLeaveFromEitherEnd) {
    World world;
    std::vector<GameObject*> made;
    for (const char* name : {"A", "B", "C", "D", "E", "F"}) made.push_back(GameObject::create(name));
    world.destroyImmediate(made[0]);
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"B", "C", "D", "E", "F"}));
    // With A gone the roots begin at B, so C has index 1, not the 2 it was created with.
    EXPECT_EQ(made[2]->transform().siblingIndex(), 1);
    world.destroyImmediate(made[5]);
    made[4]->transform().setSiblingIndex(0);
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"E", "B", "C", "D"}));
    // Moving B under D takes it out of the roots. When its parent is cleared below, it returns at
    // the end, behind G, and not to its former place.
    made[1]->transform().setParent(&made[3]->transform());
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"E", "C", "D"}));
    GameObject::create("G");
    made[1]->transform().setParent(nullptr);
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"E", "C", "D", "G", "B"}));
    EXPECT_EQ(made[1]->transform().siblingIndex(), 4);
    // Removes E, C and D, the first three roots. B survives D's destruction because it is no
    // longer its child.
    for (int i : {4, 2, 3}) world.destroyImmediate(made[static_cast<std::size_t>(i)]);
    EXPECT_EQ(rootNames(), (std::vector<std::string>{"G", "B"}));
}

// Quitting costs time in proportion to the objects, not to their square: a
// scene of 200,000 roots goes in a fraction of a second in an optimised build
// (bench/core_bench measures it); the bound here is generous for sanitizers.
TEST(SceneRoots, AWorldOfTwoHundredThousandRootsTearsDownInLinearTime) {
    // Held by pointer so that reset can destroy the world between the two clock readings; creation
    // and the one frame stay outside the measured time.
    auto world = std::make_unique<World>();
    for (int i = 0; i < 200'000; ++i) GameObject::create("Root")->addComponent<Marker>();
    world->frame(1.0 / 60);
    const auto started = std::chrono::steady_clock::now();
    world.reset();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    EXPECT_LT(seconds, 20.0);
}

}  // namespace
}  // namespace pd
