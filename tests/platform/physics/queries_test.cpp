#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/physics/bullet_world.h"
#include "tests/platform/physics/physics_fixture.h"

namespace pd::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> names(const std::vector<Collider*>& colliders) {
    std::vector<std::string> out;
    for (const Collider* c : colliders) out.push_back(c->gameObject().name());
    return out;
}

std::string hitName(bool hit, const RaycastHit& h) { return hit ? h.collider->gameObject().name() : "nothing"; }

// ---------------------------------------------------------------- ray casts

struct RayCase {
    const char* what;
    int mask;
    QueryTriggerInteraction query;
    bool globalHitsTriggers;
    float maxDistance;
    const char* expected;
    float distance;
};

class RayFilterTest : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(RayFilterTest, FirstHitRespectsMaskTriggersAndDistance) {
    const RayCase& c = GetParam();
    box("zone", {0, 0, 5}, {1, 1, 1}, 0, true);
    box("wall", {0, 0, 10}, {1, 1, 1}, 8);
    box("enemy", {0, 0, 15}, {1, 1, 1}, 13);
    Physics::setQueriesHitTriggers(c.globalHitsTriggers);

    RaycastHit hit;
    bool any = Physics::raycast({0, 0, 0}, {0, 0, 2}, hit, c.maxDistance, c.mask, c.query);

    ASSERT_EQ(hitName(any, hit), c.expected);
    EXPECT_EQ(any, Physics::raycast({0, 0, 0}, {0, 0, 2}, c.maxDistance, c.mask, c.query));
    if (!any) return;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
    EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
    EXPECT_EQ(hit.transform, &hit.collider->transform());
    EXPECT_EQ(hit.rigidbody, nullptr);
}

constexpr int kAll = Physics::AllLayers;
constexpr auto kGlobal = QueryTriggerInteraction::UseGlobal;
constexpr auto kIgnore = QueryTriggerInteraction::Ignore;
constexpr auto kCollide = QueryTriggerInteraction::Collide;
constexpr float kFar = Mathf::Infinity;

INSTANTIATE_TEST_SUITE_P(
    Cases, RayFilterTest,
    ::testing::Values(RayCase{"global hits triggers", kAll, kGlobal, true, kFar, "zone", 4.5f},
                      RayCase{"ignore overrides global", kAll, kIgnore, true, kFar, "wall", 9.5f},
                      RayCase{"global off", kAll, kGlobal, false, kFar, "wall", 9.5f},
                      RayCase{"collide overrides global", kAll, kCollide, false, kFar, "zone", 4.5f},
                      RayCase{"mask skips wall layer", ~(1 << 8), kIgnore, true, kFar, "enemy", 14.5f},
                      RayCase{"named mask", Physics::getMask({"Enemy"}), kGlobal, true, kFar, "enemy", 14.5f},
                      RayCase{"only default layer, no triggers", 1 << 0, kIgnore, true, kFar, "nothing", 0},
                      RayCase{"only default layer with triggers", 1 << 0, kCollide, true, kFar, "zone", 4.5f},
                      RayCase{"empty mask", 0, kCollide, true, kFar, "nothing", 0},
                      RayCase{"too short", kAll, kIgnore, true, 9.4f, "nothing", 0},
                      RayCase{"just long enough", kAll, kIgnore, true, 9.6f, "wall", 9.5f}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(PhysicsTest, DegenerateRaysHitNothing) {
    box("wall", {0, 0, 10});
    RaycastHit hit;
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 0}, hit));
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, -1.0f));
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit, 0.0f));
    EXPECT_FALSE(Physics::raycast({0, 0, 0}, {0, 0, -1}, hit));
    EXPECT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
}

struct InsideCase {
    const char* what;
    Vector3 origin;  // inside the container, which sits at the world origin
};

class RayFromInsideTest : public PhysicsTest, public ::testing::WithParamInterface<InsideCase> {
protected:
    // Each shape variant sits at the origin; a backstop waits further along +X.
    Collider* container(int variant) {
        switch (variant) {
            case 0:
                return box("container", {}, {2, 2, 2});
            case 1: {
                BoxCollider* b = box("container", {}, {1, 2, 1});
                b->transform().setRotation(Quaternion::Euler(0, 30, 10));
                b->transform().setLocalScale({2, 1, 2});
                return b;
            }
            case 2: {
                // A child of a body: the box is part of the body's compound.
                GameObject* root = object("container", {});
                root->addComponent<Rigidbody>()->setIsKinematic(true);
                GameObject* child = object("part", {0.2f, 0, 0}, &root->transform());
                auto* b = child->addComponent<BoxCollider>();
                b->setSize({2, 2, 2});
                b->setCenter({-0.2f, 0, 0});
                return b;
            }
            case 3:
                return sphere("container", {}, 1.0f);
            default: {
                auto* c = object("container", {})->addComponent<CapsuleCollider>();
                c->setDirection(0);
                c->setHeight(3);
                c->setRadius(1);
                return c;
            }
        }
    }
};

TEST_P(RayFromInsideTest, MissesTheShapeItStartsInButHitsWhatLiesBeyond) {
    for (int variant = 0; variant < 5; ++variant) {
        SCOPED_TRACE("variant " + std::to_string(variant));
        World w;  // a fresh world per variant
        Collider* inside = container(variant);
        box("backstop", {20, 0, 0}, {1, 10, 10});

        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast(GetParam().origin, {1, 0, 0}, hit));
        EXPECT_EQ(hit.collider->gameObject().name(), "backstop");
        // From outside the same ray line meets the container first.
        ASSERT_TRUE(Physics::raycast({-10, GetParam().origin.y, GetParam().origin.z}, {1, 0, 0}, hit));
        EXPECT_EQ(hit.collider, inside);
        std::vector<RaycastHit> all;
        Physics::raycastAll(GetParam().origin, {1, 0, 0}, all);
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].collider->gameObject().name(), "backstop");
    }
}

INSTANTIATE_TEST_SUITE_P(Origins, RayFromInsideTest,
                         ::testing::Values(InsideCase{"centre", {0, 0, 0}}, InsideCase{"near face", {0.9f, 0, 0}},
                                           InsideCase{"off axis", {-0.5f, 0.3f, 0.2f}},
                                           InsideCase{"near back face", {-0.9f, 0, 0}}));

struct ExactCase {
    const char* what;
    Collider::ShapeKind kind;
    int axis;  // capsules
};

class ExactRayTest : public PhysicsTest, public ::testing::WithParamInterface<ExactCase> {};

// An independent answer: sphere tracing the shape's signed distance in its
// own (turned, unscaled) frame, dimensions scaled as the collider documents.
TEST_P(ExactRayTest, HitsAreExactEvenWhenGrazingAnEdge) {
    const ExactCase& c = GetParam();
    GameObject* g = object("shape", {3, 1, -2});
    g->transform().setRotation(Quaternion::Euler(20, 35, -10));
    Vector3 scale{1.3f, 2.0f, 0.8f};
    g->transform().setLocalScale(scale);
    Vector3 half{};
    float radius = 0, segment = 0;
    if (c.kind == Collider::ShapeKind::Box) {
        auto* b = g->addComponent<BoxCollider>();
        b->setSize({1.5f, 0.7f, 2.2f});
        half = Vector3::Scale(b->size(), scale) * 0.5f;
    } else if (c.kind == Collider::ShapeKind::Sphere) {
        g->addComponent<SphereCollider>()->setRadius(0.6f);
        radius = 0.6f * 2.0f;
    } else {
        auto* cap = g->addComponent<CapsuleCollider>();
        cap->setDirection(c.axis);
        cap->setRadius(0.4f);
        cap->setHeight(2.5f);
        float radial = 0;
        for (int a = 0; a < 3; ++a)
            if (a != c.axis) radial = std::max(radial, scale[a]);
        radius = 0.4f * radial;
        segment = std::max(0.0f, 2.5f * scale[c.axis] * 0.5f - radius);
    }
    auto distance = [&](Vector3 p) {
        if (c.kind == Collider::ShapeKind::Box) {
            Vector3 q{std::fabs(p.x) - half.x, std::fabs(p.y) - half.y, std::fabs(p.z) - half.z};
            Vector3 out{std::max(q.x, 0.0f), std::max(q.y, 0.0f), std::max(q.z, 0.0f)};
            return out.magnitude() + std::min(std::max({q.x, q.y, q.z}), 0.0f);
        }
        p[c.axis] -= std::clamp(p[c.axis], -segment, segment);
        return p.magnitude() - radius;
    };
    const Transform& t = g->transform();
    Quaternion inv = Quaternion::Inverse(t.rotation());
    std::uint32_t seed = 7;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    int hits = 0, misses = 0;
    for (int i = 0; i < 400; ++i) {
        // From a shell around the shape towards points near (and just past) its rim.
        Vector3 from = t.position() + Vector3{next() - 0.5f, next() - 0.5f, next() - 0.5f}.normalized() * 8.0f;
        Vector3 aim = t.position() + t.rotation() * Vector3{(next() - 0.5f) * 3.0f, (next() - 0.5f) * 3.0f,
                                                            (next() - 0.5f) * 3.0f};
        Vector3 dir = (aim - from).normalized();
        Vector3 o = inv * (from - t.position()), d = inv * dir;
        float along = 0, closest = Mathf::Infinity;
        bool expected = false;
        for (int k = 0; k < 5000 && along < 20; ++k) {
            float step = distance(o + d * along);
            closest = std::min(closest, step);
            if (step < 1e-6f) {
                expected = true;
                break;
            }
            along += step;
        }
        if (!expected && closest < 1e-3f) continue;  // a tangent: either answer will do
        RaycastHit hit;
        bool got = Physics::raycast(from, dir, hit);
        ASSERT_EQ(got, expected) << "ray " << i;
        if (!got) {
            ++misses;
            continue;
        }
        ++hits;
        EXPECT_NEAR(hit.distance, along, 2e-4f) << "ray " << i;
        EXPECT_NEAR(Vector3::Distance(hit.point, from + dir * along), 0.0f, 2e-4f);
        EXPECT_LT(Vector3::Dot(hit.normal, dir), 0.0f);
        EXPECT_NEAR(hit.normal.magnitude(), 1.0f, 1e-4f);
    }
    EXPECT_GT(hits, 80);
    EXPECT_GT(misses, 80);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ExactRayTest,
                         ::testing::Values(ExactCase{"box", Collider::ShapeKind::Box, 0},
                                           ExactCase{"sphere", Collider::ShapeKind::Sphere, 0},
                                           ExactCase{"capsuleX", Collider::ShapeKind::Capsule, 0},
                                           ExactCase{"capsuleY", Collider::ShapeKind::Capsule, 1},
                                           ExactCase{"capsuleZ", Collider::ShapeKind::Capsule, 2}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(PhysicsTest, RaycastAllReportsEachColliderOnceByDistance) {
    box("far", {0, 0, 9});
    box("near", {0, 0, 3});
    box("middle", {0, 0, 6});
    // A closed mesh cube: the ray crosses two of its faces but it is one collider.
    auto* mesh = object("mesh", {0, 0, 12})->addComponent<MeshCollider>();
    std::vector<Vector3> v;
    for (int i = 0; i < 8; ++i) v.push_back({(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    mesh->setMesh(v, {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                      2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5});

    std::vector<RaycastHit> hits(5);  // whatever was there is replaced
    ASSERT_EQ(Physics::raycastAll({0.1f, 0.1f, 0}, {0, 0, 1}, hits), 4);
    ASSERT_EQ(hits.size(), 4u);
    std::vector<std::string> order;
    for (const auto& h : hits) order.push_back(h.collider->gameObject().name());
    EXPECT_THAT(order, ElementsAre("near", "middle", "far", "mesh"));
    EXPECT_NEAR(hits[0].distance, 2.5f, 1e-3f);
    EXPECT_NEAR(hits[3].distance, 11.5f, 1e-3f);
    EXPECT_NEAR(hits[3].normal.z, -1.0f, 1e-4f);
}

// The first hit skips boxes beyond the nearest hit so far; the full list
// opens every box the ray crosses. Through a thick field of shapes (soldiers'
// capsules on kinematic bodies among crates, balls, a mesh, and twins placed
// exactly on top of each other), the first hit must be the head of the list:
// the same collider at the same distance, the older twin on a tie.
TEST_F(PhysicsTest, FirstHitIsTheHeadOfAllHitsThroughAThickField) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> at(-12.0f, 12.0f), size(0.3f, 2.0f), unit(-1.0f, 1.0f);
    for (int i = 0; i < 240; ++i) {
        const Vector3 p{at(rng), at(rng) * 0.25f, at(rng)};
        const std::string name = "s" + std::to_string(i);
        switch (i % 4) {
            case 0:
                box(name, p, {size(rng), size(rng), size(rng)})
                    ->transform()
                    .setRotation(Quaternion::Euler(at(rng) * 15, at(rng) * 15, 0));
                break;
            case 1:
                sphere(name, p, size(rng) * 0.5f);
                break;
            default: {
                GameObject* g = object(name, p);
                g->addComponent<Rigidbody>()->setIsKinematic(true);
                auto* c = g->addComponent<CapsuleCollider>();
                c->setRadius(0.35f);
                c->setHeight(1.8f);
                c->setDirection(i % 3);
                break;
            }
        }
    }
    std::vector<Vector3> twins;  // equal distances to everything
    for (int i = 0; i < 6; ++i) {
        twins.push_back({at(rng), 0, at(rng)});
        box("twinA" + std::to_string(i), twins.back());
        box("twinB" + std::to_string(i), twins.back());
    }
    auto* mesh = object("mesh", {0, -3, 0})->addComponent<MeshCollider>();
    mesh->setMesh({{-14, 0, -14}, {14, 0, -14}, {14, 0, 14}, {-14, 0, 14}}, {0, 2, 1, 0, 3, 2});
    step();

    int hitsSeen = 0, twinsFirst = 0;
    std::vector<RaycastHit> all;
    for (int i = 0; i < 400; ++i) {
        Vector3 origin{at(rng), at(rng) * 0.3f, at(rng)};
        Vector3 direction{unit(rng), unit(rng) * 0.4f, unit(rng)};
        if (static_cast<std::size_t>(i) < twins.size()) {  // straight at a pair of twins from close by
            origin = twins[static_cast<std::size_t>(i)] + Vector3{0.1f, 0.1f, -0.9f};
            direction = {0, 0, 1};
        }
        RaycastHit first;
        const bool hit = Physics::raycast(origin, direction, first, 30.0f);
        const int count = Physics::raycastAll(origin, direction, all, 30.0f);
        ASSERT_EQ(hit, count > 0) << "ray " << i;
        if (!hit) continue;
        ++hitsSeen;
        ASSERT_EQ(first.collider, all[0].collider)
            << "ray " << i << ": " << first.collider->gameObject().name() << " against "
            << all[0].collider->gameObject().name();
        EXPECT_EQ(first.distance, all[0].distance) << "ray " << i;
        EXPECT_EQ(first.normal, all[0].normal) << "ray " << i;
        const std::string name = first.collider->gameObject().name();
        if (name.rfind("twin", 0) == 0) {
            ++twinsFirst;
            EXPECT_EQ(name.rfind("twinA", 0), 0u) << "ray " << i << " met the younger twin first";
        }
    }
    EXPECT_GT(hitsSeen, 200);
    EXPECT_GE(twinsFirst, 6);
}

TEST_F(PhysicsTest, QueriesSeeTransformsMovedByCodeWithoutAStep) {
    GameObject* parent = object("parent", {0, 0, 10});
    GameObject* child = object("child", {0, 0, 0}, &parent->transform());
    child->addComponent<BoxCollider>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);

    parent->transform().setPosition({0, 0, 20});
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 19.5f, 1e-3f);

    parent->transform().setLocalScale({1, 1, 4});
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 18.0f, 1e-3f);

    child->transform().setParent(nullptr);  // keeps its world pose
    parent->transform().setPosition({0, 0, 50});
    ASSERT_TRUE(Physics::raycast({0, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 18.0f, 1e-3f);
}

// The catch-up pass only looks at what moved since the previous one: a move
// deep up a tree, after other queries and steps have settled everything else,
// must still reach static colliders, bodies and the parts under a body.
TEST_F(PhysicsTest, QueriesSeeMovesUpTheTreeAfterOtherMovesWereSynced) {
    GameObject* level = object("level", {0, 0, 10});
    GameObject* room = object("room", {}, &level->transform());
    GameObject* wall = object("wall", {}, &room->transform());
    wall->addComponent<BoxCollider>();
    GameObject* other = object("other", {5, 0, 10});
    other->addComponent<BoxCollider>();
    GameObject* carrier = object("carrier", {0, 5, 10});
    GameObject* mover = object("mover", {}, &carrier->transform());
    mover->addComponent<Rigidbody>()->setIsKinematic(true);
    GameObject* part = object("part", {}, &mover->transform());
    part->addComponent<SphereCollider>()->setRadius(0.5f);

    auto distance = [](Vector3 from) {
        RaycastHit hit;
        return Physics::raycast(from, {0, 0, 1}, hit) ? hit.distance : -1.0f;
    };
    ASSERT_NEAR(distance({0, 0, 0}), 9.5f, 1e-3f);
    ASSERT_NEAR(distance({0, 5, 0}), 9.5f, 1e-3f);

    // Unrelated moves, each seen by a query or a step, so the pass has moved on.
    other->transform().setPosition({5, 0, 12});
    EXPECT_NEAR(distance({5, 0, 0}), 11.5f, 1e-3f);
    step();
    other->transform().setPosition({5, 0, 14});
    EXPECT_NEAR(distance({5, 0, 0}), 13.5f, 1e-3f);

    level->transform().setPosition({0, 0, 20});
    carrier->transform().setPosition({0, 5, 30});
    EXPECT_NEAR(distance({0, 0, 0}), 19.5f, 1e-3f);
    EXPECT_NEAR(distance({0, 5, 0}), 29.5f, 1e-3f);

    // The part alone, under a body that stays put: it is rebuilt into the body.
    step();
    part->transform().setLocalPosition({0, 0, 5});
    EXPECT_NEAR(distance({0, 5, 0}), 34.5f, 1e-3f);

    // A turn of the room in the middle of the chain swings the wall round.
    room->transform().setLocalPosition({0, 0, 2});
    wall->transform().setLocalPosition({1, 0, 0});
    EXPECT_NEAR(distance({1, 0, 0}), 21.5f, 1e-3f);
    room->transform().setLocalRotation(Quaternion::Euler({0, -90, 0}));  // its +X now points along world +Z
    EXPECT_NEAR(distance({0, 0, 0}), 22.5f, 1e-3f);
    EXPECT_EQ(distance({1, 0, 0}), -1.0f);
    EXPECT_NEAR(distance({5, 0, 0}), 13.5f, 1e-3f);
}

TEST_F(PhysicsTest, DisabledCollidersAndInactiveObjectsTakeNoPart) {
    GameObject* parent = object("parent", {0, 0, 5});
    GameObject* holder = object("holder", {}, &parent->transform());
    auto* b = holder->addComponent<BoxCollider>();
    std::vector<Collider*> found;
    auto seen = [&] {
        bool ray = Physics::raycast({0, 0, 0}, {0, 0, 1});
        int overlaps = Physics::overlapSphere({0, 0, 5}, 1.0f, found);
        EXPECT_EQ(ray, overlaps == 1);
        return ray;
    };
    ASSERT_TRUE(seen());
    b->setEnabled(false);
    EXPECT_FALSE(seen());
    b->setEnabled(true);
    EXPECT_TRUE(seen());
    holder->setActive(false);
    EXPECT_FALSE(seen());
    holder->setActive(true);
    parent->setActive(false);
    EXPECT_FALSE(seen());
    parent->setActive(true);
    EXPECT_TRUE(seen());
    EXPECT_NEAR(b->bounds().size().x, 1.0f, 1e-5f);
}

struct ScaleCase {
    const char* what;
    Collider::ShapeKind kind;
    Vector3 scale;
    float expectedDistance;  // of a ray along +X from x = -10 through the centre
};

class ScaleTest : public PhysicsTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(ScaleTest, ObjectScaleAppliesToTheShape) {
    const ScaleCase& c = GetParam();
    GameObject* g = object("shape", {});
    g->transform().setLocalScale(c.scale);
    switch (c.kind) {
        case Collider::ShapeKind::Box:
            g->addComponent<BoxCollider>()->setSize({1, 1, 1});
            break;
        case Collider::ShapeKind::Sphere:
            g->addComponent<SphereCollider>()->setRadius(0.5f);
            break;
        default: {
            auto* cap = g->addComponent<CapsuleCollider>();
            cap->setDirection(1);
            cap->setRadius(0.5f);
            cap->setHeight(2.0f);
            break;
        }
    }
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({-10, 0, 0}, {1, 0, 0}, hit));
    EXPECT_NEAR(hit.distance, c.expectedDistance, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleTest,
    ::testing::Values(ScaleCase{"box stretched", Collider::ShapeKind::Box, {4, 1, 1}, 8.0f},
                      ScaleCase{"box mirrored", Collider::ShapeKind::Box, {-4, 1, 1}, 8.0f},
                      ScaleCase{"sphere takes the largest axis", Collider::ShapeKind::Sphere, {1, 6, 1}, 7.0f},
                      ScaleCase{"capsule radius from x and z", Collider::ShapeKind::Capsule, {1, 1, 4}, 8.0f},
                      ScaleCase{"capsule length does not widen it", Collider::ShapeKind::Capsule, {1, 5, 1},
                                9.5f}),
    [](const auto& info) {
        std::string n = info.param.what;
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(PhysicsTest, MeshColliderIsHitInWorldSpaceAndRejectsBadIndices) {
    GameObject* g = object("floor", {0, 2, 0});
    g->transform().setLocalScale({2, 1, 2});
    auto* mesh = g->addComponent<MeshCollider>();
    mesh->setMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 3, 2});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({8, 10, 8}, {0, -1, 0}, hit));  // inside only because of the scale
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    ASSERT_TRUE(Physics::raycast({8, -10, 8}, {0, 1, 0}, hit));  // from below as well
    EXPECT_NEAR(hit.normal.y, -1.0f, 1e-4f);

    LogCapture log;
    mesh->setMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 3});
    EXPECT_FALSE(Physics::raycast({0.2f, 10, 0.2f}, {0, -1, 0}));
    EXPECT_TRUE(log.contains("MeshCollider on 'floor': triangle index 3 is outside the 3 vertices; "
                             "the collider takes no part"));
    mesh->setMesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 1, 2});
    EXPECT_TRUE(Physics::raycast({0.2f, 10, 0.2f}, {0, -1, 0}));
}

TEST_F(PhysicsTest, TerrainSurfaceMatchesItsHeightsWhereverARayLands) {
    GameObject* g = object("terrain", {100, -3, 50});
    auto* t = g->addComponent<TerrainCollider>();
    t->setSize({20, 10, 40});
    // 4 x 4 samples; uneven on purpose so a flipped axis or offset would show.
    t->setHeights(4, {0.0f, 0.1f, 0.2f, 0.3f, 0.5f, 0.9f, 0.4f, 0.1f, 0.0f, 0.7f, 1.0f, 0.2f, 0.3f, 0.3f, 0.6f, 0.8f});
    EXPECT_NEAR(t->sampleHeight(20.0f * 2 / 3, 40.0f * 2 / 3), 10.0f, 1e-4f);  // sample (2, 2)
    EXPECT_NEAR(t->sampleHeight(20.0f / 3, 0), 1.0f, 1e-4f);                   // sample (1, 0)
    for (float x : {0.5f, 3.3f, 7.1f, 12.0f, 19.5f}) {
        for (float z : {0.5f, 9.0f, 17.3f, 26.6f, 39.0f}) {
            RaycastHit hit;
            ASSERT_TRUE(Physics::raycast({100 + x, 50, 50 + z}, {0, -1, 0}, hit)) << x << ", " << z;
            EXPECT_EQ(hit.collider, t);
            EXPECT_NEAR(hit.point.y, -3.0f + t->sampleHeight(x, z), 2e-3f) << x << ", " << z;
        }
    }
    EXPECT_FALSE(Physics::raycast({99, 50, 60}, {0, -1, 0}));  // just beside it
}

TEST_F(PhysicsTest, ShapeCastsStopAtTheFirstSurfaceAndSkipWhatTheyStartIn) {
    box("wall", {0, 0, 10}, {4, 4, 1});
    box("start", {0, 0, 0}, {1, 1, 1});
    RaycastHit hit;
    ASSERT_TRUE(Physics::sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "wall");
    EXPECT_NEAR(hit.distance, 9.0f, 2e-3f);
    EXPECT_NEAR(hit.point.z, 9.5f, 2e-3f);
    EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    EXPECT_FALSE(Physics::sphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 8.9f));

    // A standing capsule whose top passes just above the wall misses; lower, it hits.
    ASSERT_TRUE(Physics::capsuleCast({0, -1, 0}, {0, 1, 0}, 0.5f, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 9.0f, 2e-3f);
    EXPECT_FALSE(Physics::capsuleCast({0, 3, 0}, {0, 5, 0}, 0.4f, {0, 0, 1}, hit));
    EXPECT_TRUE(Physics::capsuleCast({0, 2, 0}, {0, 4, 0}, 0.4f, {0, 0, 1}, hit));
}

// Spheres, and capsules cast along their own axis, meet boxes in closed form
// instead of through Bullet's search: the two must find the same box at the
// distance, give or take the millimetre short of touching where Bullet stops,
// with the same normal. Where only one of them hits, the cast must be grazing: the same
// cast a little fatter hits and a little thinner misses.
TEST_F(PhysicsTest, ShapeCastsOntoBoxesAgreeWithBulletsSearch) {
    std::mt19937 rng(1515);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < 14; ++i) {
        BoxCollider* b = box("box" + std::to_string(i), {uniform(-6, 6), uniform(-3, 3), uniform(-6, 6)},
                             {uniform(0.05f, 3), uniform(0.05f, 3), uniform(0.05f, 3)});
        // Half of them turned only about the vertical, like most level geometry.
        const Vector3 turn = i % 2 ? Vector3(0, uniform(0, 360), 0) : Vector3(uniform(0, 360), uniform(0, 360), uniform(0, 360));
        b->transform().setRotation(Quaternion::Euler(turn));
        boxes.push_back(b);
    }
    PhysicsWorld::Impl& impl = PhysicsWorld::current().impl();
    Physics::syncTransforms();

    // As with Bullet's cast, a sphere starting within a millimetre of a face reports nothing; further off it hits.
    BoxCollider* floor = box("floor", {0, -40, 0}, {4, 2, 4});
    RaycastHit probe;
    EXPECT_FALSE(Physics::sphereCast({0, -38.5f + 5e-4f, 0}, 0.5f, Vector3::down(), probe, 1.0f));
    ASSERT_TRUE(Physics::sphereCast({0, -38.5f + 5e-3f, 0}, 0.5f, Vector3::down(), probe, 1.0f));
    EXPECT_EQ(probe.collider, floor);
    EXPECT_NEAR(probe.distance, 5e-3f, 1e-4f);
    EXPECT_NEAR(probe.normal.y, 1.0f, 1e-5f);
    EXPECT_NEAR(probe.point.y, -39.0f, 1e-4f);
    ASSERT_TRUE(Physics::capsuleCast({1, -37, 1}, {1, -36, 1}, 0.4f, Vector3::down(), probe, 2.0f));
    EXPECT_NEAR(probe.distance, 1.6f, 1e-4f);

    struct Cast {
        bool capsule;
        Vector3 p1, p2;
        float radius;
        Vector3 dir;
        float distance;
    };
    // Ours, through the public casts.
    auto ours = [&](const Cast& c, float grow, RaycastHit& hit) {
        return c.capsule ? Physics::capsuleCast(c.p1, c.p2, c.radius + grow, c.dir, hit, c.distance)
                         : Physics::sphereCast(c.p1, c.radius + grow, c.dir, hit, c.distance);
    };
    // Bullet's own search over the same world.
    auto bullets = [&](const Cast& c, float& distance, Vector3& normal) -> Collider* {
        const Vector3 axis = c.p2 - c.p1;
        const float height = axis.magnitude();
        std::unique_ptr<btConvexShape> shape;
        btTransform from = btTransform::getIdentity();
        if (c.capsule) {
            shape = std::make_unique<btCapsuleShape>(c.radius, height);
            from.setRotation(physics_detail::toBt(Quaternion::FromToRotation(Vector3::up(), axis)));
            from.setOrigin(physics_detail::toBt((c.p1 + c.p2) * 0.5f));
        } else {
            shape = std::make_unique<btSphereShape>(c.radius);
            from.setOrigin(physics_detail::toBt(c.p1));
        }
        btTransform to = from;
        to.setOrigin(from.getOrigin() + physics_detail::toBt(c.dir.normalized() * c.distance));
        btCollisionWorld::ClosestConvexResultCallback cb(from.getOrigin(), to.getOrigin());
        impl.dynamics.convexSweepTest(shape.get(), from, to, cb);
        if (!cb.hasHit()) return nullptr;
        distance = cb.m_closestHitFraction * c.distance;
        normal = physics_detail::fromBt(cb.m_hitNormalWorld);
        return static_cast<const physics_detail::Presence*>(cb.m_hitCollisionObject->getUserPointer())->collider->owner;
    };
    // Whether the shape at the start is clear of every box by a few centimetres.
    auto clearAtStart = [&](const Cast& c) {
        std::vector<Collider*> near;
        return c.capsule ? Physics::overlapCapsule(c.p1, c.p2, c.radius + 0.03f, near) == 0
                         : Physics::overlapSphere(c.p1, c.radius + 0.03f, near) == 0;
    };

    int hits = 0, misses = 0, grazes = 0, capsules = 0, otherBox = 0;
    for (int i = 0; i < 3000; ++i) {
        Cast c;
        c.capsule = i % 2 == 1;
        c.radius = uniform(0.1f, 0.6f);
        const Vector3 start(uniform(-9, 9), uniform(-5, 5), uniform(-9, 9));
        const BoxCollider* target = boxes[rng() % boxes.size()];
        // Aimed at a box, give or take: hits, misses and near misses of faces, edges and corners.
        const Vector3 aim = target->transform().position() +
                            Vector3(uniform(-1.5f, 1.5f), uniform(-1.5f, 1.5f), uniform(-1.5f, 1.5f));
        c.dir = (aim - start).normalized();
        c.distance = uniform(2, 18);
        if (c.capsule) {
            // A standing capsule cast straight up or down (the character's probes), or one along a slanted axis.
            const Vector3 axis = i % 4 == 1 ? Vector3::up() : c.dir;
            if (i % 4 == 1) c.dir = uniform(0, 1) < 0.5f ? Vector3::up() : Vector3::down();
            const float half = uniform(0, 0.8f);
            c.p1 = start - axis * half;
            c.p2 = start + axis * half;
        } else {
            c.p1 = c.p2 = start;
        }
        if (!clearAtStart(c)) continue;
        capsules += c.capsule;
        RaycastHit hit;
        const bool mine = ours(c, 0.0f, hit);
        float distance = 0.0f;
        Vector3 normal;
        Collider* theirs = bullets(c, distance, normal);
        if (mine && theirs) {
            ++hits;
            // Bullet stops once the shapes are within a millimetre, which on a
            // slanting approach can be a few millimetres of travel short of
            // touching: ours is never before it, and a cast 1.5 mm fatter
            // touches no later than it.
            EXPECT_GE(hit.distance, distance - 2e-4f) << i;
            RaycastHit fatter;
            ASSERT_TRUE(ours(c, 1.5e-3f, fatter)) << i;
            EXPECT_LE(fatter.distance, distance + 2e-4f) << i;
            if (hit.collider != theirs) {
                ++otherBox;  // two boxes within that margin of each other
                continue;
            }
            EXPECT_GT(Vector3::Dot(hit.normal, normal.normalized()), 0.99f) << i;
            continue;
        }
        if (!mine && !theirs) {
            ++misses;
            continue;
        }
        ++grazes;
        RaycastHit other;
        EXPECT_TRUE(ours(c, 2e-3f, other)) << i << ": one side hits, yet a fatter cast misses";
        EXPECT_FALSE(ours(c, -2e-3f, other)) << i << ": one side misses, yet a thinner cast hits";
    }
    // The mix exercised what it should.
    EXPECT_GT(hits, 800);
    EXPECT_GT(misses, 300);
    EXPECT_GT(capsules, 800);
    EXPECT_LT(grazes, 30);
    EXPECT_LT(otherBox, 10);
}

// ---------------------------------------------------------------- overlaps

TEST_F(PhysicsTest, OverlapResultsFollowCreationOrderWhateverBulletDoes) {
    std::vector<Collider*> made;
    for (int i = 0; i < 6; ++i) {
        float a = static_cast<float>(i) * 60.0f * Mathf::Deg2Rad;
        made.push_back(box("b" + std::to_string(i), {2 * std::cos(a), 0, 2 * std::sin(a)}));
    }
    box("outside", {8, 0, 0});
    // Leaving and joining again puts a collider last inside Bullet, not in our order.
    made[0]->setEnabled(false);
    made[0]->setEnabled(true);
    made[3]->transform().setPosition({0, 1.5f, 0});

    std::vector<Collider*> found{made[5]};  // replaced, not appended to
    ASSERT_EQ(Physics::overlapSphere({0, 0, 0}, 2.0f, found), 6);
    EXPECT_THAT(names(found), ElementsAre("b0", "b1", "b2", "b3", "b4", "b5"));
    step(3);
    ASSERT_EQ(Physics::overlapSphere({0, 0, 0}, 2.0f, found), 6);
    EXPECT_THAT(names(found), ElementsAre("b0", "b1", "b2", "b3", "b4", "b5"));
}

TEST_F(PhysicsTest, OverlapShapesFindWhatTheyTouch) {
    box("a", {0, 0, 0});
    box("b", {3, 0, 0});
    box("zone", {0, 3, 0}, {1, 1, 1}, 0, true);
    std::vector<Collider*> found;

    EXPECT_EQ(Physics::overlapSphere({1.5f, 0, 0}, 1.1f, found), 2);
    EXPECT_THAT(names(found), ElementsAre("a", "b"));
    EXPECT_EQ(Physics::overlapSphere({1.5f, 0, 0}, 1.1f, found, ~(1 << 0)), 0);
    EXPECT_EQ(Physics::overlapSphere({1.5f, 0, 0}, 1.1f, found, kAll, kIgnore), 2);
    EXPECT_EQ(Physics::overlapSphere({1.5f, 0, 0}, 0.9f, found), 0);

    EXPECT_EQ(Physics::overlapBox({0, 1.5f, 0}, {0.1f, 1.1f, 0.1f}, found), 2);
    EXPECT_THAT(names(found), ElementsAre("a", "zone"));
    EXPECT_EQ(Physics::overlapBox({0, 1.5f, 0}, {0.1f, 1.1f, 0.1f}, found, Quaternion::identity(), kAll, kIgnore), 1);
    // Turned 90 degrees, the long box lies along X and reaches both solid boxes.
    EXPECT_EQ(Physics::overlapBox({1.5f, 0, 0}, {0.1f, 1.1f, 0.1f}, found, Quaternion::Euler(0, 0, 90)), 2);
    EXPECT_THAT(names(found), ElementsAre("a", "b"));

    EXPECT_EQ(Physics::overlapCapsule({0, 0, 0}, {3, 0, 0}, 0.2f, found), 2);
    EXPECT_TRUE(Physics::checkSphere({0, 2.6f, 0}, 0.2f));
    EXPECT_FALSE(Physics::checkSphere({0, 2.6f, 0}, 0.2f, kAll, kIgnore));
    EXPECT_FALSE(Physics::checkSphere({1.5f, 0, 0}, 0.4f));
    EXPECT_TRUE(Physics::checkCapsule({1.5f, -2, 0}, {1.5f, 2, 0}, 1.1f));
    EXPECT_FALSE(Physics::checkCapsule({1.5f, -2, 0}, {1.5f, 2, 0}, 0.9f));
}

// A sphere just past a surface touches it and one just short does not, for
// every kind of shape, turned, scaled, offset or part of a body: box corners
// are not rounded off.
TEST_F(PhysicsTest, OverlapSphereTouchesShapesRightAtTheirSurface) {
    struct Case {
        const char* what;
        std::function<void(GameObject&)> make;
        Vector3 centre;
        float distance;  // from the centre to the nearest point of the shape
        float tolerance;
    };
    auto capsule = [](GameObject& g) {
        auto* c = g.addComponent<CapsuleCollider>();
        c->setDirection(1);
        c->setRadius(0.5f);
        c->setHeight(3.0f);
    };
    const Case cases[] = {
        {"box face", [](GameObject& g) { g.addComponent<BoxCollider>()->setSize({2, 2, 2}); }, {3, 0, 0}, 2.0f, 1e-3f},
        {"box corner", [](GameObject& g) { g.addComponent<BoxCollider>()->setSize({2, 2, 2}); }, {2, 2, 2},
         std::sqrt(3.0f), 1e-3f},
        {"box turned and stretched",
         [](GameObject& g) {
             g.transform().setLocalScale({4, 1, 1});
             g.transform().setRotation(Quaternion::Euler(0, 90, 0));
             g.addComponent<BoxCollider>();
         },
         {0, 0, 3.5f}, 1.5f, 1e-3f},
        {"box off centre", [](GameObject& g) { g.addComponent<BoxCollider>()->setCenter({0, 1, 0}); }, {0, 3, 0},
         1.5f, 1e-3f},
        {"sphere scaled",
         [](GameObject& g) {
             g.transform().setLocalScale({1, 3, 1});
             g.addComponent<SphereCollider>();
         },
         {4, 0, 0}, 2.5f, 1e-3f},
        {"capsule side", capsule, {2, 0.5f, 0}, 1.5f, 1e-3f},
        {"capsule end", capsule, {0, 4, 0}, 2.5f, 1e-3f},
        {"box on a body's child",
         [](GameObject& g) {
             g.addComponent<Rigidbody>()->setIsKinematic(true);
             GameObject* part = GameObject::create("part", &g.transform());
             part->transform().setLocalPosition({2, 0, 0});
             part->addComponent<BoxCollider>();
         },
         {4, 0, 0}, 1.5f, 1e-3f},
        {"mesh",
         [](GameObject& g) {
             g.addComponent<MeshCollider>()->setMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}},
                                                     {0, 2, 1, 0, 3, 2});
         },
         {1, 2, 1}, 2.0f, 0.05f},
    };
    std::vector<Collider*> found;
    for (const Case& c : cases) {
        GameObject* g = object(c.what, {});
        c.make(*g);
        EXPECT_EQ(Physics::overlapSphere(c.centre, c.distance + c.tolerance, found), 1) << c.what;
        EXPECT_TRUE(Physics::checkSphere(c.centre, c.distance + c.tolerance)) << c.what;
        EXPECT_EQ(Physics::overlapSphere(c.centre, c.distance - c.tolerance, found), 0) << c.what;
        EXPECT_FALSE(Physics::checkSphere(c.centre, c.distance - c.tolerance)) << c.what;
        g->setActive(false);
    }
}

TEST_F(PhysicsTest, BoundsCoverTheScaledTurnedShape) {
    BoxCollider* b = box("b", {1, 2, 3}, {2, 1, 1});
    b->setCenter({0.5f, 0, 0});
    b->transform().setLocalScale({1, 2, 1});
    b->transform().setRotation(Quaternion::Euler(0, 90, 0));
    Bounds bounds = b->bounds();
    // Size (2, 2, 1) turned about Y: X and Z swap; the centre offset turns onto -Z.
    EXPECT_NEAR(bounds.size().x, 1.0f, 1e-4f);
    EXPECT_NEAR(bounds.size().y, 2.0f, 1e-4f);
    EXPECT_NEAR(bounds.size().z, 2.0f, 1e-4f);
    EXPECT_NEAR(bounds.center.x, 1.0f, 1e-4f);
    EXPECT_NEAR(bounds.center.z, 2.5f, 1e-4f);
    b->setEnabled(false);
    EXPECT_EQ(b->bounds().size(), Vector3::zero());
}

}  // namespace
}  // namespace pd::testing
