/*
 * Drives the two-input ADC board through st.Port and turns its counts into volts and file words. A
 * control byte written to the base port selects what the inputs see, ReadPair drops the readings
 * that follow a switch, and ReadChannel takes the count that is kept. CalibrateBoard builds Gain
 * and Offset from two such points, and ChannelVoltage joins that Offset to the site's stored gain
 * and zero terms.
 */
#include "acq/adc.h"

#include <cmath>

#include "platform/rtl/rtl.h"

namespace vd::acq {

using rtl::W;

// A missing port object reads as 0xFF, like an empty slot, so InitBoard needs one test for both.
uint8_t PortIn(AcqState& st, uint16_t port) {
    const uint8_t v = st.Port ? st.Port->In(port) : 0xFF;
    st.LastRead = v;
    return v;
}

void PortOut(AcqState& st, uint16_t port, uint8_t value) {
    if (st.Port) st.Port->Out(port, value);
}

uint16_t ReloadOfRate(uint16_t rateSelect) {
    // Reload of the sampling clock (counter 2): 10000 for the "25 Гц" clock, 7812 for "32 Гц".
    return rateSelect == 1 ? board::kReload25Hz : board::kReload32Hz;
}

std::string InitBoard(AcqState& st) {
    const uint16_t v = st.Site.BoardVersion;
    if (v == 0) return W("Не известно исполнение платы");
    if (v == 1 || v == 2) return W("Программа не работает с платами данного исполнения");
    st.BasePort = board::kBase;
    const uint16_t b = st.BasePort;
    if (PortIn(st, b) == 0xFF) return W("АЦП не отвечает");
    // A board that answered has a port to program.
    board::ProgramBoard(*st.Port, b, ReloadOfRate(st.Site.RateSelect));
    PortOut(st, b, kCtlDirectAB);
    return "";
}

std::optional<uint16_t> TryReadChannel(AcqState& st, int input) {
    const uint8_t awaited = input == 0 ? 0 : board::kPhaseBit;
    const uint16_t b = st.BasePort;
    bool ok = false;
    for (int reads = 1; reads <= kPhaseWaitReads; ++reads) {
        const uint8_t s = PortIn(st, b);
        // The first three reads are ignored even if they match. A board stuck at 0xFF shows up
        // through input 0, whose awaited bit is 0.
        if (reads >= 4 && (s & board::kPhaseBit) == awaited) {
            ok = true;
            break;
        }
    }
    if (!ok) return std::nullopt;
    // The same port is read twice, low byte first: 0x34 then 0x12 give 0x1234.
    const uint8_t lo = PortIn(st, board::InputPort(b, input));
    const uint8_t hi = PortIn(st, board::InputPort(b, input));
    const uint16_t count = uint16_t(hi * 256 + lo);
    st.LastCount = count;
    return count;
}

uint16_t ReadChannel(AcqState& st, int input) {
    if (const std::optional<uint16_t> c = TryReadChannel(st, input)) return *c;
    throw BoardTimeout();
}

void ReadPair(AcqState& st) {
    TryReadChannel(st, 0);
    TryReadChannel(st, 1);
}

bool CalibrationPointsOk(const BoardCalibration& cal, int input) {
    // The two calibration points lie more than 10000 counts apart on a working input.
    return int(cal.Point1[input]) - int(cal.Point2[input]) >= 10001;
}

bool CalibrateBoard(AcqState& st) {
    const uint16_t b = st.BasePort;
    uint16_t p10 = 0, p11 = 0, p20 = 0, p21 = 0;
    bool answered = true;
    try {
        PortOut(st, b, kCtlPoint1);
        ReadPair(st);
        ReadPair(st);
        p10 = ReadChannel(st, 0);
        p11 = ReadChannel(st, 1);
        PortOut(st, b, kCtlPoint2);
        ReadPair(st);
        ReadPair(st);
        p20 = ReadChannel(st, 0);
        p21 = ReadChannel(st, 1);
    } catch (const BoardTimeout&) {
        answered = false;
    }
    // Reached after a timeout too, so the board is not left on a calibration point.
    PortOut(st, b, kCtlDirectAB);
    ReadPair(st);
    if (!answered) return false;
    BoardCalibration cal = st.Calibration;
    cal.Point1[0] = p10;
    cal.Point1[1] = p11;
    cal.Point2[0] = p20;
    cal.Point2[1] = p21;
    const int d0 = int(p10) - int(p20), d1 = int(p11) - int(p21);
    if (d0 == 0 || d1 == 0) return false;
    const int d[2] = {d0, d1};
    const uint16_t p1[2] = {p10, p11};
    for (int i = 0; i < 2; ++i) {
        // The line through (Point1, 0 V) and (Point2, RefVoltage). With 0.1 V and counts 30000 and
        // 20000, the gain is -0.00001 V per count and the offset 0.3 V.
        cal.Gain[i] = -(st.Site.RefVoltage / d[i]);
        cal.Offset[i] = -cal.Gain[i] * p1[i];
    }
    st.Calibration = cal;
    return true;
}

std::string GainCheck(const AcqState& st) {
    for (int i = 0; i < 2; ++i) {
        const double ref = st.Site.RefGain[i];
        // A stored gain of 0 gives ratio 0 and so the message; the negated comparison makes a NaN
        // ratio fail as well.
        const double ratio = ref != 0 ? st.Calibration.Gain[i] / ref : 0;
        // More than 1 % away from the stored gain.
        if (!(std::fabs(1 - ratio) <= 0.01))
            return W("Калибровка АЦП значительно отличается от заводской. Перекалибруйте.");
    }
    return "";
}

double ChannelVoltage(const AcqState& st, int input, uint16_t count) {
    // Input 0 is channel A for pair 0 and C for pair 1. The zero term is added before the polarity
    // turns the sign.
    const int ch = input + 2 * st.ActivePair;
    double u = st.Site.RefGain[input] * count + st.Calibration.Offset[input];
    u += st.Site.ZeroTerm[ch];
    if (st.Channel[ch].Polarity == 1) u = -u;
    return u;
}

std::string VoltageText(double volts) {
    return rtl::Str(volts * 1000, 6, 1);
}

int16_t SampleWord(double volts) {
    // 32767 x 0.1 x 64: +-32767 counts are the +-0.15625 V (10/64 V) full scale.
    double v = volts * 32767 * 0.1 * 64;
    if (!(v >= -32768)) v = -32768;  // NaN included: the file keeps a defined word
    if (v > 32767) v = 32767;
    // Truncation is toward zero: 0.00001 V gives 2.097, stored as 2.
    return int16_t(rtl::Trunc(v));
}

uint8_t DriverControl(uint8_t activePair) {
    return activePair == 1 ? kCtlDriverCD : kCtlDriverAB;
}

}  // namespace vd::acq
