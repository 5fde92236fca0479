/*
 * Pins the column layout of the calibration files: the 67-character conditions line, the 48
 * columns of it that identify a table, the fixed fields of a data line, and the scale read from a
 * header. The file tests work in the temporary "space" folder of a CalibSite, while the parsing
 * tests need no files. Russian texts go through W as cp1251, so that a letter takes one column.
 */
#include "calib_file.h"

#include <gtest/gtest.h>

#include "calib_fixture.h"

namespace vd::proc {
namespace {

using rtl::W;
using testing::CalibSite;
using testing::SiteConditions;

TEST(ConditionsLine, EveryFieldAtItsColumns) {
    CalibSite site;
    EXPECT_EQ(ConditionsLine(site.s->chrom), SiteConditions);
    EXPECT_EQ(SiteConditions.size(), 67u);

    Chromatogram& c = site.s->chrom;
    // Wide numbers leave no gap: gas 2 and column 105 print together as "2105", so only the
    // positions tell the fields apart.
    c.DetectorIndex = 12;
    c.ColumnIndex = 105;
    c.RegimeTexts[1] = "7";  // a short text still fills its four columns
    c.SmIndex = 17;
    c.ChannelFactor = 1.5;
    c.RangeExponent = 3;
    c.Attenuation = 64;
    EXPECT_EQ(ConditionsLine(c),
              "#12 2105   1   7   0  10   5 250 200   0   0  17 1.5E+0000 4 3   64");
}

TEST(ConditionsLine, OnlyTheFirst48ColumnsCount) {
    const std::string a = SiteConditions;
    struct Case {
        std::string b;
        bool same;
    } cases[] = {
        {a, true},
        {a.substr(0, 48) + " 2.0E+0000 4 3   64", true},  // factor, range, attenuation differ
        {a.substr(0, 48), true},
        {a.substr(0, 47) + "5" + a.substr(48), false},  // the "sm" field's last digit
        {a.substr(0, 47), false},                       // shorter than the key
        {"", false},
    };
    for (const Case& k : cases) EXPECT_EQ(SameConditions(a, k.b), k.same) << k.b;
    EXPECT_TRUE(SameConditions("#", "#"));
}

TEST(CalibLine, ReadByColumnsAndSurvivesShortOrGarbageLines) {
    const std::string name = W("Бензол");
    struct Case {
        std::string line;
        int64_t seconds;
        double area, conc;
        std::string name;
        bool off;
    } cases[] = {
        {"  125 6.40483200E+0001 1.00000000E+0002 1  0.00" + name, 125, 64.04832, 100, name, false},
        {"  125 6.40483200E+0001 1.00000000E+0002 1  0.00" + name + "-", 125, 64.04832, 100, name,
         true},
        {"   60 1.00000000E+0000", 60, 1, 0, "", false},
        {"  7-", 0, 0, 0, "", true},
        {"", 0, 0, 0, "", false},
        {"\xff\x01garbage that is no number at all\x00zz", 0, 0, 0, "", false},
    };
    // The cases reach the ends of the layout: the 22-character line stops before the
    // concentration, which reads 0, and in "  7-" the mark falls inside the time field, so the
    // time is 0 as well while Off is still set.
    for (const Case& k : cases) {
        CalibLine l = ParseCalibLine(k.line);
        EXPECT_EQ(l.Seconds, k.seconds) << k.line;
        EXPECT_DOUBLE_EQ(l.Area, k.area) << k.line;
        EXPECT_DOUBLE_EQ(l.Conc, k.conc) << k.line;
        EXPECT_EQ(l.Name, k.name) << k.line;
        EXPECT_EQ(l.Off, k.off) << k.line;
    }
}

TEST(CalibLine, WrittenAsReadBack) {
    const std::string name = W("Толуол");
    // Both reals take 17 columns with eight decimals, so the name starts at column 48; the closing
    // "-" is the switch-off mark, which parsing takes off the name again.
    const std::string line = FormatCalibLine(125, 1234.5, 0.5, name, true);
    EXPECT_EQ(line, "  125 1.23450000E+0003 5.00000000E-0001 1  0.00" + name + "-");
    CalibLine l = ParseCalibLine(line);
    EXPECT_EQ(l.Seconds, 125);
    EXPECT_DOUBLE_EQ(l.Area, 1234.5);
    EXPECT_DOUBLE_EQ(l.Conc, 0.5);
    EXPECT_EQ(l.Name, name);
    EXPECT_TRUE(l.Off);
}

TEST(HeaderScale, ReducedAreaOfAPointAndNeutralGarbage) {
    // 6.404832 x 10 / 64 = 1.000755: a peak entered from S mV.s comes back as 1.000755 S / V.
    HeaderScale h = ParseHeaderScale(SiteConditions);
    EXPECT_DOUBLE_EQ(h.ChannelFactor, 1.0);
    EXPECT_EQ(h.RangeGroups, 4);
    EXPECT_NEAR(ReducedCalibArea(6.404832, h), 1.000755, 1e-12);
    // Factor 2 halves the area: 6.404832 x 10 / 2 / 64 = 0.5003775.
    EXPECT_NEAR(
        ReducedCalibArea(6.404832, ParseHeaderScale(SiteConditions.substr(0, 48) + " 2.0E+0000 4")),
        0.5003775, 1e-12);
    // The first two headers have no divisor field and fall back to 4; the last two carry a 4, and
    // only their zero or negative factor is replaced by 1.
    for (const std::string& bad : {SiteConditions.substr(0, 48) + "  garbage!", std::string("#"),
                                   SiteConditions.substr(0, 48) + " 0.0E+0000 4",
                                   SiteConditions.substr(0, 48) + "-1.0E+0000 4"}) {
        HeaderScale g = ParseHeaderScale(bad);
        EXPECT_DOUBLE_EQ(g.ChannelFactor, 1.0) << bad;
        EXPECT_EQ(g.RangeGroups, 4) << bad;
    }
}

TEST(SttFile, HoldsTheLastConditionsLine) {
    CalibSite site;
    EXPECT_EQ(ReadStt(site.s->files), "");
    WriteStt(site.s->files, SiteConditions);
    EXPECT_EQ(vd::test::ReadBytes(site.Space("stt.dat")), SiteConditions + "\r\n");
    EXPECT_EQ(ReadStt(site.s->files), SiteConditions);
}

// The calibration named in "part" is a file of "space", never a path out of it.
TEST(CalibFileName, FromPartStaysInSpace) {
    CalibSite site;
    // The extension is added before the check, so ".." arrives as "...grd" and is refused as well.
    for (const char* name : {"../../x", "/etc/x", "a\nb", ".."}) {
        site.s->files.CalibFileName = name;
        EXPECT_THROW(CalibFilePath(site.s->files), rtl::InOutError) << name;
    }
}

TEST(ListFiles, ItemsAndPositions) {
    CalibSite site;
    site.Write("gas", {W("Азот"), W("Гелий")});
    std::vector<std::string> gas = ReadList(site.s->files, "gas");
    EXPECT_EQ(ListItem(gas, 2), W("Гелий"));
    EXPECT_EQ(ListItem(gas, 3), "");
    EXPECT_EQ(ListItem(gas, 0), "");
    EXPECT_EQ(ListIndexOf(gas, W("Азот")), 1);
    // The list has two lines, so an absent item gets 3, a position at which ListItem finds
    // nothing.
    EXPECT_EQ(ListIndexOf(gas, W("Аргон")), 3);
    EXPECT_THROW(ReadList(site.s->files, "detect"), rtl::InOutError);
}

}  // namespace
}  // namespace vd::proc
