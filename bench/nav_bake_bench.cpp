// A level's navigation mesh at the mission's start, read from its shipped
// bake against built from its geometry, for every level file that has one
// (goal: a load under 2 ms). Both sides collect the level's geometry and key
// it, as the mission start does. The bakes must be fresh: a stale one is an
// error here (run `paradrop --bake-nav`).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/nav_bake.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/prefs/player_prefs.h"
#include "platform/scene/scene_loader.h"

namespace {

const std::filesystem::path kData = std::filesystem::path(PD_SOURCE_DIR) / "data";

void levelMesh(benchmark::State& state, const std::string& level, bool load) {
    pd::Log::setEcho(false);
    pd::PlayerPrefs::DeleteAll();
    {
        pd::World world;
        pd::SceneLibrary library(kData);
        std::vector<std::string> errors;
        const std::string text =
            R"({"objects": [{"template": "levels/)" + level + R"(", "name": ")" + level + R"(", "active": false}]})";
        pd::GameObject* root = nullptr;
        if (library.loadText(world.activeScene(), text, level, errors)) root = world.findByPath(level);
        auto* surface = root ? root->getComponent<pd::NavMeshSurface>() : nullptr;
        if (!surface) {
            state.SkipWithError("the level does not load");
        } else {
            root->setActive(true);
            const std::filesystem::path dir = kData / "templates";
            for (auto _ : state) {
                const auto r = load ? pd::NavBake::loadOrBuild(*root, surface->settings, dir)
                                    : (pd::NavMesh::current().buildFor(*root, surface->settings)
                                           ? pd::NavBake::Result::Built
                                           : pd::NavBake::Result::Failed);
                if (r != (load ? pd::NavBake::Result::Loaded : pd::NavBake::Result::Built)) {
                    state.SkipWithError(load ? "no fresh bake (run paradrop --bake-nav)" : "the build failed");
                    break;
                }
            }
            state.counters["polygons"] = pd::NavMesh::current().polygonCount();
        }
    }
    pd::PlayerPrefs::DeleteAll();
    pd::Log::setEcho(true);
}

// Registered before main, when the component types may not be known yet:
// the level files are found by name and by what they say.
const bool registered = [] {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(kData / "templates" / "levels"))
        if (e.path().extension() == ".json") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("\"NavMeshSurface\"") == std::string::npos) continue;
        const std::string level = f.stem().string();
        benchmark::RegisterBenchmark(("NavMeshAtStart/" + level + "/load").c_str(), levelMesh, level, true)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("NavMeshAtStart/" + level + "/build").c_str(), levelMesh, level, false)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
