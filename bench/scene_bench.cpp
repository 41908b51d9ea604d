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

enum class Stance { Stand, Crouch, Prone };

}  // namespace bench

PD_ENUM_NAMES(bench::Stance, {"Stand", bench::Stance::Stand}, {"Crouch", bench::Stance::Crouch},
              {"Prone", bench::Stance::Prone})

namespace bench {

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
        t.op("Heal", &BenchHealth::heal);
    }
};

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
constexpr int kChildren = 4;

std::string objectJson(int root, int child) {
    const std::string name = child < 0 ? "Unit" + std::to_string(root) : "Part" + std::to_string(child);
    // Each object points at the next root (a forward reference) and at a part of the previous one.
    const std::string next = "Unit" + std::to_string((root + 1) % kRoots);
    const std::string prev = "Unit" + std::to_string((root + kRoots - 1) % kRoots) + "/Part" + std::to_string(kChildren - 1);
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
        for (int c = 0; c < kChildren; ++c) s += (c ? "," : "") + objectJson(root, c);
        s += "]";
    }
    return s + "}";
}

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
        if (!ok || world->activeScene().objectCount() != kRoots * (1 + kChildren)) {
            state.SkipWithError(errors.empty() ? "wrong object count" : errors.front().c_str());
            break;
        }
        world.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadScene5000)->Unit(benchmark::kMillisecond);

}  // namespace
