// The mini-map: which objects are enemies on it, where their blips sit as the
// player turns, and that following them costs no allocation.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/look/camera.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/ui/image.h"
#include "platform/ui/mini_map.h"
#include "platform/ui/ui_test_support.h"

namespace {
// Limits the count to the measured stretch. Both variables are atomic because operator new can be
// called from several threads.
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};
void* countedMalloc(std::size_t size) {
    if (g_counting) ++g_allocations;
    // malloc(0) may return null, which operator new would take for a failure and throw, so at
    // least one byte is asked for.
    return std::malloc(size ? size : 1);
}
// Kept out of line: inlined into a vector's destructor, the free looks to
// GCC's optimiser like a free of memory from operator new.
[[gnu::noinline]] void releaseCounted(void* p) noexcept { std::free(p); }
}  // namespace

// Replaces the allocator for the whole test program, so allocations made inside the platform code
// and the standard library are counted as well.
void* operator new(std::size_t size) {
    if (void* p = countedMalloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = countedMalloc(size)) return p;
    throw std::bad_alloc();
}
// The standard library's temporary buffers (stable_sort) take the nothrow form.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return countedMalloc(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return countedMalloc(size); }
// Blocks come from std::malloc in the replaced forms above, so the matching delete forms all have
// to end in std::free.
void operator delete(void* p) noexcept { releaseCounted(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { releaseCounted(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { releaseCounted(p); }
void operator delete[](void* p) noexcept { releaseCounted(p); }
// The compiler may pick the sized forms; the size is not needed, as free finds it by itself.
void operator delete(void* p, std::size_t) noexcept { releaseCounted(p); }
void operator delete[](void* p, std::size_t) noexcept { releaseCounted(p); }

namespace pd::test {
namespace {

constexpr double kFrame = 1.0 / 60.0;
// SetUp does not tell the map which layer to look for, so this has to agree with the map's own
// default. An object on layer 0 gets no blip.
constexpr int kEnemyLayer = 13;

// A 200 x 200 panel in the middle of the 1280 x 720 canvas (one unit a
// pixel), 50 m across its half: with 10-unit blips a metre is 95 / 50 units.
class MiniMapTest : public UiTest {
protected:
    void SetUp() override {
        Canvas* canvas = makeCanvas("Canvas");
        GameObject* g = GameObject::create("MiniMap", &canvas->transform());
        auto* rt = g->addComponent<RectTransform>();
        rt->sizeDelta = {200, 200};
        map = g->addComponent<MiniMap>();
        map->range = 50.0f;
        map->blipSize = 10.0f;
        // Kept below the six enemies some tests make, so the limit comes into play.
        map->maxBlips = 4;
        GameObject* eye = GameObject::create("Eye");
        // With no centre given, the map follows the camera that carries this tag.
        eye->setTag("MainCamera");
        eye->addComponent<Camera>();
        player = &eye->transform();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    // Builds what the map takes for an enemy: an agent on the root and a collider on a child, both
    // on the given layer. Body must stay the first child, because the death test reaches it with
    // getChild(0).
    GameObject* enemy(const std::string& name, Vector3 at, int layer = kEnemyLayer) {
        GameObject* g = GameObject::create(name);
        g->setLayer(layer);
        g->transform().setPosition(at);
        g->addComponent<NavMeshAgent>();
        GameObject* body = GameObject::create("Body", &g->transform());
        body->setLayer(layer);
        body->addComponent<CapsuleCollider>();
        return g;
    }
    // Where the shown blips sit, in canvas units from the panel's centre.
    std::vector<Vector2> blipSpots() const {
        std::vector<Vector2> out;
        // Shown blips fill the front of the list; the entries behind them are hidden and keep old
        // positions, so they are left out.
        for (int i = 0; i < map->shownBlips(); ++i) {
            const GameObject* b = map->blips()[static_cast<std::size_t>(i)].get();
            out.push_back(b->getComponent<RectTransform>()->anchoredPosition);
        }
        return out;
    }
    MiniMap* map = nullptr;
    Transform* player = nullptr;
};

// Half the panel is 100 units, less half a blip, 5, so that a blip at full range still fits
// inside. An enemy 10 m away sits 19 units from the centre.
constexpr float kUnitsPerMetre = 95.0f / 50.0f;

// The enemy's place is relative to the player, with +z as north and +x as east. Yaw is in degrees
// and turns clockwise seen from above, so 90 faces east.
struct TurnCase {
    const char* name;
    float yaw;
    Vector3 enemy;
    Vector2 blip;  // in metres: right, ahead
};

// For a yaw of a, right is x * cos a - z * sin a and ahead is x * sin a + z * cos a. At 270 the
// offset (-3, 4) gives right 4 and ahead 3.
TEST_F(MiniMapTest, BlipsTurnWithThePlayer) {
    const TurnCase cases[] = {
        {"to the east while facing north: right", 0, {10, 0, 0}, {10, 0}},
        {"to the north while facing north: ahead", 0, {0, 0, 20}, {0, 20}},
        {"to the east while facing east: ahead", 90, {10, 0, 0}, {0, 10}},
        {"to the south while facing east: right", 90, {0, 0, -10}, {10, 0}},
        {"to the north while facing south: behind", 180, {0, 0, 30}, {0, -30}},
        {"north-east while facing west: ahead-right", 270, {-3, 0, 4}, {4, 3}},
    };
    GameObject* e = enemy("Enemy", {0, 0, 0});
    for (const TurnCase& c : cases) {
        // The pitch of 20 and the eye height of 1.6 must not shift the blip; only yaw and ground
        // position count.
        player->setPositionAndRotation({5, 1.6f, -5}, Quaternion::Euler(20, c.yaw, 0));
        e->transform().setPosition(Vector3{5, 0, -5} + c.enemy);
        frames(1);
        const std::vector<Vector2> spots = blipSpots();
        // Stops here if there is no blip, since spots[0] is read next.
        ASSERT_EQ(spots.size(), 1u) << c.name;
        EXPECT_NEAR(spots[0].x, c.blip.x * kUnitsPerMetre, 1e-3f) << c.name;
        EXPECT_NEAR(spots[0].y, c.blip.y * kUnitsPerMetre, 1e-3f) << c.name;
    }
}

TEST_F(MiniMapTest, OnlyLiveEnemiesInRangeShow) {
    enemy("Near", {0, 0, 10});
    // One metre beyond the range of 50.
    enemy("Far", {0, 0, 51});
    enemy("Friend", {0, 0, 5}, 0);
    GameObject* dead = enemy("Dead", {5, 0, 0});
    GameObject* standing = enemy("Standing", {-5, 0, 0});
    // On the enemy layer, in range and with a collider, but without an agent, so it is no enemy.
    GameObject* noAgent = GameObject::create("Crate");
    noAgent->setLayer(kEnemyLayer);
    noAgent->addComponent<BoxCollider>();
    frames(1);
    EXPECT_EQ(map->shownBlips(), 3) << "near, dead-to-be and standing";

    // A death switches the body's colliders off: the blip goes in that frame.
    dead->transform().getChild(0)->gameObject().getComponent<Collider>()->setEnabled(false);
    // The body's collider stays on here, so losing the agent alone is also enough to remove a
    // blip.
    standing->getComponent<NavMeshAgent>()->setEnabled(false);
    frames(1);
    ASSERT_EQ(map->shownBlips(), 1);
    // The one left is Near, 10 m ahead.
    EXPECT_NEAR(blipSpots()[0].y, 10 * kUnitsPerMetre, 1e-3f);
    // A spare blip is switched off and kept in the list for later use, not destroyed.
    EXPECT_FALSE(map->blips()[1]->activeSelf());
}

TEST_F(MiniMapTest, EnemiesThatArriveLaterAreFoundByTheNextLook) {
    // Lets the map take its first look while there is nothing to find, so the squad has to wait
    // for a later one.
    frames(1);
    EXPECT_EQ(map->shownBlips(), 0);
    GameObject* squad = GameObject::create("Squad");
    // Inactive while it is filled, so both enemies appear together when the squad is switched on.
    squad->setActive(false);
    enemy("A", {0, 0, 10})->transform().setParent(&squad->transform());
    enemy("B", {0, 0, 20})->transform().setParent(&squad->transform());
    squad->setActive(true);
    // The cast drops any part of a frame, so two extra frames make sure a full interval has
    // passed.
    frames(static_cast<int>(map->scanInterval / kFrame) + 2);
    EXPECT_EQ(map->shownBlips(), 2);
    // Their objects going away takes the blips at once.
    squad->setActive(false);
    // A single frame, with no wait for another scan: known enemies are checked again each frame.
    frames(1);
    EXPECT_EQ(map->shownBlips(), 0);
}

TEST_F(MiniMapTest, TheBlipsAreMadeOnceAndNeverMoreThanMaxBlips) {
    for (int i = 0; i < 6; ++i) enemy("E" + std::to_string(i), {static_cast<float>(i), 0, 5});
    frames(1);
    ASSERT_EQ(map->blips().size(), 4u);
    EXPECT_EQ(map->shownBlips(), 4);
    EXPECT_EQ(map->transform().childCount(), 4);
    // Kept to compare addresses later: the same object must still be there, not a new one in its
    // place.
    const GameObject* first = map->blips()[0].get();
    frames(30);
    EXPECT_EQ(map->blips()[0].get(), first);
    EXPECT_EQ(map->transform().childCount(), 4);
    for (const auto& b : map->blips()) {
        const Image* image = b->getComponent<Image>();
        ASSERT_NE(image, nullptr);
        EXPECT_FALSE(image->raycastTarget) << "blips must not swallow touches meant for the controls";
    }
}

TEST_F(MiniMapTest, WithMoreEnemiesThanBlipsTheFirstInSceneOrderShow) {
    for (int i = 0; i < 5; ++i) enemy("E" + std::to_string(i), {static_cast<float>(i), 0, 5});
    // Made last, but placed first among the roots.
    enemy("E5", {5, 0, 5})->transform().setSiblingIndex(0);
    frames(1);
    ASSERT_EQ(map->shownBlips(), 4);
    std::vector<float> metresRight;
    // Dividing by the scale gives back each enemy's x in metres, which tells them apart; rounding
    // removes the float error.
    for (const Vector2& spot : blipSpots()) metresRight.push_back(std::round(spot.x / kUnitsPerMetre));
    // Which enemies show matters here, not which blip each one gets. The scene order is E5, E0,
    // E1, E2, E3, E4, so the first four are at 5, 0, 1 and 2.
    std::sort(metresRight.begin(), metresRight.end());
    EXPECT_EQ(metresRight, (std::vector<float>{0, 1, 2, 5}));
}

TEST_F(MiniMapTest, AGivenCentreIsUsedInsteadOfTheCamera) {
    GameObject* body = GameObject::create("Body");
    body->transform().setPositionAndRotation({100, 0, 100}, Quaternion::Euler(0, 90, 0));
    map->centre = body;
    // 10 m east of a centre that faces east is straight ahead. From the camera at the origin the
    // enemy would be about 149 m away, out of range, and no blip would show.
    enemy("Enemy", {110, 0, 100});
    frames(1);
    ASSERT_EQ(map->shownBlips(), 1);
    EXPECT_NEAR(blipSpots()[0].x, 0.0f, 1e-3f);
    EXPECT_NEAR(blipSpots()[0].y, 10 * kUnitsPerMetre, 1e-3f);
}

TEST_F(MiniMapTest, FollowingEnemiesAllocatesNothing) {
    std::vector<GameObject*> enemies;
    for (int i = 0; i < 6; ++i) enemies.push_back(enemy("E" + std::to_string(i), {static_cast<float>(i), 0, 5}));
    frames(60);  // past several looks, so the lists have their size
    g_allocations = 0;
    g_counting = true;
    for (int i = 0; i < 120; ++i) {
        // Three degrees a frame makes one full turn in 120 frames, so the blips have to move
        // throughout.
        player->setRotation(Quaternion::Euler(0, static_cast<float>(i * 3), 0));
        // Keeps z between 0 and 39, inside the range of 50, while the enemies take turns moving.
        enemies[static_cast<std::size_t>(i % 6)]->transform().setPosition({0, 0, static_cast<float>(i % 40)});
        world.frame(kFrame);
    }
    // Switched off before the checks, because a failing expectation allocates memory for its
    // message.
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    // Shows that the map was still at work, so the count of zero does not come from an idle map.
    EXPECT_EQ(map->shownBlips(), 4);
}

}  // namespace
}  // namespace pd::test
