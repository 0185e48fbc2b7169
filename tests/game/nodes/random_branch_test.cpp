/*
 * Drives RandomBranch with weighted outputs, counts how often each is taken, and then gives it
 * weights that loading must refuse. Every output leads to its own get, add and set nodes, which
 * keep the count in a variable of the graph's blackboard. The tests call the In port directly, so
 * no owner or frame is needed.
 */
#include <gtest/gtest.h>

#include "engine/graph/blackboard.h"
#include "engine/graph/graph.h"
#include "engine/scene/world.h"
#include "engine/services/random.h"

namespace clamber {
namespace {

// RandomBranch's outputs each add one to a counter of the graph.
class RandomBranchTest : public ::testing::Test {
protected:
    std::unique_ptr<Graph> make(json weights) {
        json nodes = json::array({{{"id", "rb"}, {"type", "RandomBranch"}, {"options", {{"weights", weights}}}}});
        json links = json::array();
        for (size_t k = 0; k < weights.size(); ++k) {
            const std::string n = std::to_string(k), v = "Hits" + n;
            nodes.push_back({{"id", "get" + n}, {"type", "GetVariable<int>"}, {"inputs", {{"Variable", v}}}});
            nodes.push_back({{"id", "add" + n}, {"type", "Add<int>"}, {"inputs", {{"B", 1}}}});
            nodes.push_back({{"id", "set" + n}, {"type", "SetVariable<int>"}, {"inputs", {{"Variable", v}}}});
            // Flow enters just the set node; the numbers are pulled backwards through the value
            // links. With Hits1 at 4, Out1 calls set1, which pulls 4 + 1 from add1 and stores 5.
            links.push_back({{"from", "get" + n + ".Value"}, {"to", "add" + n + ".A"}});
            links.push_back({{"from", "add" + n + ".Value"}, {"to", "set" + n + ".Value"}});
            links.push_back({{"from", "rb.Out" + n}, {"to", "set" + n + ".In"}});
        }
        // The graph gets a raw pointer, so the fixture owns the board. Its address holds when a
        // second make() grows the vector.
        boards.push_back(std::make_unique<Blackboard>());
        for (size_t k = 0; k < weights.size(); ++k) boards.back()->add("Hits" + std::to_string(k), 0);
        json g = {{"nodes", nodes}, {"connections", links}};
        return std::make_unique<Graph>(GraphDef::fromJson(g, "graphs/t.json", &world.assets()), nullptr,
                                       boards.back().get(), &world.assets());
    }
    static int hits(Graph& g, int k) { return g.blackboard()->get<int>("Hits" + std::to_string(k)); }

    World world;
    std::vector<std::unique_ptr<Blackboard>> boards;
};

TEST_F(RandomBranchTest, EachWayIsTakenAsOftenAsItsWeight) {
    // A fixed seed makes the counts repeatable.
    random().seed(7);
    auto g = make({70, 25, 5});
    const int n = 20000;
    for (int i = 0; i < n; ++i) g->node("rb")->flowInput("In")->call({});
    const double expected[] = {0.70, 0.25, 0.05};
    // 0.015 of 20000 draws is 300 hits, so way 0 may have 13700 to 14300 and way 2 may have 700 to
    // 1300.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(hits(*g, k) / double(n), expected[k], 0.015) << k;
    // The counts add up to the number of calls, so no call was lost or counted twice.
    EXPECT_EQ(hits(*g, 0) + hits(*g, 1) + hits(*g, 2), n);
    // A weight of 0 is never taken; Index tells the way taken last.
    auto h = make({0, 3, 0});
    for (int i = 0; i < 200; ++i) h->node("rb")->flowInput("In")->call({});
    EXPECT_EQ(hits(*h, 1), 200);
    EXPECT_EQ(h->node("rb")->valueOutput("Index")->read().as<int>(), 1);
}

TEST_F(RandomBranchTest, BadWeightsAreRefusedAtLoad) {
    // In order: no weights, a total of 0, a negative, a fraction, text instead of a list, and a
    // whole number above the accepted range.
    for (json weights : {json::array(), json({0, 0}), json({-1, 2}), json({1.5}), json("70"), json({2000000})}) {
        json g = {{"nodes", {{{"id", "rb"}, {"type", "RandomBranch"}, {"options", {{"weights", weights}}}}}}};
        try {
            // Loading and building are both inside the try, so the refusal may come from either.
            // No blackboard is passed because the graph never runs.
            Graph graph(GraphDef::fromJson(g, "graphs/t.json", &world.assets()), nullptr, nullptr, &world.assets());
            ADD_FAILURE() << weights.dump() << " loaded";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find("weights"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("graphs/t.json"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace clamber
