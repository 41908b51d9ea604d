#pragma once
// Baked navigation meshes: a level's mesh built once, offline, and stored in a
// file beside the level (LevelN.nav), so a mission start only reads it. A bake
// is keyed by a hash of the level's static geometry (every active, enabled
// NavGeometrySource under its root, in world space) and of the build settings:
// a level whose geometry or settings changed no longer matches its bake, and
// its mesh is built at run time instead, never taken from a stale file.
//
// File: "PDNAVMSH", format version, key, Detour's mesh parameters, the area
// bits, then each tile as Detour made it (this machine's byte order).

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/nav/nav_mesh.h"

namespace pd {

class GameObject;

struct NavBake {
    // What the current world's mesh would be made from now, as a key.
    static std::uint64_t keyFor(GameObject& levelRoot, const NavBuildSettings& settings);
    // The key a bake file was made for; 0 when it is missing or not a bake.
    static std::uint64_t keyOf(const std::filesystem::path& file);

    // Builds levelRoot's mesh into the current world's and writes it to `file`.
    static bool write(GameObject& levelRoot, const NavBuildSettings& settings, const std::filesystem::path& file,
                      std::string& error);

    enum class Result { Loaded, Built, Failed };
    // The current world's mesh for levelRoot: read from the bake under
    // `directory` (any *.nav there) whose key matches, else built here with
    // one information line naming the level and the command that bakes it.
    static Result loadOrBuild(GameObject& levelRoot, const NavBuildSettings& settings,
                              const std::filesystem::path& directory);

    // The index of bake files is read once per directory; after writing bakes, forget it.
    static void forgetIndex();

    // The command that refreshes the shipped bakes, for messages.
    static constexpr const char* bakeCommand = "paradrop --bake-nav";
};

}  // namespace pd
