// Frame time at 1280x720: a few hundred lit boxes with a UI label (the
// reference, measured in the same run), and the GamePlay scene (level 3, a
// few seconds into play) per quality level. Needs a display: run under
// xvfb-run with LIBGL_ALWAYS_SOFTWARE=1 for the software renderer; without
// one it skips. PD_BENCH_SCENE names another scene to measure, PARADROP_DATA
// another data folder. The label says which OpenGL renderer drew; fps is
// frames a second of wall time, cpu_ms_per_frame the CPU the whole process
// (the rasteriser's threads included) spent on a frame, which depends less on
// how busy the machine is. bench/software_renderer.sh runs it with 15 and with
// 2 rasteriser threads (LP_NUM_THREADS).
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/anim/animator_controller.h"
#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "platform/core/random.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/look/camera.h"
#include "platform/look/light.h"
#include "platform/look/mesh_renderer.h"
#include "platform/prefs/player_prefs.h"
#include "platform/render/renderer.h"
#include "platform/render/window.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/ads_settings.h"
#include "platform/services/device.h"
#include "platform/services/open_url.h"
#include "platform/services/quality.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"
#include "platform/ui/ui_system.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// A hidden window with the renderer and an off-screen target of the measured size.
struct DrawingSetup {
    pd::render::Window window;
    pd::render::Renderer renderer;
    pd::render::OffscreenTarget target;
    std::string why;

    bool open() {
        pd::render::WindowOptions options;
        options.hidden = true;
        options.width = kWidth;
        options.height = kHeight;
        if (!window.open(options, why)) return false;
        if (!renderer.init(why)) return false;
        if (!target.create(kWidth, kHeight)) {
            why = "no off-screen framebuffer";
            return false;
        }
        target.bind();
        return true;
    }
};

// CPU time of the whole process, the renderer's threads included.
double processCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Frames drawn in a timed loop: the wall time of each and the CPU the whole
// process spent on it. On a shared machine the wall time of a software
// renderer's frame depends on how many cores are free; the CPU figure does not.
struct FrameClock {
    double cpuStart = processCpuSeconds();
    std::chrono::steady_clock::time_point wallStart = std::chrono::steady_clock::now();
    void report(benchmark::State& state) const {
        const double frames = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        state.counters["fps"] = frames / std::max(wall, 1e-9);
        state.counters["cpu_ms_per_frame"] = 1e3 * (processCpuSeconds() - cpuStart) / frames;
    }
};

void report(benchmark::State& state) {
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
    if (const char* threads = std::getenv("LP_NUM_THREADS")) state.counters["lp_threads"] = std::atof(threads);
    state.SetLabel(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

void warmUp(DrawingSetup& d) {
    for (int i = 0; i < 3; ++i) d.renderer.render(kWidth, kHeight);
    glFinish();
}

void BM_FrameOfBoxes(benchmark::State& state) {
    DrawingSetup d;
    if (!d.open()) {
        state.SkipWithError(("cannot draw: " + d.why).c_str());
        return;
    }
    pd::World world;
    pd::GameObject* cam = pd::GameObject::create("Main Camera");
    cam->setTag("MainCamera");
    cam->addComponent<pd::Camera>();
    cam->transform().setPosition({0.0f, 8.0f, -12.0f});
    cam->transform().setRotation(pd::Quaternion::Euler(25.0f, 0.0f, 0.0f));
    pd::GameObject::create("Sun")->addComponent<pd::Light>();
    const int count = static_cast<int>(state.range(0));
    for (int i = 0; i < count; ++i) {
        pd::GameObject* box = pd::GameObject::create("Box");
        box->transform().setPosition(
            {static_cast<float>(i % 20) * 1.5f - 15.0f, 0.0f, static_cast<float>(i / 20) * 1.5f});
        box->transform().setRotation(pd::Quaternion::Euler(0.0f, static_cast<float>(i * 7), 0.0f));
        auto* look = box->addComponent<pd::MeshRenderer>();
        look->material.color = {0.3f + 0.002f * static_cast<float>(i), 0.5f, 0.4f};
        if (i % 3 == 0) look->material.texture = "crate";
    }
    pd::GameObject* ui = pd::GameObject::create("Canvas");
    ui->addComponent<pd::RectTransform>();
    auto* canvas = ui->addComponent<pd::Canvas>();
    pd::GameObject* label = pd::GameObject::create("Label", &canvas->transform());
    label->addComponent<pd::RectTransform>()->sizeDelta = {400.0f, 60.0f};
    label->addComponent<pd::Text>()->setText("Frame time");
    // Patterns are baked and program variants linked at their first draw.
    warmUp(d);
    FrameClock clock;
    for (auto _ : state) {
        d.renderer.render(kWidth, kHeight);
        glFinish();
    }
    clock.report(state);
    report(state);
}
BENCHMARK(BM_FrameOfBoxes)->Arg(300)->Unit(benchmark::kMillisecond);

std::filesystem::path dataRoot() {
    if (const char* env = std::getenv("PARADROP_DATA"); env && *env) return env;
    return std::filesystem::path(PD_SOURCE_DIR) / "data";
}

// The scene as the game runs it at the quality level of the argument:
// `drawOnly` times the drawing of a frame, otherwise a whole frame (game
// logic and drawing).
void sceneFrames(benchmark::State& state, bool drawOnly) {
    pd::QualitySettings::setQualityLevel(static_cast<int>(state.range(0)));
    DrawingSetup d;
    if (!d.open()) {
        state.SkipWithError(("cannot draw: " + d.why).c_str());
        return;
    }
    const char* env = std::getenv("PD_BENCH_SCENE");
    const std::string sceneName = env && *env ? env : "GamePlay";
    const std::filesystem::path root = dataRoot();
    pd::AudioSystem::init(true);
    pd::setHeadless(true);
    pd::Random::initState(1);
    pd::PlayerPrefs::setStore(nullptr);
    pd::PlayerPrefs::SetInt("SelectedLevelPrefs", 3);
    pd::Device::loadSettings(root);
    pd::AdSettings::load(root);
    pd::AnimatorControllerLibrary::setDirectory(root / "animators");
    {
        pd::World world;
        world.setBuildList({"Splash", "MainMenu", "GamePlay"});
        pd::SceneLibrary library(root);
        world.setSceneLoader([&](pd::Scene& scene) { return library.load(scene); });
        pd::InputState input;
        input.attach(world);
        pd::UiSystem ui;
        if (!world.loadScene(sceneName) || !world.applyPendingSceneLoad()) {
            state.SkipWithError(("the " + sceneName + " scene does not load").c_str());
        } else {
            // A few seconds in: the level is set up, the player has landed and
            // has closed the objectives, so the frame is one of play.
            for (int i = 0; i < 240; ++i) {
                world.frame(1.0 / 60.0);
                if (i == 150)
                    if (pd::GameObject* ok = world.findByPath("Canvas/ObjectivesDialogue/OkButton"))
                        if (auto* b = ok->getComponent<pd::Button>()) b->click();
            }
            d.target.bind();
            warmUp(d);
            FrameClock clock;
            for (auto _ : state) {
                if (!drawOnly) world.frame(1.0 / 60.0);
                d.renderer.render(kWidth, kHeight);
                glFinish();
            }
            clock.report(state);
            report(state);
        }
    }
    pd::PlayerPrefs::DeleteAll();
    pd::AudioSystem::shutdown();
    pd::QualitySettings::restoreDefaults();
}

void BM_SceneDraw(benchmark::State& state) { sceneFrames(state, true); }
void BM_SceneFrame(benchmark::State& state) { sceneFrames(state, false); }
// Very Low (no shadows, no anti-aliasing), Low (where a software renderer
// starts), High (the default on a GPU) and Ultra. Goals under llvmpipe at
// 1280x720: Low within 16.7 ms with 15 threads, Very Low within 33 ms with
// LP_NUM_THREADS=2.
BENCHMARK(BM_SceneDraw)->Arg(0)->Arg(1)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SceneFrame)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace
