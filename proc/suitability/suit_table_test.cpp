/*
 * Checks the suitability table from both sides: the text written to "suit.txt" and the grid cut
 * from it. TwoPeaks sets signal, marks and names directly, so the expected figures can be worked
 * out by hand without running the marking. The last test feeds the grid files that the table
 * writer did not make.
 */
#include "proc/suitability/suit_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/rtl/rtl.h"
#include "proc/core/core_testing.h"

namespace vd::proc {
namespace {

namespace fs = std::filesystem;
using rtl::W;

// Two resolved Gaussians of sigma 10 points at points 300 and 380 (75 s and 95 s), the second
// named, on a flat zero baseline as the run leaves it.
std::unique_ptr<ProcState> TwoPeaks(const fs::path& dir) {
    std::vector<int> y(901, 0);
    // The divisor 200 is 2 x 10 squared, for sigma 10; index 0 is left at zero because points
    // count from 1.
    for (int k = 1; k <= 900; ++k)
        for (double c : {300.0, 380.0})
            y[k] += static_cast<int>(std::lround(20000 * std::exp(-(k - c) * (k - c) / 200)));
    auto st = fixture::NewState(y);
    // Each mark gives start, end, kind and apex; the outer ends lie five sigma from the apexes, at
    // 300 - 50 and 380 + 50.
    fixture::SetMarking(st->peaks, {{250, 339, 'M', 300}, {341, 430, 'M', 380}});
    st->peaks.Substance[1] = "?";
    st->peaks.Substance[2] = W("Метан");
    st->DeadTimeMin = 0.5;
    fixture::UseFolder(*st, dir, "H1a.hrm");
    return st;
}

TEST(SuitTableTest, FileRowsHoldTheirFieldsAtFixedColumns) {
    coretest::ScratchDir dir;
    auto st = TwoPeaks(dir.path());
    WriteSuitabilityTable(*st);
    // The raw bytes are read as well, because the lines from ReadLines come without their CR LF.
    const std::string bytes = coretest::ReadBytes(dir.path() / "suit.txt");
    const std::vector<std::string> lines = rtl::ReadLines(dir.path() / "suit.txt");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(bytes.substr(0, lines[0].size() + 2), lines[0] + "\r\n");
    EXPECT_EQ(lines[0], W("Хроматограмма H1a.hrm"));
    EXPECT_EQ(lines[1], W("Время удерживания несорбируемого, мин 0.500"));
    EXPECT_EQ(lines[2], std::string(85, '-'));
    EXPECT_EQ(lines[3], "  N   t,min    w0.5,s        k'" + W("    N т.т.") +
                            "        Rs         T        As    " + W("Вещество"));
    // Half width 2.3548 sigma = 5.89 s; N = 5.54 (300 / 23.548)^2 = 899 and 1443 for the
    // second (its measured width is a hair wider on the points: 1442); its
    // Rs = 1.18 x 20 s / 11.77 s = 2.00; k' = (1.25 - 0.5) / 0.5.
    EXPECT_EQ(lines[5], "  1    1.25      5.89     1.500       899         -      1.00      1.00    ?");
    // Point 380 is 95 s, or 1.58 min, and k' = (1.583 - 0.5) / 0.5 = 2.167. The name starts at
    // column 76, so it is compared apart.
    EXPECT_EQ(lines[6].substr(0, 75),
              "  2    1.58      5.89     2.167      1442      2.00      1.00      1.00    ");
    EXPECT_EQ(lines[6].substr(75), W("Метан"));
}

TEST(SuitTableTest, GridViewCutsTheFileAndShadesByName) {
    coretest::ScratchDir dir;
    auto st = TwoPeaks(dir.path());
    // Cleared before the write, since the grid sees only what the file holds.
    st->DeadTimeMin = 0;
    WriteSuitabilityTable(*st);
    const PeakGrid g = SuitabilityGrid(st->files);
    EXPECT_EQ(g.Title, W("Пригодность системы"));
    EXPECT_FALSE(g.CalibButton);
    ASSERT_EQ(g.Rows.size(), 3u);
    EXPECT_EQ(g.Rows[0][3], "k'");
    const GridCells& first = g.Rows[1];
    // The number keeps its leading blanks; only grid columns 1 to 7 are trimmed.
    EXPECT_EQ(first[0], "  1");
    EXPECT_EQ(first[1], "1.25");
    EXPECT_EQ(first[3], "-") << "no dead time, no k'";
    EXPECT_EQ(first[5], "-") << "the first peak has no resolution";
    EXPECT_EQ(rtl::ValReal(first[4]), 899);
    EXPECT_EQ(first[8], "?");
    EXPECT_EQ(first[9], "-");
    EXPECT_EQ(g.Shades[1], RowShade::Unidentified);
    EXPECT_EQ(g.Rows[2][8], W("Метан"));
    EXPECT_EQ(g.Rows[2][9], W("Расчет"));
    EXPECT_EQ(rtl::ValReal(g.Rows[2][5]), 2.00);
}

// The file belongs to the working folder: whatever it holds, the view shows cuts of it.
TEST(SuitTableTest, GridViewSurvivesAStrangeFile) {
    coretest::ScratchDir dir;
    auto st = TwoPeaks(dir.path());
    // This must come before the loop, while the folder has no "suit.txt" yet.
    EXPECT_THROW(SuitabilityGrid(st->files), rtl::InOutError);
    const std::string cases[] = {"", "x", std::string(5, '\n') + "12", std::string(3000, '\xff'),
                                 "a\r\nb\r\nc\r\nd\r\ne\r\n" + std::string(200, '7') + "\r\n"};
    for (const std::string& bytes : cases) {
        coretest::WriteBytes(dir.path() / "suit.txt", bytes);
        const PeakGrid g = SuitabilityGrid(st->files);
        // The heading row is there whatever the file holds. In the last case the name cell takes
        // 32 of the 200 digits, from column 76 to 107.
        ASSERT_FALSE(g.Rows.empty());
        for (const GridCells& row : g.Rows) EXPECT_LE(row[8].size(), 32u);
    }
}

}  // namespace
}  // namespace vd::proc
