// One frame of the sky dive's free fall (goal: under 0.2 ms of CPU): the
// player's diver with its posed model and two swaying companions, three
// enemy divers, the follow camera rig in its dive state with all 21 of its
// collision rays, the camera shake, and the physics step the forces go
// through. The frame time is 1/60 s, so about every sixth frame runs no
// physics step; the figure is the mean. SkyDiveSceneFrame is the same moment
// in the shipped mission scene: the whole level (island, cloud banks, aircraft
// flying off), the dive HUD and the rest of the scene's frame.
//
// Heap allocations in the timed part are counted too: the diver and the rig
// allocate nothing per frame; what is left is each companion's sway cycle,
// which starts a new routine every 2 s.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "mission/gameplay_script_handler.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_system.h"
#include "platform/anim/humanoid.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/look/camera.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/ads_settings.h"
#include "platform/services/device.h"
#include "platform/ui/ui_system.h"
#include "player/camera_manager.h"
#include "player/dummy_campanion_handler.h"
#include "player/enemy_sky_diver.h"
#include "player/shaker.h"
#include "player/sky_diver.h"

namespace {
std::atomic<bool> counting{false};
std::atomic<std::int64_t> allocations{0};
}  // namespace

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
constexpr float kTop = 1800.0f;
constexpr float kFloor = 400.0f;  // back to the top before the parachute could open

// A humanoid model named for its avatar, under `parent`.
pd::GameObject* model(const std::string& name, pd::Transform& parent) {
    pd::GameObject* g = pd::GameObject::create(name, &parent);
    pd::createHumanoidRig(*g);
    auto* a = g->addComponent<pd::Animator>();
    a->setEnabled(false);
    a->avatar.root = name;
    return g;
}

// A diver of the game's make-up at `at`, released.
template <class D>
D* diver(const std::string& name, Vector3 at, int layer) {
    pd::GameObject* g = pd::GameObject::create(name);
    g->setActive(false);
    g->setLayer(layer);
    g->transform().setPosition(at);
    auto* body = g->addComponent<pd::Rigidbody>();
    body->setMass(80.0f);
    body->setDrag(0.25f);
    body->setFreezeRotation(true);
    g->addComponent<pd::ConstantForce>();
    auto* capsule = g->addComponent<pd::CapsuleCollider>();
    capsule->setCenter({0, 1, 0});
    auto* anim = g->addComponent<pd::Animator>();
    anim->controller = "skydiver";
    anim->animateBones = true;
    anim->avatar.root = "Character0";
    pd::GameObject* m = model("Character0", g->transform());
    pd::GameObject* canopy = pd::GameObject::create("Canopy", &g->transform());
    canopy->setActive(false);
    D* d = g->addComponent<D>();
    d->diver = m;
    d->Parachute = canopy;
    d->diveGroundDis = 150.0f;
    g->setActive(true);
    return d;
}

void SkyDiveFrame(benchmark::State& state) {
    pd::Log::setEcho(false);
    allocations = 0;
    pd::Random::initState(1);
    {
        pd::World world;
        pd::InputState input;
        input.attach(world);

        pd::GameObject* ground = pd::GameObject::create("Ground");
        ground->transform().setPosition({0, -5, 0});
        ground->addComponent<pd::BoxCollider>()->setSize({5000, 10, 5000});

        // The rig: root, pivot, holder with the shaker, main camera.
        pd::GameObject* rigObject = pd::GameObject::create("DiveCamera");
        auto* rig = rigObject->addComponent<CameraManager>();
        pd::GameObject* pivot = pd::GameObject::create("Pivot", &rigObject->transform());
        pd::GameObject* holder = pd::GameObject::create("Holder", &pivot->transform());
        holder->transform().setLocalPosition({0, 0, -10});
        auto* shaker = holder->addComponent<Shaker>();
        shaker->shakeSpeed = 10.0f;
        pd::GameObject* cam = pd::GameObject::create("MainCamera", &holder->transform());
        cam->setTag("MainCamera");
        cam->addComponent<pd::Camera>();
        auto dive = std::make_shared<CameraState>();
        dive->id = "Dive";
        dive->minAngle = -28.0f;
        dive->maxAngle = 80.0f;
        dive->pivotPosition = {0, 2.5f, 0};
        dive->cameraZ = -10.0f;
        dive->cameraFov = 68.0f;
        dive->updateType = UpdateType::PhysicsStep;
        rig->cameraStates = {dive};
        rig->moveSpeed = 20.0f;
        rig->ignoreLayers = 1;

        auto* player = diver<SkyDiver>("SkyDiver", {0, kTop, 0}, 8);
        player->gameObject().setTag("Diver");
        rig->target = &player->gameObject();
        rig->targetPosOffset = {0, 1, 0};
        for (float side : {-1.0f, 1.0f}) {
            pd::GameObject* c = pd::GameObject::create(side < 0 ? "CompanionLeft" : "CompanionRight",
                                                       &player->transform());
            c->setActive(false);
            c->transform().setLocalPosition({side * 17.0f, -3.0f, 9.0f});
            pd::createHumanoidRig(*c);
            auto* a = c->addComponent<pd::Animator>();
            a->controller = "companion_canopy";
            a->animateBones = true;
            c->addComponent<DummyCampanionHandler>();
            c->setActive(true);
        }
        std::vector<SkyDiver*> all{player};
        for (int i = 0; i < 3; ++i)
            all.push_back(diver<EnemySkyDiver>("EnemyDiver" + std::to_string(i + 1),
                                               {-60.0f + 60.0f * static_cast<float>(i), kTop - 20.0f, 50.0f}, 9));
        rigObject->transform().setPosition({0, kTop, 0});

        input.setAxis("Joystick Move Y", 0.7f);
        input.setAxis("Joystick Move X", 0.3f);
        input.setAxis("Mouse X", 0.2f);
        for (int i = 0; i < 120; ++i) world.frame(kFrame);  // the camera takes its dive state after 1 s

        std::int64_t frames = 0;
        for (auto _ : state) {
            counting = true;
            world.frame(kFrame);
            counting = false;
            ++frames;
            if (player->transform().position().y < kFloor) {
                state.PauseTiming();
                for (SkyDiver* d : all) {
                    Vector3 p = d->transform().position();
                    p.y += kTop - kFloor;
                    d->transform().setPosition(p);
                }
                Vector3 r = rigObject->transform().position();
                r.y += kTop - kFloor;
                rigObject->transform().setPosition(r);
                state.ResumeTiming();
            }
        }
        if (player->curSate != SkyDiver::DiveState::dive || rig->activeStateID != "Dive")
            state.SkipWithError("the dive did not stay a dive in the dive state");
        state.counters["allocs_per_frame"] =
            benchmark::Counter(static_cast<double>(allocations.load()), benchmark::Counter::kAvgIterations);
        (void)frames;
    }
    pd::Log::setEcho(true);
}
BENCHMARK(SkyDiveFrame)->Unit(benchmark::kMicrosecond);

void SkyDiveSceneFrame(benchmark::State& state) {
    pd::Log::setEcho(false);
    allocations = 0;
    const std::filesystem::path data = std::filesystem::path(PD_SOURCE_DIR) / "data";
    pd::AudioSystem::init(true);
    pd::Device::loadSettings(data);
    pd::AdSettings::load(data);
    pd::PrefsStore prefs;
    pd::PlayerPrefs::setStore(&prefs);
    pd::PlayerPrefs::SetInt("SelectedLevelPrefs", 1);
    {
        pd::World world;
        pd::SceneLibrary library{data};
        pd::InputState input;
        pd::UiSystem ui;
        world.setBuildList({"Splash", "MainMenu", "GamePlay"});
        world.setSceneLoader([&](pd::Scene& scene) { return library.load(scene); });
        input.attach(world);
        if (!world.loadScene("GamePlay") || !world.applyPendingSceneLoad()) {
            state.SkipWithError("the mission scene did not load");
        } else {
            for (int i = 0; i < 130; ++i) world.frame(kFrame);
            Gameplay_Script_Handler::gsh->Ok_dailoug_pressed();
            Gameplay_Script_Handler::gsh->ParachuteFun(false);
            input.setAxis("Joystick Move Y", 0.7f);
            for (int i = 0; i < 120; ++i) world.frame(kFrame);
            pd::GameObject* diverObject = Gameplay_Script_Handler::gsh->ParachuteRigidBody.get();
            const SkyDiver* player = diverObject ? diverObject->getComponent<SkyDiver>() : nullptr;
            // About 25 s of free fall; the scene is loaded again when they run out.
            int left = 60 * 25;
            for (auto _ : state) {
                if (left-- == 0) {
                    state.SkipWithError("ran out of fall; use fewer iterations");
                    break;
                }
                counting = true;
                world.frame(kFrame);
                counting = false;
            }
            if (!player || player->curSate != SkyDiver::DiveState::dive)
                state.SkipWithError("the diver did not stay in free fall");
        }
        state.counters["allocs_per_frame"] =
            benchmark::Counter(static_cast<double>(allocations.load()), benchmark::Counter::kAvgIterations);
    }
    pd::PlayerPrefs::setStore(nullptr);
    pd::Log::setEcho(true);
}
BENCHMARK(SkyDiveSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(1200);

}  // namespace
