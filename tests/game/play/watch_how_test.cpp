// "Watch how": the start screen, left idle, lets the bot show a level, and
// the start screen comes back as it was.
#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "engine/ui/ui.h"
#include "game/menu/full_screen_mask.h"
#include "game/play/bot/bot.h"
#include "play_fixture.h"

namespace clamber {
namespace {

using nlohmann::json;

class WatchHowTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        input().reset();
        std::ofstream(dir_ / "content/scenes/start.json")
            << R"({"objects": [{"name": "WatchHow", "components": [{"type": "WatchHowCtr", "idleSeconds": 1, "scene": 2}]}]})";
        json scenes = json::array();
        for (int i = 0; i < 66; ++i) scenes.push_back(i == 0 ? json("scenes/start.json") : json("scenes/empty.json"));
        std::ofstream(dir_ / "content/build.json") << json{{"scenes", scenes}}.dump();
        world->loadBuildList();
        world->waitForBackgroundLoads = true;
        world->loadSceneNow(0);
        Object* canvas = world->createObject("LoadIngCanvas");
        mask = canvas->addComponent<FullScreenMask>();
        mask->openImg = world->createObject("Open", &canvas->transform())->addComponent<Image>()->ref<Image>();
        data().set("CurSelectLevel", "LevelItem5");
        world->frame(0.02);
    }
    void TearDown() override {
        startAppDriver(nullptr);
        input().reset();
        PlayTest::TearDown();
    }
    bool pictureShows() const { return mask->openImg->object().activeSelf(); }
    FullScreenMask* mask = nullptr;
};

TEST_F(WatchHowTest, IdleStartScreenShowsALevelAndComesBackAsItWas) {
    // A key now and then keeps the start screen waiting.
    for (int i = 0; i < 3; ++i) {
        run(0.8);
        input().keyDown(Key::Space);
        world->frame(0.02);
        input().keyUp(Key::Space);
    }
    EXPECT_EQ(world->activeSceneIndex(), 0);
    EXPECT_TRUE(pictureShows());

    run(1.2);
    EXPECT_EQ(world->activeSceneIndex(), 2) << "the demo's level";
    EXPECT_FALSE(pictureShows());

    // The level marks itself in the menu; the way back undoes it.
    data().set("CurSelectLevel", "LevelItem2");
    world->loadScene(0);
    run(0.1);
    EXPECT_EQ(world->activeSceneIndex(), 0);
    EXPECT_TRUE(pictureShows());
    EXPECT_EQ(data().get<std::string>("CurSelectLevel"), "LevelItem5");
}

}  // namespace
}  // namespace clamber
