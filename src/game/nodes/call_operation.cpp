// CallOperation: calls a public operation of a component (the same ones that
// buttons and animation events call) and gives its result, so that a menu
// graph can draw a gift and branch on the result code.
//
//   {"id": "draw", "type": "CallOperation",
//    "options": {"component": "GiftManager", "operation": "CalcuFashionBlueRate"},
//    "inputs": {"Target": "GiftBox"}}
//
// Ports: Target:object (not given: the graph's own object), Argument (only
// for an operation that takes one, of its type: bool, int, float, string or
// any), Out, In, Result:any. On "In" the node calls the operation on the
// Target's component of that type, keeps its result (null for an operation
// without one) and fires "Out"; "Result" gives the kept result of the last
// call, so pulling it calls nothing. Loading refuses an unknown component
// type or operation. A Target without such a component logs an error naming
// the node, the object and the type, leaves "Result" null and still fires
// "Out".
#include <string>

#include "engine/graph/graph.h"
#include "engine/services/log.h"

namespace clamber {

namespace {

TypeSpec argSpec(ArgType t) {
    switch (t) {
        case ArgType::Bool: return {ValueType::Bool, {}};
        case ArgType::Int: return {ValueType::Int, {}};
        case ArgType::Float: return {ValueType::Float, {}};
        case ArgType::String: return {ValueType::String, {}};
        default: return {};
    }
}

Value resultValue(const json& r) {
    if (r.is_boolean()) return r.get<bool>();
    if (r.is_number_integer()) return r.get<int32_t>();
    if (r.is_number()) return r.get<float>();
    if (r.is_string()) return r.get<std::string>();
    return {};
}

}  // namespace

class CallOperation : public FlowControlNode {
public:
    void configure(const NodeOptions& o) override {
        for (auto& [k, v] : o.raw().items())
            if (k != "component" && k != "operation") throw FieldError("unknown option '" + k + "'");
        if (!o.has("component") && !o.has("operation")) return;  // listings
        component_ = o.text("component");
        operation_ = o.text("operation");
        const ComponentType* type = Registry::instance().find(component_);
        if (!type) throw FieldError("option 'component': unknown component type '" + component_ + "'");
        op_ = type->findOp(operation_);
        if (!op_) throw FieldError("option 'operation': no operation '" + operation_ + "' on " + component_);
    }

    void registerPorts() override {
        target_ = addValueInput<Object*>("Target");
        if (op_ && op_->arg != ArgType::None) argument_ = &addValueInput("Argument", argSpec(op_->arg));
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            call();
            out_->call(f);
        });
        addValueOutput("Result", TypeSpec{}, [this] { return result_; });
    }

private:
    void call() {
        result_ = {};
        if (!op_) return;
        Object* o = target_.given() ? target_.value() : agent();
        Component* c = o ? o->componentByTypeName(component_) : nullptr;
        if (!c) {
            logError(describe() + ": " + (o ? "object '" + o->path() + "' has no " : std::string("no Target for ")) +
                     component_ + "; " + operation_ + " not called");
            return;
        }
        json arg = argument_ ? valueToJson(argument_->read()) : json();
        json result;
        std::string why;
        if (!callOperation(*c, operation_, arg, &why, &result)) {
            logError(describe() + ": " + why);
            return;
        }
        result_ = resultValue(result);
    }

    std::string component_, operation_;
    const OpDesc* op_ = nullptr;
    ValueIn<Object*> target_;
    ValueInPort* argument_ = nullptr;
    FlowOutPort* out_ = nullptr;
    Value result_;
};

CLAMBER_NODE(CallOperation, "Objects", "CallOperation",
             "Calls a public operation of a component on an object and gives its result");

}  // namespace clamber
