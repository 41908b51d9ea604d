// The main menu: loading its scene (goal under 50 ms) and one frame of it
// with the weapon shop open, the UI laid out as the painter walks it and the
// pointer and focus queries a frame makes (goal under 1 ms of CPU; the GPU's
// part is render_bench's, with PD_BENCH_SCENE=MainMenu).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/anim/animator_controller.h"
#include "platform/audio/audio_system.h"
#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/prefs/player_prefs.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/ads_settings.h"
#include "platform/services/device.h"
#include "platform/services/open_url.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace {

// PARADROP_DATA wins when it is set and not empty; an empty value counts as unset and falls back
// to the data directory of the source tree.
std::filesystem::path dataRoot() {
    if (const char* env = std::getenv("PARADROP_DATA"); env && *env) return env;
    return std::filesystem::path(PD_SOURCE_DIR) / "data";
}

// Scoped silence for the log. The destructor turns echo on whatever it was before, so two of these
// must not nest. Declared first in a benchmark, it outlasts the world and tearDown, and their
// messages stay quiet too.
struct Quiet {
    Quiet() { pd::Log::setEcho(false); }
    ~Quiet() { pd::Log::setEcho(true); }
};

// Runs before a World exists, so the scene starts from the same random seed and the same two
// preferences on each run. The store is set to null ahead of DeleteAll and the SetInt calls, so
// none of them runs with an earlier store still set.
void setUp() {
    const auto root = dataRoot();
    pd::AudioSystem::init(true);
    pd::setHeadless(true);
    pd::Random::initState(1);
    pd::PlayerPrefs::setStore(nullptr);
    pd::PlayerPrefs::DeleteAll();
    pd::PlayerPrefs::SetInt("ConsentValue", 2);
    pd::PlayerPrefs::SetInt("UnlockedLevelsPrefs", 3);
    pd::Device::loadSettings(root);
    pd::AdSettings::load(root);
    pd::AnimatorControllerLibrary::setDirectory(root / "animators");
}

// Called after the block holding the World has closed, so the scene's objects are destroyed while
// the audio system is still up.
void tearDown() {
    pd::PlayerPrefs::DeleteAll();
    pd::AudioSystem::shutdown();
}

// Every rect the painter lays out, as it walks the canvases.
float layOut(const pd::GameObject& g) {
    // An inactive object ends the walk for its whole subtree.
    if (!g.activeInHierarchy()) return 0.0f;
    float sum = 0.0f;
    // An object without a RectTransform adds nothing, but its children are still visited. The
    // widths are summed only to give the layout a result that the caller can consume.
    if (const auto* rt = g.getComponent<pd::RectTransform>()) sum += rt->screenRect().width;
    for (const pd::Transform* child : g.transform().children()) sum += layOut(child->gameObject());
    return sum;
}

// `warm`: the templates are cached by an earlier load, as on a return from a mission.
void loadMenu(benchmark::State& state, bool warm) {
    Quiet quiet;
    setUp();
    {
        pd::World world;
        world.setBuildList({"Splash", "MainMenu", "GamePlay"});
        auto library = std::make_unique<pd::SceneLibrary>(dataRoot());
        // The lambda captures the pointer by reference, so a library swapped in by the loop below
        // serves the next load.
        world.setSceneLoader([&](pd::Scene& scene) { return library->load(scene); });
        for (auto _ : state) {
            // A cold load needs a library that has read nothing yet. Building it is kept off the
            // clock; the warm case keeps one library for the whole run.
            if (!warm) {
                state.PauseTiming();
                library = std::make_unique<pd::SceneLibrary>(dataRoot());
                state.ResumeTiming();
            }
            // loadScene only leaves the load pending and applyPendingSceneLoad carries it out, so
            // both belong in the timed part. SkipWithError does not leave the loop by itself,
            // hence the break.
            if (!world.loadScene("MainMenu") || !world.applyPendingSceneLoad()) {
                state.SkipWithError("the MainMenu scene does not load");
                break;
            }
        }
    }
    tearDown();
}

void BM_MainMenuLoad(benchmark::State& state) { loadMenu(state, state.range(0) != 0); }
BENCHMARK(BM_MainMenuLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MenuFrame(benchmark::State& state) {
    Quiet quiet;
    setUp();
    {
        pd::World world;
        world.setBuildList({"Splash", "MainMenu", "GamePlay"});
        pd::SceneLibrary library(dataRoot());
        world.setSceneLoader([&](pd::Scene& scene) { return library.load(scene); });
        pd::InputState input;
        input.attach(world);
        pd::UiSystem ui;
        // Failure takes a branch instead of returning, so tearDown still runs.
        if (!world.loadScene("MainMenu") || !world.applyPendingSceneLoad()) {
            state.SkipWithError("the MainMenu scene does not load");
        } else {
            // 330 frames of 1/60 s are 5.5 s of game time.
            for (int i = 0; i < 330; ++i) world.frame(1.0 / 60.0);  // past the loading screen
            // The order matters: the play button is clicked before the level. A path that finds no
            // object or no button is passed over without an error.
            for (const char* path : {"Canvas/MainMenu/PlayButton", "Canvas/LevelSelection/Levels/Level2"})
                if (pd::GameObject* g = world.findByPath(path))
                    if (auto* b = g->getComponent<pd::Button>()) b->click();
            world.frame(1.0 / 60.0);
            ui.pointerMove({300.0f, 300.0f});
            std::vector<pd::Canvas*> canvases;
            std::vector<pd::Component*> focusables;
            for (auto _ : state) {
                world.frame(1.0 / 60.0);
                canvases.clear();
                // Only root canvases are collected: layOut reaches a nested canvas through its
                // parent's children, and listing it as well would count its rects twice.
                world.forEachComponent([&](pd::Component& c) {
                    auto* canvas = dynamic_cast<pd::Canvas*>(&c);
                    if (canvas && canvas->isActiveAndEnabled() && canvas->isRootCanvas()) canvases.push_back(canvas);
                    return true;
                });
                float sum = 0.0f;
                for (const pd::Canvas* c : canvases) sum += layOut(c->gameObject());
                benchmark::DoNotOptimize(sum);
                benchmark::DoNotOptimize(ui.hovered());
                ui.focusables(focusables);
                benchmark::DoNotOptimize(focusables.data());
            }
        }
    }
    tearDown();
}
BENCHMARK(BM_MenuFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
