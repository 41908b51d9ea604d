// Walking and shooting happen every frame: once under way (the effect pools
// filled), they must not touch the heap, ours or Bullet's.

#include <LinearMath/btAlignedAllocator.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "kit_test_support.h"
#include "platform/kit/npc_soldier.h"

namespace {
std::atomic<bool> g_counting{false};
std::atomic<int> g_allocations{0};

void* countedMalloc(std::size_t size) {
    if (g_counting) ++g_allocations;
    return std::malloc(size ? size : 1);
}
void* countedBullet(std::size_t size) { return countedMalloc(size); }
void freeBullet(void* p) { std::free(p); }
}  // namespace

void* operator new(std::size_t size) {
    if (void* p = countedMalloc(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = countedMalloc(size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace pd::kit_test {
namespace {

TEST_F(KitTest, WalkingAndShootingInASteadySceneAllocateNothing) {
    btAlignedAllocSetCustom(&countedBullet, &freeBullet);
    int enemyHits = 0;
    KitHooks::enemyHit = [&](GameObject&, int) {
        ++enemyHits;
        return true;
    };
    floor();
    box("Wall", {0, 1.5f, 12}, {30, 3, 1});
    box("Crate", {3, 0.5f, 6}, {1, 1, 1});
    enemy("Enemy", {-2, 0, 8});
    makePlayer({0, 0.05f, 0});
    addSlot("Empty", WeaponKind::Empty, true);
    WeaponSlot* mp5 = addGun("MP5", true, 100000, 0);
    mp5->automatic = true;
    mp5->fireRate = 12.0f;
    mp5->spread = 3.0f;
    mp5->pellets = 2;
    rig.weapons->firstWeapon = 1;
    // A soldier firing back (harmlessly), its tracers through the same effects.
    GameObject* g = GameObject::create("Npc");
    g->setLayer(KitCombat::EnemyLayer);
    g->transform().setPositionAndRotation({2, 0, 10}, Quaternion::Euler(0, 180, 0));
    g->addComponent<CapsuleCollider>()->setCenter({0, 1, 0});
    auto* npc = g->addComponent<NpcSoldier>();
    npc->damage = 0.0f;

    // Walking in circles while turning, sprinting now and then, firing throughout.
    // (Crouching resizes the body's collider, which the physics rebuilds: an
    // event, not a per-frame cost, so it stays out of here.)
    int frame = 0;
    auto drive = [&] {
        ++frame;
        rig.input->fields.moveY = 1.0f;
        rig.input->fields.lookX = 0.3f;
        rig.input->fields.fireHold = true;
        rig.input->fields.sprintHold = frame % 120 < 60;
    };
    run(4.0, drive);
    ASSERT_GT(rig.effects->activeTracers(), 0);

    g_allocations = 0;
    g_counting = true;
    run(3.0, drive);
    g_counting = false;
    btAlignedAllocSetCustom(nullptr, nullptr);
    EXPECT_EQ(g_allocations, 0);
    EXPECT_GT(enemyHits, 0) << "it did hit the enemy";
}

}  // namespace
}  // namespace pd::kit_test
