#pragma once
// `paradrop --bake-nav`: bakes the navigation mesh of every level file
// (data/templates/levels/*.json with a NavMeshSurface on its root) into
// LevelN.nav beside it. The staleness test checks the same levels the same way.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pd::app {

struct LevelBake {
    std::string level;             // "Level3"
    std::filesystem::path source;  // data/templates/levels/Level3.json
    std::filesystem::path bake;    // data/templates/levels/Level3.nav
    bool hasSurface = false;       // false: nothing to bake (the sky dive)
    std::uint64_t key = 0;         // what the level's geometry and settings hash to now
    std::string error;             // the level could not be set up
};

// Every level file under dataRoot/templates/levels, in name order, with the
// key its mesh would have at the mission's start. With `write`, each bake is
// written too.
std::vector<LevelBake> levelBakes(const std::filesystem::path& dataRoot, bool write);

// The command: bakes every level, one line each; 0 when all went well.
int bakeNavMeshes(const std::filesystem::path& dataRoot);

}  // namespace pd::app
