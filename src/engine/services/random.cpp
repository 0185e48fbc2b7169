/*
 * Draws numbers and points from one seeded engine, so the order and number of draws decide all
 * later results.
 */
#include "engine/services/random.h"

#include <utility>

namespace clamber {

int Random::range(int minInclusive, int maxInclusive) {
    if (minInclusive > maxInclusive) std::swap(minInclusive, maxInclusive);
    return std::uniform_int_distribution<int>(minInclusive, maxInclusive)(engine_);
}

float Random::range(float min, float max) {
    if (min > max) std::swap(min, max);
    // Equal bounds return without a draw, so the engine does not advance.
    if (min == max) return min;
    // Draw on a closed interval: the upper bound is reachable.
    double u = static_cast<double>(engine_() >> 11) * (1.0 / 9007199254740991.0);
    return static_cast<float>(min + (max - min) * u);
}

Vec3 Random::insideUnitSphere() {
    // Rejection sampling keeps the density even: points come from the enclosing cube until one
    // lies within radius 1, about 52% of tries.
    for (;;) {
        Vec3 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (p.sqrLength() <= 1.0f) return p;
    }
}

Vec2 Random::insideUnitCircle() {
    for (;;) {
        Vec2 p{range(-1.0f, 1.0f), range(-1.0f, 1.0f)};
        if (p.sqrLength() <= 1.0f) return p;
    }
}

Random& random() {
    static Random r;
    return r;
}

}  // namespace clamber
