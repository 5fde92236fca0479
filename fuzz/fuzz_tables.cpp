// Table files of any content ("tabl.txt", "arc.txt", "grad.dat") through the grids shown from
// them, the series archive, the summary table and the substance choices.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/rtl/rtl.h"
#include "proc/reports/tables.h"

namespace {

namespace fs = std::filesystem;
using namespace vd::proc;

const fs::path& Site() {
    return vd::fuzz::ScratchSite("tables");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto s = std::make_unique<ProcState>();
    ProgramFiles& f = s->files;
    f.WorkDir = Site().string();
    vd::rtl::WriteAll(Site() / "tabl.txt", bytes);
    vd::rtl::WriteAll(Site() / "arc.txt", bytes);
    vd::rtl::WriteAll(Site() / "space" / "grad.dat", bytes);

    for (TableView v : {TableView::Summary, TableView::Averaged, TableView::Normalized}) {
        PeakGrid g = TableFileGrid(f, v);
        if (g.Rows.size() != g.Shades.size()) __builtin_trap();
    }
    std::vector<std::string> choices = SubstanceChoices(f);
    if (choices.empty() || !choices[0].empty()) __builtin_trap();

    f.BatchSize = 2;
    f.BatchPos = static_cast<uint8_t>(1 + size % 2);
    UpdateSeriesArchive(f);
    std::vector<std::string> sum = WriteSummaryTable(f);
    if (sum.size() < 3) __builtin_trap();
    for (std::size_t n = 3; n < sum.size(); ++n)
        if (sum[n].size() > 64 + 1 + 32) __builtin_trap();  // columns, a space, the name
    return 0;
}
