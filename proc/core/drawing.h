// The drawing of the open chromatogram on any canvas: the signal axis, the time axis, the
// curve with the temperature program, the marking, the substance names and the ruler. The
// same procedures paint the main window, the pictures and the printed page.
#pragma once
#include <cstdint>
#include <string>

#include "proc/core/state.h"

namespace vd::vcl {
class TCanvas;
}

namespace vd::proc {

// What the signal axis was drawn with. The setting rectangle turns pixel heights back into
// millivolts with TickPixels and Unit, so the window keeps the last one.
struct AxisScale {
    double FullScale = 0;    // F after the decade steps
    double Unit = 1;         // U, volts per label unit
    int TickPixels = 1;      // T
    int TickCount = 0;       // nT
    int TicksBelowZero = 0;  // nB
    int CountsPerPixel = 1;
};

// Shown window to points and pixels; recomputed on every repaint.
void ComputeMapping(ProcState& st);
int CountsPerPixel(const ViewStateRecord& v);
int ColumnOfPoint(const ViewStateRecord& v, int k);
int PointOfColumn(const ViewStateRecord& v, int x);
// Row of signal value v, not limited to the plot.
int RowOfValue(const ViewStateRecord& v, int countsPerPixel, double value);
// The same, limited to PlotTop..PlotBottom as the curve is drawn.
int CurveRow(const ViewStateRecord& v, int countsPerPixel, double value);

// The signal axis's scale for the current zoom (limits VZoom to 0.5..1024 first).
AxisScale ComputeAxisScale(ViewStateRecord& v);

AxisScale DrawAxes(vcl::TCanvas& c, ProcState& st);
void DrawTimeAxis(vcl::TCanvas& c, const ProcState& st);
// The curve in the colour of OverlayCount, its file name beside the earlier ones, and the
// temperature program when ShowTemperature is set.
void DrawCurve(vcl::TCanvas& c, const ProcState& st);
void DrawTemperature(vcl::TCanvas& c, const ProcState& st);
// Also refreshes StartLevel and EndLevel from the signal.
void DrawMarking(vcl::TCanvas& c, ProcState& st);
void DrawNames(vcl::TCanvas& c, const ProcState& st);
// XOR line: drawing it twice leaves the picture as it was.
void DrawRuler(vcl::TCanvas& c, const ViewStateRecord& v);

// Everything of one repaint in order (the group model of the modeling window is drawn by its
// owner on top).
AxisScale Repaint(vcl::TCanvas& c, ProcState& st);

// Curve colour of an overlay number.
uint32_t CurveColour(int overlayCount);

// The three texts of the ruler readout (cp1251).
struct RulerReadout {
    std::string Time;         // "  1.25 м"
    std::string Signal;       // "  12.5 мВ" or " 1.234 В"
    std::string Temperature;  // "123.4 гр"
};
RulerReadout ComputeRulerReadout(const ProcState& st);
// The point under the ruler's column, fractional: the first point of the window plus the
// whole points of the columns to its left.
double PointUnderRuler(const ProcState& st);
// Temperature of the program at m minutes; beyond the last program time the last value.
double ProgramTemperature(const TempProgram& tp, double minutes);

}  // namespace vd::proc
