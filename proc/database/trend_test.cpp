// Trend graphs: axes, the fit, the ruler's readout and its approximate date, and the points.
#include "trend.h"

#include <gtest/gtest.h>

#include "platform/rtl/rtl.h"

namespace vd::proc {
namespace {

using vcl::RecordingCanvas;

// A theme of one substance with the given (day, quantity) rows, as LoadTheme leaves it.
Theme ThemeOf(const std::vector<std::pair<double, double>>& rows, const char* unit = "d") {
    Theme t;
    t.ThemeName = "t";
    t.ThemeTimeUnit = unit;
    t.SubstanceCount = 1;
    t.Cells = {{"date", "CO2"}};
    t.FirstDay = DayNumber("10.01.2003");
    for (const auto& [day, q] : rows) {
        ++t.ThemeRowCount;
        t.Cells.push_back({"d", rtl::Str(q, 8, 3)});
        t.RowDay[t.ThemeRowCount] = day;
        t.RowActive[t.ThemeRowCount] = 1;
    }
    return t;
}

struct Drawn {
    Trend g;
    RecordingCanvas c{545, 321};
    bool ok = false;
};
Drawn Draw(const Theme& t) {
    Drawn d;
    EXPECT_TRUE(TakeTrendColumn(d.g, t, 1));
    d.ok = DrawTrend(d.c, 545, 321, d.g, t, true);
    return d;
}

TEST(TrendFit, TwoActivePointsLieOnTheLine) {
    const struct {
        double q2;
        double a, b, r;
    } cases[] = {{3.0, 5.0, 100.0, 1.0}, {1.0, -5.0, 100.0, -1.0}};
    for (const auto& c : cases) {
        Theme t = ThemeOf({{0, 2.0}, {10, c.q2}, {4, 9.0}});
        ToggleRowDeletion(t, 3);  // a marked row stays out of the fit
        const Drawn d = Draw(t);
        ASSERT_TRUE(d.ok);
        EXPECT_NEAR(d.g.a, c.a, 1e-9);
        EXPECT_NEAR(d.g.b, c.b, 1e-9);
        EXPECT_NEAR(d.g.r, c.r, 1e-12);
        EXPECT_EQ(FitLabel(d.g.r), c.r > 0 ? "   1.00000" : "  -1.00000");
    }
}

// Every row is a green square, the active ones a maroon square too, joined by maroon lines.
TEST(TrendFit, MarkedRowsAreDrawnButNotJoined) {
    Theme t = ThemeOf({{0, 2.0}, {4, 9.0}, {10, 3.0}});
    ToggleRowDeletion(t, 2);
    const Drawn d = Draw(t);
    ASSERT_TRUE(d.ok);
    int green = 0, maroon = 0, joins = 0;
    for (const auto& call : d.c.CallsOf(RecordingCanvas::Op::Rectangle))
        (call.brush.Color == vcl::clGreen ? green : maroon) += 1;
    for (const auto& call : d.c.CallsOf(RecordingCanvas::Op::LineTo))
        if (call.pen.Color == vcl::clMaroon) ++joins;
    EXPECT_EQ(green, 3);
    EXPECT_EQ(maroon, 2);
    EXPECT_EQ(joins, 2);  // row 1 to itself, then to row 3
    // The range still takes in the marked row: 9 / 2 is 450 %.
    EXPECT_DOUBLE_EQ(d.g.TrendMaxY, 450);
}

TEST(TrendAxesTest, ASpanBelowOneDayIsTooFewPoints) {
    for (const auto& rows : std::vector<std::vector<std::pair<double, double>>>{
             {{0, 1.0}, {0, 2.0}, {0, 3.0}}, {{0, 1.0}, {0.5, 1.0}}, {{0, 1.0}}}) {
        const Drawn d = Draw(ThemeOf(rows));
        EXPECT_FALSE(d.ok);
        EXPECT_TRUE(d.c.Calls().empty());
    }
    // A first value of 0 gives no numbers to draw: refused the same way, never a hang.
    EXPECT_FALSE(Draw(ThemeOf({{0, 0.0}, {5, 1.0}})).ok);
    Theme tiny = ThemeOf({{0, 1.0}, {5, 1.0}});
    tiny.Cells[1][1] = "1e-300";  // the rest become 1e302 %, beyond any axis
    EXPECT_FALSE(Draw(tiny).ok);
}

TEST(TrendAxesTest, StepsAreHalvedUntilMoreThanThreeIntervals) {
    const Drawn d = Draw(ThemeOf({{0, 1.0}, {10, 1.5}}));
    ASSERT_TRUE(d.ok);
    const TrendAxes& a = d.g.Axes;
    EXPECT_DOUBLE_EQ(a.sx, 2.5);
    EXPECT_EQ(a.nx, 5);
    EXPECT_DOUBLE_EQ(a.x1, 12.5);
    EXPECT_EQ(a.dx, 1);
    EXPECT_EQ(a.px, (541 - 36) / 5);
    EXPECT_DOUBLE_EQ(a.sy, 10);
    EXPECT_DOUBLE_EQ(a.y0, 100);
    EXPECT_DOUBLE_EQ(a.y1, 160);
    EXPECT_EQ(a.dy, 0);
    const auto texts = d.c.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "   2.5"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "t-to,days"), texts.end());
}

TEST(TrendRuler, ReadsTheFirstValueAtZeroAndAStarBeyondTheLastRow) {
    Theme t = ThemeOf({{0, 2.0}, {10, 3.0}});
    Drawn d = Draw(t);
    ASSERT_TRUE(d.ok);
    MoveRuler(d.c, d.g, 0);  // kept inside the plot: its left edge, t = 0
    TrendReadoutText o = TrendReadout(d.g, t);
    EXPECT_EQ(o.Time, "     0.0");
    EXPECT_EQ(o.Content, " 100.000");
    MoveRuler(d.c, d.g, 36 + 2 * d.g.Axes.px);  // t = 5: half way
    EXPECT_EQ(TrendReadout(d.g, t).Content, " 125.000");
    MoveRuler(d.c, d.g, 5000);
    o = TrendReadout(d.g, t);
    EXPECT_EQ(o.Content, "  *");
    EXPECT_EQ(o.Time, "    12.5");
}

TEST(TrendRuler, ApproximateDateCountsYearsAndMonths) {
    const struct {
        int32_t first;
        double t, factor;
        const char* date;
    } cases[] = {
        {1, 0, 1, "2.1.1981"},
        {31, 0, 1, "1.2.1981"},
        {364, 0, 1, "31.12.1981"},
        {DayNumber("10.01.2003"), 0, 1, "11.1.2003"},
        {DayNumber("10.01.2003"), 48, 24, "13.1.2003"},
        {DayNumber("10.01.2003"), 50.5, 1, "2.3.2003"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApproximateDate(c.first, c.t, c.factor), c.date) << c.first << " " << c.t;
}

TEST(TrendFragment, TakesTheRangesOfTheRectangle) {
    Drawn d = Draw(ThemeOf({{0, 2.0}, {10, 3.0}}));
    ASSERT_TRUE(d.ok);
    const TrendAxes a = d.g.Axes;
    d.g.FragmentMode = true;
    SetFragment(d.g, 36 + 2 * a.px, 307 - 2 * a.py, 36, 307);
    EXPECT_FALSE(d.g.FragmentMode);
    EXPECT_DOUBLE_EQ(d.g.TrendMinX, 0);
    EXPECT_DOUBLE_EQ(d.g.TrendMaxX, 5);
    EXPECT_DOUBLE_EQ(d.g.TrendMinY, 100);
    EXPECT_DOUBLE_EQ(d.g.TrendMaxY, 120);
}

}  // namespace
}  // namespace vd::proc
