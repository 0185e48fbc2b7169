/*
 * Plays short levels against the game manager and checks what the player sees and what gets
 * stored. The fixture writes a small scene and its signal channels to disk, opens the scene under
 * a build index that doubles as the level number, and reports victories and lost lives through the
 * game channel. A report is not handled at once but on the next frame, so the tests run frames
 * after it before they look at the result panel, the clock or the records. Tests that check
 * records fill them in before the level opens.
 */
#include "game/play/game_manager.h"

#include "engine/ui/ui.h"
#include "engine/video/video.h"
#include "game/menu/video_player_ctr.h"
#include "play_fixture.h"

namespace clamber {
namespace {

// A record is three digits in the order pass, time, collect. Merging works digit by digit and a 1
// is never lost: "101" with pass and time earned but no collect star gives "111", and "110" after
// a run with no stars stays "110".
TEST(LevelRecordTest, MergeKeepsEveryStarEverEarned) {
    struct Case { const char* stored; int pass, time, collect; const char* merged; };
    const Case cases[] = {
        {"000", 1, 1, 1, "111"}, {"101", 1, 1, 0, "111"}, {"110", 0, 0, 0, "110"},
        {"000", 1, 0, 0, "100"}, {"011", 1, 0, 0, "111"},
    };
    for (const Case& c : cases) EXPECT_EQ(mergeLevelRecord(c.stored, c.pass, c.time, c.collect), c.merged) << c.stored;
    // Levels count from 1 and come in groups of eight, so 8 is the last of group 1, 9 opens group
    // 2 and 64 closes group 8.
    EXPECT_EQ(levelGroup(1), 1);
    EXPECT_EQ(levelGroup(8), 1);
    EXPECT_EQ(levelGroup(9), 2);
    EXPECT_EQ(levelGroup(64), 8);
}

class GameManagerTest : public PlayTest {
protected:
    // The base SetUp goes first because the paths below are built on its dir_. The scene is
    // written as a file rather than built from objects so that the manager gets its references by
    // path, the way a loaded level does.
    void SetUp() override {
        PlayTest::SetUp();
        std::filesystem::create_directories(dir_ / "content/signals");
        std::ofstream(dir_ / "content/signals/game.json") << R"({"name": "game"})";
        std::ofstream(dir_ / "content/signals/play.json") << R"({"name": "play"})";
        // These three tagged objects are what the manager counts as collectMax, so the totals in
        // the tests read "x/3".
        json objects = json::array();
        for (int i = 0; i < 3; ++i) objects.push_back({{"name", "Collect" + std::to_string(i)}, {"tag", "Collect"}});
        json children = json::array();
        for (const char* t : {"PassText", "TimeText", "CollectText"})
            children.push_back({{"name", t}, {"components", {{{"type", "Text"}}}}});
        for (const char* o : {"PassStar", "TimeStar", "CollectStar", "Restart", "Continue", "RedTime"})
            children.push_back({{"name", o}});
        // The panel starts hidden, so finding it active later shows that the manager opened it.
        children.push_back({{"name", "Result"}, {"active", false}});
        for (const char* h : {"Heart0", "Heart1", "Heart2"})
            children.push_back({{"name", h}, {"components", {{{"type", "Animator"}}}}});
        for (const char* i : {"TimeImg", "FillImg", "PassImg"})
            children.push_back({{"name", i}, {"components", {{{"type", "Image"}}}}});
        // References are paths from the scene root, which is why each starts with the name of the
        // object that carries this component.
        json manager = {
            {"type", "GameManagerCtr"},
            {"gameSignal", "signals/game.json"}, {"playSignal", "signals/play.json"},
            {"passText", "GameManager/PassText"}, {"timeText", "GameManager/TimeText"},
            {"collectText", "GameManager/CollectText"}, {"passStar", "GameManager/PassStar"},
            {"timeStar", "GameManager/TimeStar"}, {"collectStar", "GameManager/CollectStar"},
            {"resultUI", "GameManager/Result"}, {"restartBtn", "GameManager/Restart"},
            {"continueBtn", "GameManager/Continue"}, {"redTime", "GameManager/RedTime"},
            {"hearts", {"GameManager/Heart0", "GameManager/Heart1", "GameManager/Heart2"}},
            {"timeImg", "GameManager/TimeImg"}, {"fillImg", "GameManager/FillImg"},
            {"passImgGO", "GameManager/PassImg"}, {"passIcon", "sprites/star.json"},
            {"timeSprites", {"sprites/heart.json", "sprites/coin.json", "sprites/star.json", "sprites/flag.json"}}};
        objects.push_back({{"name", "GameManager"}, {"components", {manager}}, {"children", children}});
        std::ofstream(dir_ / "content/scenes/level.json") << json{{"objects", objects}}.dump();
        // Loaded by the same path as the manager's gameSignal. Both must end up with one shared
        // channel, or report() would reach no listener.
        game = world->assets().load<SignalChannel>("signals/game.json");
    }
    // Can be called again within a test, as the time star cases do; take the newly returned
    // pointer then, not the one from the earlier load.
    GameManagerCtr* open(int buildIndex) {
        world->loadSceneFileNow("scenes/level.json", buildIndex);
        return world->find("GameManager")->getComponent<GameManagerCtr>();
    }
    std::string text(const char* child) {
        return *world->findByPath(std::string("GameManager/") + child)->getComponent<Text>()->dumpText();
    }
    bool active(const char* child) { return world->findByPath(std::string("GameManager/") + child)->activeSelf(); }
    // The two flags travel as the list of arguments, victory first and life lost second; swapping
    // them would turn a win into a death.
    void report(bool victory, bool lifeLost) { game->invoke(nullptr, nullptr, true, {victory, lifeLost}); }
    // Removes Collect0 up to Collect(n-1), so n must not exceed the three objects the scene holds.
    void takeCollectibles(int n) {
        for (int i = 0; i < n; ++i) world->destroy(world->find("Collect" + std::to_string(i)));
    }
    std::shared_ptr<SignalChannel> game;
};

TEST_F(GameManagerTest, AVictoryShowsTheStarsAndMergesTheRecord) {
    records()[5] = "000";
    records()[6] = "0";
    GameManagerCtr* m = open(5);
    EXPECT_EQ(m->collectMax, 3);
    // 159 steps of 0.25 s give 39.75 s. The report is handled one step later at exactly 40 s,
    // hence "00:40" below. The remaining steps of the 2 s give the result routine time to finish.
    run(39.75, 0.25);  // steps that add up exactly
    takeCollectibles(3);
    report(true, false);
    run(2.0, 0.25);  // handled on the next frame, with 20 s left
    EXPECT_TRUE(active("Result"));
    EXPECT_EQ(text("PassText"), "1/1");
    EXPECT_EQ(text("TimeText"), "00:40");
    EXPECT_EQ(text("CollectText"), "3/3");
    EXPECT_TRUE(active("PassStar") && active("TimeStar") && active("CollectStar"));
    EXPECT_TRUE(active("Continue"));
    // After a win the restart button sits in the middle at x = 0; after a loss, where Continue is
    // hidden, it is expected at x = 190.
    EXPECT_EQ(world->findByPath("GameManager/Restart")->transform().localPosition(), (Vec3{0, -250, 0}));
    EXPECT_EQ(records()[5], "111");
    EXPECT_EQ(records()[6], "000");  // the next level is unlocked
    // Reads the saved string into a fresh blackboard, which proves that the merged record was
    // written to the preferences and not just changed in memory.
    Blackboard saved;
    ASSERT_TRUE(saved.deserialize(prefs().getString("PlayerDataSlot1")));
    EXPECT_EQ((*saved.getList("LevelRecords"))[5], "111");
    EXPECT_EQ(data().get<std::string>("CurSelectLevel"), "LevelItem5");
    EXPECT_EQ(data().get<int>("ScrollIndex"), 0);
}

// The panel shows the stars of this run, while the record keeps those of earlier runs too: 2 of 3
// collected hides the collect star, yet stored "101" plus pass and time becomes "111". Level 6
// already has stars, so unlocking must not reset it to "000".
TEST_F(GameManagerTest, AMissingCollectibleKeepsStoredStarsAndLeavesAStarredNextLevel) {
    records()[5] = "101";
    records()[6] = "101";
    open(5);
    takeCollectibles(2);
    run(1);
    report(true, false);
    run(1.5);
    EXPECT_EQ(text("CollectText"), "2/3");
    EXPECT_FALSE(active("CollectStar"));
    EXPECT_EQ(records()[5], "111");
    EXPECT_EQ(records()[6], "101");
}

TEST_F(GameManagerTest, ThreeLostLivesEndTheLevelWithoutARecord) {
    records()[5] = "000";
    records()[6] = "0";
    GameManagerCtr* m = open(5);
    run(10);
    report(false, true);
    run(0.1);
    // Without the restart the clock would stand near 49.9 after the 10 s already played.
    EXPECT_NEAR(m->timer(), 60 - 0.1, 0.05);  // the clock restarts with each life
    report(false, true);
    run(0.1);
    // Two lives are gone and the level still runs; the third report is the one that ends it.
    EXPECT_FALSE(m->isStop());
    report(false, true);
    run(1.5);
    EXPECT_TRUE(m->isStop());
    EXPECT_EQ(text("PassText"), "0/1");
    EXPECT_FALSE(active("PassStar") || active("TimeStar") || active("CollectStar"));
    EXPECT_FALSE(active("Continue"));
    EXPECT_EQ(world->findByPath("GameManager/Restart")->transform().localPosition(), (Vec3{190, -250, 0}));
    EXPECT_EQ(records()[5], "000");
    EXPECT_EQ(records()[6], "0");
}

TEST_F(GameManagerTest, AReportAfterTheLevelIsOverChangesNothing) {
    records()[5] = "000";
    GameManagerCtr* m = open(5);
    run(0.1);
    report(true, false);
    run(0.1);
    EXPECT_TRUE(m->isOver());
    // The victory has already made the level over, although the result is not fully shown yet. A
    // death arriving in that gap must neither cost a life nor take back the win.
    report(false, true);  // a death in the result routine's first second
    run(1.5);
    EXPECT_EQ(text("PassText"), "1/1");
    EXPECT_EQ(m->livesLost(), 0);
    EXPECT_EQ(records()[5].substr(0, 1), "1");
    EXPECT_TRUE(active("Continue"));
}

// Reports are kept until the next frame and a newer one replaces the older. The victory is
// therefore dropped here: one life is lost and the level goes on.
TEST_F(GameManagerTest, TheLaterOfTwoReportsInOneFrameWins) {
    records()[5] = "000";
    GameManagerCtr* m = open(5);
    run(0.1);
    report(true, false);
    report(false, true);
    run(0.02);
    EXPECT_EQ(m->livesLost(), 1);
    EXPECT_FALSE(m->isStop());
}

TEST_F(GameManagerTest, TheTimeStarNeedsTimeLeftAtTheVictory) {
    struct Case {
        double before;  // seconds played before the flag reports
        bool timeStar;
    };
    // Steps of 0.25 s add up exactly; the report is handled one step later.
    const Case cases[] = {{59.5, true}, {59.75, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        GameManagerCtr* m = open(5);
        run(c.before, 0.25);
        report(true, false);
        run(2.0, 0.25);
        ASSERT_TRUE(m->isStop());
        EXPECT_EQ(active("TimeStar"), c.timeStar);
        EXPECT_EQ(text("TimeText"), "01:00");
    }
}

TEST_F(GameManagerTest, TheTimeBarTurnsRedAndTheLevelRunsOn) {
    GameManagerCtr* m = open(5);
    auto* img = world->findByPath("GameManager/TimeImg")->getComponent<Image>();
    // Leaves 13 s, just above a fifth of 60, which is 12, so the first sprite must still be in
    // place.
    run(47);
    EXPECT_EQ(img->sprite, m->timeSprites[0]);
    run(2);  // 11 s of 60 left: below a fifth
    EXPECT_EQ(img->sprite, m->timeSprites[2]);
    EXPECT_FALSE(active("RedTime"));
    // 61 s have now passed and the clock stands near -1. Running out of time lights the red
    // warning but does not stop the level.
    run(12);
    EXPECT_TRUE(active("RedTime"));
    EXPECT_LT(m->timer(), 0);
    EXPECT_FALSE(m->isStop());
    report(true, false);
    run(1.5);
    EXPECT_FALSE(active("TimeStar"));  // only the time star is lost
    EXPECT_TRUE(active("PassStar"));
}

// The guide video has the whole screen, as a phone's player has the app:
// the level clock starts counting only once it is over.
TEST_F(GameManagerTest, TheClockWaitsWhileTheGuideVideoShows) {
    // Set before the player component is created, and put back to Auto at the end because the
    // setting is global and would carry over into later tests.
    setVideoOutput(VideoOutput::Show);
    std::filesystem::create_directories(dir_ / "content/video");
    std::filesystem::copy_file(std::filesystem::path(CLAMBER_GENERATED_CONTENT) / "video/GuideVideo.mp4",
                               dir_ / "content/video/GuideVideo.mp4");
    GameManagerCtr* m = open(5);
    Object* guide = world->createObject("Guide");
    guide->addComponent<VideoPlayerCtr>();
    run(2);
    auto* player = guide->getComponent<VideoPlayer>();
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->isPlaying());
    // Two seconds of frames have gone by, but none of that time may be taken off the clock while
    // the video plays.
    EXPECT_FLOAT_EQ(m->timer(), 60);
    player->stop();
    run(1);
    EXPECT_NEAR(m->timer(), 59, 0.05);
    setVideoOutput(VideoOutput::Auto);
}

TEST_F(GameManagerTest, TheGuideLevelUsesTheFirstPageAndUnlocksLevelTwo) {
    records()[1] = "000";
    records()[2] = "0";
    open(1);
    run(0.1);
    // The selected level and page are already stored after the first frame, before any report
    // arrives.
    EXPECT_EQ(data().get<std::string>("CurSelectLevel"), "LevelItem1");
    EXPECT_EQ(data().get<int>("ScrollIndex"), 0);
    report(true, false);
    run(1.5);
    EXPECT_EQ(records()[2], "000");
}

}  // namespace
}  // namespace clamber
