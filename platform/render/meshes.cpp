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

}  // namespace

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
