// The ADC board as vdacq drives it through its ports: programming the timer, reading the
// inputs at the phase bit, the two-point calibration and the conversion of counts to volts.
#pragma once
#include <optional>
#include <stdexcept>
#include <string>

#include "acq/acq_state.h"
#include "platform/board/protocol.h"

namespace vd::acq {

// The control bytes are the board's.
using board::kCtlDirectAB;
using board::kCtlDirectCD;
using board::kCtlDriverAB;
using board::kCtlDriverCD;
using board::kCtlPoint1;
using board::kCtlPoint2;
// Status reads ReadChannel makes at most while waiting for the phase bit: far more than a
// working board needs (it answers within a few reads), few enough that an absent board
// costs no noticeable time.
constexpr int kPhaseWaitReads = 4096;

uint8_t PortIn(AcqState& st, uint16_t port);  // keeps LastRead
void PortOut(AcqState& st, uint16_t port, uint8_t value);

// "" when programmed, else the status text (cp1251).
std::string InitBoard(AcqState& st);
uint16_t ReloadOfRate(uint16_t rateSelect);
// ReadChannel's wait for the phase bit ran out: no board answers.
class BoardTimeout : public std::runtime_error {
public:
    BoardTimeout() : std::runtime_error("the ADC board does not answer") {}
};
// The count of input 0 or 1; nothing when the phase bit never came.
std::optional<uint16_t> TryReadChannel(AcqState& st, int input);
uint16_t ReadChannel(AcqState& st, int input);  // throws BoardTimeout
// Settling reads: their counts, and their timeouts, are of no interest.
void ReadPair(AcqState& st);
// Fills st.Calibration. False (st.Calibration left as it was) when a read timed out or the
// board gave no difference between its calibration points.
bool CalibrateBoard(AcqState& st);
// The counts a working board gives for a calibration: point 1 above point 2 by more than
// 10000 (the test window's "ok").
bool CalibrationPointsOk(const BoardCalibration& cal, int input);
// The start-up message when a measured gain differs from the stored one by more than 1 %.
std::string GainCheck(const AcqState& st);

double ChannelVoltage(const AcqState& st, int input, uint16_t count);
std::string VoltageText(double volts);  // millivolts 6:1
// A sample word of a chromatogram file from a reading in volts.
int16_t SampleWord(double volts);

// The control byte that gives the board back to the driver for the active pair.
uint8_t DriverControl(uint8_t activePair);

}  // namespace vd::acq
