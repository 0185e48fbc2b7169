// The generator's instruments: one function renders one note or one drum
// hit into a fresh buffer that starts at the note's onset.
#pragma once

#include "dsp.h"

namespace synth {

enum class Inst {
    Pluck,      // plucked string (Karplus-Strong)
    Bell,       // FM celesta
    EPiano,     // FM electric piano
    Square,     // square lead with vibrato
    Saw,        // two detuned saws
    Flute,      // soft triangle with breath
    Marimba,    // struck bar
    Chip,       // narrow pulse, game-console style
    Pad,        // slow detuned saws under a low-pass
    Stab,       // short organ-like chord hit
    BassPluck,  // filtered saw bass
    BassSub,    // round sine bass
};

// hold: seconds the note is held before its release; vel: 0..1.
Buffer renderNote(Inst inst, double midi, double hold, double vel, Rng& rng);

enum class Drum { Kick, Snare, Clap, HatClosed, HatOpen, Shaker, Crash };
Buffer renderDrum(Drum d, double vel, Rng& rng);

}  // namespace synth
