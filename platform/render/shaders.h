#pragma once
// GLSL 3.30 sources of the renderer's programs.

namespace pd::render::shaders {

// Lit meshes: directional and point lights, the first directional light's
// shadow map, the baked surface patterns and distance fog. The fragment
// source has no #version line: the renderer puts it in front with the
// variant's TEXTURED and SHADOWS (0 or 1).
extern const char* const meshVertex;
extern const char* const meshFragment;
// Depth only, from the light, for the shadow map.
extern const char* const depthVertex;
extern const char* const depthFragment;
// One triangle over the screen; the ray through each pixel picks the sky colour.
extern const char* const skyVertex;
extern const char* const skyFragment;
// Flat coloured or textured quads: UI in pixels, particles in the world.
extern const char* const quadVertex;
extern const char* const quadFragment;

}  // namespace pd::render::shaders
