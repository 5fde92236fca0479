// Test fixture of the processing run: a small working folder with its settings, lists,
// calibration and chromatograms of known peaks, and a drive C: folder with the documents
// folder. Used by the run's tests and the headless command's tests.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "proc/calib/calib_file.h"
#include "proc/core/config.h"
#include "proc/core/hrm_file.h"
#include "proc/core/loading.h"
#include "proc/core/state.h"
#include "tests/support/testsupport.h"

namespace vd::proc::runtest {

namespace fs = std::filesystem;

// A Gaussian peak of the raw signal: centre and width in seconds, height in counts.
struct RawPeak {
    double Centre, Sigma, Height;
};

// At 25 samples a second for 600 seconds a full chromatogram has 15000 samples, and sample k lies
// at k / 25 seconds.
inline constexpr double FixtureHz = 25;
inline constexpr double FixtureSeconds = 600;
inline constexpr int16_t FixtureBaseline = 100;

// The three peaks of the standard chromatogram and the substances the calibration gives them.
inline const std::vector<RawPeak>& StandardPeaks() {
    // With the default baseline the tops come to 5100, 8100 and 6100 counts, at samples 2500, 6250
    // and 10000. StandardCalibration uses the same three times, so change both together.
    static const std::vector<RawPeak> p = {{100, 3, 5000}, {250, 4, 8000}, {400, 5, 6000}};
    return p;
}

// Sums the Gaussians over a flat baseline and stores the result as 16-bit samples. Nothing random
// goes in, so equal arguments give equal samples.
inline void WriteChromatogram(const fs::path& path, const std::vector<RawPeak>& peaks,
                              const std::string& note = "", int16_t baseline = FixtureBaseline,
                              int samplesOverride = -1) {
    HrmParts parts;
    parts.Header[WordFrequencyCode] = EncodeFrequency(FixtureHz);
    parts.Header[WordDetectorIndex] = 1;
    parts.Header[WordGasIndex] = 1;
    parts.Header[WordColumnIndex] = 1;
    parts.Header[WordTempProgramIndex] = 1;
    parts.Header[WordAttenuation] = 1;
    parts.Header[WordSmIndex] = 1;
    parts.Header[WordChannelNumber] = 1;
    // Only a negative override means the full length; 0 is honoured and gives a chromatogram
    // without samples.
    const int n = samplesOverride >= 0 ? samplesOverride : int(FixtureHz * FixtureSeconds);
    std::vector<int16_t> samples(n);
    for (int k = 0; k < n; ++k) {
        const double t = k / FixtureHz;
        double v = baseline;
        // Peaks add up, so overlapping ones merge into a shared slope as in a real signal.
        for (const RawPeak& p : peaks) {
            const double z = (t - p.Centre) / p.Sigma;
            v += p.Height * std::exp(-0.5 * z * z);
        }
        // Clamping comes before the narrowing cast, so a peak too high for 16 bits gets a flat
        // top: height 40000 over baseline 100 is stored as 32767 instead of wrapping to a negative
        // count.
        samples[k] = static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L));
    }
    parts.Samples = samples;
    parts.RunNote = rtl::W(note);
    WriteHrmFile(path, parts);
}

// Changes two things that belong to the whole process, the current directory and VD_DRIVE_C, and
// puts them back on destruction. Fixtures that overlap must therefore end in the reverse order of
// their creation, and no other thread should depend on either meanwhile.
class RunSite {
public:
    RunSite() {
        work_ = tmp_.path() / "work";
        driveC_ = tmp_.path() / "c";
        fs::create_directories(work_ / "space");
        fs::create_directories(work_ / "data");
        fs::create_directories(driveC_ / "vddoc");
        // The value is copied into a string at once, because the pointer from getenv may no longer
        // hold after setenv.
        if (const char* old = std::getenv("VD_DRIVE_C")) oldDriveC_ = old;
        ::setenv("VD_DRIVE_C", driveC_.c_str(), 1);
        // Must be read before the switch to the work folder, or the destructor would return there.
        oldCwd_ = fs::current_path();
        fs::current_path(work_);

        // Each of these five lists has a single entry, and WriteChromatogram sets the matching
        // header words to 1.
        List("detect", {"ДТП"});
        List("gas", {"Гелий"});
        List("kolon", {"Колонка 1"});
        List("temp", {"1 ПТ: 50g-2m;10g/m;150g-3m"});
        List("sm", {"Смесь 1"});
        std::vector<std::string> regn;
        for (int i = 1; i <= 17; ++i) regn.push_back("Строка " + std::to_string(i));
        Text(work_ / "regn.txt", regn);
        Text(work_ / "prot.dat", {"prot", "", "protokol.htm"});
        Text(work_ / "space" / "pics", {});

        // Fields not set here keep the defaults of ProcState. The object stays alive after the
        // write so that Settings can edit it later.
        state_ = std::make_unique<ProcState>();
        ProcessingMethod& m = state_->method;
        m.FilterTimeMs = 200;
        m.MinPeakMv = 1;
        m.MarkingMode = MarkAuto;
        m.RtTolerancePct = 5;
        m.RefPeakNo = 1;
        m.StdPeakNo = 1;
        m.StdAmount = 1;
        m.StdDivisor = 1;
        m.MethodName = "m1";
        // "cal" goes with the cal.grd that Calibration writes. Neither that file nor H1a.hrm
        // exists yet; a test that needs them creates them, the chromatogram under Data().
        state_->files.CalibFileName = "cal";
        state_->files.DataDir = (work_ / "data").string();
        state_->files.ChromFileName = "H1a.hrm";
        state_->pictures.Bmp = true;
        WriteSettings();
    }
    // The error_code overload keeps a failed directory change from throwing out of the destructor.
    // The body runs before tmp_ is destroyed, so the process has normally left the work folder by
    // then.
    ~RunSite() {
        std::error_code ec;
        fs::current_path(oldCwd_, ec);
        if (oldDriveC_) {
            ::setenv("VD_DRIVE_C", oldDriveC_->c_str(), 1);
        } else {
            ::unsetenv("VD_DRIVE_C");
        }
    }
    RunSite(const RunSite&) = delete;
    RunSite& operator=(const RunSite&) = delete;

    const fs::path& Work() const { return work_; }
    fs::path Data() const { return work_ / "data"; }
    fs::path DocDir() const { return driveC_ / "vddoc"; }
    fs::path Space() const { return work_ / "space"; }

    // The settings as the next start reads them; edit changes the method or formats first.
    void Settings(const std::function<void(ProcState&)>& edit) {
        // Edits build up: each call starts from the state the previous one left, not from the
        // constructor's values.
        edit(*state_);
        WriteSettings();
    }

    // A calibration "cal.grd" with one table for the conditions of the chromatogram in
    // data/name and the given (seconds, area, concentration, name) lines.
    struct Point {
        int64_t Seconds;
        double Area, Conc;
        std::string Name;  // UTF-8
    };
    // Loads the chromatogram to derive the conditions line from it, so the file must already be in
    // Data(). The table is that line, one line per point in the given order, then "#".
    void Calibration(const std::string& chromName, const std::vector<Point>& points) {
        auto st = std::make_unique<ProcState>();
        // A separate state keeps the load from touching state_, yet it starts from the current
        // method, so method edits through Settings belong before this call.
        st->method = state_->method;
        LoadChromatogram(Data() / chromName, st->method, st->chrom, st->peaks);
        std::vector<std::string> lines{ConditionsLine(st->chrom)};
        for (const Point& p : points) {
            lines.push_back(FormatCalibLine(p.Seconds, p.Area, p.Conc, rtl::W(p.Name), false));
        }
        lines.push_back("#");
        // Written directly, since Text would put the names through rtl::W a second time.
        rtl::WriteLines(Space() / "cal.grd", lines);
    }
    void StandardCalibration(const std::string& chromName) {
        Calibration(chromName,
                    {{100, 50, 1, "Метан"}, {250, 90, 2, "Этан"}, {400, 80, 3, "Пропан"}});
    }

    static void Text(const fs::path& p, const std::vector<std::string>& utf8Lines) {
        std::vector<std::string> lines;
        for (const std::string& l : utf8Lines) lines.push_back(rtl::W(l));
        rtl::WriteLines(p, lines);
    }

private:
    // Needs the space folder, which the constructor creates before its first call.
    void List(const char* name, const std::vector<std::string>& lines) {
        Text(work_ / "space" / name, lines);
    }
    void WriteSettings() { WriteConfiguration(*state_, work_); }

    // Declared first and so destroyed last, after the members that refer to the folder.
    test::TempDir tmp_;
    fs::path work_, driveC_, oldCwd_;
    // Empty means the variable was not set at all, which the destructor restores with unsetenv; a
    // variable set to an empty string is kept as such.
    std::optional<std::string> oldDriveC_;
    std::unique_ptr<ProcState> state_;
};

}  // namespace vd::proc::runtest
