// The game's sound effects, rendered in a fixed order.
#pragma once

#include <string>
#include <vector>

#include "dsp.h"
#include "instruments.h"

namespace synth {

struct Effect {
    std::string name;
    Buffer samples;
};
std::vector<Effect> gameEffects();

}  // namespace synth
