#pragma once
// A small world for the kit: a floor, boxes, and a player rig built the way
// a scene file builds it, driven by a stand-in for the game's input mapping.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/world.h"
#include "platform/kit/camera_control.h"
#include "platform/kit/damageable.h"
#include "platform/kit/fps_mouse_look.h"
#include "platform/kit/fps_movement.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/kit_combat.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/player_input.h"
#include "platform/kit/weapon_effects.h"
#include "platform/kit/weapon_list.h"
#include "platform/kit/weapon_slot.h"
#include "platform/look/camera.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"

namespace pd::kit_test {

// Stands in for the game's input mapping: tests write the fields.
class TestInput : public Component, public PlayerInputSource {
public:
    PlayerInputFields fields;
    const PlayerInputFields& playerInput() const override { return fields; }
    void setLook(float x, float y) override {
        fields.lookX = x;
        fields.lookY = y;
    }
};

// Answers like a game enemy would, and counts what it was told.
struct HookLog {
    std::vector<std::pair<std::string, int>> enemyHits;
    int playerDeaths = 0;
    std::vector<std::string> npcDeaths;
};

// Something that keeps score of the hits it takes.
class Dummy : public Component, public Damageable {
public:
    float taken = 0.0f;
    int hits = 0;
    void takeDamage(float amount, Transform*) override {
        taken += amount;
        ++hits;
    }
    bool isDead() const override { return false; }
};

constexpr double kFrame = 1.0 / 60.0;

// Lines that contain `part`.
inline int linesWith(const LogCapture& log, std::string_view part) {
    int n = 0;
    for (const LogLine& l : log.lines()) n += l.text.find(part) != std::string::npos ? 1 : 0;
    return n;
}

struct Rig {
    FpsPlayer* player = nullptr;
    FpsMovement* movement = nullptr;
    FpsMouseLook* look = nullptr;
    Camera* camera = nullptr;
    WeaponList* weapons = nullptr;
    WeaponEffects* effects = nullptr;
    TestInput* input = nullptr;
    Vector3 feet() const { return player->transform().position(); }
};

class KitTest : public ::testing::Test {
protected:
    void SetUp() override { KitHooks::reset(); }
    void TearDown() override { KitHooks::reset(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(kFrame);
    }
    // Runs for `seconds`, calling eachFrame after every frame.
    void run(double seconds, const std::function<void()>& eachFrame = {}) {
        const int n = static_cast<int>(seconds / kFrame + 0.5);
        for (int i = 0; i < n; ++i) {
            world.frame(kFrame);
            if (eachFrame) eachFrame();
        }
    }
    // Holds a press for exactly one frame, as the input mapping does.
    void tap(bool PlayerInputFields::*key) {
        rig.input->fields.*key = true;
        world.frame(kFrame);
        rig.input->fields.*key = false;
    }

    BoxCollider* box(const std::string& name, Vector3 centre, Vector3 size, int layer = 0) {
        GameObject* g = GameObject::create(name);
        g->setLayer(layer);
        g->transform().setPosition(centre);
        auto* b = g->addComponent<BoxCollider>();
        b->setSize(size);
        return b;
    }
    // Top at y = 0.
    void floor() { box("Floor", {0, -0.5f, 0}, {80, 1, 80}); }

    // An enemy-layer box standing on the floor, with a Dummy on it.
    Dummy* enemy(const std::string& name, Vector3 feet, Vector3 size = {0.8f, 1.8f, 0.8f}) {
        BoxCollider* b = box(name, feet + Vector3::up() * (size.y * 0.5f), size, KitCombat::EnemyLayer);
        return b->gameObject().addComponent<Dummy>();
    }

    void logHooks(bool gameTakesHits = true) {
        KitHooks::enemyHit = [this, gameTakesHits](GameObject& g, int amount) {
            hooks.enemyHits.emplace_back(g.name(), amount);
            return gameTakesHits;
        };
        KitHooks::playerDied = [this] { ++hooks.playerDeaths; };
        KitHooks::npcDied = [this](GameObject& g) { hooks.npcDeaths.push_back(g.name()); };
    }

    // The rig as the player template has it: body / Eye / Camera / Weapons,
    // with slots 0 empty hands and 1 knife (owned) unless `slots` says else.
    Rig makePlayer(Vector3 feet, float yaw = 0.0f) {
        World::BuildScope scope(world);
        GameObject* body = GameObject::create("Player");
        body->setLayer(KitCombat::PlayerLayer);
        body->transform().setPositionAndRotation(feet, Quaternion::Euler(0, yaw, 0));
        rig.input = body->addComponent<TestInput>();
        rig.player = body->addComponent<FpsPlayer>();
        rig.movement = body->addComponent<FpsMovement>();
        rig.look = body->addComponent<FpsMouseLook>();
        auto* rb = body->addComponent<Rigidbody>();
        rb->setIsKinematic(true);
        auto* capsule = body->addComponent<CapsuleCollider>();
        capsule->setRadius(0.4f);
        capsule->setHeight(1.8f);
        capsule->setCenter({0, 0.9f, 0});
        GameObject* eye = GameObject::create("Eye", &body->transform());
        GameObject* cam = GameObject::create("Camera", &eye->transform());
        cam->setTag("MainCamera");
        rig.camera = cam->addComponent<Camera>();
        cam->addComponent<CameraControl>()->bobAmount = 0.0f;
        GameObject* weapons = GameObject::create("Weapons", &cam->transform());
        rig.weapons = weapons->addComponent<WeaponList>();
        GameObject* effects = GameObject::create("Effects", &body->transform());
        rig.effects = effects->addComponent<WeaponEffects>();
        scope.addRoot(body);
        return rig;
    }

    // A slot under the rig's weapon list; straight shots unless a test wants spread.
    WeaponSlot* addSlot(const std::string& name, WeaponKind kind, bool have) {
        GameObject* g = GameObject::create(name, &rig.weapons->transform());
        auto* s = g->addComponent<WeaponSlot>();
        s->weaponName = name;
        s->kind = kind;
        s->haveWeapon = have;
        s->spread = 0.0f;
        s->kick = 0.0f;
        s->sound.clear();
        return s;
    }
    WeaponSlot* addGun(const std::string& name, bool have, int magazine = 10, int reserve = 30) {
        WeaponSlot* s = addSlot(name, WeaponKind::Gun, have);
        s->magazineSize = magazine;
        s->bulletsInMagazine = magazine;
        s->ammo = reserve;
        s->fireRate = 10.0f;
        s->damage = 25.0f;
        return s;
    }

    World world;
    Rig rig;
    HookLog hooks;
};

}  // namespace pd::kit_test
