// The calibration archive window over a small calibration file, and "St" of the main window.
#include "proc/calib/ui/calib_archive.h"

#include <gtest/gtest.h>

#include "platform/rtl/lock.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/app/ui_testing.h"
#include "proc/calib/calib_file.h"
#include "proc/calib/entry.h"
#include "proc/core/conditions.h"

namespace vd::proc {
namespace {

using rtl::W;

// Ends every line with CR LF, the last one too. The results are compared as whole files, so the
// line ends count.
std::string Lines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\r\n";
    return s;
}

// The first four numbers and the 4 after the two zeros are positions, counted from 1, in the lists
// that SetUp writes: here "FID", "He", "k3", "50-250" and the fourth mixture.
const std::string Active = "# 1 2  3   1  50   0  10   5 250 200   0   0   4 1.0E+0000 4 0    1";
// Differs from Active in its conditions, so its table is listed without the active mark.
const std::string Other = "# 2 1  1   1  60   0  10   5 250 200   0   0   2 1.0E+0000 4 0    1";
const std::vector<std::string> File{Active,
                                    FormatCalibLine(120, 64.04832, 100, "A", true),
                                    FormatCalibLine(300, 12.8, 20, "B", false),
                                    FormatCalibLine(360, 6.4, 10, "C", true),
                                    Other,
                                    FormatCalibLine(60, 1, 1, "D", false),
                                    Active.substr(0, 48) + " 2.0E+0000 4 0    1",
                                    FormatCalibLine(61, 2, 2, "E", false),
                                    "#"};

// Each test starts with the window open on "test.grd" in a scratch folder, its first table shown.
// Questions get the answers pushed to p.answers beforehand, and the texts asked are kept there for
// checking.
class ArchiveWindow : public ::testing::Test {
protected:
    void SetUp() override {
        // The main window comes first, because the archive window needs its run interface.
        form = &p.CreateMain();
        ASSERT_TRUE(form->StartedUp());
        WriteSpace("detect", {"FID", "TCD"});
        WriteSpace("gas", {"N2", "He"});
        WriteSpace("kolon", {"k1", "k2", "k3"});
        WriteSpace("temp", {"50-250"});
        WriteSpace("sm", {"s1", "s2", "s3", W("смесь 4")});
        // The conditions in "stt.dat" decide which tables are listed as active, here those that
        // agree with Active.
        WriteSpace("stt.dat", {Active});
        WriteSpace("test.grd", File);
        // Numbered lines make it visible which of them the attribute names are taken from.
        std::vector<std::string> regn;
        for (int k = 1; k <= 15; ++k) regn.push_back(W("строка ") + std::to_string(k));
        rtl::WriteAll(work.Site() / "regn.txt", Lines(regn));
        // Set after the program's start and before the activation below, which loads the file of
        // this name.
        p.st->files.CalibFileName = "test";
        archive = &p.app.CreateForm<TForm5>(*p.st, p.windows, form->Ui());
        p.windows.Form5 = archive;
        // A known topic to come back to, different from the one the archive window sets.
        p.st->view.HelpTopic = HelpChromatogram;
        archive->Show();
        archive->SimulateActivate();
    }
    // The pointer is still null if SetUp stopped at its first assertion.
    void TearDown() override {
        if (archive) archive->Hide();
    }
    void WriteSpace(const char* name, const std::vector<std::string>& lines) {
        rtl::WriteAll(work.Site() / "space" / name, Lines(lines));
    }
    std::string Grd(const char* name = "test.grd") const {
        return rtl::ReadAll(work.Site() / "space" / name);
    }
    vcl::TStringGrid& Rows() { return *archive->StringGrid1; }
    // The texts of the questions and messages from the given position on, in the order in which
    // they appeared.
    std::vector<std::string> Asked(std::size_t from) const {
        std::vector<std::string> texts;
        for (std::size_t k = from; k < p.answers.Asked().size(); ++k)
            texts.push_back(p.answers.Asked()[k].text);
        return texts;
    }
    // Types through the real cell editor. Qt does not send textEdited for a setText made by the
    // program, so the signal is sent by hand to take the path of a keystroke to the archive.
    void Type(int col, int row, const std::string& text) {
        Rows().Select(col, row);
        Rows().SetEditorMode(true);
        Rows().Editor()->setText(QString::fromUtf8(rtl::W(text).c_str()));
        emit Rows().Editor()->textEdited(Rows().Editor()->text());
        Rows().SetEditorMode(false);
    }
    // Enter goes as a key to the focused field, so the test passes through the window's key
    // handling and not straight to ApplyEntry.
    void Enter(const char* text) {
        archive->Edit1->SetText(text);
        archive->Edit1->setFocus();
        archive->SendKey(vcl::VK_RETURN);
    }

    // Declared before the program, so the folder is removed after the program has been destroyed.
    test::WorkFolder work;
    test::Program p;
    TForm1* form = nullptr;
    TForm5* archive = nullptr;
};

// Follows the file from the list to the attributes, then shows another table, leaves, and comes
// back to a missing file. No value is edited, so the file must keep its bytes.
TEST_F(ArchiveWindow, ShowsTheActiveFileItsTablesRowsAndAttributes) {
    EXPECT_EQ(archive->Caption(), W("Архив градуировок. Активный файл test"));
    EXPECT_EQ(p.st->view.HelpTopic, HelpCalibArchive);
    const vcl::TStringGrid& list = *archive->StringGrid3;
    EXPECT_EQ(list.ColWidth(0), 90);
    EXPECT_GE(list.ColWidth(1), 38);  // wide enough for "Активна" in the screen's font
    ASSERT_EQ(list.RowCount(), 3);
    EXPECT_EQ(list.Row(0), (std::vector<std::string>{W("смесь 4"), W("Активна")}));
    EXPECT_EQ(list.Row(1), (std::vector<std::string>{"s2", ""}));
    EXPECT_EQ(list.Row(2), (std::vector<std::string>{W("смесь 4"), W("Активна")}));

    const int widths[] = {46, 86, 66, 86, 46};
    for (int c = 0; c < 5; ++c) EXPECT_EQ(Rows().ColWidth(c), widths[c]) << c;
    EXPECT_EQ(Rows().Row(0), (std::vector<std::string>{W("t,мин"), W("S,мВ.с"), W("C,1/мл"),
                                                       W("Вещество"), W("Статус")}));
    ASSERT_EQ(Rows().RowCount(), 4);
    // The standard row 1 shows "St" over its switch-off.
    EXPECT_EQ(Rows().Row(1),
              (std::vector<std::string>{"   2.00", "         64.0483", "     100.000", "A", "St"}));
    // Row 3 is switched off as well, but it is not the standard row, so its mark is visible.
    EXPECT_EQ(Rows().Cell(4, 3), W("Выкл"));

    const vcl::TStringGrid& attrs = *archive->StringGrid2;
    EXPECT_EQ(attrs.ColWidth(0), 168);
    EXPECT_EQ(attrs.Col(0),
              (std::vector<std::string>{W("строка 2"), W("строка 4"), W("строка 5"), W("строка 6"),
                                        W("строка 7"), W("строка 8"), W("строка 9"), W("строка 10"),
                                        W("строка 11"), W("строка 12"), W("строка 13")}));
    // The numbers 1, 2, 3, 1 of the heading have become names from the lists, and the mixture's 4
    // has become the fourth entry of "sm". The values between them are shown as numbers.
    EXPECT_EQ(attrs.Col(1),
              (std::vector<std::string>{"FID", "He", "k3", "50-250", "  50", "   0", "  10", "   5",
                                        " 250", " 200", W("смесь 4")}));

    archive->StringGrid3->ClickCell(0, 1);
    EXPECT_EQ(Rows().RowCount(), 2);
    EXPECT_EQ(Rows().Row(1)[3], "D");
    EXPECT_TRUE(p.answers.Asked().empty());
    archive->SimulateDeactivate();
    EXPECT_EQ(p.st->view.HelpTopic, HelpChromatogram);
    EXPECT_TRUE(p.answers.Asked().empty());  // nothing changed, nothing asked
    EXPECT_EQ(Grd(), Lines(File));

    // A missing file is the input/output error, and no table of the file before stays shown.
    p.st->files.CalibFileName = "absent";
    // Activation reads the file again, and that is where the missing one is noticed.
    archive->SimulateActivate();
    ASSERT_EQ(p.answers.Asked().size(), 1u);
    EXPECT_EQ(p.answers.Asked()[0].kind, vcl::BoxKind::Error);
    EXPECT_EQ(archive->Caption(), W("Архив градуировок. Активный файл absent"));
    EXPECT_EQ(list.Cell(0, 0), "");
    EXPECT_EQ(Rows().Cell(3, 1), "");
}

// The window is reached from the main menu and by Ctrl+S.
TEST_F(ArchiveWindow, OpensFromTheMainMenu) {
    // SetUp has left the window open, so it is hidden first; otherwise its being visible would
    // prove nothing.
    archive->Hide();
    form->MainMenu1->Find("N5")->Click();
    EXPECT_TRUE(archive->Visible());
    archive->Hide();
    form->SendKey('S', vcl::ssCtrl);
    EXPECT_TRUE(archive->Visible());
    EXPECT_TRUE(p.answers.Asked().empty());
}

// Closing with a table marked "Del" asks, and OK writes the file without it, the other tables
// byte for byte, the old file kept as ".bak". While another program keeps the working folder
// nothing is written.
TEST_F(ArchiveWindow, ADeletedTableIsRemovedOnCloseAndTheOthersKeptByteForByte) {
    archive->StringGrid3->ClickCell(0, 1);
    archive->SpeedButton11->Click();
    EXPECT_EQ(archive->StringGrid3->Cell(1, 1), "Del");

    {
        // Stands for the other program. The lock is released at the end of this block, so the
        // second close below can save.
        rtl::FileLock other(rtl::FolderLockPath(work.Site()), rtl::FolderWait);
        ASSERT_TRUE(other.Held());
        // Two answers are needed: one for the question whether to save, one for the message that
        // the folder is busy.
        p.answers.Push(vcl::mrOk);
        p.answers.Push(vcl::mrOk);
        archive->Close();
        EXPECT_EQ(Asked(0), (std::vector<std::string>{W("Файл градуировок изменен. Сохранить его?"),
                                                      W("Папка занята другой обработкой")}));
        EXPECT_EQ(Grd(), Lines(File));
    }

    // The activation reads the file again and the earlier mark is gone, so the table has to be
    // marked once more.
    archive->Show();
    archive->SimulateActivate();
    archive->StringGrid3->ClickCell(0, 1);
    archive->SpeedButton11->Click();
    p.answers.Push(vcl::mrOk);
    archive->Close();
    std::vector<std::string> expected = File;
    expected.erase(expected.begin() + 4, expected.begin() + 6);
    EXPECT_EQ(Grd(), Lines(expected));
    EXPECT_EQ(Grd("test.bak"), Lines(File));
    // Two boxes from the first close and one from the second. A further question would mean that
    // the marks of change outlived the save.
    EXPECT_EQ(p.answers.Asked().size(), 3u);  // the close asked once
}

// S* on row 2: 0 and a text that is no number are ignored with the entry kept open, 2 doubles
// the area. Saved on leaving: the switched-off rows keep their mark, row 1 too, although it
// shows "St"; a rewritten table holds the values as the grid shows them.
TEST_F(ArchiveWindow, AFactorIsAppliedOnEnterAndSwitchedOffRowsStayOff) {
    // The factor applies to the row selected in the grid, so the selection matters and not just
    // the button.
    Rows().Select(1, 2);
    archive->SpeedButton4->Click();
    EXPECT_TRUE(archive->Edit1->Visible());
    EXPECT_TRUE(archive->StaticText5->Visible());
    // Both are refused, and the area must still be the old one after each.
    for (const char* ignored : {"0", "abc"}) {
        Enter(ignored);
        EXPECT_TRUE(archive->Edit1->Visible()) << ignored;
        EXPECT_EQ(Rows().Cell(1, 2), "         12.8000") << ignored;
    }
    Enter("2");
    EXPECT_FALSE(archive->Edit1->Visible());
    EXPECT_FALSE(archive->StaticText5->Visible());
    EXPECT_EQ(Rows().Cell(1, 2), "         25.6000");

    p.answers.Push(vcl::mrOk);
    // Leaving asks for the save, and the pushed answer accepts it.
    archive->SimulateDeactivate();
    EXPECT_EQ(Asked(0), (std::vector<std::string>{W("Файл градуировок изменен. Сохранить его?")}));
    std::vector<std::string> expected = File;
    // Row 1 was not edited, but its table was rewritten: 64.04832 comes back as 64.0483, with the
    // four decimals of the grid.
    expected[1] = FormatCalibLine(120, 64.0483, 100, "A", true);
    expected[2] = FormatCalibLine(300, 25.6, 20, "B", false);
    EXPECT_EQ(Grd(), Lines(expected));
}

// The row commands, then a click on another table asks for the changed one; OK saves it.
TEST_F(ArchiveWindow, RowCommandsAreSavedWhenAnotherTableIsShown) {
    // Row 1 loses "St", and the switch-off mark that lay under it shows again.
    Rows().DblClickCell(0, 2);  // row 2 becomes the standard row
    Rows().SetEditorMode(false);
    EXPECT_EQ(Rows().Cell(4, 1), W("Выкл"));
    EXPECT_EQ(Rows().Cell(4, 2), "St");
    archive->SpeedButton3->Click();  // "M": row 2's area and concentration everywhere
    EXPECT_EQ(Rows().Col(1), (std::vector<std::string>{W("S,мВ.с"), "         12.8000",
                                                       "         12.8000", "         12.8000"}));
    // "+" works on the selected row, so row 1 is selected first.
    Rows().Select(0, 1);
    archive->SpeedButton9->Click();  // "+"
    EXPECT_EQ(Rows().Cell(4, 1), "");
    archive->SpeedButton1->Click();  // "I": a copy of row 3, switched on
    ASSERT_EQ(Rows().RowCount(), 5);
    EXPECT_EQ(Rows().Row(4),
              (std::vector<std::string>{"   6.00", "         12.8000", "      20.000", "C", ""}));
    // Renames the copy, so that it can be told from row 3 in the saved file.
    Type(3, 4, "F");
    Rows().Select(0, 4);
    archive->SpeedButton8->Click();  // "-"
    Rows().Select(0, 3);
    archive->SpeedButton10->Click();  // "D"
    EXPECT_EQ(Rows().Cell(4, 3), "Del");
    // The share follows the area. All four areas are 12.8, so each row gets 90 * 12.8 / 51.2 =
    // 22.5; the switched-off row and the one marked "Del" take part as well.
    archive->SpeedButton7->Click();  // "R": 90 shared by the areas of every row
    Enter("90");
    EXPECT_EQ(Rows().Col(2), (std::vector<std::string>{W("C,1/мл"), "      22.500", "      22.500",
                                                       "      22.500", "      22.500"}));
    // Attribute 10, the mixture, is one of those chosen from a list. Its combo box has 64 entries
    // although "sm" has four lines.
    archive->StringGrid2->ClickCell(1, 10);
    ASSERT_TRUE(archive->ComboBox1->Visible());
    EXPECT_EQ(archive->ComboBox1->ItemCount(), 64);
    archive->ComboBox1->Choose(0);
    EXPECT_EQ(archive->StringGrid2->Cell(1, 10), "s1");

    // The answer has to be waiting before the click, because the question comes up within it.
    p.answers.Push(vcl::mrOk);
    archive->StringGrid3->ClickCell(0, 2);
    EXPECT_EQ(Asked(0), (std::vector<std::string>{W("Таблица файла изменена. Сохранить ее?")}));
    // The mixture number in the heading has changed from 4 to 1, row "C" is gone with its "Del",
    // and "F" is written as switched off.
    std::vector<std::string> expected{
        "# 1 2  3   1  50   0  10   5 250 200   0   0   1 1.0E+0000 4 0    1",
        FormatCalibLine(120, 12.8, 22.5, "A", false), FormatCalibLine(300, 12.8, 22.5, "B", false),
        FormatCalibLine(360, 12.8, 22.5, "F", true)};
    // The two other tables and the closing "#" are expected as they were.
    expected.insert(expected.end(), File.begin() + 4, File.end());
    EXPECT_EQ(Grd(), Lines(expected));
    EXPECT_EQ(Grd("test.bak"), Lines(File));
    EXPECT_EQ(Rows().Row(1)[3], "E");  // the table clicked is shown
    // The save has cleared the marks of change, so leaving asks nothing more.
    archive->SimulateDeactivate();
    EXPECT_EQ(p.answers.Asked().size(), 1u);
}

// "K" asks for the changed table first; Cancel keeps the file. The coefficients are shown
// only: "Возврат" brings back the file's rows.
TEST_F(ArchiveWindow, CoefficientViewAndReturn) {
    // An edit that is refused at the question: it must reach neither the file nor the rows shown
    // after the return. Rows 2 and 3 share one coefficient because 20 / 12.8 and 10 / 6.4 are both
    // 1.5625.
    Type(3, 3, "X");
    p.answers.Push(vcl::mrCancel);
    archive->SpeedButton6->Click();
    EXPECT_EQ(Asked(0), (std::vector<std::string>{W("Файл изменен. Сохранить его?")}));
    EXPECT_EQ(Rows().Row(0)[1], "           K");
    EXPECT_EQ(Rows().Row(0)[2], "");
    // K = (C/S) / (C_st/S_st): row 2 (20 / 12.8) / (100 / 64.04832).
    EXPECT_EQ(Rows().Col(1), (std::vector<std::string>{"           K", "         1.00000",
                                                       "         1.00075", "         1.00075"}));
    EXPECT_EQ(Rows().Cell(2, 2), "");
    EXPECT_FALSE(archive->Panel3->Visible());
    EXPECT_TRUE(archive->SpeedButton12->Visible());

    archive->SpeedButton12->Click();
    EXPECT_TRUE(archive->Panel3->Visible());
    EXPECT_FALSE(archive->SpeedButton12->Visible());
    EXPECT_EQ(Rows().Row(0)[1], W("S,мВ.с"));
    // The name is "C" again and not "X", since the rows were read from the file.
    EXPECT_EQ(Rows().Row(3)[3], "C");
    // One question in the whole test: after the rows are read again nothing counts as changed.
    archive->SimulateDeactivate();
    EXPECT_EQ(p.answers.Asked().size(), 1u);
    EXPECT_EQ(Grd(), Lines(File));
}

// The file choice asks for the changes, then opens the calibration folder's ".grd" files.
TEST_F(ArchiveWindow, ChoosingAnotherFile) {
    // Has a single table whose conditions are not the active ones, so its mark stays empty.
    WriteSpace("second.grd", {Other, FormatCalibLine(1, 1, 1, "Z", false), "#"});
    Type(3, 1, "X");
    // The Cancel belongs to the question about the changes; the file goes to the dialog that
    // follows it.
    p.answers.Push(vcl::mrCancel);
    p.answers.PushFiles({work.Site() / "space" / "second.grd"});
    archive->SpeedButton2->Click();
    ASSERT_EQ(p.answers.Asked().size(), 2u);
    EXPECT_EQ(p.answers.Asked()[0].text, W("Файл изменен. Сохранить его?"));
    const vcl::FileDialogOptions& o = p.answers.Asked()[1].file;
    EXPECT_EQ(o.Title, W("Файлы градуировок"));
    EXPECT_EQ(o.Filter, "*.grd |*.grd");
    EXPECT_EQ(o.InitialDir, CalibFolder(p.st->files));
    EXPECT_EQ(p.st->files.CalibFileName.str(), "second");
    EXPECT_EQ(archive->Caption(), W("Архив градуировок. Активный файл second"));
    EXPECT_EQ(archive->StringGrid3->Row(0), (std::vector<std::string>{"s2", ""}));
    EXPECT_EQ(Rows().Row(1)[3], "Z");
    // The new file is unchanged, so leaving it brings no further question.
    archive->SimulateDeactivate();
    EXPECT_EQ(p.answers.Asked().size(), 2u);
    // The edit to the first file was given up with Cancel, and its bytes are as before.
    EXPECT_EQ(Grd(), Lines(File));
}

// "St" beside the processed sample's table: the rows whose status was emptied become a table
// at the end of the active calibration, which need not exist yet.
class CalibrationEntry : public test::OpenedSample {
protected:
    // Prepares two rows of the main window's table for entry and works out in table the lines they
    // should give in the file.
    void SetUp() override {
        test::OpenedSample::SetUp();
        // The base set-up may skip or fail. This one must then stop too, as the sample it relies
        // on is not there.
        if (IsSkipped() || HasFatalFailure()) return;
        form->SendChar('\r');
        ASSERT_TRUE(form->SpeedButton23->Visible());
        ASSERT_GE(p.st->peaks.Count, 2);
        vcl::TStringGrid& g = *form->StringGrid1;
        // Columns 7, 8 and 9 are concentration, substance and status. An emptied status is what
        // selects a row for the entry; row 2 keeps the substance it has.
        g.SetCell(7, 1, "12.5");
        g.SetCell(8, 1, "first");
        g.SetCell(9, 1, "");
        g.SetCell(7, 2, "3");
        g.SetCell(9, 2, "");
        // Names a calibration that does not exist yet; each test decides whether to create it.
        p.st->files.CalibFileName = "entered";
        grd = work.Site() / "space" / "entered.grd";
        // The time of one point in seconds. With a ratio of 0.1 a peak whose top is at point 1200
        // gets the time 120.
        const double perPoint = p.st->chrom.Decimation / p.st->chrom.AdcFrequency;
        // A table starts with the line of its conditions, followed by one line for each row
        // entered.
        table = {ConditionsLine(p.st->chrom)};
        for (int r = 1; r <= 2; ++r)
            table.push_back(FormatCalibLine(rtl::Round(p.st->peaks.Apex[r] * perPoint),
                                            rtl::ValReal(g.Cell(5, r)) * 6.404832,
                                            rtl::ValReal(g.Cell(7, r)), g.Cell(8, r), false));
    }
    fs::path grd;
    std::vector<std::string> table;
};

// The first press creates the file with the table and its "#". The second adds the same table once
// more, without looking for a duplicate.
TEST_F(CalibrationEntry, AppendsToTheActiveCalibrationAndCreatesAMissingOne) {
    form->SpeedButton23->Click();
    std::vector<std::string> expected = table;
    expected.push_back("#");
    EXPECT_EQ(rtl::ReadAll(grd), Lines(expected));
    // The substance starts at character 47 of a row's line and runs to its end.
    EXPECT_EQ(table[1].substr(47), "first");

    form->SpeedButton23->Click();
    // The new table goes before the closing "#", so the file still has one such line, at its end.
    expected.insert(expected.end() - 1, table.begin(), table.end());
    EXPECT_EQ(rtl::ReadAll(grd), Lines(expected));
    EXPECT_TRUE(p.answers.Asked().empty());
}

// The file has a heading and one row but no "#", so a table cannot be added before it. The user
// gets a message and the file keeps its bytes.
TEST_F(CalibrationEntry, AFileWithoutItsFinalLineIsRefused) {
    const std::string cut = Lines({table[0], table[1]});
    rtl::WriteAll(grd, cut);
    form->SpeedButton23->Click();
    ASSERT_EQ(p.answers.Asked().size(), 1u);
    EXPECT_EQ(p.answers.Asked()[0].kind, vcl::BoxKind::Information);
    EXPECT_EQ(p.answers.Asked()[0].text, UnterminatedCalibText(p.st->files));
    EXPECT_EQ(rtl::ReadAll(grd), cut);
}

}  // namespace
}  // namespace vd::proc
