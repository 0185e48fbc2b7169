/*
 * Composes each track from a short description and renders it as a loop that joins its own start.
 * Composer turns chord roots and seeded random moves into melody, chord and bass pitches;
 * renderSong plays these and the drum patterns through the instruments into a Mix, then adds
 * reverb and cuts out one loop. Two generators are kept apart, one for the tune and one for the
 * sound noise, so changing an instrument leaves the melody as it was. Within each, the order of
 * draws matters: an added or moved call changes everything after it.
 */
#include "music.h"

#include <array>
#include <cstring>

namespace synth {

namespace {

// Semitones above the key for scale degrees 0 to 6; midiOf adds the octaves.
constexpr std::array<int, 7> kMajor{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> kMinor{0, 2, 3, 5, 7, 8, 10};

// Rounds down for negative a, where plain division rounds towards zero. It must agree with mod7:
// degree -1 is octave -1, step 6, which in C major (key 60) is 60 - 12 + 11 = 59. b must be
// positive.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int mod7(int d) { return ((d % 7) + 7) % 7; }

// Cells list their steps in order of start, since phrase() treats the last entry as the closing
// note.
struct Step {
    int start, len;  // sixteenths within a two-bar cell
};
// Rhythms of a two-bar melodic cell, from lively to calm.
const std::vector<std::vector<Step>> kRhythms = {
    {{0, 3}, {3, 3}, {6, 2}, {8, 4}, {12, 4}, {16, 2}, {18, 2}, {20, 2}, {22, 2}, {24, 6}},
    {{0, 2}, {2, 2}, {4, 4}, {8, 2}, {10, 2}, {12, 4}, {16, 4}, {20, 4}, {24, 8}},
    {{0, 6}, {6, 2}, {8, 2}, {10, 2}, {12, 4}, {16, 3}, {19, 3}, {22, 2}, {24, 4}, {28, 4}},
    {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 4}, {12, 2}, {14, 2}, {16, 2}, {18, 2}, {20, 4}, {24, 2}, {26, 2}, {28, 4}},
    {{0, 4}, {4, 4}, {8, 8}, {16, 2}, {18, 2}, {20, 4}, {24, 8}},
};

// Answers questions of pitch for one song. Pitches are scale degrees counted from the key, so 0 is
// the tonic, 7 the tonic an octave up and 9 the third above that; midiOf converts them at the end.
// It keeps a reference to the Song, which must outlive it.
class Composer {
public:
    explicit Composer(const Song& s) : s_(s), scale_(s.minor ? kMinor : kMajor) {}

    int midiOf(int degree) const { return s_.key + 12 * floorDiv(degree, 7) + scale_[static_cast<size_t>(mod7(degree))]; }
    // The progression repeats when the song has more bars than chords. It must not be empty, which
    // main checks before rendering.
    int chordAt(int bar) const { return s_.prog[static_cast<size_t>(bar) % s_.prog.size()]; }
    // Chords are stacked thirds, so their tones lie 0, 2 and 4 degrees above the root in any
    // octave, plus 6 with sevenths. Over root 4, degree 8 counts as a tone because it lies 4
    // above.
    bool isChordTone(int degree, int bar) const {
        int r = chordAt(bar), m = mod7(degree - r);
        return m == 0 || m == 2 || m == 4 || (s_.sevenths && m == 6);
    }
    // Finds the nearest chord tone, with bias choosing the side when both are equally near: over
    // chord 0, degree 8 goes to 9 for bias 0 or more and to 7 below it. No degree is more than one
    // step from a chord tone, so the result moves by at most 1.
    int snap(int degree, int bar, int bias) const {
        for (int k = 0; k < 4; ++k) {
            int a = degree + (bias >= 0 ? k : -k), b = degree - (bias >= 0 ? k : -k);
            if (isChordTone(a, bar)) return a;
            if (isChordTone(b, bar)) return b;
        }
        return degree;
    }

    struct Note {
        int step;  // sixteenth from the loop start
        int len;
        int degree;
        double vel;
    };

    // Eight bars of melody from bar `first`: a motif, its answer, the motif
    // again and a closing answer that comes home to the tonic.
    std::vector<Note> phrase(int first, const std::vector<Step>& rhythm, Rng& rng) const {
        // The motif is a list of moves, not pitches, so each cell can repeat its shape over other
        // chords. No choice is 0, and rises and falls are equally likely before the bars lean them
        // up or down.
        std::vector<int> moves(rhythm.size());
        for (size_t i = 0; i < moves.size(); ++i) {
            static const int choices[] = {-2, -1, -1, 1, 1, 2, -1, 3, -3, 1};
            int m = choices[rng.below(10)];
            // Up through the first bar, down through the second.
            if (rhythm[i].start < 16 && m < 0 && rng.uniform() < 0.4) m = -m;
            // uniform() is drawn only when the tests before it pass, so reordering them would
            // shift every later draw and change the tune.
            if (rhythm[i].start >= 16 && m > 0 && rng.uniform() < 0.4) m = -m;
            moves[i] = m;
        }
        std::vector<Note> out;
        int p = snap(9, first, 0);
        for (int cell = 0; cell < 4; ++cell) {
            std::vector<int> mv = moves;
            bool closing = cell == 3;
            // The answering cells keep the motif but redraw its last two moves. Every rhythm must
            // have at least two notes, or size() - 2 would wrap round.
            if (cell % 2 == 1)
                for (size_t i = mv.size() - 2; i < mv.size(); ++i) mv[i] = rng.below(2) ? -1 : 2;
            int bar0 = first + cell * 2;
            // The motif's return starts again from the opening register instead of from where the
            // answer ended.
            if (cell == 2) p = snap(9, bar0, 0);
            for (size_t i = 0; i < rhythm.size(); ++i) {
                const Step& st = rhythm[i];
                int bar = bar0 + st.start / 16;
                int before = p;
                if (i > 0 || cell > 0) p += mv[i];
                // Keeps the melody in degrees 4 to 15. Moves are at most 3, so one shift back is
                // enough: 15 + 3 = 18 returns to 15.
                if (p > 15) p -= 3;
                if (p < 4) p += 3;
                if (st.start % 4 == 0) {
                    // Notes on the beat must fit the chord of their own bar; those between may be
                    // passing notes. Over chord 0 without sevenths, 11 moving by 1 reaches 12 and
                    // snaps back to 11, so the retry below starts from 13 and lands on 14.
                    p = snap(p, bar, mv[i]);
                    // A tune that keeps landing on the same note stands still:
                    // go on to the next chord tone the way it was heading.
                    if (p == before && (i > 0 || cell > 0)) p = snap(p + (mv[i] >= 0 ? 2 : -2), bar, mv[i]);
                    // Snapping can step just outside the range, so start again near the middle.
                    if (p > 15 || p < 4) p = snap(9, bar, 0);
                }
                // Ends on the nearer tonic whatever the bar's chord: 10 falls to 7, 11 rises to
                // 14.
                if (closing && i + 1 == rhythm.size()) p = std::abs(p - 7) <= std::abs(p - 14) ? 7 : 14;
                double vel = (st.start % 8 == 0 ? 0.95 : 0.78) + rng.bipolar() * 0.05;
                out.push_back({bar0 * 16 + st.start, st.len, p, vel});
            }
        }
        return out;
    }

    // The chord of a bar as MIDI notes, close around the key.
    std::vector<int> voicing(int bar) const {
        int r = chordAt(bar);
        std::vector<int> notes;
        int count = s_.sevenths ? 4 : 3;
        for (int k = 0; k < count; ++k) {
            // Folds each tone into key - 7 to key + 6, which keeps successive chords close
            // together. With key 60, chord 4 in major gives 67, 71, 74 and becomes 55, 59, 62.
            int n = midiOf(r + 2 * k);
            while (n < s_.key - 7) n += 12;
            while (n > s_.key + 6) n -= 12;
            notes.push_back(n);
        }
        // The arpeggio indexes the chord from its lowest note up, and folding can disturb that
        // order.
        std::sort(notes.begin(), notes.end());
        return notes;
    }
    // Places the tone in the octave from key - 24 to key - 13; '8' is the root one octave higher.
    // For key 60 and chord 0, '1' gives 36, '5' gives 43 and '8' gives 48. Any other character
    // plays the root.
    int bassNote(int bar, char c) const {
        int r = chordAt(bar);
        int off = c == '3' ? 2 : c == '5' ? 4 : 0;
        int n = midiOf(r + off);
        while (n >= s_.key - 12) n -= 12;
        while (n < s_.key - 24) n += 12;
        if (c == '8') n += 12;
        return n;
    }

private:
    const Song& s_;
    std::array<int, 7> scale_;
};

// Collects one pass of the song: dry holds every sound, send a scaled copy of those that feed the
// reverb.
struct Mix {
    Buffer dry, send;
    size_t loop = 0;  // samples of one loop
    double step = 0;  // seconds of a sixteenth
    double swing = 0;

    // Swing delays only the odd sixteenths, by a fraction of a step: with 0.25, step 3 sounds at
    // 3.25. Positions are computed from the loop start, so rounding does not add up.
    size_t at(int step16) const {
        double t = step16 * step + (step16 % 2 ? swing * step : 0);
        return samples(t);
    }
    void add(const Buffer& b, size_t where, double gain, double sendGain) {
        mixInto(dry, b, where, gain);
        if (sendGain > 0) mixInto(send, b, where, gain * sendGain);
    }
};

}  // namespace

// Expects a song that has passed main's checks: the bar loops read 16 characters from each pattern
// without testing its length.
Buffer renderSong(const Song& s) {
    Composer c(s);
    Rng rng(s.seed);
    Mix mix;
    mix.step = 60.0 / s.bpm / 4.0;
    mix.swing = s.swing;
    // At 150 bpm a sixteenth lasts 0.1 s, so 16 bars make 25.6 s or 1128960 samples.
    mix.loop = samples(s.bars * 16 * mix.step);

    const auto& rhythmA = kRhythms[static_cast<size_t>(s.rhythm) % kRhythms.size()];
    const auto& rhythmB = kRhythms[static_cast<size_t>(s.rhythm + 1) % kRhythms.size()];
    std::vector<Composer::Note> melody = c.phrase(0, rhythmA, rng);
    if (s.bars > 8) {
        auto b = c.phrase(8, rhythmB, rng);
        melody.insert(melody.end(), b.begin(), b.end());
    }

    // One pass of the song; its notes may ring on past the loop's end.
    {
        // Shared by every sound below, so a changed drum or pluck alters the noise of those
        // rendered after it, though not the notes.
        Rng hum(s.seed * 31 + 7);
        for (const auto& n : melody) {
            double hold = n.len * mix.step * 0.92;
            mix.add(renderNote(s.lead, c.midiOf(n.degree), hold, n.vel, hum), mix.at(n.step), 0.3, 0.32);
        }
        for (int bar = 0; bar < s.bars; ++bar) {
            int b16 = bar * 16;
            std::vector<int> chord = c.voicing(bar);
            switch (s.chordStyle) {
                case ChordStyle::Pad:
                    for (int n : chord)
                        mix.add(renderNote(s.chords, n, 16 * mix.step * 0.98, 0.55, hum), mix.at(b16), 0.16, 0.5);
                    break;
                case ChordStyle::Offbeat:
                    for (int st : {2, 6, 10, 14})
                        for (int n : chord)
                            mix.add(renderNote(s.chords, n, mix.step * 0.9, 0.6, hum), mix.at(b16 + st), 0.15, 0.4);
                    break;
                case ChordStyle::Piano:
                    for (int st : {0, 3, 6, 10, 12})
                        for (int n : chord)
                            mix.add(renderNote(s.chords, n, mix.step * (st == 12 ? 3.5 : 2.5), st == 0 ? 0.7 : 0.55, hum),
                                    mix.at(b16 + st), 0.17, 0.45);
                    break;
            }
            bool arpOn = s.arpInA || (s.bars > 8 && bar >= 8);
            if (arpOn) {
                static const int order[8] = {0, 1, 2, 3, 2, 1, 2, 3};
                for (int st = 0; st < 16; ++st) {
                    int idx = order[st % 8];
                    // A triad has no index 3, so it wraps to the lowest note an octave up: 55, 59,
                    // 62 continues with 67. A seventh chord uses its fourth note instead.
                    int n = chord[static_cast<size_t>(idx) % chord.size()] + 12 * (idx / static_cast<int>(chord.size()));
                    mix.add(renderNote(s.arp, n + 12, mix.step * 0.8, st % 4 == 0 ? 0.6 : 0.45, hum),
                            mix.at(b16 + st), 0.13, 0.5);
                }
            }
            // Bass: each note holds until the next one.
            for (int st = 0; st < 16; ++st) {
                char ch = s.bassLine[st];
                if (ch == '.') continue;
                // The length also stops at six sixteenths and at the bar line, so in
                // "1.......5.....1." the first note lasts 6 steps, not 8.
                int len = 1;
                while (st + len < 16 && s.bassLine[st + len] == '.' && len < 6) ++len;
                mix.add(renderNote(s.bass, c.bassNote(bar, ch), len * mix.step * 0.85, st % 4 == 0 ? 0.95 : 0.8, hum),
                        mix.at(b16 + st), 0.42, 0);
            }
            // Drums.
            for (int st = 0; st < 16; ++st) {
                if (s.kick[st] != '.')
                    mix.add(renderDrum(Drum::Kick, s.kick[st] == 'x' ? 1.0 : 0.6, hum), mix.at(b16 + st), 0.8, 0);
                if (s.snare[st] != '.') {
                    // 'c' is a clap, 'o' a soft snare and any other mark a full one.
                    Drum d = s.snare[st] == 'c' ? Drum::Clap : Drum::Snare;
                    mix.add(renderDrum(d, s.snare[st] == 'o' ? 0.45 : 1.0, hum), mix.at(b16 + st), 0.33, 0.25);
                }
                if (s.hat[st] != '.') {
                    // Case matters: 'O' is an open hat, 'o' a soft closed one.
                    Drum d = s.hat[st] == 'O' ? Drum::HatOpen : Drum::HatClosed;
                    mix.add(renderDrum(d, s.hat[st] == 'o' ? 0.5 : 0.9, hum), mix.at(b16 + st), 0.15, 0);
                }
                if (s.perc[st] != '.')
                    mix.add(renderDrum(Drum::Shaker, s.perc[st] == 'x' ? 1.0 : 0.6, hum), mix.at(b16 + st), 0.12, 0);
            }
            if (bar % 8 == 0) mix.add(renderDrum(Drum::Crash, 0.8, hum), mix.at(b16), 0.12, 0.2);
        }
    }

    // Three passes end to end: the middle one hears the tails of the first,
    // exactly as every pass does when the track repeats, and is the one kept.
    Buffer dry, send;
    for (size_t k = 0; k < 3; ++k) {
        mixInto(dry, mix.dry, k * mix.loop);
        mixInto(send, mix.send, k * mix.loop);
    }
    // Bass, kick, hats and shaker never reach send, so it can end before dry; padding lets the
    // loop below read both at every index.
    send.resize(dry.size(), 0.0f);
    Reverb room(0.86, 0.35);
    Biquad rumble;  // nothing below the bass
    rumble.set(Biquad::HighPass, 28, 0.7);
    // Both the reverb and the filter carry history, so they run in order from the first pass, and
    // their state has built up before the kept part begins.
    for (size_t i = 0; i < dry.size(); ++i) dry[i] = static_cast<float>(rumble(dry[i] + room(send[i]) * 0.9));
    // The third pass starts at 2 * loop, so dry reaches the end of this slice even if one pass
    // falls silent early.
    return Buffer(dry.begin() + static_cast<std::ptrdiff_t>(mix.loop),
                  dry.begin() + static_cast<std::ptrdiff_t>(2 * mix.loop));
}

// Each entry starts from a fresh Song, so settings left out take the defaults and not the previous
// track's values. The seed fixes the melody, and main uses the name for the WAV file. Patterns
// need exactly 16 characters, and bars must be 8 or 16.
std::vector<Song> gameSongs() {
    std::vector<Song> v;
    Song s;

    // Opening: bright and friendly, a plucked arpeggio under a celesta tune.
    s = Song{};
    s.name = "openBGM"; s.bpm = 100; s.key = 65; s.prog = {0, 4, 5, 3, 0, 4, 3, 4};
    s.lead = Inst::Bell; s.chords = Inst::Pad; s.chordStyle = ChordStyle::Pad;
    s.arp = Inst::Pluck; s.arpInA = true; s.bass = Inst::BassSub; s.bassLine = "1.....1.5.......";
    s.kick = "x.........x....."; s.snare = "....x.......x..."; s.hat = "..x...x...x...x."; s.perc = "x.o.x.o.x.o.x.o.";
    s.rhythm = 4; s.seed = 11;
    v.push_back(s);

    // Menu: relaxed lounge with seventh chords on an electric piano.
    s = Song{};
    // Chord 1 with its seventh in key 62 is voiced as 59, 62, 64, 67.
    s.name = "menuBGM"; s.bpm = 92; s.key = 62; s.prog = {1, 4, 0, 5, 1, 4, 0, 0}; s.sevenths = true;
    s.lead = Inst::Flute; s.chords = Inst::EPiano; s.chordStyle = ChordStyle::Piano;
    s.bass = Inst::BassSub; s.bassLine = "1.....5...1...3.";
    s.kick = "x.......x.x....."; s.snare = "....o.......x..."; s.hat = "x.o.x.o.x.o.x.oo"; s.perc = "................";
    // At 92 bpm this swing puts odd sixteenths about 41 ms late, which is heard in the piano's
    // step 3 and the hat's last step.
    s.rhythm = 2; s.swing = 0.25; s.seed = 23;
    v.push_back(s);

    // Eight level tracks, one per page of levels.
    s = Song{};
    s.name = "levelBGM0"; s.bpm = 150; s.key = 60; s.prog = {0, 3, 4, 3, 0, 3, 4, 4}; s.bars = 16;
    s.lead = Inst::Square; s.chords = Inst::Stab; s.chordStyle = ChordStyle::Offbeat; s.arp = Inst::Chip;
    s.bass = Inst::BassPluck; s.bassLine = "1...1.1.5...1.8.";
    s.kick = "x...x...x...x..."; s.snare = "....x.......x..."; s.hat = "x.xox.xox.xox.xo";
    s.rhythm = 0; s.seed = 101;
    v.push_back(s);

    s = Song{};
    // In minor, chord 6 is built on the lowered seventh: 67, 71, 74 before folding.
    s.name = "levelBGM1"; s.bpm = 104; s.key = 57; s.minor = true; s.prog = {0, 5, 2, 6, 0, 5, 6, 4};
    s.lead = Inst::Pluck; s.chords = Inst::Stab; s.chordStyle = ChordStyle::Offbeat; s.arp = Inst::Marimba;
    s.bass = Inst::BassSub; s.bassLine = "1..1..5.1..1.5..";
    s.kick = "x.....x...x....."; s.snare = "....c.......c..."; s.hat = "x.x.x.x.x.x.x.x."; s.perc = "..x...x...x...x.";
    s.rhythm = 1; s.seed = 102;
    v.push_back(s);

    s = Song{};
    s.name = "levelBGM2"; s.bpm = 146; s.key = 62; s.prog = {0, 5, 3, 4, 0, 5, 3, 4}; s.bars = 16;
    s.lead = Inst::Bell; s.chords = Inst::Pad; s.chordStyle = ChordStyle::Pad; s.arp = Inst::Pluck;
    s.bass = Inst::BassPluck; s.bassLine = "1.1.1.1.1.1.5.5.";
    s.kick = "x.....x.x......."; s.snare = "....x.......x..o"; s.hat = "xoxoxoxoxoxoxoxo";
    s.rhythm = 3; s.seed = 103;
    v.push_back(s);

    s = Song{};
    s.name = "levelBGM3"; s.bpm = 98; s.key = 62; s.minor = true; s.prog = {0, 3, 6, 2, 0, 3, 4, 4};
    s.lead = Inst::Marimba; s.chords = Inst::EPiano; s.chordStyle = ChordStyle::Piano; s.arp = Inst::Pluck;
    s.bass = Inst::BassSub; s.bassLine = "1.......5.....1.";
    s.kick = "x.........x....."; s.snare = "....x.......x..."; s.hat = "x.xxx.xxx.xxx.xx"; s.perc = "x.x.x.x.x.x.x.x.";
    s.rhythm = 2; s.swing = 0.2; s.seed = 104;
    v.push_back(s);

    s = Song{};
    s.name = "levelBGM4"; s.bpm = 152; s.key = 64; s.minor = true; s.prog = {0, 5, 6, 0, 0, 5, 6, 4}; s.bars = 16;
    s.lead = Inst::Saw; s.chords = Inst::Pad; s.chordStyle = ChordStyle::Pad; s.arp = Inst::Chip;
    s.bass = Inst::BassPluck; s.bassLine = "1.11.1.11.1.5.8.";
    // The open hat rings for 0.75 s, across the bar line and, in the last bar, across the loop
    // point.
    s.kick = "x...x...x...x.x."; s.snare = "....c.......c..."; s.hat = "..x...x...x...O.";
    s.rhythm = 0; s.seed = 105;
    v.push_back(s);

    s = Song{};
    s.name = "levelBGM5"; s.bpm = 108; s.key = 63; s.prog = {0, 2, 3, 4, 0, 2, 3, 4};
    s.lead = Inst::Flute; s.chords = Inst::EPiano; s.chordStyle = ChordStyle::Piano; s.arp = Inst::Bell; s.arpInA = true;
    // Over chord 0 this line plays 39, 46, 51, 46.
    s.bass = Inst::BassSub; s.bassLine = "1...5...8...5...";
    s.kick = "x.......x.x....."; s.snare = "....x.......x..."; s.hat = "x.o.x.o.x.o.x.o."; s.perc = "..x...x...x...x.";
    s.rhythm = 4; s.seed = 106;
    v.push_back(s);

    s = Song{};
    s.name = "levelBGM6"; s.bpm = 144; s.key = 59; s.minor = true; s.prog = {0, 6, 5, 6, 0, 6, 5, 4}; s.bars = 16;
    s.lead = Inst::Chip; s.chords = Inst::Stab; s.chordStyle = ChordStyle::Offbeat; s.arp = Inst::Chip;
    s.bass = Inst::BassPluck; s.bassLine = "1.1.1.1.1.1.1.1.";
    s.kick = "x...x...x...x..."; s.snare = "....x.......x.x."; s.hat = "xxxxxxxxxxxxxxxx";
    s.rhythm = 3; s.seed = 107;
    v.push_back(s);

    s = Song{};
    // The last bar is chord 4, which lacks the tonic the melody ends on; the return to chord 0 at
    // the loop start settles it.
    s.name = "levelBGM7"; s.bpm = 112; s.key = 60; s.minor = true; s.prog = {0, 5, 2, 6, 3, 5, 4, 4}; s.sevenths = false;
    s.lead = Inst::Bell; s.chords = Inst::Pad; s.chordStyle = ChordStyle::Pad; s.arp = Inst::Pluck; s.arpInA = true;
    s.bass = Inst::BassPluck; s.bassLine = "1...1...5...1.5.";
    s.kick = "x.......x.....x."; s.snare = "....x.......x..."; s.hat = "x.x.x.x.x.x.x.xO";
    s.rhythm = 1; s.seed = 108;
    v.push_back(s);

    return v;
}

}  // namespace synth
