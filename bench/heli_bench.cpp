// One physics step of the helicopter's flight (goal: under 50 us of CPU):
// the control panel's flags and its event, the flight controller's hover,
// lift, forward force and torques, the rotors, the crash watch and the model
// tilt, and the Bullet step the forces go through, with the keys held as a
// pilot in forward flight holds them (forward, climbing every other second,
// steering left and right). Each iteration is a frame of exactly one fixed
// step, so the frame's own updates are in the figure too.
// HeliValleyStep is the same step in the shipped mission scene, level 8:
// the whole valley, the flight HUD, the route and the chase camera, with the
// helicopter held in a hover by the autoplay bot's pilot.
//
// Heap allocations in the timed part are counted too.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "app/autoplay_heli.h"
#include "mission/gameplay_script_handler.h"
#include "platform/audio/audio_library.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/prefs/player_prefs.h"
#include "platform/prefs/prefs_store.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/ads_settings.h"
#include "platform/services/device.h"
#include "platform/ui/ui_system.h"
#include "player/control_panel.h"
#include "player/heli_crash.h"
#include "player/heli_rotor_controller.h"
#include "player/heli_tilt.h"
#include "player/helicopter_controller.h"

namespace {
// Switched on only around the frames being measured, so set-up, warm-up and key handling stay out
// of the tally. Both atomics start from constants, so the replaced operator new can already read
// them when other static objects allocate before main.
std::atomic<bool> counting{false};
std::atomic<std::int64_t> allocations{0};
}  // namespace

// Replaces the global allocator for the whole program, so allocations made inside libraries
// through new are tallied as well, from whichever thread makes them. A request for 0 bytes becomes
// 1, because malloc(0) may return null and that would be taken for running out of memory. Relaxed
// order is enough for a plain tally.
__attribute__((noinline)) void* operator new(std::size_t size) {
    if (counting.load(std::memory_order_relaxed)) allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
// Forwards to the single-object form, so an array counts as one allocation, not two.
__attribute__((noinline)) void* operator new[](std::size_t size) { return operator new(size); }
// Every form of delete has to end in free, since the memory came from malloc; the sized forms
// ignore the size.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using pd::Vector3;

constexpr float kStep = 0.02f;

// Adds one part of the airframe as a child with its own collider, so centre is in the parent's
// local space.
pd::BoxCollider* box(pd::GameObject& parent, const std::string& name, Vector3 centre, Vector3 size) {
    pd::GameObject* g = pd::GameObject::create(name, &parent.transform());
    g->setLayer(8);
    g->setTag("Player");
    g->transform().setLocalPosition(centre);
    auto* c = g->addComponent<pd::BoxCollider>();
    c->setSize(size);
    return c;
}

void HeliPhysicsStep(benchmark::State& state) {
    pd::Log::setEcho(false);
    pd::AudioSystem::init(true);
    // The library may call this function several times with growing iteration counts, and the
    // tally is shared with the other benchmark, so each call starts it from zero.
    allocations = 0;
    pd::Random::initState(1);
    {
        // The inner scope destroys the input and then the world before the log echo comes back on
        // below.
        pd::World world;
        pd::InputState input;
        input.attach(world);
        // The same value goes to world.frame, which is what makes one frame hold one fixed step.
        pd::Time::setFixedDeltaTime(kStep);
        pd::GameObject* ground = pd::GameObject::create("Ground");
        ground->transform().setPosition({0, -5, 0});
        // The box is 10 high and centred at -5, so its top is at height 0. It reaches 2500 from
        // the origin on x and z, beyond the 2000 at which the loop brings the helicopter back.
        ground->addComponent<pd::BoxCollider>()->setSize({5000, 10, 5000});

        pd::GameObject* panelObject = pd::GameObject::create("Panel");
        auto* panel = panelObject->addComponent<ControlPanel>();
        pd::GameObject* trooper = pd::GameObject::create("ParaTrooper");
        trooper->addComponent<pd::Animator>()->controller = "para_trooper";
        panel->ParaTrooper = trooper;

        pd::GameObject* g = pd::GameObject::create("Helicopter");
        // Stays inactive until every component and reference below is in place, and is switched on
        // as the last step of the set-up.
        g->setActive(false);
        g->setLayer(8);
        g->transform().setPosition({0, 30, 0});
        auto* body = g->addComponent<pd::Rigidbody>();
        body->setMass(1500.0f);
        body->setDrag(2.5f);
        body->setAngularDrag(2.0f);
        body->setFreezeTilt(true);
        box(*g, "Hull", {0, 1.9f, 0.3f}, {2.4f, 2.3f, 6.0f});
        box(*g, "Boom", {0, 2.45f, -4.6f}, {0.6f, 0.8f, 5.0f});
        // The skids' undersides are at 0.09 - 0.18 / 2 = 0, level with the helicopter's origin.
        box(*g, "SkidLeft", {-1.2f, 0.09f, 0.2f}, {0.2f, 0.18f, 4.4f});
        box(*g, "SkidRight", {1.2f, 0.09f, 0.2f}, {0.2f, 0.18f, 4.4f});
        pd::BoxCollider* disc = box(*g, "RotorDisc", {0, 3.7f, 0.2f}, {8.4f, 0.25f, 8.4f});
        auto* heli = g->addComponent<HelicopterController>();
        heli->HelicopterModel = body;
        heli->ControlPanel = panel;
        heli->TurnForce = 10.0f;
        heli->ForwardForce = 55.0f;
        heli->EffectiveHeight = 80.0f;
        heli->turnForcePercent = 6.0f;
        // 1500 repeats the mass set on the body, so change the two together. With a step of 0.02
        // this gives 14715 / 0.06 = 245250.
        heli->floatStrength = 1500.0f * 9.81f / (3.0f * kStep);
        heli->speed = 2.0f;
        // The model is a child without a body of its own, so it can lean while the body stays
        // level, which the check after the loop demands. The rotors hang below it and lean along.
        pd::GameObject* model = pd::GameObject::create("Model", &g->transform());
        model->addComponent<HeliTilt>()->controller = heli;
        auto* main = pd::GameObject::create("MainRotor", &model->transform())->addComponent<HeliRotorController>();
        auto* tail = pd::GameObject::create("TailRotor", &model->transform())->addComponent<HeliRotorController>();
        tail->RotateAxis = HeliRotorController::Axis::X;
        heli->MainRotorController = main;
        heli->SubRotorController = tail;
        auto* engine = pd::GameObject::create("Engine", &g->transform())->addComponent<pd::AudioSource>();
        engine->setPlayOnAwake(false);
        engine->setLoop(true);
        engine->setClip(pd::AudioLibrary::get("engine"));
        heli->HelicopterSound = engine;
        auto* crash = g->addComponent<HeliCrash>();
        crash->controller = heli;
        crash->rotorDisc = disc;
        g->setActive(true);

        input.pressKey(pd::KeyCode::W);
        // Two seconds of flight with W down, so that start-up and the first frames are not
        // measured. W is not released afterwards.
        for (int i = 0; i < 100; ++i) world.frame(kStep);
        std::int64_t step = 0;
        for (auto _ : state) {
            // Every second: climb for half of it; steer left, then right.
            const std::int64_t t = step++ % 100;
            // A cycle is 100 steps of 0.02 s, or 2 s: Space is down for steps 0 to 24, A for 0 to
            // 49 and D for 50 to 98. Step 99 steers neither way, so A and D are never down
            // together.
            if (t == 0) input.pressKey(pd::KeyCode::Space);
            if (t == 25) input.releaseKey(pd::KeyCode::Space);
            if (t == 0) input.pressKey(pd::KeyCode::A);
            if (t == 50) {
                input.releaseKey(pd::KeyCode::A);
                input.pressKey(pd::KeyCode::D);
            }
            if (t == 99) input.releaseKey(pd::KeyCode::D);
            counting = true;
            world.frame(kStep);
            counting = false;
            // Brings the helicopter back to the middle at its present height before it can run off
            // the ground box. The timer is paused because the move is no part of a step.
            if (std::abs(body->position().x) > 2000.0f || std::abs(body->position().z) > 2000.0f) {
                state.PauseTiming();
                body->transform().setPosition({0, body->position().y, 0});
                state.ResumeTiming();
            }
        }
        const pd::Vector3 tilt = body->transform().eulerAngles();
        // Angles may come back just below a full turn: 359.995 has a remainder of -0.005 and
        // passes, where a plain comparison with 0 would fail.
        const bool upright = std::fabs(std::remainder(tilt.x, 360.0f)) < 0.01f && std::fabs(std::remainder(tilt.z, 360.0f)) < 0.01f;
        // A crashed, unpowered or tipped helicopter does other work than a flying one, so the run
        // is reported as an error instead of a time.
        if (crash->crashed || heli->_engineForce <= 0.0f || !upright)
            state.SkipWithError("the helicopter did not keep flying level");
        // kAvgIterations divides the total by the iterations: 500 allocations over 1000 steps show
        // as 0.5.
        state.counters["allocs_per_step"] =
            benchmark::Counter(static_cast<double>(allocations.load()), benchmark::Counter::kAvgIterations);
    }
    pd::Log::setEcho(true);
}
BENCHMARK(HeliPhysicsStep)->Unit(benchmark::kMicrosecond);

void HeliValleyStep(benchmark::State& state) {
    pd::Log::setEcho(false);
    allocations = 0;
    const std::filesystem::path data = std::filesystem::path(PD_SOURCE_DIR) / "data";
    pd::AudioSystem::init(true);
    pd::Device::loadSettings(data);
    pd::AdSettings::load(data);
    pd::PrefsStore prefs;
    // The store is a local whose address is kept globally, so it must outlive the world below and
    // be unset before this function returns. The level is written before the scene is loaded.
    pd::PlayerPrefs::setStore(&prefs);
    pd::PlayerPrefs::SetInt("SelectedLevelPrefs", 8);
    {
        pd::World world;
        pd::SceneLibrary library{data};
        pd::InputState input;
        pd::UiSystem ui;
        world.setBuildList({"Splash", "MainMenu", "GamePlay"});
        world.setSceneLoader([&](pd::Scene& scene) { return library.load(scene); });
        input.attach(world);
        // The load is requested first and then carried out; the second call is skipped if the
        // request fails.
        if (!world.loadScene("GamePlay") || !world.applyPendingSceneLoad()) {
            state.SkipWithError("the mission scene did not load");
        } else {
            // A little over 2 s of frames pass before the dialogue is confirmed. The handler is
            // reached through a static pointer used without a check, so the scene must have set it
            // by then.
            for (int i = 0; i < 130; ++i) world.frame(1.0 / 60.0);
            Gameplay_Script_Handler::gsh->Ok_dailoug_pressed();
            pd::app::HeliPilot pilot;
            pilot.reset();
            pilot.flyTo(Vector3{0, 25, 90});
            // 720 steps of 0.02 s give the pilot 14.4 s to reach its target, so the measured part
            // starts from there. The pilot steps before each frame so that the frame sees its
            // latest input.
            for (int i = 0; i < 60 * 12; ++i) {
                pilot.step(input);
                world.frame(kStep);
            }
            const auto* crash = world.findObjectOfType<HeliCrash>();
            for (auto _ : state) {
                // The pilot's own work falls within the measured time, but its allocations are not
                // counted.
                pilot.step(input);
                counting = true;
                world.frame(kStep);
                counting = false;
            }
            // A scene without a crash watch also counts as a failure, since nothing could then
            // tell whether the flight went on.
            if (!crash || crash->crashed) state.SkipWithError("the helicopter did not keep flying");
        }
        state.counters["allocs_per_step"] =
            benchmark::Counter(static_cast<double>(allocations.load()), benchmark::Counter::kAvgIterations);
    }
    pd::PlayerPrefs::setStore(nullptr);
    pd::Log::setEcho(true);
}
BENCHMARK(HeliValleyStep)->Unit(benchmark::kMicrosecond);

}  // namespace
