#include "proc/core/baseline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/rtl.h"
#include "proc/core/core_testing.h"
#include "proc/core/loading.h"
#include "proc/core/method.h"
#include "proc/core/peaks.h"

namespace vd::proc {
namespace {

using fixture::Baseline;
using fixture::Locate;
using fixture::Perpendicular;
using fixture::Proportional;
using fixture::Rebuild;

std::unique_ptr<ProcState> NewState(const std::vector<int>& y) {
    auto st = fixture::NewState(y);
    st->method.FilterTimeMs = 250;
    return st;
}

void Mark(ProcState& st, const std::vector<fixture::Mark>& peaks) {
    fixture::SetMarking(st.peaks, peaks);
    Locate(st);
}

std::string Kinds(const PeakTable& pk) {
    std::string s;
    for (int i = 1; i <= pk.Count; ++i) s += pk.Kind[i];
    return s;
}

// A sloping base 100 + k / 4 with bumps added on top.
std::vector<int> Sloped(int points) {
    std::vector<int> y(points + 1);
    for (int k = 1; k <= points; ++k) y[k] = 100 + k / 4;
    return y;
}

TEST(SubtractBaselineTest, SinglePeakOnASlopeStandsOnZero) {
    std::vector<int> y = Sloped(100);
    const int bump[] = {0, 10, 30, 60, 30, 10, 0};  // points 40..46
    for (int k = 0; k < 7; ++k) y[40 + k] += bump[k];
    auto st = NewState(y);
    Mark(*st, {{40, 46, 'M'}});
    Baseline(*st);
    const int16_t* s = st->chrom.Signal;
    // The straight line from (40, 110) to (46, 111) is taken off the bump (base 111 from
    // point 44 on; Round(0.5) is 0).
    const int expect[] = {0, 10, 30, 60, 30, 10, 0};
    for (int k = 0; k < 7; ++k) EXPECT_EQ(s[40 + k], expect[k]) << 40 + k;
    EXPECT_EQ(st->peaks.StartLevel[1], 0);
    EXPECT_EQ(st->peaks.EndLevel[1], 0);
    // Before the peak: level of point 10 and a slope to the peak's start.
    EXPECT_EQ(s[10], 102 - 102 - 2);  // 102 - 102 - Round((110 - 102) / 40 x 10)
    EXPECT_EQ(s[39], 109 - 102 - 8);
    // After the peak only a level: the point after the end becomes 0.
    EXPECT_EQ(s[47], 0);
    EXPECT_EQ(s[100], (100 + 25) - (100 + 11));

    Perpendicular(*st);
    EXPECT_DOUBLE_EQ(st->peaks.Area[1], 140);  // 10 + 30 + 60 + 30 + 10
    EXPECT_DOUBLE_EQ(st->peaks.TotalArea, 140);
    EXPECT_EQ(st->peaks.ApexLevel[1], 60);
}

TEST(SubtractBaselineTest, GapsGroupsAndNoiseUnderTheLine) {
    std::vector<int> y(120, 50);
    // Peak 1 at 10..20 with a dip under its line at 19; group 40..50..60; gap between.
    const int p1[] = {50, 60, 70, 80, 90, 100, 90, 80, 70, 45, 50};
    for (int k = 0; k <= 10; ++k) y[10 + k] = p1[k];
    for (int k = 21; k <= 39; ++k) y[k] = 50 + (k - 21);           // a drifting gap: 50 .. 68
    const int g[] = {20, 40, 60, 80, 100, 80, 60, 50, 40, 35, 30,  // 40..50, valley 30
                     40, 50, 60, 70, 80,  90, 70, 50, 30, 20};     // 51..60
    for (int k = 0; k <= 20; ++k) y[40 + k] = g[k];
    for (int k = 61; k < 120; ++k) y[k] = 75;
    auto st = NewState(y);
    Mark(*st, {{10, 20, 'M'}, {40, 50, 'B'}, {51, 60, 'E'}});
    Baseline(*st);
    const int16_t* s = st->chrom.Signal;
    const PeakTable& pk = st->peaks;
    EXPECT_EQ(pk.Start[3], 50);  // the group is joined at the first peak's end
    EXPECT_EQ(s[19], 5);         // 45 under the level 50: its absolute value
    EXPECT_EQ(s[21], 0);         // both ends of the gap at zero
    EXPECT_EQ(s[39], 0);
    EXPECT_EQ(s[30], 0);
    // The group's line from (40, 20) to (60, 20): the valley keeps its height above it.
    EXPECT_EQ(s[50], 10);
    EXPECT_EQ(s[43], 60);
    EXPECT_EQ(pk.EndLevel[2], 10);
    EXPECT_EQ(pk.StartLevel[3], 10);
    EXPECT_EQ(pk.StartLevel[2], 0);
    EXPECT_EQ(pk.EndLevel[3], 0);

    Perpendicular(*st);
    // 0+10+20+30+40+50+40+30+20+5+0 for the single peak; the shared point 50 counts twice.
    EXPECT_DOUBLE_EQ(pk.Area[1], 245);
    EXPECT_DOUBLE_EQ(pk.Area[2], 0 + 20 + 40 + 60 + 80 + 60 + 40 + 30 + 20 + 15 + 10);
    EXPECT_DOUBLE_EQ(pk.Area[3], 10 + 20 + 30 + 40 + 50 + 60 + 70 + 50 + 30 + 10 + 0);
    EXPECT_DOUBLE_EQ(pk.TotalArea, pk.Area[1] + pk.Area[2] + pk.Area[3]);
}

TEST(AreaProportionalTest, SharesTheAreaUnderTheChords) {
    // Two peaks on zero with a valley at half height: 10..20..30.
    std::vector<int> y(41, 0);
    const int g[] = {0,  20, 40, 60, 80, 100, 80, 70, 60, 55, 50,  // 10..20
                     60, 70, 80, 90, 80, 60,  40, 20, 10, 0};      // 21..30
    for (int k = 0; k <= 20; ++k) y[10 + k] = g[k];
    auto st = NewState(y);
    Mark(*st, {{10, 20, 'B'}, {20, 30, 'E'}, {33, 37, 'M'}});
    st->chrom.Signal[35] = 7;
    Locate(*st);
    Proportional(*st);
    const PeakTable& pk = st->peaks;
    // Peak 1 chord 0 -> 50, slope 5: above it Trunc(y - 5 (k - 10)) summed = 340;
    // the chord sums 0 + 5 + ... + 50 = 275.
    // Peak 2 chord 50 -> 0, slope -5: above it 0+15+30+45+60+55+40+25+10+5+0 = 285; chord
    // 275. Shared 550 goes 330 : 285.
    const double q = 550, a1 = 340, a2 = 285;
    EXPECT_NEAR(pk.Area[1], a1 + q * a1 / (a1 + a2), 1e-9);
    EXPECT_NEAR(pk.Area[2], a2 + q * a2 / (a1 + a2), 1e-9);
    EXPECT_DOUBLE_EQ(pk.Area[3], 7);
    EXPECT_NEAR(pk.TotalArea, a1 + a2 + q + 7, 1e-9);
}

TEST(AreaProportionalTest, EqualBoundaryLevelsStillGetAChordSlope) {
    // A group whose inner valley lies at zero: the chords of 0 -> 0 get a slope of
    // 1 / (End - Start).
    std::vector<int> y(31, 0);
    for (int k = 2; k <= 10; ++k) y[k] = 10 * (4 - std::abs(6 - k));    // 0..40..0 at 2..10
    for (int k = 10; k <= 20; ++k) y[k] = 10 * (5 - std::abs(15 - k));  // 0..50..0 at 10..20
    auto st = NewState(y);
    Mark(*st, {{2, 10, 'B'}, {10, 20, 'E'}});
    Proportional(*st);
    const PeakTable& pk = st->peaks;
    // Peak 1: chord c(k) = (k - 2) / 8 from 0 at 2 to 1 at 10; v = Trunc(y - c).
    double above1 = 0, chords1 = 0;
    for (int k = 2; k <= 10; ++k) {
        double c = (k - 2) / 8.0;
        chords1 += c;
        above1 += std::max(0.0, std::trunc(y[k] - c));
    }
    double above2 = 0, chords2 = 0;
    for (int k = 10; k <= 20; ++k) {
        double c = (k - 10) / 10.0;
        chords2 += c;
        above2 += std::max(0.0, std::trunc(y[k] - c));
    }
    const double t = above1 + above2, q = chords1 + chords2;
    EXPECT_NEAR(pk.Area[1], above1 + q * above1 / t, 1e-9);
    EXPECT_NEAR(pk.Area[2], above2 + q * above2 / t, 1e-9);
    EXPECT_LT(above1, 160);  // the chord's slope did take something off
}

TEST(CloseGroupsTest, LettersDescribeWholeGroups) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"MBEM", "MBEM"}, {"BGGE", "BGGE"}, {"B", "M"},     {"BGG", "BGE"},
        {"BM", "MM"},     {"BGM", "BEM"},   {"GEM", "MMM"}, {"MEB", "MMM"},
        {"BEGE", "BEMM"}, {"BBE", "MBE"},   {"x?M", "MMM"}, {"BGEBG", "BGEBE"},
    };
    for (const Case& c : cases) {
        PeakTable pk;
        pk.Count = static_cast<uint8_t>(std::string(c.in).size());
        for (int i = 1; i <= pk.Count; ++i) pk.Kind[i] = c.in[i - 1];
        CloseGroups(pk);
        EXPECT_EQ(Kinds(pk), c.out) << c.in;
    }
}

TEST(SubtractBaselineTest, OpenGroupAndPeakAtTheLastPointAreSafe) {
    std::vector<int> y(60, 10);
    for (int k = 20; k <= 30; ++k) y[k] = 10 + 5 * (5 - std::abs(25 - k));
    for (int k = 50; k <= 59; ++k) y[k] = 10 + 3 * (k - 50);
    auto st = NewState(y);
    // A 'B' left open by the editor, and a peak ending on the last point.
    Mark(*st, {{20, 25, 'B'}, {25, 30, 'G'}, {50, 59, 'M'}});
    Baseline(*st);
    EXPECT_EQ(Kinds(st->peaks), "BEM");
    EXPECT_EQ(st->chrom.Signal[20], 0);
    EXPECT_EQ(st->chrom.Signal[30], 0);
    EXPECT_EQ(st->chrom.Signal[25], 25);
    EXPECT_EQ(st->chrom.Signal[59], 0);
    Perpendicular(*st);
    EXPECT_GT(st->peaks.Area[1], 0);
}

// A Gaussian whose top was cut off at 32000 counts by the converter.
TEST(RebuildClippedPeaksTest, ClippedTopIsRebuiltFromItsFlanks) {
    const double a = 60000, sigma = 12, center = 200;
    std::vector<int> y(401, 0);
    for (int k = 1; k <= 400; ++k)
        y[k] = static_cast<int>(
            std::min(32000.0, a * std::exp(-(k - center) * (k - center) / (2 * sigma * sigma))));
    auto st = NewState(y);
    // Widths of a quarter of each side: boundaries at 4 sigma make w = sigma, and the
    // flank formula's exponent (j - x0)^2 / w x 0.05 / 500 x Tf equals (j - x0)^2 / 2 sigma^2
    // when Tf = 500 / (0.05 x 2 sigma) ... so Tf follows from sigma.
    st->method.FilterTimeMs = static_cast<int16_t>(std::lround(500 / (0.05 * 2 * sigma)));
    Mark(*st, {{152, 248, 'M'}, {300, 310, 'M'}});
    st->peaks.Clipped[1] = 1;
    const double mvBefore = st->chrom.Signal[150];
    EXPECT_EQ(Rebuild(*st), 0);
    const PeakTable& pk = st->peaks;
    EXPECT_EQ(pk.Clipped[1], 0);
    EXPECT_EQ(pk.Apex[1], 200);
    // The factor 10 is the caller's to move into the range.
    EXPECT_EQ(st->chrom.RangeExponent, 0);
    // Divided by 10 outside the peak; the rebuilt top stands well above the cut 3200.
    EXPECT_EQ(st->chrom.Signal[150], static_cast<int>(mvBefore) / 10);
    EXPECT_GT(st->chrom.Signal[200], 4500);
    EXPECT_LT(st->chrom.Signal[200], 7500);
    EXPECT_GT(st->chrom.Signal[190], st->chrom.Signal[180]);
    EXPECT_GT(st->chrom.Signal[200], st->chrom.Signal[195]);
}

TEST(RebuildClippedPeaksTest, MissingCrossingsLeaveThePeakAsItIs) {
    struct Case {
        const char* what;
        std::vector<int> peak;  // points 10.. of the peak
    } cases[] = {
        // Never falls back under 90 %: no third crossing.
        {"no fall", {0, 100, 200, 300, 300, 300, 300, 300, 300, 300}},
        // A negative peak: the crossings coincide and the divisor is 0.
        {"negative", {0, -100, -200, -300, -200, -100, 0}},
        // Flanks so steep that the meeting point falls on the boundary.
        {"step", {300, 300, 300, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::vector<int> y(60, 0);
        for (std::size_t k = 0; k < c.peak.size(); ++k) y[10 + k] = c.peak[k] * 10;
        auto st = NewState(y);
        Mark(*st, {{10, static_cast<int>(10 + c.peak.size() - 1), 'M'}});
        st->peaks.Clipped[1] = 1;
        EXPECT_EQ(Rebuild(*st), 1) << c.what;
        EXPECT_EQ(st->peaks.Clipped[1], 1) << c.what;
        for (std::size_t k = 0; k < c.peak.size(); ++k)
            EXPECT_EQ(st->chrom.Signal[10 + k], c.peak[k]) << c.what << " " << k;
    }
}

// The peaks of a sample's ground-truth table: "peak t h w asym ..." lines.
struct TruePeak {
    double t, h, w;
    double Area() const { return h * w * std::sqrt(std::acos(-1.0) / (4 * std::log(2.0))); }
};
std::vector<TruePeak> TruthOf(const std::filesystem::path& table) {
    std::ifstream in(table);
    std::vector<TruePeak> peaks;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string word;
        TruePeak p{};
        if (s >> word && word == "peak" && s >> p.t >> p.h >> p.w) peaks.push_back(p);
    }
    return peaks;
}

// The site's sample chromatograms processed with the site's parameters: every positive
// single peak well apart from the others is found at its retention time, within one working
// point, with its area within 1 %.
TEST(SampleAccuracyTest, WellSeparatedPeaksOfTheSiteSamples) {
    const char* site = std::getenv("VD_SITE_DIR");
    ASSERT_NE(site, nullptr);
    const std::filesystem::path siteDir(site);
    const auto tables = siteDir.parent_path() / "tools" / "gensamples" / "tables";
    int checked = 0;
    for (const char* name : {"H1a", "H2b", "H3a", "H4a", "H5a", "H6a"}) {
        if (!std::filesystem::exists(tables / (std::string(name) + ".txt"))) continue;
        const std::vector<TruePeak> truth = TruthOf(tables / (std::string(name) + ".txt"));
        auto st = std::make_unique<ProcState>();
        ReadTreatDat(*st, siteDir / "space" / "treat.dat");
        st->method.MarkingMode = MarkAuto;
        st->files.WorkDir = siteDir.string();
        const auto file = siteDir / "data" / "samples" / (std::string(name) + ".hrm");
        ASSERT_EQ(LoadChromatogram(file, st->method, st->chrom, st->peaks).Status,
                  LoadStatus::Loaded)
            << name;
        MarkPeaks(*st);
        Baseline(*st);
        Perpendicular(*st);
        const Chromatogram& c = st->chrom;
        const PeakTable& pk = st->peaks;
        const double step = c.Decimation / c.AdcFrequency;  // seconds per working point
        for (std::size_t n = 0; n < truth.size(); ++n) {
            const TruePeak& p = truth[n];
            bool apart = p.h > 5;
            for (std::size_t o = 0; o < truth.size(); ++o)
                if (o != n && std::fabs(truth[o].t - p.t) < 8 * (p.w + truth[o].w)) apart = false;
            if (!apart) continue;
            int found = 0;
            for (int i = 1; i <= pk.Count; ++i)
                if (std::fabs(pk.Apex[i] * step - p.t) < 2 * p.w) found = i;
            ASSERT_NE(found, 0) << name << " peak at " << p.t;
            EXPECT_EQ(pk.Kind[found], 'M') << name << " peak at " << p.t;
            EXPECT_LE(std::fabs(pk.Apex[found] * step - p.t), step) << name << " peak at " << p.t;
            const double mvs = pk.Area[found] * MvPerCount(c) * step;
            EXPECT_NEAR(mvs, p.Area(), 0.01 * p.Area()) << name << " peak at " << p.t;
            ++checked;
        }
    }
    EXPECT_GE(checked, 5);
}

}  // namespace
}  // namespace vd::proc
