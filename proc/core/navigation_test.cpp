// Navigation of the shown chromatogram on the plot of columns 20..620, rows 50..350, one
// working point per column (10 Hz, decimation 2, 0..120 s).
#include "proc/core/navigation.h"

#include <gtest/gtest.h>

#include <memory>

#include "proc/core/core_fixture.h"

namespace vd::proc {
namespace {

std::unique_ptr<ProcState> MakeState() {
    auto st = fixture::NewState(1000, {10, 2});
    ViewStateRecord& v = st->view;
    v.PlotLeft = 20;
    v.PlotRight = 620;
    v.PlotTop = 50;
    v.PlotBottom = 350;
    v.BaseRow = 275;
    v.ViewToSec = 120;
    v.VZoom = 1;
    v.OverlayCount = 3;
    v.SecondLoad = true;
    ComputeMapping(*st);
    return st;
}

TEST(Navigation, ZoomStaysWithinItsLimits) {
    const std::vector<std::tuple<double, bool, double>> cases = {
        {512, true, 1024}, {1024, true, 1024}, {3, true, 6},
        {1, false, 0.5},   {0.5, false, 0.5},  {6, false, 3}};
    for (auto [from, in, to] : cases) {
        auto st = MakeState();
        st->view.VZoom = from;
        in ? ZoomIn(st->view) : ZoomOut(st->view);
        EXPECT_DOUBLE_EQ(st->view.VZoom, to) << from << (in ? " up" : " down");
        EXPECT_EQ(st->view.OverlayCount, 0);
        EXPECT_FALSE(st->view.SecondLoad);
    }
}

TEST(Navigation, TimeWindowKeepsItsSpan) {
    struct Case {
        bool left;
        uint16_t from, to, newFrom, newTo;
    };
    const std::vector<Case> cases = {
        {true, 30, 130, 0, 100},  // at the start: from 0, span kept
        {true, 200, 300, 100, 200},
        {false, 0, 100, 100, 200},
        {false, 65000, 65500, 65500, 65535},  // the window's end cannot pass the word
    };
    for (const Case& tc : cases) {
        auto st = MakeState();
        st->view.ViewFromSec = tc.from;
        st->view.ViewToSec = tc.to;
        tc.left ? WindowLeft(st->view) : WindowRight(st->view);
        EXPECT_EQ(st->view.ViewFromSec, tc.newFrom) << tc.from;
        EXPECT_EQ(st->view.ViewToSec, tc.newTo) << tc.from;
        EXPECT_EQ(st->view.OverlayCount, 0);
    }
}

TEST(Navigation, OverviewScaleAndShifts) {
    auto st = MakeState();
    st->view.ViewFromSec = 50;
    st->view.FragmentShown = true;
    Overview(*st);
    EXPECT_EQ(st->view.ViewFromSec, 0);
    EXPECT_EQ(st->view.ViewToSec, 200);
    EXPECT_FALSE(st->view.FragmentShown);

    st->view.VZoom = 8;
    st->view.VShift = 500;
    st->view.BaseRow = 100;
    OriginalScale(st->view);
    EXPECT_DOUBLE_EQ(st->view.VZoom, 1);
    EXPECT_EQ(st->view.VShift, 0);
    EXPECT_EQ(st->view.BaseRow, 275);
    EXPECT_EQ(st->view.ViewToSec, 200);

    st->chrom.Signal[1] = -32768;
    st->chrom.Signal[2] = 1234;
    st->chrom.Signal[1001] = 77;  // beyond PointCount
    InvertShown(st->chrom);
    EXPECT_EQ(st->chrom.Signal[1], 32767);
    EXPECT_EQ(st->chrom.Signal[2], -1234);
    EXPECT_EQ(st->chrom.Signal[1001], 77);

    // Double click at column 70: point 50 goes to the zero row; overlays are kept.
    st->view.OverlayCount = 2;
    st->view.ViewToSec = 120;
    ComputeMapping(*st);
    st->view.MouseColumn = 70;
    st->chrom.Signal[50] = 1500;
    ShiftToRuler(*st);
    EXPECT_EQ(st->view.VShift, -1500);
    EXPECT_EQ(RowOfValue(st->view, CountsPerPixel(st->view), 1500), 275);
    EXPECT_EQ(st->view.OverlayCount, 2);
}

TEST(Navigation, FragmentRectangle) {
    struct Case {
        int x1, y1, x2, y2;
        uint16_t from, to;
        double zoom;
    };
    const std::vector<Case> cases = {
        {170, 100, 320, 200, 30, 60, 2.99},        // 299 rows of the plot over 100
        {320, 200, 170, 100, 30, 60, 2.99},        // drawn from the other corner
        {170, 150, 320, 150, 30, 60, 1},           // a horizontal line: only the window
        {170, 100, 170, 120, 30, 31, 299.0 / 20},  // no width: one second
    };
    for (const Case& tc : cases) {
        auto st = MakeState();
        ApplyFragment(st->view, tc.x1, tc.y1, tc.x2, tc.y2);
        EXPECT_EQ(st->view.ViewFromSec, tc.from) << tc.x1 << "," << tc.y1;
        EXPECT_EQ(st->view.ViewToSec, tc.to) << tc.x1 << "," << tc.y1;
        EXPECT_DOUBLE_EQ(st->view.VZoom, tc.zoom) << tc.x1 << "," << tc.y1;
        EXPECT_TRUE(st->view.FragmentShown);
    }
}

TEST(Navigation, SettingRectangle) {
    struct Case {
        int x1, y1, x2, y2;
        uint8_t range;
        int16_t attenuation;
        int16_t filter;
        double minPeak;
    };
    // The axis of zoom 1 on this plot: a tick every 14 rows, labels of 0.01 V x 1000.
    AxisScale s;
    s.TickPixels = 14;
    s.Unit = 0.01;
    const std::vector<Case> cases = {
        {170, 100, 320, 128, 0, 1, 750, 20},    // 30 s wide, two ticks high
        {320, 128, 170, 100, 2, 4, 750, 8000},  // range 10^2, attenuation 4
        {170, 100, 171, 107, 0, 1, 100, 5},     // 0.2 s: held at one raw sample, 100 ms
        {170, 100, 320, 128, 5, 1, 750, 3.5},   // range 5: the smallest height stays
    };
    for (const Case& tc : cases) {
        auto st = MakeState();
        st->method.MinPeakMv = 3.5;
        st->chrom.RangeExponent = tc.range;
        st->chrom.Attenuation = tc.attenuation;
        ApplySetting(*st, s, tc.x1, tc.y1, tc.x2, tc.y2);
        EXPECT_EQ(st->method.FilterTimeMs, tc.filter) << tc.x1 << "," << int(tc.range);
        EXPECT_NEAR(st->method.MinPeakMv, tc.minPeak, 1e-9) << tc.x1 << "," << int(tc.range);
    }
}

}  // namespace
}  // namespace vd::proc
