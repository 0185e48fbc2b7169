/*
 * Compares portable::toChars and portable::fromChars with the std functions on the same inputs.
 * Written text is judged by reading it back with std::from_chars and counting its digits against
 * std::to_chars. Reading is judged by error code, stopping point and resulting value.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "engine/services/charconv.h"

namespace clamber {
namespace {

// The portable versions stand in for std where the web build's library has
// none: what they write must read back as the same number, in as few digits
// as the standard's own shortest form.
// Digits of the mantissa without the zeros that only place it.
size_t significantDigits(const std::string& s) {
    std::string d;
    for (char c : s.substr(0, s.find_first_of("eE")))
        if (c >= '0' && c <= '9') d += c;
    // "0.00120" arrives here as "000120" and leaves as "12". For zero no such digit is found, so
    // the whole string goes and the count is 0; the next erase then starts at 0 on an empty
    // string, which is allowed.
    d.erase(0, d.find_first_not_of('0'));
    d.erase(d.find_last_not_of('0') + 1);
    return d.size();
}

TEST(CharconvTest, PortableTextRoundTripsInTheFewestDigits) {
    const double doubles[] = {0.0, -0.0, 0.1, 1.0 / 3, -2.5, 1e-300, 123456789.0, 1e21, 3e-5, DBL_MAX, -DBL_MIN};
    for (double v : doubles) {
        char ours[64], theirs[64];
        auto a = portable::toChars(ours, ours + sizeof ours, v);
        auto b = std::to_chars(theirs, theirs + sizeof theirs, v);
        ASSERT_EQ(a.ec, std::errc());
        std::string text(ours, a.ptr), reference(theirs, b.ptr);
        double back = 0;
        auto r = std::from_chars(ours, a.ptr, back);
        EXPECT_EQ(r.ptr, a.ptr) << text;
        EXPECT_EQ(back, v) << text;
        // -0.0 compares equal to 0.0, so a lost minus sign would pass the check above.
        EXPECT_EQ(std::signbit(back), std::signbit(v)) << text;
        EXPECT_LE(significantDigits(text), significantDigits(reference)) << text << " vs " << reference;
    }
    const float floats[] = {0.1f, 1.0f / 3, 16777216.0f, FLT_MAX, -1e-30f};
    for (float v : floats) {
        char ours[64];
        auto a = portable::toChars(ours, ours + sizeof ours, v);
        ASSERT_EQ(a.ec, std::errc());
        float back = 0;
        std::from_chars(ours, a.ptr, back);
        EXPECT_EQ(back, v) << std::string(ours, a.ptr);
    }
    // Three characters cannot hold a third to full precision, so the writer must report the lack
    // of room.
    char tiny[3];
    EXPECT_EQ(portable::toChars(tiny, tiny + sizeof tiny, 1.0 / 3).ec, std::errc::value_too_large);
}

TEST(CharconvTest, PortableReadingAcceptsWhatStdAccepts) {
    struct Case {
        const char* text;
        bool ok;
        size_t used;  // characters read when ok
    };
    const Case cases[] = {
        {"1.5", true, 3},   {"-0.25", true, 5},  {"1e3", true, 3},   {".5", true, 2},  {"2.5kg", true, 3},
        {"inf", true, 3},   {"nan", true, 3},    {"", false, 0},     {"-", false, 0},  {" 1", false, 0},
        {"+1", false, 0},   {"0x10", true, 1},  {"abc", false, 0},  {"1e400", false, 5},
    };
    for (const Case& c : cases) {
        const std::string s = c.text;
        // Neither variable starts at a value that occurs in the table, so an untouched result can
        // be told from a number that was read.
        double ours = -7, theirs = -7;
        auto a = portable::fromChars(s.data(), s.data() + s.size(), ours);
        auto b = std::from_chars(s.data(), s.data() + s.size(), theirs);
        EXPECT_EQ(a.ec == std::errc(), c.ok) << s;
        EXPECT_EQ(a.ec, b.ec) << s;
        if (c.ok) {
            EXPECT_EQ(static_cast<size_t>(a.ptr - s.data()), c.used) << s;
            // NaN is unequal to itself, so the comparison below would fail even for a right
            // answer.
            if (!std::isnan(theirs)) {
                EXPECT_EQ(ours, theirs) << s;
            }
        } else {
            EXPECT_EQ(ours, -7) << s << ": a failed read leaves the value";
        }
    }
}

}  // namespace
}  // namespace clamber
