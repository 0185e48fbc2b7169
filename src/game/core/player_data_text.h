// Labels of the game data: a saved value (the coin and energy counters) and
// the time to the next energy point; and a picture chosen by a saved value.
//
//   {"type": "Text", ...}, {"type": "PlayerDataText", "variable": "CoinCount", "format": "{0}"}
//   {"type": "Text", ...}, {"type": "NextEnergyText", "format": "+1 in {0}"}
//
// Every frame the Text on the same object shows `format` with "{0}" replaced:
//   PlayerDataText  the data blackboard's `variable` in its text form (3,
//                   0.5, true); a variable that it lacks shows as "".
//   NextEnergyText  GameDataManager::NextEnergySeconds as mm:ss, rounded up
//                   (29.2 s left shows 00:30); `fullText` (default empty)
//                   while no point is coming (energy at or above energyMax).
// Neither writes to the store.
#pragma once

#include <string>

#include "engine/scene/world.h"

namespace clamber {

class PlayerDataText : public Component {
public:
    std::string variable;        // a data blackboard variable, by exact name
    std::string format = "{0}";  // "{0}" stands for the value

    void onUpdate() override;

private:
    std::string text_;  // reused every frame
};

class NextEnergyText : public Component {
public:
    std::string format = "+1 in {0}";  // "{0}" stands for mm:ss
    std::string fullText;               // shown while no point is coming ("full")

    void onUpdate() override;

private:
    std::string text_;
};

// Shows the one child whose index is the data blackboard's int `variable`
// ("FashionIndex": the skin worn) and hides the others; a value outside the
// children shows child 0.
class PlayerDataChild : public Component {
public:
    std::string variable;

    void onUpdate() override;
};

// GameDataManager::NextEnergySeconds as the labels show it: mm:ss rounded
// up, or "" while no point is coming (a negative time).
std::string NextEnergyClock(float seconds);

// `format` with its first "{0}" replaced by `value`, into `out`.
void fillFormat(const std::string& format, const std::string& value, std::string& out);

}  // namespace clamber
