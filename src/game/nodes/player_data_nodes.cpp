// The nodes through which level and menu graphs read and change saved
// progress. Whatever blackboard the graph uses, they act on the data
// blackboard of GameDataManager::S(), address a variable by its exact name,
// and save the record at once after every change. Every action node passes
// its flow on through "Out", also after an error.
//
//   SavePlayerData          variable:string, Value:any, Out, In
//   SavePlayerDataInt       variable:string, Value:int, Out, In
//   SavePlayerDataArray<T>  variable:string, index:int, recordStr:string, Out, In
//   LoadPlayerData<T>       variable:string, Out, In, ValueInt:int, ValueFloat:float,
//                           ValueStr:string, ValueBool:bool
//   LoadPlayerDataArray<T>  variable:string, index:int, Out, In, ValueStr:string
//
// A name the data blackboard lacks is logged as "Current Blackboard Have No
// Variable" (error level) by the three save nodes and by LoadPlayerDataArray's
// "In"; value outputs then give 0, 0, "" or false without a message.
// SavePlayerDataInt on "CoinCount" with 1 or more credits nothing at once:
// the scene's coin burst (BeanEffectCtr::WaitCoinShow) credits the coins
// after its wait and shows them flying; a scene without a burst gets them at
// once. A list node on a variable that is not a list, an index outside the
// list, SavePlayerDataInt on a variable that is not an int and
// SavePlayerData without a value are logged with the node, the variable
// and what was wrong, and change nothing. The type argument of the generic
// nodes changes nothing.
#include <string>

#include "engine/graph/graph.h"
#include "engine/services/log.h"
#include "game/core/game_data_manager.h"
#include "game/menu/coin_effects.h"
#include "game/nodes/graph_blackboard_ext.h"

namespace clamber {

namespace {

constexpr const char* kNoVariable = "Current Blackboard Have No Variable";

// The data blackboard, or null with an error naming the node.
Blackboard* dataBoard(const Node& n) {
    GameDataManager* gd = GameDataManager::S();
    Blackboard* bb = gd ? gd->blackboard.get() : nullptr;
    if (!bb) logError(n.describe() + ": there is no game data to use");
    return bb;
}

// The data blackboard when it has `name`; else null, with the message logged.
Blackboard* boardWith(const Node& n, const std::string& name) {
    Blackboard* bb = dataBoard(n);
    if (bb && !GraphBlackboardExt::HasVariable(bb, name)) {
        logError(std::string(kNoVariable) + ": '" + name + "' (" + n.describe() + ")");
        return nullptr;
    }
    return bb;
}

void save() {
    if (GameDataManager* gd = GameDataManager::S()) gd->SavePlayerData();
}

// The list entry `index` of variable `name`, or null with an error naming the
// node, the variable and what does not fit.
std::string* listEntry(const Node& n, Blackboard& bb, const std::string& name, int index) {
    StringList* list = bb.getList(name);
    if (!list) {
        logError(n.describe() + ": variable '" + name + "' is of type " + bb.find(name)->type.name() +
                 ", not a list; nothing changed");
        return nullptr;
    }
    if (index < 0 || static_cast<size_t>(index) >= list->size()) {
        logError(n.describe() + ": index " + std::to_string(index) + " is outside variable '" + name + "' (" +
                 std::to_string(list->size()) + " entries); nothing changed");
        return nullptr;
    }
    return &(*list)[static_cast<size_t>(index)];
}

}  // namespace

class SavePlayerData : public FlowControlNode {
public:
    void registerPorts() override {
        variable_ = addValueInput<std::string>("variable");
        value_ = addValueInput<Value>("Value");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            const std::string name = variable_.value();
            if (Blackboard* bb = boardWith(*this, name)) {
                Value v = value_.boxed();
                // An empty port would store the empty value over the player's progress.
                if (v.isNone()) {
                    logError(describe() + ": no Value to store in '" + name + "'; nothing changed");
                } else {
                    bb->set(name, v);
                    save();
                }
            }
            out_->call(f);
        });
    }

private:
    ValueIn<std::string> variable_;
    ValueIn<Value> value_;
    FlowOutPort* out_ = nullptr;
};

class SavePlayerDataInt : public FlowControlNode {
public:
    void registerPorts() override {
        variable_ = addValueInput<std::string>("variable");
        value_ = addValueInput<int>("Value");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            run();
            out_->call(f);
        });
    }

private:
    void run() {
        const std::string name = variable_.value();
        const int amount = value_.value();
        if (name == "CoinCount" && amount >= 1) {
            if (BeanEffectCtr* burst = BeanEffectCtr::S()) {
                // Should the graph's owner go before the wait is over, the
                // routine credits the coins as it ends.
                startRoutine(burst->WaitCoinShow(amount));
            } else if (GameDataManager* gd = GameDataManager::S()) {
                logError(describe() + ": no coin burst in this scene; " + std::to_string(amount) +
                         " coins credited without it");
                gd->ChangeCoinCount(amount);
            } else {
                dataBoard(*this);
            }
            return;
        }
        Blackboard* bb = boardWith(*this, name);
        if (!bb) return;
        const Blackboard::Variable* v = bb->find(name);
        if (v->type.kind != ValueType::Int) {
            logError(describe() + ": variable '" + name + "' is of type " + v->type.name() + ", not int; nothing changed");
            return;
        }
        bb->set(name, GameDataManager::AddCount(v->value.as<int>(), amount));
        save();
    }

    ValueIn<std::string> variable_;
    ValueIn<int> value_;
    FlowOutPort* out_ = nullptr;
};

template <class T>
class SavePlayerDataArray : public FlowControlNode {
public:
    void registerPorts() override {
        variable_ = addValueInput<std::string>("variable");
        index_ = addValueInput<int>("index");
        record_ = addValueInput<std::string>("recordStr");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            const std::string name = variable_.value();
            if (Blackboard* bb = boardWith(*this, name)) {
                if (std::string* entry = listEntry(*this, *bb, name, index_.value())) {
                    *entry = record_.value();
                    save();
                }
            }
            out_->call(f);
        });
    }

private:
    ValueIn<std::string> variable_;
    ValueIn<int> index_;
    ValueIn<std::string> record_;
    FlowOutPort* out_ = nullptr;
};

template <class T>
class LoadPlayerData : public FlowControlNode {
public:
    void registerPorts() override {
        variable_ = addValueInput<std::string>("variable");
        out_ = &addFlowOutput("Out");
        // The read happens when an output is pulled; "In" only places it in the flow.
        addFlowInput("In", [this](Flow f) { out_->call(f); });
        addValueOutput<int>("ValueInt", [this] { return read<int>(0); });
        addValueOutput<float>("ValueFloat", [this] { return read<float>(0.0f); });
        addValueOutput<std::string>("ValueStr", [this] { return read<std::string>(std::string()); });
        addValueOutput<bool>("ValueBool", [this] { return read<bool>(false); });
    }

private:
    template <class V>
    V read(V fallback) const {
        GameDataManager* gd = GameDataManager::S();
        return GraphBlackboardExt::GetVariableValueOrDefault<V>(gd ? gd->blackboard.get() : nullptr,
                                                                variable_.value(), fallback);
    }

    ValueIn<std::string> variable_;
    FlowOutPort* out_ = nullptr;
};

template <class T>
class LoadPlayerDataArray : public FlowControlNode {
public:
    void registerPorts() override {
        variable_ = addValueInput<std::string>("variable");
        index_ = addValueInput<int>("index");
        out_ = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            const std::string name = variable_.value();
            if (Blackboard* bb = boardWith(*this, name)) listEntry(*this, *bb, name, index_.value());
            out_->call(f);
        });
        addValueOutput<std::string>("ValueStr", [this] {
            GameDataManager* gd = GameDataManager::S();
            const Blackboard* bb = gd ? gd->blackboard.get() : nullptr;
            const StringList* list = bb ? bb->getList(variable_.value()) : nullptr;
            const int i = index_.value();
            return list && i >= 0 && static_cast<size_t>(i) < list->size() ? (*list)[static_cast<size_t>(i)]
                                                                           : std::string();
        });
    }

private:
    ValueIn<std::string> variable_;
    ValueIn<int> index_;
    FlowOutPort* out_ = nullptr;
};

CLAMBER_NODE(SavePlayerData, "Game/Data", "SavePlayerData", "SavePlayerData");
CLAMBER_NODE(SavePlayerDataInt, "Game/Data", "SavePlayerDataInt", "SavePlayerDataInt");
CLAMBER_GENERIC_NODE(SavePlayerDataArray, "SavePlayerDataArray", "Game/Data", "SavePlayerDataArray",
                     "SavePlayerDataArray");
CLAMBER_GENERIC_NODE(LoadPlayerData, "LoadPlayerData", "Game/Data", "LoadPlayerData", "LoadPlayerData");
CLAMBER_GENERIC_NODE(LoadPlayerDataArray, "LoadPlayerDataArray", "Game/Data", "LoadPlayerDataArray",
                     "LoadPlayerDataArray");

}  // namespace clamber
