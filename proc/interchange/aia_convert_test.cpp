/*
 * Checks the way from a run of another system to a chromatogram file and back, first by single
 * conversions and then with whole files. The conversion tests feed computed signals to ToHrm and
 * look at the frequency word, the attenuation and the samples. The file tests go through ImportAia
 * and ExportAia in the folders of a run site, then open and process what was written, so that a
 * wrong rate or scale shows up as a moved or wrongly sized peak. The program's texts are cp1251
 * and the literals here UTF-8, so Cyrillic texts are converted before they are compared.
 */
#include "proc/interchange/aia_convert.h"

#include <gtest/gtest.h>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "proc/core/loading.h"
#include "proc/interchange/aia_testing.h"
#include "proc/run/run.h"
#include "proc/run/run_testing.h"

namespace vd::proc {
namespace {

namespace fs = std::filesystem;
using runtest::RunSite;

// Stands in for the user and the screen during a run: messages are kept as UTF-8, questions are
// answered with no, and the picture is a blank frame. The frame has the same 800 by 592 size that
// PaintBox reports, so the two must be changed together.
class QuietUi : public RunUi {
public:
    void Info(const std::string& text) override { infos.push_back(rtl::Cp1251ToUtf8(text)); }
    bool Confirm(const std::string&) override { return false; }
    PaintBoxGeometry PaintBox() override { return {800, 592, 36}; }
    pictures::Bitmap CapturePicture(ProcState& st) override {
        return CropFrame(pictures::Bitmap(800, 592, 0xFFFFFF), st.view);
    }
    std::vector<std::string> infos;
};

// The chooser's hand-over of one file of the section, then Enter.
std::unique_ptr<ProcState> Processed(RunSite& site, const std::string& name, QuietUi& ui) {
    auto st = std::make_unique<ProcState>();
    StartUpConfiguration(*st, site.Work());
    st->files.DataDir = site.Data().string();
    st->files.ChromFileName = name;
    st->files.BatchSize = 1;
    // Batch names count from 1, so a batch of one file fills slot 1.
    st->files.BatchNames[1] = name;
    // These checks are EXPECT because ASSERT returns without a value and cannot stand in a
    // function that returns the state; the caller gets the state even after a failure.
    EXPECT_TRUE(AcceptChooserSelection(*st, ui));
    EXPECT_EQ(ProcessingRun(*st, ui).Outcome, RunOutcome::Processed);
    return st;
}

// Two peaks on a baseline of 1: the full height at 30% of the run and half of it at 60%, with
// sigmas of 3 and 4 s. A run of 600 s therefore has its apexes at 180 and 360 s. Baseline and
// height are in the given unit, so 0.5 with "V" peaks at 1.5 V.
AiaRun Gaussians(double hz, double seconds, double heightMv, std::string unit = "mV") {
    AiaRun run;
    // After the rounding, 1/interval is no longer exactly hz, and at 32.767 Hz it may fall just
    // past the limit; the small slack in ToHrm's range check is there to take it.
    run.SamplingInterval = float(1.0 / hz);  // as a file of floats gives it
    run.DetectorUnit = std::move(unit);
    const int n = int(hz * seconds);
    for (int k = 0; k < n; ++k) {
        const double t = k / hz, z1 = (t - seconds * 0.3) / 3, z2 = (t - seconds * 0.6) / 4;
        run.Values.push_back(1 + heightMv * (std::exp(-0.5 * z1 * z1) + 0.5 * std::exp(-0.5 * z2 * z2)));
    }
    return run;
}

// A rate is taken when it lies in the range of the word and the named rate drifts by at most half
// a sample over the run. For 10/3 Hz the relative error is about 0.0001: 30 s are some 100 samples
// and drift by 0.01, while 3600 s are some 12000 and drift by 1.2, so the long run is refused.
TEST(AiaImport, FrequencyWordFromTheSamplingInterval) {
    struct Case {
        double hz;
        double seconds;
        bool taken;
        double decoded;
    } cases[] = {
        {2, 600, true, 2},         {5, 600, true, 5},        {25, 600, true, 25},
        {12.5, 600, true, 12.5},   {0.5, 7200, true, 0.5},   {32.767, 60, true, 32.767},
        {50, 60, false, 0},        {100, 60, false, 0},      {0.02, 36000, false, 0},
        // 3.333... Hz is named 3.333 Hz: close enough for a short run, not for a long one.
        {10.0 / 3, 30, true, 3.333}, {10.0 / 3, 3600, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        SCOPED_TRACE(c.seconds);
        AiaRun run = Gaussians(c.hz, c.seconds, 10);
        const HrmConversion h = ToHrm(run);
        ASSERT_EQ(!h.Refusal, c.taken);
        if (c.taken) {
            EXPECT_DOUBLE_EQ(formats::DecodeFrequency(h.Parts.Header[formats::WordFrequencyCode]),
                             c.decoded);
        } else {
            EXPECT_NE(rtl::Cp1251ToUtf8(*h.Refusal).find("не записывается в хроматограмму"),
                      std::string::npos);
        }
    }
}

// At attenuation 1 the largest count, 32767, is about 156.2 mV, and each doubling of the
// attenuation doubles that. With the baseline of 1, a height of 150 gives 151 mV and fits, 300
// needs 2, and 1000 passes the 625 mV of 4 and needs 8. The 0.5 V case reaches 1500 mV, above the
// 1250 mV of 8, and needs 16.
TEST(AiaImport, SignalScaledIntoWordsByAPowerOfTwo) {
    struct Case {
        double heightMv;
        const char* unit;
        int16_t attenuation;
    } cases[] = {
        {100, "mV", 1},  {150, "mV", 1},       {300, "mV", 2},   {1000, "mV", 8},
        {0.5, "V", 16},  {100000, "uV", 1},    {600000, "mV", 4096},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heightMv);
        const AiaRun run = Gaussians(5, 200, c.heightMv, c.unit);
        const HrmConversion h = ToHrm(run);
        ASSERT_FALSE(h.Refusal);
        EXPECT_EQ(h.Parts.Header[formats::WordAttenuation], c.attenuation);
        EXPECT_EQ(h.Parts.Header[formats::WordRangeExponent], 0);
        Chromatogram scale;
        scale.Attenuation = c.attenuation;
        const double mv = MvPerCount(scale);
        const double perUnit = std::string(c.unit) == "V" ? 1000 : std::string(c.unit) == "uV" ? 0.001 : 1;
        ASSERT_EQ(h.Samples.size(), run.Values.size());
        // Rounding to the nearest count is off by at most half a count, hence the tolerance of mv
        // / 2.
        for (std::size_t i = 0; i < run.Values.size(); i += 37)
            EXPECT_NEAR(h.Samples[i] * mv, run.Values[i] * perUnit, mv / 2);
    }
    // The largest attenuation, 2^14, reaches about 2.56 million mV, so 3 million must be refused
    // rather than clipped.
    EXPECT_TRUE(ToHrm(Gaussians(5, 200, 3e6)).Refusal);
}

TEST(AiaImport, RunNoteHoldsSampleNameAndInjectionDate) {
    AiaRun run;
    run.SampleName = "проба 7";
    run.InjectionStamp = "20030305143012+0300";
    EXPECT_EQ(rtl::Cp1251ToUtf8(ImportedRunNote(run)), "проба 7  05.03.2003 14:30");
    // A stamp that does not start with twelve digits gives no date, and the two separating spaces
    // go with it; the tab in the name becomes a space.
    run.InjectionStamp = "garbage";
    run.SampleName = "a\tb";
    EXPECT_EQ(ImportedRunNote(run), "a b");
}

TEST(AiaImport, WritesAFreshChromatogramOfTheSectionThatOpensAndProcesses) {
    RunSite site;
    runtest::WriteChromatogram(site.Data() / "H4a.hrm", runtest::StandardPeaks());
    site.StandardCalibration("H4a.hrm");
    // The bytes are kept to show at the end that the imports did not write over the chromatogram
    // already there.
    const std::string before = rtl::ReadAll(site.Data() / "H4a.hrm");
    for (double hz : {2.0, 5.0, 25.0}) {
        SCOPED_TRACE(hz);
        aiatest::Signal s;
        s.Interval = 1.0 / hz;
        s.SampleName = "проба";
        const AiaRun shape = Gaussians(hz, 600, 40);
        s.Values = shape.Values;
        const fs::path cdf = site.Work() / "in.cdf";
        rtl::WriteAll(cdf, aiatest::SignalFile(s));
        const ImportResult r = ImportAia(cdf, site.Data());
        ASSERT_TRUE(r) << rtl::Cp1251ToUtf8(r.Refusal);
        const fs::path made = site.Data() / r.FileName;
        const formats::HrmFile h = formats::ReadHrmFile(made, true);
        EXPECT_FALSE(h.Empty);
        EXPECT_DOUBLE_EQ(h.AdcFrequency, hz);
        // The count equals that of the input, so no samples were put in front for a delay.
        EXPECT_EQ(h.SampleCount, int(600 * hz));
        EXPECT_EQ(h.TailFilterTime, 300);
        EXPECT_EQ(h.MarkCount, 0);
        EXPECT_EQ(rtl::Cp1251ToUtf8(h.RunNote), "проба  05.03.2003 14:30");

        QuietUi ui;
        auto st = Processed(site, r.FileName, ui);
        EXPECT_NEAR(st->chrom.DurationSec, 600, 1);
        ASSERT_EQ(st->peaks.Count, 2);
        EXPECT_NEAR(PointSeconds(st->chrom, st->peaks.Apex[1]), 180, 2);
        EXPECT_NEAR(PointSeconds(st->chrom, st->peaks.Apex[2]), 360, 2);
        EXPECT_NEAR(st->peaks.ApexLevel[1] * MvPerCount(st->chrom), 40, 1);
    }
    // Numbers follow the largest of the section; nothing that was there is touched.
    EXPECT_TRUE(fs::exists(site.Data() / "H5a.hrm"));
    // Three imports after H4a take the numbers 5, 6 and 7, one for each rate.
    EXPECT_TRUE(fs::exists(site.Data() / "H7a.hrm"));
    EXPECT_EQ(rtl::ReadAll(site.Data() / "H4a.hrm"), before);
}

TEST(AiaImport, RefusedFileLeavesTheSectionAsItWas) {
    RunSite site;
    const fs::path cdf = site.Work() / "nodata.cdf";
    int nc = -1;
    // The data set is built in memory, so its name makes no file on disk. It holds one global
    // attribute and no signal; nc_close_memio hands the buffer over, and it must be freed here.
    aiatest::Ok(nc_create_mem("x.cdf", NC_CLOBBER, 1024, &nc));
    aiatest::Text(nc, NC_GLOBAL, "dataset_completeness", "C2");
    aiatest::Ok(nc_enddef(nc));
    NC_memio m{};
    aiatest::Ok(nc_close_memio(nc, &m));
    rtl::WriteAll(cdf, std::string(static_cast<char*>(m.memory), m.size));
    std::free(m.memory);

    const ImportResult r = ImportAia(cdf, site.Data());
    EXPECT_FALSE(r);
    EXPECT_EQ(rtl::Cp1251ToUtf8(r.Refusal), "Файл nodata.cdf не принят: в файле нет сигнала детектора.");
    // The refusal comes before ImportAia reserves a name, so not even an empty file is left
    // behind.
    EXPECT_TRUE(fs::is_empty(site.Data()));
    // A file that cannot be opened is a file system failure and throws, unlike a readable file
    // with unsuitable contents, which gives a refusal text.
    EXPECT_THROW(ImportAia(site.Work() / "missing.cdf", site.Data()), rtl::InOutError);
}

TEST(AiaRoundTrip, ExportedRunImportedAgainGivesTheSamePeaks) {
    RunSite site;
    runtest::WriteChromatogram(site.Data() / "H1a.hrm", runtest::StandardPeaks(), "проба 1");
    site.StandardCalibration("H1a.hrm");
    QuietUi ui;
    auto first = Processed(site, "H1a.hrm", ui);
    // A copy, so that the later comparison does not depend on the first state.
    const PeakTable a = first->peaks;
    ASSERT_EQ(a.Count, 3);

    const fs::path cdf = site.Work() / "out.cdf";
    ExportAia(*first, cdf);
    const AiaReadResult back = ReadAiaFile(cdf);
    ASSERT_TRUE(back.Run);
    EXPECT_EQ(back.Run->DetectorUnit, "mV");
    EXPECT_EQ(back.Run->SampleName, "проба 1");
    EXPECT_FLOAT_EQ(back.Run->SamplingInterval, 0.04);
    ASSERT_EQ(back.Run->Peaks.size(), 3u);
    const char* names[] = {"Метан", "Этан", "Пропан"};
    const double centres[] = {100, 250, 400};
    for (int i = 0; i < 3; ++i) {
        const AiaPeak& p = back.Run->Peaks[i];
        EXPECT_NEAR(p.RetentionTime, centres[i], 1);
        EXPECT_LT(p.StartTime, p.RetentionTime);
        EXPECT_GT(p.EndTime, p.RetentionTime);
        EXPECT_EQ(p.Name, names[i]);
        ASSERT_TRUE(p.Amount);
        // The peak table counts from 1 and the exported list from 0, hence i + 1. ExportRun writes
        // the concentration unchanged only when no internal standard is used.
        EXPECT_FLOAT_EQ(*p.Amount, a.Conc[i + 1]);
        // mV x s of the table.
        EXPECT_FLOAT_EQ(p.Area, a.Area[i + 1] * first->chrom.Decimation / 25.0 * MvPerCount(first->chrom));
        EXPECT_FLOAT_EQ(p.Height, a.ApexLevel[i + 1] * MvPerCount(first->chrom));
    }
    // The raw samples go out in mV, one per sampling interval.
    const formats::HrmFile h = formats::ReadHrmFile(site.Data() / "H1a.hrm", true);
    ASSERT_EQ(back.Run->Values.size(), h.Samples.size());
    // At 25 samples a second, index 2500 is 100 s, the centre of the first peak, where a wrong
    // scale would show clearly.
    EXPECT_FLOAT_EQ(back.Run->Values[2500], h.Samples[2500] * MvPerCount(first->chrom));

    const ImportResult r = ImportAia(cdf, site.Data());
    ASSERT_TRUE(r) << rtl::Cp1251ToUtf8(r.Refusal);
    EXPECT_EQ(r.FileName, "H2a.hrm");
    // The samples must match exactly, not just closely: with the source header at hand, ToHrm
    // returns to the original scale if each value is within 0.01 of a whole count, which absorbs
    // float rounding. Equal samples and conditions then let the peaks below be compared without a
    // wider tolerance.
    EXPECT_EQ(formats::ReadHrmFile(site.Data() / r.FileName, true).Samples, h.Samples);
    auto second = Processed(site, r.FileName, ui);
    const PeakTable& b = second->peaks;
    ASSERT_EQ(b.Count, a.Count);
    for (int i = 1; i <= a.Count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.Start[i], a.Start[i]);
        EXPECT_EQ(b.End[i], a.End[i]);
        EXPECT_EQ(b.Apex[i], a.Apex[i]);
        EXPECT_DOUBLE_EQ(b.Area[i], a.Area[i]);
        EXPECT_EQ(b.Substance[i], a.Substance[i]);
        EXPECT_DOUBLE_EQ(b.Conc[i], a.Conc[i]);
    }
}

}  // namespace
}  // namespace vd::proc
