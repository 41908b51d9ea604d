// Scene text from the fuzzer goes through SceneLibrary::loadText into a fresh
// world. Whatever loads must also save, load again from what was saved, give
// the same save, clone, and fire its events.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/scene/scene_loader.h"

namespace fuzz {

enum class Mood { Calm, Alert, Angry };

}  // namespace fuzz

PD_ENUM_NAMES(fuzz::Mood, {"Calm", fuzz::Mood::Calm}, {"Alert", fuzz::Mood::Alert}, {"Angry", fuzz::Mood::Angry})

namespace fuzz {

// Together with Pack this lets scene text nest lists three deep: packs, the slots in each, the
// moods in each slot.
struct Slot {
    int id = 0;
    pd::Color colour;
    std::vector<Mood> moods;
    static void describe(pd::TypeBuilder<Slot>& t) {
        t.field("id", &Slot::id).field("colour", &Slot::colour).field("moods", &Slot::moods);
    }
};

struct Pack {
    std::string name;
    std::vector<Slot> slots;
    static void describe(pd::TypeBuilder<Pack>& t) { t.field("name", &Pack::name).field("slots", &Pack::slots); }
};

// Covers plain values, records, lists, references, a template and an event. Scene text reaches a
// member through its line in describe, so a new field needs one there to be fuzzed.
class FuzzAll : public pd::Component {
public:
    bool b = false;
    int i = 0;
    float f = 0;
    std::string s;
    Mood mood = Mood::Calm;
    pd::Vector2 v2;
    pd::Vector3 v3;
    pd::Quaternion q;
    pd::Color c;
    std::vector<int> ints;
    Pack pack;
    std::vector<Pack> packs;
    pd::Ref<pd::GameObject> obj;
    pd::Ref<FuzzAll> peer;
    std::vector<pd::Ref<pd::GameObject>> objs;
    pd::TemplateRef spawn;
    pd::Event onHit;

    // With empty bodies, an event call exercises only the lookup of the op and the passing of its
    // argument.
    void ping() {}
    void takeBool(bool) {}
    void takeInt(int) {}
    void takeFloat(float) {}
    void takeString(const std::string&) {}
    void takeObject(pd::GameObject*) {}

    static void describe(pd::TypeBuilder<FuzzAll>& t) {
        t.field("b", &FuzzAll::b)
            .field("i", &FuzzAll::i)
            .field("f", &FuzzAll::f)
            .field("s", &FuzzAll::s)
            .field("mood", &FuzzAll::mood)
            .field("v2", &FuzzAll::v2)
            .field("v3", &FuzzAll::v3)
            .field("q", &FuzzAll::q)
            .field("c", &FuzzAll::c)
            .field("ints", &FuzzAll::ints)
            .field("pack", &FuzzAll::pack)
            .field("packs", &FuzzAll::packs)
            .field("obj", &FuzzAll::obj)
            .field("peer", &FuzzAll::peer)
            .field("objs", &FuzzAll::objs)
            .field("spawn", &FuzzAll::spawn)
            .field("onHit", &FuzzAll::onHit)
            .op("Ping", &FuzzAll::ping)
            .op("TakeBool", &FuzzAll::takeBool)
            .op("TakeInt", &FuzzAll::takeInt)
            .op("TakeFloat", &FuzzAll::takeFloat)
            .op("TakeString", &FuzzAll::takeString)
            .op("TakeObject", &FuzzAll::takeObject);
    }
};

class FuzzSmall : public pd::Component {
public:
    float hp = 1;
    static void describe(pd::TypeBuilder<FuzzSmall>& t) { t.field("hp", &FuzzSmall::hp); }
};

}  // namespace fuzz

// Registered under their plain names, as scene files write them.
using fuzz::FuzzAll;
using fuzz::FuzzSmall;
PD_COMPONENT(FuzzAll)
PD_COMPONENT(FuzzSmall)

namespace {

// Set once before the first input, then read by both loads of each input. It has to be global
// because atexit takes a plain function pointer, so the clean-up lambda can't capture the path.
std::filesystem::path g_dataRoot;

void writeFile(const std::filesystem::path& p, const char* text) {
    std::ofstream out(p);
    out << text;
}

// A few templates to reach: plain, nested with relative references, a cycle, a broken one.
void writeTemplates() {
    // mkdtemp writes the chosen name over the X's, so this must be a writable array, not a pointer
    // to a literal.
    char pattern[] = "/tmp/scene_fuzz.XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) std::abort();
    g_dataRoot = dir;
    std::filesystem::create_directories(g_dataRoot / "templates");
    const auto t = g_dataRoot / "templates";
    writeFile(t / "Unit.json", R"({"name": "Unit", "components": [{"type": "FuzzAll", "fields": {"obj": "Arm", "peer": ".",
        "onHit": [{"target": ".", "component": "FuzzAll", "op": "TakeObject", "arg": "Arm"}]}}],
        "children": [{"name": "Arm", "components": [{"type": "FuzzSmall"}]}]})");
    // Renames the nested Unit to L and points its obj at R, which exists in Pair but not in Unit.
    writeFile(t / "Pair.json", R"({"name": "Pair", "children": [{"template": "Unit", "name": "L",
        "overrides": [{"type": "FuzzAll", "fields": {"obj": "R"}}]}, {"name": "R"}]})");
    // LoopA and LoopB contain each other, so expanding them blindly would never end.
    writeFile(t / "LoopA.json", R"({"name": "A", "children": [{"template": "LoopB"}]})");
    writeFile(t / "LoopB.json", R"({"name": "B", "children": [{"template": "LoopA"}]})");
    writeFile(t / "Bad.json", R"({"name": "Bad", "components": [{"type": "FuzzSmall", "fields": {"hp": "x"}}]})");
    std::atexit([] {
        // The error_code overload keeps a failed removal from throwing, which in an exit handler
        // would end in std::terminate.
        std::error_code ec;
        std::filesystem::remove_all(g_dataRoot, ec);
    });
}

pd::Json saveAll(const pd::Scene& scene) {
    pd::Json objects = pd::Json::array();
    for (const pd::GameObject* r : scene.roots()) objects.push_back(pd::saveObject(*r));
    return pd::Json{{"objects", objects}};
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pd::Log::setEcho(false);
    writeTemplates();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Declared outside the block so that it outlives the first world; the second load then starts
    // with nothing left of that world.
    pd::Json saved;
    {
        pd::World world;
        pd::SceneLibrary library(g_dataRoot);
        std::vector<std::string> errors;
        const bool ok = library.loadText(world.activeScene(), text, "fuzz.json", errors);
        // Success and an empty error list must agree both ways: a failure without a message is as
        // wrong as a success with one.
        if (ok != errors.empty()) std::abort();
        if (!ok) {
            // A rejected scene must leave nothing half-built behind.
            if (world.activeScene().objectCount() != 0) std::abort();
            return 0;
        }
        // Taken before the cloning below, so the copies can't end up in the save.
        saved = saveAll(world.activeScene());
        const auto roots = world.activeScene().roots();
        // Walks a copy of the root list, since cloning can add roots while the loop runs.
        for (pd::GameObject* r : std::vector<pd::GameObject*>(roots.begin(), roots.end())) {
            if (!pd::instantiate(*r, pd::Vector3(1, 2, 3), pd::Quaternion::identity())) std::abort();
            if (auto* all = r->getComponent<fuzz::FuzzAll>()) all->onHit.invoke();
        }
        world.frame(1.0 / 60);
    }
    pd::World world;
    pd::SceneLibrary library(g_dataRoot);
    std::vector<std::string> errors;
    if (!library.loadText(world.activeScene(), saved.dump(), "saved.json", errors)) std::abort();
    // Compared with the first save rather than with the input, which may spell the same scene
    // differently.
    if (saveAll(world.activeScene()) != saved) std::abort();
    return 0;
}
