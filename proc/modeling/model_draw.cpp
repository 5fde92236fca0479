// The model's graph on a canvas.
#include "proc/modeling/model_draw.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/codepage.h"
#include "platform/rtl/numtext.h"

namespace vd::proc {

namespace {

// Stands in for a length of 0, so that the axes and peak numbers can divide by it.
double LengthOrMinute(int16_t length) {
    return length != 0 ? length : 60;
}

void VerticalAxis(vcl::TCanvas& c, const ModelPlot& p, const ModelData& m) {
    const ModelTicks t = ModelVerticalTicks(p, m.ModelZoom);
    const int s = t.Spacing;
    const int top = rtl::Trunc(double(p.Height()) / s);
    // The number of tick steps between the plot's bottom and the zero line. Ticks are numbered
    // from there, so those below zero get negative labels.
    const int z = int(rtl::Round(double(p.Bottom - m.ModelBaseRow) / s));
    c.Pen = {vcl::clBlack, 1, vcl::pmCopy, vcl::psSolid};
    c.Brush.Style = vcl::bsClear;
    // The ticks that fall in the plot; labels of close ticks would overlap, so only the zero
    // and the topmost then have theirs.
    std::vector<int> shown;
    for (int i = -z; i <= top - z; ++i) {
        const int y = m.ModelBaseRow - i * s;
        if (y < p.Top || y > p.Bottom - 8) continue;
        shown.push_back(i);
    }
    for (int i : shown) {
        const int y = m.ModelBaseRow - i * s;
        c.MoveTo(p.Left - 4, y);
        c.LineTo(p.Left, y);
        c.MoveTo(p.Right, y);
        c.LineTo(p.Right + 4, y);
        // The numbers in shown ascend, so its last one is the topmost tick; inside this loop the
        // list cannot be empty.
        if (s > 11 || i == 0 || i == shown.back()) {
            const std::string label = rtl::Str(t.StepMv * i, 5, 0);
            c.TextOut(p.Right + 5, y - c.TextHeight(label) / 2, label);
        }
    }
    c.Pen.Color = vcl::clGray;
    c.Rectangle(p.Left, p.Top, p.Right, p.Bottom);
    c.MoveTo(p.Left, m.ModelBaseRow);
    c.LineTo(p.Right, m.ModelBaseRow);
    const std::string unit = rtl::W("мВ");
    c.TextOut(p.Right + 5, p.Bottom - c.TextHeight(unit), unit);
}

void TimeAxis(vcl::TCanvas& c, const ModelPlot& p, const ModelData& m) {
    const double minutes = LengthOrMinute(m.ModelLength) / 60;
    const double step = ModelTimeStep(p, m.ModelLength);
    c.Pen = {vcl::clBlack, 1, vcl::pmCopy, vcl::psSolid};
    c.Brush.Style = vcl::bsClear;
    for (int k = 0;; ++k) {
        const double t = k * step;
        if (t > minutes) break;
        const int x = p.Left + int(rtl::Round(t / minutes * p.Width()));
        c.MoveTo(x, p.Top - 4);
        c.LineTo(x, p.Top);
        // The tick at 0 is drawn but gets no label.
        if (k == 0) continue;
        const std::string label = rtl::Str(t, 4, 0);
        c.TextOut(x - c.TextWidth(label), 2, label);
    }
    c.TextOut(2, 2, rtl::W("мин"));
}

void Curve(vcl::TCanvas& c, const ModelPlot& p, const ModelData& m, int16_t vShift) {
    // DrawModel sets ModelCountsPerPixel before calling this; at 0 the division below would have
    // no meaning.
    if (m.ModelPoints == 0 || m.ModelCountsPerPixel == 0) return;
    const double perPixel = double(m.ModelPoints) / p.Width();
    c.Pen = {vcl::clBlue, 1, vcl::pmCopy, vcl::psSolid};
    c.MoveTo(p.Left, m.ModelBaseRow);
    for (int x = p.Left; x < p.Right; ++x) {
        // Takes one point per pixel column, counted from 1: with 2400 points on 600 pixels, column
        // 10 shows point 41 and the points between columns are skipped.
        const int64_t i = rtl::Round(perPixel * (x - p.Left) + 1);
        // With fewer points than pixels, rounding in the last columns can pass the final point.
        if (i > m.ModelPoints) break;
        const double y = m.ModelBaseRow -
                         (double(m.ModelCurve[i]) + vShift) * m.ModelZoom / m.ModelCountsPerPixel;
        // Limited while still a double, so a high zoom cannot push the value outside int or draw
        // outside the plot.
        c.LineTo(x, int(rtl::Round(std::clamp(y, double(p.Top), double(p.Bottom)))));
    }
}

void PeakNumbers(vcl::TCanvas& c, const ModelPlot& p, const ModelData& m) {
    const double length = LengthOrMinute(m.ModelLength);
    c.Brush.Style = vcl::bsClear;
    for (std::size_t k = 0; k < m.Table.size(); ++k) {
        const double x = m.Table[k].Time * 60 / length * p.Width() + p.Left;
        if (!std::isfinite(x)) continue;
        // The limit keeps a far-off time within int; such a number simply lands outside the image.
        c.TextOut(int(rtl::Round(std::clamp(x, -1e6, 1e6))), p.Bottom - 30,
                  rtl::Str(int64_t(k + 1)));
    }
}

}  // namespace

ModelPlot ModelPlotOf(int width, int height) {
    return {10, 20, width - 30, height - 10};
}

int16_t ModelBaseRowAt(const ModelPlot& p, double fraction) {
    return static_cast<int16_t>(p.Top + rtl::Round(p.Height() * fraction));
}

ModelTicks ModelVerticalTicks(const ModelPlot& p, double zoom) {
    const double r0 = ModelFullScaleV / zoom;
    const double l = 0.4343 * std::log(r0);
    // 0.4343 times the natural logarithm is the decimal one, so m grows as the visible range
    // shrinks and the step drops from 1000 to 100, 10 or 1 mV. At zoom 1 the range is 0.15625 V
    // with a logarithm of about -0.81, so m is 2 and the step is 10 mV; a plot 400 pixels high
    // then has ticks 19 pixels apart.
    const int m = int(l < 0.1) + int(l < -0.8) + int(l < -1.6);
    ModelTicks t;
    // An image too small for a tick still gets one pixel between them.
    t.Spacing = int(std::max<int64_t>(1, rtl::Round(0.75 * p.Height() / (r0 * std::pow(10, m)))));
    t.StepMv = 1000 * std::pow(0.1, m);
    return t;
}

// Tries 1, 5, 25 and so on until ticks are at least 30 pixels apart. For 120 minutes on 600
// pixels, 5 minutes would be 25 pixels, so the step is 25 minutes.
double ModelTimeStep(const ModelPlot& p, int16_t length) {
    const double minutesPerPixel = LengthOrMinute(length) / 60 / std::max(1, p.Width());
    double step = 1;
    while (step / minutesPerPixel < 30) step *= 5;
    return step;
}

void DrawModel(vcl::TCanvas& c, ModelData& m, int width, int height, int16_t vShift) {
    // Writes the limited zoom back to the model, so the ticks and the curve use the same value.
    m.ModelZoom = std::clamp(m.ModelZoom, 0.5, 256.0);
    const ModelPlot p = ModelPlotOf(width, height);
    c.Brush = {vcl::clWhite, vcl::bsSolid};
    c.FillRect({0, 0, width, height});
    // The axes and the curve divide by the plot's size, so an image without room for a plot is
    // only cleared.
    if (p.Width() <= 0 || p.Height() <= 0) return;
    VerticalAxis(c, p, m);
    // Makes 32767 counts fill three quarters of the height at zoom 1, matching the 0.75 in
    // ModelVerticalTicks: a height of 400 gives 109. A height of a pixel or two would exceed 16
    // bits, hence the clamp.
    m.ModelCountsPerPixel = rtl::Clamp16(rtl::Round(131068.0 / p.Height() / 3));
    TimeAxis(c, p, m);
    Curve(c, p, m, vShift);
    PeakNumbers(c, p, m);
}

// The reverse of the mapping in TimeAxis; the plot must have a width other than 0.
double ModelColumnMinutes(const ModelData& m, const ModelPlot& p, int x) {
    return double(x - p.Left) / p.Width() * m.ModelLength / 60;
}

ModelPeak DrawnModelPeak(const ModelData& m, const ModelPlot& p, int x1, int y1, int x2, int y2) {
    // Only the columns are ordered. The rows keep their direction: y grows downwards, so the
    // height is positive when y1 is the lower edge.
    if (x1 > x2) std::swap(x1, x2);
    ModelPeak k;
    k.Time = ((x1 + x2) / 2.0 - p.Left) / p.Width() * m.ModelLength / 60;
    k.Width = double(x2 - x1) / p.Width() * m.ModelLength;
    k.Asymmetry = 1;
    // At zoom 1, 100 pixels give 78.125 mV; at zoom 2, half of that.
    k.Height = ModelFullScaleV * (y1 - y2) * 5 / m.ModelZoom;
    return k;
}

}  // namespace vd::proc
