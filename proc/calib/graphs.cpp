/*
 * Turns calibration lines into graphs of concentration against area, on screen or on a printed
 * page. SubstancePoints collects one substance's points, sorted by area behind the origin at index
 * 0, which is why the loops over points start at 1. A plot rectangle from ScreenPlot or
 * PrinterPlot and a view go through ChooseAxes, which sets the scales that drawing, cursor readout
 * and pixel conversion depend on, so it has to run before them. PrintGraphPage performs the whole
 * sequence for one page.
 */
#include "graphs.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/rtl.h"

namespace vd::proc {

namespace {

using rtl::Copy;

constexpr double kNoPointYet = -1E9;  // where the general view's largest values start
constexpr double kVerticalSlope = 100000;  // the slope shown when the areas span nothing
// Pixel positions far outside any surface are cut here, so that a small fragment of a wide
// graph maps to coordinates the canvas can take.
constexpr double kPixelLimit = 1 << 24;

// NaN becomes 0, and clamping comes before rounding, because a larger value may not fit an int.
int ToPixel(double v) {
    if (!(v == v)) return 0;
    return static_cast<int>(rtl::Round(std::clamp(v, -kPixelLimit, kPixelLimit)));
}

// 10 to the integer part of the decimal logarithm of a range; an empty range takes 1.
double DecadeOf(double range) {
    // A range of 250 gives 100. The logarithm is cut toward zero, so 0.5 gives 1, not 0.1;
    // ChooseAxes halves a step that is too coarse.
    if (!(range > 0) || !std::isfinite(range)) return 1;
    const double step = std::pow(10.0, static_cast<double>(rtl::Trunc(std::log10(range))));
    return step > 0 && std::isfinite(step) ? step : 1;
}

// Counts the multiplications by 10 until the step is whole within rounding: 0.25, 2.5, 25 gives 2.
// Steps under 0.1 take 3 decimals at once, and nine is the limit for the rest.
int LabelDecimals(double step) {
    if (step < 0.1) return 3;
    int d = 0;
    double v = step;
    while (d < 9 && std::fabs(v - std::round(v)) > 1e-9 * std::max(1.0, std::fabs(v))) {
        v *= 10;
        ++d;
    }
    return d;
}

// Sums and products beyond the range of reals (values near 1E300) leave no value to show.
std::string ValueText(double v, int w, int d) {
    return std::isfinite(v) ? rtl::Str(v, w, d) : " *";
}

void Order(double& lo, double& hi) {
    if (lo > hi) std::swap(lo, hi);
}

}  // namespace

std::vector<std::string> GraphSubstances(const std::vector<std::string>& gradLines) {
    std::vector<std::string> names;
    for (const std::string& line : gradLines) {
        std::string name(Copy(line, 54));
        if (name.empty()) continue;  // a line without a substance draws no curve
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    return names;
}

std::vector<GraphPoint> SubstancePoints(const std::vector<std::string>& gradLines,
                                        const std::string& name) {
    std::vector<GraphPoint> pts(1);  // the origin
    for (const std::string& line : gradLines) {
        if (Copy(line, 54) != name) continue;
        // Area from columns 6-28, concentration from 29-45; a point with an infinite or undefined
        // value would spoil the sums and the axes.
        GraphPoint p{rtl::ValReal(Copy(line, 6, 23)), rtl::ValReal(Copy(line, 29, 17))};
        if (std::isfinite(p.X) && std::isfinite(p.C)) pts.push_back(p);
    }
    // Selection sort: the first of equal areas keeps its place before the others.
    const std::size_t n = pts.size() - 1;
    for (std::size_t i = 1; i <= n; ++i) {
        std::size_t m = i;
        for (std::size_t k = i + 1; k <= n; ++k)
            if (pts[k].X < pts[m].X) m = k;
        std::swap(pts[i], pts[m]);
    }
    return pts;
}

GraphView GeneralView(const std::vector<GraphPoint>& points) {
    GraphView v;
    v.XHi = v.CHi = kNoPointYet;
    for (std::size_t i = 1; i < points.size(); ++i) {
        v.XHi = std::max(v.XHi, points[i].X);
        v.CHi = std::max(v.CHi, points[i].C);
    }
    // Without points the start values would remain as limits, so the default view is returned.
    if (points.size() < 2) return {};  // the origin alone
    return v;
}

// Least squares for C = A x + B with correlation R. The origin adds nothing to the sums but is
// counted in m: (1, 2) and (2, 4) give m = 3, num = 3 x 10 - 3 x 6 = 12 and den = 3 x 5 - 9 = 6,
// so A = 2 and B = 0.
GraphFit FitLine(const std::vector<GraphPoint>& points) {
    double sx = 0, sc = 0, sxc = 0, sxx = 0, scc = 0;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const GraphPoint& p = points[i];
        sx += p.X;
        sc += p.C;
        sxc += p.X * p.C;
        sxx += p.X * p.X;
        scc += p.C * p.C;
    }
    const double m = static_cast<double>(points.empty() ? 1 : points.size());
    const double num = m * sxc - sx * sc;
    const double den = m * sxx - sx * sx;
    GraphFit f;
    // The origin takes part, so the areas span nothing only when all are 0 (and then num is
    // 0 as well): the line is upright.
    f.A = den == 0 ? kVerticalSlope : num / den;
    // Rounding can push a term just below 0, hence the absolute values; taking each root before
    // multiplying keeps large terms from overflowing in their product.
    const double rr = std::sqrt(std::fabs(den)) * std::sqrt(std::fabs(m * scc - sc * sc));
    f.R = rr == 0 ? 1 : num / rr;
    f.B = (sc - f.A * sx) / m;
    return f;
}

int GraphAxes::Px(double x) const {
    return Left + ToPixel((x - X0) * Kx);
}
int GraphAxes::Py(double c) const {
    return Bottom - ToPixel((c - C0) * Kc);
}
double GraphAxes::XAt(int px) const {
    return Kx > 0 ? X0 + (px - Left) / Kx : X0;
}
double GraphAxes::CAt(int py) const {
    return Kc > 0 ? C0 + (Bottom - py) / Kc : C0;
}

GraphAxes ScreenPlot(int width, int height) {
    GraphAxes a;
    a.Left = 30;
    a.Right = width - 4;
    a.Top = 4;
    a.Bottom = height - 20;
    return a;
}

// Millimetres to dots at 25.4 to the inch: 300 dpi puts Left at 354 and makes the plot 2008 dots
// wide.
GraphAxes PrinterPlot(int dpiX, int dpiY) {
    GraphAxes a;
    a.Left = static_cast<int>(rtl::Round(dpiX * 30 / 25.4));
    a.Right = a.Left + static_cast<int>(rtl::Round(dpiX * 170 / 25.4));
    a.Top = 50;
    a.Bottom = a.Top + static_cast<int>(rtl::Round(dpiY * 170 / 25.4));
    return a;
}

// Sets the limits, steps and scales, and changes the view as well: reversed ends are swapped and
// an empty range is widened.
void ChooseAxes(GraphAxes& a, GraphView& v) {
    Order(v.XLo, v.XHi);
    Order(v.CLo, v.CHi);
    // Areas that span nothing (all at the origin's) would never split into intervals.
    if (!(v.XHi > v.XLo)) v.XHi = v.XLo + 1;
    a.StepX = DecadeOf(v.XHi - v.XLo);
    if (v.CHi - v.CLo < 0.1) {
        v.CHi += 0.05;
        v.CLo -= 0.05;
    }
    a.StepC = DecadeOf(v.CHi - v.CLo);
    int countX = 0, countC = 0;
    // Each halving adds intervals, so a handful of rounds always ends it; the bound only
    // stops values no view can hold (infinities) from looping.
    for (int round = 0; round < 64; ++round) {
        // Limits are whole multiples of the step. For 0 to 250 the step 100 gives 0 to 300, three
        // intervals, which is too few; 50 gives six. The concentration step is halved only once
        // the areas have more than three.
        a.X0 = a.StepX * std::trunc(v.XLo / a.StepX);
        a.X1 = a.StepX * (std::trunc(v.XHi / a.StepX) + 1);
        a.C0 = a.StepC * std::trunc(v.CLo / a.StepC);
        a.C1 = a.StepC * (std::trunc(v.CHi / a.StepC) + 1);
        // At least 1 because the pixel sizes below divide by it, at most 255 to fit the byte it is
        // stored in.
        countX = static_cast<int>(std::clamp<int64_t>(rtl::Round((a.X1 - a.X0) / a.StepX), 1, 255));
        countC = static_cast<int>(std::clamp<int64_t>(rtl::Round((a.C1 - a.C0) / a.StepC), 1, 255));
        if (countX <= 3)
            a.StepX /= 2;
        else if (countC <= 3)
            a.StepC /= 2;
        else
            break;
    }
    a.CountX = static_cast<uint8_t>(countX);
    a.CountC = static_cast<uint8_t>(countC);
    // Whole pixels per interval, so the grid may end short of Right: 466 pixels in 6 intervals
    // give 77 each, 462 in all. The scales use that 462, which keeps points aligned with the grid
    // lines.
    a.PixelsX = static_cast<int16_t>((a.Right - a.Left) / countX);
    a.PixelsC = static_cast<int16_t>((a.Bottom - a.Top) / countC);
    a.DecimalsX = LabelDecimals(a.StepX);
    a.DecimalsC = LabelDecimals(a.StepC);
    a.Kx = a.X1 > a.X0 ? countX * a.PixelsX / (a.X1 - a.X0) : 0;
    a.Kc = a.C1 > a.C0 ? countC * a.PixelsC / (a.C1 - a.C0) : 0;
}

CursorReadout ReadCursor(const GraphAxes& a, const std::vector<GraphPoint>& pts, int cursor) {
    const std::string none = " *";
    if (cursor < a.Left || !(a.Kx > 0)) return {none, none};
    const double xc = a.XAt(cursor);
    CursorReadout r{ValueText(xc, 8, 2), none};
    const std::size_t n = pts.empty() ? 0 : pts.size() - 1;
    if (n == 0 || xc > pts[n].X) return r;
    double c = pts[n].C;  // the cursor on the largest area
    if (n == 1) {
        if (pts[1].X != 0) c = pts[1].C * xc / pts[1].X;
    } else {
        // Finds the first point right of the cursor and interpolates from the one before it: at 15
        // between (10, 5) and (20, 15) the concentration is 10.
        for (std::size_t k = 1; k <= n; ++k) {
            if (!(pts[k].X > xc)) continue;
            const GraphPoint& lo = pts[k - 1];
            const GraphPoint& hi = pts[k];
            c = hi.X > lo.X ? lo.C + (xc - lo.X) * (hi.C - lo.C) / (hi.X - lo.X) : hi.C;
            break;
        }
    }
    r.Conc = ValueText(c, 8, 2);
    return r;
}

GraphTextPlaces ScreenTextPlaces() {
    return {};
}

GraphTextPlaces PrinterTextPlaces(int fontSize) {
    GraphTextPlaces p;
    p.XLabelDx -= 8 * fontSize;
    p.CLabelDx -= 8 * fontSize;
    p.CDx -= 8 * fontSize;
    p.SpDx = -2 * fontSize;
    return p;
}

void DrawGraph(vcl::TCanvas& c, const GraphAxes& a, const GraphTextPlaces& t,
               const std::vector<GraphPoint>& pts, const GraphFit& fit) {
    const int gridTop = a.Bottom - a.CountC * a.PixelsC;
    const int gridRight = a.Left + a.CountX * a.PixelsX;
    c.Pen.Mode = vcl::pmCopy;
    c.Pen.Style = vcl::psSolid;
    c.Pen.Color = vcl::clGray;
    c.Brush.Style = vcl::bsClear;
    for (int i = 0; i <= a.CountX; ++i) {
        const int x = a.Left + i * a.PixelsX;
        c.MoveTo(x, gridTop);
        // LineTo stops before its end pixel, hence the + 1.
        c.LineTo(x, a.Bottom + 1);
        if (i < a.CountX)
            c.TextOut(x + t.XLabelDx, a.Bottom + t.BelowPlot,
                      rtl::Str(a.X0 + i * a.StepX, 6, a.DecimalsX));
    }
    c.TextOut(a.Right + t.SpDx, a.Bottom + t.BelowPlot, "Sp");
    for (int j = 0; j <= a.CountC; ++j) {
        const int y = a.Bottom - j * a.PixelsC;
        c.MoveTo(a.Left, y);
        c.LineTo(gridRight + 1, y);
        const double v = a.C0 + j * a.StepC;
        // A boundary a rounding away from 0 is the zero line.
        if (j < a.CountC && std::fabs(v) > a.StepC * 1e-9)
            c.TextOut(a.Left + t.CLabelDx, y - t.AboveLine, rtl::Str(v, 5, a.DecimalsC));
    }
    c.TextOut(a.Left + t.CDx, gridTop - t.AboveLine, "C");

    c.Pen.Color = vcl::clMaroon;
    c.Brush.Color = vcl::clMaroon;
    c.Brush.Style = vcl::bsSolid;
    c.MoveTo(a.Px(0), a.Py(0));
    for (std::size_t i = 1; i < pts.size(); ++i) c.LineTo(a.Px(pts[i].X), a.Py(pts[i].C));
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const int x = a.Px(pts[i].X), y = a.Py(pts[i].C);
        c.Rectangle(x - 2, y - 2, x + 3, y + 3);
    }
    c.Brush.Style = vcl::bsClear;

    double xMax = 0;
    for (std::size_t i = 1; i < pts.size(); ++i) xMax = std::max(xMax, pts[i].X);
    c.Pen.Color = vcl::clNavy;
    c.MoveTo(a.Px(0), a.Py(fit.B));
    c.LineTo(a.Px(xMax), a.Py(fit.A * xMax + fit.B));
}

void DrawGraphCursor(vcl::TCanvas& c, const GraphAxes& a, int cursor) {
    const vcl::TPen pen = c.Pen;
    c.Pen.Color = vcl::clRed;
    // Exclusive-or drawing lets a second call at the same position remove the line, so calls must
    // come in pairs to leave the graph as it was.
    c.Pen.Mode = vcl::pmXor;
    c.Pen.Width = 1;
    c.Pen.Style = vcl::psSolid;
    c.MoveTo(cursor, a.Top + 2);
    c.LineTo(cursor, a.Bottom - 2);
    c.Pen = pen;
}

std::string FitText(double v) {
    return ValueText(v, 12, 5);
}

std::string GraphTitle(const std::string& substance) {
    return rtl::W("Вещество: ") + substance + rtl::W(". Градуровочный график.");
}

void PrintGraphPage(vcl::TCanvas& c, int dpiX, int dpiY, const std::string& substance,
                    const std::vector<GraphPoint>& points, GraphView v) {
    constexpr int kFontSize = 8;
    c.Pen.Width = 1;
    c.Font.Size = kFontSize;
    c.Font.Color = vcl::clBlack;
    GraphAxes a = PrinterPlot(dpiX, dpiY);
    // The view was passed by value, so the caller's limits stay as they were.
    ChooseAxes(a, v);
    const GraphFit fit = FitLine(points);
    DrawGraph(c, a, PrinterTextPlaces(kFontSize), points, fit);
    c.Brush.Style = vcl::bsClear;
    const int x = a.Right - 37 * kFontSize;
    // The three texts start 2/3, 1/2 and 1/3 inch above the plot's lower edge: 200, 150 and 100
    // dots at 300 dpi.
    c.TextOut(x, a.Bottom - 2 * dpiY / 3, "a=" + FitText(fit.A));
    c.TextOut(x, a.Bottom - dpiY / 2, "b=" + FitText(fit.B));
    c.TextOut(x, a.Bottom - dpiY / 3, "r=" + FitText(fit.R));
    c.TextOut(a.Left + dpiX / 3, a.Top + dpiY / 6, GraphTitle(substance));
}

}  // namespace vd::proc
