// A label that shows a saved value: the coin counter, the energy counter.
//
//   {"type": "Text", ...}, {"type": "PlayerDataText", "variable": "CoinCount", "format": "{0}"}
//
// Every frame the Text on the same object shows `format` with "{0}" replaced
// by the data blackboard's `variable` in its text form (3, 0.5, true). A
// variable that the data blackboard lacks shows as the empty text. Nothing
// is written to the store.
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

// `format` with its first "{0}" replaced by `value`, into `out`.
void fillFormat(const std::string& format, const std::string& value, std::string& out);

}  // namespace clamber
