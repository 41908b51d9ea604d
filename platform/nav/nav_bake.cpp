/*
 * Saves a built navigation mesh to a file, and loads it in place of a build when its key equals
 * that of the level and settings at hand. loadOrBuild collects the build input, looks its key up
 * in an index of the directory's .nav files and installs the mesh found, or builds from the same
 * input when no file matches or the file can't be read. write builds first, stores a header and
 * the tiles, then clears the index so that the next lookup scans again.
 */
#include "platform/nav/nav_bake.h"

#include <DetourAlloc.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>
#include <vector>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/world.h"
#include "platform/nav/nav_mesh_impl.h"

namespace pd {
namespace {

constexpr char kMagic[8] = {'P', 'D', 'N', 'A', 'V', 'M', 'S', 'H'};
constexpr std::uint32_t kFormat = 1;

// Goes to disk as its raw bytes, so changing a field's type or place changes the file layout and
// needs a new kFormat; otherwise old files would be misread.
struct Header {
    char magic[8];
    std::uint32_t format;
    std::uint32_t tileCount;
    std::uint64_t key;
    float origin[3];
    float tileWidth, tileHeight;
    std::int32_t maxTiles, maxPolys;
    std::int8_t areaBit[32];
};

bool readHeader(std::istream& in, Header& h) {
    if (!in.read(reinterpret_cast<char*>(&h), sizeof h)) return false;
    return std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.format == kFormat;
}

// Key -> file, per directory, read on first use.
struct Index {
    // Guards byDirectory. A first scan runs while it is held, so other lookups wait for it.
    std::mutex lock;
    std::map<std::filesystem::path, std::map<std::uint64_t, std::filesystem::path>> byDirectory;
};
Index& index() {
    static Index i;
    return i;
}

// Errors go to ec instead of being thrown: a missing directory gives an empty map, and a failure
// midway ends the walk with what was found so far.
std::map<std::uint64_t, std::filesystem::path> scan(const std::filesystem::path& directory) {
    std::map<std::uint64_t, std::filesystem::path> found;
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(directory, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->path().extension() != ".nav") continue;
        // A key of 0 marks a file without a valid header, which is left out. When two files share
        // a key, emplace keeps the first one met.
        if (std::uint64_t key = NavBake::keyOf(it->path())) found.emplace(key, it->path());
    }
    return found;
}

// An empty path means no match. Scans are cached, even empty ones, so files added later are found
// only after forgetIndex.
std::filesystem::path bakeFor(const std::filesystem::path& directory, std::uint64_t key) {
    Index& i = index();
    std::lock_guard guard(i.lock);
    auto dir = i.byDirectory.find(directory);
    if (dir == i.byDirectory.end()) dir = i.byDirectory.emplace(directory, scan(directory)).first;
    auto file = dir->second.find(key);
    return file == dir->second.end() ? std::filesystem::path{} : file->second;
}

// Reads a whole bake into a Detour mesh; nullptr when anything is off.
std::unique_ptr<dtNavMesh, nav_detail::FreeNavMesh> readMesh(const std::filesystem::path& file, std::uint64_t key,
                                                             std::array<int, 32>& bits) {
    std::ifstream in(file, std::ios::binary);
    Header h{};
    // The key is checked again because the file may have changed since the scan. The count is held
    // to 16384 tiles.
    if (!in || !readHeader(in, h) || h.key != key || h.tileCount > (1u << 14)) return nullptr;
    dtNavMeshParams params{};
    std::copy(std::begin(h.origin), std::end(h.origin), params.orig);
    params.tileWidth = h.tileWidth;
    params.tileHeight = h.tileHeight;
    params.maxTiles = h.maxTiles;
    params.maxPolys = h.maxPolys;
    std::unique_ptr<dtNavMesh, nav_detail::FreeNavMesh> mesh(dtAllocNavMesh());
    if (!mesh || dtStatusFailed(mesh->init(&params))) return nullptr;
    for (std::uint32_t t = 0; t < h.tileCount; ++t) {
        std::uint32_t size = 0;
        // Each tile is its size followed by that many bytes. Zero or more than 64 MiB is refused
        // before anything is allocated.
        if (!in.read(reinterpret_cast<char*>(&size), sizeof size) || size == 0 || size > (64u << 20)) return nullptr;
        auto* data = static_cast<unsigned char*>(dtAlloc(size, DT_ALLOC_PERM));
        if (!data) return nullptr;
        // With DT_TILE_FREE_DATA the mesh owns the data once addTile succeeds. After a short read
        // or a failed addTile it is still ours to free; tiles added earlier go with the mesh.
        if (!in.read(reinterpret_cast<char*>(data), size) ||
            dtStatusFailed(mesh->addTile(data, static_cast<int>(size), DT_TILE_FREE_DATA, 0, nullptr))) {
            dtFree(data);
            return nullptr;
        }
    }
    // Filled only once every tile is in, and clamped so that a damaged file can't give a value
    // outside -1 to 15.
    for (std::size_t a = 0; a < bits.size(); ++a) bits[a] = std::clamp<int>(h.areaBit[a], -1, 15);
    return mesh;
}

}  // namespace

// Runs only the collecting step, so the key is known without building a mesh.
std::uint64_t NavBake::keyFor(GameObject& levelRoot, const NavBuildSettings& settings) {
    nav_detail::BuildInput input;
    nav_detail::collect(World::current(), &levelRoot, settings, input);
    return input.key;
}

std::uint64_t NavBake::keyOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    Header h{};
    return in && readHeader(in, h) ? h.key : 0;
}

bool NavBake::write(GameObject& levelRoot, const NavBuildSettings& settings, const std::filesystem::path& file,
                    std::string& error) {
    NavMesh::Impl& nav = *NavMesh::current().impl_;
    // The build runs on the current NavMesh itself; the mesh, key and area bits saved below are
    // then read from it.
    if (!nav.build(&levelRoot, settings) || !nav.mesh) {
        error = "no navigation mesh could be built";
        return false;
    }
    const dtNavMesh& mesh = *nav.mesh;
    const dtNavMeshParams* params = mesh.getParams();
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.format = kFormat;
    h.key = nav.key;
    std::copy(params->orig, params->orig + 3, h.origin);
    h.tileWidth = params->tileWidth;
    h.tileHeight = params->tileHeight;
    h.maxTiles = params->maxTiles;
    h.maxPolys = params->maxPolys;
    for (std::size_t a = 0; a < nav.areaBit.size(); ++a) h.areaBit[a] = static_cast<std::int8_t>(nav.areaBit[a]);
    std::vector<const dtMeshTile*> tiles;
    // Slots may be empty. The used ones are gathered first because the header, written before
    // them, needs their count.
    for (int i = 0; i < mesh.getMaxTiles(); ++i)
        if (const dtMeshTile* t = mesh.getTile(i); t && t->header && t->data) tiles.push_back(t);
    h.tileCount = static_cast<std::uint32_t>(tiles.size());

    // Written aside and moved into place, so a reader never sees half a file.
    const std::filesystem::path temp = file.string() + ".part";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(&h), sizeof h);
        for (const dtMeshTile* t : tiles) {
            const auto size = static_cast<std::uint32_t>(t->dataSize);
            out.write(reinterpret_cast<const char*>(&size), sizeof size);
            out.write(reinterpret_cast<const char*>(t->data), t->dataSize);
        }
        if (!out) {
            error = "cannot write " + temp.string();
            return false;
        }
    }
    std::error_code ec;
    // The block above has closed the stream, as some platforms won't rename an open file. The
    // temporary file lies beside the target, so the move stays within one directory.
    std::filesystem::rename(temp, file, ec);
    if (ec) {
        error = "cannot write " + file.string() + ": " + ec.message();
        return false;
    }
    forgetIndex();
    return true;
}

NavBake::Result NavBake::loadOrBuild(GameObject& levelRoot, const NavBuildSettings& settings,
                                     const std::filesystem::path& directory) {
    NavMesh::Impl& nav = *NavMesh::current().impl_;
    nav_detail::BuildInput input;
    nav_detail::collect(*nav.world, &levelRoot, settings, input);
    if (const std::filesystem::path file = bakeFor(directory, input.key); !file.empty()) {
        std::array<int, 32> bits{};
        if (auto mesh = readMesh(file, input.key, bits)) {
            // A mesh that was read but can't be installed ends in Failed, with no build tried.
            if (!nav.install(std::move(mesh), bits, input.settings)) return Result::Failed;
            nav.key = input.key;
            return Result::Loaded;
        }
        Log::error("NavMesh: the bake " + file.string() + " cannot be read; building the mesh of '" +
                   levelRoot.path() + "' here");
    } else {
        Log::info("NavMesh: no bake matches '" + levelRoot.path() + "'; building its mesh here (" + bakeCommand +
                  " bakes it)");
    }
    // Reuses the input collected for the key, so the level isn't gathered twice.
    return nav.build(input) ? Result::Built : Result::Failed;
}

void NavBake::forgetIndex() {
    Index& i = index();
    std::lock_guard guard(i.lock);
    i.byDirectory.clear();
}

}  // namespace pd
