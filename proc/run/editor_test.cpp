// The marking editor on a small hand-made chromatogram: prompts of every command, deleting,
// inserting, moving boundaries, forming and dissolving groups, the reference-peak stretch,
// and an edited marking carried through the processing run.
#include "proc/run/editor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/numtext.h"
#include "proc/core/core_fixture.h"
#include "proc/core/drawing.h"
#include "proc/core/hrm_file.h"
#include "proc/run/steps.h"
#include "proc/core/peaks.h"
#include "proc/run/run.h"
#include "proc/run/run_testing.h"

namespace vd::proc {
namespace {

using runtest::RunSite;

struct PeakSpec {
    int Start, Apex, End;
};

// A working folder with an empty calibration (identification names nothing and succeeds),
// and a chromatogram of triangles drawn on a plot where column x shows point 2 (x - 100).
class Editing : public ::testing::Test {
protected:
    void SetUp() override {
        rtl::WriteLines(site.Space() / "cal.grd", {});
        st->files.WorkDir = site.Work().string();
        st->files.CalibFileName = "cal";
        ViewStateRecord& v = st->view;
        v.ViewState = ViewShown;
        v.PlotLeft = 100;
        v.PlotRight = 600;
        v.PointsPerPixel = 2;
        v.FirstShownPoint = 0;
        v.ViewFromSec = 0;
        st->method.RefPeakNo = 1;
    }

    // Triangles of height 1000 on a zero base, and the same peaks as the marking.
    // With locate false the marking keeps the apexes given, as a marking from elsewhere does.
    void Given(const std::vector<PeakSpec>& signal, const std::vector<PeakSpec>& marks,
               bool locate = true) {
        for (int k = 1; k <= st->chrom.PointCount; ++k) st->chrom.Signal[k] = 0;
        for (const PeakSpec& p : signal) {
            for (int k = p.Start; k <= p.End; ++k) {
                const int d = k <= p.Apex ? (k - p.Start) * 1000 / (p.Apex - p.Start)
                                          : (p.End - k) * 1000 / (p.End - p.Apex);
                st->chrom.Signal[k] = static_cast<int16_t>(std::max<int>(st->chrom.Signal[k], d));
            }
        }
        PeakTable& pk = st->peaks;
        std::vector<fixture::Mark> marking;
        for (const PeakSpec& m : marks) marking.push_back({m.Start, m.End, 'M', m.Apex});
        fixture::SetMarking(pk, marking);
        if (locate) PlaceApexes(*st);
        ClassifyGroups(pk);
    }
    // Single peak, a group of two touching peaks, single peak: "MBEM".
    void FourPeaks() {
        const std::vector<PeakSpec> p = {
            {100, 120, 140}, {200, 220, 240}, {240, 260, 280}, {400, 430, 460}};
        Given(p, p);
    }

    // A click on the plot where the given (even) point is shown.
    EditorReply ClickAt(int point) {
        st->view.MouseColumn = static_cast<uint16_t>(100 + point / 2);
        return EditorClick(*st, ed);
    }
    EditorReply ClickAtColumn(int column) {
        st->view.MouseColumn = static_cast<uint16_t>(column);
        return EditorClick(*st, ed);
    }

    std::string Kinds() const { return std::string(st->peaks.Kind + 1, st->peaks.Count); }
    std::vector<int> Starts() const {
        return std::vector<int>(st->peaks.Start + 1, st->peaks.Start + 1 + st->peaks.Count);
    }
    std::vector<int> Ends() const {
        return std::vector<int>(st->peaks.End + 1, st->peaks.End + 1 + st->peaks.Count);
    }
    std::string Label(const EditorReply& r) const { return rtl::Cp1251ToUtf8(r.Prompt); }

    RunSite site;
    std::unique_ptr<ProcState> st = fixture::NewState(1000, {10, 1});
    EditorSession ed;
};

TEST_F(Editing, StatesPanelsAndHelpTopics) {
    FourPeaks();
    EditorReply r = ToggleEditor(*st, ed);
    EXPECT_TRUE(r.Acted);
    EXPECT_EQ(st->view.ViewState, ViewEditor);
    EXPECT_EQ(st->view.HelpTopic, HelpEditor);
    EXPECT_EQ(r.Panels, EditorPanels::Editor);
    EXPECT_EQ(Label(r), "Исправление разметки");

    r = GroupMarking(*st, ed);
    EXPECT_EQ(st->view.ViewState, ViewGroups);
    EXPECT_EQ(st->view.HelpTopic, HelpGroups);
    EXPECT_EQ(r.Panels, EditorPanels::Groups);
    EXPECT_EQ(Label(r), "Группы пиков");
    EXPECT_FALSE(GroupMarking(*st, ed).Acted);

    r = ToggleEditor(*st, ed);
    EXPECT_EQ(st->view.ViewState, ViewShown);
    EXPECT_EQ(st->view.HelpTopic, HelpChromatogram);
    EXPECT_EQ(r.Panels, EditorPanels::Plain);
    EXPECT_FALSE(LeaveEditor(*st, ed).Acted);

    // Nothing open, or a processed chromatogram: the editor stays off.
    for (uint8_t s : {0, 4}) {
        st->view.ViewState = s;
        EXPECT_FALSE(ToggleEditor(*st, ed).Acted) << int(s);
        EXPECT_FALSE(GroupMarking(*st, ed).Acted) << int(s);
        EXPECT_FALSE(DeleteCommand(*st, ed).Acted) << int(s);
        EXPECT_EQ(st->view.ViewState, s);
    }
}

TEST_F(Editing, EveryCommandSetsItsModeAndPrompt) {
    FourPeaks();
    using Command = EditorReply (*)(ProcState&, EditorSession&);
    struct Case {
        uint8_t viewState;
        uint8_t criterion;
        Command command;
        bool acts;
        uint8_t mode;
        const char* prompt;
    };
    const Case cases[] = {
        {ViewEditor, 0, DeleteCommand, true, EditDeletePeak, "Укажите пик"},
        {ViewEditor, 0, InsertCommand, true, EditInsertPlace, "Укажите место"},
        {ViewEditor, 0, CorrectCommand, true, EditCorrectPeak, "Укажите пик"},
        {ViewEditor, 1, ReferenceCommand, true, EditReference, "Укажите опорный пик"},
        {ViewEditor, 0, ReferenceCommand, false, EditIdle, ""},
        {ViewGroups, 0, DeleteCommand, true, EditDissolveFirst, "Укажите первый пик"},
        {ViewGroups, 0, InsertCommand, true, EditFormFirst, "Укажите первый пик"},
        {ViewGroups, 0, CorrectCommand, false, EditIdle, ""},
        {ViewGroups, 1, ReferenceCommand, false, EditIdle, ""},
    };
    for (const Case& c : cases) {
        st->view.ViewState = c.viewState;
        st->view.ClickMode = EditIdle;
        st->method.IdentCriterion = c.criterion;
        const EditorReply r = c.command(*st, ed);
        EXPECT_EQ(r.Acted, c.acts) << int(c.viewState) << c.prompt;
        EXPECT_EQ(st->view.ClickMode, c.mode) << int(c.viewState) << c.prompt;
        if (c.acts) {
            EXPECT_EQ(Label(r), c.prompt);
        }
    }
    // Entering the editor ends a command that was waiting.
    st->view.ViewState = ViewShown;
    st->view.ClickMode = EditDeletePeak;
    ToggleEditor(*st, ed);
    EXPECT_EQ(st->view.ClickMode, EditIdle);
}

TEST_F(Editing, DeleteRemovesThePeakWhoseStartIsNearest) {
    struct Case {
        int point;
        std::vector<int> starts;
    };
    const Case cases[] = {
        {230, {100, 200, 400}},  // between two starts, nearer to the later one
        {150, {200, 240, 400}},  // 50 from 100, 50 from 200: the first on ties
        {998, {100, 200, 240}},  // far right: the last start is still the nearest
    };
    for (const Case& c : cases) {
        FourPeaks();
        st->view.ViewState = ViewEditor;
        DeleteCommand(*st, ed);
        const EditorReply r = ClickAt(c.point);
        EXPECT_EQ(Starts(), c.starts) << c.point;
        EXPECT_EQ(st->view.ClickMode, EditIdle);
        EXPECT_TRUE(r.Redraw);
        EXPECT_EQ(Label(r), "Исправление разметки");
        EXPECT_FALSE(r.Failure);
    }
    // The remaining two touching peaks are classified again as their own group.
    FourPeaks();
    st->view.ViewState = ViewEditor;
    DeleteCommand(*st, ed);
    ClickAt(100);
    EXPECT_EQ(Kinds(), "BEM");
    EXPECT_EQ(st->peaks.Apex[1], 220);
}

TEST_F(Editing, ClickOutsideThePlotEndsTheCommandUnchanged) {
    FourPeaks();
    st->view.ViewState = ViewEditor;
    DeleteCommand(*st, ed);
    const EditorReply r = ClickAtColumn(99);
    EXPECT_TRUE(r.Acted);
    EXPECT_EQ(st->view.ClickMode, EditIdle);
    EXPECT_EQ(Starts(), (std::vector<int>{100, 200, 240, 400}));
    EXPECT_EQ(Label(r), "Исправление разметки");
}

TEST_F(Editing, InsertTakesThePlaceAndBothBoundaries) {
    struct Case {
        int place, left, right;
        std::vector<int> starts, ends;
        std::string kinds;
    };
    const Case cases[] = {
        // Before the first peak: row 1, the others renumbered.
        {20, 30, 60, {30, 100, 200, 240, 400}, {60, 140, 240, 280, 460}, "MMBEM"},
        // Between the group and the last peak.
        {300, 320, 360, {100, 200, 240, 320, 400}, {140, 240, 280, 360, 460}, "MBEMM"},
        // The right boundary left of the left one: two points wide.
        {300, 340, 310, {100, 200, 240, 340, 400}, {140, 240, 280, 342, 460}, "MBEMM"},
        // Touching the end of the last peak: it joins it as a group.
        {600, 460, 500, {100, 200, 240, 400, 460}, {140, 240, 280, 460, 500}, "MBEBE"},
    };
    for (const Case& c : cases) {
        FourPeaks();
        st->view.ViewState = ViewEditor;
        InsertCommand(*st, ed);
        EXPECT_EQ(Label(ClickAt(c.place)), "Левая граница");
        EXPECT_EQ(st->peaks.Count, 4) << "counted only when it is whole";
        EXPECT_EQ(Label(ClickAt(c.left)), "Правая граница");
        const EditorReply r = ClickAt(c.right);
        EXPECT_EQ(Label(r), "Исправление разметки");
        EXPECT_EQ(Starts(), c.starts) << c.place;
        EXPECT_EQ(Ends(), c.ends) << c.place;
        EXPECT_EQ(Kinds(), c.kinds) << c.place;
    }
}

TEST_F(Editing, AnAbandonedInsertionLosesNoPeak) {
    using Command = EditorReply (*)(ProcState&, EditorSession&);
    for (Command next : {DeleteCommand, LeaveEditor, GroupMarking}) {
        FourPeaks();
        st->view.ViewState = ViewEditor;
        InsertCommand(*st, ed);
        ClickAt(20);
        ClickAt(30);  // left boundary given, right one never
        next(*st, ed);
        EXPECT_EQ(Starts(), (std::vector<int>{100, 200, 240, 400}));
        EXPECT_EQ(Ends(), (std::vector<int>{140, 240, 280, 460}));
    }
    // A click outside the plot ends it the same way.
    FourPeaks();
    st->view.ViewState = ViewEditor;
    InsertCommand(*st, ed);
    ClickAt(300);
    ClickAtColumn(601);
    EXPECT_EQ(Starts(), (std::vector<int>{100, 200, 240, 400}));
}

TEST_F(Editing, AFullTableTakesNoInsertion) {
    std::vector<PeakSpec> p;
    for (int i = 0; i < MaxPeaks; ++i) p.push_back({1 + 3 * i, 2 + 3 * i, 3 + 3 * i});
    Given({}, p);
    st->view.ViewState = ViewEditor;
    InsertCommand(*st, ed);
    const EditorReply r = ClickAt(900);
    EXPECT_EQ(st->peaks.Count, MaxPeaks);
    EXPECT_EQ(st->view.ClickMode, EditIdle);
    EXPECT_EQ(Label(r), "Исправление разметки");
}

TEST_F(Editing, CorrectMovesBothBoundariesOfTheNearestPeak) {
    struct Case {
        int pick, left, right;
        int start, end, apex;
    };
    const Case cases[] = {{398, 390, 470, 390, 470, 430}, {402, 420, 410, 420, 422, 422}};
    for (const Case& c : cases) {
        FourPeaks();
        st->view.ViewState = ViewEditor;
        CorrectCommand(*st, ed);
        EXPECT_EQ(Label(ClickAt(c.pick)), "Левая граница");
        EXPECT_EQ(Label(ClickAt(c.left)), "Правая граница");
        ClickAt(c.right);
        EXPECT_EQ(st->peaks.Count, 4);
        EXPECT_EQ(st->peaks.Start[4], c.start);
        EXPECT_EQ(st->peaks.End[4], c.end);
        EXPECT_EQ(st->peaks.Apex[4], c.apex);
        EXPECT_EQ(st->view.ClickMode, EditIdle);
    }
}

TEST_F(Editing, GroupsFormedByHandStayInGroupMarking) {
    FourPeaks();
    st->view.ViewState = ViewGroups;
    InsertCommand(*st, ed);
    EXPECT_EQ(Label(ClickAt(120)), "Укажите последний пик");
    EXPECT_EQ(Kinds(), "BBEM");
    const EditorReply r = ClickAt(430);
    EXPECT_EQ(Kinds(), "BGGE");
    EXPECT_EQ(Label(r), "Группы пиков");
    EXPECT_EQ(st->view.ClickMode, EditIdle);

    // Dissolving from the first peak makes single peaks up to the group's end.
    DeleteCommand(*st, ed);
    ClickAt(110);
    EXPECT_EQ(Kinds(), "MMMM");
}

TEST_F(Editing, DissolvingTakesOnlyThePointedGroup) {
    struct Case {
        int point;
        std::string kinds;
    };
    const Case cases[] = {
        {210, "MMMM"},  // the group's first peak
        {120, "MBEM"},  // a single peak: the group after it stays
        {300, "MBEM"},  // no peak there
    };
    for (const Case& c : cases) {
        FourPeaks();
        st->view.ViewState = ViewGroups;
        DeleteCommand(*st, ed);
        ClickAt(c.point);
        EXPECT_EQ(Kinds(), c.kinds) << c.point;
    }
}

TEST_F(Editing, AnOpenGroupIsClosedWhenTheEditorIsLeft) {
    struct Case {
        int first, last;
        std::string open, closed;
    };
    const Case cases[] = {
        // The last peak pointed left of the first: only the first letter changes.
        {430, 120, "MBEB", "MBEM"},
        // The last peak pointed at the first itself.
        {120, 130, "BBEM", "MBEM"},
        // No peak where the last one should be.
        {120, 350, "BBEM", "MBEM"},
    };
    for (const Case& c : cases) {
        FourPeaks();
        st->view.ViewState = ViewGroups;
        InsertCommand(*st, ed);
        ClickAt(c.first);
        ClickAt(c.last);
        EXPECT_EQ(Kinds(), c.open) << c.first << " " << c.last;
        const EditorReply r = LeaveEditor(*st, ed);
        EXPECT_EQ(Kinds(), c.closed) << c.first << " " << c.last;
        EXPECT_TRUE(r.Redraw);
        EXPECT_EQ(st->view.ViewState, ViewShown);
    }
    // A group cut short by dissolving from an inner peak ends at its last inner peak.
    FourPeaks();
    st->view.ViewState = ViewGroups;
    InsertCommand(*st, ed);
    ClickAt(120);
    ClickAt(430);
    DeleteCommand(*st, ed);
    ClickAt(250);
    EXPECT_EQ(Kinds(), "BGMM");
    LeaveEditor(*st, ed);
    EXPECT_EQ(Kinds(), "BEMM");
    // The first command left half done at the moment the editor is left.
    FourPeaks();
    st->view.ViewState = ViewGroups;
    InsertCommand(*st, ed);
    ClickAt(430);
    ToggleEditor(*st, ed);
    EXPECT_EQ(Kinds(), "MBEM");
}

TEST_F(Editing, ReferencePeakStretchesTheWholeMarking) {
    // The chromatogram ran 10 % slower than the marking it was given.
    const std::vector<PeakSpec> signal = {{88, 110, 132}, {308, 330, 352}, {528, 550, 572}};
    const std::vector<PeakSpec> marks = {{80, 100, 120}, {280, 300, 320}, {480, 500, 520}};
    Given(signal, marks, false);
    st->method.IdentCriterion = 1;
    st->method.RefPeakNo = 2;
    st->view.ViewState = ViewEditor;
    ReferenceCommand(*st, ed);
    // Pointed a little off: the maximum within a quarter of the apex spacing is taken.
    const EditorReply r = ClickAt(340);
    EXPECT_EQ(Starts(), (std::vector<int>{88, 308, 528}));
    EXPECT_EQ(Ends(), (std::vector<int>{132, 352, 572}));
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(st->peaks.Apex[i], signal[i - 1].Apex) << i;
    EXPECT_EQ(st->peaks.StartLevel[2], st->chrom.Signal[308]);
    EXPECT_EQ(Label(r), "Исправление разметки");
    EXPECT_EQ(st->view.ClickMode, EditIdle);

    // No such reference peak: nothing moves.
    st->method.RefPeakNo = 7;
    ReferenceCommand(*st, ed);
    ClickAt(400);
    EXPECT_EQ(Starts(), (std::vector<int>{88, 308, 528}));
}

TEST_F(Editing, ReferenceStretchKeepsTheMarkingOnTheSignal) {
    const std::vector<PeakSpec> marks = {{100, 300, 500}, {600, 700, 800}};
    Given({{850, 900, 950}}, marks, false);
    st->method.IdentCriterion = 1;
    st->view.ViewState = ViewEditor;
    ReferenceCommand(*st, ed);
    ClickAt(900);  // scale 3: the second peak would lie beyond the last point
    EXPECT_EQ(st->peaks.Start[1], 300);
    EXPECT_EQ(st->peaks.End[1], 1000);
    EXPECT_EQ(st->peaks.Start[2], 1000);
    EXPECT_LE(st->peaks.End[2], 1000);
}

TEST_F(Editing, ClicksThatAreNotTheEditors) {
    FourPeaks();
    struct Case {
        uint8_t viewState, mode;
        bool hideBox, modeling;
    };
    const Case cases[] = {
        {ViewProcessed, ModelShown, false, false}, {ViewEditor, ModelShown, false, false},
        {ViewProcessed, ModelPick, false, true},   {ViewProcessed, EditIdle, true, false},
        {ViewShown, EditDeletePeak, true, false},  {ViewEditor, EditIdle, true, false}};
    for (const Case& c : cases) {
        st->view.ViewState = c.viewState;
        st->view.ClickMode = c.mode;
        const EditorReply r = ClickAt(100);
        EXPECT_FALSE(r.Acted) << int(c.viewState) << " " << int(c.mode);
        EXPECT_EQ(r.HideSubstanceBox, c.hideBox) << int(c.viewState) << " " << int(c.mode);
        EXPECT_EQ(r.GroupModeling, c.modeling) << int(c.viewState) << " " << int(c.mode);
        EXPECT_EQ(st->peaks.Count, 4);
    }
}

TEST_F(Editing, MissingCalibrationIsReportedAfterTheEditIsComplete) {
    FourPeaks();
    st->files.CalibFileName = "none";
    st->view.ViewState = ViewEditor;
    DeleteCommand(*st, ed);
    const EditorReply r = ClickAt(100);
    EXPECT_EQ(st->peaks.Count, 3);
    EXPECT_EQ(st->view.ClickMode, EditIdle);
    EXPECT_EQ(Label(r), "Исправление разметки");
    ASSERT_TRUE(r.Failure);
    EXPECT_THROW(std::rethrow_exception(r.Failure), rtl::InOutError);
}

// The window's side of the run as the main window gives it: leaving the editor goes through
// the editor's own leaving.
class EditorRunUi : public RunUi {
public:
    explicit EditorRunUi(EditorSession& ed) : ed_(ed) {}
    void Info(const std::string& text) override { infos.push_back(rtl::Cp1251ToUtf8(text)); }
    bool Confirm(const std::string&) override { return false; }
    PaintBoxGeometry PaintBox() override { return {800, 592, 36}; }
    pictures::Bitmap CapturePicture(ProcState& st) override {
        return CropFrame(pictures::Bitmap(800, 592, 0xFFFFFF), st.view);
    }
    void Step(UiStep step, ProcState& st) override {
        if (step == UiStep::LeaveEditor) LeaveEditor(st, ed_);
    }
    std::vector<std::string> infos;

private:
    EditorSession& ed_;
};

TEST(EditedMarking, ReachesTheProcessingRunWithWholeGroups) {
    RunSite site;
    runtest::WriteChromatogram(site.Data() / "H1a.hrm", runtest::StandardPeaks());
    site.StandardCalibration("H1a.hrm");
    auto st = std::make_unique<ProcState>();
    EditorSession ed;
    EditorRunUi ui(ed);
    StartUpConfiguration(*st, site.Work());
    st->files.DataDir = site.Data().string();
    st->files.ChromFileName = "H1a.hrm";
    ASSERT_TRUE(AcceptChooserSelection(*st, ui));
    PeakTable& pk = st->peaks;
    ASSERT_EQ(pk.Count, 3);
    ComputeMapping(*st);  // as the window's drawing does
    ViewStateRecord& v = st->view;
    auto clickOn = [&](int peak) {
        v.MouseColumn = static_cast<uint16_t>(
            v.PlotLeft + rtl::Round((pk.Apex[peak] - v.FirstShownPoint) / v.PointsPerPixel));
        return EditorClick(*st, ed);
    };

    ToggleEditor(*st, ed);
    GroupMarking(*st, ed);
    InsertCommand(*st, ed);
    clickOn(2);
    EXPECT_FALSE(clickOn(3).Failure);
    // A second group begun on the first peak and never ended.
    InsertCommand(*st, ed);
    clickOn(1);
    EXPECT_EQ(std::string(pk.Kind + 1, 3), "BBE");

    const RunResult run = ProcessingRun(*st, ui);
    EXPECT_EQ(run.Outcome, RunOutcome::Processed);
    EXPECT_EQ(v.ViewState, ViewProcessed);
    EXPECT_EQ(v.ClickMode, EditIdle);
    const std::vector<MarkRecord> saved = ReadHrmFile(site.Data() / "H1a.hrm").Marks;
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(std::string({saved[0].Kind(), saved[1].Kind(), saved[2].Kind()}), "MBE");
    // The group's second peak starts where the first ends, and both have their areas.
    EXPECT_EQ(pk.Start[3], pk.End[2]);
    for (int i = 1; i <= 3; ++i) EXPECT_GT(pk.Area[i], 0) << i;
    EXPECT_TRUE(ui.infos.empty());
}

TEST(EditedMarking, CombinedMarkingIsStretchedInTheArchiveAndCombinedAgain) {
    RunSite site;
    runtest::WriteChromatogram(site.Data() / "H1a.hrm", runtest::StandardPeaks());
    site.StandardCalibration("H1a.hrm");
    auto st = std::make_unique<ProcState>();
    EditorSession ed;
    EditorRunUi ui(ed);
    StartUpConfiguration(*st, site.Work());
    st->files.DataDir = site.Data().string();
    st->files.ChromFileName = "H1a.hrm";
    ASSERT_TRUE(AcceptChooserSelection(*st, ui));
    PeakTable& pk = st->peaks;
    ASSERT_EQ(pk.Count, 3);
    const std::vector<uint16_t> detected(pk.Start + 1, pk.Start + 4);
    const int trueApex = pk.Apex[2];

    // The archive remembers this analysis run 20 % faster.
    for (int i = 1; i <= 3; ++i) {
        pk.Start[i] = static_cast<uint16_t>(rtl::Round(pk.Start[i] * 0.8));
        pk.End[i] = static_cast<uint16_t>(rtl::Round(pk.End[i] * 0.8));
        pk.Apex[i] = static_cast<int16_t>(rtl::Round(pk.Apex[i] * 0.8));
    }
    WriteArchiveMarking(*st);
    for (int i = 1; i <= 3; ++i) pk.Start[i] = 1;  // whatever is shown now

    st->method.MarkingMode = MarkCombine;
    st->method.IdentCriterion = 1;
    st->method.RefPeakNo = 2;
    st->method.RefSubstance = rtl::W("Этан");
    ComputeMapping(*st);
    ToggleEditor(*st, ed);
    const EditorReply armed = ReferenceCommand(*st, ed);
    EXPECT_TRUE(armed.Redraw);
    // The archive's marking is what gets stretched.
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(pk.Start[i], detected[i - 1] * 0.8, 2) << i;

    ViewStateRecord& v = st->view;
    v.MouseColumn = static_cast<uint16_t>(
        v.PlotLeft + rtl::Round((trueApex - v.FirstShownPoint) / v.PointsPerPixel));
    const EditorReply r = EditorClick(*st, ed);
    for (const std::string& n : r.Notices) ADD_FAILURE() << rtl::Cp1251ToUtf8(n);
    ASSERT_EQ(pk.Count, 3);
    EXPECT_EQ(rtl::Cp1251ToUtf8(pk.Substance[2].str()), "Этан");
    // Combined again: the detected peaks in the archive's places.
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(pk.Start[i], detected[i - 1]) << i;
    auto archived = std::make_unique<ProcState>(*st);
    ReadArchiveMarking(*archived);
    ASSERT_EQ(archived->peaks.Count, 3);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(archived->peaks.Start[i], detected[i - 1], 3) << i;
}

}  // namespace
}  // namespace vd::proc
