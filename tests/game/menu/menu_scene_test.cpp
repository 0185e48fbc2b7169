// The shipped level select played as a player plays it: start-up as the game
// does it, then pointer presses at screen positions, so that layout and hit
// testing are part of every step.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "engine/app/app.h"
#include "engine/graph/blackboard.h"
#include "engine/graph/signal.h"
#include "engine/input/input.h"
#include "engine/prefs/prefs.h"
#include "engine/render/render.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"
#include "engine/ui/text.h"
#include "engine/ui/ui.h"
#include "game/core/game_data_manager.h"
#include "game/core/settings.h"
#include "game/core/startup.h"
#include "game/menu/level_select.h"

namespace clamber {
namespace {

namespace fs = std::filesystem;

class MenuSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "clamber-menu-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        setDataDir(dir_ / "data");
        input().reset();
        world = std::make_unique<World>(std::vector<fs::path>{fs::path(CLAMBER_SOURCE_DIR) / "content",
                                                              fs::path(CLAMBER_GENERATED_CONTENT)});
        world->loadBuildList();
        world->waitForBackgroundLoads = true;
        Startup::Initialize(*world);
    }
    void TearDown() override {
        settings() = {};
        world.reset();
        input().reset();
        prefs().close();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    Blackboard& data() { return *GameDataManager::S()->blackboard; }
    StringList& records() { return *data().getList("LevelRecords"); }
    StringList& fashions() { return *data().getList("FashionList"); }
    void run(double seconds) {
        for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) world->frame(1.0 / 60);
    }
    Object& at(const std::string& path) {
        Object* o = world->findByPath(path);
        EXPECT_TRUE(o) << path;
        return o ? *o : *world->createObject("missing " + path);
    }
    // Screen centre of a UI object (overlay canvases: world = screen).
    Vec2 centreOf(const std::string& path) {
        std::array<Vec3, 4> c;
        rectOf(at(path)).worldCorners(c);
        return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    }
    std::string hitAt(Vec2 p) {
        Graphic* g = world->system<UiInput>()->raycast(*world, p);
        return g ? g->object().path() : "";
    }
    // A press and release where `path` shows, checking first that a press
    // there reaches it (or one of its children).
    void tap(const std::string& path) {
        const Vec2 p = centreOf(path);
        EXPECT_EQ(hitAt(p).rfind(path, 0), 0u) << path << " is covered by " << hitAt(p);
        input().pointerDown(0, p);
        run(1.0 / 60);
        input().pointerUp(0, p);
        run(1.0 / 60);
    }
    void drag(Vec2 from, Vec2 to) {
        input().pointerDown(0, from);
        run(1.0 / 60);
        for (int k = 1; k <= 10; ++k) {
            input().pointerMove(0, from + (to - from) * (k / 10.0f));
            run(1.0 / 60);
        }
        input().pointerUp(0, to);
        run(1.0 / 60);
    }
    // The start screen, its play button, and the menu once the fade is over.
    void openMenuFromTheStart() {
        world->loadSceneNow(0);
        run(0.1);
        tap("LoadIngCanvas/OpenImg/PlayBtn");
        run(3);
        ASSERT_EQ(world->activeSceneIndex(), 65);
    }
    MenuManager& pager() { return *at("Canvas/Pager").getComponent<MenuManager>(); }
    std::string level(int n) { return "Canvas/Pager/Content/Page" + std::to_string((n - 1) / 8) + "/Level" + std::to_string(n); }
    int savedInt(const char* name) {
        GameDataManager::S()->LoadPlayerData();
        return data().get<int>(name);
    }

    std::unique_ptr<World> world;
    fs::path dir_;
};

TEST_F(MenuSceneTest, FromTheStartScreenThroughTheMenuIntoLevel2) {
    records()[2] = "000";
    openMenuFromTheStart();
    EXPECT_EQ(pager().nowindex, 0);
    EXPECT_FALSE(at("Canvas/PrePage").activeSelf());
    EXPECT_TRUE(at("Canvas/NextPage").activeSelf());
    // A locked level takes the press and does nothing.
    tap(level(3));
    run(1.5);
    EXPECT_EQ(world->activeSceneIndex(), 65);
    EXPECT_EQ(data().get<int>("Energy"), 5);
    tap(level(2));
    EXPECT_EQ(savedInt("Energy"), 4);
    run(0.8);
    EXPECT_EQ(world->activeSceneIndex(), 65);  // behind the fade
    run(0.5);
    EXPECT_EQ(world->activeSceneIndex(), 2);
}

TEST_F(MenuSceneTest, AfterLevel9TheMenuReopensOnItsPageWithItsStarsAndTheNextLevelOpen) {
    records()[9] = "000";
    openMenuFromTheStart();
    // To page 1 by a drag to the left, then into level 9.
    drag({1300, 560}, {1200, 560});
    run(1.5);
    EXPECT_EQ(pager().nowindex, 1);
    EXPECT_TRUE(at("Canvas/PageDots/Dot1/Lit").activeSelf());
    EXPECT_FALSE(at("Canvas/PageDots/Dot0/Lit").activeSelf());
    EXPECT_EQ(at("Canvas/Background").getComponent<Image>()->sprite,
              world->assets().load<Sprite>("sprites/themes/group1/background.json"));
    tap(level(9));
    run(1.5);
    ASSERT_EQ(world->activeSceneIndex(), 9);
    run(1);
    // The flag reports the win; the result panel counts the stars.
    world->assets().load<SignalChannel>("signals/game.json")->invoke(nullptr, nullptr, true, {true, false});
    run(5);
    EXPECT_EQ(records()[9].substr(0, 1), "1");
    EXPECT_NE(records()[10], "0");
    tap("LevelUI/Canvas/ResultUI/Panel/Buttons/ContinueBtn");
    run(1);
    ASSERT_EQ(world->activeSceneIndex(), 10);
    run(1);
    tap("LevelUI/Canvas/HUD/PauseBtn");
    tap("LevelUI/Canvas/PausePanel/Panel/MenuBtn");
    run(3);
    ASSERT_EQ(world->activeSceneIndex(), 65);
    EXPECT_EQ(pager().nowindex, 1);
    EXPECT_NEAR(at("Canvas/Pager").getComponent<ScrollRect>()->horizontalNormalizedPosition(), 1 / 7.0f, 1e-3);
    EXPECT_TRUE(at(level(9) + "/Stars/Slot1/Star").activeSelf());
    EXPECT_EQ(at(level(10) + "/Number").getComponent<Text>()->text(), "10");
    EXPECT_TRUE(at(level(11) + "/Lock").activeSelf());
    EXPECT_EQ(savedInt("Energy"), 3);  // the menu's entry and the Next
}

TEST_F(MenuSceneTest, TheGiftBoxGrantsASkinOrOpensTheCoinPanel) {
    openMenuFromTheStart();
    // Too few coins: the coin panel, nothing spent.
    data().set("CoinCount", 30);
    tap("Canvas/GiftBox");
    EXPECT_TRUE(at("IAPCanvas/CoinPanel").activeSelf());
    EXPECT_FALSE(at("Modals/GiftReveal").activeSelf());
    EXPECT_EQ(data().get<int>("CoinCount"), 30);
    tap("IAPCanvas/CoinPanel/Close");
    EXPECT_FALSE(at("IAPCanvas/CoinPanel").activeSelf());

    // Enough: the price is paid and one skin of a tier is new and shown.
    data().set("CoinCount", 60);
    const StringList before = fashions();
    tap("Canvas/GiftBox");
    EXPECT_EQ(savedInt("CoinCount"), 10);
    int granted = -1;
    for (int i = 1; i <= 21; ++i)
        if (fashions()[static_cast<size_t>(i)] == "1" && before[static_cast<size_t>(i)] != "1") granted = i;
    ASSERT_GE(granted, 1);
    EXPECT_TRUE(at("Modals/GiftReveal").activeSelf());
    EXPECT_TRUE(at("Modals/GiftReveal/SkinFace").activeSelf());
    EXPECT_TRUE(at("Modals/GiftReveal/SkinFace/Skins/Skin" + std::to_string(granted)).activeSelf());
    tap("Modals/GiftReveal/OkBtn");
    EXPECT_FALSE(at("Modals/GiftReveal").activeSelf());

    // Every skin owned: the tier pays 20 coins instead.
    for (int i = 0; i < 22; ++i) fashions()[static_cast<size_t>(i)] = "1";
    data().set("CoinCount", 50);
    tap("Canvas/GiftBox");
    EXPECT_EQ(savedInt("CoinCount"), 20);
    EXPECT_TRUE(at("Modals/GiftReveal/CoinFace").activeSelf());
    EXPECT_EQ(at("Modals/GiftReveal/CoinFace/Amount").getComponent<Text>()->text(), "+20");
}

TEST_F(MenuSceneTest, AChosenSkinIsWornInTheNextLevel) {
    fashions()[3] = "1";
    records()[2] = "000";
    openMenuFromTheStart();
    tap("Canvas/SkinsBtn");
    const std::string skins = "Modals/SkinsPanel/Frame/Pager/Content/Page0/";
    ASSERT_TRUE(at("Modals/SkinsPanel").activeSelf());
    run(0.5);  // the panel drops into place
    // The shop's top bar lies under the panel's veil, out of reach.
    EXPECT_EQ(hitAt(centreOf("IAPCanvas/MenuBar/MoreCoins")).rfind("Modals/SkinsPanel", 0), 0u);
    EXPECT_TRUE(at(skins + "Skin0/Selected").activeSelf());
    EXPECT_TRUE(at(skins + "Skin4/Lock").activeSelf());
    tap(skins + "Skin4");  // not owned: nothing changes
    EXPECT_EQ(data().get<int>("FashionIndex"), 0);
    tap(skins + "Skin3");
    EXPECT_EQ(savedInt("FashionIndex"), 3);
    EXPECT_TRUE(at(skins + "Skin3/Selected").activeSelf());
    EXPECT_FALSE(at(skins + "Skin0/Selected").activeSelf());
    tap("Modals/SkinsPanel/Frame/Close");
    EXPECT_FALSE(at("Modals/SkinsPanel").activeSelf());
    run(0.1);
    EXPECT_TRUE(at("Canvas/SkinsBtn/Face/Skin3").activeSelf());  // the button wears it too
    EXPECT_FALSE(at("Canvas/SkinsBtn/Face/Skin0").activeSelf());

    tap(level(2));  // the guide level has a character of its own
    run(2.5);
    ASSERT_EQ(world->activeSceneIndex(), 2);
    Object* player = world->findWithTag("Player");
    ASSERT_TRUE(player);
    EXPECT_EQ(player->getComponent<SpriteRenderer>()->sprite->path, "sprites/skins/skin03_body.json");
}

TEST_F(MenuSceneTest, TheStarChestPaysAndMovesItsTargetOn) {
    records()[1] = "111";
    records()[2] = "111";
    records()[3] = "111";
    records()[4] = "110";
    openMenuFromTheStart();
    EXPECT_EQ(data().get<int>("StarCount"), 11);
    EXPECT_EQ(data().get<int>("NeedStarCount"), 10);
    run(0.1);
    EXPECT_TRUE(at("Canvas/StarChest/Ready").activeSelf());
    data().set("CoinCount", 0);
    tap("Canvas/StarChest");
    EXPECT_EQ(savedInt("CurStarIndex"), 1);
    EXPECT_EQ(data().get<int>("NeedStarCount"), 25);
    run(3);  // the coins fly to the counter first
    EXPECT_EQ(savedInt("CoinCount"), 50);
    EXPECT_FALSE(at("Canvas/StarChest/Ready").activeSelf());
    // Not ready: a press pays nothing.
    tap("Canvas/StarChest");
    run(3);
    EXPECT_EQ(savedInt("CoinCount"), 50);
    EXPECT_EQ(data().get<int>("CurStarIndex"), 1);
    // The last chest: paid once, then closed for good with no target left.
    for (int i = 1; i <= 64; ++i) records()[static_cast<size_t>(i)] = "111";
    GameDataManager::S()->CalcuStarCount();
    data().set("CurStarIndex", 7);
    GameDataManager::S()->CalcuStarCoin();
    EXPECT_EQ(data().get<int>("NeedStarCount"), 192);
    run(0.1);
    EXPECT_TRUE(at("Canvas/StarChest/Ready").activeSelf());
    LogCapture log;
    tap("Canvas/StarChest");
    EXPECT_EQ(savedInt("CurStarIndex"), 8);
    EXPECT_EQ(log.count(LogLevel::Error), 0u);
    run(0.1);
    EXPECT_FALSE(at("Canvas/StarChest/Ready").activeSelf());
}

// The round buttons at the foot of the menu: the words on them keep clear
// of the picture they name.
TEST_F(MenuSceneTest, TheCornerButtonsKeepTheirCaptionsOffTheirPictures) {
    openMenuFromTheStart();
    struct Box { float x0, y0, x1, y1; };
    auto box = [&](const std::string& path) {
        std::array<Vec3, 4> c;
        rectOf(at(path)).worldCorners(c);
        return Box{c[0].x, c[0].y, c[2].x, c[2].y};
    };
    auto apart = [](Box a, Box b) { return a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0; };
    struct Button { std::string at; std::vector<const char*> words, picture; };
    for (const Button& b : {Button{"Canvas/StarChest/", {"Label", "Progress"}, {"Chest/Box", "Chest/Lid", "Chest/Band"}},
                            Button{"Canvas/GiftBox/", {"Price"}, {"Box/Body", "Box/Lid"}}})
        for (const char* w : b.words)
            for (const char* p : b.picture)
                EXPECT_TRUE(apart(box(b.at + w), box(b.at + p))) << b.at << w << " over " << p;
}

// A level renamed in its scene without the menu written again shows here.
TEST_F(MenuSceneTest, EveryLevelButtonCarriesTheNameOfItsTitleBanner) {
    world->loadSceneNow(65);
    run(0.1);
    for (int n = 1; n <= 64; ++n) {
        std::string name;
        const json scene = world->assets().readJson(world->scenePath(n));
        for (const auto& o : scene["objects"])
            if (o.value("template", "") == "templates/level/title.json")
                name = o["set"]["Banner/Name:Text"]["text"].get<std::string>();
        ASSERT_FALSE(name.empty()) << world->scenePath(n) << " has no title banner";
        EXPECT_EQ(at(level(n) + "/Name").getComponent<Text>()->text(), name) << "level " << n;
    }
}

TEST_F(MenuSceneTest, BackGoesToTheStartScreen) {
    openMenuFromTheStart();
    tap("Canvas/BackBtn");
    run(2.5);
    EXPECT_EQ(world->activeSceneIndex(), 0);
    EXPECT_TRUE(at("LoadIngCanvas/OpenImg").activeSelf());
    EXPECT_EQ(hitAt(centreOf("LoadIngCanvas/OpenImg/PlayBtn")), "LoadIngCanvas/OpenImg/PlayBtn");
}

}  // namespace
}  // namespace clamber
