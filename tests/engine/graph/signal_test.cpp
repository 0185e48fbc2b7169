/*
 * Checks signal channels, which call their handlers synchronously with a sender, a receiver, a
 * global flag and a list of values. The first tests build a channel in code and log calls in a
 * Recorder, so one comparison shows both who ran and in what order. Several of them act from
 * inside a handler: they subscribe, disconnect, invoke again or destroy an owner. The
 * SignalContent tests instead write JSON to a temporary folder and load it through Assets, first
 * good channels, then bad ones whose error must name the field.
 */
#include "engine/graph/signal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/scene/world.h"
#include "engine/services/log.h"

namespace clamber {
namespace {

struct Recorder {
    std::vector<std::string> calls;
};

TEST(SignalChannel, DeliversSenderReceiverFlagAndArgumentsToEveryHandlerInOrder) {
    World world;
    Object* flag = world.createObject("Flag");
    auto ch = SignalChannel::create("game");
    Recorder r;
    auto a = ch->subscribe([&](const SignalEvent& e) {
        // Packs the event into one string: g for global, the two values, then a dash because
        // arg(2), past the end of the list, reads as none instead of failing. {true, false} gives
        // "a:gtruefalse-".
        r.calls.push_back("a:" + std::string(e.global ? "g" : "l") + e.arg(0).toText() + e.arg(1).toText() +
                          (e.arg(2).isNone() ? "-" : "?"));
        EXPECT_EQ(e.sender, &flag->transform());
        EXPECT_EQ(e.receiver, nullptr);
        EXPECT_EQ(&e.channel, ch.get());
    });
    auto b = ch->subscribe([&](const SignalEvent&) { r.calls.push_back("b"); });
    ch->invoke(&flag->transform(), nullptr, true, {true, false});
    EXPECT_EQ(r.calls, (std::vector<std::string>{"a:gtruefalse-", "b"}));
    EXPECT_EQ(ch->handlerCount(), 2u);
    a.disconnect();
    // Assigning an empty connection over b ends its subscription just as disconnect() did for a,
    // so the count drops from 2 to 0.
    b = SignalConnection();
    EXPECT_EQ(ch->handlerCount(), 0u);
}

TEST(SignalChannel, HandlersMayChangeSubscriptionsDuringAnInvocation) {
    auto ch = SignalChannel::create("s");
    Recorder r;
    SignalConnection late, victim, self;
    // a: subscribes "late" (first called next time) and drops "victim" (not
    // called even in this invocation); self drops itself while it runs.
    auto a = ch->subscribe([&](const SignalEvent&) {
        r.calls.push_back("a");
        if (!late.connected()) late = ch->subscribe([&](const SignalEvent&) { r.calls.push_back("late"); });
        victim.disconnect();
    });
    self = ch->subscribe([&](const SignalEvent&) {
        r.calls.push_back("self");
        self.disconnect();
    });
    victim = ch->subscribe([&](const SignalEvent&) { r.calls.push_back("victim"); });
    ch->invoke(nullptr, nullptr, true, {});
    EXPECT_EQ(r.calls, (std::vector<std::string>{"a", "self"}));
    r.calls.clear();
    // By now late is connected, so a does not add it a second time, and self and victim are both
    // gone.
    ch->invoke(nullptr, nullptr, true, {});
    EXPECT_EQ(r.calls, (std::vector<std::string>{"a", "late"}));
}

TEST(SignalChannel, NestedInvocationReachesEveryHandlerFirst) {
    auto ch = SignalChannel::create("s");
    Recorder r;
    auto a = ch->subscribe([&](const SignalEvent& e) {
        r.calls.push_back("a" + e.arg(0).toText());
        // The inner invocation runs to its end before the outer one goes on: a1 starts it, a2 and
        // b2 follow, and only then b1. The test for 1 keeps this to one level.
        if (e.arg(0).as<int>() == 1) ch->invoke(nullptr, nullptr, false, {2});
    });
    auto b = ch->subscribe([&](const SignalEvent& e) { r.calls.push_back("b" + e.arg(0).toText()); });
    ch->invoke(nullptr, nullptr, true, {1});
    EXPECT_EQ(r.calls, (std::vector<std::string>{"a1", "a2", "b2", "b1"}));
}

TEST(SignalChannel, AHandlerThatInvokesItsChannelForEverIsStoppedAndTheChannelStaysUsable) {
    auto ch = SignalChannel::create("echo");
    int deliveries = 0;
    // Two invocations per delivery: without the nesting limit this never ends.
    auto a = ch->subscribe([&](const SignalEvent&) {
        ++deliveries;
        ch->invoke(nullptr, nullptr, true, {});
        ch->invoke(nullptr, nullptr, true, {});
    });
    LogCapture cap;
    ch->invoke(nullptr, nullptr, true, {});
    // One delivery per level, not two: once the limit is hit, the second invoke of each level
    // being unwound must be dropped as well. With a limit of 3, refusing only the calls that are
    // too deep would give 1 + 2 + 4 = 7 deliveries.
    EXPECT_EQ(deliveries, SignalChannel::kMaxNesting);
    EXPECT_EQ(cap.count(LogLevel::Error), 1u);
    EXPECT_TRUE(cap.contains(LogLevel::Error, "signal channel 'echo'"));
    EXPECT_TRUE(cap.contains(LogLevel::Error, "loops"));

    a.disconnect();
    Recorder r;
    auto b = ch->subscribe([&](const SignalEvent&) { r.calls.push_back("b"); });
    // The stop ends with the outermost invocation, so a fresh one is delivered normally.
    ch->invoke(nullptr, nullptr, true, {});
    EXPECT_EQ(r.calls, (std::vector<std::string>{"b"}));
}

TEST(SignalChannel, HandlersOfDestroyedOwnersAreSkipped) {
    World world;
    Object* killer = world.createObject("Killer");
    Object* victim = world.createObject("Victim");
    auto* victimPart = victim->addComponent<Component>();
    auto ch = SignalChannel::create("player");
    Recorder r;
    uint64_t a = ch->add([&](const SignalEvent&) {
        r.calls.push_back("killer");
        // Destroyed at once, so the owner is already dead when this same invocation reaches the
        // second handler.
        world.destroyImmediate(victim);
    });
    ch->add([&](const SignalEvent&) { r.calls.push_back("victim"); }, victimPart->ref());
    ch->add([&](const SignalEvent&) { r.calls.push_back("ownerless"); });
    ch->invoke(&killer->transform(), nullptr, true, {true, false, false});
    EXPECT_EQ(r.calls, (std::vector<std::string>{"killer", "ownerless"}));
    // Killer and ownerless remain: the entry with the dead owner was removed, not just passed
    // over.
    EXPECT_EQ(ch->handlerCount(), 2u);
    ch->unsubscribe(a);
    EXPECT_EQ(ch->handlerCount(), 1u);
}

TEST(SignalChannel, AConnectionMayOutliveItsChannel) {
    SignalConnection c;
    {
        auto ch = SignalChannel::create("s");
        c = ch->subscribe([](const SignalEvent&) {});
        EXPECT_TRUE(c.connected());
    }
    // A connection does not keep its channel alive, and disconnecting it afterwards must do no
    // harm.
    EXPECT_FALSE(c.connected());
    c.disconnect();
}

class SignalContent : public ::testing::Test {
protected:
    // One folder per test: CTest runs the tests of this program side by side.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("clamber_signal_" + std::to_string(::getpid()) + "_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(dir / "signals"); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load. An existing file is overwritten, which lets one name serve many cases.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / "signals" / name) << text; }
};

TEST_F(SignalContent, ChannelsLoadAsSharedAssets) {
    write("game.json", R"({"name": "game", "parameters": [{"name": "victory", "type": "bool"},
                                                         {"name": "lifeLost", "type": "bool"}]})");
    Assets assets({dir});
    auto ch = assets.load<SignalChannel>("signals/game.json");
    EXPECT_EQ(ch->name(), "game");
    ASSERT_EQ(ch->parameters().size(), 2u);
    EXPECT_EQ(ch->parameters()[1].name, "lifeLost");
    EXPECT_EQ(ch->parameters()[1].type.kind, ValueType::Bool);
    EXPECT_EQ(assets.load<SignalChannel>("signals/game.json"), ch);
}

TEST_F(SignalContent, BadChannelsNameFileAndField) {
    struct Case {
        const char* text;
        const char* field;
    };
    // In order: an unknown type, a repeated name (blamed on the second entry), an object in place
    // of a list, a number as the name, and an unknown key.
    const Case cases[] = {
        {R"({"name": "x", "parameters": [{"name": "a", "type": "boolean"}]})", "parameters[0]"},
        {R"({"name": "x", "parameters": [{"name": "a", "type": "bool"}, {"name": "a", "type": "int"}]})",
         "parameters[1]"},
        {R"({"name": "x", "parameters": {}})", "parameters"},
        {R"({"name": 3})", "name"},
        {R"({"name": "x", "params": []})", "params"},
    };
    std::string many = R"({"name": "x", "parameters": [)";
    // Names are unique and types valid, so only the number of entries can be refused, and the
    // error names the list rather than an entry.
    for (int k = 0; k < 100000; ++k) many += (k ? "," : "") + std::string(R"({"name": "p)") + std::to_string(k) + R"(", "type": "bool"})";
    many += "]}";
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // Points into the buffer of many, which must therefore stay unchanged while the cases run.
    all.push_back({many.c_str(), "parameters"});
    for (const Case& c : all) {
        write("bad.json", c.text);
        Assets assets({dir});
        try {
            assets.load<SignalChannel>("signals/bad.json");
            ADD_FAILURE() << "loaded " << c.text;
        } catch (const ContentError& e) {
            EXPECT_EQ(e.file, "signals/bad.json");
            EXPECT_EQ(e.field, c.field) << e.what();
        }
    }
}

}  // namespace
}  // namespace clamber
