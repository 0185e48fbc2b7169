#include "engine/prefs/prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "engine/app/app.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"

namespace clamber {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "clamber-prefs-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Runs one query on the store's file with a connection of its own, as a
// tester with the sqlite3 tool would; gives the first column of each row.
std::vector<std::string> query(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    EXPECT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    sqlite3_exec(
        db, sql,
        [](void* out, int, char** cols, char**) {
            static_cast<std::vector<std::string>*>(out)->push_back(cols[0] ? cols[0] : "NULL");
            return 0;
        },
        &rows, nullptr);
    sqlite3_close(db);
    return rows;
}

TEST(PrefStore, TextsAndIntegersRoundTripThroughTheFile) {
    struct Case {
        std::string key, text;
    };
    const std::vector<Case> texts = {
        {"PlayerDataSlot1", R"({"variables":[{"name":"CoinCount","value":10}]})"},
        {"empty", ""},
        {"quote'); DROP TABLE prefs; --", "it's \"quoted\"; DELETE FROM prefs;"},
        {"", "empty key"},
        {"unicode \xc3\xa9", "caf\xc3\xa9 \xe2\x98\x85"},
        {"nul", std::string("a\0b", 3)},
    };
    TempDir dir;
    {
        PrefStore s(dir.path());
        ASSERT_TRUE(s.isOpen());
        for (auto& c : texts) EXPECT_TRUE(s.setString(c.key, c.text)) << c.key;
        EXPECT_TRUE(s.setInt("Sound", 1));
        EXPECT_TRUE(s.setInt("min", INT_MIN));
        EXPECT_TRUE(s.setInt("max", INT_MAX));
    }
    PrefStore s(dir.path());
    for (auto& c : texts) {
        EXPECT_TRUE(s.hasKey(c.key)) << c.key;
        EXPECT_EQ(s.getString(c.key, "fallback"), c.text) << c.key;
    }
    EXPECT_EQ(s.getInt("Sound"), 1);
    EXPECT_EQ(s.getInt("min"), INT_MIN);
    EXPECT_EQ(s.getInt("max"), INT_MAX);
    EXPECT_EQ(s.entries().size(), texts.size() + 3);
}

TEST(PrefStore, MissingKeysAndOtherKindsGiveTheFallback) {
    TempDir dir;
    PrefStore s(dir.path());
    s.setString("text", "12");
    s.setInt("number", 12);
    EXPECT_FALSE(s.hasKey("missing"));
    EXPECT_EQ(s.getString("missing"), "");
    EXPECT_EQ(s.getString("missing", "x"), "x");
    EXPECT_EQ(s.getInt("missing", 7), 7);
    EXPECT_EQ(s.getInt("text", 7), 7);
    EXPECT_EQ(s.getString("number", "x"), "x");

    // A set replaces the value and its kind.
    s.setInt("text", 3);
    EXPECT_EQ(s.getInt("text", 7), 3);
    EXPECT_EQ(s.getString("text", "x"), "x");
}

TEST(PrefStore, DeleteKeyAndDeleteAll) {
    TempDir dir;
    PrefStore s(dir.path());
    s.setString("a", "1");
    s.setInt("b", 2);
    EXPECT_TRUE(s.deleteKey("a"));
    EXPECT_TRUE(s.deleteKey("never there"));
    EXPECT_FALSE(s.hasKey("a"));
    EXPECT_TRUE(s.hasKey("b"));
    EXPECT_TRUE(s.deleteAll());
    EXPECT_TRUE(s.entries().empty());
}

TEST(PrefStore, FileUsesWalAndKeepsValueKinds) {
    TempDir dir;
    PrefStore s(dir.path());
    s.setString("t", "5");
    s.setInt("i", 5);
    fs::path file = dir.path() / "prefs.sqlite3";
    EXPECT_EQ(s.file(), file);
    EXPECT_EQ(query(file, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    EXPECT_EQ(query(file, "SELECT typeof(value) FROM prefs ORDER BY key"),
              (std::vector<std::string>{"integer", "text"}));
}

TEST(PrefStore, AStoreThatCannotOpenReportsEveryWrite) {
    TempDir dir;
    fs::path blocker = dir.path() / "file";
    std::ofstream(blocker) << "not a folder";
    LogCapture cap;
    PrefStore s(blocker / "sub");
    EXPECT_FALSE(s.isOpen());
    EXPECT_TRUE(cap.contains(LogLevel::Error, "prefs.sqlite3"));
    cap.clear();
    EXPECT_FALSE(s.setString("PlayerDataSlot1", "{}"));
    EXPECT_FALSE(s.setInt("Sound", 1));
    EXPECT_TRUE(cap.contains(LogLevel::Error, "'PlayerDataSlot1'"));
    EXPECT_EQ(s.getString("PlayerDataSlot1", "x"), "x");
    EXPECT_EQ(s.getInt("Sound", 4), 4);
}

TEST(PrefStore, AFileThatIsNotADatabaseIsReported) {
    TempDir dir;
    std::ofstream(dir.path() / "prefs.sqlite3") << std::string(4096, 'x');
    LogCapture cap;
    PrefStore s(dir.path());
    EXPECT_FALSE(s.isOpen());
    EXPECT_TRUE(cap.contains(LogLevel::Error, "prefs.sqlite3"));
}

// A writer killed at a random moment leaves either its previous value or its
// new one, never a torn mix.
TEST(PrefStore, AWriteKilledMidwayLeavesAWholeValue) {
    TempDir dir;
    constexpr size_t kSize = 200000;
    {
        PrefStore s(dir.path());
        s.setString("PlayerDataSlot1", std::string(kSize, 'a'));
    }
    for (int round = 0; round < 3; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PrefStore s(dir.path());
            for (int i = 0;; ++i) s.setString("PlayerDataSlot1", std::string(kSize, static_cast<char>('a' + i % 26)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 20 * round));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);

        PrefStore s(dir.path());
        std::string v = s.getString("PlayerDataSlot1");
        ASSERT_EQ(v.size(), kSize);
        EXPECT_EQ(v.find_first_not_of(v[0]), std::string::npos) << "torn value after round " << round;
    }
}

TEST(PrefStore, ProcessStoreFollowsTheDataFolder) {
    TempDir a, b;
    setDataDir(a.path());
    prefs().setInt("Music", 1);
    setDataDir(b.path());
    EXPECT_FALSE(prefs().hasKey("Music"));
    prefs().setInt("Music", 0);
    setDataDir(a.path());
    EXPECT_EQ(prefs().getInt("Music"), 1);
    EXPECT_EQ(prefs().file(), a.path() / "prefs.sqlite3");
    prefs().close();
}

TEST(PrefStore, DumpListsEveryEntryWithItsKind) {
    TempDir dir;
    setDataDir(dir.path());
    prefs().setInt("Sound", 1);
    prefs().setString("PlayerDataSlot1", "{}");
    World world;
    nlohmann::json d = dumpState(world);
    EXPECT_EQ(d["prefs"], (nlohmann::json{{"PlayerDataSlot1", "{}"}, {"Sound", 1}}));
    prefs().close();
}

}  // namespace
}  // namespace clamber
