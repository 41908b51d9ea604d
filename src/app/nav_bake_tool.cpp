/*
 * Builds every level template in a world of its own and takes the navigation key, and on request
 * the written bake, from the surface on its root. levelBakes makes one record per level file and
 * passes each to bakeOne, which leaves its result or error in that record. bakeNavMeshes turns the
 * records into output lines and an exit status.
 */
#include "app/nav_bake_tool.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/nav_bake.h"
#include "platform/nav/nav_mesh_surface.h"
#include "platform/prefs/player_prefs.h"
#include "platform/scene/scene_loader.h"

namespace pd::app {
namespace {

// The level as the mission makes it: the template's root at its own pose,
// activated, its objects awake; the mesh is taken where the surface's start
// would take it, before anything has moved.
void bakeOne(const std::filesystem::path& dataRoot, LevelBake& out, bool write) {
    World world;
    SceneLibrary library(dataRoot);
    Scene& scene = world.activeScene();
    std::vector<std::string> errors;
    // A scene of one object, named like the level so that findByPath finds it below. It starts
    // inactive, which keeps loading and activation separate steps.
    const std::string text = R"({"objects": [{"template": "levels/)" + out.level + R"(", "name": ")" + out.level +
                             R"(", "active": false}]})";
    if (!library.loadText(scene, text, out.level, errors)) {
        out.error = errors.empty() ? "the level does not load" : errors.front();
        return;
    }
    GameObject* root = world.findByPath(out.level);
    if (!root) {
        out.error = "the level's root is missing";
        return;
    }
    auto* surface = root->getComponent<NavMeshSurface>();
    out.hasSurface = surface != nullptr;
    if (!surface) return;
    root->setActive(true);
    if (write) {
        std::string why;
        if (!NavBake::write(*root, surface->settings, out.bake, why)) out.error = why;
    }
    // Taken after activation, and even when the write failed, so a record can hold both an error
    // and a key.
    out.key = NavBake::keyFor(*root, surface->settings);
}

}  // namespace

std::vector<LevelBake> levelBakes(const std::filesystem::path& dataRoot, bool write) {
    std::vector<LevelBake> levels;
    const std::filesystem::path dir = dataRoot / "templates" / "levels";
    // With ec, a directory that cannot be opened gives an empty list instead of an exception.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        if (entry.path().extension() != ".json") continue;
        LevelBake b;
        b.level = entry.path().stem().string();
        b.source = entry.path();
        b.bake = entry.path();
        b.bake.replace_extension(".nav");
        levels.push_back(b);
    }
    // Directory order is unspecified. Paths compare as text, so Level10 comes before Level2.
    std::sort(levels.begin(), levels.end(), [](const LevelBake& a, const LevelBake& b) { return a.source < b.source; });
    // The levels' own scripts talk; only the results matter here.
    Log::setEcho(false);
    for (LevelBake& b : levels) {
        // Cleared before each level, so that nothing one level's scripts stored reaches the next.
        PlayerPrefs::DeleteAll();
        bakeOne(dataRoot, b, write);
    }
    PlayerPrefs::DeleteAll();
    Log::setEcho(true);
    return levels;
}

int bakeNavMeshes(const std::filesystem::path& dataRoot) {
    int failed = 0;
    for (const LevelBake& b : levelBakes(dataRoot, true)) {
        if (!b.error.empty()) {
            std::fprintf(stderr, "bake-nav: %s: %s\n", b.source.string().c_str(), b.error.c_str());
            ++failed;
        } else if (b.hasSurface) {
            std::printf("bake-nav: %s\n", b.bake.string().c_str());
        }
    }
    return failed == 0 ? 0 : 1;
}

}  // namespace pd::app
