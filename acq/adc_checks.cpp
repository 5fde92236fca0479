/*
 * Runs the operator's board test, the calibration with closed inputs and the four-channel signal
 * estimate, and draws their pictures. BeginTest sets the driver's activity to 0 and selects direct
 * reading before the test polls or calibrates; EndTest gives the board back. Counts go from
 * PollBoard to DrawPoll as a PollResult, and volts from ReadAllInputs to StripStep as Voltages.
 * TestDrawing and StripChart carry the geometry and the last drawn positions from one step to the
 * next, so InitTestDrawing and InitStrip have to run before any drawing.
 */
#include "acq/adc_checks.h"

#include <algorithm>
#include <cmath>

#include "acq/adc.h"
#include "acq/recording.h"
#include "acq/settings.h"
#include "platform/rtl/rtl.h"

namespace vd::acq {

using rtl::Round;
using rtl::Str;

const char* const kPollHeader = "Chan     +         0     Resume";

// Activity drops to 0 before the blocks are cleared and the control byte changes; EndTest goes the
// other way and raises it after its control byte.
void BeginTest(AcqState& st) {
    SetActivity(st, 0);
    ClearBlock(st, 0);
    ClearBlock(st, 1);
    PortOut(st, st.BasePort, kCtlDirectAB);
    st.CalState = CalPolling;
}

// An empty result means that the gain check passed or that the calibration itself failed, since
// GainCheck runs only on freshly measured gains.
std::string EndTest(AcqState& st) {
    std::string msg;
    if (CalibrateBoard(st)) msg = GainCheck(st);
    st.CalState = CalClosed;
    // The active pair is selected before activity returns to 1, so the driver does not resume on
    // the inputs chosen for the test.
    PortOut(st, st.BasePort, DriverControl(st.ActivePair));
    SetActivity(st, 1);
    SetActivePairFlag(st);
    return msg;
}

namespace {
// What the test windows show of an input: a board that does not answer shows the count an
// empty slot gives, 65535, which fails every check the operator reads off the table.
uint16_t ShownCount(AcqState& st, int input) {
    return TryReadChannel(st, input).value_or(0xFFFF);
}
}  // namespace

PollResult PollBoard(AcqState& st) {
    PollResult p;
    const uint8_t s = PortIn(st, st.BasePort);
    // A button is active when its bit reads 0. Buttons count from 1, so element 0 stays false.
    for (int b = 1; b <= 4; ++b) p.ButtonActive[b] = (s & board::kButtonBit[b]) == 0;
    PortOut(st, st.BasePort, kCtlPoint1);
    ReadPair(st);
    ReadPair(st);
    p.Zero[0] = ShownCount(st, 0);
    p.Zero[1] = ShownCount(st, 1);
    // The board is still on point 2 when this returns; CalibrateBoard and ReadAllInputs write
    // their own control byte before they read.
    PortOut(st, st.BasePort, kCtlPoint2);
    ReadPair(st);
    ReadPair(st);
    p.Ref[0] = ShownCount(st, 0);
    p.Ref[1] = ShownCount(st, 1);
    return p;
}

std::string PollRow(char letter, const PollResult& p, int i) {
    // Columns under the header's "+", "0" and "Resume".
    return std::string(1, letter) + "    " + Str(int64_t(p.Ref[i]), 5) + "     " +
           Str(int64_t(p.Zero[i]), 5) + "      " + (p.Ok(i) ? "ok" : "error");
}

void InitTestDrawing(TestDrawing& d, int width, int height, double refVoltage) {
    d.Width = width;
    d.Height = height;
    d.HalfW = width / 2;
    d.HalfH = height / 2;
    // The height spans 65536 counts, so at 256 pixels one pixel is 256 counts.
    d.PixPerCount = height / 65536.0;
    d.RefMv = refVoltage * 1000;
    d.Drawn[0] = d.Drawn[1] = false;
}

// Extends the line through the two measured points to -200 mV at the left edge and +200 mV at the
// right. dd is counts per millivolt, positive because counts fall as voltage rises. Zero 30000,
// ref 20000 and RefMv 100 give dd 100, so the ends are counts 50000 and 10000, or y 61 and 217 at
// height 256. A RefMv of 0 gives a flat line at ref.
void CharacteristicLine(const TestDrawing& d, uint16_t zero, uint16_t ref, vcl::TPoint out[2]) {
    const double dd = d.RefMv != 0 ? (double(zero) - double(ref)) / d.RefMv : 0;
    const double cLow = ref + (d.RefMv + 200) * dd;
    const double cHigh = ref - (200 - d.RefMv) * dd;
    out[0] = {0, int(Round(d.Height - cLow * d.PixPerCount))};
    out[1] = {d.Width, int(Round(d.Height - cHigh * d.PixPerCount))};
}

void DrawTestFrame(vcl::TCanvas& c, TestDrawing& d) {
    c.Pen = vcl::TPen{};
    c.Brush = {vcl::clWhite, vcl::bsSolid};
    c.FillRect({0, 0, d.Width, d.Height});
    c.Pen.Color = vcl::clGray;
    c.Brush.Style = vcl::bsClear;
    c.Rectangle(0, 0, d.Width, d.Height);
    c.MoveTo(d.HalfW, 0);
    c.LineTo(d.HalfW, d.Height);
    c.MoveTo(0, d.HalfH);
    c.LineTo(d.Width, d.HalfH);
    c.Font.Size = 7;
    c.Font.Color = vcl::clBlack;
    c.TextOut(d.HalfW + 3, 2, "N   65535");
    c.TextOut(d.Width - 16, d.HalfH - 14, "mV");
    c.TextOut(d.HalfW + 3, d.HalfH + 2, "0");
    // Half the width stands for 200 mV, so the 156.25 mV full scale of SampleWord lies at 0.78125
    // of it.
    const int dx = int(Round(d.HalfW * 0.78125));
    for (int sgn : {1, -1}) {
        const int x = d.HalfW + sgn * dx;
        c.MoveTo(x, 0);
        c.LineTo(x, d.Height);
        c.TextOut(x + 2, d.HalfH + 2, sgn > 0 ? "156" : "-156");
    }
    // RefMv / 1000 * 5 is RefMv / 200: 100 mV lands halfway between the centre and the right edge.
    const int xr = d.HalfW + int(Round(d.RefMv / 1000 * 5 * d.HalfW));
    c.Pen.Color = vcl::clRed;
    c.MoveTo(xr, 0);
    c.LineTo(xr, d.Height);
    c.Font.Color = vcl::clRed;
    c.TextOut(xr + 2, 14, Str(d.RefMv, 4, 0));
    // The white fill has wiped the old lines. If they still counted as drawn, the XOR pass in
    // DrawPoll would paint them back instead of erasing them.
    d.Drawn[0] = d.Drawn[1] = false;
}

vcl::TRect PollBox(vcl::TCanvas& c, const TestDrawing& d) {
    // The rows have a fixed layout: the header is as wide as any of them.
    const int w = c.TextWidth(kPollHeader) + 2 * kPollMargin;
    // Three rows have two gaps between them, hence one gap less: a text height of 10 gives 3 * 12
    // - 2 + 8 = 42.
    const int h = 3 * (c.TextHeight(kPollHeader) + kPollLineGap) - kPollLineGap + 2 * kPollMargin;
    const int left = 4, top = d.HalfH + 20;
    return {left, top, left + w, top + h};
}

void DrawPoll(vcl::TCanvas& c, TestDrawing& d, const PollResult& p) {
    // The table box in the lower left quarter.
    c.Pen = vcl::TPen{};
    c.Brush = {vcl::clWhite, vcl::bsSolid};
    c.Font.Name = "Courier New";
    c.Font.Size = 8;
    c.Font.Color = vcl::clBlack;
    const std::string rows[3] = {kPollHeader, PollRow('A', p, 0), PollRow('B', p, 1)};
    // The box is measured in the current font, so the font has to be set before this call.
    const vcl::TRect box = PollBox(c, d);
    c.Rectangle(box.Left, box.Top, box.Right, box.Bottom);
    const int line = c.TextHeight(rows[0]) + kPollLineGap;
    for (int k = 0; k < 3; ++k)
        c.TextOut(box.Left + kPollMargin, box.Top + kPollMargin + k * line, rows[k]);
    c.Font.Name = "Arial";
    const vcl::TColor col[2] = {vcl::clRed, vcl::clGreen};
    for (int i = 0; i < 2; ++i) {
        c.Pen = {col[i], 1, vcl::pmXor, vcl::psSolid};
        // Under the XOR pen a second pass over the stored line takes it off the frame. This must
        // come before CharacteristicLine overwrites Line[i].
        if (d.Drawn[i]) {
            c.MoveTo(d.Line[i][0].x, d.Line[i][0].y);
            c.LineTo(d.Line[i][1].x, d.Line[i][1].y);
        }
        CharacteristicLine(d, p.Zero[i], p.Ref[i], d.Line[i]);
        c.MoveTo(d.Line[i][0].x, d.Line[i][0].y);
        c.LineTo(d.Line[i][1].x, d.Line[i][1].y);
        d.Drawn[i] = true;
    }
    // Later drawing that does not set a pen mode would otherwise still be XORed.
    c.Pen.Mode = vcl::pmCopy;
}

std::string CalibrateWithClosedInputs(AcqState& st) {
    st.CalState = CalPolling;
    // CalibrateBoard stores its result before the range checks below are made, so refusing needs
    // this copy to go back to.
    const BoardCalibration before = st.Calibration;
    const std::string noAnswer = rtl::W("АЦП не отвечает. Калибровка не выполнена.");
    const std::string outOfRange =
        rtl::W("Отсчеты АЦП вне допустимых пределов. Калибровка не выполнена.");
    // A board that answers but gives no difference between its points is out of range too.
    if (!CalibrateBoard(st)) return TryReadChannel(st, 0) ? outOfRange : noAnswer;
    auto refuse = [&](const std::string& why) {
        st.Calibration = before;
        return why;
    };
    if (!CalibrationPointsOk(st.Calibration, 0) || !CalibrationPointsOk(st.Calibration, 1))
        return refuse(outOfRange);
    uint16_t closed[2];
    try {
        PortOut(st, st.BasePort, kCtlDirectAB);
        ReadPair(st);
        closed[0] = ReadChannel(st, 0);
        closed[1] = ReadChannel(st, 1);
    } catch (const BoardTimeout&) {
        return refuse(noAnswer);
    }
    // A count at either end of the converter is a clipped input, not its zero.
    for (uint16_t c : closed)
        if (c == 0 || c == 0xFFFF) return refuse(outOfRange);
    // The closed inputs' reading is the input stage's offset: the zero term takes it away
    // from every later reading. The measured gains become the conversion's at once, as they
    // are pers's from now on, so the readout right after the calibration is the one the next
    // start gives.
    const BoardCalibration& cal = st.Calibration;
    for (int i = 0; i < 2; ++i) {
        // With gain -0.00001, offset 0.3 and a closed count of 29900 the input reads 0.001 V, so
        // the zero term is -0.001. Channels i and i + 2 share input i and get the same term.
        const double zero = -(cal.Gain[i] * closed[i] + cal.Offset[i]);
        st.Site.ZeroTerm[i] = st.Site.ZeroTerm[i + 2] = zero;
        st.Site.RefGain[i] = cal.Gain[i];
    }
    WritePers(st);
    return "";
}

std::string RateText(uint16_t rateSelect) {
    return rtl::W(rateSelect != 0 ? "25 Гц" : "32 Гц");
}

std::string SwitchClock(AcqState& st) {
    st.Site.RateSelect = st.Site.RateSelect == 0 ? 1 : 0;
    std::string status = InitBoard(st);
    // Written whatever the status, so the switched rate is kept even if the board did not answer.
    WriteRegAdc(st);
    return status;
}

// The margins leave room for the tick numbers on the right and the channel letters below. PrevY
// starts on the zero line, where the first segments begin.
void InitStrip(StripChart& s, int width, int height) {
    s.Left = 0;
    s.Top = 0;
    s.Right = width - 14;
    s.Bottom = height - 16;
    s.Zero = s.Bottom / 2;
    s.X = s.Left;
    for (int& y : s.PrevY) y = s.Zero;
}

void DrawStripFrame(vcl::TCanvas& c, const StripChart& s) {
    c.Pen = {vcl::clSilver, 1, vcl::pmCopy, vcl::psSolid};
    c.Brush = {vcl::clWhite, vcl::bsSolid};
    c.Rectangle(0, 0, c.Width(), c.Height());
    c.Pen.Color = vcl::clGray;
    c.Rectangle(s.Left, s.Top, s.Right, s.Bottom);
    c.MoveTo(s.Left, s.Zero);
    c.LineTo(s.Right, s.Zero);
    c.Font.Size = 6;
    c.Font.Color = vcl::clBlack;
    c.Brush.Style = vcl::bsClear;
    for (int i = -8; i <= 8; ++i) {
        if (i == 0) continue;
        // Ticks are 10 pixels per millivolt, the scale StripY uses; the two have to change
        // together.
        const int y = s.Zero - 10 * i;
        c.MoveTo(s.Right - 3, y);
        c.LineTo(s.Right, y);
        c.TextOut(s.Right + 1, y - 4, Str(int64_t(i), 2));
    }
    const char* letters[4] = {"A", "B", "C", "D"};
    for (int k = 0; k < 4; ++k) c.TextOut(30 + 40 * k, s.Bottom + 2, letters[k]);
}

// Unlike ChannelVoltage this uses the measured gains and ignores polarity. An input that times out
// enters as count 65535.
Voltages ReadAllInputs(AcqState& st) {
    uint16_t cnt[4];
    PortOut(st, st.BasePort, kCtlDirectAB);
    ReadPair(st);
    ReadPair(st);
    cnt[0] = ShownCount(st, 0);
    cnt[1] = ShownCount(st, 1);
    PortOut(st, st.BasePort, kCtlDirectCD);
    ReadPair(st);
    ReadPair(st);
    cnt[2] = ShownCount(st, 0);
    cnt[3] = ShownCount(st, 1);
    Voltages v;
    for (int ch = 0; ch < 4; ++ch) {
        const int i = ch % 2;
        v.U[ch] =
            st.Calibration.Gain[i] * cnt[ch] + st.Calibration.Offset[i] + st.Site.ZeroTerm[ch];
    }
    return v;
}

// 10000 pixels per volt: 0.008 V is 80 pixels above Zero. The clamp keeps a huge value within int;
// it does not confine the trace to the plot.
int StripY(const StripChart& s, double volts) {
    const double y = s.Zero - double(Round(std::clamp(volts * 10000, -1e6, 1e6)));
    return int(y);
}

void StripStep(vcl::TCanvas& c, StripChart& s, const Voltages& v) {
    static constexpr vcl::TColor col[4] = {vcl::clBlue, vcl::clRed, vcl::clGreen, vcl::clBlack};
    const int w = 52, h = 12;
    const vcl::TPoint box[4] = {{s.Left + 1, s.Top + 1},
                                {s.Right - w - 1, s.Top + 1},
                                {s.Left + 1, s.Bottom - h - 1},
                                {s.Right - w - 1, s.Bottom - h - 1}};
    for (int k = 0; k < 4; ++k) {
        const int y = StripY(s, v.U[k]);
        c.Pen = {col[k], 1, vcl::pmCopy, vcl::psSolid};
        c.MoveTo(s.X, s.PrevY[k]);
        c.LineTo(s.X + 1, y);
        s.PrevY[k] = y;
        c.Brush = {vcl::clWhite, vcl::bsSolid};
        c.Pen.Color = col[k];
        c.Rectangle(box[k].x, box[k].y, box[k].x + w, box[k].y + h);
        c.Font.Size = 6;
        c.Font.Color = col[k];
        c.TextOut(box[k].x + 2, box[k].y + 1, Str(v.U[k] * 1000, 8, 2));
    }
    s.X += 1;
    // The frame is redrawn over the finished sweep. PrevY is kept, so the next sweep starts from
    // the last levels.
    if (s.X >= s.Right) {
        DrawStripFrame(c, s);
        s.X = s.Left;
    }
}

void DrawColourBand(vcl::TCanvas& c, int width, int height) {
    // The last diagonal runs from the top at width + height to the lower right corner, so the
    // whole area is covered. n is also the divisor in level, hence the exit when it is not
    // positive.
    const int n = width + height;
    if (n <= 0) return;
    c.Pen = vcl::TPen{};
    for (int i = 0; i <= n; ++i) {
        // Maps the cosine to 0..126, so the colours stay in the darker half of the byte range.
        auto level = [&](double k) { return unsigned(Round((std::cos(k * i / n) + 1) * 63)); };
        c.Pen.Color = vcl::RGB(level(16), level(8), level(4));
        c.MoveTo(i, 0);
        c.LineTo(i - height, height);
    }
}

}  // namespace vd::acq
