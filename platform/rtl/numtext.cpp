#include "numtext.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace vd::rtl {
namespace {

// The exact decimal expansion of a finite non-negative double: every binary fraction has a
// finite decimal one, so rounding on it is true rounding of the stored value.
struct Decimal {
    std::string digits;  // no sign, no point; at least one digit
    int point = 0;       // digits before the decimal point
};

// Multiplies a little-endian decimal digit string by m (m * 9 + carry fits in 64 bits).
void MulSmall(std::vector<uint8_t>& d, uint64_t m) {
    uint64_t carry = 0;
    for (auto& digit : d) {
        const uint64_t v = digit * m + carry;
        digit = static_cast<uint8_t>(v % 10);
        carry = v / 10;
    }
    for (; carry; carry /= 10) d.push_back(static_cast<uint8_t>(carry % 10));
}

// Built by integer arithmetic rather than printf, whose decimal point follows the locale.
Decimal Exact(double a) {
    Decimal r;
    if (a == 0) {
        r.digits.assign(1, '0');
        r.point = 1;
        return r;
    }
    int e = 0;
    const double f = std::frexp(a, &e);
    uint64_t mant = static_cast<uint64_t>(std::ldexp(f, 53));  // a = mant * 2^(e - 53)
    int k = e - 53;
    while (k < 0 && (mant & 1) == 0) mant >>= 1, ++k;
    std::vector<uint8_t> d;
    for (uint64_t m = mant; m; m /= 10) d.push_back(static_cast<uint8_t>(m % 10));
    int fracDigits = 0;
    if (k >= 0) {
        for (int left = k; left > 0; left -= 28) MulSmall(d, uint64_t{1} << std::min(left, 28));
    } else {
        // mant / 2^n = mant * 5^n / 10^n
        fracDigits = -k;
        for (int left = fracDigits; left > 0; left -= 12) {
            uint64_t p = 1;
            for (int i = 0; i < std::min(left, 12); ++i) p *= 5;
            MulSmall(d, p);
        }
    }
    while (static_cast<int>(d.size()) <= fracDigits) d.push_back(0);  // one integer digit
    r.digits.reserve(d.size());
    for (auto it = d.rbegin(); it != d.rend(); ++it) r.digits += static_cast<char>('0' + *it);
    r.point = static_cast<int>(d.size()) - fracDigits;
    return r;
}

// Keeps the first `keep` digits of d, rounding half away from zero on the digits that go.
// Returns true when a carry added a digit in front.
bool RoundDigits(std::string& d, std::size_t keep) {
    if (d.size() < keep) d.append(keep - d.size(), '0');
    const bool up = d.size() > keep && d[keep] >= '5';
    d.resize(keep);
    if (!up) return false;
    for (std::size_t i = keep; i-- > 0;) {
        if (d[i] == '9') {
            d[i] = '0';
        } else {
            ++d[i];
            return false;
        }
    }
    d.insert(d.begin(), '1');
    return true;
}

std::string PadLeft(std::string s, int w) {
    if (w > 0 && static_cast<int>(s.size()) < w)
        s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
    return s;
}

std::string NonFinite(double v) {
    if (std::isnan(v)) return "NAN";
    return v < 0 ? "-INF" : "+INF";
}

std::string_view TrimBlanks(std::string_view s) {
    return TrimOf(s, " \t\r\n");
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Checks the number grammar: [sign] (digits [. digits*] | . digits) [(e|E) [sign] digits].
// On success says whether a point or an exponent appeared.
bool CheckNumber(std::string_view s, bool& isReal) {
    std::size_t i = 0;
    isReal = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t intDigits = 0, fracDigits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++intDigits;
    if (i < s.size() && s[i] == '.') {
        isReal = true;
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i, ++fracDigits;
    }
    if (intDigits + fracDigits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        isReal = true;
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        std::size_t expDigits = 0;
        while (i < s.size() && IsDigit(s[i])) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == s.size();
}

// True when a number text that from_chars found out of range is tiny rather than huge.
bool Underflows(std::string_view s) {
    std::size_t i = 0;
    long lead = 0;  // position of the first significant digit relative to the point
    bool seenPoint = false, seenDigit = false;
    long intCount = 0, zerosAfterPoint = 0;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        const char c = s[i];
        if (c == '.') {
            seenPoint = true;
        } else if (IsDigit(c)) {
            if (!seenDigit && c == '0') {
                if (seenPoint) ++zerosAfterPoint;
                continue;
            }
            seenDigit = true;
            if (!seenPoint) ++intCount;
        }
    }
    if (!seenDigit) return true;
    lead = intCount > 0 ? intCount : -zerosAfterPoint;
    long exp = 0;
    if (i < s.size()) {
        ++i;
        bool neg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
        for (; i < s.size(); ++i) exp = std::min(exp * 10 + (s[i] - '0'), 1000000L);
        if (neg) exp = -exp;
    }
    return lead + exp < 0;
}

}  // namespace

int64_t Round(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (x <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    const double t = std::floor(x);
    const double diff = x - t;
    auto r = static_cast<int64_t>(t);
    if (diff > 0.5 || (diff == 0.5 && (r & 1) != 0)) ++r;
    return r;
}

int64_t Trunc(double x) {
    if (std::isnan(x)) return 0;
    if (x >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (x <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(x);
}

std::string Str(int64_t v, int w) {
    return PadLeft(std::to_string(v), w);
}

std::string Str(double v, int w, int d) {
    if (!std::isfinite(v)) return PadLeft(NonFinite(v), w);
    d = std::clamp(d, 0, 2000);
    Decimal x = Exact(std::fabs(v));
    RoundDigits(x.digits, static_cast<std::size_t>(x.point + d));
    if (x.digits.size() > static_cast<std::size_t>(x.point + d)) ++x.point;  // carry
    std::string intPart = x.digits.substr(0, static_cast<std::size_t>(x.point));
    const std::string frac = x.digits.substr(static_cast<std::size_t>(x.point));
    const auto nz = intPart.find_first_not_of('0');
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    const bool zero = x.digits.find_first_not_of('0') == std::string::npos;
    std::string s = (v < 0 && !zero) ? "-" : "";
    s += intPart;
    if (d > 0) s += "." + frac;
    return PadLeft(std::move(s), w);
}

std::string ExpStr(double v, int w) {
    if (!std::isfinite(v)) return PadLeft(NonFinite(v), w);
    const int after = std::clamp(w - 9, 1, 2000);
    const std::size_t keep = static_cast<std::size_t>(after) + 1;
    std::string digits;
    int exp = 0;
    if (v == 0) {
        digits.assign(keep, '0');
    } else {
        const Decimal x = Exact(std::fabs(v));
        const auto first = x.digits.find_first_not_of('0');
        digits = x.digits.substr(first);
        exp = x.point - static_cast<int>(first) - 1;
        if (RoundDigits(digits, keep)) {
            digits.resize(keep);
            ++exp;
        }
    }
    std::string s(1, v < 0 ? '-' : ' ');
    s += digits[0];
    s += '.';
    s.append(digits, 1, std::string::npos);
    s += 'E';
    s += exp < 0 ? '-' : '+';
    std::string e = std::to_string(exp < 0 ? -exp : exp);
    if (e.size() < 4) e.insert(0, 4 - e.size(), '0');
    s += e;
    return s;
}

std::string StrOrExp(double v, int w, int d) {
    if (v < 100000 || std::isnan(v)) return Str(v, w, d);
    return ExpStr(v, 10);
}

std::optional<double> TryValReal(std::string_view s) {
    s = TrimBlanks(s);
    bool isReal = false;
    if (!CheckNumber(s, isReal)) return std::nullopt;
    const bool neg = s.front() == '-';
    if (s.front() == '+' || s.front() == '-') s.remove_prefix(1);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc::result_out_of_range) {
        if (!Underflows(s)) return std::nullopt;
        v = 0;
    } else if (ec != std::errc() || end != s.data() + s.size()) {
        return std::nullopt;
    }
    return neg ? -v : v;
}

std::optional<int64_t> TryValInt(std::string_view s) {
    s = TrimBlanks(s);
    bool isReal = false;
    if (!CheckNumber(s, isReal)) return std::nullopt;
    if (!isReal) {
        std::string_view t = s;
        if (t.front() == '+') t.remove_prefix(1);
        int64_t v = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
        if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
        return v;
    }
    // "1e3" and "1.5E+0005" name whole numbers too; a fraction is no integer.
    const auto r = TryValReal(s);
    const std::string_view mantissa = s.substr(0, s.find_first_of("eE"));
    const bool tiny = r && *r == 0 && mantissa.find_first_of("123456789") != std::string_view::npos;
    if (!r || tiny || *r != std::floor(*r) || *r >= 9.2233720368547758e18 ||
        *r < -9.2233720368547758e18)
        return std::nullopt;
    return static_cast<int64_t>(*r);
}

int64_t ValInt(std::string_view s) {
    return TryValInt(s).value_or(0);
}
double ValReal(std::string_view s) {
    return TryValReal(s).value_or(0.0);
}

}  // namespace vd::rtl
