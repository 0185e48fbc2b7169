/*
 * Converts moments between the system clock and the saved 64-bit number, and calendar dates to and
 * from their short text. Encoding shifts the clock's 1970 epoch to tick counts from year 1 and
 * adds the kind bits; decoding checks the range and the kind before it shifts back. Now() feeds
 * NowText(), so a moment fixed by SetNow also shows in the encoded text. Both parsers answer with
 * an empty optional instead of an error message, which leaves the reporting to the caller.
 */
#include "game/core/date_time_ext.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <ctime>

namespace clamber {

namespace {

constexpr uint64_t kTickMask = (uint64_t{1} << 62) - 1;

// Floor rounds towards the past on both sides of 1970: 150 ns before the epoch is tick -2, where
// plain truncation would give -1.
int64_t utcTicks(DateTimeExt::Clock::time_point t) {
    return std::chrono::floor<DateTimeExt::Ticks>(t.time_since_epoch()).count() + DateTimeExt::kUnixEpochTicks;
}

// Callers check the range first, since the conversion to the clock's finer unit can overflow.
DateTimeExt::Clock::time_point fromUtcTicks(int64_t ticks) {
    return DateTimeExt::Clock::time_point(
        std::chrono::duration_cast<DateTimeExt::Clock::duration>(DateTimeExt::Ticks(ticks - DateTimeExt::kUnixEpochTicks)));
}

// A function-local static exists from its first use, whatever the order in which other files'
// statics are set up.
std::optional<DateTimeExt::Clock::time_point>& fixedNow() {
    static std::optional<DateTimeExt::Clock::time_point> t;
    return t;
}

}  // namespace

int64_t DateTimeExt::ToBinary(Clock::time_point t) {
    return static_cast<int64_t>((static_cast<uint64_t>(utcTicks(t)) & kTickMask) | kLocalFlag);
}

std::optional<DateTimeExt::Clock::time_point> DateTimeExt::FromBinary(int64_t binary) {
    uint64_t bits = static_cast<uint64_t>(binary);
    int64_t ticks = static_cast<int64_t>(bits & kTickMask);
    if (ticks > kMaxTicks) return std::nullopt;
    // The clock counts nanoseconds in 64 bits: about 292 years either side
    // of 1970. Moments beyond that are refused rather than overflowed.
    constexpr int64_t kReach = INT64_MAX / 100 - 10'000'000LL * 86'400 * 2;
    // The two days taken off kReach exceed any time zone offset, so the wall-clock branch below
    // stays in range as well. Masked ticks are not negative, so neither subtraction can overflow.
    if (ticks - kUnixEpochTicks > kReach || kUnixEpochTicks - ticks > kReach) return std::nullopt;
    uint64_t kind = bits & (kLocalFlag | kUtcFlag);
    if (kind == kLocalFlag || kind == kUtcFlag) return fromUtcTicks(ticks);
    if (kind != 0) return std::nullopt;
    // Wall-clock ticks: find the UTC moment that shows this time locally.
    int64_t wallSeconds = ticks / 10'000'000 - kUnixEpochTicks / 10'000'000;
    std::time_t wall = static_cast<std::time_t>(wallSeconds);
    std::tm tm{};
    // gmtime_r only splits the number into calendar fields without a zone shift; mktime then reads
    // those fields as local time.
    if (!gmtime_r(&wall, &tm)) return std::nullopt;
    // Lets mktime find out itself whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    std::time_t utc = std::mktime(&tm);
    // time_t holds whole seconds, so the fraction is added back: a remainder of 5,000,000 ticks is
    // half a second.
    auto sub = Ticks(ticks % 10'000'000);
    return Clock::from_time_t(utc) + std::chrono::duration_cast<Clock::duration>(sub);
}

std::string DateTimeExt::NowText() { return std::to_string(ToBinary(Now())); }

std::optional<DateTimeExt::Clock::time_point> DateTimeExt::Parse(std::string_view text) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end check refuses trailing characters such as "12a".
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return FromBinary(v);
}

DateTimeExt::Clock::time_point DateTimeExt::Now() { return fixedNow() ? *fixedNow() : Clock::now(); }

void DateTimeExt::SetNow(std::optional<Clock::time_point> t) { fixedNow() = t; }

DateTimeExt::Date DateTimeExt::LocalDate(Clock::time_point t) {
    std::time_t s = Clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&s, &tm);
    using namespace std::chrono;
    // tm counts years from 1900 and months from 0.
    return sys_days{year{tm.tm_year + 1900} / month{static_cast<unsigned>(tm.tm_mon + 1)} /
                    day{static_cast<unsigned>(tm.tm_mday)}};
}

std::string DateTimeExt::ShortDate(Date d) {
    std::chrono::year_month_day ymd{d};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return text;
}

std::optional<DateTimeExt::Date> DateTimeExt::ParseShortDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    auto number = [&](size_t from, size_t len, int& out) {
        auto [end, ec] = std::from_chars(text.data() + from, text.data() + from + len, out);
        // from_chars accepts a minus sign, so without the last tests "-123" would pass as a year.
        return ec == std::errc() && end == text.data() + from + len && text[from] != '+' && text[from] != '-';
    };
    int y = 0, m = 0, d = 0;
    if (!number(0, 4, y) || !number(5, 2, m) || !number(8, 2, d)) return std::nullopt;
    using namespace std::chrono;
    year_month_day ymd{year{y}, month{static_cast<unsigned>(m)}, day{static_cast<unsigned>(d)}};
    // Refuses days that the calendar lacks, such as 2023-02-29.
    if (!ymd.ok()) return std::nullopt;
    return sys_days{ymd};
}

}  // namespace clamber
