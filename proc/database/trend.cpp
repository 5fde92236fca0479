/*
 * Turns one substance column of a theme into a graph of percent against time, with axes, a fitted
 * line and a ruler, on screen or paper. The shared state is a Trend: TakeTrendColumn fills its
 * values, then a full DrawTrend scales them in place, finds the ranges and has ComputeTrendAxes
 * derive the grid. Readout, fragment and print reuse these values and axes, so they need a drawn
 * graph first. SetFragment just narrows the ranges; DrawTrend without full then shows them and
 * leaves the earlier fit alone. Saving a picture stands apart and works from a finished bitmap.
 */
#include "trend.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/rtl.h"

namespace vd::proc {

using rtl::W;

namespace {

// Where the axis texts stand: the screen and the printed page differ.
struct AxisLabels {
    int timeDx, timeDy;        // time labels at (column + timeDx, bottom + timeDy)
    int captionDx, captionDy;  // the time caption at (left + nx px + captionDx, bottom + captionDy)
    int valueDx, valueDy;      // value labels at (left + valueDx, row + valueDy)
    std::string caption;
};

// Decimals a label needs to show the step: 2.5 is not whole, 25 is, so one place; 10 needs none.
// Below 0.1 it is three without counting.
int Decimals(double step) {
    if (step < 0.1) return 3;
    int d = 0;
    // Steps are powers of ten halved a few times; three places are the most a label shows.
    for (double v = step; d < 3 && std::fabs(v - std::trunc(v)) > 1e-9 * std::max(1.0, v); v *= 10)
        ++d;
    return d;
}

void DrawAxes(vcl::TCanvas& c, const Trend& g, const AxisLabels& l) {
    const TrendAxes& a = g.Axes;
    c.Brush.Style = vcl::bsClear;
    for (int i = 0; i <= a.nx; ++i) {
        const int x = g.Left + i * a.px;
        c.MoveTo(x, g.Top);
        c.LineTo(x, g.Bottom);
        const double v = a.x0 + i * a.sx;
        if (v != 0) c.TextOut(x + l.timeDx, g.Bottom + l.timeDy, rtl::Str(v, 6, a.dx));
    }
    c.TextOut(g.Left + a.nx * a.px + l.captionDx, g.Bottom + l.captionDy, l.caption);
    for (int i = 0; i <= a.ny; ++i) {
        const int row = g.Bottom - i * a.py;
        c.MoveTo(g.Left, row);
        c.LineTo(g.Right, row);
        if (i > 0) c.TextOut(g.Left + l.valueDx, row + l.valueDy, rtl::Str(a.y0 + i * a.sy, 5, a.dy));
    }
    c.TextOut(g.Left + 10, g.Bottom - a.ny * a.py + 2, "C/Co,%");
}

// Goes by the first character alone, with an empty unit taken as days. TimeUnitFactor tells the
// units apart by the same letters, so a new unit belongs in both.
std::string UnitCaption(std::string_view timeUnit) {
    switch (timeUnit.empty() ? 'd' : timeUnit[0]) {
        case 'h': return "t-to,hour";
        case 'm': return "t-to,mon";
        case 'n': return "t-to,min";
        default: return "t-to,days";
    }
}

struct Sums {
    int m = 0;
    double x = 0, y = 0, xy = 0, xx = 0, yy = 0;
};

// Points (green, and maroon joined by a line when active) with the sums of the active ones.
Sums DrawPoints(vcl::TCanvas& c, const Trend& g, const Theme& t, int half) {
    const TrendAxes& a = g.Axes;
    // Pixels per unit come from nx * px, not from the plot's width: px is rounded down, and the
    // points have to agree with the grid lines.
    const double kx = a.nx * a.px / (a.x1 - a.x0), ky = a.ny * a.py / (a.y1 - a.y0);
    auto at = [&](int r) {
        return vcl::Point(int(rtl::Round(kx * (t.RowDay[r] - a.x0))) + g.Left,
                          g.Bottom - int(rtl::Round(ky * (g.TrendValues[r] - a.y0))));
    };
    Sums s;
    // The joining line starts at row 1 even if that row is marked as deleted, so the first active
    // row is joined to it, or to itself.
    vcl::TPoint last = t.ThemeRowCount > 0 ? at(1) : vcl::TPoint{};
    for (int r = 1; r <= t.ThemeRowCount; ++r) {
        const vcl::TPoint p = at(r);
        c.Pen.Color = c.Brush.Color = vcl::clGreen;
        c.Brush.Style = vcl::bsSolid;
        c.Rectangle(p.x - half, p.y - half, p.x + half, p.y + half);
        if (t.RowActive[r] != 1) continue;
        const double x = t.RowDay[r], y = g.TrendValues[r];
        ++s.m;
        s.x += x, s.y += y, s.xy += x * y, s.xx += x * x, s.yy += y * y;
        c.Pen.Color = c.Brush.Color = vcl::clMaroon;
        c.Rectangle(p.x - half, p.y - half, p.x + half, p.y + half);
        c.MoveTo(last.x, last.y);
        c.LineTo(p.x, p.y);
        last = p;
    }
    return s;
}

// Least squares from the sums. For (0, 100) and (10, 150), u = 2 * 1500 - 10 * 250 = 500 and v = 2
// * 100 - 10 * 10 = 100, so a = 5, b = (250 - 50) / 2 = 100, q = 10 * 50 = 500 and r = 1.
void Fit(Trend& g, const Sums& s) {
    if (s.m == 0) {
        // Nothing to fit: no line is drawn.
        g.a = g.b = g.r = 0;
        return;
    }
    const double u = s.m * s.xy - s.x * s.y;
    const double v = s.m * s.xx - s.x * s.x;
    const double q = std::sqrt(std::fabs(v)) * std::sqrt(std::fabs(s.m * s.yy - s.y * s.y));
    // With one active point, or all on the same day, u and v are both 0 and the slope has no
    // value; a very steep line stands in for it.
    g.a = (u == 0 && v == 0) ? 100000 : u / v;
    g.r = q == 0 ? 1 : u / q;
    g.b = (s.y - g.a * s.x) / s.m;
}

void DrawFitLine(vcl::TCanvas& c, const Trend& g) {
    const TrendAxes& a = g.Axes;
    if (!std::isfinite(g.a) || !std::isfinite(g.b)) return;
    const double kx = a.nx * a.px / (a.x1 - a.x0), ky = a.ny * a.py / (a.y1 - a.y0);
    auto row = [&](double x) {
        const double y = g.Bottom - ky * (g.a * x + g.b - a.y0);
        // A steep line can run far off the image. The limit keeps the value within what an int can
        // hold.
        return int(std::clamp(y, -1e6, 1e6));
    };
    auto col = [&](double x) { return int(rtl::Round(kx * (x - a.x0))) + g.Left; };
    c.Pen.Color = vcl::clGreen;
    c.MoveTo(col(g.TrendMinX), row(g.TrendMinX));
    c.LineTo(col(g.TrendMaxX), row(g.TrendMaxX));
}

}  // namespace

std::string TooFewPointsText() {
    return W("Мало точек");
}

// The factor is the number of units in a day, and ApproximateDate divides by it: 48 hours are 48 /
// 24 = 2 days.
double TimeUnitFactor(std::string_view timeUnit) {
    switch (timeUnit.empty() ? 'd' : timeUnit[0]) {
        case 'h': return 24;
        case 'm': return 0.0333;
        case 'n': return 1440;
        default: return 1;
    }
}

void ResetTrend(Trend& g) {
    g.RulerColumn = 100;
    g.FragmentMode = false;
}

bool TakeTrendColumn(Trend& g, const Theme& t, int column) {
    if (column < 1 || column > t.SubstanceCount) return false;
    g.TrendSubstance = t.Cells[0][column];
    for (int r = 1; r <= t.ThemeRowCount; ++r) g.TrendValues[r] = rtl::ValReal(t.Cells[r][column]);
    return true;
}

bool ComputeTrendAxes(Trend& g) {
    TrendAxes& a = g.Axes;
    // Written as a negated comparison so that a span that is not a number is refused too; the test
    // of the limits below does the same.
    if (!(g.TrendMaxX - g.TrendMinX >= 1)) return false;
    // Values no axis can number (a first value of 0 or next to it makes them so) are not
    // drawn: the steps below count in whole multiples of the ranges.
    constexpr double kLargest = 1e12;
    for (double v : {g.TrendMinX, g.TrendMaxX, g.TrendMinY, g.TrendMaxY})
        if (!(std::fabs(v) <= kLargest)) return false;
    a.sx = std::pow(10.0, double(rtl::Trunc(std::log10(g.TrendMaxX - g.TrendMinX))));
    // A flat series has a span of 0, which has no logarithm, so the range is widened: 100 to 100
    // becomes 99.95 to 100.05.
    if (g.TrendMaxY - g.TrendMinY < 0.1) {
        g.TrendMaxY += 0.05;
        g.TrendMinY -= 0.05;
    }
    a.sy = std::pow(10.0, double(rtl::Trunc(std::log10(g.TrendMaxY - g.TrendMinY))));
    // Halves a step until its axis has more than three intervals, and works out the ends anew each
    // time. For times 0 to 10 the step 10 gives 0 to 20 in 2 intervals, 5 gives 0 to 15 in 3, and
    // 2.5 gives 0 to 12.5 in 5.
    for (int halvings = 0;; ++halvings) {
        if (halvings > 200) return false;
        a.x0 = a.sx * double(rtl::Trunc(g.TrendMinX / a.sx));
        a.x1 = a.sx * double(rtl::Trunc(g.TrendMaxX / a.sx) + 1);
        a.y0 = a.sy * double(rtl::Trunc(g.TrendMinY / a.sy));
        a.y1 = a.sy * double(rtl::Trunc(g.TrendMaxY / a.sy) + 1);
        const int64_t nx = rtl::Round((a.x1 - a.x0) / a.sx);
        if (nx <= 3) {
            a.sx /= 2;
            continue;
        }
        const int64_t ny = rtl::Round((a.y1 - a.y0) / a.sy);
        if (ny <= 3) {
            a.sy /= 2;
            continue;
        }
        a.nx = static_cast<uint8_t>(std::min<int64_t>(nx, 255));
        a.ny = static_cast<uint8_t>(std::min<int64_t>(ny, 255));
        break;
    }
    // Whole pixels per interval, so the grid may end short of the rectangle: 303 rows over 6
    // intervals give 50 each, and 3 are left over.
    a.px = static_cast<int16_t>((g.Right - g.Left) / a.nx);
    a.py = static_cast<int16_t>((g.Bottom - g.Top) / a.ny);
    a.dx = Decimals(a.sx);
    a.dy = Decimals(a.sy);
    return a.px > 0 && a.py > 0;
}

bool DrawTrend(vcl::TCanvas& c, int width, int height, Trend& g, const Theme& t, bool full) {
    g.Left = 36;
    g.Top = 4;
    g.Right = width - 4;
    g.Bottom = height - 14;
    if (full) {
        // Copied before the loop, because the first pass overwrites row 1 with 100.
        const double first = g.TrendValues[1];
        for (int r = 1; r <= t.ThemeRowCount; ++r) g.TrendValues[r] = g.TrendValues[r] / first * 100;
        // The starting ranges are inverted, so a theme without rows has a negative time span and
        // ComputeTrendAxes refuses it.
        g.TrendMinX = g.TrendMinY = 1e9;
        g.TrendMaxX = g.TrendMaxY = -1e9;
        for (int r = 1; r <= t.ThemeRowCount; ++r) {
            g.TrendMinX = std::min(g.TrendMinX, t.RowDay[r]);
            g.TrendMaxX = std::max(g.TrendMaxX, t.RowDay[r]);
            g.TrendMinY = std::min(g.TrendMinY, g.TrendValues[r]);
            g.TrendMaxY = std::max(g.TrendMaxY, g.TrendValues[r]);
        }
    }
    // The canvas is still untouched here, but the values and ranges in g have already changed.
    if (!ComputeTrendAxes(g)) return false;
    c.Pen = {};
    c.Brush = {vcl::clWhite, vcl::bsSolid};
    c.FillRect({0, 0, width, height});
    c.Pen.Color = vcl::clNavy;
    c.Font.Color = vcl::clMaroon;
    DrawAxes(c, g, {-30, 1, -60, -12, -30, -6, UnitCaption(t.ThemeTimeUnit.str())});
    const Sums s = DrawPoints(c, g, t, 2);
    if (full) Fit(g, s);
    if (full && s.m > 0) DrawFitLine(c, g);
    // Comes last, over the finished picture: MoveRuler takes the ruler off by drawing it once
    // more, so it must be there already.
    DrawRuler(c, g);
    return true;
}

void DrawRuler(vcl::TCanvas& c, const Trend& g) {
    const vcl::TPen keep = c.Pen;
    c.Pen.Color = vcl::clRed;
    c.Pen.Mode = vcl::pmXor;
    c.MoveTo(g.RulerColumn, g.Top + 2);
    c.LineTo(g.RulerColumn, g.Bottom - 2);
    c.Pen = keep;
}

void MoveRuler(vcl::TCanvas& c, Trend& g, int column) {
    // Erases the ruler at its old column, so it has to come before RulerColumn changes.
    DrawRuler(c, g);
    g.RulerColumn = static_cast<int16_t>(std::clamp(column, g.Left, g.Right));
    DrawRuler(c, g);
}

std::string ApproximateDate(double firstDay, double t, double unitFactor) {
    double d = firstDay + t / unitFactor;
    int year = 1981;
    // A reading far outside any calendar has no date worth a loop of its length.
    if (!std::isfinite(d) || d > 3.7e6) return "?";
    while (d >= 365) {
        d -= (year % 4 == 0) ? 366 : 365;
        ++year;
    }
    static constexpr int kDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int month = 1;
    for (; month <= 12; ++month) {
        // Takes off whole months until the rest is zero or negative. Day 60.5 of a year less 31
        // and 28 leaves 1.5, which March does not use up, so the date is day Trunc(2.5) = 2 of
        // month 3. February has 28 days in leap years too.
        d -= kDays[month];
        if (d == 0) {
            ++month;
            break;
        }
        if (d < 0) {
            d += kDays[month];
            break;
        }
    }
    month = std::min(month, 12);
    return rtl::Str(rtl::Trunc(d + 1)) + "." + rtl::Str(int64_t(month)) + "." + rtl::Str(int64_t(year));
}

TrendReadoutText TrendReadout(const Trend& g, const Theme& t) {
    const TrendAxes& a = g.Axes;
    TrendReadoutText o;
    // The reverse of the scaling in DrawPoints. It divides by nx * px, so the axes must have been
    // computed.
    const double tt = a.x0 + (g.RulerColumn - g.Left) * (a.x1 - a.x0) / (a.nx * a.px);
    o.Time = rtl::Str(tt, 8, 1);
    const int n = t.ThemeRowCount;
    if (n == 0 || tt > t.RowDay[n]) {
        o.Content = "  *";
    } else {
        int k = 1;
        while (k <= n && !(t.RowDay[k] > tt)) ++k;
        double v;
        if (k == 1) {
            v = g.TrendValues[1];
        } else if (k > n) {
            v = g.TrendValues[n];
        } else {
            // Row k is later than tt and row k - 1 is not, so the span is above 0 even when
            // several rows share a day.
            const double span = t.RowDay[k] - t.RowDay[k - 1];
            v = g.TrendValues[k - 1] +
                (g.TrendValues[k] - g.TrendValues[k - 1]) * (tt - t.RowDay[k - 1]) / span;
        }
        o.Content = rtl::Str(v, 8, 3);
    }
    o.Date = ApproximateDate(t.FirstDay, tt, TimeUnitFactor(t.ThemeTimeUnit.str()));
    return o;
}

void SetFragment(Trend& g, int x1, int y1, int x2, int y2) {
    const TrendAxes& a = g.Axes;
    const int cl = std::min(x1, x2), cr = std::max(x1, x2);
    const int rt = std::min(y1, y2), rb = std::max(y1, y2);
    // Time and percent per pixel. Pixel rows count downwards, so the lower edge rb gives the
    // smallest value and rt the largest.
    const double fx = (a.x1 - a.x0) / (a.nx * a.px), fy = (a.y1 - a.y0) / (a.ny * a.py);
    g.TrendMinX = a.x0 + (cl - g.Left) * fx;
    g.TrendMaxX = a.x0 + (cr - g.Left) * fx;
    g.TrendMinY = a.y0 + (g.Bottom - rb) * fy;
    g.TrendMaxY = a.y0 + (g.Bottom - rt) * fy;
    g.FragmentMode = false;
}

std::string FitLabel(double v) {
    return rtl::Str(v, 10, 5);
}

void PrintTrend(vcl::TCanvas& c, int dpiX, int dpiY, Trend& g, const Theme& t) {
    // A copy, so the page's rectangle and axes do not replace those the ruler on screen works
    // with. The ranges and the fit are taken over as they stand.
    Trend p = g;
    // The factors are inches: at 600 dpi the left edge is at 709 and the plot is 4016 wide.
    p.Left = int(rtl::Round(dpiX * 1.1811023622047244094));
    p.Right = p.Left + int(rtl::Round(dpiX * 6.6929133858267716535));
    p.Top = 50;
    p.Bottom = p.Top + int(rtl::Round(dpiY * 6.6929133858267716535));
    if (!ComputeTrendAxes(p)) return;
    const int s = 8;
    c.Font.Size = s;
    c.Font.Color = vcl::clMaroon;
    c.Pen = {};
    c.Pen.Color = vcl::clNavy;
    DrawAxes(c, p, {-4 * s, 1, -20 * s, -52, -15 * s, -s, W("t-to, дней")});
    const Sums sums = DrawPoints(c, p, t, 4);
    if (sums.m > 0) DrawFitLine(c, p);
    c.Brush.Style = vcl::bsClear;
    c.Font.Color = vcl::clGreen;
    c.TextOut(p.Right - 240, p.Bottom - 20 * s, "a=" + FitLabel(p.a));
    c.TextOut(p.Right - 240, p.Bottom - 16 * s, "b=" + FitLabel(p.b));
    c.TextOut(p.Right - 240, p.Bottom - 12 * s, "r=" + FitLabel(p.r));
    c.Font.Color = vcl::clNavy;
    c.TextOut(p.Left + dpiX, p.Top + 8, W("Тема: ") + t.ThemeName.str());
    c.TextOut(p.Left + dpiX, p.Top + 48, W("Вещество: ") + g.TrendSubstance.str());
}

int SaveTrendPicture(const pictures::Bitmap& image, const fs::path& workDir,
                     const PictureFormats& formats) {
    const fs::path counter = rtl::Resolve(workDir / "doc" / "npict");
    int64_t n;
    {
        // The inner block closes the counter file before it is replaced below.
        rtl::TextReader r(counter);
        n = r.ReadInt();
    }
    // A negative counter starts again from 0, and the upper limit keeps n + 1 within the int
    // returned.
    n = std::clamp<int64_t>(n, 0, 1 << 30) + 1;
    // The counter is raised before the pictures are written, so a failed write skips a number and
    // does not use it twice.
    rtl::ReplaceFileAtomically(counter, rtl::Str(n) + "\r\n", rtl::Durability::Flush);
    const fs::path base = rtl::VdDocDir() / rtl::Str(n);
    if (formats.Bmp) pictures::WriteBmp(image, base.string() + ".bmp");
    if (formats.Jpg) pictures::WriteJpeg(image, base.string() + ".jpg");
    if (formats.Gif) pictures::WriteGif(image, base.string() + ".gif");
    return static_cast<int>(n);
}

}  // namespace vd::proc
