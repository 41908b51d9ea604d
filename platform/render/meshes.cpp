#include "platform/render/meshes.h"

#include <utility>

namespace pd::render {
namespace {

constexpr int kSegments = 24;

// Front faces wind counter-clockwise on screen. With the left-handed frame
// that means the usual cross product of the edges points into the shape, so
// each triangle is turned to agree with its vertices' outward normals.
void addTriangle(MeshData& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const auto& va = mesh.vertices[a];
    const auto& vb = mesh.vertices[b];
    const auto& vc = mesh.vertices[c];
    Vector3 n = va.normal + vb.normal + vc.normal;
    Vector3 cross = Vector3::Cross(vb.position - va.position, vc.position - va.position);
    if (Vector3::Dot(cross, n) > 0.0f) std::swap(b, c);
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
}

std::uint32_t addVertex(MeshData& mesh, Vector3 p, Vector3 n) {
    mesh.vertices.push_back({p, n});
    return static_cast<std::uint32_t>(mesh.vertices.size() - 1);
}

void addQuad(MeshData& mesh, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 n) {
    auto ia = addVertex(mesh, a, n), ib = addVertex(mesh, b, n), ic = addVertex(mesh, c, n), id = addVertex(mesh, d, n);
    addTriangle(mesh, ia, ib, ic);
    addTriangle(mesh, ia, ic, id);
}

// Rings of (height, radius, normal y) around Y, joined into a surface.
struct Ring {
    float y;
    float radius;
    float normalY;
    float normalRadial;
};

void addRings(MeshData& mesh, const std::vector<Ring>& rings) {
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    for (const Ring& r : rings) {
        for (int s = 0; s <= kSegments; ++s) {
            float a = static_cast<float>(s) / kSegments * 2.0f * Mathf::PI;
            float cx = Mathf::Cos(a), cz = Mathf::Sin(a);
            addVertex(mesh, {cx * r.radius, r.y, cz * r.radius}, {cx * r.normalRadial, r.normalY, cz * r.normalRadial});
        }
    }
    const std::uint32_t stride = kSegments + 1;
    for (std::uint32_t i = 0; i + 1 < rings.size(); ++i) {
        for (std::uint32_t s = 0; s < kSegments; ++s) {
            std::uint32_t a = base + i * stride + s, b = a + 1, c = a + stride, d = c + 1;
            // Skip the zero-area triangles at the poles.
            if (rings[i].radius > 0.0f) addTriangle(mesh, a, b, d);
            if (rings[i + 1].radius > 0.0f) addTriangle(mesh, a, d, c);
        }
    }
}

std::vector<Ring> hemisphere(float radius, float centreY, bool top, int steps) {
    std::vector<Ring> rings;
    for (int i = 0; i <= steps; ++i) {
        float t = static_cast<float>(i) / steps;  // 0 at the pole, 1 at the equator
        float phi = t * Mathf::PI * 0.5f;
        float ny = Mathf::Cos(phi) * (top ? 1.0f : -1.0f);
        float nr = Mathf::Sin(phi);
        rings.push_back({centreY + ny * radius, nr * radius, ny, nr});
    }
    if (!top) return {rings.rbegin(), rings.rend()};
    return rings;
}

void addDisc(MeshData& mesh, float y, float radius, float normalY) {
    auto centre = addVertex(mesh, {0, y, 0}, {0, normalY, 0});
    for (int s = 0; s <= kSegments; ++s) {
        float a = static_cast<float>(s) / kSegments * 2.0f * Mathf::PI;
        addVertex(mesh, {Mathf::Cos(a) * radius, y, Mathf::Sin(a) * radius}, {0, normalY, 0});
    }
    for (std::uint32_t s = 0; s < kSegments; ++s) addTriangle(mesh, centre, centre + 1 + s, centre + 2 + s);
}

// A box with centre `c` and half sizes `h`, axis aligned.
void addBlock(MeshData& m, Vector3 c, Vector3 h) {
    const Vector3 lo = c - h, hi = c + h;
    addQuad(m, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, {1, 0, 0});
    addQuad(m, {lo.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, {-1, 0, 0});
    addQuad(m, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}, {hi.x, hi.y, lo.z}, {0, 1, 0});
    addQuad(m, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {0, -1, 0});
    addQuad(m, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 0, 1});
    addQuad(m, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, lo.z}, {0, 0, -1});
}

// A body of revolution along Z: stations of (z, radius, centre height),
// closed at both ends when the end radius is 0.
struct Station {
    float z;
    float radius;
    float y;
};

void addLathe(MeshData& m, const std::vector<Station>& stations, Vector3 offset) {
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (std::size_t i = 0; i < stations.size(); ++i) {
        const Station& s = stations[i];
        // The normal leans along Z where the radius changes.
        const Station& a = stations[i > 0 ? i - 1 : i];
        const Station& b = stations[i + 1 < stations.size() ? i + 1 : i];
        const float slope = b.z != a.z ? -(b.radius - a.radius) / (b.z - a.z) : 0.0f;
        for (int k = 0; k <= kSegments; ++k) {
            const float ang = static_cast<float>(k) / kSegments * 2.0f * Mathf::PI;
            const float cx = Mathf::Cos(ang), cy = Mathf::Sin(ang);
            const Vector3 n = Vector3(cx, cy, slope).normalized();
            addVertex(m, offset + Vector3(cx * s.radius, s.y + cy * s.radius, s.z), n);
        }
    }
    const std::uint32_t stride = kSegments + 1;
    for (std::uint32_t i = 0; i + 1 < stations.size(); ++i)
        for (std::uint32_t k = 0; k < kSegments; ++k) {
            std::uint32_t a = base + i * stride + k, b = a + 1, c = a + stride, d = c + 1;
            if (stations[i].radius > 0.0f) addTriangle(m, a, b, d);
            if (stations[i + 1].radius > 0.0f) addTriangle(m, a, d, c);
        }
}

// A flat quad whose normal comes from its corners, turned to face away from
// `inside` (a point within the shape).
void addFlatQuad(MeshData& m, Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 inside) {
    Vector3 n = Vector3::Cross(b - a, d - a);
    if (n.magnitude() < 1e-9f) n = Vector3::Cross(c - b, a - b);
    n = n.normalized();
    if (Vector3::Dot(n, (a + b + c + d) * 0.25f - inside) < 0.0f) n = -n;
    addQuad(m, a, b, c, d, n);
}

void addFlatTriangle(MeshData& m, Vector3 a, Vector3 b, Vector3 c, Vector3 inside) {
    Vector3 n = Vector3::Cross(b - a, c - a).normalized();
    if (Vector3::Dot(n, (a + b + c) * (1.0f / 3.0f) - inside) < 0.0f) n = -n;
    auto ia = addVertex(m, a, n), ib = addVertex(m, b, n), ic = addVertex(m, c, n);
    addTriangle(m, ia, ib, ic);
}

// A disc facing along Z at `z`, centred on (0, y).
void addDiscZ(MeshData& m, float z, float radius, float y, float normalZ) {
    auto centre = addVertex(m, {0, y, z}, {0, 0, normalZ});
    for (int s = 0; s <= kSegments; ++s) {
        float a = static_cast<float>(s) / kSegments * 2.0f * Mathf::PI;
        addVertex(m, {Mathf::Cos(a) * radius, y + Mathf::Sin(a) * radius, z}, {0, 0, normalZ});
    }
    for (std::uint32_t s = 0; s < kSegments; ++s) addTriangle(m, centre, centre + 1 + s, centre + 2 + s);
}

}  // namespace

namespace {

// `depth` is the magazine's own depth as a fraction of the Z span; the rest
// is how far the bottom sits ahead of the top.
MeshData curvedMagazine(float depth) {
    MeshData m;
    // Stations from the top (the magazine well) down; each a slice across Z,
    // pushed forward along a parabola.
    constexpr int steps = 10;
    const auto front = [depth](float t) { return -0.5f + depth + (1.0f - depth) * t * t; };
    const auto yAt = [](float t) { return 0.5f - t; };
    for (int i = 0; i < steps; ++i) {
        const float t0 = static_cast<float>(i) / steps, t1 = static_cast<float>(i + 1) / steps;
        const float y0 = yAt(t0), y1 = yAt(t1);
        const float f0 = front(t0), f1 = front(t1), b0 = f0 - depth, b1 = f1 - depth;
        const Vector3 inside{0.0f, (y0 + y1) * 0.5f, (f0 + f1 + b0 + b1) * 0.25f};
        addFlatQuad(m, {-0.5f, y0, f0}, {0.5f, y0, f0}, {0.5f, y1, f1}, {-0.5f, y1, f1}, inside);
        addFlatQuad(m, {-0.5f, y0, b0}, {0.5f, y0, b0}, {0.5f, y1, b1}, {-0.5f, y1, b1}, inside);
        addFlatQuad(m, {0.5f, y0, b0}, {0.5f, y0, f0}, {0.5f, y1, f1}, {0.5f, y1, b1}, inside);
        addFlatQuad(m, {-0.5f, y0, b0}, {-0.5f, y0, f0}, {-0.5f, y1, f1}, {-0.5f, y1, b1}, inside);
    }
    const float topFront = front(0.0f), bottomFront = front(1.0f);
    addQuad(m, {-0.5f, 0.5f, topFront - depth}, {-0.5f, 0.5f, topFront}, {0.5f, 0.5f, topFront},
            {0.5f, 0.5f, topFront - depth}, {0, 1, 0});
    addQuad(m, {-0.5f, -0.5f, bottomFront - depth}, {0.5f, -0.5f, bottomFront - depth}, {0.5f, -0.5f, bottomFront},
            {-0.5f, -0.5f, bottomFront}, {0, -1, 0});
    return m;
}

}  // namespace

MeshData makeCurvedMagazine() { return curvedMagazine(0.55f); }
MeshData makeSlightMagazine() { return curvedMagazine(0.8f); }

MeshData makeRing() {
    MeshData m;
    // A torus around X: the ring's centre line has radius 0.42, its wire 0.08.
    constexpr float major = 0.42f, minor = 0.08f;
    constexpr int around = 32, tube = 12;
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (int i = 0; i <= around; ++i) {
        const float a = static_cast<float>(i) / around * 2.0f * Mathf::PI;
        const Vector3 centre{0.0f, Mathf::Cos(a) * major, Mathf::Sin(a) * major};
        const Vector3 out{0.0f, Mathf::Cos(a), Mathf::Sin(a)};
        for (int j = 0; j <= tube; ++j) {
            const float b = static_cast<float>(j) / tube * 2.0f * Mathf::PI;
            const Vector3 n = out * Mathf::Cos(b) + Vector3(Mathf::Sin(b), 0.0f, 0.0f);
            addVertex(m, centre + n * minor, n);
        }
    }
    const std::uint32_t stride = tube + 1;
    for (std::uint32_t i = 0; i < around; ++i)
        for (std::uint32_t j = 0; j < tube; ++j) {
            std::uint32_t a = base + i * stride + j, b = a + 1, c = a + stride, d = c + 1;
            addTriangle(m, a, b, d);
            addTriangle(m, a, d, c);
        }
    return m;
}

MeshData makeBlade() {
    MeshData m;
    // Side profile (z, spine height, edge height): a straight spine that
    // drops to the point, and an edge that sweeps up to meet it.
    struct Station {
        float z, spine, edge;
    };
    const Station stations[] = {{-0.5f, 0.5f, -0.5f},  {-0.2f, 0.5f, -0.5f},  {0.1f, 0.5f, -0.48f},
                                {0.25f, 0.42f, -0.4f}, {0.36f, 0.32f, -0.26f}, {0.44f, 0.2f, -0.1f},
                                {0.5f, 0.06f, 0.06f}};
    constexpr std::size_t count = std::size(stations);
    // Thickness at the spine, falling to nothing at the point.
    const auto half = [&](std::size_t i) { return i + 1 == count ? 0.0f : 0.5f * (1.0f - 0.6f * (stations[i].z + 0.5f)); };
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const Station& a = stations[i];
        const Station& b = stations[i + 1];
        const float ha = half(i), hb = half(i + 1);
        const Vector3 inside{0.0f, (a.spine + a.edge + b.spine + b.edge) * 0.25f, (a.z + b.z) * 0.5f};
        // The flats: from the spine's corners down to the edge.
        addFlatQuad(m, {ha, a.spine, a.z}, {hb, b.spine, b.z}, {0.0f, b.edge, b.z}, {0.0f, a.edge, a.z}, inside);
        addFlatQuad(m, {-ha, a.spine, a.z}, {-hb, b.spine, b.z}, {0.0f, b.edge, b.z}, {0.0f, a.edge, a.z}, inside);
        // The spine's flat top.
        if (ha > 0.0f || hb > 0.0f)
            addFlatQuad(m, {-ha, a.spine, a.z}, {ha, a.spine, a.z}, {hb, b.spine, b.z}, {-hb, b.spine, b.z}, inside);
    }
    const Station& heel = stations[0];
    addFlatTriangle(m, {half(0), heel.spine, heel.z}, {-half(0), heel.spine, heel.z}, {0.0f, heel.edge, heel.z},
                    {0.0f, 0.0f, 0.0f});
    return m;
}

MeshData makeStock() {
    MeshData m;
    // The butt (-Z) stands full height; the wrist (+Z) keeps the top and the
    // upper 40 %, and is a little narrower.
    const Vector3 butt[4] = {{-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}};
    const Vector3 wrist[4] = {{-0.42f, 0.1f, 0.5f}, {0.42f, 0.1f, 0.5f}, {0.42f, 0.5f, 0.5f}, {-0.42f, 0.5f, 0.5f}};
    const Vector3 inside{0.0f, 0.15f, 0.0f};
    addFlatQuad(m, butt[0], butt[1], butt[2], butt[3], inside);
    addFlatQuad(m, wrist[0], wrist[1], wrist[2], wrist[3], inside);
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) % 4;
        addFlatQuad(m, butt[i], butt[j], wrist[j], wrist[i], inside);
    }
    return m;
}

MeshData makeScope() {
    MeshData m;
    // Radius profile along Z: eyepiece, the main tube, the bell of the objective.
    addLathe(m,
             {{-0.5f, 0.4f, 0.0f},
              {-0.3f, 0.42f, 0.0f},
              {-0.2f, 0.27f, 0.0f},
              {0.12f, 0.27f, 0.0f},
              {0.3f, 0.5f, 0.0f},
              {0.5f, 0.5f, 0.0f}},
             {});
    addDiscZ(m, -0.5f, 0.4f, 0.0f, -1.0f);
    addDiscZ(m, 0.5f, 0.5f, 0.0f, 1.0f);
    return m;
}

MeshData makeFlash() {
    MeshData m;
    // Rings of a star (eight points) along Z, growing from the muzzle and
    // closing to a point at the front.
    constexpr int points = 8;
    const float stations[][2] = {{-0.5f, 0.08f}, {-0.15f, 0.32f}, {0.2f, 0.5f}, {0.5f, 0.0f}};
    const auto ringPoint = [&](float z, float radius, int k) {
        const float a = static_cast<float>(k) / (2 * points) * 2.0f * Mathf::PI;
        const float r = (k % 2 == 0 ? 1.0f : 0.45f) * radius;
        return Vector3(Mathf::Cos(a) * r, Mathf::Sin(a) * r, z);
    };
    for (std::size_t s = 0; s + 1 < std::size(stations); ++s) {
        const float z0 = stations[s][0], r0 = stations[s][1], z1 = stations[s + 1][0], r1 = stations[s + 1][1];
        const Vector3 inside{0.0f, 0.0f, (z0 + z1) * 0.5f};
        for (int k = 0; k < 2 * points; ++k) {
            const Vector3 a = ringPoint(z0, r0, k), b = ringPoint(z0, r0, k + 1);
            const Vector3 c = ringPoint(z1, r1, k + 1), d = ringPoint(z1, r1, k);
            if (r1 > 0.0f) {
                addFlatQuad(m, a, b, c, d, inside);
            } else {
                addFlatTriangle(m, a, b, c, inside);
            }
        }
    }
    return m;
}

const std::vector<GeneratedMesh>& generatedMeshes() {
    static const std::vector<GeneratedMesh> meshes = {
        {"aircraft", makeAircraft}, {"magazine_curved", makeCurvedMagazine}, {"magazine_slight", makeSlightMagazine},
        {"ring", makeRing},         {"blade", makeBlade},                    {"stock", makeStock},
        {"scope", makeScope},       {"flash", makeFlash},                    {"helicopter", makeHelicopter}};
    return meshes;
}

MeshData makeAircraft() {
    MeshData m;
    // Fuselage: round nose, straight cabin, tail cone rising to the fin.
    addLathe(m,
             {{8.0f, 0.0f, 0.0f},
              {7.6f, 0.9f, -0.05f},
              {6.8f, 1.4f, 0.0f},
              {5.5f, 1.6f, 0.0f},
              {-3.0f, 1.6f, 0.0f},
              {-6.0f, 0.9f, 0.6f},
              {-8.0f, 0.25f, 1.1f},
              {-8.1f, 0.0f, 1.1f}},
             {});
    // Cockpit windows: a dark band is the material's job; here a small canopy bump.
    addLathe(m, {{6.9f, 0.0f, 0.0f}, {6.6f, 0.55f, 0.0f}, {5.4f, 0.6f, 0.0f}, {5.0f, 0.0f, 0.0f}}, {0.0f, 1.2f, 0.0f});
    // High wing with two engines under each side.
    addBlock(m, {0.0f, 1.55f, 1.0f}, {10.0f, 0.18f, 1.4f});
    for (float x : {-6.0f, -3.2f, 3.2f, 6.0f}) {
        addLathe(m, {{3.4f, 0.0f, 0.0f}, {3.2f, 0.42f, 0.0f}, {0.6f, 0.45f, 0.0f}, {0.0f, 0.2f, 0.0f}, {-0.1f, 0.0f, 0.0f}},
                 {x, 1.05f, 0.0f});
        addBlock(m, {x, 1.05f, 3.45f}, {0.08f, 0.8f, 0.04f});  // propeller blades
    }
    // Tail: fin and the horizontal stabilisers.
    addBlock(m, {0.0f, 2.6f, -7.0f}, {0.12f, 1.6f, 1.0f});
    addBlock(m, {0.0f, 1.3f, -7.2f}, {3.6f, 0.1f, 0.8f});
    // Landing gear pods on the cabin sides.
    addBlock(m, {1.6f, -1.1f, 0.5f}, {0.35f, 0.45f, 1.6f});
    addBlock(m, {-1.6f, -1.1f, 0.5f}, {0.35f, 0.45f, 1.6f});
    return m;
}

MeshData makeHelicopter() {
    MeshData m;
    addLathe(m,
             {{3.25f, 0.0f, 0.15f},
              {3.05f, 0.72f, 0.08f},
              {2.5f, 1.15f, 0.0f},
              {1.3f, 1.3f, 0.0f},
              {-1.4f, 1.3f, 0.05f},
              {-2.4f, 0.82f, 0.35f},
              {-3.3f, 0.42f, 0.55f},
              {-7.0f, 0.22f, 0.7f},
              {-7.05f, 0.0f, 0.7f}},
             {});
    return m;
}

MeshData makeBox() {
    MeshData m;
    const float h = 0.5f;
    addQuad(m, {h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
    addQuad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
    addQuad(m, {-h, h, -h}, {-h, h, h}, {h, h, h}, {h, h, -h}, {0, 1, 0});
    addQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    addQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    addQuad(m, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {h, -h, -h}, {0, 0, -1});
    return m;
}

MeshData makeSphere() {
    MeshData m;
    auto rings = hemisphere(0.5f, 0.0f, true, 8);
    auto lower = hemisphere(0.5f, 0.0f, false, 8);
    rings.insert(rings.end(), lower.begin() + 1, lower.end());
    addRings(m, rings);
    return m;
}

MeshData makeCapsule() {
    MeshData m;
    auto rings = hemisphere(0.5f, 0.5f, true, 8);
    auto lower = hemisphere(0.5f, -0.5f, false, 8);
    rings.insert(rings.end(), lower.begin(), lower.end());
    addRings(m, rings);
    return m;
}

MeshData makeCylinder() {
    MeshData m;
    addRings(m, {{1.0f, 0.5f, 0.0f, 1.0f}, {-1.0f, 0.5f, 0.0f, 1.0f}});
    addDisc(m, 1.0f, 0.5f, 1.0f);
    addDisc(m, -1.0f, 0.5f, -1.0f);
    return m;
}

MeshData makePlane() {
    MeshData m;
    const int cells = 10;
    const auto base = static_cast<std::uint32_t>(m.vertices.size());
    for (int z = 0; z <= cells; ++z)
        for (int x = 0; x <= cells; ++x)
            addVertex(m, {static_cast<float>(x) - 5.0f, 0.0f, static_cast<float>(z) - 5.0f}, {0, 1, 0});
    for (std::uint32_t z = 0; z < cells; ++z)
        for (std::uint32_t x = 0; x < cells; ++x) {
            std::uint32_t a = base + z * (cells + 1) + x, b = a + 1, c = a + cells + 1, d = c + 1;
            addTriangle(m, a, b, d);
            addTriangle(m, a, d, c);
        }
    return m;
}

}  // namespace pd::render
