/*
 * Enters three peaks from a grid of texts into test.grd and compares the whole file afterwards.
 * EntrySite sets the sampling and the peaks, GridRows holds the chosen and unchosen rows, and
 * Appended the lines that must result; the tests differ mainly in what the file held before.
 */
#include "entry.h"

#include <gtest/gtest.h>

#include "calib_file.h"
#include "calib_fixture.h"

namespace vd::proc {
namespace {

using testing::CalibSite;
using testing::Lines;
using testing::SiteConditions;

struct EntrySite : CalibSite {
    EntrySite() {
        s->chrom.AdcFrequency = 4;
        s->chrom.Decimation = 2;  // half a second a point
        Peaks({251, 10, 600});
    }
    std::string Grd() const { return vd::test::ReadBytes(Space("test.grd")); }
    EntryOutcome Enter(const std::vector<CalibEntryRow>& rows) const {
        return AppendToCalibration(s->files, s->chrom, s->peaks, rows);
    }
};

// Row A is entered; B has a status and is left out; C is entered with concentration 0, since "abc"
// is no number.
const std::vector<CalibEntryRow> GridRows{
    {"   10.000", "   2.50", "A", ""},
    {"    1.000", "   0.10", "B", rtl::W("Расчет")},  // not chosen
    {"    0.500", "abc", "C", ""},
};
// Round(apex x 2 / 4): 125.5 goes to the even neighbour, 600 / 2 is 300.
const std::vector<std::string> Appended{
    SiteConditions,
    FormatCalibLine(126, 64.04832, 2.5, "A", false),
    FormatCalibLine(300, 0.5 * 6.404832, 0, "C", false),
    "#",
};

TEST(CalibEntry, AppendsTheTableAfterTheLastOne) {
    EntrySite site;
    const std::vector<std::string> old{"# 2 2  3   1  50   0  10   5 250 200   0   0   2",
                                       FormatCalibLine(60, 1, 1, "X", true), "#"};
    site.Write("test.grd", old);
    ASSERT_EQ(site.Enter(GridRows), EntryOutcome::Appended);
    // The old "#" goes, and the new table brings its own.
    std::vector<std::string> expected(old.begin(), old.end() - 1);
    expected.insert(expected.end(), Appended.begin(), Appended.end());
    EXPECT_EQ(site.Grd(), Lines(expected));
}

TEST(CalibEntry, AMissingFileStartsAsTheEmptyCalibration) {
    EntrySite site;
    ASSERT_EQ(site.Enter(GridRows), EntryOutcome::Appended);
    EXPECT_EQ(site.Grd(), Lines(Appended));
    // Nothing chosen: the header alone; a grid shorter than the peak table enters no more.
    site.Write("test.grd", {"#"});
    // One grid row stands against three peaks, and its status is not empty, so no data line
    // follows the header.
    ASSERT_EQ(site.Enter({{"1", "1", "A", "-"}}), EntryOutcome::Appended);
    EXPECT_EQ(site.Grd(), Lines({SiteConditions, "#"}));
}

TEST(CalibEntry, AFileWithoutItsFinalLineIsLeftAlone) {
    EntrySite site;
    // A name ending in "#", a "#" without its line end, a "#" behind other text, and an existing
    // file of no bytes, which is not treated like a missing one.
    for (std::string bytes :
         {Lines({SiteConditions, FormatCalibLine(1, 1, 1, "ab#", false)}),
          Lines({SiteConditions}) + "#", std::string("x#\r\n"), std::string()}) {
        vd::test::WriteBytes(site.Space("test.grd"), bytes);
        EXPECT_EQ(site.Enter(GridRows), EntryOutcome::Unterminated);
        EXPECT_EQ(site.Grd(), bytes);
    }
    EXPECT_EQ(UnterminatedCalibText(site.s->files),
              rtl::W("Файл градуировок test.grd не завершен строкой \"#\". Таблица не добавлена."));
}

}  // namespace
}  // namespace vd::proc
