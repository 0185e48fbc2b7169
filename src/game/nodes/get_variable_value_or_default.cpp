// GetVariableValueOrDefault<T>: a variable of another blackboard than the
// graph's own, or "Default" when there is no blackboard or no such variable.
#include <string>

#include "engine/graph/graph.h"
#include "game/nodes/graph_blackboard_ext.h"

namespace clamber {

template <class T>
class GetVariableValueOrDefault : public PlainNode {
public:
    void registerPorts() override {
        blackboard_ = addValueInput<Blackboard*>("Blackboard");
        variable_ = addValueInput<std::string>("Variable");
        default_ = addValueInput<T>("Default");
        addValueOutput<T>("Value", [this] {
            return GraphBlackboardExt::GetVariableValueOrDefault<T>(blackboard_.value(), variable_.value(),
                                                                   default_.value());
        });
    }

private:
    ValueIn<Blackboard*> blackboard_;
    ValueIn<std::string> variable_;
    ValueIn<T> default_;
};

CLAMBER_GENERIC_NODE(GetVariableValueOrDefault, "GetVariableValueOrDefault", "Variables/Blackboard",
                     "GetVariableValueOrDefault",
                     "Reads a variable's value, or a default value, from a blackboard other than the one "
                     "the graph itself uses");

}  // namespace clamber
