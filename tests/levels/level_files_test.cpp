// Every on-foot level file under data/templates/levels, checked the same way:
// how it is put together, what it counts, where its enemies and cover stand,
// and how it plays once the mission controller starts it.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "enemy_ai/hide_location_script.h"
#include "level_world.h"
#include "mission/gameplay_script_handler.h"
#include "mission/level_model.h"
#include "platform/kit/fps_player.h"
#include "platform/kit/npc_soldier.h"
#include "platform/kit/weapon_list.h"
#include "platform/kit/weapon_slot.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/tactical/squad_soldier.h"
#include "platform/tactical/target_marker.h"

namespace levels_test {
namespace {

namespace fs = std::filesystem;
using pd::GameObject;
using pd::Vector3;

// The levels fought on foot; the sky dive of level 1 and the flight of level
// 8 have checks of their own (sky_dive_level_test.cpp, helicopter_level_test.cpp).
std::vector<std::string> levelFiles() {
    // This runs while gtest registers the suite, before a fixture exists, so it reads the folder
    // directly and returns bare stems such as "Level3", which SetUp later turns into a template
    // name.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dataRoot() + "/templates/levels"))
        if (e.is_regular_file() && e.path().extension() == ".json" && e.path().stem() != "Level1" &&
            e.path().stem() != "Level8")
            names.push_back(e.path().stem().string());
    // directory_iterator gives no fixed order, so the sort keeps the parameter order the same
    // between machines. It compares text, so "Level10" comes before "Level2"; that affects the
    // order of the runs and nothing else, as each run places its own level.
    std::sort(names.begin(), names.end());
    return names;
}

// Climbs the parent chain starting at `g` itself, so an object counts as being under itself.
// Reaching the top without meeting `ancestor` gives false.
bool isUnder(const GameObject& g, const GameObject& ancestor) {
    for (const pd::Transform* t = &g.transform(); t; t = t->parent())
        if (&t->gameObject() == &ancestor) return true;
    return false;
}

// The navigation mesh has a point within `within` of `p` that can be walked
// to from `from` (a point off in a walled-off corner of the mesh does not count).
bool reachable(Vector3 p, float within, Vector3 from) {
    // Two steps: snap `p` to the mesh within the given distance, then ask for a path from `from`
    // to the snapped point rather than to `p`. The corners are filled in because the call needs
    // somewhere to put them; the answer is just whether a path was found.
    pd::NavMeshHit hit;
    if (!pd::NavMesh::samplePosition(p, hit, within, pd::NavMesh::AllAreas)) return false;
    std::vector<Vector3> corners;
    return pd::NavMesh::calculatePath(from, hit.position, pd::NavMesh::AllAreas, corners);
}

std::string where(Vector3 p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

// Each test gets a new fixture for each level, with its own world, log and copy of the level, so a
// test may move the player or kill the enemies without touching the next one. SetUp leaves the
// level inactive as the file has it; tests about play call startMission first.
class LevelFile : public LevelWorld, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        const std::string name = GetParam();
        // The name must be checked before the number is cut out of it: "Level12" gives substr(5) =
        // "12" and so 12, while a name without the prefix would yield a wrong number or make stoi
        // throw. A failed ASSERT here ends SetUp, and gtest then skips the test body, so the tests
        // can rely on `root` and `model`.
        ASSERT_EQ(name.rfind("Level", 0), 0u) << "level files are named LevelN";
        number = std::stoi(name.substr(5));
        root = place("levels/" + name);
        ASSERT_NE(root, nullptr);
        // Taken straight after placing, before a frame runs, so that it holds what building the
        // level logged and nothing from playing it.
        buildErrors = errorLines(log);
        model = root->getComponent<LevelModel>();
        ASSERT_NE(model, nullptr);
        // The `true` includes inactive objects. It is needed here because the root and its Enemies
        // object are still switched off, and a search of active objects would come back empty. The
        // lists are gathered once and hold plain pointers into the placed level.
        root->getComponentsInChildren<EnemyBehaviourAI>(soldiers, true);
        root->getComponentsInChildren<pd::SquadSoldier>(squads, true);
        root->getComponentsInChildren<pd::NpcSoldier>(npcs, true);
        root->getComponentsInChildren<HideLocationScript>(markers, true);
        // Remembers the marker's state as stored in the file, since starting the mission may
        // switch it on. StartsAsTheMissionStartsIt compares against this value.
        if (pd::FpsPlayer* p = model->player.get())
            if (auto* marker = p->getComponent<pd::TargetMarker>()) markerInFile = marker->enabled();
    }

    // Starts the level the way the mission does: the controller reads the
    // selected level and activates its root.
    void startMission() {
        // The selected level must be stored before the controller wakes. The controller's object
        // is created inactive for the same reason: its lists are filled while it sleeps, and
        // setActive(true) comes last, when there is something to read.
        pd::PlayerPrefs::SetInt("SelectedLevelPrefs", number);
        GameObject* g = GameObject::create("Mission");
        g->setActive(false);
        mission = g->addComponent<Gameplay_Script_Handler>();
        // The level's root sits at the index equal to its number, so the list needs one entry more
        // than that. For level 3 it has four entries with the root in entry 3 and the others
        // empty, while objectiveTexts gets three entries.
        mission->totalLevels.resize(static_cast<std::size_t>(number) + 1);
        mission->totalLevels[static_cast<std::size_t>(number)] = root;
        mission->objectiveTexts.assign(static_cast<std::size_t>(number), "Clear the area");
        g->setActive(true);
        frames(2);
    }

    // Collects the children of each fixed-point guard's route object. Guards without a route are
    // passed over here, because PatrolGuardsHaveTheirPatrolPoints reports those. Two guards
    // sharing a route would put its points in the list twice, which merely repeats a check.
    std::vector<GameObject*> patrolPoints() const {
        std::vector<GameObject*> out;
        for (EnemyBehaviourAI* e : soldiers) {
            if (e->m_Data.m_GuardType != GuardType::FixedPointsGuards) continue;
            if (GameObject* route = e->m_Data.NavMeshPositionsObject.get())
                for (pd::Transform* p : route->transform().children()) out.push_back(&p->gameObject());
        }
        return out;
    }

    int number = 0;
    GameObject* root = nullptr;
    LevelModel* model = nullptr;
    Gameplay_Script_Handler* mission = nullptr;
    std::string buildErrors;
    bool markerInFile = false;
    std::vector<EnemyBehaviourAI*> soldiers;
    std::vector<pd::SquadSoldier*> squads;
    // The kit's own soldiers, which alert volumes and escorts bring out.
    std::vector<pd::NpcSoldier*> npcs;
    std::vector<HideLocationScript*> markers;
};

TEST_P(LevelFile, IsAnInactiveRootWithEveryPartOfTheLevelBound) {
    // Compares the errors kept by SetUp with an empty string, so a failure prints the messages
    // themselves.
    EXPECT_EQ(buildErrors, "");
    EXPECT_EQ(root->name(), GetParam());
    EXPECT_FALSE(root->activeSelf()) << "the mission activates the one level it plays";
    EXPECT_NE(root->getComponent<pd::NavMeshSurface>(), nullptr);

    GameObject* spawn = model->playerPos.get();
    GameObject* rig = model->MainFPS.get();
    GameObject* environment = model->Environment.get();
    GameObject* enemies = model->Enemies.get();
    ASSERT_TRUE(spawn && rig && environment && enemies);
    ASSERT_NE(model->AiControllerNodes.get(), nullptr);
    for (GameObject* part : {spawn, rig, environment, enemies}) EXPECT_TRUE(isUnder(*part, *root)) << part->name();
    // These three have to be off in their own right, not just hidden by the inactive root.
    // Activating the root would otherwise bring the enemies in at once, whereas the mission start
    // shows the rig and environment and holds the enemies back until the objectives are confirmed.
    EXPECT_FALSE(rig->activeSelf());
    EXPECT_FALSE(environment->activeSelf());
    EXPECT_FALSE(enemies->activeSelf());

    pd::FpsPlayer* player = model->player.get();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(isUnder(player->gameObject(), *rig));
    auto* marker = player->getComponent<pd::TargetMarker>();
    ASSERT_NE(marker, nullptr);
    ASSERT_FALSE(model->charachters.empty());
    // The two lists are matched by index, so their sizes are asserted equal before the loop reads
    // marker->bodies[i]. A body missing from one list or in a different order would have enemies
    // aiming at a model that is not on show.
    ASSERT_EQ(model->charachters.size(), marker->bodies.size());
    for (std::size_t i = 0; i < model->charachters.size(); ++i) {
        GameObject* body = model->charachters[i].get();
        ASSERT_NE(body, nullptr) << i;
        EXPECT_TRUE(isUnder(*body, player->gameObject())) << body->name();
        EXPECT_EQ(body, marker->bodies[i].get()) << "enemies aim at the body the level shows";
    }

    if (model->hasCutScene) {
        EXPECT_NE(model->cutSceneObj.get(), nullptr);
    }
    if (GameObject* companion = model->CompanionObj.get()) {
        EXPECT_FALSE(companion->activeInHierarchy()) << "the mission controller brings the companion in";
        EXPECT_TRUE(isUnder(*companion, *root));
    }
    const int first = static_cast<int>(model->FirstWeapon);
    EXPECT_TRUE(first >= 0 && first <= 6) << first;
}

TEST_P(LevelFile, CountsEveryEnemyItHolds) {
    // The total is a number stored in the file, so it has to follow the enemies when one is added
    // or removed. With four soldiers, two squad soldiers and one kit soldier it must be 7. A total
    // too high could never be counted down to zero, and one too low would reach zero with enemies
    // still standing.
    const int counted = static_cast<int>(soldiers.size() + squads.size() + npcs.size());
    EXPECT_EQ(model->TotalNoEnemies, counted);
    EXPECT_GE(counted, 3);
    EXPECT_LE(counted, 10);
    // All three kinds must hang below Enemies, since that one object is what the mission
    // activates. An enemy placed elsewhere under the root would appear as soon as the level
    // starts.
    for (EnemyBehaviourAI* e : soldiers) EXPECT_TRUE(isUnder(e->gameObject(), *model->Enemies)) << e->gameObject().path();
    for (pd::SquadSoldier* s : squads) EXPECT_TRUE(isUnder(s->gameObject(), *model->Enemies)) << s->gameObject().path();
    for (pd::NpcSoldier* n : npcs) EXPECT_TRUE(isUnder(n->gameObject(), *model->Enemies)) << n->gameObject().path();
}

TEST_P(LevelFile, EveryEnemySoldierReportsItsDeathToTheLevelAndHuntsThePlayer) {
    ASSERT_FALSE(soldiers.empty());
    for (EnemyBehaviourAI* e : soldiers) {
        const auto& calls = e->onDie.persistentCalls();
        // Exactly one binding is wanted: none would leave the death uncounted, and a second to the
        // same operation would take two off the remaining count for one kill. The binding names
        // its component and operation as text, so renaming either in code breaks the level files
        // without a compile error.
        ASSERT_EQ(calls.size(), 1u) << e->gameObject().path();
        EXPECT_EQ(calls[0].target.get(), root) << e->gameObject().path();
        EXPECT_EQ(calls[0].component, "LevelModel");
        EXPECT_EQ(calls[0].operation, "EnemiesKilled");
        EXPECT_EQ(e->m_Target.get(), &model->player->gameObject()) << e->gameObject().path();
    }
    // Squad soldiers and kit soldiers are counted through the kit's hook; a
    // binding as well would count them twice.
    for (pd::SquadSoldier* s : squads)
        for (const auto& call : s->onDie.persistentCalls())
            EXPECT_NE(call.operation, "EnemiesKilled") << s->gameObject().path();
    for (pd::NpcSoldier* n : npcs)
        for (const auto& call : n->onDie.persistentCalls())
            EXPECT_NE(call.operation, "EnemiesKilled") << n->gameObject().path();
}

TEST_P(LevelFile, MixesTheWaysEnemiesGuardHuntAndAttack) {
    // The mix is judged over the whole level, not per soldier: each list gathers one setting from
    // all soldiers, and every value looked for below must turn up at least once.
    std::vector<GuardType> guards;
    std::vector<HuntPlayer> hunts;
    std::vector<AttackType> attacks;
    bool hides = false, throws = false;
    for (EnemyBehaviourAI* e : soldiers) {
        guards.push_back(e->m_Data.m_GuardType);
        hunts.push_back(e->m_Data.m_HuntPlayer);
        attacks.push_back(e->m_Data.m_AttackType);
        hides = hides || e->m_Data.m_Booleans.isHideable;
        // A grenade thrower needs both the flag and a chance above zero; the flag with a chance of
        // 0 does not count.
        throws = throws || (e->m_Data.m_Booleans.isUseGernede && e->m_Data.m_SetValues.GernadeThrowChance > 0);
    }
    auto has = [](const auto& list, auto value) { return std::find(list.begin(), list.end(), value) != list.end(); };
    EXPECT_TRUE(has(guards, GuardType::Idel) && has(guards, GuardType::RandomGuard) &&
                has(guards, GuardType::FixedPointsGuards));
    EXPECT_TRUE(has(hunts, HuntPlayer::OnGethHitOrInRange) && has(hunts, HuntPlayer::OnFirstFire) &&
                has(hunts, HuntPlayer::OnAwake));
    EXPECT_TRUE(has(attacks, AttackType::AttackFromSinglePlace) && has(attacks, AttackType::AttackFromDifferentPlaces));
    EXPECT_TRUE(hides);
    EXPECT_TRUE(throws);
}

TEST_P(LevelFile, PatrolGuardsHaveTheirPatrolPoints) {
    for (EnemyBehaviourAI* e : soldiers) {
        if (e->m_Data.m_GuardType != GuardType::FixedPointsGuards) continue;
        GameObject* route = e->m_Data.NavMeshPositionsObject.get();
        ASSERT_NE(route, nullptr) << e->gameObject().path();
        // A patrol needs at least two points, as a single one gives the guard nowhere to walk to.
        // The route is asserted first because this line goes through the pointer.
        EXPECT_GE(route->transform().childCount(), 2) << e->gameObject().path();
        EXPECT_TRUE(isUnder(*route, *root));
    }
}

TEST_P(LevelFile, CoverMarkersAreTriggersOnTheCoverLayerOfEveryEnemy) {
    EXPECT_GE(markers.size(), 6u);
    EXPECT_LE(markers.size(), 12u);
    // Starts with all bits set and keeps the layers that every soldier's HideLayer has in common.
    // Masks 0b0110 and 0b0100 leave 0b0100, which is layer 2. A marker on a layer that just some
    // of the soldiers search would fail below.
    int coverMask = ~0;
    for (EnemyBehaviourAI* e : soldiers) coverMask &= e->m_Data.m_SetValues.HideLayer;
    for (HideLocationScript* m : markers) {
        GameObject& g = m->gameObject();
        auto* box = g.getComponent<pd::BoxCollider>();
        ASSERT_NE(box, nullptr) << g.path();
        EXPECT_TRUE(box->isTrigger()) << g.path();
        EXPECT_NE(coverMask & (1 << g.layer()), 0) << g.path() << " is on layer " << g.layer();
        EXPECT_TRUE(isUnder(g, *model->Environment)) << g.path();
    }
    // The cover search reads the script of every box it finds on those layers.
    std::vector<pd::BoxCollider*> boxes;
    // The same rule from the other side: triggers and solid boxes alike, active or not, must carry
    // the script if they sit on a shared cover layer. A plain crate put there would fail.
    root->getComponentsInChildren<pd::BoxCollider>(boxes, true);
    for (pd::BoxCollider* b : boxes) {
        if (coverMask & (1 << b->gameObject().layer())) {
            EXPECT_NE(b->gameObject().getComponent<HideLocationScript>(), nullptr) << b->gameObject().path();
        }
    }
}

TEST_P(LevelFile, TheWeaponSlotsTheLevelAddsExistInThePlayersWeaponList) {
    auto* list = model->player->gameObject().getComponentInChildren<pd::WeaponList>(true);
    ASSERT_NE(list, nullptr);
    std::vector<pd::WeaponSlot*> slots;
    // Children without a WeaponSlot are left out, so the level's weapon indices count slots in
    // child order, not children. Reordering the slots in the player's template therefore changes
    // what these indices mean.
    for (pd::Transform* t : list->transform().children())
        if (auto* s = t->gameObject().getComponent<pd::WeaponSlot>()) slots.push_back(s);
    const int count = static_cast<int>(slots.size());
    struct Case {
        bool used;
        int index;
        const char* what;
    };
    const Case cases[] = {{model->isSniperlevel, model->SniperIndex, "SniperIndex"},
                          {model->haveMachiingun, model->MGIndex, "MGIndex"},
                          {model->haveGernade, model->GernadesIndex, "GernadesIndex"}};
    for (const Case& c : cases) {
        if (!c.used) continue;
        // An added weapon may not point at the first two slots. With six slots, 2 to 5 pass and 6
        // fails. This is an ASSERT because the lines below use the same indices on the vector
        // unchecked.
        ASSERT_TRUE(c.index >= 2 && c.index < count) << c.what << " " << c.index << " of " << count << " slots";
    }
    if (model->haveGernade) {
        EXPECT_EQ(slots[static_cast<std::size_t>(model->GernadesIndex)]->kind, pd::WeaponKind::Grenade);
        EXPECT_GT(model->GernadesValue, 0);
    }
    if (model->haveMachiingun) {
        EXPECT_TRUE(slots[static_cast<std::size_t>(model->MGIndex)]->automatic);
    }
}

TEST_P(LevelFile, StartsAsTheMissionStartsIt) {
    startMission();
    EXPECT_EQ(errorLines(log), "");
    EXPECT_TRUE(root->activeSelf());
    EXPECT_TRUE(model->MainFPS->activeInHierarchy());
    EXPECT_TRUE(model->Environment->activeInHierarchy());
    EXPECT_FALSE(model->Enemies->activeInHierarchy()) << "enemies wait for the objectives";
    // The slack of 0.3 m allows for the little the player may move in the two frames already run.
    EXPECT_LT(Vector3::Distance(model->player->transform().position(), model->playerPos->transform().position()), 0.3f);
    // Levels 3 and 5 switch the tactical pack's marker on; the others leave it as the file has it.
    EXPECT_EQ(model->player->getComponent<pd::TargetMarker>()->enabled(),
              number == 3 || number == 5 || markerInFile);
    EXPECT_EQ(model->RemainingNoEnemies, model->TotalNoEnemies);

    // The spawn is clear: nothing solid but the player within a metre and a
    // half, from ankle height up.
    std::vector<pd::Collider*> near;
    const Vector3 spawn = model->playerPos->transform().position();
    // The two points are the centres of the capsule's round ends, so with a radius of 1.5 m it
    // spans from 0.1 m to 4.0 m above the spawn. The gap at the bottom keeps the floor out of the
    // result. The mask drops the player's layer, and triggers are ignored since they block nobody.
    pd::Physics::overlapCapsule(spawn + Vector3{0, 1.6f, 0}, spawn + Vector3{0, 2.5f, 0}, 1.5f, near,
                                ~(1 << kPlayerLayer), pd::QueryTriggerInteraction::Ignore);
    for (pd::Collider* c : near) ADD_FAILURE() << "the spawn touches " << c->gameObject().path();
}

TEST_P(LevelFile, EveryoneStandsOnTheNavigationMeshWithinReachOfTheSpawn) {
    startMission();
    // The mesh is there to query only once the level has started. The enemies are still inactive
    // at this point, but their transforms already hold the places where they will stand.
    ASSERT_TRUE(pd::NavMesh::current().built()) << errorLines(log);
    const Vector3 spawn = model->playerPos->transform().position();
    pd::NavMeshHit onMesh;
    EXPECT_TRUE(pd::NavMesh::samplePosition(spawn, onMesh, 1.0f, pd::NavMesh::AllAreas)) << "spawn " << where(spawn);
    std::vector<GameObject*> walkers;
    for (EnemyBehaviourAI* e : soldiers) walkers.push_back(&e->gameObject());
    for (pd::SquadSoldier* s : squads) walkers.push_back(&s->gameObject());
    for (pd::NpcSoldier* n : npcs) walkers.push_back(&n->gameObject());
    for (GameObject* g : walkers) {
        const Vector3 p = g->transform().position();
        EXPECT_TRUE(reachable(p, 1.0f, spawn)) << g->path() << " at " << where(p);
    }
    for (GameObject* point : patrolPoints()) {
        const Vector3 p = point->transform().position();
        EXPECT_TRUE(reachable(p, 1.0f, spawn)) << point->path() << " at " << where(p);
    }
}

// Nowhere inside the level's walls is there a hole to fall through: a ray
// straight down from above the highest solid meets ground everywhere.
TEST_P(LevelFile, ThereIsGroundUnderEveryPointInsideTheLevel) {
    if (number == 1) GTEST_SKIP() << "the sky dive is not walked";
    startMission();
    std::vector<pd::Collider*> solids;
    model->Environment->getComponentsInChildren<pd::Collider>(solids, true);
    // Begins inside out, so the first solid sets both corners. If the environment had no solid at
    // all, lo.x would stay above hi.x and the ASSERT below would stop the test instead of letting
    // an empty grid pass.
    Vector3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const pd::Collider* c : solids) {
        if (c->isTrigger()) continue;
        const pd::Bounds b = c->bounds();
        lo = Vector3::Min(lo, b.min());
        hi = Vector3::Max(hi, b.max());
    }
    ASSERT_LT(lo.x, hi.x);
    int holes = 0;
    // Samples a 2 m grid that starts 1.5 m in from the edges. For solids from -20 to 20 the
    // columns run from -18.5 to 17.5, which makes 19. A gap narrower than the grid can fall
    // between two rays.
    for (float x = lo.x + 1.5f; x < hi.x - 1.5f; x += 2.0f)
        for (float z = lo.z + 1.5f; z < hi.z - 1.5f; z += 2.0f) {
            const Vector3 from{x, hi.y + 5.0f, z};
            // The ray starts 5 m above the highest solid and is 10 m longer than the full height,
            // so it ends 5 m below the lowest one. With solids from -1 to 9 it runs from 14 down
            // to -6.
            if (pd::Physics::raycast(from, Vector3::down(), hi.y - lo.y + 10.0f, pd::Physics::DefaultRaycastLayers,
                                     pd::QueryTriggerInteraction::Ignore))
                continue;
            // Reports the first five holes by position and goes on counting the rest, so a missing
            // floor does not flood the output; the total shows in the check after the loops.
            if (++holes <= 5) ADD_FAILURE() << "nothing under " << where(from);
        }
    EXPECT_EQ(holes, 0);
}

// A cover seeker hides about a metre past a corner of its marker and steps
// out to a point 3.8 m off the middle of a side, diagonally; both must be
// walkable, and the step-out point near enough to count as reached (2 m).
TEST_P(LevelFile, CoverMarkersLeaveRoomToHideAndStepOut) {
    startMission();
    ASSERT_TRUE(pd::NavMesh::current().built());
    const Vector3 spawn = model->playerPos->transform().position();
    for (HideLocationScript* m : markers) {
        auto* box = m->gameObject().getComponent<pd::BoxCollider>();
        const pd::Bounds b = box->bounds();
        EXPECT_GT(b.max().y - b.min().y, 2.0f) << m->gameObject().path() << ": the cover probe looks from 2 m up";
        const Vector3 lo = b.min(), hi = b.max();
        const float y = lo.y;
        const float cx = (lo.x + hi.x) / 2, cz = (lo.z + hi.z) / 2;
        for (float sx : {-1.0f, 1.0f})
            for (float sz : {-1.0f, 1.0f}) {
                // Moves each corner of the box's world bounds one metre outwards along both axes.
                // For a marker spanning x 0 to 4 and z 0 to 2 the four spots are (-1, -1), (-1,
                // 3), (5, -1) and (5, 3). A wall standing against any corner of a marker makes
                // this fail.
                const Vector3 hide{(sx < 0 ? lo.x : hi.x) + sx, y, (sz < 0 ? lo.z : hi.z) + sz};
                EXPECT_TRUE(reachable(hide, 1.0f, spawn)) << m->gameObject().path() << " hide spot " << where(hide);
            }
        const Vector3 sides[] = {{cx, y, lo.z}, {cx, y, hi.z}, {lo.x, y, cz}, {hi.x, y, cz}};
        const Vector3 offsets[] = {{-3.8f, 0, -3.8f}, {-3.8f, 0, 3.8f}, {3.8f, 0, -3.8f}, {3.8f, 0, 3.8f}};
        for (int k = 0; k < 4; ++k) {
            // Side k goes with offset k, so each side is tried with one diagonal, not all four.
            // For the marker with x 0 to 4 and z 0 to 2, side 0 has its middle at (2, 0) and gives
            // (-1.8, -3.8), and side 3 at (4, 1) gives (7.8, 4.8).
            const Vector3 step = sides[k] + offsets[k];
            EXPECT_TRUE(reachable(step, 1.5f, spawn)) << m->gameObject().path() << " step-out point " << where(step);
        }
    }
}

TEST_P(LevelFile, EnemiesJoinOnTheObjectivesAndTheLastCountedKillWins) {
    startMission();
    mission->Ok_dailoug_pressed();
    frames(2);
    EXPECT_TRUE(model->Enemies->activeInHierarchy());
    if (GameObject* companion = model->CompanionObj.get()) {
        EXPECT_EQ(companion->activeInHierarchy(), number != 2) << "level 2's companion stays out";
    }
    // The registry lists the EnemyBehaviourAI soldiers alone; squad and kit soldiers count towards
    // the total but are not expected here.
    EXPECT_EQ(registry->enemyList.size(), soldiers.size());
    EXPECT_EQ(errorLines(log), "");

    int kills = 0;
    for (EnemyBehaviourAI* e : soldiers) {
        // Each kill is checked at once, with no frame in between, so the count must drop during
        // the call itself. Checking after every kill also shows which enemy was missed or counted
        // twice: with a total of 7, the third kill must leave 4.
        e->ApplyDamage(true);
        ++kills;
        EXPECT_EQ(model->RemainingNoEnemies, model->TotalNoEnemies - kills) << e->gameObject().path();
    }
    for (pd::SquadSoldier* s : squads) {
        s->kill();
        ++kills;
        EXPECT_EQ(model->RemainingNoEnemies, model->TotalNoEnemies - kills) << s->gameObject().path();
    }
    for (pd::NpcSoldier* n : npcs) {
        n->takeDamage(1e6f, nullptr);
        ++kills;
        EXPECT_EQ(model->RemainingNoEnemies, model->TotalNoEnemies - kills) << n->gameObject().path();
    }
    EXPECT_EQ(model->RemainingNoEnemies, 0);
    // The decision may come some time after the last kill, so the mission gets 2.5 seconds, or 150
    // frames, to reach it.
    run(2.5);
    EXPECT_TRUE(mission->level_complete_or_fail_event) << "the level is won";
}

// Two shots in five may miss, and the guns every player has here (the
// pistol, and whatever the level adds) still carry enough for every counted
// enemy: the kit's 5 a hit for the soldiers, the pistol's damage for the
// tactical pack's.
TEST_P(LevelFile, TheGunsEveryPlayerHasCarryEnoughForEveryCountedEnemy) {
    auto* list = model->player->gameObject().getComponentInChildren<pd::WeaponList>(true);
    ASSERT_NE(list, nullptr);
    std::vector<const pd::WeaponSlot*> slots;
    for (pd::Transform* t : list->transform().children())
        if (auto* s = t->gameObject().getComponent<pd::WeaponSlot>()) slots.push_back(s);
    const pd::WeaponSlot* pistol = nullptr;
    for (const pd::WeaponSlot* s : slots)
        if (s->weaponName == "M1911") pistol = s;
    ASSERT_NE(pistol, nullptr);
    int rounds = pistol->bulletsInMagazine + pistol->ammo;
    for (const auto& [added, index] : {std::pair{model->isSniperlevel, model->SniperIndex},
                                       std::pair{model->haveMachiingun, model->MGIndex}}) {
        // An index outside the list is passed over, because this test does not depend on the slot
        // test having passed. A slot that is not a gun adds no rounds.
        if (added && index >= 0 && index < static_cast<int>(slots.size()) && slots[static_cast<std::size_t>(index)]->isGun())
            rounds += slots[static_cast<std::size_t>(index)]->bulletsInMagazine + slots[static_cast<std::size_t>(index)]->ammo;
    }
    int hits = 0;
    // Rounds up for each enemy separately, since a bullet left over from one cannot finish
    // another: 12 health at 5 a hit takes 3 hits, so two such enemies take 6 and not 5.
    for (EnemyBehaviourAI* e : soldiers) hits += static_cast<int>(std::ceil(e->m_Data.Health / 5.0f));
    for (pd::SquadSoldier* q : squads) hits += static_cast<int>(std::ceil(q->health / pistol->damage));
    for (pd::NpcSoldier* n : npcs) hits += static_cast<int>(std::ceil(n->health / pistol->damage));
    // Whole-number arithmetic, multiplied first so that little is lost: 60 rounds allow 36 hits,
    // and 57 allow 34.
    EXPECT_LE(hits, rounds * 3 / 5) << rounds << " rounds";
}

// A careless player who walks into the middle of the enemies and stands there is shot down.
TEST_P(LevelFile, APlayerStandingInTheOpenAmongTheEnemiesIsKilled) {
    startMission();
    mission->Ok_dailoug_pressed();
    Vector3 middle{};
    std::vector<GameObject*> counted;
    for (EnemyBehaviourAI* e : soldiers) counted.push_back(&e->gameObject());
    for (pd::SquadSoldier* q : squads) counted.push_back(&q->gameObject());
    // Adds up each position already divided by the number of enemies, which gives their average.
    // Kit soldiers are left out, as they may stay away until something brings them out.
    for (GameObject* g : counted) middle = middle + g->transform().position() / static_cast<float>(counted.size());
    pd::NavMeshHit open;
    // The average can fall inside a building or off the ground, so it is moved to the nearest
    // walkable point within 8 m. The player is then set down slightly above that point.
    ASSERT_TRUE(pd::NavMesh::samplePosition(middle, open, 8.0f, pd::NavMesh::AllAreas));
    model->player->transform().setPosition(open.position + Vector3{0, 0.05f, 0});
    EXPECT_TRUE(runUntil(120.0, [&] { return model->player->isDead(); }))
        << "still " << model->player->hitPoints << " hit points after two minutes at " << where(open.position);
    EXPECT_EQ(errorLines(log), "");
}

// With the player standing among them (and not dying), cover seekers hunt
// from cover: at least one finds a marker, and every one that gets to its
// cover within shooting range fires from it (the walk to cover and out to
// the shooting spot ends).
// The search itself may find no spot for a given angle to the player; those
// enemies go for the player instead.
TEST_P(LevelFile, CoverSeekersThatReachCoverFightFromIt) {
    startMission();
    mission->Ok_dailoug_pressed();
    // Both values are raised so that the player outlasts the whole minute of fire; a death would
    // end the hunt being watched.
    model->player->maxHitPoints = model->player->hitPoints = 1e6f;
    Vector3 middle{};
    for (EnemyBehaviourAI* e : soldiers) middle = middle + e->transform().position() / static_cast<float>(soldiers.size());
    pd::NavMeshHit open;
    ASSERT_TRUE(pd::NavMesh::samplePosition(middle, open, 8.0f, pd::NavMesh::AllAreas));
    model->player->transform().setPosition(open.position + Vector3{0, 0.05f, 0});

    // Once set, a flag stays set. The states it records come and go from frame to frame, and a
    // look at the end of the run would miss most of them.
    struct Seen {
        bool hunted = false, covered = false, reached = false, fired = false;
    };
    std::vector<Seen> seen(soldiers.size());
    run(0.1);
    // The condition always returns false, so this runs the full 60 seconds and serves as a look at
    // every soldier after each frame.
    runUntil(60.0, [&] {
        for (std::size_t i = 0; i < soldiers.size(); ++i) {
            const EnemyBehaviourAI* e = soldiers[i];
            if (!e->m_Data.m_Booleans.isHideable) continue;
            Seen& s = seen[i];
            s.hunted = s.hunted || e->m_Data.m_Booleans.IsHuntPlayerStart;
            s.covered = s.covered || (e->IsLocationSet && e->lasthideplace);
            const float dis = Vector3::Distance(e->transform().position(), model->player->transform().position());
            // All three conditions must hold in the same frame. A soldier that reaches cover
            // beyond its shotRange is not expected to fire, so it is not marked as reached.
            s.reached = s.reached || (e->IsLocationSet && e->m_Data.m_Booleans.IsReachedToLocation &&
                                      dis <= e->m_Data.m_SetValues.shotRange);
            // Uses the value of `reached` updated just above, so a shot counted before the soldier
            // got to its cover is not enough on its own unless the count is still above zero
            // afterwards.
            s.fired = s.fired || (s.reached && e->m_Data.m_SetValues.hideShootCount > 0);
        }
        return false;
    });
    int covered = 0;
    for (std::size_t i = 0; i < soldiers.size(); ++i) {
        covered += seen[i].covered ? 1 : 0;
        if (seen[i].reached) {
            EXPECT_TRUE(seen[i].fired) << soldiers[i]->gameObject().path() << " got to its cover in range and never fired";
        }
    }
    EXPECT_GT(covered, 0) << "no cover seeker found a spot";
    EXPECT_EQ(errorLines(log), "");
}

// The file stem becomes the last part of the test's name, as in
// Levels/LevelFile.CountsEveryEnemyItHolds/Level3. gtest accepts letters, digits and underscores
// there, so a level file with a dash or a space in its name would be refused.
INSTANTIATE_TEST_SUITE_P(Levels, LevelFile, ::testing::ValuesIn(levelFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
}  // namespace levels_test
