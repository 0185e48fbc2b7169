// Short sound effects. Each is a small function of its own, so that the
// sound of an event can be tuned without touching the others.
#include "sfx.h"

namespace synth {

namespace {

// A tone whose pitch follows a function of time, with an amplitude envelope.
template <class Pitch, class Env>
Buffer sweep(double seconds, Wave w, Pitch hz, Env env) {
    // Both callbacks take seconds from the start. The pitch callback must return hertz, so callers
    // that think in MIDI notes convert with midiHz. There is no release here: a tone still
    // sounding at the end is cut off there.
    Buffer out(samples(seconds));
    Osc o;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        out[i] = static_cast<float>(o.step(hz(t), w) * env(t));
    }
    return out;
}

// The dry signal keeps its full level and wet only sets how much reverb is added. Call this before
// finish, so that levelling and edge fades act on the trimmed result. The added 0.6 seconds of
// silence give the reverb input to ring through after the sound ends.
Buffer withRoom(Buffer dry, double wet, double size = 0.8) {
    dry.resize(dry.size() + samples(0.6), 0.0f);
    Reverb r(size, 0.4);
    for (float& v : dry) v = static_cast<float>(v + r(v) * wet);
    // Trim the silent end of the tail.
    size_t end = dry.size();
    while (end > 0 && std::fabs(dry[end - 1]) < 1e-4f) --end;
    // An entirely silent buffer trims to zero, so one sample is kept and finish still gets a
    // non-empty buffer.
    dry.resize(std::max<size_t>(end, 1));
    return dry;
}

// The fade comes last, so the gain set by master cannot alter the faded edges.
Buffer finish(Buffer b, double level) {
    master(b, 1.1, level);
    fadeEdges(b);
    return b;
}

// Two quick square notes, the classic pick-up.
Buffer coin(double first, double second, double gap) {
    // The buffer starts empty and relies on mixInto to lengthen it, as most effects below do.
    Buffer out;
    // This note holds its level for the whole gap and stops exactly where the next begins. With a
    // gap of 0.07 the notes cover 0 to 0.07 and 0.07 to 0.39 seconds.
    auto a = sweep(gap, Wave::Square, [&](double) { return midiHz(first); },
                   [](double t) { return std::min(1.0, t / 0.002) * 0.6; });
    auto b = sweep(0.32, Wave::Square, [&](double) { return midiHz(second); },
                   [](double t) { return std::min(1.0, t / 0.002) * 0.6 * decay(t, 0.09); });
    mixInto(out, a, 0);
    mixInto(out, b, samples(gap));
    // One filter runs over the joined notes, so it also softens the step where the first stops at
    // full level.
    Biquad lp;
    lp.set(Biquad::LowPass, 6500, 0.7);
    for (float& v : out) v = static_cast<float>(lp(v));
    return out;
}

Buffer bellNote(double midi, double len, double vel) {
    // The seed comes from the pitch, 84 giving 8400, so a given note starts from the same random
    // state wherever it is used. It also draws nothing from the caller's generator.
    Rng rng(static_cast<uint64_t>(midi * 100));
    return renderNote(Inst::Bell, midi, len, vel, rng);
}

Buffer grab(double pitch, uint64_t seed) {
    Rng rng(seed);
    Buffer out(samples(0.16));
    Biquad bp;
    bp.set(Biquad::BandPass, 1400 * pitch, 1.1);
    double ph = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        // At pitch 1 the thump starts at about 235 Hz and sinks towards 95.
        double hz = (95 + 140 * decay(t, 0.018)) * pitch;
        // Phase is summed in cycles because the frequency changes every sample; multiplying the
        // current frequency by t would bend the pitch wrongly.
        ph += hz / kRate;
        double thump = std::sin(kTau * ph) * decay(t, 0.045);
        double grip = bp(rng.bipolar()) * decay(t, 0.012) * 1.4;
        out[i] = static_cast<float>(thump + grip);
    }
    return out;
}

Buffer whoosh(double from, double peakHz, double to, double len, uint64_t seed) {
    Rng rng(seed);
    Buffer out(samples(len));
    Biquad bp, lp;
    for (size_t i = 0; i < out.size(); ++i) {
        double t = static_cast<double>(i) / kRate;
        double k = t / len;
        // Two straight ramps meet at the midpoint. For 350, 1800, 500, a quarter of the way
        // through gives 350 + 1450 * 0.5 = 1075 Hz.
        double hz = k < 0.5 ? from + (peakHz - from) * (k / 0.5) : peakHz + (to - peakHz) * ((k - 0.5) / 0.5);
        // Retuning every 32 samples saves work while following the glide closely. Index 0 passes
        // the test, so both filters are set before their first use.
        if ((i & 31) == 0) {
            bp.set(Biquad::BandPass, hz, 1.6);
            lp.set(Biquad::LowPass, hz * 2.5, 0.7);
        }
        // The squared sine is zero at the start and largest at the midpoint, so loudness crests
        // together with the frequency.
        double env = std::sin(kPi * k);
        out[i] = static_cast<float>(lp(bp(rng.bipolar())) * env * env * 3.0);
    }
    return out;
}

}  // namespace

// The order of the push_back calls is the order of the result. Generators have constant seeds and
// stay inside their own block, so extra draws in one effect leave the others unchanged.
std::vector<Effect> gameEffects() {
    std::vector<Effect> v;

    v.push_back({"coinSFX1", finish(coin(83, 88, 0.07), 0.8)});
    {
        // A rising sparkle of four notes.
        Buffer out;
        const double notes[] = {84, 88, 91, 96};
        for (int i = 0; i < 4; ++i) {
            // Notes start 45 ms apart but last 250 ms, so they overlap. The reference captures are
            // fine because sweep has finished with the lambda when it returns.
            auto n = sweep(0.25, Wave::Triangle, [&](double) { return midiHz(notes[i]); },
                           [](double t) { return std::min(1.0, t / 0.002) * decay(t, 0.07); });
            mixInto(out, n, samples(0.045 * i));
            mixInto(out, bellNote(notes[i] + 12, 0.05, 0.25), samples(0.045 * i));
        }
        v.push_back({"coinSFX2", finish(withRoom(out, 0.25), 0.8)});
    }
    {
        // A shower of coins: bell notes of a pentatonic chord, tumbling.
        Rng rng(33);
        Buffer out;
        const double pent[] = {84, 86, 88, 91, 93, 96, 98, 100};
        for (int i = 0; i < 9; ++i) {
            // The jitter stays below the 50 ms spacing, so notes never swap places.
            double at = 0.05 * i + rng.uniform() * 0.02;
            // The 8 is the length of pent and must change with it.
            mixInto(out, bellNote(pent[rng.below(8)], 0.05, 0.5 + 0.3 * rng.uniform()), samples(at));
        }
        mixInto(out, coin(83, 88, 0.06), 0, 0.6);
        v.push_back({"coinSFX3", finish(withRoom(out, 0.3), 0.8)});
    }
    {
        // Energy: a filtered saw rising an octave and a half, with a shimmer.
        Buffer out(samples(0.75));
        Osc a, b;
        Biquad lp;
        for (size_t i = 0; i < out.size(); ++i) {
            double t = static_cast<double>(i) / kRate;
            double k = std::min(1.0, t / 0.45);
            // Squaring k makes the rise start slowly: 220 Hz at first, about 285 halfway, about
            // 622 at 0.45 seconds, then held.
            double hz = 220 * std::pow(2.0, 1.5 * k * k);
            if ((i & 15) == 0) lp.set(Biquad::LowPass, 600 + 5000 * k, 1.2);
            // The decay clock restarts at 0.45, so the level carries on from the hold without a
            // jump.
            double env = std::min(1.0, t / 0.02) * (t < 0.45 ? 1.0 : decay(t - 0.45, 0.08));
            double vib = 1 + 0.01 * std::sin(kTau * 18 * t);
            // The second saw sits slightly sharp of an octave and skips the vibrato, so the two
            // drift against each other.
            out[i] = static_cast<float>(lp(a.step(hz * vib, Wave::Saw) * 0.5 + b.step(hz * 2.005, Wave::Saw) * 0.3) * env);
        }
        const double up[] = {79, 83, 86, 91};
        for (int i = 0; i < 4; ++i) mixInto(out, bellNote(up[i] + 12, 0.05, 0.3), samples(0.3 + 0.06 * i));
        v.push_back({"energySFX", finish(withRoom(out, 0.3), 0.8)});
    }
    v.push_back({"grabSFX1", finish(grab(1.0, 41), 0.75)});
    v.push_back({"grabSFX2", finish(grab(1.12, 42), 0.75)});
    v.push_back({"grabSFX3", finish(grab(0.9, 43), 0.75)});
    v.push_back({"flySFX1", finish(whoosh(350, 1800, 500, 0.45, 51), 0.7)});
    v.push_back({"flySFX2", finish(whoosh(500, 2600, 700, 0.35, 52), 0.7)});
    {
        // A slide whistle falling away, then a soft bump.
        auto out = sweep(0.9, Wave::Sine,
                         [](double t) { return (1500 * std::pow(0.22, t / 0.9)) * (1 + 0.02 * std::sin(kTau * 7 * t)); },
                         [](double t) { return std::min(1.0, t / 0.03) * (t > 0.75 ? (0.9 - t) / 0.15 : 1.0) * 0.7; });
        Rng rng(61);
        Buffer thud = renderDrum(Drum::Kick, 0.8, rng);
        // The bump starts at 0.85, inside the whistle's fade from 0.75 to 0.9, so no silence
        // separates them.
        mixInto(out, thud, samples(0.85), 0.8);
        v.push_back({"fallSFX1", finish(withRoom(out, 0.15), 0.8)});
    }
    {
        // A cartoon "bwoop" down a fourth, twice.
        Buffer out;
        for (int i = 0; i < 2; ++i) {
            // The glides run from 67 to 62 and from 60 to 55; the second enters at 0.2 seconds,
            // while the first is still fading.
            double base = i == 0 ? 67 : 60;
            auto n = sweep(0.3, Wave::Square,
                           [base](double t) { return midiHz(base - 5 * std::min(1.0, t / 0.25)); },
                           [](double t) { return std::min(1.0, t / 0.005) * decay(t, 0.15) * 0.5; });
            mixInto(out, n, samples(0.2 * i));
        }
        Biquad lp;
        lp.set(Biquad::LowPass, 2200, 0.9);
        for (float& x : out) x = static_cast<float>(lp(x));
        v.push_back({"fallSFX2", finish(withRoom(out, 0.2), 0.8)});
    }
    {
        // Button click: a short, bright tick.
        Rng rng(71);
        Buffer out(samples(0.05));
        Biquad hp;
        hp.set(Biquad::HighPass, 2000, 0.7);
        for (size_t i = 0; i < out.size(); ++i) {
            double t = static_cast<double>(i) / kRate;
            out[i] = static_cast<float>(std::sin(kTau * 1250 * t) * decay(t, 0.012) + hp(rng.bipolar()) * decay(t, 0.003) * 0.5);
        }
        // No room is added, which keeps the click at 50 ms.
        v.push_back({"clickSFX", finish(out, 0.7)});
    }
    {
        // Win: a rising major arpeggio and a held chord.
        Buffer out;
        const double arp[] = {72, 76, 79, 84};
        Rng rng(81);
        for (int i = 0; i < 4; ++i) {
            // Notes and crash share one generator, so adding or reordering calls can change the
            // noise in later ones.
            mixInto(out, renderNote(Inst::Square, arp[i], 0.11, 0.6, rng), samples(0.12 * i));
            mixInto(out, bellNote(arp[i] + 12, 0.1, 0.35), samples(0.12 * i));
        }
        for (double n : {72.0, 76.0, 79.0, 84.0}) mixInto(out, renderNote(Inst::Saw, n, 0.8, 0.35, rng), samples(0.5));
        for (double n : {88.0, 91.0, 96.0}) mixInto(out, bellNote(n, 0.1, 0.3), samples(0.5));
        mixInto(out, renderDrum(Drum::Crash, 0.5, rng), samples(0.5), 0.12);
        v.push_back({"winSFX", finish(withRoom(out, 0.35), 0.8)});
    }
    {
        // Lose: four falling notes, the last one wavering.
        Buffer out;
        const double notes[] = {67, 66, 65, 64};
        for (int i = 0; i < 4; ++i) {
            // Each note gets a further 0.1 seconds of release. The early ones last 0.38 against a
            // spacing of 0.32, so they overlap slightly.
            double len = i == 3 ? 1.0 : 0.28;
            double base = notes[i];
            bool last = i == 3;
            auto n = sweep(len + 0.1, Wave::Saw,
                           [base, last](double t) {
                               double wob = last && t > 0.15 ? 0.35 * std::sin(kTau * 6 * t) : 0;
                               // Wobble and droop are in semitones, so they are added before the
                               // conversion to hertz. The droop reaches 0.3 semitones by 1.1
                               // seconds.
                               return midiHz(base + wob - (last ? 0.6 * std::max(0.0, t - 0.6) : 0));
                           },
                           [len](double t) { return std::min(1.0, t / 0.02) * (t < len ? 1.0 : (len + 0.1 - t) / 0.1) * 0.45; });
            // A new filter for each note keeps one note's filter state out of the next.
            Biquad lp;
            lp.set(Biquad::LowPass, 1200, 1.0);
            for (float& x : n) x = static_cast<float>(lp(x));
            mixInto(out, n, samples(0.32 * i));
        }
        v.push_back({"loseSFX", finish(withRoom(out, 0.25), 0.8)});
    }
    {
        // Star: a pop and two sparkles.
        Rng rng(91);
        Buffer out = sweep(0.12, Wave::Sine, [](double t) { return 900 * std::pow(0.35, t / 0.12); },
                           [](double t) { return std::min(1.0, t / 0.002) * decay(t, 0.04); });
        Buffer pop = renderDrum(Drum::Snare, 0.3, rng);
        mixInto(out, pop, 0, 0.4);
        // The sparkles enter before the 0.12 second pop has ended and ring on past it.
        mixInto(out, bellNote(93, 0.05, 0.45), samples(0.04));
        mixInto(out, bellNote(100, 0.05, 0.35), samples(0.11));
        v.push_back({"starSFX", finish(withRoom(out, 0.3), 0.8)});
    }
    return v;
}

}  // namespace synth
