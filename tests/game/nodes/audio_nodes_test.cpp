/*
 * Runs the audio nodes inside graphs loaded from JSON and checks what reaches the AudioManager.
 * Each test starts with a new temporary data directory and a World over both content roots. The
 * action nodes go through fire(), which wraps the node under test between an event and a log line,
 * so the log tells whether flow left it. The mute value nodes have no flow and are pulled by a
 * small graph of their own. The manager is added by the test itself, so nodes can also run without
 * one.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include "engine/app/app.h"
#include "engine/graph/graph.h"
#include "engine/prefs/prefs.h"
#include "engine/services/log.h"
#include "game/audio/audio_manager.h"

namespace clamber {
namespace {

namespace fs = std::filesystem;

class AudioNodesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer: a
        // std::string and its data(), not a literal.
        std::string pattern = (fs::temp_directory_path() / "clamber-nodes-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        setDataDir(dir);
        world = std::make_unique<World>(std::vector<fs::path>{fs::path(CLAMBER_SOURCE_DIR) / "content",
                                                              fs::path(CLAMBER_GENERATED_CONTENT)});
    }
    void TearDown() override {
        // The world goes first, while prefs are still open, and prefs are closed before the
        // directory is deleted.
        world.reset();
        prefs().close();
        fs::remove_all(dir);
    }
    AudioManager* manager() { return world->createObject("Audio")->addComponent<AudioManager>(); }
    // Runs one node between a custom event "go" and a log line "fired".
    void fire(const json& node) {
        json g = {{"nodes", {{{"id", "go"}, {"type", "OnCustomEvent"}, {"inputs", {{"Event", "go"}}}},
                             node,
                             {{"id", "log"}, {"type", "Log"}, {"inputs", {{"Message", "fired"}}}}}},
                  {"connections", {{{"from", "go.Out"}, {"to", "n.In"}}, {{"from", "n.Out"}, {"to", "log.In"}}}}};
        auto def = GraphDef::fromJson(g, "graphs/test.json", &world->assets());
        // Created at the first fire() of a test and reused after that; later calls just swap its
        // graph. The pointer is valid only as long as world.
        if (!owner) {
            owner = world->createObject("Graph")->addComponent<GraphOwner>();
        }
        owner->setGraph(def);
        // One frame passes between setting the graph and sending the event, and another before
        // returning, so callers check the state after an update.
        world->frame(0.02);
        owner->sendEvent("go", {});
        world->frame(0.02);
    }
    fs::path dir;
    std::unique_ptr<World> world;
    GraphOwner* owner = nullptr;
};

TEST_F(AudioNodesTest, EveryActionPassesItsFlowOnWithAndWithoutAManager) {
    const json nodes[] = {
        {{"id", "n"}, {"type", "PlaySoundNode"}, {"inputs", {{"AudioClip", "audio/clickSFX.wav"}}}},
        {{"id", "n"}, {"type", "PlayMusicNode"}, {"inputs", {{"AudioClip", "audio/menuBGM.wav"}}}},
        {{"id", "n"}, {"type", "PlayLoopSoundNode"}, {"inputs", {{"id", "wind"}, {"AudioClip", "audio/flySFX1.wav"}}}},
        {{"id", "n"}, {"type", "StopLoopSoundNode"}, {"inputs", {{"id", "wind"}}}},
        {{"id", "n"}, {"type", "MuteMusicNode"}, {"inputs", {{"Mute", true}}}},
        {{"id", "n"}, {"type", "MuteSoundNode"}, {"inputs", {{"Mute", true}}}},
    };
    // The order matters: a manager added to the world stays for the rest of the test, so the pass
    // without one has to come first.
    for (bool live : {false, true}) {
        if (live) manager();
        for (const json& n : nodes) {
            // A new capture for each node, so that a "fired" from an earlier one cannot satisfy
            // the check.
            LogCapture cap;
            fire(n);
            EXPECT_TRUE(cap.contains(LogLevel::Info, "fired")) << n["type"] << " live=" << live;
        }
    }
}

TEST_F(AudioNodesTest, NodesReachTheManager) {
    AudioManager* m = manager();
    fire({{"id", "n"}, {"type", "PlayMusicNode"}, {"inputs", {{"AudioClip", "audio/menuBGM.wav"}}}});
    EXPECT_TRUE(m->music2()->isPlaying());  // no fade given: switched at once
    fire({{"id", "n"}, {"type", "PlayLoopSoundNode"}, {"inputs", {{"id", "wind"}, {"AudioClip", "audio/flySFX1.wav"}}}});
    fire({{"id", "n"}, {"type", "PlayLoopSoundNode"}, {"inputs", {{"id", "wind"}, {"AudioClip", "audio/flySFX1.wav"}}}});
    // The second start with the id "wind" adds no second loop, so the count stays at 1.
    EXPECT_EQ(m->loopCount(), 1u);
    fire({{"id", "n"}, {"type", "StopLoopSoundNode"}, {"inputs", {{"id", "wind"}}}});
    EXPECT_EQ(m->loopCount(), 0u);
    fire({{"id", "n"}, {"type", "MuteMusicNode"}, {"inputs", {{"Mute", true}}}});
    EXPECT_TRUE(m->music1()->mute() && m->music2()->mute());
    // The mute is also stored, as 1 under "Music"; the default of 0 makes a missing entry fail
    // here.
    EXPECT_EQ(prefs().getInt("Music", 0), 1);
    // Capturing starts here because the earlier calls log "fired" too, which would break the
    // EXPECT_FALSE below.
    LogCapture cap;
    fire({{"id", "n"}, {"type", "StopLoopSoundNode"}});  // no id: refused, and the flow stops
    EXPECT_FALSE(cap.contains(LogLevel::Info, "fired"));
    EXPECT_TRUE(cap.contains(LogLevel::Error, "needs an id"));
}

TEST_F(AudioNodesTest, MuteValuesFollowTheManager) {
    auto read = [&](const char* type, const char* port) {
        json g = {{"nodes", {{{"id", "v"}, {"type", type}}}}};
        auto def = GraphDef::fromJson(g, "graphs/v.json", &world->assets());
        Object* o = world->createObject("V");
        auto* ow = o->addComponent<GraphOwner>();
        ow->setGraph(def);
        world->frame(0.02);
        Node* n = ow->instance() ? ow->instance()->node("v") : nullptr;
        const ValueOutPort* out = n ? n->valueOutput(port) : nullptr;
        // A missing instance, node or port reads as true, so the EXPECT_FALSE checks also prove
        // that the port was found.
        return out ? out->read().as<bool>() : true;
    };
    EXPECT_FALSE(read("IsMusicMuteNode", "IsMusicMute"));
    EXPECT_FALSE(read("IsSoundMuteNode", "IsMuteSound"));
    AudioManager* m = manager();
    m->MusicMute(true);
    EXPECT_TRUE(read("IsMusicMuteNode", "IsMusicMute"));
    // Music is muted and sound is not: the two flags are separate.
    EXPECT_FALSE(read("IsSoundMuteNode", "IsMuteSound"));
    m->SoundMute(true);
    EXPECT_TRUE(read("IsSoundMuteNode", "IsMuteSound"));
}

}  // namespace
}  // namespace clamber
