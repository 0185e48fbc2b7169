// ConvertToInt: 1 for true, 0 for false.
#include "engine/graph/graph.h"

namespace clamber {

// Converts when "Value" is pulled, reading "boolean" at that moment; it has no flow ports and
// stores no result between pulls.
class ConvertToInt : public FlowControlNode {
public:
    void registerPorts() override {
        boolean_ = addValueInput<bool>("boolean");
        addValueOutput<int>("Value", [this] { return boolean_.value() ? 1 : 0; });
    }

private:
    ValueIn<bool> boolean_;
};

CLAMBER_NODE(ConvertToInt, "Game/Data", "ConvertToInt", "ConvertToInt");

}  // namespace clamber
