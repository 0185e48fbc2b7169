/*
 * Turns graph JSON into a checked GraphDef, runs copies of it for game objects, and draws it as
 * DOT text. Loading builds a throwaway probe of each node so that options, inputs and connections
 * are tested against real ports; a Graph then makes its own nodes from the same definition and
 * wires their ports with raw pointers. Flow is pushed from output ports into input callbacks,
 * while values are pulled backwards through links when an input is read; per-thread counters bound
 * both. GraphOwner fills its blackboard, builds the Graph, and passes the component callbacks on
 * to it as enable, start, update, disable and stop.
 */
#include "engine/graph/graph.h"

#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>

#include "engine/scene/world.h"
#include "engine/services/log.h"

namespace clamber {

namespace {
// The constructor of the one static object does the work: it registers GraphDef under the asset
// type name "Graph" during static initialization, so nothing has to call it.
struct RegisterGraphAsset {
    RegisterGraphAsset() { registerAssetType<GraphDef>("Graph"); }
} registerGraphAsset;

std::string nodeLabel(const std::string& id, const std::string& type) {
    return "node '" + id + "' (" + type + ")";
}
}  // namespace

std::string_view portKindName(PortKind k) {
    switch (k) {
        case PortKind::ValueIn: return "in";
        case PortKind::ValueOut: return "out";
        case PortKind::FlowIn: return "flow in";
        case PortKind::FlowOut: return "flow out";
    }
    return "";
}

// --- ports ---

namespace {
// Flow calls and value reads nested on this thread's stack right now, and
// whether a flow loop was found in the chain that is unwinding.
thread_local uint32_t tFlowDepth = 0;
thread_local bool tFlowStopped = false;
// Counted apart from tFlowDepth, so a value chain read from inside a deep flow chain still has its
// own full limit.
thread_local uint32_t tValueDepth = 0;
}  // namespace

// Gives an empty value of the port's type, so the reader still gets the type it expects. reported_
// stays set after the first refusal, which keeps a graph that reads this port every frame from
// filling the log.
Value ValueInPort::refuseRead(bool loop) const {
    if (!reported_) {
        reported_ = true;
        logError(node_->describe() + ": port '" + name_ + "' " +
                 (loop ? "reads its own value again (its value links loop)"
                       : "reads through more than " + std::to_string(Graph::kMaxValueDepth) + " value links") +
                 "; it reads as empty");
    }
    return Value::emptyOf(type_);
}

// The first source that exists wins: a link, then the value stored from the graph file, then the
// default given at registration, then the type's empty value. A linked port therefore ignores its
// stored value even when the link yields something empty.
Value ValueInPort::read() const {
    if (source_) {
        // The loop test comes before the depth test so that a true loop is named as one. If A's
        // input is fed by B, whose output reads an input fed by A, the second arrival at A's input
        // finds reading_ set and returns empty, and the chain unwinds normally.
        if (reading_) return refuseRead(true);
        if (tValueDepth >= Graph::kMaxValueDepth) return refuseRead(false);
        // Marks the port as being read for just this scope. The destructor also runs when the
        // source throws; without that, the port would look like a loop from then on and the
        // thread's depth would never come back down.
        struct Nest {
            const ValueInPort& p;
            explicit Nest(const ValueInPort& port) : p(port) { p.reading_ = true; ++tValueDepth; }
            ~Nest() { p.reading_ = false; --tValueDepth; }
        } nest(*this);
        return source_->read().convert(type_);
    }
    if (hasStored_) {
        // Object inputs store a name or path, found when read: a graph file
        // cannot point into the scene that will run it.
        if ((type_.kind == ValueType::Object || type_.kind == ValueType::Component) &&
            stored_.type() == ValueType::String) {
            // Three forms are told apart here. "self" is the owner's object, "./Door/Hinge" looks
            // up "Door/Hinge" below it, and other text is searched for in the world. When nothing
            // is found, o stays null and the conversion below turns that into a value of the
            // port's type.
            const std::string& path = std::get<std::string>(stored_.storage());
            Object* o = nullptr;
            if (path == "self") {
                o = node_->agent();
            } else if (path.starts_with("./")) {
                // Below the graph's own object, so one graph serves every copy of a prop.
                if (Object* self = node_->agent())
                    if (Transform* t = self->transform().find(std::string_view(path).substr(2))) o = &t->object();
            } else if (World* w = node_->world()) {
                // A full path also finds a hidden object, so that a graph can
                // show it again; a bare name finds only active ones.
                o = path.find('/') != std::string::npos ? w->findByPath(path) : w->find(path);
            }
            return Value(o).convert(type_);
        }
        // Returned without conversion, because fromJson already read it for this port's type.
        return stored_;
    }
    // Already converted to the port's type when the port was added.
    if (hasDefault_) return default_;
    return Value::emptyOf(type_);
}

// Runs the callback on the caller's stack, so a chain of nodes is a chain of nested calls. A loop
// is noticed only by its depth: the call that would go past kMaxFlowDepth is refused.
void FlowInPort::call(Flow f) const {
    if (tFlowStopped) return;
    if (tFlowDepth >= Graph::kMaxFlowDepth) {
        logError(node_->describe() + ": flow stopped at '" + name_ + "', it loops");
        // Stops the rest of the chain as well, not just this call. Otherwise each level on the way
        // back would go on to its next target and run down to the limit again, so a loop that
        // branches could multiply its work at every level.
        tFlowStopped = true;
        return;
    }
    struct Nest {
        Nest() { ++tFlowDepth; }
        ~Nest() {
            // The outermost call clears the flag once the whole chain has unwound, so the next
            // flow on this thread starts fresh. Being in a destructor, the count also stays right
            // when a callback throws.
            if (--tFlowDepth == 0) tFlowStopped = false;
        }
    } nest;
    fn_(f);
}

void FlowOutPort::call(Flow f) const {
    // Targets run one after another in the order of the file's connections, and each one's whole
    // chain finishes before the next begins.
    for (const FlowInPort* t : targets_) t->call(f);
}

// The fallback covers a missing key only; a value of the wrong type throws FieldError, which
// makeNode reports with the file and node.
std::string NodeOptions::text(std::string_view key, std::string fallback) const {
    if (!has(key)) return fallback;
    const json& v = j_.at(std::string(key));
    if (!v.is_string()) throw FieldError("option '" + std::string(key) + "' must be a text");
    return v.get<std::string>();
}

int NodeOptions::integer(std::string_view key, int fallback) const {
    if (!has(key)) return fallback;
    const json& v = j_.at(std::string(key));
    int out = 0;
    try {
        readInt(v, out);
    } catch (const FieldError& e) {
        // The message from readInt does not know which option it was reading, so the error is
        // thrown again with the option's name in front.
        throw FieldError("option '" + std::string(key) + "': " + e.what());
    }
    return out;
}

// --- nodes ---

void Node::configure(const NodeOptions& options) {
    // The default for node classes without options: a non-empty options object is an error at
    // load, so a misplaced option does not go unnoticed.
    if (options.raw().is_object() && !options.raw().empty())
        throw FieldError("this node takes no options");
}

GraphOwner* Node::owner() const { return graph_ ? graph_->owner() : nullptr; }
Object* Node::agent() const {
    GraphOwner* o = owner();
    // An object being destroyed still counts, so nodes can reach it while the graph is being
    // stopped from onDestroy. Null for a probe node and for a graph without an owner.
    return o && (o->alive() || o->destroying()) ? &o->object() : nullptr;
}
Blackboard* Node::blackboard() const { return graph_ ? graph_->blackboard() : nullptr; }
World* Node::world() const {
    Object* a = agent();
    return a ? &a->world() : World::current();
}

RoutineId Node::startRoutine(Routine r) {
    GraphOwner* o = owner();
    // Routines run on the owner, so without one nothing is started and the returned id is a
    // default one.
    if (!o) return {};
    return o->startRoutine(std::move(r));
}

std::string Node::describe() const {
    std::string s = graph_ ? graph_->path() + ": " : std::string();
    return s + nodeLabel(id_, type_ ? type_->className : "?");
}

void Node::checkNewPort(const std::string& name) {
    // ports_ lists all four kinds, so a name is unique across the whole node: an input and an
    // output cannot share one. The connection check in fromJson relies on this to tell flow from
    // value by name alone.
    for (auto& p : ports_)
        if (p.name == name) throw FieldError("port '" + name + "' is registered twice");
}

ValueInPort& Node::addValueInput(std::string name, TypeSpec type) {
    checkNewPort(name);
    // Each port is recorded twice: in ports_, in registration order for listing, and as a port
    // object that does the work. The name and type are copied here because they are moved into the
    // port object below.
    ports_.push_back({PortKind::ValueIn, name, type});
    // Links made by the Graph constructor hold the plain address of a port, so it has to stay
    // where it is for as long as the graph lives.
    auto& p = valueIns_.emplace_back();
    p.node_ = this;
    p.name_ = std::move(name);
    p.type_ = std::move(type);
    return p;
}

ValueInPort& Node::addValueInput(std::string name, TypeSpec type, Value defaultValue) {
    ValueInPort& p = addValueInput(std::move(name), type);
    // Converted once here, so read() can hand it out as it is.
    p.default_ = defaultValue.convert(p.type_);
    p.hasDefault_ = true;
    return p;
}

FlowOutPort& Node::addFlowOutput(std::string name) {
    checkNewPort(name);
    ports_.push_back({PortKind::FlowOut, name, {}});
    auto& p = flowOuts_.emplace_back();
    p.node_ = this;
    p.name_ = std::move(name);
    return p;
}

void Node::addFlowInput(std::string name, std::function<void(Flow)> fn) {
    checkNewPort(name);
    ports_.push_back({PortKind::FlowIn, name, {}});
    auto& p = flowIns_.emplace_back();
    p.node_ = this;
    p.name_ = std::move(name);
    p.fn_ = std::move(fn);
}

void Node::addValueOutput(std::string name, TypeSpec type, std::function<Value()> get) {
    checkNewPort(name);
    ports_.push_back({PortKind::ValueOut, name, type});
    auto& p = valueOuts_.emplace_back();
    p.name_ = std::move(name);
    p.type_ = std::move(type);
    p.get_ = std::move(get);
}

ValueInPort* Node::valueInput(std::string_view name) {
    for (auto& p : valueIns_)
        if (p.name() == name) return &p;
    return nullptr;
}
const ValueOutPort* Node::valueOutput(std::string_view name) const {
    for (auto& p : valueOuts_)
        if (p.name() == name) return &p;
    return nullptr;
}
const FlowInPort* Node::flowInput(std::string_view name) const {
    for (auto& p : flowIns_)
        if (p.name() == name) return &p;
    return nullptr;
}
FlowOutPort* Node::flowOutput(std::string_view name) {
    for (auto& p : flowOuts_)
        if (p.name() == name) return &p;
    return nullptr;
}

// --- registry ---

std::string genericArgName(const TypeSpec& t) {
    // An enum type gives its detail when it has one; every other type, and an enum without detail,
    // gives name().
    return t.kind == ValueType::Enum && !t.detail.empty() ? t.detail : t.name();
}

NodeRegistry& NodeRegistry::instance() {
    // Created on first use, so a registration that runs during static initialization finds it
    // ready, whatever order the source files are initialized in.
    static NodeRegistry r;
    return r;
}

void NodeRegistry::add(NodeType t) {
    // Copied before t is moved away, since the move empties className. A second type with the same
    // name replaces the first and destroys it, which ends the life of pointers that find() gave
    // out for it.
    std::string name = t.className;
    types_[name] = std::make_unique<NodeType>(std::move(t));
}

const NodeType* NodeRegistry::find(std::string_view className) const {
    auto it = types_.find(className);
    return it == types_.end() ? nullptr : it->second.get();
}

std::vector<const NodeType*> NodeRegistry::all() const {
    std::vector<const NodeType*> out;
    for (auto& [n, t] : types_) out.push_back(t.get());
    return out;
}

// --- graph files ---

std::unique_ptr<Node> Graph::makeNode(const GraphDef::NodeDef& d, Graph* graph, Assets* assets, const std::string& file) {
    // Order matters: identity is set first so that describe() works in the node's own code, then
    // options are applied, then ports are registered, so that ports may depend on options. A null
    // graph makes a probe, whose owner(), agent() and blackboard() are null.
    std::unique_ptr<Node> n = d.type->make();
    n->graph_ = graph;
    n->id_ = d.id;
    n->type_ = d.type;
    std::string label = nodeLabel(d.id, d.type->className);
    try {
        n->configure(NodeOptions(d.options, assets));
    } catch (const std::exception& e) {
        // Any standard exception from the node's code becomes a ContentError that names the file
        // and node, so node classes can throw plain errors without knowing where they are used.
        throw ContentError(file, label, "options", e.what());
    }
    try {
        n->registerPorts();
    } catch (const std::exception& e) {
        throw ContentError(file, label, "ports", e.what());
    }
    return n;
}

namespace {

bool splitEnd(const json& j, std::string& node, std::string& port) {
    if (!j.is_string()) return false;
    const std::string& s = j.get_ref<const std::string&>();
    // Splits at the first dot: "timer.Out.x" gives node "timer" and port "Out.x". Node ids may not
    // contain a dot, so this is never ambiguous. ".Out", "timer." and text without a dot are
    // refused.
    auto dot = s.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == s.size()) return false;
    node = s.substr(0, dot);
    port = s.substr(dot + 1);
    return true;
}

}  // namespace

std::shared_ptr<GraphDef> GraphDef::fromJson(const json& j, const std::string& file, Assets* assets) {
    if (!j.is_object()) throw ContentError(file, "", "", "a graph must be a JSON object");
    // Unknown keys are errors, so a misspelled "conections" is reported instead of loading a graph
    // without links. "comment" is accepted and ignored.
    for (auto& [key, v] : j.items())
        if (key != "variables" && key != "nodes" && key != "connections" && key != "comment")
            throw ContentError(file, "", key, "unknown field");
    auto def = std::make_shared<GraphDef>();
    def->path = file;
    ValueContext ctx{assets, nullptr};
    if (auto v = j.find("variables"); v != j.end()) {
        std::string why;
        if (!Blackboard::readVariables(*v, ctx, def->variables, why)) throw ContentError(file, "", "variables", why);
    }

    // Nodes, each made once here so that its ports can be checked.
    std::vector<std::unique_ptr<Node>> probes;
    // Maps a node id to its position, which is the same in def->nodes and probes because both are
    // extended together.
    std::unordered_map<std::string, size_t> nodeIndex;
    if (auto ns = j.find("nodes"); ns != j.end()) {
        if (!ns->is_array()) throw ContentError(file, "", "nodes", "expected a list");
        for (size_t k = 0; k < ns->size(); ++k) {
            const json& nd = (*ns)[k];
            std::string where = "nodes[" + std::to_string(k) + "]";
            if (!nd.is_object()) throw ContentError(file, where, "", "expected an object");
            if (!nd.contains("id") || !nd["id"].is_string() || nd["id"].get<std::string>().empty())
                throw ContentError(file, where, "id", "expected a non-empty text");
            GraphDef::NodeDef d;
            d.id = nd["id"].get<std::string>();
            if (d.id.find('.') != std::string::npos)
                throw ContentError(file, "node '" + d.id + "'", "id", "a node id may not contain '.'");
            // The size before the push is the index this node will get. Every failure between here
            // and the push throws, so the map and the list cannot drift apart.
            if (!nodeIndex.emplace(d.id, def->nodes.size()).second)
                throw ContentError(file, "node '" + d.id + "'", "id", "two nodes have this id");
            if (!nd.contains("type") || !nd["type"].is_string())
                throw ContentError(file, "node '" + d.id + "'", "type", "expected a node class name");
            std::string typeName = nd["type"].get<std::string>();
            d.type = NodeRegistry::instance().find(typeName);
            if (!d.type)
                throw ContentError(file, nodeLabel(d.id, typeName), "type", "unknown node type '" + typeName + "'");
            std::string label = nodeLabel(d.id, typeName);
            for (auto& [key, v] : nd.items())
                if (key != "id" && key != "type" && key != "options" && key != "inputs" && key != "comment" &&
                    key != "position")
                    throw ContentError(file, label, key, "unknown field");
            d.options = nd.contains("options") ? nd["options"] : json::object();
            if (!d.options.is_object()) throw ContentError(file, label, "options", "expected an object");
            // Ports exist only after configure() and registerPorts() have run, so a real node is
            // needed to check inputs and connections. Bad options are thus found at load, not when
            // the graph first runs.
            auto probe = Graph::makeNode(d, nullptr, assets, file);
            if (nd.contains("inputs")) {
                const json& ins = nd["inputs"];
                if (!ins.is_object()) throw ContentError(file, label, "inputs", "expected an object");
                for (auto& [port, v] : ins.items()) {
                    ValueInPort* p = probe->valueInput(port);
                    if (!p) throw ContentError(file, label, "port '" + port + "'", "no value input of that name");
                    Value value;
                    std::string why;
                    bool objectPort = p->type().kind == ValueType::Object || p->type().kind == ValueType::Component;
                    if (objectPort && v.is_string()) {
                        // Kept as plain text instead of being resolved: ValueInPort::read() looks
                        // the object up in the scene each time it is read.
                        value = v.get<std::string>();
                    } else if (!valueFromJson(v, p->type(), ctx, value, why)) {
                        throw ContentError(file, label, "port '" + port + "'", why);
                    }
                    d.inputs.emplace_back(port, std::move(value));
                }
            }
            def->nodes.push_back(std::move(d));
            probes.push_back(std::move(probe));
        }
    }

    auto indexOf = [&](const std::string& id) -> size_t {
        auto it = nodeIndex.find(id);
        return it == nodeIndex.end() ? SIZE_MAX : it->second;
    };
    if (auto cs = j.find("connections"); cs != j.end()) {
        if (!cs->is_array()) throw ContentError(file, "", "connections", "expected a list");
        // A value input holds a single source, so a second link would silently replace the first.
        // Outputs may feed many inputs, and a flow input may be called from many outputs.
        std::set<std::pair<size_t, std::string>> fedInputs;
        for (size_t k = 0; k < cs->size(); ++k) {
            const json& c = (*cs)[k];
            std::string where = "connections[" + std::to_string(k) + "]";
            std::string fromNode, fromPort, toNode, toPort;
            if (!c.is_object() || !c.contains("from") || !c.contains("to") || !splitEnd(c["from"], fromNode, fromPort) ||
                !splitEnd(c["to"], toNode, toPort))
                throw ContentError(file, where, "", "expected {\"from\": \"node.Port\", \"to\": \"node.Port\"}");
            size_t a = indexOf(fromNode), b = indexOf(toNode);
            if (a == SIZE_MAX) throw ContentError(file, "node '" + fromNode + "'", where, "no node with this id");
            if (b == SIZE_MAX) throw ContentError(file, "node '" + toNode + "'", where, "no node with this id");
            Node& na = *probes[a];
            Node& nb = *probes[b];
            std::string la = nodeLabel(fromNode, def->nodes[a].type->className);
            std::string lb = nodeLabel(toNode, def->nodes[b].type->className);
            bool flowOut = na.flowOutput(fromPort) != nullptr;
            bool valueOut = na.valueOutput(fromPort) != nullptr;
            if (!flowOut && !valueOut)
                throw ContentError(file, la, "port '" + fromPort + "'", "no output of that name (" + where + ")");
            bool flowIn = nb.flowInput(toPort) != nullptr;
            ValueInPort* valueIn = nb.valueInput(toPort);
            if (!flowIn && !valueIn)
                throw ContentError(file, lb, "port '" + toPort + "'", "no input of that name (" + where + ")");
            // Each side is known to have a port by now, and a name is either flow or value, so
            // comparing two flags is enough to catch a mixed link.
            if (flowOut != flowIn)
                throw ContentError(file, lb, "port '" + toPort + "'",
                                   std::string("cannot connect a ") + (flowOut ? "flow" : "value") + " output to a " +
                                       (flowIn ? "flow" : "value") + " input (" + where + ")");
            if (valueIn) {
                if (!fedInputs.emplace(b, toPort).second)
                    throw ContentError(file, lb, "port '" + toPort + "'", "a value input takes one connection");
                const TypeSpec& from = na.valueOutput(fromPort)->type();
                // Checks only that the types can be converted; the conversion itself is done at
                // each read, in ValueInPort::read().
                if (!convertible(from, valueIn->type()))
                    throw ContentError(file, lb, "port '" + toPort + "'",
                                       "a " + from.name() + " output cannot feed a " + valueIn->type().name() +
                                           " input (" + where + ")");
            }
            // Nodes are stored by index and ports by name, since the probes die with this call and
            // each Graph has to find the ports in its own nodes.
            def->links.push_back({a, fromPort, b, toPort, flowOut});
        }
    }
    return def;
}

std::shared_ptr<GraphDef> AssetLoader<GraphDef>::load(Assets& assets, const std::string& path) {
    return GraphDef::fromJson(assets.readJson(path), path, &assets);
}

// --- running graphs ---

Graph::Graph(std::shared_ptr<const GraphDef> def, GraphOwner* owner, Blackboard* blackboard, Assets* assets)
    : def_(std::move(def)), owner_(owner), blackboard_(blackboard) {
    // Creates nodes in the definition's order, because links refer to them by index. All of them
    // exist before any link is made, so a connection may point to a node listed later.
    for (const auto& d : def_->nodes) {
        nodes_.push_back(makeNode(d, this, assets, def_->path));
        Node& n = *nodes_.back();
        for (const auto& [port, value] : d.inputs) {
            ValueInPort* p = n.valueInput(port);
            if (!p) throw ContentError(def_->path, n.describe(), "port '" + port + "'", "no value input of that name");
            p->stored_ = value;
            p->hasStored_ = true;
        }
    }
    for (const auto& l : def_->links) {
        Node& a = *nodes_.at(l.fromNode);
        Node& b = *nodes_.at(l.toNode);
        if (l.flow) {
            FlowOutPort* out = a.flowOutput(l.fromPort);
            const FlowInPort* in = b.flowInput(l.toPort);
            if (!out || !in) throw ContentError(def_->path, b.describe(), "port '" + l.toPort + "'", "no such flow port");
            // Flow outputs collect targets, so the order of links in the file is the order in
            // which the targets run.
            out->targets_.push_back(in);
        } else {
            const ValueOutPort* out = a.valueOutput(l.fromPort);
            ValueInPort* in = b.valueInput(l.toPort);
            if (!out || !in) throw ContentError(def_->path, b.describe(), "port '" + l.toPort + "'", "no such value port");
            in->source_ = out;
        }
    }
}

// Calls none of the node hooks; an owner that wants nodes told about the end has to call stop()
// first.
Graph::~Graph() = default;

Node* Graph::node(std::string_view id) const {
    for (auto& n : nodes_)
        if (n->id() == id) return n.get();
    return nullptr;
}

// Does nothing when already enabled or after stop(), so repeated calls are harmless. The flag is
// set before the hooks run, so a hook that calls enable() again does not repeat them.
void Graph::enable() {
    if (enabled_ || stopped_) return;
    enabled_ = true;
    for (auto& n : nodes_) n->onGraphEnabled();
}

void Graph::start() {
    // Runs once in a graph's life; disabling and enabling it again does not bring the start hooks
    // back.
    if (started_ || stopped_) return;
    started_ = true;
    for (auto& n : nodes_) n->onGraphStarted();
}

void Graph::update() {
    if (!enabled_) return;
    for (auto& n : nodes_) n->onGraphUpdate();
}

void Graph::disable() {
    if (!enabled_) return;
    enabled_ = false;
    for (auto& n : nodes_) n->onGraphDisabled();
}

void Graph::stop() {
    if (stopped_) return;
    // Nodes of an enabled graph hear onGraphDisabled before onGraphStopped. stopped_ is final:
    // enable() and start() do nothing afterwards, so running again takes a new Graph.
    disable();
    stopped_ = true;
    for (auto& n : nodes_) n->onGraphStopped();
}

void Graph::sendEvent(std::string_view name, const Value& arg) {
    // An event sent while the graph is disabled is dropped, not kept for later. Otherwise every
    // node receives it and decides by name whether it cares.
    if (!enabled_) return;
    for (auto& n : nodes_) n->onCustomEvent(name, arg);
}

void Graph::trigger(bool enter, Collider& other) {
    if (!enabled_) return;
    for (auto& n : nodes_) n->onGraphTrigger(enter, other);
}

void Graph::contact(bool begin, const Collision& c) {
    if (!enabled_) return;
    for (auto& n : nodes_) n->onGraphContact(begin, c);
}

// --- owner ---

void GraphOwner::build() {
    instance_.reset();
    if (!graph) return;
    // The graph's variables replace the whole blackboard, then the owner's overrides are merged on
    // top. If the graph declares Energy 3 and Lives 2 and the override says Energy 5, the result
    // is Energy 5 and Lives 2.
    std::vector<Blackboard::Variable> vars = graph->variables;
    for (auto& v : vars) v.value = v.value.clone();  // each owner its own lists
    blackboard_.assign(std::move(vars), true);
    // The overrides are copied and cloned too, so lists changed while the graph runs leave the
    // originals intact for the next build().
    std::vector<Blackboard::Variable> over = overrides_;
    for (auto& v : over) v.value = v.value.clone();
    blackboard_.assign(std::move(over), false);
    try {
        instance_ = std::make_unique<Graph>(graph, this, &blackboard_, &world().assets());
    } catch (const ContentError& e) {
        // instance_ stays null after a failed build. The owner lives on without a graph, which is
        // why every callback below checks the pointer first.
        logError(std::string("graph of '") + object().path() + "' did not start: " + e.what());
    }
}

void GraphOwner::setGraph(std::shared_ptr<GraphDef> def) {
    // The old nodes get their stop hooks while the old graph and its blackboard values are still
    // in place. Before onCreate the new graph is only stored, and onCreate builds it.
    if (instance_) instance_->stop();
    instance_.reset();
    graph = std::move(def);
    if (createdOnce_) {
        build();
        // An active owner may have had its enable and start callbacks already, so the new graph
        // gets them here in the same order. If onStart is still to come, it starts the graph
        // itself.
        if (instance_ && isActiveAndEnabled()) {
            instance_->enable();
            if (started_) instance_->start();
        }
    }
}

void GraphOwner::SendEvent(const std::string& name) { sendEvent(name, Value()); }

void GraphOwner::sendEvent(std::string_view name, const Value& arg) {
    if (instance_) instance_->sendEvent(name, arg);
}

void GraphOwner::onCreate() {
    createdOnce_ = true;
    build();
}
void GraphOwner::onEnable() {
    if (instance_) instance_->enable();
}
void GraphOwner::onStart() {
    started_ = true;
    if (instance_) instance_->start();
}
void GraphOwner::onUpdate() {
    if (instance_) instance_->update();
}
void GraphOwner::onDisable() {
    if (instance_) instance_->disable();
}
void GraphOwner::onDestroy() {
    // stop() disables first if needed, so this is right whether or not onDisable came before.
    if (instance_) instance_->stop();
}
void GraphOwner::onTriggerEnter(Collider& other) {
    if (instance_) instance_->trigger(true, other);
}
void GraphOwner::onTriggerExit(Collider& other) {
    if (instance_) instance_->trigger(false, other);
}
void GraphOwner::onContactBegin(const Collision& c) {
    if (instance_) instance_->contact(true, c);
}
void GraphOwner::onContactEnd(const Collision& c) {
    if (instance_) instance_->contact(false, c);
}

CLAMBER_COMPONENT(GraphOwner, "GraphOwner") {
    type.field("graph", &GraphOwner::graph)
        .setter<VariableDefs>("variables", [](GraphOwner& g, VariableDefs defs) { g.setVariables(std::move(defs.list)); })
        .op("SendEvent", &GraphOwner::SendEvent);
}

// --- DOT ---

namespace {
// Escapes the characters that have a meaning in DOT record labels, so "a|b" becomes "a\|b" and
// stays one cell. A line break is written as backslash and n.
std::string dotEscape(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '{' || c == '}' || c == '|' || c == '<' || c == '>' || c == '"' || c == '\\') out += '\\';
        if (c == '\n') { out += "\\n"; continue; }
        out += c;
    }
    return out;
}
// Writes a quoted DOT name, where only quotes and backslashes need escaping.
std::string dotId(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}
std::string portField(const std::string& name) {
    // Record field names must be plain, so other characters become underscores: "Take Damage"
    // gives "pTake_Damage". Both the node labels and the edges use this function, so that they
    // agree. The unsigned char matters because isalnum is undefined for negative values.
    std::string f = "p";
    for (unsigned char c : name) f += std::isalnum(c) ? static_cast<char>(c) : '_';
    return f;
}
}  // namespace

std::string graphToDot(const GraphDef& def, Assets* assets) {
    // Builds a real Graph without owner or blackboard, only to learn the ports; it is never
    // enabled or started. Throws ContentError when a node or link cannot be made.
    Graph g(std::make_shared<GraphDef>(def), nullptr, nullptr, assets);
    std::string out = "digraph " + dotId(def.path) + " {\n  rankdir=LR;\n  node [shape=record, fontsize=10];\n";
    for (auto& n : g.nodes()) {
        std::string ins, outs;
        for (auto& p : n->ports()) {
            bool input = p.kind == PortKind::ValueIn || p.kind == PortKind::FlowIn;
            std::string& col = input ? ins : outs;
            if (!col.empty()) col += "|";
            std::string label = p.name;
            if (p.kind == PortKind::ValueIn || p.kind == PortKind::ValueOut) label += " : " + p.type.name();
            else label = "▶ " + label;
            col += "<" + portField(p.name) + "> " + dotEscape(label);
        }
        // A space stands in for an empty column, so each node keeps the same record shape.
        if (ins.empty()) ins = " ";
        if (outs.empty()) outs = " ";
        out += "  " + dotId(n->id()) + " [label=\"{" + dotEscape(n->id()) + "\\n" + dotEscape(n->type()->className) +
               "|{{" + ins + "}|{" + outs + "}}}\"];\n";
    }
    // Each link becomes a line such as "timer":pOut -> "door":pOpen, bold for flow and dashed for
    // values.
    for (auto& l : def.links) {
        out += "  " + dotId(def.nodes[l.fromNode].id) + ":" + portField(l.fromPort) + " -> " +
               dotId(def.nodes[l.toNode].id) + ":" + portField(l.toPort) +
               (l.flow ? " [style=bold];\n" : " [style=dashed];\n");
    }
    return out + "}\n";
}

}  // namespace clamber
