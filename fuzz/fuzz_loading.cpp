// Chromatogram files of any content through loading, every marking source (with a marking
// archive of any content), baselines, both area methods and the rebuild of clipped peaks.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/rtl/rtl.h"
#include "proc/core/baseline.h"
#include "proc/core/core_fixture.h"
#include "proc/core/loading.h"
#include "proc/core/peaks.h"

namespace {

namespace fs = std::filesystem;

// Creates "space" under the scratch folder, because the marking archive is written there and the
// write needs the folder to exist.
fs::path ScratchFolder() {
    const fs::path& p = vd::fuzz::Scratch("loading");
    fs::create_directories(p / "space");
    return p;
}

using vd::fuzz::Check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace vd::proc;
    // The first two bytes choose the settings, so a shorter input has no chromatogram to offer.
    if (size < 2) return 0;
    static const fs::path dir = ScratchFolder();
    const uint8_t control = data[0];
    const uint8_t filter = data[1];
    std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    // With the top bit set the last third of the input is the marking archive.
    std::string pics;
    if (control & 0x80) {
        // Rounding favours the chromatogram: of 10 bytes, 7 stay and 3 become the archive. The
        // tail must be copied out before the resize drops it.
        const std::size_t cut = bytes.size() - bytes.size() / 3;
        pics = bytes.substr(cut);
        bytes.resize(cut);
    }
    vd::rtl::WriteAll(dir / "H1a.hrm", bytes);
    // Written even when empty, so the archive of an earlier input cannot reach this one.
    vd::rtl::WriteAll(dir / "space" / "pics", pics);

    auto st = std::make_unique<ProcState>();
    fixture::UseFolder(*st, dir);
    // Runs from -64 to 1976 in steps of 8, which fits 16 bits; a byte of 8 gives zero and smaller
    // ones a negative time.
    st->method.FilterTimeMs = static_cast<int16_t>(filter * 8 - 64);
    st->method.MinPeakMv = (control & 0x40) ? 0.01 : 0.5;
    st->method.MarkingMode = control & 3;
    // Bit 3 serves twice, here and in the area method below: 0x0D gives marking mode 1, reference
    // peak 3 and area method 1.
    st->method.RefPeakNo = (control >> 2) & 3;
    try {
        LoadResult r = LoadChromatogram(dir / "H1a.hrm", st->method, st->chrom, st->peaks);
        if (r.Status != LoadStatus::Loaded) return 0;
        const Chromatogram& c = st->chrom;
        Check(c.PointCount <= MaxPoints && c.Decimation >= 1);
        MarkPeaks(*st);
        PeakTable& pk = st->peaks;
        Check(pk.Count <= MaxPeaks);
        // Peaks count from 1. The floor of 1 accepts an end at point 1 even when no points were
        // loaded.
        for (int i = 1; i <= pk.Count; ++i) Check(pk.End[i] <= std::max<int>(1, c.PointCount));
        st->view.ViewState = ViewProcessed;
        WriteArchiveMarking(*st);
        for (int i = 1; i <= pk.Count; ++i) pk.Clipped[i] = (control >> 4) & 1;
        fixture::Baseline(*st);
        if (control & 0x20) fixture::Rebuild(*st);
        st->method.AreaMethod = (control & 0x08) ? 1 : 0;
        fixture::Areas(*st);
        // The self-comparison fails for NaN.
        for (int i = 1; i <= pk.Count; ++i) Check(pk.Area[i] >= 0 && pk.Area[i] == pk.Area[i]);
        ReadArchiveMarking(*st);
        Check(pk.Count <= MaxPeaks);
    } catch (const vd::rtl::InOutError&) {
    }
    return 0;
}
