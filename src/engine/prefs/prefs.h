// The preference store: texts and integers by key, kept in one SQLite
// database in the data folder.
//
//   prefs().setInt("Sound", 1);
//   int muted = prefs().getInt("Sound", 0);      // 0 when absent
//   std::string rec = prefs().getString("PlayerDataSlot1");  // "" when absent
//
// File. "<data folder>/prefs.sqlite3", where the data folder is dataDir()
// (--data-dir, else the per-user folder); docs/save-file.md describes it for
// players and testers. One table:
//
//   CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL)
//
// The value column has no declared type, so SQLite keeps each value as it
// was given: typeof(value) is 'text' for setString, 'integer' for setInt.
//
// Durability. The database runs in WAL mode and every write is one
// statement in its own transaction: a write either happened whole or the
// previous value stands, also when the process is killed in the middle of
// it. synchronous=NORMAL: a power cut may lose the last writes, never
// corrupt the file. Keys and values are always bound as statement
// parameters, so any text is a valid key or value.
//
// Types. A key holds one value of one kind. getInt of a text value, or
// getString of an integer value, gives the fallback, like a missing key;
// a set replaces the value and its kind.
//
// Failures. A store that cannot be opened or written logs an error naming
// the file and the key; the set returns false and reads give the fallback.
// Nothing throws.
//
// Threads. Main thread only, like the rest of the game.
//
// Lifetime. prefs() is the process-wide store, opened on first use in
// dataDir() and reopened there if dataDir() has changed since (tests point
// it at a temporary folder). PrefStore(folder) opens a store of its own.
#pragma once

#include <filesystem>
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

    static constexpr const char* kFileName = "prefs.sqlite3";

    // Not open; every read gives its fallback until open() succeeds.
    PrefStore();
    // Opens (creating if needed) the store in `folder`, creating the folder.
    explicit PrefStore(const std::filesystem::path& folder);
    ~PrefStore();
    PrefStore(const PrefStore&) = delete;
    PrefStore& operator=(const PrefStore&) = delete;

    // Closes any open database and opens the one in `folder`; false (and an
    // error logged) if it cannot be opened.
    bool open(const std::filesystem::path& folder);
    void close();
    bool isOpen() const;
    // The folder of the last open() (also a failed one) and its database
    // file; empty after close().
    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path file() const;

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

    std::vector<Entry> entries() const;

private:
    struct Db;
    bool fail(const char* what, std::string_view key) const;
    std::unique_ptr<Db> db_;
    std::filesystem::path folder_;
};

// The process-wide store in dataDir().
PrefStore& prefs();

}  // namespace clamber
