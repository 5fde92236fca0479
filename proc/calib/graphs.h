// Calibration graphs: the curves of the substances of "grad.dat" (concentration against
// reduced area), their axes, the least-squares line, the cursor readout, and the drawing of
// the graph on a screen or printer canvas.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/canvas.h"

namespace vd::proc {

inline constexpr uint16_t HelpCalibGraphs = 19;  // the help topic of the graphs window

// The distinct substance names (columns 54 to the end) of "grad.dat" lines, in file order.
std::vector<std::string> GraphSubstances(const std::vector<std::string>& gradLines);

struct GraphPoint {
    double X = 0;  // reduced area
    double C = 0;  // concentration
};

// Point 0 is the origin; then every line of the substance (areas and concentrations that
// are no finite numbers are left out), sorted by ascending area with ties in file order.
std::vector<GraphPoint> SubstancePoints(const std::vector<std::string>& gradLines,
                                        const std::string& name);

struct GraphView {
    double XLo = 0, XHi = 0, CLo = 0, CHi = 0;
};
// Everything from the origin to the largest area and concentration of the points.
GraphView GeneralView(const std::vector<GraphPoint>& points);

// The straight line C = A*x + B through the points, the origin counting as one of them.
struct GraphFit {
    double A = 0, B = 0, R = 0;
};
GraphFit FitLine(const std::vector<GraphPoint>& points);

// The plot rectangle on the surface and the axes chosen for the view.
struct GraphAxes {
    int Left = 0, Right = 0, Top = 0, Bottom = 0;
    double StepX = 1, StepC = 1;
    double X0 = 0, X1 = 1, C0 = 0, C1 = 1;
    uint8_t CountX = 1, CountC = 1;    // intervals
    int16_t PixelsX = 0, PixelsC = 0;  // per interval
    int DecimalsX = 0, DecimalsC = 0;  // of the labels
    double Kx = 0, Kc = 0;             // pixels per unit
    int Px(double x) const;
    int Py(double c) const;
    // The values at a pixel column and row.
    double XAt(int px) const;
    double CAt(int py) const;
};
// The screen's plot rectangle of a paint box of the given size.
GraphAxes ScreenPlot(int width, int height);
// The printed page's: a 170 mm square 30 mm from the left edge, 50 dots from the top.
GraphAxes PrinterPlot(int dpiX, int dpiY);
// Steps, ranges and interval counts for the view (a concentration range below 0.1 is
// widened in the view itself, as every later draw sees it).
void ChooseAxes(GraphAxes& axes, GraphView& view);

// The cursor's readout texts: area and concentration, 8:2 each, " *" where there is none.
struct CursorReadout {
    std::string Area, Conc;
};
CursorReadout ReadCursor(const GraphAxes& axes, const std::vector<GraphPoint>& points,
                         int cursor);

// Where the texts of the graph go on one kind of surface; sizes are that surface's pixels.
struct GraphTextPlaces {
    int XLabelDx = 23;  // value of a vertical grid line, from the line
    int CLabelDx = -34;  // value of a horizontal line, from the plot's left edge
    int BelowPlot = 3;   // texts under the plot, from its bottom
    int AboveLine = 5;   // texts of a horizontal line, above it
    int SpDx = -16;      // "Sp", from the plot's right edge
    int CDx = -15;       // "C", from the plot's left edge
};
GraphTextPlaces ScreenTextPlaces();
GraphTextPlaces PrinterTextPlaces(int fontSize);

// The grid with its labels, the points joined from the origin and the fitted line.
void DrawGraph(vcl::TCanvas& c, const GraphAxes& axes, const GraphTextPlaces& places,
               const std::vector<GraphPoint>& points, const GraphFit& fit);
// The cursor line (XOR red: drawing it twice leaves the graph as it was).
void DrawGraphCursor(vcl::TCanvas& c, const GraphAxes& axes, int cursor);

// The values of the fit in 12:5 as the window and the page show them.
std::string FitText(double v);

// One page: the title, the graph of the view and the fit of a substance, at the printer's
// resolution.
void PrintGraphPage(vcl::TCanvas& c, int dpiX, int dpiY, const std::string& substance,
                    const std::vector<GraphPoint>& points, GraphView view);
// "Вещество: <name>. Градуровочный график." (cp1251)
std::string GraphTitle(const std::string& substance);

}  // namespace vd::proc
