// The engine against the cost of reading its file. BM_Engine: a chromatogram at 8 Hz with
// thirty peaks and the calibration mixture's conditions, filter time 1000 ms, loaded,
// reduced, marked, identified, its baselines subtracted, areas divided, quantified and its
// table rows built, nothing written; on 16K, 256K, 1M and 4M samples. BM_PlainReduce: the
// least any reader of the same file does, reading it and taking the trimmed means of 8.
// After the runs the engine / plain ratio of each size is printed from the medians.
//
//   bench_engine --write FILE SAMPLES   writes the chromatogram of that many samples
//   bench_engine --time FILE            prints the engine's median milliseconds on FILE
//                                       (bench/peer_scipy.py compares with them)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_site.h"
#include "proc/calib/calib_file.h"
#include "proc/calib/identify.h"
#include "proc/calib/quantify.h"
#include "proc/core/config.h"
#include "proc/core/loading.h"
#include "proc/core/peaks.h"
#include "proc/reports/tables.h"
#include "proc/run/steps.h"

namespace {

namespace fs = std::filesystem;
using namespace vd::proc;
using namespace vd::bench;

constexpr int PeakCount = 30;

// One processing of the file, set up once: the site's configuration, the calibration read.
struct Engine {
    std::unique_ptr<ProcState> st = std::make_unique<ProcState>();
    ActivePoints active;
    std::vector<ConcPoint> conc;
    std::size_t rows = 0;

    Engine(const fs::path& work, const fs::path& file) {
        StartUpConfiguration(*st, work);
        st->files.DataDir = file.parent_path().string();
        st->files.ChromFileName = file.filename().string();
        st->method.MarkingMode = MarkAuto;
        st->method.FilterTimeMs = 1000;
        st->view.ViewState = ViewShown;
        LoadChosen(*st);
        MarkOpened(*st);
        Identify(*st);
        active = ReadActivePoints(st->files, ConditionsLine(st->chrom));
        conc = ReadConcPoints(st->files);
    }
    void Run() {
        st->method.FilterTimeMs = 1000;
        rows = RunComputations(*st, active, conc);
    }
};

// The site's copy and one chromatogram per size, written on first use.
fs::path Work() {
    static const fs::path work = CopySite("engine") / "work";
    return work;
}
fs::path FileOf(int64_t samples) {
    const fs::path data = Work() / "data" / "engine";
    const fs::path file = data / ("H" + std::to_string(samples / 1024) + "a.hrm");
    if (!fs::exists(file)) {
        fs::create_directories(data);
        WriteChromatogram(file, samples / 8.0, PeakCount);
    }
    return file;
}

void BM_Engine(benchmark::State& state) {
    Engine e(Work(), FileOf(state.range(0)));
    for (auto _ : state) {
        e.Run();
        benchmark::DoNotOptimize(e.rows);
    }
    state.counters["points"] = e.st->chrom.PointCount;
    state.counters["peaks"] = e.st->peaks.Count;
}

// Records of 4096 bytes, each group of 8 words less its smallest and largest, over 6.
int64_t PlainReduce(const fs::path& file, std::vector<int16_t>& points) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return -1;
    int16_t rec[2048];
    points.clear();
    std::size_t got;
    while ((got = std::fread(rec, 2, 2048, f)) > 0) {
        for (std::size_t i = 0; i + 8 <= got; i += 8) {
            int sum = 0, mn = rec[i], mx = rec[i];
            for (int k = 0; k < 8; ++k) {
                sum += rec[i + k];
                mn = std::min<int>(mn, rec[i + k]);
                mx = std::max<int>(mx, rec[i + k]);
            }
            points.push_back(static_cast<int16_t>((sum - mn - mx) / 6));
        }
    }
    std::fclose(f);
    return static_cast<int64_t>(points.size());
}

void BM_PlainReduce(benchmark::State& state) {
    const fs::path file = FileOf(state.range(0));
    std::vector<int16_t> points;
    points.reserve(std::size_t(state.range(0) / 8 + 1));
    for (auto _ : state) benchmark::DoNotOptimize(PlainReduce(file, points));
}

#define VD_SIZES ->Arg(16 << 10)->Arg(256 << 10)->Arg(1 << 20)->Arg(4 << 20)
BENCHMARK(BM_Engine) VD_SIZES->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(BM_PlainReduce) VD_SIZES->Unit(benchmark::kMillisecond)->Repetitions(9);

// Keeps the medians to print the ratios after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> medians;  // "BM_Engine/262144" -> seconds
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                medians[r.run_name.function_name + "/" + r.run_name.args] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

int TimeFile(const char* file) {
    Engine e(Work(), file);
    std::vector<double> ms;
    for (int k = 0; k < 201; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        e.Run();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
    }
    std::nth_element(ms.begin(), ms.begin() + 100, ms.end());
    std::printf("%.6f\n", ms[100]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--write") == 0) {
        const long long samples = std::atoll(argv[3]);
        if (samples <= 0) {
            std::cerr << "bench_engine --write FILE SAMPLES\n";
            return 2;
        }
        WriteChromatogram(argv[2], samples / 8.0, PeakCount);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--time") == 0) return TimeFile(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const auto& [name, engine] : reporter.medians) {
        if (name.rfind("BM_Engine/", 0) != 0) continue;
        const std::string size = name.substr(std::strlen("BM_Engine/"));
        const auto plain = reporter.medians.find("BM_PlainReduce/" + size);
        if (plain == reporter.medians.end() || plain->second <= 0) continue;
        std::printf("engine / plain on %s samples: %.2f\n", size.c_str(), engine / plain->second);
    }
    benchmark::Shutdown();
    return 0;
}
