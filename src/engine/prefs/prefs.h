// The preference store: texts and integers by key, kept in one SQLite
// database in the data folder.
//
//   prefs().setInt("Sound", 1);
//   int muted = prefs().getInt("Sound", 0);      // 0 when absent
//   std::string rec = prefs().getString("PlayerDataSlot1");  // "" when absent
//   if (!prefs().writable()) show(prefs().problem());  // "the save folder is read-only"
//
// File. "<data folder>/prefs.sqlite3", where the data folder is dataDir()
// (--data-dir, else the per-user folder); docs/save-file.md describes it for
// players and testers. One table:
//
//   CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)
//
// The value column has no declared type, so SQLite keeps each value as it
// was given: typeof(value) is 'text' for setString, 'integer' for setInt.
// Every access to the file (opening, moving a damaged file aside) is in
// this facility, so another back end can keep the same store elsewhere.
//
// Durability. The database runs in WAL mode and every write is one
// transaction: a write either happened whole or the previous value stands,
// also when the process is killed in the middle of it. synchronous=NORMAL:
// a power cut may lose the last writes, never corrupt the file. Keys and
// values are always bound as statement parameters, so any text is a valid
// key or value.
//
// Types. A key holds one value of one kind. getInt of a text value, or
// getString of an integer value, gives the fallback, like a missing key; a
// BLOB (written by another tool) reads as the text of its bytes. A set
// replaces the value and its kind.
//
// Opening, and what is left when the file cannot be written:
// - a lock held by another program is waited for (lockWaitMs) first;
// - a file that cannot be opened for writing (read-only folder or file, a
//   lock that outlasts the wait, a full disk) is opened for reading only:
//   reads work, every write fails, problem() says why;
// - a damaged file (not a database, or failing SQLite's quick check) is
//   moved aside as "prefs.sqlite3.damaged-<UTC date>" (never deleted, never
//   over an earlier one) with its -wal file, and a new file starts with
//   every entry that could still be read from it; movedAside() names it.
//   Where it cannot be moved, the entries read are served read-only;
// - a data folder that cannot be made (a file in its place) leaves the
//   store closed: reads give the fallback.
// reopen() tries again (the game does so from time to time). Each failure
// logs an error naming the file; nothing throws.
//
// Threads. Main thread only, like the rest of the game.
//
// Lifetime. prefs() is the process-wide store, opened on first use in
// dataDir() and reopened there if dataDir() has changed since (tests point
// it at a temporary folder). PrefStore(folder) opens a store of its own.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace clamber {

class PrefStore {
public:
    // One entry of the store, in key order (dumps, tools).
    struct Entry {
        std::string key;
        std::variant<long long, std::string> value;
    };
    enum class Access { Closed, ReadOnly, ReadWrite };
    enum class Read { Found, Missing, Failed };

    static constexpr const char* kFileName = "prefs.sqlite3";

    // How long open() waits for a lock that another program holds on the
    // file, and how long a write waits once the store is open (short: the
    // game retries later rather than stall a frame for long).
    int lockWaitMs = 5000;
    int writeWaitMs = 250;

    // Not open; every read gives its fallback until open() succeeds.
    PrefStore();
    // Opens (creating if needed) the store in `folder`, creating the folder.
    explicit PrefStore(const std::filesystem::path& folder);
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // Closes any open database and opens the one in `folder`, as above;
    // true when it can at least be read (see writable()).
    bool open(const std::filesystem::path& folder);
    // Opens folder() again unless writable, waiting writeWaitMs at most for
    // a lock; true when writable.
    bool reopen();
    void close();
    bool isOpen() const { return access_ != Access::Closed; }
    bool writable() const { return access_ == Access::ReadWrite; }
    Access access() const { return access_; }
    // Why the store cannot be written, in a few words for the player ("the
    // disk is full"); set by an open that could not write and by a failed
    // read or write, cleared by a write that succeeds.
    const std::string& problem() const { return problem_; }
    // Where the last open() moved a damaged file; empty when it did not.
    const std::filesystem::path& movedAside() const { return movedAside_; }
    // The folder of the last open() (also a failed one) and its database
    // file; empty after close().
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file() const;

    // The text under key into `out`; Failed (logged) when the store could
    // not be read, which is not the same as a missing key.
    Read readString(std::string_view key, std::string& out) const;
    std::string getString(std::string_view key, std::string_view fallback = "") const;
    bool setString(std::string_view key, std::string_view value);
    // Integers are stored as 64-bit; getInt gives the fallback for a value
    // outside the int range.
    int getInt(std::string_view key, int fallback = 0) const;
    bool setInt(std::string_view key, int value);
    bool hasKey(std::string_view key) const;
    // False only on a failed write; deleting a missing key is fine.
    bool deleteKey(std::string_view key);
    bool deleteAll();

    // Keeps `text` under prefix + "." + the UTC date ("2025-06-01T10:34:56Z",
    // with ".2", ".3" for more in the same second), then deletes all but the
    // newest `keepLast` keys of that form, in one transaction. A text that
    // some key of that form already holds is not stored twice. The key that
    // holds the text goes to *key. False (nothing changed) on a failed write.
    bool addDatedCopy(std::string_view prefix, std::string_view text, size_t keepLast, std::string* key = nullptr);
    // Keys that start with prefix, in key order.
    std::vector<std::string> keysWithPrefix(std::string_view prefix) const;

    std::vector<Entry> entries() const;

    // Runs body with every write it makes (through this store) in one
    // transaction: kept together when body returns true and the commit
    // succeeds, otherwise all undone. Inside a transaction the writes join
    // it (a nested call only runs its body); addDatedCopy and open() must
    // not be called there. False, with nothing written, when the store
    // cannot be written or body returns false.
    bool transaction(const std::function<bool()>& body);
    bool inTransaction() const { return inTransaction_; }

    // synchronous=FULL instead of NORMAL: also safe against a power cut, at
    // the cost of a sync of the file per write (benchmarks compare the two).
    bool setSynchronousFull(bool full);

    // In a forked copy of the game (engine/app/sandbox.h): lets go of the
    // database without a call to SQLite, whose locks and files belong to the
    // original. From then on reads give their fallback and writes fail
    // quietly, so the copy never touches the saved game.
    void abandonInCopy();

private:
    struct Db;
    bool fail(const char* what, std::string_view key) const;
    void report(const std::string& message) const;
    bool openWaiting(std::filesystem::path folder, int waitMs);  // by value: it closes first
    bool recover(const std::filesystem::path& path, const std::string& why);
    bool serveReadOnly(std::vector<Entry> entries);
    std::unique_ptr<Db> db_;
    Access access_ = Access::Closed;
    mutable std::string problem_, lastReport_;
    std::filesystem::path folder_, movedAside_;
    bool abandoned_ = false;
    bool inTransaction_ = false;
};

// The process-wide store in dataDir().
PrefStore& prefs();

}  // namespace clamber
