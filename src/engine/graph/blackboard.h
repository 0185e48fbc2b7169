// Blackboards: named, typed variables that graphs and game code share.
//
//   Blackboard* bb = object->getComponent<Blackboard>();
//   bb->has("Energy");                         // by exact name, any type
//   int e = bb->get<int>("Energy");            // read as a type (value.h rules)
//   bb->set("Energy", e - 1);                  // stored in the variable's own type
//   StringList& recs = *bb->getList("LevelRecords");
//   recs[5] = "110";                           // changes the variable itself
//   std::string text = bb->serialize();        // compact JSON
//   bb->deserialize(text);                     // exactly the saved variables
//
// A variable has a name, a type (TypeSpec, fixed when it is added) and a
// value of that type. Variables keep the order they were added in.
//
// Reading: get<T>(name) gives the value converted to T by the rules of
// value.h; a missing name gives T's empty value. getList(name) gives the
// stored list itself (null when the variable is missing or not a list); the
// list object stays the same for the variable's whole life, also across
// set() and deserialize(), so a kept pointer never goes stale while the
// variable exists.
//
// Writing: set(name, value) stores into an existing variable; a value of
// another type is converted to the variable's type by the same rules. It
// never adds a variable: a missing name returns false and changes nothing.
// add() creates (or retypes) a variable.
//
// Saved text: {"variables":[{"name":"Energy","type":"int","value":3},...]},
// compact, with the JSON forms of value.h. There is no table of object
// references: object and component variables are saved with a null value
// and load as null references; asset variables keep their content path.
// deserialize() first reads the whole text; text that cannot be read changes
// nothing and returns false with the reason. With removeMissing (the
// default) the blackboard afterwards holds exactly the saved variables, with
// their saved types and values, in the saved order; without it, saved
// variables are added or overwritten and the others stay.
//
// As a component ("Blackboard"), scene content declares the initial
// variables in the saved form, where object values are object paths of the
// same file and asset values content paths:
//   {"type": "Blackboard", "variables": [{"name": "IsDead", "type": "bool", "value": false}]}
// A Blackboard also works on its own, not attached to any object (a graph
// owner keeps one like that).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/graph/value.h"
#include "engine/scene/object.h"

namespace clamber {

class Blackboard : public Component {
public:
    struct Variable {
        std::string name;
        TypeSpec type;
        Value value;  // always of `type` (None only for a None type)
    };

    Blackboard() = default;

    bool has(std::string_view name) const { return find(name) != nullptr; }
    const Variable* find(std::string_view name) const;
    const std::vector<Variable>& variables() const { return vars_; }
    size_t size() const { return vars_.size(); }

    // Adds a variable, or gives an existing one a new type and value. The
    // value is converted to the type (an empty value of the type when none
    // is given).
    void add(std::string name, const TypeSpec& type, const Value& initial = {});
    // Adds a variable of the value's own type.
    void add(std::string name, const Value& initial) { add(std::move(name), initial.spec(), initial); }
    bool remove(std::string_view name);
    void clear() { vars_.clear(); }

    // The stored value (lists shared), or None for a missing name.
    Value getValue(std::string_view name) const;
    template <class T>
    T get(std::string_view name) const {
        const Variable* v = find(name);
        return v ? v->value.as<T>() : Value().as<T>();
    }
    // The stored list itself, or null.
    StringList* getList(std::string_view name) const;

    // Stores into an existing variable, converted to its type; false if
    // there is no such variable.
    bool set(std::string_view name, const Value& value);

    // Compact saved text.
    std::string serialize() const;
    void serialize(std::string& out) const;  // appends; reuse `out` to avoid allocation
    bool deserialize(std::string_view text, bool removeMissing = true, std::string* error = nullptr);

    // Reads what it can of a saved text, for a save that must lose as
    // little as possible: every variable that reads, in saved order, and one
    // fault per part that does not ("variable 'CoinCount': expected a whole
    // number for a int", "the text is cut off in variable 'Energy'"). True
    // when the whole text read without a fault.
    static bool salvage(std::string_view text, std::vector<Variable>& out, std::vector<std::string>& faults);

    // The saved form as JSON, and reading it with object and asset paths
    // resolved through ctx. Nothing changes when it returns false.
    nlohmann::json toJson() const;
    bool fromJson(const nlohmann::json& j, const ValueContext& ctx, bool removeMissing, std::string& why);

    // Reads a list of variable definitions ([{"name","type","value"}]);
    // "value" may be left out (the type's empty value). Throws nothing.
    static bool readVariables(const nlohmann::json& list, const ValueContext& ctx,
                              std::vector<Variable>& out, std::string& why);
    // Puts read variables in: exactly them (removeMissing) or merged.
    void assign(std::vector<Variable> vars, bool removeMissing);

private:
    Variable* findMutable(std::string_view name);
    std::vector<Variable> vars_;
};

// The variables a content field declares (the "variables" field of the
// Blackboard and GraphOwner components).
struct VariableDefs {
    std::vector<Blackboard::Variable> list;
};
template <>
struct FieldCodec<VariableDefs> {
    static void read(const json& j, VariableDefs& v, LoadContext& ctx);
};

}  // namespace clamber
