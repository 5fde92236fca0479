// The main window's start-up, shutdown and layout, on a scratch working folder.
#include "proc/app/vd6main.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "common/help_window.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/core/ui/parameters.h"
#include "proc/core/plot_frame.h"
#include "proc/app/ui_testing.h"
#include "tests/support/testsupport.h"

namespace vd::proc {
namespace {

using rtl::W;
using test::Program;
using test::WorkFolder;

// With no documents folder present, start-up has to create it, copy lab3.gif into it and point the
// data folder at the samples. The rest of the test pins the window's state right after creation:
// captions, units, the collapsed table panel and the disabled splitter.
TEST(MainStartUp, FirstRunMakesTheDocumentsFolderAndGoesToTheSamples) {
    WorkFolder work;
    // Read before the program starts, so the copy is compared with the installation's bytes as
    // they stood beforehand.
    const std::string lab3 = rtl::ReadAll(rtl::Resolve(work.Site() / "doc" / "lab3.gif"));
    Program p;
    TForm1& form = p.CreateMain();
    // An empty list of asked questions means that start-up raised no message box. The missing-file
    // test expects one box instead.
    EXPECT_TRUE(p.answers.Asked().empty());
    ASSERT_TRUE(form.StartedUp());
    const fs::path doc = rtl::VdDocDir();
    ASSERT_TRUE(fs::is_directory(doc));
    EXPECT_EQ(rtl::ReadAll(doc / "lab3.gif"), lab3);
    EXPECT_EQ(p.st->files.WorkDir.str(), work.Site().string());
    EXPECT_EQ(p.st->files.DataDir.str(), (work.Site() / "data" / "samples").string());
    EXPECT_EQ(p.st->files.ChromFileName.str(), "H5a.hrm");

    EXPECT_EQ(form.BaseCaption(), W("Ведалит-6. "));
    EXPECT_EQ(form.Caption(), W("Ведалит-6. Версия 6.03  2003 г."));
    EXPECT_EQ(form.Label1->Caption(), W("мин"));
    EXPECT_EQ(form.Label2->Caption(), W("мВ"));
    EXPECT_EQ(form.Label3->Caption(), W("гр"));
    EXPECT_EQ(form.Panel3->Height(), 4);
    EXPECT_FALSE(form.Splitter1->Enabled());
    EXPECT_GT(form.Picture1->PictureWidth(), 0);
    EXPECT_EQ(p.st->view.HelpTopic, HelpStart);
    EXPECT_EQ(p.st->view.ViewState, ViewNothing);
    EXPECT_GT(p.st->view.PrinterDpiX, 0);
    EXPECT_GT(p.st->view.PrinterDpiY, 0);
    EXPECT_GE(p.st->method.RefPeakNo, 1);
    EXPECT_GE(p.st->method.StdPeakNo, 1);
    // Grid column widths in pixels for columns 0 to 9; the streamed index tells which column
    // differs when a check fails.
    const int widths[10] = {30, 55, 55, 45, 37, 65, 55, 55, 100, 45};
    for (int c = 0; c < 10; ++c) EXPECT_EQ(form.StringGrid1->ColWidth(c), widths[c]) << c;
    // The closing test repeats this check: neither start-up nor shutdown may leave the process in
    // another folder.
    EXPECT_EQ(fs::current_path(), work.Site());
}

// The counterpart of the first run: once the documents folder exists, start-up copies nothing and
// takes the data folder and the file name from files.dat instead of the samples.
TEST(MainStartUp, LaterRunKeepsTheDataFolderOfFilesDat) {
    WorkFolder work;
    // Has to come before CreateMain, because start-up looks for this folder while the form is
    // being created.
    fs::create_directories(rtl::VdDocDir());
    rtl::WriteLines(work.Space("files.dat"), {"/data/section2", "H7b.hrm"});
    Program p;
    TForm1& form = p.CreateMain();
    ASSERT_TRUE(form.StartedUp());
    EXPECT_FALSE(fs::exists(rtl::VdDocDir() / "lab3.gif"));
    EXPECT_EQ(p.st->files.DataDir.str(), "/data/section2");
    EXPECT_EQ(p.st->files.ChromFileName.str(), "H7b.hrm");
}

// The three format names may stand in any order in pictfms and each sets its own check box.
// Closing writes them as bmp, jpg, gif whatever order was read, so "gifjpgbmp" comes back as
// "bmpjpggif".
TEST(MainStartUp, PictureFormatsAreCheckedAndWrittenBackInTheirOrder) {
    struct Case {
        const char* line;
        bool bmp, jpg, gif;
        const char* written;
    };
    const Case cases[] = {{"gifbmp", true, false, true, "bmpgif"},
                          {"jpg", false, true, false, "jpg"},
                          {"gifjpgbmp", true, true, true, "bmpjpggif"},
                          {"", false, false, false, ""}};
    for (const Case& c : cases) {
        // A fresh folder and program for each case, since closing rewrites pictfms and would
        // otherwise feed one case's result into the next.
        WorkFolder work;
        rtl::WriteLines(work.Space("pictfms"), {c.line});
        Program p;
        TForm1& form = p.CreateMain();
        ASSERT_TRUE(form.StartedUp()) << c.line;
        EXPECT_EQ(form.CheckBox1->Checked(), c.bmp) << c.line;
        EXPECT_EQ(form.CheckBox2->Checked(), c.jpg) << c.line;
        EXPECT_EQ(form.CheckBox3->Checked(), c.gif) << c.line;
        vcl::TCloseAction action = vcl::caHide;
        form.FormClose(action);
        // Compares raw bytes, so the CR LF ending counts too. With no box checked the file still
        // holds one empty line.
        EXPECT_EQ(rtl::ReadAll(work.Space("pictfms")), std::string(c.written) + "\r\n");
    }
}

// Changes the state after start-up, closes twice and reads the files back. The data folder follows
// the chooser only when the view state says that a chromatogram is shown.
TEST(MainShutdown, WritesTheConfigurationBackWithTheChoosersFolder) {
    WorkFolder work;
    Program p;
    TForm1& form = p.CreateMain();
    ASSERT_TRUE(form.StartedUp());
    p.st->files.CalibFileName = "gaz2";
    // Element 2 comes back as metod[1], the second of four lines, so the line index is one less
    // than the channel index.
    p.st->files.ChannelMethods[2] = "other.trp";
    p.st->files.ChromFileName = "H12a.hrm";
    form.CheckBox2->SetChecked(true);
    // Set before the first close on purpose: that close must ignore the chooser because the view
    // state is still ViewNothing.
    p.windows.ChooserFolder = [] { return fs::path("/data/shown"); };

    // Nothing open: the data folder stays as it is.
    vcl::TCloseAction action = vcl::caHide;
    // Calls the close handler directly, which leaves the form alive, so the same window can be
    // closed again below with another view state.
    form.FormClose(action);
    auto files = rtl::ReadLines(work.Space("files.dat"));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], (work.Site() / "data" / "samples").string());
    EXPECT_EQ(files[1], "H12a.hrm");
    EXPECT_EQ(rtl::ReadLines(work.Space("part")), std::vector<std::string>{"gaz2"});
    auto metod = rtl::ReadLines(work.Space("metod"));
    ASSERT_EQ(metod.size(), 4u);
    EXPECT_EQ(metod[1], "other.trp");
    EXPECT_EQ(rtl::ReadLines(work.Space("pictfms"))[0].find("jpg") != std::string::npos, true);

    // A chromatogram open: the folder the chooser shows becomes the data folder.
    p.st->view.ViewState = ViewShown;
    form.FormClose(action);
    EXPECT_EQ(rtl::ReadLines(work.Space("files.dat"))[0], "/data/shown");
    EXPECT_EQ(fs::current_path(), work.Site());
}

// Paths come from the chooser in Unicode, while files.dat holds cp1251 text. A folder that can be
// converted is kept in cp1251; one that cannot must leave the earlier value alone instead of
// storing a damaged path.
TEST(MainShutdown, ChoosersFolderIsKeptInWindowsCyrillic) {
    WorkFolder work;
    Program p;
    TForm1& form = p.CreateMain();
    ASSERT_TRUE(form.StartedUp());
    p.st->view.ViewState = ViewShown;
    const std::string before = p.st->files.DataDir.str();
    const struct {
        const char* shownUtf8;
        std::string kept;  // cp1251
    } cases[] = {{"/data/Раздел 2", W("/data/Раздел 2")},
                 // No Windows Cyrillic spelling: the data folder kept before stays.
                 {"/data/\xe4\xb8\xad", W("/data/Раздел 2")}};
    // The order of the cases matters: both run on the same form, and the second expects the folder
    // that the first one stored.
    for (const auto& c : cases) {
        const fs::path shown(c.shownUtf8);
        // Captures the path by value, because the function stays in p.windows after this pass of
        // the loop, when the local variable is gone.
        p.windows.ChooserFolder = [shown] { return shown; };
        vcl::TCloseAction action = vcl::caHide;
        form.FormClose(action);
        EXPECT_EQ(rtl::ReadLines(work.Space("files.dat"))[0], c.kept) << c.shownUtf8;
    }
    // Guards against a test that passes without any change: the folder must differ from the one
    // set at start-up.
    EXPECT_NE(before, p.st->files.DataDir.str());
}

// Removes one configuration file at a time. Start-up has to report it by name, stop there, and
// leave a window whose closing writes nothing, so that a half-read configuration cannot replace
// the files on disk.
TEST(MainStartUp, MissingConfigurationFileStopsStartUpAndKeepsTheInstallation) {
    for (const char* name : {"treat.dat", "metod"}) {
        WorkFolder work;
        // Kept as raw text to prove after the close that files.dat is unchanged byte for byte.
        const std::string filesDat = rtl::ReadAll(work.Space("files.dat"));
        fs::remove(work.Space(name));
        Program p;
        auto& answers = p.answers;
        // The reply is queued before CreateMain because the error box appears during creation,
        // when the test has no chance to answer it.
        answers.Push(vcl::mrOk);
        TForm1& form = p.CreateMain();
        ASSERT_EQ(answers.Asked().size(), 1u) << name;
        EXPECT_EQ(answers.Asked()[0].kind, vcl::BoxKind::Error);
        EXPECT_NE(answers.Asked()[0].textUtf8.find(name), std::string::npos)
            << answers.Asked()[0].textUtf8;
        EXPECT_FALSE(form.StartedUp());
        // Start-up stopped at the file: the later steps did not run.
        EXPECT_FALSE(fs::exists(rtl::VdDocDir()));
        EXPECT_EQ(p.st->view.HelpTopic, 0);
        // Closing such a window writes nothing over the installation's files.
        vcl::TCloseAction action = vcl::caHide;
        form.FormClose(action);
        EXPECT_FALSE(fs::exists(work.Site() / "space" / name)) << name;
        EXPECT_EQ(rtl::ReadAll(work.Space("files.dat")), filesDat);
    }
}

// Checks the frame arithmetic without a window. For width 800, top 36 and panel top 500 the frame
// runs from 8 to 792 across and from 36 + 30 = 66 to 500 - 14 = 486 down; the plot lies inside it,
// from row 82 to row 485.
TEST(PlotFrame, FrameNumbers) {
    struct Case {
        bool splitter;
        int width, edit1Top, panel3Top;
        PlotFrame frame;
    };
    const Case cases[] = {
        // 403 rows of plot: zero a quarter up, 384.25 rounds to 384.
        {false, 800, 36, 500, {8, 792, 66, 486, 17, 760, 82, 485, 384}},
        // 402 rows: 383.5 goes to the even 384.
        {false, 800, 36, 499, {8, 792, 66, 485, 17, 760, 82, 484, 384}},
        // 382 rows: 368.5 goes to the even 368.
        {false, 640, 36, 479, {8, 632, 66, 465, 17, 600, 82, 464, 368}},
        // The splitter leaves the frame 100 rows at least.
        {true, 800, 36, 150, {8, 792, 66, 166, 17, 760, 82, 165, 144}},
        {true, 800, 36, 500, {8, 792, 66, 486, 17, 760, 82, 485, 384}},
    };
    for (const Case& c : cases) {
        // Both functions give the same frame for a panel top of 500. They are told apart by the
        // 150 case, where 150 - 14 = 136 would lie less than 100 rows below 66, so the bottom
        // becomes 166.
        const PlotFrame f = c.splitter ? SplitterPlotFrame(c.width, c.edit1Top, c.panel3Top)
                                       : ResizePlotFrame(c.width, c.edit1Top, c.panel3Top);
        EXPECT_EQ(f, c.frame) << c.width << " " << c.panel3Top;
    }
    // Plot bottom minus a quarter of the plot's rows: 484 - 402 / 4 = 383.5 goes to the even 384,
    // and 486 - 404 / 4 is exactly 385.
    EXPECT_EQ(ComputeBaseRow(82, 484), 384);
    EXPECT_EQ(ComputeBaseRow(82, 486), 385);
}

// Draws into a canvas that records its calls, then checks each line's ends, slope, number and pen.
// The pattern is a set of 45-degree lines inside an 8-pixel margin.
TEST(RestPattern, DiagonalsFillTheAreaInsideTheMargin) {
    const int w = 100, h = 60;
    vcl::RecordingCanvas canvas(w, h);
    DrawRestPattern(canvas, w, h);
    auto moves = canvas.CallsOf(vcl::RecordingCanvas::Op::MoveTo);
    auto lines = canvas.CallsOf(vcl::RecordingCanvas::Op::LineTo);
    // One diagonal per step along the left and top edges: 84 + 44 = 128 here. Diagonal 44 starts
    // in the top left corner (8, 8).
    const int n = (w - 16) + (h - 16);
    // The counts are asserted, not just expected, because the loop below indexes both lists up to
    // n.
    ASSERT_EQ(static_cast<int>(lines.size()), n);
    ASSERT_EQ(moves.size(), lines.size());
    for (int i = 0; i < n; ++i) {
        const vcl::TPoint a = moves[i].points[0], b = lines[i].points[0];
        // Each starts on the left or top edge and ends on the right or bottom edge.
        EXPECT_TRUE(a.x == 8 || a.y == 8) << i;
        EXPECT_TRUE(b.x == w - 8 || b.y == h - 8) << i;
        EXPECT_EQ(b.x - a.x, b.y - a.y) << i;
        // Diagonal i holds the points with (x - 8) + (bottom - y) = i.
        EXPECT_EQ((a.x - 8) + (h - 8 - a.y), i);
        EXPECT_EQ(lines[i].pen.Color, RestPatternColour(i, n));
        EXPECT_EQ(lines[i].pen.Mode, vcl::pmCopy);
    }
    struct Colour {
        int i, n;
        uint32_t rgb;
    };
    // Round((cos(k i / n) + 1) x 63) for k = 16, 8, 4 in red, green and blue.
    const Colour colours[] = {{0, 128, vcl::RGB(126, 126, 126)},
                              {8, 128, vcl::RGB(97, 118, 124)},
                              {64, 100, vcl::RGB(20, 88, 10)}};
    // For i = 8 and n = 128 the three angles are 1, 0.5 and 0.25, which give 97, 118 and 124. At i
    // = 0 each cosine is 1, so all three parts are 126.
    for (const Colour& c : colours) EXPECT_EQ(RestPatternColour(c.i, c.n), c.rgb) << c.i;
}

// Sets a series of window widths and checks where the controls land while no chromatogram is open.
TEST(MainLayout, ResizeRules) {
    WorkFolder work;
    Program p;
    TForm1& form = p.CreateMain();
    ASSERT_TRUE(form.StartedUp());
    form.Show();
    struct Case {
        int width;
        int panel2Left;
    };
    // Panel2 keeps 240 pixels from the right edge but never goes left of 392. The two rules meet
    // at 632 - 240 = 392, hence the widths 631 and 632 on either side of the change.
    const Case cases[] = {{560, 392}, {631, 392}, {632, 392}, {700, 460}, {1000, 760}};
    for (const Case& c : cases) {
        form.SetWidth(c.width);
        // Lets the pending window messages run, so the positions are read after the resize has
        // been handled.
        p.app.ProcessMessages();
        const int w = form.Width();
        ASSERT_EQ(w, c.width);
        EXPECT_EQ(form.Panel2->Left(), c.panel2Left) << w;
        EXPECT_EQ(form.Edit1->Width(), w - 80) << w;
        EXPECT_EQ(form.SpeedButton10->Left(), w - 65) << w;
        EXPECT_EQ(form.SpeedButton35->Left(), w - 40) << w;
        EXPECT_EQ(form.Panel4->Left(), 392) << w;
        EXPECT_FALSE(form.Panel5->Visible());
        // Integer division: at width 560 the result is 223 / 2 = 111.
        EXPECT_EQ(form.Picture1->Left(), (w - 337) / 2) << w;
        EXPECT_EQ(form.Picture1->Top(),
                  form.Edit1->Top() + (form.ClientHeight() - form.Edit1->Top() - 95) / 2);
    }
    form.Hide();
}

// Goes from maximised to normal and back through the layout rules. Panel5 needs two conditions at
// once, an open chromatogram and a maximised window, and the test switches them separately.
TEST(MainLayout, MaximisedWindowShowsTheSecondPictureAndMovesTheEditorButtons) {
    WorkFolder work;
    Program p;
    TForm1& form = p.CreateMain();
    ASSERT_TRUE(form.StartedUp());
    form.Show();
    form.SetWindowState(vcl::wsMaximized);
    p.app.ProcessMessages();
    ASSERT_EQ(form.WindowState(), vcl::wsMaximized);
    form.FormResize();
    const int w = form.Width();
    EXPECT_TRUE(form.Picture3->Visible());
    EXPECT_EQ(form.Picture3->Width(), 170);
    EXPECT_GT(form.Picture3->PictureWidth(), 0);
    EXPECT_EQ(form.Panel4->Left(), w - 240);
    // The tool panel of an open chromatogram only.
    EXPECT_FALSE(form.Panel5->Visible());
    p.st->view.ViewState = ViewShown;
    // Changing the view state moves no control by itself; the layout is worked out again only in
    // this call.
    form.FormResize();
    EXPECT_TRUE(form.Panel5->Visible());
    EXPECT_EQ(form.Panel5->Top(), form.Panel2->Top());

    // The view state stays ViewShown here, so Panel5 can disappear only because the window is no
    // longer maximised.
    form.SetWindowState(vcl::wsNormal);
    p.app.ProcessMessages();
    form.FormResize();
    EXPECT_FALSE(form.Picture3->Visible());
    EXPECT_FALSE(form.Panel5->Visible());
    EXPECT_EQ(form.Panel4->Left(), 392);
    form.Hide();
}

// Follows the plot frame from the controls' positions into the view state, first through a window
// resize and then through the table panel's own resize handler.
TEST(MainLayout, OpenChromatogramGetsTheFrameOnResizeAndOnTheSplitter) {
    WorkFolder work;
    Program p;
    TForm1& form = p.CreateMain();
    ASSERT_TRUE(form.StartedUp());
    form.Show();
    p.st->view.ViewState = ViewShown;
    // Start-up leaves this panel only 4 pixels high, so it is opened first to give the table some
    // room.
    form.Panel3->SetHeight(120);
    form.SetBounds(0, 0, 800, 600);
    p.app.ProcessMessages();
    form.FormResize();
    // The expected frame is computed from the controls' actual positions, because they depend on
    // the real client area. The formula's own numbers are pinned in FrameNumbers.
    const PlotFrame f =
        ResizePlotFrame(form.PaintBox1->Width(), form.Edit1->Top(), form.Panel3->Top());
    EXPECT_EQ(form.PaintBox1->Width(), form.ClientWidth());
    EXPECT_EQ(p.st->view.FrameTop, form.Edit1->Top() + 30);
    EXPECT_EQ(p.st->view.FrameBottom, form.Panel3->Top() - 14);
    EXPECT_EQ(p.st->view.PlotLeft, 17);
    EXPECT_EQ(p.st->view.PlotRight, form.PaintBox1->Width() - 40);
    EXPECT_EQ(p.st->view.PlotBottom, f.PlotBottom);
    EXPECT_EQ(p.st->view.BaseRow, f.BaseRow);
    // The grid's buttons need the grid's width and 64 pixels more.
    EXPECT_EQ(form.SpeedButton22->Visible(), 800 - 48 >= form.StringGrid1->Width() + 16);

    // The table panel pulled up to the top: the frame keeps 100 rows.
    form.Panel3->SetHeight(form.ClientHeight() - 40);
    p.app.ProcessMessages();
    // This path applies the minimum of 100 rows, and the label, the grid's height and the base row
    // must follow the corrected frame.
    form.Panel3Resize();
    EXPECT_EQ(p.st->view.FrameBottom, p.st->view.FrameTop + 100);
    EXPECT_EQ(form.Label4->Top(), p.st->view.FrameBottom - 20);
    EXPECT_EQ(form.StringGrid1->Height(), form.Panel3->Height() - 32);
    EXPECT_EQ(p.st->view.BaseRow, ComputeBaseRow(p.st->view.PlotTop, p.st->view.PlotBottom));
    form.Hide();
}

// Samples one pixel of the painted window and compares it with the colour of the diagonal that
// passes through it, which ties the window's painting to the RestPattern test.
TEST(MainWindow, EmptyWindowShowsThePattern) {
    WorkFolder work;
    Program p;
    TForm1& form = p.CreateMain();
    form.Show();
    p.app.ProcessMessages();
    form.PaintBox1->Repaint();
    const int h = form.PaintBox1->Height();
    const int x = 40, y = h / 2;
    // The same count as in the RestPattern test. With a height of 300, the point (40, 150) lies on
    // diagonal 32 + 142 = 174.
    const int n = (form.PaintBox1->Width() - 16) + (h - 16);
    EXPECT_EQ(vcl::ColorToRGB(form.PaintBox1->Canvas().Pixel(x, y)),
              RestPatternColour((x - 8) + (h - 8 - y), n));
    form.Hide();
}

// Sends real key input to the main form. F1 has to open the help window with the topic's text and
// Esc, character 27, has to hide it again.
TEST(MainWindow, F1ShowsHelpAtTheTopicAndEscHidesIt) {
    WorkFolder work;
    Program p;
    TForm1& form = p.CreateMain();
    ASSERT_TRUE(form.StartedUp());
    auto& help = p.app.CreateForm<common::TForm2>(work.Site(), common::kProcHelpCapacity);
    // The main form reaches the help window through this pointer, so it must be set before F1 is
    // sent.
    p.windows.Form2 = &help;
    form.SendKey(vcl::VK_F1);
    EXPECT_TRUE(help.Visible());
    EXPECT_EQ(help.Viewer().Lines(), common::ReadHelpTopic(rtl::Resolve(work.Site() / "vd600.hlp"),
                                                           10, common::kProcHelpCapacity));
    // Without this check the comparison above would also pass if both sides were empty.
    EXPECT_FALSE(help.Viewer().Lines().empty());
    form.SendChar(27);
    EXPECT_FALSE(help.Visible());
}

// Creating the parameters window changes the shared state itself: a frequency below 16 is raised
// to 16, while 16 and above stay as they are.
TEST(ParametersWindow, CreationRaisesLowFrequencies) {
    struct Case {
        double in, out;
    };
    // 15.999 and 16 test both sides of the limit. Exact comparison of doubles works because the
    // values are stored, not calculated.
    const Case cases[] = {{0, 16}, {6.25, 16}, {15.999, 16}, {16, 16}, {25, 25}};
    for (const Case& c : cases) {
        vcl::Application app(W("ВД-6. Обработка."));
        auto st = std::make_unique<ProcState>();
        st->chrom.AdcFrequency = c.in;
        ProcWindows windows;
        auto& form3 = app.CreateForm<TForm3>(*st, windows);
        EXPECT_EQ(st->chrom.AdcFrequency, c.out) << c.in;
        EXPECT_EQ(form3.Caption(), W("Параметры обработки"));
    }
}

}  // namespace
}  // namespace vd::proc
