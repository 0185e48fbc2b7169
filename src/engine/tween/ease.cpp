/*
 * Computes the eases that need more than a plain power, and evaluates and parses keyframe curves.
 * easeValue settles t outside 0..1 and the plain powers inline and passes the rest to curvedEase,
 * whose formulas may therefore assume t strictly inside the range. Curves arrive through
 * FieldCodec::read or directly through parseEaseCurve, which rejects times that do not strictly
 * ascend. EaseCurve::evaluate depends on that order, both to find the segment and to divide by its
 * length.
 */
#include "engine/tween/ease.h"

#include <algorithm>
#include <string>

namespace clamber {

namespace {

using ease_detail::plainPower;
using ease_detail::powIn;
using ease_detail::powInOut;
using ease_detail::powOut;

// Four parabolas with the same steepness n, each centred on its own stretch of time. They meet at
// 1 because n equals d squared: the second arc is centred on 1.5/d with its low point at 0.75, and
// at its edges, 0.5/d away, it adds 0.25. Changing n or d alone would make the joints jump.
float bounceOut(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) { t -= 1.5f / d; return n * t * t + 0.75f; }
    if (t < 2.5f / d) { t -= 2.25f / d; return n * t * t + 0.9375f; }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

// Amplitude below 1 would not reach the end value; it is raised to 1.
float elastic(float t, float amplitude, float period, bool in) {
    // NaN is tested first because std::max would hand it straight back. The floor of 1 also keeps
    // 1 / a within the domain of asin.
    float a = std::isnan(amplitude) ? 1.0f : std::max(amplitude, 1.0f);
    float p = period > 0 ? period : 0.3f;
    // Phase shift that makes the wave meet its fixed end. With a = 1 and p = 0.3, s is 0.075, a
    // quarter period, so the out form at t = 0 is sin(-pi/2) + 1 = 0.
    float s = p / (2 * kPi) * std::asin(1 / a);
    if (in) {
        float u = t - 1;
        return -(a * std::pow(2.0f, 10 * u) * std::sin((u - s) * 2 * kPi / p));
    }
    return a * std::pow(2.0f, -10 * t) * std::sin((t - s) * 2 * kPi / p) + 1;
}

float flash(float t, float count) {
    // A count of 2 gives three segments: up, down, up. At t = 0.4 the position is 1.2, so k is 1,
    // frac is 0.2 and the falling segment returns 0.8.
    int n = std::isnan(count) ? 2 : std::max(1, static_cast<int>(std::lround(count)));
    int segments = 2 * n - 1;  // odd, so the last segment rises to 1
    float pos = t * segments;
    int k = std::min(static_cast<int>(pos), segments - 1);
    float frac = pos - k;
    return k % 2 == 0 ? frac : 1 - frac;
}

}  // namespace

// The parameter overshoot has three meanings here: the amplitude for Elastic, the overshoot for
// Back and the number of flashes for the Flash forms. A direct call with a plain power still
// works, by way of plainPower.
float ease_detail::curvedEase(Ease ease, float t, float overshoot, float period) {
    switch (ease) {
    case Ease::Linear:
    case Ease::InQuad:
    case Ease::OutQuad:
    case Ease::InOutQuad:
    case Ease::InCubic:
    case Ease::OutCubic:
    case Ease::InOutCubic: {
        float v = t;
        plainPower(ease, t, v);
        return v;
    }
    case Ease::InSine: return 1 - std::cos(t * kPi * 0.5f);
    case Ease::OutSine: return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine: return -(std::cos(kPi * t) - 1) * 0.5f;
    case Ease::InQuart: return powIn(t, 4);
    case Ease::OutQuart: return powOut(t, 4);
    case Ease::InOutQuart: return powInOut(t, 4);
    case Ease::InQuint: return powIn(t, 5);
    case Ease::OutQuint: return powOut(t, 5);
    case Ease::InOutQuint: return powInOut(t, 5);
    // The exponentials miss their ends slightly: this one tends to 2^-10, about 0.001, as t nears
    // 0. The exact 0 and 1 come from the early returns in easeValue.
    case Ease::InExpo: return std::pow(2.0f, 10 * t - 10);
    case Ease::OutExpo: return 1 - std::pow(2.0f, -10 * t);
    case Ease::InOutExpo:
        return t < 0.5f ? std::pow(2.0f, 20 * t - 10) * 0.5f : (2 - std::pow(2.0f, -20 * t + 10)) * 0.5f;
    case Ease::InCirc: return 1 - std::sqrt(1 - t * t);
    case Ease::OutCirc: return std::sqrt(1 - (t - 1) * (t - 1));
    case Ease::InOutCirc:
        return t < 0.5f ? (1 - std::sqrt(1 - 4 * t * t)) * 0.5f
                        : (std::sqrt(1 - (2 - 2 * t) * (2 - 2 * t)) + 1) * 0.5f;
    case Ease::InElastic: return elastic(t, overshoot, period, true);
    case Ease::OutElastic: return elastic(t, overshoot, period, false);
    case Ease::InOutElastic: {
        // The default period is chosen here because elastic would replace a period of 0 with 0.3.
        float p = period > 0 ? period : 0.45f;
        return t < 0.5f ? elastic(2 * t, overshoot, p, true) * 0.5f
                        : elastic(2 * t - 1, overshoot, p, false) * 0.5f + 0.5f;
    }
    case Ease::InBack: {
        // With the default, the curve dips to about -0.1 near t = 0.42. An overshoot of 0 leaves a
        // plain cubic.
        float s = std::isnan(overshoot) ? 1.70158f : overshoot;
        return (s + 1) * t * t * t - s * t * t;
    }
    case Ease::OutBack: {
        float s = std::isnan(overshoot) ? 1.70158f : overshoot;
        float u = t - 1;
        return 1 + (s + 1) * u * u * u + s * u * u;
    }
    case Ease::InOutBack: {
        // Each half is scaled by 0.5, which would halve the dip too; the factor 1.525 makes up for
        // it and keeps the default dip at about -0.1.
        float s = (std::isnan(overshoot) ? 1.70158f : overshoot) * 1.525f;
        float u = 2 * t;
        if (u < 1) return u * u * ((s + 1) * u - s) * 0.5f;
        u -= 2;
        return (u * u * ((s + 1) * u + s) + 2) * 0.5f;
    }
    case Ease::InBounce: return 1 - bounceOut(1 - t);
    case Ease::OutBounce: return bounceOut(t);
    case Ease::InOutBounce:
        return t < 0.5f ? (1 - bounceOut(1 - 2 * t)) * 0.5f : (1 + bounceOut(2 * t - 1)) * 0.5f;
    case Ease::Flash: return flash(t, overshoot);
    // The flash forms bend time before counting segments. With two flashes, t = 0.5 becomes 0.25
    // and position 0.75, so the first half of the tween covers less than one of the three
    // segments.
    case Ease::InFlash: return flash(powIn(t, 2), overshoot);
    case Ease::OutFlash: return flash(powOut(t, 2), overshoot);
    case Ease::InOutFlash: return flash(powInOut(t, 2), overshoot);
    }
    return t;
}

float EaseCurve::evaluate(float t) const {
    if (keys.empty()) return t;
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    // First key after t; keys are few, a linear scan beats a search.
    size_t i = 1;
    while (keys[i].time <= t) ++i;
    // A number t that passes the returns above lies strictly between the first and last times, so
    // there are at least two keys and the scan stops at the last one or sooner.
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    float dt = b.time - a.time;
    float s = (t - a.time) / dt;
    float s2 = s * s, s3 = s2 * s;
    // Cubic Hermite blend. Tangents are slopes per unit of time while s runs 0..1 over the
    // segment, hence the factor dt. Between (0, 0) and (0.5, 0.9) with flat tangents, t = 0.25
    // gives s = 0.5 and the value 0.45.
    return (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * dt * a.outTangent +
           (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * dt * b.inTangent;
}

namespace {

// The finiteness test matters for order as well: a NaN time would pass the <= comparison in
// parseEaseCurve.
float number(const json& j, const char* what) {
    if (!j.is_number()) throw FieldError(std::string(what) + ": expected a number");
    float v = j.get<float>();
    if (!std::isfinite(v)) throw FieldError(std::string(what) + ": not a finite number");
    return v;
}

}  // namespace

// Stops at the first bad key and puts its index before the message, as in "key 2: time: expected a
// number". An empty list gives an empty curve.
EaseCurve parseEaseCurve(const json& j) {
    if (!j.is_array()) throw FieldError("expected a list of curve keys");
    EaseCurve c;
    c.keys.reserve(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const json& k = j[i];
        std::string at = "key " + std::to_string(i);
        EaseCurve::Key key;
        try {
            if (k.is_array()) {
                if (k.size() != 2 && k.size() != 4)
                    throw FieldError("expected [time, value] or [time, value, inTangent, outTangent]");
                key.time = number(k[0], "time");
                key.value = number(k[1], "value");
                if (k.size() == 4) {
                    key.inTangent = number(k[2], "inTangent");
                    key.outTangent = number(k[3], "outTangent");
                }
            } else if (k.is_object()) {
                for (auto it = k.begin(); it != k.end(); ++it)
                    if (it.key() != "time" && it.key() != "value" && it.key() != "inTangent" &&
                        it.key() != "outTangent")
                        throw FieldError("unknown field '" + it.key() + "'");
                if (!k.contains("time")) throw FieldError("missing 'time'");
                if (!k.contains("value")) throw FieldError("missing 'value'");
                key.time = number(k["time"], "time");
                key.value = number(k["value"], "value");
                if (k.contains("inTangent")) key.inTangent = number(k["inTangent"], "inTangent");
                if (k.contains("outTangent")) key.outTangent = number(k["outTangent"], "outTangent");
            } else {
                throw FieldError("expected a key object or list");
            }
            // Equal times are refused too, since they would make dt zero in evaluate.
            if (!c.keys.empty() && key.time <= c.keys.back().time)
                throw FieldError("time " + std::to_string(key.time) + " is not after the previous key's " +
                                 std::to_string(c.keys.back().time));
        } catch (const FieldError& e) {
            throw FieldError(at + ": " + e.what());
        }
        c.keys.push_back(key);
    }
    return c;
}

void FieldCodec<EaseCurve>::read(const json& j, EaseCurve& v, LoadContext&) {
    if (j.is_null()) { v = {}; return; }
    v = parseEaseCurve(j);
}

}  // namespace clamber
