// Flow graphs: nodes with flow and value ports, loaded from JSON and run by
// a GraphOwner component on an object.
//
// A node is a C++ class registered by class name, with an editor category, a
// display name and a description. In registerPorts() it declares its ports,
// by convention in this order: value inputs (name, type, optional default),
// flow outputs, the flow input "In", value outputs. Ports are known by name
// alone; the names are what graph files connect.
//
//   class PlaySoundNode : public FlowControlNode {
//       ValueIn<std::shared_ptr<AudioClip>> clip;
//       FlowOutPort* out = nullptr;
//       void registerPorts() override {
//           clip = addValueInput<std::shared_ptr<AudioClip>>("AudioClip");
//           out = &addFlowOutput("Out");
//           addFlowInput("In", [this](Flow f) {
//               if (auto* m = AudioManager::Instance) m->PlaySound(clip.value());
//               out->call(f);
//           });
//       }
//   };
//   CLAMBER_NODE(PlaySoundNode, "Game/Audio", "PlaySoundNode", "Plays a sound once");
//
// Reading a value input: from the value output connected to it (computed
// anew at every read), else the value the graph file stores for the port,
// else the port's default, else the empty value of its type; always
// converted to the port's type (value.h rules). A node that finishes later
// keeps a copy of the Flow and calls its "OnComplete" output with it then;
// routines it starts (startRoutine) belong to the graph's owner and end
// with it.
//
// Two base kinds: FlowControlNode (flow ports and values) and PlainNode
// (value ports only). Generic nodes are class templates over one value type,
// registered for every type of PreferredTypes under "Name<type>" (for
// example "GetVariable<int>", "GetVariable<Space>", "GetVariable<any>"; "any" is the shared form
// that serves text, lists, objects and other enumerations):
//   CLAMBER_GENERIC_NODE(GetVariableNode, "GetVariable", "Variables", "GetVariable", "...");
//
// Graph files (content/graphs/*.json):
//   {
//     "variables": [{"name": "Count", "type": "int", "value": 0}],
//     "nodes": [
//       {"id": "start", "type": "OnStart"},
//       {"id": "wait",  "type": "WaitSeconds", "inputs": {"Seconds": 2}},
//       {"id": "hit",   "type": "OnSignalReceived", "options": {"channel": "signals/game.json"}},
//       {"id": "log",   "type": "Log", "inputs": {"Message": "done"}}
//     ],
//     "connections": [
//       {"from": "start.Out", "to": "wait.In"},
//       {"from": "wait.OnComplete", "to": "log.In"},
//       {"from": "hit.victory", "to": "branch.Condition"}
//     ]
//   }
// "variables" are the graph blackboard's initial variables (blackboard.h
// form). "inputs" store values for value inputs, in the JSON form of the
// port's type; an object or component input may store "self" (the graph's
// object), "./Child/Path" below it, or an object name or path, looked up
// in the world when read.
// "options" are read by the node before its ports exist (which channel,
// how many outputs). A flow output may lead to several inputs (called in
// the file's order); a value input takes at most one connection.
// Loading checks everything: an unknown node type, port, type, option or
// value fails with a ContentError naming the graph file, the node and the
// port, and nothing is kept.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "engine/graph/blackboard.h"
#include "engine/graph/value.h"
#include "engine/scene/content.h"
#include "engine/scene/routine.h"

namespace clamber {

class Graph;
class GraphOwner;
class Node;
class World;

// What travels along flow connections. Nodes copy it to continue later (after
// a wait, when a tween ends). A copy carries nothing of the chain of calls it
// came from: a chain that goes on in a later frame starts afresh, so graphs
// that loop over time (a wait that restarts itself, two tweens that start
// each other) run for ever.
struct Flow {};

enum class PortKind : uint8_t { ValueIn, ValueOut, FlowIn, FlowOut };
std::string_view portKindName(PortKind k);

class ValueOutPort {
public:
    const std::string& name() const { return name_; }
    const TypeSpec& type() const { return type_; }
    Value read() const { return get_ ? get_() : Value::emptyOf(type_); }

private:
    friend class Node;
    std::string name_;
    TypeSpec type_;
    std::function<Value()> get_;
};

class ValueInPort {
public:
    const std::string& name() const { return name_; }
    const TypeSpec& type() const { return type_; }
    bool connected() const { return source_ != nullptr; }
    // Connected, or given a value in the graph file.
    bool given() const { return source_ != nullptr || hasStored_; }
    bool hasDefault() const { return hasDefault_; }
    const Value& defaultValue() const { return default_; }
    // The connected output, the stored value, the default or the empty
    // value, converted to the port's type. A connected input whose read comes
    // back to itself (value links in a loop) or runs through more than
    // Graph::kMaxValueDepth links reads as the empty value, with an error
    // (logged once per port).
    Value read() const;

private:
    friend class Node;
    friend class Graph;
    Value refuseRead(bool loop) const;
    Node* node_ = nullptr;
    std::string name_;
    TypeSpec type_;
    Value default_;
    bool hasDefault_ = false;
    Value stored_;
    bool hasStored_ = false;
    const ValueOutPort* source_ = nullptr;
    mutable bool reading_ = false;   // a read of the connected output is under way
    mutable bool reported_ = false;  // its loop has been logged
};

class FlowInPort {
public:
    const std::string& name() const { return name_; }
    Node& node() const { return *node_; }
    void call(Flow f) const;

private:
    friend class Node;
    Node* node_ = nullptr;
    std::string name_;
    std::function<void(Flow)> fn_;
};

class FlowOutPort {
public:
    const std::string& name() const { return name_; }
    bool connected() const { return !targets_.empty(); }
    // Runs every connected input, in the order the graph file lists them.
    void call(Flow f) const;

private:
    friend class Node;
    friend class Graph;
    Node* node_ = nullptr;
    std::string name_;
    std::vector<const FlowInPort*> targets_;
};

// A typed handle on a value input.
template <class T>
class ValueIn {
public:
    ValueIn() = default;
    explicit ValueIn(ValueInPort* p) : port_(p) {}
    T value() const { return port_->read().template as<T>(); }
    Value boxed() const { return port_->read(); }
    ValueInPort* port() const { return port_; }
    bool connected() const { return port_->connected(); }
    bool given() const { return port_->given(); }

private:
    ValueInPort* port_ = nullptr;
};

// One port in registration order, for listings and checks.
struct PortInfo {
    PortKind kind;
    std::string name;
    TypeSpec type;  // value ports
};

// The "options" of a node in a graph file.
class NodeOptions {
public:
    NodeOptions(const json& j, Assets* assets) : j_(j), assets_(assets) {}
    const json& raw() const { return j_; }
    bool has(std::string_view key) const { return j_.is_object() && j_.contains(key); }
    // Typed reads; throw FieldError naming the option when it does not fit.
    std::string text(std::string_view key, std::string fallback = {}) const;
    int integer(std::string_view key, int fallback) const;
    // An asset by content path (null when the option is absent and not required).
    template <class A>
    std::shared_ptr<A> asset(std::string_view key, bool required) const;
    Assets* assets() const { return assets_; }

private:
    const json& j_;
    Assets* assets_;
};

struct NodeType;

class Node {
public:
    enum class Kind { FlowControl, Plain };
    Node() = default;
    virtual ~Node() = default;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual Kind kind() const = 0;
    // Reads the node's options; called before registerPorts. The default
    // accepts no options. Throw FieldError for a bad one.
    virtual void configure(const NodeOptions& options);
    virtual void registerPorts() = 0;

    // Graph lifecycle, delivered by the owner: enabled (each time the owner
    // is enabled), started (once, before the first update), every frame,
    // disabled, stopped (once, when the owner goes).
    virtual void onGraphEnabled() {}
    virtual void onGraphStarted() {}
    virtual void onGraphUpdate() {}
    virtual void onGraphDisabled() {}
    virtual void onGraphStopped() {}
    // A custom event sent to the graph (GraphOwner::SendEvent).
    virtual void onCustomEvent(std::string_view /*name*/, const Value& /*arg*/) {}
    // Physics reports of the owner's object (after the physics step).
    virtual void onGraphTrigger(bool /*enter*/, Collider& /*other*/) {}
    virtual void onGraphContact(bool /*begin*/, const Collision& /*c*/) {}

    const std::string& id() const { return id_; }
    const NodeType* type() const { return type_; }
    Graph& graph() const { return *graph_; }
    // The component that runs the graph, its object and the graph's
    // blackboard; null/absent while a graph file is only being checked.
    GraphOwner* owner() const;
    Object* agent() const;
    Blackboard* blackboard() const;
    World* world() const;
    // Starts a routine that belongs to the graph's owner.
    RoutineId startRoutine(Routine r);
    // "graph file: node 'id' (Type)" for messages.
    std::string describe() const;

    const std::vector<PortInfo>& ports() const { return ports_; }
    ValueInPort* valueInput(std::string_view name);
    const ValueOutPort* valueOutput(std::string_view name) const;
    const FlowInPort* flowInput(std::string_view name) const;
    FlowOutPort* flowOutput(std::string_view name);

protected:
    ValueInPort& addValueInput(std::string name, TypeSpec type);
    ValueInPort& addValueInput(std::string name, TypeSpec type, Value defaultValue);
    template <class T>
    ValueIn<T> addValueInput(std::string name) {
        return ValueIn<T>(&addValueInput(std::move(name), typeSpecOf<T>()));
    }
    template <class T, class D>
    ValueIn<T> addValueInput(std::string name, D defaultValue) {
        return ValueIn<T>(&addValueInput(std::move(name), typeSpecOf<T>(), Value(T(defaultValue))));
    }
    FlowOutPort& addFlowOutput(std::string name);
    void addFlowInput(std::string name, std::function<void(Flow)> fn);
    void addValueOutput(std::string name, TypeSpec type, std::function<Value()> get);
    template <class T, class F>
    void addValueOutput(std::string name, F get) {
        addValueOutput(std::move(name), typeSpecOf<T>(), [g = std::move(get)]() -> Value { return Value(T(g())); });
    }

private:
    friend class Graph;
    void checkNewPort(const std::string& name);
    std::string id_;
    const NodeType* type_ = nullptr;
    Graph* graph_ = nullptr;
    std::vector<PortInfo> ports_;
    std::deque<ValueInPort> valueIns_;
    std::deque<ValueOutPort> valueOuts_;
    std::deque<FlowInPort> flowIns_;
    std::deque<FlowOutPort> flowOuts_;
};

// Nodes with flow ports: actions, events and flow control.
class FlowControlNode : public Node {
public:
    Kind kind() const override { return Kind::FlowControl; }
};
// Nodes with value ports only; their outputs are computed when read.
class PlainNode : public Node {
public:
    Kind kind() const override { return Kind::Plain; }
};

// --- registry ---

struct NodeType {
    std::string className;  // "WaitSeconds", "GetVariable<int>"
    std::string category;   // editor menu, "Flow", "Game/Data"
    std::string displayName;
    std::string description;
    std::function<std::unique_ptr<Node>()> make;
};

class NodeRegistry {
public:
    static NodeRegistry& instance();
    // A second registration of a class name replaces the first.
    void add(NodeType t);
    const NodeType* find(std::string_view className) const;
    // Sorted by class name.
    std::vector<const NodeType*> all() const;

private:
    std::map<std::string, std::unique_ptr<NodeType>, std::less<>> types_;
};

template <class N>
void registerNode(std::string className, std::string category, std::string displayName,
                  std::string description) {
    NodeRegistry::instance().add({std::move(className), std::move(category), std::move(displayName),
                                  std::move(description), [] { return std::make_unique<N>(); }});
}

// The value types that generic nodes are made for; Value is the shared
// form ("any").
using PreferredTypes = std::tuple<bool, float, int32_t, Vec2, Vec3, Vec4, Quat, CurveKey, Bounds, Color,
                                  Rect, Ray, Space, double, int64_t, uint32_t, LayerMask, Value>;

// "int", "any", and an enumeration by its own name ("Space").
std::string genericArgName(const TypeSpec& t);

template <template <class> class N, class... Ts>
void registerGenericNodeFor(std::tuple<Ts...>*, const std::string& name, const std::string& category,
                            const std::string& displayName, const std::string& description) {
    (registerNode<N<Ts>>(name + "<" + genericArgName(typeSpecOf<Ts>()) + ">", category, displayName, description),
     ...);
}
template <template <class> class N>
void registerGenericNode(const std::string& name, const std::string& category, const std::string& displayName,
                         const std::string& description) {
    registerGenericNodeFor<N>(static_cast<PreferredTypes*>(nullptr), name, category, displayName, description);
}

#define CLAMBER_NODE(T, CATEGORY, DISPLAY, DESCRIPTION)                                    \
    static const bool CLAMBER_CONCAT(clamberNode_, __LINE__) = [] {                        \
        ::clamber::registerNode<T>(#T, CATEGORY, DISPLAY, DESCRIPTION);                    \
        return true;                                                                       \
    }()
// TMPL is a class template over one value type; NAME its class name.
#define CLAMBER_GENERIC_NODE(TMPL, NAME, CATEGORY, DISPLAY, DESCRIPTION)                   \
    static const bool CLAMBER_CONCAT(clamberGenericNode_, __LINE__) = [] {                 \
        ::clamber::registerGenericNode<TMPL>(NAME, CATEGORY, DISPLAY, DESCRIPTION);        \
        return true;                                                                       \
    }()

// --- graph files ---

// A checked graph file: what a Graph is built from.
struct GraphDef {
    struct NodeDef {
        std::string id;
        const NodeType* type = nullptr;
        json options;
        std::vector<std::pair<std::string, Value>> inputs;  // stored values, in port types
    };
    struct Link {
        size_t fromNode;
        std::string fromPort;
        size_t toNode;
        std::string toPort;
        bool flow;  // flow link (else value link)
    };
    std::string path;
    std::vector<Blackboard::Variable> variables;
    std::vector<NodeDef> nodes;
    std::vector<Link> links;

    // Reads and checks a graph; throws ContentError naming `file`, the node
    // and the port.
    static std::shared_ptr<GraphDef> fromJson(const json& j, const std::string& file, Assets* assets);
};

template <>
struct AssetLoader<GraphDef> {
    static std::shared_ptr<GraphDef> load(Assets& assets, const std::string& path);
};

// A running graph: the nodes of one GraphDef bound to an owner.
class Graph {
public:
    // Builds the nodes, ports and links. Throws ContentError (a GraphDef
    // from fromJson has been built once already, so it does not throw then).
    Graph(std::shared_ptr<const GraphDef> def, GraphOwner* owner, Blackboard* blackboard, Assets* assets);
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    const GraphDef& def() const { return *def_; }
    const std::string& path() const { return def_->path; }
    GraphOwner* owner() const { return owner_; }
    Blackboard* blackboard() const { return blackboard_; }
    const std::vector<std::unique_ptr<Node>>& nodes() const { return nodes_; }
    Node* node(std::string_view id) const;

    void enable();
    void start();
    void update();
    void disable();
    void stop();
    void sendEvent(std::string_view name, const Value& arg = {});
    void trigger(bool enter, Collider& other);
    void contact(bool begin, const Collision& c);
    bool running() const { return enabled_; }

    // Makes the node of a definition with its options read and its ports
    // registered; throws ContentError naming the node.
    static std::unique_ptr<Node> makeNode(const GraphDef::NodeDef& d, Graph* graph, Assets* assets,
                                          const std::string& file);

    // Most flow calls nested in one another (within one frame, since a
    // node that continues later starts a new chain) before the graph stops
    // the chain as a loop: an error is logged and every call still on the
    // way returns without running, so a loop that fans out ends as quickly.
    static constexpr uint32_t kMaxFlowDepth = 256;
    // Most value links one read may run through.
    static constexpr uint32_t kMaxValueDepth = 256;

private:
    std::shared_ptr<const GraphDef> def_;
    GraphOwner* owner_;
    Blackboard* blackboard_;
    std::vector<std::unique_ptr<Node>> nodes_;
    bool enabled_ = false;
    bool started_ = false;
    bool stopped_ = false;
};

// Runs a graph on its object, with its own blackboard.
//   {"type": "GraphOwner", "graph": "graphs/level1.json",
//    "variables": [{"name": "Count", "type": "int", "value": 3}]}
// "variables" add to or override the graph file's variables. The graph is
// built when the owner is first created; nodes see enable, start, every
// frame, disable and the end of the owner. Routines started by nodes are
// the owner's. Public operation "SendEvent" (text) fires the graph's
// OnCustomEvent nodes of that name.
class GraphOwner : public Component {
public:
    std::shared_ptr<GraphDef> graph;  // field "graph"

    Blackboard& blackboard() { return blackboard_; }
    Graph* instance() const { return instance_.get(); }
    // Sets the graph from code (before the owner is created, or to restart
    // the graph with a new definition).
    void setGraph(std::shared_ptr<GraphDef> def);
    void setVariables(std::vector<Blackboard::Variable> vars) { overrides_ = std::move(vars); }
    void SendEvent(const std::string& name);
    void sendEvent(std::string_view name, const Value& arg);

    void onCreate() override;
    void onEnable() override;
    void onStart() override;
    void onUpdate() override;
    void onDisable() override;
    void onDestroy() override;
    void onTriggerEnter(Collider& other) override;
    void onTriggerExit(Collider& other) override;
    void onContactBegin(const Collision& c) override;
    void onContactEnd(const Collision& c) override;

private:
    void build();
    Blackboard blackboard_;
    std::vector<Blackboard::Variable> overrides_;
    std::unique_ptr<Graph> instance_;
    bool createdOnce_ = false;
    bool started_ = false;
};

// Every registered node, one a line: class name, a tab, its category, a
// tab, and its ports in registration order, each as "Name(kind type)"
// joined by ", " (kinds: in, out, flow in, flow out). Nodes whose ports
// depend on options are listed as made without options.
//   WaitSeconds<TAB>Flow<TAB>Seconds(in float), Out(flow out), OnComplete(flow out), In(flow in)
// clamber --list-nodes prints it; clamber --graph-dot FILE prints
// graphToDot of a graph file (a file path, else a content path).
std::string nodeListing();
std::string describePorts(const Node& n);

// Graphviz DOT of a graph file (assets: where its options load from): nodes as records of their ports, flow links
// solid, value links dashed.
std::string graphToDot(const GraphDef& def, Assets* assets = nullptr);

template <class A>
std::shared_ptr<A> NodeOptions::asset(std::string_view key, bool required) const {
    if (!has(key)) {
        if (required) throw FieldError("option '" + std::string(key) + "' is required");
        return nullptr;
    }
    const json& v = j_.at(std::string(key));
    if (!v.is_string()) throw FieldError("option '" + std::string(key) + "' must be a content path");
    if (!assets_) throw FieldError("option '" + std::string(key) + "': no content to load from");
    try {
        return assets_->load<A>(v.get<std::string>());
    } catch (const std::exception& e) {
        throw FieldError("option '" + std::string(key) + "': " + e.what());
    }
}

}  // namespace clamber
