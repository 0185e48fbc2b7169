/*
 * Tests the preference store against real SQLite files in temporary folders. Most tests write
 * through one PrefStore and read back through another, or through a separate SQLite connection, so
 * that they see what reached the file and not what an object remembers. The failure tests damage,
 * lock or block the file with the helpers from broken_store.h, then check the access level, the
 * problem text and what survives. The folder is declared before the store, so the store closes
 * before the folder is removed. The last two tests go through the shared store behind prefs() and
 * close it themselves for the same reason.
 */
#include "engine/prefs/prefs.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <functional>
#include <iostream>
#include <memory>

#include "broken_store.h"
#include "engine/app/app.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"

namespace clamber {
namespace {

TEST(PrefStore, TextsAndIntegersRoundTripThroughTheFile) {
    struct Case {
        std::string key, text;
    };
    // The quoted keys and texts would break or alter the statement if they were pasted into the
    // SQL. The "nul" text is built with an explicit length, since a string made from the bare
    // literal would stop at the zero byte.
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
    // The first store has been closed by the end of its scope, so these values come from the file.
    PrefStore s(dir.path());
    for (auto& c : texts) {
        EXPECT_TRUE(s.hasKey(c.key)) << c.key;
        EXPECT_EQ(s.getString(c.key, "fallback"), c.text) << c.key;
    }
    EXPECT_EQ(s.getInt("Sound"), 1);
    EXPECT_EQ(s.getInt("min"), INT_MIN);
    EXPECT_EQ(s.getInt("max"), INT_MAX);
    // Six texts and three integers make nine entries; a lower count would mean that two keys had
    // been merged.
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
    // Kinds are not converted: the text "12" does not read as the integer 12, nor the other way
    // round.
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
    // The result says whether the delete worked, not whether there was something to delete.
    EXPECT_TRUE(s.deleteKey("never there"));
    EXPECT_FALSE(s.hasKey("a"));
    EXPECT_TRUE(s.hasKey("b"));
    EXPECT_TRUE(s.deleteAll());
    EXPECT_TRUE(s.entries().empty());
}

TEST(PrefStore, ATransactionKeepsAllOfItsWritesOrNone) {
    TempDir dir;
    PrefStore s(dir.path());
    s.setString("coins", "0");
    s.setString("pending", "receipt");
    // The failing round has to come first: its rollback must leave "coins" and "pending" as they
    // were, and the second round starts from them.
    for (bool keep : {false, true}) {
        EXPECT_EQ(s.transaction([&] {
            EXPECT_TRUE(s.inTransaction());
            s.setString("coins", "499");
            // The inner call returns true in both rounds, yet its delete lasts only when the outer
            // function also returns true.
            EXPECT_TRUE(s.transaction([&] { return s.deleteKey("pending"); }));  // nested: joins
            return keep;
        }), keep);
        EXPECT_FALSE(s.inTransaction());
        // A separate connection sees committed data only, so this would expose a transaction that
        // was left open.
        PrefStore other(dir.path());  // what a new run reads
        EXPECT_EQ(other.getString("coins"), keep ? "499" : "0");
        EXPECT_EQ(other.hasKey("pending"), !keep);
    }
}

TEST(PrefStore, FileUsesWalAndKeepsValueKinds) {
    TempDir dir;
    PrefStore s(dir.path());
    s.setString("t", "5");
    s.setInt("i", 5);
    fs::path file = dir.path() / "prefs.sqlite3";
    EXPECT_EQ(s.file(), file);
    EXPECT_EQ(query(file, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
    // Ordered by key, "i" comes before "t", hence integer first. Both hold a 5, so only the stored
    // type tells them apart.
    EXPECT_EQ(query(file, "SELECT typeof(value) FROM prefs ORDER BY key"),
              (std::vector<std::string>{"integer", "text"}));
}

// A store with a record and a setting in it, closed.
void fillStore(const TempDir& dir) {
    PrefStore s(dir.path());
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(s.writable());
    s.setString("PlayerDataSlot1", "progress");
    s.setInt("Sound", 1);
}

bool keepsEntries(const PrefStore& s) {
    return s.getString("PlayerDataSlot1") == "progress" && s.getInt("Sound") == 1;
}

// Every case follows the same path: fill a healthy store, break it, open it and check what still
// works, then mend it and reopen. Damage to the bytes is repaired at open by starting a new file
// and moving the old one aside, while rights, locks and a blocked folder leave the file in place
// and last as long as their guard.
TEST(PrefStore, ABrokenStoreKeepsWhatItCanReadAndSaysWhyItCannotWrite) {
    using Guard = std::shared_ptr<void>;
    struct Case {
        const char* what;
        // A shared_ptr<void> made by make_shared still runs the destructor of the real type, so
        // one Guard type can hold any helper, and resetting it undoes the breakage. An empty guard
        // stands for damage that stays in the file.
        std::function<Guard(const TempDir&)> breakIt;  // the breakage lasts as long as the guard
        PrefStore::Access access;
        const char* problem;  // "" when writes work
        bool readable;        // the filled entries read back while it is broken
        bool movedAside;
    };
    const Case cases[] = {
        {"garbage bytes",
         [](const TempDir& d) {
             // Overwrites the whole file, so no entry can be recovered from it.
             std::ofstream(d.file(), std::ios::trunc) << std::string(4096, 'x');
             return Guard();
         },
         PrefStore::Access::ReadWrite, "", false, true},
        {"a damaged index page",
         [](const TempDir& d) {
             // The damage hits the index and not the rows, so the entries can still be carried
             // over into the new file.
             damagePage(d.file(), 3);
             return Guard();
         },
         PrefStore::Access::ReadWrite, "", true, true},
        {"a read-only folder", [](const TempDir& d) { return Guard(std::make_shared<ReadOnly>(d.path(), 0755)); },
         PrefStore::Access::ReadOnly, "the save folder is read-only", true, false},
        {"a read-only file", [](const TempDir& d) { return Guard(std::make_shared<ReadOnly>(d.file(), 0644)); },
         PrefStore::Access::ReadOnly, "the save file is read-only", true, false},
        {"a writer that outlasts the wait",
         [](const TempDir& d) { return Guard(std::make_shared<LockHolder>(d.file(), "BEGIN EXCLUSIVE")); },
         PrefStore::Access::ReadOnly, "the save file is in use by another program", true, false},
        {"a lock that outlasts the wait",
         [](const TempDir& d) {
             // In WAL mode BEGIN EXCLUSIVE alone still lets others read, which is why the case
             // above ends as ReadOnly. Exclusive locking mode shuts readers out too, so here
             // nothing can be read and the store stays Closed. The UPDATE changes no value; it
             // makes the holder really write.
             return Guard(std::make_shared<LockHolder>(d.file(), "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE;"
                                                                   "UPDATE prefs SET value = value"));
         },
         PrefStore::Access::Closed, "the save file is in use by another program", false, false},
        {"a data folder that is a file",
         [](const TempDir& d) { return Guard(std::make_shared<FolderIsAFile>(d.path())); },
         PrefStore::Access::Closed, "the save folder is a file", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The match is on the text of the case name, so a new case that depends on file rights
        // needs a name with the same beginning.
        if (std::string(c.what).starts_with("a read-only") && !rightsHold()) {
            std::cout << "skipped '" << c.what << "': this process may write where the rights say no\n";
            continue;
        }
        TempDir dir;
        fillStore(dir);
        Guard broken = c.breakIt(dir);
        LogCapture cap;
        PrefStore s;
        // Has to be set before open(), hence the default constructor. The lock is held until the
        // guard is reset, so a short wait fails just as a long one would, only sooner.
        s.lockWaitMs = 200;
        s.open(dir.path());
        EXPECT_EQ(s.access(), c.access);
        EXPECT_EQ(s.problem(), c.problem);
        EXPECT_EQ(keepsEntries(s), c.readable);
        EXPECT_EQ(!s.movedAside().empty(), c.movedAside);
        if (c.access != PrefStore::Access::ReadWrite) {
            EXPECT_TRUE(cap.contains(LogLevel::Error, "prefs.sqlite3"));
            // The refused text must not turn up later: after mending, keepsEntries still expects
            // "progress".
            EXPECT_FALSE(s.setString("PlayerDataSlot1", "lost"));
            EXPECT_FALSE(s.reopen());  // still broken
        }
        if (c.movedAside) {
            // The damaged file is kept whole under a name of its own.
            EXPECT_TRUE(cap.contains(LogLevel::Error, s.movedAside().string()));
            EXPECT_EQ(s.movedAside().parent_path(), dir.path());
            EXPECT_EQ(s.movedAside().filename().string().find("prefs.sqlite3.damaged-20"), 0u);
            EXPECT_GE(fs::file_size(s.movedAside()), 4096u);
        }
        // Mended, the store writes again and nothing readable was lost.
        broken.reset();
        // Also called for the cases that were writable all along, where reopening must succeed and
        // keep the entries.
        EXPECT_TRUE(s.reopen());
        EXPECT_EQ(s.problem(), "");
        if (std::string(c.what) != "garbage bytes") {
            EXPECT_TRUE(keepsEntries(s));
        }
        EXPECT_TRUE(s.setString("PlayerDataSlot1", "more progress"));
        // Reads through a second store while the first is still open, so the value must already be
        // committed.
        EXPECT_EQ(PrefStore(dir.path()).getString("PlayerDataSlot1"), "more progress");
    }
}

TEST(PrefStore, ALockHeldForASecondIsWaitedFor) {
    TempDir dir;
    fillStore(dir);
    // The holder changes "Sound" from 1 to 2 but commits only on release. Reading 2 below
    // therefore proves that the store waited for the commit and did not give up or read the old
    // value.
    LockHolder other(dir.file(), "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE prefs SET value = 2 WHERE key = 'Sound'");
    other.releaseAfter(std::chrono::seconds(1));
    PrefStore s(dir.path());
    EXPECT_TRUE(s.writable());
    EXPECT_EQ(s.getInt("Sound"), 2);
    EXPECT_TRUE(s.setInt("Sound", 3));
}

TEST(PrefStore, ADamagedPageCostsOnlyTheEntriesOnIt) {
    TempDir dir;
    {
        PrefStore s(dir.path());
        s.setString("a", "first");
        // 20000 bytes do not fit into one page of 4096, so SQLite spreads them over a chain of
        // about five pages.
        s.setString("big", std::string(20000, 'b'));  // on overflow pages 4 and on
        s.setString("z", "last");
    }
    // Page 5 lies inside that chain. Zeroing it breaks the long value only, since the short ones
    // are stored with their rows on another page.
    damagePage(dir.file(), 5, '\0');
    PrefStore s(dir.path());
    EXPECT_TRUE(s.writable());
    EXPECT_EQ(s.getString("a"), "first");
    EXPECT_EQ(s.getString("z"), "last");
    EXPECT_FALSE(s.hasKey("big"));
    EXPECT_FALSE(s.movedAside().empty());
}

TEST(PrefStore, DamagedFilesAreNeverMovedOverAnEarlierOne) {
    TempDir dir;
    std::vector<fs::path> aside;
    // Both rounds usually fall into the same second, so a name made from the time alone would
    // clash.
    for (char junk : {'x', 'y'}) {
        std::ofstream(dir.file(), std::ios::trunc) << std::string(4096, junk);
        // Closed at the end of each round, so the next round does not overwrite a file that is
        // still open.
        PrefStore s(dir.path());
        aside.push_back(s.movedAside());
    }
    ASSERT_NE(aside[0], aside[1]);
    for (size_t i = 0; i < 2; ++i) {
        std::ifstream in(aside[i]);
        // The first byte tells which junk the file holds: 'x' from the first round, 'y' from the
        // second.
        EXPECT_EQ(in.get(), "xy"[i]) << aside[i];
    }
}

TEST(PrefStore, ABlobReadsAsItsText) {
    TempDir dir;
    fillStore(dir);
    // Changes the stored type from outside while keeping the bytes; the check below makes sure
    // that the row really is a blob before the store reads it.
    query(dir.file(), "UPDATE prefs SET value = CAST(value AS BLOB) WHERE key = 'PlayerDataSlot1'");
    ASSERT_EQ(query(dir.file(), "SELECT typeof(value) FROM prefs WHERE key = 'PlayerDataSlot1'"),
              std::vector<std::string>{"blob"});
    PrefStore s(dir.path());
    std::string text;
    EXPECT_EQ(s.readString("PlayerDataSlot1", text), PrefStore::Read::Found);
    EXPECT_EQ(text, "progress");
    EXPECT_EQ(s.readString("missing", text), PrefStore::Read::Missing);
}

TEST(PrefStore, AFullDiskFailsTheWriteAndKeepsThePreviousValue) {
    TempDir dir;
    fillStore(dir);
    // Opened before the disk fills up, so it is the write that fails and not the opening.
    PrefStore s(dir.path());
    {
        FullDisk full;
        LogCapture cap;
        // Replaces an existing value, so the read below can show that a failed write leaves the
        // old one whole.
        EXPECT_FALSE(s.setString("PlayerDataSlot1", std::string(10000, 'n')));
        EXPECT_FALSE(s.addDatedCopy("PlayerDataSlot1.unreadable", "copy", 5));
        // SQLite says "disk I/O error" here; a disk that is really full says SQLITE_FULL.
        EXPECT_EQ(s.problem(), "the save file cannot be written");
        EXPECT_TRUE(cap.contains(LogLevel::Error, "'PlayerDataSlot1' failed"));
        EXPECT_EQ(s.getString("PlayerDataSlot1"), "progress");
        EXPECT_TRUE(s.keysWithPrefix("PlayerDataSlot1.").empty());
    }
    // The same store object recovers without reopen(): one successful write also clears the
    // problem.
    EXPECT_TRUE(s.setString("PlayerDataSlot1", "saved"));
    EXPECT_EQ(s.problem(), "");
    EXPECT_EQ(PrefStore(dir.path()).getString("PlayerDataSlot1"), "saved");
}

TEST(PrefStore, DatedCopiesNeverReplaceAnEarlierOneAndKeepTheLastFew) {
    TempDir dir;
    PrefStore s(dir.path());
    s.setString("Slot.unreadable", "an old copy");  // not of the dated form: left alone
    std::vector<std::string> keys;
    for (int i = 0; i < 7; ++i) {
        std::string key;
        // The limit of 5 is applied on each call, so copies 0 and 1 are dropped when copies 5 and
        // 6 arrive.
        ASSERT_TRUE(s.addDatedCopy("Slot.unreadable", "copy " + std::to_string(i), 5, &key));
        EXPECT_EQ(s.getString(key), "copy " + std::to_string(i));
        keys.push_back(key);
    }
    // Same second or not, every copy got a key of its own; the oldest two went.
    std::vector<std::string> kept = s.keysWithPrefix("Slot.unreadable.");
    // Compares order as well as content: the keys must sort in the order they were made, even
    // within one second.
    EXPECT_EQ(kept, std::vector<std::string>(keys.begin() + 2, keys.end()));
    EXPECT_EQ(s.getString("Slot.unreadable"), "an old copy");
    EXPECT_EQ(keys[0].find("Slot.unreadable.20"), 0u) << keys[0];

    // A text already kept is not kept twice.
    std::string again;
    // "copy 4" is among the kept copies 2 to 6, so the call returns its key and adds nothing.
    EXPECT_TRUE(s.addDatedCopy("Slot.unreadable", "copy 4", 5, &again));
    EXPECT_EQ(again, keys[4]);
    EXPECT_EQ(s.keysWithPrefix("Slot.unreadable.").size(), 5u);
}

// A writer killed at a random moment leaves either its previous value or its
// new one, never a torn mix.
TEST(PrefStore, AWriteKilledMidwayLeavesAWholeValue) {
    TempDir dir;
    // About 49 pages of 4096 bytes, so that a write takes long enough for the kill to land inside
    // it.
    constexpr size_t kSize = 200000;
    {
        // Closed before the fork, because a SQLite connection must not be carried into a child
        // process.
        PrefStore s(dir.path());
        s.setString("PlayerDataSlot1", std::string(kSize, 'a'));
    }
    for (int round = 0; round < 3; ++round) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            PrefStore s(dir.path());
            // The loop has no end, so the child never leaves this block. If it did, it would run
            // the rest of the test and remove the parent's folder.
            for (int i = 0;; ++i) s.setString("PlayerDataSlot1", std::string(kSize, static_cast<char>('a' + i % 26)));
        }
        // Waits 30, 50 and 70 ms, so that the kills strike at different points.
        std::this_thread::sleep_for(std::chrono::milliseconds(30 + 20 * round));
        kill(child, SIGKILL);
        // Waits until the child is really gone, and its file locks with it, before the file is
        // opened again.
        waitpid(child, nullptr, 0);

        PrefStore s(dir.path());
        std::string v = s.getString("PlayerDataSlot1");
        ASSERT_EQ(v.size(), kSize);
        // Each written value repeats one letter, so any character unlike the first means that two
        // writes were mixed. The size check above makes v[0] valid.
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
    // Going back to the first folder must bring its 1 back, not the 0 written to the second.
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
    // The integer appears as a JSON number, while the text "{}" stays a string and is not parsed
    // into an object.
    EXPECT_EQ(d["prefs"], (nlohmann::json{{"PlayerDataSlot1", "{}"}, {"Sound", 1}}));
    prefs().close();
}

}  // namespace
}  // namespace clamber
