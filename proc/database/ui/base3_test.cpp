// The database and verification windows driven as a person would: the theme table, its
// marks and the save prompt, adding a result, a new theme, the graph and its ruler and
// fragment, the printouts.
#include "proc/database/ui/base3.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/database/ui/pover.h"
#include "proc/database/ui/povery.h"
#include "tests/support/testsupport.h"

namespace vd::proc {
namespace {

using rtl::W;

// Columns 55-64 the concentration, the name from column 69, as "tabl.txt" has them.
std::string TableLine(double conc, const std::string& name) {
    // The fixed text is 54 characters long, so the number padded to 10 fills columns 55-64, and
    // four spaces put the name at column 69. 0.12 becomes "     0.120". Changing the text's length
    // would shift both fields.
    return "  1    1.08    23.999   10.8     1.0    76.585    7.17" + rtl::Str(conc, 10, 3) + "    " + name;
}

std::string PdfText(const fs::path& pdf) {
    std::string text;
    // The final dash sends the text to standard output, where the pipe reads it. If the tool
    // cannot run, the result is empty and the text checks of the caller fail.
    const std::string cmd = "pdftotext -raw '" + pdf.string() + "' -";
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
        ::pclose(p);
    }
    return text;
}

// With VD_SCREENSHOT_DIR set, a picture of the window as it stands, to look at by eye.
void Look(QWidget& w, const char* name) {
    const char* dir = std::getenv("VD_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    // Pending paint and layout events are handled first, so the picture shows the window's latest
    // state. A failed save does not fail the test.
    QApplication::processEvents();
    w.grab().save(QString::fromStdString((fs::path(dir) / name).string()), "PNG");
}

// Gives each test a scratch copy of the site, scripted answers in place of message boxes and a
// printer that writes a PDF. Answers are queued before the action that raises the box. The site is
// declared first and so destroyed last, after the application and the printer that use its files.
class Windows : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip leaves SetUp at once, which is why the site is optional: it is created only
        // when there is an installed one to work from.
        if (!std::getenv("VD_SITE_DIR")) GTEST_SKIP() << "needs the installed site";
        site.emplace();
        st.files.WorkDir = site->Site().string();
        st.files.DataDir = (site->Site() / "data" / "samples").string();
        st.files.ChromFileName = "H5a.hrm";
        Tabl({0.12, 0.25, 0.31, 0.18, 0.15});
        printer.OutputFile = (site->Root() / "page.pdf").string();
    }
    // Writes the current result with up to five substances, in the order the stored theme has
    // them. The reversed form swaps only the first two names while the concentrations keep their
    // places, which is enough for the theme to refuse the result. The "?" line stands for a peak
    // without a name.
    void Tabl(const std::vector<double>& conc, bool reversed = false) {
        std::vector<std::string> names = {W("гексан"), W("бензол"), W("толуол"), W("этилбензол"),
                                          W("о-ксилол")};
        if (reversed) std::swap(names[0], names[1]);
        std::vector<std::string> lines = {W("Хроматограмма H5a.hrm"), "-", "head", "-",
                                          TableLine(1, "?")};
        for (std::size_t i = 0; i < conc.size(); ++i) lines.push_back(TableLine(conc[i], names[i]));
        rtl::WriteLines(site->Site() / "tabl.txt", lines);
    }
    // The printer is connected before the window is used. SimulateActivate runs FormActivate,
    // which reads the theme, so files a test prepares for it must be written before this call.
    TForm9& Database() {
        TForm9& f = app.CreateForm<TForm9>(st);
        f.Printer = [this] { return &printer; };
        f.Show();
        f.SimulateActivate();
        return f;
    }
    fs::path Theme(const char* name = "uvs.db") { return site->Site() / "space" / name; }
    std::optional<vd::test::ScratchSite> site;
    vcl::ScriptedAnswers answers;
    vcl::Application app{W("ВД-6. Обработка.")};
    ProcState st;
    vcl::TPrinter printer;
};

TEST_F(Windows, MarksAreAskedAboutOnlyWhenTheyChangeSomething) {
    TForm9& f = Database();
    EXPECT_EQ(f.Label3->Caption(), "uvs");
    EXPECT_EQ(f.Label7->Caption(), "5");
    EXPECT_EQ(f.Label9->Caption(), "247");
    EXPECT_EQ(f.Label4->Caption(), "H5a.hrm");
    EXPECT_EQ(f.Label18->Caption(), rtl::DateDDMMYYYY(rtl::GetFileTime(site->Site() / "data/samples/H5a.hrm")));
    EXPECT_EQ(f.StringGrid1->Cell(0, 0), W("Дата анализа"));
    EXPECT_EQ(f.StringGrid1->Cell(2, 0), W("бензол"));
    Look(f, "table.png");
    // Kept to prove that a mark set and taken back leaves the file the same byte for byte.
    const std::string before = rtl::ReadAll(Theme());

    f.StringGrid1->ClickCell(1, 2);
    f.SpeedButton5->Click();
    EXPECT_EQ(f.StringGrid1->Cell(0, 2), "DEL 10.01.2025");
    // The button and the double click reach the same toggle, so the second undoes the first and
    // there is nothing left to ask about.
    f.StringGrid1->DblClickCell(1, 2);
    EXPECT_EQ(f.StringGrid1->Cell(0, 2), "10.01.2025");
    f.SimulateDeactivate();
    EXPECT_TRUE(answers.Asked().empty());
    EXPECT_EQ(rtl::ReadAll(Theme()), before);

    // Cancel drops the marks; OK saves without the marked row.
    for (vcl::TModalResult answer : {vcl::mrCancel, vcl::mrOk}) {
        // Each activation reads the file again, so the mark from the cancelled round is gone and
        // row 2 is marked afresh.
        f.SimulateActivate();
        f.StringGrid1->ClickCell(1, 2);
        f.SpeedButton5->Click();
        answers.Push(answer);
        f.SimulateDeactivate();
        ASSERT_FALSE(answers.Asked().empty());
        EXPECT_EQ(answers.Asked().back().text, W("Файл темы изменен. Сохранить его?"));
        EXPECT_EQ(answers.Asked().back().kind, vcl::BoxKind::ConfirmOkCancel);
    }
    const auto lines = rtl::ReadLines(Theme());
    // Nine head lines are three fixed ones, five names and a separator. Of 247 rows 246 remain;
    // had Cancel saved as well, there would be 245.
    EXPECT_EQ(lines.size(), 9u + 246u);
    // The first row is lines[9], so this is the second. It still carries number 3: saving removes
    // the marked row without renumbering the others.
    EXPECT_EQ(lines[10].substr(0, 16), "    3 13.01.2025");
    EXPECT_EQ(rtl::ReadAll(site->Site() / "space" / "base.dat"), "0\r\nuvs\r\nd\r\n  1.0\r\n");
}

// The boxes of the window, while the window system deactivates it around each: one question,
// asked once, and the window's state stays what the person left.
TEST_F(Windows, BoxesAmidActivationEventsAskOnce) {
    TForm9& f = Database();
    // A deactivation that reached the window during its own question would run SavePrompt again
    // while the mark is still unsaved.
    vcl::ToolkitDialogEvents toolkit(answers);
    f.StringGrid1->ClickCell(1, 2);
    f.SpeedButton5->Click();
    answers.Push(vcl::mrOk);
    answers.PushFiles({Theme()});
    f.SpeedButton2->Click();
    // Exactly two boxes: the question about the mark, then the file dialog.
    ASSERT_EQ(answers.Asked().size(), 2u);
    EXPECT_EQ(answers.Asked()[0].text, W("Файл темы изменен. Сохранить его?"));
    EXPECT_EQ(answers.Asked()[1].kind, vcl::BoxKind::OpenFile);
    EXPECT_EQ(f.Label9->Caption(), "246");
    EXPECT_EQ(f.StringGrid1->Cell(0, 2), "13.01.2025");
    // The swapped names make the theme refuse the result, which raises a box in the middle of
    // adding.
    Tabl({0.12, 0.25, 0.31, 0.18, 0.15}, true);
    answers.Push(vcl::mrOk);
    f.SpeedButton1->Click();
    EXPECT_EQ(answers.Asked().size(), 3u);
    // An activation that reached the window after the box would put the run note back into this
    // label.
    EXPECT_EQ(f.Label5->Caption(), W("Совпадений  1 из  5 веществ"));
}

TEST_F(Windows, AddingTheCurrentResultTakesTheThemesOrder) {
    TForm9& f = Database();
    f.StringGrid1->ClickCell(1, 3);
    f.SpeedButton5->Click();
    f.SpeedButton1->Click();  // the unsaved mark goes without a question
    EXPECT_TRUE(answers.Asked().empty());
    // The row is added to the file's 247 rows, and the table is then read again, so the mark on
    // row 3 is gone as well.
    EXPECT_EQ(f.Label9->Caption(), "248");
    EXPECT_EQ(f.StringGrid1->Cell(0, 3), "13.01.2025");
    // Column 0 is the date, so column 3 is the third substance, with the 0.31 given in SetUp, and
    // row 248 is the one just added.
    EXPECT_EQ(f.StringGrid1->Cell(3, 248), "   0.310");
    EXPECT_EQ(f.Label5->Caption(), W("Совпадений  5 из  5 веществ"));

    Tabl({0.12, 0.25, 0.31, 0.18, 0.15}, true);
    answers.Push(vcl::mrOk);
    f.SpeedButton1->Click();
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].text, W("Объект не по теме"));
    // The refused result leaves the count at 248, while the label still tells how many names
    // matched.
    EXPECT_EQ(f.Label9->Caption(), "248");
    EXPECT_EQ(f.Label5->Caption(), W("Совпадений  1 из  5 веществ"));

    // Another program's run keeps the folder: told, and nothing is added.
    Tabl({0.12, 0.25, 0.31, 0.18, 0.15});
    const std::string before = rtl::ReadAll(Theme());
    // With no waiting time the lock is taken at once or not at all. It is held to the end of the
    // test, so the window's own attempt finds the folder busy.
    const rtl::FileLock other(rtl::FolderLockPath(site->Site()), std::chrono::milliseconds(0));
    ASSERT_TRUE(other.Held());
    answers.Push(vcl::mrOk);
    f.SpeedButton1->Click();
    EXPECT_EQ(answers.Asked().back().text, W("Папка занята другой обработкой"));
    EXPECT_EQ(rtl::ReadAll(Theme()), before);
}

TEST_F(Windows, ANewThemeIsChosenMarkedAndNamed) {
    TForm9& f = Database();
    f.SpeedButton3->Click();
    EXPECT_TRUE(f.Image1->Visible());
    EXPECT_FALSE(f.StringGrid1->Visible());
    // The next step stays closed until a kind is chosen.
    EXPECT_FALSE(f.SpeedButton7->Enabled());
    Look(f, "pattern.png");
    f.ComboBox1->Choose(0);
    EXPECT_EQ(f.Label17->Caption(), W("Отметьте двойным щелчком ненужные сторки"));
    EXPECT_EQ(f.StringGrid1->Cell(1, 0), W("Количество"));
    EXPECT_EQ(f.StringGrid1->Cell(0, 1), W("гексан"));
    // Marks the first peak as unwanted, so four of the five substances go into the new theme.
    f.StringGrid1->DblClickCell(0, 1);
    Look(f, "newtheme.png");
    f.SpeedButton7->Click();
    EXPECT_TRUE(f.Edit1->Visible());
    f.Edit1->SetText("air");
    f.SpeedButton7->Click();
    EXPECT_EQ(f.Label3->Caption(), "air");
    EXPECT_EQ(f.Label7->Caption(), "4");
    // A new theme starts with the current result as its only row.
    EXPECT_EQ(f.Label9->Caption(), "1");
    EXPECT_TRUE(f.StringGrid1->Visible());
    EXPECT_FALSE(f.Panel5->Visible());
    const auto lines = rtl::ReadLines(Theme("air.db"));
    // Three fixed lines, four names, the separator and one row make nine.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[3], W("бензол"));
    // The row's number, date and time take the first 22 characters; the four values follow, each
    // 10 wide. The marked substance's 0.120 is missing.
    EXPECT_EQ(lines[8].substr(22), "   0.250   0.310   0.180   0.150");
    EXPECT_EQ(rtl::ReadLines(site->Site() / "space" / "base.dat")[1], "air");

    // The same name again: told, and the theme stays; Esc leaves the panel.
    f.SpeedButton3->Click();
    f.ComboBox1->Choose(0);
    f.SpeedButton7->Click();
    // The existing theme is "air", so the check for a taken name ignores case.
    f.Edit1->SetText("AIR");
    answers.Push(vcl::mrOk);
    f.SpeedButton7->Click();
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].text, W("Тема AIR уже имеется"));
    f.SpeedButton3->Click();
    f.ComboBox1->Choose(0);
    f.StringGrid1->DblClickCell(0, 1);
    f.SendChar(27);
    EXPECT_FALSE(f.Panel5->Visible());
    EXPECT_TRUE(f.StringGrid1->Visible());
    // The list had "Количество" in this cell, so the name shows that Esc refilled the grid and did
    // not merely hide the panel.
    EXPECT_EQ(f.StringGrid1->Cell(1, 0), W("бензол"));  // the theme's table again
    f.SimulateDeactivate();
    EXPECT_EQ(answers.Asked().size(), 1u);  // the list's marks change no theme
    f.SimulateActivate();

    // Choosing a theme through the dialog.
    answers.PushFiles({Theme()});
    f.SpeedButton2->Click();
    EXPECT_EQ(f.Label3->Caption(), "uvs");
    EXPECT_EQ(answers.Asked().back().file.Title, W("Выбор темы (объекта наблюдения)"));
    // The dialog offers the file of the theme that was active before the choice.
    EXPECT_EQ(answers.Asked().back().file.FileName, "air.db");
}

TEST_F(Windows, TheGraphHasItsRulerFragmentPictureAndPage) {
    TForm9& f = Database();
    // The graph takes the selected column; column 1 is the first substance.
    f.StringGrid1->ClickCell(1, 1);
    f.SpeedButton6->Click();
    ASSERT_TRUE(answers.Asked().empty());
    EXPECT_TRUE(f.Image1->Visible());
    EXPECT_TRUE(f.Panel4->Visible());
    EXPECT_FALSE(f.StringGrid1->Visible());
    EXPECT_EQ(f.Label16->Caption(), W("гексан"));
    EXPECT_EQ(f.Label13->Caption().size(), 10u);
    EXPECT_LT(rtl::ValReal(f.Label13->Caption()), 0);  // hexane loses over the year
    const Trend& g = f.TrendShown();
    // Outside fragment mode the press alone moves the ruler, and the release does nothing because
    // no drag has begun.
    f.Image1->SimulateMouseDown(vcl::mbLeft, g.Left, 100);
    f.Image1->SimulateMouseUp(vcl::mbLeft, g.Left, 100);
    EXPECT_EQ(f.Label12->Caption(), " 100.000");
    EXPECT_EQ(f.Label10->Caption(), "10.1.2025");  // a day on, as the reading counts
    f.Image1->SimulateMouseDown(vcl::mbLeft, g.Right, 100);
    // At the right edge the reading is a star instead of a number.
    EXPECT_EQ(f.Label12->Caption(), "  *");
    f.Image1->SimulateMouseDown(vcl::mbLeft, g.Left + 250, 100);
    Look(f, "graph.png");

    f.SpeedButton9->Click();
    f.Image1->SimulateMouseDown(vcl::mbLeft, g.Left, g.Top);
    f.Image1->SimulateMouseMove(g.Left + 100, g.Bottom);
    // The release is 100 pixels beyond the last move, and it is the release point that closes the
    // rectangle.
    f.Image1->SimulateMouseUp(vcl::mbLeft, g.Left + 200, g.Bottom);
    EXPECT_GT(f.TrendShown().TrendMinX, -1);
    // 200 pixels from the left edge must cover less than half a year, which shows that the
    // fragment narrowed the range.
    EXPECT_LT(f.TrendShown().TrendMaxX, 365 / 2.0);
    f.SpeedButton11->Click();
    // The overview has to bring back the whole range, not the fragment's.
    EXPECT_GT(f.TrendShown().TrendMaxX, 300);

    // The middle switch is off, and it is the JPEG file that must be missing below.
    st.pictures = {true, false, true};
    // The file holds the last picture number: from 7 the next picture becomes 8, and 8 is written
    // back.
    rtl::WriteLines(site->Site() / "doc" / "npict", {"7"});
    fs::create_directories(rtl::VdDocDir());
    f.SpeedButton27->Click();
    EXPECT_EQ(rtl::ReadLines(site->Site() / "doc" / "npict")[0], "8");
    EXPECT_TRUE(fs::exists(rtl::VdDocDir() / "8.bmp"));
    EXPECT_TRUE(fs::exists(rtl::VdDocDir() / "8.gif"));
    EXPECT_FALSE(fs::exists(rtl::VdDocDir() / "8.jpg"));
    // The saved picture is as wide as the image control on the form.
    EXPECT_EQ(pictures::ReadBmp(rtl::VdDocDir() / "8.bmp").Width, 545);

    f.SpeedButton16->Click();
    // Both printouts go to the same PDF, so the graph's text is read before the table is printed
    // over it.
    const std::string graph = PdfText(printer.OutputFile);
    for (const char* text : {"Тема: uvs", "Вещество: гексан", "a= -0.022", "r= -0.937", "C/Co,%", "t-to, дн"})
        EXPECT_NE(graph.find(text), std::string::npos) << text << "\n" << graph;

    f.SpeedButton8->Click();
    EXPECT_TRUE(f.StringGrid1->Visible());
    f.StringGrid1->ClickCell(1, 3);
    f.SpeedButton5->Click();
    f.SpeedButton16->Click();
    const std::string table = PdfText(printer.OutputFile);
    for (const char* text : {"Тема (объект наблюдения): uvs.", "Дата анализа", "о-ксилол",
                             "09.01.2025", "13.01.2025"})
        EXPECT_NE(table.find(text), std::string::npos) << text << "\n" << table;
    // The deletion mark belongs to the window and must not appear on paper.
    EXPECT_EQ(table.find("DEL"), std::string::npos) << table;
    // The mark on row 3 is still unsaved, so a Cancel is left ready in case closing the window
    // asks about it.
    answers.Push(vcl::mrCancel);
}

TEST_F(Windows, TheSameDayEverywhereIsTooFewPoints) {
    // Both rows have the same date and time, so there are two results but no stretch of time to
    // draw a trend over.
    rtl::WriteLines(Theme("one.db"), {"0", "d", "  1.0", "X", "-",
                                      "    1 01.02.2025 12:00   1.000", "    2 01.02.2025 12:00   2.000"});
    // Makes "one" the active theme; it has to be written before the window is activated, since
    // activation reads it.
    rtl::WriteLines(site->Site() / "space" / "base.dat", {"0", "one", "d", "  1.0"});
    TForm9& f = Database();
    f.StringGrid1->ClickCell(1, 1);
    answers.Push(vcl::mrOk);
    f.SpeedButton6->Click();
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].text, W("Мало точек"));
    // The failed drawing must return to the table and not leave an empty image.
    EXPECT_TRUE(f.StringGrid1->Visible());
    EXPECT_FALSE(f.Image1->Visible());
}

TEST_F(Windows, ABrokenThemeLeavesAnEmptyTableAndItsError) {
    // The separator line between the names and the rows is left out, which makes the theme
    // unreadable.
    rtl::WriteLines(Theme("bad.db"), {"0", "d", "  1.0", "X", "    1 01.02.2025 12:00   1.000"});
    rtl::WriteLines(site->Site() / "space" / "base.dat", {"0", "bad", "d", "  1.0"});
    // The error box comes up during activation, so its answer is queued before the window is
    // created.
    answers.Push(vcl::mrOk);
    TForm9& f = Database();
    ASSERT_EQ(answers.Asked().size(), 1u);
    // Reload empties the table and throws the error on, and the application shows it.
    EXPECT_EQ(answers.Asked()[0].kind, vcl::BoxKind::Error);
    EXPECT_NE(answers.Asked()[0].textUtf8.find("bad.db"), std::string::npos) << answers.Asked()[0].textUtf8;
    EXPECT_EQ(f.Label9->Caption(), "0");
    EXPECT_EQ(f.StringGrid1->Cell(1, 0), "");
}

TEST_F(Windows, VerificationXAndYShowGridLabelsAndPrintTheProtocol) {
    std::vector<std::string> lines = {W("Хроматограмма H5a.hrm"), "-", "head", "-"};
    // Three equal rows have no spread, so the deviations checked below are exactly 0.000.
    for (int i = 0; i < 3; ++i) lines.push_back(TableLine(1, "x"));
    rtl::WriteLines(site->Site() / "tabl.txt", lines);
    TForm7& x = app.CreateForm<TForm7>(st);
    x.Printer = [this] { return &printer; };
    x.Show();
    x.SimulateActivate();
    EXPECT_EQ(st.view.HelpTopic, 23);
    EXPECT_TRUE(answers.Asked().empty());
    EXPECT_EQ(x.StringGrid1->Cell(4, 0), " dh,%");
    EXPECT_EQ(x.StringGrid1->Cell(4, 3), "     0.000");
    EXPECT_EQ(x.Label3->Caption(), "   0.000 %");
    EXPECT_EQ(x.Label5->Caption(), W("Хроматограмма H5a.hrm"));
    Look(x, "verifyx.png");
    x.SpeedButton22->Click();
    const std::string page = PdfText(printer.OutputFile);
    for (const char* text : {"Хроматограмма H5a.hrm", "S,mV.s", "СКО по высоте", "В среднем"})
        EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
    // The grid's text must reach the page without rows of dashes.
    EXPECT_EQ(page.find("-----"), std::string::npos) << page;
    x.SimulateDeactivate();

    // A single row is too few to compare, so the second window reports it while activating; the
    // answer is queued before that.
    rtl::WriteLines(site->Site() / "arc.txt", {"-", "head", "-", TableLine(1, "x")});
    TForm8& y = app.CreateForm<TForm8>(st);
    answers.Push(vcl::mrOk);
    y.Show();
    y.SimulateActivate();
    EXPECT_EQ(st.view.HelpTopic, 24);
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].text, W("Мало хроматограмм"));
    EXPECT_EQ(rtl::ReadLines(site->Site() / "poverka").size(), 3u);
    EXPECT_EQ(y.StringGrid1->Cell(6, 0), " dt,%");
    Look(y, "verifyy.png");
}

}  // namespace
}  // namespace vd::proc
