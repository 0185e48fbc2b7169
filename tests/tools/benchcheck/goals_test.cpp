/*
 * Tests the goal reader and checker on JSON built in memory, with no benchmark run and no files.
 * One helper makes a result row in Google Benchmark's form, and another reads the goals and checks
 * them against such rows in one call. The last test uses the reader alone and looks at the text of
 * its errors.
 */
#include "goals.h"

#include <gtest/gtest.h>

namespace clamber::bench {
namespace {

using nlohmann::json;

// Real and CPU time get the same number. Fields in extra are merged last, so they can add a
// counter or an error, or replace a default.
json row(const std::string& name, double cpu, const std::string& unit = "us", json extra = json::object()) {
    json r = {{"name", name}, {"run_name", name}, {"run_type", "iteration"},
              {"real_time", cpu}, {"cpu_time", cpu}, {"time_unit", unit}};
    r.update(extra);
    return r;
}

std::vector<Verdict> check(const json& goals, const json& rows) {
    // Static because a local vector would be gone when the verdicts are returned. The next call
    // overwrites it, so finish with one set of verdicts before asking for another.
    static std::vector<Goal> kept;  // verdicts point at their goal
    kept = readGoals({{"goals", goals}}, "goals.json");
    return checkGoals(kept, {{"benchmarks", rows}});
}

TEST(BenchGoals, TakesTheMedianOfRepetitionsInTheGoalsUnit) {
    // Out of order on purpose: sorted they are 10, 20, 40, so the median is 20 us, or 0.02 ms,
    // under the bound of 0.025 ms.
    json rows = {row("BM_A", 10), row("BM_A", 40), row("BM_A", 20)};
    auto v = check({{{"goal", "a"}, {"benchmark", "BM_A"}, {"figure", "cpu_time"}, {"max", 0.025}, {"unit", "ms"}}},
                   rows);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_DOUBLE_EQ(v[0].value, 0.02);
    EXPECT_TRUE(v[0].met);
}

TEST(BenchGoals, AGlobChecksEveryMatchAndAMissingBenchmarkIsAMiss) {
    json rows = {row("BM_Level/level01", 30), row("BM_Level/level02", 40), row("BM_Other", 1)};
    auto v = check({{{"goal", "levels"}, {"benchmark", "BM_Level/*"}, {"figure", "cpu_time"}, {"max", 33}, {"unit", "us"}},
                    {{"goal", "gone"}, {"benchmark", "BM_Gone"}, {"figure", "cpu_time"}, {"max", 1}, {"unit", "us"}}},
                   rows);
    // Two levels match the glob, BM_Other does not, and the goal without a benchmark still yields
    // one verdict. The levels come in name order.
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].benchmark, "BM_Level/level01");
    EXPECT_TRUE(v[0].met);
    EXPECT_EQ(v[1].benchmark, "BM_Level/level02");
    EXPECT_FALSE(v[1].met);
    EXPECT_FALSE(v[2].met);
    EXPECT_NE(v[2].note.find("BM_Gone"), std::string::npos);
}

TEST(BenchGoals, RatiosCountersAndFailedRuns) {
    json rows = {row("BM_Ours", 3, "ms"), row("BM_Ref", 2000, "us"),
                 row("BM_Frames", 1, "us", {{"items_per_second", 31000.0}}),
                 row("BM_Broken", 1, "us", {{"error_occurred", true}, {"error_message", "no level"}})};
    // The ratio mixes units: 3 ms over 2000 us is 0.003 s / 0.002 s = 1.5. The broken run reports
    // 1 us, which would meet its bound of 5, so only the error makes it a miss. A missing counter
    // leaves the value at 0, which must not pass for meeting a max of 0.
    auto v = check({{{"goal", "ratio"}, {"benchmark", "BM_Ours"}, {"figure", "cpu_time"}, {"over", "BM_Ref"},
                     {"max", 1.0}, {"unit", "x"}},
                    {{"goal", "fps"}, {"benchmark", "BM_Frames"}, {"figure", "items_per_second"}, {"min", 30000},
                     {"unit", "frames/s"}},
                    {{"goal", "broken"}, {"benchmark", "BM_Broken"}, {"figure", "cpu_time"}, {"max", 5}, {"unit", "us"}},
                    {{"goal", "no counter"}, {"benchmark", "BM_Ref"}, {"figure", "allocs"}, {"max", 0}, {"unit", "n"}}},
                   rows);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_DOUBLE_EQ(v[0].value, 1.5);
    EXPECT_FALSE(v[0].met);
    EXPECT_TRUE(v[1].met);
    EXPECT_FALSE(v[2].met);
    EXPECT_NE(v[2].note.find("no level"), std::string::npos);
    EXPECT_FALSE(v[3].met) << "a figure the run lacks is a miss";
}

TEST(BenchGoals, BadGoalsNameTheGoalAndTheField) {
    // A goal with one mistake, and a piece of the message it must produce. The first piece also
    // covers the goal's index and its text.
    struct Case {
        json goal;
        const char* says;
    } cases[] = {
        {{{"goal", "g"}, {"benchmark", "BM_A"}, {"figure", "cpu_time"}, {"unit", "us"}}, "goal 0 ('g'), field 'max'"},
        {{{"goal", "g"}, {"benchmark", "BM_A"}, {"figure", "cpu_time"}, {"max", 1}, {"unit", "parsecs"}}, "field 'unit'"},
        {{{"goal", "g"}, {"benchmark", "BM_A"}, {"figure", "cpu_time"}, {"over", "BM_B"}, {"max", 1}, {"unit", "us"}},
         "field 'unit'"},
        {{{"goal", "g"}, {"figure", "cpu_time"}, {"max", 1}, {"unit", "us"}}, "field 'benchmark': missing"},
        {{{"goal", "g"}, {"benchmark", "BM_A"}, {"figure", "cpu_time"}, {"max", "1"}, {"unit", "us"}}, "field 'max'"},
        {{{"goal", "g"}, {"benchmark", "BM_A"}, {"figure", "cpu_time"}, {"max", 1}, {"unit", "us"}, {"bound", 2}},
         "field 'bound': unknown"},
    };
    for (const Case& c : cases) {
        try {
            readGoals({{"goals", {c.goal}}}, "goals.json");
            // Reached only if the reader let the bad goal through; the dump shows which one.
            ADD_FAILURE() << "accepted " << c.goal.dump();
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("goals.json"), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace clamber::bench
