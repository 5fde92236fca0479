// The model's graph: the axes and the curve of ModelCurve on a canvas, and the places of the
// graph that the mouse actions of the modeling window turn into times and heights.
#pragma once
#include "platform/vcl/canvas.h"
#include "proc/modeling/model.h"

namespace vd::proc {

// The plot rectangle inside an image of width w and height h.
struct ModelPlot {
    int Left = 10, Top = 20, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};
ModelPlot ModelPlotOf(int width, int height);
// The zero row at a quarter (the "Сместить" up) or three quarters (at loading, and down)
// of the plot's height below its top.
int16_t ModelBaseRowAt(const ModelPlot& p, double fraction);

// The vertical scale of a zoom: tick spacing in pixels and the value of one tick in mV.
struct ModelTicks {
    int Spacing = 0;
    double StepMv = 0;
};
ModelTicks ModelVerticalTicks(const ModelPlot& p, double zoom);
// The time step of the time axis, in minutes: 1, 5, 25 ... until it spans 30 pixels.
double ModelTimeStep(const ModelPlot& p, int16_t length);

// Clears the image and draws axes, curve and peak numbers. Limits ModelZoom to 0.5 .. 256 and
// sets ModelCountsPerPixel. vShift is the main view's vertical shift.
void DrawModel(vcl::TCanvas& c, ModelData& m, int width, int height, int16_t vShift);

// The minutes a column stands for.
double ModelColumnMinutes(const ModelData& m, const ModelPlot& p, int x);
// The peak a rectangle drawn from (x1, y1) to (x2, y2) stands for (columns in any order; y1
// the row pressed, y2 the row released).
ModelPeak DrawnModelPeak(const ModelData& m, const ModelPlot& p, int x1, int y1, int x2, int y2);

}  // namespace vd::proc
