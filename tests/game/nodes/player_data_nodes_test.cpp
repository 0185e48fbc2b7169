// The player-data nodes, the operation call and the next-energy time, in
// graphs run by a GraphOwner on the real data store.
#include "engine/graph/graph.h"
#include "engine/services/log.h"
#include "engine/ui/text.h"
#include "game/core/gift_manager.h"
#include "game/menu/coin_effects.h"

#include "../play/play_fixture.h"

namespace clamber {
namespace {

// Adds a graph owner to the play fixture and three views of the store: data() for the live
// variables, saved() for what was written to prefs, and saves() to tell whether a save took place
// at all.
class PlayerDataNodesTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        world->frame(0.02);  // the store's first frame: its restore
        owner = world->createObject("Graph")->addComponent<GraphOwner>();
    }
    // A graph of one node "n" between a custom event "go" and a log line
    // "fired"; runs the event once.
    void fire(const json& node) {
        // The node under test must have the id "n" and ports In and Out, as the connections name
        // them.
        json g = {{"nodes", {{{"id", "go"}, {"type", "OnCustomEvent"}, {"inputs", {{"Event", "go"}}}},
                             node,
                             {{"id", "log"}, {"type", "Log"}, {"inputs", {{"Message", "fired"}}}}}},
                  {"connections", {{{"from", "go.Out"}, {"to", "n.In"}}, {{"from", "n.Out"}, {"to", "log.In"}}}}};
        owner->setGraph(GraphDef::fromJson(g, "graphs/test.json", &world->assets()));
        world->frame(0.02);
        // No frame follows the event, so the tests see what the call itself did. The coin burst
        // test relies on this to find the coins still missing.
        owner->sendEvent("go", {});
    }
    static json node(const std::string& type, json inputs) {
        return {{"id", "n"}, {"type", type}, {"inputs", std::move(inputs)}};
    }
    // Reads node "n" of the graph set last, so a fire() or setGraph() has to come first. The port
    // is pulled at this call, not when the flow ran.
    Value output(const char* port) { return owner->instance()->node("n")->valueOutput(port)->read(); }
    // Parses the stored text into a new board, so a comparison goes through serialisation and
    // cannot pass on live data alone.
    static std::unique_ptr<Blackboard> saved() {
        auto b = std::make_unique<Blackboard>();
        EXPECT_TRUE(b->deserialize(prefs().getString("PlayerDataSlot1")));
        return b;
    }
    uint64_t saves() { return GameDataManager::S()->saveCount(); }

    GraphOwner* owner = nullptr;
};

TEST_F(PlayerDataNodesTest, SaveNodesChangeTheDataAndSaveAtOnce) {
    struct Case {
        json node;
        const char* variable;
        Value before, after;
    };
    // SavePlayerData replaces the value and converts it to the variable's type: the string "12.5"
    // becomes 12.5f. SavePlayerDataInt adds to it: 2 + 1 = 3 and 50 - 10 = 40. The sum stops at
    // the top of the range, so INT32_MAX - 2 plus 5 gives INT32_MAX instead of wrapping.
    const Case cases[] = {
        {node("SavePlayerData", {{"variable", "ScrollIndex"}, {"Value", 3}}), "ScrollIndex", 0, 3},
        {node("SavePlayerData", {{"variable", "ScrollPosX"}, {"Value", "12.5"}}), "ScrollPosX", 0.0f, 12.5f},
        {node("SavePlayerDataInt", {{"variable", "Energy"}, {"Value", 1}}), "Energy", 2, 3},
        {node("SavePlayerDataInt", {{"variable", "CoinCount"}, {"Value", -10}}), "CoinCount", 50, 40},
        {node("SavePlayerDataInt", {{"variable", "CoinCount"}, {"Value", 0}}), "CoinCount", 50, 50},
        {node("SavePlayerDataInt", {{"variable", "Energy"}, {"Value", 5}}), "Energy", INT32_MAX - 2, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node.dump());
        data().set(c.variable, c.before);
        LogCapture cap;
        // Taken after the starting value is set, so that the count covers the node's work alone.
        const uint64_t before = saves();
        fire(c.node);
        EXPECT_EQ(data().getValue(c.variable), c.after);
        EXPECT_EQ(saved()->getValue(c.variable), c.after);
        // When 0 is added the value stays at 50, so this count is what shows that a save still
        // happened.
        EXPECT_GT(saves(), before);
        EXPECT_TRUE(cap.contains(LogLevel::Info, "fired"));
        EXPECT_EQ(cap.count(LogLevel::Error), 0u);
    }

    fire(node("SavePlayerDataArray<int>", {{"variable", "FashionList"}, {"index", 3}, {"recordStr", "1"}}));
    EXPECT_EQ(data().getList("FashionList")->at(3), "1");
    EXPECT_EQ(saved()->getList("FashionList")->at(3), "1");
    // Still 22 entries: the node replaced entry 3 and did not insert one.
    EXPECT_EQ(saved()->getList("FashionList")->size(), 22u);
}

TEST_F(PlayerDataNodesTest, FaultsAreLoggedOnceChangeNothingAndStillFlow) {
    struct Case {
        json node;
        const char* error;
    };
    // The cases cover an unknown variable, an index out of range, a variable of the wrong type and
    // a missing Value. FashionList has 22 entries, so 21 is its last index and 22 is the first one
    // refused; -1 does not count from the end.
    const Case cases[] = {
        {node("SavePlayerData", {{"variable", "Nope"}, {"Value", 3}}), "Current Blackboard Have No Variable: 'Nope'"},
        {node("SavePlayerDataInt", {{"variable", "Nope"}, {"Value", 3}}), "Current Blackboard Have No Variable"},
        {node("SavePlayerDataArray<any>", {{"variable", "Nope"}, {"index", 0}, {"recordStr", "1"}}),
         "Current Blackboard Have No Variable"},
        {node("LoadPlayerDataArray<int>", {{"variable", "Nope"}, {"index", 0}}), "Current Blackboard Have No Variable"},
        {node("SavePlayerDataArray<int>", {{"variable", "FashionList"}, {"index", 22}, {"recordStr", "1"}}),
         "index 22 is outside variable 'FashionList' (22 entries)"},
        {node("SavePlayerDataArray<int>", {{"variable", "FashionList"}, {"index", -1}, {"recordStr", "1"}}),
         "index -1 is outside"},
        {node("LoadPlayerDataArray<int>", {{"variable", "LevelRecords"}, {"index", 66}}), "index 66 is outside"},
        {node("SavePlayerDataArray<int>", {{"variable", "Energy"}, {"index", 0}, {"recordStr", "1"}}),
         "variable 'Energy' is of type int, not a list"},
        {node("SavePlayerDataInt", {{"variable", "CurSelectLevel"}, {"Value", 1}}),
         "variable 'CurSelectLevel' is of type string, not int"},
        {node("SavePlayerData", {{"variable", "Energy"}}), "no Value to store in 'Energy'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node.dump());
        // The whole store is compared as text, so a change to a variable other than the named one
        // would show too.
        const std::string before = data().serialize();
        const uint64_t savesBefore = saves();
        LogCapture cap;
        fire(c.node);
        EXPECT_TRUE(cap.contains(LogLevel::Error, c.error));
        EXPECT_TRUE(cap.contains(LogLevel::Error, "node 'n'"));
        // Together with the two checks above, one error means that the reason and the node's id
        // stand in the same message.
        EXPECT_EQ(cap.count(LogLevel::Error), 1u);
        // An error does not stop the flow: the nodes after this one still run.
        EXPECT_TRUE(cap.contains(LogLevel::Info, "fired"));
        EXPECT_EQ(data().serialize(), before);
        EXPECT_EQ(saves(), savesBefore);
    }
}

TEST_F(PlayerDataNodesTest, CoinsAddedThroughTheNodeArriveWithTheBurst) {
    Object* label = world->createObject("Plus");
    label->addComponent<Text>();
    auto* burst = world->createObject("Burst")->addComponent<BeanEffectCtr>();
    // The burst gets a reference to the label's Text, where the amount is shown once the coins
    // arrive.
    burst->coinPlusText = label->getComponent<Text>()->ref<Text>();
    data().set("CoinCount", 100);
    fire(node("SavePlayerDataInt", {{"variable", "CoinCount"}, {"Value", 30}}));
    EXPECT_EQ(data().get<int>("CoinCount"), 100);  // "Out" has fired; the coins are on their way
    // Together with the next run this brackets the arrival: still 100 after 2.4 s, and 130 after
    // 2.52 s.
    run(2.4);
    EXPECT_EQ(data().get<int>("CoinCount"), 100);
    run(0.12);
    EXPECT_EQ(data().get<int>("CoinCount"), 130);
    // The saved copy has the new sum too, so the late arrival also leads to a save.
    EXPECT_EQ(saved()->get<int>("CoinCount"), 130);
    EXPECT_EQ(label->getComponent<Text>()->text(), "+30");

    // A scene without a burst gets them at once, with an error.
    world->destroy(&burst->object());
    // A frame passes after destroy, so the burst is out of the scene before the node runs again.
    world->frame(0.02);
    LogCapture cap;
    fire(node("SavePlayerDataInt", {{"variable", "CoinCount"}, {"Value", 30}}));
    // 130 + 30 = 160 straight after the event, with no waiting time.
    EXPECT_EQ(data().get<int>("CoinCount"), 160);
    EXPECT_TRUE(cap.contains(LogLevel::Error, "no coin burst in this scene"));
}

TEST_F(PlayerDataNodesTest, LoadNodesReadWhenPulled) {
    records()[5] = "110";
    fire(node("LoadPlayerDataArray<any>", {{"variable", "LevelRecords"}, {"index", 5}}));
    EXPECT_EQ(output("ValueStr"), Value("110"));
    records()[5] = "111";  // read afresh at every pull
    EXPECT_EQ(output("ValueStr"), Value("111"));

    data().set("Energy", 4);
    // The type in the node's name does not limit its outputs: this one gives the int 4 on ValueInt
    // and the text "4" on ValueStr.
    fire(node("LoadPlayerData<int>", {{"variable", "Energy"}}));
    EXPECT_EQ(output("ValueInt"), Value(4));
    EXPECT_EQ(output("ValueStr"), Value("4"));
    data().set("Energy", 2);
    EXPECT_EQ(output("ValueInt"), Value(2));

    // Started before the pulls, so that an error logged while reading a port would be counted as
    // well. An unknown variable is no error for this node; each port falls back to the zero value
    // of its own type. LoadPlayerDataArray differs and logs an error for an unknown name.
    LogCapture cap;
    fire(node("LoadPlayerData<bool>", {{"variable", "Nope"}}));
    EXPECT_EQ(output("ValueInt"), Value(0));
    EXPECT_EQ(output("ValueFloat"), Value(0.0f));
    EXPECT_EQ(output("ValueStr"), Value(""));
    EXPECT_EQ(output("ValueBool"), Value(false));
    EXPECT_TRUE(cap.contains(LogLevel::Info, "fired"));
    EXPECT_EQ(cap.count(LogLevel::Error), 0u);
}

TEST_F(PlayerDataNodesTest, CallOperationGivesTheResult) {
    world->createObject("GiftBox")->addComponent<GiftManager>();
    // A reference into the live list: writes here change the store directly, and a draw's change
    // can be read back through it.
    StringList& fashion = *data().getList("FashionList");
    for (int i = 1; i <= 12; ++i) fashion[static_cast<size_t>(i)] = "1";  // the blue tier is complete
    // Starting from 0 makes the coins paid by the draw easy to read below.
    data().set("CoinCount", 0);
    const json draw = {{"id", "n"},
                       {"type", "CallOperation"},
                       {"options", {{"component", "GiftManager"}, {"operation", "CalcuFashionBlueRate"}}},
                       {"inputs", {{"Target", "GiftBox"}}}};
    fire(draw);
    // With no skin left to draw, the operation returns 0 and gives 20 coins instead.
    EXPECT_EQ(output("Result").as<int>(), 0);
    EXPECT_EQ(data().get<int>("CoinCount"), 20);
    fashion[4] = "0";
    // The graph is still set, so the event alone runs the operation a second time.
    owner->sendEvent("go", {});
    const int drawn = output("Result").as<int>();  // the only skin left, at once or after redraws
    EXPECT_TRUE(drawn == 1 || drawn == 2) << drawn;
    // Entry 4 was the single open one in the tier, so it must be the one filled, whichever result
    // came back.
    EXPECT_EQ(fashion[4], "1");

    // An operation with an argument and no result, on the graph's own object.
    Object* store = &GameDataManager::S()->object();
    // ChangeEnergyCount adds its Argument: 1 + 2 = 3. The target is given by the object's path
    // here, not by a bare name.
    data().set("Energy", 1);
    fire({{"id", "n"},
          {"type", "CallOperation"},
          {"options", {{"component", "GameDataManager"}, {"operation", "ChangeEnergyCount"}}},
          {"inputs", {{"Target", store->path()}, {"Argument", 2}}}});
    EXPECT_EQ(data().get<int>("Energy"), 3);
    // An operation without a result leaves Result as none, which can be told apart from the 0 a
    // draw may return.
    EXPECT_TRUE(output("Result").isNone());

    LogCapture cap;
    // No Target is given, so the node looks on the owner's object, "Graph", which has no such
    // component. The flow goes on and Result is none.
    fire({{"id", "n"},
          {"type", "CallOperation"},
          {"options", {{"component", "GiftManager"}, {"operation", "CalcuFashionBlueRate"}}}});
    EXPECT_TRUE(cap.contains(LogLevel::Error, "object 'Graph' has no GiftManager"));
    EXPECT_TRUE(cap.contains(LogLevel::Info, "fired"));
    EXPECT_TRUE(output("Result").isNone());
}

TEST_F(PlayerDataNodesTest, CallOperationRefusesUnknownNamesAtLoad) {
    struct Case {
        json options;
        const char* error;
    };
    // The names are checked in turn: the component type, then the operation on it. In the last
    // case both are right, so the extra option alone causes the refusal.
    const Case cases[] = {
        {{{"component", "NoSuchThing"}, {"operation", "X"}}, "unknown component type 'NoSuchThing'"},
        {{{"component", "GiftManager"}, {"operation", "Draw"}}, "no operation 'Draw' on GiftManager"},
        {{{"component", "GiftManager"}, {"operation", "CalcuFashionBlueRate"}, {"colour", 1}}, "unknown option 'colour'"},
    };
    for (const Case& c : cases) {
        json g = {{"nodes", {{{"id", "n"}, {"type", "CallOperation"}, {"options", c.options}}}}};
        try {
            // Loading the definition is enough to throw; no owner runs it. The next line is
            // reached only if nothing was thrown.
            GraphDef::fromJson(g, "graphs/menu.json", &world->assets());
            ADD_FAILURE() << c.error;
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
            // The message must also name the graph's path, so that the content can be found from
            // the error.
            EXPECT_NE(std::string(e.what()).find("graphs/menu.json"), std::string::npos) << e.what();
        }
    }
}

TEST_F(PlayerDataNodesTest, NextEnergyTime) {
    json g = {{"nodes", {{{"id", "n"}, {"type", "NextEnergyTime"}}}}};
    owner->setGraph(GraphDef::fromJson(g, "graphs/test.json", &world->assets()));
    data().set("Energy", 3);
    run(0.04);  // armed with coldTime, then running
    // About 30 s less one 0.02 s step. The tolerance of 0.03 allows a step more or less.
    EXPECT_NEAR(output("Seconds").as<float>(), 29.98f, 0.03f);
    // The text rounds up: 29.98 s shows as 00:30, where cutting off the fraction would give 00:29.
    EXPECT_EQ(output("Text"), Value("00:30"));
    run(12.5);
    // 29.98 - 12.5 = 17.48 s, shown as 00:18. Rounding to the nearest second would give 00:17.
    EXPECT_EQ(output("Text"), Value("00:18"));
    data().set("Energy", 5);
    // No frame has run since Energy was set to 5, so the node checks the energy when it is pulled.
    // With no next energy to wait for, it gives -1 and an empty text.
    EXPECT_EQ(output("Seconds"), Value(-1.0f));
    EXPECT_EQ(output("Text"), Value(""));
}

TEST(PlayerDataNodeListing, PortsInTheirOrder) {
    const std::string listing = nodeListing();
    // Each entry is the class name, the category and the ports, split by tabs. The closing line
    // break is part of the search, so an additional port at the end would fail. Out comes before
    // In, and the value outputs follow the flow ports.
    for (const char* line : {
             "SavePlayerData\tGame/Data\tvariable(in string), Value(in any), Out(flow out), In(flow in)\n",
             "SavePlayerDataInt\tGame/Data\tvariable(in string), Value(in int), Out(flow out), In(flow in)\n",
             "SavePlayerDataArray<int>\tGame/Data\tvariable(in string), index(in int), recordStr(in string), "
             "Out(flow out), In(flow in)\n",
             "LoadPlayerData<Space>\tGame/Data\tvariable(in string), Out(flow out), In(flow in), ValueInt(out int), "
             "ValueFloat(out float), ValueStr(out string), ValueBool(out bool)\n",
             "LoadPlayerDataArray<any>\tGame/Data\tvariable(in string), index(in int), Out(flow out), In(flow in), "
             "ValueStr(out string)\n",
             "NextEnergyTime\tGame/Data\tSeconds(out float), Text(out string)\n",
         })
        EXPECT_NE(listing.find(line), std::string::npos) << line;
}

}  // namespace
}  // namespace clamber
