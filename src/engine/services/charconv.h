// Shortest round-trip text of floating-point numbers, and reading them back:
// std::to_chars / std::from_chars for float and double, also where the
// standard library has them only for integers (the libc++ bundled with the
// web build's emscripten). Integers keep using std::to_chars / from_chars.
//
//   char buf[32];
//   auto r = toChars(buf, buf + sizeof buf, 0.1);   // "0.1"
//   double d; auto rd = fromChars(s, s + n, d);     // rd.ec, rd.ptr as std
//
// The versions in `portable` (printf and strtod) serve where std has none;
// they are built everywhere so that desktop tests check them. Their digits
// may be laid out differently (fixed where std would choose an exponent, or
// the reverse), but they are as few as give the same value back, and they
// read as JSON numbers.
#pragma once

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace clamber {

namespace portable {
template <class F>
std::to_chars_result shortestChars(char* first, char* last, F v, int maxDigits) {
    char buf[64];
    int n = 0;
    for (int digits = 1; digits <= maxDigits; ++digits) {
        n = std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        F back = sizeof(F) == sizeof(float) ? static_cast<F>(std::strtof(buf, nullptr))
                                            : static_cast<F>(std::strtod(buf, nullptr));
        if (back == v) break;
    }
    if (n < 0 || n > last - first) return {last, std::errc::value_too_large};
    std::memcpy(first, buf, static_cast<size_t>(n));
    return {first + n, std::errc()};
}

inline std::to_chars_result toChars(char* first, char* last, double v) { return shortestChars(first, last, v, 17); }
inline std::to_chars_result toChars(char* first, char* last, float v) { return shortestChars(first, last, v, 9); }

// Accepts what std::from_chars accepts in its general format: no leading
// space or '+', and "0x1" is a 0 followed by other text.
inline std::from_chars_result fromChars(const char* first, const char* last, double& v) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (p == last || !std::strchr("0123456789.iInN", *p)) return {first, std::errc::invalid_argument};
    const char* stop = p;
    while (stop != last && *stop != 'x' && *stop != 'X') ++stop;
    const std::string text(first, stop);
    char* end = nullptr;
    errno = 0;
    const double d = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return {first, std::errc::invalid_argument};
    const char* ptr = first + (end - text.c_str());
    if (errno == ERANGE) return {ptr, std::errc::result_out_of_range};
    v = d;
    return {ptr, std::errc()};
}
}  // namespace portable

#if defined(__cpp_lib_to_chars)
inline std::to_chars_result toChars(char* first, char* last, double v) { return std::to_chars(first, last, v); }
inline std::to_chars_result toChars(char* first, char* last, float v) { return std::to_chars(first, last, v); }
inline std::from_chars_result fromChars(const char* first, const char* last, double& v) {
    return std::from_chars(first, last, v);
}
#else
using portable::fromChars;
using portable::toChars;
#endif

}  // namespace clamber
