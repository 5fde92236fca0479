// The main window while a chromatogram is opened, processed and looked at.
#include <gtest/gtest.h>

#include <functional>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/core/hrm_file.h"
#include "proc/core/navigation.h"
#include "proc/core/loading.h"
#include "proc/run/run.h"
#include "proc/core/passport.h"
#include "proc/core/ui/parameter_rows.h"
#include "proc/core/ui/parameters.h"
#include "proc/core/ui/pasport3.h"
#include "proc/app/ui_testing.h"
#include "proc/app/vd6main.h"

namespace vd::proc {
namespace {

using rtl::W;
using test::Program;
using test::WorkFolder;

// Drives the main window by keys, clicks and mouse events on a sample that the base fixture has
// already opened, then compares the controls with the program state behind them. Enter turns the
// plain view into a processed one with a table, and an opening brings the plain view back, so many
// tests pass through that cycle. Where a result depends on the sample, the expected value comes
// from the state itself or from the core functions run on a copy. References named v follow the
// live view record, so they show each change without being read again.
class OpenSample : public test::OpenedSample {};

TEST_F(OpenSample, OpeningShowsTheChromatogramAndItsTools) {
    const ViewStateRecord& v = p.st->view;
    EXPECT_EQ(v.ViewState, ViewShown);
    EXPECT_EQ(v.HelpTopic, HelpChromatogram);
    EXPECT_EQ(form->Caption(), W("Ведалит-6.  Файл H5a.hrm"));
    EXPECT_FALSE(form->Picture1->Visible());
    for (auto* shown : {form->Panel1, form->Panel2}) EXPECT_TRUE(shown->Visible());
    EXPECT_TRUE(form->Edit1->Visible());
    EXPECT_TRUE(form->SpeedButton10->Visible());
    EXPECT_TRUE(form->SpeedButton13->Visible());
    // SpeedButton24 takes turns with SpeedButton13 and SpeedButton14: the Opening step hides it
    // and shows those two, and TableButtons does the reverse.
    EXPECT_FALSE(form->SpeedButton24->Visible());
    EXPECT_EQ(form->Edit1->Text(), p.st->chrom.RunNote.str());
    // The Opened step goes through CloseTable, so the panel has its closed height of 4 even when
    // no table was shown before.
    EXPECT_EQ(form->Panel3->Height(), 4);
    // The frame of an opening reaches down to the paint box's bottom.
    EXPECT_EQ(v.PlotLeft, 17);
    EXPECT_EQ(v.FrameTop, form->Edit1->Top() + 30);
    EXPECT_EQ(v.FrameBottom, form->PaintBox1->Height() - 8);
    EXPECT_GT(p.st->peaks.Count, 0);
    // The plot is drawn: the frame's inside is white, no longer the pattern.
    const int x = (v.PlotLeft + v.PlotRight) / 2 + 3, y = v.PlotTop + 5;
    EXPECT_EQ(vcl::ColorToRGB(form->PaintBox1->Canvas().Pixel(x, y)), vcl::clWhite);
    // The bare unit would mean that no time was put before it, so the opening must have filled in
    // the ruler's readout as well.
    EXPECT_NE(form->Label1->Caption(), W("мин"));
}

TEST_F(OpenSample, EnterRunsTheProcessingAndShowsThePeakTable) {
    // Counted before Enter, so that the table is held against the peaks the opening found, with
    // one more row for the headings.
    const int peaks = p.st->peaks.Count;
    form->SendChar('\r');
    EXPECT_EQ(p.st->view.ViewState, ViewProcessed);
    EXPECT_EQ(p.st->view.HelpTopic, HelpPeakTable);
    EXPECT_EQ(form->Panel3->Height(), 120);
    // The grid leaves 32 pixels of the panel free, which gives 88 at the shown height of 120.
    EXPECT_EQ(form->StringGrid1->Height(), 120 - 32);
    EXPECT_EQ(form->StringGrid1->RowCount(), peaks + 1);
    EXPECT_EQ(form->StringGrid1->Cell(0, 0), "N");
    EXPECT_EQ(form->StringGrid1->Cell(9, 1), W("Расчет"));
    EXPECT_EQ(form->StaticText1->Caption(), W("Таблица пиков хроматограммы"));
    EXPECT_TRUE(form->Splitter1->Enabled());
    EXPECT_TRUE(form->SpeedButton24->Visible());
    EXPECT_FALSE(form->SpeedButton13->Visible());
    // TableButtons disables this button but hides SpeedButton13, so the two are checked in
    // different ways.
    EXPECT_FALSE(form->SpeedButton10->Enabled());
    EXPECT_TRUE(rtl::Exists(work.Site() / "tabl.txt"));
    // The table panel took room from the frame.
    EXPECT_EQ(p.st->view.FrameBottom,
              std::max(form->Panel3->Top() - 14, p.st->view.FrameTop + 100));
}

TEST_F(OpenSample, ASubstanceChosenInTheTableRunsAgainWithIt) {
    form->SendChar('\r');
    ASSERT_EQ(p.st->view.ViewState, ViewProcessed);
    const auto names = SubstanceChoices(p.st->files);
    // The first choice is the empty name, so at least two entries are needed for the last one to
    // be a real substance.
    ASSERT_GE(names.size(), 2u);
    EXPECT_TRUE(names[0].empty());
    // Only the name column of a data row offers the names.
    form->StringGrid1->ClickCell(7, 1);
    EXPECT_FALSE(form->ComboBox1->Visible());
    form->StringGrid1->ClickCell(8, 1);
    ASSERT_TRUE(form->ComboBox1->Visible());
    EXPECT_EQ(form->ComboBox1->ItemCount(), 64);
    const std::string chosen = names.back();
    // The list keeps the order of SubstanceChoices, so the index of the last name there picks the
    // same name here.
    form->ComboBox1->Choose(static_cast<int>(names.size()) - 1);
    EXPECT_FALSE(form->ComboBox1->Visible());
    // Only the first 32 characters are compared with the peak record, while the grid cell below
    // must show the name in full.
    EXPECT_EQ(p.st->peaks.Substance[1].str(), chosen.substr(0, 32));
    EXPECT_EQ(form->StringGrid1->Cell(8, 1), chosen);
    EXPECT_EQ(p.st->view.ViewState, ViewProcessed);
}

TEST_F(OpenSample, ActivationReopensOnlyAfterThePassportChangedTheFile) {
    // The zoom serves as a marker: an opening sets it back to 1, so an 8 that survives the
    // activation shows that nothing was reopened.
    p.st->view.VZoom = 8;
    form->FormActivate();
    EXPECT_EQ(p.st->view.VZoom, 8);
    p.st->view.PassportChanged = true;
    form->FormActivate();
    EXPECT_EQ(p.st->view.VZoom, 1);
    // The activation uses the flag up; left set, it would make the next activation reopen the file
    // again.
    EXPECT_FALSE(p.st->view.PassportChanged);
    EXPECT_EQ(p.st->view.ViewState, ViewShown);
}

TEST_F(OpenSample, PressOnThePlotMovesTheRulerWithinIt) {
    const ViewStateRecord& v = p.st->view;
    struct Case {
        int x;
        int column;
    };
    // A press left of the plot is held at PlotLeft and one far to the right at PlotRight, while
    // column 300 lies inside and is taken as it is.
    const Case cases[] = {{0, v.PlotLeft}, {300, 300}, {5000, v.PlotRight}};
    for (const Case& c : cases) {
        // Enabled again in each round, so that the disabled grid found below is the work of this
        // press and not of the one before.
        form->StringGrid1->SetEnabled(true);
        form->PaintBox1->SimulateMouseDown(vcl::mbLeft, c.x, 200);
        EXPECT_EQ(v.MouseColumn, c.column) << c.x;
        EXPECT_FALSE(form->StringGrid1->Enabled());
        EXPECT_EQ(form->Label1->Caption(), ComputeRulerReadout(*p.st).Time);
    }
}

TEST_F(OpenSample, KeysMoveAboutTheView) {
    ViewStateRecord& v = p.st->view;
    // The width of the shown window in seconds, which is also how far one press of the right arrow
    // moves it.
    const uint16_t span = v.ViewToSec - v.ViewFromSec;
    ASSERT_GT(span, 0);
    struct Step {
        uint16_t key;  // a key code, or 0 for the character below
        char ch;
        double zoom;
        uint16_t from;
        bool temperatureFlipped;
    };
    const bool temperature = v.ShowTemperature;
    // The steps build on each other: the zoom goes 1, 2, 4 and back to 2, the window moves right
    // by one span and returns, and 'm' then takes the zoom from 2 to 1. Changing the order changes
    // the values expected in later rows.
    const Step steps[] = {
        {vcl::VK_UP, 0, 2, 0, false},   {vcl::VK_UP, 0, 4, 0, false},
        {vcl::VK_DOWN, 0, 2, 0, false}, {vcl::VK_RIGHT, 0, 2, span, false},
        {vcl::VK_LEFT, 0, 2, 0, false}, {0, 'm', 1, 0, false},
        {0, 'U', 1, 0, true},           {0, 'u', 1, 0, false},
    };
    for (const Step& s : steps) {
        if (s.key)
            form->SendKey(s.key);
        else
            form->SendChar(s.ch);
        EXPECT_EQ(v.VZoom, s.zoom) << s.key << s.ch;
        EXPECT_EQ(v.ViewFromSec, s.from) << s.key << s.ch;
        // The inequality of two flags works as an exclusive or, so the row gives the change from
        // the initial setting: with the temperature shown at first, a flipped row expects it
        // hidden.
        EXPECT_EQ(v.ShowTemperature, temperature != s.temperatureFlipped) << s.key << s.ch;
    }
    // The sample is read before the key, because '-' changes the sign of the signal in place.
    const int16_t at100 = p.st->chrom.Signal[100];
    form->SendChar('-');
    EXPECT_EQ(p.st->chrom.Signal[100], -at100);
    // While the run note is typed, letters are text.
    form->SpeedButton10->Click();
    ASSERT_TRUE(form->Edit1->Enabled());
    form->SendKey(vcl::VK_UP);
    form->SendChar('u');
    // Had the keys reached the view, Up would have made the zoom 2 and 'u' would have switched the
    // temperature curve.
    EXPECT_EQ(v.VZoom, 1);
    EXPECT_EQ(v.ShowTemperature, temperature);
}

TEST_F(OpenSample, DraggedFragmentBecomesTheShownWindow) {
    ViewStateRecord& v = p.st->view;
    // Any number but zero will do here; it lets the check after 'f' show that arming the fragment
    // drops the overlays.
    v.OverlayCount = 2;
    // A copy, unlike v, so the window can be worked out in advance without touching the one on
    // screen.
    ViewStateRecord expected = v;
    const int top = v.PlotTop;
    // The band's rows stay below the plot's top; the window follows the dragged columns.
    ApplyFragment(expected, 300, top, 100, 400);
    expected.OverlayCount = 0;
    form->SendChar('f');
    EXPECT_EQ(form->Armed(), TForm1::Rectangle::Fragment);
    EXPECT_EQ(v.OverlayCount, 0);
    // The copy holds the picture as it was before the drag, so that a band drawn into the live
    // buffer shows up as a difference.
    const QImage before = form->PaintBox1->Buffer().copy();
    // The press is at row 5, yet the expected window was computed from PlotTop, so a row above the
    // plot has to count as its top. The drag also runs from right to left, 300 to 100, so the
    // corners may come in either order.
    form->PaintBox1->SimulateMouseDown(vcl::mbLeft, 300, 5);
    form->PaintBox1->SimulateMouseMove(200, 300);
    EXPECT_NE(form->PaintBox1->Buffer(), before);
    form->PaintBox1->SimulateMouseMove(100, 400);
    form->PaintBox1->SimulateMouseUp(vcl::mbLeft, 100, 400);
    EXPECT_EQ(form->Armed(), TForm1::Rectangle::None);
    EXPECT_EQ(v.ViewFromSec, expected.ViewFromSec);
    EXPECT_EQ(v.ViewToSec, expected.ViewToSec);
    EXPECT_DOUBLE_EQ(v.VZoom, expected.VZoom);
    EXPECT_TRUE(v.FragmentShown);
    // The ruler did not move: the press belonged to the rectangle.
    EXPECT_EQ(v.MouseColumn, v.PlotLeft + 2);
}

TEST_F(OpenSample, SettingRectangleSetsTheMethodAndReopens) {
    // Only the chromatogram, the view and the method are copied, which is what the calculation of
    // the setting is given here; the rest of this state stays as constructed and is not compared.
    ProcState expected;
    expected.chrom = p.st->chrom;
    expected.view = p.st->view;
    expected.method = p.st->method;
    const int top = p.st->view.PlotTop;
    ApplySetting(expected, ComputeAxisScale(expected.view), 200, top + 100, 240, top + 160);
    p.st->view.VZoom = 4;
    form->SendChar('w');
    ASSERT_EQ(form->Armed(), TForm1::Rectangle::Setting);
    form->PaintBox1->SimulateMouseDown(vcl::mbLeft, 200, top + 100);
    // No move comes between press and release, so the second corner has to be taken from the
    // release itself.
    form->PaintBox1->SimulateMouseUp(vcl::mbLeft, 240, top + 160);
    EXPECT_EQ(p.st->method.FilterTimeMs, expected.method.FilterTimeMs);
    EXPECT_EQ(p.st->method.MinPeakMv, expected.method.MinPeakMv);
    // Reopened with the new parameters: the zoom is back at 1.
    EXPECT_EQ(p.st->view.VZoom, 1);
    EXPECT_EQ(form->Armed(), TForm1::Rectangle::None);
}

TEST_F(OpenSample, LeavingChangedParametersReopensTheShownChromatogram) {
    auto& form3 = p.app.CreateForm<TForm3>(*p.st, p.windows);
    // The parameters window reopens through this callback, so the test connects it to a real
    // opening in the main window.
    p.windows.Reopen = [this] { OpenChromatogram(*p.st, form->Ui()); };
    struct Case {
        uint8_t viewState;
        bool changed;
        bool reopened;
    };
    // Both conditions count: a change made in view state 1 reopens, no change does not, and a
    // change made in view state 4 does not either.
    const Case cases[] = {{1, true, true}, {1, false, false}, {4, true, false}};
    for (const Case& c : cases) {
        p.st->view.ViewState = c.viewState;
        p.st->ParametersChanged = c.changed;
        p.st->view.VZoom = 4;
        // Activation replaces the topic with the window's own and deactivation has to bring this
        // one back, so it is set anew for each case.
        p.st->view.HelpTopic = HelpChromatogram;
        form3.SimulateActivate();
        EXPECT_EQ(p.st->view.HelpTopic, HelpParameters);
        form3.SimulateDeactivate();
        EXPECT_EQ(p.st->view.HelpTopic, HelpChromatogram);
        EXPECT_EQ(p.st->view.VZoom, c.reopened ? 1 : 4) << int(c.viewState) << c.changed;
        // A reopening clears the flag, while a change that could not be applied stays pending: in
        // the third case it is still true.
        EXPECT_EQ(p.st->ParametersChanged, c.changed && !c.reopened);
    }
}

// A file chosen in a dialog of the parameters window, while the toolkit deactivates the
// window around the dialog (and may activate the main window meanwhile): the choice is what
// the next table is made with once the window is left.
TEST_F(OpenSample, FilesChosenInTheParametersWindowAreAppliedWhenItIsLeft) {
    auto& form3 = p.app.CreateForm<TForm3>(*p.st, p.windows);
    // The main window reaches the parameters window through this pointer, so creating the form is
    // not enough.
    p.windows.Form3 = &form3;
    p.windows.Reopen = [this] { OpenChromatogram(*p.st, form->Ui()); };
    vcl::ToolkitDialogEvents toolkit(p.answers, form);
    // A text of spaces alone comes out empty: the first erase removes everything, and the second
    // then starts at position 0, because npos + 1 wraps around to zero.
    auto trimmed = [](std::string t) {
        t.erase(0, t.find_first_not_of(' '));
        t.erase(t.find_last_not_of(' ') + 1);
        return t;
    };
    // Finds the row by the name in column 8 and returns column 7 of it; "none" means that the
    // table has no such substance.
    auto concentration = [&](const char* substance) -> std::string {
        for (int r = 1; r < form->StringGrid1->RowCount(); ++r)
            if (trimmed(form->StringGrid1->Cell(8, r)) == W(substance))
                return trimmed(form->StringGrid1->Cell(7, r));
        return "none";
    };
    form3.Show();
    form3.SimulateActivate();
    // "Up min" typed far too high, then the method chosen in the "Методика" row.
    form3.StringGrid1->ClickCell(1, 1);
    // The 30 is there to be overruled: the method file chosen next has to put its own 0.50 into
    // the same cell.
    form3.StringGrid1SetEditText(1, 1, "30");
    // The answer is queued before the click, since the dialog opens and takes it while the click
    // is being handled.
    p.answers.PushFiles({work.Space("uvs.trp")});
    form3.StringGrid1->ClickCell(1, 11);
    EXPECT_EQ(form3.StringGrid1->Cell(1, 1), "    0.50");
    // The calibration file and a channel's method chosen the same way stay chosen.
    p.answers.PushFiles({work.Space("uvs1.grd")});
    form3.SpeedButton2->Click();
    p.answers.PushFiles({work.Space("uvsdr.trp")});
    form3.StringGrid2->ClickCell(1, 1);
    EXPECT_EQ(p.st->files.CalibFileName.str(), "uvs1");
    // Row 1 of the grid fills element 2 of the array, so the row number and the index differ by
    // one.
    EXPECT_EQ(p.st->files.ChannelMethods[2].str(), "uvsdr.trp");
    EXPECT_EQ(form3.Label1->Caption(), "uvs1");
    EXPECT_TRUE(p.st->ParametersChanged);

    // Activating the main window stands for leaving the parameters window. The pending change is
    // applied at this point, and the threshold must be the file's 0.5 and not the typed 30.
    form->SimulateActivate();
    EXPECT_FALSE(p.st->ParametersChanged);
    EXPECT_DOUBLE_EQ(p.st->method.MinPeakMv, 0.5);
    EXPECT_EQ(p.st->files.CalibFileName.str(), "uvs1");
    EXPECT_EQ(p.st->files.ChannelMethods[2].str(), "uvsdr.trp");
    form->SendChar('\r');
    ASSERT_EQ(p.st->view.ViewState, ViewProcessed);
    EXPECT_NE(concentration("гексан"), "none");
    EXPECT_EQ(concentration("бензол"), "0.250");
}

// A series handed over after a processed table: the table panel closes, and each file of
// the series shows its own name and note while its marking is checked.
TEST_F(OpenSample, ASeriesShowsEachFilesNameAndNote) {
    // Processing first opens the table panel, so that the later height of 4 shows it was closed by
    // the series and not merely never opened.
    form->SendChar('\r');
    ASSERT_EQ(form->Panel3->Height(), 120);
    ProgramFiles& f = p.st->files;
    const char* names[] = {"H1a.hrm", "H3a.hrm", "H4a.hrm"};
    f.BatchSize = 3;
    for (int i = 0; i < 3; ++i) {
        // The batch names are counted from 1; element 0 is not filled.
        f.BatchNames[i + 1] = names[i];
        // ChromPathOf takes the path from the current file name, so the name is switched before
        // each note is saved. The loop ends on H4a.hrm, and the series must still begin with
        // H1a.hrm.
        f.ChromFileName = names[i];
        SaveRunNote(ChromPathOf(f), std::string("note of ") + names[i]);
    }
    ASSERT_TRUE(AcceptChooserSelection(*p.st, form->Ui()));
    EXPECT_EQ(form->Panel3->Height(), 4);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(form->Caption(), W("Ведалит-6.  Файл ") + names[i]);
        EXPECT_EQ(form->Edit1->Text(), std::string("note of ") + names[i]);
        // Each Enter processes the file just checked and moves on to the next, so the caption and
        // note are compared before it; the third one ends the series with a table shown.
        form->SendChar('\r');
    }
    EXPECT_EQ(form->Panel3->Height(), 120);
}

// Both grids follow every load: an overlay whose marking brings its own Tф, and a file
// opened while the passport window stays on screen.
TEST_F(OpenSample, ParametersAndPassportGridsShowWhatTheLastLoadBrought) {
    auto& form3 = p.app.CreateForm<TForm3>(*p.st, p.windows);
    auto& form4 = p.app.CreateForm<TForm4>(*p.st, p.windows);
    p.windows.Form3 = &form3;
    p.windows.Form4 = &form4;
    ProgramFiles& f = p.st->files;
    f.ChromFileName = "H3a.hrm";
    // Stores a marking with a Tф of 520 in the file to be overlaid; the current name is changed
    // for this call and put back right after it.
    SaveMarking(ChromPathOf(f), p.st->peaks, 1, 520);
    f.ChromFileName = "H5a.hrm";
    p.st->method.MarkingMode = MarkFile;  // Tф and marks from the file
    // Makes the next accepted selection an overlay on H5a.hrm instead of a new opening.
    form->RequestSecond(false);
    f.ChromFileName = "H3a.hrm";
    ASSERT_TRUE(AcceptChooserSelection(*p.st, form->Ui()));
    EXPECT_EQ(p.st->method.FilterTimeMs, 520);
    EXPECT_EQ(form3.StringGrid1->Cell(1, 0), "     520");
    EXPECT_EQ(form4.GridValues(), PassportValues(*p.st));

    f.ChromFileName = "H4a.hrm";
    ASSERT_TRUE(AcceptChooserSelection(*p.st, form->Ui()));
    EXPECT_EQ(form4.GridValues(), PassportValues(*p.st));
    // The expected text is taken from the state, because this test sets no Tф for H4a.hrm as it
    // did for H3a.hrm.
    EXPECT_EQ(form3.StringGrid1->Cell(1, 0), ShowParameterRows(*p.st)[0].Value);
}

// A processed table, the editor on over it, or a table grid of another file: whatever the
// window showed, an opening leaves it as a fresh one, the keys of the plain view working.
TEST_F(OpenSample, EveryOpeningStartsAFreshView) {
    const ViewStateRecord& v = p.st->view;
    struct Case {
        const char* opening;
        std::function<void()> open;
    };
    // An ASSERT inside one of these lambdas leaves only the lambda, so after a failed opening the
    // checks in the loop still run and name the case.
    const Case cases[] = {
        {"main window activated after the passport",
         [&] {
             p.st->view.PassportChanged = true;
             form->SimulateActivate();
         }},
        {"chooser", [&] { ASSERT_TRUE(AcceptChooserSelection(*p.st, form->Ui())); }},
        {"inversion", [&] { ASSERT_TRUE(InvertChromatogram(*p.st, form->Ui())); }},
    };
    for (const Case& c : cases) {
        // Each round needs the plain view to start from, which is why the end of the loop leaves
        // the editor and disarms the rectangle.
        form->SendChar('\r');
        ASSERT_EQ(v.ViewState, ViewProcessed) << c.opening;
        ASSERT_EQ(form->Panel3->Height(), 120);
        // This text must give way to the note of the opened file, which shows that the edit is
        // filled again and not just left alone.
        form->Edit1->SetText("old note");
        c.open();
        EXPECT_EQ(v.ViewState, ViewShown) << c.opening;
        EXPECT_EQ(form->Panel3->Height(), 4) << c.opening;
        EXPECT_EQ(form->StringGrid1->Cell(0, 1), "") << c.opening;
        EXPECT_FALSE(form->ComboBox1->Visible()) << c.opening;
        EXPECT_EQ(form->Edit1->Text(), p.st->chrom.RunNote.str()) << c.opening;
        EXPECT_TRUE(form->SpeedButton12->Enabled()) << c.opening;
        form->SendChar('k');
        EXPECT_EQ(v.ViewState, ViewEditor) << c.opening;
        // A second 'k' turns the editor off again, so that 'w' is tried in the plain view.
        form->SendChar('k');
        form->SendChar('w');
        EXPECT_EQ(form->Armed(), TForm1::Rectangle::Setting) << c.opening;
        form->Disarm();
    }
}

TEST_F(OpenSample, EscLeavesTheMarkingEditor) {
    // The editor's state and its panels are set by hand, so the test covers only the way out and
    // does not depend on how the editor is entered.
    p.st->view.ViewState = ViewEditor;
    p.st->view.ClickMode = EditCorrectPeak;
    form->Panel2->Hide();
    form->Panel4->Show();
    form->SendChar(27);
    EXPECT_EQ(p.st->view.ViewState, ViewShown);
    EXPECT_EQ(p.st->view.ClickMode, EditIdle);
    EXPECT_TRUE(form->Panel2->Visible());
    EXPECT_FALSE(form->Panel4->Visible());
    EXPECT_EQ(p.st->view.HelpTopic, HelpChromatogram);
}

}  // namespace
}  // namespace vd::proc
