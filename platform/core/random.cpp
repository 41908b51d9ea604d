/*
 * Draws from one process-wide generator, with a list of forced numbers that value() uses up first
 * while a scope is alive. The other draws are computed from value(), so the number and order of
 * its calls decide what a seed or a forced list produces. A forced number leaves the generator
 * where it was.
 */
#include "platform/core/random.h"

#include <cmath>
#include <random>

namespace pd {
namespace {
struct State {
    std::mt19937 engine{12345u};
    std::vector<float> forced;
    std::size_t next = 0;
    int scopes = 0;
};
State& state() {
    static State s;
    return s;
}
}  // namespace

void Random::initState(std::uint32_t seed) { state().engine.seed(seed); }

float Random::value() {
    State& s = state();
    if (s.scopes > 0 && s.next < s.forced.size()) {
        float v = s.forced[s.next++];
        // A forced 1.0 becomes the largest float below 1, which keeps the half-open range.
        return v < 0 ? 0.0f : (v >= 1.0f ? std::nextafter(1.0f, 0.0f) : v);
    }
    // 24 random bits: every float in [0, 1) this can give is exact.
    return static_cast<float>(s.engine() >> 8) * (1.0f / 16777216.0f);
}

int Random::range(int min, int max) {
    // An empty range uses up no draw.
    if (max <= min) return min;
    double span = static_cast<double>(max) - static_cast<double>(min);
    // range(2, 6) at 0.3: span 4, floor(1.2) = 1, result 3.
    int offset = static_cast<int>(std::floor(static_cast<double>(value()) * span));
    return min + std::min(offset, static_cast<int>(span) - 1);
}

float Random::range(float min, float max) { return min + (max - min) * value(); }

Vector3 Random::insideUnitSphere() {
    // Direction uniform on the sphere, radius by the cube root so volume is uniform.
    Vector3 dir = onUnitSphere();
    float r = std::cbrt(value());
    return dir * r;
}

Vector3 Random::onUnitSphere() {
    // Height is drawn first, then angle; equal steps in z cover equal areas of the sphere.
    float z = 2.0f * value() - 1.0f;
    float phi = 2.0f * Mathf::PI * value();
    float s = std::sqrt(std::max(0.0f, 1.0f - z * z));
    return {s * std::cos(phi), s * std::sin(phi), z};
}

Vector2 Random::insideUnitCircle() {
    // The square root spreads points evenly by area: 0.25 gives radius 0.5.
    float r = std::sqrt(value());
    float phi = 2.0f * Mathf::PI * value();
    return {r * std::cos(phi), r * std::sin(phi)};
}

Random::ScopedDraws::ScopedDraws(std::vector<float> values) {
    State& s = state();
    // Replaces any list already in force.
    s.forced = std::move(values);
    s.next = 0;
    ++s.scopes;
}

Random::ScopedDraws::~ScopedDraws() {
    State& s = state();
    if (--s.scopes == 0) {
        s.forced.clear();
        s.next = 0;
    }
}

}  // namespace pd
