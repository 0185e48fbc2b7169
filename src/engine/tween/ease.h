// Easing: how a tween's normalised time (0..1) becomes its progress (0..1).
//
//   float p = easeValue(Ease::OutQuad, 0.5f);            // 0.75
//   EaseCurve c{{{0, 0}, {0.5f, 0.9f}, {1, 1}}};          // keyframes from content
//   float q = c.evaluate(0.25f);
//
// Every ease returns exactly 0 at t = 0 and exactly 1 at t = 1; in between,
// Back and Elastic overshoot below 0 or above 1 and the flashes swing back
// and forth. Values of t outside 0..1 are clamped first.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "engine/scene/content.h"

namespace clamber {

enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    // Progress jumps back and forth between 0 and 1 a number of times
    // (the overshoot parameter, default 2) and ends at 1; the In, Out and
    // InOut forms bunch the flashes towards the end, the start or both ends.
    Flash, InFlash, OutFlash, InOutFlash,
};

template <>
struct EnumNames<Ease> {
    static constexpr std::array names{
        "Linear",
        "InSine", "OutSine", "InOutSine",
        "InQuad", "OutQuad", "InOutQuad",
        "InCubic", "OutCubic", "InOutCubic",
        "InQuart", "OutQuart", "InOutQuart",
        "InQuint", "OutQuint", "InOutQuint",
        "InExpo", "OutExpo", "InOutExpo",
        "InCirc", "OutCirc", "InOutCirc",
        "InElastic", "OutElastic", "InOutElastic",
        "InBack", "OutBack", "InOutBack",
        "InBounce", "OutBounce", "InOutBounce",
        "Flash", "InFlash", "OutFlash", "InOutFlash",
    };
};

// The parameter of Back (overshoot, default 1.70158), Elastic (amplitude,
// default 1) and the flashes (number of flashes, default 2). NaN picks the
// ease's own default. `period` shapes Elastic (0 picks 0.3, or 0.45 for
// InOutElastic) and is ignored elsewhere.
//
// Inline for the plain powers (Linear, Quad, Cubic): a tween updates
// thousands of times a frame, most of them with one of these.
namespace ease_detail {
// t to the power n, multiplied out.
constexpr float powIn(float t, int n) {
    float r = t;
    for (int i = 1; i < n; ++i) r *= t;
    return r;
}
constexpr float powOut(float t, int n) { return 1 - powIn(1 - t, n); }
constexpr float powInOut(float t, int n) {
    return t < 0.5f ? powIn(2 * t, n) * 0.5f : 1 - powIn(2 - 2 * t, n) * 0.5f;
}
// The plain powers at t in 0..1; false for every other ease.
constexpr bool plainPower(Ease ease, float t, float& out) {
    switch (ease) {
    case Ease::Linear: out = t; return true;
    case Ease::InQuad: out = powIn(t, 2); return true;
    case Ease::OutQuad: out = powOut(t, 2); return true;
    case Ease::InOutQuad: out = powInOut(t, 2); return true;
    case Ease::InCubic: out = powIn(t, 3); return true;
    case Ease::OutCubic: out = powOut(t, 3); return true;
    case Ease::InOutCubic: out = powInOut(t, 3); return true;
    default: return false;
    }
}
// Every other ease, t strictly inside 0..1.
float curvedEase(Ease ease, float t, float overshoot, float period);
}  // namespace ease_detail

inline float easeValue(Ease ease, float t, float overshoot = NAN, float period = 0) {
    if (!(t > 0)) return 0;  // also NaN
    if (t >= 1) return 1;
    if (float v; ease_detail::plainPower(ease, t, v)) return v;
    return ease_detail::curvedEase(ease, t, overshoot, period);
}

// A curve of keyframes with Hermite tangents, evaluated at the tween's
// normalised time. Before the first key it holds the first value, after the
// last key the last value. An empty curve means "no curve": a tween given
// one keeps its ease.
struct EaseCurve {
    struct Key {
        float time = 0, value = 0;
        float inTangent = 0, outTangent = 0;  // slope, value per unit of time
    };
    std::vector<Key> keys;  // ascending time

    bool empty() const { return keys.empty(); }
    float evaluate(float t) const;
    // A straight line from (0, 0) to (1, 1).
    static EaseCurve linear() { return {{{0, 0, 1, 1}, {1, 1, 1, 1}}}; }
};

// In content a curve is a list of keys, each {"time": t, "value": v,
// "inTangent": a, "outTangent": b} (tangents default to 0) or [t, v] or
// [t, v, in, out]. Times must be finite and strictly ascending.
template <>
struct FieldCodec<EaseCurve> {
    static void read(const json& j, EaseCurve& v, LoadContext& ctx);
};
// Reads a curve outside a scene load; throws FieldError.
EaseCurve parseEaseCurve(const json& j);

}  // namespace clamber
