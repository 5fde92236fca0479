// Where the chromatogram frame and its plot rectangle stand in the main window's paint box,
// and the pattern the paint box shows while nothing is open. Arithmetic only, no window.
#pragma once
#include "proc/core/state.h"

namespace vd::vcl {
class TCanvas;
}

namespace vd::proc {

struct PlotFrame {
    int FrameLeft = 0;
    int FrameRight = 0;
    int FrameTop = 0;
    int FrameBottom = 0;
    int PlotLeft = 0;
    int PlotRight = 0;
    int PlotTop = 0;
    int PlotBottom = 0;
    int BaseRow = 0;
    friend bool operator==(const PlotFrame&, const PlotFrame&) = default;
};

// Signal zero sits a quarter of the plot height above its bottom.
int ComputeBaseRow(int plotTop, int plotBottom);

// The frame between the given top and bottom rows, 8 pixels in from both sides of the paint
// box; the plot leaves room for the time labels above and the signal labels on the right.
PlotFrame ComputePlotFrame(int paintBoxWidth, int frameTop, int frameBottom);

// The frame as the window's resize sets it: from below the run-note line to above the table
// panel.
PlotFrame ResizePlotFrame(int paintBoxWidth, int edit1Top, int panel3Top);

// The frame as moving the splitter sets it: as on resize, but the frame keeps at least 100
// pixels of height however far the table panel is pulled up.
PlotFrame SplitterPlotFrame(int paintBoxWidth, int edit1Top, int panel3Top);

// Row of the label "Исправление разметки" for a frame bottom.
inline int MarkingLabelTop(int frameBottom) {
    return frameBottom - 20;
}

void StorePlotFrame(ViewStateRecord& view, const PlotFrame& frame);

// The decorative pattern of the empty main window: diagonal lines from the left and top edges
// to the right and bottom edges, 8 pixels in from the border, coloured by three cosine waves
// over the span of the area.
void DrawRestPattern(vcl::TCanvas& canvas, int width, int height);

// The colour of line i of the pattern over a span of n lines (0x00BBGGRR).
uint32_t RestPatternColour(int i, int n);

}  // namespace vd::proc
