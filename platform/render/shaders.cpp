/*
 * Holds the GLSL for four vertex and fragment pairs, compiled by the driver at run time, so a
 * mistake here shows only then. Each vertex stage hands its `out` values to its fragment stage by
 * name, so a rename has to reach both. The mesh pair compares against the depths that the depth
 * pair draws, so the two need the same light matrix; the sky and quad pairs stand alone.
 */
#include "platform/render/shaders.h"

namespace pd::render::shaders {

// The shadow position is pushed uShadowNormalBias along the world normal, so that a lit face does
// not meet its own stored depth and shade itself in stripes. uNormalMatrix is separate from uModel
// because under uneven scaling normals do not turn as positions do.
const char* const meshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormalMatrix;
uniform mat3 uSurfaceFrame;
uniform mat4 uLightViewProj;
uniform float uShadowNormalBias;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vSurface;
out vec3 vLocalNormal;
out vec4 vShadow;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vNormal = uNormalMatrix * aNormal;
    // The world position in the object's own (unscaled) axes: metres along its faces.
    vSurface = uSurfaceFrame * world.xyz;
    vLocalNormal = aNormal;
    vShadow = uLightViewProj * vec4(world.xyz + normalize(vNormal) * uShadowNormalBias, 1.0);
    gl_Position = uViewProj * world;
}
)";

// Compiled in variants, each with only the work it needs (a software
// rasteriser runs every branch of a shader for every pixel): TEXTURED samples
// a baked pattern (pattern_bake.h), SHADOWS reads the sun's shadow map (1: one
// filtered tap, for the small maps of the low levels; 2: four), and
// DIR_COUNT and POINT_COUNT are the lights it adds up, fixed so that the loops
// unroll (a loop bound by a uniform costs a software rasteriser dearly).
const char* const meshFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vSurface;
in vec3 vLocalNormal;
in vec4 vShadow;
uniform vec4 uColor;
uniform float uUnlit;
uniform vec3 uAmbient;
#if DIR_COUNT > 0
uniform vec3 uDirTowards[DIR_COUNT];
uniform vec3 uDirColor[DIR_COUNT];
#endif
#if POINT_COUNT > 0
uniform vec3 uPointPos[POINT_COUNT];
uniform vec3 uPointColor[POINT_COUNT];
uniform float uPointRange[POINT_COUNT];
#endif
uniform vec3 uCameraPos;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
#if TEXTURED
uniform sampler2D uPattern;
uniform vec2 uPatternScale;
uniform vec3 uPatternAdd;
#endif
#if SHADOWS
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform vec2 uShadowFade;
#endif
out vec4 fragColor;

#if SHADOWS
float shadowLight() {
    vec3 c = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
#if SHADOWS == 1
    float lit = texture(uShadowMap, c);
#else
    float lit = 0.0;
    for (int i = 0; i < 4; ++i) {
        vec2 o = vec2(float(i & 1) - 0.5, float(i >> 1) - 0.5) * uShadowTexel * 1.5;
        lit += texture(uShadowMap, vec3(c.xy + o, c.z));
    }
    lit *= 0.25;
#endif
    float fade = smoothstep(uShadowFade.x, uShadowFade.y, distance(vWorld, uCameraPos));
    return mix(lit, 1.0, fade);
}
#endif

void main() {
    vec3 n = normalize(vNormal);
    vec3 base = uColor.rgb;
#if TEXTURED
    // Metres along the face the surface mostly looks along, in the object's own axes.
    vec3 an = abs(vLocalNormal);
    vec2 uv = (an.y >= an.x && an.y >= an.z) ? vSurface.xz : (an.x >= an.z ? vSurface.zy : vSurface.xy);
    vec4 t = texture(uPattern, uv * uPatternScale);
    base = clamp(base * t.rgb * 2.0 + uPatternAdd * t.a, 0.0, 1.0);
#endif
    float fog = clamp((distance(vWorld, uCameraPos) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
    vec3 light = uAmbient;
#if DIR_COUNT > 0
    for (int i = 0; i < DIR_COUNT; ++i) {
        float k = max(dot(n, uDirTowards[i]), 0.0);
#if SHADOWS
        if (i == 0) k *= shadowLight();
#endif
        light += uDirColor[i] * k;
    }
#endif
#if POINT_COUNT > 0
    for (int i = 0; i < POINT_COUNT; ++i) {
        vec3 d = uPointPos[i] - vWorld;
        float dist = length(d);
        float fall = clamp(1.0 - dist / uPointRange[i], 0.0, 1.0);
        light += uPointColor[i] * max(dot(n, d / max(dist, 1e-4)), 0.0) * fall * fall;
    }
#endif
    // glow: shines by itself (muzzle flashes, lamps), so no light falls on it.
    vec3 lit = mix(base * light, base, uUnlit);
    fragColor = vec4(mix(lit, uFogColor, fog), uColor.a);
}
)";

// Multiplies by uModel and uLightViewProj as the mesh vertex stage does, so the stored depths are
// comparable with vShadow. It reads location 0 alone, the position in the mesh layout too.
const char* const depthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (uModel * vec4(aPosition, 1.0)); }
)";

// Empty because depth is stored without any fragment output.
const char* const depthFragment = R"(#version 330 core
void main() {}
)";

// gl_VertexID 0, 1 and 2 give the corners (-1,-1), (3,-1) and (-1,3), which cover the -1 to 1
// square without any vertex attributes. With z equal to w the sky lies on the far plane: a strict
// less-than depth test against a buffer cleared to 1 would drop it.
const char* const skyVertex = R"(#version 330 core
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const skyFragment = R"(#version 330 core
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

const char* const quadVertex = R"(#version 330 core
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

// The texture is sampled even for a flat quad, so it takes a white texel to leave vColor
// unchanged. uRound fades alpha from 0.6 of the way out to nothing at the edge, which needs UVs
// that span 0 to 1 over the quad.
const char* const quadFragment = R"(#version 330 core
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

}  // namespace pd::render::shaders
