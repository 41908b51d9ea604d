// Loading a large scene file: 5,000 objects (1,000 roots with four children
// each), three components an object with numbers, vectors, strings, an enum,
// references both ways and an event. The goal is under 50 ms a load.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"

namespace bench {

// Times scene loading twice over: from a JSON text made in memory, and from the shipped scene
// files. For the first, objectJson writes the component, field and op names that the describe
// methods register, sceneText joins the objects into one document, and BM_LoadScene5000 gives that
// to a fresh world in each iteration. For the second, ShippedGame sets up the process-wide
// services, a world and a template library, and the two GamePlay benchmarks move between scenes
// through its load method. Both parts pause the timer around setup, so the order of the pause and
// resume calls decides what is measured.
enum class Stance { Stand, Crouch, Prone };

}  // namespace bench

PD_ENUM_NAMES(bench::Stance, {"Stand", bench::Stance::Stand}, {"Crouch", bench::Stance::Crouch},
              {"Prone", bench::Stance::Prone})

namespace bench {

// The strings given to describe are the keys objectJson writes under "fields", so a renamed field
// has to change in both places.
class BenchMover : public pd::Component {
public:
    float speed = 0;
    pd::Vector3 velocity;
    Stance stance = Stance::Stand;
    std::string label;
    static void describe(pd::TypeBuilder<BenchMover>& t) {
        t.field("speed", &BenchMover::speed)
            .field("velocity", &BenchMover::velocity)
            .field("stance", &BenchMover::stance)
            .field("label", &BenchMover::label);
    }
};

class BenchHealth : public pd::Component {
public:
    int hp = 0;
    int maxHp = 0;
    std::vector<float> armour;
    void heal(int amount) { hp += amount; }
    static void describe(pd::TypeBuilder<BenchHealth>& t) {
        t.field("hp", &BenchHealth::hp).field("maxHp", &BenchHealth::maxHp).field("armour", &BenchHealth::armour);
        // The onHit entries in objectJson name this op together with BenchHealth, and pass 5 as
        // its argument.
        t.op("Heal", &BenchHealth::heal);
    }
};

// In the scene text both references are name paths: target is a root such as "Unit1", health a
// child such as "Unit999/Part3".
class BenchLink : public pd::Component {
public:
    pd::Ref<pd::GameObject> target;
    pd::Ref<BenchHealth> health;
    pd::Event onHit;
    static void describe(pd::TypeBuilder<BenchLink>& t) {
        t.field("target", &BenchLink::target).field("health", &BenchLink::health).field("onHit", &BenchLink::onHit);
    }
};

}  // namespace bench

// Registered under their plain names, as scene files write them.
using bench::BenchHealth;
using bench::BenchLink;
using bench::BenchMover;
PD_COMPONENT(BenchMover)
PD_COMPONENT(BenchHealth)
PD_COMPONENT(BenchLink)

namespace {

constexpr int kRoots = 1000;
// Must stay at least 1, because objectJson links to the child numbered kChildren - 1.
constexpr int kChildren = 4;

// A negative child means a root, which calls this again for its children; those get a child of 0
// or more, so the recursion stops one level down. Children carry the same two links as their root.
std::string objectJson(int root, int child) {
    const std::string name = child < 0 ? "Unit" + std::to_string(root) : "Part" + std::to_string(child);
    // Each object points at the next root (a forward reference) and at a part of the previous one.
    const std::string next = "Unit" + std::to_string((root + 1) % kRoots);
    // Adding kRoots before the modulo keeps the index from going negative: root 0 gives (0 + 1000
    // - 1) % 1000 = 999. The links therefore form a ring, and root 999 has Unit0 as its next.
    const std::string prev = "Unit" + std::to_string((root + kRoots - 1) % kRoots) + "/Part" + std::to_string(kChildren - 1);
    // The modulo keeps layers within 0 to 31; root 33 gets layer 1.
    std::string s = "{\"name\": \"" + name + "\", \"layer\": " + std::to_string(root % 32) +
                    ", \"transform\": {\"position\": [" + std::to_string(root) + ", 0.5, " + std::to_string(child) +
                    "], \"rotation\": [0, 90, 0]}, \"components\": [";
    s += "{\"type\": \"BenchMover\", \"fields\": {\"speed\": 3.5, \"velocity\": [1, 0, -1], \"stance\": \"Crouch\", "
         "\"label\": \"" + name + "\"}},";
    s += "{\"type\": \"BenchHealth\", \"fields\": {\"hp\": 80, \"maxHp\": 100, \"armour\": [0.5, 0.25]}},";
    s += "{\"type\": \"BenchLink\", \"fields\": {\"target\": \"" + next + "\", \"health\": \"" + prev +
         "\", \"onHit\": [{\"target\": \"" + next + "\", \"component\": \"BenchHealth\", \"op\": \"Heal\", \"arg\": 5}]}}]";
    if (child < 0) {
        s += ", \"children\": [";
        // The comma goes before every child but the first, since JSON allows none after the last.
        for (int c = 0; c < kChildren; ++c) s += (c ? "," : "") + objectJson(root, c);
        s += "]";
    }
    return s + "}";
}

// Built on the first call and kept, so repeated runs of the benchmark parse the same text and
// don't pay for building it again.
const std::string& sceneText() {
    static const std::string text = [] {
        std::string s = "{\"objects\": [\n";
        for (int r = 0; r < kRoots; ++r) s += (r ? ",\n" : "") + objectJson(r, -1);
        return s + "\n]}";
    }();
    return text;
}

void BM_LoadScene5000(benchmark::State& state) {
    pd::Log::setEcho(false);
    const std::string& text = sceneText();
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<pd::World>();
        pd::SceneLibrary library("/nonexistent");
        std::vector<std::string> errors;
        state.ResumeTiming();
        bool ok = library.loadText(world->activeScene(), text, "data/scenes/Bench.json", errors);
        state.PauseTiming();
        // Expects 1000 * (1 + 4) = 5000 objects, so a partial load is reported as an error instead
        // of passing for a fast one.
        if (!ok || world->activeScene().objectCount() != kRoots * (1 + kChildren)) {
            state.SkipWithError(errors.empty() ? "wrong object count" : errors.front().c_str());
            break;
        }
        // Destroyed by hand while the timer is paused; left to the end of the loop body, the
        // teardown of 5,000 objects would count as load time.
        world.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadScene5000)->Unit(benchmark::kMillisecond);

}  // namespace

// The shipped scenes, as the game loads them: GamePlay holds every level
// (inactive but built) and the HUD, all from templates. Cold: a fresh
// template library, as at the first mission of a process; warm: the
// templates are cached by an earlier load, as at every later mission.
// Unload: GamePlay is replaced by the tiny Splash scene.
#include <cstdlib>
#include <filesystem>

#include "platform/anim/animator_controller.h"
#include "platform/audio/audio_system.h"
#include "platform/core/random.h"
#include "platform/prefs/player_prefs.h"
#include "platform/services/ads_settings.h"
#include "platform/services/device.h"
#include "platform/services/open_url.h"

namespace {

std::filesystem::path dataRoot() {
    // A variable that is set but empty counts as unset.
    if (const char* env = std::getenv("PARADROP_DATA"); env && *env) return env;
    return std::filesystem::path(PD_SOURCE_DIR) / "data";
}

struct ShippedGame {
    ShippedGame() {
        pd::Log::setEcho(false);
        const auto root = dataRoot();
        pd::AudioSystem::init(true);
        pd::setHeadless(true);
        pd::Random::initState(1);
        pd::PlayerPrefs::setStore(nullptr);
        // Cleared before the values below are set, so nothing an earlier benchmark stored affects
        // this one.
        pd::PlayerPrefs::DeleteAll();
        pd::PlayerPrefs::SetInt("ConsentValue", 2);
        pd::PlayerPrefs::SetInt("UnlockedLevelsPrefs", 3);
        pd::PlayerPrefs::SetInt("SelectedLevelPrefs", 3);
        pd::Device::loadSettings(root);
        pd::AdSettings::load(root);
        pd::AnimatorControllerLibrary::setDirectory(root / "animators");
        world.setBuildList({"Splash", "MainMenu", "GamePlay"});
        library = std::make_unique<pd::SceneLibrary>(root);
        // The lambda looks up the library member at each load, so BM_GamePlayLoad can replace the
        // library without setting the loader again.
        world.setSceneLoader([this](pd::Scene& scene) { return library->load(scene); });
    }
    ~ShippedGame() {
        // Has to come before library.reset(), because loading Splash still goes through the loader
        // and its library.
        world.loadScene("Splash");
        world.applyPendingSceneLoad();
        library.reset();
        pd::PlayerPrefs::DeleteAll();
        pd::AudioSystem::shutdown();
        pd::Log::setEcho(true);
    }
    bool load(const char* scene) { return world.loadScene(scene) && world.applyPendingSceneLoad(); }

    pd::World world;
    std::unique_ptr<pd::SceneLibrary> library;
};

void BM_GamePlayLoad(benchmark::State& state) {
    const bool warm = state.range(0) != 0;
    ShippedGame game;
    // This first load fills the template cache. If it fails, the loop below runs no iterations, so
    // no return is needed.
    if (warm && !game.load("GamePlay")) state.SkipWithError("the GamePlay scene does not load");
    std::size_t objects = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Replaces the previous GamePlay while the timer is paused, so its teardown isn't counted
        // and each timed load starts from the same small scene.
        if (!game.load("Splash")) {
            state.SkipWithError("the Splash scene does not load");
            break;
        }
        // Comes after the Splash load, so nothing has been loaded through the new library when
        // timing resumes.
        if (!warm) game.library = std::make_unique<pd::SceneLibrary>(dataRoot());
        state.ResumeTiming();
        if (!game.load("GamePlay")) {
            state.SkipWithError("the GamePlay scene does not load");
            break;
        }
        objects = game.world.activeScene().objectCount();
    }
    state.counters["objects"] = static_cast<double>(objects);
}
BENCHMARK(BM_GamePlayLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The reverse of BM_GamePlayLoad: GamePlay is built with the timer paused, and the timed step
// covers both its teardown and the building of Splash.
void BM_GamePlayUnload(benchmark::State& state) {
    ShippedGame game;
    for (auto _ : state) {
        state.PauseTiming();
        if (!game.load("GamePlay")) {
            state.SkipWithError("the GamePlay scene does not load");
            break;
        }
        state.ResumeTiming();
        if (!game.load("Splash")) {
            state.SkipWithError("the Splash scene does not load");
            break;
        }
    }
}
BENCHMARK(BM_GamePlayUnload)->Unit(benchmark::kMillisecond);

}  // namespace
