/*
 * Presses the buy buttons of the shop and follows what each press does to coins, energy, scenes,
 * sounds and the coin burst. A press goes through the item to one of three ways of paying: coins
 * at once, a video, or a store purchase. Videos and purchases are answered by Ads and Store, whose
 * outcome a test sets beforehand, and the reward is read after some frames have run. Player data,
 * the kept purchases in prefs and the Ads and Store settings outlive a single press, so tests set
 * the amounts they compare before pressing.
 */
#include "engine/ads/ads.h"
#include "engine/prefs/prefs.h"
#include "engine/services/log.h"
#include "engine/store/store.h"
#include "engine/ui/text.h"
#include "engine/ui/widgets.h"
#include "engine/video/video.h"
#include "game/audio/audio_manager.h"
#include "game/menu/ads_manager.h"
#include "game/menu/coin_effects.h"
#include "game/menu/purchase_manager.h"
#include "game/menu/shop.h"
#include "../play/play_fixture.h"

namespace clamber {
namespace {

// The shipped shop canvas in a build of empty scenes, with a coin burst
// and an audio manager whose clips the tests choose.
class ShopTest : public PlayTest {
protected:
    // The order matters: the build list is written before it is loaded, and the shop is started
    // before scene 4 is loaded, so it has to live through scene changes as it does in the game.
    // The panels are opened last, when the shop and its scene are both there.
    void SetUp() override {
        PlayTest::SetUp();
        Ads::reset();
        Ads::setOutcome(AdsOutcome::Interactive);  // headless: a video finishes at once
        Store::reset();
        Store::setOutcome(StoreOutcome::Interactive);  // headless: a purchase is approved at once
        json scenes = json::array();
        // Build indices 0 to 65, because the tests load scene 65, the level select, by its index.
        for (int i = 0; i < 66; ++i) scenes.push_back("scenes/burst.json");
        std::ofstream(dir_ / "content/build.json") << json{{"scenes", scenes}}.dump();
        std::ofstream(dir_ / "content/scenes/burst.json")
            << R"({"objects": [{"template": "templates/ui/coin_burst.json"}, {"name": "SceneMarker"}]})";
        world->loadBuildList();
        startShop();
        world->loadSceneNow(4);
        Object* a = world->createObject("Audio");
        audio = a->addComponent<AudioManager>();
        // Keeps the audio object through the scene loads of the tests; otherwise the audio pointer
        // would dangle after the first one.
        world->keepAlive(a);
        clip = generated.load<AudioClip>("audio/coinSFX1.wav");
        openPanels();
    }
    // Both panels open, as a player would have them before pressing an item.
    void openPanels() {
        IAPCanvasCtr::S()->ShowPanel(1);
        IAPCanvasCtr::S()->ShowPanel(2);
        run(0.04);
    }
    // The video output, Ads and Store settings are not part of the world, so they are put back
    // here or they would leak into the next test.
    void TearDown() override {
        setVideoOutput(VideoOutput::Auto);
        Ads::reset();
        Store::reset();
        PlayTest::TearDown();
    }
    void startShop() { world->instantiate(*world->loadResource("GlobalInitialize/IAPCanvas")); }
    // Another run of the game on the same save (the process was killed).
    void restartGame() {
        // Destroying the world drops whatever was not saved, as a killed process would. The audio
        // member pointed into that world and is not set again, so a test must not use it after a
        // restart.
        world.reset();
        Ads::reset();
        Store::reset();
        // The test's own content folder comes first, so its build list of empty scenes is found
        // before the shipped one.
        world = std::make_unique<World>(std::vector<std::filesystem::path>{
            dir_ / "content", std::filesystem::path(CLAMBER_SOURCE_DIR) / "content"});
        world->loadBuildList();
        // The player data has to be there before the shop, which credits kept purchases when it
        // starts again.
        world->instantiate(*world->loadResource("GlobalInitialize/GameDataManager"));
        startShop();
        world->loadSceneNow(4);
        openPanels();
    }
    Object* shop(const std::string& path) { return world->findByPath("IAPCanvas/" + path); }
    ShopItemCtr* item(const std::string& path) { return shop(path)->getComponent<ShopItemCtr>(); }
    // Calls the button directly, with no pointer and no hit testing, so the place of the panel on
    // screen does not matter.
    void clickBuy(const std::string& path) { shop(path + "/Buy")->getComponent<Button>()->click(); }
    int coins() { return data().get<int>("CoinCount"); }
    int energy() { return data().get<int>("Energy"); }
    // The item's place within its panel, to compare with the point where the coin burst begins.
    Vec3 anchor(const std::string& path) { return shop(path)->transform().localPosition(); }

    AudioManager* audio = nullptr;
    Assets generated{{CLAMBER_GENERATED_CONTENT}};  // the build's sounds
    std::shared_ptr<AudioClip> clip;
};

TEST_F(ShopTest, PriceLabelsShowCoinsOrMoney) {    EXPECT_EQ(*shop("EnergyPanel/Energy5/Buy/Price")->getComponent<Text>()->dumpText(), "45");
    EXPECT_EQ(*shop("CoinPanel/Pack499/Buy/Price")->getComponent<Text>()->dumpText(), "$ 0.99");
    EXPECT_EQ(*shop("CoinPanel/Pack999/Buy/Price")->getComponent<Text>()->dumpText(), "$ 1.99");
    EXPECT_EQ(*shop("CoinPanel/Video/Buy/Price")->getComponent<Text>()->dumpText(), "Watch");
    // The amount is not padded to two decimals: 10 stays "10", and 1234.5678 is rounded to
    // "1234.568".
    EXPECT_EQ(ShopItemCtr::MoneyLabel("$", 10), "$ 10");
    EXPECT_EQ(ShopItemCtr::MoneyLabel("EUR", 1234.5678f), "EUR 1234.568");
}

TEST_F(ShopTest, EnergyForCoinsFinishesTheLevelRequestOnlyInALevel) {
    struct Case {
        int scene;
        bool restart;  // the request the energy panel finishes
        int coinsBefore;
        int sceneAfter;
        int energyAfter;  // from 0, the item gives 5
        int coinsAfter;   // the item costs 45
        bool coinPanel;
    };
    // With enough coins energy goes from 0 to 5, and a level takes one for the entry, which leaves
    // 4. In the menu nothing is entered, so all 5 remain. Coins go from 100 to 100 - 45 = 55; at
    // 44 the price is not met and neither amount moves.
    const Case cases[] = {
        {4, true, 100, 4, 4, 55, false},  // the same level again, one energy spent
        {4, false, 45, 5, 4, 0, false},   // the next level; coins equal to the price are enough
        {65, true, 100, 65, 5, 55, false},  // the menu spends and loads nothing
        {4, true, 44, 4, 0, 44, true},    // too few coins: the coin panel opens instead
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("scene " + std::to_string(c.scene) + " coins " + std::to_string(c.coinsBefore));
        world->loadSceneNow(c.scene);
        // The case before may have opened the coin panel or slid the energy panel away, so both
        // are put back by hand.
        shop("CoinPanel")->setActive(false);
        shop("EnergyPanel")->setActive(true);
        shop("EnergyPanel")->transform().setLocalPosition({});
        data().set("Energy", 0);
        data().set("CoinCount", c.coinsBefore);
        data().set("RestartOrContunue", c.restart);
        // Saved now so that the load at the end of the case reads this case's amounts, even when
        // the purchase is refused and changes nothing.
        GameDataManager::S()->SavePlayerData();
        // The marker belongs to the scene, so this reference goes null when the scene is unloaded.
        // It is the only sign of a reload when the scene index stays 4.
        Ref<Object> marker = world->find("SceneMarker")->ref();
        const uint64_t saves = GameDataManager::S()->saveCount();
        clickBuy("EnergyPanel/Energy5");
        // Separate saves for coins and energy could leave the price paid without the energy if the
        // game died between them. A refused purchase may save nothing.
        EXPECT_LE(GameDataManager::S()->saveCount() - saves, 1u);  // energy and coins in one save
        run(0.6);
        EXPECT_EQ(world->activeSceneIndex(), c.sceneAfter);
        // The first case expects a dead marker although the index stays 4, since the level is
        // loaded again. In the menu and after a refusal the marker has to survive.
        EXPECT_EQ(!marker, c.sceneAfter != c.scene || (c.scene != 65 && !c.coinPanel));  // reloaded
        EXPECT_EQ(energy(), c.energyAfter);
        EXPECT_EQ(coins(), c.coinsAfter);
        EXPECT_EQ(shop("CoinPanel")->activeSelf(), c.coinPanel);
        EXPECT_EQ(shop("EnergyPanel")->activeSelf(), c.coinPanel);  // slid away and hidden after a purchase
        // Reads the save over the values in memory, so the two checks after it test what was
        // stored.
        GameDataManager::S()->LoadPlayerData();
        EXPECT_EQ(energy(), c.energyAfter);
        EXPECT_EQ(coins(), c.coinsAfter);
    }
}

TEST_F(ShopTest, ItemsThatSellNothingDoNothing) {
    struct Case { ShopType type; ShopItemType gives; int num; };
    // Combinations that no purchase path serves: 500 coins for money is not a pack on sale, unlike
    // 499, and coins are not sold for coins.
    const Case cases[] = {{ShopType::Money, ShopItemType::Coin, 500}, {ShopType::Money, ShopItemType::Energy, 499},
                          {ShopType::Ad, ShopItemType::Energy, 20}, {ShopType::Coin, ShopItemType::Coin, 20}};
    data().set("CoinCount", 100);
    data().set("Energy", 2);
    for (const Case& c : cases) {
        ShopItemCtr* it = item("CoinPanel/Video");
        it->shopType = c.type;
        it->shopItemType = c.gives;
        it->num = c.num;
        // Well below the 100 coins held, so that the coin item is not turned down merely for lack
        // of coins.
        it->coinPrice = 10;
        it->OnClickBuyBtn();
        run(0.1);
        EXPECT_EQ(coins(), 100) << c.num;
        EXPECT_EQ(energy(), 2) << c.num;
    }
}

TEST_F(ShopTest, OnlyAFinishedVideoPaysTwentyCoinsFromThePressedItem) {
    struct Case { AdsOutcome outcome; int paid; };
    const Case cases[] = {{AdsOutcome::Interactive, 20}, {AdsOutcome::Finished, 20}, {AdsOutcome::Skipped, 0},
                          {AdsOutcome::Failed, 0}};
    for (const Case& c : cases) {
        Ads::setOutcome(c.outcome);
        data().set("CoinCount", 5);
        BeanEffectCtr* burst = BeanEffectCtr::S();
        // The burst object is shared by the cases and keeps its last values, so a skipped video
        // could otherwise appear to have paid.
        burst->num = burst->count = 0;
        audio->coinSFX1 = clip;
        // Sounds of an earlier case may still be playing, so the press is measured as one more
        // than before.
        const size_t sounds = audio->soundSource()->oneShotsPlaying();
        clickBuy("CoinPanel/Video");
        EXPECT_EQ(audio->soundSource()->oneShotsPlaying(), sounds + 1);  // at the press
        run(1.0);
        EXPECT_EQ(coins(), 5 + c.paid);
        EXPECT_EQ(burst->num, c.paid);
        // Twenty coins are shown by a single flying one; num is the amount and count the number of
        // coins drawn.
        EXPECT_EQ(burst->count, c.paid ? 1 : 0);
        if (c.paid) {
            EXPECT_EQ(burst->vec3, anchor("CoinPanel/Video"));
        }
    }
}

// In a window the video is the sponsored clip: a countdown, Skip after a few
// seconds, Close at the end; only Close after the end pays.
TEST_F(ShopTest, TheSponsoredClipOffersSkipThenCloseAndOnlyTheEndPays) {
    setVideoOutput(VideoOutput::Show);
    std::filesystem::create_directories(dir_ / "content/video");
    // A copy in the test's folder, because the last part of this test overwrites the clip with
    // text and the built one must stay intact.
    std::filesystem::copy_file(std::filesystem::path(CLAMBER_GENERATED_CONTENT) / "video/SponsoredClip.mp4",
                               dir_ / "content/video/SponsoredClip.mp4");
    // Looked up afresh at each use, since the object exists only while a clip is showing. Within
    // this test the name hides the fixture's sound clip.
    auto clip = [&] { return world->findByPath("SponsoredClip"); };
    auto part = [&](const char* p) { return world->findByPath(std::string("SponsoredClip/") + p); };
    data().set("CoinCount", 0);

    clickBuy("CoinPanel/Video");
    run(0.5);
    ASSERT_NE(clip(), nullptr);
    EXPECT_FALSE(part("Skip")->activeSelf());
    EXPECT_FALSE(part("Countdown/Label")->getComponent<Text>()->text().empty());
    // Together with the half second before, this is 3.5 seconds into the clip: long enough for
    // Skip, too early for Close.
    run(3.0);
    ASSERT_TRUE(part("Skip")->activeSelf());
    part("Skip")->getComponent<Button>()->click();
    run(0.1);
    EXPECT_EQ(clip(), nullptr);
    EXPECT_EQ(coins(), 0) << "skipped";

    clickBuy("CoinPanel/Video");
    // Long enough to run past the end of the clip.
    run(12.0);
    ASSERT_NE(clip(), nullptr);
    EXPECT_TRUE(part("Close")->activeSelf());
    EXPECT_FALSE(part("Skip")->activeSelf());
    EXPECT_FALSE(part("Countdown")->activeSelf()) << "the countdown's badge goes with it";
    EXPECT_EQ(coins(), 0) << "nothing before Close";
    part("Close")->getComponent<Button>()->click();
    run(0.1);
    EXPECT_EQ(clip(), nullptr);
    EXPECT_EQ(coins(), 20);

    // A clip that cannot be played fails at once and pays nothing.
    std::ofstream(dir_ / "content/video/SponsoredClip.mp4", std::ios::trunc) << "not a video";
    clickBuy("CoinPanel/Video");
    run(0.2);
    EXPECT_EQ(clip(), nullptr);
    EXPECT_EQ(coins(), 20);
}

// In a window a purchase asks first: the product and its price, Cancel or Buy.
TEST_F(ShopTest, TheStoreDialogAsksBeforeAPurchase) {
    setVideoOutput(VideoOutput::Show);
    auto dialog = [&](const char* p = "") { return world->findByPath(std::string("StoreDialog") + p); };
    auto label = [&](const char* p) { return dialog(p)->getComponent<Text>()->text(); };
    data().set("CoinCount", 0);
    // Cancel comes first and must leave 0 coins, so the 499 after Buy can come from that one
    // answer only.
    for (bool buy : {false, true}) {
        SCOPED_TRACE(buy ? "Buy" : "Cancel");
        clickBuy("CoinPanel/Pack499");
        run(0.1);
        ASSERT_NE(dialog(), nullptr);
        EXPECT_EQ(label("/Box/Product"), "499 coins");
        EXPECT_EQ(label("/Box/Price"), "$ 0.99");
        EXPECT_EQ(coins(), 0) << "nothing before the answer";
        dialog(buy ? "/Box/Buy" : "/Box/Cancel")->getComponent<Button>()->click();
        run(0.1);
        EXPECT_EQ(dialog(), nullptr);
        EXPECT_EQ(coins(), buy ? 499 : 0);
        // Neither answer may leave a kept purchase behind, or the next start would find it and try
        // to credit it.
        EXPECT_TRUE(prefs().keysWithPrefix(Store::kPendingPrefix).empty());
    }
}

// Each panel reads from the top: the title ribbon, the counter under it,
// the row of items, all inside the frame.
TEST_F(ShopTest, ThePanelsLayTheirPartsOutWithoutOverlap) {
    run(0.5);  // the panels have eased into place
    struct Box { float x0, y0, x1, y1; };
    auto box = [&](const std::string& path) {
        std::array<Vec3, 4> c;
        rectOf(*shop(path)).worldCorners(c);
        // Corners 0 and 2 are opposite ones and serve as the lowest and highest x and y of the
        // box.
        return Box{c[0].x, c[0].y, c[2].x, c[2].y};
    };
    // Apart on one axis is enough, and shared edges count as apart: a box that ends at x = 100
    // does not overlap one that begins there.
    auto apart = [](Box a, Box b) { return a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0; };
    auto inside = [](Box in, Box out) { return in.x0 >= out.x0 && in.x1 <= out.x1 && in.y0 >= out.y0 && in.y1 <= out.y1; };
    struct Panel { const char* name; std::vector<const char*> items; };
    for (const Panel& p : {Panel{"EnergyPanel", {"Energy1", "Energy5", "Energy10"}},
                           Panel{"CoinPanel", {"Video", "Pack499", "Pack999"}}}) {
        SCOPED_TRACE(p.name);
        const std::string at = std::string(p.name) + "/";
        const Box frame = box(at + "Frame"), title = box(at + "Frame/Title"), counter = box(at + "Counter");
        EXPECT_TRUE(apart(counter, title));
        EXPECT_TRUE(inside(counter, frame));
        for (const char* i : p.items) {
            const Box item = box(at + i);
            EXPECT_TRUE(apart(item, counter)) << i;
            EXPECT_TRUE(inside(item, frame)) << i;
        }
    }
}

TEST_F(ShopTest, ASecondShopCanvasRemovesItselfAndPaysNothingTwice) {
    IAPCanvasCtr* first = IAPCanvasCtr::S();
    startShop();  // the copy a scene would bring
    // Gives the second canvas the frames it needs to notice the first and remove itself.
    run(0.04);
    EXPECT_EQ(IAPCanvasCtr::S(), first);
    int canvases = 0;
    for (Object* r : world->roots()) canvases += r->name() == "IAPCanvas";
    EXPECT_EQ(canvases, 1);
    data().set("CoinCount", 0);
    ADSManager::S()->ShowADs();
    run(0.1);
    // One reward of 20. If the removed copy still listened for the video's end, this would be 40.
    EXPECT_EQ(coins(), 20);
    // The menu bar shows in the level select only, the panels' counters elsewhere.
    EXPECT_FALSE(shop("MenuBar")->activeSelf());
    world->loadSceneNow(65);
    run(0.04);
    EXPECT_TRUE(shop("MenuBar")->activeSelf());
    EXPECT_FALSE(shop("EnergyPanel/Counter")->activeSelf());
}

TEST_F(ShopTest, CoinPacksCreditTheirCoinsWithTheirBurstAndSound) {
    struct Case { const char* item; int coins, flying; bool bigSound; };
    const Case cases[] = {{"CoinPanel/Pack499", 499, 10, false}, {"CoinPanel/Pack999", 999, 20, true}};
    for (const Case& c : cases) {
        data().set("CoinCount", 1);
        // Only the slot this pack should play holds a clip, so that the sound count below tells
        // the two sounds apart.
        audio->coinSFX2 = c.bigSound ? nullptr : clip;
        audio->coinSFX3 = c.bigSound ? clip : nullptr;
        const size_t sounds = audio->soundSource()->oneShotsPlaying();
        clickBuy(c.item);
        run(0.1);
        EXPECT_EQ(coins(), 1 + c.coins) << c.item;
        BeanEffectCtr* burst = BeanEffectCtr::S();
        EXPECT_EQ(burst->num, c.coins);
        EXPECT_EQ(burst->count, c.flying);
        EXPECT_EQ(burst->vec3, anchor(c.item));
        EXPECT_EQ(audio->soundSource()->oneShotsPlaying(), sounds + 1);
        EXPECT_TRUE(prefs().keysWithPrefix(Store::kPendingPrefix).empty());
        // More frames after the credit, to show that the purchase is not picked up a second time.
        run(0.2);
        EXPECT_EQ(coins(), 1 + c.coins);  // once
    }
}

TEST_F(ShopTest, ACancelledOrFailedPurchaseCreditsNothing) {
    for (StoreOutcome o : {StoreOutcome::Cancel, StoreOutcome::Fail}) {
        Store::setOutcome(o);
        data().set("CoinCount", 3);
        clickBuy("CoinPanel/Pack499");
        run(0.1);
        EXPECT_EQ(coins(), 3);
        EXPECT_TRUE(prefs().keysWithPrefix(Store::kPendingPrefix).empty());
    }
}

TEST_F(ShopTest, APurchaseKeptAcrossAKillIsCreditedOnceAtTheNextStart) {
    data().set("CoinCount", 7);
    // The restart reads the save alone, so the 7 coins have to be in it.
    GameDataManager::S()->SavePlayerData();
    clickBuy("CoinPanel/Pack999");  // paid; the game dies before the frame that credits it
    // The press alone writes the kept entry; the coins follow in a later frame, which is not run
    // here.
    ASSERT_EQ(prefs().keysWithPrefix(Store::kPendingPrefix).size(), 1u);
    EXPECT_EQ(coins(), 7);
    restartGame();
    run(0.1);
    EXPECT_EQ(coins(), 7 + 999);
    EXPECT_TRUE(prefs().keysWithPrefix(Store::kPendingPrefix).empty());
    // The second start must find the 1006 coins saved and the entry gone. With only one of the two
    // stored, the purchase would be lost or credited again.
    restartGame();
    run(0.1);
    EXPECT_EQ(coins(), 7 + 999);
}

TEST_F(ShopTest, PurchasesOfProductsTheStoreDoesNotSellCreditNothing) {
    // In place before the purchase, so that it catches the error naming the product.
    LogCapture log;
    data().set("CoinCount", 0);
    PurchaseButton* b = shop("CoinPanel/Pack499")->getComponent<PurchaseButton>();
    b->productId = "com.clamber.coins.500";
    b->Purchase();
    run(0.1);
    EXPECT_EQ(coins(), 0);
    EXPECT_TRUE(log.contains(LogLevel::Error, "com.clamber.coins.500"));
    // A kept purchase whose receipt this store did not issue.
    prefs().setString(std::string(Store::kPendingPrefix) + "forged",
                      R"({"Store": "Sandbox", "TransactionID": "other", "Product": "com.clamber.coins.999"})");
    // The entry names a product that is on sale, so its receipt is the only reason to turn it
    // down. It is also removed, so that later starts do not meet it again.
    restartGame();
    run(0.1);
    EXPECT_EQ(coins(), 0);
    EXPECT_TRUE(prefs().keysWithPrefix(Store::kPendingPrefix).empty());
}

}  // namespace
}  // namespace clamber
