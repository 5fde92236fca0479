// The calibration graphs window over a "grad.dat": the list, the fit, the cursor, the
// fragment, resizing and the printed page.
#include "proc/calib/ui/calib_graphs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/app/ui_testing.h"
#include "tests/support/testsupport.h"

namespace vd::proc {
namespace {

using rtl::W;

std::string GradLine(double x, double conc, const std::string& name) {
    return "  100" + rtl::ExpStr(x, 23) + rtl::ExpStr(conc, 17) + " 1  0.00" + name;
}

class Graphs : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "space");
        // Substance A as three points out of order; B one point; C all at the origin's area.
        const std::vector<std::string> lines{GradLine(3, 7, "A"), GradLine(4, 10, "B"),
                                             GradLine(1, 2, "A"), GradLine(0, 1, W("Метан")),
                                             GradLine(2, 5, "A"), GradLine(0, 3, W("Метан"))};
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        vd::test::WriteBytes(dir / "space" / "grad.dat", text);
        st.files.WorkDir = dir.path().string();
        st.view.HelpTopic = HelpChromatogram;
        form = &app.CreateForm<TForm6>(st, windows, [this]() -> vcl::TPrinter& { return printer; });
        form->SetClientWidth(510);
        form->SetClientHeight(359);  // a 400 x 300 graph
        form->Show();
        // The window system's frame counts in the window's width.
        form->SetClientWidth(510 - (form->Width() - form->ClientWidth()));
        form->SimulateActivate();
    }
    void TearDown() override { form->Hide(); }
    std::vector<std::string> Readout() const {
        return {form->Label2->Caption(), form->Label3->Caption(), form->Label5->Caption(),
                form->Label6->Caption(), form->Label7->Caption()};
    }

    vd::test::TempDir dir;
    vcl::ScriptedAnswers answers;
    vcl::Application app{W("ВД-6. Обработка.")};
    ProcState st;
    ProcWindows windows;
    vcl::TPrinter printer;
    TForm6* form = nullptr;
};

TEST_F(Graphs, ActivationShowsTheFirstSubstanceItsFitAndTheCursorReadout) {
    EXPECT_EQ(st.view.HelpTopic, HelpCalibGraphs);
    EXPECT_EQ(form->StringGrid1->Col(0), (std::vector<std::string>{"A", "B", W("Метан")}));
    EXPECT_EQ(form->PaintBox1->Width(), form->Width() - 110);
    EXPECT_EQ(form->PaintBox1->Height(), 300);
    // The cursor starts at column 100: 91 pixels per unit of area from column 30.
    EXPECT_EQ(Readout(), (std::vector<std::string>{"    0.77", "    1.54", "a=     2.40000",
                                                   "b=    -0.10000", "r=     0.99655"}));
    form->PaintBox1->SimulateMouseDown(vcl::mbLeft, 212, 50);
    form->PaintBox1->SimulateMouseUp(vcl::mbLeft, 212, 50);
    EXPECT_EQ(form->Cursor(), 212);
    EXPECT_EQ(form->Label2->Caption(), "    2.00");
    EXPECT_EQ(form->Label3->Caption(), "    5.00");
    // Pressed left of the plot, the cursor stops at its edge.
    form->PaintBox1->SimulateMouseDown(vcl::mbLeft, 3, 50);
    EXPECT_EQ(form->Cursor(), 30);
    EXPECT_EQ(form->Label2->Caption(), "    0.00");
    // The cursor is an XOR line: moved on, it leaves the graph as it was.
    form->PaintBox1->SimulateMouseDown(vcl::mbLeft, 250, 50);
    EXPECT_NE(form->PaintBox1->Buffer().pixel(250, 150) & 0xFFFFFF, 0xFFFFFFu);
    form->PaintBox1->SimulateMouseDown(vcl::mbLeft, 300, 50);
    EXPECT_EQ(form->PaintBox1->Buffer().pixel(250, 150) & 0xFFFFFF, 0xFFFFFFu);
    // A wider window: the graph grows with it and the fit's panel keeps to the right edge.
    form->SetClientWidth(800);
    form->SetClientHeight(500);
    EXPECT_EQ(form->PaintBox1->Width(), form->Width() - 110);
    EXPECT_EQ(form->PaintBox1->Height(), 500 - 59);
    EXPECT_EQ(form->Panel1->Left(), form->Width() - 140);
    EXPECT_EQ(form->Panel1->Top(), 500 - 44);
    EXPECT_EQ(form->Axes().Right, form->PaintBox1->Width() - 4);
    form->SimulateDeactivate();
    EXPECT_EQ(st.view.HelpTopic, HelpChromatogram);
}

TEST_F(Graphs, OnePointAndAllPointsAtOneAreaGiveNumbers) {
    struct Case {
        int row;
        int cursor;
        std::vector<std::string> readout;
    };
    const Case cases[] = {
        // 0..5 in 5 intervals of 73 pixels; the line through the origin and the point.
        {1, 176, {"    2.00", "    5.00", "a=     2.50000", "b=     0.00000", "r=     1.00000"}},
        // Upright: all areas 0 (drawn on 0..1.25), the cursor beyond them.
        {2, 176, {"    0.50", " *", "a=100000.00000", "b=     1.33333", "r=     1.00000"}},
    };
    for (const Case& k : cases) {
        // Down from the row above, as the keyboard chooses.
        form->StringGrid1->ClickCell(0, k.row - 1);
        form->StringGrid1->SetFocus();
        form->SendKey(vcl::VK_DOWN);
        ASSERT_EQ(form->StringGrid1->Row(), k.row);
        form->PaintBox1->SimulateMouseDown(vcl::mbLeft, k.cursor, 50);
        EXPECT_EQ(Readout(), k.readout) << k.row;
    }
}

TEST_F(Graphs, AFragmentDraggedIsTheNewViewAndTheGeneralViewComesBack) {
    form->SpeedButton2->Click();
    // From area 1, concentration 6 to area 2, concentration 2 (34 pixels per unit of C).
    form->PaintBox1->SimulateMouseDown(vcl::mbLeft, 121, 280 - 6 * 34);
    form->PaintBox1->SimulateMouseMove(200, 150);
    form->PaintBox1->SimulateMouseUp(vcl::mbLeft, 212, 280 - 2 * 34);
    EXPECT_DOUBLE_EQ(form->View().XLo, 1);
    EXPECT_DOUBLE_EQ(form->View().XHi, 2);
    EXPECT_DOUBLE_EQ(form->View().CLo, 2);
    EXPECT_DOUBLE_EQ(form->View().CHi, 6);
    EXPECT_DOUBLE_EQ(form->Axes().X0, 1);
    // The fragment is done: the next press moves the cursor.
    form->PaintBox1->SimulateMouseDown(vcl::mbLeft, 150, 50);
    EXPECT_EQ(form->Cursor(), 150);
    EXPECT_DOUBLE_EQ(form->View().XHi, 2);
    form->SpeedButton1->Click();
    EXPECT_DOUBLE_EQ(form->View().XHi, 3);
    EXPECT_DOUBLE_EQ(form->View().CHi, 7);
}

TEST_F(Graphs, ThePrintedPageHoldsTheTitleAndTheFit) {
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    printer.OutputFile = (dir / "graph.pdf").string();
    st.view.PrinterDpiX = static_cast<int16_t>(printer.DpiX());
    st.view.PrinterDpiY = static_cast<int16_t>(printer.DpiY());
    form->SpeedButton4->Click();
    EXPECT_FALSE(printer.Printing());
    const std::string txt = (dir / "graph.txt").string();
    ASSERT_EQ(std::system(("pdftotext -layout '" + printer.OutputFile + "' '" + txt + "'").c_str()),
              0);
    const std::string text = vd::test::ReadBytes(txt);
    EXPECT_NE(text.find("Вещество: A. Градуровочный график."), std::string::npos) << text;
    // The text tool keeps words, not the blanks of a right-aligned number.
    std::string words = text;
    std::erase(words, ' ');
    for (const char* fit : {"a=2.40000\n", "b=-0.10000\n", "r=0.99655\n"})
        EXPECT_NE(words.find(fit), std::string::npos) << fit << "\n" << text;
}

// Ctrl+G over the installed site's sample, with the main window's printer as the program has it.
class GraphsOfTheSample : public test::OpenedSample {};

TEST_F(GraphsOfTheSample, CtrlGShowsTheCurvesOfTheIdentifiedSubstances) {
    auto& graphs = p.app.CreateForm<TForm6>(
        *p.st, p.windows, [this]() -> vcl::TPrinter& { return form->Printer(); });
    p.windows.Form6 = &graphs;
    form->SendKey('G', vcl::ssCtrl);
    ASSERT_TRUE(graphs.Visible());
    graphs.SimulateActivate();
    const std::vector<std::string> grad = rtl::ReadLines(work.Space("grad.dat"));
    const std::vector<std::string> names = GraphSubstances(grad);
    ASSERT_FALSE(names.empty()) << "the sample's calibration names no substance";
    EXPECT_EQ(graphs.Substances(), names);
    EXPECT_EQ(graphs.StringGrid1->Cell(0, 0), names[0]);
    EXPECT_EQ(graphs.Points().size(), SubstancePoints(grad, names[0]).size());
    EXPECT_EQ(graphs.Label5->Caption(), "a=" + FitText(FitLine(graphs.Points()).A));
    graphs.Hide();
}

}  // namespace
}  // namespace vd::proc
