/*
 * Registers collider components with the physics world and turns their shapes into world-space
 * triangles for the navigation mesh. Enabling hands the collider's state to the world and
 * disabling takes it back. In between, a setter stores its value and calls shapeChanged, which
 * marks the state dirty. Reads such as bounds make the world catch up first. The navigation path
 * works without the physics world: collectNavTriangles filters, then calls the subclass's
 * appendTriangles, which uses the component's fields and transform.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"
#include "platform/core/transform.h"
#include "platform/physics/bullet_world.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace pd {

using physics_detail::ColliderState;

// The world gets a reference to the heap-held state. Its owner and serial lead queries back to the
// component and break ties by age.
Collider::Collider(ShapeKind kind)
    : kind_(kind), serial_(physics_detail::nextSerial()), state_(std::make_unique<ColliderState>()) {
    state_->owner = this;
    state_->serial = serial_;
}

// Defined here because unique_ptr needs the full ColliderState to delete it, and the header only
// forward-declares that type. The world must let go before state_ is freed.
Collider::~Collider() {
    // Normally gone since onDisable; a collider half torn down gets no contact callbacks.
    if (state_->world) state_->world->removeCollider(*state_, false);
}

void Collider::onEnable() { PhysicsWorld::current().impl().addCollider(*state_); }

void Collider::onDisable() {
    if (state_->world) state_->world->removeCollider(*state_, true);
}

void Collider::setIsTrigger(bool trigger) {
    if (isTrigger_ == trigger) return;
    isTrigger_ = trigger;
    shapeChanged();
}

void Collider::shapeChanged() {
    if (state_->world) state_->world->markDirty(*state_);
}

Rigidbody* Collider::attachedRigidbody() const {
    if (!state_->world) return nullptr;
    state_->world->ensureStructure();
    return state_->anchor ? state_->anchor->owner : nullptr;
}

Bounds Collider::bounds() const {
    if (!state_->world) return Bounds(transform().position(), Vector3::zero());
    // Moved transforms are synced first; boundsOf reads the world's stored frames, which could
    // still be the old ones.
    state_->world->prepareForQuery();
    return state_->world->boundsOf(*state_);
}

// Appends to `out` without clearing it. The walk starts at the collider's own object and passes
// over a disabled Rigidbody to look further up. A mesh with bad indices adds nothing and so gives
// false.
bool Collider::collectNavTriangles(std::vector<Vector3>& out) const {
    if (isTrigger_ || !enabled() || !gameObject().activeInHierarchy()) return false;
    // Whatever a rigidbody carries moves, so it is no ground to plan on.
    for (const Transform* t = &transform(); t; t = t->parent()) {
        const Rigidbody* r = t->gameObject().getComponent<Rigidbody>();
        if (r && r->enabled()) return false;
    }
    std::size_t before = out.size();
    appendTriangles(out);
    return out.size() > before;
}

// Scene files refer to fields by these names, so renaming one breaks existing data. A write
// through the member pointer runs no setter.
void Collider::describe(TypeBuilder<Collider>& t) {
    t.field("isTrigger", &Collider::isTrigger_)
        .field("navWalkable", &Collider::navWalkable_)
        .field("navArea", &Collider::navArea_);
}

namespace {

// Round shapes become a coarse triangle hull for the navigation mesh: a
// capsule of radius r whose cap centres are `half` either side of `c` along
// `axis`; a sphere has half = 0.
void appendCapsule(std::vector<Vector3>& out, Vector3 c, Vector3 axis, float r, float half) {
    // Makes ten rings: 0 to 4 run from the lower pole to its equator, 5 to 9 from the upper
    // equator to its pole. The strip between 4 and 5 is the cylinder, with no height when `half`
    // is 0.
    constexpr int kSegments = 12;
    constexpr int kRingsPerCap = 4;
    // The helper vector must not be parallel to the axis, or the cross product is zero; hence
    // right for a nearly upright one. `axis` must have unit length.
    Vector3 u = Vector3::Cross(axis, std::fabs(axis.y) < 0.9f ? Vector3::up() : Vector3::right()).normalized();
    Vector3 w = Vector3::Cross(axis, u);
    auto point = [&](int ring, int segment) {
        bool upper = ring > kRingsPerCap;
        int k = upper ? ring - kRingsPerCap - 1 : ring;
        // Latitude goes in steps of 22.5 degrees: ring 1 gives (1 - 4) * 22.5 = -67.5, ring 6 has
        // k = 1 and gives 22.5.
        float lat = (upper ? static_cast<float>(k) : static_cast<float>(k - kRingsPerCap)) * (90.0f / kRingsPerCap) *
                    Mathf::Deg2Rad;
        float lon = static_cast<float>(segment) * (360.0f / kSegments) * Mathf::Deg2Rad;
        Vector3 around = u * std::cos(lon) + w * std::sin(lon);
        return c + axis * (upper ? half : -half) + around * (r * std::cos(lat)) + axis * (r * std::sin(lat));
    };
    constexpr int kRings = 2 * kRingsPerCap + 2;
    for (int ring = 0; ring + 1 < kRings; ++ring) {
        for (int s = 0; s < kSegments; ++s) {
            Vector3 a = point(ring, s), b = point(ring, s + 1), d = point(ring + 1, s), e = point(ring + 1, s + 1);
            out.insert(out.end(), {a, d, b, b, d, e});
        }
    }
}

float largest(Vector3 v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

}  // namespace

// ---------------------------------------------------------------- box

void BoxCollider::setCenter(Vector3 center) {
    center_ = center;
    shapeChanged();
}

void BoxCollider::setSize(Vector3 size) {
    size_ = size;
    shapeChanged();
}

void BoxCollider::appendTriangles(std::vector<Vector3>& out) const {
    const Transform& t = transform();
    Vector3 h = size_ * 0.5f;
    Vector3 corner[8];
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the signs: 5 (binary 101) is +x, -y, +z. kFaces relies on this
        // numbering.
        Vector3 local{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        corner[i] = t.transformPoint(center_ + local);
    }
    // Two triangles per face: -x, +x, -y, +y, -z, +z.
    static constexpr int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& f : kFaces)
        out.insert(out.end(), {corner[f[0]], corner[f[1]], corner[f[2]], corner[f[0]], corner[f[2]], corner[f[3]]});
}

void BoxCollider::describe(TypeBuilder<BoxCollider>& t) {
    t.inherit<Collider>().field("center", &BoxCollider::center_).field("size", &BoxCollider::size_);
}

// ---------------------------------------------------------------- sphere

void SphereCollider::setCenter(Vector3 center) {
    center_ = center;
    shapeChanged();
}

void SphereCollider::setRadius(float radius) {
    radius_ = radius;
    shapeChanged();
}

void SphereCollider::appendTriangles(std::vector<Vector3>& out) const {
    const Transform& t = transform();
    // The hull stays round under uneven scale: radius 0.5 with scale (1, 2, 3) gives 1.5. The axis
    // merely places the poles.
    appendCapsule(out, t.transformPoint(center_), t.up(), std::fabs(radius_) * largest(t.lossyScale()), 0.0f);
}

void SphereCollider::describe(TypeBuilder<SphereCollider>& t) {
    t.inherit<Collider>().field("center", &SphereCollider::center_).field("radius", &SphereCollider::radius_);
}

// ---------------------------------------------------------------- capsule

void CapsuleCollider::setCenter(Vector3 center) {
    center_ = center;
    shapeChanged();
}

void CapsuleCollider::setRadius(float radius) {
    radius_ = radius;
    shapeChanged();
}

void CapsuleCollider::setHeight(float height) {
    height_ = height;
    shapeChanged();
}

void CapsuleCollider::setDirection(int direction) {
    direction_ = direction;
    shapeChanged();
}

void CapsuleCollider::appendTriangles(std::vector<Vector3>& out) const {
    const Transform& t = transform();
    // setDirection stores what it is given, so the value is clamped before it indexes m; 7 counts
    // as Z.
    int a = std::clamp(direction_, 0, 2);
    Vector3 s = t.lossyScale();
    Vector3 m{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    float radial = a == 0 ? std::max(m.y, m.z) : a == 1 ? std::max(m.x, m.z) : std::max(m.x, m.y);
    float r = std::fabs(radius_) * radial;
    // The height includes the caps, so r comes off each end. Radius 0.5 and height 2 along Y give
    // 0.5 at scale 1; scale (3, 1, 1) gives 1 - 1.5, clamped to 0: a sphere.
    float half = std::max(0.0f, std::fabs(height_) * m[a] * 0.5f - r);
    Vector3 axis = a == 0 ? t.right() : a == 1 ? t.up() : t.forward();
    appendCapsule(out, t.transformPoint(center_), axis, r, half);
}

void CapsuleCollider::describe(TypeBuilder<CapsuleCollider>& t) {
    t.inherit<Collider>()
        .field("center", &CapsuleCollider::center_)
        .field("radius", &CapsuleCollider::radius_)
        .field("height", &CapsuleCollider::height_)
        .field("direction", &CapsuleCollider::direction_);
}

// ---------------------------------------------------------------- mesh

void MeshCollider::setMesh(std::vector<Vector3> vertices, std::vector<int> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    ++revision_;
    shapeChanged();
}

void MeshCollider::appendTriangles(std::vector<Vector3>& out) const {
    if (triangles_.size() % 3 != 0) return;
    // Every index is checked before the first push, so a bad mesh adds nothing rather than part of
    // a surface.
    for (int i : triangles_)
        if (i < 0 || static_cast<std::size_t>(i) >= vertices_.size()) return;
    const Transform& t = transform();
    for (int i : triangles_) out.push_back(t.transformPoint(vertices_[static_cast<std::size_t>(i)]));
}

void MeshCollider::describe(TypeBuilder<MeshCollider>& t) {
    t.inherit<Collider>().field("vertices", &MeshCollider::vertices_).field("triangles", &MeshCollider::triangles_);
}

// ---------------------------------------------------------------- terrain

void TerrainCollider::setSize(Vector3 size) {
    size_ = size;
    ++revision_;
    shapeChanged();
}

void TerrainCollider::setHeights(int resolution, std::vector<float> heights) {
    resolution_ = resolution;
    heights_ = std::move(heights);
    ++revision_;
    shapeChanged();
}

namespace {
// The setters store any input, so the samples are checked at use. Resolution 3 needs 9 heights.
// size.y is left unchecked: zero gives a flat surface.
bool validTerrain(int res, const std::vector<float>& h, Vector3 size) {
    return res >= 2 && h.size() == static_cast<std::size_t>(res) * static_cast<std::size_t>(res) && size.x > 0 &&
           size.z > 0;
}
}  // namespace

float TerrainCollider::sampleHeight(float x, float z) const {
    if (!validTerrain(resolution_, heights_, size_)) return 0.0f;
    // The negated range also sends NaN coordinates out here, before they reach the integer casts.
    if (!(x >= 0 && x <= size_.x && z >= 0 && z <= size_.z)) return 0.0f;
    int cells = resolution_ - 1;
    float gx = x / size_.x * static_cast<float>(cells), gz = z / size_.z * static_cast<float>(cells);
    // With size 100 and resolution 5, x = 60 gives gx = 2.4: cell 2, fx = 0.4. At x = 100, gx is 4
    // and the min picks cell 3 with fx = 1, so ix + 1 stays in range.
    int ix = std::min(static_cast<int>(gx), cells - 1), iz = std::min(static_cast<int>(gz), cells - 1);
    float fx = gx - static_cast<float>(ix), fz = gz - static_cast<float>(iz);
    auto at = [&](int px, int pz) {
        float v = heights_[static_cast<std::size_t>(pz * resolution_ + px)];
        return std::isfinite(v) ? v : 0.0f;
    };
    // With h00 = h11 = 0 and h10 = h01 = 1, both formulas below give 1 at the cell's middle, where
    // bilinear blending would give 0.5.
    float h00 = at(ix, iz), h10 = at(ix + 1, iz), h01 = at(ix, iz + 1), h11 = at(ix + 1, iz + 1);
    // Each cell splits along the diagonal from (x, z + 1) to (x + 1, z), as the collision surface does.
    float h = fx + fz <= 1.0f ? h00 + fx * (h10 - h00) + fz * (h01 - h00)
                              : h11 + (1.0f - fx) * (h01 - h11) + (1.0f - fz) * (h10 - h11);
    return h * size_.y;
}

void TerrainCollider::appendTriangles(std::vector<Vector3>& out) const {
    if (!validTerrain(resolution_, heights_, size_)) return;
    const Transform& t = transform();
    int res = resolution_;
    float cx = size_.x / static_cast<float>(res - 1), cz = size_.z / static_cast<float>(res - 1);
    auto vertex = [&](int x, int z) {
        float h = heights_[static_cast<std::size_t>(z * res + x)];
        return t.transformPoint({static_cast<float>(x) * cx, (std::isfinite(h) ? h : 0.0f) * size_.y,
                                 static_cast<float>(z) * cz});
    };
    for (int z = 0; z + 1 < res; ++z) {
        for (int x = 0; x + 1 < res; ++x) {
            Vector3 a = vertex(x, z), b = vertex(x, z + 1), c = vertex(x + 1, z), d = vertex(x + 1, z + 1);
            // The shared edge b-c is the diagonal sampleHeight splits on; change both together, or
            // navigation surface and sampled heights disagree.
            out.insert(out.end(), {a, b, c, c, b, d});
        }
    }
}

void TerrainCollider::describe(TypeBuilder<TerrainCollider>& t) {
    t.inherit<Collider>()
        .field("resolution", &TerrainCollider::resolution_)
        .field("size", &TerrainCollider::size_)
        .field("heights", &TerrainCollider::heights_);
}

PD_COMPONENT(BoxCollider)
PD_COMPONENT(SphereCollider)
PD_COMPONENT(CapsuleCollider)
PD_COMPONENT(MeshCollider)
PD_COMPONENT(TerrainCollider)

}  // namespace pd
