// Building blocks of the sound generator: oscillators, envelopes, filters,
// a reverb and a seeded noise source. Everything is mono, 44.1 kHz, in
// floating point; nothing here reads a clock or a global random source, so
// the same calls always give the same samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace synth {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;
constexpr double kTau = 2 * kPi;

using Buffer = std::vector<float>;

inline double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }
inline size_t samples(double seconds) { return static_cast<size_t>(std::max(0.0, seconds) * kRate + 0.5); }

// xorshift64*: small, fast and the same on every machine.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint64_t next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1Dull;
    }
    double uniform() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }  // [0, 1)
    double bipolar() { return uniform() * 2 - 1; }
    int below(int n) { return static_cast<int>(uniform() * n); }

private:
    uint64_t s_;
};

// Attack, decay, sustain level, release (seconds); the note holds for `hold`
// seconds before its release.
struct Adsr {
    double a = 0.005, d = 0.1, s = 0.7, r = 0.1;
    double operator()(double t, double hold) const {
        if (t < 0) return 0;
        double level;
        if (t < a)
            level = t / a;
        else if (t < a + d)
            level = 1 - (1 - s) * (t - a) / d;
        else
            level = s;
        if (t > hold) {
            double held = (*this)(hold, hold + 1);
            double k = (t - hold) / r;
            return k >= 1 ? 0 : held * (1 - k) * (1 - k);
        }
        return level;
    }
    double length(double hold) const { return hold + r; }
};

// Exponential decay from 1 with the given time to fall to 1/e.
inline double decay(double t, double tau) { return t < 0 ? 0 : std::exp(-t / tau); }

// PolyBLEP: rounds off the steps of saw and square waves, which keeps
// their high notes free of aliasing whistles.
inline double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1;
    }
    if (t > 1 - dt) {
        t = (t - 1) / dt;
        return t * t + t + t + 1;
    }
    return 0;
}

enum class Wave { Sine, Triangle, Saw, Square, Pulse25 };

class Osc {
public:
    double phase = 0;  // 0..1
    double step(double hz, Wave w) {
        double dt = hz / kRate;
        double t = phase, v = 0;
        switch (w) {
            case Wave::Sine: v = std::sin(kTau * t); break;
            case Wave::Triangle: v = 1 - 4 * std::fabs(t - 0.5); break;
            case Wave::Saw: v = 2 * t - 1 - polyBlep(t, dt); break;
            case Wave::Square:
            case Wave::Pulse25: {
                double duty = w == Wave::Square ? 0.5 : 0.25;
                v = t < duty ? 1 : -1;
                v += polyBlep(t, dt);
                double t2 = t - duty;
                if (t2 < 0) t2 += 1;
                v -= polyBlep(t2, dt);
                if (w == Wave::Pulse25) v += 0.5;  // centre it: a quarter up, three down
                break;
            }
        }
        phase += dt;
        phase -= std::floor(phase);
        return v;
    }
};

// Biquad filters after the well-known cookbook formulas.
class Biquad {
public:
    enum Kind { LowPass, HighPass, BandPass };
    void set(Kind k, double hz, double q) {
        hz = std::clamp(hz, 10.0, kRate * 0.45);
        double w = kTau * hz / kRate, c = std::cos(w), al = std::sin(w) / (2 * q);
        double b0, b1, b2, a0 = 1 + al, a1 = -2 * c, a2 = 1 - al;
        switch (k) {
            case LowPass: b0 = (1 - c) / 2; b1 = 1 - c; b2 = (1 - c) / 2; break;
            case HighPass: b0 = (1 + c) / 2; b1 = -(1 + c); b2 = (1 + c) / 2; break;
            default: b0 = al; b1 = 0; b2 = -al; break;
        }
        b0_ = b0 / a0; b1_ = b1 / a0; b2_ = b2 / a0; a1_ = a1 / a0; a2_ = a2 / a0;
    }
    double operator()(double x) {
        double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_; x1_ = x; y2_ = y1_; y1_ = y;
        return y;
    }

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// A small room: parallel damped combs into series all-passes.
class Reverb {
public:
    explicit Reverb(double size = 0.84, double damp = 0.3) : size_(size), damp_(damp) {
        for (int n : {1116, 1188, 1277, 1356, 1422, 1491}) combs_.push_back({Buffer(n, 0.0f), 0, 0});
        for (int n : {556, 441, 341}) passes_.push_back({Buffer(n, 0.0f), 0});
    }
    double operator()(double x) {
        double out = 0;
        for (auto& c : combs_) {
            float& cell = c.buf[c.pos];
            double y = cell;
            c.lp = y * (1 - damp_) + c.lp * damp_;
            cell = static_cast<float>(x * 0.015 + c.lp * size_);
            c.pos = (c.pos + 1) % c.buf.size();
            out += y;
        }
        for (auto& a : passes_) {
            float& cell = a.buf[a.pos];
            double b = cell;
            cell = static_cast<float>(out + b * 0.5);
            out = b - out;
            a.pos = (a.pos + 1) % a.buf.size();
        }
        return out;
    }

private:
    struct Comb {
        Buffer buf;
        size_t pos;
        double lp;
    };
    struct Pass {
        Buffer buf;
        size_t pos;
    };
    double size_, damp_;
    std::vector<Comb> combs_;
    std::vector<Pass> passes_;
};

// Adds `src` into `dst` at a sample offset, growing dst when needed.
inline void mixInto(Buffer& dst, const Buffer& src, size_t at, double gain = 1) {
    if (dst.size() < at + src.size()) dst.resize(at + src.size(), 0.0f);
    for (size_t i = 0; i < src.size(); ++i) dst[at + i] += static_cast<float>(src[i] * gain);
}

inline float peak(const Buffer& b) {
    float p = 0;
    for (float v : b) p = std::max(p, std::fabs(v));
    return p;
}

// Scales to the given peak; a gentle saturation first tames lone spikes.
inline void master(Buffer& b, double drive, double target) {
    for (float& v : b) v = static_cast<float>(std::tanh(v * drive));
    float p = peak(b);
    if (p > 0)
        for (float& v : b) v = static_cast<float>(v * target / p);
}

// Short fades at both ends so that a one-shot starts and stops without a click.
inline void fadeEdges(Buffer& b, double in = 0.002, double out = 0.01) {
    size_t ni = std::min(b.size(), samples(in)), no = std::min(b.size(), samples(out));
    for (size_t i = 0; i < ni; ++i) b[i] = static_cast<float>(b[i] * (static_cast<double>(i) / ni));
    for (size_t i = 0; i < no; ++i) b[b.size() - 1 - i] = static_cast<float>(b[b.size() - 1 - i] * (static_cast<double>(i) / no));
}

// 16-bit PCM mono WAV; false if the file cannot be written.
bool writeWav(const std::string& file, const Buffer& b);

}  // namespace synth
