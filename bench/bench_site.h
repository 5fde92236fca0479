// What the processing benchmarks share: the site, scratch copies of it and synthetic
// chromatograms of the calibration mixture's conditions.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "proc/calib/identify.h"
#include "proc/calib/quantify.h"
#include "proc/core/hrm_file.h"
#include "proc/core/peaks.h"
#include "proc/reports/tables.h"
#include "proc/run/steps.h"

namespace vd::bench {

namespace fs = std::filesystem;
using namespace vd::proc;

inline fs::path SiteDir() {
    if (const char* s = std::getenv("VD_SITE_DIR"); s && *s) return s;
    return fs::path(__FILE__).parent_path().parent_path() / "site";
}

inline fs::path Scratch(const char* what) {
    fs::path dir = fs::temp_directory_path() /
                   ("vd_bench_process." + std::string(what) + "." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The computations of one processing run, nothing written: load, reduce, mark, identify,
// baselines, areas, concentrations and the table's rows (their count returned).
inline std::size_t RunComputations(ProcState& st, const ActivePoints& active,
                                   const std::vector<ConcPoint>& conc) {
    st.view.ViewState = ViewShown;
    LoadChosen(st);
    MarkOpened(st);
    IdentifyAbsolute(st.peaks, st.chrom, st.method.RtTolerancePct, active.Points);
    SetClipped(st.peaks);
    st.view.ViewState = ViewProcessed;
    SubtractBaselines(st);
    ComputeAreas(st);
    Quantify(st.peaks, st.chrom, conc);
    return TableLines(st).size();
}

// The working folder of the site without its chromatograms, drive C: beside it.
inline fs::path CopySite(const char* what) {
    const fs::path dir = Scratch(what);
    fs::create_directories(dir / "work");
    for (const fs::directory_entry& e : fs::directory_iterator(SiteDir())) {
        fs::copy(e.path(), dir / "work" / e.path().filename(), fs::copy_options::recursive);
    }
    fs::create_directories(dir / "c" / "vddoc");
    ::setenv("VD_DRIVE_C", (dir / "c").c_str(), 1);
    return dir;
}

// Samples of `seconds` at 8 Hz with the header of the calibration mixture: baseline, drift,
// a little noise, the mixture's five substances at their retention times and further peaks
// spread evenly up to `peakCount`, all as wide as a dozen working points after the reduction
// to at most 32768.
inline void WriteChromatogram(const fs::path& file, double seconds, int peakCount) {
    const HrmFile mixture = ReadHrmFile(SiteDir() / "data" / "samples" / "H5a.hrm");
    HrmParts parts;
    for (int k = 0; k < HrmHeaderWords; ++k) parts.Header[k] = mixture.Header[k];
    parts.Header[WordNoteLength] = 0;
    parts.Header[WordMarkCount] = 0;
    const int64_t n = std::llround(seconds * 8);
    const double pointSeconds = std::max(1.0, std::ceil(n / 32768.0)) / 8;
    const double sigma = std::max(3.0, 4 * pointSeconds);
    std::vector<double> centres;
    for (double t : {65.0, 120.0, 200.0, 300.0, 420.0})
        if (t * 12 < seconds) centres.push_back(t);
    const double from = centres.empty() ? 0 : 600, rest = peakCount - double(centres.size());
    for (int p = 1; p <= rest; ++p) centres.push_back(from + p * (seconds - from) / (rest + 1));
    std::vector<double> v(static_cast<std::size_t>(n));
    for (int64_t k = 0; k < n; ++k) v[std::size_t(k)] = 160 + k / 8.0 * 0.01;
    for (std::size_t p = 0; p < centres.size(); ++p) {
        const double h = 2000 + 300 * (p % 7);
        const int64_t a = std::max<int64_t>(0, std::llround((centres[p] - 8 * sigma) * 8));
        const int64_t b = std::min<int64_t>(n, std::llround((centres[p] + 8 * sigma) * 8));
        for (int64_t k = a; k < b; ++k) {
            const double z = (k / 8.0 - centres[p]) / sigma;
            v[std::size_t(k)] += h * std::exp(-0.5 * z * z);
        }
    }
    std::vector<int16_t> samples(static_cast<std::size_t>(n));
    uint32_t seed = 7;
    for (int64_t k = 0; k < n; ++k) {
        seed = seed * 1103515245u + 12345u;
        samples[std::size_t(k)] =
            static_cast<int16_t>(std::lround(v[std::size_t(k)]) + int((seed >> 16) % 3) - 1);
    }
    parts.Samples = samples;
    WriteHrmFile(file, parts);
}

}  // namespace vd::bench
