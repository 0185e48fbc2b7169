/*
 * Checks how a World changes scenes: at the end of a frame, in the background, and when loading
 * fails. SetUp loads the build list and then scene 0, so every test starts from a populated world.
 * Loads asked for later take effect through world.frame, and the tests look at the active index,
 * at objects by name and at the destroy entries in the journal.
 */
#include <gtest/gtest.h>

#include "recorder.h"

namespace clamber::test {
namespace {

const std::filesystem::path kFixture = std::filesystem::path(CLAMBER_SOURCE_DIR) / "tests/engine/scene/fixture";

class ScenesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared before the load, so the journal holds only what this test's scenes write.
        journal().clear();
        world.loadBuildList();
        world.loadSceneNow(0);
    }
    World world{{kFixture}};
};

TEST_F(ScenesTest, SynchronousLoadReplacesTheSceneAtTheEndOfTheFrame) {
    // Must come before the frame that swaps the scenes, or Keeper would be destroyed with the
    // rest.
    world.keepAlive(world.find("Keeper"));
    world.loadScene(1);
    EXPECT_NE(world.find("Root"), nullptr);  // not yet
    world.frame(1.0 / 60);
    EXPECT_EQ(world.activeSceneIndex(), 1);
    EXPECT_EQ(world.find("Root"), nullptr);
    EXPECT_NE(world.find("B"), nullptr);
    EXPECT_NE(world.find("Keeper"), nullptr);  // kept alive across the load
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "keeper.destroy"), 0);
    EXPECT_EQ(std::count(journal().begin(), journal().end(), "a.destroy"), 1);
}

TEST_F(ScenesTest, BackgroundLoadWaitsUntilActivationIsAllowed) {
    auto load = world.loadSceneAsync(1);
    load->allowSceneActivation = false;
    // Progress stops at 0.9 while activation is held back. The short sleeps give the background
    // work real time, and the limit of 200 turns a stuck load into a failure instead of a hang.
    for (int i = 0; i < 200 && load->progress() < 0.9f; ++i) {
        world.frame(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FLOAT_EQ(load->progress(), 0.9f);
    world.frame(1.0 / 60);
    EXPECT_FALSE(load->isDone());
    EXPECT_EQ(world.activeSceneIndex(), 0);
    EXPECT_NE(world.find("Root"), nullptr);
    load->allowSceneActivation = true;
    world.frame(1.0 / 60);
    EXPECT_TRUE(load->isDone());
    EXPECT_EQ(world.activeSceneIndex(), 1);
    EXPECT_NE(world.find("B"), nullptr);
}

TEST_F(ScenesTest, FailedLoadsReportAndKeepTheScene) {
    // Index 40 is not in the list, so this load is done with an error before any frame runs. Scene
    // 2 exists but is broken, which shows only after some frames.
    auto missing = world.loadSceneAsync(40);
    EXPECT_TRUE(missing->isDone());
    EXPECT_FALSE(missing->error().empty());
    auto broken = world.loadSceneAsync(2);
    for (int i = 0; i < 200 && !broken->isDone(); ++i) {
        world.frame(1.0 / 60);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(broken->isDone());
    EXPECT_NE(broken->error().find("broken.json"), std::string::npos);
    EXPECT_EQ(world.activeSceneIndex(), 0);
    EXPECT_NE(world.find("Root"), nullptr);
}

TEST_F(ScenesTest, NamedScenesFollowTheNumberedOnes) {
    // Indices 0 to 2 are taken by the numbered scenes; an unknown name gives -1.
    EXPECT_EQ(world.sceneIndexByName("extra"), 3);
    EXPECT_EQ(world.sceneIndexByName("none"), -1);
}

}  // namespace
}  // namespace clamber::test
