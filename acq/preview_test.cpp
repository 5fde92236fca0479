// The preview's reduction of the run file to points, its view and navigation.
#include "acq/preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::acq {
namespace {

void WriteWords(const fs::path& p, const std::vector<int16_t>& w) {
    rtl::WordFile f(p, rtl::WordFile::Mode::Create);
    if (!w.empty()) f.Write(w.data(), w.size());
    f.Close();
}

TEST(Preview, GroupPointLeavesOutTheFirstSmallestAndLargest) {
    // Four equal words cover the case where both indexes meet, the repeated -3 that only its first
    // copy is dropped, and the words at 32767 that the sum is wider than 16 bits.
    const struct {
        std::vector<int16_t> g;
        int16_t point;
    } cases[] = {{{5, 1, 9, 3}, 4},
                 {{2, 2, 2, 2}, 2},
                 {{7, 1, 4}, 4},
                 {{-3, -3, 8, -3}, -3},
                 {{32767, 32767, 32767, -32768}, 32767},
                 {{10, 20, 15}, 15}};
    for (const auto& c : cases)
        EXPECT_EQ(GroupPoint(c.g.data(), int(c.g.size())), c.point) << c.g.size();
}

TEST(Preview, PointsOfTheRunFileAtBothRates) {
    test::TempDir d;
    const struct {
        int16_t code;
        int width;
    } rates[] = {{8, 4}, {6, 3}};
    for (const auto& r : rates) {
        std::vector<int16_t> w(20, 0);
        w[0] = r.code;
        // At width 4 point n comes out as n - 1, so a point taken from a wrong group shows.
        for (int i = 0; i < 5000; ++i) w.push_back(int16_t(i / r.width));  // constant per group
        WriteWords(d / "HA.HR", w);
        const PreviewData p = LoadPreview(d / "HA.HR");
        EXPECT_EQ(p.GroupWidth, r.width);
        // 5020 words give 4999 / 4 = 1249 points at width 4 and 4999 / 3 = 1666 at width 3.
        EXPECT_EQ(p.Count(), (int(w.size()) - 21) / r.width);
        // Groups start at each record's first word, so the first point is the group after
        // the header's whole groups, and each record restarts the grouping.
        const int h = 20 / r.width;
        EXPECT_EQ(p.Points[1], GroupPoint(&w[h * r.width], r.width));
        const int perRecord = 2048 / r.width;
        // At width 4 this is point 508, from words 2048 to 2051, which hold 507. At width 3 a
        // record's last two words fit no group, so the second record's start is checked on its
        // own.
        EXPECT_EQ(p.Points[perRecord + 1 - h], GroupPoint(&w[2048], r.width));
        EXPECT_EQ(p.Points[perRecord + 1], GroupPoint(&w[2048 + h * r.width], r.width));
    }
    // No rate word, a rate word alone, a bare header and one word more: all too short for a point,
    // and the empty file must not be read for its rate.
    for (std::size_t n : {0u, 1u, 20u, 21u}) {
        std::vector<int16_t> w(n, 8);
        WriteWords(d / "HA.HR", w);
        EXPECT_EQ(LoadPreview(d / "HA.HR").Count(), 0) << n;
    }
    EXPECT_THROW(LoadPreview(d / "HB.HR"), rtl::InOutError);
}

// The steps build on one another: each starts from the view the last one left.
TEST(Preview, Navigation) {
    PreviewView v;
    InitPreviewView(v, 560, 290, 600);
    EXPECT_EQ(v.Right, 528);
    EXPECT_EQ(v.Bottom, 289);
    EXPECT_EQ(v.ZeroY, int(rtl::Round(289 - (289 - 16) * 0.25)));
    // Less than a minute from the start, so the left edge stops the move.
    v.WinStart = 30;
    v.WinEnd = 330;
    WindowLeft(v);
    EXPECT_EQ(v.WinStart, 0);
    EXPECT_EQ(v.WinEnd, 300);
    WindowRight(v);
    EXPECT_EQ(v.WinStart, 60);
    // Twelve doublings would reach 4096 and twelve halvings from 256 would reach 0.0625, so both
    // limits are met.
    for (int i = 0; i < 12; ++i) ZoomIn(v);
    EXPECT_EQ(v.Zoom, 256);
    for (int i = 0; i < 12; ++i) ZoomOut(v);
    EXPECT_EQ(v.Zoom, 0.5);
    ResetVertical(v);
    EXPECT_EQ(v.Zoom, 1);
    // At zoom 1 a point of 32767 lies at the top of the plot area.
    EXPECT_NEAR(v.ZeroY - 32767 * PreviewScale(v), v.Top, 1e-9);
    Overview(v, 600);
    // A flat rectangle sets the time window only.
    EXPECT_FALSE(ApplyFragment(v, v.Left, 100, v.Left + (v.Right - v.Left) / 2, 100));
    EXPECT_EQ(v.WinStart, 0);
    // Half of the 519 pixels is 259, which is 299.4 s and rounds to 300.
    EXPECT_EQ(v.WinEnd, 300);
    EXPECT_EQ(v.Zoom, 1);
    EXPECT_TRUE(ApplyFragment(v, v.Left, 100, v.Right, 100 + (v.Bottom - v.Top - 1) / 4));
    EXPECT_NEAR(v.Zoom, 4, 0.1);
    MoveRuler(v, 5000);
    EXPECT_EQ(v.RulerX, v.Right);
}

// At every zoom and time window: the voltage labels step by 1, 2, 2.5 or 5 times a power
// of ten, and no text of the picture runs into another or out of it.
TEST(Preview, AxisLabelsAreRoundAndNoTextsCollide) {
    // The zooms run from one limit to the other, and the durations need time steps of both 1 and 5
    // minutes.
    const struct {
        double zoom;
        uint16_t duration;
    } cases[] = {{1, 600}, {0.5, 600}, {2, 3600}, {4, 90}, {16, 600}, {64, 1200}, {256, 600}};
    // No points are needed: the axis texts depend on the view alone.
    PreviewData d;
    for (const auto& c : cases) {
        PreviewView v;
        InitPreviewView(v, 560, 290, c.duration);
        v.Zoom = c.zoom;
        vcl::RecordingCanvas canvas(560, 290);
        DrawPreview(canvas, v, d, false);
        struct Box {
            int x, y, w, h;
            std::string text;
        };
        std::vector<Box> boxes;
        std::vector<double> values;
        for (const auto& call : canvas.Calls()) {
            if (call.op != vcl::RecordingCanvas::Op::TextOut) continue;
            // Widths are measured in the font the text was drawn with.
            canvas.Font = call.font;
            boxes.push_back({call.points[0].x, call.points[0].y, canvas.TextWidth(call.text),
                             canvas.TextHeight(call.text), call.text});
            // DrawPreview starts the voltage labels at this column and no other text.
            if (call.points[0].x == v.Right + 5) values.push_back(rtl::ValReal(call.text));
        }
        const std::string at = "zoom " + std::to_string(c.zoom) + ", " +
                               std::to_string(c.duration) + " s";
        ASSERT_GE(values.size(), 4u) << at;
        std::sort(values.begin(), values.end());
        const double step = values[1] - values[0];
        // The small addend keeps the logarithm of an exact power of ten, if rounded just below a
        // whole number, from falling into the decade beneath.
        const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
        EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 ||
                    std::fabs(mantissa - 2.5) < 1e-6 || std::fabs(mantissa - 5) < 1e-6)
            << at << ": step " << step;
        for (std::size_t i = 1; i < values.size(); ++i)
            EXPECT_NEAR(values[i] - values[i - 1], step, step * 1e-6) << at;
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const Box& a = boxes[i];
            EXPECT_TRUE(a.x >= 0 && a.x + a.w <= 560) << at << ": " << a.text;
            for (std::size_t j = i + 1; j < boxes.size(); ++j) {
                const Box& b = boxes[j];
                // Two boxes are apart when one ends where the other begins or before, across or
                // down; touching edges pass.
                const bool apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y ||
                                   b.y + b.h <= a.y;
                EXPECT_TRUE(apart) << at << ": \"" << a.text << "\" and \"" << b.text << "\"";
            }
        }
    }
    EXPECT_EQ(RoundStep(1.54), 2);
    EXPECT_EQ(RoundStep(0.0021), 0.0025);
    EXPECT_EQ(RoundStep(31), 50);
    EXPECT_EQ(AxisNumber(-7.5), "-7.5");
    // The zero of a whole number must survive the trimming of decimals.
    EXPECT_EQ(AxisNumber(10), "10");
    EXPECT_EQ(AxisNumber(0.25), "0.25");
}

TEST(Preview, DrawingFollowsThePointsAndTheRuler) {
    PreviewData d;
    d.Rate = 8;
    d.GroupWidth = 4;
    d.Points = {0, 1000, 2000, 3000, 4000};
    PreviewView v;
    InitPreviewView(v, 560, 290, 2);  // 2 s: the 4 points over the whole width
    vcl::RecordingCanvas c(560, 290);
    const RulerText t = DrawPreview(c, v, d, false);
    const vcl::RecordingCanvas::Call* curve = nullptr;
    for (const auto& call : c.Calls())
        if (call.op == vcl::RecordingCanvas::Op::Polyline) curve = &call;
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->pen.Color, vcl::clBlue);
    // The first column shows point 1: 1000 counts are 6.26 pixels above the zero line at 221, so y
    // is 215.
    EXPECT_EQ(curve->points.front().y, int(rtl::Round(v.ZeroY - 1000 * PreviewScale(v))));
    EXPECT_EQ(t.Time, "  0.00" + rtl::W(" м"));
    EXPECT_EQ(t.Value, "   4.8" + rtl::W(" мВ"));  // 1000 counts of 156.25 mV full scale
    v.RulerX = v.Left + 2;
    CentreOnRuler(v, d);
    // Two pixels past Left still round to point 1, whose 1000 the offset cancels.
    EXPECT_EQ(v.Offset, -1000);
}

}  // namespace
}  // namespace vd::acq
