// The game data store over a broken save: what the player is told, what is
// saved, and that nothing that could be read is lost.
#include <fstream>
#include <iostream>

#include "../../engine/prefs/broken_store.h"
#include "data_fixture.h"
#include "engine/app/scenario.h"
#include "engine/services/log.h"
#include "engine/services/startup.h"
#include "game/core/save_notice_ctr.h"

namespace clamber {
namespace {

using Guard = std::shared_ptr<void>;

class SaveFailureTest : public DataTest {
public:
    // A first run that leaves progress in the store.
    void playFirstRun() {
        GameDataManager* gd = create();
        board().set("CoinCount", 777);
        board().set("Energy", 3);
        (*board().getList("LevelRecords"))[2] = "110";
        gd->SavePlayerData();
        quit();
    }
    void quit() {
        world.reset();  // the lifecycle save
        prefs().close();
        world = newWorld();
    }
    static fs::path file() { return dataDir() / "prefs.sqlite3"; }
    // The stored record's text, with a connection of its own.
    static std::string storedText() {
        auto rows = query(file(), "SELECT value FROM prefs WHERE key = 'PlayerDataSlot1'");
        return rows.empty() ? "" : rows[0];
    }
    static int storedCoins() {
        Blackboard b;
        EXPECT_TRUE(b.deserialize(storedText()));
        return b.get<int>("CoinCount");
    }
    // Puts `text` in place of the stored record, as a damaged or edited save
    // would have it.
    void storeRecord(const std::string& text) {
        sqlite3* db = nullptr;
        sqlite3_stmt* s = nullptr;
        sqlite3_open(file().c_str(), &db);
        sqlite3_prepare_v2(db, "UPDATE prefs SET value = ?1 WHERE key = 'PlayerDataSlot1'", -1, &s, nullptr);
        sqlite3_bind_text(s, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
        sqlite3_close(db);
        record_ = text;
    }
    // Lets real time pass until a retry is due, and runs it.
    void waitForRetry() {
        world->frame(GameDataManager::kRetrySeconds + 0.1);
        world->frame(GameDataManager::kRetrySeconds + 0.1);
    }

    std::string record_;  // the record as the next start finds it
};

TEST_F(SaveFailureTest, EveryBrokenSaveKeepsTheProgressOrKeepsItRecoverable) {
    struct Case {
        const char* what;
        std::function<Guard(SaveFailureTest&)> breakIt;  // the breakage lasts as long as the guard
        const char* problem;  // saveProblem() once the player has gained a coin
        const char* note;     // part of loadNote(), "" for none
        int coins, energy;    // on the board after the load
        int savedCoins;       // in the record once mended, after the player gained one coin
        size_t copies;        // copies of the record as it was
    };
    const std::vector<Case> cases = {
        {"garbage bytes",
         [](SaveFailureTest&) {
             std::ofstream(file(), std::ios::trunc) << std::string(4096, 'x');
             return Guard();
         },
         "", "damaged", 0, 5, 1, 0},
        {"a damaged page",
         [](SaveFailureTest&) {
             damagePage(file(), 3);
             return Guard();
         },
         "", "damaged", 777, 3, 778, 0},
        {"a read-only folder", [](SaveFailureTest&) { return Guard(std::make_shared<ReadOnly>(dataDir(), 0755)); },
         "the save folder is read-only", "", 777, 3, 778, 0},
        {"a lock held for a second",
         [](SaveFailureTest&) {
             auto lock = std::make_shared<LockHolder>(file(), "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                                                                "UPDATE prefs SET value = value");
             lock->releaseAfter(std::chrono::seconds(1));
             return Guard(lock);
         },
         "", "", 777, 3, 778, 0},
        {"a lock held past the wait",
         [](SaveFailureTest&) {
             // The stored progress stands over the coin gained while it could not be read.
             prefs().lockWaitMs = 200;
             prefs().close();
             auto lock = std::make_shared<LockHolder>(file(), "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                                                                "UPDATE prefs SET value = value");
             return Guard(std::make_shared<std::pair<Guard, Mend>>(lock, [] { prefs().lockWaitMs = 5000; }));
         },
         "the save file is in use by another program", "", 0, 5, 777, 0},
        {"a data folder that is a file",
         [](SaveFailureTest&) { return Guard(std::make_shared<FolderIsAFile>(dataDir())); },
         "the save folder is a file", "", 0, 5, 777, 0},
        {"a BLOB record",
         [](SaveFailureTest&) {
             query(file(), "UPDATE prefs SET value = CAST(value AS BLOB) WHERE key = 'PlayerDataSlot1'");
             return Guard();
         },
         "", "", 777, 3, 778, 0},
        {"a wrong-typed value",
         [](SaveFailureTest& t) {
             std::string r = storedText();
             t.storeRecord(r.replace(r.find("777"), 3, "123.5"));
             return Guard();
         },
         "", "could not be read", 0, 3, 1, 1},
        {"a cut-off record",
         [](SaveFailureTest& t) {
             std::string r = storedText();
             t.storeRecord(r.substr(0, r.find("RestartOrContunue")));
             return Guard();
         },
         "", "could not be read", 777, 3, 778, 1},
        {"a missing variable",
         [](SaveFailureTest& t) {
             std::string r = storedText();
             size_t from = r.find("{\"name\":\"Energy\""), to = r.find('}', from);
             t.storeRecord(r.erase(from, to - from + 2));
             return Guard();
         },
         "", "", 777, 5, 778, 0},
        {"a full disk while an unreadable record is copied",
         [](SaveFailureTest& t) {
             std::string r = storedText();
             t.storeRecord(r.substr(0, r.find("RestartOrContunue")));
             prefs().getString("open it first");
             return Guard(std::make_shared<FullDisk>());
         },
         "the save file cannot be written", "could not be read", 777, 3, 778, 1},
        {"a full disk while playing",
         [](SaveFailureTest&) {
             prefs().getString("open it first");
             return Guard(std::make_shared<FullDisk>());
         },
         "the save file cannot be written", "", 777, 3, 778, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what).starts_with("a read-only") && !rightsHold()) {
            std::cout << "skipped '" << c.what << "': this process may write where the rights say no\n";
            continue;
        }
        playFirstRun();
        record_ = storedText();
        Guard broken = c.breakIt(*this);

        GameDataManager* gd = create();
        EXPECT_NE(gd->loadNote().find(c.note), std::string::npos) << gd->loadNote();
        EXPECT_EQ(gd->loadNote().empty(), std::string(c.note).empty()) << gd->loadNote();
        EXPECT_EQ(board().get<int>("CoinCount"), c.coins);
        EXPECT_EQ(board().get<int>("Energy"), c.energy);
        EXPECT_EQ(board().get<StringList>("LevelRecords").size(), 66u);

        gd->ChangeCoinCount(1);
        EXPECT_EQ(board().get<int>("CoinCount"), c.coins + 1);
        EXPECT_EQ(gd->saveProblem(), c.problem);
        if (*c.problem) {
            // Nothing was written over the record while the game could not save.
            broken.reset();
            EXPECT_EQ(storedText(), record_);
            EXPECT_EQ(gd->saveProblem(), c.problem);
            waitForRetry();
        }
        broken.reset();
        EXPECT_EQ(gd->saveProblem(), "");
        EXPECT_EQ(storedCoins(), c.savedCoins);
        EXPECT_EQ(board().get<int>("CoinCount"), c.savedCoins);
        auto copies = prefs().keysWithPrefix("PlayerDataSlot1.unreadable.");
        ASSERT_EQ(copies.size(), c.copies);
        for (auto& k : copies) EXPECT_EQ(prefs().getString(k), record_);

        quit();
        fs::remove_all(dataDir());
    }
}

TEST_F(SaveFailureTest, TheLoadingCanvasTellsThePlayerWhileProgressIsNotSaved) {
    if (!rightsHold()) GTEST_SKIP() << "this process may write where the rights say no";
    playFirstRun();
    std::string r = storedText();
    storeRecord(r.substr(0, r.find("RestartOrContunue")));
    auto readOnly = std::make_shared<ReadOnly>(dataDir(), 0755);
    runStartupHooks(*world);
    auto* notice = world->findByPath("LoadIngCanvas/SaveNotice")->getComponent<SaveNoticeCtr>();
    ASSERT_TRUE(notice);
    Object* panel = notice->panel.get();
    ASSERT_TRUE(panel);
    auto frames = [&](double seconds) {
        for (double t = 0; t < seconds; t += 0.5) world->frame(0.5);
    };

    // Unsaved beats the note about the load, and lasts as long as the cause.
    frames(1);
    EXPECT_EQ(notice->shown(), "Progress is not being saved\nThe save folder is read-only.");
    EXPECT_TRUE(panel->activeInHierarchy());
    EXPECT_EQ(notice->label->text(), notice->shown());
    frames(GameDataManager::kRetrySeconds * 2);
    EXPECT_TRUE(panel->activeInHierarchy());

    // Mended, the note is left for the rest of its time, then the banner goes.
    readOnly.reset();
    frames(GameDataManager::kRetrySeconds + 1);
    EXPECT_EQ(GameDataManager::S()->saveProblem(), "");
    EXPECT_FALSE(panel->activeInHierarchy());
    EXPECT_EQ(prefs().keysWithPrefix("PlayerDataSlot1.unreadable.").size(), 1u);

    // The longest messages fit the banner.
    const float room = notice->label->object().getComponent<RectTransform>()->size().x;
    for (const char* m : {"Progress is not being saved\nThe save file is in use by another program.",
                          "The save file was damaged.\nWhat could be read was kept."}) {
        notice->label->setText(m);
        EXPECT_LE(notice->label->preferredSize().x, room) << m;
    }

    // A note about a load shows for its time.
    quit();
    storeRecord(r.substr(0, r.find("RestartOrContunue")));
    runStartupHooks(*world);
    notice = world->findByPath("LoadIngCanvas/SaveNotice")->getComponent<SaveNoticeCtr>();
    frames(1);
    EXPECT_EQ(notice->shown(), "Part of the save could not be read.\nA copy of it was kept.");
    EXPECT_TRUE(notice->panel->activeInHierarchy());
    frames(notice->noteSeconds);
    EXPECT_EQ(notice->shown(), "");
    EXPECT_FALSE(notice->panel->activeInHierarchy());
}

TEST_F(SaveFailureTest, ARecordCutOffTwiceInARowKeepsBothCopies) {
    playFirstRun();
    const std::string cutA = storedText().substr(0, 300);
    storeRecord(cutA);
    create();
    quit();  // the quit saves the record whole again
    const std::string cutB = storedText().substr(0, 200);
    for (int start = 0; start < 2; ++start) {
        // The second time, the game was killed before it saved: the same cut again.
        storeRecord(cutB);
        create();
        EXPECT_EQ(board().get<int>("CoinCount"), 777);
        quit();
    }
    auto copies = prefs().keysWithPrefix("PlayerDataSlot1.unreadable.");
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_EQ(prefs().getString(copies[0]), cutA);
    EXPECT_EQ(prefs().getString(copies[1]), cutB);
}

TEST_F(SaveFailureTest, ADumpWritesATextThatIsNotUtf8WithReplacementCharacters) {
    playFirstRun();
    std::string t = storedText();
    t.replace(t.find("LevelItem"), 9, "Level\xff\xfeItem");
    storeRecord(t);
    create();
    ASSERT_EQ(board().get<std::string>("CurSelectLevel").find("Level\xff"), 0u);

    fs::path out = dataDir() / "dump.json";
    Scenario sc;
    std::string error;
    ASSERT_TRUE(parseScenario(nlohmann::json::parse(R"({"steps":[
        {"frame":0,"do":"dump","file":")" + out.string() + R"("},
        {"frame":0,"do":"expect","pointer":"/data/CurSelectLevel","equals":"x"}]})"),
                              "utf8", sc, error))
        << error;
    ScenarioPlayer player(sc, *world);
    EXPECT_EQ(player.runStepsFor(0), ScenarioPlayer::Result::Failed);  // the expect fails, and says so
    EXPECT_NE(player.error().find("Level\xef\xbf\xbd\xef\xbf\xbdItem"), std::string::npos) << player.error();
    std::ifstream in(out);
    nlohmann::json dump = nlohmann::json::parse(in);
    EXPECT_EQ(dump["data"]["CurSelectLevel"].get<std::string>().find("Level\xef\xbf\xbd\xef\xbf\xbdItem"), 0u);
}

}  // namespace
}  // namespace clamber
