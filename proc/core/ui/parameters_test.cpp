// The processing parameters: the grid's rows, typing and choosing, methods and channels.
#include "proc/core/ui/parameters.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/core/config.h"
#include "proc/core/method.h"
#include "proc/core/ui/parameter_rows.h"
#include "proc/app/ui_testing.h"

namespace vd::proc {
namespace {

using rtl::W;
using test::Program;
using test::WorkFolder;

// At 25 Hz the lower bound is 40 ms, so the filter time of 300 is shown unchanged. The criterion
// and the quantitative method keep their default 0, which hides rows 5, 6, 8 and 9.
std::unique_ptr<ProcState> Parameters() {
    auto st = std::make_unique<ProcState>();
    ProcessingMethod& m = st->method;
    st->chrom.AdcFrequency = 25;
    m.FilterTimeMs = 300;
    m.MinPeakMv = 0.125;
    m.MarkingMode = MarkFile;
    m.RtTolerancePct = 5;
    m.RefPeakNo = 3;
    m.RefSubstance = W("бензол");
    m.StdPeakNo = 2;
    m.StdAmount = 2.5;
    m.StdDivisor = 10;
    m.AreaMethod = 1;
    m.MethodName = "uvs.trp";
    return st;
}

// Checks the rows twice on one state, first with both choices at 0 and then at 1, so the same four
// rows are seen blank and filled.
TEST(ParameterRows, ShownValuesAndTheRowsTheChoicesHide) {
    auto st = Parameters();
    auto rows = ShowParameterRows(*st);
    EXPECT_EQ(rows[0].Caption, W("Постоянная времени фильтрации Тф, мс"));
    EXPECT_EQ(rows[0].Value, "     300");
    // 0.125 lies exactly between two hundredths, and the expected text fixes that the half is
    // rounded up.
    EXPECT_EQ(rows[1].Value, "    0.13");
    EXPECT_EQ(rows[2].Value, W("Файл"));
    EXPECT_EQ(rows[3].Value, W("t абс"));
    EXPECT_EQ(rows[4].Value, "     5.0");
    EXPECT_EQ(rows[7].Value, W("АбсГр"));
    EXPECT_EQ(rows[10].Value, W("ДемокрРазд"));
    EXPECT_EQ(rows[11].Caption, W("Методика"));
    EXPECT_EQ(rows[11].Value, "uvs");
    // "t абс" and "АбсГр" leave the reference and standard rows empty.
    for (int r : {5, 6, 8, 9}) {
        // Caption and value are checked separately, since a blank value beside a visible caption
        // would still look like a row.
        EXPECT_TRUE(rows[r].Caption.empty()) << r;
        EXPECT_TRUE(rows[r].Value.empty()) << r;
    }

    st->method.IdentCriterion = 1;
    st->method.QuantMethod = 1;
    st->files.MethodsByChannel = true;
    // The rows are a copy made at the time of the call, so they are built again after the fields
    // change.
    rows = ShowParameterRows(*st);
    EXPECT_EQ(rows[5].Caption, W("Номер опорного пика N опор"));
    EXPECT_EQ(rows[5].Value, "       3");
    EXPECT_EQ(rows[6].Value, W("бензол"));
    EXPECT_EQ(rows[8].Value, "       2");
    EXPECT_EQ(rows[9].Caption, W("Концентрация стандартного вещества C st"));
    // Amount and divisor are each padded to seven characters, with two and three decimals, which
    // puts spaces after the slash as well.
    EXPECT_EQ(rows[9].Value, "   2.50/ 10.000");
    EXPECT_EQ(rows[11].Caption, W("Методика ЖЕСТКО"));
}

TEST(ParameterRows, FilterTimeIsRaisedToOneRawSample) {
    struct Case {
        double frequency;
        int16_t in, shown;
    };
    // At 8 Hz the bound is 125: 100 is raised, 125 equals it and stays, and 300 is above it. The
    // other two give 1000 / 6.25 = 160 and 1000 / 32 = 31.25, shown as 31.
    const Case cases[] = {
        {8, 100, 125}, {8, 125, 125}, {8, 300, 300}, {6.25, 100, 160}, {32, 20, 31}};
    for (const Case& c : cases) {
        auto st = Parameters();
        st->chrom.AdcFrequency = c.frequency;
        st->method.FilterTimeMs = c.in;
        EXPECT_EQ(ShowParameterRows(*st)[0].Value, rtl::Str(c.shown, 8)) << c.frequency;
        // The record itself is checked besides the text, because showing the rows is what raises
        // the stored value.
        EXPECT_EQ(st->method.FilterTimeMs, c.shown);
    }
}

TEST(ParameterRows, TypedTextsAndChoicesChangeTheParametersAndUnnameTheMethod) {
    struct Case {
        int row;
        const char* text;
        // A pointer to member lets one loop check different fields. Row 9 appears more than once
        // because its single text sets both the amount and the divisor.
        double ProcessingMethod::*real;
        double expected;
    };
    const Case reals[] = {{1, "0.5", &ProcessingMethod::MinPeakMv, 0.5},
                          {1, "abc", &ProcessingMethod::MinPeakMv, 0},
                          {4, " 7.5 ", &ProcessingMethod::RtTolerancePct, 7.5},
                          {9, "2.5/10", &ProcessingMethod::StdAmount, 2.5},
                          {9, "2.5/10", &ProcessingMethod::StdDivisor, 10},
                          {9, "4", &ProcessingMethod::StdDivisor, 0}};
    for (const Case& c : reals) {
        // A fresh state for each case, so the "?" seen below comes from this edit and not from an
        // earlier one.
        auto st = Parameters();
        ApplyCellText(*st, c.row, c.text);
        EXPECT_EQ(st->method.*c.real, c.expected) << c.row << " " << c.text;
        EXPECT_EQ(st->method.MethodName.str(), "?");
    }
    auto st = Parameters();
    ApplyCellText(*st, 0, "250");
    ApplyCellText(*st, 5, "4");
    ApplyCellText(*st, 8, "x");
    // Forty characters are typed and 32 are expected back. ApplyCellText passes the text on whole,
    // so the cut is made by the field's assignment.
    ApplyCellText(*st, 6, std::string(40, 'a'));
    EXPECT_EQ(st->method.FilterTimeMs, 250);
    EXPECT_EQ(st->method.RefPeakNo, 4);
    EXPECT_EQ(st->method.StdPeakNo, 0);
    EXPECT_EQ(st->method.RefSubstance.str(), std::string(32, 'a'));

    struct Choice {
        int row, index;
        int marking, criterion, quant, area;
    };
    // The starting numbers are 2, 0, 0, 1. The first four cases change one of them each, and the
    // last picks slot 5 of a two-item list, which is empty, so all four stay.
    const Choice choices[] = {{2, 3, 3, 0, 0, 1},
                              {3, 1, 2, 1, 0, 1},
                              {7, 1, 2, 0, 1, 1},
                              {10, 0, 2, 0, 0, 0},
                              {3, 5, 2, 0, 0, 1}};
    for (const Choice& c : choices) {
        auto s = Parameters();
        ApplyChoice(*s, c.row, c.index);
        EXPECT_EQ(s->method.MarkingMode, c.marking) << c.row << "/" << c.index;
        EXPECT_EQ(s->method.IdentCriterion, c.criterion) << c.row << "/" << c.index;
        EXPECT_EQ(s->method.QuantMethod, c.quant) << c.row << "/" << c.index;
        EXPECT_EQ(s->method.AreaMethod, c.area) << c.row << "/" << c.index;
    }
    EXPECT_EQ(ChoiceItems(2).size(), 8u);
    EXPECT_EQ(ChoiceItems(2)[3], W("Комбин"));
    // The marking texts fill slots 0 to 3, so slot 4 is the first unused one.
    EXPECT_TRUE(ChoiceItems(2)[4].empty());
}

TEST(ParameterRows, MethodNameOfAChosenFile) {
    struct Case {
        const char* path;
        const char* name;
    };
    // The cases cover the folder in different letter case, a name longer than 12 characters, a
    // subfolder that stays in the name, and a file outside the folder, where the last path part is
    // used.
    const Case cases[] = {{"/w/site/space/uvs.trp", "uvs"},
                          {"/w/site/SPACE/averyverylongname.trp", "averyverylon"},
                          {"/w/site/Space/sub/a.trp", "sub/a"},
                          {"/elsewhere/gaz.trp", "gaz"}};
    for (const Case& c : cases) EXPECT_EQ(MethodNameOfPath(c.path), c.name) << c.path;
}

// Runs the form inside the whole program on a working folder. The folder is declared before the
// program, so it is constructed first and destroyed after it.
class ParametersForm : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp keeps the test body from running, so the null form pointer is never
        // used.
        if (!work.Installed()) GTEST_SKIP() << "needs the installed site's methods";
        main = &p.CreateMain();
        // The form is created after the main window has started up, and a failed start ends the
        // set-up before the form exists.
        ASSERT_TRUE(main->StartedUp());
        form = &p.app.CreateForm<TForm3>(*p.st, p.windows);
    }
    std::filesystem::path Space(const char* name) { return work.Site() / "space" / name; }
    WorkFolder work;
    Program p;
    TForm1* main = nullptr;
    TForm3* form = nullptr;
};

TEST_F(ParametersForm, ChoosingInTheGridShowsTheRowsOfTheChoice) {
    EXPECT_EQ(form->Caption(), W("Параметры обработки"));
    form->Show();
    // The loaded method might already use the other criterion; setting 0 makes choosing item 1 a
    // real change.
    p.st->method.IdentCriterion = 0;
    form->ShowParameters();
    form->StringGrid1->ClickCell(1, 3);
    EXPECT_TRUE(p.st->ParametersChanged);
    // An assertion rather than an expectation, because the lines after it work with the open list.
    ASSERT_TRUE(form->ComboBox1->Visible());
    EXPECT_EQ(form->ComboBox1->Top(), form->StringGrid1->Top() + 3 * 17);
    EXPECT_EQ(form->ComboBox1->ItemCount(), 8);
    // Goes through ComboBox1Click, which stores the index, hides the list and redraws, so row 5
    // gains its caption and the method loses its name.
    form->ComboBox1->Choose(1);
    EXPECT_FALSE(form->ComboBox1->Visible());
    EXPECT_EQ(p.st->method.IdentCriterion, 1);
    EXPECT_EQ(form->StringGrid1->Cell(1, 3), W("t отн"));
    EXPECT_EQ(form->StringGrid1->Cell(0, 5), W("Номер опорного пика N опор"));
    EXPECT_EQ(form->StringGrid1->Cell(1, 11), "?");
    // A click on the standard's row alone changes nothing to reopen for.
    form->StringGrid1->ClickCell(1, 9);
    EXPECT_FALSE(p.st->ParametersChanged);
    form->Hide();
}

TEST_F(ParametersForm, SavingUnderAnExistingNameAndCancellingKeepsTheFile) {
    form->Show();
    const std::string before = rtl::ReadAll(rtl::Resolve(Space("gaz.trp")));
    // Answers are queued before the boxes appear and in the order they will be asked: the notice
    // of SpeedButton1Click, then the question of SaveMethod.
    p.answers.Push(vcl::mrOk);      // the naming notice
    p.answers.Push(vcl::mrCancel);  // "... уже есть. Переписать?"
    form->SpeedButton1->Click();
    EXPECT_TRUE(form->NamingMode());
    form->StringGrid1->SetCell(1, 11, "gaz");
    // Selects the name row. FormKeyPress accepts Enter on that row alone, so without this click
    // nothing would be saved.
    form->StringGrid1->ClickCell(1, 11);
    EXPECT_TRUE(p.answers.Asked().size() == 1u);  // no file dialog while naming
    form->SendChar('\r');
    ASSERT_EQ(p.answers.Asked().size(), 2u);
    EXPECT_EQ(p.answers.Asked()[1].kind, vcl::BoxKind::ConfirmOkCancel);
    // The file's bytes match those read at the start, so the refused save wrote nothing into it.
    EXPECT_EQ(rtl::ReadAll(rtl::Resolve(Space("gaz.trp"))), before);
    EXPECT_EQ(form->StringGrid1->Cell(1, 11), "?");
    EXPECT_FALSE(form->NamingMode());

    // A new name is written.
    p.answers.Push(vcl::mrOk);
    form->SpeedButton1->Click();
    form->StringGrid1->ClickCell(1, 11);
    form->StringGrid1->SetCell(1, 11, "newone");
    form->SendChar('\r');
    EXPECT_TRUE(rtl::Exists(Space("newone.trp")));
    EXPECT_EQ(form->StringGrid1->Cell(1, 11), "newone");
    form->Hide();
}

TEST_F(ParametersForm, MethodsComeFromTheSpaceFolderAndBindToChannels) {
    form->Show();
    // The same file is read separately into its own record, so the values expected below do not
    // depend on the form.
    ProcessingMethod uvs;
    ReadMethodFile(uvs, rtl::Resolve(Space("uvs.trp")));
    p.answers.PushFiles({rtl::Resolve(Space("uvs.trp"))});
    form->StringGrid1->ClickCell(1, 11);
    ASSERT_EQ(p.answers.Asked().size(), 1u);
    EXPECT_EQ(p.answers.Asked()[0].file.Title, W("Методики обработки"));
    EXPECT_EQ(p.st->method.MethodName.str(), "uvs");
    // The form starts from 16 Hz, where 1000 / 16 = 62.5 rounds to 63, so a shorter filter time
    // from the file is raised when the grid is redrawn.
    EXPECT_EQ(p.st->method.FilterTimeMs, std::max<int16_t>(uvs.FilterTimeMs, 63));
    EXPECT_EQ(p.st->method.MinPeakMv, uvs.MinPeakMv);

    p.answers.PushFiles({rtl::Resolve(Space("gaz.trp"))});
    form->StringGrid2->ClickCell(1, 1);
    // Grid row 1 is channel B and entry 2 of the array. The extension is kept here, unlike in the
    // method and calibration names.
    EXPECT_EQ(p.st->files.ChannelMethods[2].str(), "gaz.trp");
    EXPECT_EQ(form->StringGrid2->Cell(1, 1), "gaz.trp");

    p.answers.PushFiles({rtl::Resolve(Space("uvs1.grd"))});
    form->SpeedButton2->Click();
    EXPECT_EQ(p.st->files.CalibFileName.str(), "uvs1");
    EXPECT_EQ(form->Label1->Caption(), "uvs1");

    // The starting value comes from the site's configuration, so the test remembers it and checks
    // that the button reverses it.
    const bool bound = p.st->files.MethodsByChannel;
    form->SpeedButton3->Click();
    EXPECT_EQ(p.st->files.MethodsByChannel, !bound);
    EXPECT_EQ(form->StringGrid1->Cell(0, 11), bound ? W("Методика") : W("Методика ЖЕСТКО"));
    form->Hide();
}

// The dead time is typed like the method's values but lives in "suit.dat": the method keeps
// its name, the marking is not redone for it, and the next start reads it back.
TEST_F(ParametersForm, DeadTimeRowIsKeptBesideTheMethod) {
    form->Show();
    // Activation records the current dead time; the deactivation below compares with it to decide
    // whether to write the file.
    form->SimulateActivate();
    const std::string method = p.st->method.MethodName.str();
    const std::string treat = rtl::ReadAll(rtl::Resolve(Space("treat.dat")));
    EXPECT_EQ(form->StringGrid1->Cell(0, kDeadTimeRow), W("Время удерживания несорбируемого, мин"));
    EXPECT_EQ(form->StringGrid1->Cell(1, kDeadTimeRow), "   0.000");
    form->StringGrid1->ClickCell(1, kDeadTimeRow);
    EXPECT_FALSE(p.st->ParametersChanged);
    // Calls the grid's handler directly, so the state changes while the cell's own text does not;
    // the later ShowParameters brings the cell up to date.
    form->StringGrid1->OnSetEditText(1, kDeadTimeRow, "1.5");
    EXPECT_EQ(p.st->DeadTimeMin, 1.5);
    EXPECT_EQ(p.st->method.MethodName.str(), method);
    // Typing alone writes no file; that waits until the window is left.
    EXPECT_FALSE(rtl::Exists(Space("suit.dat")));
    form->SimulateDeactivate();
    EXPECT_EQ(rtl::ReadAll(rtl::Resolve(Space("suit.dat"))), "1.5000\r\n");
    // The stored treat.dat is unchanged byte for byte, so the dead time went to its own file
    // alone.
    EXPECT_EQ(rtl::ReadAll(rtl::Resolve(Space("treat.dat"))), treat);
    form->ShowParameters();
    EXPECT_EQ(form->StringGrid1->Cell(1, kDeadTimeRow), "   1.500");

    // A new state stands in for the next start, so the value can come only from the files in the
    // folder.
    auto again = std::make_unique<ProcState>();
    ReadConfiguration(*again, work.Site());
    EXPECT_EQ(again->DeadTimeMin, 1.5);
    // Garbage typed is no dead time.
    form->StringGrid1->OnSetEditText(1, kDeadTimeRow, "-2");
    // -2 is a well-formed number, so it is SaneDeadTime that turns it into 0.
    EXPECT_EQ(p.st->DeadTimeMin, 0);
    form->Hide();
}

}  // namespace
}  // namespace vd::proc
