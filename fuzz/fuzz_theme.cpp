// Theme files of the results database of any content: reading, saving what was read, adding a
// result from tables of any content, the trend graph of every column, and the verification
// protocols of the same tables.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/rtl/rtl.h"
#include "proc/database/theme.h"
#include "proc/database/trend.h"
#include "proc/database/verification.h"

namespace {

namespace fs = std::filesystem;
using namespace vd::proc;

const fs::path& Site() {
    static const fs::path& dir = []() -> const fs::path& {
        // Every input saves the theme twice, each save waiting for the disk; in memory the
        // wait is nothing and the run stays short on a busy machine.
        std::error_code ec;
        if (fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0)
            ::setenv("TMPDIR", "/dev/shm", 1);
        const fs::path& d = vd::fuzz::Scratch("theme");
        fs::create_directories(d / "space");
        return d;
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const fs::path& site = Site();
    vd::rtl::WriteAll(site / "space" / "t.db", bytes);
    vd::rtl::WriteAll(site / "tabl.txt", bytes);
    vd::rtl::WriteAll(site / "arc.txt", bytes);

    Theme t;
    t.ThemeName = "t";
    try {
        LoadTheme(t, site);
    } catch (const vd::rtl::InOutError&) {
        return 0;  // no theme: refused with its error
    }
    if (t.ThemeRowCount > MaxThemeRows || int(t.Cells.size()) != t.ThemeRowCount + 1) __builtin_trap();
    for (const auto& row : t.Cells)
        if (row.size() != std::size_t(t.SubstanceCount) + 1) __builtin_trap();

    vd::vcl::RecordingCanvas canvas(545, 321);
    for (int c = 1; c <= t.SubstanceCount; ++c) {
        Trend g;
        if (!TakeTrendColumn(g, t, c)) __builtin_trap();
        if (DrawTrend(canvas, 545, 321, g, t, true)) {
            MoveRuler(canvas, g, int(size % 600));
            TrendReadout(g, t);
            SetFragment(g, 40, 10, 300, 200);
            DrawTrend(canvas, 545, 321, g, t, false);
            PrintTrend(canvas, 600, 600, g, t);
        }
        canvas.Clear();
    }
    PrintThemeTable(canvas, 600, t);

    // What was read is written back whole and reads the same.
    const int rows = t.ThemeRowCount, names = t.SubstanceCount;
    SaveTheme(t, site);
    Theme again;
    again.ThemeName = "t";
    LoadTheme(again, site);
    if (again.SubstanceCount != names || again.ThemeRowCount != rows) __builtin_trap();

    const AddOutcome o = AddCurrentResult(again, site, NewRowStart("H1a.hrm", "01.02.2003"));
    if (o.Found > o.Wanted || (o.Added != (o.Found == o.Wanted))) __builtin_trap();
    for (uint8_t kind : {uint8_t(ThemeSimple), uint8_t(ThemeComplex)})
        if (NewThemeList(site, kind).size() > std::size_t(MaxThemeRows)) __builtin_trap();
    for (VerifyMethod m : {VerifyMethod::X, VerifyMethod::Y}) {
        const Verification v = Verify(m, site);
        if (v.n > MaxVerifyRows || int(v.Grid.size()) != v.n + 1) __builtin_trap();
        PrintVerification(canvas, 300, m, v.n, site);
    }
    return 0;
}
