#include "proc/core/loading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/rtl.h"
#include "proc/core/core_testing.h"
#include "proc/core/hrm_file.h"
#include "proc/core/method.h"
#include "proc/core/peaks.h"

namespace vd::proc {
namespace {

using coretest::ScratchDir;
using coretest::WriteWords;
using rtl::W;

using Hrm = coretest::HrmImage;

struct LoadingTest : ::testing::Test {
    ScratchDir dir;
    std::unique_ptr<ProcState> st = std::make_unique<ProcState>();

    void SetUp() override {
        fixture::UseFolder(*st, dir.path());
        st->method.FilterTimeMs = 300;
        st->method.MinPeakMv = 1;
    }
    void Write(const Hrm& h, const std::string& name = "H1a.hrm") {
        WriteWords(dir / name, h.Words());
    }
    LoadResult Load() {
        return LoadChromatogram(dir / st->files.ChromFileName.str(), st->method, st->chrom,
                                st->peaks);
    }
};

TEST(GroupValueTest, TrimmedMeanOfAGroup) {
    struct Case {
        std::vector<int16_t> group;
        int16_t value;
    } cases[] = {
        {{7}, 7},               // one sample per point
        {{3, 9}, 9},            // two: the last, no averaging
        {{1, 2, 3}, 2},         // three: the middle one
        {{3, 1, 1, 5, 5}, 3},   // first minimum and first maximum go: (3 + 1 + 5) / 3
        {{5, 5, 5, 5}, 5},      // constant: the first two go
        {{-1, -2, -4, 0}, -1},  // -1.5 truncated toward zero
        {{10, 11, 12, 13, 14, 15, 16, 100}, 13},  // 8 samples: mean of 6 = 13.5 -> 13
        {{32767, 32767, 32767}, 32767},
        {{-32768, -32768, -32768}, -32768},
        {{32767, 32767, 32767, 32767, 32766}, 32767},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GroupValue(c.group.data(), int(c.group.size())), c.value)
            << "group of " << c.group.size() << " starting " << c.group[0];
}

// The trimmed mean and the reduction of a record as plainly as they can be written: the
// fast ones must give the same word for every group and record.
int16_t ReferenceGroupValue(const int16_t* g, int d) {
    if (d <= 2) return g[d - 1];
    int lo = 0, hi = 0;
    int16_t mn = 32767, mx = -32767;
    for (int k = 0; k < d; ++k)
        if (g[k] < mn) mn = g[k], lo = k;
    for (int k = 0; k < d; ++k)
        if (g[k] > mx) mx = g[k], hi = k;
    if (lo == hi) hi = lo + 1;
    int64_t sum = 0;
    for (int k = 0; k < d; ++k)
        if (k != lo && k != hi) sum += g[k];
    return rtl::Clamp16(static_cast<double>(rtl::Trunc(static_cast<double>(sum) / (d - 2))));
}

int ReferenceReduceBlock(std::span<const int16_t> record, int64_t b, int d,
                         std::span<int16_t> signal, bool subtract) {
    const int p = LoadRecordWords / d, h = 20 / d;
    int highest = 0;
    for (int i = 1; i <= p; ++i) {
        if (i * d > int(record.size())) break;
        const int64_t j = b * p + i - h;
        if (j < 1) continue;
        if (j > MaxPoints || j >= int64_t(signal.size())) break;
        const int16_t v = ReferenceGroupValue(record.data() + (i - 1) * d, d);
        signal[j] = subtract ? rtl::Clamp16(int64_t(signal[j]) - v) : v;
        highest = int(j);
    }
    return highest;
}

// Words drawn from the whole range, from a narrow band (ties of the smallest and the largest)
// and from either end of the range.
std::vector<int16_t> RandomWords(std::mt19937& rnd, int n) {
    static constexpr int bands[][2] = {{-32768, 32767},  {-3, 3},          {100, 101},
                                       {-32768, -32767}, {-32768, -32766}, {32766, 32767}};
    const auto& band = bands[rnd() % std::size(bands)];
    std::uniform_int_distribution<int> word(band[0], band[1]);
    std::vector<int16_t> w(static_cast<std::size_t>(n));
    for (int16_t& x : w) x = static_cast<int16_t>(word(rnd));
    return w;
}

TEST(GroupValueTest, EqualsThePlainTrimmedMeanForEveryDecimation) {
    std::mt19937 rnd(12);
    for (int d = 1; d <= 255; ++d)
        for (int t = 0; t < 600; ++t) {
            const std::vector<int16_t> g = RandomWords(rnd, d);
            ASSERT_EQ(GroupValue(g.data(), d), ReferenceGroupValue(g.data(), d))
                << "D " << d << ", words from " << g[0];
        }
}

TEST(ReduceBlockTest, EqualsThePlainReductionOfEveryRecord) {
    std::mt19937 rnd(34);
    for (int d = 1; d <= 255; ++d)
        for (int t = 0; t < 12; ++t) {
            // Whole and partial records, first and later ones, near the end of the points and
            // past it, into a full and a short signal.
            const int words = t % 3 == 0 ? 1 + int(rnd() % LoadRecordWords) : LoadRecordWords;
            const std::vector<int16_t> rec = RandomWords(rnd, words);
            const int64_t p = LoadRecordWords / d;
            const int64_t b = t < 2 ? t : int64_t(rnd() % (MaxPoints / p + 3));
            const bool subtract = t % 2 == 1;
            const std::size_t size = t % 6 == 5 ? 1 + rnd() % (MaxPoints + 1) : MaxPoints + 1;
            std::vector<int16_t> base = RandomWords(rnd, int(size));
            std::vector<int16_t> fast = base, plain = base;
            ASSERT_EQ(ReduceBlock(rec, b, d, fast, subtract),
                      ReferenceReduceBlock(rec, b, d, plain, subtract))
                << "D " << d << ", record " << b;
            ASSERT_EQ(fast, plain) << "D " << d << ", record " << b;
        }
}

TEST(ReduceBlockTest, SkipsTheRecordRestAndDropsHeaderGroups) {
    // D = 3: 682 groups per record, the last two words of each record belong to none, and
    // the first 20 div 3 = 6 groups are dropped from the numbering.
    std::vector<int16_t> rec(LoadRecordWords);
    for (int i = 0; i < LoadRecordWords; ++i) rec[i] = static_cast<int16_t>(i);
    std::vector<int16_t> sig(MaxPoints + 1, -1);
    EXPECT_EQ(ReduceBlock(rec, 0, 3, sig, false), 676);
    EXPECT_EQ(sig[1], 19);  // words 18..20 (0-based)
    EXPECT_EQ(sig[676], 2044);
    EXPECT_EQ(sig[677], -1);
    EXPECT_EQ(ReduceBlock(rec, 1, 3, sig, false), 1358);
    EXPECT_EQ(sig[677], 1);  // the second record starts a fresh group
    // A partial record stores only the groups it holds whole.
    std::fill(sig.begin(), sig.end(), -1);
    EXPECT_EQ(ReduceBlock(std::span(rec).first(100), 1, 3, sig, false), 676 + 33);
    EXPECT_EQ(sig[676 + 34], -1);
    // Subtraction takes the value off what is there; points past 32768 are never written.
    std::fill(sig.begin(), sig.end(), 100);
    ReduceBlock(rec, 0, 3, sig, true);
    EXPECT_EQ(sig[1], 81);
    EXPECT_EQ(ReduceBlock(rec, 100, 2, sig, false), 0);
    // A signal shorter than the record's points takes what it holds.
    std::vector<int16_t> shorter(101, -1);
    EXPECT_EQ(ReduceBlock(rec, 0, 3, shorter, false), 100);
    EXPECT_EQ(shorter[100], 3 * 100 + 16);  // words 315..317
}

TEST_F(LoadingTest, DecimationAndDroppedHeaderGroups) {
    // Samples 1, 2, 3, ...: a point's raw value tells which words made it.
    struct Case {
        int16_t code;
        int16_t filterMs;
        int decimation;
        int16_t raw1, raw2, raw8, raw20;  // points before the zero level
    } cases[] = {
        // 8 Hz, 300 ms: every second sample, 10 groups dropped: point p is sample 2p.
        {8, 300, 2, 2, 4, 16, 40},
        // 8 Hz, 1000 ms: groups of 8, 2 dropped. Point 1 is words 17..24: header words
        // 16..19 (40, 0, 0, 1) and samples 1..4; 0 and 40 go: (0+1+1+2+3+4)/6 = 1. Point p
        // is samples 8p-11..8p-4, whose trimmed mean 8p-7.5 truncates to 8p-8.
        {8, 1000, 8, 1, 8, 56, 152},
        // 12.5 Hz, 80 ms: one sample per point, 20 groups dropped: point p is sample p.
        {12, 80, 1, 1, 2, 8, 20},
    };
    for (const Case& c : cases) {
        Hrm h;
        h.header[0] = c.code;
        h.header[16] = 40;
        for (int i = 1; i <= 400; ++i) h.samples.push_back(static_cast<int16_t>(i));
        Write(h);
        st->method.FilterTimeMs = c.filterMs;
        ASSERT_EQ(Load().Status, LoadStatus::Loaded);
        const int16_t* s = st->chrom.Signal;
        EXPECT_EQ(st->chrom.Decimation, c.decimation) << c.code << " " << c.filterMs;
        EXPECT_EQ(st->chrom.PointCount, 400 / c.decimation);
        EXPECT_EQ(s[8], 0);
        EXPECT_EQ(s[1], c.raw1 - c.raw8) << c.code << " " << c.filterMs;
        EXPECT_EQ(s[2], c.raw2 - c.raw8) << c.code << " " << c.filterMs;
        EXPECT_EQ(s[20], c.raw20 - c.raw8) << c.code << " " << c.filterMs;
    }
}

TEST_F(LoadingTest, SkippedRecordEndsAndPointsTheFileDoesNotReach) {
    // 8 Hz, 375 ms: D = 3. Each record leaves its last two words out of the groups, so the
    // points drift against the samples and the 6000 samples give 1999 whole points, not
    // 6000 div 3; no point is made of words the file does not have.
    Hrm h;
    for (int i = 1; i <= 6000; ++i) h.samples.push_back(static_cast<int16_t>(i));
    Write(h);
    st->method.FilterTimeMs = 375;
    ASSERT_EQ(Load().Status, LoadStatus::Loaded);
    const int16_t* s = st->chrom.Signal;
    EXPECT_EQ(st->chrom.Decimation, 3);
    EXPECT_EQ(st->chrom.PointCount, 1999);
    EXPECT_EQ(s[676] + 21, 2025);  // samples 2024..2026 (point 8 was 21)
    EXPECT_EQ(s[677] + 21, 2030);  // samples 2029..2031, past the two skipped words
    EXPECT_EQ(s[2000], 0);
}

TEST_F(LoadingTest, HeaderFieldsAndTimes) {
    Hrm h;
    h.header[0] = 8;
    for (int k : {1, 2, 3, 4, 5, 6, 7, 8, 15, 16}) h.header[k] = static_cast<int16_t>(k * 10);
    h.header[1] = 0x0102;  // only the low byte counts
    h.header[9] = 693;
    h.header[10] = 0;  // read as 1
    h.header[12] = 7;
    h.header[17] = 2;
    h.samples.assign(4800, 55);
    h.note = W("Проба");
    Write(h);
    const LoadResult r = Load();
    ASSERT_EQ(r.Status, LoadStatus::Loaded);
    const Chromatogram& c = st->chrom;
    EXPECT_DOUBLE_EQ(c.AdcFrequency, 8);
    EXPECT_EQ(c.DetectorIndex, 2);
    EXPECT_EQ(c.GasIndex, 20);
    EXPECT_EQ(c.ColumnIndex, 30);
    EXPECT_EQ(c.TempProgramIndex, 40);
    EXPECT_EQ(c.SmIndex, 7);
    EXPECT_EQ(c.RangeExponent, 2);
    EXPECT_EQ(c.Attenuation, 1);
    EXPECT_NEAR(c.ChannelFactor, 2.0, 1e-3);
    const char* texts[] = {"  40", "  50", " 150", " 160", "  60", "  70", "  80", " 8.0"};
    for (int k = 0; k < 8; ++k) EXPECT_EQ(c.RegimeTexts[k].str(), texts[k]) << k;
    EXPECT_EQ(c.RunNote.str(), W("Проба"));
    EXPECT_EQ(c.PointCount, 2400);
    EXPECT_EQ(c.DurationSec, 600);
    EXPECT_EQ(r.FileSeconds, 600);
    EXPECT_EQ(r.FilterTimeMs, 300);
    EXPECT_EQ(c.FileWords, 20 + 4800 + 5 + 1);
    // A constant signal is zero everywhere after loading.
    for (int k = 1; k <= c.PointCount; ++k) ASSERT_EQ(c.Signal[k], 0) << k;
}

TEST_F(LoadingTest, DamagedFilesAreEmptyAndKeepTheOpenChromatogram) {
    Hrm good;
    good.samples.assign(1000, 3);
    good.samples[499] = 900;  // sample 500: point 250
    Write(good);
    ASSERT_EQ(Load().Status, LoadStatus::Loaded);
    const int points = st->chrom.PointCount;
    const int16_t peak = st->chrom.Signal[250];
    ASSERT_NE(peak, 0);

    std::vector<std::vector<int16_t>> bad;
    bad.push_back(std::vector<int16_t>(99, 8));  // fewer than 100 words
    bad.push_back({});                           // no words at all
    Hrm longNote = good;
    std::vector<int16_t> w = longNote.Words();
    w[14] = 2000;  // the note would reach before the header
    bad.push_back(w);
    w = longNote.Words();
    w[14] = -5;
    bad.push_back(w);
    w = longNote.Words();
    w[18] = 0x7FFF;  // low byte 255: 765 mark words do not fit
    w.resize(500);
    bad.push_back(w);
    w = longNote.Words();
    w[0] = 0;  // no sampling frequency
    bad.push_back(w);
    w = longNote.Words();
    w[0] = -8;
    bad.push_back(w);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        WriteWords(dir / "H1a.hrm", bad[i]);
        LoadResult r = Load();
        EXPECT_EQ(r.Status, LoadStatus::Empty) << i;
        ASSERT_EQ(r.Notices.size(), 1u) << i;
        EXPECT_EQ(r.Notices[0], W("Файл пустой"));
        EXPECT_EQ(st->chrom.PointCount, points) << i;
        EXPECT_EQ(st->chrom.Signal[250], peak) << i;
    }
    // An odd byte at the end is no word: 99 words and a byte are still empty.
    std::string bytes(199, '\x08');
    coretest::WriteBytes(dir / "H1a.hrm", bytes);
    EXPECT_EQ(Load().Status, LoadStatus::Empty);
    st->files.ChromFileName = "missing.hrm";
    EXPECT_THROW(Load(), rtl::InOutError);
}

TEST_F(LoadingTest, TooLongFileGrowsTheFilterTimeOnce) {
    Hrm h;
    h.samples.assign(40000, 1);
    Write(h);
    st->method.FilterTimeMs = 125;  // 8 Hz: one sample per point, 40000 points
    LoadResult r = Load();
    ASSERT_EQ(r.Status, LoadStatus::Loaded);
    ASSERT_EQ(r.Notices.size(), 1u);
    EXPECT_EQ(r.Notices[0], W("Файл велик. Тф устанавливается  250 мс"));
    EXPECT_EQ(r.FilterTimeMs, 250);
    EXPECT_EQ(st->method.FilterTimeMs, 125);  // the caller's to take
    EXPECT_EQ(st->chrom.Decimation, 2);
    EXPECT_EQ(st->chrom.PointCount, 20000);

    // "Файл" with a saved marking made at 125 ms: the tail word must not undo the growth
    // again and again.
    h.marks = {10, 30, 'M'};
    h.tail = 125;
    Write(h);
    st->method.MarkingMode = MarkFile;
    st->method.FilterTimeMs = 300;
    r = Load();
    ASSERT_EQ(r.Notices.size(), 1u);
    EXPECT_EQ(st->chrom.Decimation, 2);
    EXPECT_EQ(r.FilterTimeMs, 250);
}

TEST_F(LoadingTest, VeryLongFileStopsAtTheLargestDecimation) {
    // 8.4 million samples need more than 255 samples per point for 32768 points; the
    // decimation byte stays 255 and the points past 32768 are left out.
    Hrm h;
    h.samples.assign(8400000, 2);
    Write(h);
    LoadResult r = Load();
    ASSERT_EQ(r.Status, LoadStatus::Loaded);
    ASSERT_EQ(r.Notices.size(), 1u);
    EXPECT_EQ(st->chrom.Decimation, 255);
    EXPECT_EQ(r.FilterTimeMs, 31875);
    EXPECT_EQ(st->chrom.PointCount, MaxPoints);
}

TEST_F(LoadingTest, SavedMarkingAndTheFilterTimeItWasMadeWith) {
    Hrm h;
    h.samples.assign(2000, 0);
    h.marks = {100, 150, 'B', 150, 200, 'E', 300, 400, 'M', 500, 20000, 'M', 600, 650, 'M'};
    h.tail = 250;
    Write(h);
    st->method.MarkingMode = MarkFile;
    LoadResult r = Load();
    ASSERT_EQ(r.Status, LoadStatus::Loaded);
    EXPECT_EQ(r.FilterTimeMs, 250);
    EXPECT_EQ(st->chrom.Decimation, 2);
    // The fourth mark runs past the 1000 points: the marking is kept up to it.
    ASSERT_EQ(st->peaks.Count, 3);
    EXPECT_EQ(st->peaks.Start[2], 150);
    EXPECT_EQ(st->peaks.End[2], 200);
    EXPECT_EQ(st->peaks.Kind[2], 'E');
    EXPECT_EQ(st->peaks.Kind[3], 'M');

    // Other modes read the marks but keep their own filter time.
    st->method.MarkingMode = MarkAuto;
    st->method.FilterTimeMs = 500;
    r = Load();
    ASSERT_EQ(r.Status, LoadStatus::Loaded);
    EXPECT_EQ(r.FilterTimeMs, 500);
    EXPECT_EQ(st->chrom.Decimation, 4);
}

TEST_F(LoadingTest, FileModeOnAnAcquisitionFileFallsBackToDetection) {
    // As acquisition leaves it: no marks, tail 300. One clear peak at sample 1000.
    Hrm h;
    h.samples.assign(2400, 10);
    for (int k = -40; k <= 40; ++k)
        h.samples[1000 + k] = static_cast<int16_t>(10 + 4000 * std::exp(-k * k / 200.0));
    Write(h);
    st->method.MarkingMode = MarkFile;
    const LoadResult r = Load();
    ASSERT_EQ(r.Status, LoadStatus::Loaded);
    EXPECT_EQ(r.FilterTimeMs, 300);
    EXPECT_EQ(st->peaks.Count, 0);
    EXPECT_FALSE(MarkPeaks(*st).Notice);
    ASSERT_EQ(st->peaks.Count, 1);
    EXPECT_EQ(st->peaks.Kind[1], 'M');
    EXPECT_EQ(st->peaks.Apex[1], 500);  // sample 1001 (1-based) is point 500 at D = 2
}

// The bytes this process has read so far, as the kernel counts them, with the length of the
// report itself: its own reading is counted only from the next report on.
std::pair<int64_t, int64_t> BytesReadByProcess() {
    const std::string io = rtl::ReadAll("/proc/self/io");
    const std::size_t at = io.find("rchar:");
    if (at == std::string::npos) return {-1, 0};
    return {std::stoll(io.substr(at + 6)), static_cast<int64_t>(io.size())};
}

// A load reads each byte of the chromatogram once, the sections at its end included.
TEST_F(LoadingTest, EveryByteOfTheFileIsReadOnce) {
    Hrm h;
    for (int i = 0; i < 30000; ++i) h.samples.push_back(static_cast<int16_t>(i % 977));
    h.note = "run";
    h.marks = {10, 20, 'M', 30, 40, 'B'};
    Write(h);
    const int64_t size = static_cast<int64_t>(fs::file_size(dir / "H1a.hrm"));
    const auto [before, report] = BytesReadByProcess();
    ASSERT_GE(before, 0);
    ASSERT_EQ(Load().Status, LoadStatus::Loaded);
    EXPECT_EQ(BytesReadByProcess().first - before - report, size);
    EXPECT_EQ(st->chrom.RunNote, "run");
    EXPECT_EQ(st->peaks.Count, 2);
}

TEST_F(LoadingTest, SubtractionTakesTheSecondFilesPoints) {
    Hrm a;
    for (int i = 0; i < 3000; ++i) a.samples.push_back(static_cast<int16_t>(i % 50));
    Write(a);
    ASSERT_EQ(Load().Status, LoadStatus::Loaded);
    std::vector<int16_t> before(st->chrom.Signal, st->chrom.Signal + st->chrom.PointCount + 1);
    Hrm b;
    for (int i = 0; i < 1000; ++i) b.samples.push_back(static_cast<int16_t>(2 * (i % 50)));
    b.header[0] = 25;  // nothing of the second header is decoded
    Write(b, "H2a.hrm");
    SubtractChromatogram(dir / "H2a.hrm", st->chrom);
    // Both reduced with D = 2 and 10 header groups dropped: point p is sample 2p of each;
    // the second file's 1000 samples reach point 500.
    for (int p : {1, 7, 300, 500})
        EXPECT_EQ(st->chrom.Signal[p], before[p] - 2 * ((2 * p - 1) % 50)) << p;
    for (int p : {501, 1400}) EXPECT_EQ(st->chrom.Signal[p], before[p]) << p;
    EXPECT_EQ(st->chrom.PointCount, 1500);
}

TEST_F(LoadingTest, RetentionTimesCountTheWordsEveryRecordLeavesOut) {
    // 25 Hz, Tф 520 ms: 13 samples a point, 2048 = 13 x 157 + 7, so every record leaves 7
    // words out of its points; a time that forgets them comes out 7 samples early for every
    // record before its point (9.98 .. 39.88 min for the peaks at 10 .. 40 min).
    Hrm h;
    h.header[0] = EncodeFrequency(25);
    const double minutes[] = {10, 20, 30, 40};
    h.samples.resize(25 * 60 * 45);
    for (std::size_t k = 0; k < h.samples.size(); ++k) {
        double v = 100;
        for (double m : minutes) {
            const double z = (k / 25.0 - m * 60) / 4;
            v += 8000 * std::exp(-0.5 * z * z);
        }
        h.samples[k] = static_cast<int16_t>(std::lround(v));
    }
    Write(h);
    st->method.FilterTimeMs = 520;
    ASSERT_EQ(Load().Status, LoadStatus::Loaded);
    const Chromatogram& c = st->chrom;
    ASSERT_EQ(c.Decimation, 13);
    EXPECT_FALSE(MarkPeaks(*st).Notice);
    const PeakTable& pk = st->peaks;
    ASSERT_EQ(pk.Count, 4);
    const double point = 13 / 25.0;
    for (int i = 1; i <= 4; ++i) {
        // A point's time counts the 20 header words that share the first groups as samples.
        const double truth = minutes[i - 1] * 60 + 20 / 25.0;
        EXPECT_NEAR(PointSeconds(c, pk.Apex[i]), truth, point) << i;
        EXPECT_EQ(rtl::Round(SecondsToPoint(c, PointSeconds(c, pk.Apex[i]))), pk.Apex[i]);
    }
    EXPECT_EQ(c.DurationSec, 45 * 60);
}

TEST(TimeSteps, ThePointsOfEveryRecordAndTheirInverse) {
    struct Case {
        int d;
        double point, steps;
    } cases[] = {
        {13, 156, 156},                   // the last point of record 0 (h = 1)
        {13, 157, 157 + 7 / 13.0},        // the first of record 1
        {13, 156.5, 156.5 + 3.5 / 13.0},  // between: on the line joining them
        {13, 1150, 1150 + 49 / 13.0},     // record 7
        {13, 0, 0},
        {13, -5, -5},
        {8, 1150, 1150},  // 8 divides 2048: the point itself
        {1, 40000, 40000},
        {255, 9, 9 + 8 / 255.0},  // h = 0: record 1 starts at point 9
        {3, 676, 676},            // h = 6: the last of record 0
        {3, 677, 677 + 2 / 3.0},
    };
    Chromatogram c;
    c.AdcFrequency = 25;
    for (const Case& k : cases) {
        c.Decimation = static_cast<uint8_t>(k.d);
        EXPECT_NEAR(TimeSteps(c, k.point), k.steps, 1e-9) << k.d << " " << k.point;
        EXPECT_NEAR(PointAtSteps(c, k.steps), k.point, 1e-9) << k.d << " " << k.point;
        EXPECT_NEAR(PointSeconds(c, k.point), k.steps * k.d / 25, 1e-9);
    }
    // A time among the left-out words lies between the two points, the inverse increasing.
    c.Decimation = 13;
    double last = PointAtSteps(c, 0);
    for (double s = 0; s < 3000; s += 0.01) {
        const double p = PointAtSteps(c, s);
        ASSERT_GE(p, last) << s;
        last = p;
    }
    EXPECT_GT(PointAtSteps(c, 156.3), 156);
    EXPECT_LT(PointAtSteps(c, 156.3), 157);
    c.AdcFrequency = 0;
    EXPECT_EQ(PointSeconds(c, 100), 0);
}

// The duration word every opening, passport and run sets: the time of the last point in
// whole seconds, 0 without a time scale, and the word's end for a run longer than it holds.
TEST(TimeScaleTest, DurationWordIsTheLastPointsTimeHeldToTheWord) {
    Chromatogram c;
    c.AdcFrequency = 25;
    c.Decimation = 8;
    c.PointCount = 1150;
    EXPECT_EQ(DurationSeconds(c), 368);  // 1150 * 8 / 25
    c.PointCount = 1151;
    EXPECT_EQ(DurationSeconds(c), 368);  // 368.32
    c.PointCount = 1153;
    EXPECT_EQ(DurationSeconds(c), 369);  // 368.96
    c.AdcFrequency = 0;
    EXPECT_EQ(DurationSeconds(c), 0);
    c.AdcFrequency = 1;
    c.Decimation = 255;
    c.PointCount = 40000;
    EXPECT_EQ(DurationSeconds(c), 65535);
}

}  // namespace
}  // namespace vd::proc
