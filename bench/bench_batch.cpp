// Reprocessing an archive: "vdproc --batch archive --jobs N --json" over 200 generated
// chromatograms in a scratch copy of the site, start to exit, for N = 1, 2, 4, 8, 16; the
// counter files/s is the archive's files per second of wall time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/gensamples/archive.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int ArchiveFiles = 200;

fs::path VdprocPath() {
    if (const char* b = std::getenv("VD_BIN_DIR"); b && *b) return fs::path(b) / "vdproc";
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "bin" / "vdproc";
}

fs::path SiteDir() {
    if (const char* s = std::getenv("VD_SITE_DIR"); s && *s) return s;
    return VD_SOURCE_SITE;
}

// The site with the archive beside its data, drive C: of its own; made once per process.
fs::path PrepareSite() {
    const fs::path dir = fs::temp_directory_path() / ("vd_bench_batch." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "c");
    fs::copy(SiteDir(), dir / "work", fs::copy_options::recursive);
    const auto tables = vd::gensamples::ReadSampleTables(fs::path(VD_GENSAMPLES_DIR) / "tables");
    vd::gensamples::WriteArchive(tables, dir / "work" / "archive", ArchiveFiles);
    ::setenv("VD_DRIVE_C", (dir / "c").c_str(), 1);
    return dir / "work";
}

int Spawn(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The scratch site, removed when the benchmarks are done.
struct Site {
    fs::path Work = PrepareSite();
    ~Site() {
        std::error_code ec;
        fs::remove_all(Work.parent_path(), ec);
    }
};

void BM_BatchJobs(benchmark::State& state) {
    static const Site site;
    const fs::path& work = site.Work;
    fs::current_path(work);
    const std::string program = VdprocPath().string();
    const std::string jobs = std::to_string(state.range(0));
    for (auto _ : state) {
        // the marking each run writes back is part of a run's work; the files stay the same
        const int status = Spawn({program, "--batch", "archive", "--jobs", jobs, "--json"});
        if (status != 0) {
            state.SkipWithError(("exit status " + std::to_string(status)).c_str());
            break;
        }
    }
    state.counters["files/s"] = benchmark::Counter(
        double(ArchiveFiles) * double(state.iterations()), benchmark::Counter::kIsRate);
}
// The children's time is not this process's CPU time: wall time it is.
BENCHMARK(BM_BatchJobs)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
