/*
 * Tests the simulated ADC board through its port protocol: the status and control bytes, the two
 * measuring inputs, the calibration sources, the timer behind the sampling bit, signal scripts and
 * the sharing of one board between handles. Apart from the script parser and the shared-board
 * test, the cases build a Bench, a board in this process on a simulated bus whose clock the test
 * moves by hand, so timing does not depend on the machine. They set the board up with its own
 * controls, write ports, advance the clock and compare the ports or Status with values worked out
 * from the constants in board.h and protocol.h.
 */
#include "platform/board/board.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/board/protocol.h"
#include "platform/rtl/rtl.h"

namespace vd::board {
namespace {

// Both are in nanoseconds, the unit of the board's Clock.
constexpr int64_t kMs = 1000000;
constexpr int64_t kSec = 1000000000;

// A board in this process with a clock the test moves.
struct Bench {
    // Declared before the board because the board's clock reads it through this pointer; members
    // are initialised in the order they stand, so the clock has a value as soon as the board
    // exists. For the same reason the bus comes before the port that is bound to it.
    int64_t now = 1000 * kSec;
    SimBoard board{[this] { return now; }};
    machine::SimBus bus;
    machine::TPort port{bus};
    Bench() { board.AttachTo(bus); }
    uint16_t Count(int input) {
        // The low byte must be read first: that read latches the count, and the second read of the
        // same port gives the high byte of the latched count. Both reads are needed, or the next
        // Count would start with a high byte.
        uint8_t lo = port.In(InputPort(kBase, input));
        uint8_t hi = port.In(InputPort(kBase, input));
        return uint16_t(lo | (hi << 8));
    }
    // As the acquisition program's board initialisation programs it.
    void ProgramTimer(uint16_t reload) {
        // No pause function is passed, so the whole sequence runs at one moment of simulated time.
        ProgramBoard(port, kBase, reload);
        port.Out(kBase + kRegControl, kCtlDirectAB);
    }
    // Periods of the sampling bit (falling edges) over `seconds` of simulated time.
    int SamplingPeriods(double seconds) {
        int falls = 0;
        bool prev = port.In(kBase) & kSamplingBit;
        for (int64_t t = 0; t < int64_t(seconds * 1000); ++t) {
            // Steps of 1 ms are fine enough to see every edge: the bit's half period is about 62
            // ms with reload 7812 and 80 ms with 10000. The clock stays advanced afterwards, so
            // successive calls measure successive stretches of time.
            now += kMs;
            bool bit = port.In(kBase) & kSamplingBit;
            if (prev && !bit) ++falls;
            prev = bit;
        }
        return falls;
    }
};

// The protocol's names give the bytes and addresses the board, the driver and vdacq
// exchange; the board model decodes its own timer words back.
TEST(BoardProtocol, NamesGiveTheWordsOnThePortsAndInMemory) {
    struct Word {
        // named is what the helper or constant builds and stated the byte expected on the port.
        // For example 2 << 6 | 3 << 4 | 3 << 1 = 0x80 | 0x30 | 0x06 = 0xB6.
        uint8_t named, stated;
        int counter;
        uint8_t mode;
    } words[] = {
        {TimerControlWord(0, kTimerLowHigh, kTimerRateGenerator), 0x34, 0, 2},
        {TimerControlWord(1, kTimerLowHigh, kTimerRateGenerator), 0x74, 1, 2},
        {TimerControlWord(2, kTimerLowHigh, kTimerSquareWave), 0xB6, 2, 3},
        {0x3C, 0x3C, 0, 2},  // mode 6 counts as 2
        {0x8E, 0x8E, 2, 3},  // mode 7 as 3, low byte only
    };
    for (const Word& w : words) {
        EXPECT_EQ(w.named, w.stated) << std::hex << int(w.stated);
        EXPECT_EQ(TimerWordCounter(w.named), w.counter) << std::hex << int(w.stated);
        EXPECT_EQ(TimerWordMode(w.named), w.mode) << std::hex << int(w.stated);
    }
    const uint8_t controls[6] = {kCtlDriverAB, kCtlDriverCD, kCtlDirectAB,
                                 kCtlDirectCD, kCtlPoint1,   kCtlPoint2};
    const uint8_t stated[6] = {0x01, 0x41, 0x00, 0x40, 0x60, 0x20};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(controls[i], stated[i]) << i;
    EXPECT_EQ(InputPort(kBase, 1), 0x291);
    EXPECT_EQ(CounterPort(kBase, 2), 0x292);
    EXPECT_EQ(kBase + kRegTimerControl, 0x293);
    EXPECT_EQ(BlockWordOffset(1, kIndexWord), 642 + 256);
    EXPECT_EQ(BlockWordOffset(2, kLastSampleWord), 906 + 260);
    // 642 + 2 * 131 = 904, which leaves two bytes before block 2 at 906.
    EXPECT_EQ(kOffBlock1 + kBlockBytes, 904) << "block 1 ends below block 2";
    // 906 + 262 = 1168 bytes is exactly 73 paragraphs, so the rounding up in kDataParagraphs adds
    // nothing here. A longer block would need another paragraph.
    EXPECT_EQ(kDataParagraphs * 16, 1168) << "the segment holds block 2 whole";

    // The one programming sequence, as the board takes it: counters 0 and 1 as rate
    // generators on 65536, counter 2 as the sampling square wave.
    Bench b;
    ProgramBoard(b.port, kBase, kReload25Hz);
    const BoardStatus st = b.board.Status();
    EXPECT_EQ(st.control, 0);
    for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(st.mode[c], kTimerRateGenerator) << c;
        // The reload is kept as programmed, so 65536 shows as 0.
        EXPECT_EQ(st.reload[c], 0) << c;
    }
    EXPECT_EQ(st.mode[2], kTimerSquareWave);
    EXPECT_EQ(st.reload[2], 10000);
    // 250000 Hz / 10000 / 4 = 6.25 Hz; the 4 is the divider between counter 2 and the status bit.
    EXPECT_DOUBLE_EQ(st.samplingHz, 6.25);
}

TEST(BoardProtocol, StatusByteButtonsPhaseAndAbsence) {
    Bench b;
    uint8_t s1 = b.port.In(kBase), s2 = b.port.In(kBase);
    EXPECT_NE(s1 & kPhaseBit, s2 & kPhaseBit) << "the phase bit alternates";
    // The mask 0x77 leaves out the phase bit (0x80), which changes between reads, and the sampling
    // bit (0x08), which belongs to the timer. 0x65 is the sum of the four button bits.
    EXPECT_EQ(s1 & 0x77, 0x65) << "all buttons free (high), bits 1 and 4 low";
    struct Case {
        int button;
        uint8_t bit;
    } cases[] = {{1, 0x40}, {2, 0x20}, {3, 0x01}, {4, 0x04}};
    for (const Case& c : cases) {
        b.board.Press(c.button);
        uint8_t s = b.port.In(kBase);
        // The buttons are active low, so a press clears its own bit and must leave the other three
        // set.
        EXPECT_EQ(s & 0x65, 0x65 & ~c.bit) << "button " << c.button;
        b.board.Release(c.button);
        EXPECT_EQ(b.port.In(kBase) & 0x65, 0x65);
    }
    // ReadChannel's wait: four reads at least, then the awaited phase, for both phases.
    for (uint8_t want : {uint8_t(0), kPhaseBit}) {
        int reads = 0;
        uint8_t s;
        do {
            s = b.port.In(kBase);
            ++reads;
        } while (reads < 4 || (s & kPhaseBit) != want);
        // The phase alternates with the reads, so if the fourth read has the wrong phase the fifth
        // has the right one.
        EXPECT_LE(reads, 5);
    }
    // 0xFF is what an absent board reads, so a present one must not give it in any phase; bits 1
    // and 4, held low, rule it out.
    for (int i = 0; i < 64; ++i) EXPECT_NE(b.port.In(kBase), 0xFF) << "a present board";

    b.board.SetAbsent(true);
    for (uint16_t p = kBase; p < kBase + kPortCount; ++p) EXPECT_EQ(b.port.In(p), 0xFF) << p;
    b.board.Init();
    EXPECT_NE(b.port.In(kBase), 0xFF);
    EXPECT_THROW(b.board.Press(5), std::invalid_argument);
}

TEST(BoardProtocol, ControlByteSelectsSourcesAndPairs) {
    Bench b;
    SignalScript s;
    for (int ch = 0; ch < 4; ++ch) {
        // A different level on each channel makes a swapped pair or input show up as a wrong
        // count. No button is pressed, because the baseline is there before the start.
        s.baseline = 10.0 * (ch + 1);  // A 10 mV, B 20, C 30, D 40
        b.board.SetSignal(ch, s);
    }
    // Millivolts become volts, then counts. The slope belongs to the input, not the channel, so C
    // is converted like A and D like B. For example 10 mV on input 0 is 32768 - 1635.13, rounded
    // to 31133.
    auto expect = [](double mv, int input) {
        return uint16_t(std::lround(kCountAtZero + mv / 1000.0 / kInputGain[input]));
    };
    // Bit 0 marks the driver at work and must not change the source: 0x00 and 0x01 both read A and
    // B, 0x40 and 0x41 both read C and D.
    struct Case {
        uint8_t control;
        double mv0, mv1;
    } cases[] = {{0x60, 0, 0},   {0x20, 100, 100}, {0x00, 10, 20},
                 {0x01, 10, 20}, {0x40, 30, 40},   {0x41, 30, 40}};
    for (const Case& c : cases) {
        b.port.Out(kBase, c.control);
        EXPECT_EQ(b.Count(0), expect(c.mv0, 0)) << std::hex << int(c.control);
        EXPECT_EQ(b.Count(1), expect(c.mv1, 1)) << std::hex << int(c.control);
    }
    b.port.Out(kBase, 0x60);
    EXPECT_EQ(b.Count(0), 32768);
    // The high byte belongs to the count latched with the low byte.
    uint8_t lo = b.port.In(InputPort(kBase, 0));
    // The source changes between the two bytes. The reference reads 16417 = 0x4021, so a high byte
    // taken from a new conversion would give 0x4000 instead of 0x8000.
    b.port.Out(kBase, 0x20);
    uint8_t hi = b.port.In(InputPort(kBase, 0));
    EXPECT_EQ(lo | (hi << 8), 32768);
}

// The input stage's offset rides on whatever the measuring inputs read, a chromatogram or
// the operator's short, and never on the calibration sources.
TEST(BoardProtocol, OffsetOfTheInputsAndTheirShort) {
    Bench b;
    SignalScript s;
    s.baseline = 2;
    for (int ch = 0; ch < 4; ++ch) b.board.SetSignal(ch, s);
    b.board.SetOffset(0, 0.5);
    b.board.SetOffset(3, -0.25);
    auto expect = [](double mv, int input) {
        return uint16_t(std::lround(kCountAtZero + mv / 1000.0 / kInputGain[input]));
    };
    // With the inputs open, A reads 2 + 0.5 = 2.5 mV and D reads 2 - 0.25 = 1.75 mV. Closed, the 2
    // mV baseline drops out and the bare offsets 0.5 and -0.25 remain. Controls 0x60 and 0x20 give
    // the same counts either way.
    struct Case {
        bool closed;
        uint8_t control;
        double mv0, mv1;
    } cases[] = {{false, 0x00, 2.5, 2},  {false, 0x40, 2, 1.75}, {false, 0x60, 0, 0},
                 {false, 0x20, 100, 100}, {true, 0x00, 0.5, 0},  {true, 0x41, 0, -0.25},
                 {true, 0x60, 0, 0},      {true, 0x20, 100, 100}};
    for (const Case& c : cases) {
        b.board.SetInputsClosed(c.closed);
        b.port.Out(kBase, c.control);
        EXPECT_EQ(b.Count(0), expect(c.mv0, 0)) << c.closed << std::hex << int(c.control);
        EXPECT_EQ(b.Count(1), expect(c.mv1, 1)) << c.closed << std::hex << int(c.control);
    }
    EXPECT_TRUE(b.board.Status().inputsClosed);
    EXPECT_EQ(b.board.Status().offsetMv[0], 0.5);
    // 101 mV is just beyond kMaxOffsetMv, and channel 4 in the next line is one past D.
    EXPECT_THROW(b.board.SetOffset(1, 101), std::invalid_argument);
    EXPECT_THROW(b.board.SetOffset(4, 1), std::invalid_argument);
    b.board.Init();
    EXPECT_FALSE(b.board.Status().inputsClosed);
    EXPECT_EQ(b.board.Status().offsetMv[0], 0);
}

// The calibration as the acquisition program computes it, from the board's counts.
TEST(BoardCalibration, PassesTheTestWindowAndMatchesTheFactoryGain) {
    Bench b;
    double gains[2];
    for (int i = 0; i < 2; ++i) {
        b.port.Out(kBase, 0x60);
        int c1 = b.Count(i);
        b.port.Out(kBase, 0x20);
        int c2 = b.Count(i);
        // The counts differ by 32768 - 16417 = 16351 on input 0 and 32768 - 16335 = 16433 on input
        // 1.
        EXPECT_GE(c1 - c2, 10001) << "input " << i << " must show \"ok\"";
        // The minus sign is there because the count falls as the voltage rises. Input 0 gives -0.1
        // / 16351, about 1.002 times the factory gain.
        gains[i] = -(kRefVoltage / (c1 - c2));
        EXPECT_LE(std::fabs(1 - gains[i] / kFactoryGain), 0.01) << "input " << i;
        EXPECT_NE(gains[i], kFactoryGain) << "the two inputs differ a little from the factory";
    }
    // The sample site's pers, when it is there, stores gains the board must meet.
    const char* site = std::getenv("VD_SITE_DIR");
    // Without the variable the path stays empty and the comparison below is skipped, so the test
    // also runs where no sample site is installed.
    std::filesystem::path pers = site ? std::filesystem::path(site) / "space" / "pers" : "";
    if (site && std::filesystem::exists(pers)) {
        std::vector<std::string> lines = rtl::ReadLines(pers);
        // An ASSERT rather than an EXPECT, since the loop below reads up to lines[16], the
        // seventeenth line, and must not run on a shorter file.
        ASSERT_GE(lines.size(), 17u);
        EXPECT_NEAR(rtl::ValReal(lines[0]), kRefVoltage, 1e-9);
        for (int i = 0; i < 2; ++i) {
            double stored = rtl::ValReal(lines[15 + i]);
            EXPECT_LE(std::fabs(1 - gains[i] / stored), 0.01) << "pers line " << 16 + i;
        }
    }
}

TEST(BoardTimer, CounterTwoSetsTheSamplingRate) {
    struct Case {
        // 250000 / 7812 / 4 is about 8.0005 Hz, or 800 periods in 100 s; 10000 gives 6.25 Hz, or
        // 625. The tolerance of one period allows for where in the cycle the counting begins and
        // ends.
        uint16_t reload;
        int periods100s;
    } cases[] = {{7812, 800}, {10000, 625}};
    for (const Case& c : cases) {
        Bench b;
        EXPECT_EQ(b.SamplingPeriods(2), 0) << "an unprogrammed timer holds bit 3 high";
        EXPECT_TRUE(b.port.In(kBase) & kSamplingBit);
        b.ProgramTimer(c.reload);
        EXPECT_NEAR(b.SamplingPeriods(100), c.periods100s, 1) << c.reload;
        EXPECT_NEAR(b.board.Status().samplingHz, c.periods100s / 100.0, 0.001);
    }
    // Reprogramming takes effect; a control word alone stops the counter.
    Bench b;
    b.ProgramTimer(7812);
    b.port.Out(kBase + kRegTimerControl, 0xB6);
    EXPECT_EQ(b.SamplingPeriods(2), 0);
    // Low byte, then high byte: 0x2710 = 10000. The counter runs again once both have arrived.
    b.port.Out(CounterPort(kBase, 2), 0x10);
    b.port.Out(CounterPort(kBase, 2), 0x27);
    EXPECT_NEAR(b.SamplingPeriods(100), 625, 1);
    EXPECT_EQ(b.board.Status().reload[2], 10000);
}

TEST(BoardTimer, SamplingBitIsLowHalfItsPeriod) {
    Bench b;
    b.ProgramTimer(7812);
    int low = 0, total = 0;
    for (int t = 0; t < 10000; ++t, ++total) {
        b.now += kMs;
        if (!(b.port.In(kBase) & kSamplingBit)) ++low;
    }
    // The 10 s hold about 80 periods of 125 ms, so about 5000 of the 10000 readings are low. The
    // margin of 70 covers half a period, 62.5 ms, cut off at an end.
    EXPECT_NEAR(low, total / 2, 70);
}

TEST(BoardSignal, PlaysTheScriptFromTheStartButton) {
    Bench b;
    // Baseline 1 mV, a peak of 5 mV at 10 s that is 2 s wide, and a negative one of 2 mV at 30 s
    // that is 4 s wide.
    SignalScript s = ParseSignalScript("baseline 1\n10 5 2\n30 -2 4\n");
    b.board.SetSignal(0, s);
    auto mv = [&] { return b.board.Status().millivolts[0]; };
    EXPECT_DOUBLE_EQ(mv(), 1.0) << "before the start only the baseline";
    b.now += 20 * kSec;
    EXPECT_DOUBLE_EQ(mv(), 1.0) << "time before the press does not count";
    b.board.Press(1);
    b.now += 10 * kSec;
    EXPECT_NEAR(mv(), 6.0, 1e-9);
    b.now += 1 * kSec;  // half the width past the top: half height
    // 1 mV baseline + 5 / 2 mV = 3.5 mV.
    EXPECT_NEAR(mv(), 3.5, 1e-9);
    b.board.Release(1);  // the run goes on after the button lets go
    b.now += 19 * kSec;
    // 10 + 1 + 19 = 30 s after the press, the bottom of the negative peak: 1 - 2 = -1 mV. The
    // release in between must not have moved the start.
    EXPECT_NEAR(mv(), -1.0, 1e-6);
    b.board.Press(1);  // a new start plays the script again
    EXPECT_DOUBLE_EQ(mv(), 1.0);
    b.board.Press(1);  // holding it is no new start
    b.now += 10 * kSec;
    EXPECT_NEAR(mv(), 6.0, 1e-9);
    // The count follows the voltage: 6 mV lowers it by 6 mV / |gain|.
    b.port.Out(kBase, 0x00);
    // 6 mV is about 981 counts on input 0, so the port reads 31787.
    EXPECT_EQ(b.Count(0), uint16_t(std::lround(kCountAtZero + 0.006 / kInputGain[0])));
}

TEST(BoardSignal, NoiseHasItsLevelAndButtonLineMovesTheStart) {
    Bench b;
    SignalScript s = ParseSignalScript("noise 0.5\nbutton 3\n5 10 1\n");
    b.board.SetSignal(1, s);
    double sum = 0, sq = 0;
    const int n = 4000;
    for (int i = 0; i < n; ++i) {
        // The noise is a function of the microsecond, so the clock must move between readings to
        // get new values. The mean of 4000 of them strays by about 0.5 / sqrt(4000) = 0.008 mV,
        // well inside the 0.05 allowed.
        b.now += 10000;  // 10 us
        double v = b.board.Status().millivolts[1];
        sum += v;
        sq += v * v;
    }
    EXPECT_NEAR(sum / n, 0, 0.05);
    EXPECT_NEAR(std::sqrt(sq / n), 0.5, 0.05);
    b.board.Press(2);
    b.now += 5 * kSec;
    // Five seconds after a start the 10 mV peak would be at its top; the limit of 3 mV is six
    // times the noise, so it tells the two apart.
    EXPECT_LT(std::fabs(b.board.Status().millivolts[1]), 3) << "button 2 is not B's now";
    b.board.Press(3);
    b.now += 5 * kSec;
    EXPECT_NEAR(b.board.Status().millivolts[1], 10, 3);
}

TEST(SignalScript, ReadsItsLinesAndRefusesGarbage) {
    // Covers the tolerated forms together: CRLF ends, # and ; comments, blank lines, tabs, leading
    // spaces, an exponent, and a peak with or without its word. The second number after baseline
    // is the drift.
    SignalScript s = ParseSignalScript(
        "# three peaks\r\nbaseline 0.5 0.1\r\nnoise 0.01 ; quiet\r\n"
        "12.5 20 3\r\npeak 40 5e1 4\r\n\r\n  90\t3\t6\r\n");
    EXPECT_DOUBLE_EQ(s.baseline, 0.5);
    EXPECT_DOUBLE_EQ(s.drift, 0.1);
    EXPECT_DOUBLE_EQ(s.noise, 0.01);
    ASSERT_EQ(s.peaks.size(), 3u);
    EXPECT_DOUBLE_EQ(s.peaks[1].height, 50);
    EXPECT_DOUBLE_EQ(s.peaks[2].width, 6);
    // The drift is per minute, hence the division by 60; the other two peaks are too far away to
    // count at 12.5 s.
    EXPECT_NEAR(ScriptMillivolts(s, 12.5), 0.5 + 0.1 * 12.5 / 60 + 20, 1e-6);

    std::string many;
    // 65 valid peaks, one more than kMaxPeaks, so the number of peaks is the sole reason to refuse
    // them.
    for (int i = 0; i < 65; ++i) many += std::to_string(i) + " 1 1\n";
    struct Bad {
        std::string text, says;
    } bad[] = {{"1 2\n", "line 1"},
               {"1 2 3 4\n", "3 numbers"},
               {"x 1 2\n", "unknown word"},
               {"\n\n1 2 nan\n", "line 3"},
               {"1 2 inf\n", "not a number"},
               {"1 2 0\n", "width"},
               {"-1 2 3\n", "retention"},
               {"noise -1\n", "noise"},
               {"button 5\n", "button"},
               {"baseline\n", "baseline takes"},
               {many, "more than 64"},
               {std::string("1 2 3\n\0\n", 8), "not a text line"},
               {"1e999 2 3\n", "not a number"}};
    for (const Bad& b : bad) {
        try {
            ParseSignalScript(b.text);
            // Reached when the parser throws nothing.
            ADD_FAILURE() << "accepted: " << b.text;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
        }
    }
}

TEST(SharedBoard, EveryHandleOfAPcSeesOneBoard) {
    // The process id in the name keeps test runs going on at the same time from sharing a PC.
    auto pc = machine::Pc::Open("bt" + std::to_string(::getpid()));
    {
        // The inner block ends both handles before the PC is discarded below.
        SimBoard one(*pc), two(*pc);
        one.Init();
        machine::SimBus bus;
        two.AttachTo(bus);
        one.Press(2);
        // Pressed through one handle and read through the other, by way of the bus; the control
        // byte below goes the opposite way.
        EXPECT_EQ(bus.In(kBase) & 0x20, 0);
        one.SetAbsent(true);
        EXPECT_EQ(bus.In(kBase), 0xFF);
        EXPECT_TRUE(two.Status().absent);
        one.SetAbsent(false);
        bus.Out(kBase, 0x41);
        EXPECT_EQ(one.Status().control, 0x41);
        one.ResetLine();
        EXPECT_EQ(two.Status().control, 0);
        EXPECT_TRUE(two.Status().pressed[2]) << "the reset line leaves the chromatograph alone";
    }
    machine::Pc::Discard(pc->Name());
}

}  // namespace
}  // namespace vd::board
