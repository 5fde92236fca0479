// The preview's reduction of the run file to points, its view and navigation.
#include "acq/preview.h"

#include <gtest/gtest.h>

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
        for (int i = 0; i < 5000; ++i) w.push_back(int16_t(i / r.width));  // constant per group
        WriteWords(d / "HA.HR", w);
        const PreviewData p = LoadPreview(d / "HA.HR");
        EXPECT_EQ(p.GroupWidth, r.width);
        EXPECT_EQ(p.Count(), (int(w.size()) - 21) / r.width);
        // Groups start at each record's first word, so the first point is the group after
        // the header's whole groups, and each record restarts the grouping.
        const int h = 20 / r.width;
        EXPECT_EQ(p.Points[1], GroupPoint(&w[h * r.width], r.width));
        const int perRecord = 2048 / r.width;
        EXPECT_EQ(p.Points[perRecord + 1 - h], GroupPoint(&w[2048], r.width));
        EXPECT_EQ(p.Points[perRecord + 1], GroupPoint(&w[2048 + h * r.width], r.width));
    }
    for (std::size_t n : {0u, 1u, 20u, 21u}) {
        std::vector<int16_t> w(n, 8);
        WriteWords(d / "HA.HR", w);
        EXPECT_EQ(LoadPreview(d / "HA.HR").Count(), 0) << n;
    }
    EXPECT_THROW(LoadPreview(d / "HB.HR"), rtl::InOutError);
}

TEST(Preview, Navigation) {
    PreviewView v;
    InitPreviewView(v, 560, 290, 600);
    EXPECT_EQ(v.Right, 528);
    EXPECT_EQ(v.Bottom, 289);
    EXPECT_EQ(v.ZeroY, int(rtl::Round(289 - (289 - 16) * 0.25)));
    v.WinStart = 30;
    v.WinEnd = 330;
    WindowLeft(v);
    EXPECT_EQ(v.WinStart, 0);
    EXPECT_EQ(v.WinEnd, 300);
    WindowRight(v);
    EXPECT_EQ(v.WinStart, 60);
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
    EXPECT_EQ(v.WinEnd, 300);
    EXPECT_EQ(v.Zoom, 1);
    EXPECT_TRUE(ApplyFragment(v, v.Left, 100, v.Right, 100 + (v.Bottom - v.Top - 1) / 4));
    EXPECT_NEAR(v.Zoom, 4, 0.1);
    MoveRuler(v, 5000);
    EXPECT_EQ(v.RulerX, v.Right);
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
    EXPECT_EQ(curve->points.front().y, int(rtl::Round(v.ZeroY - 1000 * PreviewScale(v))));
    EXPECT_EQ(t.Time, "  0.00" + rtl::W(" м"));
    EXPECT_EQ(t.Value, "   4.8" + rtl::W(" мВ"));  // 1000 counts of 156.25 mV full scale
    v.RulerX = v.Left + 2;
    CentreOnRuler(v, d);
    EXPECT_EQ(v.Offset, -1000);
}

}  // namespace
}  // namespace vd::acq
