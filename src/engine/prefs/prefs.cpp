#include "engine/prefs/prefs.h"

#include <sqlite3.h>

#include <climits>
#include <system_error>

#include "engine/app/app.h"
#include "engine/services/log.h"

namespace clamber {

namespace {

// A prepared statement, reset and unbound after every use so that bound
// texts never outlive the call that bound them.
class Stmt {
public:
    Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    ~Stmt() { sqlite3_finalize(s_); }
    bool prepare(sqlite3* db, const char* sql) {
        return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s_, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt* get() const { return s_; }
    void bindText(int i, std::string_view t) const {
        // A null pointer would bind NULL; an empty text must stay a text.
        sqlite3_bind_text(s_, i, t.data() ? t.data() : "", static_cast<int>(t.size()), SQLITE_STATIC);
    }
    void done() const {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    // Runs a statement that returns no rows (a write) and resets it.
    bool runToEnd() const {
        int rc = sqlite3_step(s_);
        done();
        return rc == SQLITE_DONE;
    }

private:
    sqlite3_stmt* s_ = nullptr;
};

}  // namespace

struct PrefStore::Db {
    // Declared first so that it closes last: a connection with live
    // statements does not close.
    struct Conn {
        sqlite3* p = nullptr;
        ~Conn() { sqlite3_close(p); }
    } conn;
    Stmt get, set, has, del, delAll, all;
};

PrefStore::PrefStore() = default;
PrefStore::PrefStore(const std::filesystem::path& folder) { open(folder); }
PrefStore::~PrefStore() = default;

bool PrefStore::isOpen() const { return db_ != nullptr; }

std::filesystem::path PrefStore::file() const {
    return folder_.empty() ? std::filesystem::path() : folder_ / kFileName;
}

void PrefStore::close() {
    db_.reset();
    folder_.clear();
}

bool PrefStore::open(const std::filesystem::path& folder) {
    close();
    // Kept also on failure, so that errors name the file and prefs() does
    // not retry the same folder on every call.
    folder_ = folder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::filesystem::path path = folder / kFileName;
    auto d = std::make_unique<Db>();
    auto bad = [&](const std::string& what) {
        logError("preference store " + path.string() + ": " + what +
                 (d->conn.p ? std::string(": ") + sqlite3_errmsg(d->conn.p) : std::string()));
        return false;
    };
    if (sqlite3_open_v2(path.string().c_str(), &d->conn.p,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return bad("cannot open");
    // Another process (sqlite3 in a terminal) may hold the file briefly.
    sqlite3_busy_timeout(d->conn.p, 2000);
    const char* setup =
        "PRAGMA journal_mode=WAL;"
        "PRAGMA synchronous=NORMAL;"
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL);";
    if (sqlite3_exec(d->conn.p, setup, nullptr, nullptr, nullptr) != SQLITE_OK) return bad("cannot set up");
    if (!d->get.prepare(d->conn.p, "SELECT value FROM prefs WHERE key = ?1") ||
        !d->set.prepare(d->conn.p,
                        "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                        "ON CONFLICT(key) DO UPDATE SET value = excluded.value") ||
        !d->has.prepare(d->conn.p, "SELECT 1 FROM prefs WHERE key = ?1") ||
        !d->del.prepare(d->conn.p, "DELETE FROM prefs WHERE key = ?1") ||
        !d->delAll.prepare(d->conn.p, "DELETE FROM prefs") ||
        !d->all.prepare(d->conn.p, "SELECT key, value FROM prefs ORDER BY key"))
        return bad("cannot prepare statements");
    db_ = std::move(d);
    return true;
}

bool PrefStore::fail(const char* what, std::string_view key) const {
    std::string msg = "preference store " + file().string() + ": " + what + " '" + std::string(key) + "' failed";
    if (db_) msg += std::string(": ") + sqlite3_errmsg(db_->conn.p);
    else msg += ": store not open";
    logError(msg);
    return false;
}

std::string PrefStore::getString(std::string_view key, std::string_view fallback) const {
    if (!db_) return std::string(fallback);
    const Stmt& s = db_->get;
    s.bindText(1, key);
    std::string out(fallback);
    int rc = sqlite3_step(s.get());
    if (rc == SQLITE_ROW) {
        if (sqlite3_column_type(s.get(), 0) == SQLITE_TEXT) {
            auto p = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
            out.assign(p, static_cast<size_t>(sqlite3_column_bytes(s.get(), 0)));
        }
    } else if (rc != SQLITE_DONE) {
        fail("read of", key);
    }
    s.done();
    return out;
}

int PrefStore::getInt(std::string_view key, int fallback) const {
    if (!db_) return fallback;
    const Stmt& s = db_->get;
    s.bindText(1, key);
    int out = fallback;
    int rc = sqlite3_step(s.get());
    if (rc == SQLITE_ROW) {
        if (sqlite3_column_type(s.get(), 0) == SQLITE_INTEGER) {
            sqlite3_int64 v = sqlite3_column_int64(s.get(), 0);
            if (v >= INT_MIN && v <= INT_MAX) out = static_cast<int>(v);
        }
    } else if (rc != SQLITE_DONE) {
        fail("read of", key);
    }
    s.done();
    return out;
}

bool PrefStore::hasKey(std::string_view key) const {
    if (!db_) return false;
    const Stmt& s = db_->has;
    s.bindText(1, key);
    int rc = sqlite3_step(s.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail("lookup of", key);
    s.done();
    return rc == SQLITE_ROW;
}

bool PrefStore::setString(std::string_view key, std::string_view value) {
    if (!db_) return fail("write of", key);
    const Stmt& s = db_->set;
    s.bindText(1, key);
    s.bindText(2, value);
    return s.runToEnd() || fail("write of", key);
}

bool PrefStore::setInt(std::string_view key, int value) {
    if (!db_) return fail("write of", key);
    const Stmt& s = db_->set;
    s.bindText(1, key);
    sqlite3_bind_int64(s.get(), 2, value);
    return s.runToEnd() || fail("write of", key);
}

bool PrefStore::deleteKey(std::string_view key) {
    if (!db_) return fail("delete of", key);
    const Stmt& s = db_->del;
    s.bindText(1, key);
    return s.runToEnd() || fail("delete of", key);
}

bool PrefStore::deleteAll() {
    if (!db_) return fail("delete of", "*");
    return db_->delAll.runToEnd() || fail("delete of", "*");
}

std::vector<PrefStore::Entry> PrefStore::entries() const {
    std::vector<Entry> out;
    if (!db_) return out;
    const Stmt& s = db_->all;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        Entry e;
        auto k = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0));
        e.key.assign(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(s.get(), 0)));
        if (sqlite3_column_type(s.get(), 1) == SQLITE_INTEGER) {
            e.value = static_cast<long long>(sqlite3_column_int64(s.get(), 1));
        } else {
            auto v = reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1));
            e.value = std::string(v ? v : "", static_cast<size_t>(sqlite3_column_bytes(s.get(), 1)));
        }
        out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) fail("listing of", "*");
    s.done();
    return out;
}

PrefStore& prefs() {
    static PrefStore store;
    const std::filesystem::path& dir = dataDir();
    if (store.folder() != dir) store.open(dir);
    return store;
}

namespace {

const bool prefsDumpRegistered = [] {
    addDumpSection("prefs", [](World&) {
        nlohmann::json out = nlohmann::json::object();
        for (auto& e : prefs().entries())
            std::visit([&](auto& v) { out[e.key] = v; }, e.value);
        return out;
    });
    return true;
}();

}  // namespace

}  // namespace clamber
