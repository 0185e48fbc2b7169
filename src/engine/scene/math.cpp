/*
 * Converts rotations between Euler degrees, axis and angle, and quaternions, and combines, applies
 * and blends them. Products apply the right factor first, which euler() builds on and
 * eulerAngles() undoes. Rotating, blending and measuring expect unit quaternions.
 */
#include "engine/scene/math.h"

namespace clamber {

Quat Quat::euler(Vec3 deg) {
    // Applied z first, then x, then y: q = qy * qx * qz.
    float hx = deg.x * kDeg2Rad * 0.5f, hy = deg.y * kDeg2Rad * 0.5f, hz = deg.z * kDeg2Rad * 0.5f;
    Quat qx{std::sin(hx), 0, 0, std::cos(hx)};
    Quat qy{0, std::sin(hy), 0, std::cos(hy)};
    Quat qz{0, 0, std::sin(hz), std::cos(hz)};
    return qy * qx * qz;
}

Quat Quat::angleAxis(float deg, Vec3 axis) {
    Vec3 a = axis.normalized();
    float h = deg * kDeg2Rad * 0.5f;
    float s = std::sin(h);
    return {a.x * s, a.y * s, a.z * s, std::cos(h)};
}

// fmod keeps the sign, so -90 becomes 270. Values within 1e-4 of 360 snap to 0, as a tiny negative
// angle plus 360 can round to 360 itself.
static float wrap360(float d) {
    d = std::fmod(d, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f - 1e-4f) d = 0;
    return d;
}

Vec3 Quat::eulerAngles() const {
    // Inverse of euler(): rotation matrix of qy*qx*qz.
    float sinX = 2.0f * (w * x - y * z);
    // Rounding can push the sine just past 1, where asin gives NaN.
    sinX = std::clamp(sinX, -1.0f, 1.0f);
    float ax = std::asin(sinX);
    float ay, az;
    if (std::fabs(sinX) < 0.9999f) {
        ay = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
        az = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
    } else {
        // With x near 90 or -90 degrees, y and z turn about the same axis, so y takes the whole
        // turn: (90, 30, 10) comes back as (90, 20, 0).
        ay = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
        az = 0;
    }
    return {wrap360(ax * kRad2Deg), wrap360(ay * kRad2Deg), wrap360(az * kRad2Deg)};
}

Quat Quat::operator*(const Quat& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
}

Vec3 Quat::operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = Vec3::cross(u, v) * 2.0f;
    return v + t * w + Vec3::cross(u, t);
}

Quat Quat::normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    if (l < 1e-9f) return identity();
    return {x / l, y / l, z / l, w / l};
}

Quat Quat::slerp(Quat a, Quat b, float t) {
    float d = dot(a, b);
    // q and -q are the same rotation; flipping b takes the shorter way round.
    if (d < 0) { b = {-b.x, -b.y, -b.z, -b.w}; d = -d; }
    // Nearly equal rotations would divide by a sine close to 0, so they are blended linearly and
    // rescaled to unit length.
    if (d > 0.9995f) {
        Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
        return r.normalized();
    }
    float th = std::acos(d);
    float s = std::sin(th);
    float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return {a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb};
}

float Quat::angle(const Quat& a, const Quat& b) {
    float d = std::min(std::fabs(dot(a, b)), 1.0f);
    return 2.0f * std::acos(d) * kRad2Deg;
}

// From 350 to 10 the difference is -340, which becomes 20.
float deltaAngle(float fromDeg, float toDeg) {
    float d = std::fmod(toDeg - fromDeg, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}

}  // namespace clamber
