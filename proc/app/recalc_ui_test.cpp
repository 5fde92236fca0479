// The recalculations of the menu "Дополнительно" on the sample chromatograms, driven by their
// shortcuts, the panels' edits and buttons: the grid, the help topic, "tabl.txt" and the
// panels' files afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numeric>

#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/app/ui_testing.h"
#include "proc/app/vd6main.h"
#include "proc/calib/recalc.h"

namespace vd::proc {
namespace {

using rtl::W;
using test::OpenedSample;

// Runs the averaging, normalization, modification and normal conditions recalculations on
// processed tables and checks that the grid and "tabl.txt" tell the same story. Enter first builds
// a table, for one file or for a whole series, and each recalculation then works on what the one
// before it left. The helpers read the grid as text or numbers, with row 0 for the headings,
// column 7 for the concentration and column 8 for the substance. Since the results are rounded to
// three decimals, comparisons allow half a unit of the last one.
class Recalculations : public OpenedSample {
protected:
    // The chooser's multiple selection processed file by file with Enter.
    void ProcessSeries(const std::vector<std::string>& names) {
        ProgramFiles& f = p.st->files;
        // The size is held in one byte, so a series may have at most 255 names; it also needs at
        // least one, because names[0] is read below.
        f.BatchSize = static_cast<uint8_t>(names.size());
        for (std::size_t i = 0; i < names.size(); ++i) f.BatchNames[i + 1] = names[i];
        f.ChromFileName = names[0];
        ASSERT_TRUE(AcceptChooserSelection(*p.st, form->Ui()));
        // One Enter for each file; the last one brings up the summary table, whose title proves
        // that the whole series went through.
        for (std::size_t i = 0; i < names.size(); ++i) form->SendChar('\r');
        ASSERT_EQ(form->StaticText1->Caption(), W("Суммарная таблица пиков"));
    }
    fs::path Work(const char* name) const { return work.Site() / name; }
    std::vector<std::string> Tabl() const { return rtl::ReadLines(Work("tabl.txt")); }
    std::string Cell(int col, int row) const { return form->StringGrid1->Cell(col, row); }
    double Value(int col, int row) const { return rtl::ValReal(Cell(col, row)); }
    int Rows() const { return form->StringGrid1->RowCount() - 1; }
    std::vector<double> Concentrations() const {
        std::vector<double> c;
        // Element k of the result belongs to grid row k + 1, because the heading row is skipped.
        for (int r = 1; r <= Rows(); ++r) c.push_back(Value(7, r));
        return c;
    }
    void Type(vcl::TEdit* edit, const std::string& text) {
        // The characters are sent to the form, which passes them to the focused control, so
        // without the focus they would act as commands of the view.
        edit->SetFocus();
        edit->SetText("");
        for (char c : text) form->SendChar(c);
        // Fails if the edit refused or changed a character, before a wrong value can spoil the
        // recalculation.
        ASSERT_EQ(edit->Text(), text);
    }
    uint16_t Topic() const { return p.st->view.HelpTopic; }
    vcl::TMenuItem& Item(const char* name) { return *form->MainMenu1->Find(name); }
};

// Three chromatograms of five peaks: the second is the same sample's run with no substance
// found, the third a copy of the first, so every mean is two thirds of the first run's value
// plus a third of the second's.
TEST_F(Recalculations, AveragedByPeakNumberThenNormalized) {
    const fs::path samples = work.Site() / "data" / "samples";
    fs::copy_file(samples / "H5a.hrm", samples / "H7a.hrm");
    ProcessSeries({"H5a.hrm", "H3a.hrm", "H7a.hrm"});
    struct Mean {
        double h = 0, s = 0, c = 0;
        int n = 0;
        std::string name;
    };
    // The expected means are worked out here from "arc.txt", grouped by peak number, independently
    // of the averaging under test.
    std::map<int64_t, Mean> means;
    const std::vector<std::string> arc = rtl::ReadLines(Work("arc.txt"));
    // Three lines come before the peaks: a rule, the headings and another rule.
    for (std::size_t n = 3; n < arc.size(); ++n) {
        const TableRowValues v = ReadRowValues(arc[n]);
        Mean& m = means[v.Number];
        m.h += v.Height;
        m.s += v.Area;
        m.c += v.Conc;
        ++m.n;
        // Each run overwrites the name, so the one from the last run stays. That is H7a.hrm, the
        // copy with substances found, and not the second run, which has none.
        m.name = v.Name;
    }
    ASSERT_EQ(means.size(), 5u);

    form->SendKey('K', vcl::ssCtrl);
    EXPECT_EQ(form->StaticText1->Caption(), W("Усредненная таблица пиков"));
    EXPECT_EQ(Topic(), HelpAveraged);
    EXPECT_TRUE(form->SpeedButton23->Visible());
    EXPECT_EQ(form->Label5->Caption(), "");
    EXPECT_EQ(Tabl()[0], W("Хроматограмма H7a.hrm (усреднение)"));
    ASSERT_EQ(Rows(), 5);
    for (int r = 1; r <= Rows(); ++r) {
        const Mean& m = means.at(r);
        // Each peak number must occur once in each of the three runs, or dividing by 3 below would
        // not give the mean.
        ASSERT_EQ(m.n, 3) << r;
        EXPECT_EQ(rtl::ValInt(Cell(0, r)), r);
        EXPECT_NEAR(Value(2, r), m.h / 3, 0.0005) << r;
        EXPECT_NEAR(Value(5, r), m.s / 3, 0.0005) << r;
        EXPECT_NEAR(Value(7, r), m.c / 3, 0.0005) << r;
        EXPECT_EQ(rtl::TrimOf(Cell(8, r), " "), rtl::TrimOf(m.name, " ")) << r;
        EXPECT_EQ(Cell(9, r), W("Расчет"));
    }

    const std::vector<double> averaged = Concentrations();
    // The sum is taken from the grid before Ctrl+Z replaces the values. As an example, a
    // concentration of 2 in a table that sums to 8 becomes 25 percent.
    const double sum = std::accumulate(averaged.begin(), averaged.end(), 0.0);
    form->SendKey('Z', vcl::ssCtrl);
    EXPECT_EQ(form->StaticText1->Caption(), W("Нормализованная таблица пиков"));
    EXPECT_EQ(Cell(7, 0), "C, %");
    EXPECT_EQ(Topic(), HelpNormalized);
    EXPECT_EQ(Tabl()[0], W("Хроматограмма H7a.hrm (усреднение) (нормализация)"));
    const std::vector<double> normalized = Concentrations();
    ASSERT_EQ(normalized.size(), averaged.size());
    for (std::size_t k = 0; k < averaged.size(); ++k)
        EXPECT_NEAR(normalized[k], averaged[k] / sum * 100, 0.0005) << k;
    // A table that sums to 100 keeps its values to the third decimal.
    form->SendKey('Z', vcl::ssCtrl);
    // Values rounded to three decimals need not add up to exactly 100, so a second pass may move
    // the last digit by one; the limit of 0.0015 allows that but not a shift by two.
    const std::vector<double> again = Concentrations();
    for (std::size_t k = 0; k < again.size(); ++k) EXPECT_NEAR(again[k], normalized[k], 0.0015);
}

TEST_F(Recalculations, AveragingErrorsAreToldAndChangeNothing) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
        const char* error;
    };
    const std::string dashes(85, '-');
    const Case cases[] = {
        // The sample site's series of 4, 5 and 2 peaks.
        {"series of unequal runs",
         [&] {
             // Together these runs give 11 rows, which cannot be divided evenly among 3
             // chromatograms.
             ProcessSeries({"H1a.hrm", "H3a.hrm", "H4a.hrm"});
         },
         "некратное число строк"},
        {"one chromatogram",
         [&] {
             form->SendChar('\r');
             // Without its title line the table of a single run has the layout of "arc.txt", so
             // the averaging finds one run only.
             std::vector<std::string> t = Tabl();
             t.erase(t.begin());
             rtl::WriteLines(Work("arc.txt"), t);
         },
         "однократный анализ"},
        {"40 peaks each",
         [&] {
             // Two runs of 40 rows divide evenly, so the limit of 32 peaks is the only reason left
             // to refuse them.
             std::vector<std::string> arc{dashes, Tabl()[2], dashes};
             for (int run = 0; run < 2; ++run)
                 for (int i = 1; i <= 40; ++i)
                     arc.push_back(rtl::Str(i, 3) + "    1.00     1.000    1.0     1.0" +
                                   "     1.000    1.00     1.000    x");
             rtl::WriteLines(Work("arc.txt"), arc);
         },
         "много строк (>32)"},
    };
    for (const Case& c : cases) {
        c.prepare();
        // Everything is recorded after the preparation, which itself changes the table and the
        // title; only the effect of the averaging is compared.
        const std::string table = rtl::ReadAll(Work("tabl.txt"));
        const std::string title = form->StaticText1->Caption();
        const std::vector<std::string> row = form->StringGrid1->Row(1);
        const uint16_t topic = Topic();
        // The answers collect the boxes of the whole test, so the count before the click shows
        // that exactly one was added.
        const std::size_t asked = p.answers.Asked().size();
        Item("N12").Click();
        ASSERT_EQ(p.answers.Asked().size(), asked + 1) << c.what;
        EXPECT_EQ(p.answers.Asked().back().kind, vcl::BoxKind::Information) << c.what;
        EXPECT_EQ(p.answers.Asked().back().text, W("Некорректные данные: ") + W(c.error)) << c.what;
        EXPECT_EQ(rtl::ReadAll(Work("tabl.txt")), table) << c.what;
        EXPECT_EQ(form->StaticText1->Caption(), title) << c.what;
        EXPECT_EQ(form->StringGrid1->Row(1), row) << c.what;
        EXPECT_EQ(Topic(), topic) << c.what;
    }
}

// The values entered last come back in the edits; what is typed is kept whether the panel
// recalculates or is cancelled; each recalculation starts from the cells shown before.
TEST_F(Recalculations, PanelsRecalculateTheTableShown) {
    form->SendChar('\r');
    ASSERT_EQ(p.st->view.ViewState, ViewProcessed);
    // Kept as the base for the modified values, since the grid is overwritten by each
    // recalculation.
    const std::vector<double> measured = Concentrations();
    ASSERT_EQ(Cell(8, 2), W("бензол"));

    form->SendKey('M', vcl::ssCtrl);
    ASSERT_TRUE(form->Panel8->Visible());
    EXPECT_EQ(form->Edit2->Text(), "   1.000");
    EXPECT_EQ(form->Edit3->Text(), "   1.000");
    EXPECT_EQ(form->ActiveControl(), form->Edit2);
    Type(form->Edit2, "2");
    // A zero divisor is replaced by 0.001 when the panel recalculates, as the file and the title
    // below show. The second peak, with 0.250 measured, thus becomes 2 * 0.250 / 0.001 = 500.
    Type(form->Edit3, "0");
    form->SpeedButton31->Click();
    EXPECT_FALSE(form->Panel8->Visible());
    EXPECT_EQ(rtl::ReadLines(work.Space("mod.dat")),
              (std::vector<std::string>{" 2.00000000000000E+0000", " 1.00000000000000E-0003"}));
    EXPECT_EQ(form->StaticText1->Caption(), W("Модификация таблицы   2.000*C/   0.001"));
    EXPECT_EQ(Cell(7, 0), W("Cмод"));
    EXPECT_EQ(Cell(7, 2), "   500.000");
    EXPECT_EQ(Topic(), HelpModifiedTable);
    EXPECT_TRUE(form->SpeedButton23->Visible());
    EXPECT_EQ(form->Label5->Caption(), "");
    EXPECT_EQ(Tabl()[0], W("Хроматограмма H5a.hrm (модификация    2.000*C/   0.001)"));
    EXPECT_EQ(rtl::ValReal(rtl::Copy(Tabl()[5], 55, 10)), 500);
    const std::vector<double> modified = Concentrations();
    for (std::size_t k = 0; k < measured.size(); ++k)
        EXPECT_NEAR(modified[k], 2 * measured[k] / 0.001, 0.0005) << k;

    form->SendKey('N', vcl::ssCtrl);
    ASSERT_TRUE(form->Panel9->Visible());
    EXPECT_EQ(Topic(), HelpNormalConditions);
    EXPECT_EQ(form->Edit5->Text(), " 101.325");
    EXPECT_EQ(form->Edit6->Text(), "  20.000");
    // Only the pressure is typed; the temperature keeps the 20 degrees shown, which enter the
    // factor below as 293 = 273 + 20.
    Type(form->Edit5, "90");
    form->SpeedButton34->Click();
    EXPECT_FALSE(form->Panel9->Visible());
    EXPECT_EQ(form->StaticText1->Caption(), W("Нормальные климатические условия"));
    EXPECT_EQ(Cell(7, 0), W("C, 1/мл"));
    EXPECT_EQ(Topic(), HelpReducedTable);
    // The suffix is 21 characters long, one byte each in the code page of the table, so the end of
    // the title is cut out exactly.
    EXPECT_EQ(Tabl()[0].substr(Tabl()[0].size() - 21), W(" (нормальные условия)"));
    // The reduction starts from the modified table and not from the measured one: the 500 of the
    // second peak is multiplied by about 1.208 and becomes about 604.
    const std::vector<double> reduced = Concentrations();
    for (std::size_t k = 0; k < modified.size(); ++k)
        EXPECT_NEAR(reduced[k], modified[k] * 101.3 / 90 * 293 / 273, 0.0005) << k;

    // "Отмена" keeps a zero as typed; the table stays as it is.
    const std::string table = rtl::ReadAll(Work("tabl.txt"));
    form->SendKey('N', vcl::ssCtrl);
    // The edit comes back with the 90 entered last, and no longer with the 101.325 it showed at
    // first.
    EXPECT_EQ(form->Edit5->Text(), "  90.000");
    Type(form->Edit5, "0");
    form->SpeedButton33->Click();
    EXPECT_FALSE(form->Panel9->Visible());
    EXPECT_EQ(Topic(), HelpReducedTable);
    // Cancelling stores the typed zero unchanged, unlike the recalculation above, which replaced a
    // zero divisor before saving it.
    EXPECT_EQ(ReadPanelValues(p.st->files, Recalculation::NormalConditions).First, 0);
    EXPECT_EQ(rtl::ReadAll(Work("tabl.txt")), table);
    EXPECT_EQ(Concentrations(), reduced);
}

}  // namespace
}  // namespace vd::proc
