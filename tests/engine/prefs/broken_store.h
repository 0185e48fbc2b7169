// Ways to break a preference store on purpose: a folder of its own, a
// second connection as another program would hold it, read-only rights
// that hold also for root, a full disk, damaged bytes.
#pragma once

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace clamber {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "clamber-prefs-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }
    fs::path file() const { return path_ / "prefs.sqlite3"; }

private:
    fs::path path_;
};

// Runs SQL on a database file with a connection of its own, as a tester
// with the sqlite3 tool would; gives the first column of each row.
inline std::vector<std::string> query(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::vector<std::string> rows;
    EXPECT_EQ(sqlite3_open(file.string().c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    sqlite3_exec(
        db, sql.c_str(),
        [](void* out, int, char** cols, char**) {
            static_cast<std::vector<std::string>*>(out)->push_back(cols[0] ? cols[0] : "NULL");
            return 0;
        },
        &rows, &err);
    EXPECT_EQ(err, nullptr) << sql << ": " << err;
    sqlite3_free(err);
    sqlite3_close(db);
    return rows;
}

// Another program holding the file: `sql` runs on a thread of its own, which
// keeps its connection (and so its locks) until release() or the end.
class LockHolder {
public:
    LockHolder(const fs::path& file, std::string sql) {
        std::promise<void> held;
        auto ready = held.get_future();
        thread_ = std::thread([this, file, sql, held = std::move(held)]() mutable {
            sqlite3* db = nullptr;
            sqlite3_open(file.string().c_str(), &db);
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
            held.set_value();
            release_.get_future().wait();
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
        ready.wait();
    }
    // Lets go after `delay`, from the holder's own thread.
    void releaseAfter(std::chrono::milliseconds delay) {
        timer_ = std::thread([this, delay] {
            std::this_thread::sleep_for(delay);
            release();
        });
    }
    void release() {
        if (!released_.exchange(true)) release_.set_value();
    }
    ~LockHolder() {
        if (timer_.joinable()) timer_.join();
        release();
        thread_.join();
    }

private:
    std::promise<void> release_;
    std::atomic<bool> released_{false};
    std::thread thread_, timer_;
};

// File rights as a plain user has them, also when the tests run as root:
// drops the capabilities that let root write where the rights say no.
class AsPlainUser {
public:
    AsPlainUser() {
        if (geteuid() != 0) return;
        header_.version = _LINUX_CAPABILITY_VERSION_3;
        syscall(SYS_capget, &header_, saved_);
        __user_cap_data_struct dropped[2] = {saved_[0], saved_[1]};
        dropped[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER));
        active_ = syscall(SYS_capset, &header_, dropped) == 0;
    }
    ~AsPlainUser() {
        if (active_) syscall(SYS_capset, &header_, saved_);
    }
    AsPlainUser(const AsPlainUser&) = delete;
    AsPlainUser& operator=(const AsPlainUser&) = delete;

private:
    __user_cap_header_struct header_{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

// A disk with no room left: every write to a file fails, as it does on a
// full disk, until the end of the scope.
class FullDisk {
public:
    FullDisk() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit none = saved_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, oldHandler_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

// A file or folder that its owner may read but not write, for as long as
// it lives.
struct ReadOnly {
    ReadOnly(fs::path p, mode_t rights) : path(std::move(p)), rights(rights) { chmod(path.c_str(), 0555 & rights); }
    ~ReadOnly() { chmod(path.c_str(), rights); }
    ReadOnly(const ReadOnly&) = delete;
    fs::path path;
    mode_t rights;
    AsPlainUser plain;
};

// Whether ReadOnly really keeps this process from writing: as root it takes
// dropping capabilities, which a sandbox may refuse.
inline bool rightsHold() {
    static const bool hold = [] {
        TempDir d;
        ReadOnly r(d.path(), 0755);
        return faccessat(AT_FDCWD, d.path().c_str(), W_OK, AT_EACCESS) != 0;
    }();
    return hold;
}

// Runs `mend` at the end of its scope.
struct Mend {
    explicit Mend(std::function<void()> f) : mend(std::move(f)) {}
    Mend(const Mend&) = delete;
    ~Mend() { mend(); }
    std::function<void()> mend;
};

// A data folder with a file in its place, until the end of the scope.
struct FolderIsAFile {
    explicit FolderIsAFile(fs::path p) : path(std::move(p)), away(path.string() + ".away") {
        fs::rename(path, away);
        std::ofstream(path) << "not a folder";
    }
    ~FolderIsAFile() {
        fs::remove(path);
        fs::rename(away, path);
    }
    FolderIsAFile(const FolderIsAFile&) = delete;
    fs::path path, away;
};

// Overwrites page `page` (from 1) of a closed database file with `byte`.
inline void damagePage(const fs::path& file, int page, char byte = '\xff', size_t pageSize = 4096) {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<std::streamoff>((page - 1) * pageSize));
    std::string junk(pageSize, byte);
    f.write(junk.data(), static_cast<std::streamsize>(junk.size()));
}

}  // namespace clamber
