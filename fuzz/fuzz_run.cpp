// Chromatogram files of any content opened and processed as the user's Enter does it: loading,
// marking, identification and quantification against the site's calibration, the tables, the
// series files and the repaint of the frame, in a working folder copied from the site.
// The first byte of the input chooses the method; the rest is the chromatogram file.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/rtl.h"
#include "platform/vcl/canvas.h"
#include "proc/core/config.h"
#include "proc/core/drawing.h"
#include "proc/run/run.h"

namespace {

namespace fs = std::filesystem;
using namespace vd::proc;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

fs::path SiteDir() {
    if (const char* s = std::getenv("VD_SITE_DIR"); s && *s) return s;
    return fs::path(__FILE__).parent_path().parent_path() / "site";
}

// Every run flushes each file it replaces to the disk, a dozen times per input: on a disk the
// fuzzer would wait for those more than it runs. A memory file system, where there is one,
// makes flushing free.
fs::path ScratchBase() {
    if (::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

// The working folder (the site without its chromatograms), drive C: with the documents folder,
// and every file of the working folder as it was, put back before each input so no run sees
// what an earlier one wrote.
struct Site {
    fs::path root, work, data;
    struct Kept {
        fs::path path;
        std::string bytes;
        fs::file_time_type time;
    };
    mutable std::vector<Kept> files;
    std::unique_ptr<ProcState> started;

    Site() {
        root = ScratchBase() / ("vd_fuzz_run." + std::to_string(::getpid()));
        work = root / "work";
        data = work / "data";
        fs::remove_all(root);
        fs::create_directories(data);
        fs::create_directories(root / "c" / "vddoc");
        const fs::path site = SiteDir();
        for (const fs::directory_entry& e : fs::directory_iterator(site)) {
            if (e.path().filename() == "data") continue;
            fs::copy(e.path(), work / e.path().filename(), fs::copy_options::recursive);
        }
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(work)) {
            if (e.is_regular_file())
                files.push_back({e.path(), vd::rtl::ReadAll(e.path()), e.last_write_time()});
        }
        ::setenv("VD_DRIVE_C", (root / "c").c_str(), 1);
        fs::current_path(work);
        started = std::make_unique<ProcState>();
        StartUpConfiguration(*started, work);
    }
    ~Site() {
        std::error_code ec;
        fs::current_path(fs::temp_directory_path(ec), ec);
        fs::remove_all(root, ec);
    }
    // Only what was touched is written again: a file whose time and size still agree holds
    // what it held.
    void Restore() const {
        std::error_code ec;
        for (Kept& k : files) {
            if (fs::last_write_time(k.path, ec) == k.time && !ec &&
                fs::file_size(k.path, ec) == k.bytes.size() && !ec)
                continue;
            vd::rtl::WriteAll(k.path, k.bytes);
            k.time = fs::last_write_time(k.path);
        }
        for (const char* name : {"tabl.txt", "arc.txt", "tabsum.txt"}) fs::remove(work / name, ec);
    }
};

// Every box answered, the frame drawn on a recording canvas; no picture file is asked for.
class AnsweringUi : public RunUi {
public:
    explicit AnsweringUi(bool yes) : yes_(yes) {}
    void Info(const std::string&) override { ++infos; }
    bool Confirm(const std::string&) override { return yes_; }
    PaintBoxGeometry PaintBox() override { return {800, 592, 36}; }
    vd::pictures::Bitmap CapturePicture(ProcState& st) override {
        vd::vcl::RecordingCanvas canvas(800, 592);
        Repaint(canvas, st);
        return {};
    }
    int infos = 0;

private:
    bool yes_;
};

std::vector<std::string> LinesOf(const fs::path& p) {
    return fs::exists(p) ? vd::rtl::ReadLines(p) : std::vector<std::string>{};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static const Site site;
    site.Restore();
    const uint8_t control = data[0];
    vd::rtl::WriteAll(site.data / "H1a.hrm",
                      std::string(reinterpret_cast<const char*>(data + 1), size - 1));

    auto st = std::make_unique<ProcState>(*site.started);
    ProcessingMethod& m = st->method;
    m.MarkingMode = control & 3;
    m.AreaMethod = (control >> 2) & 1;
    m.IdentCriterion = (control >> 3) & 1;
    m.QuantMethod = (control >> 4) & 1;
    st->pictures = {};
    ProgramFiles& f = st->files;
    f.DataDir = site.data.string();
    f.ChromFileName = "H1a.hrm";
    const bool series = control & 0x20;
    f.BatchSize = series ? 2 : 0;
    f.BatchNames[1] = "H1a.hrm";
    f.BatchNames[2] = "H1a.hrm";
    AnsweringUi ui(control & 0x40);
    try {
        if (!AcceptChooserSelection(*st, ui)) {
            Check(st->view.ViewState == ViewNothing);
            return 0;
        }
        Check(st->chrom.PointCount <= MaxPoints && st->peaks.Count <= MaxPeaks);
        RunResult r = ProcessingRun(*st, ui);
        for (int k = 0; k < 2 && r.Outcome == RunOutcome::SeriesNext; ++k) {
            r = ProcessingRun(*st, ui);
        }
        const PeakTable& p = st->peaks;
        for (int i = 1; i <= p.Count; ++i) {
            Check(p.End[i] <= std::max<int>(1, st->chrom.PointCount));
            Check(std::isfinite(p.Area[i]) && p.Area[i] >= 0);
        }
        switch (r.Outcome) {
            case RunOutcome::Processed:
                Check(LinesOf(site.work / "tabl.txt").size() == 4u + p.Count);
                break;
            case RunOutcome::SeriesDone:
                Check(LinesOf(site.work / "tabsum.txt").size() ==
                      LinesOf(site.work / "arc.txt").size());
                break;
            case RunOutcome::SeriesNext:
                Check(false);  // a series of two has ended after two runs
                break;
            default:
                break;
        }
    } catch (const vd::rtl::InOutError&) {
    }
    return 0;
}
