// Frame geometry of the main window and the empty window's pattern.
#include "plot_frame.h"

#include <algorithm>
#include <cmath>

#include "platform/rtl/numtext.h"
#include "platform/vcl/canvas.h"

namespace vd::proc {

namespace {

// Pixel distances. The margin also insets the empty window's pattern, so changing it moves both.
constexpr int kFrameMargin = 8;
constexpr int kPlotLeftInset = 9;
constexpr int kPlotRightInset = 32;
constexpr int kPlotTopInset = 16;
constexpr int kFrameBelowEdit = 30;
constexpr int kFrameAboveTable = 14;
constexpr int kMinFrameHeight = 100;

}  // namespace

// Rows grow downward, so the quarter is taken off the bottom row: a plot from 100 to 500 has its
// base at 400.
int ComputeBaseRow(int plotTop, int plotBottom) {
    return static_cast<int>(rtl::Round(plotBottom - (plotBottom - plotTop) * 0.25));
}

// For width 800 and rows 40 to 500 the plot spans columns 17 to 760 and rows 56 to 499, with the
// base at Round(388.25) = 388.
PlotFrame ComputePlotFrame(int paintBoxWidth, int frameTop, int frameBottom) {
    PlotFrame f;
    f.FrameLeft = kFrameMargin;
    f.FrameRight = paintBoxWidth - kFrameMargin;
    f.FrameTop = frameTop;
    f.FrameBottom = frameBottom;
    f.PlotLeft = f.FrameLeft + kPlotLeftInset;
    f.PlotRight = f.FrameRight - kPlotRightInset;
    f.PlotTop = f.FrameTop + kPlotTopInset;
    f.PlotBottom = f.FrameBottom - 1;
    f.BaseRow = ComputeBaseRow(f.PlotTop, f.PlotBottom);
    return f;
}

PlotFrame ResizePlotFrame(int paintBoxWidth, int edit1Top, int panel3Top) {
    return ComputePlotFrame(paintBoxWidth, edit1Top + kFrameBelowEdit,
                            panel3Top - kFrameAboveTable);
}

// With edit1Top 10 and panel3Top 120 the frame starts at 40 and ends at 140, not 106, so it may
// reach past the panel's top.
PlotFrame SplitterPlotFrame(int paintBoxWidth, int edit1Top, int panel3Top) {
    const int frameTop = edit1Top + kFrameBelowEdit;
    return ComputePlotFrame(paintBoxWidth, frameTop,
                            std::max(panel3Top - kFrameAboveTable, frameTop + kMinFrameHeight));
}

// The view has no fields for the frame's sides; they follow from PlotLeft and PlotRight through
// the insets.
void StorePlotFrame(ViewStateRecord& view, const PlotFrame& f) {
    view.FrameTop = static_cast<uint16_t>(f.FrameTop);
    view.FrameBottom = static_cast<uint16_t>(f.FrameBottom);
    view.PlotLeft = static_cast<uint16_t>(f.PlotLeft);
    view.PlotTop = static_cast<uint16_t>(f.PlotTop);
    view.PlotRight = static_cast<uint16_t>(f.PlotRight);
    view.PlotBottom = static_cast<uint16_t>(f.PlotBottom);
    view.BaseRow = static_cast<int16_t>(f.BaseRow);
}

uint32_t RestPatternColour(int i, int n) {
    // The cosine plus 1 lies in 0..2, so each channel stays within 0..126. A double k keeps k * i
    // / n from being an integer division; n must not be 0.
    auto wave = [&](double k) {
        return static_cast<unsigned>(rtl::Round((std::cos(k * i / n) + 1) * 63));
    };
    return vcl::RGB(wave(16), wave(8), wave(4));
}

void DrawRestPattern(vcl::TCanvas& canvas, int width, int height) {
    const int left = kFrameMargin, top = kFrameMargin;
    const int right = width - kFrameMargin, bottom = height - kFrameMargin;
    const int w = right - left, h = bottom - top;
    // Also keeps n above zero for the division in RestPatternColour.
    if (w <= 0 || h <= 0) return;
    // One line per diagonal of the area: its starts run up the left edge, then along the top.
    const int n = w + h;
    canvas.Pen.Mode = vcl::pmCopy;
    canvas.Pen.Style = vcl::psSolid;
    canvas.Pen.Width = 1;
    for (int i = 0; i < n; ++i) {
        const int x = i <= h ? left : left + (i - h);
        const int y = i <= h ? bottom - i : top;
        const int length = std::min(right - x, bottom - y);
        canvas.Pen.Color = RestPatternColour(i, n);
        canvas.MoveTo(x, y);
        canvas.LineTo(x + length, y + length);
    }
}

}  // namespace vd::proc
