// The marking editor in the main window: its keys and buttons, the panels and prompts, and
// clicks on the plot that delete, insert and move peaks and form groups on a sample.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/core/drawing.h"
#include "proc/run/editor.h"
#include "proc/run/run.h"
#include "proc/app/ui_testing.h"
#include "proc/app/vd6main.h"

namespace vd::proc {
namespace {


// The main window at its designed size with the sample "H5a.hrm" opened from the chooser,
// marked automatically.
class EditorWindow : public test::OpenedSample {
protected:
    // Set before the sample is opened, so that the opening itself marks the peaks.
    void BeforeOpening() override { p.st->method.MarkingMode = MarkAuto; }
    void SetUp() override {
        OpenedSample::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before the peak table is used. The tests index peaks 1 to 3, hence the
        // minimum of three.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_GE(pk().Count, 3);
    }

    PeakTable& pk() { return p.st->peaks; }
    const ViewStateRecord& view() { return p.st->view; }
    int Column(int point) { return ColumnOfPoint(view(), point); }
    // The point a click at the column of the given point acts on.
    int PointAt(int point) {
        // Works on a copy, so asking for the point leaves the window's own MouseColumn alone. The
        // result can differ from the point passed in, because a column is a whole pixel; expected
        // boundaries are therefore compared with PointAt(x), not with x.
        ViewStateRecord v = view();
        v.MouseColumn = static_cast<uint16_t>(Column(point));
        return ClickedPoint(v);
    }
    void Click(int point) {
        // Halfway between the top and bottom of the plot, so the height never puts the click
        // outside it. Press and release share one position, which makes this a click and not a
        // drag.
        const int x = Column(point), y = (view().PlotTop + view().PlotBottom) / 2;
        form->PaintBox1->SimulateMouseDown(vcl::mbLeft, x, y);
        form->PaintBox1->SimulateMouseUp(vcl::mbLeft, x, y);
    }
    std::string Label() { return rtl::Cp1251ToUtf8(form->Label4->Caption()); }
    // The peak table counts from 1, so slot 0 is skipped: character 0 of the string is peak 1.
    std::string Kinds() { return std::string(pk().Kind + 1, pk().Count); }
    std::vector<int> Starts() {
        // Element i of the result is the start of peak i + 1.
        return std::vector<int>(pk().Start + 1, pk().Start + 1 + pk().Count);
    }
};

// K goes from the shown chromatogram to the editor, G from the editor to group marking, and K from
// there straight back to the shown chromatogram, not to the editor. Both letter cases are used on
// purpose of coverage: 'k' opens, 'K' closes.
TEST_F(EditorWindow, KeysAndButtonsSwitchThePanels) {
    form->SendChar('k');
    EXPECT_EQ(view().ViewState, ViewEditor);
    EXPECT_EQ(view().HelpTopic, HelpEditor);
    EXPECT_TRUE(form->Panel4->Visible());
    EXPECT_FALSE(form->Panel2->Visible());
    // The editor's panel takes the very place of the readout panel, which is why the two must not
    // be visible together.
    EXPECT_EQ(form->Panel4->Left(), form->Panel2->Left());
    EXPECT_EQ(form->Panel4->Top(), form->Panel2->Top());
    for (auto* b : {form->SpeedButton17, form->SpeedButton20, form->SpeedButton21})
        EXPECT_TRUE(b->Visible());
    EXPECT_TRUE(form->Label4->Visible());
    EXPECT_EQ(form->Label4->Top(), view().FrameBottom - 20);
    EXPECT_EQ(Label(), "Исправление разметки");

    form->SendChar('G');
    EXPECT_EQ(view().ViewState, ViewGroups);
    EXPECT_EQ(view().HelpTopic, HelpGroups);
    for (auto* b : {form->SpeedButton17, form->SpeedButton20, form->SpeedButton21})
        EXPECT_FALSE(b->Visible());
    EXPECT_TRUE(form->SpeedButton18->Visible());
    EXPECT_EQ(Label(), "Группы пиков");

    form->SendChar('K');
    EXPECT_EQ(view().ViewState, ViewShown);
    EXPECT_EQ(view().HelpTopic, HelpChromatogram);
    EXPECT_TRUE(form->Panel2->Visible());
    EXPECT_FALSE(form->Panel4->Visible());
    EXPECT_FALSE(form->Label4->Visible());

    // The same through the buttons, and Esc out of group marking.
    form->SpeedButton12->Click();
    EXPECT_EQ(view().ViewState, ViewEditor);
    form->SpeedButton18->Click();
    EXPECT_EQ(Label(), "Укажите пик");
    form->SpeedButton19->Click();
    EXPECT_EQ(Label(), "Укажите место");
    // Arms a correction and leaves it unfinished, so that the switch to groups below has a pending
    // click mode to reset to EditIdle.
    form->SpeedButton20->Click();
    EXPECT_EQ(view().ClickMode, EditCorrectPeak);
    form->SpeedButton21->Click();
    EXPECT_EQ(view().ViewState, ViewGroups);
    EXPECT_EQ(view().ClickMode, EditIdle);
    // The same button asked for a place in the editor; in group marking it asks for the first peak
    // of a group.
    form->SpeedButton19->Click();
    EXPECT_EQ(Label(), "Укажите первый пик");
    // One Esc is enough even with a group command pending: it leaves group marking as a whole.
    form->SendChar(27);
    EXPECT_EQ(view().ViewState, ViewShown);
    EXPECT_FALSE(form->Label4->Visible());
}

TEST_F(EditorWindow, DeleteInsertAndCorrectByClicks) {
    const std::vector<int> before = Starts();
    form->SendChar('K');
    form->SendChar('D');
    EXPECT_EQ(Label(), "Укажите пик");
    Click(pk().Start[2]);
    std::vector<int> expected = before;
    // Peak 2 of the table is element 1 of the vector.
    expected.erase(expected.begin() + 1);
    EXPECT_EQ(Starts(), expected);
    EXPECT_EQ(Label(), "Исправление разметки");
    EXPECT_EQ(view().ClickMode, EditIdle);

    // Back in the widest gap between two peaks, boundaries a quarter of the gap inside it.
    int gap = 1;
    // gap is the number of the peak on the left of the widest gap; the loop ends at Count - 1
    // because peak i + 1 must exist.
    for (int i = 1; i < pk().Count; ++i)
        if (pk().Start[i + 1] - pk().End[i] > pk().Start[gap + 1] - pk().End[gap]) gap = i;
    // With a = 100 and b = 140, q is 10: the clicks below go to 120 for the place, 110 for the
    // left boundary and 130 for the right one.
    const int a = pk().End[gap], b = pk().Start[gap + 1], q = (b - a) / 4;
    // Needs a gap of at least 20 points, so that the new boundaries stand clear of the neighbours.
    ASSERT_GT(q, 4);
    const int count = pk().Count;
    form->SendChar('I');
    Click((a + b) / 2);
    EXPECT_EQ(Label(), "Левая граница");
    Click(a + q);
    EXPECT_EQ(Label(), "Правая граница");
    Click(b - q);
    EXPECT_EQ(Label(), "Исправление разметки");
    ASSERT_EQ(pk().Count, count + 1);
    // The table stays in order of position: the new peak takes number gap + 1, and the old right
    // neighbour moves up to gap + 2 with its start unchanged.
    EXPECT_EQ(pk().Start[gap + 1], PointAt(a + q));
    EXPECT_EQ(pk().End[gap + 1], PointAt(b - q));
    EXPECT_EQ(pk().Start[gap + 2], b);

    // The first peak made wider on both sides.
    const int s = pk().Start[1], e = pk().End[1];
    // A correction takes three clicks: the peak, its new start, its new end. The old boundaries
    // were saved above because the clicks change the table.
    form->SendChar('C');
    Click(s);
    Click(s - 6);
    Click(e + 6);
    EXPECT_EQ(pk().Start[1], PointAt(s - 6));
    EXPECT_EQ(pk().End[1], PointAt(e + 6));
    EXPECT_EQ(pk().Count, count + 1);
}

// Another program's run keeps the folder: the click that would delete and identify again
// waits, then says so and changes nothing.
TEST_F(EditorWindow, ACommandWhileAnotherRunKeepsTheFolderChangesNothing) {
    form->SendChar('K');
    form->SendChar('D');
    const std::vector<int> before = Starts();
    const fs::path grad = work.Site() / "grad.dat";
    // The file may or may not exist beforehand; either way the refused command must neither create
    // nor rewrite it.
    const bool hadGrad = fs::exists(grad);
    const std::string gradBefore = hadGrad ? vd::test::ReadBytes(grad) : "";
    const std::size_t asked = p.answers.Asked().size();
    {
        // Taken in this process, the lock stands in for the other program. Held() is checked
        // first, since without the lock the click would simply delete the peak. The end of the
        // block releases it.
        const rtl::FileLock other(rtl::FolderLockPath(work.Site()), std::chrono::milliseconds(0));
        ASSERT_TRUE(other.Held());
        Click(pk().Start[2]);
    }
    EXPECT_EQ(Starts(), before);
    ASSERT_EQ(p.answers.Asked().size(), asked + 1);
    EXPECT_EQ(p.answers.Asked().back().text, FolderBusyText());
    EXPECT_EQ(fs::exists(grad), hadGrad);
    if (hadGrad) {
        EXPECT_EQ(vd::test::ReadBytes(grad), gradBefore);
    }
    // D is not pressed again: the refused click left the delete command armed, so the same click
    // now removes one peak.
    Click(pk().Start[2]);
    EXPECT_EQ(pk().Count, static_cast<int>(before.size()) - 1);
}

TEST_F(EditorWindow, GroupsFormedDissolvedAndLeftOpen) {
    form->SendChar('K');
    form->SendChar('G');
    form->SendChar('I');
    Click(pk().Apex[1]);
    EXPECT_EQ(Label(), "Укажите последний пик");
    Click(pk().Apex[3]);
    // A group over peaks 1 to 3 is written as 'B' on the first, 'G' on those between and 'E' on
    // the last.
    EXPECT_EQ(Kinds().substr(0, 3), "BGE");
    EXPECT_EQ(Label(), "Группы пиков");

    form->SendChar('D');
    EXPECT_EQ(Label(), "Укажите первый пик");
    Click(pk().Apex[1]);
    // One click on the first peak dissolves the whole group, turning all three back to 'M'.
    EXPECT_EQ(Kinds().substr(0, 3), "MMM");

    // Begun and never ended: leaving the editor leaves no 'B' without its 'E'.
    form->SendChar('I');
    Click(pk().Apex[2]);
    // The first click writes its 'B' at once, before the last peak is known, so leaving early has
    // something to undo.
    EXPECT_EQ(pk().Kind[2], 'B');
    form->SendChar(27);
    const std::string kinds = Kinds();
    // From each 'B' the scan skips any 'G' and must then meet an 'E': "MBGGEM" passes, "MBGM"
    // fails.
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (kinds[i] != 'B') continue;
        std::size_t j = i + 1;
        while (j < kinds.size() && kinds[j] == 'G') ++j;
        EXPECT_TRUE(j < kinds.size() && kinds[j] == 'E') << kinds;
    }
    EXPECT_EQ(pk().Kind[2], 'M');
}

TEST_F(EditorWindow, EnterInTheEditorLeavesItAndProcesses) {
    form->SendChar('K');
    form->SendChar('D');
    // Counted before the deletion. The grid check below expects the remaining count - 1 peaks and
    // one more row: 8 peaks become 7, shown in 8 rows.
    const int count = pk().Count;
    Click(pk().Start[1]);
    form->SendChar('\r');
    EXPECT_EQ(view().ViewState, ViewProcessed);
    EXPECT_TRUE(form->Panel2->Visible());
    EXPECT_FALSE(form->Panel4->Visible());
    EXPECT_FALSE(form->Label4->Visible());
    EXPECT_EQ(form->StringGrid1->RowCount(), count);
    // A processed chromatogram has no editor.
    form->SendChar('K');
    EXPECT_EQ(view().ViewState, ViewProcessed);
}

TEST_F(EditorWindow, ReferencePeakOnlyWithTheRelativeCriterion) {
    form->SendChar('K');
    // Written straight into the method while the editor is open; the command reads the criterion
    // when it is given, so the change works at once.
    p.st->method.IdentCriterion = 0;
    form->SendChar('A');
    EXPECT_EQ(view().ClickMode, EditIdle);
    EXPECT_EQ(Label(), "Исправление разметки");

    p.st->method.IdentCriterion = 1;
    p.st->method.RefPeakNo = 2;
    form->SpeedButton17->Click();
    EXPECT_EQ(Label(), "Укажите опорный пик");
    const std::vector<int> before = Starts();
    Click(pk().Apex[2]);  // on its own apex: nothing moves
    EXPECT_EQ(Starts(), before);
    EXPECT_EQ(view().ClickMode, EditIdle);
    EXPECT_EQ(Label(), "Исправление разметки");
}

}  // namespace
}  // namespace vd::proc
