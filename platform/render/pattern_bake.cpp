/*
 * Evaluates procedural patterns on the CPU, one texel at a time. bakePattern takes the image size
 * and the tile's metres from layoutOf, then calls surface at each texel's centre and packs the
 * returned Texel into bytes. surface builds its patterns from noise and line helpers whose
 * lattices repeat after a given count of cells. Those counts must equal the tile's metres times
 * the scale applied to uv, so layoutOf and surface have to change together. The helpers keep no
 * state between calls, which lets rows be baked on several threads in any order.
 */
#include "platform/render/pattern_bake.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <system_error>
#include <thread>

namespace pd::render {
namespace {

struct V2 {
    float x, y;
};
struct V3 {
    float x, y, z;
};

V2 operator+(V2 a, V2 b) { return {a.x + b.x, a.y + b.y}; }
V2 operator*(V2 a, float k) { return {a.x * k, a.y * k}; }

float fract(float x) { return x - std::floor(x); }
float clamp01(float x) { return std::clamp(x, 0.0f, 1.0f); }
float smoothstep(float e0, float e1, float x) {
    const float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}
float mix(float a, float b, float t) { return a + (b - a) * t; }
V3 mix(V3 a, V3 b, float t) { return {mix(a.x, b.x, t), mix(a.y, b.y, t), mix(a.z, b.z, t)}; }
// Non-negative remainder of lattice coordinates, so the noise wraps at the tile.
float wrap(float i, float period) { return i - std::floor(i / period) * period; }

// The shader's hash of a lattice point, in the same float steps.
float hash(V2 p) {
    V3 p3{fract(p.x * 0.1031f), fract(p.y * 0.1031f), fract(p.x * 0.1031f)};
    const float d = p3.x * (p3.y + 33.33f) + p3.y * (p3.z + 33.33f) + p3.z * (p3.x + 33.33f);
    p3 = {p3.x + d, p3.y + d, p3.z + d};
    return fract((p3.x + p3.y) * p3.z);
}
// Wrapping before hashing makes opposite edges agree: with a period of 4, cell 4 hashes as cell 0
// and cell -1 as cell 3.
float hashWrapped(V2 cell, V2 period) { return hash({wrap(cell.x, period.x), wrap(cell.y, period.y)}); }

// Value noise on a lattice that repeats every `period` cells.
float noise(V2 p, V2 period) {
    const V2 i{std::floor(p.x), std::floor(p.y)}, f{p.x - i.x, p.y - i.y};
    // These weights have zero slope at the lattice points, so neighbouring cells join without a
    // crease.
    const V2 u{f.x * f.x * (3.0f - 2.0f * f.x), f.y * f.y * (3.0f - 2.0f * f.y)};
    const float a = hashWrapped(i, period), b = hashWrapped({i.x + 1, i.y}, period);
    const float c = hashWrapped({i.x, i.y + 1}, period), d = hashWrapped({i.x + 1, i.y + 1}, period);
    return mix(mix(a, b, u.x), mix(c, d, u.x), u.y);
}
// Four octaves, each twice as fine (and its lattice twice as long) as the last.
float fbm(V2 p, V2 period) {
    float s = 0.0f, a = 0.5f;
    for (int i = 0; i < 4; ++i) {
        s += a * noise(p, period);
        // Doubling p and period together keeps the tile: with period 4, x and x + 4 become 8
        // apart, and the next period is 8. The constant shift keeps the octaves' lattices from
        // lining up at the origin and does not affect the repeat.
        p = p * 2.0f + V2{17.1f, 17.1f};
        period = period * 2.0f;
        a *= 0.5f;
    }
    // The weights 0.5, 0.25, 0.125 and 0.0625 add up to 0.9375, so this brings the sum back to the
    // range of one noise call.
    return s / 0.9375f;
}
// Strength of a line centred on every multiple of `period`. d is the distance to the nearest one:
// x = 1.9 with period 2 gives 0.1. w is half the line's width, and fw softens its edge by a texel.
float lines(float x, float period, float w, float fw) {
    const float d = std::fabs(fract(x / period + 0.5f) - 0.5f) * period;
    const float line = 1.0f - smoothstep(w, w + fw, d);
    // Fades lines too fine for the texel size: full while fw is up to a tenth of the period, gone
    // at four tenths.
    return line * (1.0f - smoothstep(period * 0.1f, period * 0.4f, fw));
}
// Mortar or seams around cells of `size`, every other row shifted; `count` cells make a tile.
float cells(V2 uv, V2 size, float shift, float w, float fw, V2 count, V2& cell) {
    const float row = std::floor(uv.y / size.y);
    // Odd rows move by `shift` of a cell. With a shift, the rows only meet at the tile's edge if
    // count.y is even, as with the 20 brick rows and 8 roof rows.
    const float x = uv.x / size.x + shift * wrap(row, 2.0f);
    // A cell cut by the tile's edge keeps one identity: in a shifted brick row x runs on to 10.5,
    // and column 10 wraps to 0, the other half of the same brick.
    cell = {wrap(std::floor(x), count.x), wrap(row, count.y)};
    const V2 q{fract(x) * size.x, fract(uv.y / size.y) * size.y};
    const float d = std::min(std::min(q.x, size.x - q.x), std::min(q.y, size.y - q.y));
    const float edge = 1.0f - smoothstep(w, w + fw, d);
    return edge * (1.0f - smoothstep(std::min(size.x, size.y) * 0.1f, std::min(size.x, size.y) * 0.4f, fw));
}

struct Texel {
    V3 factor{1, 1, 1};
    float add = 0.0f;
};
V3 grey(float k) { return {k, k, k}; }

constexpr float kPi = 3.14159265358979f;

// What each pattern makes of a white surface at uv (metres); `fw` is a texel.
Texel surface(int pattern, V2 uv, float fw) {
    V2 cell{};
    switch (pattern) {
        // Each period is the 8 m tile times the scale: 8 * 0.5 = 4, 8 * 3.125 = 25, 8 * 27 = 216.
        case 1: {  // grass: patches, clumps and blades
            const float patches = fbm(uv * 0.5f, {4, 4});
            const float clumps = noise(uv * 3.125f, {25, 25});
            const float blades = noise(uv * 27.0f, {216, 216});
            return {grey((0.7f + 0.45f * patches) * (0.9f + 0.2f * clumps) * (0.9f + 0.2f * blades))};
        }
        case 2: {  // sand: wind ripples and grain
            // The sine runs through 10 pi over 8 m, five whole waves, so it closes at the edge;
            // the fbm term bends the ripples.
            const float ripple = std::sin(uv.x * (5.0f * kPi / 4.0f) + fbm(uv * 0.375f, {3, 3}) * 7.0f) * 0.5f + 0.5f;
            const float grain = hashWrapped({std::floor(uv.x * 64), std::floor(uv.y * 64)}, {512, 512});
            return {grey(0.86f + 0.1f * ripple + 0.12f * (grain - 0.5f) + 0.1f * fbm(uv * 0.25f, {2, 2}))};
        }
        case 3: {  // dirt: soft clods, small stones and grit
            const float clods = fbm(uv * 0.625f, {5, 5});
            const float stones = smoothstep(0.74f, 0.8f, noise(uv * 16.0f, {128, 128}));
            const float grain = hashWrapped({std::floor(uv.x * 48), std::floor(uv.y * 48)}, {384, 384});
            return {grey((0.72f + 0.45f * clods + 0.2f * (grain - 0.5f)) * (1.0f - 0.18f * stones))};
        }
        case 4: {  // concrete: slabs two metres across
            const float seam = std::max(lines(uv.x, 2.0f, 0.012f, fw), lines(uv.y, 2.0f, 0.012f, fw));
            const float grain = hashWrapped({std::floor(uv.x * 64), std::floor(uv.y * 64)}, {512, 512});
            return {grey((0.8f + 0.25f * fbm(uv * 1.25f, {10, 10}) + 0.1f * (grain - 0.5f)) * (1.0f - 0.35f * seam))};
        }
        case 5: {  // brick: running bond, light mortar
            const float mortar = cells(uv, {0.36f, 0.12f}, 0.5f, 0.012f, fw, {10, 20}, cell);
            const float brick = (0.72f + 0.45f * hash(cell)) * (0.9f + 0.2f * noise(uv * 25.0f, {90, 60}));
            // Where mortar is 1 the factor is 0 and the added colour stands alone, so the
            // material's colour does not tint it.
            return {grey(brick * (1.0f - mortar)), mortar};
        }
        case 6: {  // wood: planks with grain
            const float row = wrap(std::floor(uv.y / 0.18f), 10.0f);
            // Each row gets its own shift, as a share of the 2.4 m board length. The end joints in
            // `gap` use the same shift, so a board's tone changes exactly at its joint.
            const float offset = hash({row, 7.0f});
            const float grain = std::sin(uv.y * (64.0f * kPi / 1.8f) +
                                         fbm(V2{uv.x * 0.625f, uv.y * 10.0f} + V2{row * 3.1f, row * 3.1f}, {3, 18}) * 9.0f);
            const float board = hash({row, wrap(std::floor(uv.x / 2.4f + offset), 2.0f)});
            const float gap = std::max(lines(uv.y, 0.18f, 0.006f, fw), lines(uv.x + offset * 2.4f, 2.4f, 0.006f, fw));
            return {grey((0.75f + 0.3f * board) * (0.9f + 0.1f * grain) * (1.0f - 0.5f * gap))};
        }
        case 7: {  // metal: brushed panels
            const float brushed = noise({uv.x * 3.125f, uv.y * 90.0f}, {15, 432});
            const float seam = std::max(lines(uv.x, 1.2f, 0.008f, fw), lines(uv.y, 1.2f, 0.008f, fw));
            const V2 r{std::fabs(fract(uv.x / 0.3f) - 0.5f), std::fabs(fract(uv.y / 0.3f) - 0.5f)};
            const float nearSeam = std::max(lines(uv.x, 1.2f, 0.06f, fw), lines(uv.y, 1.2f, 0.06f, fw));
            const float rivet = (1.0f - smoothstep(0.05f, 0.08f, std::hypot(r.x, r.y))) * nearSeam;
            return {grey((0.82f + 0.14f * brushed + 0.08f * fbm(uv * (5.0f / 12.0f), {2, 2})) * (1.0f - 0.4f * seam) *
                         (1.0f + 0.3f * rivet))};
        }
        case 8: {  // camo: three blotch tones over the base
            const float a = fbm(uv * 0.5f, {4, 4}), b = fbm(uv * 0.5f + V2{31.7f, 11.3f}, {4, 4});
            const float edge = 0.02f;
            V3 c{1, 1, 1};
            c = mix(c, grey(0.5f), smoothstep(0.55f - edge, 0.55f + edge, a));
            c = mix(c, V3{1.35f, 1.25f, 0.85f}, smoothstep(0.6f - edge, 0.6f + edge, b));
            // The edges are reversed, so this grows as a drops: 0 at 0.36, 1 at 0.32. Mixed last,
            // it covers the other tones.
            c = mix(c, grey(0.28f), smoothstep(0.34f + edge, 0.34f - edge, a));
            return {c};
        }
        case 9: {  // asphalt: dark grit with light chips
            const V2 grit{std::floor(uv.x * 64), std::floor(uv.y * 64)};
            const float h = hashWrapped(grit, {512, 512});
            const V2 wrapped{wrap(grit.x, 512), wrap(grit.y, 512)};
            // The offset is added after wrapping, so chips repeat with the tile while drawing on a
            // different hash than the grit.
            const float chip = hash(wrapped + V2{3.7f, 3.7f}) >= 0.97f ? 1.0f : 0.0f;
            return {grey(0.75f + 0.25f * fbm(uv * 0.25f, {2, 2}) + 0.3f * (h - 0.5f)), chip};
        }
        case 10: {  // roof: overlapping tiles
            const float seams = cells(uv, {0.22f, 0.26f}, 0.5f, 0.008f, fw, {10, 8}, cell);
            // Rises from 0 to 1 across each course and drops back at the next, shading it from
            // 0.62 to 1.07 before the tile's own tone.
            const float f = fract(uv.y / 0.26f);
            return {grey((0.62f + 0.45f * f) * (0.85f + 0.3f * hash(cell)) * (1.0f - 0.45f * seams))};
        }
        case 11: {  // crate: a frame and a brace over planks, a metre a side
            const V2 q{fract(uv.x), fract(uv.y)};
            const float frame =
                1.0f - smoothstep(0.09f, 0.09f + fw, std::min(std::min(q.x, 1.0f - q.x), std::min(q.y, 1.0f - q.y)));
            // |x - y| / sqrt 2 is the distance to the diagonal running from corner to corner.
            const float brace = 1.0f - smoothstep(0.05f, 0.05f + fw, std::fabs(q.x - q.y) * 0.7071f);
            const float boards = std::max(frame, brace);
            const float gap = lines(uv.y, 0.2f, 0.006f, fw) * (1.0f - boards);
            const float outline = std::max(lines(uv.x, 1.0f, 0.008f, fw), lines(uv.y, 1.0f, 0.008f, fw));
            const float grain = std::sin(uv.y * (28.0f * kPi) + fbm({uv.x * 2.0f, uv.y * 9.0f}, {2, 9}) * 8.0f);
            return {grey((0.78f + 0.3f * boards + 0.06f * grain) * (1.0f - 0.5f * gap) * (1.0f - 0.5f * outline))};
        }
        case 12: {  // digital: square pixels of four tones, 1.5 cm a side
            const V2 px{std::floor(uv.x / 0.015f), std::floor(uv.y / 0.015f)};
            const float k = 46.0f / 256.0f;
            const float a = noise(px * k, {46, 46}), b = noise(px * k + V2{19.3f, 7.1f}, {46, 46});
            // Quantises to thirds: a blend of 0.6 gives floor(2.4) / 3 = 2/3, a factor of about
            // 0.98.
            const float q = std::floor((a * 0.7f + b * 0.3f) * 4.0f) / 3.0f;
            return {grey(mix(0.45f, 1.25f, q))};
        }
        case 13: {  // tiger: dark wavy stripes across a light coat
            // 7 pi and 10 pi a metre give 7 and 10 whole waves over the 2 m tile; taking |sin|
            // below doubles the stripes to 14.
            const float wave = uv.x * (7.0f * kPi) + std::sin(uv.y * (10.0f * kPi)) * 1.4f + fbm(uv * 12.0f, {24, 24}) * 2.5f;
            const float stripe = smoothstep(0.62f, 0.7f, std::fabs(std::sin(wave)));
            return {grey(1.0f - 0.82f * stripe)};
        }
        case 14: {  // woodland: camo blotches a hand wide
            const float a = fbm(uv * 6.0f, {12, 12}), b = fbm(uv * 6.0f + V2{31.7f, 11.3f}, {12, 12});
            const float edge = 0.02f;
            V3 c{1, 1, 1};
            c = mix(c, grey(0.55f), smoothstep(0.52f - edge, 0.52f + edge, a));
            c = mix(c, V3{1.3f, 1.2f, 0.8f}, smoothstep(0.62f - edge, 0.62f + edge, b));
            c = mix(c, grey(0.25f), smoothstep(0.36f + edge, 0.36f - edge, a));
            return {c};
        }
        default: return {};
    }
}

struct Layout {
    int size;
    float tileX, tileY;
    bool crisp;
    std::array<float, 3> add;
};

// Tiles are whole numbers of each pattern's cells, seams and waves; ground
// patterns get finer texels (they are seen from a metre or two away).
Layout layoutOf(int pattern) {
    switch (pattern) {
        case 1: case 2: case 3: case 4: return {512, 8.0f, 8.0f, false, {}};
        case 5: return {256, 3.6f, 2.4f, false, {0.70f, 0.68f, 0.63f}};
        case 6: return {256, 4.8f, 1.8f, false, {}};
        case 7: return {512, 4.8f, 4.8f, false, {}};
        case 8: return {256, 8.0f, 8.0f, false, {}};
        case 9: return {512, 8.0f, 8.0f, false, {0.25f, 0.25f, 0.25f}};
        case 10: return {256, 2.2f, 2.08f, false, {}};
        case 11: return {256, 1.0f, 1.0f, false, {}};
        // 3.84 m over 256 texels is 1.5 cm, one texel for each square of the pattern.
        case 12: return {256, 3.84f, 3.84f, true, {}};
        case 13: case 14: return {256, 2.0f, 2.0f, false, {}};
        default: return {0, 1.0f, 1.0f, false, {}};
    }
}

// Rounds to nearest and clips what 8 bits cannot hold; an unchanged factor of 1 arrives as 0.5 and
// is stored as 128.
std::uint8_t toByte(float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

}  // namespace

PatternImage bakePattern(int pattern) {
    PatternImage image;
    const Layout layout = layoutOf(pattern);
    if (layout.size <= 0) return image;
    image.size = layout.size;
    image.tileX = layout.tileX;
    image.tileY = layout.tileY;
    image.crisp = layout.crisp;
    image.add = layout.add;
    const int n = layout.size;
    image.rgba.resize(static_cast<std::size_t>(n) * static_cast<std::size_t>(n) * 4);
    const float du = layout.tileX / static_cast<float>(n), dv = layout.tileY / static_cast<float>(n);
    // The coarser axis counts: brick texels are about 14 mm by 9.4 mm, so fw is 14 mm.
    const float fw = std::max(du, dv);
    // Hands out rows: each thread takes the next unclaimed one, so no two write the same bytes.
    std::atomic<int> nextRow{0};
    auto work = [&] {
        for (int y = nextRow++; y < n; y = nextRow++) {
            std::uint8_t* out = &image.rgba[static_cast<std::size_t>(y) * static_cast<std::size_t>(n) * 4];
            for (int x = 0; x < n; ++x, out += 4) {
                const Texel t = surface(pattern, {(static_cast<float>(x) + 0.5f) * du, (static_cast<float>(y) + 0.5f) * dv}, fw);
                out[0] = toByte(t.factor.x * 0.5f);
                out[1] = toByte(t.factor.y * 0.5f);
                out[2] = toByte(t.factor.z * 0.5f);
                out[3] = toByte(t.add);
            }
        }
    };
    // The calling thread counts as one: 8 cores give 7 helpers. hardware_concurrency may report 0,
    // which makes this -1 and starts none.
    const int helpers = std::min(static_cast<int>(std::thread::hardware_concurrency()), 8) - 1;
    std::vector<std::thread> threads;
    for (int i = 0; i < helpers; ++i) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            // A thread the system refuses costs only speed: the caller's own work() below takes on
            // the rows left over.
            break;
        }
    }
    work();
    // The threads hold references to locals, so they must finish before the return; destroying an
    // unjoined std::thread would end the program.
    for (std::thread& t : threads) t.join();
    return image;
}

}  // namespace pd::render
