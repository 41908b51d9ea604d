// Enemy costs against their goals: one whole frame of an arena battle (the
// registry's drive, the attack routines, the crowd and the physics step)
// with 50 to 2000 enemies (goals: 500 within 1.5 ms a frame, and the cost
// per enemy at 2000 within twice the cost at 200), each beside a bare
// DetourCrowd of as many agents on the same mesh, every one of them walking
// (raw_us); and one cover search with 100 markers around the player (goal
// under 20 us).
//
// Both also count heap allocations inside the timed part: the registry's
// drive and the cover search must not allocate in steady state. (In the
// frame, the headless sound backend's record of each play and the frame of
// each attack routine started are counted too.)
//
// The frame also prints what the enemies did (shots, hits, cover taken, the
// mean number walking in a frame): a pure speed-up leaves all of it as it was.

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "enemy_ai/enemy_behaviour_ai.h"
#include "enemy_ai/enemy_manager.h"
#include "enemy_ai/hide_location_script.h"
#include "platform/anim/animator.h"
#include "platform/anim/animator_controller.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/null_audio_backend.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/kit/fps_player.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/rigidbody.h"

// Heap allocations made while `counting` is on (the timed part only).
namespace {
std::atomic<bool> counting{false};
std::atomic<std::int64_t> allocations{0};
}  // namespace

// Kept out of line: inlined at their callers, GCC reports malloc and free
// here as a mismatched new and delete.
__attribute__((noinline)) void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t size) { return operator new(size); }
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using pd::Vector3;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kCoverLayer = 9;
constexpr int kEnemyLayer = 13;
constexpr float kShotRange = 35.0f;
constexpr float kArena = 80.0f;  // half the side of the floor

// Repeatable numbers for the layout, apart from the game's random state.
class Lcg {
public:
    explicit Lcg(std::uint32_t seed) : state_(seed) {}
    float next01() {
        state_ = state_ * 1664525u + 1013904223u;
        return static_cast<float>(state_ >> 8) / static_cast<float>(1u << 24);
    }
    float range(float lo, float hi) { return lo + (hi - lo) * next01(); }

private:
    std::uint32_t state_;
};

// The states an enemy model would have, switched by the bools the enemies
// write. "IsWalk" is never cleared, so its transition comes last: the others
// win while their flag is set.
std::shared_ptr<const pd::AnimatorController> soldierController() {
    static const auto controller = [] {
        pd::Json params = pd::Json::array();
        for (const char* b : {"IsRun", "IsShooting", "IsHited", "IsIdel", "IsWalking", "IsGernade", "IsWalk"})
            params.push_back({{"name", b}, {"type", "Bool"}});
        for (const char* f : {"IdelType", "RunType", "ShootType", "HitType"})
            params.push_back({{"name", f}, {"type", "Float"}});
        pd::Json states = pd::Json::array();
        pd::Json transitions = pd::Json::array();
        const char* names[][3] = {{"Idle", "idle", "IsIdel"},      {"Run", "run", "IsRun"},
                                  {"Shoot", "shoot", "IsShooting"}, {"Throw", "throw", "IsGernade"},
                                  {"Hit", "hit", "IsHited"},        {"Walk", "walk", "IsWalk"}};
        for (const auto& n : names) {
            states.push_back({{"name", n[0]}, {"clip", n[1]}, {"length", 1}, {"loop", true}});
            transitions.push_back({{"from", "any"},
                                   {"to", n[0]},
                                   {"duration", 0.1},
                                   {"conditions", {{{"parameter", n[2]}, {"mode", "True"}}}}});
        }
        pd::Json j = {{"parameters", params}, {"states", states}, {"transitions", transitions}};
        std::string error;
        auto c = pd::AnimatorControllerLibrary::parse(j, "bench_soldier", error);
        if (!c) std::abort();
        return c;
    }();
    return controller;
}

pd::GameObject* place(const std::string& name, Vector3 at, int layer = 0) {
    pd::GameObject* g = pd::GameObject::create(name);
    g->setLayer(layer);
    g->transform().setPosition(at);
    return g;
}

pd::BoxCollider* box(pd::GameObject* g, Vector3 size) {
    auto* b = g->addComponent<pd::BoxCollider>();
    b->setSize(size);
    return b;
}

// A cover marker as the level designer places one: a box on the cover layer
// with its script, taller than the search's probe height (2 m) so that the
// probe rays can meet it.
void marker(const std::string& name, Vector3 at, Vector3 size, float yaw) {
    pd::GameObject* g = place(name, {at.x, size.y * 0.5f, at.z}, kCoverLayer);
    g->transform().setRotation(pd::Quaternion::Euler(0, yaw, 0));
    box(g, size);
    g->addComponent<HideLocationScript>();
}

// The player's body: a box the enemies' rays hit, with hit points that last the run.
pd::GameObject* makePlayer(Vector3 at) {
    // The body's middle is its position, as on the kit's player rig.
    pd::GameObject* g = place("Player", {at.x, at.y + 0.9f, at.z}, 8);
    box(g, {0.6f, 1.8f, 0.6f});
    g->addComponent<pd::Rigidbody>()->setIsKinematic(true);
    auto* fps = g->addComponent<pd::FpsPlayer>();
    fps->hitPoints = fps->maxHitPoints = 1e12f;
    return g;
}

// The mission's battlefield: a floor, walls, crates to hide behind (most of
// them near the middle, where the player walks) and the registry.
struct Arena {
    explicit Arena(int markers) {
        pd::Log::setEcho(false);
        pd::Random::initState(1234);
        EnemyBehaviourAI::IsFirstFire = false;
        pd::AudioSystem::init(true);
        pd::AudioLibrary::preload();
        box(place("Floor", {0, -0.5f, 0}), {2 * kArena, 1, 2 * kArena});
        Lcg rng(7);
        for (int i = 0; i < 16; ++i) {
            const float a = static_cast<float>(i) * 0.3927f;
            const float r = rng.range(20, 60);
            pd::GameObject* g = place("Wall" + std::to_string(i), {std::cos(a) * r, 1.5f, std::sin(a) * r});
            g->transform().setRotation(pd::Quaternion::Euler(0, rng.range(0, 180), 0));
            box(g, {rng.range(6, 12), 3, 0.4f});
        }
        for (int i = 0; i < markers; ++i) {
            // Two thirds within shooting range of the middle, the rest out in the field.
            const float r = i % 3 == 2 ? rng.range(kShotRange, kArena - 5) : rng.range(4, kShotRange - 6);
            const float a = rng.range(0, 6.2832f);
            marker("Crate" + std::to_string(i), {std::cos(a) * r, 0, std::sin(a) * r},
                   {rng.range(1, 2.5f), rng.range(2.2f, 3), rng.range(1, 2.5f)}, rng.range(0, 90));
        }
        manager = place("EnemyManager", {})->addComponent<EnemyManager>();
        player = makePlayer({0, 0, 0});
        ok = pd::NavMesh::current().build();
    }

    Vector3 spotOnMesh(Lcg& rng, float minR, float maxR) {
        pd::NavMeshHit hit;
        for (;;) {
            const float r = rng.range(minR, maxR), a = rng.range(0, 6.2832f);
            if (pd::NavMesh::samplePosition({std::cos(a) * r, 0, std::sin(a) * r}, hit, 0.5f, pd::NavMesh::AllAreas))
                return hit.position;
        }
    }

    // A soldier as the level data makes one: animator, agent, hit capsule on
    // the enemy layer, voice, muzzle and flash; the kinds of guard, hunt and
    // attack are mixed so that every branch of the loop keeps running.
    EnemyBehaviourAI* enemy(int i, Vector3 at) {
        pd::GameObject* g = place("Enemy" + std::to_string(i), at, kEnemyLayer);
        g->addComponent<pd::Animator>()->setController(soldierController());
        auto* agent = g->addComponent<pd::NavMeshAgent>();
        agent->setRadius(0.4f);
        agent->setHeight(1.8f);
        agent->setAngularSpeed(240);
        auto* body = g->addComponent<pd::Rigidbody>();
        body->setIsKinematic(true);
        body->setUseGravity(false);
        auto* capsule = g->addComponent<pd::CapsuleCollider>();
        capsule->setRadius(0.35f);
        capsule->setHeight(1.8f);
        capsule->setCenter({0, 0.9f, 0});
        auto* voice = g->addComponent<pd::AudioSource>();
        voice->setPlayOnAwake(false);
        pd::GameObject* muzzle = pd::GameObject::create("ShotPos", &g->transform());
        muzzle->transform().setLocalPosition({0, 1.5f, 0.6f});
        pd::GameObject* flash = pd::GameObject::create("Flash", &g->transform());
        flash->transform().setLocalPosition({0, 1.5f, 0.8f});
        flash->setActive(false);
        pd::GameObject* gun = pd::GameObject::create("Gun", &g->transform());
        gun->transform().setLocalPosition({0.2f, 1.3f, 0.3f});

        auto* e = g->addComponent<EnemyBehaviourAI>();
        e->m_Target = player;
        EnemyData& d = e->m_Data;
        d.m_GuardType = static_cast<GuardType>(i % 3);
        d.m_HuntPlayer = static_cast<HuntPlayer>((i / 3) % 3);
        d.m_AttackType = (i / 2) % 2 ? AttackType::AttackFromDifferentPlaces : AttackType::AttackFromSinglePlace;
        d.m_Booleans.isHideable = i % 2 == 0;
        d.m_SetValues.shotRange = kShotRange;
        d.m_SetValues.HideLayer = 1 << kCoverLayer;
        d.m_SetValues.runSpeed = 4.5f;
        d.m_SetValues.walkSpeed = 1.5f;
        d.m_SetValues.injurdRunSpeed = 2.5f;
        d.m_MyAudio.myAudioSource = voice;
        d.m_MyAudio.ShootSound = "shot";
        d.m_MyAudio.HitSound = "click";
        d.m_MyAudio.DeathSound = "click";
        d.shotPos = muzzle;
        d.MuzzelFash = flash;
        d.Gun = gun;
        if (d.m_GuardType == GuardType::FixedPointsGuards) {
            pd::GameObject* points = pd::GameObject::create("Points" + std::to_string(i));
            Lcg local(static_cast<std::uint32_t>(100 + i));
            for (int k = 0; k < 4; ++k)
                pd::GameObject::create("P", &points->transform())
                    ->transform()
                    .setPosition(spotOnMesh(local, 20, kArena - 5));
            d.NavMeshPositionsObject = points;
        }
        return e;
    }

    pd::World world;
    EnemyManager* manager = nullptr;
    pd::GameObject* player = nullptr;
    bool ok = false;
};

// What the enemies are doing, counted once after the run.
struct Phases {
    int patrolling = 0, hunting = 0, shooting = 0, inCover = 0;
    explicit Phases(const std::vector<EnemyBehaviourAI*>& enemies) {
        for (EnemyBehaviourAI* e : enemies) {
            const Booleans& b = e->m_Data.m_Booleans;
            if (b.isStartShooting) ++shooting;
            else if (b.IsHuntPlayerStart) ++hunting;
            else if (b.moveFlag) ++patrolling;
            if (b.isHideable && e->IsLocationSet && e->lasthideplace) ++inCover;
        }
    }
};

// The reference: `count` agents in a bare DetourCrowd on the arena's mesh,
// sized, sped and steered as the enemies' agents are (the same flags and
// avoidance settings), all of them walking: each heads for a spot within
// shooting range of the middle and picks another on arrival. Mean time of
// one crowd step, in microseconds, over `frames` steps after a warm-up.
double rawCrowdFrame(const dtNavMesh& mesh, int count, int frames) {
    struct Free {
        void operator()(dtCrowd* c) const { dtFreeCrowd(c); }
        void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
    };
    std::unique_ptr<dtCrowd, Free> crowd(dtAllocCrowd());
    std::unique_ptr<dtNavMeshQuery, Free> query(dtAllocNavMeshQuery());
    if (!crowd->init(count, 0.8f, const_cast<dtNavMesh*>(&mesh)) || dtStatusFailed(query->init(&mesh, 2048)))
        return 0;
    dtObstacleAvoidanceParams avoid = *crowd->getObstacleAvoidanceParams(0);
    avoid.velBias = 0.5f;
    avoid.adaptiveDivs = 5;
    avoid.adaptiveRings = 2;
    avoid.adaptiveDepth = 2;
    crowd->setObstacleAvoidanceParams(0, &avoid);
    const dtQueryFilter* filter = crowd->getFilter(0);
    const float extents[3] = {2, 4, 2};
    Lcg rng(11);
    auto spot = [&](float minR, float maxR, float* out, dtPolyRef& ref) {
        for (;;) {
            const float r = rng.range(minR, maxR), a = rng.range(0, 6.2832f);
            const float p[3] = {std::cos(a) * r, 0, std::sin(a) * r};
            ref = 0;
            query->findNearestPoly(p, extents, filter, &ref, out);
            if (ref) return;
        }
    };
    dtCrowdAgentParams params{};
    params.radius = 0.4f;
    params.height = 1.8f;
    params.maxAcceleration = 8.0f;
    params.maxSpeed = 4.5f;
    params.collisionQueryRange = params.radius * 8.0f;
    params.pathOptimizationRange = params.radius * 30.0f;
    params.separationWeight = 2.0f;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                         DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    std::vector<std::array<float, 3>> goals(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        float at[3];
        dtPolyRef ref;
        spot(12, kArena - 4, at, ref);
        const int index = crowd->addAgent(at, &params);
        if (index < 0) return 0;
        spot(4, kShotRange, goals[static_cast<std::size_t>(index)].data(), ref);
        crowd->requestMoveTarget(index, ref, goals[static_cast<std::size_t>(index)].data());
    }
    auto retarget = [&] {
        for (int i = 0; i < count; ++i) {
            const dtCrowdAgent* a = crowd->getAgent(i);
            if (dtVdist2DSqr(a->npos, goals[static_cast<std::size_t>(i)].data()) > 1.0f) continue;
            dtPolyRef ref;
            spot(4, kShotRange, goals[static_cast<std::size_t>(i)].data(), ref);
            crowd->requestMoveTarget(i, ref, goals[static_cast<std::size_t>(i)].data());
        }
    };
    for (int i = 0; i < 600; ++i) {
        retarget();
        crowd->update(static_cast<float>(kFrame), nullptr);
    }
    double total = 0;
    for (int i = 0; i < frames; ++i) {
        retarget();
        const auto t0 = std::chrono::steady_clock::now();
        crowd->update(static_cast<float>(kFrame), nullptr);
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    return total / frames * 1e6;
}

// Cost per enemy of each size run so far, so that the larger ones can say how they compare.
std::map<int, double>& perEnemySoFar() {
    static std::map<int, double> m;
    return m;
}

void BM_EnemyFrame(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Arena arena(150);
    if (!arena.ok) {
        state.SkipWithError("the arena built no navigation mesh");
        return;
    }
    Lcg rng(11);
    std::vector<EnemyBehaviourAI*> enemies;
    for (int i = 0; i < count; ++i) enemies.push_back(arena.enemy(i, arena.spotOnMesh(rng, 12, kArena - 4)));

    // What shows the branches running: shots fired (the voices' plays) and
    // those that hit (a log line), cover reached (a log line) and markers
    // picked by cover searches.
    std::int64_t shots = 0, hits = 0, arrivals = 0, picks = 0;
    pd::NullAudioBackend* audio = pd::AudioSystem::nullBackend();
    auto countShots = [&] {
        if (!audio) return;
        for (const std::string& e : audio->events())
            if (e.size() > 5 && e.compare(e.size() - 5, 5, " shot") == 0) ++shots;
        audio->clearEvents();
    };
    pd::Log::setHook([&](pd::LogLevel, std::string_view text) {
        if (text == "Player Hitted !") ++hits;
        else if (text == "shootingcount") ++arrivals;
    });
    std::vector<const void*> lastCover(enemies.size(), nullptr);
    // How many walk in a frame: in a thick crowd a larger share of the
    // enemies is on the move (pushing through to cover or the player), so
    // the crowd's cost per enemy grows with the count even at a fixed cost
    // per walker.
    // Looked at once a second only, so that the look does not bring the
    // enemies into the cache for the frame that follows.
    std::int64_t walking = 0, looks = 0;
    auto countWalking = [&] {
        ++looks;
        for (EnemyBehaviourAI* e : enemies)
            if (const pd::NavMeshAgent* a = e->myAgent.get(); a && a->velocity().sqrMagnitude() > 0.01f) ++walking;
    };
    auto countPicks = [&] {
        // A search that picked a marker changes lasthideplace.
        for (std::size_t i = 0; i < enemies.size(); ++i) {
            const void* now = enemies[i]->lasthideplace.get();
            if (now != lastCover[i]) ++picks;
            lastCover[i] = now;
        }
        countShots();
    };

    // The player strolls round the middle, so enemies keep losing and finding it.
    float walked = 0;
    auto movePlayer = [&] {
        walked += static_cast<float>(kFrame) * 1.5f / 14.0f;
        arena.player->transform().setPosition({std::cos(walked) * 14.0f, 0.9f, std::sin(walked) * 14.0f});
    };
    // Past the start: every enemy has started, noticed or not, and the first fights are on.
    for (int i = 0; i < 600; ++i) {
        movePlayer();
        arena.world.frame(kFrame);
        countPicks();
    }
    shots = hits = arrivals = picks = 0;
    allocations = 0;
    std::int64_t frames = 0;
    double worst = 0, total = 0;
    for (auto _ : state) {
        movePlayer();
        counting = true;
        const auto t0 = std::chrono::steady_clock::now();
        arena.world.frame(kFrame);
        const auto t1 = std::chrono::steady_clock::now();
        counting = false;
        const double s = std::chrono::duration<double>(t1 - t0).count();
        state.SetIterationTime(s);
        worst = std::max(worst, s);
        total += s;
        ++frames;
        countPicks();
        if (frames % 60 == 0) countWalking();
    }
    pd::Log::setHook({});
    const Phases phases(enemies);
    const double perFrame = 1.0 / static_cast<double>(std::max<std::int64_t>(frames, 1));
    const double meanUs = total * perFrame * 1e6;
    const double perEnemy = meanUs / count;
    perEnemySoFar()[count] = perEnemy;
    state.counters["us/enemy"] = perEnemy;
    if (count > 200 && perEnemySoFar().count(200)) state.counters["x_per_enemy_of_200"] = perEnemy / perEnemySoFar()[200];
    const double raw = rawCrowdFrame(*pd::NavMesh::current().detourMesh(), count, 300);
    state.counters["raw_us"] = raw;
    state.counters["raw_us/agent"] = raw / count;
    state.counters["worst_ms"] = worst * 1e3;
    state.counters["allocs/frame"] = static_cast<double>(allocations.load()) * perFrame;
    state.counters["shots/frame"] = static_cast<double>(shots) * perFrame;
    state.counters["hits/frame"] = static_cast<double>(hits) * perFrame;
    state.counters["picks/frame"] = static_cast<double>(picks) * perFrame;
    state.counters["arrivals/frame"] = static_cast<double>(arrivals) * perFrame;
    state.counters["walking/frame"] = static_cast<double>(walking) / static_cast<double>(std::max<std::int64_t>(looks, 1));
    state.counters["patrol"] = phases.patrolling;
    state.counters["hunt"] = phases.hunting;
    state.counters["shoot"] = phases.shooting;
    state.counters["cover"] = phases.inCover;
}
// A fixed number of frames (20 s of play) after the warm-up, so every run
// measures the same stretch of the battle. Run the sizes in this order: each
// one past 200 compares its cost per enemy with 200's.
BENCHMARK(BM_EnemyFrame)->Arg(50)->Arg(200)->Arg(500)->Arg(1000)->Arg(2000)->Iterations(1200)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One search by a cover seeker with 100 markers within shooting range of the
// player (and 50 more out of it). Each search releases and excludes the
// previous marker, so the searches alternate between the two nearest ones.
void BM_FindHidePlace(benchmark::State& state) {
    Arena arena(150);
    if (!arena.ok) {
        state.SkipWithError("the arena built no navigation mesh");
        return;
    }
    Lcg rng(3);
    EnemyBehaviourAI* e = arena.enemy(0, arena.spotOnMesh(rng, 30, 34));
    e->m_Data.m_Booleans.isHideable = true;
    // Started, but out of the registry: only the search runs.
    arena.world.frame(kFrame);
    arena.manager->RemoveFromList(e);
    std::vector<pd::Collider*> inRange;
    const int markers = pd::Physics::overlapSphere(arena.player->transform().position(), kShotRange, inRange,
                                                   1 << kCoverLayer);
    bool found = false;
    for (int i = 0; i < 4; ++i) e->FindHidePlace(found);  // scratch lists at their size
    int spots = 0;
    allocations = 0;
    counting = true;
    for (auto _ : state) {
        benchmark::DoNotOptimize(e->FindHidePlace(found));
        spots += found ? 1 : 0;
    }
    counting = false;
    const double n = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["markers"] = markers;
    state.counters["found"] = spots / n;
    state.counters["allocs/search"] = static_cast<double>(allocations.load()) / n;
}
BENCHMARK(BM_FindHidePlace)->Unit(benchmark::kMicrosecond);

}  // namespace
