/*
 * Turns the triangles of a world or of one level into a tiled Detour mesh and answers position,
 * path and ray queries on it. A build gathers and hashes the geometry, runs Recast for each tile
 * on several threads, then adds the tiles to a new mesh on the calling thread, which replaces the
 * old one and takes over its agents. The queries find the current world's mesh through a global
 * list, snap their points to nearby polygons and search from there. Path queries and rays write
 * into scratch buffers kept with the mesh, so two of them must not run on one mesh at the same
 * time.
 */
#include "platform/nav/nav_mesh.h"

#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/core/world.h"
#include "platform/nav/nav_geometry.h"
#include "platform/nav/nav_mesh_agent.h"
#include "platform/nav/nav_mesh_impl.h"

namespace pd {

using nav_detail::fromDt;
using nav_detail::toDt;
using nav_detail::Geometry;

void NavBuildSettings::describe(TypeBuilder<NavBuildSettings>& t) {
    t.field("agentRadius", &NavBuildSettings::agentRadius)
        .field("agentHeight", &NavBuildSettings::agentHeight)
        .field("maxClimb", &NavBuildSettings::maxClimb)
        .field("maxSlope", &NavBuildSettings::maxSlope)
        .field("cellSize", &NavBuildSettings::cellSize)
        .field("cellHeight", &NavBuildSettings::cellHeight)
        .field("minRegionArea", &NavBuildSettings::minRegionArea);
}

namespace {

// The pointers do not own their meshes: the constructor adds one and the destructor takes it out.
// There is no lock, so meshes have to be made, looked up and destroyed without overlap between
// threads.
std::vector<NavMesh*>& allMeshes() {
    static std::vector<NavMesh*> meshes;
    return meshes;
}

// Recast's objects come from its own rcAlloc functions and have to go back through the matching
// rcFree call, not delete. These deleters let unique_ptr do so on each early return of
// buildTile().
struct FreeHeightfield {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct FreeCompact {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct FreeContours {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct FreePolyMesh {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct FreeDetail {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// The finite test comes first because clamp would pass a NaN straight through.
float sane(float v, float fallback, float lo, float hi) {
    if (!std::isfinite(v)) return fallback;
    return std::clamp(v, lo, hi);
}

// Bounds every setting before anything is derived from it. Cell sizes are divisors later, so they
// stay above zero: a cellSize of 0 becomes 0.02, while a NaN becomes the default held in d. A new
// setting has to be copied here too, or its requested value is dropped.
NavBuildSettings sanitised(const NavBuildSettings& in) {
    NavBuildSettings d;
    NavBuildSettings s;
    s.agentRadius = sane(in.agentRadius, d.agentRadius, 0.0f, 20.0f);
    s.agentHeight = sane(in.agentHeight, d.agentHeight, 0.1f, 50.0f);
    s.maxClimb = sane(in.maxClimb, d.maxClimb, 0.0f, 20.0f);
    s.maxSlope = sane(in.maxSlope, d.maxSlope, 0.0f, 89.0f);
    s.cellSize = sane(in.cellSize, d.cellSize, 0.02f, 5.0f);
    s.cellHeight = sane(in.cellHeight, d.cellHeight, 0.01f, 5.0f);
    s.minRegionArea = sane(in.minRegionArea, d.minRegionArea, 0.0f, 1e6f);
    return s;
}

bool finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Tile edge in cells: big enough that the border each tile carries is cheap,
// small enough that a level's tiles keep the cores busy.
constexpr int kTileCells = 128;

}  // namespace

namespace nav_detail {

// Appends one component's triangles to verts and areas, nine floats and one byte per triangle, so
// the two must grow together. Geometry that cannot be walked on is added as well, since it still
// blocks the space around it.
void Geometry::take(Component& c) {
    auto* source = dynamic_cast<NavGeometrySource*>(&c);
    if (!source || !c.enabled() || !c.gameObject().activeInHierarchy()) return;
    // Sources append to the vector they are given, so the previous component's triangles must go
    // first.
    scratch.clear();
    if (!source->collectNavTriangles(scratch)) return;
    bool walkable = source->navWalkable();
    int area = source->navArea();
    if (area < 0 || area > 31) {
        Log::error("NavMesh: area " + std::to_string(area) + " of '" + c.gameObject().path() +
                   "' is outside 0..31; using 0");
        area = 0;
    }
    // Vertices left over after the last whole triangle are ignored: seven vertices give two
    // triangles.
    for (std::size_t i = 0; i + 2 < scratch.size(); i += 3) {
        Vector3 a = scratch[i], b = scratch[i + 1], d = scratch[i + 2];
        if (!finite(a) || !finite(b) || !finite(d)) continue;
        Vector3 n = Vector3::Cross(b - a, d - a);
        float len = n.magnitude();
        // The normal's length is twice the triangle's area, so this drops slivers without a usable
        // direction. Written as a negated test, it drops a NaN length too.
        if (!(len > 1e-12f)) continue;
        // Either winding: a floor is a floor whichever way round it was listed.
        bool flatEnough = std::fabs(n.y) >= cosSlope * len;
        // Areas are stored plus one because 0 is Recast's mark for not walkable. The slope test
        // compares against cosSlope * len to spare a division: with a maxSlope of 45 degrees, a
        // floor tilted by 30 has |n.y| / len of about 0.87, above 0.71, and is walkable.
        areas.push_back(walkable && flatEnough ? static_cast<unsigned char>(area + 1) : RC_NULL_AREA);
        for (Vector3 v : {a, b, d}) {
            verts.push_back(v.x);
            verts.push_back(v.y);
            verts.push_back(v.z);
        }
    }
}

namespace {

// Goes depth first and leaves out the whole subtree under an inactive object. The visiting order
// decides the order of the triangles and so the key: reordering children that have geometry
// changes the key even if no triangle moved.
void visitActive(GameObject& g, Geometry& geo) {
    if (!g.activeInHierarchy()) return;
    for (const auto& c : g.components()) geo.take(*c);
    for (Transform* child : g.transform().children()) visitActive(child->gameObject(), geo);
}

// A 64-bit hash of whole words: fast enough to key a level's geometry at
// every mission start, and any changed bit changes it.
class KeyHash {
public:
    // Hashes one block, eight bytes at a time, then a last word with the remaining bytes and the
    // block's length in its top byte. Twelve bytes make one full word and a tail of four bytes
    // marked with 12. An empty block still mixes in a word, and its pointer is not read.
    void words(const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        std::size_t i = 0;
        for (; i + 8 <= bytes; i += 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            mix(w);
        }
        std::uint64_t tail = 0;
        if (bytes > i) std::memcpy(&tail, p + i, bytes - i);
        mix(tail ^ (static_cast<std::uint64_t>(bytes) << 56));
    }
    // Folds the high bits into the low ones. 0 is kept free to mean "no key", so a hash that comes
    // out as 0 is returned as 1.
    std::uint64_t value() const {
        std::uint64_t h = h_;
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        return h == 0 ? 1 : h;
    }

private:
    // The multipliers are odd and the other steps reversible, so from the same state two different
    // words lead to different states. The rotation makes the order of the words count.
    void mix(std::uint64_t w) {
        h_ ^= w * 0x9e3779b97f4a7c15ull;
        h_ = (h_ << 27 | h_ >> 37) * 0xc2b2ae3d27d4eb4full + 0x165667b19e3779f9ull;
    }
    std::uint64_t h_ = 0x243f6a8885a308d3ull;
};

}  // namespace

// Fills out with everything a build needs, so the tile threads do not touch the world's objects.
// The settings are sanitised first, as both the slope limit and the key come from the values
// really used. Geometry is appended, so out must start empty. Without a root the whole world is
// taken.
void collect(World& world, GameObject* root, const NavBuildSettings& requested, BuildInput& out) {
    out.settings = sanitised(requested);
    Geometry& geo = out.geometry;
    geo.cosSlope = std::cos(out.settings.maxSlope * Mathf::Deg2Rad);
    if (root) {
        visitActive(*root, geo);
    } else {
        world.forEachComponent([&](Component& c) {
            geo.take(c);
            return true;
        });
    }
    KeyHash h;
    // The layout of a build: bump when the way tiles are made changes.
    const std::uint32_t recipe[2] = {2, static_cast<std::uint32_t>(kTileCells)};
    h.words(recipe, sizeof recipe);
    const NavBuildSettings& s = out.settings;
    // A setting that is not listed here does not change the key, and a bake made with another
    // value of it would still match. The seven floats are 28 bytes: three words and a tail of four
    // bytes.
    const float settings[7] = {s.agentRadius, s.agentHeight, s.maxClimb, s.maxSlope,
                               s.cellSize,    s.cellHeight,  s.minRegionArea};
    h.words(settings, sizeof settings);
    h.words(geo.verts.data(), geo.verts.size() * sizeof(float));
    h.words(geo.areas.data(), geo.areas.size());
    out.key = h.value();
}

}  // namespace nav_detail

namespace {

// Collects every polygon touching the query box and keeps the one nearest in 3D.
class NearestPoly : public dtPolyQuery {
public:
    NearestPoly(const dtNavMeshQuery& q, const float* center) : query_(q) { dtVcopy(center_, center); }
    // Detour may hand over the polygons in several batches, so the best one is kept in members
    // between calls. On equal distances the first one seen stays.
    void process(const dtMeshTile*, dtPoly** polys, dtPolyRef* refs, int count) override {
        for (int i = 0; i < count; ++i) {
            float pt[3];
            bool over = false;
            if (dtStatusFailed(query_.closestPointOnPoly(refs[i], center_, pt, &over))) continue;
            float d = dtVdistSqr(center_, pt);
            if (d < bestDistSq) {
                bestDistSq = d;
                best = refs[i];
                area = polys[i]->getArea();
                dtVcopy(point, pt);
            }
        }
    }

    // 0 means that no polygon was found; point and area mean something only when this is set.
    dtPolyRef best = 0;
    float bestDistSq = FLT_MAX;
    float point[3] = {0, 0, 0};
    int area = 0;

private:
    const dtNavMeshQuery& query_;
    float center_[3];
};

// The shift is done unsigned because area 31 lands on the sign bit. This is the caller's kind of
// mask, one bit per area number, not the 16 flag bits inside the mesh.
int areaBitOf(int area) { return static_cast<int>(1u << static_cast<unsigned>(area)); }

}  // namespace

// ---------------------------------------------------------------- the world's mesh

NavMesh::NavMesh(World& world) : impl_(std::make_unique<Impl>(world)) { allMeshes().push_back(this); }

// Without this, currentOrNull() would go on to read a destroyed mesh.
NavMesh::~NavMesh() {
    auto& all = allMeshes();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

NavMesh* NavMesh::currentOrNull() {
    World* w = World::currentOrNull();
    if (!w) return nullptr;
    for (NavMesh* m : allMeshes())
        if (m->impl_->world == w) return m;
    return nullptr;
}

// Makes the world's mesh object on first use, still empty, and hooks its agent update into the
// late frame.
NavMesh& NavMesh::current() {
    if (NavMesh* m = currentOrNull()) return *m;
    World& w = World::current();
    // The local pointer ends with this call; the copy captured by the hook is what keeps the
    // returned reference valid.
    std::shared_ptr<NavMesh> owned(new NavMesh(w));
    // The hook owns the mesh, so the mesh goes when its world does.
    w.addHook(FrameHook::LateFrame, [owned] { owned->impl_->update(); });
    return *owned;
}

// Both kinds of build replace whatever mesh was there, and a failed build leaves none.
bool NavMesh::build(const NavBuildSettings& settings) { return impl_->build(nullptr, settings); }
bool NavMesh::buildFor(GameObject& levelRoot, const NavBuildSettings& settings) {
    return impl_->build(&levelRoot, settings);
}
void NavMesh::clear() { impl_->clear(); }
// The point is stored, not followed, so it has to be set again whenever the focus moves. Steering
// uses only its x and z; without a focus every agent is steered fully.
void NavMesh::setFocus(Vector3 where) {
    impl_->hasFocus = true;
    impl_->focus = where;
}
void NavMesh::clearFocus() { impl_->hasFocus = false; }
bool NavMesh::built() const { return impl_->built(); }
// Goes up on each installed mesh and each clear(), failed builds included, so a caller can tell
// that polygon references it kept are out of date.
std::uint32_t NavMesh::version() const { return impl_->version; }
const NavBuildSettings& NavMesh::settings() const { return impl_->settings; }

// The pointer holds until the next build or clear(), and is null without a mesh.
const dtNavMesh* NavMesh::detourMesh() const { return impl_->mesh.get(); }

int NavMesh::polygonCount() const {
    if (!impl_->mesh) return 0;
    const dtNavMesh& m = *impl_->mesh;
    int n = 0;
    for (int i = 0; i < m.getMaxTiles(); ++i) {
        const dtMeshTile* t = m.getTile(i);
        // Tile slots that hold nothing have no header.
        if (t && t->header) n += t->header->polyCount;
    }
    return n;
}

NavMesh::Impl::Impl(World& w) : world(&w) {
    // -1 marks an area that does not occur in the mesh.
    areaBit.fill(-1);
    // The buffers get their full size once, as Detour writes straight into them up to these
    // limits; a corner takes three floats.
    pathPolys.resize(kMaxPathPolys);
    straight.resize(kMaxStraight * 3);
    straightFlags.resize(kMaxStraight);
    straightRefs.resize(kMaxStraight);
}

// Agents can outlive the mesh, so their links to it are cut here. They need not leave the crowd
// one by one, as it goes with the mesh.
NavMesh::Impl::~Impl() {
    for (NavMeshAgent* a : agents) {
        a->nav_ = nullptr;
        a->slot_ = -1;
        a->crowdIndex_ = -1;
    }
}

// ---------------------------------------------------------------- building

namespace {

// What every tile of one build shares.
struct TileJob {
    // Read by all tile threads without a lock, so it must stay unchanged and alive until they are
    // joined.
    const Geometry* geo = nullptr;
    NavBuildSettings s;
    float bmin[3] = {0, 0, 0}, bmax[3] = {0, 0, 0};
    int tilesX = 0, tilesZ = 0;
    // Counted in cells: climb and walkHeight in cell heights, erode and border in cell sizes.
    int climb = 0, walkHeight = 0, erode = 0, border = 0;
    std::array<int, 32> areaBit{};
};

struct TileResult {
    unsigned char* data = nullptr;  // Detour's tile, or nullptr when nothing walkable is in it
    int size = 0;
    std::vector<std::string> errors;
};

// Recast reports through its context; only errors matter, and they are kept
// for the calling thread to log.
class BuildLog : public rcContext {
public:
    explicit BuildLog(std::vector<std::string>& errors) : rcContext(true), errors_(errors) { enableTimer(false); }

protected:
    // Runs on the thread that builds the tile and writes to that tile's own list, so no lock is
    // needed. The text is copied because the message belongs to Recast.
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR) errors_.emplace_back(msg, static_cast<std::size_t>(len));
    }

private:
    std::vector<std::string>& errors_;
};

// Takes one tile from triangles to Detour data: voxels, walkable space, regions, contours,
// polygons. A tile with nothing to walk on returns without data and without an error; a failed one
// leaves an error text, and build() still goes on with the others.
void buildTile(const TileJob& job, int tx, int tz, TileResult& out) {
    const NavBuildSettings& s = job.s;
    const Geometry& geo = *job.geo;
    const float cs = s.cellSize, ch = s.cellHeight;
    const float tileWorld = static_cast<float>(kTileCells) * cs;
    // Each tile sees a border of its neighbours' cells, so walls next to its edge still erode it.
    const float pad = static_cast<float>(job.border) * cs;
    const float x0 = job.bmin[0] + static_cast<float>(tx) * tileWorld;
    const float z0 = job.bmin[2] + static_cast<float>(tz) * tileWorld;
    // The box covers the level's full height from the same bottom in each tile, so neighbouring
    // tiles round heights alike and their edges meet. With a cell size of 0.25 and a border of 5,
    // tile 1 begins 32 units from the origin and its box at 30.75.
    float tmin[3] = {x0 - pad, job.bmin[1], z0 - pad};
    float tmax[3] = {x0 + tileWorld + pad, job.bmax[1], z0 + tileWorld + pad};
    const int cells = kTileCells + 2 * job.border;
    const float cellArea = cs * cs;

    BuildLog ctx(out.errors);
    std::unique_ptr<rcHeightfield, FreeHeightfield> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cells, cells, tmin, tmax, cs, ch) ||
        !rcRasterizeTriangles(&ctx, geo.verts.data(), geo.areas.data(), static_cast<int>(geo.areas.size()), *solid,
                              job.climb)) {
        out.errors.emplace_back("could not voxelise the geometry");
        return;
    }
    // The order matters: the first filter can make low obstacles walkable again, while the next
    // two only take walkability away. Run last, it could bring back spans they had ruled out.
    rcFilterLowHangingWalkableObstacles(&ctx, job.climb, *solid);
    rcFilterLedgeSpans(&ctx, job.walkHeight, job.climb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, job.walkHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, FreeCompact> open(rcAllocCompactHeightfield());
    if (!open || !rcBuildCompactHeightfield(&ctx, job.walkHeight, job.climb, *solid, *open)) {
        out.errors.emplace_back("out of memory for the walkable space");
        return;
    }
    // The compact form holds all that is needed from here on, and every thread has a voxel field
    // of its own, so freeing it now lowers the memory peak.
    solid.reset();
    if (open->spanCount == 0) return;
    // Erosion has to come before the distance field, which the regions are grown from. Region
    // limits are square units turned into cells: at a cell size of 0.25 a minRegionArea of 2 is 32
    // cells, and the merge limit of 10 is 160.
    if ((job.erode > 0 && !rcErodeWalkableArea(&ctx, job.erode, *open)) || !rcBuildDistanceField(&ctx, *open) ||
        !rcBuildRegions(&ctx, *open, job.border, static_cast<int>(s.minRegionArea / cellArea),
                        static_cast<int>(10.0f / cellArea))) {
        out.errors.emplace_back("could not split the walkable space into regions");
        return;
    }

    std::unique_ptr<rcContourSet, FreeContours> contours(rcAllocContourSet());
    std::unique_ptr<rcPolyMesh, FreePolyMesh> polys(rcAllocPolyMesh());
    std::unique_ptr<rcPolyMeshDetail, FreeDetail> detail(rcAllocPolyMeshDetail());
    // Units differ between these calls: the contour error of 1.3 and the longest edge are in cells
    // (12 units are 48 cells of 0.25), the detail sampling distance and height error in world
    // units.
    if (!contours || !polys || !detail ||
        !rcBuildContours(&ctx, *open, 1.3f, static_cast<int>(12.0f / cs), *contours) ||
        !rcBuildPolyMesh(&ctx, *contours, DT_VERTS_PER_POLYGON, *polys) ||
        !rcBuildPolyMeshDetail(&ctx, *polys, *open, cs * 6.0f, ch, *detail)) {
        out.errors.emplace_back("could not make polygons of the walkable space");
        return;
    }
    if (polys->npolys == 0) return;
    // Detour refuses such a tile as well, as its vertex indices are 16 bits; testing here gives a
    // message that says what to do.
    if (polys->nverts >= 0xffff) {
        out.errors.emplace_back("a tile has too many vertices; use a larger cell size");
        return;
    }
    for (int i = 0; i < polys->npolys; ++i) {
        // Recast areas are ours plus one (0 means not walkable).
        int a = std::clamp(polys->areas[i] - 1, 0, 31);
        polys->areas[i] = static_cast<unsigned char>(a);
        // Query filters match on these flags, so a polygon without one could not be reached; max()
        // guards against an area without a bit. If areas 0 and 3 occur, area 3 has bit 1 and its
        // polygons get flag 2.
        polys->flags[i] = static_cast<unsigned short>(1u << static_cast<unsigned>(std::max(job.areaBit[a], 0)));
    }

    dtNavMeshCreateParams p{};
    // These pointers are borrowed from polys and detail. Detour copies what they point at into one
    // block, so both can be freed on return.
    p.verts = polys->verts;
    p.vertCount = polys->nverts;
    p.polys = polys->polys;
    p.polyAreas = polys->areas;
    p.polyFlags = polys->flags;
    p.polyCount = polys->npolys;
    p.nvp = polys->nvp;
    p.detailMeshes = detail->meshes;
    p.detailVerts = detail->verts;
    p.detailVertsCount = detail->nverts;
    p.detailTris = detail->tris;
    p.detailTriCount = detail->ntris;
    // World units here, unlike the cell counts in job.
    p.walkableHeight = s.agentHeight;
    p.walkableRadius = s.agentRadius;
    p.walkableClimb = s.maxClimb;
    p.tileX = tx;
    // Detour calls the second grid axis y; it is our z.
    p.tileY = tz;
    rcVcopy(p.bmin, polys->bmin);
    rcVcopy(p.bmax, polys->bmax);
    p.cs = cs;
    p.ch = ch;
    p.buildBvTree = true;
    if (!dtCreateNavMeshData(&p, &out.data, &out.size)) {
        out.errors.emplace_back("Detour could not take a tile's polygons");
        out.data = nullptr;
    }
}

// Tiles are independent, so they are built on as many threads as there are
// tiles and cores; the calling thread takes its share.
void buildTiles(const TileJob& job, std::vector<TileResult>& results) {
    // A shared counter hands each tile number to exactly one thread, and each thread writes only
    // that tile's result. So results needs no lock, but it must already have its full size.
    const int count = job.tilesX * job.tilesZ;
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next++; i < count; i = next++)
            buildTile(job, i % job.tilesX, i / job.tilesX, results[static_cast<std::size_t>(i)]);
    };
    // hardware_concurrency() may return 0; helpers is then -1 and the calling thread does
    // everything. With 8 cores and 3 tiles there are 2 helpers.
    const int helpers = std::min(count, static_cast<int>(std::thread::hardware_concurrency())) - 1;
    std::vector<std::thread> threads;
    for (int i = 0; i < helpers; ++i) {
        try {
            // If no more threads can be had, the running ones and this one share out the remaining
            // tiles.
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    // The threads use next and job by reference, so they must end before this returns.
    for (std::thread& t : threads) t.join();
}

}  // namespace

bool NavMesh::Impl::build(GameObject* root, const NavBuildSettings& requested) {
    nav_detail::BuildInput input;
    nav_detail::collect(*world, root, requested, input);
    return build(input);
}

// Ends either with the new mesh installed or, on any failure, with no mesh at all: each failing
// path goes through clear(), and the previous mesh is not kept.
bool NavMesh::Impl::build(const nav_detail::BuildInput& input) {
    TileJob job;
    job.s = input.settings;
    const NavBuildSettings& s = job.s;
    const Geometry& geo = input.geometry;
    const int triCount = static_cast<int>(geo.areas.size());
    if (triCount == 0) {
        Log::error("NavMesh: no geometry to build from");
        clear();
        return false;
    }
    job.geo = &geo;

    rcCalcBounds(geo.verts.data(), triCount * 3, job.bmin, job.bmax);
    // Level geometry sits on round numbers. Cell borders go half a cell off
    // them, so a wall at x = 1 does not fall on a tie that float rounding
    // settles; heights go just under them, so a floor at y = 0 comes out at 0
    // and not a cell higher.
    for (int axis : {0, 2}) {
        // With cells of 0.5 and geometry from x = 0, the origin becomes -0.25, and a wall at x = 1
        // lies 2.5 cells in, the middle of a cell. The extra cell at the far side makes up for the
        // shift.
        job.bmin[axis] = (std::floor(job.bmin[axis] / s.cellSize) - 0.5f) * s.cellSize;
        job.bmax[axis] += s.cellSize;
    }
    // With a cell height of 0.2 and a floor at 0, the bottom is -0.198. The floor is then 0.99
    // cells up, rounds to 1 and comes out at 0.002; at exactly 1 cell a rounding error could make
    // it 2.
    job.bmin[1] = (std::floor(job.bmin[1] / s.cellHeight) - 1.0f) * s.cellHeight + s.cellHeight * 0.01f;
    int width = 0, depth = 0;
    rcCalcGridSize(job.bmin, job.bmax, s.cellSize, &width, &depth);
    // Rounded up, so that a partly filled last tile counts: 300 cells need 3 tiles.
    job.tilesX = (width + kTileCells - 1) / kTileCells;
    job.tilesZ = (depth + kTileCells - 1) / kTileCells;
    const int tileCount = job.tilesX * job.tilesZ;
    if (tileCount > (1 << 14)) {
        Log::error("NavMesh: the level is too large for a cell size of " + std::to_string(s.cellSize));
        clear();
        return false;
    }
    // Each rounding is to the strict side: climb down, height and radius up. With cells of 0.25
    // both ways, a climb of 0.6 is 2 cells, a height of 1.8 is 8 and a radius of 0.6 is 3. Recast
    // needs at least 3 cells of height, and its erosion counts in bytes, hence the 254.
    job.climb = static_cast<int>(std::floor(s.maxClimb / s.cellHeight));
    job.walkHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / s.cellHeight)));
    job.erode = std::min(254, static_cast<int>(std::ceil(s.agentRadius / s.cellSize)));
    // The three cells beyond the erosion keep the effects of the box's outer edge away from the
    // tile itself.
    job.border = job.erode + 3;

    // Detour polygons carry 16 flag bits: the areas that occur get one each, in area order.
    std::array<bool, 32> present{};
    for (unsigned char a : geo.areas)
        if (a >= 1 && a <= 32) present[a - 1] = true;
    job.areaBit.fill(-1);
    int nextBit = 0;
    for (int a = 0; a < 32; ++a) {
        if (!present[static_cast<std::size_t>(a)]) continue;
        if (nextBit == 16)
            Log::error("NavMesh: more than 16 areas in one mesh; area " + std::to_string(a) +
                       " and those above share a mask bit");
        // Areas 0, 2 and 5 get bits 0, 1 and 2. From the seventeenth area on, all get bit 15
        // together with the sixteenth, so a mask cannot tell those apart.
        job.areaBit[static_cast<std::size_t>(a)] = std::min(nextBit++, 15);
    }

    std::vector<TileResult> tiles(static_cast<std::size_t>(tileCount));
    buildTiles(job, tiles);

    dtNavMeshParams params{};
    // Origin and tile size must be those buildTile() used, or Detour would look for tiles in the
    // wrong place.
    rcVcopy(params.orig, job.bmin);
    params.tileWidth = static_cast<float>(kTileCells) * s.cellSize;
    params.tileHeight = params.tileWidth;
    int tileBits = 0;
    while ((1 << tileBits) < tileCount) ++tileBits;
    params.maxTiles = 1 << tileBits;
    // A 32-bit polygon reference holds tile, polygon and at least 10 salt bits, which leaves 22
    // for the first two. Five tiles take 3 bits, so 8 slots and 19 bits for polygons; the limit of
    // 1 << 14 tiles above still leaves 8.
    params.maxPolys = 1 << (22 - tileBits);
    std::unique_ptr<dtNavMesh, nav_detail::FreeNavMesh> newMesh(dtAllocNavMesh());
    bool ok = newMesh && dtStatusSucceed(newMesh->init(&params));
    int added = 0;
    // Runs even when the mesh could not be made, so that errors are logged and each tile's data
    // finds an owner.
    for (TileResult& t : tiles) {
        for (const std::string& e : t.errors) Log::error("NavMesh: " + e);
        if (!t.data) continue;
        // On success the mesh takes over the data and frees it later; on failure it remains ours
        // to free below.
        if (ok && dtStatusSucceed(newMesh->addTile(t.data, t.size, DT_TILE_FREE_DATA, 0, nullptr))) {
            ++added;
        } else {
            dtFree(t.data);
        }
    }
    if (!ok) {
        Log::error("NavMesh: out of memory for the mesh");
        clear();
        return false;
    }
    if (added == 0) {
        Log::error("NavMesh: the geometry has no walkable surface");
        clear();
        return false;
    }
    if (!install(std::move(newMesh), job.areaBit, s)) return false;
    // install() sets the key to 0, so it can be set only afterwards.
    key = input.key;
    return true;
}

// Puts a finished mesh in place of the current one. The agents' positions are taken from the old
// crowd, and that crowd dropped, while its mesh still exists. They are placed last, because
// joining needs the new mesh, query, area bits and settings.
bool NavMesh::Impl::install(std::unique_ptr<dtNavMesh, nav_detail::FreeNavMesh> newMesh,
                            const std::array<int, 32>& bits, const NavBuildSettings& s) {
    std::unique_ptr<dtNavMeshQuery, nav_detail::FreeQuery> newQuery(dtAllocNavMeshQuery());
    // 2048 is the number of search nodes; a search that runs out of them gives a partial path.
    if (!newQuery || dtStatusFailed(newQuery->init(newMesh.get(), 2048))) {
        Log::error("NavMesh: out of memory for path queries");
        clear();
        return false;
    }
    holdAgents();
    query = std::move(newQuery);
    mesh = std::move(newMesh);
    areaBit = bits;
    settings = s;
    key = 0;
    ++version;
    placeAgents(std::max(crowdCapacity, 64));
    return true;
}

// The agents stay in the list without a place in a crowd, and join again when the next mesh is
// installed.
void NavMesh::Impl::clear() {
    holdAgents();
    key = 0;
    query.reset();
    mesh.reset();
    areaBit.fill(-1);
    ++version;
}

// ---------------------------------------------------------------- queries

unsigned short NavMesh::Impl::flagsFor(int areaMask) const {
    // Turns a mask of area numbers into the mesh's flags. If areas 0, 2 and 5 have bits 0, 1 and
    // 2, a mask of areas 2 and 5 gives binary 110. A mask of areas the mesh lacks gives 0, which
    // matches no polygon.
    unsigned mask = static_cast<unsigned>(areaMask);
    unsigned flags = 0;
    for (unsigned a = 0; a < 32; ++a)
        if (areaBit[a] >= 0 && ((mask >> a) & 1u)) flags |= 1u << static_cast<unsigned>(areaBit[a]);
    return static_cast<unsigned short>(flags);
}

// The flags depend on the current mesh's area bits, so a filter must not be kept across builds.
dtQueryFilter NavMesh::Impl::filterFor(int areaMask) const {
    dtQueryFilter f;
    f.setIncludeFlags(flagsFor(areaMask));
    f.setExcludeFlags(0);
    return f;
}

// Half sizes of the box in which a point is snapped to the mesh: radius 0.5 and height 2 give 2, 3
// and 2, so small agents still get some slack.
Vector3 NavMesh::Impl::placeExtents(float radius, float height) const {
    float side = std::max(2.0f, radius * 4.0f);
    return {side, std::max(2.0f, height * 1.5f), side};
}

// Returns 0 and leaves onMesh alone when there is no mesh, the point is not finite or no allowed
// polygon touches the box. A polygon need only touch the box, so the point found may lie outside
// it.
dtPolyRef NavMesh::Impl::nearest(Vector3 p, Vector3 halfExtents, const dtQueryFilter& filter, Vector3& onMesh,
                                 int* area) const {
    if (!query || !finite(p)) return 0;
    float center[3], ext[3];
    toDt(p, center);
    toDt(halfExtents, ext);
    NearestPoly found(*query, center);
    query->queryPolygons(center, ext, &filter, &found);
    if (!found.best) return 0;
    onMesh = fromDt(found.point);
    if (area) *area = found.area;
    return found.best;
}

// Length along the corners of a polygon path, overwriting the shared corner buffers. Corners
// (0,0,0), (3,0,0) and (3,0,4) give 3 + 4 = 7. Without a usable path it falls back to the straight
// distance.
float NavMesh::Impl::pathLength(const float* from, const float* to, const dtPolyRef* path, int count) {
    int n = 0;
    if (count <= 0 || dtStatusFailed(query->findStraightPath(from, to, path, count, straight.data(),
                                                              straightFlags.data(), straightRefs.data(), &n,
                                                              kMaxStraight)) ||
        n == 0) {
        return std::sqrt(dtVdistSqr(from, to));
    }
    float length = std::sqrt(dtVdistSqr(from, &straight[0]));
    for (int i = 1; i < n; ++i) length += std::sqrt(dtVdistSqr(&straight[3 * (i - 1)], &straight[3 * i]));
    // A path with more corners than the buffer: the rest counts as a straight line.
    if (!(straightFlags[n - 1] & DT_STRAIGHTPATH_END)) length += std::sqrt(dtVdistSqr(&straight[3 * (n - 1)], to));
    return length;
}

bool NavMesh::samplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) {
    hit = {};
    NavMesh* m = currentOrNull();
    // The negated test turns away a NaN distance as well as a negative one.
    if (!m || !m->impl_->built() || !(maxDistance >= 0)) return false;
    Impl& nav = *m->impl_;
    float reach = std::min(maxDistance, 1e5f);
    Vector3 onMesh;
    int area = 0;
    if (!nav.nearest(source, {reach, reach, reach}, nav.filterFor(areaMask), onMesh, &area)) return false;
    float d = Vector3::Distance(source, onMesh);
    // The search box reaches further at its corners than maxDistance: for a distance of 1, a point
    // 0.9 away in both x and z is in the box but 1.27 away. As the nearest point was taken, no
    // other can be closer.
    if (d > maxDistance) return false;
    hit.position = onMesh;
    hit.distance = d;
    hit.mask = areaBitOf(area);
    hit.hit = true;
    return true;
}

// True means that corners lead all the way to the destination. On false they may still hold a
// partial path to the closest point reached, so a caller must not take false to mean empty.
bool NavMesh::calculatePath(Vector3 from, Vector3 to, int areaMask, std::vector<Vector3>& corners) {
    corners.clear();
    NavMesh* m = currentOrNull();
    if (!m || !m->impl_->built()) return false;
    Impl& nav = *m->impl_;
    dtQueryFilter filter = nav.filterFor(areaMask);
    Vector3 ext = nav.placeExtents(nav.settings.agentRadius, nav.settings.agentHeight);
    Vector3 start, end;
    dtPolyRef startRef = nav.nearest(from, ext, filter, start);
    dtPolyRef endRef = nav.nearest(to, ext, filter, end);
    if (!startRef || !endRef) return false;
    float s[3], e[3];
    toDt(start, s);
    toDt(end, e);
    int count = 0;
    if (dtStatusFailed(nav.query->findPath(startRef, endRef, s, e, &filter, nav.pathPolys.data(), &count,
                                           Impl::kMaxPathPolys)) ||
        count == 0) {
        return false;
    }
    // When the end cannot be reached, or the search or buffer runs out, Detour returns a path that
    // stops at another polygon.
    const bool complete = nav.pathPolys[static_cast<std::size_t>(count - 1)] == endRef;
    if (!complete) {
        float closest[3];
        if (dtStatusFailed(nav.query->closestPointOnPoly(nav.pathPolys[static_cast<std::size_t>(count - 1)], e,
                                                          closest, nullptr))) {
            return false;
        }
        // The corners must end inside the last polygon reached, so the end point is moved there.
        dtVcopy(e, closest);
    }
    int n = 0;
    if (dtStatusFailed(nav.query->findStraightPath(s, e, nav.pathPolys.data(), count, nav.straight.data(),
                                                    nav.straightFlags.data(), nav.straightRefs.data(), &n,
                                                    Impl::kMaxStraight))) {
        return false;
    }
    corners.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) corners.push_back(fromDt(&nav.straight[static_cast<std::size_t>(3 * i)]));
    // Without the end flag the corner buffer filled up before the destination, and the path counts
    // as incomplete.
    return complete && n > 0 && (nav.straightFlags[static_cast<std::size_t>(n - 1)] & DT_STRAIGHTPATH_END);
}

// True means blocked. False with a position filled in means that the target was reached; false
// with an empty hit means that there is no mesh or the ray failed.
bool NavMesh::raycast(Vector3 source, Vector3 target, NavMeshHit& hit, int areaMask) {
    hit = {};
    NavMesh* m = currentOrNull();
    if (!m || !m->impl_->built()) return false;
    Impl& nav = *m->impl_;
    dtQueryFilter filter = nav.filterFor(areaMask);
    Vector3 start;
    int startArea = 0;
    dtPolyRef startRef = nav.nearest(source, nav.placeExtents(nav.settings.agentRadius, nav.settings.agentHeight),
                                     filter, start, &startArea);
    if (!startRef || !finite(target)) {
        // Off the mesh nothing can be walked, which is as good as blocked at once.
        hit.position = source;
        hit.distance = 0;
        hit.hit = true;
        return true;
    }
    float s[3], e[3], normal[3];
    toDt(start, s);
    toDt(target, e);
    float t = 0;
    int count = 0;
    if (dtStatusFailed(nav.query->raycast(startRef, s, e, &filter, &t, normal, nav.pathPolys.data(), &count,
                                          Impl::kMaxPathPolys))) {
        return false;
    }
    // The last polygon crossed is where the ray ended; it supplies the area and the height.
    dtPolyRef last = count > 0 ? nav.pathPolys[static_cast<std::size_t>(count - 1)] : startRef;
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    int area = startArea;
    if (dtStatusSucceed(nav.mesh->getTileAndPolyByRef(last, &tile, &poly))) area = poly->getArea();
    hit.mask = areaBitOf(area);
    // Detour reports a ray that met no wall with a very large t, and a blocked one with the
    // fraction walked.
    if (t >= 1.0f) {
        float h = target.y;
        // The ray ignores height, so y is taken from the surface; if that fails the target's own y
        // stays.
        if (dtStatusSucceed(nav.query->getPolyHeight(last, e, &h))) e[1] = h;
        hit.position = fromDt(e);
        hit.distance = Vector3::Distance(start, hit.position);
        return false;
    }
    float at[3];
    // From x = 0 to x = 10 with t = 0.3, the wall is at x = 3.
    dtVlerp(at, s, e, t);
    float h = at[1];
    if (dtStatusSucceed(nav.query->getPolyHeight(last, at, &h))) at[1] = h;
    hit.position = fromDt(at);
    // Measured from the snapped start, not from source.
    hit.distance = Vector3::Distance(start, hit.position);
    hit.hit = true;
    return true;
}

}  // namespace pd
