// The chromatogram frame: axes, curve, marking, names, ruler.
#include "proc/core/drawing.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/rtl/numtext.h"
#include "platform/vcl/canvas.h"
#include "proc/core/loading.h"

namespace vd::proc {

using rtl::Round;
using rtl::Trunc;

namespace {

// The frame is wider than the plot by these margins. The right one is larger because the tick
// labels start 5 pixels beyond PlotRight.
constexpr int kFrameLeftInset = 9;    // PlotLeft - frame left
constexpr int kFrameRightInset = 32;  // frame right - PlotRight
constexpr int kAxisTick = 4;

// Unlike std::clamp, this stays defined when lo exceeds hi, as with a plot of negative height; it
// then gives lo.
int Clamp(int v, int lo, int hi) {
    return std::max(lo, std::min(hi, v));
}

bool InsidePlot(const ViewStateRecord& v, int x, int y) {
    return x >= v.PlotLeft && x <= v.PlotRight && y >= v.PlotTop && y <= v.PlotBottom;
}

void Line(vcl::TCanvas& c, int x1, int y1, int x2, int y2) {
    c.MoveTo(x1, y1);
    c.LineTo(x2, y2);
}

// Sets every pen attribute, so a caller does not depend on what was drawn before, such as the
// ruler's xor mode.
void SetPen(vcl::TCanvas& c, vcl::TColor colour) {
    c.Pen.Color = colour;
    c.Pen.Mode = vcl::pmCopy;
    c.Pen.Style = vcl::psSolid;
    c.Pen.Width = 1;
}

// Texts on the plot are transparent so that overlaid names and marks stay readable.
void SetText(vcl::TCanvas& c, vcl::TColor colour, int orientation) {
    // The orientation is in tenths of a degree: 900 writes upwards. The font keeps it, so whoever
    // turns the text sets it back to 0.
    c.Brush.Style = vcl::bsClear;
    c.Font.Color = colour;
    c.Font.Orientation = orientation;
}

// Points per time step over a stretch of the time scale: 1 where the records leave no words
// out, so the even mapping of a window onto the plot stays exactly as it was there.
double PointsPerStep(const Chromatogram& ch, double from, double to) {
    // Written as a negation so that a NaN bound also ends here, as does an empty window, which
    // would divide by zero.
    if (!(to > from)) return 1;
    return (PointAtSteps(ch, to) - PointAtSteps(ch, from)) / (to - from);
}

// Points count from 1; a mark outside the signal reads as level 0 instead of reaching past the
// data.
int16_t SignalAt(const Chromatogram& ch, int k) {
    if (k < 1 || k > ch.PointCount) return 0;
    return ch.Signal[k];
}

}  // namespace

// Sets the two values that ColumnOfPoint and PointOfColumn rely on, so it must run again after a
// change of window, plot size or chromatogram. At 8 Hz and Decimation 2 a second has 4 time steps;
// 600 s across 600 pixels then give 4 points per pixel where no words are left out.
void ComputeMapping(ProcState& st) {
    ViewStateRecord& v = st.view;
    const Chromatogram& ch = st.chrom;
    const int width = v.PlotRight - v.PlotLeft;
    const double from = ch.Decimation > 0 ? ch.AdcFrequency * v.ViewFromSec / ch.Decimation : 0;
    if (width > 0 && ch.Decimation > 0) {
        const double to = ch.AdcFrequency * v.ViewToSec / ch.Decimation;
        v.PointsPerPixel = (double(v.ViewToSec) - v.ViewFromSec) / ch.Decimation / width *
                           ch.AdcFrequency * PointsPerStep(ch, from, to);
    } else {
        // Zero marks a mapping that cannot be used; ColumnOfPoint tests for it before dividing.
        v.PointsPerPixel = 0;
    }
    v.FirstShownPoint = static_cast<uint16_t>(Round(PointAtSteps(ch, from)));
}

// The vertical scale before zoom, at least 1 because it is used as a divisor. A plot 400 pixels
// high gives 131068 / 400 / 3 = 109 counts per pixel.
int CountsPerPixel(const ViewStateRecord& v) {
    const int h = v.PlotBottom - v.PlotTop;
    if (h <= 0) return 1;
    // 131068 = 4 x 32767: at VZoom 1 the plot spans 32767 counts above BaseRow and a third below.
    return std::max<int>(1, Round(131068.0 / h / 3));
}

// May lie outside the plot, so callers test the column before drawing. With 4 points per pixel,
// FirstShownPoint 100 and PlotLeft 20, point 500 falls on column 120.
int ColumnOfPoint(const ViewStateRecord& v, int k) {
    if (v.PointsPerPixel <= 0) return v.PlotLeft;
    const double x =
        v.PlotLeft + std::nearbyint((k - double(v.FirstShownPoint)) / v.PointsPerPixel);
    // Limited while still a double, since converting a value beyond the range of int is undefined.
    return static_cast<int>(std::clamp(x, -1e6, 1e6));
}

// The added 1 makes the left edge read point 1 when FirstShownPoint is 0, as the signal has no
// point 0. The result may exceed PointCount, which the caller has to check.
int PointOfColumn(const ViewStateRecord& v, int x) {
    return static_cast<int>(Round(v.PointsPerPixel * (x - v.PlotLeft) + 1 + v.FirstShownPoint));
}

// Rows grow downwards, hence the subtraction. VShift is in counts and is added before the zoom, so
// a shift grows with it. With BaseRow 300, 109 counts per pixel, no shift and VZoom 1, a value of
// 10900 lands on row 200.
int RowOfValue(const ViewStateRecord& v, int countsPerPixel, double value) {
    const double row = v.BaseRow - (value + v.VShift) * v.VZoom / countsPerPixel;
    return static_cast<int>(Round(std::clamp(row, -1e6, 1e6)));
}

// Holds the curve at the plot's edge where it leaves the scale. Marks use RowOfValue instead,
// because they are dropped when outside, not moved.
int CurveRow(const ViewStateRecord& v, int countsPerPixel, double value) {
    return Clamp(RowOfValue(v, countsPerPixel, value), v.PlotTop, v.PlotBottom);
}

// Writes the limited VZoom back to the view, so what is drawn afterwards uses the same zoom as the
// ticks.
AxisScale ComputeAxisScale(ViewStateRecord& v) {
    v.VZoom = std::clamp(v.VZoom, 0.5, 1024.0);
    AxisScale s;
    // 0.15625 V (10/64 V) is the full scale of the 32768 counts.
    s.FullScale = 0.15625 / v.VZoom;
    s.Unit = 1;
    // The decade steps all test the logarithm of the unstepped scale.
    const double l = std::log10(s.FullScale);
    // Each limit passed makes the tick ten times finer. At VZoom 1 the logarithm is -0.806, which
    // passes 0.1 and -0.8 but not -1.6: FullScale becomes 15.625 and Unit 0.01 V, a tick of 10 mV.
    // A plot 400 pixels high then has 19 pixels between ticks.
    for (double limit : {0.1, -0.8, -1.6}) {
        if (l < limit) {
            s.FullScale *= 10;
            s.Unit *= 0.1;
        }
    }
    const int h = v.PlotBottom - v.PlotTop;
    // A plot too low for one tick pixel still gets a spacing, so nothing divides by zero.
    s.TickPixels = std::max<int>(1, Round(h * 3 / s.FullScale * 0.25));
    s.TickCount = static_cast<int>(Trunc(double(h) / s.TickPixels));
    // Tick numbers start at minus this count, so that tick 0 falls exactly on BaseRow. With 100
    // pixels below the base and 19 per tick it is 5.
    s.TicksBelowZero = static_cast<int>(Round(double(v.PlotBottom - v.BaseRow) / s.TickPixels));
    s.CountsPerPixel = CountsPerPixel(v);
    return s;
}

AxisScale DrawAxes(vcl::TCanvas& c, ProcState& st) {
    ViewStateRecord& v = st.view;
    const AxisScale s = ComputeAxisScale(v);

    // The white fill wipes the whole frame, labels included, so this has to come before anything
    // else is drawn. The brush is cleared afterwards so that the rectangle is an outline.
    c.Brush.Color = vcl::clWhite;
    c.Brush.Style = vcl::bsSolid;
    c.FillRect(vcl::Rect(v.PlotLeft - kFrameLeftInset, v.FrameTop, v.PlotRight + kFrameRightInset,
                         v.FrameBottom));

    SetPen(c, vcl::clNavy);
    c.Brush.Style = vcl::bsClear;
    c.Rectangle(v.PlotLeft, v.PlotTop, v.PlotRight, v.PlotBottom);
    Line(c, v.PlotLeft, v.BaseRow, v.PlotRight, v.BaseRow);
    SetText(c, vcl::clBlack, 0);
    c.TextOut(v.PlotRight - 2, v.PlotBottom - 15, rtl::W("мВ"));

    // The topmost drawn tick carries a label even when the ticks are too close for all.
    int topmost = 0;
    bool any = false;
    // Finds the highest tick that will be drawn. The test for skipped rows must stay the same as
    // in the drawing loop, or the label could be assigned to a tick that is left out.
    for (int j = -s.TicksBelowZero; j <= s.TickCount - s.TicksBelowZero; ++j) {
        const int y = v.BaseRow - j * s.TickPixels;
        if (y > v.PlotBottom - 8 || y < v.PlotTop) continue;
        topmost = j;
        any = true;
    }
    for (int j = -s.TicksBelowZero; j <= s.TickCount - s.TicksBelowZero; ++j) {
        const int y = v.BaseRow - j * s.TickPixels;
        if (y > v.PlotBottom - 8 || y < v.PlotTop) continue;
        Line(c, v.PlotLeft - kAxisTick, y, v.PlotLeft, y);
        Line(c, v.PlotRight, y, v.PlotRight + kAxisTick, y);
        // Below 12 pixels of spacing the labels would run into each other, so just zero and the
        // topmost tick keep theirs.
        if (s.TickPixels >= 12 || j == 0 || (any && j == topmost)) {
            c.TextOut(v.PlotRight + 5, y - 6, rtl::Str(s.Unit * j * 1000, 5, 0));
        }
    }
    return s;
}

void DrawTimeAxis(vcl::TCanvas& c, const ProcState& st) {
    const ViewStateRecord& v = st.view;
    const int width = v.PlotRight - v.PlotLeft;
    double w = (double(v.ViewToSec) - v.ViewFromSec) / 60;
    // An empty window counts as one minute, which avoids a division by zero.
    if (w == 0) w = 1;
    const double p = width / w;
    SetPen(c, vcl::clNavy);
    SetText(c, vcl::clBlack, 0);
    // With a scale of zero or less the loop below would never reach 30 pixels.
    if (p > 0) {
        double step = 1, d = p;
        // Widens the step fivefold until ticks are at least 30 pixels apart: 4 pixels per minute
        // become 20, then 100, so a tick stands for 25 minutes.
        while (d < 30) {
            d *= 5;
            step *= 5;
        }
        const double fromMin = v.ViewFromSec / 60.0;
        int64_t offset = 0;
        double value = 0;
        // A window that does not start at zero gets its first tick at the next whole minute: from
        // 90 s that is minute 2, half a minute in from the left edge. A start exactly on a minute
        // moves on to the following one.
        if (v.ViewFromSec != 0) {
            const int64_t next = Trunc(fromMin + 1);
            offset = Round(p * (next - fromMin));
            value = double(next);
        }
        const int64_t n = Trunc(width / d);
        for (int64_t k = 0; k <= n; ++k) {
            const int x = static_cast<int>(v.PlotLeft + offset + Round(d * k));
            Line(c, x, v.PlotTop, x, v.PlotTop - kAxisTick);
            if (value > 0) c.TextOut(x - 8, v.FrameTop, rtl::Str(value, 4, 0));
            value += step;
        }
    }
    c.TextOut(v.PlotLeft + 4, v.FrameTop, rtl::W("мин"));
}

uint32_t CurveColour(int overlayCount) {
    static constexpr vcl::TColor colours[10] = {
        vcl::clBlue,    vcl::clGreen,  vcl::clRed,  vcl::clOlive,  vcl::clNavy,
        vcl::clFuchsia, vcl::clMaroon, vcl::clTeal, vcl::clPurple, vcl::clGray};
    // The second remainder keeps the index valid for a negative count: -1 gives 9.
    return colours[((overlayCount % 10) + 10) % 10];
}

void DrawCurve(vcl::TCanvas& c, const ProcState& st) {
    const ViewStateRecord& v = st.view;
    const Chromatogram& ch = st.chrom;
    const vcl::TColor colour = CurveColour(v.OverlayCount);
    const int cpp = CountsPerPixel(v);
    SetPen(c, colour);

    std::vector<vcl::TPoint> pts;
    pts.reserve(std::max(0, v.PlotRight - v.PlotLeft) + 1);
    // The curve starts on the zero line at the left edge, and one point per column follows; at 4
    // points per pixel it shows every fourth value.
    pts.push_back({v.PlotLeft, v.BaseRow});
    for (int x = v.PlotLeft; x < v.PlotRight; ++x) {
        const int k = PointOfColumn(v, x);
        // Points do not decrease from left to right, so once past the end of the signal no later
        // column has data.
        if (k > ch.PointCount || k < 1) break;
        pts.push_back({x, CurveRow(v, cpp, ch.Signal[k])});
    }
    if (pts.size() > 1) c.Polyline(pts);

    SetText(c, colour, 0);
    // Each overlay moves its file name 60 pixels to the right, in the colour of its curve.
    c.TextOut(v.PlotLeft + v.OverlayCount * 60 + 10, v.PlotTop + 2, st.files.ChromFileName.str());

    if (v.ShowTemperature) DrawTemperature(c, st);
}

void DrawTemperature(vcl::TCanvas& c, const ProcState& st) {
    const ViewStateRecord& v = st.view;
    const TempProgram& tp = st.temp;
    // n is the last index and not a count, so points 0 to n are used; the limit keeps it inside
    // the arrays.
    const int n = std::min<int>(tp.TempPointCount, TempPoints - 1);
    // Equal first and last temperatures count as no program to show.
    if (tp.TempValues[n] == tp.TempValues[0]) return;
    const double span = double(v.ViewToSec) - v.ViewFromSec;
    // Without a final temperature or a time window the program has no place on the plot.
    if (tp.FinalTemp == 0 || span <= 0) return;
    const double height = double(v.BaseRow) - v.PlotTop;
    const double pxPerMin = (v.PlotRight - v.PlotLeft) / span * 60;

    std::vector<vcl::TPoint> pts(n + 1);
    for (int i = 0; i <= n; ++i) {
        pts[i].x = static_cast<int>(v.PlotLeft +
                                    Round(pxPerMin * (tp.TempTimes[i] - v.ViewFromSec / 60.0)));
        // Zero degrees lies on BaseRow and FinalTemp on PlotTop. With 300 pixels between them and
        // a FinalTemp of 200, 50 degrees is drawn 225 pixels below the top.
        pts[i].y =
            static_cast<int>(v.PlotTop + Round(height - tp.TempValues[i] * height / tp.FinalTemp));
    }
    SetPen(c, vcl::clRed);
    for (int i = 0; i < n; ++i) {
        double x1 = pts[i].x, y1 = pts[i].y, x2 = pts[i + 1].x, y2 = pts[i + 1].y;
        // A segment wholly left of the plot has nothing to show.
        if (x2 < v.PlotLeft) continue;
        // Cuts the segment at the left edge along its own slope: from (10, 200) to (60, 100) with
        // PlotLeft 20 it starts at row 180. The test x2 > x1 keeps a vertical step from dividing
        // by zero.
        if (x1 < v.PlotLeft && x2 > x1) {
            y1 += (v.PlotLeft - x1) * (y2 - y1) / (x2 - x1);
            x1 = v.PlotLeft;
        }
        if (x1 >= v.PlotRight) continue;
        // Works from the start as already cut on the left; that point is on the same line, so the
        // slope is unchanged.
        if (x2 > v.PlotRight && x2 > x1) {
            y2 = y1 + (v.PlotRight - x1) * (y2 - y1) / (x2 - x1);
            x2 = v.PlotRight;
        }
        Line(c, static_cast<int>(x1), static_cast<int>(Round(y1)), static_cast<int>(x2),
             static_cast<int>(Round(y2)));
    }
}

// Besides drawing, refreshes StartLevel and EndLevel of each peak from the signal, which is why
// the state is not const.
void DrawMarking(vcl::TCanvas& c, ProcState& st) {
    const ViewStateRecord& v = st.view;
    const Chromatogram& ch = st.chrom;
    PeakTable& pk = st.peaks;
    const int r = (v.PlotBottom - v.PlotTop) / 50;
    const int cpp = CountsPerPixel(v);

    bool haveAnchor = false;
    vcl::TPoint anchor;
    // The anchor moves on even when no line is drawn, so one mark outside the plot costs just the
    // lines that touch it.
    auto joinAnchor = [&](vcl::TPoint to, vcl::TColor colour) {
        if (haveAnchor && InsidePlot(v, anchor.x, anchor.y) && InsidePlot(v, to.x, to.y)) {
            SetPen(c, colour);
            Line(c, anchor.x, anchor.y, to.x, to.y);
        }
        anchor = to;
        haveAnchor = true;
    };
    auto tick = [&](vcl::TPoint at, int half, vcl::TColor colour) {
        if (!InsidePlot(v, at.x, at.y)) return;
        SetPen(c, colour);
        Line(c, at.x, at.y - half, at.x, at.y + half);
    };

    for (int i = 1; i <= pk.Count; ++i) {
        pk.StartLevel[i] = SignalAt(ch, pk.Start[i]);
        pk.EndLevel[i] = SignalAt(ch, pk.End[i]);
        const vcl::TPoint s{ColumnOfPoint(v, pk.Start[i]), RowOfValue(v, cpp, pk.StartLevel[i])};
        const vcl::TPoint e{ColumnOfPoint(v, pk.End[i]), RowOfValue(v, cpp, pk.EndLevel[i])};
        const char kind = pk.Kind[i];

        // Starts of kind B and ends of kind E get ticks three times as long. Grey joins the
        // previous anchor to a start, lime a start to an end. In a run of B, other kinds and E the
        // peaks between leave the anchor alone, so one lime line spans the whole group.
        tick(s, kind == 'B' ? 3 * r : r, vcl::clRed);
        if (kind == 'B' || kind == 'M') joinAnchor(s, vcl::clGray);
        tick(e, kind == 'E' ? 3 * r : r, vcl::clGreen);
        if (kind == 'E' || kind == 'M') joinAnchor(e, vcl::clLime);

        const int xa = ColumnOfPoint(v, pk.Apex[i]);
        if (xa >= v.PlotLeft && xa <= v.PlotRight) {
            // A number turns red when its apex lies before that of the preceding peak.
            const bool outOfOrder = i > 1 && pk.Apex[i] < pk.Apex[i - 1];
            SetText(c, outOfOrder ? vcl::clRed : vcl::clTeal, 900);
            c.TextOut(xa - 4, v.PlotBottom - 26, rtl::Str(i));
        }
    }
    c.Font.Orientation = 0;
}

void DrawNames(vcl::TCanvas& c, const ProcState& st) {
    const ViewStateRecord& v = st.view;
    const PeakTable& pk = st.peaks;
    const ProcessingMethod& m = st.method;
    for (int i = 1; i <= pk.Count; ++i) {
        const int xa = ColumnOfPoint(v, pk.Apex[i]);
        if (xa < v.PlotLeft || xa > v.PlotRight - 8) continue;
        vcl::TColor colour = vcl::clTeal;
        // The later test wins: a clipped peak is red even when it is also the standard or the
        // reference.
        if (m.IdentCriterion == 1 && i == m.RefPeakNo) colour = vcl::clMaroon;
        if (m.QuantMethod == 1 && i == m.StdPeakNo) colour = vcl::clBlue;
        if (pk.Clipped[i] == 1) colour = vcl::clRed;
        SetText(c, colour, 900);
        const std::string& name = pk.Substance[i].str();
        // Turned text runs upwards from its starting point, so the start is lowered by 6 pixels
        // per byte of the name; ten bytes begin 75 pixels below PlotTop.
        c.TextOut(xa - 6, v.PlotTop + 15 + 6 * static_cast<int>(name.size()), name);
    }
    c.Font.Orientation = 0;
}

// In xor mode a second call at the same column removes the line, so the ruler can move without a
// repaint. Copy mode is restored because the canvas keeps the pen.
void DrawRuler(vcl::TCanvas& c, const ViewStateRecord& v) {
    c.Pen.Color = vcl::clRed;
    c.Pen.Mode = vcl::pmXor;
    c.Pen.Style = vcl::psSolid;
    c.Pen.Width = 1;
    Line(c, v.MouseColumn, v.PlotTop + 2, v.MouseColumn, v.PlotBottom - 2);
    c.Pen.Mode = vcl::pmCopy;
}

// The order matters: the mapping is needed by all that is placed by point, DrawAxes clears the
// frame and limits the zoom the curve uses, and the ruler comes last so that its xor acts on the
// finished picture.
AxisScale Repaint(vcl::TCanvas& c, ProcState& st) {
    ComputeMapping(st);
    const AxisScale s = DrawAxes(c, st);
    DrawTimeAxis(c, st);
    DrawCurve(c, st);
    DrawMarking(c, st);
    DrawNames(c, st);
    DrawRuler(c, st.view);
    return s;
}

// Interpolates between the program points around minute m and holds the last temperature after the
// end. With 50 degrees at 0 and 150 at 10 minutes, minute 4 gives 90.
double ProgramTemperature(const TempProgram& tp, double m) {
    const int n = std::min<int>(tp.TempPointCount, TempPoints - 1);
    for (int j = 1; j <= n; ++j) {
        if (tp.TempTimes[j] > m) {
            const double dt = double(tp.TempTimes[j]) - tp.TempTimes[j - 1];
            // Past the first step the earlier time is at most m and the later one above it, so
            // equal times can occur here just for j = 1.
            if (dt == 0) return tp.TempValues[j];
            return tp.TempValues[j - 1] + (m - tp.TempTimes[j - 1]) *
                                              (double(tp.TempValues[j]) - tp.TempValues[j - 1]) /
                                              dt;
        }
    }
    return tp.TempValues[n];
}

double PointUnderRuler(const ProcState& st) {
    const ViewStateRecord& v = st.view;
    const Chromatogram& ch = st.chrom;
    const int64_t k = Round(v.PointsPerPixel * (v.MouseColumn - v.PlotLeft));
    // Only the ruler's offset is rounded to whole points; the window's start is added as
    // SecondsToPoint gives it.
    return SecondsToPoint(ch, v.ViewFromSec) + double(k);
}

RulerReadout ComputeRulerReadout(const ProcState& st) {
    const Chromatogram& ch = st.chrom;
    RulerReadout r;
    const double point = PointUnderRuler(st);
    const double t = PointSeconds(ch, point);
    r.Time = rtl::Str(t / 60, 6, 2) + rtl::W(" м");

    // Without a Decimation the index becomes 0, which the next test turns into a signal of 0, like
    // a ruler outside the data.
    const int64_t idx = ch.Decimation > 0 ? Round(point) : 0;
    const int16_t s = (idx >= 1 && idx <= ch.PointCount) ? ch.Signal[idx] : 0;
    // Counts to volts: 32768 counts are the 0.15625 V full scale, times the range.
    const double volts = s / 32768.0 * 0.15625 * ch.Attenuation * std::pow(10.0, ch.RangeExponent);
    // Below one volt the value is shown in millivolts: 16384 counts at attenuation 1 and range 0
    // are 0.078125 V, shown as 78.1.
    if (std::fabs(volts) >= 1) {
        r.Signal = rtl::Str(volts, 6, 3) + rtl::W(" В");
    } else {
        r.Signal = rtl::Str(volts * 1000, 6, 1) + rtl::W(" мВ");
    }
    r.Temperature = rtl::Str(ProgramTemperature(st.temp, t / 60), 5, 1) + rtl::W(" гр");
    return r;
}

}  // namespace vd::proc
