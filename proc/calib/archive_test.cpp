/*
 * Runs the calibration archive on real files in a temporary working folder and compares the models
 * and bytes that result. The usual path is to build a site, load its calibration into a
 * CalibArchive, edit that model in memory and save it; the file and its ".bak" change only on
 * saving. Rows and Attributes hold the shown table alone. Tables are counted from 0, but the row
 * numbers given to commands start at 1.
 */
#include "archive.h"

#include <gtest/gtest.h>

#include "calib_file.h"
#include "calib_fixture.h"

namespace vd::proc {
namespace {

using rtl::W;
using testing::CalibSite;
using testing::Lines;
using testing::SiteConditions;

const std::string Other = "# 2 2  3   1  50   0  10   5 250 200   0   0   2 1.0E+0000 4 0    1";
const std::string SameKey = SiteConditions.substr(0, 48) + " 2.0E+0000 4 0    1";

struct ArchiveSite : CalibSite {
    // Three tables and the closing "#". Elements 0-2 are the first table, 3-4 the second and 5-6
    // the third; the erase calls below count on these positions.
    std::vector<std::string> file{SiteConditions,
                                  FormatCalibLine(125, 64.04832, 100, "A", false),
                                  FormatCalibLine(300, 12.8, 20, "B", true),
                                  Other,
                                  FormatCalibLine(60, 1, 1, "C", false),
                                  SameKey,
                                  FormatCalibLine(61, 2, 2, "D", false),
                                  "#"};
    // The lists are as long as the header numbers need: gas 2 gives "He", column 3 "k3" and "sm" 4
    // "s4". stt.dat repeats SiteConditions, which makes the first and third tables active.
    ArchiveSite() {
        Write("detect", {"FID", "TCD", "ECD"});
        Write("gas", {"N2", "He"});
        Write("kolon", {"k1", "k2", "k3"});
        Write("temp", {"50-250"});
        Write("sm", {"s1", "s2", "s3", "s4"});
        std::vector<std::string> regn;
        for (int k = 1; k <= 17; ++k) regn.push_back("caption " + std::to_string(k));
        vd::test::WriteBytes(dir / "regn.txt", Lines(regn));
        Write("stt.dat", {SiteConditions});
        Write("test.grd", file);
    }
    std::string Grd() const { return vd::test::ReadBytes(Space("test.grd")); }
};

TEST(Archive, ListsTablesAndShowsTheFirst) {
    ArchiveSite site;
    CalibArchive a;
    LoadArchive(a, site.s->files);
    ASSERT_EQ(a.Tables.size(), 3u);
    EXPECT_EQ(a.Tables[0].SmText, "s4");
    EXPECT_EQ(a.Tables[1].SmText, "s2");
    EXPECT_EQ(TableListStatus(a.Tables[0]), W("Активна"));
    EXPECT_EQ(TableListStatus(a.Tables[1]), "");
    EXPECT_EQ(TableListStatus(a.Tables[2]), W("Активна"));  // differs only after column 48
    EXPECT_EQ(ArchiveCaption(site.s->files), W("Архив градуировок. Активный файл test"));

    ASSERT_EQ(a.Shown, 0);
    ASSERT_EQ(a.Rows.size(), 2u);
    const CalibRow& r1 = a.Rows[0];
    // 125 s / 60 = 2.083 min, shown with two decimals in seven columns.
    EXPECT_EQ(r1.Time, "   2.08");
    EXPECT_EQ(r1.Area, "         64.0483");
    EXPECT_EQ(r1.Conc, "     100.000");
    EXPECT_EQ(r1.Name, "A");
    // The file has no mark for the standard; the first row takes that status on loading.
    EXPECT_EQ(r1.Status, "St");
    EXPECT_EQ(a.Rows[1].Name, "B");
    EXPECT_EQ(a.Rows[1].Status, W("Выкл"));
    // Four names looked up by the header's numbers 1, 2, 3 and 1, six four-column regime fields
    // taken as they stand, and the "sm" name for number 4.
    const std::array<std::string, AttributeRows> attrs{
        "FID", "He", "k3", "50-250", "  50", "   0", "  10", "   5", " 250", " 200", "s4"};
    EXPECT_EQ(a.Attributes, attrs);
    std::array<std::string, AttributeRows> names = AttributeNames(site.s->files);
    EXPECT_EQ(names[0], "caption 2");
    EXPECT_EQ(names[1], "caption 4");
    EXPECT_EQ(names[10], "caption 13");

    a.StdRow = 5;  // beyond the rows of the next table: back to 1
    ShowTable(a, site.s->files, 2);
    ASSERT_EQ(a.Rows.size(), 1u);
    EXPECT_EQ(a.StdRow, 1);
    EXPECT_EQ(a.Rows[0].Status, "St");
}

TEST(Archive, AttributeChoicesComeFromTheListOfTheRow) {
    ArchiveSite site;
    EXPECT_EQ(AttributeChoices(site.s->files, 1), (std::vector<std::string>{"N2", "He"}));
    EXPECT_EQ(AttributeChoices(site.s->files, 10).size(), 4u);
    // Row 4 holds a regime number, which has no list file behind it.
    EXPECT_TRUE(AttributeChoices(site.s->files, 4).empty());
    std::vector<std::string> many;
    for (int k = 0; k < 70; ++k) many.push_back("t" + std::to_string(k));
    site.Write("temp", many);
    EXPECT_EQ(AttributeChoices(site.s->files, 3).size(), 64u);
}

TEST(Archive, EmptyFileAndGarbageList) {
    ArchiveSite site;
    CalibArchive a;
    site.Write("test.grd", {"#"});
    LoadArchive(a, site.s->files);
    EXPECT_TRUE(a.Tables.empty());
    EXPECT_TRUE(a.Rows.empty());
    EXPECT_EQ(a.Shown, -1);

    // A "#" line shorter than four columns ends the tables, whatever follows.
    site.Write("test.grd", {"#\xff", SiteConditions, "#"});
    LoadArchive(a, site.s->files);
    EXPECT_TRUE(a.Tables.empty());

    // "#abc" has just the four columns that make a header, the control bytes form a row of zeros,
    // the 5000 signs are a second header, and the last line has no line end.
    vd::test::WriteBytes(site.Space("test.grd"),
                         "#abc\r\n\x01\x02\r\n" + std::string(5000, '#') + "\r\n-");
    LoadArchive(a, site.s->files);
    ASSERT_EQ(a.Tables.size(), 2u);
    ASSERT_EQ(a.Rows.size(), 1u);
    EXPECT_EQ(a.Rows[0].Time, "   0.00");
    EXPECT_EQ(a.Attributes[0], "");
    ShowTable(a, site.s->files, 1);
    ASSERT_EQ(a.Rows.size(), 1u);
    // The row "-" is read as switched off, yet the only row of the table is shown as the standard.
    EXPECT_EQ(a.Rows[0].Status, "St");
}

TEST(Archive, SaveDropsTheDeletedTableAndKeepsTheOthersByteForByte) {
    ArchiveSite site;
    const std::string before = site.Grd();
    CalibArchive a;
    LoadArchive(a, site.s->files);
    // Deleting only marks the table; it stays in the list with "Del" until SaveArchive leaves it
    // out.
    DeleteTable(a, 1);
    EXPECT_EQ(TableListStatus(a.Tables[1]), "Del");
    EXPECT_TRUE(AnythingChanged(a));
    SaveArchive(a, site.s->files);
    std::vector<std::string> expected = site.file;
    expected.erase(expected.begin() + 3, expected.begin() + 5);
    EXPECT_EQ(site.Grd(), Lines(expected));
    EXPECT_EQ(vd::test::ReadBytes(site.Space("test.bak")), before);
    EXPECT_FALSE(AnythingChanged(a));
    EXPECT_EQ(a.Tables.size(), 2u);
}

TEST(Archive, FailedSaveLeavesTheCalibrationAndItsBackup) {
    ArchiveSite site;
    const std::string before = site.Grd();
    site.Write("test.bak", {"old backup"});
    const std::string oldBak = vd::test::ReadBytes(site.Space("test.bak"));
    CalibArchive a;
    LoadArchive(a, site.s->files);
    DeleteTable(a, 1);
    const fs::path grd = CalibFilePath(site.s->files);
    fs::permissions(grd, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);  // the new archive cannot be written
    EXPECT_THROW(SaveArchive(a, site.s->files), rtl::InOutError);
    EXPECT_EQ(site.Grd(), before);
    EXPECT_EQ(vd::test::ReadBytes(site.Space("test.bak")), oldBak);
    fs::permissions(grd, fs::perms::owner_write, fs::perm_options::add);

    // The model is saved again without a reload; now the backup takes the bytes that the failed
    // attempt left in place.
    SaveArchive(a, site.s->files);
    EXPECT_EQ(vd::test::ReadBytes(site.Space("test.bak")), before);
    EXPECT_FALSE(fs::exists(site.Space("z")));
}

// A calibration file named in Russian: the name is cp1251 in the records, UTF-8 on the host.
TEST(Archive, RussianFileNameIsReadAndSavedWithItsBackup) {
    ArchiveSite site;
    site.Write("Нефть.grd", site.file);
    // The recorded name is in capitals and the file on disk is not, so the path must be found
    // without regard to case. The backup has no earlier entry to match and takes the recorded
    // spelling.
    site.s->files.CalibFileName = W("НЕФТЬ");
    EXPECT_EQ(CalibFilePath(site.s->files), site.Space("Нефть.grd"));
    CalibArchive a;
    LoadArchive(a, site.s->files);
    ASSERT_EQ(a.Tables.size(), 3u);
    DeleteTable(a, 1);
    SaveArchive(a, site.s->files);
    std::vector<std::string> expected = site.file;
    expected.erase(expected.begin() + 3, expected.begin() + 5);
    EXPECT_EQ(vd::test::ReadBytes(site.Space("Нефть.grd")), Lines(expected));
    EXPECT_EQ(vd::test::ReadBytes(site.Space("НЕФТЬ.bak")), Lines(site.file));
    EXPECT_EQ(site.Grd(), Lines(site.file));  // the other file is untouched
}

TEST(Archive, SaveRewritesTheChangedTable) {
    ArchiveSite site;
    CalibArchive a;
    LoadArchive(a, site.s->files);
    SetStandardRow(a, 2);  // the switched-off row becomes the standard: saved switched on
    EXPECT_EQ(a.Rows[0].Status, "");
    EXPECT_EQ(a.Rows[1].Status, "St");
    // The new row is a copy of the last one, area 12.8 and concentration 20 included, but without
    // its status.
    AddRow(a);
    EXPECT_EQ(a.Rows[2].Name, "B");
    EXPECT_EQ(a.Rows[2].Status, "");
    a.Mode = ArchiveMode::AreaFactor;
    // A refused factor, zero or not a number, leaves the mode set so that the entry can be
    // repeated; an accepted one ends it.
    EXPECT_FALSE(ApplyEntry(a, 3, "0"));
    EXPECT_FALSE(ApplyEntry(a, 3, "abc"));
    EXPECT_EQ(a.Mode, ArchiveMode::AreaFactor);
    EXPECT_TRUE(ApplyEntry(a, 3, "2"));
    EXPECT_EQ(a.Rows[2].Area, "         25.6000");
    EXPECT_EQ(a.Mode, ArchiveMode::None);
    AddRow(a);
    SetRowStatus(a, 4, W("Выкл"));
    SetRowStatus(a, 1, "Del");
    a.Attributes[1] = "Ar";  // not in the list: its line count + 1
    a.Attributes[4] = "x";   // not an integer: 0
    SaveArchive(a, site.s->files);

    // "Ar" became gas 3 (two list lines + 1) and "x" the 0 in columns 13-16. Row A is gone, and B,
    // now the standard, has lost its "-".
    std::vector<std::string> expected{
        "# 1 3  3   1   0   0  10   5 250 200   0   0   4 1.0E+0000 4 0    1",
        FormatCalibLine(300, 12.8, 20, "B", false),
        FormatCalibLine(300, 25.6, 20, "B", false),
        FormatCalibLine(300, 25.6, 20, "B", true),
    };
    expected.insert(expected.end(), site.file.begin() + 3, site.file.end());
    EXPECT_EQ(site.Grd(), Lines(expected));
    EXPECT_EQ(a.Rows.size(), 3u);
    EXPECT_EQ(a.Rows[2].Status, W("Выкл"));
}

TEST(Archive, TruncatedFileKeepsWhatItHasAndGetsItsEnd) {
    ArchiveSite site;
    std::string whole = Lines(site.file);
    // The row is 48 characters long with its name at the end; cutting 20 before the name keeps 27:
    // the time, the area and the start of the concentration.
    std::string cut = whole.substr(0, whole.find("C\r\n") - 20);  // inside table 2's row
    vd::test::WriteBytes(site.Space("test.grd"), cut);
    CalibArchive a;
    LoadArchive(a, site.s->files);
    ASSERT_EQ(a.Tables.size(), 2u);
    ShowTable(a, site.s->files, 1);
    ASSERT_EQ(a.Rows.size(), 1u);
    EXPECT_EQ(a.Rows[0].Time, "   1.00");
    EXPECT_EQ(a.Rows[0].Name, "");
    // Saving closes the broken row with a line end and adds the missing "#", though no table was
    // changed.
    SaveArchive(a, site.s->files);
    EXPECT_EQ(site.Grd(), cut + "\r\n#\r\n");
}

TEST(Archive, UnchangedSaveIsTheSameFile) {
    ArchiveSite site;
    const std::string before = site.Grd();
    CalibArchive a;
    LoadArchive(a, site.s->files);
    SaveArchive(a, site.s->files);
    EXPECT_EQ(site.Grd(), before);
}

TEST(Archive, RowCommandsAndCoefficients) {
    ArchiveSite site;
    CalibArchive a;
    LoadArchive(a, site.s->files);
    a.Rows[0].Area = "1";
    a.Rows[1].Area = "3";
    a.Mode = ArchiveMode::Proportional;
    // The entered total is shared by area: 1 / (1 + 3) x 100 = 25 and 3 / 4 x 100 = 75. The second
    // row takes its share although it is switched off.
    EXPECT_TRUE(ApplyEntry(a, 1, "100"));
    EXPECT_EQ(a.Rows[0].Conc, "      25.000");
    EXPECT_EQ(a.Rows[1].Conc, "      75.000");

    a.Mode = ArchiveMode::ConcFactor;
    EXPECT_TRUE(ApplyEntry(a, 2, "0.5"));
    EXPECT_EQ(a.Rows[1].Conc, "      37.500");

    // K = (C/S) / (C_st/S_st): the standard row 1, row 2 (37.5/3) / 25 = 0.5.
    std::vector<std::string> k = Coefficients(a);
    ASSERT_EQ(k.size(), 2u);
    EXPECT_EQ(k[0], "         1.00000");
    EXPECT_EQ(k[1], "         0.50000");
    a.Rows[1].Area = "0";
    EXPECT_EQ(Coefficients(a)[1], "               -");

    SwitchRowOn(a, 2);
    EXPECT_EQ(a.Rows[1].Status, "");
    SetRowStatus(a, 2, W("Выкл"));
    // Row 2 receives the standard's area and concentration even while switched off; the area text
    // "1" is copied as it stands, without column padding.
    AlignToStandard(a);
    EXPECT_EQ(a.Rows[1].Area, "1");
    EXPECT_EQ(a.Rows[1].Conc, "      25.000");
    EXPECT_TRUE(a.Tables[0].Changed);
}

}  // namespace
}  // namespace vd::proc
