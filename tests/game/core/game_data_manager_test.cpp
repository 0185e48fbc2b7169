/*
 * Takes the manager through first start, play, pause, quit and the next load, comparing the board
 * with the stored record. Creation lays down the resource's variables and puts an existing record
 * over them. From then on changes are made on the board and reach the record through a save, which
 * `saveCount` counts. The running clocks are fields of the manager, which the lifecycle saves copy
 * into the record. The last tests go through the start-up hooks and through a whole headless run.
 */
#include "game/core/game_data_manager.h"

#include <unistd.h>

#include <fstream>


#include "engine/services/log.h"
#include "engine/services/startup.h"
#include "game/core/date_time_ext.h"
#include "data_fixture.h"

namespace clamber {
namespace {

// Creating the manager may read the record but must not write one, so the key is missing until the
// explicit save.
TEST_F(DataTest, FirstRunUsesTheResourceAndTheFirstSaveWritesIt) {
    GameDataManager* gd = create();
    ASSERT_EQ(GameDataManager::S(), gd);
    EXPECT_FALSE(prefs().hasKey("PlayerDataSlot1"));

    // Every variable the game uses by name, with its type.
    const std::pair<const char*, ValueType> vars[] = {
        {"CoinCount", ValueType::Int},        {"Energy", ValueType::Int},
        {"RestartOrContunue", ValueType::Bool}, {"DateTime", ValueType::String},
        {"ColdTotalSec", ValueType::Int},     {"OnlineDate", ValueType::String},
        {"OnlineIndex", ValueType::Int},      {"OnlineTimer", ValueType::Float},
        {"LevelRecords", ValueType::List},    {"StarCount", ValueType::Int},
        {"CurStarIndex", ValueType::Int},     {"NeedStarCount", ValueType::Int},
        {"FashionIndex", ValueType::Int},     {"FashionList", ValueType::List},
        {"FashionPosX", ValueType::Int},      {"ScrollPosX", ValueType::Float},
        {"ScrollIndex", ValueType::Int},      {"CurSelectLevel", ValueType::String},
        {"MusicToggle", ValueType::Bool},     {"SFXToggle", ValueType::Bool},
    };
    Blackboard& bb = board();
    for (auto& [name, type] : vars) {
        const Blackboard::Variable* v = bb.find(name);
        ASSERT_TRUE(v) << name;
        EXPECT_EQ(v->type.kind, type) << name;
    }
    EXPECT_EQ(bb.get<int>("Energy"), 5);
    EXPECT_EQ(bb.get<std::string>("DateTime"), "");
    StringList levels = bb.get<StringList>("LevelRecords");
    // Of the 66 entries only index 1 starts as "000"; the other 65 are "0", the form that counts
    // as locked.
    ASSERT_EQ(levels.size(), 66u);
    EXPECT_EQ(levels[0], "0");
    EXPECT_EQ(levels[1], "000");
    EXPECT_EQ(std::count(levels.begin(), levels.end(), "0"), 65);
    StringList fashion = bb.get<StringList>("FashionList");
    ASSERT_EQ(fashion.size(), 22u);
    EXPECT_EQ(fashion[0], "1");
    EXPECT_EQ(std::count(fashion.begin(), fashion.end(), "1"), 1);
    EXPECT_FALSE(gd->onlineTimes.empty());
    // Each step looks up its coins by the same index as its time, so the coin list must not be the
    // shorter one.
    EXPECT_GE(gd->onlineCoins.size(), gd->onlineTimes.size());
    EXPECT_FALSE(gd->starCounts.empty());

    gd->SavePlayerData();
    EXPECT_EQ(gd->saveCount(), 1u);
    // Comparing the serialized text covers every variable at once, with its name, type and value.
    EXPECT_EQ(saved()->serialize(), bb.serialize());
}

// The sum is held at the int limits: INT_MAX - 10 plus 999 gives INT_MAX. Below that there is no
// floor at zero, so 10 coins less 20 leave -10.
TEST_F(DataTest, StoreOperationsAddWithinTheIntRangeAndSave) {
    struct Case {
        const char* var;
        void (GameDataManager::*op)(int);
        int before, num, after;
    };
    const Case cases[] = {
        {"Energy", &GameDataManager::ChangeEnergyCount, 4, 3, 7},  // past energyMax 5
        {"Energy", &GameDataManager::ChangeEnergyCount, 0, -1, -1},
        {"CoinCount", &GameDataManager::ChangeCoinCount, 10, -20, -10},
        {"CoinCount", &GameDataManager::ChangeCoinCount, 5, 499, 504},
        // At the int limits a count stops instead of wrapping to the other sign.
        {"CoinCount", &GameDataManager::ChangeCoinCount, INT_MAX - 10, 999, INT_MAX},
        {"CoinCount", &GameDataManager::ChangeCoinCount, INT_MAX, INT_MAX, INT_MAX},
        {"CoinCount", &GameDataManager::ChangeCoinCount, INT_MAX, -1, INT_MAX - 1},
        {"Energy", &GameDataManager::ChangeEnergyCount, INT_MAX, 1, INT_MAX},
        {"Energy", &GameDataManager::ChangeEnergyCount, INT_MIN + 1, -5, INT_MIN},
        {"CoinCount", &GameDataManager::ChangeCoinCount, INT_MIN, INT_MIN, INT_MIN},
        {"CoinCount", &GameDataManager::ChangeCoinCount, -10, INT_MAX, INT_MAX - 10},
    };
    GameDataManager* gd = create();
    for (auto& c : cases) {
        // Written to the board without a save, so the value found in the record below can only
        // come from the operation.
        board().set(c.var, c.before);
        uint64_t saves = gd->saveCount();
        (gd->*c.op)(c.num);
        EXPECT_EQ(board().get<int>(c.var), c.after) << c.var << " " << c.num;
        EXPECT_EQ(saved()->get<int>(c.var), c.after);
        // One save for each call, even when the count already stood at its limit and did not
        // change.
        EXPECT_EQ(gd->saveCount(), saves + 1);
    }

    // A variable that is not there is reported, not silently skipped and saved.
    board().remove("Energy");
    uint64_t saves = gd->saveCount();
    LogCapture cap;
    gd->ChangeEnergyCount(1);
    EXPECT_TRUE(cap.contains(LogLevel::Error, "'Energy'"));
    EXPECT_EQ(gd->saveCount(), saves);
}

TEST_F(DataTest, ASecondManagerDestroysItselfAndTouchesNothing) {
    GameDataManager* first = create();
    world->frame(1.0 / 60);  // its start: the clocks' restore saves
    board().set("Energy", 2);
    first->SavePlayerData();
    std::string before = record();
    uint64_t saves = first->saveCount();

    GameDataManager* second = create();
    // The raw pointer is no longer usable once the object is gone; the `Ref` turns empty instead
    // and can be tested after the frame.
    Ref<Object> secondObject = second->object().ref();
    EXPECT_EQ(GameDataManager::S(), first);
    EXPECT_TRUE(second->object().destroying());
    // The record says 2, so the resource's 5 shows which values the second manager holds.
    EXPECT_EQ(second->blackboard->get<int>("Energy"), 5);  // it did not load the record
    // Called directly because the object is only marked for destruction and lives until the next
    // frame.
    second->onApplicationPause(true);                       // nor does it save
    world->frame(1.0 / 60);
    EXPECT_FALSE(secondObject);
    EXPECT_EQ(GameDataManager::S(), first);
    EXPECT_EQ(record(), before);
    EXPECT_EQ(first->saveCount(), saves);
}

TEST_F(DataTest, LifecycleSavesStoreTheClocks) {
    GameDataManager* gd = create();
    // Set on the fields without running a frame, so no restore replaces them before the saves.
    gd->timer = 12.7f;
    gd->onlineIndex = 3;
    gd->onlineTimer = 12.5f;

    struct Step {
        const char* what;
        void (*act)(World&);
        uint64_t saves;
    };
    // The counts are running totals: pause saves, resume adds nothing and quit saves again.
    const Step steps[] = {
        {"pause", [](World& w) { w.applicationPause(true); }, 1},
        {"resume", [](World& w) { w.applicationPause(false); }, 1},
        {"quit", [](World& w) { w.applicationQuit(); }, 2},
    };
    for (auto& s : steps) {
        s.act(*world);
        EXPECT_EQ(gd->saveCount(), s.saves) << s.what;
    }
    auto rec = saved();
    // The countdown is stored in whole seconds with the fraction cut off, so 12.7 becomes 12,
    // while the online timer keeps its fraction.
    EXPECT_EQ(rec->get<int>("ColdTotalSec"), 12);
    EXPECT_EQ(rec->get<int>("OnlineIndex"), 3);
    EXPECT_FLOAT_EQ(rec->get<float>("OnlineTimer"), 12.5f);
    auto when = DateTimeExt::Parse(rec->get<std::string>("DateTime"));
    ASSERT_TRUE(when);
    // This test runs on the real clock, so the stored time is only required to be close to the
    // present.
    EXPECT_LT(std::chrono::abs(DateTimeExt::Clock::now() - *when), std::chrono::seconds(5));

    // The end of the application destroys the manager, which saves once more.
    gd->timer = 3.9f;
    // The manager saves while the world is being destroyed; the preferences stay open until
    // `TearDown`, so the record can still be read afterwards.
    world.reset();
    EXPECT_EQ(saved()->get<int>("ColdTotalSec"), 3);
    EXPECT_EQ(GameDataManager::S(), nullptr);
}

TEST_F(DataTest, ARecordGoesOverTheInitialVariables) {
    Blackboard stored;
    stored.add("Energy", 2);
    stored.add("Extra", std::string("graph only"));
    stored.add("LevelRecords", StringList{"0", "111"});
    // Has to be stored before `create()`, which is where the record is loaded.
    prefs().setString("PlayerDataSlot1", stored.serialize());

    create();
    Blackboard& bb = board();
    EXPECT_EQ(bb.get<int>("Energy"), 2);
    EXPECT_EQ(bb.get<std::string>("Extra"), "graph only");
    // A stored list replaces the initial one as a whole: two entries remain, not 66 with the first
    // two changed.
    EXPECT_EQ(bb.get<StringList>("LevelRecords"), (StringList{"0", "111"}));
    // What the record lacks (a save from an older version) keeps its initial value.
    EXPECT_EQ(bb.get<StringList>("FashionList").size(), 22u);
    EXPECT_EQ(bb.get<int>("NeedStarCount"), 10);
    // The resource brings 20 variables and the record adds `Extra`; `Energy` and `LevelRecords`
    // replace existing ones and do not count twice.
    EXPECT_EQ(bb.size(), 21u);
}

TEST_F(DataTest, AnUnreadableRecordIsKeptBeforeAnySave) {
    const std::string bad = "{\"variables\":[{\"name\":\"CoinCount\",\"type\":\"int\",\"value\":";
    prefs().setString("PlayerDataSlot1", bad);
    LogCapture cap;
    GameDataManager* gd = create();
    EXPECT_EQ(board().get<int>("Energy"), 5);  // the resource's values stand
    // The copy must exist as soon as loading has failed, because the next save writes over the
    // slot's own key.
    auto copies = prefs().keysWithPrefix("PlayerDataSlot1.unreadable.");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(cap.contains(LogLevel::Error, "cut off in variable 'CoinCount'"));
    EXPECT_TRUE(cap.contains(LogLevel::Error, "kept under '" + copies[0] + "'"));
    EXPECT_EQ(prefs().getString(copies[0]), bad);

    // This save replaces the damaged record with a readable one, and the copy must come through it
    // unchanged.
    gd->ChangeCoinCount(5);
    EXPECT_EQ(saved()->get<int>("CoinCount"), 5);
    EXPECT_EQ(prefs().getString(copies[0]), bad);
}

// The digits of the counted records are added up and replace the old `StarCount`: "000", "110" and
// "111" give 0 + 2 + 3 = 5. If every entry is "0", there is nothing to count, so the old value
// stays and nothing is saved.
TEST_F(DataTest, StarCountSumsCountedRecordsAndSavesOnce) {
    struct Case {
        const char* what;
        StringList records;
        int stars;  // StarCount afterwards (it starts at 9)
        uint64_t saves;  // the walk writes the record once, however many entries count
    };
    StringList allPlayed(66, "111");
    // That leaves 64 played levels with 3 stars each, which makes 192.
    allPlayed[0] = allPlayed[65] = "0";
    const Case cases[] = {
        {"locked and played", {"0", "000", "110", "111", "0"}, 5, 1},
        {"all locked", {"0", "0", "0"}, 9, 0},
        {"longer records use three digits", {"1111", "011"}, 5, 1},
        {"bad entries count what they have", {"", "1", "9z9", "10"}, 19, 1},
        {"every level played", allPlayed, 192, 1},
    };
    GameDataManager* gd = create();
    for (auto& c : cases) {
        *board().getList("LevelRecords") = c.records;
        // A starting value of 9 shows whether the count was replaced, added to or left alone.
        board().set("StarCount", 9);
        uint64_t saves = gd->saveCount();
        gd->CalcuStarCount();
        EXPECT_EQ(board().get<int>("StarCount"), c.stars) << c.what;
        EXPECT_EQ(gd->saveCount() - saves, c.saves) << c.what;
    }
}

TEST_F(DataTest, StarCoinTakesTheTargetAtTheCurrentIndex) {
    GameDataManager* gd = create();
    // A short list of its own makes index 2 the last valid one, whatever the resource holds.
    gd->starCounts = {10, 25, 45};
    board().set("CurStarIndex", 2);
    gd->CalcuStarCoin();
    EXPECT_EQ(board().get<int>("NeedStarCount"), 45);
    EXPECT_EQ(saved()->get<int>("NeedStarCount"), 45);

    uint64_t saves = gd->saveCount();
    LogCapture cap;
    // The first index past the end and the one before the start: each logs one error, keeps the
    // target of 45 and does not save.
    for (int bad : {3, -1}) {
        board().set("CurStarIndex", bad);
        gd->CalcuStarCoin();
        EXPECT_EQ(board().get<int>("NeedStarCount"), 45);
    }
    EXPECT_EQ(cap.count(LogLevel::Error), 2u);
    EXPECT_EQ(gd->saveCount(), saves);
}

// Minutes are not carried into hours, so 3725 s is 62:05, and they grow past two digits when
// needed. Negative times show as 00:00. INT_MAX splits into 35791394 minutes and 7 seconds.
TEST(GameDataManagerTimes, ConvertTimesGivesMinutesAndSeconds) {
    const std::pair<int, const char*> cases[] = {
        {0, "00:00"},   {5, "00:05"},   {59, "00:59"},   {65, "01:05"},  {600, "10:00"},
        {3725, "62:05"}, {6000, "100:00"}, {-30, "00:00"}, {-90, "00:00"},
        {INT_MAX, "35791394:07"}, {INT_MIN, "00:00"},
    };
    for (auto& [seconds, text] : cases) EXPECT_EQ(GameDataManager::ConvertTimes(seconds), text) << seconds;
}

TEST_F(DataTest, TheSlotNamesTheRecord) {
    GameDataManager* gd = create();
    // The key is put together from `slot` when saving, so a change after creation already applies
    // to the next save.
    gd->slot = 2;
    gd->SavePlayerData();
    EXPECT_TRUE(prefs().hasKey("PlayerDataSlot2"));
    EXPECT_FALSE(prefs().hasKey("PlayerDataSlot1"));
}

TEST_F(DataTest, DumpShowsEveryDataVariable) {
    create();
    // The dump carries the variables as JSON values of their own type, so numbers, lists and
    // booleans can be compared directly.
    nlohmann::json d = dumpState(*world)["data"];
    EXPECT_EQ(d.size(), board().size());
    EXPECT_EQ(d["Energy"], 5);
    EXPECT_EQ(d["LevelRecords"][1], "000");
    EXPECT_EQ(d["MusicToggle"], true);
}

TEST_F(DataTest, StartupCreatesTheCanvasAndTheLoadedStore) {
    Blackboard stored;
    stored.add("Energy", 1);
    prefs().setString("PlayerDataSlot1", stored.serialize());
    // The hooks create the manager themselves, so `create()` is not called here; a second manager
    // would only destroy itself.
    runStartupHooks(*world);
    EXPECT_EQ(world->time().targetFrameRate, 60);
    EXPECT_TRUE(world->find("LoadIngCanvas"));
    ASSERT_TRUE(GameDataManager::S());
    EXPECT_EQ(board().get<int>("Energy"), 1);
}

TEST_F(DataTest, ABrokenStartUpResourceStopsTheGameWithAFailingExit) {
    namespace fs = std::filesystem;
    // The process id keeps test runs that happen at the same time out of each other's folder.
    fs::path content = fs::path(::testing::TempDir()) / ("clamber-broken-start-" + std::to_string(::getpid()));
    fs::create_directories(content / "scenes");
    fs::create_directories(content / "resources/GlobalInitialize");
    std::ofstream(content / "build.json") << R"({"scenes": ["scenes/empty.json"]})";
    std::ofstream(content / "scenes/empty.json") << R"({"objects": []})";
    // The build list and the scene are well formed, so only this file can stop the start. 1e400 is
    // written as a valid JSON number but is too large for a double.
    std::ofstream(content / "resources/GlobalInitialize/GameDataManager.json") << R"({"name": 1e400})";
    AppOptions o;
    o.headless = true;
    // Limits the run to one frame, so the test would still end if start-up went through.
    o.frames = 1;
    o.contentDir = content;
    o.dataDir = content / "data";
    LogCapture cap;
    EXPECT_EQ(runApp(o), 1);
    EXPECT_TRUE(cap.contains(LogLevel::Error, "resources/GlobalInitialize/GameDataManager.json: field 'name'"));
    fs::remove_all(content);
}

}  // namespace
}  // namespace clamber
