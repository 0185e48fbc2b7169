// HasVariable: whether a blackboard has a variable of a name, whatever its
// type; false without a blackboard.
#include <string>

#include "engine/graph/graph.h"
#include "game/nodes/graph_blackboard_ext.h"

namespace clamber {

class HasVariable : public PlainNode {
public:
    void registerPorts() override {
        blackboard_ = addValueInput<Blackboard*>("Blackboard");
        variable_ = addValueInput<std::string>("Variable");
        addValueOutput<bool>("Value", [this] {
            return GraphBlackboardExt::HasVariable(blackboard_.value(), variable_.value());
        });
    }

private:
    ValueIn<Blackboard*> blackboard_;
    ValueIn<std::string> variable_;
};

CLAMBER_NODE(HasVariable, "Variables/Blackboard", "HasVariable", "HasVariable");

}  // namespace clamber
