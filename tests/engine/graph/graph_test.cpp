/*
 * Exercises the graph engine from the outside: JSON text becomes a GraphDef, a Graph or a
 * GraphOwner runs it, and the results are read from ports, blackboards, signals and the captured
 * log. Flow is pushed from an output to the inputs linked to it, while values are pulled backwards
 * through links at the moment a node reads them, and many expected numbers rest on that
 * difference. Tests that need time or scene objects build a World, set the graph on an owner, run
 * one frame so that it starts, and only then send events. Tests about ports or loading work on a
 * bare Graph or GraphDef. The two node classes at the top give ports with known defaults and a
 * counter to check against.
 */
#include "engine/graph/graph.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "engine/graph/nodes.h"
#include "engine/graph/signal.h"
#include "engine/physics/physics.h"
#include "engine/ui/widgets.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"

namespace clamber {
namespace {

// Ports in the conventional order, with and without defaults.
class ProbeNode : public FlowControlNode {
public:
    // A and C have a default and B and D have none, so one node covers both ways an unlinked input
    // without a stored value is read.
    ValueIn<int32_t> a;
    ValueIn<std::string> b;
    ValueIn<float> c;
    ValueIn<Vec3> d;
    FlowOutPort* out = nullptr;
    // Counts entries through In. It goes up before the flow is passed on, so a flow that comes
    // back round to this node finds the earlier visits already counted.
    int fired = 0;
    // The order of these calls is the order in which ports() and describePorts() list the ports,
    // and a test compares it exactly. The In handler reads the out member when it is called, not
    // when it is registered, so out has to be set before the first flow arrives.
    void registerPorts() override {
        a = addValueInput<int32_t>("A", 7);
        b = addValueInput<std::string>("B");
        c = addValueInput<float>("C", 2.5f);
        d = addValueInput<Vec3>("D");
        out = &addFlowOutput("Out");
        addFlowInput("In", [this](Flow f) {
            ++fired;
            out->call(f);
        });
        // Computed at every read from whatever A gives then, with nothing stored: with 3 in A a
        // reader gets 6.
        addValueOutput<int32_t>("Twice", [this] { return a.value() * 2; });
    }
};
// Graph JSON names the node by its class, "ProbeNode", not by the shorter "Probe" given here.
CLAMBER_NODE(ProbeNode, "Test", "Probe", "Ports for tests");

enum class Flavour { Plain, Spicy };
}  // namespace
// A specialization has to stand in a namespace that encloses its template, so the unnamed
// namespace is closed before it and opened again after it. It also has to come before the first
// use of Flavour as a port type.
template <>
struct EnumNames<Flavour> {
    // Names stand in the order of the enumerators: Spicy has the value 1 and its name is at index
    // 1. A new enumerator needs its name at the same place.
    static constexpr std::array names{"Plain", "Spicy"};
};
namespace {

// An enumeration nobody registered, used by a port.
class FlavourNode : public PlainNode {
public:
    ValueIn<Flavour> flavour;
    void registerPorts() override { flavour = addValueInput<Flavour>("Flavour"); }
};
CLAMBER_NODE(FlavourNode, "Test", "Flavour", "An unregistered enumeration");

class GraphTest : public ::testing::Test {
protected:
    // The process id keeps test runs going on at the same time apart, and the test name keeps the
    // tests of one run apart. The initializer can ask for the current test because the framework
    // makes a fresh fixture for a test that is already running.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("clamber_graph_" + std::to_string(::getpid()) +
                                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The directories must exist before write() is called, since an output stream creates a file
    // but not its parent directories.
    void SetUp() override {
        std::filesystem::create_directories(dir / "signals");
        std::filesystem::create_directories(dir / "graphs");
        // Signal arguments are given by position, so this order sets their meaning: {true, false}
        // is a victory and {false, true} a lost life. Graphs read them through output ports with
        // the same names, such as hit.victory.
        write("signals/game.json", R"({"name": "game", "parameters": [{"name": "victory", "type": "bool"},
                                                                       {"name": "lifeLost", "type": "bool"}]})");
        write("signals/reply.json", R"({"name": "reply", "parameters": [{"name": "count", "type": "int"}]})");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The stream is a temporary, so the file is flushed and closed at the end of the statement and
    // can be loaded straight after.
    void write(const std::string& path, const std::string& text) { std::ofstream(dir / path) << text; }

    // Builds a definition from text alone. No graphs/t.json is written; the path only labels the
    // graph, and it comes back in ContentError::file and in the title of the dot output. Files
    // named inside the graph, such as signal channels, are still looked up through assets.
    std::shared_ptr<GraphDef> parse(const std::string& text, Assets& assets) {
        return GraphDef::fromJson(json::parse(text), "graphs/t.json", &assets);
    }
};

// The path under test is signal, Branch, add one to Count, wait half a second, set Done, reply.
// Only the True side of the Branch is linked, so a signal without victory ends there.
TEST_F(GraphTest, AGraphReactsToASignalWaitsAndFiresItsLaterOutput) {
    write("graphs/victory.json", R"({
      "variables": [{"name": "Count", "type": "int", "value": 0},
                    {"name": "Done", "type": "string", "value": ""}],
      "nodes": [
        {"id": "hit", "type": "OnSignalReceived", "options": {"channel": "signals/game.json"}},
        {"id": "if", "type": "Branch"},
        {"id": "count", "type": "GetVariable<int>", "inputs": {"Variable": "Count"}},
        {"id": "plus", "type": "Add<int>", "inputs": {"B": 1}},
        {"id": "store", "type": "SetVariable<int>", "inputs": {"Variable": "Count"}},
        {"id": "wait", "type": "WaitSeconds", "inputs": {"Seconds": 0.5}},
        {"id": "done", "type": "SetVariable<any>", "inputs": {"Variable": "Done", "Value": "yes"}},
        {"id": "reply", "type": "InvokeSignal", "options": {"channel": "signals/reply.json"}}
      ],
      "connections": [
        {"from": "hit.Out", "to": "if.In"},
        {"from": "hit.victory", "to": "if.Condition"},
        {"from": "if.True", "to": "store.In"},
        {"from": "count.Value", "to": "plus.A"},
        {"from": "plus.Value", "to": "store.Value"},
        {"from": "store.Out", "to": "wait.In"},
        {"from": "wait.OnComplete", "to": "done.In"},
        {"from": "done.Out", "to": "reply.In"},
        {"from": "count.Value", "to": "reply.count"}
      ]})");
    World world({dir});
    auto game = world.assets().load<SignalChannel>("signals/game.json");
    auto reply = world.assets().load<SignalChannel>("signals/reply.json");
    // Declared before the subscription whose callback writes to it. Locals go in reverse order, so
    // the vector outlives the listener.
    std::vector<std::pair<Transform*, int>> replies;
    auto listen = reply->subscribe([&](const SignalEvent& e) { replies.emplace_back(e.sender, e.arg(0).as<int>()); });

    Object* level = world.createObject("Level");
    Object* other = world.createObject("Other");
    auto* owner = level->addComponent<GraphOwner>();
    owner->setGraph(world.assets().load<GraphDef>("graphs/victory.json"));
    Blackboard& bb = owner->blackboard();
    // Starts the graph. Signals sent before this frame could find nobody listening yet.
    world.frame(0.02);

    // The arguments are sender, target, a flag for sending to everyone, and the values. With the
    // flag set and no target the level hears the signal; with the flag clear it must be the target
    // itself. Of the four calls, the first fails on the Branch and the second on the target, so
    // Count ends at 2.
    game->invoke(&other->transform(), nullptr, true, {false, true});   // no victory
    game->invoke(&other->transform(), &other->transform(), false, {true, false});  // someone else's
    EXPECT_EQ(bb.get<int>("Count"), 0);
    game->invoke(&other->transform(), nullptr, true, {true, false});
    EXPECT_EQ(bb.get<int>("Count"), 1);
    game->invoke(&other->transform(), &level->transform(), false, {true, false});  // addressed to it
    EXPECT_EQ(bb.get<int>("Count"), 2);

    // 20 frames of 0.02 s make 0.4 s, short of the 0.5 s wait, so nothing may have happened yet.
    // The next 10 bring the total to 0.6 s, which leaves a margin of several frames for rounding.
    for (int k = 0; k < 20; ++k) world.frame(0.02);  // 0.4 s
    EXPECT_EQ(bb.get<std::string>("Done"), "");
    EXPECT_TRUE(replies.empty());
    for (int k = 0; k < 10; ++k) world.frame(0.02);  // 0.6 s
    EXPECT_EQ(bb.get<std::string>("Done"), "yes");
    ASSERT_EQ(replies.size(), 2u) << "each flow kept its own wait";
    EXPECT_EQ(replies[0].first, &level->transform());
    // The first reply carries 2, not 1: count.Value is read when the reply is sent, and by then
    // both signals have added to Count. A value taken when the wait began would have been 1.
    EXPECT_EQ(replies[0].second, 2);
}

// Two owners share one definition but run separately. After the first frame both are waiting,
// which gives two routines; destroying one object must drop its routine without disturbing the
// other, whose 0.1 s wait ends within the 0.2 s that follow.
TEST_F(GraphTest, RoutinesOfAGraphEndWithItsObject) {
    write("graphs/wait.json", R"({
      "variables": [{"name": "Done", "type": "bool", "value": false}],
      "nodes": [{"id": "start", "type": "OnStart"},
                {"id": "wait", "type": "WaitSeconds", "inputs": {"Seconds": 0.1}},
                {"id": "set", "type": "SetVariable<bool>", "inputs": {"Variable": "Done", "Value": true}}],
      "connections": [{"from": "start.Out", "to": "wait.In"}, {"from": "wait.OnComplete", "to": "set.In"}]})");
    World world({dir});
    auto def = world.assets().load<GraphDef>("graphs/wait.json");
    Object* keep = world.createObject("Keep");
    Object* gone = world.createObject("Gone");
    auto* kept = keep->addComponent<GraphOwner>();
    kept->setGraph(def);
    gone->addComponent<GraphOwner>()->setGraph(def);
    world.frame(0.02);
    EXPECT_EQ(world.routineCount(), 2u);
    world.destroy(gone);
    for (int k = 0; k < 10; ++k) world.frame(0.02);
    EXPECT_TRUE(kept->blackboard().get<bool>("Done"));
    EXPECT_EQ(world.routineCount(), 0u);
}

// Variables in a scene replace those of the graph file by name, one at a time. A overrides Count
// with 5 and keeps Name from the file, while B, using the same file, still gets 1, so an override
// must not leak into the shared definition.
TEST_F(GraphTest, SceneContentGivesAnOwnerItsGraphAndVariables) {
    write("graphs/count.json", R"({"variables": [{"name": "Count", "type": "int", "value": 1},
                                                 {"name": "Name", "type": "string", "value": "file"}]})");
    write("graphs/broken.json", R"({"nodes": [{"id": "x", "type": "NoSuchNode"}]})");
    World world({dir});
    auto roots = world.adopt(buildObjects(world, world.assets(), json::parse(R"([
        {"name": "A", "components": [{"type": "GraphOwner", "graph": "graphs/count.json",
                                      "variables": [{"name": "Count", "type": "int", "value": 5}]}]},
        {"name": "B", "components": [{"type": "GraphOwner", "graph": "graphs/count.json"}]}])"),
                                          "scene.json"));
    auto* a = roots[0]->getComponent<GraphOwner>();
    auto* b = roots[1]->getComponent<GraphOwner>();
    EXPECT_EQ(a->blackboard().get<int>("Count"), 5);
    EXPECT_EQ(a->blackboard().get<std::string>("Name"), "file");
    EXPECT_EQ(b->blackboard().get<int>("Count"), 1);

    // A graph that fails to load inside a scene is reported at the place that refers to it, the
    // scene file and the component field, while the text still carries the cause from the graph.
    // Without the ADD_FAILURE a load that wrongly succeeded would pass unnoticed.
    try {
        buildObjects(world, world.assets(), json::parse(R"([{"name": "C", "components": [
            {"type": "GraphOwner", "graph": "graphs/broken.json"}]}])"), "scene.json");
        ADD_FAILURE() << "loaded";
    } catch (const ContentError& e) {
        EXPECT_EQ(e.file, "scene.json");
        EXPECT_EQ(e.field, "GraphOwner.graph");
        EXPECT_NE(std::string(e.what()).find("NoSuchNode"), std::string::npos) << e.what();
    }
}

TEST_F(GraphTest, PortsKeepRegistrationOrderAndInputsFallBackInTurn) {
    Assets assets({dir});
    auto def = parse(R"({"nodes": [
        {"id": "given", "type": "ProbeNode", "inputs": {"A": 3, "B": "text"}},
        {"id": "bare", "type": "ProbeNode"},
        {"id": "fed", "type": "ProbeNode"}],
      "connections": [{"from": "given.Twice", "to": "fed.A"}]})", assets);
    // The two null pointers stand where a running graph would have its surroundings. Reading
    // ports, stored values and links here needs only the definition and the assets.
    Graph g(def, nullptr, nullptr, &assets);
    auto& given = static_cast<ProbeNode&>(*g.node("given"));
    auto& bare = static_cast<ProbeNode&>(*g.node("bare"));
    auto& fed = static_cast<ProbeNode&>(*g.node("fed"));

    std::vector<std::pair<std::string, PortKind>> order;
    for (auto& p : bare.ports()) order.emplace_back(p.name, p.kind);
    EXPECT_EQ(order, (std::vector<std::pair<std::string, PortKind>>{
                         {"A", PortKind::ValueIn}, {"B", PortKind::ValueIn}, {"C", PortKind::ValueIn},
                         {"D", PortKind::ValueIn}, {"Out", PortKind::FlowOut}, {"In", PortKind::FlowIn},
                         {"Twice", PortKind::ValueOut}}));

    // The fallbacks in turn: a link or a stored value beats the default, and the default beats the
    // empty value of the type. So fed.a gives 3 * 2 = 6 through the link although A has the
    // default 7, bare.a gives 7, and bare.b, having nothing else, gives an empty string.
    EXPECT_EQ(given.a.value(), 3) << "stored value";
    EXPECT_EQ(given.b.value(), "text");
    EXPECT_EQ(bare.a.value(), 7) << "default";
    EXPECT_EQ(bare.c.value(), 2.5f);
    EXPECT_EQ(bare.b.value(), "") << "empty value of the type";
    EXPECT_EQ(bare.d.value(), Vec3{});
    EXPECT_EQ(fed.a.value(), 6) << "connected output, computed at the read";
    given.valueInput("A");  // ports are reachable by name
    EXPECT_EQ(describePorts(bare), "A(in int), B(in string), C(in float), D(in vec3), Out(flow out), In(flow in), "
                                   "Twice(out int)");
}

TEST_F(GraphTest, LoadErrorsNameTheGraphTheNodeAndThePort) {
    // The object and field are looked for as parts of the real ones, so "node 'p'" also matches
    // "node 'p' (ProbeNode)". An empty string is found in any text, so a case with an empty object
    // leaves the object unchecked.
    struct Case {
        const char* graph;
        const char* object;  // part of the error's object
        const char* field;   // part of the error's field
    };
    // A bad link is blamed on the end that is wrong: an unknown output on the source node, an
    // unknown, mismatched or already linked value input on the target node. If the node itself is
    // unknown, the field is the entry in connections. The count 4294967298 is 2^32 + 2, which
    // would pass as a harmless 2 if it were cut to 32 bits, so it has to be refused before any
    // narrowing.
    const Case cases[] = {
        {R"({"nodes": [{"id": "x", "type": "NoSuchNode"}]})", "node 'x'", "type"},
        {R"({"nodes": [{"id": "p", "type": "ProbeNode", "inputs": {"Nope": 1}}]})", "node 'p' (ProbeNode)", "port 'Nope'"},
        {R"({"nodes": [{"id": "p", "type": "ProbeNode", "inputs": {"A": "seven"}}]})", "node 'p'", "port 'A'"},
        {R"({"nodes": [{"id": "p", "type": "ProbeNode", "inputs": {"D": [1]}}]})", "node 'p'", "port 'D'"},
        {R"({"nodes": [{"id": "p", "type": "ProbeNode"}, {"id": "q", "type": "ProbeNode"}],
             "connections": [{"from": "p.Missing", "to": "q.In"}]})", "node 'p'", "port 'Missing'"},
        {R"({"nodes": [{"id": "p", "type": "ProbeNode"}, {"id": "q", "type": "ProbeNode"}],
             "connections": [{"from": "p.Out", "to": "q.Missing"}]})", "node 'q'", "port 'Missing'"},
        {R"({"nodes": [{"id": "p", "type": "ProbeNode"}, {"id": "q", "type": "ProbeNode"}],
             "connections": [{"from": "p.Out", "to": "q.A"}]})", "node 'q'", "port 'A'"},
        {R"({"nodes": [{"id": "p", "type": "ProbeNode"}, {"id": "q", "type": "ProbeNode"}],
             "connections": [{"from": "p.Twice", "to": "q.A"}, {"from": "q.Twice", "to": "q.A"}]})", "node 'q'",
         "port 'A'"},
        {R"({"nodes": [{"id": "p", "type": "ProbeNode"}], "connections": [{"from": "z.Out", "to": "p.In"}]})",
         "node 'z'", "connections[0]"},
        {R"({"nodes": [{"id": "p", "type": "ProbeNode"}, {"id": "p", "type": "ProbeNode"}]})", "node 'p'", "id"},
        {R"({"nodes": [{"id": "p", "type": "ProbeNode", "options": {"x": 1}}]})", "node 'p'", "options"},
        {R"({"nodes": [{"id": "q", "type": "Sequence", "options": {"count": 4294967298}}]})", "node 'q'", "options"},
        {R"({"nodes": [{"id": "s", "type": "OnSignalReceived"}]})", "node 's'", "options"},
        {R"({"nodes": [{"id": "s", "type": "OnSignalReceived", "options": {"channel": "signals/none.json"}}]})",
         "node 's'", "options"},
        {R"({"variables": [{"name": "V", "type": "vector3"}]})", "", "variables"},
        {R"({"nodes": [{"id": "g", "type": "GetVariable<string>"}]})", "node 'g'", "type"},
        // Values of types with no conversion between them.
        {R"({"nodes": [{"id": "at", "type": "GetPosition"}, {"id": "p", "type": "ProbeNode"}],
             "connections": [{"from": "at.Position", "to": "p.C"}]})", "node 'p'", "port 'C'"},
        {R"({"nodes": [{"id": "f", "type": "FindByName"}, {"id": "p", "type": "ProbeNode"}],
             "connections": [{"from": "f.Object", "to": "p.C"}]})", "node 'p'", "port 'C'"},
        {R"({"nodes": [{"id": "at", "type": "GetPosition"}, {"id": "g", "type": "GetPosition"}],
             "connections": [{"from": "at.Position", "to": "g.Target"}]})", "node 'g'", "port 'Target'"},
    };
    Assets assets({dir});
    for (const Case& c : cases) {
        try {
            parse(c.graph, assets);
            ADD_FAILURE() << "loaded " << c.graph;
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file, "graphs/t.json");
            EXPECT_NE(e.object.find(c.object), std::string::npos) << e.what();
            EXPECT_NE(e.field.find(c.field), std::string::npos) << e.what();
        }
    }
}

// The type name comes from EnumNames and the port, and the text "Spicy" in the JSON has to arrive
// as the enumerator, not as a string or a bare number.
TEST_F(GraphTest, PortsOfUnregisteredEnumerationsKeepTheirType) {
    Assets assets({dir});
    auto def = parse(R"({"nodes": [{"id": "f", "type": "FlavourNode", "inputs": {"Flavour": "Spicy"}}]})", assets);
    Graph g(def, nullptr, nullptr, &assets);
    auto& n = static_cast<FlavourNode&>(*g.node("f"));
    EXPECT_EQ(n.ports()[0].type.name(), "enum:Flavour");
    EXPECT_EQ(n.flavour.value(), Flavour::Spicy);
    EXPECT_EQ(Value(Flavour::Spicy).toText(), "Spicy");
}

// Each round enters two nodes, the Sequence and the probe, and so uses two levels of flow depth.
// The probe therefore fires half as often as the depth limit allows.
TEST_F(GraphTest, AFlowThatLoopsIsStoppedAndReported) {
    Assets assets({dir});
    auto def = parse(R"({"nodes": [{"id": "seq", "type": "Sequence", "options": {"count": 1}},
                                   {"id": "p", "type": "ProbeNode"}],
      "connections": [{"from": "seq.Out0", "to": "p.In"}, {"from": "p.Out", "to": "seq.In"}]})", assets);
    Graph g(def, nullptr, nullptr, &assets);
    LogCapture cap;
    g.node("seq")->flowInput("In")->call({});
    EXPECT_EQ(static_cast<ProbeNode*>(g.node("p"))->fired, static_cast<int>(Graph::kMaxFlowDepth / 2));
    EXPECT_TRUE(cap.contains(LogLevel::Error, "loops"));
}

TEST_F(GraphTest, LoopsWithinOneCallAreStoppedWithAnError) {
    // A chain of Not nodes longer than one read may follow.
    json chain = {{"nodes", json::array()}, {"connections", json::array()}};
    // 44 links more than the limit, so the chain is cut well before its end. With the 256 named in
    // the expected message that is 300 links between 301 nodes, n0 to n300.
    const int links = static_cast<int>(Graph::kMaxValueDepth) + 44;
    // Node k feeds node k - 1, so a read of n0 has to pull through the whole chain. The loop runs
    // to links inclusive because a chain has one node more than it has links.
    for (int k = 0; k <= links; ++k) {
        chain["nodes"].push_back({{"id", "n" + std::to_string(k)}, {"type", "Not"}});
        if (k > 0)
            chain["connections"].push_back({{"from", "n" + std::to_string(k) + ".Value"},
                                            {"to", "n" + std::to_string(k - 1) + ".A"}});
    }
    struct Case {
        const char* name;
        // Owns its text, because the chain case passes the temporary result of dump(), and a plain
        // pointer to that would dangle once the array is built.
        std::string graph;
        std::function<void(Graph&, SignalChannel&)> start;
        const char* error;
    };
    // The returned function outlives the call that makes it, so it copies the pointer; the names
    // passed in are literals, which last for the whole program.
    auto read = [](const char* node) {
        return [node](Graph& g, SignalChannel&) { g.node(node)->valueOutput("Value")->read(); };
    };
    auto call = [](const char* node) {
        return [node](Graph& g, SignalChannel&) { g.node(node)->flowInput("In")->call({}); };
    };
    auto send = [](Graph&, SignalChannel& reply) { reply.invoke(nullptr, nullptr, true, {1}); };
    // The first three cases loop or run too deep through value reads, the last two through flow
    // and signals. The fan-out case matters most: with three outputs leading back to the node,
    // cutting only the deepest branch would leave three times as many calls at every level, so the
    // whole call has to stop at the first report.
    const Case cases[] = {
        {"a value output into its own node", R"({"nodes": [{"id": "n", "type": "Not"}],
           "connections": [{"from": "n.Value", "to": "n.A"}]})", read("n"), "its value links loop"},
        {"two nodes feeding each other", R"({"nodes": [{"id": "a", "type": "Or"}, {"id": "b", "type": "And"}],
           "connections": [{"from": "a.Value", "to": "b.A"}, {"from": "b.Value", "to": "a.B"}]})", read("a"),
         "its value links loop"},
        {"a value chain too long to follow", chain.dump(), read("n0"), "more than 256 value links"},
        {"a flow loop that fans out", R"({"nodes": [{"id": "seq", "type": "Sequence", "options": {"count": 3}}],
           "connections": [{"from": "seq.Out0", "to": "seq.In"}, {"from": "seq.Out1", "to": "seq.In"},
                           {"from": "seq.Out2", "to": "seq.In"}]})", call("seq"), "it loops"},
        {"a graph sending again the signal it received", R"({"nodes": [
            {"id": "hit", "type": "OnSignalReceived", "options": {"channel": "signals/reply.json"}},
            {"id": "seq", "type": "Sequence"},
            {"id": "send", "type": "InvokeSignal", "options": {"channel": "signals/reply.json"}}],
           "connections": [{"from": "hit.Out", "to": "seq.In"}, {"from": "seq.Out0", "to": "send.In"},
                           {"from": "seq.Out1", "to": "send.In"}, {"from": "hit.count", "to": "send.count"}]})",
         send, "signal channel 'reply' (signals/reply.json)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so that ports already reported and signal listeners from one
        // case cannot affect the counts of the next.
        World world({dir});
        auto reply = world.assets().load<SignalChannel>("signals/reply.json");
        Object* o = world.createObject("Looper");
        auto* owner = o->addComponent<GraphOwner>();
        owner->setGraph(GraphDef::fromJson(json::parse(c.graph), "graphs/t.json", &world.assets()));
        world.frame(0.02);
        // Ends the test here on failure, since the lines below dereference the instance.
        ASSERT_NE(owner->instance(), nullptr);
        LogCapture cap;
        c.start(*owner->instance(), *reply);
        EXPECT_TRUE(cap.contains(LogLevel::Error, c.error));
        EXPECT_EQ(cap.count(LogLevel::Error), 1u);
        // Stopping a loop leaves the graph working: the next call runs again.
        cap.clear();
        c.start(*owner->instance(), *reply);
        // The messages of the three value cases contain "value" and expect silence the second
        // time. The flow and signal cases do not, and are reported again on every call.
        EXPECT_EQ(cap.count(LogLevel::Error), std::string_view(c.error).find("value") != std::string_view::npos ? 0u : 1u)
            << "a value loop is reported once per port";
    }
}

// The counterpart of the loop tests: the links form a circle, but the wait breaks it into separate
// frames, so depth must start afresh after each wait instead of adding up.
TEST_F(GraphTest, ChainsThatLoopOverTimeRunForEver) {
    // A wait that restarts itself, each round one count on.
    write("graphs/tick.json", R"({
      "variables": [{"name": "Count", "type": "int", "value": 0}],
      "nodes": [
        {"id": "start", "type": "OnStart"},
        {"id": "wait", "type": "WaitSeconds", "inputs": {"Seconds": 0.02}},
        {"id": "count", "type": "GetVariable<int>", "inputs": {"Variable": "Count"}},
        {"id": "plus", "type": "Add<int>", "inputs": {"B": 1}},
        {"id": "store", "type": "SetVariable<int>", "inputs": {"Variable": "Count"}}
      ],
      "connections": [
        {"from": "start.Out", "to": "wait.In"},
        {"from": "wait.OnComplete", "to": "store.In"},
        {"from": "count.Value", "to": "plus.A"},
        {"from": "plus.Value", "to": "store.Value"},
        {"from": "store.Out", "to": "wait.In"}
      ]})");
    World world({dir});
    auto* owner = world.createObject("Ticker")->addComponent<GraphOwner>();
    owner->setGraph(world.assets().load<GraphDef>("graphs/tick.json"));
    LogCapture cap;
    // Three times the depth limit, so depth carried over from round to round would be sure to hit
    // it and log an error.
    const int frames = 3 * static_cast<int>(Graph::kMaxFlowDepth);
    for (int k = 0; k < frames; ++k) world.frame(0.02);
    // The wait is as long as one frame, so a round takes about one frame. The two frames of slack
    // cover the start of the graph and the first wait.
    EXPECT_GE(owner->blackboard().get<int>("Count"), frames - 2);
    EXPECT_EQ(cap.count(LogLevel::Error), 0u);
}

TEST_F(GraphTest, FlowAndVariableNodesOnOwnAndOtherBlackboards) {
    write("graphs/vars.json", R"({
      "variables": [{"name": "Items", "type": "list", "value": ["a", "b", "c"]},
                    {"name": "Joined", "type": "string", "value": ""}],
      "nodes": [
        {"id": "start", "type": "OnStart"},
        {"id": "seq", "type": "Sequence"},
        {"id": "each", "type": "ForEach"},
        {"id": "items", "type": "GetVariable<any>", "inputs": {"Variable": "Items"}},
        {"id": "joined", "type": "GetVariable<any>", "inputs": {"Variable": "Joined"}},
        {"id": "append", "type": "SetVariable<any>", "inputs": {"Variable": "Joined"}},
        {"id": "once", "type": "DoOnce"},
        {"id": "other", "type": "GetBlackboard", "inputs": {"Object": "Player"}},
        {"id": "mark", "type": "SetVariable<int>", "inputs": {"Variable": "Hits", "Value": 5}},
        {"id": "missing", "type": "SetVariable<int>", "inputs": {"Variable": "Nope", "Value": 1}}
      ],
      "connections": [
        {"from": "start.Out", "to": "seq.In"},
        {"from": "seq.Out0", "to": "each.In"},
        {"from": "seq.Out0", "to": "each.In"},
        {"from": "seq.Out1", "to": "once.In"},
        {"from": "items.Value", "to": "each.List"},
        {"from": "each.Body", "to": "append.In"},
        {"from": "each.Current", "to": "append.Value"},
        {"from": "once.Out", "to": "mark.In"},
        {"from": "other.Blackboard", "to": "mark.Blackboard"},
        {"from": "mark.Out", "to": "missing.In"}
      ]})");
    World world({dir});
    Object* player = world.createObject("Player");
    auto* playerBoard = player->addComponent<Blackboard>();
    // The level's graph declares no Hits, so the SetVariable<int> node can only succeed through
    // the board linked to its Blackboard input.
    playerBoard->add("Hits", int32_t{0});
    Object* level = world.createObject("Level");
    auto* owner = level->addComponent<GraphOwner>();
    // Set up before the graph is, so that errors logged while loading or starting are caught as
    // well. The one expected comes from writing Nope, which no board declares.
    LogCapture cap;
    owner->setGraph(world.assets().load<GraphDef>("graphs/vars.json"));
    world.frame(0.02);
    // ForEach ran twice (two links from Out0); the last entry wins each time.
    EXPECT_EQ(owner->blackboard().get<std::string>("Joined"), "c");
    EXPECT_EQ(playerBoard->get<int>("Hits"), 5);
    EXPECT_TRUE(cap.contains(LogLevel::Error, "no variable 'Nope'"));
}

// Both objects are hidden before the graph starts. The one given by its path, Canvas/Panel, is
// found and shown; the plain name Other matches only active objects, so that one stays hidden. The
// owner sits on a third, active object so that it runs at all.
TEST_F(GraphTest, AHiddenObjectIsFoundByItsPathButNotByItsName) {
    write("graphs/show.json", R"({
      "nodes": [
        {"id": "start", "type": "OnStart"},
        {"id": "seq", "type": "Sequence"},
        {"id": "byPath", "type": "SetActive", "inputs": {"Target": "Canvas/Panel", "Active": true}},
        {"id": "byName", "type": "SetActive", "inputs": {"Target": "Other", "Active": true}}
      ],
      "connections": [
        {"from": "start.Out", "to": "seq.In"},
        {"from": "seq.Out0", "to": "byPath.In"},
        {"from": "seq.Out1", "to": "byName.In"}
      ]})");
    World world({dir});
    Object* canvas = world.createObject("Canvas");
    Object* panel = world.createObject("Panel", &canvas->transform());
    panel->setActive(false);
    Object* other = world.createObject("Other");
    other->setActive(false);
    world.createObject("Button")->addComponent<GraphOwner>()->setGraph(world.assets().load<GraphDef>("graphs/show.json"));
    world.frame(0.02);
    // Asks for the object's own flag, so the state of its parent plays no part.
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FALSE(other->activeSelf());
}

// Events are handed straight to the owner, so no physics step is needed and each case tests one
// node and its filter. The exit node has no TagFilter and therefore accepts the untagged rock.
TEST_F(GraphTest, PhysicsAndButtonEventsFilterAndFire) {
    write("graphs/events.json", R"({
      "variables": [{"name": "Last", "type": "string", "value": ""}, {"name": "Other", "type": "any"}],
      "nodes": [
        {"id": "enter", "type": "OnTriggerEnter", "inputs": {"TagFilter": "Hand"}},
        {"id": "exit", "type": "OnTriggerExit"},
        {"id": "begin", "type": "OnContactBegin", "inputs": {"TagFilter": "Hand"}},
        {"id": "end", "type": "OnContactEnd", "inputs": {"TagFilter": "Hand"}},
        {"id": "click", "type": "OnButtonClick", "inputs": {"Button": "Play"}},
        {"id": "setEnter", "type": "SetVariable<any>", "inputs": {"Variable": "Last", "Value": "enter"}},
        {"id": "setExit", "type": "SetVariable<any>", "inputs": {"Variable": "Last", "Value": "exit"}},
        {"id": "setBegin", "type": "SetVariable<any>", "inputs": {"Variable": "Last", "Value": "begin"}},
        {"id": "setEnd", "type": "SetVariable<any>", "inputs": {"Variable": "Last", "Value": "end"}},
        {"id": "setClick", "type": "SetVariable<any>", "inputs": {"Variable": "Last", "Value": "click"}},
        {"id": "keep", "type": "SetVariable<any>", "inputs": {"Variable": "Other"}}
      ],
      "connections": [
        {"from": "enter.Out", "to": "setEnter.In"}, {"from": "exit.Out", "to": "setExit.In"},
        {"from": "begin.Out", "to": "setBegin.In"}, {"from": "end.Out", "to": "setEnd.In"},
        {"from": "click.Out", "to": "setClick.In"},
        {"from": "setEnter.Out", "to": "keep.In"}, {"from": "enter.Other", "to": "keep.Value"}
      ]})");
    World world({dir});
    Object* play = world.createObject("Play");
    auto* button = play->addComponent<Button>();
    Object* hand = world.createObject("LeftHand");
    hand->setTag("Hand");
    auto* handCollider = hand->addComponent<BoxCollider2D>();
    Object* rock = world.createObject("Rock");
    auto* rockCollider = rock->addComponent<BoxCollider2D>();
    Object* level = world.createObject("Level");
    auto* owner = level->addComponent<GraphOwner>();
    owner->setGraph(world.assets().load<GraphDef>("graphs/events.json"));
    world.frame(0.02);
    Blackboard& bb = owner->blackboard();

    struct Case {
        std::function<void()> report;
        const char* last;  // "" when the filter keeps the node quiet
    };
    Collision fromRock, fromHand;
    fromRock.collider = rockCollider;
    fromHand.collider = handCollider;
    const Case cases[] = {
        {[&] { owner->onTriggerEnter(*rockCollider); }, ""},
        {[&] { owner->onTriggerEnter(*handCollider); }, "enter"},
        {[&] { owner->onTriggerExit(*rockCollider); }, "exit"},  // no filter
        {[&] { owner->onContactBegin(fromRock); }, ""},
        {[&] { owner->onContactBegin(fromHand); }, "begin"},
        {[&] { owner->onContactEnd(fromHand); }, "end"},
        {[&] { EXPECT_TRUE(button->click()); }, "click"},
    };
    for (const Case& c : cases) {
        // Cleared before each case. Otherwise a node that wrongly stayed quiet could pass on the
        // text left by the case before.
        bb.set("Last", std::string());
        c.report();
        EXPECT_EQ(bb.get<std::string>("Last"), c.last);
    }
    // Only the enter event leads on to the node that stores Other, so the value from that case is
    // still there after the later events.
    EXPECT_EQ(bb.get<Object*>("Other"), hand);

    // A disabled graph hears nothing and lets go of the button.
    owner->setEnabled(false);
    bb.set("Last", std::string());
    button->click();
    owner->onTriggerEnter(*handCollider);
    EXPECT_EQ(bb.get<std::string>("Last"), "");
    // Still just Last and Other: handling the events has added no variables to the board.
    EXPECT_EQ(bb.size(), 2u);
}

// Uses no fixture because it reads the content directory of the source tree and writes nothing.
TEST(GraphContent, EveryShippedGraphLoads) {
    std::filesystem::path content = std::filesystem::path(CLAMBER_SOURCE_DIR) / "content";
    Assets assets({content});
    int graphs = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(content / "graphs")) {
        if (e.path().extension() != ".json") continue;
        // Assets are named relative to the content root with forward slashes on every platform,
        // for example graphs/intro/door.json.
        std::string path = std::filesystem::relative(e.path(), content).generic_string();
        try {
            assets.load<GraphDef>(path);
        } catch (const ContentError& e) {
            // Noted without stopping, so one run lists every graph that fails to load.
            ADD_FAILURE() << e.what();
        }
        ++graphs;
    }
    // The count includes graphs that failed, and guards against a walk that finds no files and so
    // passes without testing anything.
    EXPECT_GT(graphs, 0);
}

TEST_F(GraphTest, ListingAndDotShowEveryPort) {
    std::string listing = nodeListing();
    // A line holds type, category and ports, split by tabs. The line break in the expected text
    // proves that no port follows In.
    EXPECT_NE(listing.find("WaitSeconds\tFlow\tSeconds(in float), Out(flow out), OnComplete(flow out), In(flow in)\n"),
              std::string::npos);
    // Each type a template node is registered for has an entry of its own, the any version and
    // enumerations included.
    EXPECT_NE(listing.find("GetVariable<int>\tVariables\t"), std::string::npos);
    EXPECT_NE(listing.find("GetVariable<any>\tVariables\t"), std::string::npos);
    EXPECT_NE(listing.find("GetVariable<Space>\tVariables\t"), std::string::npos);

    Assets assets({dir});
    auto def = parse(R"({"nodes": [{"id": "a", "type": "ProbeNode"}, {"id": "b", "type": "ProbeNode"}],
      "connections": [{"from": "a.Out", "to": "b.In"}, {"from": "a.Twice", "to": "b.A"}]})", assets);
    std::string dot = graphToDot(*def);
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // test for a prefix.
    EXPECT_EQ(dot.rfind("digraph \"graphs/t.json\" {", 0), 0u) << dot;
    // Flow links are drawn bold and value links dashed. Port names get a p in front in the dot
    // text, so Out becomes pOut.
    EXPECT_NE(dot.find("\"a\":pOut -> \"b\":pIn [style=bold]"), std::string::npos) << dot;
    EXPECT_NE(dot.find("\"a\":pTwice -> \"b\":pA [style=dashed]"), std::string::npos) << dot;
}

}  // namespace
}  // namespace clamber
