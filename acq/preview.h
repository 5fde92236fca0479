// The channel preview: the growing run file reduced to one point per half second, its view
// (zoom, time window, ruler, fragment) and its drawing.
#pragma once
#include <string>
#include <vector>

#include "acq/acq_state.h"
#include "platform/vcl/canvas.h"

namespace vd::acq {

struct PreviewData {
    double Rate = 8;
    int GroupWidth = 4;
    std::vector<int16_t> Points{0};  // numbered from 1
    int Count() const { return int(Points.size()) - 1; }
};
// Reads the run file (words; records of 4096 bytes). Throws rtl::InOutError when missing.
PreviewData LoadPreview(const fs::path& file);
// The point of one group: the mean of its words without the first smallest and the first
// largest.
int16_t GroupPoint(const int16_t* words, int w);

struct PreviewView {
    int Left = 9, Right = 0, Top = 16, Bottom = 0;
    int ZeroY = 0, ZeroY0 = 0;
    double Zoom = 1;
    int Offset = 0;
    double WinStart = 0, WinEnd = 0;  // seconds
    int RulerX = 11;
    bool Fragment = false;
};
void InitPreviewView(PreviewView& v, int boxWidth, int boxHeight, uint16_t duration);
double PreviewScale(const PreviewView& v);  // pixels per point unit
// The point under a pixel column, 0 when there is none.
int PointAtColumn(const PreviewView& v, const PreviewData& d, int x);

struct RulerText {
    std::string Time, Value;  // cp1251
};
RulerText DrawPreview(vcl::TCanvas& c, const PreviewView& v, const PreviewData& d, bool pairCD);
// The vertical axis's ticks lie at least this far apart, at multiples of a round step.
constexpr double kLeastTickPixels = 24;
// The smallest step of 1, 2, 2.5 or 5 times a power of ten that is not below least.
double RoundStep(double least);
// An axis label: the value with the decimals it needs and no more.
std::string AxisNumber(double value);
// The ruler alone (XOR: drawing it twice removes it).
void DrawRuler(vcl::TCanvas& c, const PreviewView& v);
RulerText RulerTexts(const PreviewView& v, const PreviewData& d);

void ZoomIn(PreviewView& v);
void ZoomOut(PreviewView& v);
void ResetVertical(PreviewView& v);
void WindowLeft(PreviewView& v);
void WindowRight(PreviewView& v);
void Overview(PreviewView& v, uint16_t duration);
// A fragment rectangle in pixels; true when the picture must be redrawn.
bool ApplyFragment(PreviewView& v, int x1, int y1, int x2, int y2);
void MoveRuler(PreviewView& v, int x);
void CentreOnRuler(PreviewView& v, const PreviewData& d);

}  // namespace vd::acq
