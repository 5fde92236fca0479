/*
 * Checks the text of the peak table byte by byte, then the series files, grids, substance list and
 * export built on it. A TableSite holds a temporary working folder and a process state. Each test
 * that builds a table fills the peaks first, then renders them in memory with TableLines or to
 * disk with WriteTable. Series and export read "tabl.txt" back, so WriteTable has to run before
 * them. Expected rows are literal strings, so a field that moves by one column fails even where
 * its number is right.
 */
#include "tables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::proc {
namespace {

namespace fs = std::filesystem;
using rtl::W;

// One peak as a test states it: apex, start and end in points, level and area in raw counts, not
// millivolts. With name "?" the concentration is stored but the table does not show it.
struct Peak {
    int apex, start, end, level;
    double area;
    char kind;
    const char* name;
    double conc;
};

// One second per point and 0.6103515625 mV per count (Round(10^0) x 128 attenuation).
struct TableSite {
    vd::test::TempDir dir;
    std::unique_ptr<ProcState> s = std::make_unique<ProcState>();
    TableSite() {
        s->files.WorkDir = dir.path().string();
        s->files.ChromFileName = "H5a.hrm";
        s->chrom.AdcFrequency = 1;
        s->chrom.Decimation = 1;
        s->chrom.RangeExponent = 0;
        s->chrom.Attenuation = 128;
        s->chrom.ChannelFactor = 1;
    }
    // Replaces the whole peak table, so nothing an earlier call or a PrepareTable substitution
    // left behind survives. The list counts from 0 and the table from 1, hence peaks[i - 1]. A
    // total of 0 is passed on as it is, to exercise its replacement by 1.
    void Peaks(const std::vector<Peak>& peaks, double total) {
        PeakTable& p = s->peaks;
        p = PeakTable{};
        p.Count = static_cast<uint8_t>(peaks.size());
        for (int i = 1; i <= p.Count; ++i) {
            const Peak& k = peaks[i - 1];
            p.Apex[i] = static_cast<int16_t>(k.apex);
            p.Start[i] = static_cast<uint16_t>(k.start);
            p.End[i] = static_cast<uint16_t>(k.end);
            p.ApexLevel[i] = static_cast<int16_t>(k.level);
            p.Area[i] = k.area;
            p.Kind[i] = k.kind;
            p.Substance[i] = k.name;
            p.Conc[i] = k.conc;
        }
        p.TotalArea = total;
    }
    // Raw bytes of a file in the working folder, so line ends and the single-byte Cyrillic
    // encoding are compared too.
    std::string File(const char* name) const { return vd::test::ReadBytes(dir / name); }
};

std::string Text(const std::vector<std::string>& lines) {
    std::string t;
    for (const std::string& l : lines) t += l + "\r\n";
    return t;
}

const std::string Dashes(85, '-');
const std::string Header =
    W(" N     t,min    h,mV    b,s     K ass     S,mV.s   S,%   C, 1/ml    Вещество");

// Row 1 by hand: 1024 x 0.6103515625 = 625 mV, 16384 x 0.6103515625 = 10000 mV.s, 16384 of 32768 =
// 50 %, asymmetry (150 - 120) / (120 - 100) = 1.5. Peak 2 is in a group, so it has no asymmetry.
// Peak 3 has no front, so its divisor counts as 1 and gives 7.0. Peaks 4 and 5 pin rounding of
// halves to even: 10 x 1/4 = 2.5 becomes 2 and shows 0.2, while 10 x 7/20 = 3.5 becomes 4 and
// shows 0.4.
const std::vector<Peak> Five{
    {120, 100, 150, 1024, 16384, 'M', "A", 12.5},
    {200, 150, 210, -100, 0, 'B', "?", 3},
    {300, 300, 307, 32767, 200000, 'M', "Long name", 123456},  // apex at its start
    {320, 316, 321, 0, 0, 'M', "?", 0},
    {420, 400, 427, 0, 0, 'M', "?", 0},
};
// Columns:  N  t       h          b      K       S         S%      C          name
const std::vector<std::string> FiveRows{
    "  1    2.00   625.000   50.0     1.5 10000.000   50.00    12.500    A",
    "  2    3.33   -61.035   60.0   -         0.000    0.00        -     ?",
    "  3    5.00 19999.390    7.0     7.0 1.2E+0005  610.35 1.2E+0005    Long name",
    "  4    5.33     0.000    5.0     0.2     0.000    0.00        -     ?",
    "  5    7.00     0.000   27.0     0.4     0.000    0.00        -     ?",
};

// The total of 32768 is twice the first peak's area and is not the sum of the five, which is why a
// share can pass 100 %: 200000 / 32768 gives 610.35.
TEST(TableFile, RowsAtTheirColumns) {
    TableSite site;
    site.Peaks(Five, 32768);
    WriteTable(*site.s);
    std::vector<std::string> expected{W("Хроматограмма H5a.hrm"), Dashes, Header, Dashes};
    expected.insert(expected.end(), FiveRows.begin(), FiveRows.end());
    EXPECT_CP1251_EQ(Text(expected), site.File("tabl.txt"));
}

TEST(TableFile, EveryFieldReadsBackAtTheReadersPositions) {
    // Three rows for three cases: an ordinary one, one with exponent forms, and one with negative
    // values at the bottom of the 16-bit range.
    TableSite site;
    // No total area: S% = A x 100 in the exponent form; the row must still cut cleanly.
    site.Peaks({Five[0], Five[2], {320, 316, 321, -32768, -32768, 'M', "neg", -32768}}, 0);
    std::vector<std::string> lines = TableLines(*site.s);
    // TableLines changes the state it is given: PrepareTable stores the 1 in the peak table
    // itself. The first share is then 16384 x 100 / 1 = 1638400, written " 1.6E+06" in its 8
    // columns.
    EXPECT_EQ(site.s->peaks.TotalArea, 1);
    EXPECT_EQ(lines[4], "  1    2.00   625.000   50.0     1.5 10000.000 1.6E+06    12.500    A");
    // Negative values stay w:d; one column too wide, they take the separator as well.
    EXPECT_EQ(lines[6],
              "  3    5.33-20000.000    5.0     0.2-20000.000-3276800.00-32768.000    neg");
    // Number and time fill columns 1 to 11, so column 12 is the separator before h. The ten
    // characters of "-20000.000" start there, and the cut at 12,10 returns them all.
    GridCells n = CutTableRow(lines[6]);
    EXPECT_EQ(n[2], "-20000.000");
    EXPECT_EQ(n[5], "-20000.000");
    GridCells c = CutTableRow(lines[5]);
    const double want[] = {2, 5.00, 19999.39, 7.0, 7.0, 122070.3125, 2e7, 123456};
    for (int k = 0; k < 8; ++k) {
        auto v = rtl::TryValReal(c[k]);
        ASSERT_TRUE(v) << k << " [" << c[k] << "]";
        // The exponent form keeps two significant digits: 122070.3 reads back as 120000, about 1.7
        // % off, and 123456 about 2.8 % off. The 5 % covers that, and the 0.01 covers the rounding
        // of small values.
        EXPECT_NEAR(*v, want[k], want[k] * 0.05 + 0.01) << k;
    }
    EXPECT_EQ(c[8], "Long name");
}

TEST(TableFile, WideBasesTakeTheSpacesBeforeThem) {
    TableSite site;
    // The bases are 1152 - 100 = 1052 s and 10100 - 100 = 10000 s. "1052.0" has six characters and
    // leaves one of the two spaces before b; "10000.0" has seven and leaves none, so it touches
    // the height. The cut at 22,7 still separates them, and K, S and the name stay in place.
    site.Peaks(
        {{600, 100, 1152, 1024, 16384, 'M', "A", 1}, {600, 100, 10100, 1024, 16384, 'M', "B", 1}},
        32768);
    std::vector<std::string> lines = TableLines(*site.s);
    EXPECT_EQ(lines[4], "  1   10.00   625.000 1052.0     1.1 10000.000   50.00     1.000    A");
    EXPECT_EQ(lines[5], "  2   10.00   625.00010000.0    19.0 10000.000   50.00     1.000    B");
    const char* bases[] = {" 1052.0", "10000.0"};
    for (int k = 0; k < 2; ++k) {
        SCOPED_TRACE(k);
        GridCells c = CutTableRow(lines[4 + k]);
        EXPECT_EQ(c[3], bases[k]);
        EXPECT_EQ(c[4], k == 0 ? "     1.1" : "    19.0");
        EXPECT_EQ(c[5], " 10000.000");
        EXPECT_EQ(c[8], k == 0 ? "A" : "B");
    }
}

TEST(TableFile, RangeFactorBeyondSixteenBitsKeepsTheMillivoltScale) {
    TableSite site;
    site.s->chrom.RangeExponent = 3;
    site.s->chrom.Attenuation = 64;  // 64000: a 16-bit product would turn negative
    site.Peaks({{120, 100, 150, 1, 1, 'M', "A", 1}}, 1);
    // A single count is 10000 / (32768 x 64) x 64000 = 305.176 mV, and with one second per point
    // the area has the same number. The offsets 11 and 36 count from 0 and match the readers'
    // columns 12 and 37.
    const std::string row = TableLines(*site.s)[4];
    EXPECT_EQ(row.substr(11, 10), "   305.176");
    EXPECT_EQ(row.substr(36, 10), "   305.176");
    EXPECT_DOUBLE_EQ(MvPerCount(site.s->chrom), 10000.0 / 2097152 * 64000);
}

// With no peaks the row loop does not run and the grid holds its header alone, so the current cell
// stays at 0,0 instead of pointing to a missing row.
TEST(TableFile, EmptyPeakTableWritesTheHeaderOnly) {
    TableSite site;
    site.Peaks({}, 0);
    WriteTable(*site.s);
    EXPECT_EQ(site.File("tabl.txt"), Text({W("Хроматограмма H5a.hrm"), Dashes, Header, Dashes}));
    PeakGrid g = PeakTableGrid(*site.s);
    EXPECT_EQ(g.Rows.size(), 1u);
    EXPECT_EQ(g.CurrentRow, 0);
}

TEST(TableFile, RelativeTimesAgainstTheReferencePeak) {
    TableSite site;
    site.s->method.IdentCriterion = 1;
    site.s->method.RefPeakNo = 2;
    site.Peaks({Five[0], Five[1]}, 32768);
    // Peak 2 stands at 200 s, so peak 1 shows 120 / 200 = 0.600 and the reference itself 1.000.
    std::vector<std::string> lines = TableLines(*site.s);
    EXPECT_EQ(lines[4].substr(3, 8), "   0.600");
    EXPECT_EQ(lines[5].substr(3, 8), "   1.000");
    // A number above Count leaves TRef at 0, and RowNumbers then forms no relative time: 200 s
    // shows as 3.33 minutes.
    site.s->method.RefPeakNo = 9;  // no such peak: minutes as with absolute times
    EXPECT_EQ(TableLines(*site.s)[5].substr(3, 8), "    3.33");
}

TEST(TableFile, TimesAndWidthsCountTheWordsRecordsLeaveOut) {
    // 25 Hz, 13 samples a point: every record of 2048 words leaves 7 out. Point 1150 comes
    // from record 7, so it stands 49 samples later than 1150 x 13; the second peak spans the
    // end of record 7.
    TableSite site;
    site.s->chrom.AdcFrequency = 25;
    site.s->chrom.Decimation = 13;
    // A record holds 157 whole points of 13 samples, so the eighth ends at point 1256. The first
    // peak lies wholly before that, its shift cancels, and its width is 20 x 13 / 25 = 10.4 s. The
    // second runs from 1250 to 1260 across the boundary and gains the 7 samples left out.
    site.Peaks({{1150, 1140, 1160, 1, 1, 'M', "A", 1}, {1255, 1250, 1260, 1, 1, 'M', "B", 1}}, 2);
    std::vector<std::string> lines = TableLines(*site.s);
    GridCells a = CutTableRow(lines[4]), b = CutTableRow(lines[5]);
    EXPECT_EQ(a[1], "   10.00");  // 599.96 s
    EXPECT_EQ(a[3], "   10.4");
    EXPECT_EQ(b[3], "    5.5");  // (10 x 13 + 7) / 25 s
}

TEST(TableFile, InternalStandard) {
    TableSite site;
    site.s->method.QuantMethod = 1;
    site.s->method.StdPeakNo = 2;
    site.s->method.StdAmount = 5;
    site.s->method.StdDivisor = 2;
    // k = (5 / 2) / 10 = 0.25: peak 1 shows 40 x 0.25, the standard shows 2.5.
    site.Peaks({{120, 100, 150, 0, 16384, 'M', "A", 40}, {200, 150, 210, 0, 8192, 'M', "st", 10}},
               0);
    // Offset 46 is where S% begins. The share is taken against the standard's area, not the total,
    // so 16384 / 8192 gives 200 % and the standard itself shows 100 %. The total of 0 has no
    // effect on it.
    std::vector<std::string> lines = TableLines(*site.s);
    EXPECT_EQ(lines[4].substr(46), "  200.00    10.000    A");
    EXPECT_EQ(lines[5].substr(46), "  100.00     2.500    st");

    site.s->peaks.Area[2] = 0;  // a zero standard area counts as 1, in the peak table too
    // Each TableLines call prepares the table afresh, so changes to the method or the peaks take
    // effect without any reset.
    lines = TableLines(*site.s);
    EXPECT_EQ(lines[4].substr(46, 8), " 1.6E+06");
    EXPECT_EQ(site.s->peaks.Area[2], 1);

    site.s->peaks.Conc[2] = 0;      // C_st 0 taken as 1: k = 2.5
    site.s->method.StdDivisor = 0;  // a zero divisor counts as 1: the standard is 5, k = 5
    // Peak 1 now shows 40 x 5 = 200, and the standard shows its prepared amount of 5, not its
    // stored concentration of 0.
    lines = TableLines(*site.s);
    EXPECT_EQ(lines[4].substr(54), "   200.000    A");
    EXPECT_EQ(lines[5].substr(54), "     5.000    st");
}

TEST(Series, ArcAndSummaryOfThreeChromatograms) {
    TableSite site;
    ProgramFiles& f = site.s->files;
    // A single chromatogram leaves the series file alone.
    vd::test::WriteBytes(site.dir / "arc.txt", "old\r\n");
    site.Peaks({Five[0]}, 32768);
    WriteTable(*site.s);
    UpdateSeriesArchive(f);
    EXPECT_EQ(site.File("arc.txt"), "old\r\n");

    const std::vector<std::vector<Peak>> series{
        {Five[0], Five[1]}, {Five[0]}, {Five[0], Five[1], Five[2]}};
    f.BatchSize = 3;
    // The order inside the loop matters: UpdateSeriesArchive reads "tabl.txt", so the table of
    // this position must already be written. Position 1 replaces the old content and drops only
    // the title line; positions 2 and 3 skip all four header lines and add rows.
    for (int pos = 1; pos <= 3; ++pos) {
        f.BatchPos = static_cast<uint8_t>(pos);
        site.Peaks(series[pos - 1], 32768);
        WriteTable(*site.s);
        UpdateSeriesArchive(f);
    }
    // Three header lines, then 2 + 1 + 3 rows. Peak numbers start again at 1 for each
    // chromatogram, and the rows can be taken from FiveRows because the total is the same.
    std::vector<std::string> arc{Dashes,      Header,      Dashes,      FiveRows[0], FiveRows[1],
                                 FiveRows[0], FiveRows[0], FiveRows[1], FiveRows[2]};
    EXPECT_CP1251_EQ(Text(arc), site.File("arc.txt"));

    std::vector<std::string> sum = WriteSummaryTable(f);
    const std::vector<std::string> expected{
        W("Суммарная таблица"),
        Dashes,
        Header,
        "  1    2.00   625.000   50.0     1.5 10000.000   50.00    12.500 A",
        "  2    3.33   -61.035   60.0   -         0.000    0.00        -  ?",
        "  1    2.00   625.000   50.0     1.5 10000.000   50.00    12.500 A",
        "  1    2.00   625.000   50.0     1.5 10000.000   50.00    12.500 A",
        "  2    3.33   -61.035   60.0   -         0.000    0.00        -  ?",
        "  3    5.00 19999.390    7.0     7.0 1.2E+0005  610.35 1.2E+0005 Long name",
    };
    EXPECT_EQ(sum, expected);
    EXPECT_CP1251_EQ(Text(expected), site.File("tabsum.txt"));

    // The summary grid is cut from "arc.txt", where four spaces still precede the name, and not
    // from "tabsum.txt", where one space would put it ahead of the name cut at column 69.
    PeakGrid g = TableFileGrid(f, TableView::Summary);
    EXPECT_EQ(g.Title, W("Суммарная таблица пиков"));
    EXPECT_FALSE(g.CalibButton);
    EXPECT_EQ(g.Colour, White);
    EXPECT_EQ(g.HelpTopic, HelpSeriesSummary);
    ASSERT_EQ(g.Rows.size(), 7u);
    EXPECT_EQ(g.Rows[2][0], "  2");
    EXPECT_EQ(g.Rows[2][8], "?");
    EXPECT_EQ(g.Rows[2][9], "-");
    EXPECT_EQ(g.Rows[1][9], W("Расчет"));
    EXPECT_EQ(g.Shades[2], RowShade::Unidentified);
}

// Every width the concentration takes ends in the last column of its cut, right before the
// name: the summary keeps a space between them.
TEST(Series, SummaryKeepsNumberAndNameApart) {
    TableSite site;
    ProgramFiles& f = site.s->files;
    f.BatchSize = 2;
    f.BatchPos = 1;
    site.Peaks({{120, 100, 150, 1024, 16384, 'M', "", 0.116},
                {200, 190, 210, 1024, 16384, 'M', "", -20000},
                {300, 290, 310, 1024, 16384, 'M', "", 123456}},
               32768);
    // Set after Peaks because Peak holds a bare character pointer, while W returns a converted
    // string that would not outlive the list.
    for (int i = 1; i <= 3; ++i) site.s->peaks.Substance[i] = W("бензол");
    WriteTable(*site.s);
    UpdateSeriesArchive(f);
    std::vector<std::string> sum = WriteSummaryTable(f);
    ASSERT_EQ(sum.size(), 6u);
    const char* ends[] = {"     0.116 бензол", "-20000.000 бензол", " 1.2E+0005 бензол"};
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(sum[3 + k].substr(54), W(ends[k]));
        // The eight number cuts end at column 64, so a row is 64 characters, the added space and
        // the name. The name is measured after conversion, since its length in the source encoding
        // differs.
        EXPECT_EQ(sum[3 + k].size(), 64u + 1u + W("бензол").size());
    }
}

TEST(Grid, PeakTableCellsAndShades) {
    TableSite site;
    fs::create_directories(site.dir / "data");
    site.s->files.DataDir = (site.dir / "data").string();
    // Only the file's presence and time matter here: the caption takes its date from it, and the
    // content is not read.
    vd::test::WriteBytes(site.dir / "data" / "H5a.hrm", "x");
    site.Peaks({Five[0], Five[1], {500, 490, 510, 0, 0, 'M', "st", 1}}, 32768);
    PeakGrid g = PeakTableGrid(*site.s);
    EXPECT_EQ(g.Title, W("Таблица пиков хроматограммы"));
    EXPECT_EQ(g.Caption, site.s->files.DataDir.str() + "/H5a " +
                             rtl::ShortDate(rtl::GetFileTime(site.dir / "data" / "H5a.hrm")));
    EXPECT_EQ(g.Colour, Silver);
    EXPECT_TRUE(g.CalibButton);
    EXPECT_EQ(g.HelpTopic, HelpPeakTable);
    ASSERT_EQ(g.Rows.size(), 4u);
    EXPECT_EQ(g.Rows[0], HeaderCells());
    // Grid cells carry the bare fields, without the separator columns of the file row, and the
    // peak number is 4 wide instead of 3.
    const GridCells first{"   1",      "    2.00", "  625.000", " 50.0", "     1.5",
                          "10000.000", "   50.00", "   12.500", "A",     W("Расчет")};
    EXPECT_EQ(g.Rows[1], first);
    EXPECT_EQ(g.Rows[2][7], "    - ");
    EXPECT_EQ(g.Shades[1], RowShade::Normal);
    EXPECT_EQ(g.Shades[2], RowShade::Unidentified);
    EXPECT_EQ(g.Shades[3], RowShade::Standard);
    EXPECT_EQ(RowBackground(g.Shades[2], g.Colour), Grey);
    EXPECT_EQ(RowBackground(g.Shades[3], g.Colour), Teal);
    EXPECT_EQ(RowBackground(g.Shades[1], g.Colour), Silver);
    EXPECT_EQ(g.CurrentCol, 9);
    EXPECT_EQ(g.CurrentRow, 1);

    // Without the file the date is empty, and the caption keeps the space that would precede it.
    site.s->files.ChromFileName = "gone.hrm";
    EXPECT_EQ(PeakTableGrid(*site.s).Caption, site.s->files.DataDir.str() + "/gone ");
}

TEST(Grid, TablesShownFromFilesSurviveGarbage) {
    TableSite site;
    EXPECT_THROW(TableFileGrid(site.s->files, TableView::Summary), rtl::InOutError);
    // The first four lines are skipped as a header whatever they hold, leaving three rows: a short
    // one, one with a zero byte, and one of 3000 characters with no line end. The explicit length
    // 5 is needed because a plain literal would stop at the zero byte. Cuts past the end of a line
    // give empty cells, and the name cut stops at 32 characters.
    vd::test::WriteBytes(site.dir / "tabl.txt", std::string("a\r\nb\r\nc\r\nd\r\n  1\r\n") +
                                                    std::string("\xff\0\x01\r\n", 5) +
                                                    std::string(3000, 'z'));
    PeakGrid n = TableFileGrid(site.s->files, TableView::Normalized);
    EXPECT_EQ(n.Title, W("Нормализованная таблица пиков"));
    EXPECT_EQ(n.Rows[0][7], "C, %");
    EXPECT_EQ(n.HelpTopic, HelpNormalized);
    ASSERT_EQ(n.Rows.size(), 4u);
    EXPECT_EQ(n.Rows[1][0], "  1");
    EXPECT_EQ(n.Rows[1][1], "");
    EXPECT_EQ(n.Rows[3][8], std::string(32, 'z'));
    PeakGrid a = TableFileGrid(site.s->files, TableView::Averaged);
    EXPECT_EQ(a.Title, W("Усредненная таблица пиков"));
    EXPECT_EQ(a.Rows[0][7], "C, 1/ml");
    EXPECT_EQ(a.HelpTopic, HelpAveraged);
    EXPECT_TRUE(a.CalibButton);
}

TEST(Grid, SubstanceChoicesFromGrad) {
    TableSite site;
    EXPECT_EQ(SubstanceChoices(site.s->files), std::vector<std::string>{""});
    fs::create_directories(site.dir / "space");
    // The start of each line takes 28 characters and this tail 25, so the name begins at column
    // 54, where SubstanceChoices cuts it.
    const std::string tail = " 1.00000000E+0000 1  0.00";
    vd::test::WriteBytes(
        site.dir / "space" / "grad.dat",
        "  100 1.00000000000000E+0000" + tail + "B\r\n" + "  100 2.00000000000000E+0000" + tail +
            "A\r\n" + "  100 3.00000000000000E+0000" + tail + "B\r\nshort\r\n" +
            // two spellings of one substance past the 32 characters a peak
            // keeps: offered once, as the peak will carry it
            "  100 4.00000000000000E+0000" + tail + std::string(32, 'n') + " one\r\n" +
            "  100 5.00000000000000E+0000" + tail + std::string(32, 'n') + " two\r\n");
    // The list keeps file order, so "B" precedes "A" and its repeat is dropped. "short" ends
    // before column 54 and yields an empty name, which the leading "" already covers.
    EXPECT_EQ(SubstanceChoices(site.s->files),
              (std::vector<std::string>{"", "B", "A", std::string(32, 'n')}));
}

TEST(Export, CopiesTheTableIntoTheDocumentsFolder) {
    TableSite site;
    fs::path c = site.dir / "c";
    fs::create_directories(c / "vddoc");
    const char* old = std::getenv("VD_DRIVE_C");
    // Copied before the variable is changed, because the pointer from getenv may not stay valid
    // after setenv. The variable is redirected so that the documents folder falls inside the
    // temporary one.
    std::string saved = old ? old : "";
    ::setenv("VD_DRIVE_C", c.c_str(), 1);
    site.Peaks({Five[0]}, 32768);
    WriteTable(*site.s);
    fs::path dst = ExportTableText(site.s->files);
    EXPECT_EQ(vd::test::ReadBytes(dst), site.File("tabl.txt"));
    EXPECT_EQ(dst.parent_path().filename(), "vddoc");
    // A null pointer means the variable was not set, which is not the same as set to empty, so it
    // is removed again in that case. The checks above are EXPECT, not ASSERT, so a failed
    // comparison still reaches this restore.
    if (old)
        ::setenv("VD_DRIVE_C", saved.c_str(), 1);
    else
        ::unsetenv("VD_DRIVE_C");
}

}  // namespace
}  // namespace vd::proc
