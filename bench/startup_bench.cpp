// Start-up as a player sees it: from starting the program to its first frame
// shown, headless and windowed (SDL's dummy video driver), to the start
// screen and straight into the first level. The game runs as its own process
// with a data folder that already holds a save; the time is wall time up to
// the moment the game reports its first frame, and the counter cpu_ms is the
// whole process's CPU time (user and system, until it quit).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace clamber {
namespace {

namespace fs = std::filesystem;

double monotonicSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct Launch {
    double toFirstFrame = 0;  // seconds
    double cpu = 0;           // seconds of the whole process
    std::string error;
};

Launch launch(const std::vector<std::string>& args, const fs::path& report) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string v = *e;
        if (v.rfind("SDL_VIDEODRIVER=", 0) && v.rfind("SDL_AUDIODRIVER=", 0) && v.rfind("CLAMBER_", 0))
            env.push_back(v);
    }
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("CLAMBER_FIRST_FRAME_FILE=" + report.string());
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
    std::error_code ec;
    fs::remove(report, ec);

    Launch out;
    const double start = monotonicSeconds();
    pid_t pid = 0;
    const int failed = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&quiet);
    if (failed) {
        out.error = "cannot start " + args[0];
        return out;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    out.cpu = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
              double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    long long shown = 0;
    std::ifstream in(report);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out.error = "the game failed";
    else if (!(in >> shown)) out.error = "the game reported no first frame";
    else out.toFirstFrame = double(shown) * 1e-9 - start;
    return out;
}

void startup(benchmark::State& state, bool headless, const char* scene) {
    std::string pattern = (fs::temp_directory_path() / "clamber-bench-XXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    std::vector<std::string> args{CLAMBER_GAME, "--frames", "1", "--data-dir", (dir / "data").string()};
    if (headless) args.push_back("--headless");
    if (scene) args.insert(args.end(), {"--scene", scene});
    const fs::path report = dir / "first-frame";
    double cpu = 0;
    // The first run makes the save; every timed run finds one, as a returning player does.
    Launch first = launch(args, report);
    if (!first.error.empty()) state.SkipWithError(first.error.c_str());
    for (auto _ : state) {
        Launch l = launch(args, report);
        if (!l.error.empty()) {
            state.SkipWithError(l.error.c_str());
            break;
        }
        state.SetIterationTime(l.toFirstFrame);
        cpu += l.cpu;
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpu * 1e3, benchmark::Counter::kAvgIterations);
    std::error_code ec;
    fs::remove_all(dir, ec);
}

void registerStartup(const char* name, bool headless, const char* scene) {
    benchmark::RegisterBenchmark(name, startup, headless, scene)
        ->UseManualTime()
        ->Iterations(3)
        ->Unit(benchmark::kMillisecond);
}

const bool registered = [] {
    registerStartup("BM_Startup/headless_start", true, nullptr);
    registerStartup("BM_Startup/headless_level", true, "1");
    registerStartup("BM_Startup/windowed_start", false, nullptr);
    registerStartup("BM_Startup/windowed_level", false, "1");
    return true;
}();

}  // namespace
}  // namespace clamber
