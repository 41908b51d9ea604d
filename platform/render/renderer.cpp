#include "platform/render/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <epoxy/gl.h>

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/transform.h"
#include "platform/core/world.h"
#include "platform/look/camera.h"
#include "platform/look/light.h"
#include "platform/look/mesh_renderer.h"
#include "platform/look/particle_emitter.h"
#include "platform/render/gl_math.h"
#include "platform/render/meshes.h"
#include "platform/render/text_cache.h"
#include "platform/services/quality.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text.h"

namespace pd::render {
namespace {

constexpr int kMaxDirectional = 4;
constexpr int kMaxPoint = 8;

const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
out vec3 vWorld;
out vec3 vNormal;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    gl_Position = uViewProj * world;
}
)";

const char* kMeshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uAmbient;
uniform int uDirCount;
uniform vec3 uDirTowards[4];
uniform vec3 uDirColor[4];
uniform int uPointCount;
uniform vec3 uPointPos[8];
uniform vec3 uPointColor[8];
uniform float uPointRange[8];
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 light = uAmbient;
    for (int i = 0; i < uDirCount; ++i) light += uDirColor[i] * max(dot(n, uDirTowards[i]), 0.0);
    for (int i = 0; i < uPointCount; ++i) {
        vec3 d = uPointPos[i] - vWorld;
        float dist = length(d);
        float fall = clamp(1.0 - dist / uPointRange[i], 0.0, 1.0);
        light += uPointColor[i] * max(dot(n, d / max(dist, 1e-4)), 0.0) * fall * fall;
    }
    vec3 lit = uColor.rgb * light;
    float fog = clamp((distance(vWorld, uCameraPos) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
    fragColor = vec4(mix(lit, uFogColor, fog), uColor.a);
}
)";

// One triangle covering the screen; the ray through each pixel picks the sky colour.
const char* kSkyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(#version 330 core
in vec2 vNdc;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec3 uForward;
uniform vec2 uTanHalf;
uniform vec3 uZenith;
uniform vec3 uHorizon;
out vec4 fragColor;
void main() {
    vec3 dir = normalize(uForward + vNdc.x * uTanHalf.x * uRight + vNdc.y * uTanHalf.y * uUp);
    float up = smoothstep(0.0, 0.6, dir.y);
    vec3 sky = mix(uHorizon, uZenith, up);
    vec3 below = uHorizon * 0.85;
    fragColor = vec4(dir.y >= 0.0 ? sky : mix(uHorizon, below, smoothstep(0.0, 0.2, -dir.y)), 1.0);
}
)";

// Flat coloured or textured quads: UI in pixels, particles in the world.
const char* kQuadVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uTransform;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uTransform * vec4(aPosition, 1.0);
}
)";

const char* kQuadFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
uniform int uRound;
out vec4 fragColor;
void main() {
    vec4 c = vColor * texture(uTexture, vUv);
    if (uRound != 0) c.a *= 1.0 - smoothstep(0.6, 1.0, length(vUv * 2.0 - 1.0));
    fragColor = c;
}
)";

GLuint compile(GLenum kind, const char* source, std::string& why) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        std::array<char, 1024> log{};
        glGetShaderInfoLog(s, static_cast<GLsizei>(log.size()), nullptr, log.data());
        why = std::string("shader: ") + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link(const char* vs, const char* fs, std::string& why) {
    GLuint v = compile(GL_VERTEX_SHADER, vs, why);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fs, why);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        std::array<char, 1024> log{};
        glGetProgramInfoLog(p, static_cast<GLsizei>(log.size()), nullptr, log.data());
        why = std::string("shader link: ") + log.data();
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
};

struct QuadVertex {
    float x, y, z, u, v, r, g, b, a;
};

Vector3 mixColor(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

}  // namespace

struct Renderer::Impl {
    GLuint meshProgram = 0, skyProgram = 0, quadProgram = 0;
    GLuint emptyVao = 0;
    GLuint quadVao = 0, quadVbo = 0;
    GLuint white = 0;
    std::array<GpuMesh, 5> meshes{};
    std::unique_ptr<TextCache> text;

    // Collected each frame.
    std::vector<MeshRenderer*> renderers;
    std::vector<Light*> lights;
    std::vector<ParticleEmitter*> emitters;
    std::vector<Canvas*> canvases;
    std::vector<QuadVertex> quads;
    GLuint quadTexture = 0;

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
        text.reset();
        glDeleteBuffers(1, &quadVbo);
        glDeleteVertexArrays(1, &quadVao);
        glDeleteVertexArrays(1, &emptyVao);
        glDeleteTextures(1, &white);
        glDeleteProgram(meshProgram);
        glDeleteProgram(skyProgram);
        glDeleteProgram(quadProgram);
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
        glBindVertexArray(0);
    }

    void collect() {
        renderers.clear();
        lights.clear();
        emitters.clear();
        canvases.clear();
        World* world = World::currentOrNull();
        if (!world) return;
        world->forEachComponent([&](Component& c) {
            if (!c.isActiveAndEnabled()) return true;
            if (auto* m = dynamic_cast<MeshRenderer*>(&c)) renderers.push_back(m);
            else if (auto* l = dynamic_cast<Light*>(&c)) lights.push_back(l);
            else if (auto* e = dynamic_cast<ParticleEmitter*>(&c)) emitters.push_back(e);
            else if (auto* cv = dynamic_cast<Canvas*>(&c); cv && cv->isRootCanvas()) canvases.push_back(cv);
            return true;
        });
        std::stable_sort(canvases.begin(), canvases.end(),
                         [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    }

    void drawScene(Camera& cam, int width, int height) {
        const float aspect = static_cast<float>(width) / static_cast<float>(height);
        Transform& ct = cam.transform();
        const Vector3 camPos = ct.position();
        const Quaternion camRot = ct.rotation();
        const float nearPlane = std::max(cam.nearClipPlane, 1e-3f);
        const float farPlane = std::max(cam.farClipPlane, nearPlane * 1.01f);
        const float fov = Mathf::Clamp(cam.fieldOfView, 1.0f, 179.0f);
        const Mat4 viewProj = perspective(fov, aspect, nearPlane, farPlane) * viewMatrix(camPos, camRot);
        const Color zenith = cam.clearColor;
        const Vector3 horizon = mixColor(zenith, Color::white(), 0.4f);

        glDisable(GL_DEPTH_TEST);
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

        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glUseProgram(meshProgram);
        glUniformMatrix4fv(loc(meshProgram, "uViewProj"), 1, GL_FALSE, viewProj.m);
        glUniform3f(loc(meshProgram, "uCameraPos"), camPos.x, camPos.y, camPos.z);
        glUniform3f(loc(meshProgram, "uAmbient"), 0.25f + 0.1f * zenith.r, 0.25f + 0.1f * zenith.g,
                    0.25f + 0.1f * zenith.b);
        glUniform3f(loc(meshProgram, "uFogColor"), horizon.x, horizon.y, horizon.z);
        const float fogEnd = std::min(farPlane, QualitySettings::drawDistance());
        glUniform2f(loc(meshProgram, "uFogRange"), fogEnd * 0.35f, fogEnd);

        std::array<float, kMaxDirectional * 3> dirTowards{}, dirColor{};
        std::array<float, kMaxPoint * 3> pointPos{}, pointColor{};
        std::array<float, kMaxPoint> pointRange{};
        int dirs = 0, points = 0;
        for (Light* l : lights) {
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
        glUniform1i(loc(meshProgram, "uDirCount"), dirs);
        glUniform3fv(loc(meshProgram, "uDirTowards"), kMaxDirectional, dirTowards.data());
        glUniform3fv(loc(meshProgram, "uDirColor"), kMaxDirectional, dirColor.data());
        glUniform1i(loc(meshProgram, "uPointCount"), points);
        glUniform3fv(loc(meshProgram, "uPointPos"), kMaxPoint, pointPos.data());
        glUniform3fv(loc(meshProgram, "uPointColor"), kMaxPoint, pointColor.data());
        glUniform1fv(loc(meshProgram, "uPointRange"), kMaxPoint, pointRange.data());

        const GLint modelLoc = loc(meshProgram, "uModel"), normalLoc = loc(meshProgram, "uNormalMatrix"),
                    colorLoc = loc(meshProgram, "uColor");
        for (MeshRenderer* r : renderers) {
            // Generated meshes are not drawn yet; values outside the enum come from numbers in scene files.
            const auto kind = static_cast<std::size_t>(r->primitive);
            if (r->primitive == PrimitiveMesh::Generated || kind >= meshes.size()) continue;
            const GpuMesh& gm = meshes[kind];
            Transform& t = r->transform();
            const Vector3 s = t.lossyScale();
            if (s.x == 0.0f || s.y == 0.0f || s.z == 0.0f) continue;
            const Quaternion q = t.rotation();
            const Mat4 model = modelMatrix(t.position(), q, s);
            const Mat4 rot = rotationMatrix(q);
            std::array<float, 9> normal{};
            const float inv[3] = {1.0f / s.x, 1.0f / s.y, 1.0f / s.z};
            for (int c = 0; c < 3; ++c)
                for (int row = 0; row < 3; ++row) normal[static_cast<std::size_t>(c * 3 + row)] = rot.at(row, c) * inv[c];
            glUniformMatrix4fv(modelLoc, 1, GL_FALSE, model.m);
            glUniformMatrix3fv(normalLoc, 1, GL_FALSE, normal.data());
            const Color c = r->material.color;
            glUniform4f(colorLoc, c.r, c.g, c.b, c.a);
            // A mirroring scale turns the winding over.
            glFrontFace(s.x * s.y * s.z < 0.0f ? GL_CW : GL_CCW);
            glBindVertexArray(gm.vao);
            glDrawElements(GL_TRIANGLES, gm.count, GL_UNSIGNED_INT, nullptr);
        }
        glFrontFace(GL_CCW);
        glDisable(GL_CULL_FACE);

        drawParticles(viewProj, right, up);
    }

    void drawParticles(const Mat4& viewProj, Vector3 right, Vector3 up) {
        quads.clear();
        for (ParticleEmitter* e : emitters) {
            const float half = e->size * 0.5f;
            const Color c = e->color;
            const float life = std::max(e->lifetime, 1e-3f);
            for (const Particle& p : e->particles()) {
                const float alpha = c.a * Mathf::Clamp01(1.0f - p.age / life);
                const Vector3 r = right * half, u = up * half;
                const Vector3 corners[4] = {p.position - r - u, p.position + r - u, p.position + r + u,
                                            p.position - r + u};
                const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
                for (int i : {0, 1, 2, 0, 2, 3})
                    quads.push_back({corners[i].x, corners[i].y, corners[i].z, uv[i][0], uv[i][1], c.r, c.g, c.b, alpha});
            }
        }
        if (quads.empty()) return;
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glUseProgram(quadProgram);
        glUniformMatrix4fv(loc(quadProgram, "uTransform"), 1, GL_FALSE, viewProj.m);
        glUniform1i(loc(quadProgram, "uRound"), 1);
        quadTexture = white;
        flushQuads();
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    void flushQuads() {
        if (quads.empty()) return;
        glBindTexture(GL_TEXTURE_2D, quadTexture);
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads.size() * sizeof(QuadVertex)), quads.data(),
                     GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(quads.size()));
        quads.clear();
    }

    void addRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c, GLuint tex) {
        if (tex != quadTexture) {
            flushQuads();
            quadTexture = tex;
        }
        const QuadVertex a{x0, y0, 0, u0, v0, c.r, c.g, c.b, c.a}, b{x1, y0, 0, u1, v0, c.r, c.g, c.b, c.a},
            d{x1, y1, 0, u1, v1, c.r, c.g, c.b, c.a}, e{x0, y1, 0, u0, v1, c.r, c.g, c.b, c.a};
        quads.insert(quads.end(), {a, b, d, a, d, e});
    }

    void addTriangle(Vector2 p, Vector2 q, Vector2 r, Color c) {
        if (quadTexture != white) {
            flushQuads();
            quadTexture = white;
        }
        for (Vector2 v : {p, q, r}) quads.push_back({v.x, v.y, 0, 0.5f, 0.5f, c.r, c.g, c.b, c.a});
    }

    void drawImage(const Image& img, const Rect& r) {
        const Color c = img.color;
        float x0 = r.xMin(), x1 = r.xMax(), y0 = r.yMin(), y1 = r.yMax();
        if (img.type != ImageType::Filled) {
            addRect(x0, y0, x1, y1, 0, 0, 1, 1, c, white);
            return;
        }
        const float f = img.fillAmount();
        if (f <= 0.0f) return;
        switch (img.fillMethod) {
            case FillMethod::Horizontal:
                if (img.fillOrigin == 1) x0 = x1 - (x1 - x0) * f;
                else x1 = x0 + (x1 - x0) * f;
                addRect(x0, y0, x1, y1, 0, 0, 1, 1, c, white);
                break;
            case FillMethod::Vertical:
                if (img.fillOrigin == 1) y0 = y1 - (y1 - y0) * f;
                else y1 = y0 + (y1 - y0) * f;
                addRect(x0, y0, x1, y1, 0, 0, 1, 1, c, white);
                break;
            case FillMethod::Radial360: {
                // Clockwise from the origin side (0 bottom, 1 right, 2 top, 3 left).
                const Vector2 centre = r.center();
                const float hw = (x1 - x0) * 0.5f, hh = (y1 - y0) * 0.5f;
                const float start = (-90.0f - 90.0f * static_cast<float>(img.fillOrigin % 4)) * Mathf::Deg2Rad;
                const int steps = std::max(1, static_cast<int>(std::ceil(64.0f * f)));
                auto edge = [&](float a) {
                    const float dx = Mathf::Cos(a), dy = Mathf::Sin(a);
                    const float t = std::min(std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e9f,
                                             std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e9f);
                    return Vector2{centre.x + dx * t, centre.y + dy * t};
                };
                for (int i = 0; i < steps; ++i) {
                    const float a0 = start - 2.0f * Mathf::PI * f * static_cast<float>(i) / static_cast<float>(steps);
                    const float a1 = start - 2.0f * Mathf::PI * f * static_cast<float>(i + 1) / static_cast<float>(steps);
                    addTriangle(centre, edge(a0), edge(a1), c);
                }
                break;
            }
        }
    }

    void drawText(const Text& t, const Rect& r, float scale) {
        // Clamped before any float-to-int conversion: NaN or huge sizes would be undefined.
        const float size = static_cast<float>(t.fontSize) * scale;
        if (!std::isfinite(size) || !std::isfinite(r.width) || !std::isfinite(r.x) || !std::isfinite(r.y)) return;
        const int px = static_cast<int>(std::lround(Mathf::Clamp(size, 1.0f, 512.0f)));
        const int anchor = Mathf::Clamp(static_cast<int>(t.alignment), 0, 8);
        const int column = anchor % 3;
        const int row = anchor / 3;
        const int wrap = static_cast<int>(Mathf::Clamp(std::fabs(r.width), 0.0f, 16384.0f));
        TextTexture tex = text->get(t.text(), px, t.bold, t.italic, column, wrap);
        if (!tex.texture) return;
        const float w = static_cast<float>(tex.width), h = static_cast<float>(tex.height);
        float x = column == 0 ? r.xMin() : column == 1 ? r.center().x - w * 0.5f : r.xMax() - w;
        float top = row == 0 ? r.yMax() : row == 1 ? r.center().y + h * 0.5f : r.yMin() + h;
        x = std::round(x);
        top = std::round(top);
        // Surface rows run from the top, so the top edge takes v = 0.
        addRect(x, top - h, x + w, top, 0, 1, 1, 0, t.color, tex.texture);
    }

    void drawUiTree(GameObject& object, float scale, bool isRoot) {
        if (!object.activeInHierarchy()) return;
        if (!isRoot) {
            if (auto* nested = object.getComponent<Canvas>(); nested && !nested->enabled()) return;
        }
        Rect r;
        if (auto* img = object.getComponent<Image>(); img && img->isActiveAndEnabled() && img->screenRect(r))
            drawImage(*img, r);
        if (auto* txt = object.getComponent<Text>(); txt && txt->isActiveAndEnabled() && txt->screenRect(r))
            drawText(*txt, r, scale);
        for (Transform* child : object.transform().children()) drawUiTree(child->gameObject(), scale, false);
    }

    void drawUi(int width, int height) {
        if (canvases.empty()) return;
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glUseProgram(quadProgram);
        Mat4 ortho;
        ortho.at(0, 0) = 2.0f / static_cast<float>(width);
        ortho.at(1, 1) = 2.0f / static_cast<float>(height);
        ortho.at(0, 3) = -1.0f;
        ortho.at(1, 3) = -1.0f;
        glUniformMatrix4fv(loc(quadProgram, "uTransform"), 1, GL_FALSE, ortho.m);
        glUniform1i(loc(quadProgram, "uRound"), 0);
        quads.clear();
        quadTexture = white;
        for (Canvas* c : canvases) drawUiTree(c->gameObject(), c->scaleFactor(), true);
        flushQuads();
        glDisable(GL_BLEND);
    }
};

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() = default;

bool Renderer::init(std::string& why) {
    Impl& m = *impl_;
    m.live = true;
    m.meshProgram = link(kMeshVertex, kMeshFragment, why);
    m.skyProgram = m.meshProgram ? link(kSkyVertex, kSkyFragment, why) : 0;
    m.quadProgram = m.skyProgram ? link(kQuadVertex, kQuadFragment, why) : 0;
    if (!m.quadProgram) return false;
    m.upload(m.meshes[static_cast<std::size_t>(PrimitiveMesh::Box)], makeBox());
    m.upload(m.meshes[static_cast<std::size_t>(PrimitiveMesh::Sphere)], makeSphere());
    m.upload(m.meshes[static_cast<std::size_t>(PrimitiveMesh::Capsule)], makeCapsule());
    m.upload(m.meshes[static_cast<std::size_t>(PrimitiveMesh::Cylinder)], makeCylinder());
    m.upload(m.meshes[static_cast<std::size_t>(PrimitiveMesh::Plane)], makePlane());
    glGenVertexArrays(1, &m.emptyVao);
    glGenVertexArrays(1, &m.quadVao);
    glBindVertexArray(m.quadVao);
    glGenBuffers(1, &m.quadVbo);
    glBindBuffer(GL_ARRAY_BUFFER, m.quadVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offsetof(QuadVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex),
                          reinterpret_cast<const void*>(offsetof(QuadVertex, r)));
    glBindVertexArray(0);
    const std::uint8_t pixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &m.white);
    glBindTexture(GL_TEXTURE_2D, m.white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    m.text = std::make_unique<TextCache>();
    return true;
}

void Renderer::render(int width, int height) {
    Impl& m = *impl_;
    width = std::max(width, 1);
    height = std::max(height, 1);
    glViewport(0, 0, width, height);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m.collect();
    if (Camera* cam = Camera::main()) m.drawScene(*cam, width, height);
    m.drawUi(width, height);
    m.text->endFrame();
    glBindVertexArray(0);
    glUseProgram(0);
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
