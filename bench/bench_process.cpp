// The processing run's cost. BM_RunComputations: a 32768-point chromatogram (65536 raw samples
// at 8 Hz, forty peaks, the conditions of the site's calibration mixture) loaded, marked,
// identified, its baseline subtracted, its areas divided (perpendicular 0, proportional 1),
// quantified and its table rows built, with nothing written. BM_VdprocProcess: the whole
// command "vdproc --process data/samples/H5a.hrm" in a scratch copy of the site with no
// picture formats, start to exit.
//
//   bench_process --write-chromatogram FILE SECONDS  writes a chromatogram of the calibration
//       mixture's conditions with 8 Hz samples for SECONDS and peaks as wide as its working
//       points need (for measuring the memory of the command on long files).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_site.h"
#include "platform/rtl/rtl.h"
#include "proc/calib/calib_file.h"
#include "proc/calib/identify.h"
#include "proc/calib/quantify.h"
#include "proc/core/baseline.h"
#include "proc/core/config.h"
#include "proc/core/hrm_file.h"
#include "proc/core/loading.h"
#include "proc/core/peaks.h"
#include "proc/reports/tables.h"
#include "proc/run/steps.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace vd::proc;
using namespace vd::bench;

void BM_RunComputations(benchmark::State& state) {
    static const fs::path dir = CopySite("run");
    const fs::path work = dir / "work";
    const fs::path data = work / "data" / "long";
    static const bool written = [&] {
        fs::create_directories(data);
        WriteChromatogram(data / "H1a.hrm", 8192, 40);
        return true;
    }();
    (void)written;
    auto st = std::make_unique<ProcState>();
    StartUpConfiguration(*st, work);
    st->files.DataDir = data.string();
    st->files.ChromFileName = "H1a.hrm";
    st->method.MarkingMode = MarkAuto;
    st->method.AreaMethod = static_cast<uint8_t>(state.range(0));
    st->view.ViewState = ViewShown;
    LoadChosen(*st);
    MarkOpened(*st);
    // The calibration is read and "grad.dat" written once; the loop works on what they gave.
    Identify(*st);
    const ActivePoints active = ReadActivePoints(st->files, ConditionsLine(st->chrom));
    const std::vector<ConcPoint> conc = ReadConcPoints(st->files);
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = RunComputations(*st, active, conc);
        benchmark::DoNotOptimize(rows);
    }
    int named = 0;
    for (int i = 1; i <= st->peaks.Count; ++i) named += !(st->peaks.Substance[i] == "?");
    state.counters["peaks"] = st->peaks.Count;
    state.counters["named"] = named;
    if (st->chrom.PointCount != 32768 || st->peaks.Count != 40 || rows != 44)
        state.SkipWithError(
            ("the chromatogram did not process as built: " + std::to_string(st->chrom.PointCount) +
             " points, " + std::to_string(st->peaks.Count) + " peaks")
                .c_str());
}
BENCHMARK(BM_RunComputations)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(15);

fs::path VdprocPath() {
    if (const char* b = std::getenv("VD_BIN_DIR"); b && *b) return fs::path(b) / "vdproc";
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "bin" / "vdproc";
}

void BM_VdprocProcess(benchmark::State& state) {
    static const fs::path dir = CopySite("vdproc");
    const fs::path work = dir / "work";
    vd::rtl::WriteLines(work / "space" / "pictfms", {""});
    const std::string program = VdprocPath().string();
    if (!fs::exists(program)) {
        state.SkipWithError(("no " + program).c_str());
        return;
    }
    fs::current_path(work);
    std::vector<std::string> args{program, "--process", "data/samples/H5a.hrm"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("the program did not start");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError(("exit status " + std::to_string(WEXITSTATUS(status))).c_str());
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    if (!fs::exists(work / "tabl.txt")) state.SkipWithError("no table was written");
}
// The child's time is not this process's CPU time: wall time it is.
BENCHMARK(BM_VdprocProcess)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--write-chromatogram") == 0) {
        const double seconds = std::atof(argv[3]);
        if (!(seconds > 0)) {
            std::cerr << "bench_process --write-chromatogram FILE SECONDS\n";
            return 2;
        }
        WriteChromatogram(argv[2], seconds, 40);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
