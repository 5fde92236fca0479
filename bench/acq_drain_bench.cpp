// The recording loop's work on one tick with both ring buffers full (128 positions each):
// reading the driver's words, converting, appending to the two run files, the labels.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

#include "acq/acq_state.h"
#include "acq/recording.h"

namespace {

namespace fs = std::filesystem;
using namespace vd;

void BM_RecordingTickFullBuffers(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / ("vd_acq_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir / "DATA");
    std::vector<uint16_t> mem(machine::kConventionalBytes / 2, 0);
    acq::AcqState st;
    st.WorkDir = dir;
    st.Memory = machine::MemoryView(mem.data(), machine::kConventionalBytes);
    const uint32_t seg = 0x3150 * 16;
    st.Link = {{seg + 642, seg + 906}, seg + 92, seg + 90, true};
    st.Site.RefGain[0] = st.Site.RefGain[1] = -0.4 / 65536;
    st.Calibration.Offset[0] = st.Calibration.Offset[1] = 0.2;
    for (int b = 0; b < 2; ++b)
        for (int k = 0; k < 128; ++k) acq::SetBlockWord(st, b, k, uint16_t(32768 - 40 * k));
    // The longest run there is; the pause below keeps it from ever reaching its end.
    for (int c = 0; c < 2; ++c) st.Channel[c].Duration = 65535;
    int ticks = 0;
    for (auto _ : state) {
        acq::SetBlockWord(st, 0, acq::kIndexWord, 128);
        acq::SetBlockWord(st, 1, acq::kIndexWord, 128);
        benchmark::DoNotOptimize(acq::RecordingStep(st));
        if (++ticks % 1024 == 0) {
            state.PauseTiming();
            for (int c = 0; c < 2; ++c) {  // the same runs go on in small files
                st.RunFile[c]->Seek(20);
                st.RunFile[c]->Truncate();
                st.Run[c].SampleCount = 0;
            }
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations() * 2 * 127);
    if (acq::NextFileNumber(dir / "DATA") != 0)
        state.SkipWithError("a run ended during the benchmark");
    for (int c = 0; c < 2; ++c) st.RunFile[c].reset();
    fs::remove_all(dir);
}
BENCHMARK(BM_RecordingTickFullBuffers)->Unit(benchmark::kMicrosecond);

}  // namespace
