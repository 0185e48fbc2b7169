#include "engine/prefs/prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <map>
#include <system_error>

#include "engine/app/app.h"
#include "engine/services/log.h"

namespace clamber {

namespace fs = std::filesystem;

namespace {

const char* kCreateTable = "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, value NOT NULL);";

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
        if (rc != SQLITE_DONE) return false;
        flushDataDir();  // the browser keeps the file in memory until then
        return true;
    }

private:
    sqlite3_stmt* s_ = nullptr;
};

// A column as text: TEXT as it is, a BLOB as the text of its bytes.
std::string columnText(sqlite3_stmt* s, int col) {
    const void* p = sqlite3_column_type(s, col) == SQLITE_BLOB ? sqlite3_column_blob(s, col)
                                                               : static_cast<const void*>(sqlite3_column_text(s, col));
    int n = sqlite3_column_bytes(s, col);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

bool isDamaged(int rc) { return rc == SQLITE_CORRUPT || rc == SQLITE_NOTADB; }

bool folderWritable(const fs::path& folder) {
    // The effective rights, as the game's own writes would have them.
    return faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
}

// The reason for a failed open or write, in a few words for the player.
std::string reasonFor(int rc, int sysErrno, const fs::path& folder) {
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return "the save file is in use by another program";
        case SQLITE_FULL: return "the disk is full";
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: return "the save file is damaged";
        case SQLITE_READONLY:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_AUTH: return folderWritable(folder) ? "the save file is read-only" : "the save folder is read-only";
        case SQLITE_IOERR:
            if (sysErrno == ENOSPC || sysErrno == EDQUOT) return "the disk is full";
            break;
    }
    return "the save file cannot be written";
}

// "2025-06-01T10:34:56Z" (timeSep ':'), or with '-' where file names need it.
std::string utcStamp(char timeSep) {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d%c%02d%c%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, timeSep, tm.tm_min, timeSep, tm.tm_sec);
    return buf;
}

// A path as an SQLite file: URI.
std::string fileUri(const fs::path& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string out = "file:";
    for (unsigned char c : path.string()) {
        if (c == '%' || c == '?' || c == '#' || c < 0x21 || c >= 0x7f) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace

struct PrefStore::Db {
    // Declared first so that it closes last: a connection with live
    // statements does not close.
    struct Conn {
        sqlite3* p = nullptr;
        ~Conn() { sqlite3_close(p); }
    } conn;
    Stmt get, set, has, del, delAll, all, prefix;

    // Opens `target` and readies it for reading (and, with `write`, for
    // writing); SQLITE_OK, or the code of the first step that failed with
    // its message in `why`. SQLITE_EMPTY: readable, but it has no table.
    int connect(const std::string& target, int flags, bool write, int waitMs, std::string& why) {
        int rc = sqlite3_open_v2(target.c_str(), &conn.p, flags | SQLITE_OPEN_NOMUTEX, nullptr);
        auto failed = [&](int code) {
            why = conn.p ? sqlite3_errmsg(conn.p) : sqlite3_errstr(code);
            return code & 0xff;
        };
        if (rc != SQLITE_OK) return failed(rc);
        sqlite3_busy_timeout(conn.p, waitMs);
        if (write && sqlite3_db_readonly(conn.p, "main") == 1) {
            why = "the file is read-only";
            return SQLITE_READONLY;
        }
        if (write) {
            // BEGIN IMMEDIATE takes the write lock once, so that a file that
            // opens but cannot be written is found here and not at a save.
            std::string setup = std::string("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;") + kCreateTable +
                                "BEGIN IMMEDIATE; COMMIT;";
            if ((rc = sqlite3_exec(conn.p, setup.c_str(), nullptr, nullptr, nullptr)) != SQLITE_OK) return failed(rc);
        }
        if ((rc = quickCheck(why)) != SQLITE_OK) return rc;
        if (!write && !hasTable()) return SQLITE_EMPTY;
        if (!get.prepare(conn.p, "SELECT value FROM prefs WHERE key = ?1") ||
            !set.prepare(conn.p,
                         "INSERT INTO prefs (key, value) VALUES (?1, ?2) "
                         "ON CONFLICT(key) DO UPDATE SET value = excluded.value") ||
            !has.prepare(conn.p, "SELECT 1 FROM prefs WHERE key = ?1") ||
            !del.prepare(conn.p, "DELETE FROM prefs WHERE key = ?1") ||
            !delAll.prepare(conn.p, "DELETE FROM prefs") ||
            !all.prepare(conn.p, "SELECT key, value FROM prefs ORDER BY key") ||
            !prefix.prepare(conn.p, "SELECT key FROM prefs WHERE substr(key, 1, length(?1)) = ?1 ORDER BY key"))
            return failed(sqlite3_errcode(conn.p));
        return SQLITE_OK;
    }

    int quickCheck(std::string& why) {
        sqlite3_stmt* s = nullptr;
        int rc = sqlite3_prepare_v2(conn.p, "PRAGMA quick_check(1)", -1, &s, nullptr);
        if (rc == SQLITE_OK) rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) {
            why = columnText(s, 0);
            rc = why == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
        } else {
            why = sqlite3_errmsg(conn.p);
        }
        sqlite3_finalize(s);
        return rc & 0xff;
    }

    bool hasTable() {
        sqlite3_stmt* s = nullptr;
        bool found = sqlite3_prepare_v2(conn.p, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs'",
                                        -1, &s, nullptr) == SQLITE_OK &&
                     sqlite3_step(s) == SQLITE_ROW;
        sqlite3_finalize(s);
        return found;
    }

    bool exec(const char* sql) { return sqlite3_exec(conn.p, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    bool put(const Entry& e) {
        set.bindText(1, e.key);
        if (auto* i = std::get_if<long long>(&e.value)) sqlite3_bind_int64(set.get(), 2, *i);
        else set.bindText(2, std::get<std::string>(e.value));
        return set.runToEnd();
    }

    // Every entry in one transaction.
    bool putAll(const std::vector<Entry>& entries) {
        if (!exec("BEGIN IMMEDIATE")) return false;
        for (const auto& e : entries)
            if (!put(e)) {
                exec("ROLLBACK");
                return false;
            }
        return exec("COMMIT");
    }
};

PrefStore::PrefStore() = default;
PrefStore::PrefStore(const fs::path& folder) { open(folder); }
PrefStore::~PrefStore() = default;

fs::path PrefStore::file() const { return folder_.empty() ? fs::path() : folder_ / kFileName; }

void PrefStore::close() {
    db_.reset();
    access_ = Access::Closed;
    folder_.clear();
    movedAside_.clear();
}

bool PrefStore::open(const fs::path& folder) { return openWaiting(folder, lockWaitMs); }

bool PrefStore::openWaiting(fs::path folder, int waitMs) {
    close();
    problem_.clear();
    // Kept also on failure, so that errors name the file and prefs() does
    // not retry the same folder on every call.
    folder_ = folder;
    const fs::path path = folder / kFileName;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!fs::is_directory(folder, ec)) {
        problem_ = fs::exists(folder, ec) ? "the save folder is a file" : "the save folder cannot be made";
        report("preference store " + path.string() + ": " + problem_ + "; nothing can be read or saved");
        return false;
    }

    std::string why;
    auto d = std::make_unique<Db>();
    int rc = d->connect(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true, waitMs, why);
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(d->conn.p, writeWaitMs);
        db_ = std::move(d);
        access_ = Access::ReadWrite;
        return true;
    }
    const int sysErrno = d->conn.p ? sqlite3_system_errno(d->conn.p) : 0;
    d.reset();  // nothing may hold the file when it is moved aside
    if (isDamaged(rc)) return recover(path, why);
    problem_ = reasonFor(rc, sysErrno, folder);
    const std::string cannotWrite = "preference store " + path.string() + ": cannot be written (" + why + ")";

    // Read what is there: the player keeps the progress on screen.
    std::string whyRead;
    const fs::path wal = path.string() + "-wal";
    const bool walEmpty = !fs::exists(wal, ec) || fs::file_size(wal, ec) == 0;
    const bool rights = rc == SQLITE_READONLY || rc == SQLITE_CANTOPEN || rc == SQLITE_PERM || rc == SQLITE_AUTH;
    auto readAsItStands = [&] {
        d = std::make_unique<Db>();
        return d->connect(fileUri(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, false, writeWaitMs,
                          whyRead);
    };
    int rcRead;
    if (rights && walEmpty && fs::exists(path, ec)) {
        // With no WAL content the file alone is the whole store. Reading it
        // as it stands makes no WAL index, which would be made read-only
        // like the file and so keep the game from writing once it may.
        rcRead = readAsItStands();
    } else {
        d = std::make_unique<Db>();
        rcRead = d->connect(path.string(), SQLITE_OPEN_READONLY, false, writeWaitMs, whyRead);
        // A WAL index cannot be made in a read-only folder.
        if ((rcRead == SQLITE_CANTOPEN || rcRead == SQLITE_READONLY) && walEmpty && fs::exists(path, ec))
            rcRead = readAsItStands();
    }
    if (rcRead == SQLITE_OK) {
        db_ = std::move(d);
        access_ = Access::ReadOnly;
        report(cannotWrite + ": " + problem_ + "; reading it only, nothing will be saved");
        return true;
    }
    d.reset();
    if (isDamaged(rcRead)) return recover(path, whyRead);
    if (rcRead == SQLITE_EMPTY || (rcRead == SQLITE_CANTOPEN && !fs::exists(path, ec))) {
        // Nothing saved yet, and nothing can be saved.
        report(cannotWrite + ": " + problem_ + "; nothing will be saved");
        return serveReadOnly({});
    }
    report(cannotWrite + " nor read (" + whyRead + "): " + problem_);
    return false;
}

bool PrefStore::reopen() {
    if (writable()) return true;
    const fs::path folder = folder_;  // a copy: opening clears folder_ first
    if (folder.empty()) return false;
    // Everything is opened again: a connection of this process that only
    // reads the file would make a new one read-only too. A retry waits only
    // briefly for a lock; the game tries again later.
    return openWaiting(folder, writeWaitMs) && writable();
}

void PrefStore::report(const std::string& message) const {
    // A retry that fails the same way says nothing new.
    if (message == lastReport_) return;
    lastReport_ = message;
    logError(message);
}

bool PrefStore::recover(const fs::path& path, const std::string& why) {
    // Every entry that can still be read, scanning from both ends so that a
    // damaged page in the middle costs only the entries on it.
    std::map<std::string, Entry> found;
    {
        Db r;
        if (sqlite3_open_v2(path.string().c_str(), &r.conn.p, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) ==
            SQLITE_OK) {
            for (const char* sql : {"SELECT key, value FROM prefs ORDER BY rowid",
                                    "SELECT key, value FROM prefs ORDER BY rowid DESC"}) {
                sqlite3_stmt* s = nullptr;
                if (sqlite3_prepare_v2(r.conn.p, sql, -1, &s, nullptr) == SQLITE_OK)
                    while (sqlite3_step(s) == SQLITE_ROW) {
                        Entry e;
                        e.key = columnText(s, 0);
                        if (sqlite3_column_type(s, 1) == SQLITE_INTEGER) e.value = static_cast<long long>(sqlite3_column_int64(s, 1));
                        else e.value = columnText(s, 1);
                        found.emplace(e.key, std::move(e));
                    }
                sqlite3_finalize(s);
            }
        }
    }
    std::vector<Entry> entries;
    for (auto& [k, e] : found) entries.push_back(std::move(e));
    const std::string damaged = "preference store " + path.string() + " is damaged (" + why + ")";

    // Moved aside under a name of its own, with its WAL file: never deleted,
    // never over an earlier one.
    std::error_code ec;
    const std::string stamp = path.string() + ".damaged-" + utcStamp('-');
    fs::path aside = stamp;
    for (int n = 2; fs::exists(aside, ec); ++n) aside = stamp + "-" + std::to_string(n);
    fs::rename(path, aside, ec);
    if (!ec) {
        for (const char* part : {"-wal", "-shm"})
            if (fs::exists(path.string() + part, ec)) fs::rename(path.string() + part, aside.string() + part, ec);
        auto d = std::make_unique<Db>();
        std::string whyNew;
        if (d->connect(path.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true, lockWaitMs, whyNew) ==
                SQLITE_OK &&
            d->putAll(entries)) {
            sqlite3_busy_timeout(d->conn.p, writeWaitMs);
            db_ = std::move(d);
            access_ = Access::ReadWrite;
            movedAside_ = aside;
            report(damaged + ": moved to " + aside.string() + "; a new one holds the " +
                     std::to_string(entries.size()) + " entries that could be read");
            return true;
        }
        movedAside_ = aside;
        problem_ = "the save file cannot be written";
        report(damaged + ": moved to " + aside.string() + ", but a new one cannot be made (" + whyNew + ")");
        return serveReadOnly(std::move(entries));
    }
    problem_ = "the save file is damaged";
    report(damaged + " and cannot be moved aside (" + ec.message() + "); reading the " +
             std::to_string(entries.size()) + " entries that could be read, nothing will be saved");
    return serveReadOnly(std::move(entries));
}

bool PrefStore::serveReadOnly(std::vector<Entry> entries) {
    auto d = std::make_unique<Db>();
    std::string why;
    if (d->connect(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, true, 0, why) != SQLITE_OK ||
        !d->putAll(entries))
        return false;
    db_ = std::move(d);
    access_ = Access::ReadOnly;
    return true;
}

void PrefStore::abandonInCopy() {
    (void)db_.release();  // closing would write to the original's files
    access_ = Access::Closed;
    abandoned_ = true;
}

bool PrefStore::fail(const char* what, std::string_view key) const {
    if (abandoned_) return false;
    std::string msg = "preference store " + file().string() + ": " + what + " '" + std::string(key) + "' failed";
    if (db_ && access_ == Access::ReadWrite) {
        msg += std::string(": ") + sqlite3_errmsg(db_->conn.p);
        problem_ = reasonFor(sqlite3_errcode(db_->conn.p), sqlite3_system_errno(db_->conn.p), folder_);
    } else {
        msg += ": " + (problem_.empty() ? std::string("store not open") : problem_);
    }
    report(msg);
    return false;
}

PrefStore::Read PrefStore::readString(std::string_view key, std::string& out) const {
    if (!db_) return Read::Failed;
    const Stmt& s = db_->get;
    s.bindText(1, key);
    Read result = Read::Missing;
    int rc = sqlite3_step(s.get());
    if (rc == SQLITE_ROW) {
        int type = sqlite3_column_type(s.get(), 0);
        if (type == SQLITE_TEXT || type == SQLITE_BLOB) {
            out = columnText(s.get(), 0);
            result = Read::Found;
        }
    } else if (rc != SQLITE_DONE) {
        fail("read of", key);
        result = Read::Failed;
    }
    s.done();
    return result;
}

std::string PrefStore::getString(std::string_view key, std::string_view fallback) const {
    std::string out;
    return readString(key, out) == Read::Found ? out : std::string(fallback);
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
    if (!writable()) return fail("write of", key);
    const Stmt& s = db_->set;
    s.bindText(1, key);
    s.bindText(2, value);
    if (!s.runToEnd()) return fail("write of", key);
    problem_.clear();
    return true;
}

bool PrefStore::setInt(std::string_view key, int value) {
    if (!writable()) return fail("write of", key);
    const Stmt& s = db_->set;
    s.bindText(1, key);
    sqlite3_bind_int64(s.get(), 2, value);
    if (!s.runToEnd()) return fail("write of", key);
    problem_.clear();
    return true;
}

bool PrefStore::deleteKey(std::string_view key) {
    if (!writable()) return fail("delete of", key);
    const Stmt& s = db_->del;
    s.bindText(1, key);
    return s.runToEnd() || fail("delete of", key);
}

bool PrefStore::transaction(const std::function<bool()>& body) {
    if (inTransaction_) return body();
    if (!writable()) return fail("transaction in", "*");
    if (!db_->exec("BEGIN IMMEDIATE")) return fail("transaction in", "*");
    inTransaction_ = true;
    bool ok = body();
    inTransaction_ = false;
    if (ok && db_->exec("COMMIT")) return true;
    db_->exec("ROLLBACK");
    return ok ? fail("commit in", "*") : false;
}

bool PrefStore::deleteAll() {
    if (!writable()) return fail("delete of", "*");
    return db_->delAll.runToEnd() || fail("delete of", "*");
}

std::vector<std::string> PrefStore::keysWithPrefix(std::string_view prefix) const {
    std::vector<std::string> out;
    if (!db_) return out;
    const Stmt& s = db_->prefix;
    s.bindText(1, prefix);
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) out.push_back(columnText(s.get(), 0));
    if (rc != SQLITE_DONE) fail("listing of", std::string(prefix) + "*");
    s.done();
    return out;
}

bool PrefStore::addDatedCopy(std::string_view prefix, std::string_view text, size_t keepLast, std::string* key) {
    const std::string dated = std::string(prefix) + ".";
    if (!writable()) return fail("copy to", dated + "*");
    std::string held;
    for (const std::string& k : keysWithPrefix(dated))
        if (readString(k, held) == Read::Found && held == text) {
            if (key) *key = k;
            return true;
        }
    if (!db_->exec("BEGIN IMMEDIATE")) return fail("copy to", dated + "*");
    // Copies in the order they were made: by date, then by their number
    // within the same second (none is 1).
    auto order = [](const std::string& k) {
        size_t dot = k.find('.', k.rfind('Z'));
        return std::pair(k.substr(0, dot), dot == std::string::npos ? 1L : std::atol(k.c_str() + dot + 1));
    };
    std::vector<std::string> copies = keysWithPrefix(dated);
    std::sort(copies.begin(), copies.end(), [&](auto& a, auto& b) { return order(a) < order(b); });
    const std::string base = dated + utcStamp(':');
    long n = 0;
    for (const std::string& k : copies)
        if (order(k).first == base) n = std::max(n, order(k).second);
    const std::string name = n ? base + "." + std::to_string(n + 1) : base;
    bool ok = db_->put({name, std::string(text)});
    copies.push_back(name);
    for (size_t i = 0; ok && i + keepLast < copies.size(); ++i) {
        db_->del.bindText(1, copies[i]);
        ok = db_->del.runToEnd();
    }
    if (!ok || !db_->exec("COMMIT")) {
        fail("copy to", name);
        db_->exec("ROLLBACK");
        return false;
    }
    problem_.clear();
    if (key) *key = name;
    return true;
}

std::vector<PrefStore::Entry> PrefStore::entries() const {
    std::vector<Entry> out;
    if (!db_) return out;
    const Stmt& s = db_->all;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        Entry e;
        e.key = columnText(s.get(), 0);
        if (sqlite3_column_type(s.get(), 1) == SQLITE_INTEGER) e.value = static_cast<long long>(sqlite3_column_int64(s.get(), 1));
        else e.value = columnText(s.get(), 1);
        out.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE) fail("listing of", "*");
    s.done();
    return out;
}

bool PrefStore::setSynchronousFull(bool full) {
    return writable() && db_->exec(full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
}

PrefStore& prefs() {
    static PrefStore store;
    const fs::path& dir = dataDir();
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
