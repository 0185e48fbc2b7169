/*
 * Renders single notes and drum hits into mono buffers that begin at the onset. renderNote turns a
 * MIDI pitch into hertz and hands it to a plucked-string, FM, subtractive or additive routine with
 * settings fixed per instrument, while renderDrum shapes noise and sines directly. Phases and
 * filter histories start fresh in every call, so the only state carried from one call to the next
 * is the caller's Rng. Plucks, flutes and all drums draw from it, so the order and length of those
 * sounds decide the noise of the later ones.
 */
#include "instruments.h"

namespace synth {

namespace {

// Replays a ring of noise, each pass replacing a sample with the mean of itself and its neighbour.
// High partials cancel soonest, so the noise settles into a tone whose pitch comes from the ring's
// length.
Buffer pluck(double hz, double hold, double vel, Rng& rng) {
    // The averaging filter adds half a sample to the loop, so take it off.
    size_t n = std::max<size_t>(2, static_cast<size_t>(std::lround(kRate / hz - 0.5)));
    Buffer line(n);
    double prev = 0;
    for (auto& v : line) {
        double x = rng.bipolar();
        prev = prev * 0.45 + x * 0.55;  // a softer pick than white noise
        v = static_cast<float>(prev);
    }
    double len = hold + 0.6;
    Buffer out(samples(len));
    size_t pos = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // The loss applies once per trip round the ring, not per second, so high notes die sooner.
        // With n = 100, a tenth of a second is about 44 trips: 0.996 leaves 84 percent of the
        // level, 0.96 only 17.
        double loss = t < hold ? 0.996 : 0.96;  // damped by the finger at release
        size_t nx = (pos + 1) % n;
        double y = 0.5 * (line[pos] + line[nx]) * loss;
        line[pos] = static_cast<float>(y);
        pos = nx;
        // The string may still sound when the buffer ends, so the last 20 ms ramp to zero to avoid
        // a click.
        double edge = t > len - 0.02 ? (len - t) / 0.02 : 1;
        out[i] = static_cast<float>(y * vel * 1.6 * edge);
    }
    return out;
}

// A sine at hz * ratio pushes the phase of a sine at hz by up to index radians. That push fades
// with indexTau, so a note starts bright and ends close to a pure sine, independently of the
// loudness curve in env. Both phases count cycles and are wrapped to 0..1.
Buffer fm(double hz, double hold, double vel, double ratio, double index, double indexTau, Adsr env) {
    Buffer out(samples(env.length(hold)));
    double pc = 0, pm = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double m = std::sin(kTau * pm) * index * decay(t, indexTau);
        double v = std::sin(kTau * pc + m);
        pc += hz / kRate;
        pm += hz * ratio / kRate;
        pc -= std::floor(pc);
        pm -= std::floor(pm);
        out[i] = static_cast<float>(v * env(t, hold) * vel);
    }
    return out;
}

// Averages detuned oscillators, then darkens them through two low-passes in series whose cutoff
// falls from cutoff + cutoffEnv towards cutoff. voices must be at least 1, since the sum is
// divided by it.
Buffer subtractive(double hz, double hold, double vel, Wave w, int voices, double detuneCents,
                   double cutoff, double cutoffEnv, double cutoffTau, Adsr env, double vibrato) {
    Buffer out(samples(env.length(hold)));
    std::vector<Osc> osc(static_cast<size_t>(voices));
    std::vector<double> ratio(osc.size(), 1.0);
    for (size_t k = 0; k < osc.size(); ++k) {
        // Staggered starting phases keep the voices from peaking together at the onset. Up to
        // three voices stay within 0..1 (0, 0.37, 0.74); a fourth would start at 1.11, outside the
        // range the oscillator's first step expects.
        osc[k].phase = 0.37 * static_cast<double>(k);
        // Spreads the voices evenly from -detuneCents to +detuneCents: three voices at 12 give
        // -12, 0 and +12. A lone voice stays in tune and skips the division by voices - 1.
        double cents = voices > 1 ? detuneCents * (2.0 * static_cast<double>(k) / (voices - 1) - 1) : 0;
        ratio[k] = std::pow(2.0, cents / 1200.0);
    }
    Biquad lp1, lp2;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double f = hz;
        // Vibrato depth is in semitones and grows from nothing at 0.18 s to full at 0.48 s, so
        // short notes stay steady.
        if (vibrato > 0 && t > 0.18)
            f *= std::pow(2.0, std::sin(kTau * 5.5 * t) * vibrato * std::min(1.0, (t - 0.18) / 0.3) / 12.0);
        double v = 0;
        for (size_t k = 0; k < osc.size(); ++k) v += osc[k].step(f * ratio[k], w);
        v /= voices;
        // Recomputing the coefficients every 16 samples, about 0.36 ms, saves work while the sweep
        // still sounds smooth. Sample 0 is included, so the filters are set before any sound
        // passes, and set() leaves their history alone, so the changes do not restart them.
        if ((i & 15) == 0) {
            double fc = cutoff + cutoffEnv * decay(t, cutoffTau);
            lp1.set(Biquad::LowPass, fc, 0.75);
            lp2.set(Biquad::LowPass, fc * 1.2, 0.6);
        }
        v = lp2(lp1(v));
        out[i] = static_cast<float>(v * env(t, hold) * vel);
    }
    return out;
}

Buffer flute(double hz, double hold, double vel, Rng& rng) {
    Adsr env{0.05, 0.1, 0.85, 0.12};
    Buffer out(samples(env.length(hold)));
    Osc a, b;
    Biquad breath;
    breath.set(Biquad::BandPass, hz * 2, 1.2);
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // At 0.2 s the 5 Hz sine has finished exactly one cycle, so the vibrato enters at zero and
        // the pitch does not jump.
        double vib = t > 0.2 ? std::sin(kTau * 5.0 * t) * 0.12 : 0;
        double f = hz * std::pow(2.0, vib / 12.0);
        double v = a.step(f, Wave::Triangle) * 0.6 + b.step(f * 2, Wave::Sine) * 0.25;
        v += breath(rng.bipolar()) * 0.35;
        out[i] = static_cast<float>(v * env(t, hold) * vel);
    }
    return out;
}

// Three decaying sines, the higher ones dying much faster, so the strike is bright and the ring
// nearly pure. The length is fixed at 0.7 s, whatever the note's hold.
Buffer marimba(double hz, double vel) {
    Buffer out(samples(0.7));
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double v = std::sin(kTau * hz * t) * decay(t, 0.28) + std::sin(kTau * hz * 3.93 * t) * 0.35 * decay(t, 0.05) +
                   std::sin(kTau * hz * 9.2 * t) * 0.1 * decay(t, 0.012);
        double attack = std::min(1.0, t / 0.002);
        out[i] = static_cast<float>(v * attack * vel);
    }
    return out;
}

}  // namespace

Buffer renderNote(Inst inst, double midi, double hold, double vel, Rng& rng) {
    double hz = midiHz(midi);
    switch (inst) {
        case Inst::Pluck: return pluck(hz, hold, vel, rng);
        case Inst::Bell: return fm(hz, hold, vel * 0.8, 2.0, 2.2, 0.25, Adsr{0.002, 1.2, 0.0, 0.3});
        case Inst::EPiano: {
            Buffer b = fm(hz, hold, vel * 0.8, 1.0, 1.4, 0.45, Adsr{0.003, 1.4, 0.25, 0.25});
            // A quiet partial at seven times the pitch adds the strike. Its release is shorter
            // than the body's, so mixing it in at 0 never lengthens b.
            Buffer tine = fm(hz, hold, vel * 0.12, 7.0, 1.0, 0.05, Adsr{0.001, 0.12, 0.0, 0.05});
            mixInto(b, tine, 0);
            return b;
        }
        case Inst::Square:
            return subtractive(hz, hold, vel * 0.7, Wave::Square, 1, 0, 1800, 2200, 0.12, Adsr{0.006, 0.12, 0.7, 0.08}, 0.14);
        case Inst::Saw:
            return subtractive(hz, hold, vel * 0.7, Wave::Saw, 2, 9, 1500, 3000, 0.15, Adsr{0.008, 0.2, 0.65, 0.1}, 0.1);
        case Inst::Flute: return flute(hz, hold, vel, rng);
        case Inst::Marimba: return marimba(hz, vel);
        case Inst::Chip:
            return subtractive(hz, hold, vel * 0.55, Wave::Pulse25, 1, 0, 6000, 0, 0.1, Adsr{0.002, 0.06, 0.55, 0.04}, 0.1);
        case Inst::Pad:
            return subtractive(hz, hold, vel * 0.6, Wave::Saw, 3, 12, 900, 500, 0.6, Adsr{0.3, 0.6, 0.8, 0.6}, 0);
        case Inst::Stab:
            return subtractive(hz, hold, vel * 0.6, Wave::Square, 2, 6, 1400, 2400, 0.04, Adsr{0.002, 0.09, 0.25, 0.05}, 0);
        case Inst::BassPluck:
            return subtractive(hz, hold, vel, Wave::Saw, 1, 0, 220, 1600, 0.07, Adsr{0.003, 0.25, 0.6, 0.05}, 0);
        case Inst::BassSub: {
            Adsr env{0.005, 0.15, 0.85, 0.06};
            Buffer out(samples(env.length(hold)));
            for (size_t i = 0; i < out.size(); ++i) {
                double t = static_cast<double>(i) / kRate;
                double v = std::sin(kTau * hz * t) + 0.18 * std::sin(kTau * 2 * hz * t) * decay(t, 0.1);
                out[i] = static_cast<float>(v * env(t, hold) * vel);
            }
            return out;
        }
    }
    return {};
}

Buffer renderDrum(Drum d, double vel, Rng& rng) {
    Buffer out;
    Biquad f1, f2;
    switch (d) {
        case Drum::Kick: {
            out.resize(samples(0.42));
            double ph = 0;
            for (size_t i = 0; i < out.size(); ++i) {
                double t = static_cast<double>(i) / kRate;
                // Pitch drops from 156 Hz towards 46, passing about 86 at 0.03 s. Because it
                // moves, the phase is summed step by step; sin(kTau * hz * t) would bend the
                // sweep.
                double hz = 46 + 110 * decay(t, 0.03);
                ph += hz / kRate;
                double v = std::sin(kTau * ph) * decay(t, 0.26) + rng.bipolar() * 0.25 * decay(t, 0.002);
                out[i] = static_cast<float>(std::tanh(v * 1.6) * vel);
            }
            break;
        }
        case Drum::Snare: {
            out.resize(samples(0.3));
            f1.set(Biquad::BandPass, 2400, 0.6);
            f2.set(Biquad::HighPass, 600, 0.7);
            Biquad soft;  // keeps the snare's hiss from turning harsh
            soft.set(Biquad::LowPass, 8000, 0.7);
            for (size_t i = 0; i < out.size(); ++i) {
                double t = static_cast<double>(i) / kRate;
                double tone = std::sin(kTau * 190 * t) * decay(t, 0.045) * 0.6;
                double noise = soft(f2(f1(rng.bipolar()))) * decay(t, 0.09) * 1.8;
                out[i] = static_cast<float>((tone + noise) * vel);
            }
            break;
        }
        case Drum::Clap: {
            out.resize(samples(0.35));
            f1.set(Biquad::BandPass, 1150, 1.4);
            for (size_t i = 0; i < out.size(); ++i) {
                double t = static_cast<double>(i) / kRate;
                double env = 0;
                // Three quick bursts, then a longer tail from 30 ms. Taking the maximum instead of
                // the sum keeps overlaps from piling up: at 30 ms the last burst is down to 0.17,
                // so the tail takes over at 0.6.
                for (double at : {0.0, 0.011, 0.021}) env = std::max(env, t >= at ? decay(t - at, 0.005) : 0.0);
                env = std::max(env, t >= 0.03 ? 0.6 * decay(t - 0.03, 0.08) : 0.0);
                out[i] = static_cast<float>(f1(rng.bipolar()) * env * 3.0 * vel);
            }
            break;
        }
        case Drum::HatClosed:
        case Drum::HatOpen: {
            double tau = d == Drum::HatClosed ? 0.022 : 0.15;
            // Five time constants bring the noise below 1 percent, so the cut at the end is not
            // heard.
            out.resize(samples(tau * 5));
            f1.set(Biquad::HighPass, 7500, 0.7);
            f2.set(Biquad::HighPass, 7500, 0.7);
            for (size_t i = 0; i < out.size(); ++i) {
                double t = static_cast<double>(i) / kRate;
                out[i] = static_cast<float>(f2(f1(rng.bipolar())) * decay(t, tau) * vel);
            }
            break;
        }
        case Drum::Shaker: {
            out.resize(samples(0.12));
            f1.set(Biquad::HighPass, 5200, 0.8);
            for (size_t i = 0; i < out.size(); ++i) {
                double t = static_cast<double>(i) / kRate;
                double env = std::min(1.0, t / 0.012) * decay(t, 0.035);
                out[i] = static_cast<float>(f1(rng.bipolar()) * env * vel);
            }
            break;
        }
        case Drum::Crash: {
            out.resize(samples(1.6));
            f1.set(Biquad::HighPass, 4200, 0.6);
            for (size_t i = 0; i < out.size(); ++i) {
                double t = static_cast<double>(i) / kRate;
                out[i] = static_cast<float>(f1(rng.bipolar()) * decay(t, 0.45) * vel);
            }
            break;
        }
    }
    return out;
}

}  // namespace synth
