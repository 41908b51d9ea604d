/*
 * Builds colliders and bodies from named fields, as a scene file supplies them, and checks that
 * they behave as those values say. A component is created through the type registry, filled field
 * by field and attached to an object; raycasts and world steps then show whether the values took
 * hold. Later writes go through the same field readers on a live component. The navigation tests
 * instead call colliders directly and need no step.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/reflect.h"
#include "tests/platform/physics/physics_fixture.h"

namespace pd::testing {
namespace {

// Makes a component by its registered name and fills it as a scene file would.
Component* addByName(GameObject& g, const std::string& type, const Json& fields) {
    const TypeInfo* info = TypeRegistry::byName(type);
    if (!info) {
        ADD_FAILURE() << type << " is not registered";
        return nullptr;
    }
    std::unique_ptr<Component> c = info->create();
    ReadContext ctx;
    // Fields are read while the component is still detached, so the object receives it already
    // filled; after a failed read the unique_ptr drops it.
    if (!readFields(*info, info->ownerOf(*c), fields, ctx)) {
        ADD_FAILURE() << type << ": " << ctx.field << " expected " << ctx.expected;
        return nullptr;
    }
    return g.addComponent(std::move(c), info->phases, info->cppName);
}

struct SceneCase {
    const char* type;
    const char* fields;
    float expectedDistance;  // of a ray down from y = 10 at x = z = 0.25
};

class SceneFileTest : public PhysicsTest, public ::testing::WithParamInterface<SceneCase> {};

TEST_P(SceneFileTest, ColliderBuiltFromSceneFieldsHasThatShape) {
    GameObject* g = object("thing", {});
    ASSERT_NE(addByName(*g, GetParam().type, Json::parse(GetParam().fields)), nullptr);
    RaycastHit hit;
    // The box row is a trigger, so the ray asks for triggers explicitly; with them ignored that
    // row would find nothing.
    bool any = Physics::raycast({0.25f, 10, 0.25f}, {0, -1, 0}, hit, Mathf::Infinity, Physics::AllLayers,
                                QueryTriggerInteraction::Collide);
    ASSERT_TRUE(any);
    EXPECT_NEAR(hit.distance, GetParam().expectedDistance, 2e-3f);
    // What was read is what is written back.
    const TypeInfo* info = TypeRegistry::byName(GetParam().type);
    WriteContext w;
    Json back = writeFields(*info, info->ownerOf(*g->getComponentByTypeName(GetParam().type)), w);
    Json given = Json::parse(GetParam().fields);
    // Compares the given keys alone, so the writer may add further fields without failing a row.
    for (const auto& [key, value] : given.items()) EXPECT_EQ(back[key], value) << key;
}

// Each distance is 10 minus the surface height under the ray. The box reaches 1 + 4 / 2 = 3,
// giving 7. The capsule's cap centre is at 6 / 2 - 0.5 = 2.5 and the ray passes sqrt(0.125) =
// 0.3536 from the axis, so the cap adds sqrt(0.25 - 0.125) = 0.3536: 10 - 2.8536 = 7.1464.
INSTANTIATE_TEST_SUITE_P(
    Types, SceneFileTest,
    ::testing::Values(
        SceneCase{"BoxCollider", R"({"size": [2, 4, 2], "center": [0, 1, 0], "isTrigger": true})", 7.0f},
        SceneCase{"SphereCollider", R"({"radius": 2.0, "center": [0.25, 0, 0.25]})", 8.0f},
        SceneCase{"CapsuleCollider", R"({"radius": 0.5, "height": 6.0, "direction": 1})", 7.146447f},  // on the cap
        SceneCase{"MeshCollider",
                  R"({"vertices": [[-1, 1, -1], [1, 1, -1], [0, 1, 1]], "triangles": [0, 1, 2], "navArea": 3})", 9.0f},
        SceneCase{"TerrainCollider", R"({"resolution": 2, "size": [1, 5, 1], "heights": [0.2, 0.2, 0.2, 0.2]})",
                  9.0f}),
    [](const auto& info) { return std::string(info.param.type); });

TEST_F(PhysicsTest, BodyFieldsFromASceneFileAndWrittenByNameTakeEffect) {
    GameObject* g = object("crate", {0, 10, 0});
    g->addComponent<BoxCollider>();
    auto* rb = static_cast<Rigidbody*>(addByName(
        *g, "Rigidbody", Json::parse(R"({"mass": 3, "drag": 0.5, "isKinematic": true, "useGravity": true})")));
    ASSERT_NE(rb, nullptr);
    EXPECT_EQ(rb->mass(), 3.0f);
    EXPECT_EQ(rb->drag(), 0.5f);
    auto* cf = static_cast<ConstantForce*>(addByName(*g, "ConstantForce", Json::parse(R"({"force": [0, 29.43, 0]})")));
    ASSERT_NE(cf, nullptr);
    step(10);
    EXPECT_EQ(g->transform().position().y, 10.0f);

    // The script driver writes fields by name; the next step picks the change up.
    const TypeInfo* info = TypeRegistry::byName("Rigidbody");
    ReadContext ctx;
    ASSERT_TRUE(info->field("isKinematic")->read(info->ownerOf(*rb), Json(false), ctx));
    ASSERT_TRUE(info->field("drag")->read(info->ownerOf(*rb), Json(0), ctx));
    step(10);
    // 29.43 N up on 3 kg cancels gravity exactly: it floats.
    EXPECT_NEAR(g->transform().position().y, 10.0f, 1e-3f);
    EXPECT_NEAR(rb->velocity().y, 0.0f, 1e-3f);

    const TypeInfo* boxInfo = TypeRegistry::byName("BoxCollider");
    // Resizes a collider already attached to a body: height 6 around a centre still at y = 10 puts
    // the top at 13, where the ray must land.
    ASSERT_TRUE(boxInfo->field("size")->read(boxInfo->ownerOf(*g->getComponent<BoxCollider>()),
                                             Json::parse("[1, 6, 1]"), ctx));
    step();
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 20, 0}, {0, -1, 0}, hit));
    EXPECT_NEAR(hit.point.y, 13.0f, 1e-2f);
}

// ---------------------------------------------------------------- navigation geometry

float spread(const std::vector<Vector3>& v, int axis) {
    // The bounds start reversed, so the first point sets both; an empty list gives minus infinity,
    // which the EXPECT_NEAR checks below reject.
    float lo = Mathf::Infinity, hi = Mathf::NegativeInfinity;
    for (Vector3 p : v) {
        lo = std::min(lo, p[axis]);
        hi = std::max(hi, p[axis]);
    }
    return hi - lo;
}

TEST_F(PhysicsTest, StaticCollidersHandTheirWorldTrianglesToTheNavMesh) {
    std::vector<Vector3> tris;

    BoxCollider* b = box("box", {10, 0, 0}, {2, 1, 4});
    b->transform().setRotation(Quaternion::Euler(0, 90, 0));
    ASSERT_TRUE(b->collectNavTriangles(tris));
    EXPECT_EQ(tris.size(), 36u);
    EXPECT_NEAR(spread(tris, 0), 4.0f, 1e-4f);  // turned: its length lies along X
    EXPECT_NEAR(spread(tris, 2), 2.0f, 1e-4f);
    // Every corner sits 2 from x = 10, which checks the position too; a spread alone would not
    // notice a shift.
    for (Vector3 p : tris) EXPECT_NEAR(std::fabs(p.x - 10.0f), 2.0f, 1e-4f);

    tris.clear();
    SphereCollider* s = sphere("ball", {0, 5, 0}, 1.5f);
    ASSERT_TRUE(s->collectNavTriangles(tris));
    for (Vector3 p : tris) EXPECT_NEAR(Vector3::Distance(p, {0, 5, 0}), 1.5f, 1e-4f);

    tris.clear();
    auto* t = object("terrain", {-5, 0, -5})->addComponent<TerrainCollider>();
    t->setSize({10, 2, 10});
    t->setHeights(3, {0, 0, 0, 0, 1, 0, 0, 0, 0});
    t->setNavArea(4);
    ASSERT_TRUE(t->collectNavTriangles(tris));
    // 3 by 3 samples make 2 by 2 cells of 2 triangles with 3 corners: 24 points. The middle sample
    // of 1 times the height of 2 gives the spread checked next.
    EXPECT_EQ(tris.size(), 2u * 2 * 2 * 3);
    EXPECT_NEAR(spread(tris, 1), 2.0f, 1e-5f);
    EXPECT_EQ(t->navArea(), 4);
    EXPECT_TRUE(t->navWalkable());
}

TEST_F(PhysicsTest, TriggersMovingAndDisabledCollidersStayOutOfTheNavMesh) {
    std::vector<Vector3> tris;
    EXPECT_FALSE(box("zone", {}, {1, 1, 1}, 0, true)->collectNavTriangles(tris));
    EXPECT_FALSE(ball("ball", {})->getComponent<Collider>()->collectNavTriangles(tris));
    // The deck has no body of its own; the kinematic one on its parent is enough to keep it out.
    // Disabling that body makes the deck count as static.
    GameObject* carrier = object("carrier", {});
    carrier->addComponent<Rigidbody>()->setIsKinematic(true);
    GameObject* deck = object("deck", {}, &carrier->transform());
    auto* d = deck->addComponent<BoxCollider>();
    EXPECT_FALSE(d->collectNavTriangles(tris));
    carrier->getComponent<Rigidbody>()->setEnabled(false);
    EXPECT_TRUE(d->collectNavTriangles(tris));
    d->setEnabled(false);
    // The call above succeeded and may have filled the list, so it is emptied before checking that
    // a disabled collider adds nothing.
    tris.clear();
    EXPECT_FALSE(d->collectNavTriangles(tris));
    EXPECT_TRUE(tris.empty());
}

}  // namespace
}  // namespace pd::testing
