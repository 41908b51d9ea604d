// The shared building blocks of the levels (data/templates/game): each one
// alone, then an enemy soldier fighting the player rig the levels carry.

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "enemy_ai/gernade_script.h"
#include "enemy_ai/hide_location_script.h"
#include "level_world.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/anim/humanoid.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/audio_source.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/kit_combat.h"
#include "platform/kit/kit_hooks.h"
#include "platform/kit/weapon_list.h"
#include "platform/look/mesh_renderer.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"
#include "platform/tactical/squad_captain.h"
#include "platform/tactical/squad_soldier.h"
#include "platform/tactical/target_marker.h"
#include "player/input_control.h"

namespace levels_test {
namespace {

namespace fs = std::filesystem;
using pd::GameObject;
using pd::Vector3;

// The order in which directory_iterator yields files is unspecified, so the names are sorted to
// keep test runs repeatable. Subfolders are not entered. A file Crate.json becomes "game/Crate",
// the form that place() is given.
std::vector<std::string> gameTemplates() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dataRoot() + "/templates/game"))
        if (e.is_regular_file() && e.path().extension() == ".json") names.push_back("game/" + e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Texture names are plain strings in the templates, so a misspelt one shows up only when it is
// looked up here. A template that brings in a new texture needs its name added to this set, which
// is built once, on the first call.
const std::set<std::string>& agreedTextures() {
    static const std::set<std::string> t{"grass", "sand",    "dirt", "concrete", "brick",   "wood",    "metal",
                                         "camo",  "asphalt", "roof", "crate",    "digital", "tiger",   "woodland",
                                         "glow"};
    return t;
}

// Walks depth first, each parent before its children, and appends to out without clearing it. The
// starting object itself comes first, so callers that want only the parts must skip it.
void allObjects(GameObject& g, std::vector<GameObject*>& out) {
    out.push_back(&g);
    for (pd::Transform* c : g.transform().children()) allObjects(c->gameObject(), out);
}

// Tests call yard() first when they need ground, then rig(), then soldier(), because a soldier
// takes the player as its target. Both placing helpers give back null when their template can't be
// placed, so the tests assert on the pointers.
class GameTemplates : public LevelWorld {
protected:
    // A flat yard with its navigation mesh; the player rig stands at the origin facing +Z.
    void yard() {
        ground = place("game/Floor", {0, -0.5f, 0});
        // An ASSERT in a helper returns from the helper alone. A failure here marks the test as
        // failed, but the test body goes on after yard().
        ASSERT_NE(ground, nullptr);
        // This mesh knows only the bare floor. Tests that put blocks, crates or houses on it build
        // it a second time, or paths would run straight through them.
        ASSERT_TRUE(pd::NavMesh::current().build());
    }
    // The input mapping walks the player forward for its first second; the
    // rig is placed once that is over.
    pd::FpsPlayer* rig(Vector3 at = {0, 0.05f, 0}) {
        GameObject* r = place("game/PlayerRig");
        if (!r) return nullptr;
        auto* p = r->getComponentInChildren<pd::FpsPlayer>();
        // 1.2 s outlasts the one second of forced walking by 0.2 s. Setting the position any
        // earlier would let the player drift away from the requested spot.
        run(1.2);
        p->transform().setPosition(at);
        frames(1);
        return p;
    }
    // The default yaw of 180 turns the soldier towards -Z, so one placed at z = 15 faces a player
    // at the origin. The target is set before this helper lets any frame run.
    EnemyBehaviourAI* soldier(Vector3 at, pd::FpsPlayer* target, float yaw = 180) {
        GameObject* g = place("game/EnemySoldier", at, yaw);
        if (!g) return nullptr;
        auto* e = g->getComponent<EnemyBehaviourAI>();
        e->m_Target = &target->gameObject();
        return e;
    }
    // Null until yard() has run. The buildings test destroys this floor and calls yard() again for
    // each house, which replaces the pointer.
    GameObject* ground = nullptr;
};

TEST_F(GameTemplates, EveryTemplateBuildsWithoutAnError) {
    const std::vector<std::string> names = gameTemplates();
    // Guards against a wrong or nearly empty folder, with which the loop below would pass without
    // testing much.
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names) {
        // Cleared for each template, so an error line is charged to the one that caused it.
        log.clear();
        // The index comes from the address of the element: the third name is 2 places past data(),
        // so it lands at z = 40. This works only while the loop variable is a reference into the
        // vector; a copy would make the subtraction meaningless.
        GameObject* g = place(name, {0, 0, static_cast<float>(&name - names.data()) * 20.0f});
        EXPECT_NE(g, nullptr) << name;
        EXPECT_EQ(errorLines(log), "") << name;
    }
}

TEST_F(GameTemplates, EveryMeshUsesAnAgreedTextureOrPlainColour) {
    for (const std::string& name : gameTemplates()) {
        GameObject* g = place(name, {0, -100, 0});
        ASSERT_NE(g, nullptr) << name;
        std::vector<pd::MeshRenderer*> meshes;
        // The true argument takes in inactive objects, so parts that start hidden have their
        // textures checked too.
        g->getComponentsInChildren<pd::MeshRenderer>(meshes, true);
        for (const pd::MeshRenderer* m : meshes) {
            if (m->material.texture.empty()) continue;
            EXPECT_TRUE(agreedTextures().count(m->material.texture))
                << name << ": " << m->gameObject().path() << " uses '" << m->material.texture << "'";
        }
    }
}

TEST_F(GameTemplates, TheEnemySoldierHasEveryPartItsBehaviourUses) {
    GameObject* g = place("game/EnemySoldier");
    ASSERT_NE(g, nullptr);
    auto* e = g->getComponent<EnemyBehaviourAI>();
    ASSERT_NE(e, nullptr);
    const EnemyData& d = e->m_Data;
    EXPECT_TRUE(d.Gun && d.GunPosition && d.MuzzelFash && d.shotPos && d.InHandGernade);
    EXPECT_TRUE(d.Gernade && d.ragdol);
    // Compares addresses: the source must be the one on this very object, not merely some source
    // that is set.
    EXPECT_EQ(d.m_MyAudio.myAudioSource.get(), g->getComponent<pd::AudioSource>());
    for (const std::string* clip : {&d.m_MyAudio.ShootSound, &d.m_MyAudio.HitSound, &d.m_MyAudio.DeathSound}) {
        const auto& names = pd::AudioLibrary::names();
        EXPECT_NE(std::find(names.begin(), names.end(), *clip), names.end()) << *clip;
    }
    EXPECT_FALSE(d.MuzzelFash->activeSelf()) << "the flash shows only for a hit";
    EXPECT_FALSE(d.InHandGernade->activeSelf()) << "the hand grenade shows only during a throw";
    // HideLayer is a bit mask, and only the cover bit is tested, so further layers may be set in
    // it. If the cover layer were 3, the bit would be 1 << 3 = 8, and a mask of 12 would pass
    // while 4 would fail.
    EXPECT_EQ(d.m_SetValues.HideLayer & (1 << kCoverLayer), 1 << kCoverLayer);
    EXPECT_TRUE(d.m_Booleans.isRagdol);

    // Hits of the player's weapons land on layer 13 on the enemy's own object.
    EXPECT_EQ(g->layer(), kEnemyLayer);
    std::vector<pd::Collider*> colliders;
    g->getComponentsInChildren<pd::Collider>(colliders);
    ASSERT_FALSE(colliders.empty());
    for (pd::Collider* c : colliders) EXPECT_EQ(c->gameObject().layer(), kEnemyLayer) << c->gameObject().path();
    auto* body = g->getComponent<pd::Rigidbody>();
    ASSERT_NE(body, nullptr);
    EXPECT_TRUE(body->isKinematic()) << "the agent moves it; it must not join the level's static geometry";
    EXPECT_NE(g->getComponent<pd::NavMeshAgent>(), nullptr);

    // The animation layer finds every bone, and the controller knows every
    // parameter the behaviour writes.
    auto* animator = g->getComponent<pd::Animator>();
    ASSERT_NE(animator, nullptr);
    for (int b = 0; b < pd::humanBoneCount; ++b)
        EXPECT_NE(animator->getBoneTransform(static_cast<pd::HumanBone>(b)), nullptr)
            << pd::humanBoneName(static_cast<pd::HumanBone>(b));
    ASSERT_NE(animator->runtimeController(), nullptr);
    // Parameters are found by their text, so the spellings have to match the controller letter for
    // letter, odd ones included. Renaming one means changing the controller, the behaviour and
    // this list together.
    for (const char* p : {"IsRun", "IsShooting", "IsHited", "IsIdel", "IsWalking", "IsGernade", "IsWalk", "IdelType",
                          "RunType", "ShootType", "HitType", "InTrigger"})
        EXPECT_TRUE(animator->hasParameter(p)) << p;

    // Shots leave the muzzle outside the soldier's own collider (in the
    // physics world from the first step on).
    frames(1);
    pd::RaycastHit hit;
    const Vector3 muzzle = d.shotPos->transform().position();
    // The ray must meet nothing for 5 units, the soldier's own collider included. The message may
    // read hit.collider because gtest evaluates the streamed text only when the check fails, which
    // here means that something was hit.
    EXPECT_FALSE(pd::Physics::raycast(muzzle, g->transform().forward(), hit, 5.0f)) << hit.collider->gameObject().path();
    // Above 1.2 the muzzle is higher than the Crate (1.2) and the SandbagWall (1.1), going by the
    // heights in the blocks test below.
    EXPECT_GT(muzzle.y, 1.2f);
}

TEST_F(GameTemplates, TheRagdollTakesThePoseOfTheBonesItIsNamedAfter) {
    GameObject* enemy = place("game/EnemySoldier");
    GameObject* ragdoll = place("game/EnemyRagdoll", {0, 0, 10});
    ASSERT_TRUE(enemy && ragdoll);
    std::vector<GameObject*> own;
    allObjects(*enemy, own);
    // A set keeps each name once, so the check is only that a piece has some namesake. It does not
    // compare how often a name occurs or where it sits in the hierarchy.
    std::set<std::string> names;
    for (GameObject* o : own) names.insert(o->name());
    std::vector<GameObject*> pieces;
    allObjects(*ragdoll, pieces);
    int bodies = 0;
    for (GameObject* piece : pieces) {
        // The root is the one object excused from having a namesake; it carries the ragdoll's own
        // name.
        if (piece == ragdoll) continue;
        EXPECT_TRUE(names.count(piece->name())) << piece->name() << " has no namesake on the soldier";
        if (auto* rb = piece->getComponent<pd::Rigidbody>()) {
            ++bodies;
            EXPECT_FALSE(rb->isKinematic()) << piece->name();
            EXPECT_NE(piece->getComponent<pd::Collider>(), nullptr) << piece->name();
        }
    }
    // Without a lower bound, a ragdoll that had lost its rigidbodies would pass, since the checks
    // in the loop run only for pieces that have one.
    EXPECT_GE(bodies, 10);
}

TEST_F(GameTemplates, AKilledSoldierBecomesARagdollWhereItStood) {
    yard();
    pd::FpsPlayer* player = rig({0, 0, -40});
    // Placed off the origin and turned by 90 degrees on purpose for the pose check: a ragdoll left
    // at the origin would be about 7 units away (5 and 5 along the two axes), far beyond the 0.3
    // allowed for the head.
    EnemyBehaviourAI* e = soldier({5, 0, 5}, player, 90);
    ASSERT_TRUE(player && e);
    int deaths = 0;
    e->onDie.addListener([&] { ++deaths; });
    frames(2);
    // Copied by value before the damage, because the soldier and its bones are gone by the time
    // the ragdoll's head is compared with it.
    const Vector3 head = e->myAnimator->getBoneTransform(pd::HumanBone::Head)->position();
    for (int i = 0; i < 5; ++i) e->ApplyDamage(5.0f);
    EXPECT_EQ(deaths, 1) << "25 health is five hits of the kit's 5";
    run(0.6);
    EXPECT_EQ(world.findByPath("EnemySoldier"), nullptr) << "the body is replaced";
    GameObject* ragdoll = world.findByPath("EnemyRagdoll");
    ASSERT_NE(ragdoll, nullptr);
    pd::Transform* ragdollHead = ragdoll->transform().find("Head");
    ASSERT_NE(ragdollHead, nullptr);
    EXPECT_LT(Vector3::Distance(ragdollHead->position(), head), 0.3f);
    run(2.0);
    EXPECT_LT(ragdollHead->position().y, head.y - 0.5f) << "it falls";
    EXPECT_GT(ragdollHead->position().y, -0.5f) << "onto the ground, not through it";
    EXPECT_EQ(errorLines(log), "");
}

// A fallen body stops costing physics steps: its loose parts sleep together
// about two seconds after they are down, in the pose they fell into; a blast wakes them and they fly, and they settle again.
TEST_F(GameTemplates, ARagdollSettlesAndSleepsUntilSomethingPushesIt) {
    yard();
    GameObject* ragdoll = place("game/EnemyRagdoll", {0, 0, 10});
    ASSERT_NE(ragdoll, nullptr);
    std::vector<pd::Rigidbody*> parts;
    ragdoll->getComponentsInChildren<pd::Rigidbody>(parts);
    ASSERT_GE(parts.size(), 10u);
    // Counts afresh on every call, so the same lambda serves for the fall, the rest and the blast.
    // The pointers in parts stay usable because the test never destroys the ragdoll.
    auto awake = [&] {
        int n = 0;
        for (pd::Rigidbody* p : parts) n += p->isSleeping() ? 0 : 1;
        return n;
    };
    // Checked in mid-fall first; a ragdoll that slept from the start would otherwise meet the next
    // condition at once. The 0.5 s here and the 4.5 s below make up the 5 s of the message.
    run(0.5);
    EXPECT_GT(awake(), 0) << "falling";
    EXPECT_TRUE(runUntil(4.5, [&] { return awake() == 0; })) << awake() << " parts still awake after 5 s";
    std::vector<Vector3> rest;
    for (pd::Rigidbody* p : parts) rest.push_back(p->position());
    run(1.0);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        // Exact equality with no tolerance is intended: a sleeping body is not moved by the
        // physics step, so even a tiny drift means that some part was still being simulated.
        EXPECT_EQ(parts[i]->position(), rest[i]) << parts[i]->gameObject().name() << " keeps its pose";
        EXPECT_GT(parts[i]->position().y, -0.3f) << parts[i]->gameObject().name() << " lies on the ground";
    }
    pd::Transform* head = ragdoll->transform().find("Head");
    ASSERT_NE(head, nullptr);
    const float headBefore = head->position().y;
    // The centre lies at y = -1, below the floor and under the body, so the push on the parts
    // points upwards and outwards.
    for (pd::Rigidbody* p : parts) p->addExplosionForce(600.0f, {0, -1, 10}, 6.0f, 0.0f, pd::ForceMode::Force);
    // Kept short so that the head is measured while the blast still carries it, before it has come
    // back down.
    run(0.2);
    EXPECT_GT(awake(), 0);
    EXPECT_GT(head->position().y, headBefore + 0.05f) << "the blast lifts it";
    EXPECT_TRUE(runUntil(8.0, [&] { return awake() == 0; })) << "and it settles again";
    EXPECT_EQ(errorLines(log), "");
}

TEST_F(GameTemplates, TheEnemySoldierShootsAndHurtsThePlayer) {
    yard();
    pd::FpsPlayer* player = rig();
    EnemyBehaviourAI* e = soldier({0, 0, 15}, player);
    ASSERT_TRUE(player && e);
    // Twenty seconds is only the upper limit; the run ends in the first frame after which the
    // player has lost health.
    const bool hurt = runUntil(20.0, [&] { return player->hitPoints < 100.0f; });
    EXPECT_TRUE(hurt);
    // A static member, shared by all soldiers, which is why it is read through the class and not
    // through e.
    EXPECT_TRUE(EnemyBehaviourAI::IsFirstFire);
    EXPECT_GT(linesWith(log, "Player Hitted !"), 0);
    EXPECT_EQ(errorLines(log), "");
}

TEST_F(GameTemplates, TheThrowAnimationReleasesTheGrenadeAndTheAttackGoesOn) {
    yard();
    pd::FpsPlayer* player = rig();
    EnemyBehaviourAI* e = soldier({0, 0, 14}, player);
    ASSERT_TRUE(player && e);
    // The throw settings are changed right after placing, before the soldier has had a frame with
    // its target, so its first decisions already use them.
    e->m_Data.m_Booleans.isUseGernede = true;
    e->m_Data.m_SetValues.GernadeThrowChance = 10;
    e->m_Data.m_SetValues.GernadeAccuracy = 0.5f;
    bool released = false;
    bool exploded = false;
    // The condition runs after every frame, and both flags latch. The grenade object exists only
    // for part of the time, so looking for it once at the end could miss it.
    ASSERT_TRUE(runUntil(12.0, [&] {
        released = released || world.findByPath("EnemyGernade") != nullptr;
        exploded = exploded || linesWith(log, "DamagePlayer") > 0;
        return exploded;
    }));
    EXPECT_TRUE(released);
    EXPECT_LT(player->hitPoints, 100.0f);
    // The end event of the throw lets the routine go on to the next step;
    // without it the routine would wait for the throw for ever.
    const int before = e->m_Data.m_SetValues.shootCount;
    // The count is compared with its value at the explosion, so shots fired before the throw can't
    // satisfy this.
    ASSERT_TRUE(runUntil(6.0, [&] { return e->m_Data.m_SetValues.shootCount > before; }));
    EXPECT_EQ(errorLines(log), "");
}

TEST_F(GameTemplates, ACoverMarkerAroundACrateGivesACoverSeekerItsSpot) {
    yard();
    pd::FpsPlayer* player = rig();
    // The centre sits at half the crate's height of 1.2, which puts its underside on the ground at
    // y = 0.
    GameObject* crate = place("game/Crate", {0, 0.6f, 12});
    GameObject* marker = place("game/CoverMarker", {0, 1.25f, 12});
    ASSERT_TRUE(crate && marker);
    EXPECT_EQ(marker->layer(), kCoverLayer);
    auto* box = marker->getComponent<pd::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger());
    ASSERT_NE(marker->getComponent<HideLocationScript>(), nullptr);
    // Built again now that the crate stands there; the mesh from yard() would still count the
    // ground under it as free.
    ASSERT_TRUE(pd::NavMesh::current().build());

    EnemyBehaviourAI* e = soldier({-6, 0, 20}, player);
    ASSERT_NE(e, nullptr);
    frames(1);
    bool found = false;
    // The search reports success through the reference argument, so the returned spot is used only
    // after found has been asserted. It also has a side effect, checked below: the chosen marker
    // becomes occupied.
    const Vector3 spot = e->FindHidePlace(found);
    ASSERT_TRUE(found);
    EXPECT_GT(spot.z, 12.0f) << "behind the crate, seen from the player";
    EXPECT_TRUE(marker->getComponent<HideLocationScript>()->IsOccupied);
    pd::NavMeshHit near;
    EXPECT_TRUE(pd::NavMesh::samplePosition(spot, near, 1.0f, pd::NavMesh::AllAreas));

    // The trigger neither stops the player's bullets nor the soldiers' shots.
    pd::RaycastHit hit;
    const Vector3 from{0, 0.8f, 0};
    // At y = 0.8 the ray is below the crate's top at 1.2 and reaches it at z = 12. Were the
    // marker's trigger to count as a hit, the collider found could be the marker's and not the
    // crate's.
    ASSERT_TRUE(pd::Physics::raycast(from, Vector3::forward(), hit, 30.0f, pd::Physics::DefaultRaycastLayers));
    EXPECT_EQ(&hit.collider->gameObject(), crate);
}

TEST_F(GameTemplates, BlocksAreStaticSolidsTheNavigationMeshGoesAround) {
    struct Case {
        const char* name;
        float height;
    };
    // The heights must equal those in the templates. A wall of 2.5 is placed at y = 1.25, and the
    // check on the lower bound fails if the template is taller or shorter than listed.
    const Case cases[] = {{"game/Wall", 2.5f},       {"game/ConcreteWall", 3.0f}, {"game/Crate", 1.2f},
                          {"game/SandbagWall", 1.1f}, {"game/Container", 2.6f}};
    yard();
    float x = -20;
    std::vector<GameObject*> blocks;
    for (const Case& c : cases) {
        GameObject* g = place(c.name, {x, c.height / 2, 10});
        ASSERT_NE(g, nullptr) << c.name;
        auto* box = g->getComponent<pd::BoxCollider>();
        ASSERT_NE(box, nullptr) << c.name;
        EXPECT_FALSE(box->isTrigger()) << c.name;
        EXPECT_EQ(box->attachedRigidbody(), nullptr) << c.name;
        EXPECT_NEAR(box->bounds().min().y, 0.0f, 1e-4f) << c.name << " stands on the ground at y = height / 2";
        EXPECT_NE(g->getComponent<pd::MeshRenderer>(), nullptr) << c.name;
        blocks.push_back(g);
        // The centres fall at x = -20, -11, -2, 7 and 16, which leaves gaps for the paths tested
        // below to go through.
        x += 9;
    }
    ASSERT_TRUE(pd::NavMesh::current().build());
    for (GameObject* g : blocks) {
        const Vector3 top = g->transform().position() + Vector3::up() * g->transform().localScale().y * 0.5f;
        pd::NavMeshHit onTop;
        // A reach of 0.3 can't get down to the ground even from the lowest block, whose top is at
        // 1.1, so a hit would have to be a walkable surface on top.
        EXPECT_FALSE(pd::NavMesh::samplePosition(top, onTop, 0.3f, pd::NavMesh::AllAreas)) << g->name() << ": no walking on it";
        std::vector<Vector3> corners;
        // Subtracting the block's own y brings the point down to y = 0. With blocks at z = 10 the
        // path runs from z = 7 to z = 13, straight across the block.
        const Vector3 before = g->transform().position() + Vector3{0, -g->transform().position().y, -3};
        const Vector3 after = before + Vector3{0, 0, 6};
        EXPECT_TRUE(pd::NavMesh::calculatePath(before, after, pd::NavMesh::AllAreas, corners)) << g->name();
        // A straight path has two corners, its start and its end; a third one proves a detour.
        EXPECT_GT(corners.size(), 2u) << g->name() << ": the path bends around it";
    }
}

TEST_F(GameTemplates, BuildingsCanBeWalkedIntoThroughTheDoor) {
    for (const char* name : {"game/Building", "game/WoodHouse", "game/Warehouse"}) {
        pd::NavMesh::current().clear();
        // In the first round there is no floor yet. Later the old one must go before yard() places
        // another, and the frame that follows lets the removal finish before the mesh is built.
        if (ground) pd::destroy(ground);
        frames(1);
        yard();
        GameObject* house = place(name, {0, 0, 10});
        ASSERT_NE(house, nullptr) << name;
        ASSERT_TRUE(pd::NavMesh::current().build());
        std::vector<Vector3> corners;
        // The goal is the middle of the house, so a path exists only if the mesh continues through
        // an opening in its walls.
        EXPECT_TRUE(pd::NavMesh::calculatePath({0, 0, 0}, {0, 0, 10}, pd::NavMesh::AllAreas, corners)) << name;
        pd::NavMeshHit roof;
        // Sampling around y = 6 with a reach of 0.8 covers heights from 5.2 to 6.8 and must find
        // no walkable surface there.
        EXPECT_FALSE(pd::NavMesh::samplePosition({0, 6, 10}, roof, 0.8f, pd::NavMesh::AllAreas)) << name;
        pd::destroy(house);
        frames(1);
    }
}

TEST_F(GameTemplates, ThePlayerRigReadsTheGamesInputAndCarriesTheCharacterBodies) {
    GameObject* r = place("game/PlayerRig");
    ASSERT_NE(r, nullptr);
    GameObject* body = world.findByPath("PlayerRig/Player");
    ASSERT_NE(body, nullptr);
    auto* player = body->getComponent<pd::FpsPlayer>();
    auto* input = body->getComponent<InputControl>();
    ASSERT_TRUE(player && input);
    EXPECT_EQ(body->layer(), kPlayerLayer);
    // The cast converts to the base class that inputSource() returns, so that both sides are
    // compared as the same type of pointer.
    EXPECT_EQ(player->inputSource(), static_cast<pd::PlayerInputSource*>(input));
    EXPECT_EQ(input->playerComponent.get(), player);
    EXPECT_FLOAT_EQ(input->deadzone, 0.2f);
    EXPECT_TRUE(input->SwipeEnabled);

    auto* marker = body->getComponent<pd::TargetMarker>();
    ASSERT_NE(marker, nullptr);
    EXPECT_FALSE(marker->enabled()) << "the levels that have squads enable it";
    // Asserted, not just expected, because bodies[2] is indexed further down.
    ASSERT_EQ(marker->bodies.size(), 4u);
    for (std::size_t i = 0; i < marker->bodies.size(); ++i) {
        GameObject* c = marker->bodies[i].get();
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->transform().parent(), &body->transform()) << "it moves with the player";
        EXPECT_EQ(c->activeSelf(), i == 0);
        EXPECT_NE(c->transform().find("Hips"), nullptr);
    }
    // Enemies aim at the chosen body's chest, inside the player's own collider.
    pd::PlayerPrefs::SetInt("characterPrefs", 2);
    // The preference is written before the marker is enabled, so the choice is in place when it
    // starts. The value is a zero-based index: 2 selects bodies[2], the third one.
    marker->setEnabled(true);
    frames(1);
    EXPECT_EQ(&marker->aimedBody(), marker->bodies[2].get());
    pd::RaycastHit hit;
    const Vector3 aim = marker->aimPoint();
    // Starts 5 units in front of the aim point and looks back through it for 10, so it passes as
    // far beyond the point as it started before it.
    ASSERT_TRUE(pd::Physics::raycast(aim + Vector3{0, 0, 5}, Vector3::back(), hit, 10.0f));
    EXPECT_EQ(&hit.collider->gameObject(), body);
    EXPECT_TRUE(marker->owns(*hit.collider));
}

TEST_F(GameTemplates, SquadSoldiersAreHurtByTheKitsWeaponsAndReportTheirDeathOnce) {
    yard();
    std::vector<std::string> died;
    auto previous = pd::KitHooks::npcDied;
    // The hook is global and this lambda refers to a local vector, so the previous hook is put
    // back at the end of the test.
    pd::KitHooks::npcDied = [&](GameObject& g) { died.push_back(g.name()); };
    GameObject* soldier = place("game/SquadSoldier", {0, 0, 10});
    GameObject* captain = place("game/SquadCaptain", {4, 0, 10});
    ASSERT_TRUE(soldier && captain);
    frames(1);
    for (GameObject* g : {soldier, captain}) {
        EXPECT_EQ(g->layer(), kEnemyLayer);
        auto* s = g->getComponent<pd::SquadSoldier>();
        ASSERT_NE(s, nullptr);
        EXPECT_NE(g->getComponent<pd::NavMeshAgent>(), nullptr);
        EXPECT_TRUE(g->getComponent<pd::Rigidbody>()->isKinematic());
        auto* collider = g->getComponent<pd::Collider>();
        ASSERT_NE(collider, nullptr);
        // Stops at death, and after ten hits at the latest, so a soldier that takes no damage
        // fails the next check and does not hang the test.
        for (int i = 0; i < 10 && !s->isDead(); ++i) pd::KitCombat::hitEnemy(*g, 5, 25.0f, nullptr);
        EXPECT_TRUE(s->isDead()) << g->name();
        // One more hit on the dead soldier; if it reported again, the list of deaths below would
        // hold its name twice.
        pd::KitCombat::hitEnemy(*g, 5, 25.0f, nullptr);
    }
    EXPECT_EQ(died, (std::vector<std::string>{"SquadSoldier", "SquadCaptain"}));
    // The lookup asks for the base class and still has to find the captain, which the cast then
    // confirms.
    EXPECT_NE(dynamic_cast<pd::SquadCaptain*>(captain->getComponent<pd::SquadSoldier>()), nullptr);
    pd::KitHooks::npcDied = previous;
}

}  // namespace
}  // namespace levels_test
