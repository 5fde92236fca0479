#include "proc/run/steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "proc/core/core_fixture.h"
#include "proc/core/peaks.h"

namespace vd::proc {
namespace {

// One triangle peak of height 500 at point 110 on a flat signal of 400 points.
std::unique_ptr<ProcState> OnePeak() {
    std::vector<int> y(400, 0);
    for (int k = 1; k <= 10; ++k) {
        y[100 + k] = 50 * k;
        y[110 + k] = 50 * (10 - k);
    }
    auto st = fixture::NewState(y);
    st->method.MinPeakMv = 1;
    st->method.MarkingMode = MarkAuto;
    st->view.VZoom = 1;
    return st;
}

TEST(Steps, MarkingSettlesTheFilterTimeAndStartsTheNamesOnThePlainView) {
    auto st = OnePeak();
    st->method.FilterTimeMs = 0;
    st->view.ViewState = 1;
    st->peaks.Substance[1] = "x";
    EXPECT_FALSE(MarkOpened(*st));
    ASSERT_EQ(st->peaks.Count, 1);
    EXPECT_EQ(st->peaks.Apex[1], 110);
    EXPECT_EQ(st->method.FilterTimeMs, 125);  // the converter's own: 1000 / 8 Hz
    EXPECT_EQ(st->peaks.Substance[1].str(), "?");

    // Outside the plain view, or in a command (a run-note save), the names stay.
    struct Case {
        uint8_t viewState, clickMode;
        const char* name;
    } cases[] = {{1, 0, "?"}, {1, 1, "x"}, {4, 0, "x"}, {2, 0, "?"}};
    for (const Case& c : cases) {
        st->view.ViewState = c.viewState;
        st->view.ClickMode = c.clickMode;
        st->peaks.Substance[1] = "x";
        PlaceApexes(*st);
        EXPECT_EQ(st->peaks.Substance[1].str(), c.name) << int(c.viewState) << int(c.clickMode);
        st->peaks.Substance[1] = "x";
        ComputeAreas(*st);
        EXPECT_EQ(st->peaks.Substance[1].str(), c.name) << int(c.viewState) << int(c.clickMode);
    }
}

TEST(Steps, BaselineUnshiftsAndRebuildKeepsThePictureAndTheMillivolts) {
    auto st = OnePeak();
    st->method.FilterTimeMs = 250;
    st->view.ViewState = 4;
    st->view.VShift = 12;
    fixture::SetMarking(st->peaks, {{100, 120, 'M'}});
    SubtractBaselines(*st);
    EXPECT_EQ(st->view.VShift, 0);
    EXPECT_EQ(st->chrom.Signal[110], 500);

    ComputeAreas(*st);
    const double mv = st->peaks.Area[1] * MvPerCount(st->chrom);
    // Nothing clipped: only the factor 10 moves from the signal into the range and the zoom.
    EXPECT_EQ(RebuildClipped(*st), 0);
    EXPECT_EQ(st->chrom.Signal[110], 50);
    EXPECT_EQ(st->chrom.RangeExponent, 1);
    EXPECT_DOUBLE_EQ(st->view.VZoom, 10);
    ComputeAreas(*st);
    EXPECT_NEAR(st->peaks.Area[1] * MvPerCount(st->chrom), mv, 21 * 0.5 * MvPerCount(st->chrom));
}

}  // namespace
}  // namespace vd::proc
