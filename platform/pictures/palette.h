// The system palette and its nearest-colour lookup, both fixed when the program is built: a
// picture costs no table at start-up, and the lookup can be checked by the compiler.
#pragma once
#include <array>
#include <cstdint>

namespace vd::pictures {

// The 20 colours of the default system palette, in the order the window system keeps them:
// the ten low entries (dark VGA colours, light grey, money green, sky blue), then the ten
// high ones (cream, medium grey, dark grey, bright VGA colours, white).
inline constexpr std::array<uint32_t, 20> SystemColours = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
    0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
    0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};

namespace palette_detail {

constexpr int Channel(uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

constexpr long Distance(uint32_t a, uint32_t b) {
    long d = 0;
    for (int shift : {16, 8, 0}) {
        const long c = Channel(a, shift) - Channel(b, shift);
        d += c * c;
    }
    return d;
}

// The colour cube cut into 16 x 16 x 16 cells of 16 levels per channel; each cell keeps, as
// a bit set in palette order, only the entries that can be nearest to some colour inside it
// (its distance to the cell's nearest corner is not beyond the smallest distance to a
// farthest corner). Scanning those with the same rule as the full scan gives the same
// answer, ties included.
inline constexpr int CellBits = 4;
inline constexpr int Cells = 256 >> CellBits;
inline constexpr int CellSpan = (1 << CellBits) - 1;

constexpr long AxisDistance(int v, int lo, bool farthest) {
    const int hi = lo + CellSpan;
    long d;
    if (farthest) {
        const int a = v > lo ? v - lo : lo - v, b = v > hi ? v - hi : hi - v;
        d = a > b ? a : b;
    } else {
        d = v < lo ? lo - v : v > hi ? v - hi : 0;
    }
    return d * d;
}

using CellTable = std::array<uint32_t, std::size_t(Cells) * Cells * Cells>;

// The distances split by channel, so that a cell adds three numbers per entry.
struct AxisTables {
    long nearest[20][3][Cells];
    long farthest[20][3][Cells];
};

constexpr AxisTables MakeAxisTables() {
    AxisTables a{};
    for (std::size_t i = 0; i < SystemColours.size(); ++i)
        for (int k = 0; k < 3; ++k)
            for (int c = 0; c < Cells; ++c) {
                const int v = Channel(SystemColours[i], 16 - 8 * k);
                a.nearest[i][k][c] = AxisDistance(v, c << CellBits, false);
                a.farthest[i][k][c] = AxisDistance(v, c << CellBits, true);
            }
    return a;
}

constexpr CellTable MakeCandidates() {
    constexpr AxisTables a = MakeAxisTables();
    CellTable t{};
    std::size_t cell = 0;
    for (int cr = 0; cr < Cells; ++cr)
        for (int cg = 0; cg < Cells; ++cg)
            for (int cb = 0; cb < Cells; ++cb, ++cell) {
                long bound = a.farthest[0][0][cr] + a.farthest[0][1][cg] + a.farthest[0][2][cb];
                for (std::size_t i = 1; i < 20; ++i) {
                    const long far =
                        a.farthest[i][0][cr] + a.farthest[i][1][cg] + a.farthest[i][2][cb];
                    if (far < bound) bound = far;
                }
                uint32_t set = 0;
                for (std::size_t i = 0; i < 20; ++i)
                    if (a.nearest[i][0][cr] + a.nearest[i][1][cg] + a.nearest[i][2][cb] <= bound)
                        set |= uint32_t(1) << i;
                t[cell] = set;
            }
    return t;
}

inline constexpr CellTable Candidates = MakeCandidates();

}  // namespace palette_detail

// Index of the nearest palette colour by squared RGB distance; the first of equals wins.
constexpr int NearestPaletteIndex(uint32_t rgb) {
    using namespace palette_detail;
    const std::size_t cell = (std::size_t(Channel(rgb, 16) >> CellBits) * Cells +
                              std::size_t(Channel(rgb, 8) >> CellBits)) *
                                 Cells +
                             std::size_t(Channel(rgb, 0) >> CellBits);
    int best = 0;
    long bestDist = -1;
    for (uint32_t set = Candidates[cell]; set != 0; set &= set - 1) {
        const int i = __builtin_ctz(set);
        const long d = Distance(rgb, SystemColours[std::size_t(i)]);
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

// The same answer by scanning all twenty entries (the reference the fast lookup must match).
constexpr int NearestPaletteIndexByScan(uint32_t rgb) {
    int best = 0;
    long bestDist = -1;
    for (int i = 0; i < int(SystemColours.size()); ++i) {
        const long d = palette_detail::Distance(rgb, SystemColours[std::size_t(i)]);
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

}  // namespace vd::pictures
