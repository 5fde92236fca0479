/*
 * Checks the recalculations from the inside out: first the table functions on lines built in
 * memory, then the panel values and their files, then whole runs on files in a site's folders, and
 * last the grid. Row literals pass through TableRow into Table or Series, which yield the text the
 * code under test parses, and results are compared by exact columns, since readers cut the lines
 * at fixed positions. In the file tests each step works on what the step before left, so their
 * order matters.
 */
#include "proc/calib/recalc.h"

#include <gtest/gtest.h>

#include "platform/rtl/rtl.h"
#include "proc/calib/calib_fixture.h"
#include "tests/support/testsupport.h"

namespace vd::proc {
namespace {

namespace fs = std::filesystem;
using rtl::W;
using testing::CalibSite;
using testing::Lines;

const std::string Dashes(85, '-');
std::string Header() {
    return W(" N     t,min    h,mV    b,s     K ass     S,mV.s   S,%   C, 1/ml    Вещество");
}

// The tests fill this by position in braces, so changing the order of the members silently changes
// the meaning of the row literals.
struct Row {
    int n;
    double t, h, b, k, s, share;
    double c;  // below 0: the "-" of an unnamed peak
    const char* name;
};

// A row as the table build writes it.
std::string TableRow(const Row& r) {
    TableRowFields f;
    f.Number = rtl::Str(r.n, 3);
    // Two decimals here, whereas AverageTable writes the time with one.
    f.Time = rtl::Str(r.t, 8, 2);
    f.Height = rtl::StrOrExp(r.h, 9, 3);
    f.Width = rtl::Str(r.b, 5, 1);
    f.Asym = rtl::Str(r.k, 8, 1);
    f.Area = rtl::StrOrExp(r.s, 9, 3);
    f.Share = ShareText(r.share);
    // The dash text is nine characters wide like the number it stands in for, which keeps the name
    // at its column.
    f.Conc = r.c < 0 ? std::string("       - ") : rtl::StrOrExp(r.c, 9, 3);
    f.Name = W(r.name);
    return FileRow(f);
}

// Four lines precede the rows, so the first row is at index 4 in the tests below.
std::vector<std::string> Table(const std::vector<Row>& rows) {
    std::vector<std::string> l{W("Хроматограмма H1a.hrm"), Dashes, Header(), Dashes};
    for (const Row& r : rows) l.push_back(TableRow(r));
    return l;
}

// "arc.txt" of a series: dashes, header, dashes, then the rows of every chromatogram.
std::vector<std::string> Series(const std::vector<std::vector<Row>>& chromatograms) {
    // No title and nothing between the chromatograms: a row numbered 1 is the sole sign that the
    // next one begins.
    std::vector<std::string> l{Dashes, Header(), Dashes};
    for (const auto& c : chromatograms)
        for (const Row& r : c) l.push_back(TableRow(r));
    return l;
}

std::vector<Row> Numbered(int count) {
    std::vector<Row> rows;
    // 1.0 * i rather than i, because braces do not allow narrowing an int variable to the double
    // member.
    for (int i = 1; i <= count; ++i) rows.push_back({i, 1.0 * i, 1, 1, 1, 1, 1, 1, "x"});
    return rows;
}

TEST(Recalc, AveragesRowsByPeakNumberOverTheSeries) {
    // Peak 1 changes its name in the last chromatogram and peak 2 has a "-" concentration in the
    // second, so the rules for names and for missing values both show in the result.
    const std::vector<std::vector<Row>> series = {
        {{1, 1.00, 10, 2.0, 1.0, 100, 40, 1.0, "метан"},
         {2, 2.00, 20, 4.0, 2.0, 150, 60, 2.0, "?"}},
        {{1, 1.10, 13, 2.2, 1.2, 110, 44, 1.3, "метан"}, {2, 2.20, 26, 4.4, 2.4, 140, 56, -1, "?"}},
        {{1, 1.30, 16, 2.6, 1.4, 120, 48, 1.6, "этан"}, {2, 2.30, 29, 4.6, 2.6, 130, 52, 2.5, "?"}},
    };
    const RecalcResult r = AverageTable(Table(series[0]), Series(series));
    ASSERT_TRUE(r) << r.Refusal;
    // The title, three heading lines and one row for each of the two peak numbers.
    ASSERT_EQ(r.Lines.size(), 6u);
    EXPECT_EQ(r.Lines[0], W("Хроматограмма H1a.hrm (усреднение)"));
    EXPECT_EQ(r.Lines[1], Dashes);
    EXPECT_EQ(r.Lines[2], Header());
    EXPECT_EQ(r.Lines[3], Dashes);
    // t 8:1, the "-" concentration counted as 0, the name of the last row with the number.
    EXPECT_EQ(r.Lines[4],
              "  1     1.1    13.000    2.3     1.2   110.000   44.00     1.300    " + W("этан"));
    const TableRowValues second = ReadRowValues(r.Lines[5]);
    EXPECT_EQ(second.Number, 2);
    // The tolerances are half a unit of the last decimal written: 0.05 for one decimal, 0.005 for
    // two, 0.0005 for three.
    EXPECT_NEAR(second.Time, 2.2, 0.05);
    EXPECT_NEAR(second.Height, (20 + 26 + 29) / 3.0, 0.0005);
    EXPECT_NEAR(second.Width, 4.3, 0.05);
    EXPECT_NEAR(second.Area, 140, 0.0005);
    EXPECT_NEAR(second.Share, 56, 0.005);
    // The dash counts in the divisor too: 4.5/3 = 1.5, not 4.5/2 = 2.25.
    EXPECT_NEAR(second.Conc, (2.0 + 0 + 2.5) / 3.0, 0.0005);
    EXPECT_EQ(second.Name, "?");
}

TEST(Recalc, AveragingRefusesWhatCannotBeAveraged) {
    std::vector<std::string> blankRow = Series({Numbered(2), Numbered(2)});
    // Index 5 is past three heading lines and the two rows of the first chromatogram, so the blank
    // line falls between two complete ones.
    blankRow.insert(blankRow.begin() + 5, "");
    struct Case {
        const char* what;
        std::vector<std::string> arc;
        const char* refusal;
    };
    // The order of the checks decides the text. 40 peaks are refused at row 33, before any lengths
    // are compared; a series of headers alone never enters the row loop and ends like a single
    // analysis.
    const Case cases[] = {
        {"40 peaks", Series({Numbered(40), Numbered(40)}), "много строк (>32)"},
        {"one chromatogram", Series({Numbered(5)}), "однократный анализ"},
        {"headers only", Series({}), "однократный анализ"},
        {"5, 5, 4 rows", Series({Numbered(5), Numbered(5), Numbered(4)}), "некратное число строк"},
        // The total is a multiple of the last complete chromatogram, the lengths still differ.
        {"2, 4, 2 rows", Series({Numbered(2), Numbered(4), Numbered(2)}), "некратное число строк"},
        {"a line without a number", blankRow, "нет номера пика"},
    };
    for (const Case& c : cases) {
        // The table is valid in each case, so the refusal can come from the series alone.
        const RecalcResult r = AverageTable(Table(Numbered(2)), c.arc);
        EXPECT_FALSE(r) << c.what;
        EXPECT_EQ(r.Refusal, W("Некорректные данные: ") + W(c.refusal)) << c.what;
        EXPECT_TRUE(r.Lines.empty()) << c.what;
    }
}

TEST(Recalc, NormalizationToAHundredPercent) {
    // The concentrations already add up to 100, the dash counting as 0, so the numbers must come
    // back unchanged.
    const std::vector<std::string> hundred = Table({{1, 1, 1, 1, 1, 1, 1, 12.5, "a"},
                                                    {2, 2, 1, 1, 1, 1, 1, -1, "?"},
                                                    {3, 3, 1, 1, 1, 1, 1, 87.5, "b"}});
    const RecalcResult r = NormalizeTable(hundred);
    ASSERT_TRUE(r) << r.Refusal;
    ASSERT_EQ(r.Lines.size(), hundred.size());
    EXPECT_EQ(r.Lines[0], W("Хроматограмма H1a.hrm (нормализация)"));
    EXPECT_EQ(r.Lines[2],
              W(" N     t,min    h,mV    b,s     K ass     S,mV.s   S,%      C, %    Вещество"));
    for (std::size_t n = 4; n < hundred.size(); ++n) {
        // Zero-based 0-53 and from 64 on are columns 1-54 and from 65: just the ten columns
        // between them may differ.
        EXPECT_EQ(r.Lines[n].substr(0, 54), hundred[n].substr(0, 54));
        EXPECT_EQ(r.Lines[n].substr(64), hundred[n].substr(64));
    }
    EXPECT_EQ(r.Lines[4].substr(54, 10), "    12.500");
    EXPECT_EQ(r.Lines[5].substr(54, 10), "     0.000");
    EXPECT_EQ(r.Lines[6].substr(54, 10), "    87.500");

    // A sum other than 100 shows the scaling: 1/(1+3) is 25 %.
    const RecalcResult twice =
        NormalizeTable(Table({{1, 1, 1, 1, 1, 1, 1, 1, "a"}, {2, 2, 1, 1, 1, 1, 1, 3, "b"}}));
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice.Lines[4].substr(54, 10), "    25.000");

    // With a dash as the one concentration the sum is 0, which must be refused and not divided by.
    const RecalcResult none = NormalizeTable(Table({{1, 1, 1, 1, 1, 1, 1, -1, "?"}}));
    EXPECT_EQ(none.Refusal, W("Некорректные данные: сумма концентраций равна 0"));
}

TEST(Recalc, ModificationAndNormalConditionsRewriteTheConcentrations) {
    // The third concentration is large enough to overflow its columns after the modification:
    // 3*600000/0.001 = 1800000000.
    const std::vector<std::string> t = Table({{1, 1, 1, 1, 1, 1, 1, 2.0, "a"},
                                              {2, 2, 1, 1, 1, 1, 1, -1, "?"},
                                              {3, 3, 1, 1, 1, 1, 1, 600000, "b"}});
    // b = 0 is divided as 0.001 once the panel recalculates; a cancel keeps what was typed.
    const PanelValues ab = PanelEdits(Recalculation::Modify, "  3", "0", true);
    EXPECT_EQ(ab.First, 3);
    EXPECT_EQ(ab.Second, 0.001);
    EXPECT_EQ(PanelEdits(Recalculation::Modify, "3", "0", false).Second, 0);
    // For the normal conditions the first edit is the divisor; the second is a temperature, and
    // its 0 must survive.
    EXPECT_EQ(PanelEdits(Recalculation::NormalConditions, "0", "0", true).First, 0.001);
    EXPECT_EQ(PanelEdits(Recalculation::NormalConditions, "0", "0", true).Second, 0);

    const std::vector<std::string> m = ModifyTable(t, ab.First, ab.Second);
    ASSERT_EQ(m.size(), t.size());
    EXPECT_EQ(m[0], W("Хроматограмма H1a.hrm (модификация    3.000*C/   0.001)"));
    EXPECT_EQ(m[2],
              W(" N     t,min    h,mV    b,s     K ass     S,mV.s   S,%      C       Вещество"));
    // 3*2/0.001 = 6000; the text on both sides of the ten columns is compared unchanged.
    EXPECT_EQ(m[4], t[4].substr(0, 54) + "  6000.000" + t[4].substr(64));
    EXPECT_EQ(m[5].substr(54, 10), "     0.000");
    // Too wide for 10:3: the exponent form keeps the name at column 69.
    EXPECT_EQ(m[6].substr(54, 10), " 1.8E+0009");
    EXPECT_EQ(ReadRowValues(m[6]).Name, "b");

    // At 101.3 kPa and 0 degrees both factors are 1, so this table shows the new headings with the
    // concentrations as they were.
    const std::vector<std::string> n = NormalConditionsTable(t, 101.3, 0);
    EXPECT_EQ(n[0], W("Хроматограмма H1a.hrm (нормальные условия)"));
    EXPECT_EQ(n[2],
              W(" N     t,min    h,mV    b,s     K ass     S,mV.s   S,%      C,1/мл  Вещество"));
    EXPECT_EQ(n[4].substr(54, 10), "     2.000");
    // Half the pressure doubles the value and 273 degrees, 546/273, doubles it again: 2 becomes 8.
    EXPECT_EQ(NormalConditionsTable(t, 50.65, 273)[4].substr(54, 10), "     8.000");
}

TEST(Recalc, PanelFilesReadAsNumbersAndWriteTheExponentForm) {
    CalibSite site;
    const ProgramFiles& f = site.s->files;
    // Has to come before the write of the same file further down, while "mod.dat" does not exist
    // yet.
    EXPECT_THROW(ReadPanelValues(f, Recalculation::Modify), rtl::InOutError);
    struct Case {
        const char* what;
        std::string bytes;
        double first, second;
    };
    // Each case must give numbers and not throw. The garbage string is built with its length of 9,
    // because it contains a zero byte that would otherwise end it.
    const Case cases[] = {
        {"both", " 2.50000000000000E+0000\r\n-1.00000000000000E-0003\r\n", 2.5, -0.001},
        {"last model's name", "model7.mod\r\n", 0, 0},
        {"one line", "4\r\n", 4, 0},
        {"cut in a number", " 2.5000", 2.5, 0},
        {"garbage", std::string("\x01\xff\0\x80zz\n\n\n", 9) + std::string(70000, 'x'), 0, 0},
        {"empty", "", 0, 0},
    };
    for (const Case& c : cases) {
        // Every case overwrites the same file, so nothing of the case before may show in the
        // values read.
        vd::test::WriteBytes(site.Space("klimat.dat"), c.bytes);
        const PanelValues v = ReadPanelValues(f, Recalculation::NormalConditions);
        EXPECT_EQ(v.First, c.first) << c.what;
        EXPECT_EQ(v.Second, c.second) << c.what;
    }
    // Compared as bytes to pin the file format itself: two lines of 23 characters, each with its
    // line end.
    WritePanelValues(f, Recalculation::Modify, {1.5, 0.001});
    EXPECT_EQ(vd::test::ReadBytes(site.Space("mod.dat")),
              " 1.50000000000000E+0000\r\n 1.00000000000000E-0003\r\n");
    EXPECT_EQ(PanelTexts(ReadPanelValues(f, Recalculation::Modify)),
              (std::array<std::string, 2>{"   1.500", "   0.001"}));
}

// Gives each test a fresh site with a two-row table of concentrations 1 and 3 already in place; a
// series is written by the test that needs one.
class RecalcFiles : public ::testing::Test {
protected:
    void SetUp() override {
        Put("tabl.txt", Table({{1, 1, 1, 1, 1, 1, 1, 1, "a"}, {2, 2, 1, 1, 1, 1, 1, 3, "b"}}));
    }
    void Put(const char* name, const std::vector<std::string>& lines) {
        vd::test::WriteBytes(site.dir / name, Lines(lines));
    }
    std::vector<std::string> Tabl() { return rtl::ReadLines(site.dir / "tabl.txt"); }
    // Must stay declared before `files`, whose initializer reaches into it; members are
    // initialized in the order of declaration.
    CalibSite site;
    const ProgramFiles& files = site.s->files;
};

// Each recalculation works on the current table, so they chain; a refused one changes
// nothing, and no scratch file is left beside the table.
TEST_F(RecalcFiles, RecalculationsReplaceTheTableAndChain) {
    // The averages are (1+3)/2 = 2 and (2+4)/2 = 3, different from the table of SetUp, so the
    // checks show that the file was replaced.
    Put("arc.txt", Series({{{1, 1, 1, 1, 1, 1, 1, 1, "a"}, {2, 2, 1, 1, 1, 1, 1, 2, "b"}},
                           {{1, 1, 1, 1, 1, 1, 1, 3, "a"}, {2, 2, 1, 1, 1, 1, 1, 4, "b"}}}));
    ASSERT_TRUE(Recalculate(files, Recalculation::Average));
    EXPECT_EQ(ReadRowValues(Tabl()[4]).Conc, 2);
    EXPECT_EQ(ReadRowValues(Tabl()[5]).Conc, 3);
    const RecalcResult r = Recalculate(files, Recalculation::Normalize);
    ASSERT_TRUE(r);
    EXPECT_EQ(Tabl(), r.Lines);
    EXPECT_EQ(Tabl()[0], W("Хроматограмма H1a.hrm (усреднение) (нормализация)"));
    // 2/(2+3) is 40 %. Had the table of SetUp been read again, this would be 25.
    EXPECT_EQ(ReadRowValues(Tabl()[4]).Conc, 40);
    EXPECT_FALSE(fs::exists(site.dir / "tablr.txt"));

    // Bytes are kept rather than lines, so that a change of line ends would be noticed as well.
    // Both ways to fail are tried against them: a refused series of one chromatogram and a missing
    // "arc.txt".
    const std::string before = vd::test::ReadBytes(site.dir / "tabl.txt");
    Put("arc.txt", Series({Numbered(3)}));
    EXPECT_FALSE(Recalculate(files, Recalculation::Average));
    EXPECT_EQ(vd::test::ReadBytes(site.dir / "tabl.txt"), before);
    fs::remove(site.dir / "arc.txt");
    EXPECT_THROW(Recalculate(files, Recalculation::Average), rtl::InOutError);
    EXPECT_EQ(vd::test::ReadBytes(site.dir / "tabl.txt"), before);

    // The panel's "Пересчет" keeps the values it used.
    ASSERT_TRUE(RecalculateFromPanel(files, Recalculation::Modify, "2", "0"));
    // The typed divisor 0 is stored as the 0.001 that was used.
    EXPECT_EQ(ReadPanelValues(files, Recalculation::Modify).Second, 0.001);
    // Starts from the 40 left by the normalization, since the two failed runs changed nothing:
    // 2*40/0.001 = 80000.
    EXPECT_EQ(ReadRowValues(Tabl()[4]).Conc, 2 * 40.0 / 0.001);
}

TEST_F(RecalcFiles, TablesThatAreNoTablesGiveNoCrash) {
    const std::string garbage = std::string("\0\xff\r\n", 4) + std::string(3000, '9') + "\n\n-";
    for (const std::string& bytes : {std::string(), std::string("x"), garbage}) {
        // The empty text and "x" do not reach a first row, so averaging finds no second
        // chromatogram and normalizing a sum of 0; both refuse.
        vd::test::WriteBytes(site.dir / "tabl.txt", bytes);
        vd::test::WriteBytes(site.dir / "arc.txt", bytes);
        EXPECT_FALSE(Recalculate(files, Recalculation::Average));
        EXPECT_FALSE(Recalculate(files, Recalculation::Normalize));
        // Written again before each formula run: these do not refuse and replace the table, and
        // the second would otherwise get the output of the first instead of the raw bytes.
        vd::test::WriteBytes(site.dir / "tabl.txt", bytes);
        EXPECT_TRUE(Recalculate(files, Recalculation::Modify, {1, 1}));
        vd::test::WriteBytes(site.dir / "tabl.txt", bytes);
        EXPECT_TRUE(Recalculate(files, Recalculation::NormalConditions, {1, 1}));
    }
}

TEST(Recalc, GridOfTheModifiedTableRecalculatesTheCellsShown) {
    // Default values are enough, because for these two recalculations the grid is made from the
    // cells passed in and no file is opened.
    const ProgramFiles files;
    const std::vector<GridCells> shown = {
        {"   1", "    1.00", "    1.000", "    1.0", "     1.0", "    1.000", "   50.00",
         "    2.000", "a", W("Расчет")},
        {"   2", "    2.00", "    1.000", "    1.0", "     1.0", "    1.000", "   50.00", "    - ",
         "?", W("Расчет")},
    };
    const PeakGrid m = RecalculatedGrid(files, Recalculation::Modify, {3, 2}, shown);
    // The title text ends without a space; the gap before 3.000 is the padding of the
    // eight-character number.
    EXPECT_EQ(m.Title, W("Модификация таблицы   3.000*C/   2.000"));
    EXPECT_EQ(m.Rows[0][7], W("Cмод"));
    EXPECT_EQ(m.Rows[0][8], W("Вещество"));
    ASSERT_EQ(m.Rows.size(), 3u);
    EXPECT_EQ(m.Rows[1][7], "     3.000");
    EXPECT_EQ(m.Rows[1][6], shown[0][6]);
    // The dash cell is read as 0 and calculated like the others; the row is still marked
    // unidentified and its last cell turns from the word to "-".
    EXPECT_EQ(m.Rows[2][7], "     0.000");
    EXPECT_EQ(m.Rows[2][9], "-");
    EXPECT_EQ(m.Shades[2], RowShade::Unidentified);
    EXPECT_EQ(m.Colour, White);
    EXPECT_TRUE(m.CalibButton);
    EXPECT_TRUE(m.Caption.empty());
    EXPECT_EQ(m.HelpTopic, HelpModifiedTable);

    // The same rows serve again, since the first call worked on copies. Twice the normal pressure
    // at 0 degrees halves 2.000 to 1.000.
    const PeakGrid n = RecalculatedGrid(files, Recalculation::NormalConditions, {202.6, 0}, shown);
    EXPECT_EQ(n.Title, W("Нормальные климатические условия"));
    EXPECT_EQ(n.Rows[0][7], W("C, 1/мл"));
    EXPECT_EQ(n.Rows[1][7], "     1.000");
    EXPECT_EQ(n.HelpTopic, HelpReducedTable);
}

}  // namespace
}  // namespace vd::proc
