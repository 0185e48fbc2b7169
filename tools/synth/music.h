// Looping music: a song is a key, a tempo, a chord progression and a choice
// of instruments and grooves; the melody is composed from a seeded motif.
#pragma once

#include <string>
#include <vector>

#include "dsp.h"
#include "instruments.h"

namespace synth {

enum class ChordStyle { Pad, Offbeat, Piano };

struct Song {
    std::string name;
    double bpm = 120;
    int key = 60;           // MIDI note of the tonic the melody sits above
    bool minor = false;
    std::vector<int> prog;  // scale degree of each bar's chord, 0 = tonic; 8 bars
    int bars = 8;           // 8, or 16 for an A and a B half
    Inst lead = Inst::Square;
    Inst chords = Inst::Pad;
    ChordStyle chordStyle = ChordStyle::Pad;
    Inst arp = Inst::Pluck;
    bool arpInA = false;    // arpeggio also in the first half (always in B)
    Inst bass = Inst::BassPluck;
    const char* bassLine = "1.......1...5...";  // 16 steps: 1 root, 3, 5, 8 octave, . rest
    const char* kick = "x.......x.......";
    const char* snare = "....x.......x...";
    const char* hat = "x.x.x.x.x.x.x.x.";
    const char* perc = "................";  // shakers
    int rhythm = 0;         // melody rhythm template
    double swing = 0;       // 0..0.5 of a sixteenth
    uint64_t seed = 1;
    bool sevenths = false;
};

// One loop of the song: the seamless segment that follows itself.
Buffer renderSong(const Song& s);
// The songs the game ships, in a fixed order.
std::vector<Song> gameSongs();

}  // namespace synth
