#include "platform/render/shaders.h"

namespace pd::render::shaders {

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

const char* const meshFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
in vec3 vSurface;
in vec3 vLocalNormal;
in vec4 vShadow;
uniform vec4 uColor;
uniform int uPattern;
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
uniform int uShadowOn;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;
uniform vec2 uShadowFade;
out vec4 fragColor;

float hash(vec2 p) {
    vec3 p3 = fract(vec3(p.xyx) * 0.1031);
    p3 += dot(p3, p3.yzx + 33.33);
    return fract((p3.x + p3.y) * p3.z);
}
float noise(vec2 p) {
    vec2 i = floor(p), f = fract(p);
    vec2 u = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), u.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), u.x), u.y);
}
float fbm(vec2 p) {
    float s = 0.0, a = 0.5;
    for (int i = 0; i < 4; ++i) {
        s += a * noise(p);
        p = p * 2.03 + 17.1;
        a *= 0.5;
    }
    return s / 0.9375;
}
// 1 on lines `w` wide at every multiple of `period`, faded out where the
// pixel is too big to show them.
float lines(float x, float period, float w, float fw) {
    float d = abs(fract(x / period + 0.5) - 0.5) * period;
    float line = 1.0 - smoothstep(w, w + fw, d);
    return line * (1.0 - smoothstep(period * 0.1, period * 0.4, fw));
}
// Mortar or seams around cells of `size`, offset every other row by `shift`.
float cells(vec2 uv, vec2 size, float shift, float w, float fw, out vec2 cell) {
    float row = floor(uv.y / size.y);
    float x = uv.x / size.x + shift * mod(row, 2.0);
    cell = vec2(floor(x), row);
    vec2 q = vec2(fract(x) * size.x, fract(uv.y / size.y) * size.y);
    float d = min(min(q.x, size.x - q.x), min(q.y, size.y - q.y));
    float edge = 1.0 - smoothstep(w, w + fw, d);
    return edge * (1.0 - smoothstep(min(size.x, size.y) * 0.1, min(size.x, size.y) * 0.4, fw));
}

vec3 surface(vec3 base, vec2 uv, float fw) {
    // Grain finer than a few centimetres fades into the average far away.
    float fine = 1.0 - smoothstep(0.01, 0.05, fw);
    vec2 cell;
    if (uPattern == 1) {  // grass: patches, clumps and blades
        float patches = fbm(uv * 0.45);
        float clumps = noise(uv * 3.1);
        float blades = mix(0.5, noise(uv * 27.0), fine);
        return base * (0.7 + 0.45 * patches) * (0.9 + 0.2 * clumps) * (0.9 + 0.2 * blades);
    }
    if (uPattern == 2) {  // sand: wind ripples and grain
        float ripple = sin(uv.x * 4.0 + fbm(uv * 0.35) * 7.0) * 0.5 + 0.5;
        float grain = mix(0.5, hash(floor(uv * 60.0)), fine);
        return base * (0.86 + 0.1 * ripple + 0.12 * (grain - 0.5) + 0.1 * fbm(uv * 0.2));
    }
    if (uPattern == 3) {  // dirt: soft clods, small stones and grit
        float clods = fbm(uv * 0.6);
        float stones = smoothstep(0.74, 0.8, noise(uv * 16.0)) * (1.0 - smoothstep(0.02, 0.06, fw));
        float grain = mix(0.5, hash(floor(uv * 45.0)), fine);
        return base * (0.72 + 0.45 * clods + 0.2 * (grain - 0.5)) * (1.0 - 0.18 * stones);
    }
    if (uPattern == 4) {  // concrete: slabs two metres across
        float seam = max(lines(uv.x, 2.0, 0.012, fw), lines(uv.y, 2.0, 0.012, fw));
        float grain = mix(0.5, hash(floor(uv * 80.0)), fine);
        return base * (0.8 + 0.25 * fbm(uv * 1.3) + 0.1 * (grain - 0.5)) * (1.0 - 0.35 * seam);
    }
    if (uPattern == 5) {  // brick: running bond, light mortar
        float mortar = cells(uv, vec2(0.36, 0.12), 0.5, 0.012, fw, cell);
        vec3 brick = base * (0.72 + 0.45 * hash(cell)) * (0.9 + 0.2 * mix(0.5, noise(uv * 25.0), fine));
        return mix(brick, vec3(0.70, 0.68, 0.63), mortar);
    }
    if (uPattern == 6) {  // wood: planks with grain
        float row = floor(uv.y / 0.18);
        float grain = sin(uv.y * 110.0 + fbm(vec2(uv.x * 0.7, uv.y * 10.0) + row * 3.1) * 9.0);
        float board = hash(vec2(row, floor(uv.x / 2.4 + hash(vec2(row, 7.0)))));
        float gap = max(lines(uv.y, 0.18, 0.006, fw), lines(uv.x + hash(vec2(row, 7.0)) * 2.4, 2.4, 0.006, fw));
        return base * (0.75 + 0.3 * board) * (0.9 + 0.1 * grain * fine) * (1.0 - 0.5 * gap);
    }
    if (uPattern == 7) {  // metal: brushed panels
        float brushed = mix(0.5, noise(vec2(uv.x * 3.0, uv.y * 90.0)), fine);
        float seam = max(lines(uv.x, 1.2, 0.008, fw), lines(uv.y, 1.2, 0.008, fw));
        vec2 r = abs(fract(uv / 0.3) - 0.5);
        float nearSeam = max(lines(uv.x, 1.2, 0.06, fw), lines(uv.y, 1.2, 0.06, fw));
        float rivet = (1.0 - smoothstep(0.05, 0.08, length(r))) * nearSeam * (1.0 - smoothstep(0.01, 0.03, fw));
        return base * (0.82 + 0.14 * brushed + 0.08 * fbm(uv * 0.4)) * (1.0 - 0.4 * seam) * (1.0 + 0.3 * rivet);
    }
    if (uPattern == 8) {  // camo: three blotch tones over the base
        float a = fbm(uv * 0.5), b = fbm(uv * 0.5 + vec2(31.7, 11.3));
        float edge = max(fw * 2.0, 0.02);
        vec3 c = base;
        c = mix(c, base * 0.5, smoothstep(0.55 - edge, 0.55 + edge, a));
        c = mix(c, base * vec3(1.35, 1.25, 0.85), smoothstep(0.6 - edge, 0.6 + edge, b));
        c = mix(c, base * 0.28, smoothstep(0.34 + edge, 0.34 - edge, a));
        return c;
    }
    if (uPattern == 9) {  // asphalt: dark grit with light chips
        float h = hash(floor(uv * 70.0));
        float grit = mix(0.5, h, fine);
        float chip = step(0.97, hash(floor(uv * 70.0) + 3.7)) * fine;
        return base * (0.75 + 0.25 * fbm(uv * 0.25) + 0.3 * (grit - 0.5)) + vec3(0.25) * chip;
    }
    if (uPattern == 10) {  // roof: overlapping tiles
        float seams = cells(uv, vec2(0.22, 0.26), 0.5, 0.008, fw, cell);
        float f = fract(uv.y / 0.26);
        float shade = mix(0.85, 0.62 + 0.45 * f, 1.0 - smoothstep(0.03, 0.12, fw));
        return base * shade * (0.85 + 0.3 * hash(cell)) * (1.0 - 0.45 * seams);
    }
    if (uPattern == 11) {  // crate: a frame and a brace over planks, a metre a side
        vec2 q = fract(uv);
        float frame = 1.0 - smoothstep(0.09, 0.09 + fw, min(min(q.x, 1.0 - q.x), min(q.y, 1.0 - q.y)));
        float brace = 1.0 - smoothstep(0.05, 0.05 + fw, abs(q.x - q.y) * 0.7071);
        float boards = max(frame, brace);
        float gap = lines(uv.y, 0.2, 0.006, fw) * (1.0 - boards);
        float outline = max(lines(uv.x, 1.0, 0.008, fw), lines(uv.y, 1.0, 0.008, fw));
        float grain = sin(uv.y * 90.0 + fbm(vec2(uv.x * 0.7, uv.y * 9.0)) * 8.0) * fine;
        return base * (0.78 + 0.3 * boards + 0.06 * grain) * (1.0 - 0.5 * gap) * (1.0 - 0.5 * outline);
    }
    // The skin patterns below are sized for guns and bodies, not for buildings.
    if (uPattern == 12) {  // digital: square pixels of four tones, 1.5 cm a side
        vec2 px = floor(uv / 0.015);
        float a = noise(px * 0.18), b = noise(px * 0.18 + vec2(19.3, 7.1));
        float q = floor((a * 0.7 + b * 0.3) * 4.0) / 3.0;
        return base * mix(0.45, 1.25, q);
    }
    if (uPattern == 13) {  // tiger: dark wavy stripes across a light coat
        float wave = uv.x * 22.0 + sin(uv.y * 31.0) * 1.4 + fbm(uv * 12.0) * 2.5;
        float stripe = smoothstep(0.62, 0.7, abs(sin(wave)));
        return mix(base, base * 0.18, stripe);
    }
    if (uPattern == 14) {  // woodland: camo blotches a hand wide
        float a = fbm(uv * 6.0), b = fbm(uv * 6.0 + vec2(31.7, 11.3));
        float edge = max(fw * 12.0, 0.02);
        vec3 c = base;
        c = mix(c, base * 0.55, smoothstep(0.52 - edge, 0.52 + edge, a));
        c = mix(c, base * vec3(1.3, 1.2, 0.8), smoothstep(0.62 - edge, 0.62 + edge, b));
        c = mix(c, base * 0.25, smoothstep(0.36 + edge, 0.36 - edge, a));
        return c;
    }
    return base;
}

float shadowLight() {
    if (uShadowOn == 0) return 1.0;
    vec3 c = vShadow.xyz / vShadow.w * 0.5 + 0.5;
    if (c.x <= 0.0 || c.x >= 1.0 || c.y <= 0.0 || c.y >= 1.0 || c.z >= 1.0) return 1.0;
    float lit = 0.0;
    for (int i = 0; i < 4; ++i) {
        vec2 o = vec2(float(i & 1) - 0.5, float(i >> 1) - 0.5) * uShadowTexel * 1.5;
        lit += texture(uShadowMap, vec3(c.xy + o, c.z));
    }
    lit *= 0.25;
    float fade = smoothstep(uShadowFade.x, uShadowFade.y, distance(vWorld, uCameraPos));
    return mix(lit, 1.0, fade);
}

void main() {
    vec3 n = normalize(vNormal);
    vec3 base = uColor.rgb;
    if (uPattern != 0) {
        vec3 an = abs(vLocalNormal);
        vec2 uv = (an.y >= an.x && an.y >= an.z) ? vSurface.xz : (an.x >= an.z ? vSurface.zy : vSurface.xy);
        vec3 fw3 = fwidth(vSurface);
        base = clamp(surface(base, uv, max(max(fw3.x, fw3.y), fw3.z)), 0.0, 1.0);
    }
    float fog = clamp((distance(vWorld, uCameraPos) - uFogRange.x) / max(uFogRange.y - uFogRange.x, 1e-3), 0.0, 1.0);
    // glow: shines by itself (muzzle flashes, lamps), so no light falls on it.
    if (uPattern == 15) {
        fragColor = vec4(mix(base, uFogColor, fog), uColor.a);
        return;
    }
    vec3 light = uAmbient;
    for (int i = 0; i < uDirCount; ++i) {
        float k = max(dot(n, uDirTowards[i]), 0.0);
        if (i == 0) k *= shadowLight();
        light += uDirColor[i] * k;
    }
    for (int i = 0; i < uPointCount; ++i) {
        vec3 d = uPointPos[i] - vWorld;
        float dist = length(d);
        float fall = clamp(1.0 - dist / uPointRange[i], 0.0, 1.0);
        light += uPointColor[i] * max(dot(n, d / max(dist, 1e-4)), 0.0) * fall * fall;
    }
    vec3 lit = base * light;
    fragColor = vec4(mix(lit, uFogColor, fog), uColor.a);
}
)";

const char* const depthVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * (uModel * vec4(aPosition, 1.0)); }
)";

const char* const depthFragment = R"(#version 330 core
void main() {}
)";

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
