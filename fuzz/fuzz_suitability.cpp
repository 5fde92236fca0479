// The suitability of any marking on any signal, and "suit.txt" and "suit.dat" of any content:
// the measures stay inside the signal and the marks, the view and the dead time survive.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/rtl/rtl.h"
#include "proc/core/suitability.h"
#include "proc/suitability/suit_table.h"

namespace {

namespace fs = std::filesystem;
using namespace vd::proc;

const fs::path& Site() {
    return vd::fuzz::ScratchSite("suitability");
}

// The first bytes are read as the marking of up to 8 peaks (start, end, apex, clipped), the
// rest as the signal.
void Marking(ProcState& s, const uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    const auto word = [&]() -> uint16_t {
        uint16_t w = 0;
        if (at + 2 <= size) std::memcpy(&w, data + at, 2);
        at += 2;
        return w;
    };
    const int peaks = size > 0 ? data[0] % 9 : 0;
    at = 1;
    s.peaks.Count = static_cast<uint8_t>(peaks);
    for (int i = 1; i <= peaks; ++i) {
        s.peaks.Start[i] = word();
        s.peaks.End[i] = word();
        s.peaks.Apex[i] = static_cast<int16_t>(word());
        s.peaks.Clipped[i] = static_cast<uint8_t>(word() & 1);
    }
    int k = 0;
    while (at + 2 <= size && k < MaxPoints) s.chrom.Signal[++k] = static_cast<int16_t>(word());
    s.chrom.PointCount = static_cast<uint16_t>(k);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto s = std::make_unique<ProcState>();
    s->files.WorkDir = Site().string();
    s->chrom.AdcFrequency = 8;
    s->chrom.Decimation = static_cast<uint8_t>(size > 1 ? 1 + data[1] % 8 : 2);
    Marking(*s, data, size);
    s->DeadTimeMin = size % 3;
    for (const PeakSuitability& p : ComputeSuitability(*s)) {
        for (const auto& [name, v] : SuitabilityPairs(p))
            if (v && std::isnan(*v)) __builtin_trap();
        if (p.HalfWidthSec && *p.HalfWidthSec < 0) __builtin_trap();
    }
    WriteSuitabilityTable(*s);

    vd::rtl::WriteAll(Site() / "suit.txt", bytes);
    const PeakGrid g = SuitabilityGrid(s->files);
    if (g.Rows.empty() || g.Rows.size() != g.Shades.size()) __builtin_trap();
    vd::rtl::WriteAll(Site() / "space" / "suit.dat", bytes);
    const double t0 = ReadDeadTime(Site());
    if (!(t0 >= 0) || !std::isfinite(t0)) __builtin_trap();
    return 0;
}
