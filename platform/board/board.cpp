/*
 * Simulates a measuring board behind I/O ports: a control register, a status byte, 8254 counters
 * and two-byte count inputs. ParseSignalScript turns text into a signal script, SetSignal stores
 * it per channel, and a button press starts its time axis. Reading an input port goes through
 * CountNow and InputMillivolts, which work out the voltage for the present moment, so nothing runs
 * in the background. The state lies in one BoardState, in a shared segment or in private memory,
 * and consists of atomics because several processes may use it at once. BoardPorts chooses between
 * this board and the real ports.
 */
#include "platform/board/board.h"

#include <time.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <new>
#include <stdexcept>

#include "platform/rtl/numtext.h"

namespace vd::board {

using machine::MachineError;

constexpr int kMaxPeaks = SignalScript::kMaxPeaks;

// One channel's script as the port path reads it: fixed size, every field atomic, guarded by
// a sequence number (odd while vdboard rewrites it) so a reader never mixes two scripts.
struct SharedScript {
    std::atomic<uint32_t> seq;
    std::atomic<int32_t> present;
    std::atomic<double> baseline, drift, noise;
    std::atomic<int32_t> button;
    std::atomic<int32_t> count;
    std::atomic<double> retention[kMaxPeaks], height[kMaxPeaks], width[kMaxPeaks];
};

// Must stay free of pointers and of anything that owns memory, since processes map it at addresses
// of their own.
struct BoardState {
    static constexpr uint32_t kMagic = 0x44524F42;
    std::atomic<uint32_t> magic;
    std::atomic<uint8_t> absent;
    std::atomic<uint8_t> control;
    std::atomic<uint8_t> buttons;  // bit n set: button n held
    // Indexed by button number, so entry 0 is not used. A time of 0 means never pressed since
    // Init.
    std::atomic<int64_t> pressNs[5];
    std::atomic<uint32_t> statusReads;
    // 8254
    std::atomic<uint8_t> mode[kCounters];  // 0xFF never programmed (a zero state reads as such)
    std::atomic<uint8_t> rw[kCounters];    // 1 low byte, 2 high byte, 3 low then high
    std::atomic<uint8_t> highNext[kCounters];
    std::atomic<uint8_t> lowByte[kCounters];
    std::atomic<uint8_t> running[kCounters];
    // A stored 0 stands for 65536, as on the 8254; the readers convert it.
    std::atomic<uint16_t> reload[kCounters];
    std::atomic<int64_t> loadNs[kCounters];
    // count ports: the low-byte read latches the count whose high byte the next read gives
    std::atomic<uint8_t> countHighNext[kInputs];
    std::atomic<uint16_t> latched[kInputs];
    SharedScript script[4];
    std::atomic<double> offsetMv[4];
    std::atomic<uint8_t> inputsClosed;
};
static_assert(std::atomic<double>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free,
              "the board state is shared between processes and must be lock-free");

// The monotonic clock does not jump when the time of day is set and is common to the processes of
// the system, so a time stored by one can be subtracted in another.
int64_t MonotonicNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// ---- scripts -------------------------------------------------------------------------------

namespace {

constexpr double kSigmaPerWidth = 1.0 / 2.3548200450309493;  // FWHM of a Gaussian

// Here w is the full width at half height. At a distance of w/2 from tr, z is about 1.177 and the
// result h/2. Beyond 10 sigma the value is negligible and the exponential is spared.
double PeakMv(double t, double tr, double h, double w) {
    double sigma = w * kSigmaPerWidth;
    double z = (t - tr) / sigma;
    if (z > 10 || z < -10) return 0;
    return h * std::exp(-0.5 * z * z);
}

std::string Lower(std::string s) {
    // The cast is needed because tolower is undefined for negative char values other than EOF.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::vector<std::string> Words(std::string_view line) {
    std::vector<std::string> w;
    std::string cur;
    for (char c : line) {
        // Carriage returns count as blanks, so files with CRLF line ends parse the same way.
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!cur.empty()) w.push_back(cur), cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) w.push_back(cur);
    return w;
}

}  // namespace

// Reads one statement per line and throws invalid_argument with the line number at the first
// error. Peaks add up over the lines, while a repeated baseline, noise or button replaces the
// earlier one. Empty text gives the default script.
SignalScript ParseSignalScript(std::string_view text) {
    SignalScript s;
    int lineNo = 0;
    std::size_t pos = 0;
    auto fail = [&](const std::string& why) {
        throw std::invalid_argument("line " + std::to_string(lineNo) + ": " + why);
    };
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (auto c = line.find_first_of("#;"); c != std::string_view::npos)
            line = line.substr(0, c);
        if (line.find('\0') != std::string_view::npos) fail("not a text line");
        std::vector<std::string> w = Words(line);
        if (w.empty()) continue;
        std::string key = Lower(w[0]);
        // A line whose first word does not begin with a letter is a peak without its keyword: "120
        // 50 8" means the same as "peak 120 50 8".
        bool keyword = !key.empty() && std::isalpha(static_cast<unsigned char>(key[0]));
        std::vector<double> v;
        for (std::size_t i = keyword ? 1 : 0; i < w.size(); ++i) {
            auto x = rtl::TryValReal(w[i]);
            if (!x || !std::isfinite(*x)) fail("\"" + w[i] + "\" is not a number");
            v.push_back(*x);
        }
        // Must run before v is indexed, as it is the check that the numbers are there.
        auto want = [&](std::size_t lo, std::size_t hi) {
            if (v.size() < lo || v.size() > hi)
                fail(key + " takes " +
                     (lo == hi ? std::to_string(lo)
                               : std::to_string(lo) + " or " + std::to_string(hi)) +
                     " number" + (hi > 1 ? "s" : ""));
        };
        if (!keyword || key == "peak") {
            if (!keyword) key = "a peak line";
            want(3, 3);
            if (v[0] < 0 || v[0] > 86400) fail("retention time must lie in 0 .. 86400 s");
            if (std::fabs(v[1]) > 10000) fail("height must lie within +-10000 mV");
            if (v[2] <= 0 || v[2] > 3600) fail("width must lie in (0, 3600] s");
            // Tested before the push, so exactly kMaxPeaks peaks are accepted. The shared script
            // has fixed arrays of that size.
            if (int(s.peaks.size()) == kMaxPeaks)
                fail("more than " + std::to_string(kMaxPeaks) + " peaks");
            s.peaks.push_back({v[0], v[1], v[2]});
        } else if (key == "baseline") {
            want(1, 2);
            if (std::fabs(v[0]) > 10000) fail("baseline must lie within +-10000 mV");
            s.baseline = v[0];
            // A baseline line without a second number also resets a drift given earlier.
            s.drift = v.size() > 1 ? v[1] : 0;
            if (std::fabs(s.drift) > 1000) fail("drift must lie within +-1000 mV/min");
        } else if (key == "noise") {
            want(1, 1);
            if (v[0] < 0 || v[0] > 1000) fail("noise must lie in 0 .. 1000 mV");
            s.noise = v[0];
        } else if (key == "button") {
            want(1, 1);
            // Compared as real numbers, so that 2.5 is refused and not cut to 2.
            if (v[0] != 1 && v[0] != 2 && v[0] != 3 && v[0] != 4) fail("button must be 1 .. 4");
            s.button = int(v[0]);
        } else {
            fail("unknown word \"" + w[0] + "\"");
        }
    }
    return s;
}

// The signal without noise, t seconds after the start. Drift is per minute: a drift of 6 adds 3 mV
// at t = 30. Before the start only the baseline counts.
double ScriptMillivolts(const SignalScript& s, double t) {
    if (t < 0) return s.baseline;
    double u = s.baseline + s.drift * t / 60.0;
    for (const Peak& p : s.peaks) u += PeakMv(t, p.retention, p.height, p.width);
    return u;
}

// ---- the board -------------------------------------------------------------------------------

SimBoard::SimBoard(machine::Pc& pc, Clock clock) : clock_(std::move(clock)) {
    seg_ = std::make_unique<machine::SharedSegment>(pc.ObjectName("board"), sizeof(BoardState));
    // The memory is only cast and no BoardState is constructed in it, because that would overwrite
    // a state already in use by another process.
    st_ = static_cast<BoardState*>(seg_->Data());
    Setup();
}

SimBoard::SimBoard(Clock clock) : clock_(std::move(clock)) {
    own_.reset(new unsigned char[sizeof(BoardState)]);
    // The parentheses zero the state, so the magic starts at 0 and Setup goes on to call Init.
    st_ = new (own_.get()) BoardState();
    Setup();
}

SimBoard::~SimBoard() = default;

// A zero-filled state is already a board just switched on; only the magic is set.
void SimBoard::Setup() {
    uint32_t zero = 0;
    // The exchange succeeds for just one caller, the one that finds 0. Boards that attach later
    // skip Init and so keep the signals, buttons and counters as they are.
    if (st_->magic.compare_exchange_strong(zero, BoardState::kMagic)) Init();
}

int64_t SimBoard::Now() const {
    return clock_();
}

void SimBoard::AttachTo(machine::SimBus& bus) {
    // The bus is given this very object, so the board has to outlive it.
    bus.Register(kBase, kPortCount, this);
}

void SimBoard::Init() {
    st_->absent = 0;
    st_->buttons = 0;
    for (auto& p : st_->pressNs) p = 0;
    ResetLine();
    for (int c = 0; c < 4; ++c) ClearSignal(c), st_->offsetMv[c] = 0;
    st_->inputsClosed = 0;
}

// Resets what the programs reach through the ports: control, counters and half-read counts.
// Scripts, offsets and buttons stay as they are.
void SimBoard::ResetLine() {
    st_->control = 0;
    st_->statusReads = 0;
    for (int i = 0; i < kCounters; ++i) {
        st_->mode[i] = 0xFF;
        st_->rw[i] = kTimerLowHigh;
        st_->highNext[i] = 0;
        st_->lowByte[i] = 0;
        st_->running[i] = 0;
        st_->reload[i] = 0;
        st_->loadNs[i] = 0;
    }
    for (int i = 0; i < 2; ++i) st_->countHighNext[i] = 0, st_->latched[i] = 0;
}

void SimBoard::SetAbsent(bool absent) {
    st_->absent = absent ? 1 : 0;
}

void SimBoard::Press(int button) {
    if (button < 1 || button > 4) throw std::invalid_argument("start button must be 1 .. 4");
    uint8_t bit = uint8_t(1u << button);
    // fetch_or returns the buttons held before, so the time is stamped only on the change from
    // released to held. Pressing a held button again does not restart the signal.
    if (!(st_->buttons.fetch_or(bit) & bit)) st_->pressNs[button] = Now();
}

void SimBoard::Release(int button) {
    if (button < 1 || button > 4) throw std::invalid_argument("start button must be 1 .. 4");
    // The press time is kept, so the signal runs on after the button is let go.
    st_->buttons.fetch_and(uint8_t(~(1u << button)));
}

// The arguments are checked before the sequence number turns odd, so a refused script leaves the
// old one readable.
void SimBoard::SetSignal(int channel, const SignalScript& s) {
    if (channel < 0 || channel > 3) throw std::invalid_argument("channel must be A .. D");
    if (int(s.peaks.size()) > kMaxPeaks) throw std::invalid_argument("too many peaks");
    SharedScript& d = st_->script[channel];
    uint32_t q = d.seq.load();
    // Setting the lowest bit also copes with a number left odd by a writer that died: 4 goes to 5
    // and then 6, and a leftover 5 stays 5 and then becomes 6.
    d.seq.store(q | 1);  // odd: being written
    std::atomic_thread_fence(std::memory_order_release);
    d.baseline = s.baseline;
    d.drift = s.drift;
    d.noise = s.noise;
    d.button = s.button;
    d.count = int32_t(s.peaks.size());
    for (std::size_t i = 0; i < s.peaks.size(); ++i) {
        d.retention[i] = s.peaks[i].retention;
        d.height[i] = s.peaks[i].height;
        d.width[i] = s.peaks[i].width;
    }
    d.present = 1;
    d.seq.store((q | 1) + 1);
}

void SimBoard::SetOffset(int channel, double millivolts) {
    if (channel < 0 || channel > 3) throw std::invalid_argument("channel must be A .. D");
    // Written as a negated <= so that NaN is refused too.
    if (!(std::fabs(millivolts) <= kMaxOffsetMv))
        throw std::invalid_argument("offset must lie within +-100 mV");
    st_->offsetMv[channel] = millivolts;
}

void SimBoard::SetInputsClosed(bool closed) {
    st_->inputsClosed = closed ? 1 : 0;
}

void SimBoard::ClearSignal(int channel) {
    SetSignal(channel, SignalScript{});
    // SetSignal has just marked the script as present, so the flag is cleared after it. The flag
    // serves Status alone; the signal itself is flat because the script is empty.
    st_->script[channel].present = 0;
}

namespace {

// Reproducible noise: the same channel and microsecond give the same value in every process.
double UnitNoise(int channel, int64_t now) {
    uint64_t x = uint64_t(now / 1000) * 0x9E3779B97F4A7C15ull +
                 uint64_t(channel + 1) * 0xD6E8FEB86659FD93ull;
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        x ^= x >> 33;
        x *= 0xFF51AFD7ED558CCDull;
        x ^= x >> 29;
        // The shift leaves 53 bits, which a double holds exactly, so each term lies in [0, 1).
        sum += double(x >> 11) / double(1ull << 53);
    }
    // The sum has mean 2 and variance 4/12, hence the shift by 2 and the factor of the square root
    // of 3. The result stays within about +-3.47.
    return (sum - 2.0) * 1.7320508075688772;  // four uniforms: mean 0, variance 1
}

}  // namespace

double SimBoard::InputMillivolts(int channel, int64_t now) {
    const SharedScript& d = st_->script[channel];
    // A writer that died halfway leaves the sequence odd for good: after a few tries the
    // values are taken as they are rather than stalling the tick.
    for (int attempt = 0;; ++attempt) {
        uint32_t q = d.seq.load(std::memory_order_acquire);
        if ((q & 1) && attempt < 64) continue;
        double u = d.baseline;
        double noise = d.noise;
        int button = d.button;
        // A button number outside 1 to 4 selects the channel's own button: channel 0 starts with
        // button 1.
        if (button < 1 || button > 4) button = channel + 1;
        int64_t pressed = st_->pressNs[button];
        if (pressed != 0 && now >= pressed) {
            double t = double(now - pressed) / 1e9;
            u += d.drift * t / 60.0;
            // The count may come from a half-written script, so it is limited before it bounds the
            // array index.
            int n = std::clamp(int(d.count), 0, kMaxPeaks);
            for (int i = 0; i < n; ++i) u += PeakMv(t, d.retention[i], d.height[i], d.width[i]);
        }
        if (noise > 0) u += noise * UnitNoise(channel, now);
        // Keeps the reads of the fields ahead of the second read of the sequence number. If that
        // number has changed, the values may be mixed and the loop tries again.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (d.seq.load(std::memory_order_relaxed) == q || attempt >= 64)
            return std::isfinite(u) ? u : 0.0;
    }
}

// Converts the voltage now at an input to a 16-bit count. In calibration the inputs are replaced
// by 0 V or the reference, without any offset. Otherwise the high bit of the control selects the
// upper pair of channels: input 1 then reads channel 3.
uint16_t SimBoard::CountNow(int input) {
    int64_t now = Now();
    uint8_t ctl = st_->control;
    double volts;
    if (ctl & kCtlCalibration)
        volts = (ctl & kCtlHigh) ? 0.0 : kRefVoltage;
    else {
        const int ch = input + ((ctl & kCtlHigh) ? 2 : 0);
        // Closed inputs silence the signal only; the channel's offset is still measured.
        const double signal = st_->inputsClosed ? 0.0 : InputMillivolts(ch, now);
        volts = (signal + st_->offsetMv[ch]) / 1000.0;
    }
    double c = std::round(kCountAtZero + volts / kInputGain[input & 1]);
    // Limited before the conversion, since casting a double outside the range of uint16_t is
    // undefined. An overdriven input therefore sticks at 0 or 65535.
    return uint16_t(std::clamp(c, 0.0, 65535.0));
}

// Reading has side effects: a status read flips the phase bit for the next one, and an input read
// switches between low and high byte. An absent board answers 0xFF and changes nothing.
uint8_t SimBoard::In(uint16_t port) {
    if (st_->absent) return 0xFF;
    uint16_t off = uint16_t(port - kBase);
    if (off == kRegStatus) {
        uint8_t s = 0;
        if (st_->statusReads.fetch_add(1) & 1) s |= kPhaseBit;
        // Sampling bit: counter 2's output through a divider by 4, high from the load on.
        bool high = true;
        if (st_->running[kSamplingCounter]) {
            uint32_t n = st_->reload[kSamplingCounter].load();
            if (n == 0) n = 65536;
            // The product is formed in 128 bits because nanoseconds times Hz soon exceed 64: with
            // a 1 MHz clock that would take about two and a half hours.
            int64_t clocks =
                int64_t((__int128(Now() - st_->loadNs[kSamplingCounter]) * int64_t(kTimerClockHz)) /
                        1000000000);
            // The divided period is 4n clocks, half of it high. With n = 1000 the bit is high for
            // clocks 0 to 1999 and low for 2000 to 3999.
            if (clocks >= 0) high = (clocks / (2 * int64_t(n))) % 2 == 0;
        }
        if (high) s |= kSamplingBit;
        uint8_t held = st_->buttons;
        for (int b = 1; b <= 4; ++b)
            if (!(held & (1u << b))) s |= kButtonBit[b];
        return s;
    }
    if (off >= kRegInput0 && off < kRegInput0 + kInputs) {
        int i = off - kRegInput0;
        // The exchange fetches and clears the flag in one step. The high byte comes from the
        // stored count and not from a new measurement, so both bytes belong together: 0x12FF is
        // read as 0xFF, then 0x12.
        if (st_->countHighNext[i].exchange(0)) return uint8_t(st_->latched[i] >> 8);
        uint16_t c = CountNow(i);
        st_->latched[i] = c;
        st_->countHighNext[i] = 1;
        return uint8_t(c);
    }
    return 0x00;
}

void SimBoard::Out(uint16_t port, uint8_t value) {
    if (st_->absent) return;
    uint16_t off = uint16_t(port - kBase);
    if (off == kRegControl) {
        st_->control = value;
    } else if (off == kRegTimerControl) {
        int sc = TimerWordCounter(value);
        int rw = TimerWordAccess(value);
        // Read-back and latch commands: nothing to read back.
        if (sc == kTimerReadBack || rw == kTimerLatch) return;
        st_->mode[sc] = TimerWordMode(value);
        st_->rw[sc] = uint8_t(rw);
        // Forgets a low byte still waiting for its partner, so the next count starts with its low
        // byte again.
        st_->highNext[sc] = 0;
        st_->running[sc] = 0;  // a new control word stops the counter until its count comes
    } else if (off >= kRegCounter0 && off < kRegCounter0 + kCounters) {
        int i = off - kRegCounter0;
        if (st_->mode[i] == 0xFF) return;  // a count before any control word goes nowhere
        uint8_t rw = st_->rw[i];
        uint16_t reload;
        // In low-then-high access the first byte is only stored; the counter is loaded when the
        // second arrives.
        if (rw == kTimerLowHigh && !st_->highNext[i]) {
            st_->lowByte[i] = value;
            st_->highNext[i] = 1;
            return;
        }
        if (rw == kTimerLowHigh) {
            // For example, 0x10 followed by 0x27 gives 0x2710, a count of 10000.
            reload = uint16_t(st_->lowByte[i] | (value << 8));
            st_->highNext[i] = 0;
        } else if (rw == kTimerLowByte) {
            reload = value;
        } else {
            reload = uint16_t(value << 8);
        }
        st_->reload[i] = reload;
        st_->loadNs[i] = Now();
        // Set last, so that a reader who sees a stopped counter start finds its count and load
        // time already in place.
        st_->running[i] = 1;
    }
}

// Reads the state directly and not through In, so watching the board does not disturb the phase
// bit or a half-read count.
BoardStatus SimBoard::Status() {
    BoardStatus s;
    int64_t now = Now();
    s.initialised = st_->magic == BoardState::kMagic;
    s.absent = st_->absent;
    s.control = st_->control;
    for (int b = 1; b <= 4; ++b) s.pressed[b] = st_->buttons & (1u << b);
    for (int i = 0; i < kCounters; ++i) {
        s.reload[i] = st_->reload[i];
        // A counter that has its control word but still waits for its count is reported as 0xFF,
        // like one never programmed.
        s.mode[i] = st_->running[i] ? st_->mode[i].load() : uint8_t(0xFF);
    }
    const int sc = kSamplingCounter;
    // A rate is given only for the two periodic modes. The divisor 4 is the same divider that In
    // applies to the sampling bit.
    if (st_->running[sc] &&
        (st_->mode[sc] == kTimerRateGenerator || st_->mode[sc] == kTimerSquareWave)) {
        double n = st_->reload[sc] ? double(st_->reload[sc].load()) : 65536.0;
        s.samplingHz = kTimerClockHz / n / 4.0;
    }
    for (int c = 0; c < 4; ++c) {
        s.hasSignal[c] = st_->script[c].present;
        s.peaks[c] = st_->script[c].count;
        // This is the script's own voltage: the offset is listed separately and closed inputs do
        // not zero it.
        s.millivolts[c] = InputMillivolts(c, now);
        s.offsetMv[c] = st_->offsetMv[c];
    }
    s.inputsClosed = st_->inputsClosed;
    return s;
}

// ---- the programs' ports ---------------------------------------------------------------------

namespace {
// Null stands for the hardware backend, and MakeBus opens the real ports on it.
std::unique_ptr<SimBoard> MakeBoard(machine::Pc& pc) {
    if (machine::BackendFromEnv() == machine::PortBackend::Hw) return nullptr;
    return std::make_unique<SimBoard>(pc);
}
std::unique_ptr<machine::PortBus> MakeBus(SimBoard* board) {
    if (!board) return machine::HwBus::Open(kBase, kPortCount);
    auto bus = std::make_unique<machine::SimBus>();
    board->AttachTo(*bus);
    return bus;
}
}  // namespace

// Each initialiser uses the member before it, so the class must declare board_, bus_ and port_ in
// this order. Destruction then runs backwards, and the bus goes before the board it refers to.
BoardPorts::BoardPorts(machine::Pc& pc)
    : board_(MakeBoard(pc)), bus_(MakeBus(board_.get())), port_(*bus_) {}

}  // namespace vd::board
