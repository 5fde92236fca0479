/*
 * Checks the calibration graph from the text lines of "grad.dat" to the pixels drawn. The tests of
 * data, fit, cursor and drawing build lines in the file's column layout and let SubstancePoints
 * turn them into sorted points with the origin in front. ChooseAxes needs the plot rectangle of
 * ScreenPlot first, and the cursor and drawing calls need the axes it has filled in. Drawing goes
 * to a recording canvas, so calls, pens and coordinates are compared instead of an image.
 */
#include "graphs.h"

#include <gtest/gtest.h>

#include "platform/rtl/rtl.h"

namespace vd::proc {
namespace {

using vcl::RecordingCanvas;

// The widths make the columns: 5 + 23 + 17 + 8 = 53 characters stand before the name, so it starts
// at column 54, where the substance is read. Changing one width moves the name away from there.
std::string GradLine(double x, double conc, const std::string& name) {
    return "  100" + rtl::ExpStr(x, 23) + rtl::ExpStr(conc, 17) + " 1  0.00" + name;
}

// The points of one substance as "grad.dat" would hold them, in the given order.
std::vector<GraphPoint> Points(const std::vector<GraphPoint>& given) {
    // A line of another substance goes first, so a failing name filter would show up as an extra
    // point (9, 9).
    std::vector<std::string> lines{GradLine(9, 9, "other")};
    for (const GraphPoint& p : given) lines.push_back(GradLine(p.X, p.C, "A"));
    return SubstancePoints(lines, "A");
}

TEST(GraphData, SubstancesInFileOrderAndPointsSortedFromTheOrigin) {
    // Area 1 occurs twice for A, with 2 before 4, which only a stable sort keeps in that order.
    // B's concentration of 20 would stretch A's view if it got in. The last line ends before
    // column 54 and so adds no substance.
    const std::vector<std::string> lines{GradLine(3, 7, "A"), GradLine(1, 20, "B"),
                                         GradLine(1, 2, "A"), GradLine(2, 5, "A"),
                                         GradLine(1, 4, "A"), "  100 garbage"};
    EXPECT_EQ(GraphSubstances(lines), (std::vector<std::string>{"A", "B"}));
    const std::vector<GraphPoint> p = SubstancePoints(lines, "A");
    // Four lines of A and the origin make five; stopping here on another size keeps the loop from
    // reading past the end.
    ASSERT_EQ(p.size(), 5u);
    const double x[] = {0, 1, 1, 2, 3}, c[] = {0, 2, 4, 5, 7};  // equal areas keep file order
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(p[i].X, x[i]) << i;
        EXPECT_DOUBLE_EQ(p[i].C, c[i]) << i;
    }
    const GraphView v = GeneralView(p);
    EXPECT_EQ(v.XLo, 0);
    EXPECT_EQ(v.CLo, 0);
    EXPECT_DOUBLE_EQ(v.XHi, 3);
    EXPECT_DOUBLE_EQ(v.CHi, 7);
}

// With the origin, three points give n = 4, A = (4*33 - 6*14) / (4*14 - 6*6) = 2.4 and B = (14 -
// 2.4*6) / 4 = -0.1. When every area is 0 the slope has no finite value: 100000 takes its place
// and B is the mean of 0, 1 and 3. Areas of 1e200 overflow a double once squared, and the texts
// become " *".
TEST(GraphFitLine, SlopeInterceptAndCorrelationIncludingTheDegenerateCases) {
    struct Case {
        const char* what;
        std::vector<GraphPoint> points;
        const char *a, *b, *r;
    };
    const Case cases[] = {
        {"three points", {{3, 7}, {1, 2}, {2, 5}}, "     2.40000", "    -0.10000", "     0.99655"},
        {"one point", {{4, 10}}, "     2.50000", "     0.00000", "     1.00000"},
        {"one point at zero concentration", {{4, 0}}, "     0.00000", "     0.00000", "     1.00000"},
        {"all at one area", {{2, 1}, {2, 3}}, "     1.00000", "     0.00000", "     0.75593"},
        {"all at the origin's area", {{0, 1}, {0, 3}}, "100000.00000", "     1.33333", "     1.00000"},
        {"beyond the range of reals", {{1e200, 1}, {2e200, 3}}, " *", " *", " *"},
    };
    for (const Case& k : cases) {
        const GraphFit f = FitLine(Points(k.points));
        EXPECT_EQ(FitText(f.A), k.a) << k.what;
        EXPECT_EQ(FitText(f.B), k.b) << k.what;
        EXPECT_EQ(FitText(f.R), k.r) << k.what;
    }
}

// In these cases the upper end is the first step beyond the largest value, even when that value
// lies on a step: 3 with step 1 gives 4, and 0.9 with step 0.25 gives 1.
TEST(GraphAxesChoice, StepsRangesIntervalsAndDecimals) {
    struct Case {
        GraphView view;
        double stepX, x1;
        int countX, decX;
        double stepC, c0, c1;
        int countC, decC;
    };
    const Case cases[] = {
        {{0, 3, 0, 7}, 1, 4, 4, 0, 1, 0, 8, 8, 0},
        {{0, 150, 0, 2.2}, 50, 200, 4, 0, 0.5, 0, 2.5, 5, 1},
        {{0, 0.9, 0, 25}, 0.25, 1, 4, 2, 5, 0, 30, 6, 0},
        // A concentration range below 0.1 is widened and still split in four or more.
        {{0, 0.25, 0, 0.05}, 0.0625, 0.3125, 5, 3, 0.03125, -0.03125, 0.125, 5, 3},
        // Nothing to span: the origin alone.
        {{0, 0, 0, 0}, 0.25, 1.25, 5, 2, 0.025, -0.05, 0.075, 5, 3},
    };
    for (const Case& k : cases) {
        GraphAxes a = ScreenPlot(400, 300);
        // ChooseAxes may widen the concentration range in the view itself, so it gets a copy and
        // the table stays as it is.
        GraphView v = k.view;
        ChooseAxes(a, v);
        const std::string at = rtl::Str(k.view.XHi, 0, 3) + " " + rtl::Str(k.view.CHi, 0, 3);
        EXPECT_DOUBLE_EQ(a.StepX, k.stepX) << at;
        EXPECT_DOUBLE_EQ(a.X0, 0) << at;
        EXPECT_DOUBLE_EQ(a.X1, k.x1) << at;
        EXPECT_EQ(a.CountX, k.countX) << at;
        EXPECT_EQ(a.DecimalsX, k.decX) << at;
        EXPECT_DOUBLE_EQ(a.StepC, k.stepC) << at;
        EXPECT_DOUBLE_EQ(a.C0, k.c0) << at;
        EXPECT_DOUBLE_EQ(a.C1, k.c1) << at;
        EXPECT_EQ(a.CountC, k.countC) << at;
        EXPECT_EQ(a.DecimalsC, k.decC) << at;
        // The plot runs from column 30 to 396 and from row 4 to 280. Integer division drops the
        // rest: 366 / 4 gives 91 pixels per interval, with 2 columns left over.
        EXPECT_EQ(a.PixelsX, (396 - 30) / k.countX) << at;
        EXPECT_EQ(a.PixelsC, (280 - 4) / k.countC) << at;
    }
}

// Column 76 is area 46 / 91 = 0.51 and, on the segment from the origin to (1, 2), concentration
// 1.01. With both points at area 3 the line runs from the origin to the first of them, hence 1/3
// at area 1. With both at area 0 the last one gives the readout, 3.
TEST(GraphCursor, ReadoutOnTheBrokenLineAndWhereThereIsNone) {
    struct Case {
        const char* what;
        std::vector<GraphPoint> points;
        int cursor;
        const char *area, *conc;
    };
    // 400 x 300 and areas 0..3: 91 pixels per unit of area from column 30.
    const Case cases[] = {
        {"first segment", {{3, 7}, {1, 2}, {2, 5}}, 76, "    0.51", "    1.01"},
        {"on a point", {{3, 7}, {1, 2}, {2, 5}}, 212, "    2.00", "    5.00"},
        {"on the largest area", {{3, 7}, {1, 2}, {2, 5}}, 303, "    3.00", "    7.00"},
        {"beyond the largest area", {{3, 7}, {1, 2}, {2, 5}}, 349, "    3.51", " *"},
        {"left of the plot", {{3, 7}, {1, 2}, {2, 5}}, 29, " *", " *"},
        {"one point", {{3, 6}}, 121, "    1.00", "    2.00"},
        {"all at one area", {{3, 1}, {3, 5}}, 121, "    1.00", "    0.33"},
        {"all at the origin's area", {{0, 1}, {0, 3}}, 30, "    0.00", "    3.00"},
    };
    for (const Case& k : cases) {
        const std::vector<GraphPoint> p = Points(k.points);
        GraphAxes a = ScreenPlot(400, 300);
        GraphView v = GeneralView(p);
        // Points at area 0 alone would leave the view without width, and the axis chosen for that
        // ends at 1.25, so the columns of the table would mean other areas.
        v.XHi = 3;  // one scale for all, the upright case too
        ChooseAxes(a, v);
        const CursorReadout r = ReadCursor(a, p, k.cursor);
        EXPECT_EQ(r.Area, k.area) << k.what;
        EXPECT_EQ(r.Conc, k.conc) << k.what;
    }
}

TEST(GraphDrawing, GridLabelsBrokenLineAndFit) {
    const std::vector<GraphPoint> p = Points({{3, 7}, {1, 2}, {2, 5}});
    RecordingCanvas c(400, 300);
    GraphAxes a = ScreenPlot(400, 300);
    GraphView v = GeneralView(p);
    ChooseAxes(a, v);
    DrawGraph(c, a, ScreenTextPlaces(), p, FitLine(p));
    std::vector<std::vector<vcl::TPoint>> maroon, navy;
    // Each call carries the pen position before it, so the pair is a whole segment. The pen colour
    // separates the joined points from the fitted line; other colours are passed over.
    for (const auto& call : c.CallsOf(RecordingCanvas::Op::LineTo)) {
        if (call.pen.Color == vcl::clMaroon) maroon.push_back({call.from, call.points[0]});
        if (call.pen.Color == vcl::clNavy) navy.push_back({call.from, call.points[0]});
    }
    // From the origin (30, 280) through the sorted points: 91 px per area, 34 per unit of C.
    const std::vector<std::vector<vcl::TPoint>> broken{
        {{30, 280}, {121, 212}}, {{121, 212}, {212, 110}}, {{212, 110}, {303, 42}}};
    EXPECT_EQ(maroon, broken);
    EXPECT_EQ(c.CallsOf(RecordingCanvas::Op::Rectangle).size(), 3u);
    // C = 2.4 x - 0.1 from the origin's area to the largest.
    ASSERT_EQ(navy.size(), 1u);
    // At area 0 the line is at -0.1, 3.4 pixels under the axis, so row 283; at area 3 it is at
    // 7.1, 241.4 pixels above it, so row 39.
    EXPECT_EQ(navy[0], (std::vector<vcl::TPoint>{{30, 283}, {303, 39}}));
    const std::vector<std::string> texts = c.Texts();
    const std::vector<std::string> expected{"     0", "     1", "     2", "     3", "Sp",
                                            "    1", "    2", "    3", "    4", "    5",
                                            "    6", "    7", "C"};
    EXPECT_EQ(texts, expected);  // neither 0 nor the top value on the concentration axis
    const auto out = c.CallsOf(RecordingCanvas::Op::TextOut);
    // Entries 1 and 5 are the labels of area 1 and concentration 1, which holds only for the text
    // order checked above.
    EXPECT_EQ(out[1].points[0], (vcl::TPoint{30 + 91 + 23, 283}));
    EXPECT_EQ(out[5].points[0], (vcl::TPoint{30 - 34, 280 - 34 - 5}));
}

}  // namespace
}  // namespace vd::proc
