// Benchmark goals: what bench/goals.json promises and how a run of the
// benchmarks (Google Benchmark's JSON output) measures up to it.
//
// A goal names a benchmark (a glob: "BM_LevelFrame/*" is every level), a
// figure of its runs and a bound:
//   {"goal": "what a player or a maintainer gets",
//    "benchmark": "BM_LevelFrame/*",
//    "figure": "items_per_second",      real_time, cpu_time or a counter
//    "over": "BM_Reference",            optional: the figure divided by the
//                                       same figure of this benchmark
//    "min": 30000 | "max": 8,           the bound, in `unit`
//    "unit": "frames/s"}                ns, us, ms or s for times; "x" for
//                                       ratios; a free label for counters
// Each figure is the median over the repetitions of the run. A goal whose
// benchmark is not in the results is a miss, never a pass.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace clamber::bench {

struct Goal {
    std::string goal;       // the promise, in words
    std::string benchmark;  // glob over benchmark names
    std::string figure;
    std::string over;       // reference benchmark of a ratio, or ""
    std::optional<double> min, max;
    std::string unit;
};

struct Verdict {
    const Goal* goal;
    std::string benchmark;  // the benchmark measured (empty: none matched)
    double value = 0;       // in the goal's unit
    bool met = false;
    std::string note;       // why it could not be measured
};

// Reads the goals file; throws std::runtime_error naming the file, the goal
// (by index and text) and the field at fault.
std::vector<Goal> readGoals(const nlohmann::json& doc, const std::string& file);

// One verdict per goal and matching benchmark, in the order of the goals.
std::vector<Verdict> checkGoals(const std::vector<Goal>& goals, const nlohmann::json& results);

// "BM_LevelFrame/level01  items_per_second  41200 frames/s  >= 30000  met"
std::string describe(const Verdict& v);

}  // namespace clamber::bench
