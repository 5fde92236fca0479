#include "quantify.h"

#include <gtest/gtest.h>

#include "calib_file.h"
#include "calib_fixture.h"
#include "identify.h"

namespace vd::proc {
namespace {

using rtl::W;
using testing::CalibSite;
using testing::SiteConditions;

std::string GradLine(double x, double conc, const std::string& name) {
    return "  100" + rtl::ExpStr(x, 23) + rtl::ExpStr(conc, 17) + " 1  0.00" + name;
}

TEST(ConcPoints, OriginFirstAndARepeatedConcentrationKeepsTheLaterArea) {
    std::vector<ConcPoint> p =
        ConcPointsFromGrad({GradLine(1, 10, "A"), GradLine(2, 30, "A"), GradLine(1.5, 10, "A"),
                            GradLine(1, 10, "B"), "garbage", ""});
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].Name, "");
    EXPECT_EQ(p[0].X, 0);
    EXPECT_EQ(p[0].Conc, 0);
    EXPECT_EQ(p[1].Name, "A");
    EXPECT_DOUBLE_EQ(p[1].X, 1.5);
    EXPECT_DOUBLE_EQ(p[2].Conc, 30);
    EXPECT_EQ(p[3].Name, "B");
    EXPECT_EQ(p[4].Name, "");  // short lines: one nameless point at x 0, never the origin
}

TEST(ConcentrationOf, BrokenLineThroughTheOriginExtendedAtTheTop) {
    std::vector<ConcPoint> p = ConcPointsFromGrad(
        {GradLine(2, 30, "A"), GradLine(1, 10, "A"), GradLine(4, 50, "A"), GradLine(2, 8, "B"),
         GradLine(2, 5, "E"), GradLine(2, 7, "E"), GradLine(0, 3, "Z")});
    struct Case {
        const char* name;
        double x, conc;
    } cases[] = {
        {"A", 0.5, 5},   // below the lowest point: origin to (1, 10)
        {"A", 1, 10},    // on a point
        {"A", 1.5, 20},  // between points, whatever their order in the file
        {"A", 3, 40},   {"A", 4, 50},   {"A", 6, 70},  // above the top: the last segment extended
        {"A", 0, 0},    {"B", 1, 4},     // a single point: the line through the origin
        {"B", 3, 12},   {"none", 5, 0},  // a name without points
        {"E", 2, 5},                     // two concentrations at one area: the first found
        {"E", 3, 7.5},                   // no lower point for the extension: through the origin
        {"Z", 1, 3},  // a point at the origin's area spans no line: its own value
    };
    for (const Case& k : cases)
        EXPECT_NEAR(ConcentrationOf(p, k.name, k.x), k.conc, 1e-12) << k.name << " " << k.x;
}

TEST(Quantify, NegativeAreasBecomeZeroAndUnnamedPeaksKeepTheirConcentration) {
    CalibSite site;
    Chromatogram& c = site.s->chrom;
    c.ChannelFactor = 2;
    c.RangeExponent = 1;
    c.Attenuation = 2;  // range factor 20
    site.Peaks({100, 200, 300});
    PeakTable& p = site.s->peaks;
    // S = Area x 10000 / 32768 / 64 x 20 = 10 mV.s, x = S / V = 5.
    p.Area[1] = 10 * 32768.0 * 64 / 10000 / 20;
    p.Substance[1] = "A";
    p.Area[2] = -5;
    p.Substance[2] = "A";
    p.Conc[2] = 99;
    p.Area[3] = -1;
    p.Conc[3] = 42;  // "?"
    std::vector<ConcPoint> pts = ConcPointsFromGrad({GradLine(2, 30, "A"), GradLine(4, 50, "A")});
    Quantify(p, c, pts);
    EXPECT_NEAR(ReducedPeakArea(p, c, 1), 5, 1e-12);
    EXPECT_NEAR(p.Conc[1], 60, 1e-9);
    EXPECT_EQ(p.Area[2], 0);
    EXPECT_EQ(p.Conc[2], 0);
    EXPECT_EQ(p.Area[3], 0);
    EXPECT_EQ(p.Conc[3], 42);
}

TEST(Quantify, PeakEnteredFromItsAreaComesBackThroughTheFiles) {
    // A name longer than a peak keeps is named cut and must still find its points.
    const std::string longName = W("бензол") + " (reference standard, lot 7)....";
    ASSERT_GT(longName.size(), 32u);
    for (const std::string& name : {std::string("A"), longName}) {
        CalibSite site;
        // A point entered from S = 10 mV.s and C = 100 under V = 1: x = 1.000755 x 10.
        site.Write("test.grd", {SiteConditions, FormatCalibLine(100, 64.04832, 100, name, false),
                                FormatCalibLine(100, 64.04832, 1, "off", true), "#"});
        site.Peaks({100});
        site.s->peaks.Area[1] = 10 * 32768.0 * 64 / 10000;
        Identify(*site.s);
        ASSERT_EQ(site.Name(1), name.substr(0, 32));
        Quantify(*site.s);
        EXPECT_NEAR(site.s->peaks.Conc[1], 100 / 1.000755, 1e-9) << name;
    }
}

TEST(StandardSuffix, ReplacesAnEarlierOne) {
    ProcessingMethod m;
    m.StdAmount = 1;
    m.StdDivisor = 10;
    const std::string once = WithStandardSuffix("note", m);
    EXPECT_EQ(once, "note Cst=  1.000/ 10.000");
    m.StdAmount = 2.5;
    EXPECT_EQ(WithStandardSuffix(once, m), "note Cst=  2.500/ 10.000");
    EXPECT_EQ(WithStandardSuffix("", m), " Cst=  2.500/ 10.000");
}

}  // namespace
}  // namespace vd::proc
