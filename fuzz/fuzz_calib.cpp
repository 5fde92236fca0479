// Calibration files of any content through the archive's reading and saving, identification
// by both criteria and quantification on the points it writes.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/rtl/rtl.h"
#include "proc/calib/archive.h"
#include "proc/calib/calib_file.h"
#include "proc/calib/entry.h"
#include "proc/calib/graphs.h"
#include "proc/calib/identify.h"
#include "proc/calib/quantify.h"
#include "proc/core/core_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace vd::proc;

// One working folder per process with the list files the archive reads.
const fs::path& Site() {
    static const fs::path& dir = []() -> const fs::path& {
        const fs::path& d = vd::fuzz::Scratch("calib");
        fs::create_directories(d / "space");
        for (const char* list : {"detect", "gas", "kolon", "temp", "sm"})
            vd::rtl::WriteAll(d / "space" / list, "one\r\ntwo\r\nthree\r\nfour\r\n");
        std::string regn;
        for (int k = 1; k <= 17; ++k) regn += "caption\r\n";
        vd::rtl::WriteAll(d / "regn.txt", regn);
        return d;
    }();
    return dir;
}

// Every curve of the lines drawn and read at a few cursor columns: the readout is a number or
// the mark of none.
void GraphsOf(const std::vector<std::string>& lines) {
    vd::vcl::RecordingCanvas canvas(300, 200);
    for (const std::string& name : GraphSubstances(lines)) {
        const std::vector<GraphPoint> points = SubstancePoints(lines, name);
        GraphView view = GeneralView(points);
        GraphAxes axes = ScreenPlot(canvas.Width(), canvas.Height());
        ChooseAxes(axes, view);
        DrawGraph(canvas, axes, ScreenTextPlaces(), points, FitLine(points));
        for (int cursor : {0, axes.Left, 150, axes.Right}) {
            const CursorReadout r = ReadCursor(axes, points, cursor);
            for (const std::string& t : {r.Area, r.Conc})
                if (t.find_first_of("0123456789*") == std::string::npos) __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    auto s = fixture::NewState({}, {10, 2});
    s->files.WorkDir = Site().string();
    s->files.CalibFileName = "fuzz";
    vd::rtl::WriteAll(Site() / "space" / "fuzz.grd", bytes);
    vd::rtl::WriteAll(Site() / "space" / "stt.dat", bytes.substr(0, 80));

    Chromatogram& c = s->chrom;
    c.ChannelFactor = 1;
    // The conditions of the seed files' tables, so that mutations of them stay active.
    c.DetectorIndex = 1;
    c.GasIndex = 2;
    c.ColumnIndex = 3;
    const char* regime[7] = {"   1", "  50", "   0", "  10", "   5", " 250", " 200"};
    for (int k = 0; k < 7; ++k) c.RegimeTexts[k] = regime[k];
    c.SmIndex = 4;
    std::string first = bytes.substr(0, bytes.find('\n'));
    PeakTable& p = s->peaks;
    p.Count = static_cast<uint8_t>(size % 40);
    for (int i = 1; i <= p.Count; ++i) {
        p.Apex[i] = static_cast<int16_t>(size > 0 ? data[i % size] * 7 - 300 : i);
        p.ApexLevel[i] = static_cast<int16_t>(i * 1700 - 32000);
        p.Area[i] = (i % 3 == 0 ? -1.0 : 1.0) * i * 977.0;
        p.Substance[i] = "?";
    }
    for (uint8_t criterion : {0, 1}) {
        s->method.IdentCriterion = criterion;
        s->method.RtTolerancePct = size % 50;
        s->method.RefPeakNo = static_cast<uint8_t>(size % 7);
        s->method.RefSubstance =
            ParseCalibLine(bytes.substr(first.size() + 1 > size ? size : first.size() + 1, 80))
                .Name;
        (void)Identify(*s);
        Quantify(*s);
        for (int i = 1; i <= p.Count; ++i)
            if (p.Area[i] < 0) __builtin_trap();
    }
    std::vector<ConcPoint> pts = ConcPointsFromGrad({bytes});
    (void)ConcentrationOf(pts, pts.back().Name, 1.5);
    GraphsOf(vd::rtl::ReadLines(Site() / "space" / "grad.dat"));
    GraphsOf({bytes.substr(0, bytes.find('\n')), bytes});

    // Entering the peaks keeps every byte before the final "#" line, or refuses and keeps all.
    std::vector<CalibEntryRow> rows(p.Count, CalibEntryRow{"1.5", "2", "x", ""});
    const EntryOutcome entered = AppendToCalibration(s->files, s->chrom, p, rows);
    const std::string after = vd::rtl::ReadAll(Site() / "space" / "fuzz.grd");
    const bool kept =
        entered == EntryOutcome::Unterminated
            ? after == bytes
            : after.compare(0, size - 3, bytes, 0, size - 3) == 0 && after.ends_with("\r\n#\r\n");
    if (!kept) __builtin_trap();

    CalibArchive a;
    LoadArchive(a, s->files);
    for (int t = 0; t < static_cast<int>(a.Tables.size()) && t < 8; ++t) {
        ShowTable(a, s->files, t);
        (void)Coefficients(a);
    }
    if (!a.Tables.empty()) {
        MarkShownChanged(a);
        AddRow(a);
        SaveArchive(a, s->files);
        // The rewritten file lists the same tables.
        std::size_t before = a.Tables.size();
        LoadArchive(a, s->files);
        if (a.Tables.size() != before) __builtin_trap();
    }
    return 0;
}
