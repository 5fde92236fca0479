// Number text as the system writes and reads it.
#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vd::rtl {

// Rounding to the nearest integer, ties to the even neighbour; Trunc rounds toward zero.
int64_t Round(double x);
int64_t Trunc(double x);

// The same two for inner loops over working points: every result equals Round's and
// Trunc's; only values no point can reach (NaN, beyond 2^52) take the call.
inline int64_t RoundInline(double x) {
    if (!(std::fabs(x) < 4503599627370496.0)) return Round(x);
    int64_t r = static_cast<int64_t>(x);
    double t = static_cast<double>(r);
    if (t > x) {  // toward zero went up: floor is one below
        --r;
        t -= 1;
    }
    const double diff = x - t;
    r += int64_t(diff > 0.5) | (int64_t(diff == 0.5) & (r & 1));
    return r;
}
inline int64_t TruncInline(double x) {
    if (!(std::fabs(x) < 9.2233720368547758e18)) return Trunc(x);
    return static_cast<int64_t>(x);
}

// A word of the files from a wider value: the nearest end of the word's range outside it.
// Clamp16 of a real truncates toward zero inside the range.
inline int16_t Clamp16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}
inline int16_t Clamp16(double v) {
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return static_cast<int16_t>(v);
}
inline uint16_t ClampU16(int64_t v) {
    return static_cast<uint16_t>(std::clamp<int64_t>(v, 0, 65535));
}

// Integer right-aligned in w characters (the field grows when needed). Str(5, 3) == "  5".
std::string Str(int64_t v, int w = 0);
// Real in w:d notation: right-aligned, d decimals, the field grows. Str(3.14159, 8, 3) ==
// "   3.142".
std::string Str(double v, int w, int d);
// Exponent form of width w (w >= 10): sign position (' ' or '-'), one digit, '.', w-9 digits,
// 'E', exponent sign, four exponent digits. ExpStr(123456, 10) == " 1.2E+0005";
// ExpStr(x, 23) is the 23-character form (14 digits after the point) of settings files.
// A width below 10 still gives one digit after the point (field grows, as the original).
std::string ExpStr(double v, int w = 23);
// The w:d/E fields of the tables: w:d below 100000 (negative values always w:d),
// otherwise the 10-character exponent form.
std::string StrOrExp(double v, int w, int d);

// Reading: any decimal or exponent notation with surrounding blanks; 0 when nothing converts.
int64_t ValInt(std::string_view s);
double ValReal(std::string_view s);
// Variants that report failure (nothing, or trailing garbage, or out of range).
std::optional<int64_t> TryValInt(std::string_view s);
std::optional<double> TryValReal(std::string_view s);

// Fixed-column fields of the system's text files: len characters from column from1 (counted
// from 1), fewer at the end of the line, none when from1 is outside it.
inline std::string_view Copy(std::string_view s, std::size_t from1,
                             std::size_t len = std::string_view::npos) {
    if (from1 < 1 || from1 > s.size()) return {};
    return s.substr(from1 - 1, len);
}

// s without the characters of `blanks` at either end; each file kind names its own blanks.
inline std::string_view TrimOf(std::string_view s, std::string_view blanks) {
    const std::size_t first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

}  // namespace vd::rtl
