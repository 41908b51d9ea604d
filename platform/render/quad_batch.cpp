/*
 * Collects coloured, textured triangles in a vertex list and draws each run that shares a texture
 * with one call. init must succeed before drawing; begin then sets the program and transform, the
 * shape methods append vertices, and flush uploads and draws what is queued. A change of texture
 * flushes by itself, but the last run stays queued until the caller calls flush. Shapes are drawn
 * in the order they were added, which blending depends on.
 */
#include "platform/render/quad_batch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <epoxy/gl.h>
#include <string>

#include "platform/render/gl_program.h"
#include "platform/render/shaders.h"

namespace pd::render {

QuadBatch::~QuadBatch() {
    // live_ is set only once the program has linked, so a batch whose init failed makes no GL call
    // here; otherwise the context must still be current.
    if (!live_) return;
    glDeleteBuffers(1, &vbo_);
    glDeleteVertexArrays(1, &vao_);
    glDeleteTextures(1, &white_);
    glDeleteProgram(program_);
}

bool QuadBatch::init(std::string& why) {
    program_ = linkProgram(shaders::quadVertex, shaders::quadFragment, why);
    if (!program_) return false;
    live_ = true;
    transformLoc_ = glGetUniformLocation(program_, "uTransform");
    softLoc_ = glGetUniformLocation(program_, "uRound");
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vbo_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glEnableVertexAttribArray(0);
    // Position is read from offset 0, so it has to stay first in Vertex. Locations 0, 1 and 2 must
    // match the shader's inputs.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<const void*>(offsetof(Vertex, r)));
    glBindVertexArray(0);
    const std::uint8_t pixel[4] = {255, 255, 255, 255};
    glGenTextures(1, &white_);
    glBindTexture(GL_TEXTURE_2D, white_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return true;
}

void QuadBatch::begin(const float* transform, bool soft) {
    // Vertices still queued from an earlier begin are dropped, not drawn, so flush first.
    vertices_.clear();
    texture_ = white_;
    glUseProgram(program_);
    glUniformMatrix4fv(transformLoc_, 1, GL_FALSE, transform);
    glUniform1i(softLoc_, soft ? 1 : 0);
}

void QuadBatch::flush() {
    if (vertices_.empty()) return;
    glBindTexture(GL_TEXTURE_2D, texture_);
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(vertices_.size()));
    vertices_.clear();
}

void QuadBatch::use(unsigned tex) {
    if (tex == texture_) return;
    // Queued vertices belong to the old texture and must be drawn before it is replaced.
    flush();
    texture_ = tex;
}

void QuadBatch::rect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c,
                     unsigned tex) {
    // Everything here is blended by its alpha: a clear one changes no pixel,
    // and a full-screen one still costs a software rasteriser a whole pass.
    if (!(c.a > 0.0f)) return;
    use(tex);
    const Vertex a{x0, y0, 0, u0, v0, c.r, c.g, c.b, c.a}, b{x1, y0, 0, u1, v0, c.r, c.g, c.b, c.a},
        d{x1, y1, 0, u1, v1, c.r, c.g, c.b, c.a}, e{x0, y1, 0, u0, v1, c.r, c.g, c.b, c.a};
    vertices_.insert(vertices_.end(), {a, b, d, a, d, e});
}

void QuadBatch::clippedRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                            const Rect& clip, Color c, unsigned tex) {
    const float cx0 = std::max(x0, clip.xMin()), cx1 = std::min(x1, clip.xMax());
    const float cy0 = std::max(y0, clip.yMin()), cy1 = std::min(y1, clip.yMax());
    if (cx0 >= cx1 || cy0 >= cy1) return;
    // Texture coordinates follow the cut: a rect 100 wide with u from 0 to 1, clipped at 25,
    // starts at u = 0.25, so the image is cropped, not squeezed.
    auto lerpU = [&](float x) { return x1 > x0 ? u0 + (u1 - u0) * (x - x0) / (x1 - x0) : u0; };
    auto lerpV = [&](float y) { return y1 > y0 ? v0 + (v1 - v0) * (y - y0) / (y1 - y0) : v0; };
    rect(cx0, cy0, cx1, cy1, lerpU(cx0), lerpV(cy0), lerpU(cx1), lerpV(cy1), c, tex);
}

void QuadBatch::triangle(Vector2 p, Vector2 q, Vector2 r, Color c, const Rect& box, unsigned tex) {
    // Written as a negation so a NaN alpha is skipped too.
    if (!(c.a > 0.0f)) return;
    use(tex);
    for (Vector2 v : {p, q, r}) {
        // Coordinates are the vertex's place in `box`: 10 into a box 40 wide gives 0.25. A box
        // without extent gives the middle, avoiding a division by zero.
        const float u = box.width != 0.0f ? (v.x - box.xMin()) / std::fabs(box.width) : 0.5f;
        const float w = box.height != 0.0f ? (v.y - box.yMin()) / std::fabs(box.height) : 0.5f;
        vertices_.push_back({v.x, v.y, 0, u, w, c.r, c.g, c.b, c.a});
    }
}

void QuadBatch::quad(const Vector3 (&corners)[4], Color c) {
    if (!(c.a > 0.0f)) return;
    use(white_);
    static constexpr float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Corners must go round the outline in order, as both triangles share the diagonal from 0 to
    // 2.
    for (int i : {0, 1, 2, 0, 2, 3})
        vertices_.push_back({corners[i].x, corners[i].y, corners[i].z, uv[i][0], uv[i][1], c.r, c.g, c.b, c.a});
}

}  // namespace pd::render
