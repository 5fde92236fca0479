/*
 * Draws the installed pictures from code, so no image files are needed as sources. The picture
 * functions at the end fix the layouts and build them from shared pieces: rectangles, lines,
 * ellipses, a sampled curve and block letters. Later calls paint over earlier ones, so the order
 * of calls decides what stays visible. Shapes reach the bitmap through Plot or FillRect, which
 * both clip at its edges, and colours are 0xRRGGBB.
 */
#include "tools/gensamples/drawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace vd::gensamples {

namespace {

void Plot(Bitmap& b, int x, int y, uint32_t c) {
    if (x >= 0 && y >= 0 && x < b.Width && y < b.Height) b.At(x, y) = c;
}

// Mixes the three colour bytes separately, so no carry passes between them. t must lie in 0..1: 0
// gives a, 1 gives c, and halfway between 0xA6 and 0xFF is 210.5, rounded to 211.
uint32_t Blend(uint32_t a, uint32_t c, double t) {
    auto ch = [&](int s) {
        const double v = ((a >> s) & 0xFF) * (1 - t) + ((c >> s) & 0xFF) * t;
        return uint32_t(std::lround(v)) << s;
    };
    return ch(16) | ch(8) | ch(0);
}

// Glyphs of 7 rows of 5 columns, '#' set.
const std::map<std::u32string, std::vector<const char*>>& Font() {
    // Built at the first call and kept. The keys are Cyrillic capitals, so a Latin letter of the
    // same shape is not found, nor is a small letter.
    static const std::map<std::u32string, std::vector<const char*>> f = {
        {U" ", {".....", ".....", ".....", ".....", ".....", ".....", "....."}},
        {U"-", {".....", ".....", ".....", "#####", ".....", ".....", "....."}},
        {U".", {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
        {U"0", {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
        {U"1", {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
        {U"2", {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
        {U"3", {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
        {U"4", {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
        {U"5", {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
        {U"6", {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
        {U"7", {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
        {U"8", {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
        {U"9", {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
        {U"А", {"..#..", ".#.#.", "#...#", "#...#", "#####", "#...#", "#...#"}},
        {U"Б", {"#####", "#....", "#....", "####.", "#...#", "#...#", "####."}},
        {U"В", {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
        {U"Д", {"..##.", ".#.#.", ".#.#.", ".#.#.", ".#.#.", "#####", "#...#"}},
        {U"Е", {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
        {U"И", {"#...#", "#...#", "#..##", "#.#.#", "##..#", "#...#", "#...#"}},
        {U"Л", {"..###", ".#..#", ".#..#", ".#..#", ".#..#", ".#..#", "#...#"}},
        {U"О", {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
        {U"Р", {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
        {U"Т", {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
        {U"Я", {".####", "#...#", "#...#", ".####", "..#.#", ".#..#", "#...#"}},
        {U"Х", {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
        {U"М", {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
        {U"Г", {"#####", "#....", "#....", "#....", "#....", "#....", "#...."}},
        {U"З", {".###.", "#...#", "....#", "..##.", "....#", "#...#", ".###."}},
        {U"Ж", {"#.#.#", "#.#.#", ".###.", "..#..", ".###.", "#.#.#", "#.#.#"}},
        {U"Н", {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
        {U"Ф", {"..#..", ".###.", "#.#.#", "#.#.#", ".###.", "..#..", "..#.."}},
    };
    return f;
}

// Splits UTF-8 into one-character strings, the form of the font's keys. One- and two-byte
// sequences are decoded: the bytes D0 94 give (0x10 << 6) | 0x14 = 0x414, the letter Д. Each byte
// of a longer sequence becomes its own '?', so such a character takes up three or four cells.
std::vector<std::u32string> Letters(std::string_view utf8) {
    std::vector<std::u32string> out;
    for (std::size_t i = 0; i < utf8.size();) {
        // Unsigned, because a plain char may be negative for bytes from 0x80 up and would then
        // pass the test for ASCII.
        const unsigned char c = utf8[i];
        char32_t cp;
        int n;
        if (c < 0x80)
            cp = c, n = 1;
        else if ((c >> 5) == 6 && i + 1 < utf8.size())
            cp = ((c & 0x1F) << 6) | (utf8[i + 1] & 0x3F), n = 2;
        else
            cp = '?', n = 1;
        out.push_back(std::u32string(1, cp));
        i += n;
    }
    return out;
}

}  // namespace

// The ranges are clamped before looping, so parts outside the bitmap cost nothing, and a rectangle
// with x1 <= x0 or y1 <= y0 draws nothing.
void FillRect(Bitmap& b, int x0, int y0, int x1, int y1, uint32_t c) {
    for (int y = std::max(0, y0); y < std::min(b.Height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(b.Width, x1); ++x) b.At(x, y) = c;
}

// The border lies inside the rectangle and is t pixels thick; the four strips overlap at the
// corners in the same colour.
void FrameRect(Bitmap& b, int x0, int y0, int x1, int y1, int t, uint32_t c) {
    FillRect(b, x0, y0, x1, y0 + t, c);
    FillRect(b, x0, y1 - t, x1, y1, c);
    FillRect(b, x0, y0, x0 + t, y1, c);
    FillRect(b, x1 - t, y0, x1, y1, c);
}

// Bresenham's line in whole numbers, for any direction, with both ends drawn. From (0,0) to (4,2)
// the error starts at 4 - 2 = 2 and the pixels are (0,0), (1,1), (2,1), (3,2), (4,2).
void Line(Bitmap& b, int x0, int y0, int x1, int y1, int thick, uint32_t c) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    // The square brush covers offsets 0..0 for thickness 1, 0..1 for 2 and -1..1 for 3, so an even
    // thickness leans right and down.
    const int lo = -(thick - 1) / 2, hi = thick / 2;
    for (;;) {
        for (int oy = lo; oy <= hi; ++oy)
            for (int ox = lo; ox <= hi; ++ox) Plot(b, x0 + ox, y0 + oy, c);
        if (x0 == x1 && y0 == y1) break;
        // Both tests below must use the error from before the step, so it is saved first; a
        // diagonal move passes both.
        const int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

// The ellipse equation is multiplied out, so a zero radius divides by nothing and leaves a
// straight line. Starting each product with a double keeps the fourth powers from overflowing int.
void FillEllipse(Bitmap& b, int cx, int cy, int rx, int ry, uint32_t c) {
    for (int y = -ry; y <= ry; ++y)
        for (int x = -rx; x <= rx; ++x)
            if (double(x) * x * ry * ry + double(y) * y * rx * rx <= double(rx) * rx * ry * ry)
                Plot(b, cx + x, cy + y, c);
}

void Gradient(Bitmap& b, uint32_t top, uint32_t bottom) {
    for (int y = 0; y < b.Height; ++y) {
        // Dividing by Height - 1 makes the last row exactly the bottom colour; a bitmap of one row
        // takes the top colour instead of dividing by zero.
        const uint32_t c = Blend(top, bottom, b.Height > 1 ? double(y) / (b.Height - 1) : 0);
        for (int x = 0; x < b.Width; ++x) b.At(x, y) = c;
    }
}

// Samples y at each whole column and joins neighbours, so steep slopes have no gaps. With x1 equal
// to x0 nothing is drawn.
void Curve(Bitmap& b, int x0, int x1, const std::function<double(int)>& y, int thick, uint32_t c) {
    int px = x0, py = int(std::lround(y(x0)));
    for (int x = x0 + 1; x <= x1; ++x) {
        const int ny = int(std::lround(y(x)));
        Line(b, px, py, x, ny, thick, c);
        px = x;
        py = ny;
    }
}

int TextWidth(std::string_view utf8, int scale) {
    // A letter takes 5 columns and a gap of 1, and the gap after the last one is dropped: four
    // letters at scale 4 give 4 * 6 * 4 - 4 = 92. Empty text gives -scale.
    return int(Letters(utf8).size()) * 6 * scale - scale;
}

// A character without a glyph leaves a blank cell but still advances, so the result equals
// TextWidth for the same text and centring stays right.
int Text(Bitmap& b, int x, int y, std::string_view utf8, int scale, uint32_t c) {
    int cx = x;
    for (const auto& l : Letters(utf8)) {
        const auto it = Font().find(l);
        if (it != Font().end()) {
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (it->second[row][col] == '#')
                        FillRect(b, cx + col * scale, y + row * scale, cx + (col + 1) * scale,
                                 y + (row + 1) * scale, c);
        }
        cx += 6 * scale;
    }
    return cx - x - scale;
}

namespace {

constexpr uint32_t White = 0xFFFFFF, Navy = 0x000080, Red = 0xFF0000, Grey = 0x808080,
                   Green = 0x008000, Teal = 0x008080, SkyBlue = 0xA6CAF0, Cream = 0xFFFBF0,
                   Black = 0x000000, Silver = 0xC0C0C0, Maroon = 0x800000, Blue = 0x0000FF;

// A Gaussian whose width is the standard deviation: one width from the centre the height has
// fallen to about 0.61 of its peak.
double Bump(double x, double at, double width, double height) {
    const double u = (x - at) / width;
    return height * std::exp(-0.5 * u * u);
}

// A small chromatogram: baseline at `base`, peaks rising upwards by the given heights.
void Chromatogram(Bitmap& b, int x0, int x1, int base, double scale, int thick, uint32_t c) {
    const double span = x1 - x0;
    Curve(
        b, x0, x1,
        [&](int x) {
            // t runs from 0 to 1 across the picture, so peak places and widths scale with it. The
            // tallest peak has height 1, which makes scale roughly its height in pixels; y grows
            // downwards, hence the subtraction.
            const double t = (x - x0) / span;
            const double h = Bump(t, 0.12, 0.012, 0.55) + Bump(t, 0.27, 0.015, 1.0) +
                             Bump(t, 0.42, 0.018, 0.7) + Bump(t, 0.49, 0.018, 0.45) +
                             Bump(t, 0.66, 0.022, 0.85) + Bump(t, 0.85, 0.026, 0.35);
            return base - h * scale;
        },
        thick, c);
}

void Axes(Bitmap& b, int x0, int y0, int x1, int y1, uint32_t c) {
    Line(b, x0, y1, x1, y1, 1, c);
    Line(b, x0, y0, x0, y1, 1, c);
    // The tick steps are whole-number divisions, so the plot must be at least 10 pixels wide and 5
    // high: a step of zero would never end the loop.
    for (int x = x0; x <= x1; x += (x1 - x0) / 10) Line(b, x, y1, x, y1 + 3, 1, c);
    for (int y = y1; y >= y0; y -= (y1 - y0) / 5) Line(b, x0 - 3, y, x0, y, 1, c);
}

// The face the two switch buttons share: a grey-framed white field.
Bitmap SwitchButtonFace() {
    Bitmap b(32, 32, Silver);
    FrameRect(b, 0, 0, 32, 32, 1, Grey);
    FillRect(b, 3, 3, 29, 29, White);
    return b;
}

}  // namespace

Bitmap LogoPicture() {
    Bitmap b(337, 213, White);
    FrameRect(b, 0, 0, b.Width, b.Height, 3, Navy);
    FrameRect(b, 6, 6, b.Width - 6, b.Height - 6, 1, SkyBlue);
    const char* title = "ВЕДАЛИТ-6";
    // Centred by measuring first: nine letters at scale 4 are 212 wide, so the text starts at (337
    // - 212) / 2 = 62.
    Text(b, (b.Width - TextWidth(title, 4)) / 2, 18, title, 4, Navy);
    Axes(b, 30, 70, 307, 180, Grey);
    // Drawn after the axes: the curve is two pixels thick, so its baseline covers rows 179 and 180
    // and hides the horizontal axis beneath it.
    Chromatogram(b, 31, 305, 179, 100, 2, Red);
    const char* line = "ХРОМАТОГРАФ";
    Text(b, (b.Width - TextWidth(line, 2)) / 2, 190, line, 2, Teal);
    return b;
}

Bitmap SmallLogoPicture() {
    Bitmap b(170, 128, White);
    // Overwrites the whole bitmap, so it has to come before the frame and the text.
    Gradient(b, SkyBlue, White);
    FrameRect(b, 0, 0, b.Width, b.Height, 2, Navy);
    Text(b, (b.Width - TextWidth("ВД-6", 4)) / 2, 12, "ВД-6", 4, Navy);
    Axes(b, 14, 52, 156, 112, Grey);
    Chromatogram(b, 15, 155, 111, 55, 2, Green);
    return b;
}

Bitmap ViewerPicture() {
    Bitmap b(400, 260, Cream);
    FrameRect(b, 0, 0, b.Width, b.Height, 2, Navy);
    // The grid steps 34 and 38 equal the tick steps Axes works out, 340 / 10 and 190 / 5, so grid
    // lines and ticks meet.
    for (int x = 40; x <= 380; x += 34) Line(b, x, 30, x, 220, 1, Silver);
    for (int y = 30; y <= 220; y += 38) Line(b, 40, y, 380, y, 1, Silver);
    Axes(b, 40, 30, 380, 220, Black);
    Chromatogram(b, 41, 378, 219, 170, 2, Blue);
    Text(b, 40, 232, "ИЗОБРАЖЕНИЯ", 2, Maroon);
    return b;
}

Bitmap GraphSwitchPicture() {
    Bitmap b = SwitchButtonFace();
    Axes(b, 5, 6, 27, 26, Black);
    // Across 21 columns the tallest peak is centred at column 5.67, between two samples, so it
    // comes out about 10 pixels high rather than 17.
    Chromatogram(b, 6, 27, 25, 17, 1, Red);
    return b;
}

Bitmap TableSwitchPicture() {
    Bitmap b = SwitchButtonFace();
    FillRect(b, 4, 4, 28, 9, Navy);
    // Row lines fall at 9, 14, 19 and 24, below the navy heading; the column lines at 4, 12, 20
    // and 28 run through the heading too.
    for (int y = 9; y <= 28; y += 5) Line(b, 4, y, 27, y, 1, Grey);
    for (int x = 4; x <= 28; x += 8) Line(b, x, 4, x, 27, 1, Grey);
    return b;
}

Bitmap LabPicture() {
    Bitmap b(240, 120, White);
    FrameRect(b, 0, 0, b.Width, b.Height, 2, Teal);
    // A flask: a neck, a round body and the liquid in it.
    FillRect(b, 40, 18, 56, 50, Silver);
    // Painted from back to front: the liquid covers the lower body and leaves a silver rim, and
    // the two white bubbles must follow the liquid or they would vanish under it.
    FillEllipse(b, 48, 78, 30, 28, Silver);
    FillEllipse(b, 48, 82, 26, 22, SkyBlue);
    FillRect(b, 36, 14, 60, 19, Grey);
    FillEllipse(b, 40, 86, 4, 4, White);
    FillEllipse(b, 54, 78, 3, 3, White);
    // Eleven letters at scale 2 are 130 wide, from 96 to 226, the same span as the curve below.
    Text(b, 96, 30, "ЛАБОРАТОРИЯ", 2, Navy);
    Text(b, 96, 56, "ВЕДАЛИТ-6", 2, Maroon);
    Chromatogram(b, 96, 226, 104, 26, 1, Green);
    return b;
}

}  // namespace vd::gensamples
