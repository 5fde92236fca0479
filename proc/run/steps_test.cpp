/*
 * Runs the processing steps on small made-up data and checks what each leaves in the ProcState
 * passed to it. The Steps tests build a one-peak signal in memory and call the steps directly. The
 * LoadingSteps tests write a file into a scratch folder, call LoadChosen and read back the view
 * and the method. Later checks start from the state that earlier calls left, so the order of
 * statements matters.
 */
#include "proc/run/steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "proc/core/core_fixture.h"
#include "proc/core/core_testing.h"
#include "proc/core/method.h"
#include "proc/core/peaks.h"

namespace vd::proc {
namespace {

namespace fs = std::filesystem;

// One triangle peak of height 500 at point 110 on a flat signal of 400 points.
std::unique_ptr<ProcState> OnePeak() {
    std::vector<int> y(400, 0);
    // The slopes meet without overlap: k = 10 sets the apex y[110] = 500, and the falling side
    // runs from y[111] = 450 to y[120] = 0.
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
    st->view.ViewState = ViewShown;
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
        // Named again because PlaceApexes may have left "?" here, which would hide whether
        // ComputeAreas resets the name itself.
        st->peaks.Substance[1] = "x";
        ComputeAreas(*st);
        EXPECT_EQ(st->peaks.Substance[1].str(), c.name) << int(c.viewState) << int(c.clickMode);
    }
}

TEST(Steps, BaselineUnshiftsAndRebuildKeepsThePictureAndTheMillivolts) {
    auto st = OnePeak();
    st->method.FilterTimeMs = 250;
    st->view.ViewState = ViewProcessed;
    st->view.VShift = 12;
    fixture::SetMarking(st->peaks, {{100, 120, 'M'}});
    // The signal is 0 at both ends of the mark, 100 and 120, so the apex keeps its 500 counts.
    SubtractBaselines(*st);
    EXPECT_EQ(st->view.VShift, 0);
    EXPECT_EQ(st->chrom.Signal[110], 500);

    ComputeAreas(*st);
    const double mv = st->peaks.Area[1] * MvPerCount(st->chrom);
    // Nothing clipped: only the factor 10 moves from the signal into the range and the zoom.
    EXPECT_EQ(RebuildClipped(*st), 0);
    // 500 / 10 = 50 counts while the zoom goes from 1 to 10, so the drawn height stays 50 x 10 =
    // 500 x 1.
    EXPECT_EQ(st->chrom.Signal[110], 50);
    EXPECT_EQ(st->chrom.RangeExponent, 1);
    EXPECT_DOUBLE_EQ(st->view.VZoom, 10);
    ComputeAreas(*st);
    // Points 100 to 120 are 21 samples, each allowed half a count of rounding at the MvPerCount
    // left by the rebuild.
    EXPECT_NEAR(st->peaks.Area[1] * MvPerCount(st->chrom), mv, 21 * 0.5 * MvPerCount(st->chrom));
}

// A chromatogram file of 8 Hz and 4800 samples (600 s) in a scratch working folder.
struct LoadingSteps : ::testing::Test {
    coretest::ScratchDir dir;
    std::unique_ptr<ProcState> st = fixture::NewState();

    void SetUp() override {
        fixture::UseFolder(*st, dir.path(), "H12b.hrm");
        st->method.FilterTimeMs = 300;
        coretest::HrmImage h;
        h.samples.assign(4800, 0);
        h.Write(dir / "H12b.hrm");
    }
};

TEST_F(LoadingSteps, AFreshFileIsShownWholeAndAnOverlayKeepsTheWindow) {
    st->view.ViewFromSec = 30;
    st->view.ViewToSec = 77;
    ASSERT_EQ(LoadChosen(*st).Status, LoadStatus::Loaded);
    EXPECT_EQ(st->view.ViewFromSec, 0);
    EXPECT_EQ(st->view.ViewToSec, 600);

    st->view.OverlayCount = 1;
    // Set again because the first load replaced the window with 0 to 600.
    st->view.ViewFromSec = 30;
    st->view.ViewToSec = 77;
    ASSERT_EQ(LoadChosen(*st).Status, LoadStatus::Loaded);
    EXPECT_EQ(st->view.ViewFromSec, 30);
    EXPECT_EQ(st->view.ViewToSec, 77);
}

TEST_F(LoadingSteps, TheMethodTakesTheFilterTimeTheFileAsksFor) {
    // A saved marking made at 125 ms, read in the "Файл" mode.
    coretest::HrmImage h;
    h.samples.assign(4800, 0);
    h.marks = {10, 30, 'M'};
    h.tail = 125;
    h.Write(dir / "H12b.hrm");
    st->method.MarkingMode = MarkFile;
    ASSERT_EQ(LoadChosen(*st).Status, LoadStatus::Loaded);
    EXPECT_EQ(st->method.FilterTimeMs, 125);
    EXPECT_EQ(st->chrom.Decimation, 1);

    // An empty file changes nothing.
    coretest::WriteBytes(dir / "H12b.hrm", "");
    // Moved off the 125 of the first load, so that a value written by the empty load would show.
    st->method.FilterTimeMs = 300;
    ASSERT_EQ(LoadChosen(*st).Status, LoadStatus::Empty);
    EXPECT_EQ(st->method.FilterTimeMs, 300);
}

TEST_F(LoadingSteps, ChannelLetterPicksTheMethod) {
    fs::create_directories(dir / "space");
    ProcessingMethod m;
    m.FilterTimeMs = 1000;
    m.MinPeakMv = 2;
    WriteMethodFile(m, dir / "space" / "chanb.trp");
    st->files.MethodsByChannel = true;
    st->files.ChannelMethods[2] = "chanb.trp";
    ASSERT_EQ(LoadChosen(*st).Status, LoadStatus::Loaded);
    EXPECT_EQ(st->method.MethodName.str(), "chanb");
    EXPECT_EQ(st->method.FilterTimeMs, 1000);
    // At 8 Hz, 1000 ms spans 8 samples; the 125 ms of the test above span one.
    EXPECT_EQ(st->chrom.Decimation, 8);

    // An overlay load keeps the method; a missing method file leaves the name set only.
    st->method.FilterTimeMs = 300;
    // Slot 2 still names chanb.trp with its 1000 ms, so a load that read the method again would
    // undo the 300.
    st->view.SecondLoad = true;
    ASSERT_EQ(LoadChosen(*st).Status, LoadStatus::Loaded);
    EXPECT_EQ(st->method.FilterTimeMs, 300);
    st->view.SecondLoad = false;
    st->files.ChannelMethods[2] = "none.trp";
    ASSERT_EQ(LoadChosen(*st).Status, LoadStatus::Loaded);
    // A method that was read is named without its extension; here the slot's text stays as it is.
    EXPECT_EQ(st->method.MethodName.str(), "none.trp");
    EXPECT_EQ(st->method.FilterTimeMs, 300);
}

}  // namespace
}  // namespace vd::proc
