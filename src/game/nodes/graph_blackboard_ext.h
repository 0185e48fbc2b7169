// Accessors on any blackboard, for the game's graph nodes.
//
//   GraphBlackboardExt::HasVariable(bb, "Energy");                  // by exact name, any type
//   int e = GraphBlackboardExt::GetVariableValueOrDefault(bb, "Energy", 7);
//
// HasVariable is false without a blackboard. GetVariableValueOrDefault gives
// the default without a blackboard or without the variable; otherwise the
// value read as T by the blackboard (value.h conversions when the variable
// has another type). T = Value gives the stored value itself.
#pragma once

#include <string_view>
#include <type_traits>

#include "engine/graph/blackboard.h"

namespace clamber {

struct GraphBlackboardExt {
    static bool HasVariable(const Blackboard* blackboard, std::string_view varName) {
        return blackboard && blackboard->has(varName);
    }

    template <class T>
    static T GetVariableValueOrDefault(const Blackboard* blackboard, std::string_view varName, T defaultValue) {
        if (!HasVariable(blackboard, varName)) return defaultValue;
        if constexpr (std::is_same_v<T, Value>) return blackboard->getValue(varName);
        else return blackboard->get<T>(varName);
    }
};

}  // namespace clamber
