/*
 * Covers three small services: seeded random numbers, captured log messages and startup hooks.
 * Each test drives the service through its public calls and reads the outcome back from a set, a
 * capture or a list.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/scene/world.h"
#include "engine/services/log.h"
#include "engine/services/random.h"
#include "engine/services/startup.h"

namespace clamber {
namespace {

TEST(RandomTest, IntegerRangeIncludesBothBoundsAndSeedsRepeat) {
    Random r(42);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        int v = r.range(1, 4);
        ASSERT_GE(v, 1);
        ASSERT_LE(v, 4);
        seen.insert(v);
    }
    // With 2000 draws from four values, a missing one means that a bound is left out.
    EXPECT_EQ(seen.size(), 4u);
    EXPECT_EQ(r.range(5, 5), 5);
    Random a(7), b(7);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(0.0f, 10.0f), b.range(0.0f, 10.0f));
    for (int i = 0; i < 100; ++i) EXPECT_LE(r.insideUnitSphere().length(), 1.0f);
}

TEST(LogTest, CapturesRecordLevelsAndText) {
    LogCapture cap;
    logInfo("hello");
    logError("Current Blackboard Have No Variable");
    EXPECT_TRUE(cap.contains(LogLevel::Error, "No Variable"));
    EXPECT_FALSE(cap.contains(LogLevel::Error, "hello"));
    EXPECT_EQ(cap.count(LogLevel::Info), 1u);
}

TEST(StartupTest, HooksRunOnceInPriorityOrder) {
    // Static storage lets the hooks use the list without capturing it.
    static std::vector<int> order;
    order.clear();
    addStartupHook("late", 10, [](World&) { order.push_back(10); });
    addStartupHook("early", -10, [](World&) { order.push_back(-10); });
    World world;
    runStartupHooks(world);
    // The second run must add nothing, or the list below would read -10, 10, -10, 10.
    runStartupHooks(world);
    // Other hooks of the game may run too; ours come in order, once each.
    std::vector<int> ours;
    for (int v : order)
        if (v == 10 || v == -10) ours.push_back(v);
    EXPECT_EQ(ours, (std::vector<int>{-10, 10}));
}

}  // namespace
}  // namespace clamber
