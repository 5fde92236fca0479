// Themes of the results database: day numbers, reading and writing theme files, deletion
// marks, adding a result and creating a theme.
#include "theme.h"

#include <gtest/gtest.h>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::proc {
namespace {

using rtl::W;

// Leap days count: 1 January 1984 is 3 * 365 + 1 = 1096, so 29 February is 1096 + 31 + 28 = 1155.
// Text that is no date gives 0.
TEST(DayNumber, CountsFromTheLastDayOf1980) {
    const struct {
        const char* date;
        int32_t day;
    } cases[] = {
        {"01.01.1981", 1},    {"31.12.1981", 365},  {"01.01.1984", 1096},
        {"29.02.1984", 1155}, {"01.03.1984", 1156}, {"01.03.1985", 1521},
        {"xx.yy.zzzz", 0},    {"", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DayNumber(c.date), c.day) << c.date;
}

// Each test has its own temporary folder. LoadTheme and SaveTheme take that folder itself, while
// the theme files stand in its "space" subfolder.
class ThemeFiles : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir / "space"); }
    void Put(const char* name, const std::vector<std::string>& lines) {
        rtl::WriteLines(dir / "space" / name, lines);
    }
    Theme Loaded(const char* name = "t") {
        Theme t;
        t.ThemeName = name;
        LoadTheme(t, dir.path());
        return t;
    }
    std::string ThemeText(const char* name = "t.db") {
        return rtl::ReadAll(dir / "space" / name);
    }
    vd::test::TempDir dir;
};

// The header is the kind, the time unit, the number, one line per substance and the dashes. In a
// row the analysis number takes columns 1-5, the date 7-16, the time with its leading blank 17-22,
// and each substance 8 columns after that.
const std::vector<std::string> kTwoRows = {
    "0", "days", "  1.0", "CO2", "N2", "-------------------",
    "    1 10.01.2003 12:00   1.000   2.000",
    "    2 12.01.2003 09:30   1.500   2.500",
    "   33 15.01.2003 12:00   1.250   2.250",
};

TEST_F(ThemeFiles, LoadKeepsTheTextsAndDaysFromTheFirstRow) {
    Put("t.db", kTwoRows);
    const Theme t = Loaded();
    EXPECT_EQ(t.SubstanceCount, 2);
    EXPECT_EQ(t.ThemeRowCount, 3);
    EXPECT_EQ(t.ThemeTimeUnit.str(), "days");
    EXPECT_EQ(t.Cells[0], (std::vector<std::string>{W("Дата анализа"), "CO2", "N2"}));
    // Row 0 of Cells is the heading, so analyses count from 1. Column 0 is the date, and the
    // quantities keep their padding to 8 characters.
    EXPECT_EQ(t.Cells[2], (std::vector<std::string>{"12.01.2003", "   1.500", "   2.500"}));
    EXPECT_EQ(t.RowTimeText[2].str(), " 09:30");
    EXPECT_EQ(t.FirstDay, DayNumber("10.01.2003"));
    EXPECT_EQ(t.RowDay[1], 0);
    EXPECT_EQ(t.RowDay[3], 5);
}

// Marks change nothing until the theme is saved, a mark taken off again leaves nothing to
// save, and saving drops the marked rows with every other byte kept.
TEST_F(ThemeFiles, DeletionMarksCountAndSavingDropsMarkedRows) {
    Put("t.db", kTwoRows);
    Theme t = Loaded();
    ToggleRowDeletion(t, 2);
    EXPECT_EQ(t.ThemeChanged, 1);
    // The mark shows in the date cell itself, so taking it off has to give back the bare date.
    EXPECT_EQ(t.Cells[2][0], "DEL 12.01.2003");
    ToggleRowDeletion(t, 2);
    EXPECT_EQ(t.ThemeChanged, 0);
    EXPECT_EQ(t.Cells[2][0], "12.01.2003");
    ToggleRowDeletion(t, 2);
    ToggleRowDeletion(t, 0);  // the heading is no row
    EXPECT_EQ(t.ThemeChanged, 1);
    SaveTheme(t, dir.path());
    std::vector<std::string> kept = kTwoRows;
    // With two substances the header fills indexes 0 to 5, so row 2 is at index 7.
    kept.erase(kept.begin() + 7);
    kept[2] = "  1.0";
    std::string expected;
    for (const auto& l : kept) expected += l + "\r\n";
    EXPECT_CP1251_EQ(expected, ThemeText());
}

// The rows past the 255 shown are not lost by a save.
TEST_F(ThemeFiles, ReadingStopsAt255RowsAndSavingKeepsTheRest) {
    std::vector<std::string> lines = {"0", "d", "  1.0", "X", std::string(ThemeSeparator)};
    for (int i = 1; i <= 300; ++i) lines.push_back(rtl::Str(int64_t(i), 5) + " 01.02.2004 12:00   1.000");
    Put("t.db", lines);
    Theme t = Loaded();
    EXPECT_EQ(t.ThemeRowCount, 255);
    EXPECT_EQ(t.Cells.size(), 256u);
    // Marking row 1 makes the save drop one line of 300: the 45 rows beyond row 255 must still be
    // in the file, though Cells does not hold them.
    ToggleRowDeletion(t, 1);
    SaveTheme(t, dir.path());
    lines.erase(lines.begin() + 5);
    EXPECT_EQ(rtl::ReadLines(dir / "space" / "t.db"), lines);
}

// Files that are no theme give an input/output error naming the file, never a read past
// the end; rows too short or of garbage give empty cells.
TEST_F(ThemeFiles, BrokenFilesAreRefusedAndShortRowsTolerated) {
    const std::vector<std::vector<std::string>> refused = {
        {},
        {"0", "d", "1.0", "CO2", "    1 10.01.2003 12:00   1.000"},
        {"0"},
        std::vector<std::string>(300, "N"),
        [] {  // 30 substances: no row of a readable length holds them
            std::vector<std::string> l{"0", "d", "1.0"};
            l.insert(l.end(), 30, "N");
            l.push_back("-");
            return l;
        }(),
    };
    for (const auto& lines : refused) {
        Put("t.db", lines);
        try {
            Loaded();
            ADD_FAILURE() << lines.size() << " lines read as a theme";
        } catch (const rtl::InOutError& e) {
            EXPECT_EQ(e.Code(), rtl::InOutError::BadFormat);
        }
    }
    // A single dash is enough as separator, and an unreadable kind or an empty unit does not stop
    // the load. In the last row column 7 holds the one character of the date, and the line ends
    // before both quantities.
    Put("t.db", {"\x01\xff", "", "", "A", "B", "-", "", "\x7f\x80 garbage", "    1 1"});
    const Theme t = Loaded();
    EXPECT_EQ(t.ThemeRowCount, 3);
    EXPECT_EQ(t.Cells[3], (std::vector<std::string>{"1", "", ""}));
    std::vector<std::string> widest{"0", "d", "1.0"};
    widest.insert(widest.end(), 29, "N");
    widest.push_back("-");
    // The widest row that is read: 22 + 29 * 8 = 254 characters, where 30 substances would need
    // 262.
    widest.push_back(std::string(22, ' ') + std::string(29 * 8, '1'));
    Put("t.db", widest);
    EXPECT_EQ(Loaded().Cells[1][29], "11111111");
    EXPECT_THROW(Loaded("missing"), rtl::InOutError);
    EXPECT_THROW(Loaded("../t"), rtl::InOutError);
}

// Result tables with four header lines ("tabl.txt") or three ("arc.txt"): columns 55-64 the
// concentration, the name from column 69.
std::string TableLine(const std::string& conc, const std::string& name) {
    // 54 columns, 10 for the concentration and 4 blanks put the name at column 69. The
    // concentration may have at most 10 characters, because 10 - c.size() is unsigned and would
    // wrap to a huge count.
    std::string l(54, ' ');
    l.replace(0, 3, "  1");
    std::string c = conc;
    l += std::string(10 - c.size(), ' ') + c + "    " + name;
    return l;
}

class AddingResults : public ThemeFiles {
protected:
    void SetUp() override {
        ThemeFiles::SetUp();
        Put("t.db", {"0", "d", "  1.0", "CO2", "N2", "-------------------",
                     "    1 10.01.2003 12:00   1.000   2.000"});
    }
    void Table(const char* file, int header, const std::vector<std::string>& rows) {
        std::vector<std::string> lines(header, "head");
        lines.insert(lines.end(), rows.begin(), rows.end());
        rtl::WriteLines(dir / file, lines);
    }
    // The theme gets its name but is not loaded, so the kind and the substances have to come from
    // its file.
    AddOutcome Add() {
        Theme t;
        t.ThemeName = "t";
        return AddCurrentResult(t, dir.path(), NewRowStart("H12a.HRM", "20.01.2003"));
    }
};

TEST_F(AddingResults, SubstancesInTheThemesOrderAreAppended) {
    // CO2 is looked for first, then N2 below it: "?" and O2 are passed over, the dash counts as
    // found with quantity 0, and the second CO2 changes nothing.
    Table("tabl.txt", 4, {TableLine("5.5", "?"), TableLine("3.25", "CO2"),
                          TableLine("9", "O2"), TableLine("       - ", "N2"),
                          TableLine("7", "CO2")});
    const AddOutcome o = Add();
    EXPECT_TRUE(o.Added);
    EXPECT_EQ(o.MatchText, W("Совпадений  2 из  2 веществ"));
    const auto lines = rtl::ReadLines(dir / "space" / "t.db");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[7], "   12 20.01.2003 12:00   3.250   0.000");
}

TEST_F(AddingResults, OtherOrderOrMissingSubstancesAreRefused) {
    const std::string before = ThemeText();
    // The theme wants CO2 first. In the first case that is the second line and no N2 follows, so 1
    // is found. The trailing blank makes "CO2 " a different name.
    const struct {
        std::vector<std::string> rows;
        int found;
    } cases[] = {
        {{TableLine("1", "N2"), TableLine("2", "CO2")}, 1},
        {{TableLine("1", "CO2 ")}, 0},
        {{}, 0},
    };
    for (const auto& c : cases) {
        Table("tabl.txt", 4, c.rows);
        const AddOutcome o = Add();
        EXPECT_FALSE(o.Added);
        EXPECT_EQ(o.Found, c.found);
        EXPECT_EQ(o.MatchText, W("Совпадений") + rtl::Str(int64_t(c.found), 3) + W(" из  2 веществ"));
        EXPECT_EQ(ThemeText(), before);
    }
}

TEST_F(AddingResults, AComplexThemeTakesTheSeriesTable) {
    Put("t.db", {"1", "d", "  1.0", "CO2", "-------------------"});
    Table("arc.txt", 3, {TableLine("4.125", "CO2")});
    // This table has a header and no substances, so the match can come from arc.txt alone, which a
    // theme of kind 1 reads.
    Table("tabl.txt", 4, {});
    EXPECT_TRUE(Add().Added);
    EXPECT_EQ(rtl::ReadLines(dir / "space" / "t.db").back(), "   12 20.01.2003 12:00   4.125");
}

// The number is the run of digits after the first letter, padded to 5 columns. Six digits make the
// row start one character longer, and a name without digits leaves the number blank.
TEST(NewRows, StartWithTheAnalysisNumberTheDateAndNoon) {
    EXPECT_EQ(NewRowStart("H12a.HRM", "05.03.2003"), "   12 05.03.2003 12:00");
    EXPECT_EQ(NewRowStart("H123456b.hrm", "05.03.2003"), "123456 05.03.2003 12:00");
    EXPECT_EQ(NewRowStart("x", "05.03.2003"), "      05.03.2003 12:00");
}

TEST_F(ThemeFiles, ANewThemeTakesTheUnmarkedSubstancesOnce) {
    rtl::WriteLines(dir / "tabl.txt", {"h", "h", "h", "h", TableLine("1.500", "CO2"),
                                       TableLine("2.000", "?"), TableLine("3.750", "N2"),
                                       TableLine("4.000", "Ar")});
    std::vector<NewThemeRow> rows = NewThemeList(dir.path(), ThemeSimple);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1].Name, "N2");
    EXPECT_EQ(rows[1].Quantity, "   3.750");
    uint8_t changed = 0;
    // The mark goes on a row of the list here, not of a theme. N2 must then be missing from the
    // header and from the quantities alike.
    ToggleRowDeletion(rows[1].Name, rows[1].Active, changed);
    Theme t;
    t.ThemeTimeUnit = "d";
    t.ThemeNumber = 1;
    EXPECT_TRUE(CreateThemeFile(t, dir.path(), "gas", ThemeSimple, rows, "    7 01.02.2003 12:00"));
    EXPECT_EQ(t.ThemeName.str(), "gas");
    EXPECT_CP1251_EQ("0\r\nd\r\n  1.0\r\nCO2\r\nAr\r\n-------------------\r\n"
                     "    7 01.02.2003 12:00   1.500   4.000\r\n",
                     ThemeText("gas.db"));
    Theme other;
    // The existing gas.db blocks "GAS" too, since case makes no difference, and a refused theme
    // keeps its empty name.
    EXPECT_FALSE(CreateThemeFile(other, dir.path(), "GAS", ThemeSimple, rows, ""));
    EXPECT_EQ(other.ThemeName.str(), "");
    EXPECT_EQ(ThemeExistsText("GAS"), W("Тема GAS уже имеется"));
}

// The name ends at the first dot, not the last, and is cut to 12 characters, so the 14 letters
// lose "mn".
TEST(ThemeNames, OfAChosenFile) {
    const struct {
        const char* file;
        const char* name;
    } cases[] = {{"gas.db", "gas"}, {"a.b.db", "a"}, {"abcdefghijkl.db", "abcdefghijkl"},
                 {"abcdefghijklmn.db", "abcdefghijkl"}};
    for (const auto& c : cases) EXPECT_EQ(ThemeNameOfFile(c.file), c.name) << c.file;
}

TEST_F(ThemeFiles, BaseDatKeepsTheActiveTheme) {
    Theme t;
    t.ThemeKind = 1;
    t.ThemeName = "gas";
    t.ThemeTimeUnit = "hours";
    t.ThemeNumber = 2.25;
    WriteBaseDat(t, dir.path());
    // The number is written with one decimal, so 2.25 is read back as 2.3.
    EXPECT_EQ(ThemeText("base.dat"), "1\r\ngas\r\nhours\r\n  2.3\r\n");
    Theme back;
    ReadBaseDat(back, dir.path());
    EXPECT_EQ(back.ThemeName.str(), "gas");
    EXPECT_EQ(back.ThemeKind, 1);
    EXPECT_DOUBLE_EQ(back.ThemeNumber, 2.3);
}

}  // namespace
}  // namespace vd::proc
