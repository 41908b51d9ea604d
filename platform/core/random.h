#pragma once
// The one source of game randomness. Seeded once per run (--seed), so a run
// with the same seed, frame time and input repeats exactly.
//
// Tests fix draws with Random::ScopedDraws: while one is alive, value() hands
// out the listed numbers in order (then goes back to the generator), and every
// other draw is derived from value(), so a listed 0.5 makes range(0, 10) give 5.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace pd {

class Random {
public:
    static void initState(std::uint32_t seed);
    // Uniform in [0, 1).
    static float value();
    // Integers: min included, max excluded (max <= min gives min).
    static int range(int min, int max);
    // Floats: both ends included.
    static float range(float min, float max);
    // Uniform over the ball of radius 1.
    static Vector3 insideUnitSphere();
    static Vector3 onUnitSphere();
    static Vector2 insideUnitCircle();

    class ScopedDraws {
    public:
        explicit ScopedDraws(std::vector<float> values);
        ~ScopedDraws();
        ScopedDraws(const ScopedDraws&) = delete;
        ScopedDraws& operator=(const ScopedDraws&) = delete;
    };
};

}  // namespace pd
