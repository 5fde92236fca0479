/*
 * Reduces a run file to averaged points and draws a time window of them with axes, curve and
 * ruler. InitPreviewView must set the plot's edges before the view is drawn or moved. Zooming,
 * shifting and fragment selection change only the view, so their effect shows at the next
 * DrawPreview. Curve, ruler text and centring all look points up through PointAtColumn and so
 * agree on the point under a column.
 */
#include "acq/preview.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/rtl.h"

namespace vd::acq {

using rtl::Round;
using rtl::Str;
using rtl::W;

// Strict comparisons keep the first of equal extremes. Of 5, 1, 9, 3 the 1 and 9 drop out and 8 /
// 2 gives 4; with one or two words nothing is left and the result is 0.
int16_t GroupPoint(const int16_t* g, int w) {
    int lo = 0, hi = 0;
    for (int i = 1; i < w; ++i) {
        if (g[i] < g[lo]) lo = i;
        if (g[i] > g[hi]) hi = i;
    }
    if (lo == hi) hi = lo + 1;
    double sum = 0;
    int n = 0;
    for (int i = 0; i < w; ++i)
        if (i != lo && i != hi) {
            sum += g[i];
            ++n;
        }
    double m = n ? sum / n : 0;
    return int16_t(rtl::Trunc(std::clamp(m, -32768.0, 32767.0)));
}

PreviewData LoadPreview(const fs::path& file) {
    PreviewData d;
    int64_t words = 0;
    {
        rtl::WordFile f(file, rtl::WordFile::Mode::Read);
        words = f.SizeWords();
        if (words > 0) {
            f.Seek(0);
            d.Rate = f.Read() == 6 ? 6.25 : 8;
        }
        f.Close();
    }
    // The rate word is the program's own (8 or 6); anything else reads as 8 per second.
    // Samples in half a second: 4 at 8 a second, 3 at 6.25.
    d.GroupWidth = int(Round(d.Rate * 0.5));
    const int w = d.GroupWidth;
    // A point counts only once a word follows its group: at width 4, 24 words give none and 25
    // give one.
    const int64_t shown = words >= 21 ? (words - 21) / w : 0;
    d.Points.assign(std::size_t(shown) + 1, 0);
    if (shown == 0) return d;
    rtl::RecordFile rf(file);
    unsigned char buf[rtl::RecordFile::RecordBytes];
    const int perRecord = 2048 / w;
    for (int64_t b = 0;; ++b) {
        const std::size_t got = rf.ReadRecord(buf);
        if (got == 0) break;
        const int have = int(got / 2);
        int16_t rec[2048];
        for (int i = 0; i < have; ++i) rec[i] = int16_t(buf[2 * i] | (buf[2 * i + 1] << 8));
        for (int g = 1; g <= perRecord && g * w <= have; ++g) {
            // Groups are counted from the record's first word, so the whole groups inside the 20
            // header words are taken off. At width 4 that is 5, and group 6 of the first record,
            // words 20 to 23, becomes point 1.
            const int64_t num = b * perRecord + g - 20 / w;
            // The file may have grown since its size was taken; Points has no place for the extra
            // groups.
            if (num < 1 || num > shown) continue;
            d.Points[std::size_t(num)] = GroupPoint(rec + (g - 1) * w, w);
        }
        if (b * perRecord - 20 / w > shown) break;
    }
    return d;
}

void InitPreviewView(PreviewView& v, int boxWidth, int boxHeight, uint16_t duration) {
    v.Left = 9;
    v.Right = boxWidth - 32;
    v.Top = 16;
    v.Bottom = boxHeight - 1;
    v.ZeroY0 = int(Round(v.Bottom - (v.Bottom - v.Top) * 0.25));
    v.ZeroY = v.ZeroY0;
    v.Zoom = 1;
    v.Offset = 0;
    v.WinStart = 0;
    v.WinEnd = duration;
    v.RulerX = v.Left + 2;
    v.Fragment = false;
}

double PreviewScale(const PreviewView& v) {
    return (v.ZeroY0 - v.Top) * v.Zoom / 32767.0;
}

namespace {
double PointsPerSecond(const PreviewData& d) {
    return d.Rate / d.GroupWidth;
}
double PointsPerPixel(const PreviewView& v, const PreviewData& d) {
    const int px = std::max(1, v.Right - v.Left);
    return (v.WinEnd - v.WinStart) * PointsPerSecond(d) / px;
}
double SecondsAt(const PreviewView& v, int x) {
    const int px = std::max(1, v.Right - v.Left);
    return v.WinStart + (x - v.Left) * (v.WinEnd - v.WinStart) / px;
}
}  // namespace

// Takes the nearest point, so a wide window skips some: 600 s over 519 pixels at 2 points a second
// is 2.31 per pixel, and column Left + 2 shows point 5 + 1 = 6.
int PointAtColumn(const PreviewView& v, const PreviewData& d, int x) {
    const int64_t start = Round(v.WinStart * PointsPerSecond(d));
    const int64_t i = start + Round((x - v.Left) * PointsPerPixel(v, d)) + 1;
    return i >= 1 && i <= d.Count() ? int(i) : 0;
}

void DrawRuler(vcl::TCanvas& c, const PreviewView& v) {
    c.Pen = {vcl::clRed, 1, vcl::pmXor, vcl::psSolid};
    c.MoveTo(v.RulerX, v.Top + 1);
    c.LineTo(v.RulerX, v.Bottom);
    c.Pen.Mode = vcl::pmCopy;
}

RulerText RulerTexts(const PreviewView& v, const PreviewData& d) {
    RulerText t;
    t.Time = Str(SecondsAt(v, v.RulerX) / 60, 6, 2) + W(" м");
    const int i = PointAtColumn(v, d, v.RulerX);
    // 32767 counts are the 0.15625 V full scale.
    const double volts = i ? d.Points[i] * 0.15625 / 32767 : 0;
    if (std::fabs(volts) < 1)
        t.Value = Str(volts * 1000, 6, 1) + W(" мВ");
    else
        t.Value = Str(volts, 6, 3) + W(" В");
    return t;
}

double RoundStep(double least) {
    if (!(least > 0) || !std::isfinite(least)) return 1;
    const double decade = std::pow(10.0, std::floor(std::log10(least)));
    // For 0.0021 the decade is 0.001: 1 and 2 fall short and 2.5 gives 0.0025. The tolerance keeps
    // a least that rounding left a hair above 2 from going on to 2.5.
    for (double m : {1.0, 2.0, 2.5, 5.0})
        if (m * decade >= least * (1 - 1e-9)) return m * decade;
    return 10 * decade;
}

std::string AxisNumber(double value) {
    std::string t = Str(value, 0, 4);
    if (t.find('.') != std::string::npos) {
        while (t.back() == '0') t.pop_back();
        if (t.back() == '.') t.pop_back();
    }
    return t == "-0" ? "0" : t;
}

RulerText DrawPreview(vcl::TCanvas& c, const PreviewView& v, const PreviewData& d, bool pairCD) {
    c.Pen = vcl::TPen{};
    c.Brush = {vcl::clWhite, vcl::bsSolid};
    c.FillRect({0, 0, c.Width(), c.Height()});
    c.Brush.Style = vcl::bsClear;
    c.Pen.Color = vcl::clNavy;
    c.Rectangle(v.Left, v.Top, v.Right + 1, v.Bottom + 1);
    c.MoveTo(v.Left, v.ZeroY);
    c.LineTo(v.Right, v.ZeroY);
    c.Font.Size = 7;
    c.Font.Color = vcl::clBlack;

    // Vertical axis: round values in the decade that suits the full scale.
    const double fullScale = 0.15625 / v.Zoom;  // volts at the top at zoom 1
    double mult = 1;
    const double lg = std::log10(fullScale);
    if (lg < 0.1) mult *= 10;
    if (lg < -0.8) mult *= 10;
    if (lg < -1.6) mult *= 10;
    // The labels are the volts times the decade factor: units of 1 V, 0.1 V, 10 mV or 1 mV.
    const std::string unit = mult == 1     ? W("В")
                             : mult == 10  ? W("0.1 В")
                             : mult == 100 ? W("10 мВ")
                                           : W("мВ");
    // At zoom 1 in a box 290 high, 15.625 units of 10 mV take 205 pixels, 13.12 each. The least
    // step of 24 / 13.12 = 1.83 becomes 2, so ticks lie 26.24 pixels apart.
    const double pxPerUnit = (v.ZeroY0 - v.Top) / (fullScale * mult);
    const double step = RoundStep(kLeastTickPixels / pxPerUnit);
    const double pxPerStep = step * pxPerUnit;
    // Ticks are counted from the zero line, which a fragment can push out of the plot; the two
    // floors then give a range without 0 that still covers just the plot.
    const int64_t kTop = int64_t(std::floor((v.ZeroY - v.Top) / pxPerStep));
    const int64_t kBottom = -int64_t(std::floor((v.Bottom - v.ZeroY) / pxPerStep));
    for (int64_t k = kBottom; k <= kTop; ++k) {
        const int y = int(Round(v.ZeroY - k * pxPerStep));
        c.MoveTo(v.Right, y);
        c.LineTo(v.Right + 4, y);
        c.TextOut(v.Right + 5, y - 5, k == 0 ? std::string("0") : AxisNumber(double(k) * step));
    }
    const int unitX = v.Right - c.TextWidth(unit) - 2;
    c.TextOut(unitX, 1, unit);

    // Time axis along the top edge; a label that would run into "min" or the unit is left out.
    const double secs = std::max(1.0, v.WinEnd - v.WinStart);
    const double pxPerSec = (v.Right - v.Left) / secs;
    // Over 3600 s a minute takes 8.65 of 519 pixels, so the step becomes 5 minutes. The upper
    // bound ends the loop when the plot has no width.
    double stepMin = 1;
    while (stepMin * 60 * pxPerSec < 30 && stepMin < 1e6) stepMin *= 5;
    c.TextOut(1, 1, "min");
    const int labelsFrom = 1 + c.TextWidth("min") + 2;
    const double first = std::ceil(v.WinStart / 60 / stepMin) * stepMin;
    bool labelled = false;
    for (double m = first; m * 60 <= v.WinEnd; m += stepMin) {
        const int x = int(Round(v.Left + (m * 60 - v.WinStart) * pxPerSec));
        c.MoveTo(x, v.Top);
        c.LineTo(x, v.Top + 4);
        const std::string label = Str(m, 4, 0);
        // The flag is set after this test, so the first tick stays without a label.
        if (labelled && x - 12 >= labelsFrom && x - 12 + c.TextWidth(label) + 2 <= unitX)
            c.TextOut(x - 12, 2, label);
        labelled = true;
    }

    // The curve.
    std::vector<vcl::TPoint> pts;
    for (int x = v.Left; x <= v.Right; ++x) {
        const int i = PointAtColumn(v, d, x);
        if (!i) break;
        const double y = v.ZeroY - (d.Points[i] + v.Offset) * PreviewScale(v);
        // At zoom 256 a full-scale point can lie 52480 pixels above the zero line, hence the limit
        // before the conversion to int.
        pts.push_back({x, int(Round(std::clamp(y, -32768.0, 32767.0)))});
    }
    c.Pen = {pairCD ? vcl::clGreen : vcl::clBlue, 1, vcl::pmCopy, vcl::psSolid};
    if (pts.size() > 1) c.Polyline(pts);
    // The ruler comes last: its XOR must fall on the finished picture for a second DrawRuler to
    // remove it.
    DrawRuler(c, v);
    return RulerTexts(v, d);
}

void ZoomIn(PreviewView& v) {
    v.Zoom = std::min(256.0, v.Zoom * 2);
}
void ZoomOut(PreviewView& v) {
    v.Zoom = std::max(0.5, v.Zoom / 2);
}

void ResetVertical(PreviewView& v) {
    v.Zoom = 1;
    v.Offset = 0;
    v.ZeroY = v.ZeroY0;
}

void WindowLeft(PreviewView& v) {
    const double len = v.WinEnd - v.WinStart;
    v.WinStart = std::max(0.0, v.WinStart - 60);
    v.WinEnd = v.WinStart + len;
}

void WindowRight(PreviewView& v) {
    v.WinStart += 60;
    v.WinEnd += 60;
}

void Overview(PreviewView& v, uint16_t duration) {
    v.WinStart = 0;
    v.WinEnd = duration;
}

bool ApplyFragment(PreviewView& v, int x1, int y1, int x2, int y2) {
    if (x2 < x1) std::swap(x1, x2);
    if (y2 < y1) std::swap(y1, y2);
    // Both ends are read through the old window, so it must not change before the second is known.
    // Rounding is to whole minutes: 57.8 and 231.2 s become 60 and 240 s.
    double s = std::round(SecondsAt(v, x1) / 60) * 60;
    double e = std::round(SecondsAt(v, x2) / 60) * 60;
    if (s < 0) s = 0;
    if (e <= s) e = s + 60;  // a window never shrinks to nothing
    v.WinStart = s;
    v.WinEnd = e;
    if (y2 == y1) return false;
    // The rectangle's middle becomes the plot's middle, its height the plot's height.
    const double f = double(v.Bottom - v.Top - 1) / (y2 - y1);
    const double newZoom = std::clamp(v.Zoom * f, 0.5, 256.0);
    const double k = newZoom / v.Zoom;
    const double mid = (y1 + y2) / 2.0;
    const double plotMid = (v.Top + v.Bottom) / 2.0;
    v.ZeroY = int(Round(plotMid + (v.ZeroY - mid) * k));
    v.Zoom = newZoom;
    v.Fragment = false;
    return true;
}

// Needs the edges from InitPreviewView: a fresh view has Left 9 and Right 0, an order std::clamp
// does not accept. A ruler already drawn must be removed with DrawRuler before the move, at its
// old column.
void MoveRuler(PreviewView& v, int x) {
    v.RulerX = std::clamp(x, v.Left, v.Right);
}

// Puts the ruler's point on the zero line. The voltage labels do not shift, so they then read
// relative to that point.
void CentreOnRuler(PreviewView& v, const PreviewData& d) {
    const int i = PointAtColumn(v, d, v.RulerX);
    v.Offset = i ? -d.Points[i] : 0;
}

}  // namespace vd::acq
