/*
 * Checks the 64-bit value that holds a moment as 100 ns ticks in the low 62 bits and a kind in the
 * top two. Known moments are encoded and read back, the current time goes through its text form,
 * and then the other kinds and texts that must be refused are read.
 */
#include "game/core/date_time_ext.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>

namespace clamber {
namespace {

using namespace std::chrono;
using Clock = DateTimeExt::Clock;

TEST(DateTimeExt, KnownMomentsEncodeAsLocalTicks) {
    struct Case {
        Clock::time_point t;
        uint64_t ticks;
    };
    const Case cases[] = {
        {Clock::time_point{}, 621'355'968'000'000'000ULL},
        // 2024-03-01 12:30:45.1234567 UTC
        {sys_days{2024y / March / 1} + 12h + 30min + 45s + microseconds(123456) + nanoseconds(700),
         638'448'930'451'234'567ULL},
    };
    for (auto& c : cases) {
        int64_t b = DateTimeExt::ToBinary(c.t);
        EXPECT_LT(b, 0);  // bit 63: local time
        EXPECT_EQ(static_cast<uint64_t>(b) & (uint64_t{1} << 62), 0u);
        EXPECT_EQ(static_cast<uint64_t>(b) & ((uint64_t{1} << 62) - 1), c.ticks);
        auto back = DateTimeExt::FromBinary(b);
        ASSERT_TRUE(back);
        // The clock can be finer than 100 ns, and encoding drops the remainder, so only whole
        // ticks are compared.
        EXPECT_EQ(floor<DateTimeExt::Ticks>(*back), floor<DateTimeExt::Ticks>(c.t));
    }
}

TEST(DateTimeExt, NowTextRoundTripsAndStartsWithMinus) {
    // Rounded down as the text is; otherwise the time read back could lie before it.
    auto before = floor<DateTimeExt::Ticks>(Clock::now());
    std::string text = DateTimeExt::NowText();
    auto after = Clock::now();
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0], '-');
    auto t = DateTimeExt::Parse(text);
    ASSERT_TRUE(t);
    EXPECT_GE(*t, before);
    EXPECT_LE(*t, after);
}

TEST(DateTimeExt, KindsAndBadTexts) {
    const int64_t ticks = 638'448'930'451'234'567LL;
    auto moment = sys_days{2024y / March / 1} + 12h + 30min + 45s + microseconds(123456) + nanoseconds(700);
    // UTC kind reads the same moment.
    auto utc = DateTimeExt::FromBinary(static_cast<int64_t>(static_cast<uint64_t>(ticks) | (uint64_t{1} << 62)));
    ASSERT_TRUE(utc);
    EXPECT_EQ(*utc, moment);
    // Unspecified kind is a local wall-clock time.
    setenv("TZ", "UTC+2", 1);  // two hours west of UTC
    tzset();
    auto wall = DateTimeExt::FromBinary(ticks);
    // Undone before the assertions, since a failed `ASSERT_TRUE` leaves the test and later ones
    // would keep this zone.
    unsetenv("TZ");
    tzset();
    ASSERT_TRUE(wall);
    // 12:30 on a clock two hours west of UTC is 14:30 UTC.
    EXPECT_EQ(*wall, moment + 2h);

    // The long positive number is one more than an `int64_t` can hold.
    for (std::string_view bad : {"", "abc", "-12x", " -1", "9223372036854775808",
                                 "-1"  /* kind 11 */, "3155378976000000000" /* past 9999 */,
                                 "-9223372036854775808" /* year 1 */}) {
        EXPECT_FALSE(DateTimeExt::Parse(bad)) << bad;
    }
}

}  // namespace
}  // namespace clamber
