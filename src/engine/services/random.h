// The global random generator. Seed it (--seed N) and a run repeats exactly.
#pragma once

#include <cstdint>
#include <random>

#include "engine/scene/math.h"

namespace clamber {

class Random {
public:
    explicit Random(uint64_t seed = 1) : engine_(seed) {}
    void seed(uint64_t s) { engine_.seed(s); }
    // Uniform whole number with both bounds included; min > max swaps them.
    int range(int minInclusive, int maxInclusive);
    // Uniform float in [min, max].
    float range(float min, float max);
    float value() { return range(0.0f, 1.0f); }  // [0, 1]
    Vec3 insideUnitSphere();
    Vec2 insideUnitCircle();
    std::mt19937_64& engine() { return engine_; }

private:
    std::mt19937_64 engine_;
};

// The process-wide generator the game draws from.
Random& random();

}  // namespace clamber
