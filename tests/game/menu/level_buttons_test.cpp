/*
 * Calls the pause, restart, next and menu handlers of ButtonItemCtr directly and checks the time
 * scale, the energy, the active scene and the saved player data. The fixture writes a build list
 * and loads scene 4 as the level being played, so "next" means scene 5 and the menu is scene 65. A
 * handler only requests its scene; run() then lets frames pass before the active scene is read.
 */
#include "engine/graph/signal.h"
#include "game/menu/button_item_ctr.h"
#include "game/menu/full_screen_mask.h"
#include "../play/play_fixture.h"

namespace clamber {
namespace {

// A build list of empty scenes and a bare shop canvas whose children 1 and
// 2 are the energy and coin panels.
class LevelButtonsTest : public PlayTest {
protected:
    void SetUp() override {
        PlayTest::SetUp();
        json scenes = json::array();
        for (int i = 0; i < 66; ++i) scenes.push_back("scenes/empty.json");
        std::ofstream(dir_ / "content/build.json") << json{{"scenes", scenes}}.dump();
        std::filesystem::create_directories(dir_ / "content/signals");
        std::ofstream(dir_ / "content/signals/play.json") << R"({"name": "play"})";
        world->loadBuildList();
        world->loadSceneNow(4);
        Object* shop = world->createObject("IAPCanvas");
        for (const char* p : {"Top", "EnergyPanel", "CoinPanel"})
            world->createObject(p, &shop->transform())->setActive(false);
        // Scene loads would otherwise take the canvas with them, and energyPanelShown() would have
        // no panel to find after a restart.
        world->keepAlive(shop);
    }
    // Builds a new button on each call, because the loads between cases take the earlier one away;
    // its go field points at the parent panel.
    ButtonItemCtr* button() {
        Object* panel = world->createObject("Panel");
        Object* b = world->createObject("Button", &panel->transform());
        auto* c = b->addComponent<ButtonItemCtr>();
        c->go = panel->ref();
        return c;
    }
    bool energyPanelShown() { return world->findByPath("IAPCanvas/EnergyPanel")->activeSelf(); }
};

TEST_F(LevelButtonsTest, PauseStopsTimeShowsThePanelAndStopsTheClock) {
    ButtonItemCtr* b = button();
    b->go->setActive(false);
    b->invokeSignal = world->assets().load<SignalChannel>("signals/play.json");
    std::vector<bool> stops;
    // Counts only global signals with exactly one argument, so a pause signal of another shape
    // leaves the list empty and fails the comparison.
    b->invokeSignal->add([&](const SignalEvent& e) {
        if (e.global && e.args.size() == 1) stops.push_back(e.arg(0).as<bool>());
    });
    b->OnClickPauseBtn();
    EXPECT_EQ(world->time().timeScale, 0.0f);
    EXPECT_TRUE(b->go->activeSelf());
    EXPECT_EQ(stops, std::vector<bool>{true});
}

TEST_F(LevelButtonsTest, RestartAndNextSpendOneEnergyOrOpenTheEnergyPanel) {
    struct Case {
        bool restart;
        int energy;
        int scene;          // loaded afterwards
        int energyAfter;
        bool panel;
        float timeScale;    // from a paused level
    };
    // With energy 2, restart reloads scene 4 and next opens 5, each leaving 1. With energy 0 both
    // stay on 4 and show the panel. Restart sets the time scale back to 1 even then, while next
    // leaves it at 0.
    const Case cases[] = {
        {true, 2, 4, 1, false, 1}, {false, 2, 5, 1, false, 0},
        {true, 0, 4, 0, true, 1}, {false, 0, 4, 0, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.restart ? "restart" : "next") + " with energy " + std::to_string(c.energy));
        world->loadSceneNow(4);
        world->findByPath("IAPCanvas/EnergyPanel")->setActive(false);
        data().set("Energy", c.energy);
        // Starts as the opposite of the expected value, so the handler has to write the flag
        // itself, also when the energy is lacking.
        data().set("RestartOrContunue", !c.restart);
        world->time().timeScale = 0;
        ButtonItemCtr* b = button();
        c.restart ? b->OnClickRestartBtn() : b->OnClickNextBtn();
        EXPECT_EQ(world->time().timeScale, c.timeScale);
        world->time().timeScale = 1;
        run(0.04);
        EXPECT_EQ(world->activeSceneIndex(), c.scene);
        EXPECT_EQ(data().get<int>("Energy"), c.energyAfter);
        EXPECT_EQ(data().get<bool>("RestartOrContunue"), c.restart);
        EXPECT_EQ(energyPanelShown(), c.panel);
        // What was written is what the next start reads.
        GameDataManager::S()->LoadPlayerData();
        EXPECT_EQ(data().get<int>("Energy"), c.energyAfter);
        EXPECT_EQ(data().get<bool>("RestartOrContunue"), c.restart);
    }
}

TEST_F(LevelButtonsTest, ANextLevelOutsideTheBuildGoesToTheMenuForFree) {
    json scenes = json::array();
    // Only entry 5 is null, the very scene that follows the active scene 4.
    for (int i = 0; i < 66; ++i) scenes.push_back(i == 5 ? json(nullptr) : json("scenes/empty.json"));
    std::ofstream(dir_ / "content/build.json") << json{{"scenes", scenes}}.dump();
    world->loadBuildList();
    data().set("Energy", 3);
    button()->OnClickNextBtn();
    run(0.1);
    EXPECT_EQ(world->activeSceneIndex(), 65);
    EXPECT_EQ(data().get<int>("Energy"), 3);
}

TEST_F(LevelButtonsTest, MenuFadesBackToTheLevelSelect) {
    Object* canvas = world->createObject("LoadIngCanvas");
    auto* mask = canvas->addComponent<FullScreenMask>();
    mask->image = world->createObject("Mask", &canvas->transform())->addComponent<Image>()->ref<Image>();
    world->time().timeScale = 0;
    button()->OnClickMenuBtn();
    EXPECT_EQ(world->time().timeScale, 1.0f);
    // The menu loads between 0.9 and 1.1 seconds after the click, once the mask is nearly opaque.
    run(0.9);
    EXPECT_EQ(world->activeSceneIndex(), 4);  // behind the fade
    EXPECT_GT(mask->image->color.a, 0.8f);
    run(0.2);
    EXPECT_EQ(world->activeSceneIndex(), 65);
    run(1.2);
    EXPECT_FALSE(mask->image->enabled());  // faded out over the menu
}

}  // namespace
}  // namespace clamber
