// The registry: one per scene, drives its enemies in registration order.

#include "tests/enemy_ai/enemy_fixture.h"

namespace enemy_test {
namespace {

TEST_F(EnemyTest, EveryFrameDrivesTheRegisteredEnemiesInOrder) {
    placePlayer({0, 0, 0});
    EnemyBehaviourAI* a = enemy({50, 0, 0});
    EnemyBehaviourAI* b = enemy({60, 0, 0});
    // One frame both starts and drives the enemies, so they are already listed and chasing when it
    // returns.
    frame();
    ASSERT_EQ(manager->enemyList.size(), 2u);
    EXPECT_EQ(manager->enemyList[0].get(), a);
    EXPECT_EQ(manager->enemyList[1].get(), b);
    EXPECT_TRUE(a->m_Data.m_Booleans.startChase);
    EXPECT_TRUE(b->m_Data.m_Booleans.startChase);

    manager->RemoveFromList(a);
    // The flags are cleared after the removal, so only a drive in the next frame can set
    // startChase again.
    a->m_Data.m_Booleans = Booleans{};
    b->m_Data.m_Booleans = Booleans{};
    frame();
    EXPECT_FALSE(a->m_Data.m_Booleans.startChase) << "removed enemies are no longer driven";
    EXPECT_TRUE(b->m_Data.m_Booleans.startChase);
    EXPECT_EQ(manager->enemyList.size(), 1u);
}

TEST_F(EnemyTest, ASecondRegistryRemovesItselfAndNeverDrives) {
    pd::GameObject* other = pd::GameObject::create("SecondManager");
    auto* second = other->addComponent<EnemyManager>();
    // The duplicate is disabled as soon as it is added, but removed only by the next frame. After
    // that frame the pointer is stale, so the check goes through its object.
    EXPECT_FALSE(second->enabled());
    EXPECT_EQ(EnemyManager::Instance(), manager);
    placePlayer({0, 0, 0});
    EnemyBehaviourAI* e = enemy({50, 0, 0});
    frame();
    EXPECT_EQ(other->getComponent<EnemyManager>(), nullptr);
    EXPECT_EQ(manager->enemyList.size(), 1u);
    EXPECT_TRUE(e->m_Data.m_Booleans.startChase);
}

TEST_F(EnemyTest, ANewSceneRegistryReplacesADestroyedOne) {
    pd::destroy(managerObject);
    // The destruction takes effect during a frame; only then does the stored instance read as
    // null.
    frame();
    EXPECT_EQ(EnemyManager::instance.get(), nullptr);
    auto* next = pd::GameObject::create("NextManager")->addComponent<EnemyManager>();
    EXPECT_EQ(EnemyManager::Instance(), next);
    // Clearing the stored pointer forces Instance() to search for the registry, which also must
    // not return the destroyed one.
    EnemyManager::instance = nullptr;
    EXPECT_EQ(EnemyManager::Instance(), next) << "found in the loaded scenes when none is stored";
}

TEST_F(EnemyTest, AnEnemyWithoutARegistrySaysSo) {
    pd::destroy(managerObject);
    frame();
    enemy({50, 0, 0});
    frame();
    EXPECT_TRUE(log.contains("EnemyBehaviourAI: no EnemyManager in the scene for 'Enemy1'"));
}

}  // namespace
}  // namespace enemy_test
