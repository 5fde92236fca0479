// Loading and marking a long chromatogram: 65536 raw samples at 8 Hz reduced two to a point
// (32768 working points) with forty peaks, then the processing run's baseline and areas.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "proc/core/baseline.h"
#include "proc/core/loading.h"
#include "proc/core/core_fixture.h"
#include "proc/core/peaks.h"
#include "proc/run/steps.h"

namespace {

namespace fs = std::filesystem;

// Builds the file in memory as 20 header words, the samples and one closing word, then writes it
// to a folder named after the process id. The stream closes on return, so the file is complete
// before it is loaded.
fs::path WriteLongChromatogram() {
    const fs::path dir =
        fs::temp_directory_path() / ("vd_bench_loading." + std::to_string(getpid()));
    fs::create_directories(dir);
    const int samples = 65536;
    std::vector<int16_t> w(20, 0);
    w[0] = 8;
    w[1] = 1;
    w[10] = 1;
    w[19] = 1;
    uint32_t seed = 7;
    for (int k = 0; k < samples; ++k) {
        double v = 160 + k * 0.001;
        for (int p = 0; p < 40; ++p) {
            // Centres lie 1600 samples apart and the widest sigma is 10, so peaks never overlap;
            // the last, p = 39, sits at 63900, inside the 65536 samples.
            const double c = 1500 + p * 1600, s = 6 + p % 5;
            v += (2000 + 300 * (p % 7)) * std::exp(-(k - c) * (k - c) / (2 * s * s));
        }
        // The fixed seed gives the same noise of -1, 0 or 1 in every run.
        seed = seed * 1103515245u + 12345u;
        w.push_back(static_cast<int16_t>(std::lround(v) + int((seed >> 16) % 3) - 1));
    }
    w.push_back(300);  // no run note, no marks, the tail word
    std::ofstream f(dir / "H1a.hrm", std::ios::binary);
    for (int16_t x : w) {
        // Low byte first, whatever the host's byte order.
        const char b[2] = {static_cast<char>(x & 0xFF), static_cast<char>((x >> 8) & 0xFF)};
        f.write(b, 2);
    }
    return dir;
}

void BM_LoadMarkAndAreas(benchmark::State& state) {
    static const fs::path dir = WriteLongChromatogram();
    auto st = std::make_unique<vd::proc::ProcState>();
    vd::proc::fixture::UseFolder(*st, dir);
    // At 8 Hz, 250 ms spans two samples, hence 65536 / 2 = 32768 points.
    st->method.FilterTimeMs = 250;
    st->method.MinPeakMv = 1;
    for (auto _ : state) {
        // The previous iteration left ViewProcessed here, so the state is set back before loading
        // again.
        st->view.ViewState = vd::proc::ViewShown;
        vd::proc::LoadChosen(*st);
        vd::proc::MarkOpened(*st);
        st->view.ViewState = vd::proc::ViewProcessed;
        vd::proc::SubtractBaselines(*st);
        vd::proc::ComputeAreas(*st);
        benchmark::DoNotOptimize(st->peaks.TotalArea);
    }
    // Checked once after the loop, outside the timing.
    if (st->chrom.PointCount != 32768 || st->peaks.Count != 40)
        state.SkipWithError(
            ("the chromatogram did not load as built: " + std::to_string(st->chrom.PointCount) +
             " points, " + std::to_string(st->peaks.Count) + " peaks")
                .c_str());
}
BENCHMARK(BM_LoadMarkAndAreas)->Unit(benchmark::kMillisecond)->Repetitions(15);

}  // namespace
