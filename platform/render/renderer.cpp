#include "platform/render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <epoxy/gl.h>
#include <optional>
#include <set>
#include <string>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/look/camera.h"
#include "platform/look/light.h"
#include "platform/look/mesh_renderer.h"
#include "platform/look/particle_emitter.h"
#include "platform/render/gl_math.h"
#include "platform/render/gl_program.h"
#include "platform/render/made_ahead.h"
#include "platform/render/materials.h"
#include "platform/render/meshes.h"
#include "platform/render/mip_chain.h"
#include "platform/render/pattern_bake.h"
#include "platform/render/quad_batch.h"
#include "platform/render/shaders.h"
#include "platform/render/ui_painter.h"
#include "platform/services/quality.h"
#include "platform/ui/canvas.h"

namespace pd::render {
namespace {

constexpr int kMaxDirectional = 4;
constexpr int kMaxPoint = 8;
// The meshes by PrimitiveMesh value, then the generated ones in the order of generatedMeshes().
constexpr std::size_t kPrimitiveCount = 5;
// Shadow map sides by quality level; the lowest level has none.
constexpr std::array<int, 6> kShadowMapSize = {0, 512, 1024, 1024, 2048, 2048};
// Up to this level a map is read with one filtered tap instead of four, and
// patterns take the nearest mip level instead of blending two: at these
// levels a software rasteriser draws the game, and both halve its texture reads.
constexpr int kCheapSamplingUpTo = 1;

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
    // Radius around the origin that holds the mesh at scale 1, for culling.
    float radius = 0.0f;
    // The same shape with fewer facets, for where it is drawn small; none when it has no such version.
    std::optional<std::size_t> coarse;
};

// Below this radius on screen (or in shadow-map texels) a round mesh is drawn
// with its coarse version: its outline then stays within a pixel of the fine one.
constexpr float kCoarseBelowPixels = 24.0f;

Vector3 mixColor(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// A mesh renderer ready to draw: what it is and where.
struct DrawItem {
    const MeshRenderer* renderer;
    std::size_t mesh;
    int layer;
    Mat4 model;
    std::array<float, 9> normal;
    std::array<float, 9> surfaceFrame;
    Vector3 centre;
    float radius;
};

// The view volume as a sphere test, cheap enough to run on every renderer.
struct ViewCull {
    Mat4 view;
    float tanX = 1, tanY = 1, secX = 1, secY = 1, farPlane = 1000;
    bool visible(Vector3 centre, float radius) const {
        const Vector3 v = transformPoint(view, centre);
        if (v.z < -radius || v.z - radius > farPlane) return false;
        if (std::fabs(v.x) - radius * secX > v.z * tanX) return false;
        if (std::fabs(v.y) - radius * secY > v.z * tanY) return false;
        return true;
    }
};

}  // namespace

// One variant of the mesh program and where its uniforms are.
struct MeshProgram {
    GLuint id = 0;
    bool tried = false;
    std::uint64_t cameraPass = 0;  // the camera whose uniforms it holds
    GLint model = -1, normal = -1, frame = -1, color = -1, unlit = -1, patternScale = -1, patternAdd = -1;
};

// A baked pattern on the GPU.
struct PatternTexture {
    GLuint id = 0;
    bool tried = false;
    float scaleU = 1, scaleV = 1;
    std::array<float, 3> add{};
};

constexpr int kBakedPatterns = 14;  // 1..14; 15 (glow) is a plain colour, unlit
constexpr int kGlowPattern = 15;

// Point lights are added up in slots of these sizes; the unused ones give no light.
constexpr std::array<int, 5> kPointSlots = {0, 1, 2, 4, 8};
constexpr std::size_t kDirVariants = kMaxDirectional + 1;

int pointSlotsFor(int points) {
    for (int slots : kPointSlots)
        if (points <= slots) return slots;
    return kMaxPoint;
}

struct Renderer::Impl {
    // By TEXTURED, SHADOWS (0 none, 1 one tap, 2 four), the directional lights (0..4) and the point-light slots.
    std::array<MeshProgram, 2 * 3 * kDirVariants * kPointSlots.size()> meshVariants;
    // Whether the patterns are sampled from the nearest mip level (kCheapSamplingUpTo).
    bool nearestMip = false;
    std::array<PatternTexture, kBakedPatterns + 1> patterns;
    // Patterns 1..14 baked ahead, from construction on, on a thread of their own.
    MadeAhead<PatternImage> patternImages;
    std::uint64_t cameraPass = 0;
    GLuint depthProgram = 0, skyProgram = 0;
    GLuint emptyVao = 0;
    std::vector<GpuMesh> meshes;
    QuadBatch quads;
    UiPainter ui{quads};

    // The shadow map, remade when the quality asks for another size.
    GLuint shadowFbo = 0, shadowDepth = 0;
    int shadowSize = 0;
    // What the map holds: the frame and the light's view it was drawn for.
    std::uint64_t frameNumber = 0, shadowFrame = ~std::uint64_t{0};
    Mat4 shadowViewProj;
    // Where the frame is drawn when anti-aliasing is on; resolved into the caller's framebuffer.
    GLuint msaaFbo = 0, msaaColour = 0, msaaDepth = 0;
    int msaaW = 0, msaaH = 0, msaaSamples = 0;
    int maxSamples = 0;

    // Collected each frame.
    std::vector<Camera*> cameras;
    std::vector<DrawItem> items;
    // This camera's visible items, nearest first, so hidden pixels are rejected before shading.
    std::vector<std::pair<float, std::size_t>> visible;
    std::vector<const Light*> orderedLights;
    std::vector<Light*> lights;
    std::vector<ParticleEmitter*> emitters;
    std::vector<Canvas*> canvases;
    std::set<std::string, std::less<>> reported;

    GLint loc(GLuint program, const char* name) const { return glGetUniformLocation(program, name); }

    // Set once init ran with a context: before that there is nothing to delete and no context to delete it with.
    bool live = false;

    ~Impl() {
        if (!live) return;
        for (auto& m : meshes) {
            glDeleteBuffers(1, &m.vbo);
            glDeleteBuffers(1, &m.ibo);
            glDeleteVertexArrays(1, &m.vao);
        }
        releaseShadowMap();
        releaseMsaa();
        glDeleteVertexArrays(1, &emptyVao);
        for (MeshProgram& p : meshVariants)
            if (p.id) glDeleteProgram(p.id);
        for (PatternTexture& t : patterns)
            if (t.id) glDeleteTextures(1, &t.id);
        glDeleteProgram(depthProgram);
        glDeleteProgram(skyProgram);
    }

    // One line per name and kind, however many frames ask.
    void reportOnce(const std::string& what) {
        if (reported.insert(what).second) Log::error(what);
    }

    void upload(GpuMesh& gm, const MeshData& data) {
        glGenVertexArrays(1, &gm.vao);
        glBindVertexArray(gm.vao);
        glGenBuffers(1, &gm.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, gm.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &gm.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                              reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
        gm.count = static_cast<GLsizei>(data.indices.size());
        for (const MeshVertex& v : data.vertices) gm.radius = std::max(gm.radius, v.position.magnitude());
        glBindVertexArray(0);
    }

    void releaseShadowMap() {
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowDepth) glDeleteTextures(1, &shadowDepth);
        shadowFbo = shadowDepth = 0;
        shadowSize = 0;
    }

    bool ensureShadowMap(int size) {
        if (size == shadowSize && shadowFbo) return true;
        releaseShadowMap();
        shadowFrame = ~std::uint64_t{0};
        glGenTextures(1, &shadowDepth);
        glBindTexture(GL_TEXTURE_2D, shadowDepth);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_FLOAT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowDepth, 0);
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        if (!ok) {
            releaseShadowMap();
            reportOnce("render: no shadow map of " + std::to_string(size) + " pixels; shadows off");
            return false;
        }
        shadowSize = size;
        return true;
    }

    void releaseMsaa() {
        if (msaaFbo) glDeleteFramebuffers(1, &msaaFbo);
        if (msaaColour) glDeleteRenderbuffers(1, &msaaColour);
        if (msaaDepth) glDeleteRenderbuffers(1, &msaaDepth);
        msaaFbo = msaaColour = msaaDepth = 0;
        msaaW = msaaH = msaaSamples = 0;
    }

    bool ensureMsaa(int width, int height, int samples) {
        if (msaaFbo && width == msaaW && height == msaaH && samples == msaaSamples) return true;
        releaseMsaa();
        glGenFramebuffers(1, &msaaFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, msaaFbo);
        glGenRenderbuffers(1, &msaaColour);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaColour);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaaColour);
        glGenRenderbuffers(1, &msaaDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, msaaDepth);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msaaDepth);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            releaseMsaa();
            reportOnce("render: no " + std::to_string(samples) + "x anti-aliasing here; drawing without");
            return false;
        }
        msaaW = width;
        msaaH = height;
        msaaSamples = samples;
        return true;
    }

    // The variant, linked on first use; nullptr (reported once) when it will not link.
    // `dirs` is 0..kMaxDirectional, `pointSlots` one of kPointSlots.
    MeshProgram* meshVariant(bool textured, int shadows, int dirs, int pointSlots) {
        const auto slot = static_cast<std::size_t>(
            std::find(kPointSlots.begin(), kPointSlots.end(), pointSlots) - kPointSlots.begin());
        const auto dirIndex = static_cast<std::size_t>(std::clamp(dirs, 0, kMaxDirectional));
        if (slot >= kPointSlots.size() || shadows < 0 || shadows > 2) return nullptr;
        const std::size_t index =
            ((static_cast<std::size_t>(textured) * 3 + static_cast<std::size_t>(shadows)) * kDirVariants + dirIndex) *
                kPointSlots.size() + slot;
        MeshProgram& p = meshVariants[index];
        if (!p.tried) {
            p.tried = true;
            std::string why;
            const std::string fragment = std::string("#version 330 core\n#define TEXTURED ") + (textured ? "1" : "0") +
                                         "\n#define SHADOWS " + std::to_string(shadows) + "\n#define DIR_COUNT " +
                                         std::to_string(dirIndex) + "\n#define POINT_COUNT " +
                                         std::to_string(pointSlots) + "\n" + shaders::meshFragment;
            p.id = linkProgram(shaders::meshVertex, fragment.c_str(), why);
            if (!p.id) {
                reportOnce("render: the mesh program does not link: " + why);
                return nullptr;
            }
            p.model = loc(p.id, "uModel");
            p.normal = loc(p.id, "uNormalMatrix");
            p.frame = loc(p.id, "uSurfaceFrame");
            p.color = loc(p.id, "uColor");
            p.unlit = loc(p.id, "uUnlit");
            p.patternScale = loc(p.id, "uPatternScale");
            p.patternAdd = loc(p.id, "uPatternAdd");
            glUseProgram(p.id);
            glUniform1i(loc(p.id, "uPattern"), 0);
            glUniform1i(loc(p.id, "uShadowMap"), 1);
        }
        return p.id ? &p : nullptr;
    }

    // The baked texture of pattern 1..14, made on first use; nullptr when there is none.
    const PatternTexture* patternTexture(int pattern) {
        if (pattern < 1 || pattern > kBakedPatterns) return nullptr;
        PatternTexture& t = patterns[static_cast<std::size_t>(pattern)];
        if (!t.tried) {
            t.tried = true;
            PatternImage image = patternImages.take(static_cast<std::size_t>(pattern - 1));
            if (image.size <= 0) return nullptr;
            glGenTextures(1, &t.id);
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, t.id);
            uploadWithMips(std::move(image.rgba), image.size, image.size);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, patternMinFilter());
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, image.crisp ? GL_NEAREST : GL_LINEAR);
            t.scaleU = 1.0f / image.tileX;
            t.scaleV = 1.0f / image.tileY;
            t.add = image.add;
        }
        return t.id ? &t : nullptr;
    }

    GLint patternMinFilter() const { return nearestMip ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR; }

    // The patterns' mip filtering follows the quality level.
    void choosePatternFiltering() {
        const bool nearest = QualitySettings::getQualityLevel() <= kCheapSamplingUpTo;
        if (nearest == nearestMip) return;
        nearestMip = nearest;
        glActiveTexture(GL_TEXTURE0);
        for (const PatternTexture& t : patterns) {
            if (!t.id) continue;
            glBindTexture(GL_TEXTURE_2D, t.id);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, patternMinFilter());
        }
    }

    // The mesh a renderer draws, or none (an unknown generated name is reported once).
    std::optional<std::size_t> meshOf(const MeshRenderer& r) {
        if (r.primitive == PrimitiveMesh::Generated) {
            const auto& generated = generatedMeshes();
            for (std::size_t i = 0; i < generated.size(); ++i)
                if (generated[i].name == r.generatedMesh) return kPrimitiveCount + i;
            reportOnce("render: unknown generated mesh \"" + r.generatedMesh + "\"; not drawn");
            return std::nullopt;
        }
        // Values outside the enum come from numbers in scene files.
        const auto kind = static_cast<std::size_t>(r.primitive);
        if (kind >= kPrimitiveCount) return std::nullopt;
        return kind;
    }

    void addItem(const MeshRenderer& r) {
        const auto mesh = meshOf(r);
        if (!mesh) return;
        const Transform& t = r.transform();
        const Vector3 s = t.lossyScale();
        if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) return;
        if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(s.z)) return;
        const Quaternion q = t.rotation();
        DrawItem item{&r, *mesh, r.gameObject().layer(), modelMatrix(t.position(), q, s), {}, {}, t.position(), 0.0f};
        const Mat4 rot = rotationMatrix(q);
        const float inv[3] = {1.0f / s.x, 1.0f / s.y, 1.0f / s.z};
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row) {
                const auto i = static_cast<std::size_t>(c * 3 + row);
                item.normal[i] = rot.at(row, c) * inv[c];
                item.surfaceFrame[i] = rot.at(c, row);
            }
        item.radius = meshes[*mesh].radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
        items.push_back(item);
    }

    void collect() {
        items.clear();
        lights.clear();
        emitters.clear();
        canvases.clear();
        Camera::drawOrder(cameras);
        World* world = World::currentOrNull();
        if (!world) return;
        world->forEachComponent([&](Component& c) {
            if (!c.isActiveAndEnabled()) return true;
            if (auto* m = dynamic_cast<MeshRenderer*>(&c)) addItem(*m);
            else if (auto* l = dynamic_cast<Light*>(&c)) lights.push_back(l);
            else if (auto* e = dynamic_cast<ParticleEmitter*>(&c)) emitters.push_back(e);
            else if (auto* cv = dynamic_cast<Canvas*>(&c); cv && cv->isRootCanvas()) canvases.push_back(cv);
            return true;
        });
        std::stable_sort(canvases.begin(), canvases.end(),
                         [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    }

    void drawItem(const DrawItem& item, GLint modelLoc, bool small) {
        glUniformMatrix4fv(modelLoc, 1, GL_FALSE, item.model.m);
        const GpuMesh& fine = meshes[item.mesh];
        const GpuMesh& gm = small && fine.coarse ? meshes[*fine.coarse] : fine;
        glBindVertexArray(gm.vao);
        glDrawElements(GL_TRIANGLES, gm.count, GL_UNSIGNED_INT, nullptr);
    }

    // Renders the casters around the camera into the shadow map; false when shadows are off.
    bool drawShadowMap(const Light& sun, Vector3 camPos, Vector3 camFwd, Mat4& lightViewProj, float& normalBias,
                       float& distance) {
        distance = QualitySettings::shadowDistance();
        const int level = Mathf::Clamp(QualitySettings::getQualityLevel(), 0, static_cast<int>(kShadowMapSize.size()) - 1);
        const int size = kShadowMapSize[static_cast<std::size_t>(level)];
        if (!(distance > 0.0f) || size <= 0 || !ensureShadowMap(size)) return false;
        const float radius = distance * 0.6f;
        const float behind = 150.0f;  // casters this far up-light still throw shadows in
        const Quaternion rot = sun.transform().rotation();
        const Vector3 centre = camPos + camFwd * (distance * 0.5f);
        // Snapped to whole texels of the map, so shadows do not crawl as the camera moves.
        Vector3 c = Quaternion::Inverse(rot) * centre;
        const float texel = 2.0f * radius / static_cast<float>(size);
        c.x = std::floor(c.x / texel) * texel;
        c.y = std::floor(c.y / texel) * texel;
        const Vector3 eye = rot * Vector3(c.x, c.y, c.z - radius - behind);
        const float depthRange = 2.0f * radius + behind;
        const Mat4 view = viewMatrix(eye, rot);
        lightViewProj = orthographic(radius, 0.0f, depthRange) * view;
        normalBias = texel * 1.5f;
        // A second camera at the same place this frame (a weapon camera) sees the same map.
        if (shadowFrame == frameNumber && std::equal(std::begin(lightViewProj.m), std::end(lightViewProj.m),
                                                     std::begin(shadowViewProj.m)))
            return true;
        shadowFrame = frameNumber;
        shadowViewProj = lightViewProj;

        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glViewport(0, 0, size, size);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(depthProgram);
        glUniformMatrix4fv(loc(depthProgram, "uLightViewProj"), 1, GL_FALSE, lightViewProj.m);
        const GLint modelLoc = loc(depthProgram, "uModel");
        for (const DrawItem& item : items) {
            if (!item.renderer->castShadows) continue;
            const Vector3 v = transformPoint(view, item.centre);
            if (std::fabs(v.x) - item.radius > radius || std::fabs(v.y) - item.radius > radius) continue;
            if (v.z + item.radius < 0.0f || v.z - item.radius > depthRange) continue;
            drawItem(item, modelLoc, item.radius < kCoarseBelowPixels * texel);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        return true;
    }

    void drawSky(const Camera& cam, float fov, float aspect) {
        const Quaternion camRot = cam.transform().rotation();
        const Color zenith = cam.clearColor;
        const Vector3 horizon = mixColor(zenith, Color::white(), 0.4f);
        // At the far plane, where the cleared depth is.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_FALSE);
        glUseProgram(skyProgram);
        const Vector3 right = camRot * Vector3::right(), up = camRot * Vector3::up(), fwd = camRot * Vector3::forward();
        const float tanHalf = Mathf::Tan(fov * Mathf::Deg2Rad * 0.5f);
        glUniform3f(loc(skyProgram, "uRight"), right.x, right.y, right.z);
        glUniform3f(loc(skyProgram, "uUp"), up.x, up.y, up.z);
        glUniform3f(loc(skyProgram, "uForward"), fwd.x, fwd.y, fwd.z);
        glUniform2f(loc(skyProgram, "uTanHalf"), tanHalf * aspect, tanHalf);
        glUniform3f(loc(skyProgram, "uZenith"), zenith.r, zenith.g, zenith.b);
        glUniform3f(loc(skyProgram, "uHorizon"), horizon.x, horizon.y, horizon.z);
        glBindVertexArray(emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
    }

    void drawScene(Camera& cam, GLuint target, int width, int height) {
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        Transform& ct = cam.transform();
        const Vector3 camPos = ct.position();
        const Quaternion camRot = ct.rotation();
        const float nearPlane = std::max(cam.nearClipPlane, 1e-3f);
        // Nothing beyond the quality's draw distance: the fog has hidden it by then.
        const float reach = cam.useQualityDrawDistance
                                ? std::min(cam.farClipPlane, std::max(QualitySettings::drawDistance(), 1.0f))
                                : cam.farClipPlane;
        const float farPlane = std::max(reach, nearPlane * 1.01f);
        const float fov = Mathf::Clamp(cam.fieldOfView, 1.0f, 179.0f);
        const Mat4 view = viewMatrix(camPos, camRot);
        const Mat4 viewProj = perspective(fov, aspect, nearPlane, farPlane) * view;
        const Color zenith = cam.clearColor;
        const Vector3 horizon = mixColor(zenith, Color::white(), 0.4f);
        const Vector3 right = camRot * Vector3::right(), up = camRot * Vector3::up(), fwd = camRot * Vector3::forward();

        const Light* sun = nullptr;
        for (const Light* l : lights)
            if (l->type == LightType::Directional) {
                sun = l;
                break;
            }
        Mat4 lightViewProj;
        float normalBias = 0.0f, shadowDistance = 0.0f;
        const bool shadows = sun && drawShadowMap(*sun, camPos, fwd, lightViewProj, normalBias, shadowDistance);

        glBindFramebuffer(GL_FRAMEBUFFER, target);
        glViewport(0, 0, width, height);
        switch (cam.clearFlags) {
            case CameraClearFlags::Skybox: glClear(GL_DEPTH_BUFFER_BIT); break;
            case CameraClearFlags::SolidColor:
                glClearColor(zenith.r, zenith.g, zenith.b, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            case CameraClearFlags::Depth: glClear(GL_DEPTH_BUFFER_BIT); break;
            case CameraClearFlags::Nothing: break;
        }

        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        std::array<float, kMaxDirectional * 3> dirTowards{}, dirColor{};
        std::array<float, kMaxPoint * 3> pointPos{}, pointColor{};
        // Unused slots: no colour, and a range that keeps their sums finite.
        std::array<float, kMaxPoint> pointRange;
        pointRange.fill(1.0f);
        int dirs = 0, points = 0;
        // The shadowed light goes first: the shader shadows light 0.
        orderedLights.clear();
        if (sun) orderedLights.push_back(sun);
        for (const Light* l : lights)
            if (l != sun) orderedLights.push_back(l);
        for (const Light* l : orderedLights) {
            const Color c = l->color;
            const float k = std::max(l->intensity, 0.0f);
            if (l->type == LightType::Directional && dirs < kMaxDirectional) {
                Vector3 t = -(l->transform().forward());
                dirTowards[dirs * 3] = t.x, dirTowards[dirs * 3 + 1] = t.y, dirTowards[dirs * 3 + 2] = t.z;
                dirColor[dirs * 3] = c.r * k, dirColor[dirs * 3 + 1] = c.g * k, dirColor[dirs * 3 + 2] = c.b * k;
                ++dirs;
            } else if (l->type == LightType::Point && points < kMaxPoint && l->range > 0.0f) {
                Vector3 p = l->transform().position();
                pointPos[points * 3] = p.x, pointPos[points * 3 + 1] = p.y, pointPos[points * 3 + 2] = p.z;
                pointColor[points * 3] = c.r * k, pointColor[points * 3 + 1] = c.g * k,
                pointColor[points * 3 + 2] = c.b * k;
                pointRange[points] = l->range;
                ++points;
            }
        }
        const int pointSlots = pointSlotsFor(points);
        // What every variant drawn through this camera is given once, when it is first used.
        ++cameraPass;
        const Vector3 ambient{0.25f + 0.1f * zenith.r, 0.25f + 0.1f * zenith.g, 0.25f + 0.1f * zenith.b};
        auto cameraUniforms = [&](MeshProgram& p) {
            const GLuint id = p.id;
            glUniformMatrix4fv(loc(id, "uViewProj"), 1, GL_FALSE, viewProj.m);
            glUniform3f(loc(id, "uCameraPos"), camPos.x, camPos.y, camPos.z);
            glUniform3f(loc(id, "uAmbient"), ambient.x, ambient.y, ambient.z);
            glUniform3f(loc(id, "uFogColor"), horizon.x, horizon.y, horizon.z);
            glUniform2f(loc(id, "uFogRange"), farPlane * 0.35f, farPlane);
            glUniformMatrix4fv(loc(id, "uLightViewProj"), 1, GL_FALSE, lightViewProj.m);
            glUniform1f(loc(id, "uShadowNormalBias"), normalBias);
            glUniform1f(loc(id, "uShadowTexel"), shadows ? 1.0f / static_cast<float>(shadowSize) : 0.0f);
            glUniform2f(loc(id, "uShadowFade"), shadowDistance * 0.8f, std::max(shadowDistance, 1e-3f));
            if (dirs > 0) {
                glUniform3fv(loc(id, "uDirTowards"), dirs, dirTowards.data());
                glUniform3fv(loc(id, "uDirColor"), dirs, dirColor.data());
            }
            if (pointSlots > 0) {
                glUniform3fv(loc(id, "uPointPos"), pointSlots, pointPos.data());
                glUniform3fv(loc(id, "uPointColor"), pointSlots, pointColor.data());
                glUniform1fv(loc(id, "uPointRange"), pointSlots, pointRange.data());
            }
            p.cameraPass = cameraPass;
        };
        const int shadowMode = !shadows ? 0 : QualitySettings::getQualityLevel() <= kCheapSamplingUpTo ? 1 : 2;
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadows ? shadowDepth : 0);
        glActiveTexture(GL_TEXTURE0);

        ViewCull cull;
        cull.view = view;
        cull.tanY = Mathf::Tan(fov * Mathf::Deg2Rad * 0.5f);
        cull.tanX = cull.tanY * aspect;
        cull.secX = std::sqrt(1.0f + cull.tanX * cull.tanX);
        cull.secY = std::sqrt(1.0f + cull.tanY * cull.tanY);
        cull.farPlane = farPlane;
        // Pixels on screen per metre across, one metre in front of the camera.
        const float pixelsPerMetre = 0.5f * static_cast<float>(height) / cull.tanY;

        visible.clear();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (cam.draws(items[i].layer) && cull.visible(items[i].centre, items[i].radius))
                visible.emplace_back(Vector3::Dot(items[i].centre - camPos, fwd), i);
        std::sort(visible.begin(), visible.end());
        const MeshProgram* current = nullptr;
        GLuint boundPattern = 0;
        for (const auto& [depth, index] : visible) {
            const DrawItem& item = items[index];
            const MeshRenderer& r = *item.renderer;
            // Read at every frame: a shared material may have switched the texture.
            const Material& m = r.look();
            const int pattern = patternFor(m.texture);
            const PatternTexture* texture = patternTexture(pattern);
            MeshProgram* p = meshVariant(texture != nullptr, shadowMode, dirs, pointSlots);
            if (!p) p = meshVariant(false, 0, dirs, pointSlots);
            if (!p) break;
            if (p != current) {
                glUseProgram(p->id);
                if (p->cameraPass != cameraPass) cameraUniforms(*p);
                current = p;
            }
            if (texture && p->patternScale >= 0) {
                if (texture->id != boundPattern) {
                    glBindTexture(GL_TEXTURE_2D, texture->id);
                    boundPattern = texture->id;
                }
                glUniform2f(p->patternScale, texture->scaleU, texture->scaleV);
                glUniform3f(p->patternAdd, texture->add[0], texture->add[1], texture->add[2]);
            }
            glUniformMatrix3fv(p->normal, 1, GL_FALSE, item.normal.data());
            glUniformMatrix3fv(p->frame, 1, GL_FALSE, item.surfaceFrame.data());
            const Color c = m.color;
            glUniform4f(p->color, c.r, c.g, c.b, c.a);
            glUniform1f(p->unlit, pattern == kGlowPattern ? 1.0f : 0.0f);
            const GLint modelLoc = p->model;
            // A mirroring scale turns the winding over.
            const float det = item.model.at(0, 0) * (item.model.at(1, 1) * item.model.at(2, 2) - item.model.at(1, 2) * item.model.at(2, 1)) -
                              item.model.at(0, 1) * (item.model.at(1, 0) * item.model.at(2, 2) - item.model.at(1, 2) * item.model.at(2, 0)) +
                              item.model.at(0, 2) * (item.model.at(1, 0) * item.model.at(2, 1) - item.model.at(1, 1) * item.model.at(2, 0));
            glFrontFace(det < 0.0f ? GL_CW : GL_CCW);
            drawItem(item, modelLoc, item.radius * pixelsPerMetre < kCoarseBelowPixels * std::max(depth, nearPlane));
        }
        glFrontFace(GL_CCW);
        glDisable(GL_CULL_FACE);
        // The sky goes in behind what was drawn, on the pixels nothing covers.
        if (cam.clearFlags == CameraClearFlags::Skybox) drawSky(cam, fov, aspect);

        drawParticles(cam, viewProj, right, up);
    }

    void drawParticles(const Camera& cam, const Mat4& viewProj, Vector3 right, Vector3 up) {
        bool any = false;
        for (const ParticleEmitter* e : emitters) any = any || (!e->particles().empty() && cam.draws(e->gameObject().layer()));
        if (!any) return;
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        quads.begin(viewProj.m, true);
        for (const ParticleEmitter* e : emitters) {
            if (!cam.draws(e->gameObject().layer())) continue;
            const float half = e->size * 0.5f;
            const Color c = e->color;
            const float life = std::max(e->lifetime, 1e-3f);
            const Vector3 r = right * half, u = up * half;
            for (const Particle& p : e->particles()) {
                const Vector3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u,
                                            p.position - r + u};
                quads.quad(corners, {c.r, c.g, c.b, c.a * Mathf::Clamp01(1.0f - p.age / life)});
            }
        }
        quads.flush();
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    // Draws into the caller's framebuffer, through a multisampled one when the quality asks;
    // the caller's framebuffer is bound again afterwards.
    template <class Draw>
    void withAntiAliasing(int width, int height, Draw draw) {
        GLint bound = 0;
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
        const auto target = static_cast<GLuint>(bound);
        const int samples = std::min(QualitySettings::antiAliasing(), maxSamples);
        const bool msaa = samples > 1 && ensureMsaa(width, height, samples);
        const GLuint into = msaa ? msaaFbo : target;
        glBindFramebuffer(GL_FRAMEBUFFER, into);
        glViewport(0, 0, width, height);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        draw(into);
        if (msaa) {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, msaaFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, target);
            glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, target);
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {
    // Baking needs no context: it starts while the window is still being made.
    impl_->patternImages.start(kBakedPatterns, [](std::size_t i) { return bakePattern(static_cast<int>(i) + 1); });
}
Renderer::~Renderer() = default;

bool Renderer::init(std::string& why) {
    Impl& m = *impl_;
    m.live = true;
    // The plain variant now, so a context that cannot run it says so at once; the others when first drawn.
    const bool plain = m.meshVariant(false, 0, 1, 0) != nullptr;
    if (!plain) why = "the mesh program does not link";
    m.depthProgram = plain ? linkProgram(shaders::depthVertex, shaders::depthFragment, why) : 0;
    m.skyProgram = m.depthProgram ? linkProgram(shaders::skyVertex, shaders::skyFragment, why) : 0;
    if (!m.skyProgram || !m.quads.init(why)) return false;
    m.meshes.resize(kPrimitiveCount + generatedMeshes().size());
    m.upload(m.meshes[static_cast<std::size_t>(PrimitiveMesh::Box)], makeBox());
    m.upload(m.meshes[static_cast<std::size_t>(PrimitiveMesh::Sphere)], makeSphere());
    m.upload(m.meshes[static_cast<std::size_t>(PrimitiveMesh::Capsule)], makeCapsule());
    m.upload(m.meshes[static_cast<std::size_t>(PrimitiveMesh::Cylinder)], makeCylinder());
    m.upload(m.meshes[static_cast<std::size_t>(PrimitiveMesh::Plane)], makePlane());
    for (std::size_t i = 0; i < generatedMeshes().size(); ++i)
        m.upload(m.meshes[kPrimitiveCount + i], generatedMeshes()[i].make());
    auto addCoarse = [&](std::size_t fine, MeshData data) {
        m.meshes.emplace_back();
        m.upload(m.meshes.back(), data);
        m.meshes[fine].coarse = m.meshes.size() - 1;
    };
    addCoarse(static_cast<std::size_t>(PrimitiveMesh::Sphere), makeCoarseSphere());
    addCoarse(static_cast<std::size_t>(PrimitiveMesh::Capsule), makeCoarseCapsule());
    for (std::size_t i = 0; i < generatedMeshes().size(); ++i)
        if (generatedMeshes()[i].name == "ring") addCoarse(kPrimitiveCount + i, makeCoarseRing());
    glGenVertexArrays(1, &m.emptyVao);
    glGetIntegerv(GL_MAX_SAMPLES, &m.maxSamples);
    m.ui.init();
    return true;
}

void Renderer::render(int width, int height) {
    Impl& m = *impl_;
    width = std::max(width, 1);
    height = std::max(height, 1);
    ++m.frameNumber;
    m.collect();
    m.choosePatternFiltering();
    m.withAntiAliasing(width, height, [&](GLuint into) {
        for (Camera* cam : m.cameras) m.drawScene(*cam, into, width, height);
    });
    // The UI goes on after the resolve: its sprites have soft edges of their own.
    m.ui.paint(m.canvases, width, height);
    m.ui.endFrame();
    glBindVertexArray(0);
    glUseProgram(0);
}

void Renderer::renderLoading(int width, int height) {
    impl_->ui.paintLoading(std::max(width, 1), std::max(height, 1));
    glBindVertexArray(0);
    glUseProgram(0);
}

bool Renderer::software() const {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    if (!name) return false;
    const std::string renderer(name);
    for (const char* kind : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR", "lavapipe"})
        if (renderer.find(kind) != std::string::npos) return true;
    return false;
}

std::vector<std::uint8_t> Renderer::readPixels(int width, int height) const {
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL reads from the bottom row up.
    const std::size_t stride = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height / 2; ++y)
        std::swap_ranges(rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * stride),
                         rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y + 1) * stride),
                         rows.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(height - 1 - y) * stride));
    return rows;
}

OffscreenTarget::~OffscreenTarget() { release(); }

void OffscreenTarget::release() {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (colour_) glDeleteRenderbuffers(1, &colour_);
    if (depth_) glDeleteRenderbuffers(1, &depth_);
    framebuffer_ = colour_ = depth_ = 0;
}

bool OffscreenTarget::create(int width, int height) {
    release();
    glGenFramebuffers(1, &framebuffer_);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (!ok) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        release();
    }
    return ok;
}

void OffscreenTarget::bind() const { glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_); }
void OffscreenTarget::bindWindow() { glBindFramebuffer(GL_FRAMEBUFFER, 0); }

}  // namespace pd::render
