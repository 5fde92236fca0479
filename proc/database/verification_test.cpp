// Verification X and Y: the grid, the statistics and the protocol "poverka".
#include "verification.h"

#include <gtest/gtest.h>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::proc {
namespace {

using rtl::W;

// A table row: number, time (8), height (10), width (7), asymmetry (8), area (10).
std::string Row(int i, double t, double h, double b, double s) {
    // With these widths the height begins at position 12, the width at 22 and the area at 37,
    // where Verify looks for them; the asymmetry and the tail are not read.
    return rtl::Str(int64_t(i), 3) + rtl::Str(t, 8, 2) + rtl::Str(h, 10, 3) + rtl::Str(b, 7, 1) +
           "     1.0" + rtl::Str(s, 10, 3) + "   10.00     1.000    CO2";
}

// Each test gets a fixture and a folder of its own, so a protocol found there was written by the
// same test.
class VerifyTables : public ::testing::Test {
protected:
    void Table(const char* name, std::vector<std::string> head, const std::vector<std::string>& rows) {
        head.insert(head.end(), rows.begin(), rows.end());
        rtl::WriteLines(dir / name, head);
    }
    std::vector<std::string> Protocol() { return rtl::ReadLines(dir / "poverka"); }
    vd::test::TempDir dir;
};

TEST_F(VerifyTables, ThreeIdenticalPeaksDeviateByNothing) {
    // The same line three times, its number always 1: the 3 expected in the last grid row shows
    // that Verify counts by itself.
    const std::string r = Row(1, 1.5, 20, 3.5, 100);
    // Four lines stand before the data, the title and the three that are skipped.
    Table("tabl.txt", {W("Хроматограмма H5a.hrm"), "-", "head", "-"}, {r, r, r});
    const Verification v = Verify(VerifyMethod::X, dir.path());
    ASSERT_FALSE(v.TooFew);
    EXPECT_EQ(v.Title, W("Хроматограмма H5a.hrm"));
    EXPECT_EQ(v.Height, "   0.000 %");
    EXPECT_EQ(v.Area, "   0.000 %");
    ASSERT_EQ(v.Grid.size(), 4u);
    EXPECT_EQ(v.Grid[3], (std::vector<std::string>{"    3", "    3.5", "    20.000", "   100.000",
                                                   "     0.000", "     0.000"}));
    const auto p = Protocol();
    // Title, hyphens, headings, hyphens, three rows, hyphens, the means and two deviations make
    // 11.
    ASSERT_EQ(p.size(), 11u);
    EXPECT_EQ(p[0], W("Хроматограмма H5a.hrm"));
    EXPECT_EQ(p[4], "  1    3.5    20.000   100.000     0.000     0.000");
    EXPECT_EQ(p[8], W("В среднем     20.000   100.000"));
    EXPECT_EQ(p[9], W("СКО по высоте    0.000 %"));
    EXPECT_EQ(p[10], W("СКО по площади   0.000 %"));
}

TEST_F(VerifyTables, TooFewRowsLeaveTheHeadingOnly) {
    // Two rows, one below the minimum for statistics.
    Table("tabl.txt", {"title", "-", "head", "-"}, {Row(1, 1, 2, 3, 4), Row(2, 1, 2, 3, 4)});
    const Verification x = Verify(VerifyMethod::X, dir.path());
    EXPECT_TRUE(x.TooFew);
    EXPECT_EQ(x.n, 2);
    // The title and the three lines of the heading block, with no rows and no totals.
    EXPECT_EQ(Protocol().size(), 4u);
    EXPECT_EQ(TooFewText(VerifyMethod::X), W("Мало пиков"));
    // Method Y has no title line, so these three lines are all skipped and no row is left.
    Table("arc.txt", {"-", "head", "-"}, {});
    EXPECT_TRUE(Verify(VerifyMethod::Y, dir.path()).TooFew);
    // One line less than before, which also shows that the protocol of method X was replaced.
    EXPECT_EQ(Protocol().size(), 3u);
    EXPECT_EQ(TooFewText(VerifyMethod::Y), W("Мало хроматограмм"));
}

// Heights 1, 2, 3: mean 2, deviations -50, 0, 50 %, standard deviation 1, so 50 %; times
// 2, 4, 6 read without the first character of their field.
TEST_F(VerifyTables, AKnownSeriesByMethodY) {
    Table("arc.txt", {"-", "head", "-"},
          {Row(1, 2, 1, 1, 10), Row(1, 4, 2, 1, 10), Row(1, 6, 3, 1, 10)});
    const Verification v = Verify(VerifyMethod::Y, dir.path());
    ASSERT_FALSE(v.TooFew);
    EXPECT_EQ(v.Height, "  50.000 %");
    EXPECT_EQ(v.Area, "   0.000 %");
    EXPECT_EQ(v.Time, "  50.000 %");
    EXPECT_EQ(v.Grid[1][1], "   2.00");
    // A deviation of method Y is 7 characters wide, which this value fills; in the protocol line
    // below it therefore touches the area.
    EXPECT_EQ(v.Grid[1][4], "-50.000");
    // Time 6 against the mean 4 is 50 % above it, in the last cell.
    EXPECT_EQ(v.Grid[3][6], " 50.000");
    const auto p = Protocol();
    // Three heading lines, three rows, hyphens, the means and three deviations.
    ASSERT_EQ(p.size(), 11u);
    EXPECT_EQ(p[3], "  1   2.00     1.000    10.000-50.000  0.000-50.000");
    EXPECT_EQ(p[7], W("      4.00     2.000    10.000          в среднем"));
    EXPECT_EQ(p[10], W("СКО по времени  50.000 %"));
}

}  // namespace
}  // namespace vd::proc
