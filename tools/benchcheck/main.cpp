// bench_check GOALS RESULTS: prints every benchmark goal against the run's
// figure; exits 1 when a goal is missed, 2 when a file cannot be read.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>

#include "goals.h"

using namespace clamber::bench;

static bool readJson(const char* path, nlohmann::json& out) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "bench_check: cannot open %s\n", path);
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Google Benchmark writes a counter's undefined spread as a bare nan.
    text = std::regex_replace(text, std::regex(R"((:\s*)-?(nan|inf|NaN|Infinity)\b)"), "$1null");
    try {
        out = nlohmann::json::parse(text);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_check: %s: %s\n", path, e.what());
        return false;
    }
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_check GOALS.json RESULTS.json\n");
        return 2;
    }
    nlohmann::json goalsDoc, results;
    if (!readJson(argv[1], goalsDoc) || !readJson(argv[2], results)) return 2;
    std::vector<Goal> goals;
    try {
        goals = readGoals(goalsDoc, argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_check: %s\n", e.what());
        return 2;
    }
    int missed = 0;
    const Goal* last = nullptr;
    for (const Verdict& v : checkGoals(goals, results)) {
        if (v.goal != last) std::printf("%s\n", v.goal->goal.c_str());
        last = v.goal;
        std::printf("  %s\n", describe(v).c_str());
        missed += v.met ? 0 : 1;
    }
    std::printf(missed ? "%d figures miss their goals\n" : "every goal met\n", missed);
    return missed ? 1 : 0;
}
