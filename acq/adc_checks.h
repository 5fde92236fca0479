// The ADC test: polling both inputs at the two calibration points, the transfer
// characteristic drawing, the calibration that rewrites pers, the clock switch, and the
// four-channel strip chart of signal estimation.
#pragma once
#include <string>

#include "acq/acq_state.h"
#include "platform/vcl/canvas.h"

namespace vd::acq {

// The board taken from the driver for the test, and given back.
void BeginTest(AcqState& st);
// Calibration, gain check (its message returned), the board back to the driver.
std::string EndTest(AcqState& st);

struct PollResult {
    bool ButtonActive[5] = {};  // buttons 1..4
    uint16_t Zero[2] = {0, 0};  // counts at point 1
    uint16_t Ref[2] = {0, 0};   // counts at point 2
    bool Ok(int i) const { return int(Zero[i]) - int(Ref[i]) >= 10001; }
};
PollResult PollBoard(AcqState& st);
std::string PollRow(char letter, const PollResult& p, int input);
extern const char* const kPollHeader;

struct TestDrawing {
    int Width = 0, Height = 0, HalfW = 0, HalfH = 0;
    double PixPerCount = 0;
    double RefMv = 0;
    vcl::TPoint Line[2][2];
    bool Drawn[2] = {false, false};
};
void InitTestDrawing(TestDrawing& d, int width, int height, double refVoltage);
// The end points of an input's characteristic from its counts at 0 V and at the reference.
void CharacteristicLine(const TestDrawing& d, uint16_t zero, uint16_t ref, vcl::TPoint out[2]);
void DrawTestFrame(vcl::TCanvas& c, TestDrawing& d);
void DrawPoll(vcl::TCanvas& c, TestDrawing& d, const PollResult& p);
// The box of the poll table in the lower left quarter, sized to hold its three rows in the
// canvas's current font with kPollMargin pixels all round.
constexpr int kPollMargin = 4, kPollLineGap = 2;
vcl::TRect PollBox(vcl::TCanvas& c, const TestDrawing& d);

// Calibration with closed inputs: zero terms that remove the inputs' offset, pers rewritten.
// A board that does not answer or gives counts out of range stops it: the returned box text
// (cp1251; "" when done), pers and the calibration in memory untouched.
std::string CalibrateWithClosedInputs(AcqState& st);
// The clock switch: the other rate, the board reprogrammed, regadc rewritten; returns the
// InitBoard status.
std::string SwitchClock(AcqState& st);
std::string RateText(uint16_t rateSelect);

// Signal estimation.
struct StripChart {
    int Left = 0, Top = 0, Right = 0, Bottom = 0, Zero = 0;
    int X = 0;
    int PrevY[4] = {0, 0, 0, 0};
};
void InitStrip(StripChart& s, int width, int height);
void DrawStripFrame(vcl::TCanvas& c, const StripChart& s);
struct Voltages {
    double U[4] = {0, 0, 0, 0};
};
Voltages ReadAllInputs(AcqState& st);
int StripY(const StripChart& s, double volts);
void StripStep(vcl::TCanvas& c, StripChart& s, const Voltages& v);

}  // namespace vd::acq

namespace vd::acq {
// The decorative colour band of the main and test windows: diagonal lines in cosine colours.
void DrawColourBand(vcl::TCanvas& c, int width, int height);
}  // namespace vd::acq
