/*
 * Checks how peaks get their names from the calibration tables, mostly through the whole of
 * Identify. The calibration file, the apexes and the method of a site are set first; Identify then
 * reads the tables that match the chromatogram's conditions, and the names, clipped flags and
 * written files are compared. Names, flags and files stay in a site between calls, so each table
 * case builds a new one.
 */
#include "identify.h"

#include <gtest/gtest.h>

#include "calib_file.h"
#include "calib_fixture.h"

namespace vd::proc {
namespace {

using testing::CalibSite;
using testing::SiteConditions;

// A header whose conditions differ from the site's: ReadActivePoints stops taking lines here until
// a matching header follows.
const std::string Other = "# 2 2  3   1  50   0  10   5 250 200   0   0   4 1.0E+0000 4 0    1";

// Area and concentration are the same for each point, since naming looks only at the time and the
// name.
std::string Point(int seconds, const std::string& name, bool off = false) {
    return FormatCalibLine(seconds, 6.404832, 100, name, off);
}

// The expected names fit a window of 10 % of the apex time at one second per point. Apex 110 is 10
// s from A with a window of 11, so it is named; apex 100 is 10 s from 110 with a window of 10, and
// the strict comparison leaves it out. Peaks are served in order: 97 takes A at distance 3, so 99
// cannot have it at distance 1 and gets B if there is one.
TEST(IdentifyAbsolute, NearestPointWithinTheWindow) {
    struct Case {
        const char* what;
        std::vector<std::string> table;
        std::vector<int> apexes;
        std::vector<std::string> names;
    } cases[] = {
        {"inside the window", {Point(100, "A")}, {110}, {"A"}},
        {"exactly at the limit d = w", {Point(110, "A")}, {100}, {"?"}},
        {"first peak takes the name even when the second is closer",
         {Point(100, "A")},
         {97, 99},
         {"A", "?"}},
        {"the second peak takes the next fitting point",
         {Point(100, "A"), Point(103, "B")},
         {97, 99},
         {"A", "B"}},
        {"nearest wins, later points win ties",
         {Point(95, "A"), Point(100, "B"), Point(100, "C"), Point(104, "D")},
         {100},
         {"C"}},
        {"a switched-off line is not a point", {Point(100, "A", true)}, {100}, {"?"}},
    };
    for (const Case& k : cases) {
        CalibSite site;
        std::vector<std::string> file{SiteConditions};
        file.insert(file.end(), k.table.begin(), k.table.end());
        file.push_back(Other);  // same points under other conditions: never active
        // X stands exactly at the first apex, so it would win at distance 0 if the table of the
        // other conditions were read.
        file.push_back(Point(k.apexes[0], "X"));
        file.push_back("#");
        site.Write("test.grd", file);
        site.Peaks(k.apexes);
        EXPECT_EQ(Identify(*site.s), IdentOutcome::Done);
        // Peaks are numbered from 1, the expected names from 0.
        for (std::size_t i = 0; i < k.names.size(); ++i)
            EXPECT_EQ(site.Name(static_cast<int>(i + 1)), k.names[i]) << k.what;
    }
}

TEST(IdentifyAbsolute, PeakTimesCountTheWordsRecordsLeaveOut) {
    // 25 Hz, 13 samples a point: points 1150 and 2300 stand at 599.96 and 1199.92 s, not at
    // 598 and 1196, so a window of 0.1 % finds their substances.
    CalibSite site;
    site.s->chrom.AdcFrequency = 25;
    site.s->chrom.Decimation = 13;
    site.Peaks({1150, 2300});
    // At 599.96 s the window is 0.6 s and A is 0.04 s away; at 598 s A would be 2 s away and the
    // peak would stay unnamed. The points are passed directly, so no calibration file is needed.
    IdentifyAbsolute(site.s->peaks, site.s->chrom, 0.1, {{"A", 600}, {"B", 1200}});
    EXPECT_EQ(site.Name(1), "A");
    EXPECT_EQ(site.Name(2), "B");
}

TEST(IdentifyRelative, RatiosToTheReferencePeak) {
    CalibSite site;
    site.Write("test.grd", {SiteConditions, Point(100, "A"), Point(200, "B"), Point(330, "C"),
                            Point(280, "D"), "#"});
    // Only the value 1 makes Identify compare ratios; any other leads to the absolute times.
    site.s->method.IdentCriterion = 1;
    site.s->method.RefSubstance = "B";
    site.s->method.RefPeakNo = 0;  // taken as 1
    // The window is a share of the ratio, not of seconds: 5 % gives 0.05 at r = 1 but 0.025 at r =
    // 0.5.
    site.s->method.RtTolerancePct = 5;
    // Peak 1 is the reference (r = 1 against B's 200 s); peak 2 at r = 0.5 is A; peak 3 at
    // r = 1.5 has C at 1.65 (d 0.15 > w 0.075) and D at 1.4 (d 0.1 > w): none.
    site.Peaks({400, 200, 600});
    EXPECT_EQ(Identify(*site.s), IdentOutcome::Done);
    EXPECT_EQ(site.Name(1), "B");
    EXPECT_EQ(site.Name(2), "A");
    EXPECT_EQ(site.Name(3), "?");
}

// An unknown substance and one at 0 s end alike, because a reference time of 0 means that none was
// found. The peak number is checked after that: 3 is beyond the two peaks present.
TEST(IdentifyRelative, StopsWithTheMessageAndKeepsTheOffScaleFlags) {
    struct Case {
        const char* refSubstance;
        int refPeak;
        IdentOutcome outcome;
        const char* text;
    } cases[] = {
        {"Z", 1, IdentOutcome::NoRefSubstance, "Нет указанного вещества"},
        {"Zero", 1, IdentOutcome::NoRefSubstance, "Нет указанного вещества"},
        {"B", 3, IdentOutcome::BadRefPeakNo, "Неверен номер опорного пика"},
    };
    for (const Case& k : cases) {
        CalibSite site;
        site.Write("test.grd",
                   {SiteConditions, Point(100, "A"), Point(200, "B"), Point(0, "Zero"), "#"});
        site.s->method.IdentCriterion = 1;
        site.s->method.RefSubstance = k.refSubstance;
        site.s->method.RefPeakNo = static_cast<uint8_t>(k.refPeak);
        site.Peaks({100, 200});
        // These three values reveal what ran. The name must go back to "?" because the reset comes
        // before the criterion. SetClipped would raise flag 1 for the level 32500 and work out
        // flag 2 anew, so finding 0 and 1 shows that it was skipped.
        site.s->peaks.Substance[1] = "A";
        site.s->peaks.ApexLevel[1] = 32500;
        site.s->peaks.Clipped[2] = 1;
        IdentOutcome o = Identify(*site.s);
        EXPECT_EQ(o, k.outcome);
        EXPECT_EQ(IdentMessage(o), rtl::W(k.text));
        EXPECT_EQ(site.Name(1), "?");
        EXPECT_EQ(site.Name(2), "?");
        EXPECT_EQ(site.s->peaks.Clipped[1], 0);
        EXPECT_EQ(site.s->peaks.Clipped[2], 1);
    }
    EXPECT_EQ(IdentMessage(IdentOutcome::Done), "");
}

TEST(Identify, WritesSttAndGradAndSetsTheOffScaleFlags) {
    CalibSite site;
    const std::string benzene = rtl::W("Бензол");
    // The first 48 characters keep the conditions, so the table stays active, while the new ending
    // changes the scale by which areas are reduced.
    site.Write("test.grd", {SiteConditions.substr(0, 48) + " 2.0E+0000 4 2    8",
                            FormatCalibLine(100, 6.404832, 12.5, benzene, false),
                            FormatCalibLine(150, 1, 1, "off", true), Other,
                            FormatCalibLine(100, 6.404832, 1, "other", false), "#"});
    site.Peaks({100, 200, 300});
    // The limits are strict: 32001 and -32001 count as cut off, 32000 does not.
    site.s->peaks.ApexLevel[1] = 32001;
    site.s->peaks.ApexLevel[2] = 32000;
    site.s->peaks.ApexLevel[3] = -32001;
    EXPECT_EQ(Identify(*site.s), IdentOutcome::Done);
    EXPECT_EQ(vd::test::ReadBytes(site.Space("stt.dat")), SiteConditions + "\r\n");
    // x = 6.404832 x 10 / 2.0 / 4^3; the rest copied from column 23 on.
    EXPECT_EQ(vd::test::ReadBytes(site.Space("grad.dat")),
              "  100 5.00377500000000E-0001 1.25000000E+0001 1  0.00" + benzene + "\r\n");
    EXPECT_EQ(site.Name(1), benzene);
    EXPECT_EQ(site.s->peaks.Clipped[1], 1);
    EXPECT_EQ(site.s->peaks.Clipped[2], 0);
    EXPECT_EQ(site.s->peaks.Clipped[3], 1);
}

// In a processed chromatogram the reset is skipped but naming still runs: peak 1 becomes A, while
// peak 2 at 300 has no point in its window and keeps its name.
TEST(Identify, ProcessedChromatogramKeepsNamesGivenByHand) {
    CalibSite site;
    site.Write("test.grd", {SiteConditions, Point(100, "A"), "#"});
    site.Peaks({100, 300});
    site.s->peaks.Substance[2] = "hand";
    site.s->view.ViewState = ViewProcessed;
    Identify(*site.s);
    EXPECT_EQ(site.Name(1), "A");
    EXPECT_EQ(site.Name(2), "hand");
    // An earlier view state brings the reset back, and no point replaces the "?" of peak 2.
    site.s->view.ViewState = ViewShown;
    Identify(*site.s);
    EXPECT_EQ(site.Name(2), "?");
}

TEST(Identify, MissingCalibrationIsAnErrorAndLeavesNoStalePoints) {
    CalibSite site;
    // Points left by an earlier run. With no "test.grd" written, the read throws, and Identify
    // must empty this file before passing the error on.
    site.Write("grad.dat", {"  100 1.00000000000000E+0000 1.00000000E+0000 1  0.00A"});
    site.Peaks({100});
    site.s->peaks.Substance[1] = "A";
    EXPECT_THROW(Identify(*site.s), rtl::InOutError);
    EXPECT_EQ(site.Name(1), "?");
    EXPECT_EQ(vd::test::ReadBytes(site.Space("grad.dat")), "");
}

TEST(Identify, GarbageCalibrationFileNamesNothing) {
    CalibSite site;
    // The pieces are a header of stray bytes, an empty line, a lone "-" that reads as switched
    // off, a very long line and a last line without a line end. The empty one needs its own test
    // before its last character is looked at.
    std::string junk = "#\xff\xfe\r\n\r\n-\r\n" + std::string(70000, 'x') + "\r\n  12\x01\x02";
    vd::test::WriteBytes(site.Space("test.grd"), junk);
    // The apex stands at the number the last line begins with, where a point wrongly taken from
    // that line would be closest.
    site.Peaks({12});
    EXPECT_EQ(Identify(*site.s), IdentOutcome::Done);
    EXPECT_EQ(site.Name(1), "?");
}

}  // namespace
}  // namespace vd::proc
