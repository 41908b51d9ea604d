#pragma once
// Coloured, textured triangles gathered and drawn together: the UI in pixels
// and the particles in the world. A change of texture draws what is gathered.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/rect.h"

namespace pd::render {

class QuadBatch {
public:
    QuadBatch() = default;
    ~QuadBatch();
    QuadBatch(const QuadBatch&) = delete;
    QuadBatch& operator=(const QuadBatch&) = delete;

    // Needs a current context; false with a reason when the program will not build.
    bool init(std::string& why);
    // A 1x1 white texture: flat colour.
    unsigned white() const { return white_; }

    // Starts gathering with `transform` (column-major 4x4); `soft` fades each
    // quad to a round blob (particles).
    void begin(const float* transform, bool soft);
    void flush();

    void rect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, Color c, unsigned tex);
    // Cut down to `clip`; the texture coordinates follow the cut.
    void clippedRect(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1, const Rect& clip,
                     Color c, unsigned tex);
    // Texture coordinates from where each corner sits in `box`.
    void triangle(Vector2 p, Vector2 q, Vector2 r, Color c, const Rect& box, unsigned tex);
    // Corners counter-clockwise from the bottom left, in the world.
    void quad(const Vector3 (&corners)[4], Color c);

private:
    struct Vertex {
        float x, y, z, u, v, r, g, b, a;
    };
    void use(unsigned tex);

    unsigned program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0;
    int transformLoc_ = -1, softLoc_ = -1;
    unsigned texture_ = 0;
    std::vector<Vertex> vertices_;
    bool live_ = false;
};

}  // namespace pd::render
