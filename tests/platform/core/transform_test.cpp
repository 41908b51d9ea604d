/*
 * Checks how a transform's local values, world pose and parent links depend on each other, using
 * small scenes worked out by hand. Several tests share one pose, a parent that is moved, turned
 * and scaled, so a step left out or applied in the wrong order gives a different number. Others
 * build small trees to test lookup, activation and the pose stamps. Refused calls are checked
 * through their result and through the lines a LogCapture holds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/world.h"

namespace pd {
namespace {

::testing::AssertionResult near(Vector3 actual, Vector3 expected, float tolerance = 1e-4f) {
    // Compares the length of the difference, so the tolerance covers the three axes together. A
    // NaN coordinate makes the comparison false and counts as a failure.
    if (Vector3::Distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") vs ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// A parent at (1, 0, 0), turned 90 degrees to the right and scaled by 2:
// its local +X points along world -Z.
struct Posed {
    World world;
    GameObject* parent = GameObject::create("Parent");
    GameObject* child = GameObject::create("Child");
    Posed() {
        parent->transform().setLocalPosition({1, 0, 0});
        parent->transform().setLocalEulerAngles({0, 90, 0});
        parent->transform().setLocalScale({2, 2, 2});
        // The child is still a scene root here, so this is also its world position until a test
        // gives it a parent.
        child->transform().setLocalPosition({5, 0, 0});
    }
};

TEST(Transforms, TransformPointAppliesScaleRotationThenPosition) {
    Posed p;
    Transform& t = p.parent->transform();
    struct Case {
        Vector3 local, world;
    };
    // Local (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 0, -2) and moved by (1, 0, 0), giving
    // (1, 0, -2). Moving before turning would give another point. Each row is also run backwards
    // through the inverse.
    const Case cases[] = {
        {{0, 0, 0}, {1, 0, 0}},
        {{1, 0, 0}, {1, 0, -2}},
        {{0, 0, 1}, {3, 0, 0}},
        {{0, 1, 0}, {1, 2, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(near(t.transformPoint(c.local), c.world));
        EXPECT_TRUE(near(t.inverseTransformPoint(c.world), c.local));
    }
    EXPECT_TRUE(near(t.transformDirection({1, 0, 0}), {0, 0, -1})) << "directions ignore scale";
    EXPECT_TRUE(near(t.transformVector({1, 0, 0}), {0, 0, -2}));
}

TEST(Transforms, SetParentKeepsWorldPoseOrLocalValues) {
    for (bool keepWorld : {true, false}) {
        SCOPED_TRACE(keepWorld ? "world pose stays" : "local values stay");
        Posed p;
        Transform& c = p.child->transform();
        c.setParent(&p.parent->transform(), keepWorld);
        ASSERT_EQ(c.parent(), &p.parent->transform());
        if (keepWorld) {
            EXPECT_TRUE(near(c.position(), {5, 0, 0}));
            EXPECT_TRUE(near(c.forward(), {0, 0, 1}));
            EXPECT_TRUE(near(c.lossyScale(), {1, 1, 1}));
            // From the parent at x = 1 the child is 4 away along world +X, which is the parent's
            // local +Z; divided by the scale of 2, that is (0, 0, 2).
            EXPECT_TRUE(near(c.localPosition(), {0, 0, 2}));
        } else {
            EXPECT_TRUE(near(c.localPosition(), {5, 0, 0}));
            // The local (5, 0, 0) now passes through the parent's pose: scaled to 10, turned to
            // world -Z, then moved by (1, 0, 0).
            EXPECT_TRUE(near(c.position(), {1, 0, -10}));
            EXPECT_TRUE(near(c.forward(), {1, 0, 0}));
        }
        // Moving the parent carries the child.
        Vector3 before = c.position();
        p.parent->transform().translate({0, 3, 0}, Space::World);
        EXPECT_TRUE(near(c.position(), before + Vector3{0, 3, 0}));

        Vector3 world = c.position();
        c.setParent(nullptr);
        EXPECT_TRUE(near(c.position(), world));
        EXPECT_EQ(p.world.findByPath("Child"), p.child) << "back among the scene roots";
    }
}

// Mirrors of the scene skip whatever has no newer stamp on its way to the
// root, so every way of changing a local pose or a parent must stamp the
// transform it changed, with the value the process-wide count then has.
TEST(Transforms, EveryPoseChangeStampsTheTransformItChanged) {
    World world;
    GameObject* root = GameObject::create("Root");
    GameObject* mid = GameObject::create("Mid", &root->transform());
    GameObject* leaf = GameObject::create("Leaf", &mid->transform());
    GameObject* elsewhere = GameObject::create("Elsewhere");
    struct Case {
        const char* what;
        std::function<void(Transform&)> change;
    };
    // The rows run in order on the same transform and build on each other: the last one brings it
    // back from Elsewhere to Root, which needs the row before it. Those two also cover both ways
    // of setting a parent.
    const std::vector<Case> cases = {
        {"setLocalPosition", [](Transform& t) { t.setLocalPosition({1, 2, 3}); }},
        {"setLocalRotation", [](Transform& t) { t.setLocalRotation(Quaternion::Euler({0, 30, 0})); }},
        {"setLocalScale", [](Transform& t) { t.setLocalScale({2, 2, 2}); }},
        {"setLocalEulerAngles", [](Transform& t) { t.setLocalEulerAngles({10, 0, 0}); }},
        {"setPosition", [](Transform& t) { t.setPosition({4, 5, 6}); }},
        {"setRotation", [](Transform& t) { t.setRotation(Quaternion::Euler({0, 0, 45})); }},
        {"rotate self", [](Transform& t) { t.rotate({0, 15, 0}); }},
        {"rotate world", [](Transform& t) { t.rotate({0, 15, 0}, Space::World); }},
        {"translate", [](Transform& t) { t.translate({0, 1, 0}); }},
        {"lookAt", [](Transform& t) { t.lookAt({50, 0, 50}); }},
        {"rotateAround", [](Transform& t) { t.rotateAround({0, 0, 0}, {0, 1, 0}, 20); }},
        {"setParent keeping local values", [&](Transform& t) { t.setParent(&elsewhere->transform(), false); }},
        {"setParent back", [&](Transform& t) { t.setParent(&root->transform()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::uint64_t rootStamp = root->transform().poseStamp();
        const std::uint64_t leafStamp = leaf->transform().poseStamp();
        // The count is shared by the whole process and other tests raise it too, so the checks
        // compare with values read just before the change, not with fixed numbers.
        const std::uint64_t before = Transform::poseChangeCount();
        c.change(mid->transform());
        EXPECT_GT(mid->transform().poseStamp(), before);
        EXPECT_EQ(mid->transform().poseStamp(), Transform::poseChangeCount());
        // Neither its parent nor its children are stamped: they are found by walking up.
        EXPECT_EQ(root->transform().poseStamp(), rootStamp);
        EXPECT_EQ(leaf->transform().poseStamp(), leafStamp);
    }
    EXPECT_EQ(GameObject::create("Fresh")->transform().poseStamp(), 0u);
}

TEST(Transforms, SetParentRefusesItsOwnDescendant) {
    Posed p;
    LogCapture log;
    // This call is allowed and logs nothing. The next would close a loop, and the one after it
    // would make the transform its own parent; each is refused with one line, hence two.
    p.child->transform().setParent(&p.parent->transform());
    p.parent->transform().setParent(&p.child->transform());
    EXPECT_EQ(p.parent->transform().parent(), nullptr);
    p.parent->transform().setParent(&p.parent->transform());
    EXPECT_EQ(p.parent->transform().parent(), nullptr);
    EXPECT_EQ(log.lines().size(), 2u);
}

TEST(Transforms, LookAtTurnsForwardToTheTarget) {
    struct Case {
        Vector3 from, target, forward;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 10}, {0, 0, 1}},
        {{0, 0, 0}, {10, 0, 0}, {1, 0, 0}},
        {{2, 0, 2}, {2, 0, -8}, {0, 0, -1}},
        {{0, 0, 0}, {3, 4, 0}, {0.6f, 0.8f, 0}},
    };
    for (const Case& c : cases) {
        Posed p;
        Transform& t = p.child->transform();
        // The parent's turn makes local and world directions differ, so lookAt() has to allow for
        // it before forward() can match in world space.
        t.setParent(&p.parent->transform());
        t.setPosition(c.from);
        t.lookAt(c.target);
        EXPECT_TRUE(near(t.forward(), c.forward));
        // With no roll, up tilts by just as much as forward does: for (0.6, 0.8, 0) its y is the
        // root of 1 - 0.64, which is 0.6.
        EXPECT_NEAR(t.up().y, std::sqrt(1 - c.forward.y * c.forward.y), 1e-4f) << "stays upright";
    }
}

TEST(Transforms, ChildrenByIndexNameAndPath) {
    World world;
    LogCapture log;
    GameObject* root = GameObject::create("Root");
    GameObject* a = GameObject::create("A", &root->transform());
    GameObject* b = GameObject::create("B", &root->transform());
    GameObject* deep = GameObject::create("Deep", &b->transform());
    Transform& r = root->transform();
    EXPECT_EQ(r.childCount(), 2);
    EXPECT_EQ(r.getChild(0), &a->transform());
    EXPECT_EQ(r.getChild(1), &b->transform());
    EXPECT_TRUE(log.lines().empty());
    // Index 2 is one past the last child. Clearing the log first lets each bad index prove its own
    // single error line.
    for (int bad : {2, -1}) {
        log.clear();
        EXPECT_EQ(r.getChild(bad), nullptr);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
    }
    EXPECT_EQ(r.find("B"), &b->transform());
    EXPECT_EQ(r.find("B/Deep"), &deep->transform());
    EXPECT_EQ(r.find("Deep"), nullptr) << "names are direct children";
    EXPECT_EQ(r.find("A/Deep"), nullptr);
    EXPECT_TRUE(deep->transform().isChildOf(r));
    EXPECT_FALSE(a->transform().isChildOf(b->transform()));
    EXPECT_EQ(&deep->transform().root(), &r);
    EXPECT_EQ(b->transform().siblingIndex(), 1);
    b->transform().setSiblingIndex(0);
    EXPECT_EQ(r.getChild(0), &b->transform());
}

TEST(Transforms, ReparentingUnderAnInactiveParentDeactivates) {
    World world;
    GameObject* off = GameObject::create("Off");
    off->setActive(false);
    GameObject* g = GameObject::create("G");
    g->transform().setParent(&off->transform());
    // The object's own flag stays true while the inactive parent switches it off in effect, so
    // leaving that parent makes it active again without a setActive() call.
    EXPECT_TRUE(g->activeSelf());
    EXPECT_FALSE(g->activeInHierarchy());
    g->transform().setParent(nullptr);
    EXPECT_TRUE(g->activeInHierarchy());
}

}  // namespace
}  // namespace pd
