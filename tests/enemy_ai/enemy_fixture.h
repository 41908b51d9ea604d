/*
 * Builds the scene that the enemy tests share and the helpers that fill and advance it. The
 * constructor makes one registry and a bare player object. A test then adds enemies and cover
 * markers, changes their fields and calls frame(). Enemies come back unstarted, so whatever a test
 * writes to them before the first frame() is in place when they start. The pointers handed out are
 * plain ones into the fixture's world and must not be used after their object is destroyed.
 */
#pragma once
// A small mission scene built in code: the registry, the player and enemies
// with an animator that knows every parameter the enemies write, and cover
// markers on layer 8.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "enemy_ai/enemy_behaviour_ai.h"
#include "enemy_ai/enemy_manager.h"
#include "enemy_ai/hide_location_script.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"

namespace enemy_test {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kCoverLayer = 8;

// Parsed on the first call and then shared by every enemy in the process. If parsing failed, only
// the test that made the first call would report it; later calls return the same null pointer.
inline std::shared_ptr<const pd::AnimatorController> soldierController() {
    static const auto controller = [] {
        pd::Json params = pd::Json::array();
        for (const char* b : {"IsRun", "IsShooting", "IsHited", "IsIdel", "IsWalking", "IsGernade", "IsWalk"})
            params.push_back({{"name", b}, {"type", "Bool"}});
        for (const char* f : {"IdelType", "RunType", "ShootType", "HitType"})
            params.push_back({{"name", f}, {"type", "Float"}});
        params.push_back({{"name", "InTrigger"}, {"type", "Bool"}, {"default", 1}});
        pd::Json j = {{"parameters", params}, {"states", {{{"name", "Idle"}, {"clip", "idle"}, {"length", 1}}}}};
        std::string error;
        auto c = pd::AnimatorControllerLibrary::parse(j, "soldier", error);
        EXPECT_TRUE(c) << error;
        return c;
    }();
    return controller;
}

class EnemyTest : public ::testing::Test {
protected:
    EnemyTest() {
        pd::Log::setEcho(false);
        // IsFirstFire is static and would carry over from one test to the next, so it is cleared
        // on both sides of each test.
        EnemyBehaviourAI::IsFirstFire = false;
        managerObject = pd::GameObject::create("EnemyManager");
        manager = managerObject->addComponent<EnemyManager>();
        player = pd::GameObject::create("Player");
    }
    ~EnemyTest() override {
        EnemyBehaviourAI::IsFirstFire = false;
        pd::Log::setEcho(true);
    }

    // Not yet started: the next frame starts it and the registry drives it once.
    EnemyBehaviourAI* enemy(pd::Vector3 at, GuardType guard = GuardType::Idel,
                            HuntPlayer hunt = HuntPlayer::OnGethHitOrInRange, bool hideable = false) {
        // The counter is raised before use, so the first enemy of a test is "Enemy1"; a registry
        // test looks for that name in the log.
        pd::GameObject* g = pd::GameObject::create("Enemy" + std::to_string(++enemies_));
        g->transform().setPosition(at);
        auto* animator = g->addComponent<pd::Animator>();
        animator->setController(soldierController());
        g->addComponent<pd::NavMeshAgent>();
        auto* e = g->addComponent<EnemyBehaviourAI>();
        e->m_Target = player;
        e->m_Data.m_GuardType = guard;
        e->m_Data.m_HuntPlayer = hunt;
        e->m_Data.m_Booleans.isHideable = hideable;
        // HideLayer is a bit mask, not a layer index: layer 8 becomes 1 << 8 = 256.
        e->m_Data.m_SetValues.HideLayer = 1 << kCoverLayer;
        e->m_Data.m_SetValues.runSpeed = 6;
        e->m_Data.m_SetValues.injurdRunSpeed = 3;
        e->m_Data.m_SetValues.walkSpeed = 1.5f;
        // All enemies raise the same counter, so it holds the total for the scene, not a count per
        // enemy.
        e->onStartAttack = [this] { ++attacksStarted; };
        return e;
    }

    // Without the script the marker is still a collider on the cover layer, and script() returns
    // null for it.
    pd::BoxCollider* marker(const std::string& name, pd::Vector3 at, pd::Vector3 size = {2, 2, 2},
                            bool withScript = true) {
        pd::GameObject* g = pd::GameObject::create(name);
        g->setLayer(kCoverLayer);
        g->transform().setPosition(at);
        auto* b = g->addComponent<pd::BoxCollider>();
        b->setSize(size);
        if (withScript) g->addComponent<HideLocationScript>();
        return b;
    }

    static HideLocationScript* script(pd::BoxCollider* b) { return b->gameObject().getComponent<HideLocationScript>(); }
    static pd::Animator& animator(EnemyBehaviourAI* e) { return *e->getComponent<pd::Animator>(); }
    static pd::NavMeshAgent& agent(EnemyBehaviourAI* e) { return *e->getComponent<pd::NavMeshAgent>(); }

    void frame() { world.frame(kFrame); }
    void placePlayer(pd::Vector3 at) { player->transform().setPosition(at); }

    pd::World world;
    pd::LogCapture log;
    pd::GameObject* managerObject = nullptr;
    EnemyManager* manager = nullptr;
    pd::GameObject* player = nullptr;
    int attacksStarted = 0;

private:
    int enemies_ = 0;
};

}  // namespace enemy_test
