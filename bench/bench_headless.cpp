// The headless command and its pictures as a user meets them. BM_HeadlessNoPictures and
// BM_HeadlessWithPictures: "vdproc --process data/samples/H5a.hrm" in a scratch copy of the
// site, start to exit, with no picture format and with BMP, JPEG and GIF ticked.
// BM_Headless4M: the same command without pictures on a chromatogram of 4M samples processed
// for the first time, so that its marking is stored into it.
// BM_GifFirstInProcess: a GIF of a chromatogram frame as the first picture of a new process
// (timed inside a child started for each iteration); BM_GifSteady: the same picture again in
// a process that has made one.
//
//   bench_headless --first-gif   encodes one frame and prints the nanoseconds it took.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_site.h"
#include "platform/pictures/pictures.h"
#include "platform/rtl/rtl.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vd::pictures::Bitmap;

// A frame of the headless run's size as the chromatogram shows: white ground, the navy plot
// rectangle, a grey grid, the blue curve with a smoothed edge no palette entry has, red marks.
Bitmap ChromatogramFrame() {
    constexpr int W = 784, H = 518;
    Bitmap b(W, H, 0xFFFFFF);
    for (int x = 9; x < W - 9; ++x) b.At(x, 16) = b.At(x, H - 30) = 0x000080;
    for (int y = 16; y < H - 30; ++y) b.At(9, y) = b.At(W - 10, y) = 0x000080;
    for (int x = 60; x < W - 10; x += 60)
        for (int y = 17; y < H - 30; y += 3) b.At(x, y) = 0xC0C0C0;
    for (int x = 10; x < W - 11; ++x) {
        double v = 10;
        for (int p = 0; p < 30; ++p) {
            const double c = 20 + p * 25, s = 2 + p % 3;
            v += (60 + 12 * (p % 9)) * std::exp(-(x - c) * (x - c) / (2 * s * s));
        }
        const int y = std::max(17, H - 31 - int(v));
        b.At(x, y) = 0x0000FF;
        b.At(x + 1, y) = 0x9696FF;
        if ((x - 20) % 25 == 0)
            for (int k = y + 1; k < H - 30; k += 2) b.At(x, k) = 0xFF0000;
    }
    return b;
}

fs::path SelfPath() {
    std::error_code ec;
    return fs::read_symlink("/proc/self/exe", ec);
}

fs::path VdprocPath() {
    if (const char* b = std::getenv("VD_BIN_DIR"); b && *b) return fs::path(b) / "vdproc";
    return SelfPath().parent_path().parent_path() / "bin" / "vdproc";
}

fs::path SiteDir() {
    if (const char* s = std::getenv("VD_SITE_DIR"); s && *s) return s;
    return fs::path(__FILE__).parent_path().parent_path() / "site";
}

// The site's working folder in a scratch folder, drive C: beside it.
fs::path CopySite(const char* what) {
    const fs::path dir = fs::temp_directory_path() / ("vd_bench_headless." + std::string(what) +
                                                      "." + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "work");
    for (const fs::directory_entry& e : fs::directory_iterator(SiteDir()))
        fs::copy(e.path(), dir / "work" / e.path().filename(), fs::copy_options::recursive);
    fs::create_directories(dir / "c" / "vddoc");
    ::setenv("VD_DRIVE_C", (dir / "c").c_str(), 1);
    return dir / "work";
}

// Runs argv with the given standard output; the exit status, -1 when it did not end by itself.
int Spawn(std::vector<std::string> args, int outFd) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
    else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int status = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void Headless(benchmark::State& state, const char* pictureFormats) {
    static const fs::path work = CopySite("vdproc");
    vd::rtl::WriteLines(work / "space" / "pictfms", {pictureFormats});
    const std::string program = VdprocPath().string();
    fs::current_path(work);
    for (auto _ : state) {
        const int status = Spawn({program, "--process", "data/samples/H5a.hrm"}, -1);
        if (status != 0) {
            state.SkipWithError(("exit status " + std::to_string(status)).c_str());
            break;
        }
    }
}

void BM_HeadlessNoPictures(benchmark::State& state) { Headless(state, ""); }
void BM_HeadlessWithPictures(benchmark::State& state) { Headless(state, "bmpjpggif"); }
// The child's time is not this process's CPU time: wall time it is.
BENCHMARK(BM_HeadlessNoPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10);
BENCHMARK(BM_HeadlessWithPictures)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(10);

void BM_Headless4M(benchmark::State& state) {
    static const fs::path work = CopySite("vdproc4m");
    const fs::path unmarked = work.parent_path() / "H4096a.hrm";
    const fs::path file = work / "data" / "big" / "H4096a.hrm";
    if (!fs::exists(unmarked)) vd::bench::WriteChromatogram(unmarked, (4 << 20) / 8.0, 30);
    fs::create_directories(file.parent_path());
    vd::rtl::WriteLines(work / "space" / "pictfms", {""});
    const std::string program = VdprocPath().string();
    fs::current_path(work);
    for (auto _ : state) {
        fs::copy_file(unmarked, file, fs::copy_options::overwrite_existing);
        const auto t0 = std::chrono::steady_clock::now();
        const int status = Spawn({program, "--process", "data/big/H4096a.hrm"}, -1);
        const auto t1 = std::chrono::steady_clock::now();
        if (status != 0) {
            state.SkipWithError(("exit status " + std::to_string(status)).c_str());
            break;
        }
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
}
BENCHMARK(BM_Headless4M)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(10);

void BM_GifFirstInProcess(benchmark::State& state) {
    const std::string self = SelfPath().string();
    for (auto _ : state) {
        int fds[2];
        if (pipe(fds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const int status = Spawn({self, "--first-gif"}, fds[1]);
        close(fds[1]);
        char text[64] = {};
        const ssize_t n = read(fds[0], text, sizeof text - 1);
        close(fds[0]);
        if (status != 0 || n <= 0) {
            state.SkipWithError("the child made no picture");
            break;
        }
        state.SetIterationTime(std::strtod(text, nullptr) * 1e-9);
    }
}
BENCHMARK(BM_GifFirstInProcess)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(10);

void BM_GifSteady(benchmark::State& state) {
    static const Bitmap frame = ChromatogramFrame();
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = vd::pictures::EncodeGif(frame).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_GifSteady)->Unit(benchmark::kMillisecond)->Repetitions(10);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--first-gif") == 0) {
        const Bitmap frame = ChromatogramFrame();
        const auto t0 = std::chrono::steady_clock::now();
        const std::size_t bytes = vd::pictures::EncodeGif(frame).size();
        const auto t1 = std::chrono::steady_clock::now();
        if (bytes == 0) return 1;
        std::printf("%lld\n", static_cast<long long>(
                                  std::chrono::duration_cast<std::chrono::nanoseconds>(t1 - t0)
                                      .count()));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
