// Table files and the factor files of any content ("tabl.txt", "arc.txt", "mod.dat",
// "klimat.dat") through the four recalculations of the table and the grids shown after them.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/rtl/rtl.h"
#include "proc/calib/recalc.h"

namespace {

namespace fs = std::filesystem;
using namespace vd::proc;
using vd::fuzz::Check;

const fs::path& Site() {
    return vd::fuzz::ScratchSite("recalc");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto s = std::make_unique<ProcState>();
    // A reference into the state, so the working folder set here is the one the recalculations are
    // given.
    ProgramFiles& f = s->files;
    f.WorkDir = Site().string();
    for (const char* name : {"space/mod.dat", "space/klimat.dat", "arc.txt"})
        vd::rtl::WriteAll(Site() / name, bytes);

    for (Recalculation r : {Recalculation::Average, Recalculation::Normalize, Recalculation::Modify,
                            Recalculation::NormalConditions}) {
        // Written afresh on each pass, since a recalculation that succeeds replaces the table;
        // each one thus starts from the input and not from the previous result.
        vd::rtl::WriteAll(Site() / "tabl.txt", bytes);
        const std::vector<std::string> before = vd::rtl::ReadLines(Site() / "tabl.txt");
        const RecalcResult result = RecalculateAsOffered(f, r);
        const std::vector<std::string> after = vd::rtl::ReadLines(Site() / "tabl.txt");
        if (!result) {
            // A refusal must leave the table as it was and hand back no lines.
            Check(after == before && result.Lines.empty());
            continue;
        }
        Check(after == result.Lines);
        if (r == Recalculation::Average) {
            // Four heading lines, then between 1 and 32 rows of averages.
            Check(result.Lines.size() >= 5 && result.Lines.size() <= 4 + 32);
        } else {
            // Only the concentrations change: the name stays where every reader cuts it.
            Check(result.Lines.size() == before.size());
            // Starts past the four heading lines. Lines under 64 characters are left out, and in
            // the rest only the text from character 65 on must match, as the columns before it may
            // change.
            for (std::size_t n = 4; n < before.size(); ++n)
                if (before[n].size() >= 64)
                    Check(vd::rtl::Copy(result.Lines[n], 65) == vd::rtl::Copy(before[n], 65));
        }
        // Zero to three rows, by input length: 10 bytes give two. Each holds at most the first 12
        // bytes in cell 7.
        std::vector<GridCells> shown(size % 4);
        for (GridCells& c : shown) c[7] = bytes.substr(0, 12);
        const PeakGrid g = RecalculatedGrid(f, r, result.Values, shown);
        // Each row needs its shade, and the grid keeps at least one row even when none was shown.
        Check(g.Rows.size() == g.Shades.size() && !g.Rows.empty());
    }
    return 0;
}
