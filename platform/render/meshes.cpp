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

}  // namespace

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
