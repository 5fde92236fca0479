// The simulated ADC board at port 0x280: two measuring inputs, four start buttons and an
// 8254 timer, speaking the board's port protocol. Its state lives in the simulated PC's
// shared memory, so every process of that PC (vdboard, vdtsr, vdacq) sees one board; its
// time is the monotonic clock, so they also agree on the phase of the sampling bit.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/board/protocol.h"
#include "platform/machine/pc.h"
#include "platform/machine/ports.h"

namespace vd::board {

// The converter: a higher voltage gives a lower count. 0 V reads kCountAtZero; each input
// has its own slope, both within a fraction of a per cent of the factory gain that the
// sample site's "pers" stores (lines 16 and 17: -6.10351562500000E-0006).
constexpr double kRefVoltage = 0.1;              // the source of calibration point 2, volts
constexpr double kFactoryGain = -0.4 / 65536.0;  // volts per count: 400 mV over 16 bits
constexpr double kCountAtZero = 32768.0;
constexpr double kMaxOffsetMv = 100.0;
constexpr double kInputGain[2] = {kFactoryGain * 1.002, kFactoryGain * 0.997};
// Counts of the calibration points: point 1 = 32768 on both inputs, point 2 = 32768 - 0.1 /
// |gain| = 16417 and 16335: point 1 exceeds point 2 by about 16400, far above the 10000 the
// test window asks for, and the measured gains are 1.002 and 0.997 of the factory gain.

// A chromatogram signal for one channel, in millivolts, played from the moment the
// channel's start button last went active.
struct Peak {
    double retention = 0;  // seconds after the start
    double height = 0;     // mV above the baseline
    double width = 0;      // seconds, full width at half height (Gaussian)
};
struct SignalScript {
    static constexpr int kMaxPeaks = 64;
    double baseline = 0;  // mV
    double drift = 0;     // mV per minute after the start
    double noise = 0;     // mV, RMS
    int button = 0;       // start button whose press starts the run; 0: the channel's own
    std::vector<Peak> peaks;
};
// Reads a script (format in tools/vdboard/README.md). Throws std::invalid_argument with the
// line number and the reason on anything it does not understand; never accepts more than
// kMaxPeaks peaks or non-finite numbers.
SignalScript ParseSignalScript(std::string_view text);
// The signal of a script at t seconds after its start (t < 0: not started), in millivolts,
// without noise.
double ScriptMillivolts(const SignalScript& s, double t);

// Nanoseconds of the monotonic clock; the model takes a clock so tests run simulated time.
using Clock = std::function<int64_t()>;
int64_t MonotonicNs();

struct BoardState;  // the shared layout, in board.cpp

// Everything vdboard shows.
struct BoardStatus {
    bool initialised = false;
    bool absent = false;
    uint8_t control = 0;
    bool pressed[5] = {};
    uint16_t reload[kCounters] = {};  // counters 0, 1, 2 as programmed (0 means 65536)
    uint8_t mode[kCounters] = {};     // 8254 mode of each counter, 0xFF when never programmed
    double samplingHz = 0;    // of bit 3; 0 when counter 2 does not run
    bool hasSignal[4] = {};
    int peaks[4] = {};
    double millivolts[4] = {};  // the inputs' voltages now
    double offsetMv[4] = {};    // the input stage's own offset on each channel
    bool inputsClosed = false;
};

// One process's handle on the PC's board; also the port device the bus routes to.
class SimBoard : public machine::PortDevice {
public:
    // Opens the board of pc. A PC whose board was never set up gets one as Init leaves it,
    // so a fresh PC works without vdboard.
    explicit SimBoard(machine::Pc& pc, Clock clock = MonotonicNs);
    // A private board in this process's memory (tests).
    explicit SimBoard(Clock clock);
    ~SimBoard() override;
    SimBoard(const SimBoard&) = delete;
    SimBoard& operator=(const SimBoard&) = delete;

    uint8_t In(uint16_t port) override;
    void Out(uint16_t port, uint8_t value) override;

    // vdboard's controls.
    void Init();  // present, buttons released, no signals, timer unprogrammed
    // The PC's reset line: timer unprogrammed, control byte 0; buttons, signals and the
    // absent state belong to the chromatograph and the slot and stay.
    void ResetLine();
    void SetAbsent(bool absent);
    void Press(int button);                              // 1..4
    void Release(int button);                            // 1..4
    void SetSignal(int channel, const SignalScript& s);  // channel 0..3 = A..D; throws
    void ClearSignal(int channel);
    // The input stage's offset of a channel, in millivolts (within +-kMaxOffsetMv): every
    // reading of the measuring inputs carries it, the calibration sources do not.
    void SetOffset(int channel, double millivolts);  // throws
    // The operator's short of the measuring inputs for the zero calibration: closed inputs
    // read 0 V plus the offset, whatever the chromatograph sends.
    void SetInputsClosed(bool closed);
    BoardStatus Status();
    // The count input 0 or 1 gives now, as its port would (the noise is a function of the
    // microsecond, so two readers at the same moment agree).
    uint16_t CountNow(int input);
    void AttachTo(machine::SimBus& bus);

private:
    void Setup();
    int64_t Now() const;
    double InputMillivolts(int channel, int64_t now);
    std::unique_ptr<machine::SharedSegment> seg_;
    std::unique_ptr<unsigned char[]> own_;
    BoardState* st_ = nullptr;
    Clock clock_;
};

// The ports the programs use, as VD_PORTS chooses: the simulated bus with this PC's board
// (sim), or the real ports base .. base + 0x13 (hw; MachineError when refused).
class BoardPorts {
public:
    explicit BoardPorts(machine::Pc& pc);
    machine::TPort& Port() { return port_; }
    SimBoard* Board() { return board_.get(); }  // null for real ports

private:
    std::unique_ptr<SimBoard> board_;
    std::unique_ptr<machine::PortBus> bus_;
    machine::TPort port_;
};

}  // namespace vd::board
