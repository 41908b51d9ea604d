// The enemy's damage: the kit's bullet hook, the hit reaction, death with its
// announcement, registry removal, and the ragdoll that takes over the pose.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "enemy_fixture.h"
#include "platform/scene/scene_loader.h"

namespace {

namespace fs = std::filesystem;
using pd::Vector3;

// Hits and kills enemies and follows the outcome over the next frames. ApplyDamage() with a number
// takes health away, and with true it kills outright. Either way, part of the effect is there when
// the call returns, and the rest comes from a routine half a second, 30 frames, later. Tests of
// that delay therefore look at 27 frames, when nothing may have happened yet, and at 31, when it
// must have.
class EnemyDamageTest : public enemy_test::EnemyTest {
protected:
    // A started enemy far beyond the player's reach of its chase range.
    EnemyBehaviourAI* target() {
        // 500 is well past the chase range of 120, so no hunt or attack mixes with the damage
        // while frames pass.
        placePlayer({0, 0, 500});
        EnemyBehaviourAI* e = enemy({0, 0, 0});
        // The kit's hook accepts hits on layer 13 only.
        e->gameObject().setLayer(13);
        e->gameObject().addComponent<pd::CapsuleCollider>();
        frame();
        return e;
    }
    bool registered(EnemyBehaviourAI* e) const {
        const auto& list = manager->enemyList;
        // Compares addresses without looking into the enemy, so the pointer given need not be
        // registered any more.
        return std::any_of(list.begin(), list.end(), [e](const pd::Ref<EnemyBehaviourAI>& r) { return r.get() == e; });
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
};

TEST_F(EnemyDamageTest, TwentyHitsOfFiveKillAHundred) {
    EnemyBehaviourAI* e = target();
    int deaths = 0;
    e->onDie.addListener([&] { ++deaths; });
    // Nineteen hits take 95 of the 100 points and leave 5. The twentieth reaches exactly zero,
    // which is already death.
    for (int i = 0; i < 19; ++i) e->ApplyDamage(5.0f);
    EXPECT_FLOAT_EQ(e->m_Data.Health, 5.0f);
    EXPECT_FALSE(e->isDead());
    EXPECT_TRUE(animator(e).getBool("IsHited"));
    e->ApplyDamage(5.0f);
    EXPECT_TRUE(e->isDead());
    EXPECT_EQ(deaths, 1);
    EXPECT_TRUE(e->isStopAttack);
}

TEST_F(EnemyDamageTest, ABodyIsNeverKilledTwice) {
    EnemyBehaviourAI* e = target();
    int deaths = 0;
    e->onDie.addListener([&] { ++deaths; });
    e->ApplyDamage(true);
    // Once dead, the enemy ignores both forms of damage: the listener is not called again and
    // health stays at zero rather than going to -5.
    e->ApplyDamage(5.0f);
    e->ApplyDamage(false);
    EXPECT_EQ(deaths, 1);
    EXPECT_FLOAT_EQ(e->m_Data.Health, 0.0f);
}

TEST_F(EnemyDamageTest, AHitNeverStartsAHunt) {
    for (HuntPlayer hunt : {HuntPlayer::OnGethHitOrInRange, HuntPlayer::OnFirstFire}) {
        EnemyBehaviourAI* e = target();
        e->m_Data.m_HuntPlayer = hunt;
        e->ApplyDamage(5.0f);
        // One second covers the half-second hit reaction, so a hunt begun by its end would show as
        // well.
        frames(60);
        EXPECT_FALSE(e->m_Data.m_Booleans.IsHuntPlayerStart);
        EXPECT_FALSE(e->m_Data.m_Booleans.startChase);
        EXPECT_EQ(attacksStarted, 0);
    }
}

TEST_F(EnemyDamageTest, DeathLeavesTheRegistryAfterHalfASecondAndNotBefore) {
    EnemyBehaviourAI* e = target();
    e->ApplyDamage(true);
    // The collider goes off within the call itself, so the body stops taking hits while the enemy
    // is still in the registry.
    EXPECT_FALSE(e->getComponent<pd::CapsuleCollider>()->enabled());
    frames(27);
    EXPECT_TRUE(registered(e));
    frames(4);
    EXPECT_FALSE(registered(e));
    EXPECT_TRUE(animator(e).getBool("IsHited"));
    EXPECT_FLOAT_EQ(animator(e).getFloat("HitType"), 1.0f);
    // Without a ragdoll the body stays in the scene in its death pose; it merely leaves the list.
    EXPECT_TRUE(e->gameObject().activeSelf());
}

TEST_F(EnemyDamageTest, DieListenersRunInOrderBeforeTheWait) {
    EnemyBehaviourAI* e = target();
    std::vector<int> order;
    bool stillRegistered = false;
    bool collidersOff = false;
    // The listener records what holds at the moment it runs. It is called within ApplyDamage(),
    // after the colliders went off and before the wait that ends in removal from the list, so it
    // may still look the enemy up there.
    e->onDie.addListener([&] {
        order.push_back(1);
        stillRegistered = registered(e);
        collidersOff = !e->getComponent<pd::CapsuleCollider>()->enabled();
    });
    e->onDie.addListener([&] { order.push_back(2); });
    e->ApplyDamage(100.0f);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_TRUE(stillRegistered);
    EXPECT_TRUE(collidersOff);
}

TEST_F(EnemyDamageTest, ColliderOfAnActiveChildGoesOffAndAnInactiveOneIsLeft) {
    EnemyBehaviourAI* e = target();
    pd::GameObject* arm = pd::GameObject::create("Arm", &e->transform());
    auto* armBox = arm->addComponent<pd::BoxCollider>();
    pd::GameObject* spare = pd::GameObject::create("Spare", &e->transform());
    auto* spareBox = spare->addComponent<pd::BoxCollider>();
    // An inactive object keeps the enabled flag of its collider, so the flag can still tell
    // whether death touched it.
    spare->setActive(false);
    e->ApplyDamage(true);
    EXPECT_FALSE(armBox->enabled());
    EXPECT_TRUE(spareBox->enabled());
}

TEST_F(EnemyDamageTest, AMovingEnemyPausesHalfASecondThenWalksOn) {
    EnemyBehaviourAI* e = target();
    // Off the list, the enemy gets no more decisions from the manager, so the agent stops and
    // starts again through the hit reaction alone. The agent is released next because the pause
    // and the walk that follows apply to an enemy on the move.
    manager->RemoveFromList(e);
    agent(e).setStopped(false);
    e->ApplyDamage(5.0f);
    EXPECT_TRUE(agent(e).isStopped());
    EXPECT_TRUE(animator(e).getBool("IsHited"));
    frames(27);
    EXPECT_TRUE(agent(e).isStopped());
    frames(4);
    EXPECT_FALSE(agent(e).isStopped());
    EXPECT_TRUE(animator(e).getBool("IsWalk"));
    EXPECT_FALSE(animator(e).getBool("IsHited"));
}

TEST_F(EnemyDamageTest, AHitJustBeforeDeathLeavesTheDeathPose) {
    EnemyBehaviourAI* e = target();
    manager->RemoveFromList(e);
    agent(e).setStopped(false);
    e->ApplyDamage(5.0f);
    // Death comes 0.1 s into the pause of the hit. That pause would end at 0.5 s by releasing the
    // agent and switching to the walk, so the 60 frames below run past this point to show that
    // death cancelled it.
    frames(6);
    e->ApplyDamage(true);
    frames(60);
    EXPECT_TRUE(animator(e).getBool("IsHited"));
    EXPECT_FLOAT_EQ(animator(e).getFloat("HitType"), 1.0f);
    EXPECT_FALSE(animator(e).getBool("IsWalk"));
    EXPECT_TRUE(agent(e).isStopped());
}

TEST_F(EnemyDamageTest, AHuntingEnemyRunsInjuredFromTheTenthHit) {
    EnemyBehaviourAI* e = target();
    manager->RemoveFromList(e);
    e->m_Data.m_Booleans.IsHuntPlayerStart = true;
    for (int hit = 1; hit <= 10; ++hit) {
        // The agent is released again before each hit, and 31 frames later the half-second pause
        // is over and the run has been chosen anew.
        agent(e).setStopped(false);
        e->ApplyDamage(5.0f);
        frames(31);
        EXPECT_TRUE(animator(e).getBool("IsRun"));
        // Nine hits leave 55 points and a normal run. The tenth leaves 50, which already counts as
        // injured.
        EXPECT_FLOAT_EQ(animator(e).getFloat("RunType"), hit >= 10 ? 1.0f : 0.0f) << "hit " << hit;
    }
    EXPECT_FLOAT_EQ(agent(e).speed(), e->m_Data.m_SetValues.injurdRunSpeed);
}

struct KitHitCase {
    const char* name;
    int layer;
    bool onChild;
    bool withEnemy;
    bool taken;
};

class KitHit : public EnemyDamageTest, public ::testing::WithParamInterface<KitHitCase> {};

TEST_P(KitHit, DealsFiveOnlyToEnemiesOnLayer13) {
    const KitHitCase c = GetParam();
    placePlayer({0, 0, 500});
    pd::GameObject* root = pd::GameObject::create("Root");
    EnemyBehaviourAI* e = nullptr;
    if (c.withEnemy) {
        e = enemy({0, 0, 0});
        root = &e->gameObject();
        frame();
    }
    // The layer is set on the object that is struck. For the limb this means that its own layer is
    // checked, while the enemy is found on its parent.
    pd::GameObject* hit = c.onChild ? pd::GameObject::create("Limb", &root->transform()) : root;
    hit->setLayer(c.layer);
    // The kit passes 40, but the enemy loses a fixed 5, from 100 to 95, whatever the amount given.
    EXPECT_EQ(EnemyBehaviourAI::KitHit(*hit, 40), c.taken);
    if (e) {
        EXPECT_FLOAT_EQ(e->m_Data.Health, c.taken ? 95.0f : 100.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KitHit,
                         ::testing::Values(KitHitCase{"EnemyItself", 13, false, true, true},
                                           KitHitCase{"ChildOfEnemy", 13, true, true, true},
                                           KitHitCase{"EnemyOnOtherLayer", 0, false, true, false},
                                           KitHitCase{"NoEnemy", 13, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EnemyDamageTest, TheRagdollTakesThePoseOfNamesakeBones) {
    const fs::path dir = fs::temp_directory_path() / "enemy_damage_test_templates";
    fs::create_directories(dir / "templates");
    std::ofstream(dir / "templates" / "Ragdoll.json") << R"({"name": "Ragdoll",
        "transform": {"position": [7, 0, 7]},
        "children": [{"name": "Hips", "children": [{"name": "Head"}]},
                     {"name": "Tail", "transform": {"position": [1, 2, 3]}}]})";
    {
        pd::SceneLibrary library(dir);
        std::vector<std::string> errors;
        EnemyBehaviourAI* e = target();
        e->m_Data.ragdol = library.getTemplate("Ragdoll", errors);
        ASSERT_TRUE(errors.empty());
        e->m_Data.m_Booleans.isRagdol = true;
        pd::GameObject* hips = pd::GameObject::create("Hips", &e->transform());
        hips->transform().setPosition({0, 1, 0});
        pd::GameObject* head = pd::GameObject::create("Head", &hips->transform());
        head->transform().setPosition({0, 1.7f, 0.2f});
        // A second Head, inactive and in the wrong place. Were it used, the ragdoll's head would
        // end up at (11, 9, 12).
        pd::GameObject* hidden = pd::GameObject::create("Head", &e->transform());
        hidden->transform().setPosition({9, 9, 9});
        hidden->setActive(false);
        // The bones move along with the enemy: the hips go from (0, 1, 0) to (2, 1, 3) and the
        // head from (0, 1.7, 0.2) to (2, 1.7, 3.2), which is where the ragdoll's bones must
        // appear.
        e->transform().setPosition({2, 0, 3});
        // The plain pointer says nothing about whether its object still exists. This reference
        // turns false once the ragdoll has replaced the enemy.
        const pd::Ref<EnemyBehaviourAI> alive(e);

        e->ApplyDamage(true);
        EXPECT_EQ(world.findByPath("Ragdoll"), nullptr);
        // The ragdoll appears after the same half second as the removal from the list, not with
        // the killing hit.
        frames(31);
        pd::GameObject* copy = world.findByPath("Ragdoll");
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(alive);
        // The root keeps the template's own position. Only children with a namesake among the
        // enemy's bones take over a pose; Tail has none and stays at its offset from the root, (7,
        // 0, 7) + (1, 2, 3) = (8, 2, 10).
        EXPECT_EQ(copy->transform().position(), Vector3(7, 0, 7));
        EXPECT_EQ(copy->transform().find("Hips")->position(), Vector3(2, 1, 3));
        EXPECT_EQ(copy->transform().find("Hips/Head")->position(), Vector3(2, 1.7f, 3.2f));
        EXPECT_EQ(copy->transform().find("Tail")->position(), Vector3(8, 2, 10));
        // A little over ten seconds later the ragdoll has cleared itself away.
        frames(610);
        EXPECT_EQ(world.findByPath("Ragdoll"), nullptr);
    }
    std::error_code ignored;
    fs::remove_all(dir, ignored);
}

}  // namespace
