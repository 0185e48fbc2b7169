// save_soak: kills a game data store that saves every frame, at random
// moments, over and over, and checks the save file after each kill.
//
//   save_soak [--kills N] [--seed S] [--max-ms M] [--dir DIR]
//
// Each round forks a child that loads the store from the shipped resource,
// then plays frames: every frame adds a coin (a save), rewrites a few level
// records (so the record changes size), and every 50th frame runs the
// lifecycle save of a pause. The child reports each coin count whose save
// has returned. Most kills come at a random moment after the child is up
// (0 to M ms), one in ten at a random moment of its start-up.
//
// After each kill the parent checks, with a connection of its own, that the
// file passes SQLite's integrity check, that the record reads whole, that
// no damaged file was moved aside and no unreadable copy made, that the
// coin count is not below the last one the child reported saved (nothing
// committed was lost), and not below the count after the previous kill
// (nothing went back). It prints the figures and exits 1 on any fault.
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/app.h"
#include "engine/graph/blackboard.h"
#include "engine/prefs/prefs.h"
#include "engine/scene/world.h"
#include "engine/services/log.h"
#include "game/core/game_data_manager.h"

namespace fs = std::filesystem;
using namespace clamber;

namespace {

struct Options {
    int kills = 1000;
    uint64_t seed = 0;
    int maxMs = 40;
    fs::path dir;
};

// The child: never returns.
[[noreturn]] void playAndSave(const fs::path& dir, int out, uint64_t seed) {
    setLogPrintLevel(LogLevel::Error);
    setDataDir(dir);
    World world({fs::path(CLAMBER_SOURCE_DIR) / "content"});
    Object* o = world.instantiate(*world.loadResource("GlobalInitialize/GameDataManager"));
    auto* gd = o->getComponent<GameDataManager>();
    if (!gd || !gd->blackboard) _exit(3);
    std::mt19937_64 rng(seed);
    for (long frame = 0;; ++frame) {
        StringList& records = *gd->blackboard->getList("LevelRecords");
        for (int k = 0; k < 3; ++k) records[1 + rng() % 64] = (rng() % 4) ? "110" : std::string(rng() % 40, '1');
        const uint64_t before = gd->saveCount();
        gd->ChangeCoinCount(1);
        if (frame % 50 == 49) world.applicationPause(true);
        if (gd->saveCount() > before && gd->saveProblem().empty()) {
            int32_t coins = gd->blackboard->get<int>("CoinCount");
            if (write(out, &coins, sizeof coins) != sizeof coins) _exit(4);
        }
        world.frame(1.0 / 60);
    }
}

struct Check {
    bool intact = false, present = false, wholeRecord = false, asideOrCopies = false;
    int coins = -1;
};

Check checkStore(const fs::path& dir) {
    Check c;
    sqlite3* db = nullptr;
    const fs::path file = dir / PrefStore::kFileName;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
            sqlite3_step(s) == SQLITE_ROW)
            c.intact = std::strcmp(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "ok") == 0;
        sqlite3_finalize(s);
        if (sqlite3_prepare_v2(db, "SELECT key, value FROM prefs", -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW) {
                std::string key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
                if (key.starts_with("PlayerDataSlot1.unreadable")) c.asideOrCopies = true;
                if (key != "PlayerDataSlot1") continue;
                c.present = true;
                Blackboard b;
                std::string text(reinterpret_cast<const char*>(sqlite3_column_text(s, 1)),
                                 static_cast<size_t>(sqlite3_column_bytes(s, 1)));
                c.wholeRecord = b.deserialize(text);
                if (c.wholeRecord) c.coins = b.get<int>("CoinCount");
            }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().filename().string().find(".damaged-") != std::string::npos) c.asideOrCopies = true;
    return c;
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!v) return false;
        if (a == "--kills") o.kills = std::atoi(v);
        else if (a == "--seed") o.seed = std::strtoull(v, nullptr, 10);
        else if (a == "--max-ms") o.maxMs = std::atoi(v);
        else if (a == "--dir") o.dir = v;
        else return false;
        ++i;
    }
    return o.kills > 0 && o.maxMs > 0;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Options opt;
    opt.seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    if (!parse(argc, argv, opt)) {
        std::fprintf(stderr, "usage: save_soak [--kills N] [--seed S] [--max-ms M] [--dir DIR]\n");
        return 2;
    }
    bool ownDir = opt.dir.empty();
    if (ownDir) {
        std::string pattern = (fs::temp_directory_path() / "clamber-soak-XXXXXX").string();
        opt.dir = mkdtemp(pattern.data());
    }
    fs::create_directories(opt.dir);
    std::printf("save soak: %d kills, seed %llu, up to %d ms after start-up, in %s\n", opt.kills,
                static_cast<unsigned long long>(opt.seed), opt.maxMs, opt.dir.c_str());

    std::mt19937_64 rng(opt.seed);
    int corrupt = 0, unreadable = 0, mended = 0, wentBack = 0, lost = 0, startupKills = 0, childFailures = 0;
    long long savesReported = 0;
    double secondsSaving = 0;
    int previous = 0;
    const auto began = std::chrono::steady_clock::now();
    for (int k = 0; k < opt.kills; ++k) {
        int fds[2];
        if (pipe(fds) != 0) return 2;
        const uint64_t childSeed = rng();
        pid_t child = fork();
        if (child < 0) return 2;
        if (child == 0) {
            close(fds[0]);
            playAndSave(opt.dir, fds[1], childSeed);
        }
        close(fds[1]);
        const bool duringStartup = rng() % 10 == 0;
        std::chrono::steady_clock::time_point up;
        int32_t coins = 0, lastSaved = -1;
        if (duringStartup) {
            ++startupKills;
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 60000));
        } else {
            // Up once its first save is reported.
            if (read(fds[0], &coins, sizeof coins) == sizeof coins) lastSaved = coins;
            up = std::chrono::steady_clock::now();
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % (opt.maxMs * 1000LL)));
        }
        kill(child, SIGKILL);
        const auto killed = std::chrono::steady_clock::now();
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFSIGNALED(status)) {
            std::printf("kill %d: the child stopped by itself (status %d)\n", k, status);
            ++childFailures;
        }
        long long reported = lastSaved >= 0 ? 1 : 0;
        while (read(fds[0], &coins, sizeof coins) == sizeof coins) {
            lastSaved = coins;
            ++reported;
        }
        close(fds[0]);
        savesReported += reported;
        if (!duringStartup) secondsSaving += std::chrono::duration<double>(killed - up).count();

        Check c = checkStore(opt.dir);
        if (!c.intact) ++corrupt;
        if (c.present && !c.wholeRecord) ++unreadable;
        if (c.asideOrCopies) ++mended;
        const int now = c.coins < 0 ? 0 : c.coins;
        if (now < previous) ++wentBack;
        if (now < lastSaved) ++lost;
        if (!c.intact || now < previous || now < lastSaved)
            std::printf("kill %d: integrity %s, coins %d after %d, last reported saved %d\n", k,
                        c.intact ? "ok" : "FAILED", now, previous, lastSaved);
        previous = std::max(previous, now);
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("kills: %d (%d during start-up)\n", opt.kills, startupKills);
    std::printf("corrupt databases: %d\n", corrupt);
    std::printf("unreadable records: %d\n", unreadable);
    std::printf("damaged files moved aside or records copied: %d\n", mended);
    std::printf("values gone back: %d\n", wentBack);
    std::printf("reported saves lost: %d\n", lost);
    std::printf("saves reported: %lld (%.0f a second while running); final coins %d\n", savesReported,
                secondsSaving > 0 ? static_cast<double>(savesReported) / secondsSaving : 0.0, previous);
    std::printf("elapsed: %.1f s\n", elapsed);
    if (ownDir) {
        std::error_code ec;
        fs::remove_all(opt.dir, ec);
    }
    return corrupt || unreadable || mended || wentBack || lost || childFailures ? 1 : 0;
}
