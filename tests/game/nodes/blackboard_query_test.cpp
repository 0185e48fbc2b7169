/*
 * Checks the blackboard query and conversion nodes by loading small graphs from JSON and pulling
 * the Value port, without running a frame. The variables sit on a Blackboard of the scene object
 * "Other", while the graph's own board stays empty, so a found value must come from the named
 * board. A probe whose output changes at each read shows how a node pulls its input. The
 * registration test needs no scene and compares registry entries with the expected kinds and port
 * order.
 */
#include <gtest/gtest.h>

#include <deque>

#include "engine/graph/graph.h"
#include "engine/scene/world.h"
#include "game/nodes/graph_blackboard_ext.h"

namespace clamber {
namespace {

// An int output that gives the next number of a queue at every read.
class SequenceProbe : public PlainNode {
public:
    // Static, so a test can fill it without holding the node. All probes share it, so a test has
    // to set it before reading.
    static inline std::deque<int> next;
    void registerPorts() override {
        addValueOutput<int>("Value", [] {
            // An empty queue gives 0, since front() and pop_front() on an empty deque are
            // undefined.
            int v = next.empty() ? 0 : next.front();
            if (!next.empty()) next.pop_front();
            return v;
        });
    }
};
CLAMBER_NODE(SequenceProbe, "Test", "SequenceProbe", "Numbers for tests");

class QueryTest : public ::testing::Test {
protected:
    void SetUp() override {
        other = world.createObject("Other")->addComponent<Blackboard>();
        other->add("Energy", 3);
        other->add("LevelRecords", StringList{"0", "110"});
        other->add("Name", std::string("x"));
    }
    // One node of `type` with stored inputs, in a graph of its own.
    Node& node(const std::string& type, json inputs) {
        json g = {{"nodes", json::array({{{"id", "n"}, {"type", type}, {"inputs", std::move(inputs)}}})}};
        // The graph is kept in the fixture so that the returned Node& outlives this call. Growing
        // the vector moves the unique_ptrs, not the graphs, so earlier references stay good.
        graphs.push_back(std::make_unique<Graph>(GraphDef::fromJson(g, "graphs/t.json", &world.assets()), nullptr,
                                                 &own, &world.assets()));
        return *graphs.back()->node("n");
    }
    static Value out(Node& n) { return n.valueOutput("Value")->read(); }

    World world;
    Blackboard* other = nullptr;
    Blackboard own;
    // Declared last so that it is destroyed first: the graphs hold pointers to own and to the
    // world's assets.
    std::vector<std::unique_ptr<Graph>> graphs;
};

TEST_F(QueryTest, HasVariableLooksUpTheNameOnly) {
    struct Case {
        json inputs;
        bool expected;
    };
    // "energy" is not found although "Energy" exists, so names are matched with their case.
    const Case cases[] = {
        {{{"Blackboard", "Other"}, {"Variable", "Energy"}}, true},
        {{{"Blackboard", "Other"}, {"Variable", "LevelRecords"}}, true},
        {{{"Blackboard", "Other"}, {"Variable", "energy"}}, false},
        {{{"Blackboard", "Other"}, {"Variable", "Nope"}}, false},
        {{{"Variable", "Energy"}}, false},  // no blackboard
    };
    for (auto& c : cases) EXPECT_EQ(out(node("HasVariable", c.inputs)).as<bool>(), c.expected) << c.inputs.dump();

    EXPECT_TRUE(GraphBlackboardExt::HasVariable(other, "Name"));
    // A null board is a valid argument and answers false.
    EXPECT_FALSE(GraphBlackboardExt::HasVariable(nullptr, "Name"));
}

TEST_F(QueryTest, GetVariableValueOrDefaultFallsBackToTheDefault) {
    struct Case {
        const char* type;
        json inputs;
        Value expected;
    };
    // The default is used both when no board is given and when the board lacks the variable:
    // "Energy" without a board gives 7, with "Other" it gives 3. A stored int is converted to the
    // node's type, so Energy read as float gives 3.0f rather than the default 1.5.
    const Case cases[] = {
        {"GetVariableValueOrDefault<int>", {{"Variable", "Energy"}, {"Default", 7}}, 7},
        {"GetVariableValueOrDefault<int>", {{"Blackboard", "Other"}, {"Variable", "Energy"}, {"Default", 7}}, 3},
        {"GetVariableValueOrDefault<int>", {{"Blackboard", "Other"}, {"Variable", "Coins"}, {"Default", 7}}, 7},
        {"GetVariableValueOrDefault<float>", {{"Blackboard", "Other"}, {"Variable", "Energy"}, {"Default", 1.5}}, 3.0f},
        {"GetVariableValueOrDefault<bool>", {{"Blackboard", "Other"}, {"Variable", "Coins"}, {"Default", true}}, true},
        {"GetVariableValueOrDefault<vec2>", {{"Variable", "Energy"}, {"Default", {1, 2}}}, Vec2{1, 2}},
        {"GetVariableValueOrDefault<any>", {{"Blackboard", "Other"}, {"Variable", "Name"}, {"Default", "d"}}, "x"},
        {"GetVariableValueOrDefault<any>", {{"Blackboard", "Other"}, {"Variable", "None"}, {"Default", "d"}}, "d"},
    };
    for (auto& c : cases) EXPECT_EQ(out(node(c.type, c.inputs)), c.expected) << c.type << " " << c.inputs.dump();

    // A list comes back as the stored list itself.
    Value list = out(node("GetVariableValueOrDefault<any>", {{"Blackboard", "Other"}, {"Variable", "LevelRecords"}}));
    // Asserted first, because two null lists would compare equal on the next line.
    ASSERT_TRUE(list.list());
    EXPECT_EQ(list.list(), other->getList("LevelRecords"));
}

TEST_F(QueryTest, ConvertTimeGivesMinutesAndSeconds) {
    // Minutes do not roll over into hours, so 6000 s gives 100:00, and they widen past two digits.
    // Negative time is shown as zero.
    const std::pair<int, const char*> cases[] = {
        {0, "00:00"}, {59, "00:59"}, {61, "01:01"}, {600, "10:00"}, {6000, "100:00"}, {-5, "00:00"},
    };
    for (auto& [seconds, text] : cases)
        EXPECT_EQ(out(node("ConvertTime", {{"totalSeconds", seconds}})).as<std::string>(), text) << seconds;
}

TEST_F(QueryTest, ConvertTimeReadsItsInputOnceForEachPart) {
    json g = R"({"nodes": [{"id": "seq", "type": "SequenceProbe"}, {"id": "n", "type": "ConvertTime"}],
                 "connections": [{"from": "seq.Value", "to": "n.totalSeconds"}]})"_json;
    Graph graph(GraphDef::fromJson(g, "graphs/t.json", &world.assets()), nullptr, &own, &world.assets());
    // The first read gives 60 / 60 = 1 minute. The seconds are the second read less those minutes,
    // 125 - 1 * 60 = 65, and not 125 % 60 = 5, hence the odd "01:65".
    SequenceProbe::next = {60, 125};  // minutes from 60, seconds from 125
    EXPECT_EQ(out(*graph.node("n")).as<std::string>(), "01:65");
    // Both numbers were taken, so the input was pulled at least twice and not cached after the
    // first read.
    EXPECT_TRUE(SequenceProbe::next.empty());
}

TEST_F(QueryTest, ConvertToIntGivesOneForTrue) {
    EXPECT_EQ(out(node("ConvertToInt", {{"boolean", true}})), Value(1));
    EXPECT_EQ(out(node("ConvertToInt", {{"boolean", false}})), Value(0));
}

TEST(QueryNodes, RegisteredWithTheirCategoriesKindsAndPorts) {
    struct Case {
        const char* className;
        const char* category;
        const char* displayName;
        Node::Kind kind;
        std::vector<std::string> ports;
    };
    const Case cases[] = {
        {"HasVariable", "Variables/Blackboard", "HasVariable", Node::Kind::Plain, {"Blackboard", "Variable", "Value"}},
        {"GetVariableValueOrDefault<int>", "Variables/Blackboard", "GetVariableValueOrDefault", Node::Kind::Plain,
         {"Blackboard", "Variable", "Default", "Value"}},
        {"ConvertTime", "Game/UI", "ConvertTime", Node::Kind::FlowControl, {"totalSeconds", "Value"}},
        {"ConvertToInt", "Game/Data", "ConvertToInt", Node::Kind::FlowControl, {"boolean", "Value"}},
    };
    for (auto& c : cases) {
        const NodeType* t = NodeRegistry::instance().find(c.className);
        // Has to be an ASSERT, since the lines below dereference t.
        ASSERT_TRUE(t) << c.className;
        EXPECT_EQ(t->category, c.category);
        EXPECT_EQ(t->displayName, c.displayName);
        auto n = t->make();
        EXPECT_EQ(n->kind(), c.kind) << c.className;
        // This node is made outside a graph, so the test registers the ports itself before listing
        // them. The comparison covers their order as well as their names.
        n->registerPorts();
        std::vector<std::string> names;
        for (auto& p : n->ports()) names.push_back(p.name);
        EXPECT_EQ(names, c.ports) << c.className;
    }
    EXPECT_NE(NodeRegistry::instance().find("GetVariableValueOrDefault<int>")->description.find("blackboard"),
              std::string::npos);

    size_t generic = 0;
    // rfind with position 0 can match only at the start, so this is a prefix test, and the bool
    // adds 0 or 1. The count must equal the number of PreferredTypes, so extending that tuple
    // requires a matching node.
    for (const NodeType* t : NodeRegistry::instance().all())
        generic += t->className.rfind("GetVariableValueOrDefault<", 0) == 0;
    EXPECT_EQ(generic, std::tuple_size_v<PreferredTypes>);
}

}  // namespace
}  // namespace clamber
