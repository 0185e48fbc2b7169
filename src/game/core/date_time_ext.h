// The 64-bit date encoding of the saved "DateTime".
//
// A signed 64-bit number whose low 62 bits count ticks of 100 ns since
// 0001-01-01 00:00:00 and whose top two bits give the kind of the moment:
//   10  local time: the ticks are the moment in UTC (what the game writes;
//       read as a signed number it is negative, so its text starts with "-")
//   01  UTC: the ticks are the moment in UTC
//   00  unspecified: the ticks are a wall-clock time, read as local time in
//       the time zone in force when it is decoded
//   11  not a valid encoding
// The saved text is the number in signed decimal.
//
// Also the clock of the game data store (Now, which tests can fix) and the
// short date form "yyyy-MM-dd" of "OnlineDate".
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace clamber {

struct DateTimeExt {
    using Clock = std::chrono::system_clock;
    using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;

    static constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;   // 1970-01-01
    static constexpr int64_t kMaxTicks = 3'155'378'975'999'999'999;      // 9999-12-31 end
    static constexpr uint64_t kLocalFlag = uint64_t{1} << 63;
    static constexpr uint64_t kUtcFlag = uint64_t{1} << 62;

    // A moment encoded as a local time.
    static int64_t ToBinary(Clock::time_point t);
    // The moment of an encoded value; empty for a kind of 11, ticks beyond
    // 9999-12-31, or a moment that the system clock cannot hold (before
    // 1678 or after 2261).
    static std::optional<Clock::time_point> FromBinary(int64_t binary);
    // The signed decimal text of the current moment, as the lifecycle save
    // writes it.
    static std::string NowText();
    // Parses the signed decimal text; empty for anything else (extra
    // characters, an empty text, a bad encoding).
    static std::optional<Clock::time_point> Parse(std::string_view text);

    // The current moment: the system clock, or the moment set by SetNow.
    static Clock::time_point Now();
    // Fixes the moment that Now gives (tests of the clocks); none: the
    // system clock again.
    static void SetNow(std::optional<Clock::time_point> t);

    // Local calendar dates, as days since 1970-01-01, and their short text
    // form "yyyy-MM-dd" (the form "OnlineDate" is saved in).
    using Date = std::chrono::sys_days;
    // The local date of a moment in the time zone in force now.
    static Date LocalDate(Clock::time_point t);
    static std::string ShortDate(Date d);
    // Empty for anything but a valid date in exactly that form.
    static std::optional<Date> ParseShortDate(std::string_view text);
};

}  // namespace clamber
