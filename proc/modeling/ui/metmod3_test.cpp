// The group modeling as a person goes through it on a sample: L over a processed table, a
// click on the view, the track bars and pair buttons, "ok" or closing the window.
#include "proc/modeling/ui/metmod3.h"

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/app/app_windows.h"
#include "proc/app/ui_testing.h"
#include "proc/core/drawing.h"
#include "proc/modeling/group.h"
#include "proc/run/run.h"

namespace vd::proc {
namespace {

using test::Program;
using test::WorkFolder;

// The sample "H5a.hrm" with its first three peaks marked as one group and processed.
class GroupModeling : public ::testing::Test {
protected:
    void SetUp() override {
        if (!work.Installed()) GTEST_SKIP() << "needs the installed site's samples";
        form = &CreateProcWindows(p.app, *p.st, p.windows);
        ASSERT_TRUE(form->StartedUp());
        form15 = p.windows.Form15;
        form->Show();
        form->SetBounds(0, 0, 800, 600);
        p.app.ProcessMessages();
        p.st->method.MarkingMode = MarkAuto;
        p.st->files.DataDir = (work.Site() / "data" / "samples").string();
        p.st->files.ChromFileName = "H5a.hrm";
        ASSERT_TRUE(AcceptChooserSelection(*p.st, form->Ui()));
        ASSERT_GE(pk().Count, 4);
        form->SendChar('K');
        form->SendChar('G');
        form->SendChar('I');
        Click(pk().Apex[1]);
        Click(pk().Apex[3]);
        ASSERT_EQ(std::string(pk().Kind + 1, 3), "BGE");
        form->SendChar('\r');
        ASSERT_EQ(view().ViewState, ViewProcessed);
        for (int i = 1; i <= 3; ++i) areas.push_back(pk().Area[i]);
        table = vd::test::ReadBytes(work.Site() / "tabl.txt");
    }
    void TearDown() override {
        if (form15) form15->Hide();
        if (form) form->Hide();
    }

    PeakTable& pk() { return p.st->peaks; }
    ViewStateRecord& view() { return p.st->view; }
    void Click(int point) {
        const int x = ColumnOfPoint(view(), point), y = (view().PlotTop + view().PlotBottom) / 2;
        form->PaintBox1->SimulateMouseDown(vcl::mbLeft, x, y);
        form->PaintBox1->SimulateMouseUp(vcl::mbLeft, x, y);
    }
    QImage View() { return form->PaintBox1->Buffer().copy(); }
    // The columns in which two pictures of the view differ.
    std::vector<int> ChangedColumns(const QImage& a, const QImage& b) {
        std::vector<int> cols;
        for (int x = 0; x < a.width(); ++x)
            for (int y = 0; y < a.height(); ++y)
                if (a.pixel(x, y) != b.pixel(x, y)) {
                    cols.push_back(x);
                    break;
                }
        return cols;
    }
    std::string Text(const vcl::TLabel* l) { return rtl::Cp1251ToUtf8(l->Caption()); }
    // L, then a click near the group's start: the model is drawn.
    void ChooseTheGroup() {
        form->SendChar('l');
        ASSERT_TRUE(form15->Visible());
        ASSERT_EQ(view().ClickMode, ModelPick);
        Click(pk().Start[1] + 2);
        ASSERT_EQ(view().ClickMode, ModelShown);
    }

    WorkFolder work;
    Program p;
    TForm1* form = nullptr;
    TForm15* form15 = nullptr;
    std::vector<double> areas;
    std::string table;
};

TEST_F(GroupModeling, ChoosingMovingAndAcceptingAModel) {
    const QImage plain = View();
    form->SendChar('l');
    EXPECT_TRUE(form15->Visible());
    EXPECT_EQ(Text(form15->Label1), "Укажите первый пик группы");
    EXPECT_TRUE(form15->Label4->Visible());
    EXPECT_TRUE(form15->SpeedButton5->Visible());
    EXPECT_FALSE(form15->SpeedButton4->Visible());
    // The direction shown is the one the table's asymmetries give; the button turns it.
    const bool left = p.st->group.TailLeft;
    EXPECT_EQ(Text(form15->Label4), left ? "<1" : ">1");
    form15->SpeedButton5->Click();
    EXPECT_EQ(Text(form15->Label4), left ? ">1" : "<1");
    EXPECT_EQ(rtl::Cp1251ToUtf8(form15->Label4->Hint()),
              left ? "пики вытянуты вправо" : "пики вытянуты влево");
    form15->SpeedButton5->Click();

    Click(pk().Start[1] + 2);
    ASSERT_EQ(view().ClickMode, ModelShown);
    EXPECT_EQ(p.st->group.GroupFirst, 1);
    EXPECT_EQ(p.st->group.GroupLast, 3);
    EXPECT_EQ(Text(form15->Label1), "3 пика(ов)");
    EXPECT_EQ(Text(form15->Label2), "1 пик");
    EXPECT_EQ(Text(form15->Label3), "2 пик");
    for (auto* b : {form15->SpeedButton2, form15->SpeedButton3, form15->SpeedButton4})
        EXPECT_TRUE(b->Visible());
    EXPECT_FALSE(form15->Label4->Visible());
    EXPECT_FALSE(form15->SpeedButton5->Visible());
    // The model is drawn over the group's columns only, and the bars stand at its values.
    const int xs = ColumnOfPoint(view(), pk().Start[1]), xe = ColumnOfPoint(view(), pk().End[3]);
    const QImage modeled = View();
    const std::vector<int> drawn = ChangedColumns(plain, modeled);
    ASSERT_FALSE(drawn.empty());
    EXPECT_GE(drawn.front(), xs);
    EXPECT_LE(drawn.back(), xe);
    EXPECT_EQ(form15->TrackBar[7]->Position(), p.st->group.GroupModel.Time1[0]);
    EXPECT_EQ(form15->TrackBar[2]->Position(), p.st->group.GroupModel.Height1[0]);

    // While the model is on, clicks on the view choose nothing (the ruler still follows).
    Click(pk().Start[4]);
    EXPECT_EQ(p.st->group.GroupFirst, 1);
    EXPECT_EQ(view().ClickMode, ModelShown);
    const QImage before = View();

    // A bar moved: the old curve is taken away by XOR and the new one drawn, in the group's
    // columns only; the picture is the one a full repaint gives.
    vcl::TTrackBar* height = form15->TrackBar[2];
    height->SetPosition(height->Min());
    EXPECT_EQ(p.st->group.GroupModel.Height1[0], height->Min());
    const QImage moved = View();
    for (int x : ChangedColumns(before, moved)) {
        EXPECT_GE(x, xs);
        EXPECT_LE(x, xe);
    }
    form->RepaintView();
    EXPECT_EQ(ChangedColumns(View(), moved), std::vector<int>{});
    // The first satellite off: the first peak's area is then its main component alone.
    form15->TrackBar[10]->SetPosition(0);
    EXPECT_EQ(p.st->group.GroupModel.Height2[0], 0);
    const QImage tuned = View();

    // Pair moves: to the second and third peak, no further; the ranges follow the entry.
    form15->SpeedButton3->Click();
    EXPECT_EQ(Text(form15->Label2), "2 пик");
    EXPECT_EQ(Text(form15->Label3), "3 пик");
    EXPECT_EQ(form15->TrackBar[7]->Position(), p.st->group.GroupModel.Time1[1]);
    EXPECT_EQ(form15->TrackBar[8]->Position(), p.st->group.GroupModel.Time1[2]);
    form15->SpeedButton3->Click();
    EXPECT_EQ(Text(form15->Label2), "2 пик");
    form15->SpeedButton2->Click();
    form15->SpeedButton2->Click();
    EXPECT_EQ(Text(form15->Label2), "1 пик");
    // The curve is not touched by the pair buttons.
    EXPECT_EQ(ChangedColumns(View(), tuned), std::vector<int>{});

    form15->SpeedButton4->Click();
    EXPECT_EQ(view().ClickMode, EditIdle);
    // The model's areas replace the group's; the table file and the grid follow.
    const GroupModelRecord& m = p.st->group.GroupModel;
    double main = 0;
    for (int d = -4 * m.Width1[0]; d <= 4 * m.Width1[0]; ++d) {
        const double s2 = std::max(0.01, double(m.Width1[0]) * m.Width1[0]);
        main += rtl::Round(std::exp(-double(d) * d * 0.5 / s2) * m.Height1[0]);
    }
    EXPECT_EQ(pk().Area[1], main);
    for (int i = 2; i <= 3; ++i) EXPECT_NE(pk().Area[i], areas[i - 1]) << i;
    double total = 0;
    for (int i = 1; i <= pk().Count; ++i) total += pk().Area[i];
    EXPECT_DOUBLE_EQ(pk().TotalArea, total);
    const std::string written = vd::test::ReadBytes(work.Site() / "tabl.txt");
    EXPECT_NE(written, table);
    const PeakGrid grid = PeakTableGrid(*p.st);
    EXPECT_EQ(form->StringGrid1->Cell(5, 1), grid.Rows[1][5]);
    EXPECT_NE(written.find(grid.Rows[1][5].substr(grid.Rows[1][5].find_first_not_of(' '))),
              std::string::npos);
    // The window stays with its labels; further moves of the bars change nothing.
    EXPECT_TRUE(form15->Visible());
    EXPECT_EQ(Text(form15->Label1), "3 пика(ов)");
    const double first = pk().Area[1];
    form15->TrackBar[2]->SetPosition(form15->TrackBar[2]->Max());
    EXPECT_EQ(pk().Area[1], first);
}

TEST_F(GroupModeling, ClosingWithoutOkLeavesTheTableAndTakesTheCurveAway) {
    ChooseTheGroup();
    form15->TrackBar[5]->SetPosition(form15->TrackBar[5]->Max());
    const QImage modeled = View();
    form15->Close();
    EXPECT_FALSE(form15->Visible());
    EXPECT_EQ(view().ClickMode, EditIdle);
    EXPECT_EQ(Text(form15->Label1), "Укажите первый пик группы");
    for (auto* b : {form15->SpeedButton2, form15->SpeedButton3, form15->SpeedButton4})
        EXPECT_FALSE(b->Visible());
    EXPECT_FALSE(form15->Label2->Visible());
    // Drawn anew without the model: a repaint from the records gives the same picture.
    const QImage closed = View();
    EXPECT_FALSE(ChangedColumns(closed, modeled).empty());
    form->RepaintView();
    EXPECT_EQ(ChangedColumns(View(), closed), std::vector<int>{});
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(pk().Area[i], areas[i - 1]) << i;
    EXPECT_EQ(vd::test::ReadBytes(work.Site() / "tabl.txt"), table);
    // Started again, the window asks for the group anew; started over a model, the model's
    // curve goes first.
    form->SpeedButton24->Click();
    EXPECT_TRUE(form15->Visible());
    EXPECT_EQ(view().ClickMode, ModelPick);
    EXPECT_TRUE(form15->Label4->Visible());
    Click(pk().Start[1]);
    ASSERT_EQ(view().ClickMode, ModelShown);
    form->SendChar('L');
    EXPECT_EQ(view().ClickMode, ModelPick);
    const QImage restarted = View();
    form->RepaintView();
    EXPECT_EQ(ChangedColumns(View(), restarted), std::vector<int>{});
}

TEST_F(GroupModeling, HelpTopicWhileTheWindowIsActive) {
    form->SimulateActivate();
    const uint16_t before = view().HelpTopic;
    form->SendChar('l');
    p.app.ProcessMessages();
    if (p.app.ActiveForm() != form15) form15->SimulateActivate();
    EXPECT_EQ(view().HelpTopic, HelpGroupModel);
    form->SimulateActivate();
    EXPECT_EQ(view().HelpTopic, before);
}

}  // namespace
}  // namespace vd::proc
