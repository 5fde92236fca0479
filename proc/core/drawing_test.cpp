// Geometry of the chromatogram frame, checked as numbers on the recording canvas against
// values worked out by hand for one plot: columns 20..620, rows 50..350, zero row 275,
// one working point per column (10 Hz, decimation 2, window 0..120 s).
#include "proc/core/drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "platform/rtl/codepage.h"
#include "platform/rtl/numtext.h"
#include "platform/vcl/canvas.h"
#include "proc/core/core_fixture.h"

namespace vd::proc {
namespace {

using vcl::RecordingCanvas;
using Op = RecordingCanvas::Op;

struct Seg {
    int x1, y1, x2, y2;
    vcl::TColor colour;
    friend bool operator==(const Seg&, const Seg&) = default;
};

std::ostream& operator<<(std::ostream& os, const Seg& s) {
    return os << "(" << s.x1 << "," << s.y1 << ")-(" << s.x2 << "," << s.y2 << ") #" << std::hex
              << s.colour << std::dec;
}

std::vector<Seg> Segments(const RecordingCanvas& c) {
    std::vector<Seg> out;
    for (const auto& call : c.CallsOf(Op::LineTo)) {
        out.push_back(
            {call.from.x, call.from.y, call.points[0].x, call.points[0].y, call.pen.Color});
    }
    return out;
}

struct Text {
    int x, y;
    std::string text;
    vcl::TColor colour;
    int orientation;
    friend bool operator==(const Text&, const Text&) = default;
};

std::ostream& operator<<(std::ostream& os, const Text& t) {
    return os << "(" << t.x << "," << t.y << ") '" << t.text << "' #" << std::hex << t.colour
              << std::dec << " o" << t.orientation;
}

std::vector<Text> Texts(const RecordingCanvas& c) {
    std::vector<Text> out;
    for (const auto& call : c.CallsOf(Op::TextOut)) {
        out.push_back({call.points[0].x, call.points[0].y, call.text, call.font.Color,
                       call.font.Orientation});
    }
    return out;
}

std::unique_ptr<ProcState> MakeState() {
    auto st = fixture::NewState(1000, {10, 2});
    ViewStateRecord& v = st->view;
    v.FrameTop = 34;
    v.FrameBottom = 351;
    v.PlotLeft = 20;
    v.PlotRight = 620;
    v.PlotTop = 50;
    v.PlotBottom = 350;
    v.BaseRow = 275;
    v.ViewFromSec = 0;
    v.ViewToSec = 120;
    v.VZoom = 1;
    st->files.ChromFileName = "H5a.hrm";
    ComputeMapping(*st);
    return st;
}

TEST(Mapping, PointsColumnsAndRows) {
    auto st = MakeState();
    const ViewStateRecord& v = st->view;
    EXPECT_DOUBLE_EQ(v.PointsPerPixel, 1.0);
    EXPECT_EQ(v.FirstShownPoint, 0);
    EXPECT_EQ(ColumnOfPoint(v, 50), 70);
    EXPECT_EQ(PointOfColumn(v, 70), 51);
    // 131068 / 300 / 3 = 145.6
    EXPECT_EQ(CountsPerPixel(v), 146);
    EXPECT_EQ(RowOfValue(v, 146, 1460), 265);
    // 32767 counts reach the top row at zoom 1 (275 - 224.4), a third of it the bottom.
    EXPECT_EQ(RowOfValue(v, 146, 32767), 51);
    EXPECT_EQ(CurveRow(v, 146, -30000), 350);

    st->view.ViewFromSec = 30;
    st->view.ViewToSec = 90;
    ComputeMapping(*st);
    EXPECT_DOUBLE_EQ(st->view.PointsPerPixel, 0.5);
    EXPECT_EQ(st->view.FirstShownPoint, 150);
    EXPECT_EQ(ColumnOfPoint(st->view, 160), 40);
    EXPECT_EQ(PointOfColumn(st->view, 40), 161);

    st->view.VZoom = 4;
    st->view.VShift = -146;
    EXPECT_EQ(RowOfValue(st->view, 146, 1460), 275 - 36);
}

TEST(Mapping, PointsStandAtTheirTimesUnderTheTimeAxis) {
    // 25 Hz, 13 samples a point: point 1150 stands at 599.96 s (its record leaves 49 samples
    // of the earlier records out of the points), in the middle of a 590..610 s window.
    auto st = MakeState();
    ViewStateRecord& v = st->view;
    st->chrom.AdcFrequency = 25;
    st->chrom.Decimation = 13;
    st->chrom.PointCount = 5000;
    v.ViewFromSec = 590;
    v.ViewToSec = 610;
    ComputeMapping(*st);
    const int timeColumn = v.PlotLeft + int(std::lround((599.96 - 590) / 20 * 600));
    EXPECT_NEAR(ColumnOfPoint(v, 1150), timeColumn, 3);
    // The ruler at that column reads that point.
    st->chrom.Signal[1150] = 3277;
    v.MouseColumn = static_cast<uint16_t>(timeColumn);
    const RulerReadout r = ComputeRulerReadout(*st);
    EXPECT_EQ(rtl::Cp1251ToUtf8(r.Time), " 10.00 м");
    EXPECT_EQ(rtl::Cp1251ToUtf8(r.Signal), "  15.6 мВ");
    EXPECT_NEAR(PointUnderRuler(*st), 1150, 0.5);
}

struct AxisCase {
    double zoom;
    double expectZoom;
    double unit;
    int tick;
    int firstJ, lastJ;                // ticks drawn
    std::vector<std::string> labels;  // from the lowest tick up
};

TEST(DrawAxes, TicksAndLabelsPerZoom) {
    const std::vector<AxisCase> cases = {
        // F 0.15625 -> 15.625 (two decade steps), T = Round(14.4); nB = Round(75/14) = 5,
        // the lowest tick at 345 lies below PlotBottom - 8.
        {1, 1, 0.01, 14, -4, 16, {"  -40", "  -30", "  -20", "  -10", "    0", "   10", "   20",
                                  "   30", "   40", "   50", "   60", "   70", "   80", "   90",
                                  "  100", "  110", "  120", "  130", "  140", "  150", "  160"}},
        // F 0.3125 -> 3.125, T = 72: ticks at 275, 203, 131, 59.
        {0.5, 0.5, 0.1, 72, 0, 3, {"    0", "  100", "  200", "  300"}},
        // Below 0.5 the zoom is held at 0.5.
        {0.1, 0.5, 0.1, 72, 0, 3, {"    0", "  100", "  200", "  300"}},
        // log10 0.025 < -1.6: three steps, F = 25, T = 9 < 12: labels on zero and the top tick.
        {6.25, 6.25, 0.001, 9, -7, 25, {"    0", "   25"}},
        // Above 1024 the zoom is held at 1024: F = 0.1526, T = 1475, only the zero tick.
        {5000, 1024, 0.001, 1475, 0, 0, {"    0"}},
    };
    for (const AxisCase& tc : cases) {
        SCOPED_TRACE(tc.zoom);
        auto st = MakeState();
        st->view.VZoom = tc.zoom;
        RecordingCanvas c(800, 600);
        const AxisScale s = DrawAxes(c, *st);
        EXPECT_DOUBLE_EQ(st->view.VZoom, tc.expectZoom);
        EXPECT_NEAR(s.Unit, tc.unit, 1e-12);
        EXPECT_EQ(s.TickPixels, tc.tick);
        EXPECT_EQ(s.CountsPerPixel, 146);

        // Frame cleared white, then the navy plot rectangle.
        auto fills = c.CallsOf(Op::FillRect);
        ASSERT_EQ(fills.size(), 1u);
        EXPECT_EQ(fills[0].points[0], vcl::Point(11, 34));
        EXPECT_EQ(fills[0].points[1], vcl::Point(652, 351));
        EXPECT_EQ(fills[0].brush.Color, vcl::clWhite);
        auto rects = c.CallsOf(Op::Rectangle);
        ASSERT_EQ(rects.size(), 1u);
        EXPECT_EQ(rects[0].points[0], vcl::Point(20, 50));
        EXPECT_EQ(rects[0].points[1], vcl::Point(620, 350));
        EXPECT_EQ(rects[0].pen.Color, vcl::clNavy);

        std::vector<Seg> expect = {{20, 275, 620, 275, vcl::clNavy}};
        for (int j = tc.firstJ; j <= tc.lastJ; ++j) {
            const int y = 275 - j * tc.tick;
            expect.push_back({16, y, 20, y, vcl::clNavy});
            expect.push_back({620, y, 624, y, vcl::clNavy});
        }
        EXPECT_EQ(Segments(c), expect);

        auto texts = Texts(c);
        ASSERT_EQ(texts.size(), tc.labels.size() + 1);
        EXPECT_EQ(texts[0], (Text{618, 335, rtl::W("мВ"), vcl::clBlack, 0}));
        std::vector<std::string> labels;
        for (std::size_t i = 1; i < texts.size(); ++i) {
            labels.push_back(texts[i].text);
            EXPECT_EQ(texts[i].x, 625);
        }
        EXPECT_EQ(labels, tc.labels);
        EXPECT_EQ(texts.back().y, 275 - tc.lastJ * tc.tick - 6);
    }
}

TEST(DrawTimeAxis, WholeMinutesFromTheWindowStart) {
    struct Case {
        uint16_t from, to;
        std::vector<int> ticks;
        std::vector<Text> labels;
    };
    const std::vector<Case> cases = {
        // 2 minutes over 600 pixels: a tick per minute from PlotLeft, no label for 0.
        {0, 120, {20, 320, 620}, {{312, 34, "   1", 0, 0}, {612, 34, "   2", 0, 0}}},
        // 60 minutes: 10 px per minute grows to 50 px per 5 minutes; the first tick stands at
        // minute 2, half a minute (5 px) after the window's start at 1.5 minutes.
        {90, 3690, {}, {}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.from);
        auto st = MakeState();
        st->view.ViewFromSec = tc.from;
        st->view.ViewToSec = tc.to;
        RecordingCanvas c(800, 600);
        DrawTimeAxis(c, *st);
        std::vector<int> ticks = tc.ticks;
        std::vector<Text> labels = tc.labels;
        if (tc.from == 90) {
            for (int k = 0; k <= 12; ++k) {
                ticks.push_back(25 + 50 * k);
                labels.push_back({25 + 50 * k - 8, 34, rtl::Str(int64_t(2 + 5 * k), 4), 0, 0});
            }
        }
        std::vector<Seg> expect;
        for (int x : ticks) expect.push_back({x, 50, x, 46, vcl::clNavy});
        EXPECT_EQ(Segments(c), expect);
        labels.push_back({24, 34, rtl::W("мин"), 0, 0});
        for (auto& l : labels) l.colour = vcl::clBlack;
        EXPECT_EQ(Texts(c), labels);
    }
}

TEST(DrawCurve, OneRowPerColumnUntilTheLastPoint) {
    auto st = MakeState();
    st->chrom.PointCount = 100;
    for (int k = 1; k <= 100; ++k) st->chrom.Signal[k] = static_cast<int16_t>(146 * k);
    st->chrom.Signal[60] = -30000;
    RecordingCanvas c(800, 600);
    DrawCurve(c, *st);
    auto lines = c.CallsOf(Op::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    const auto& pts = lines[0].points;
    ASSERT_EQ(pts.size(), 101u);  // the zero start, then columns 20..119 for points 1..100
    EXPECT_EQ(pts[0], vcl::Point(20, 275));
    EXPECT_EQ(pts[1], vcl::Point(20, 274));
    EXPECT_EQ(pts[50], vcl::Point(69, 225));
    EXPECT_EQ(pts[60], vcl::Point(79, 350));  // limited to the bottom row
    EXPECT_EQ(pts[100], vcl::Point(119, 175));
    EXPECT_EQ(lines[0].pen.Color, vcl::clBlue);
    EXPECT_EQ(Texts(c), (std::vector<Text>{{30, 52, "H5a.hrm", vcl::clBlue, 0}}));
}

TEST(DrawCurve, OverlayColoursAndNamePlaces) {
    const std::vector<std::pair<int, vcl::TColor>> cases = {
        {0, vcl::clBlue},   {1, vcl::clGreen},   {2, vcl::clRed},    {3, vcl::clOlive},
        {4, vcl::clNavy},   {5, vcl::clFuchsia}, {6, vcl::clMaroon}, {7, vcl::clTeal},
        {8, vcl::clPurple}, {9, vcl::clGray},    {12, vcl::clRed}};
    for (auto [n, colour] : cases) {
        SCOPED_TRACE(n);
        auto st = MakeState();
        st->view.OverlayCount = static_cast<uint8_t>(n);
        RecordingCanvas c(800, 600);
        DrawCurve(c, *st);
        auto texts = Texts(c);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].x, 30 + 60 * n);
        EXPECT_EQ(texts[0].colour, colour);
        EXPECT_EQ(c.CallsOf(Op::Polyline).at(0).pen.Color, colour);
    }
}

TEST(DrawCurve, TemperatureProgramCutAtThePlotEdges) {
    struct Case {
        uint16_t from, to;
        bool show;
        uint16_t lastValue;
        std::vector<Seg> expect;
    };
    // Program 50 -> 150 degrees in the first minute, 250 at minute 3 (the final temperature):
    // 300 px per minute, 225 rows between the top and the zero row.
    const std::vector<Case> cases = {
        {0, 120, true, 250, {{20, 230, 320, 140, vcl::clRed}, {320, 140, 620, 95, vcl::clRed}}},
        // Window from minute 1: the first segment shrinks to its crossing of the left edge.
        {60, 180, true, 250, {{20, 140, 20, 140, vcl::clRed}, {20, 140, 620, 50, vcl::clRed}}},
        // Window from minute 4: the program lies left of the plot.
        {240, 360, true, 250, {}},
        {0, 120, false, 250, {}},
        // A program that ends where it began is not drawn.
        {0, 120, true, 50, {}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.from);
        auto st = MakeState();
        st->chrom.PointCount = 0;
        st->view.ViewFromSec = tc.from;
        st->view.ViewToSec = tc.to;
        st->view.ShowTemperature = tc.show;
        st->temp.TempPointCount = 2;
        st->temp.TempTimes[1] = 1;
        st->temp.TempTimes[2] = 3;
        st->temp.TempValues[0] = 50;
        st->temp.TempValues[1] = 150;
        st->temp.TempValues[2] = tc.lastValue;
        st->temp.FinalTemp = 250;
        ComputeMapping(*st);
        RecordingCanvas c(800, 600);
        DrawCurve(c, *st);
        EXPECT_EQ(Segments(c), tc.expect);
    }
}

TEST(DrawMarking, TicksBaselinesAndNumbers) {
    auto st = MakeState();
    PeakTable& pk = st->peaks;
    auto peak = [&](int i, int s, int e, int a, char kind) {
        pk.Start[i] = static_cast<uint16_t>(s);
        pk.End[i] = static_cast<uint16_t>(e);
        pk.Apex[i] = static_cast<int16_t>(a);
        pk.Kind[i] = kind;
    };
    pk.Count = 4;
    peak(1, 10, 20, 15, 'M');
    peak(2, 30, 40, 35, 'B');
    peak(3, 40, 50, 33, 'E');     // apex left of its predecessor's
    peak(4, 650, 700, 675, 'M');  // beyond the plot's right edge
    st->chrom.Signal[10] = 1460;
    st->chrom.Signal[30] = 730;
    st->chrom.Signal[40] = 292;
    RecordingCanvas c(800, 600);
    DrawMarking(c, *st);

    // r = 300 div 50 = 6
    const std::vector<Seg> expect = {
        {30, 259, 30, 271, vcl::clRed},    // start of 1
        {40, 269, 40, 281, vcl::clGreen},  // end of 1
        {30, 265, 40, 275, vcl::clLime},   // its baseline
        {50, 252, 50, 288, vcl::clRed},    // group start, 3r
        {40, 275, 50, 270, vcl::clGray},   // from the end of 1 to the group
        {60, 267, 60, 279, vcl::clGreen},  // end of 2
        {60, 267, 60, 279, vcl::clRed},    // start of 3
        {70, 257, 70, 293, vcl::clGreen},  // group end, 3r
        {50, 270, 70, 275, vcl::clLime},   // the group's baseline
    };
    EXPECT_EQ(Segments(c), expect);
    EXPECT_EQ(Texts(c), (std::vector<Text>{{31, 324, "1", vcl::clTeal, 900},
                                           {51, 324, "2", vcl::clTeal, 900},
                                           {49, 324, "3", vcl::clRed, 900}}));
    EXPECT_EQ(pk.StartLevel[2], 730);
    EXPECT_EQ(pk.EndLevel[2], 292);
    EXPECT_EQ(pk.StartLevel[1], 1460);
    EXPECT_EQ(pk.EndLevel[3], 0);
}

TEST(DrawNames, ColoursAndPlaces) {
    auto st = MakeState();
    PeakTable& pk = st->peaks;
    pk.Count = 5;
    const int apex[] = {0, 15, 35, 33, 592, 593};
    const char* names[] = {"", "Метан", "?", "Этан", "Пропан", "Бутан"};
    for (int i = 1; i <= 5; ++i) {
        pk.Apex[i] = static_cast<int16_t>(apex[i]);
        pk.Substance[i] = rtl::W(names[i]);
    }
    pk.Clipped[3] = 1;
    st->method.IdentCriterion = 1;
    st->method.RefPeakNo = 1;
    st->method.QuantMethod = 1;
    st->method.StdPeakNo = 2;
    RecordingCanvas c(800, 600);
    DrawNames(c, *st);
    // Column of the last apex is 613, beyond PlotRight - 8.
    EXPECT_EQ(Texts(c), (std::vector<Text>{{29, 95, rtl::W("Метан"), vcl::clMaroon, 900},
                                           {49, 71, "?", vcl::clBlue, 900},
                                           {47, 89, rtl::W("Этан"), vcl::clRed, 900},
                                           {606, 101, rtl::W("Пропан"), vcl::clTeal, 900}}));

    // Without the relative criterion and the standard, peaks 1 and 2 are plain teal.
    st->method.IdentCriterion = 0;
    st->method.QuantMethod = 0;
    c.Clear();
    DrawNames(c, *st);
    auto texts = Texts(c);
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0].colour, vcl::clTeal);
    EXPECT_EQ(texts[1].colour, vcl::clTeal);
}

TEST(Ruler, XorLineAndReadout) {
    auto st = MakeState();
    st->view.MouseColumn = 70;
    RecordingCanvas c(800, 600);
    DrawRuler(c, st->view);
    auto lines = c.CallsOf(Op::LineTo);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(Segments(c)[0], (Seg{70, 52, 70, 348, vcl::clRed}));
    EXPECT_EQ(lines[0].pen.Mode, vcl::pmXor);

    st->temp.TempPointCount = 2;
    st->temp.TempTimes[1] = 1;
    st->temp.TempTimes[2] = 3;
    st->temp.TempValues[0] = 50;
    st->temp.TempValues[1] = 150;
    st->temp.TempValues[2] = 250;

    struct Case {
        int column;
        int16_t signal;
        int16_t attenuation;
        uint8_t range;
        std::string time, value, temp;
    };
    // Column 70: point 50, 10 s; the signal is read at point Round(10 * 10 / 2) = 50.
    const std::vector<Case> cases = {
        {70, 3277, 1, 0, "  0.17 м", "  15.6 мВ", " 66.7 гр"},
        {70, 32000, 10, 1, "  0.17 м", "15.259 В", " 66.7 гр"},
        {70, -3277, 1, 0, "  0.17 м", " -15.6 мВ", " 66.7 гр"},
        // Column 320: point 300, one minute, on a program point.
        {320, 0, 1, 0, "  1.00 м", "   0.0 мВ", "150.0 гр"},
        // Column 620: point 600 = 2 minutes, halfway along the second segment.
        {620, 0, 1, 0, "  2.00 м", "   0.0 мВ", "200.0 гр"},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.column);
        st->view.MouseColumn = static_cast<uint16_t>(tc.column);
        const int k = tc.column - 20;
        st->chrom.Signal[k] = tc.signal;
        st->chrom.Attenuation = tc.attenuation;
        st->chrom.RangeExponent = tc.range;
        const RulerReadout r = ComputeRulerReadout(*st);
        EXPECT_EQ(rtl::Cp1251ToUtf8(r.Time), tc.time);
        EXPECT_EQ(rtl::Cp1251ToUtf8(r.Signal), tc.value);
        EXPECT_EQ(rtl::Cp1251ToUtf8(r.Temperature), tc.temp);
    }
    st->temp.TempTimes[2] = 2;  // program ends at minute 2
    EXPECT_DOUBLE_EQ(ProgramTemperature(st->temp, 5), 250);
}

TEST(Repaint, DrawsAllLayersInOrder) {
    auto st = MakeState();
    st->chrom.PointCount = 10;
    st->peaks.Count = 1;
    st->peaks.Start[1] = 2;
    st->peaks.End[1] = 8;
    st->peaks.Apex[1] = 5;
    st->peaks.Kind[1] = 'M';
    st->peaks.Substance[1] = "?";
    st->view.MouseColumn = 22;
    st->view.PointsPerPixel = 0;  // recomputed
    RecordingCanvas c(800, 600);
    Repaint(c, *st);
    EXPECT_DOUBLE_EQ(st->view.PointsPerPixel, 1.0);
    const auto& calls = c.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().op, Op::FillRect);
    EXPECT_EQ(calls.back().op, Op::LineTo);
    EXPECT_EQ(calls.back().pen.Mode, vcl::pmXor);
    auto texts = Texts(c);
    EXPECT_EQ(texts.back().text, "?");
    EXPECT_EQ(c.CallsOf(Op::Polyline).size(), 1u);
}

}  // namespace
}  // namespace vd::proc
