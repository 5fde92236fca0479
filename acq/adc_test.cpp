// Board access through the ports: programming, reading at the phase bit, calibration against
// the simulated board, conversion, and the bounded wait of an absent board.
#include "acq/adc.h"

#include <gtest/gtest.h>

#include <cmath>

#include "acq/acq_testing.h"
#include "acq/adc_checks.h"
#include "platform/rtl/rtl.h"

namespace vd::acq {
namespace {

using rtl::W;

// Records every port write; reads answer with a fixed status (phase bit set on every second
// read) and counts.
struct PortLog : machine::PortDevice {
    // Kept in order, because the programming test compares the whole sequence of writes.
    std::vector<std::pair<uint16_t, uint8_t>> writes;
    int reads = 0;
    uint8_t status = 0x7F;
    bool toggle = true;
    // Status and count reads advance the same counter, and its parity decides the phase bit. Ports
    // other than the base give 0x12, so both bytes of a count are equal and a full count is
    // 0x1212.
    uint8_t In(uint16_t port) override {
        ++reads;
        if (port != board::kBase) return 0x12;
        uint8_t s = status;
        if (toggle && (reads & 1) == 0) s |= board::kPhaseBit;
        return s;
    }
    void Out(uint16_t port, uint8_t v) override { writes.push_back({port, v}); }
};

struct Board : ::testing::Test {
    PortLog log;
    // Declared ahead of port, which is constructed from it; members are built in the order of
    // declaration.
    machine::SimBus bus;
    machine::TPort port{bus};
    AcqState st;
    // Version 3 gets past the refusals in InitBoard, so a test that changes nothing else works
    // with an accepted board.
    void SetUp() override {
        bus.Register(board::kBase, board::kPortCount, &log);
        st.Port = &port;
        st.Site.BoardVersion = 3;
        st.Site.RefVoltage = 0.1;
    }
};

// Refused versions must leave the ports unwritten, and a RateSelect other than 1, here 0 and 5,
// must give the 32 Hz reload.
TEST_F(Board, InitBoardRefusesOtherVersionsAndProgramsTheClockOfRateSelect) {
    const struct {
        uint16_t version, rate;
        std::string status;
        uint16_t reload;  // 0: nothing written
    } cases[] = {{0, 0, W("Не известно исполнение платы"), 0},
                 {1, 0, W("Программа не работает с платами данного исполнения"), 0},
                 {2, 0, W("Программа не работает с платами данного исполнения"), 0},
                 {3, 0, "", 7812},
                 {3, 1, "", 10000},
                 {3, 5, "", 7812}};
    for (const auto& c : cases) {
        log.writes.clear();
        // Restarts the parity of PortLog, so that InitBoard's first status read is 0x7F. On an
        // even read it would be 0xFF and pass for an absent board.
        log.reads = 0;
        st.Site.BoardVersion = c.version;
        st.Site.RateSelect = c.rate;
        EXPECT_EQ(InitBoard(st), c.status);
        if (!c.reload) {
            EXPECT_TRUE(log.writes.empty());
            continue;
        }
        // The counter 2 reload goes out low byte first: 7812 is 0x1E84, sent as 0x84 then 0x1E.
        // The closing write to 0x280 is InitBoard's own kCtlDirectAB.
        const std::vector<std::pair<uint16_t, uint8_t>> expected = {
            {0x280, 0},
            {0x293, 0x34},
            {0x293, 0x74},
            {0x293, 0xB6},
            {0x290, 0},
            {0x290, 0},
            {0x291, 0},
            {0x291, 0},
            {0x292, uint8_t(c.reload & 0xFF)},
            {0x292, uint8_t(c.reload >> 8)},
            {0x280, 0}};
        EXPECT_EQ(log.writes, expected) << c.rate;
    }
}

TEST_F(Board, AbsentBoardIsNotProgrammedAndItsWaitEnds) {
    bus.Unregister(board::kBase, board::kPortCount);  // an empty slot reads 0xFF
    EXPECT_EQ(InitBoard(st), W("АЦП не отвечает"));
    EXPECT_FALSE(TryReadChannel(st, 0).has_value());  // bit 7 never reads 0
    EXPECT_THROW(ReadChannel(st, 0), BoardTimeout);
    // An arbitrary mark: it must survive, since a calibration that times out may not touch the
    // stored values.
    st.Calibration.Gain[0] = 7;
    EXPECT_FALSE(CalibrateBoard(st));
    EXPECT_EQ(st.Calibration.Gain[0], 7);
}

TEST_F(Board, ReadChannelWaitsForItsPhaseAfterFourReads) {
    // Read 2 already shows the phase bit that input 1 waits for, so the total of six reads proves
    // that a match before the fourth read is passed over.
    log.reads = 0;
    const auto c = TryReadChannel(st, 1);
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(*c, 0x1212);
    EXPECT_EQ(log.reads, 4 + 2);  // four status reads (the 4th has bit 7), then the count
    EXPECT_EQ(st.LastCount, 0x1212);
}

// Runs the real sequence against the simulated board: programming, calibration, gain check and one
// poll.
TEST(Calibration, SimulatedBoardGivesGainsWithinOnePercent) {
    testing::FakeMachine m;
    AcqState st;
    st.Port = &m.port;
    st.Site.BoardVersion = 3;
    st.Site.RefVoltage = board::kRefVoltage;
    st.Site.RefGain[0] = st.Site.RefGain[1] = board::kFactoryGain;
    ASSERT_EQ(InitBoard(st), "");
    ASSERT_TRUE(CalibrateBoard(st));
    for (int i = 0; i < 2; ++i) {
        // The gain comes from whole counts, so it is compared within 0.2 % of the board's own gain
        // and not for equality.
        EXPECT_NEAR(st.Calibration.Gain[i], board::kInputGain[i],
                    std::fabs(board::kInputGain[i]) * 2e-3);
        // Point 1 is the 0 V point, so the fitted line has to pass through zero there.
        EXPECT_NEAR(st.Calibration.Gain[i] * st.Calibration.Point1[i] + st.Calibration.Offset[i], 0,
                    1e-12);
    }
    EXPECT_EQ(GainCheck(st), "");
    // A stored gain 2 % larger brings the ratio to about 0.98, outside the 1 % limit. Input 0
    // still passes, so the message shows that input 1 is checked too.
    st.Site.RefGain[1] = board::kFactoryGain * 1.02;
    EXPECT_EQ(GainCheck(st),
              W("Калибровка АЦП значительно отличается от заводской. Перекалибруйте."));
    const PollResult p = PollBoard(st);
    EXPECT_TRUE(p.Ok(0) && p.Ok(1));
}

TEST(Conversion, PolarityZeroTermsAndSampleWords) {
    AcqState st;
    st.Site.RefGain[0] = st.Site.RefGain[1] = -1e-5;
    st.Calibration.Offset[0] = st.Calibration.Offset[1] = 0.3;
    st.Site.ZeroTerm[2] = 0.01;
    // Pair 1 maps input 0 to channel 2, which is why the zero term and the polarity are set at
    // index 2.
    st.ActivePair = 1;
    const struct {
        uint8_t polarity;
        double volts;
    } cases[] = {{0, 0.21}, {1, -0.21}, {2, 0.21}};
    // -0.00001 * 10000 + 0.3 + 0.01 is 0.21 V. Polarity 1 alone turns the sign; 2 behaves like 0.
    for (const auto& c : cases) {
        st.Channel[2].Polarity = c.polarity;
        EXPECT_NEAR(ChannelVoltage(st, 0, 10000), c.volts, 1e-12) << int(c.polarity);
    }
    EXPECT_EQ(VoltageText(0.21), " 210.0");
    const struct {
        double volts;
        int16_t word;
    } words[] = {{0, 0},       {0.15625, 32767}, {-0.15625, -32767}, {1, 32767},
                 {-1, -32768}, {1e-5, 2},        {-1e-5, -2},        {std::nan(""), -32768}};
    // Covers exact full scale, both clamps, truncation toward zero on either side, and NaN.
    // Negative full scale is -32767, while a clamped reading goes one further to -32768.
    for (const auto& w : words) EXPECT_EQ(SampleWord(w.volts), w.word) << w.volts;
}

// The limit is tested from both sides: a difference of 10001 counts passes and 10000 does not.
TEST(TestWindow, OkCriterionAndCharacteristic) {
    PollResult p;
    p.Zero[0] = 30001;
    p.Ref[0] = 20000;
    p.Zero[1] = 30000;
    p.Ref[1] = 20000;
    EXPECT_TRUE(p.Ok(0));
    EXPECT_FALSE(p.Ok(1));
    EXPECT_EQ(PollRow('A', p, 0), "A    20000     30001      ok");
    EXPECT_EQ(PollRow('B', p, 1), "B    20000     30000      error");
    // The header's plus sign stands over the last digit of the count, four places after its first.
    EXPECT_EQ(std::string(kPollHeader).find('+'), PollRow('A', p, 0).find("20000") + 4);
    TestDrawing d;
    InitTestDrawing(d, 400, 256, 0.1);
    vcl::TPoint line[2];
    // 0 V at 32768 and 100 mV at 16384: -200 mV is count 65536, +200 mV is count 0.
    CharacteristicLine(d, 32768, 16384, line);
    EXPECT_EQ(line[0], (vcl::TPoint{0, 0}));
    EXPECT_EQ(line[1], (vcl::TPoint{400, 256}));
    // 8192 counts per 100 mV put the ends at counts 49152 and 16384, which are 192 and 64 pixels
    // up from the bottom at height 256.
    CharacteristicLine(d, 32768, 24576, line);  // half the slope
    EXPECT_EQ(line[0], (vcl::TPoint{0, 256 - 192}));
    EXPECT_EQ(line[1], (vcl::TPoint{400, 256 - 64}));
}

TEST(TestWindow, FrameMarksTheReferenceAndTheAxisLimits) {
    vcl::RecordingCanvas c(400, 200);
    TestDrawing d;
    InitTestDrawing(d, 400, 200, 0.1);
    DrawTestFrame(c, d);
    std::vector<std::string> texts;
    std::vector<int> verticals;
    for (const auto& call : c.Calls()) {
        if (call.op == vcl::RecordingCanvas::Op::TextOut) texts.push_back(call.text);
        // A vertical is a LineTo that ends at the x it started from; this leaves out the
        // horizontal axis.
        if (call.op == vcl::RecordingCanvas::Op::LineTo && call.from.x == call.points[0].x)
            verticals.push_back(call.from.x);
    }
    for (const char* t : {"N   65535", "mV", "0", "156", "-156", " 100"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    // Centre 200, +-156 mV at 200 +- 156, the reference at 200 + 0.1 x 5 x 200 = 300.
    for (int x : {200, 356, 44, 300})
        EXPECT_NE(std::find(verticals.begin(), verticals.end(), x), verticals.end()) << x;
}

TEST(Estimation, EightMillivoltsOnTheTopTickAndTheStripWraps) {
    StripChart s;
    InitStrip(s, 217, 193);
    EXPECT_EQ(s.Right, 203);
    EXPECT_EQ(s.Bottom, 177);
    EXPECT_EQ(s.Zero, 88);
    EXPECT_EQ(StripY(s, 0.008), s.Zero - 80);
    EXPECT_EQ(StripY(s, -0.0088), s.Zero + 88);  // the bottom edge
    EXPECT_LT(StripY(s, 0.0089), s.Top);         // beyond: outside the plot
    vcl::RecordingCanvas c(217, 193);
    Voltages v;
    v.U[0] = 0.001;
    // Each step moves X by one, so 202 steps from 0 stop at 202, one short of Right. The next step
    // reaches 203 and wraps to Left.
    for (int i = 0; i < s.Right - 1; ++i) StripStep(c, s, v);
    EXPECT_EQ(s.X, s.Right - 1);
    EXPECT_EQ(s.PrevY[0], s.Zero - 10);
    StripStep(c, s, v);
    EXPECT_EQ(s.X, s.Left);
}

}  // namespace
}  // namespace vd::acq
