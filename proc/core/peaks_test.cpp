#include "proc/core/peaks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/rtl.h"
#include "proc/core/core_testing.h"

namespace vd::proc {
namespace {

namespace fs = std::filesystem;

using coretest::ReadBytes;
using coretest::ScratchDir;
using coretest::WriteBytes;

using fixture::Detect;
using fixture::Locate;
using fixture::SetSignal;

std::unique_ptr<ProcState> NewState() {
    auto st = fixture::NewState();
    st->method.FilterTimeMs = 300;  // peaks need Round(1000 / 300) = 3 points
    st->method.MinPeakMv = 1;       // 209.7 counts; rise threshold 0.21 counts per point
    return st;
}

// A triangle from `from`: up by `step` per point for `up` points, then down as far.
void Triangle(std::vector<int>& y, int from, int up, int step) {
    for (int k = 1; k <= up; ++k) {
        y[from + k] += k * step;
        y[from + up + k] += (up - k) * step;
    }
}

// Gaussians on a flat base with a small deterministic noise of -1, 0, 1 counts.
struct Gauss {
    double center, sigma, height;
};
std::vector<int> Gaussians(int points, const std::vector<Gauss>& peaks, bool noise) {
    std::vector<int> y(points + 1, 0);
    uint32_t seed = 12345;
    for (int k = 1; k <= points; ++k) {
        double v = 100;
        for (const Gauss& g : peaks)
            v += g.height * std::exp(-(k - g.center) * (k - g.center) / (2 * g.sigma * g.sigma));
        seed = seed * 1103515245u + 12345u;
        y[k] = static_cast<int>(std::lround(v)) + (noise ? int((seed >> 16) % 3) - 1 : 0);
    }
    return y;
}

std::string Kinds(const PeakTable& pk) {
    std::string s;
    for (int i = 1; i <= pk.Count; ++i) s += pk.Kind[i];
    return s;
}

TEST(DetectPeaksTest, BoundariesOfASinglePeak) {
    auto st = NewState();
    std::vector<int> y(400, 0);
    Triangle(y, 100, 10, 50);  // rises 100 -> 101 first, top at 110, flat again from 120
    SetSignal(*st, y);
    EXPECT_EQ(Detect(*st), 300);
    const PeakTable& pk = st->peaks;
    ASSERT_EQ(pk.Count, 1);
    EXPECT_EQ(pk.Start[1], 99);  // one point before the first steep rise
    EXPECT_EQ(pk.End[1], 119);   // the point before the descent flattens
    EXPECT_EQ(pk.Apex[1], 110);
    EXPECT_EQ(pk.ApexLevel[1], 500);
    EXPECT_EQ(pk.Kind[1], 'M');

    // Without a filter time the converter's own (1000 / 8 Hz) is told to the caller and
    // taken for the smallest width; the method given stays as it is.
    st->method.FilterTimeMs = 0;
    EXPECT_EQ(Detect(*st), 125);
    EXPECT_EQ(st->method.FilterTimeMs, 0);
    EXPECT_EQ(pk.Count, 1);
    // Nothing scanned to a peak's end: nothing to tell.
    SetSignal(*st, std::vector<int>(400, 0));
    EXPECT_EQ(Detect(*st), 0);
}

TEST(DetectPeaksTest, AZeroScaleFindsNoPeaks) {
    auto st = NewState();
    std::vector<int> y(400, 0);
    Triangle(y, 100, 10, 50);
    SetSignal(*st, y);
    st->peaks.Count = 3;  // a previous chromatogram's peaks must not survive
    st->chrom.Attenuation = 0;
    Detect(*st);
    EXPECT_EQ(st->peaks.Count, 0);
}

TEST(DetectPeaksTest, LowAndNarrowPeaksAreDroppedAndTheirSlotReused) {
    auto st = NewState();
    std::vector<int> y(600, 0);
    Triangle(y, 50, 10, 50);   // kept
    Triangle(y, 150, 10, 14);  // 140 counts = 0.67 mV: too low
    y[251] = 1000;             // two points wide: too narrow
    Triangle(y, 350, 2, 300);  // four points wide: kept
    Triangle(y, 450, 10, 22);  // 220 counts = 1.05 mV: kept
    SetSignal(*st, y);
    Detect(*st);
    const PeakTable& pk = st->peaks;
    ASSERT_EQ(pk.Count, 3);
    EXPECT_EQ(pk.Apex[1], 60);
    EXPECT_EQ(pk.Apex[2], 352);
    EXPECT_EQ(pk.Apex[3], 460);
    EXPECT_EQ(Kinds(pk), "MMM");

    // A larger smallest height drops the third one.
    st->method.MinPeakMv = 1.1;
    Detect(*st);
    EXPECT_EQ(pk.Count, 2);
    // A scale of 10 lifts even the low one over it; the narrow one stays out.
    st->chrom.RangeExponent = 1;
    Detect(*st);
    EXPECT_EQ(pk.Count, 4);

    // Fewer than 4 points: no scan at all.
    SetSignal(*st, {0, 0, 500, 0});
    Detect(*st);
    EXPECT_EQ(pk.Count, 0);
}

TEST(DetectPeaksTest, GaussiansWithNoise) {
    auto st = NewState();
    st->method.MinPeakMv = 10;  // rise threshold 2.1 counts per point, above the noise
    const std::vector<Gauss> truth = {
        {300, 8, 4000}, {700, 12, 12000}, {1100, 6, 2500}, {1500, 20, 20000}};
    // Two overlapping Gaussians with a valley between them: one group.
    std::vector<Gauss> all = truth;
    all.push_back({1900, 8, 6000});
    all.push_back({1935, 8, 5000});
    SetSignal(*st, Gaussians(2400, all, true));
    Detect(*st);
    const PeakTable& pk = st->peaks;
    ASSERT_EQ(pk.Count, 6);
    EXPECT_EQ(Kinds(pk), "MMMMBE");
    for (int i = 1; i <= 4; ++i) {
        const Gauss& g = truth[i - 1];
        EXPECT_NEAR(pk.Apex[i], g.center, 1) << i;
        EXPECT_LT(pk.Start[i], g.center - 2.5 * g.sigma) << i;
        EXPECT_GT(pk.Start[i], g.center - 6 * g.sigma) << i;
        EXPECT_GT(pk.End[i], g.center + 2.5 * g.sigma) << i;
        EXPECT_LT(pk.End[i], g.center + 6 * g.sigma) << i;
    }
    EXPECT_NEAR(pk.Apex[5], 1900, 2);
    EXPECT_NEAR(pk.Apex[6], 1935, 2);
    EXPECT_LE(pk.Start[6] - pk.End[5], 1);
}

TEST(DetectPeaksTest, CountStopsAt255) {
    auto st = NewState();
    std::vector<int> y(300 * 12 + 20, 0);
    for (int p = 0; p < 300; ++p) Triangle(y, 10 + 12 * p, 4, 100);
    SetSignal(*st, y);
    st->peaks.Start[256] = 7;
    Detect(*st);
    EXPECT_EQ(st->peaks.Count, 255);
    EXPECT_EQ(st->peaks.Apex[255], 10 + 12 * 254 + 4);
    EXPECT_EQ(st->peaks.Start[256], 7);
}

TEST(ClassifyGroupsTest, TouchingPeaksAndSplitsUnderTheGroupLine) {
    struct Case {
        const char* what;
        std::vector<int> start, end, startLevel, endLevel;
        const char* kinds;
    } cases[] = {
        {"apart", {10, 40}, {30, 60}, {0, 0}, {0, 0}, "MM"},
        {"two points apart", {10, 32}, {30, 60}, {0, 50}, {50, 0}, "MM"},
        {"one point apart", {10, 31}, {30, 60}, {0, 50}, {50, 0}, "BE"},
        {"touching", {10, 30}, {30, 60}, {0, 50}, {50, 0}, "BE"},
        {"three touching", {10, 30, 50}, {30, 50, 70}, {0, 50, 40}, {50, 40, 0}, "BGE"},
        // The valley before the third peak lies under the line from 0 to 0.
        {"last valley low", {10, 30, 50}, {30, 50, 70}, {0, 50, -5}, {50, -5, 0}, "BEM"},
        {"first valley low", {10, 30, 50}, {30, 50, 70}, {0, -5, 40}, {-5, 40, 0}, "MBE"},
        // The line rises from 0 to 100: at the second start it stands at 33, above 30.
        {"sloped line", {10, 30, 50}, {30, 50, 70}, {0, 30, 90}, {30, 90, 100}, "MBE"},
        {"single then group", {10, 40, 60}, {30, 60, 80}, {0, 0, 30}, {0, 30, 0}, "MBE"},
        {"two groups", {10, 30, 60, 80}, {30, 50, 80, 100}, {0, 20, 0, 20}, {20, 0, 20, 0}, "BEBE"},
    };
    for (const Case& c : cases) {
        PeakTable pk;
        pk.Count = static_cast<uint8_t>(c.start.size());
        for (int i = 1; i <= pk.Count; ++i) {
            pk.Start[i] = static_cast<uint16_t>(c.start[i - 1]);
            pk.End[i] = static_cast<uint16_t>(c.end[i - 1]);
            pk.StartLevel[i] = static_cast<int16_t>(c.startLevel[i - 1]);
            pk.EndLevel[i] = static_cast<int16_t>(c.endLevel[i - 1]);
        }
        ClassifyGroups(pk);
        EXPECT_EQ(Kinds(pk), c.kinds) << c.what;
    }
}

TEST(LocateApexesTest, PositiveAndNegativePeaksKeepNames) {
    auto st = NewState();
    std::vector<int> y(200, 0);
    Triangle(y, 10, 5, 10);
    y[15] = y[16] = 50;  // a flat top: the first point of it
    for (int k = 60; k <= 80; ++k) y[k] = -(10 - std::abs(70 - k)) * 4;  // dip to -40
    SetSignal(*st, y);
    PeakTable& pk = st->peaks;
    pk.Count = 2;
    pk.Start[1] = 10, pk.End[1] = 20;
    pk.Start[2] = 60, pk.End[2] = 80;
    pk.Substance[1] = "x";
    Locate(*st);
    EXPECT_EQ(pk.Apex[1], 15);
    EXPECT_EQ(pk.ApexLevel[1], 50);
    EXPECT_EQ(pk.Apex[2], 70);
    EXPECT_EQ(pk.ApexLevel[2], -40);
    EXPECT_EQ(pk.StartLevel[2], 0);
    // Whether the names start afresh is the view's business, not the apexes'.
    EXPECT_EQ(pk.Substance[1].str(), "x");
    // Boundaries edited past the signal are pulled back onto it.
    pk.End[2] = 500;
    Locate(*st);
    EXPECT_EQ(pk.End[2], 199);
}

// Archive fixtures: a working folder with its "space" and a chromatogram of known conditions.
struct ArchiveTest : ::testing::Test {
    ScratchDir dir;
    std::unique_ptr<ProcState> st = NewState();

    void SetUp() override {
        fs::create_directories(dir / "space");
        st->files.WorkDir = dir.path().string();
        Chromatogram& c = st->chrom;
        c.DetectorIndex = 2;
        c.GasIndex = 3;
        c.ColumnIndex = 4;
        const char* texts[] = {"  40", "  50", " 150", " 160", "  60", "  70", "  80", " 8.0"};
        for (int k = 0; k < 8; ++k) c.RegimeTexts[k] = texts[k];
        c.SmIndex = 7;
        c.ChannelFactor = 2;
        std::vector<int> y(1000, 0);
        Triangle(y, 100, 10, 50);  // 99..119, apex 110
        Triangle(y, 300, 8, 40);   // 299..315, apex 308
        Triangle(y, 316, 8, 30);   // touches the one before
        SetSignal(*st, y);
    }
    fs::path Pics() const { return dir / "space" / "pics"; }
    std::string Header() const { return ConditionsLine(st->chrom); }
};

TEST_F(ArchiveTest, ConditionsLineColumns) {
    EXPECT_EQ(Header(), "# 2 3  4  40  50 150 160  60  70  80   0   0   7 2.0E+0000 4 0    1");
    EXPECT_EQ(Header().size(), 67u);
}

TEST_F(ArchiveTest, WriteReplacesTheSectionOfTheSameConditionsAndPutsItFirst) {
    std::string other = Header();
    other[47] = '8';  // SmIndex 8: other conditions
    std::string sameKey = Header();
    sameKey.replace(60, 2, " 5");  // a different range, beyond the 48 compared characters
    WriteBytes(Pics(), coretest::CrLf({sameKey, "       1       2       3M    1.000", other,
                                       "      10      20      30M    2.000"}));
    Detect(*st);
    Locate(*st);
    ASSERT_EQ(Kinds(st->peaks), "MBE");
    WriteArchiveMarking(*st);
    EXPECT_EQ(ReadBytes(Pics()), coretest::CrLf({Header(), "    2475    2750    2975M    2.384",
                                                 "    7475    7700    7875B    1.526",
                                                 "    7900    8100    8275E    1.144", other,
                                                 "      10      20      30M    2.000"}));
    EXPECT_FALSE(fs::exists(dir / "space" / "z"));
}

TEST(ArchiveTimes, CountTheWordsRecordsLeaveOutAndComeBackToTheirPoints) {
    Chromatogram c;
    struct Case {
        double hz;
        int d, point;
        int64_t time;  // 0.01 s
    } cases[] = {
        {8, 2, 110, 2750},      // 2 divides 2048: as ever
        {25, 13, 156, 8112},    // record 0
        {25, 13, 157, 8192},    // record 1: 7 samples later than 157 x 13
        {25, 13, 1150, 59996},  // record 7
    };
    for (const Case& k : cases) {
        c.AdcFrequency = k.hz;
        c.Decimation = static_cast<uint8_t>(k.d);
        EXPECT_EQ(PointToArchiveTime(c, k.point), k.time) << k.point;
        EXPECT_EQ(ArchiveTimeToPoint(c, double(k.time)), k.point) << k.point;
    }
    for (int j = 1; j <= 32767; ++j)
        ASSERT_EQ(ArchiveTimeToPoint(c, double(PointToArchiveTime(c, j))), j);
}

TEST_F(ArchiveTest, ReadTakesTheSectionUntilAPeakRunsOffTheSignal) {
    std::string other = Header();
    other[47] = '8';
    WriteBytes(
        Pics(),
        coretest::CrLf({other, "     100     200     300M    9.000", Header(),
                        "    2500    2750    3000M    2.384", "    7475    7700    7900B  123.5",
                        "    7900    8100    8300", "   20000   25000   30000M    1.000",
                        "   40000   45000   50000M    1.000"}));
    st->method.MarkingMode = MarkArchive;
    ReadArchiveMarking(*st);
    const PeakTable& pk = st->peaks;
    ASSERT_EQ(pk.Count, 3);  // the fourth ends at point 1200, beyond the 999 points
    EXPECT_EQ(pk.Start[1], 100);
    EXPECT_EQ(pk.Apex[1], 110);
    EXPECT_EQ(pk.End[1], 120);
    EXPECT_DOUBLE_EQ(pk.Area[2], 123.5);
    EXPECT_EQ(Kinds(pk), "MBM");  // a short line is 'M'
    EXPECT_EQ(pk.StartLevel[1], 0);
    EXPECT_EQ(pk.EndLevel[2], st->chrom.Signal[316]);

    // Other conditions: nothing; no archive at all: nothing either.
    st->chrom.SmIndex = 9;
    ReadArchiveMarking(*st);
    EXPECT_EQ(pk.Count, 0);
    fs::remove(Pics());
    st->chrom.SmIndex = 7;
    ReadArchiveMarking(*st);
    EXPECT_EQ(pk.Count, 0);
}

TEST_F(ArchiveTest, GarbageLinesEndTheSectionWithoutHarm) {
    std::string garbage(5000, 'x');
    WriteBytes(Pics(), coretest::CrLf({Header(), "    2500    2750    3000M    2.384",
                                       "   -9999  1e300   abc", garbage}));
    st->method.MarkingMode = MarkArchive;
    ReadArchiveMarking(*st);
    EXPECT_EQ(st->peaks.Count, 1);
    // The combination takes every line's apex time; the garbage ones land on the first
    // detected peak again and are left out.
    st->method.MarkingMode = MarkCombine;
    EXPECT_FALSE(CombineMarking(*st).Notice);
    ASSERT_EQ(st->peaks.Count, 1);
    EXPECT_EQ(st->peaks.Apex[1], 110);
}

TEST_F(ArchiveTest, MarkingSourcesAndFallbacks) {
    WriteBytes(Pics(), coretest::CrLf({Header(), "    2500    2750    3000M    2.384"}));
    PeakTable& pk = st->peaks;
    struct Case {
        int16_t mode;
        int fileMarks;  // marks the loading left in the table
        int count;
        const char* kinds;
    } cases[] = {
        {MarkAuto, 1, 3, "MBE"},   // detection whatever was saved
        {MarkArchive, 0, 1, "M"},  // the archive section
        {MarkFile, 1, 1, "B"},     // the saved marking, kinds as stored
        {MarkFile, 0, 3, "MBE"},   // nothing saved: detection
    };
    for (const Case& c : cases) {
        pk.Count = static_cast<uint8_t>(c.fileMarks);
        pk.Start[1] = 400, pk.End[1] = 450, pk.Kind[1] = 'B';
        st->method.MarkingMode = c.mode;
        EXPECT_FALSE(MarkPeaks(*st).Notice);
        EXPECT_EQ(pk.Count, c.count) << c.mode;
        EXPECT_EQ(Kinds(pk), c.kinds) << c.mode;
    }
    // "Архив" without a section for these conditions falls back to detection.
    st->chrom.GasIndex = 9;
    st->method.MarkingMode = MarkArchive;
    MarkPeaks(*st);
    EXPECT_EQ(Kinds(pk), "MBE");
    EXPECT_EQ(pk.Apex[1], 110);
}

TEST_F(ArchiveTest, CombinationPlacesArchivePeaksOnDetectedOnes) {
    PeakTable& pk = st->peaks;
    st->method.MarkingMode = MarkCombine;
    st->method.RefPeakNo = 1;
    // Archive apexes a little off the detected 110, 308, 324; its letters are kept.
    WriteBytes(Pics(), coretest::CrLf({Header(), "    2400    2700    2900M    1.000",
                                       "    7400    7800    7900B    1.000",
                                       "    7900    8000    8300E    1.000"}));
    EXPECT_FALSE(MarkPeaks(*st).Notice);
    ASSERT_EQ(pk.Count, 3);
    EXPECT_EQ(pk.Apex[1], 110);
    EXPECT_EQ(pk.Apex[2], 308);
    EXPECT_EQ(pk.Apex[3], 324);
    EXPECT_EQ(pk.Start[2], 299);
    EXPECT_EQ(Kinds(pk), "MBE");

    // Two archive peaks nearest to one detected peak: the second is left out and not
    // counted; archive peaks left when the detected ones are used up raise the notice.
    // A group whose 'B' or 'E' went with a left-out line is stored closed.
    struct Case {
        std::vector<std::string> lines;
        bool notice;
        const char* kinds;
        int apex2;
    } cases[] = {
        {{"    2400    2700    2900M    1.000", "    2400    2760    2900B    1.000",
          "    7900    8100    8300E    1.000", "    9000    9500    9900M    1.000"},
         true,
         "MM",
         324},
        {{"    2400    2700    2900M    1.000", "    7400    7800    7900B    1.000",
          "    7400    7810    7900E    1.000"},
         false,
         "MM",
         308},
        {{"    2400    2700    2900B    1.000", "    7400    7800    7900G    1.000",
          "    7900    8000    8300G    1.000", "    7900    8010    8300E    1.000"},
         true,
         "BGE",
         308},
    };
    for (const Case& k : cases) {
        std::vector<std::string> lines{Header()};
        lines.insert(lines.end(), k.lines.begin(), k.lines.end());
        WriteBytes(Pics(), coretest::CrLf(lines));
        EXPECT_EQ(MarkPeaks(*st).Notice, k.notice) << k.kinds;
        ASSERT_EQ(pk.Count, std::string(k.kinds).size());
        EXPECT_EQ(pk.Apex[1], 110);
        EXPECT_EQ(pk.Apex[2], k.apex2);
        EXPECT_EQ(Kinds(pk), k.kinds);
    }

    // Fewer archive peaks than the reference number: the archive marking as it is.
    WriteBytes(Pics(), coretest::CrLf({Header(), "    2400    2700    2900M    1.000",
                                       "    2400    2760    2900B    1.000",
                                       "    7900    8100    8300E    1.000",
                                       "    9000    9500    9900M    1.000"}));
    st->method.RefPeakNo = 5;
    EXPECT_FALSE(MarkPeaks(*st).Notice);
    EXPECT_EQ(pk.Count, 4);
    EXPECT_EQ(Kinds(pk), "MBEM");
    EXPECT_EQ(pk.Start[4], 360);

    // No section: an empty table.
    st->method.RefPeakNo = 0;
    st->chrom.ColumnIndex = 5;
    EXPECT_FALSE(MarkPeaks(*st).Notice);
    EXPECT_EQ(pk.Count, 0);
}

TEST_F(ArchiveTest, CombinationPlacesByTheTrueApexOfAPeakOnItsPredecessorsTail) {
    // Peak 2 rises on the tail of peak 1 but never above the level ten points back, so the
    // scan leaves its apex at its start (117); its top is at 128, two points nearer peak 3's
    // apex (136) than its start is.
    std::vector<int> y(1000, 0);
    for (int k = 1; k <= 10; ++k) y[100 + k] = 100 * k;        // up to 1000 at 110
    for (int k = 1; k <= 7; ++k) y[110 + k] = 1000 - 100 * k;  // down to 300 at 117
    y[118] = 300;                                              // flat: peak 1 ends
    for (int k = 1; k <= 10; ++k) y[118 + k] = 300 + 10 * k;   // up to 400 at 128
    for (int k = 1; k <= 3; ++k) y[128 + k] = 400 - 10 * k;    // down to 370 at 131
    y[132] = 370;                                              // flat: peak 2 ends
    for (int k = 1; k <= 4; ++k) y[132 + k] = 370 + 100 * k;   // up to 770 at 136
    for (int k = 1; k <= 4; ++k) y[136 + k] = 770 - 100 * k;   // down to 370 at 140
    SetSignal(*st, y);
    Detect(*st);
    ASSERT_EQ(st->peaks.Count, 3);
    ASSERT_EQ(st->peaks.Apex[2], 117);

    st->method.MarkingMode = MarkCombine;
    WriteBytes(Pics(), coretest::CrLf({Header(), "    2400    2750    2900B    1.000",
                                       "    2900    3200    3250G    1.000",
                                       "    3250    3400    3500E    1.000"}));
    EXPECT_FALSE(MarkPeaks(*st).Notice);
    const PeakTable& pk = st->peaks;
    ASSERT_EQ(pk.Count, 3);
    EXPECT_EQ(pk.Apex[1], 110);
    EXPECT_EQ(pk.Apex[2], 128);
    EXPECT_EQ(pk.Apex[3], 136);
    EXPECT_EQ(Kinds(pk), "BGE");
}

}  // namespace
}  // namespace vd::proc
