// The protocol settings windows: the HTML settings, the media and limits, the selective sums.
#include <gtest/gtest.h>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/reports/ui/excel_settings.h"
#include "proc/reports/ui/html_settings.h"
#include "proc/reports/ui/media_limits.h"
#include "proc/reports/ui/selective_sums.h"
#include "tests/support/testsupport.h"

namespace vd::proc {
namespace {

namespace fs = std::filesystem;
using rtl::W;

// Ends each line with CR LF, the last one too, so the same helper can write the input files and
// spell out the exact bytes expected in komp.dat.
std::string Lines(std::initializer_list<std::string> lines) {
    std::string t;
    for (const std::string& l : lines) t += l + "\r\n";
    return t;
}

// Gives each test a fresh work directory with its own settings, limits and mask, and three forms
// created over the same state. The windows are shown by the tests, so a test can still change the
// files before a form reads them.
class ProtocolWindows : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "doc");
        st.files.WorkDir = dir.path().string();
        // The second line is the current medium, the third the template name, and the last two are
        // the texts of the edit boxes in TForm10.
        test::WriteBytes(dir / "prot.dat", Lines({"v", W("Вода"), "p.htm", "5", "op"}));
        // The media come first, one to a line, then a line of 13 dashes, then one line for each
        // substance with its limits in the order of the media.
        test::WriteBytes(dir / "komp.dat",
                         Lines({W("Воздух"), W("Вода"), W("Почва"), std::string(13, '-'),
                                W("бензол смесь                 0.100     0.300     1.000")}));
        std::string mask;
        // Only row 2 has marks, for sums 2 and 3, so a shift by a row or a column would show.
        for (int d = 1; d <= MaskRows; ++d) mask += d == 2 ? "011000\r\n" : "000000\r\n";
        test::WriteBytes(dir / "mask.dat", mask);
        f10 = &app.CreateForm<TForm10>(st, windows);
        // TForm11 reaches TForm10 through this pointer when the current medium changes.
        windows.Form10 = f10;
        f11 = &app.CreateForm<TForm11>(st, windows);
        windows.Form11 = f11;
        f12 = &app.CreateForm<TForm12>(st);
        windows.Form12 = f12;
    }
    std::vector<std::string> Prot() { return rtl::ReadLines(dir / "prot.dat"); }
    // Declared first and so destroyed last: the directory outlasts the application and the state
    // that use it.
    test::TempDir dir;
    vcl::ScriptedAnswers answers;
    vcl::Application app{W("ВД-6. Обработка.")};
    ProcState st;
    ProcWindows windows;
    TForm10* f10 = nullptr;
    TForm11* f11 = nullptr;
    TForm12* f12 = nullptr;
};

TEST_F(ProtocolWindows, HtmlSettingsShowAndStoreTheFiveLines) {
    f10->Show();
    f10->SimulateActivate();
    EXPECT_EQ(f10->Label1->Caption(), "p.htm");
    EXPECT_EQ(f10->Label5->Caption(), W("Вода"));
    EXPECT_EQ(f10->Edit1->Text(), "5");
    EXPECT_EQ(st.view.HelpTopic, 25);
    // The answer is queued before the click, because the dialog takes it while the click is being
    // handled.
    answers.PushFiles({dir / "DOC" / "protocol_long_name.htm"});
    f10->SpeedButton1->Click();
    ASSERT_EQ(answers.Asked().size(), 1u);
    EXPECT_EQ(answers.Asked()[0].file.Title, W("Выбор бланка"));
    EXPECT_EQ(answers.Asked()[0].file.Filter, "*.htm |*.htm");
    // The template name is cut to its first 12 characters, and the shortened form is also what
    // reaches the file.
    EXPECT_EQ(f10->Label1->Caption(), "protocol_lon");
    f10->Edit2->SetText(W("Петров"));
    char enter = '\r';
    f10->Edit2KeyPress(enter);
    f10->Edit1->SetText("17");
    // Leaving the window is what stores the settings, so the edits must come before it.
    f10->SimulateDeactivate();
    EXPECT_EQ(Prot(), (std::vector<std::string>{"v", W("Вода"), "protocol_lon", "17", W("Петров")}));
    EXPECT_EQ(TemplateNameOf(fs::path("/elsewhere/x.htm")), "x.htm");
}

TEST_F(ProtocolWindows, MediaTableEditsAndTheCurrentMedium) {
    f10->Show();
    f10->SimulateActivate();
    f11->Show();
    // The list counts from 0, so the second medium of the file has index 1.
    EXPECT_EQ(f11->ComboBox1->ItemIndex(), 1);
    EXPECT_EQ(f11->StringGrid1->Cell(2, 0), W("Вода"));
    EXPECT_EQ(f11->StringGrid1->Cell(3, 1), "1.000");
    // removing the current medium makes the one before it current, here and in TForm10
    f11->StringGrid1->Select(2, 1);
    answers.Push(vcl::mrOk);
    f11->SpeedButton2->Click();
    EXPECT_EQ(answers.Asked().back().text, W("Удалить столбец \"Вода\" из таблицы?"));
    // The settings file already names the new medium, although the table has not been saved yet.
    EXPECT_EQ(Prot()[1], W("Воздух"));
    EXPECT_EQ(f10->Label5->Caption(), W("Воздух"));
    // The limit of the third medium has moved from column 3 to column 2 along with its heading.
    EXPECT_EQ(f11->StringGrid1->Cell(2, 1), "1.000");
    // a substance inserted at the current row, a limit typed, the row's removal asked by name
    f11->StringGrid1->Select(1, 1);
    f11->SpeedButton4->Click();
    f11->Edit2->SetText(W("толуол"));
    char enter = '\r';
    f11->Edit2KeyPress(enter);
    EXPECT_EQ(f11->StringGrid1->Cell(0, 1), W("толуол"));
    // Calls the handler directly, as the grid does for typed text. After the removal, column 2 is
    // the medium that was third.
    f11->StringGrid1->OnSetEditText(2, 1, "0.5");
    // The inserted substance took row 1, so the first one now stands in row 2.
    f11->StringGrid1->Select(1, 2);
    // The removal is refused, and the saved file below must therefore still hold that row.
    answers.Push(vcl::mrCancel);
    f11->SpeedButton5->Click();
    EXPECT_EQ(answers.Asked().back().text, W("Удалить строку \"бензол\" из таблицы?"));
    answers.Push(vcl::mrOk);
    f11->Close();
    EXPECT_EQ(answers.Asked().back().text, W("Таблица изменена. Сохранить ее?"));
    // The typed 0.5 is written with three decimals, and the limit never entered stays blank, so
    // the value keeps to its own column.
    EXPECT_EQ(test::ReadBytes(dir / "komp.dat"),
              Lines({W("Воздух"), W("Почва"), std::string(13, '-'),
                     W("толуол                                 0.500"),
                     W("бензол смесь                 0.100     1.000")}));
}

TEST_F(ProtocolWindows, SelectiveSumsKeepEachSumInItsColumn) {
    f12->Show();
    f12->SimulateActivate();
    EXPECT_EQ(f12->StringGrid1->Cell(0, 0), W("№ п."));
    EXPECT_EQ(f12->StringGrid1->Cell(6, 0), "EC6");
    EXPECT_EQ(f12->StringGrid1->Cell(0, 32), " 32");
    EXPECT_EQ(f12->StringGrid1->Cell(2, 2), "1");
    EXPECT_EQ(st.view.HelpTopic, 27);
    // Emptying a cell must turn into "0" in the file. If the character were dropped instead, the
    // mark of sum 3 would slide to sum 2.
    f12->StringGrid1->SetCell(2, 2, "");
    f12->StringGrid1->SetCell(4, 32, "1");
    f12->SimulateDeactivate();
    const auto lines = rtl::ReadLines(dir / "mask.dat");
    ASSERT_EQ(lines.size(), 32u);
    EXPECT_EQ(lines[1], "001000");
    // The mark in the last row checks that the mask is read from the grid to its very end.
    EXPECT_EQ(lines[31], "000100");
}

TEST_F(ProtocolWindows, SpreadsheetSettingsChooseAnXlsxTemplate) {
    test::WriteBytes(dir / "protex.dat", Lines({"prot1.xlsx", "3", W("Иванова")}));
    // Only this test needs TForm16, so the form and its settings file are made here and not in
    // SetUp.
    auto& f16 = app.CreateForm<TForm16>(st);
    f16.Show();
    f16.SimulateActivate();
    EXPECT_EQ(f16.Label1->Caption(), "prot1.xlsx");
    EXPECT_EQ(f16.Edit1->Text(), "3");
    EXPECT_EQ(st.view.HelpTopic, 38);
    answers.PushFiles({dir / "doc" / "z2.xlsx"});
    f16.SpeedButton1->Click();
    EXPECT_EQ(answers.Asked().back().file.Filter, "*.xlsx |*.xlsx");
    f16.Edit1->SetText("8");
    f16.Edit2->SetText(W("Петров"));
    // The chosen template and both texts are written together when the window is left.
    f16.SimulateDeactivate();
    EXPECT_EQ(rtl::ReadLines(dir / "protex.dat"),
              (std::vector<std::string>{"z2.xlsx", "8", W("Петров")}));
}

}  // namespace
}  // namespace vd::proc
