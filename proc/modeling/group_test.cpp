// Group modeling on small fixtures: the choice of the group, the starting values in both
// tail directions, the model buffer and its limits, the track-bar ranges, the accepted areas.
#include "proc/modeling/group.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/rtl/numtext.h"
#include "platform/vcl/canvas.h"
#include "proc/core/core_fixture.h"
#include "proc/core/drawing.h"

namespace vd::proc {
namespace {

using fixture::Mark;

constexpr int kPoints = 1000;

// A chromatogram of kPoints points, the signal counting up so that any write into it shows,
// and a table of one single peak before a three-peak group.
std::unique_ptr<ProcState> GroupState() {
    std::vector<int> y(kPoints + 1);
    for (int k = 1; k <= kPoints; ++k) y[k] = k % 500 + 1;
    auto st = fixture::NewState(y);
    y[120] = 1000;
    y[150] = 2000;
    y[190] = 1500;
    fixture::SetSignal(*st, y);
    fixture::SetMarking(
        st->peaks,
        {{50, 70, 'M', 60}, {100, 130, 'B', 120}, {130, 170, 'G', 150}, {170, 220, 'E', 190}});
    st->group.GroupFirst = 2;
    st->group.GroupLast = 4;
    return st;
}

// A view of 2 points per column from point 0, plot columns 10..500.
void SetView(ViewStateRecord& v) {
    v.ViewState = ViewProcessed;
    v.ClickMode = ModelPick;
    v.PlotLeft = 10;
    v.PlotRight = 500;
    v.PlotTop = 20;
    v.PlotBottom = 420;
    v.BaseRow = 300;
    v.VZoom = 1;
    v.PointsPerPixel = 2;
    v.FirstShownPoint = 0;
}

struct Entry {
    int Time1, Height1, Width1, Time2, Height2, Width2;
};

Entry EntryOf(const GroupModelState& g, int e) {
    const GroupModelRecord& m = g.GroupModel;
    return {m.Time1[e], m.Height1[e], m.Width1[e], m.Time2[e], m.Height2[e], m.Width2[e]};
}

void SetEntry(GroupModelState& g, int e, const Entry& v) {
    GroupModelRecord& m = g.GroupModel;
    m.Time1[e] = static_cast<uint16_t>(v.Time1);
    m.Height1[e] = static_cast<int16_t>(v.Height1);
    m.Width1[e] = static_cast<uint16_t>(v.Width1);
    m.Time2[e] = static_cast<uint16_t>(v.Time2);
    m.Height2[e] = static_cast<int16_t>(v.Height2);
    m.Width2[e] = static_cast<uint16_t>(v.Width2);
}

std::vector<int16_t> ChromatogramPoints(const ProcState& st) {
    return {st.chrom.Signal + 1, st.chrom.Signal + st.chrom.PointCount + 1};
}

#define EXPECT_ENTRY(e, expected)                                                                 \
    do {                                                                                          \
        const Entry a = EntryOf(st->group, e), x = expected;                                      \
        EXPECT_EQ(std::vector<int>({a.Time1, a.Height1, a.Width1, a.Time2, a.Height2, a.Width2}), \
                  std::vector<int>({x.Time1, x.Height1, x.Width1, x.Time2, x.Height2, x.Width2})) \
            << "entry " << e;                                                                     \
    } while (0)

TEST(GroupModel, StartingValuesGrowTheWidthsAlongTheStretchedSide) {
    auto st = GroupState();
    // Stretched to the right: the first peak's leading half 20 gives sigma 6; the widths grow
    // by 1.1 to the right, satellites two widths to the right at a tenth of the height
    // (148.5 rounds to the even 148).
    StartingValues(*st);
    EXPECT_ENTRY(0, (Entry{120, 990, 6, 132, 99, 6}));
    EXPECT_ENTRY(1, (Entry{150, 1980, 7, 164, 198, 7}));
    EXPECT_ENTRY(2, (Entry{190, 1485, 8, 206, 148, 8}));
    PlaceModel(*st);
    EXPECT_EQ(st->group.ModelOffset, kPoints + 16 * 6 - 120);

    // Stretched to the left: the last peak's trailing half 30 gives sigma 9, divided by 1.1
    // towards the left; satellites two widths to the left.
    st->group.TailLeft = true;
    StartingValues(*st);
    EXPECT_ENTRY(0, (Entry{120, 990, 7, 106, 99, 7}));
    EXPECT_ENTRY(1, (Entry{150, 1980, 8, 134, 198, 8}));
    EXPECT_ENTRY(2, (Entry{190, 1485, 9, 172, 148, 9}));
    PlaceModel(*st);
    EXPECT_EQ(st->group.ModelOffset, kPoints + 16 * 7 - 120);
}

TEST(GroupModel, TailDirectionFollowsTheMeanAsymmetry) {
    struct Case {
        std::vector<std::string> cells;
        bool before, after;
    } cases[] = {
        {{"     1.2", "     0.8"}, false, true},  // a mean of exactly 1 is the left
        {{"     2.0", "    -1.0", "   -    ", "x"}, true, false},
        {{"     0.5"}, false, true},
        {{"   -    ", "     0.0", ""}, false, false},  // nothing counts: kept
        {{"   -    "}, true, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TailFromAsymmetry(c.cells, c.before), c.after) << c.cells.front();
}

// Peaks of the given kinds, each 10 points wide, starting at point 100.
void Kinds(ProcState& st, const std::string& kinds) {
    std::vector<Mark> marks;
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        const int s = 100 + 10 * int(i);
        marks.push_back({s, s + 10, kinds[i], s + 5});
    }
    fixture::SetMarking(st.peaks, marks);
}

TEST(GroupModel, ChoosingTheGroupNearestToTheClick) {
    struct Case {
        const char* kinds;
        int x;  // click column: point 2 * (x - 10)
        GroupChoice result;
        int first, last, clickMode;
    } cases[] = {
        {"MBGEM", 5, GroupChoice::Outside, 0, 0, ModelPick},
        {"MBGEM", 501, GroupChoice::Outside, 0, 0, ModelPick},
        {"MBGEM", 10, GroupChoice::Chosen, 2, 4, ModelChoosing},
        // starts at 110 and 130 are both 10 from point 120: the earlier one
        {"MBEBGEM", 70, GroupChoice::Chosen, 2, 3, ModelChoosing},
        {"MBEBGEM", 71, GroupChoice::Chosen, 4, 6, ModelChoosing},
        // no group at all, and a start without an end: nothing changes
        {"MMMM", 60, GroupChoice::NoGroup, 0, 0, ModelPick},
        {"MMBGG", 60, GroupChoice::NoGroup, 0, 0, ModelPick},
        {"BGGGGGGGGGGGGGGE", 60, GroupChoice::Chosen, 1, 16, ModelChoosing},
        {"BGGGGGGGGGGGGGGGE", 60, GroupChoice::TooMany, 1, 17, ModelChoosing},
    };
    for (const Case& c : cases) {
        auto st = fixture::NewState(kPoints, {});
        SetView(st->view);
        Kinds(*st, c.kinds);
        st->group.PairIndex = 5;
        EXPECT_EQ(ChooseGroup(*st, c.x), c.result) << c.kinds << " at " << c.x;
        EXPECT_EQ(st->group.GroupFirst, c.first) << c.kinds << " at " << c.x;
        EXPECT_EQ(st->group.GroupLast, c.last) << c.kinds << " at " << c.x;
        EXPECT_EQ(st->view.ClickMode, c.clickMode) << c.kinds << " at " << c.x;
        EXPECT_EQ(st->group.PairIndex, c.result == GroupChoice::Chosen ? 0 : 5) << c.kinds;
    }
}

TEST(GroupModel, TheModelAddsUpInTheBufferAndNeverInTheChromatogram) {
    auto st = GroupState();
    const std::vector<int16_t> chromatogram = ChromatogramPoints(*st);
    GroupModelState& g = st->group;
    g.ModelOffset = 2000;
    // A spike of width 0, a satellite at the same place, and a peak of two components that
    // together pass the 16-bit range.
    SetEntry(g, 0, {100, 700, 0, 100, 300, 0});
    SetEntry(g, 1, {300, 30000, 3, 300, 30000, 3});
    SetEntry(g, 2, {500, 1000, 2, 520, 0, 2});
    st->chrom.Signal[2100] = 1234;  // the buffer is cleared first
    ASSERT_TRUE(ComputeGroupModel(*st));
    const int16_t* w = st->chrom.Signal;
    EXPECT_EQ(w[2100], 1000);
    EXPECT_EQ(w[2099], 0);
    EXPECT_EQ(w[2101], 0);
    EXPECT_EQ(w[2300], 32767);
    EXPECT_EQ(w[2500], 1000);
    EXPECT_EQ(w[2501], 882);  // exp(-1/8) x 1000
    EXPECT_EQ(w[2508], 0);
    EXPECT_EQ(ChromatogramPoints(*st), chromatogram);

    // Components whose left edges reach below the buffer, down to point 1 and below it.
    g.ModelOffset = 0;
    SetEntry(g, 0, {995, 5000, 10, 3, 5000, 2});
    ASSERT_TRUE(ComputeGroupModel(*st));
    EXPECT_EQ(ChromatogramPoints(*st), chromatogram);
    EXPECT_EQ(w[kPoints + 1], rtl::Round(5000 * std::exp(-36 / 200.0)));
}

TEST(GroupModel, AComponentPastTheArrayStopsTheModelWhereItIs) {
    auto st = GroupState();
    GroupModelState& g = st->group;
    g.ModelOffset = 30000;
    SetEntry(g, 0, {100, 1000, 2, 110, 100, 2});
    SetEntry(g, 1, {2740, 1000, 2, 2760, 1000, 2});  // the satellite's 32760 + 8 is past 32767
    SetEntry(g, 2, {200, 1000, 2, 210, 100, 2});
    ASSERT_FALSE(ComputeGroupModel(*st));
    const int16_t* w = st->chrom.Signal;
    EXPECT_EQ(w[30100], 1000);
    EXPECT_EQ(w[30110], 100);
    EXPECT_EQ(w[32740], 1000);  // the main component came before the satellite
    EXPECT_EQ(w[32760], 0);
    EXPECT_EQ(w[30200], 0);
    // Exactly at the end it fits.
    SetEntry(g, 1, {2740, 1000, 2, 2759, 1000, 2});
    EXPECT_TRUE(ComputeGroupModel(*st));
    EXPECT_EQ(w[32759], 1000);
    EXPECT_EQ(w[30200], 1000);
}

TEST(GroupModel, TrackBarsRangeAroundTheirEntry) {
    GroupModelState g;
    g.GroupFirst = 3;
    g.GroupLast = 6;
    g.PairIndex = 1;
    SetEntry(g, 0, {1, 1, 1, 1, 1, 1});
    SetEntry(g, 1, {500, 1000, 10, 520, 100, 12});
    SetEntry(g, 2, {700, -2000, 5, 680, 30000, 7});
    SetEntry(g, 3, {2, 2, 2, 2, 2, 2});
    struct Case {
        int bar;
        TrackBarRange range;  // min, max, position, tick spacing
    } cases[] = {
        // left panel: entry 1
        {7, {490, 510, 500, 2}},
        {2, {500, 1200, 1000, 87}},
        {1, {5, 30, 10, 25}},
        {9, {430, 550, 520, 15}},  // by Width1, not Width2
        {10, {0, 1000, 100, 125}},
        {3, {6, 36, 12, 30}},
        // right panel: entry 2; a negative height runs from its 1.2 to its 0.5, a height
        // whose tenfold passes the 16-bit range stops at its end, times stop at 0
        {8, {695, 705, 700, 1}},
        {5, {-2400, -1000, -2000, 175}},
        {4, {2, 15, 5, 13}},  // 2.5 rounds to the even 2
        {12, {635, 695, 680, 7}},
        {11, {0, 32767, 30000, 4095}},
        {6, {4, 21, 7, 17}},
    };
    for (const Case& c : cases) EXPECT_EQ(TrackBarRangeOf(g, c.bar), c.range) << "bar " << c.bar;

    g.PairIndex = 0;
    SetEntry(g, 0, {3, 32000, 4, 10, 10, 4});
    EXPECT_EQ(TrackBarRangeOf(g, 7), (TrackBarRange{0, 7, 3, 0}));
    EXPECT_EQ(TrackBarRangeOf(g, 9), (TrackBarRange{0, 22, 10, 2}));
    EXPECT_EQ(TrackBarRangeOf(g, 2), (TrackBarRange{16000, 32767, 32000, 2095}));

    // Each bar moves its own parameter of its own entry.
    g.PairIndex = 1;
    for (int bar = 1; bar <= GroupTrackBars; ++bar) SetTrackBarParameter(g, bar, 100 + bar);
    const GroupModelRecord& m = g.GroupModel;
    EXPECT_EQ(std::vector<int>(
                  {m.Time1[1], m.Height1[1], m.Width1[1], m.Time2[1], m.Height2[1], m.Width2[1]}),
              std::vector<int>({107, 102, 101, 109, 110, 103}));
    EXPECT_EQ(std::vector<int>(
                  {m.Time1[2], m.Height1[2], m.Width1[2], m.Time2[2], m.Height2[2], m.Width2[2]}),
              std::vector<int>({108, 105, 104, 112, 111, 106}));
}

TEST(GroupModel, PairMovesStayInsideTheGroup) {
    struct Case {
        int count, from, previous, next;
    } cases[] = {{2, 0, 0, 0}, {4, 0, 0, 1}, {4, 2, 1, 2}, {16, 14, 13, 14}};
    for (const Case& c : cases) {
        GroupModelState g;
        g.GroupFirst = 10;
        g.GroupLast = static_cast<uint8_t>(9 + c.count);
        g.PairIndex = static_cast<uint8_t>(c.from);
        PreviousPair(g);
        EXPECT_EQ(g.PairIndex, c.previous) << c.count << " from " << c.from;
        g.PairIndex = static_cast<uint8_t>(c.from);
        NextPair(g);
        EXPECT_EQ(g.PairIndex, c.next) << c.count << " from " << c.from;
    }
}

TEST(GroupModel, AcceptedAreasAreTheModelPeaks) {
    auto st = GroupState();
    SetView(st->view);
    GroupModelState& g = st->group;
    g.GroupLast = 3;
    st->peaks.Area[1] = 700;
    st->peaks.Area[4] = 50;
    // With Height2 0 the area is the sum of the main component's rounded samples:
    // 1000 + 2 x (882 + 607 + 325 + 135 + 44 + 11 + 2 + 0).
    g.ModelOffset = 1000;
    SetEntry(g, 0, {400, 1000, 2, 404, 0, 2});
    // A satellite adds its unrounded values: 100 x (the sum of exp(-d^2/8), d = -8..8).
    SetEntry(g, 1, {700, 1000, 2, 705, 100, 2});
    vcl::RecordingCanvas canvas(640, 480);
    AcceptGroupAreas(canvas, *st);
    EXPECT_EQ(st->peaks.Area[2], 5012);
    EXPECT_NEAR(st->peaks.Area[3], 5012 + 501.31684, 1e-4);
    EXPECT_NEAR(st->peaks.TotalArea, 700 + 5012 + 5012 + 501.31684 + 50, 1e-4);
    // Each peak alone, grey then green in XOR, from 4 (Width1 + Width2) before its centre.
    const auto lines = canvas.CallsOf(vcl::RecordingCanvas::Op::Polyline);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].pen.Color, vcl::RGB(128, 128, 128));
    EXPECT_EQ(lines[1].pen.Color, vcl::RGB(0, 128, 0));
    EXPECT_EQ(lines[0].pen.Mode, vcl::pmXor);
    EXPECT_EQ(lines[1].points.front(), (vcl::TPoint{ColumnOfPoint(st->view, 700 - 16), 300}));
    EXPECT_EQ(lines[1].points.back().x, ColumnOfPoint(st->view, 700 + 16));
    EXPECT_EQ(canvas.Pen.Mode, vcl::pmCopy);

    // Components reaching out of the buffer on either side keep their whole area and leave
    // the chromatogram and the memory past the array alone.
    const std::vector<int16_t> chromatogram = ChromatogramPoints(*st);
    g.ModelOffset = 0;
    SetEntry(g, 0, {1001, 1000, 2, 32766, 0, 2});
    SetEntry(g, 1, {32767, 1000, 2, 32767, 0, 2});
    AcceptGroupAreas(canvas, *st);
    EXPECT_EQ(st->peaks.Area[2], 5012);
    EXPECT_EQ(st->peaks.Area[3], 5012);
    EXPECT_EQ(ChromatogramPoints(*st), chromatogram);
    EXPECT_EQ(st->chrom.Signal[MaxPoints], 0);
}

TEST(GroupModel, TheCurveCoversTheGroupsColumnsInXor) {
    auto st = GroupState();
    SetView(st->view);
    StartingValues(*st);
    PlaceModel(*st);
    ASSERT_TRUE(ComputeGroupModel(*st));
    vcl::RecordingCanvas canvas(640, 480);
    DrawGroupModel(canvas, *st);
    const auto lines = canvas.CallsOf(vcl::RecordingCanvas::Op::Polyline);
    ASSERT_EQ(lines.size(), 1u);
    const auto& pts = lines[0].points;
    EXPECT_EQ(lines[0].pen.Color, vcl::RGB(0, 128, 128));
    EXPECT_EQ(lines[0].pen.Mode, vcl::pmXor);
    EXPECT_EQ(canvas.Pen.Mode, vcl::pmCopy);
    // From the base row at the group's start (point 100) to its end (point 220).
    EXPECT_EQ(pts.front(), (vcl::TPoint{60, 300}));
    EXPECT_EQ(pts[1].x, 60);
    EXPECT_EQ(pts.back().x, 120);
    // The highest row is the second peak's apex: the model of point 150 (column 85 shows
    // point 151, column 84 point 149).
    const auto top = std::min_element(pts.begin(), pts.end(),
                                      [](const auto& a, const auto& b) { return a.y < b.y; });
    EXPECT_TRUE(top->x == 84 || top->x == 85) << top->x;
    EXPECT_LT(top->y, 300 - 1900 / CountsPerPixel(st->view));
}

}  // namespace
}  // namespace vd::proc
