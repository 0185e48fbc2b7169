#include "game/core/date_time_ext.h"

#include <charconv>
#include <climits>
#include <ctime>

namespace clamber {

namespace {

constexpr uint64_t kTickMask = (uint64_t{1} << 62) - 1;

int64_t utcTicks(DateTimeExt::Clock::time_point t) {
    return std::chrono::floor<DateTimeExt::Ticks>(t.time_since_epoch()).count() + DateTimeExt::kUnixEpochTicks;
}

DateTimeExt::Clock::time_point fromUtcTicks(int64_t ticks) {
    return DateTimeExt::Clock::time_point(
        std::chrono::duration_cast<DateTimeExt::Clock::duration>(DateTimeExt::Ticks(ticks - DateTimeExt::kUnixEpochTicks)));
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
    if (ticks - kUnixEpochTicks > kReach || kUnixEpochTicks - ticks > kReach) return std::nullopt;
    uint64_t kind = bits & (kLocalFlag | kUtcFlag);
    if (kind == kLocalFlag || kind == kUtcFlag) return fromUtcTicks(ticks);
    if (kind != 0) return std::nullopt;
    // Wall-clock ticks: find the UTC moment that shows this time locally.
    int64_t wallSeconds = ticks / 10'000'000 - kUnixEpochTicks / 10'000'000;
    std::time_t wall = static_cast<std::time_t>(wallSeconds);
    std::tm tm{};
    if (!gmtime_r(&wall, &tm)) return std::nullopt;
    tm.tm_isdst = -1;
    std::time_t utc = std::mktime(&tm);
    auto sub = Ticks(ticks % 10'000'000);
    return Clock::from_time_t(utc) + std::chrono::duration_cast<Clock::duration>(sub);
}

std::string DateTimeExt::NowText() { return std::to_string(ToBinary(Clock::now())); }

std::optional<DateTimeExt::Clock::time_point> DateTimeExt::Parse(std::string_view text) {
    int64_t v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return FromBinary(v);
}

}  // namespace clamber
