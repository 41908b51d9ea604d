#pragma once
// A small level for the tactical pack: a 60 x 60 m floor (top at y = 0) with
// room for walls, a marked player that records the damage it takes, and
// soldiers with hit colliders on the enemy layer and nav agents.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/core/world.h"
#include "platform/kit/kit_hooks.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/prefs/player_prefs.h"
#include "platform/tactical/player_damage_receiver.h"
#include "platform/tactical/squad_captain.h"
#include "platform/tactical/squad_soldier.h"
#include "platform/tactical/target_marker.h"

namespace pd::tactical_test {

// Stands in for the kit's player: every hit, in order.
class FixturePlayer : public Component, public PlayerDamageReceiver {
public:
    struct Hit {
        float amount;
        Transform* attacker;
        bool melee;
    };
    std::vector<Hit> hits;
    void applyDamage(float amount, Transform* attacker, bool melee) override {
        hits.push_back({amount, attacker, melee});
    }
};

constexpr double kFrame = 1.0 / 60.0;

inline float flatDistance(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

inline int errorsMentioning(const LogCapture& log, std::string_view words) {
    int n = 0;
    for (const LogLine& line : log.lines())
        if (line.level == LogLevel::Error && line.text.find(words) != std::string::npos) ++n;
    return n;
}

class TacticalTest : public ::testing::Test {
protected:
    TacticalTest() {
        level_ = GameObject::create("Level");
        addBox("Floor", {0, -0.5f, 0}, {60, 1, 60});
    }
    ~TacticalTest() override {
        KitHooks::reset();
        PlayerPrefs::DeleteKey("characterPrefs");
    }

    BoxCollider* addBox(const std::string& name, Vector3 center, Vector3 size) {
        GameObject* g = GameObject::create(name, &level_->transform());
        g->transform().setPosition(center);
        auto* box = g->addComponent<BoxCollider>();
        box->setSize(size);
        return box;
    }
    // Three metres high, standing on the floor.
    BoxCollider* addWall(Vector3 center, Vector3 size) {
        BoxCollider* wall = addBox("Wall", {center.x, 1.5f, center.z}, {size.x, 3, size.z});
        wall->setNavWalkable(false);
        return wall;
    }
    // Only the level: soldiers' and the player's colliders must not cut holes in it.
    void buildNav() { ASSERT_TRUE(NavMesh::current().buildFor(*level_)); }

    // A 2 m capsule (feet at `at`) with the marker and the damage record.
    TargetMarker* addPlayer(Vector3 at) {
        GameObject* g = GameObject::create("Player");
        g->transform().setPosition(at);
        auto* capsule = g->addComponent<CapsuleCollider>();
        capsule->setCenter({0, 1, 0});
        capsule->setRadius(0.4f);
        player_ = g->addComponent<FixturePlayer>();
        return g->addComponent<TargetMarker>();
    }
    FixturePlayer& player() { return *player_; }

    template <class T = SquadSoldier>
    T* addSoldier(const std::string& name, Vector3 at, Vector3 facing = Vector3::forward()) {
        GameObject* g = GameObject::create(name);
        g->setLayer(13);
        g->transform().setPosition(at);
        g->transform().setRotation(Quaternion::LookRotation(facing));
        auto* capsule = g->addComponent<CapsuleCollider>();
        capsule->setCenter({0, 1, 0});
        capsule->setRadius(0.4f);
        g->addComponent<NavMeshAgent>();
        T* soldier = g->addComponent<T>();
        // Straight shots: a test about seeing should not miss by chance.
        soldier->spread = 0;
        soldier->strafeDistance = 0;
        return soldier;
    }

    bool runUntil(double seconds, const std::function<bool()>& done, const std::function<void()>& eachFrame = {}) {
        const long frames = std::lround(seconds / kFrame);
        for (long i = 0; i < frames; ++i) {
            world.frame(kFrame);
            if (eachFrame) eachFrame();
            if (done()) return true;
        }
        return false;
    }
    void runFor(double seconds, const std::function<void()>& eachFrame = {}) {
        runUntil(seconds, [] { return false; }, eachFrame);
    }

    World world;

private:
    GameObject* level_ = nullptr;
    FixturePlayer* player_ = nullptr;
};

}  // namespace pd::tactical_test
