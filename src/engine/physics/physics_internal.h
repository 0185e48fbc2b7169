// Helpers shared by the physics sources: conversions between the engine's
// types and Box2D's, and the transform bookkeeping.
#pragma once

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/physics.h"

namespace clamber {

// Not being destroyed. Everything the physics layer holds is removed from it
// in onDestroy, before its memory goes, so "destroy called" is the question.
inline bool standing(const Component& c) { return !c.destroying(); }
inline bool standing(const Object& o) { return !o.destroying(); }

inline b2Vec2 toB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 toVec(b2Vec2 v) { return {v.x, v.y}; }

inline b2BodyType toB2(BodyType t) {
    switch (t) {
        case BodyType::Kinematic: return b2_kinematicBody;
        case BodyType::Static: return b2_staticBody;
        default: return b2_dynamicBody;
    }
}

// The rotation about z of a (mostly 2D) rotation, in radians.
inline float zAngleRad(const Quat& q) {
    if (q.x == 0 && q.y == 0) return 2.0f * std::atan2(q.z, q.w);
    Vec3 r = q * Vec3{1, 0, 0};
    return std::atan2(r.y, r.x);
}

// `q` turned to the z angle of the rotation `r`; a pure z rotation stays
// one, any tilt about x or y (a mirrored sprite) is kept.
inline Quat withZAngle(const Quat& q, const b2Rot& r) {
    if (q.x == 0 && q.y == 0) {
        // Half-angle from the cosine and sine Box2D already has (no sincos).
        float w = std::sqrt(std::max(0.0f, 0.5f * (1.0f + r.c)));
        if (w < 1e-4f) return {0, 0, 1, 0};
        return {0, 0, r.s / (2.0f * w), w};
    }
    Vec3 e = q.eulerAngles();
    return Quat::euler(e.x, e.y, r.GetAngle() * kRad2Deg);
}

// Changes whenever the transform or any of its parents below `stop`
// changes (stamps only grow, and re-parenting touches the child).
inline uint64_t chainStamp(const Transform& t, const Transform* stop) {
    uint64_t sum = 0;
    for (const Transform* p = &t; p && p != stop; p = p->parent()) sum += p->changeStamp();
    return sum;
}

// Box2D refuses polygons whose points are welded together or that have no
// area; such slivers are left out of a collider.
inline bool usablePolygon(const b2Vec2* pts, int n) {
    if (n < 3) return false;
    int distinct = 0;
    for (int i = 0; i < n; ++i) {
        bool unique = true;
        for (int k = 0; k < i; ++k)
            if (b2DistanceSquared(pts[i], pts[k]) < 0.25f * b2_linearSlop * b2_linearSlop) unique = false;
        distinct += unique ? 1 : 0;
    }
    if (distinct < 3) return false;
    float area = 0;
    for (int i = 0; i < n; ++i) area += b2Cross(pts[i], pts[(i + 1) % n]);
    return std::fabs(area) * 0.5f > b2_epsilon * 100.0f;
}

}  // namespace clamber
