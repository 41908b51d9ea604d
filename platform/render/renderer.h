#pragma once
// Draws the current world with OpenGL 3.3 core: through every enabled camera
// in depth order, the sky, the mesh renderers on active objects within the
// draw distance, lit by directional and point lights, with the first
// directional light's shadow map, the generated surfaces and distance fog,
// and the particles as camera-facing quads; then the UI canvases in sorting
// order, with the generated sprites, sliders and on-screen controls. The
// quality settings choose the anti-aliasing, the shadow map and the draw
// distance every frame. Needs a current context (Window makes one).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pd::render {

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Builds shaders and meshes; false with a reason when the context cannot.
    bool init(std::string& why);
    // Draws into the bound framebuffer, `width` x `height` pixels.
    void render(int width, int height);
    // A plain "Loading..." frame, for the time a scene takes to build.
    void renderLoading(int width, int height);
    // Whether the context draws in software (Mesa's llvmpipe or softpipe, and the like).
    bool software() const;
    // RGBA, rows from the top, of the bound framebuffer.
    std::vector<std::uint8_t> readPixels(int width, int height) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A framebuffer of its own (colour and depth), for pictures of frames.
class OffscreenTarget {
public:
    OffscreenTarget() = default;
    ~OffscreenTarget();
    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    bool create(int width, int height);
    void bind() const;
    static void bindWindow();

private:
    void release();
    unsigned framebuffer_ = 0;
    unsigned colour_ = 0;
    unsigned depth_ = 0;
};

// Writes RGBA rows (top first) as a PNG.
bool writePng(const std::string& file, int width, int height, const std::vector<std::uint8_t>& rgba);

}  // namespace pd::render
