// Trend graphs of the results database: one substance of the active theme relative to its
// first analysis against the time since then, its least-squares line, the ruler's readout,
// fragments, the picture files and the printed page. Drawing is on a vcl::TCanvas.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/pictures/pictures.h"
#include "platform/rtl/shortstring.h"
#include "platform/vcl/canvas.h"
#include "proc/core/state.h"
#include "theme.h"

namespace vd::proc {

struct TrendAxes {
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0, sx = 0, sy = 0;
    uint8_t nx = 0, ny = 0;
    int16_t px = 0, py = 0;
    int dx = 0, dy = 0;
};

struct Trend {
    rtl::ShortString<32> TrendSubstance;
    double TrendValues[MaxThemeRows + 1] = {};
    double TrendMinX = 0, TrendMaxX = 0, TrendMinY = 0, TrendMaxY = 0;
    TrendAxes Axes;
    // The plot rectangle in the image: left 36, top 4, right width - 4, bottom height - 14.
    int Left = 36, Top = 4, Right = 0, Bottom = 0;
    int16_t RulerColumn = 100;
    bool FragmentMode = false;
    double a = 0, b = 0, r = 0;  // slope, initial value, correlation of the fit
};

// What the window's labels show.
struct TrendReadoutText {
    std::string Date;     // Label10, approximate
    std::string Time;     // Label11
    std::string Content;  // Label12
};

std::string TooFewPointsText();  // "Мало точек"
// Days per unit of the time unit's first character: d 1, h 24, m 0.0333, n 1440.
double TimeUnitFactor(std::string_view timeUnit);
// Opening the window: the ruler at column 100, no fragment.
void ResetTrend(Trend& g);
// The column's heading and its quantities; false for column 0 (the dates) or none.
bool TakeTrendColumn(Trend& g, const Theme& t, int column);
// The axes from the current ranges inside the plot rectangle; false when the time span is
// below 1 (or the ranges are no numbers).
bool ComputeTrendAxes(Trend& g);
// The whole graph of the image (width x height): with `full` normalized to the first row,
// over the full ranges and with the fit; otherwise the current ranges of a fragment without
// the fit. False (and nothing drawn) when there are too few points.
bool DrawTrend(vcl::TCanvas& c, int width, int height, Trend& g, const Theme& t, bool full);
// The ruler in XOR: drawing it twice leaves the image as it was.
void DrawRuler(vcl::TCanvas& c, const Trend& g);
// The ruler moves to a pressed column, kept inside the plot.
void MoveRuler(vcl::TCanvas& c, Trend& g, int column);
TrendReadoutText TrendReadout(const Trend& g, const Theme& t);
// The approximate date d.m.yyyy of `t` units after the first analysis.
std::string ApproximateDate(double firstDay, double t, double unitFactor);
// The ranges of a rectangle of image pixels (any two corners).
void SetFragment(Trend& g, int x1, int y1, int x2, int y2);
std::string FitLabel(double v);  // 10:5

// The graph on one printed page.
void PrintTrend(vcl::TCanvas& c, int dpiX, int dpiY, Trend& g, const Theme& t);

// "npict" of WorkDir/doc counts the pictures: its number n is raised and the picture written
// to the documents folder as n+1 in the chosen formats. Returns n + 1.
int SaveTrendPicture(const pictures::Bitmap& image, const fs::path& workDir,
                     const PictureFormats& formats);

}  // namespace vd::proc
