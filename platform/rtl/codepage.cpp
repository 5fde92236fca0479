/*
 * Converts text between UTF-8, cp1251 and cp866 and changes the case of cp1251 letters. Both code
 * pages share ASCII below 0x80, so a table of 128 characters describes each. The table conversions
 * go through Unicode: from a code page by direct index, to one by binary search in a sorted
 * reverse of its table. A character the target lacks, or malformed UTF-8, becomes '?' and does not
 * stop the conversion. DosLettersToWin alone works by shifting ranges of bytes. The reverse and
 * case tables are built on first use and only read after that.
 */
#include "codepage.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vd::rtl {
namespace {

// clang-format off
// Upper halves of the two code pages. Code 0x98 has no character in cp1251; it maps to the
// C1 control U+0098 so that every byte survives a trip through Unicode.
constexpr std::array<char16_t, 128> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// The order is that of the bytes, not of Unicode: the small letters break off after 0xAF and go on
// at 0xE0, behind the frame characters.
constexpr std::array<char16_t, 128> kCp866High = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,
};
// clang-format on

void AppendUtf8(std::string& out, char32_t c) {
    // Each branch takes the shortest form that holds c: U+0416 is below 0x800 and becomes the two
    // bytes 0xD0 0x96.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Lies above 0x10FFFF, the last code point, so it cannot be mistaken for a decoded character.
constexpr char32_t kBad = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at s[i], advancing i; malformed input yields kBad and moves on
// by one byte so that the rest of the text still converts.
char32_t NextUtf8(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int extra;
    char32_t c;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, c = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kBad;
    }
    // i + extra is the index of the last byte needed. A sequence cut off by the end of the text
    // gives one kBad for each byte left, so 0xE2 0x82 at the end turns into two.
    if (i + extra >= s.size()) {
        ++i;
        return kBad;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kBad;
        }
        c = (c << 6) | (b & 0x3F);
    }
    i += extra + 1;
    // min refuses a character written longer than necessary, such as 0xC0 0x80 for U+0000. Here i
    // is already past the whole sequence, so one with a forbidden value yields a single kBad.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kBad;
    return c;
}

struct Reverse {
    // Unicode -> byte for the upper half; built once from the table.
    std::array<std::pair<char16_t, unsigned char>, 128> sorted{};
    explicit Reverse(const std::array<char16_t, 128>& high) {
        for (int k = 0; k < 128; ++k) sorted[k] = {high[k], static_cast<unsigned char>(128 + k)};
        // Sorting the pairs orders them by character, which the binary search in Find relies on;
        // the byte travels along.
        std::sort(sorted.begin(), sorted.end());
    }
    int Find(char32_t c) const {
        if (c < 0x80) return static_cast<int>(c);
        // Without this the cast to char16_t below would cut U+10410 down to 0x0410 and find a
        // Cyrillic letter.
        if (c > 0xFFFF) return -1;
        // Bytes in the table start at 128, so a pair with byte 0 sorts just before the entry for c
        // and the search lands on that entry.
        auto it = std::lower_bound(sorted.begin(), sorted.end(),
                                   std::pair<char16_t, unsigned char>(static_cast<char16_t>(c), 0));
        if (it != sorted.end() && it->first == c) return it->second;
        return -1;
    }
};

const Reverse& Reverse1251() {
    static const Reverse r(kCp1251High);
    return r;
}
const Reverse& Reverse866() {
    static const Reverse r(kCp866High);
    return r;
}

std::string ToUtf8(std::string_view s, const std::array<char16_t, 128>& high) {
    std::string out;
    // Two bytes are what a Cyrillic letter takes; characters from U+0800 up take three and may
    // make the string grow.
    out.reserve(s.size() * 2);
    for (char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        AppendUtf8(out, b < 0x80 ? char32_t(b) : char32_t(high[b - 0x80]));
    }
    return out;
}

std::string FromUtf8(std::string_view s, const Reverse& rev) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const char32_t c = NextUtf8(s, i);
        const int b = c == kBad ? -1 : rev.Find(c);
        out += b < 0 ? '?' : static_cast<char>(b);
    }
    return out;
}

std::string Recode(std::string_view s, const std::array<char16_t, 128>& fromHigh,
                   const Reverse& to) {
    std::string out;
    out.reserve(s.size());
    for (char ch : s) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out += ch;
            continue;
        }
        // Byte 0x80 of cp866 goes through U+0410 to 0xC0 in cp1251; the frame character 0xC4,
        // U+2500, has no place there and becomes '?'.
        const int t = to.Find(fromHigh[b - 0x80]);
        out += t < 0 ? '?' : static_cast<char>(t);
    }
    return out;
}

// Pairs of (lower, upper) cp1251 letters outside the two contiguous runs.
constexpr std::array<std::pair<unsigned char, unsigned char>, 15> kCaseExtra = {{
    {0x90, 0x80},
    {0x83, 0x81},
    {0x9A, 0x8A},
    {0x9C, 0x8C},
    {0x9D, 0x8D},
    {0x9E, 0x8E},
    {0x9F, 0x8F},
    {0xA2, 0xA1},
    {0xBC, 0xA3},
    {0xB4, 0xA5},
    {0xB8, 0xA8},
    {0xBA, 0xAA},
    {0xBF, 0xAF},
    {0xB3, 0xB2},
    {0xBE, 0xBD},
}};

struct CaseTables {
    std::array<unsigned char, 256> up{}, low{};
    CaseTables() {
        // Every byte first maps to itself, so digits, signs and letters without a pair come out
        // unchanged.
        for (int b = 0; b < 256; ++b) up[b] = low[b] = static_cast<unsigned char>(b);
        for (int b = 'a'; b <= 'z'; ++b) {
            up[b] = static_cast<unsigned char>(b - 32);
            low[b - 32] = static_cast<unsigned char>(b);
        }
        // In cp1251 the capitals 0xC0 to 0xDF lie 32 below the small letters 0xE0 to 0xFF, the
        // same distance as in ASCII.
        for (int b = 0xE0; b <= 0xFF; ++b) {
            up[b] = static_cast<unsigned char>(b - 32);
            low[b - 32] = static_cast<unsigned char>(b);
        }
        for (auto [l, u] : kCaseExtra) {
            up[l] = u;
            low[u] = l;
        }
    }
};

const CaseTables& Cases() {
    static const CaseTables t;
    return t;
}

std::string MapBytes(std::string_view s, const std::array<unsigned char, 256>& map) {
    std::string out(s);
    // The cast to unsigned char matters: where char is signed, a byte from 0x80 up is negative and
    // would index far outside the table.
    for (char& ch : out) ch = static_cast<char>(map[static_cast<unsigned char>(ch)]);
    return out;
}

}  // namespace

std::string W(std::string_view utf8) {
    return FromUtf8(utf8, Reverse1251());
}
std::string Utf8ToCp1251(std::string_view utf8) {
    return FromUtf8(utf8, Reverse1251());
}
std::string Cp1251ToUtf8(std::string_view cp1251) {
    return ToUtf8(cp1251, kCp1251High);
}
std::string Cp866ToUtf8(std::string_view cp866) {
    return ToUtf8(cp866, kCp866High);
}
std::string Utf8ToCp866(std::string_view utf8) {
    return FromUtf8(utf8, Reverse866());
}
std::string Cp1251ToCp866(std::string_view s) {
    return Recode(s, kCp1251High, Reverse866());
}
std::string Cp866ToCp1251(std::string_view s) {
    return Recode(s, kCp866High, Reverse1251());
}

std::string DosLettersToWin(std::string_view s) {
    std::string out(s);
    for (char& ch : out) {
        const auto b = static_cast<unsigned char>(ch);
        // The capitals and the first 16 small letters, 128 to 175, move to 192 to 239, and the
        // other 16, 224 to 239, move to 240 to 255. Other bytes stay as they are, frame characters
        // included, where Cp866ToCp1251 would put '?' for those. The text must pass through once
        // only: 160 becomes 224, and a second pass would make that 240, another letter.
        if (b >= 128 && b <= 175)
            ch = static_cast<char>(b + 64);
        else if (b >= 224 && b <= 239)
            ch = static_cast<char>(b + 16);
    }
    return out;
}

std::string UpperCp1251(std::string_view s) {
    return MapBytes(s, Cases().up);
}
std::string LowerCp1251(std::string_view s) {
    return MapBytes(s, Cases().low);
}

}  // namespace vd::rtl
