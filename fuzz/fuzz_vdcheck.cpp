// vdcheck's window reading a manifest "vd.dat" of any content in an installation folder with
// a file and a subfolder: folder lines change the folder the sizes are taken in, file lines
// fill the grid. A folder line naming no folder ends the reading with the input/output error.
#include <unistd.h>

#include <QApplication>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "install/vdcheck/manifest.h"
#include "install/vdcheck/prgrtst.h"
#include "platform/rtl/rtl.h"

namespace {

namespace fs = std::filesystem;
using namespace vd;

fs::path ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    fs::path p =
        fs::path(base && *base ? base : "/tmp") / ("vd_fuzz_vdcheck." + std::to_string(::getpid()));
    fs::create_directories(p / "inst" / "DATA" / "kanal_a");
    rtl::WriteAll(p / "inst" / "five.dat", "12345");
    rtl::WriteAll(p / "inst" / "DATA" / "kanal_a" / "Kanal.txt", std::string(74, 'k'));
    return p;
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        fs::remove_all(ScratchFolder(), ec);
    }
} cleanup;

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

QApplication& App() {
    static int argc = 1;
    static char name[] = "fuzz_vdcheck";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const fs::path work = ScratchFolder();
    App();
    const fs::path inst = work / "inst";
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    rtl::WriteAll(inst / "vd.dat", bytes);

    // What the grid must show: one row per file line, up to the first folder that is not there.
    int fileLines = 0;
    bool complete = true;
    {
        rtl::TextReader in(inst / "vd.dat");
        while (!in.Eof()) {
            const std::string line = in.ReadLine(check::kManifestLineChars);
            if (check::KindOf(line) == check::LineKind::File) ++fileLines;
        }
    }

    rtl::DirGuard back;  // libFuzzer names its corpus relative to the folder it started in
    rtl::ChDir(inst);
    auto form = std::make_unique<check::TForm1>();
    try {
        form->FormCreate();
    } catch (const rtl::InOutError&) {
        complete = false;
    }
    // The start folder is current again whatever the manifest named.
    Check(fs::equivalent(rtl::CurrentDir(), inst));
    if (complete) {
        Check(form->StringGrid1->RowCount() == fileLines + 1);
        const std::string caption = form->Caption();
        const std::string ok = rtl::W(": порядок."), bad = rtl::W(": несоответствие.");
        const bool endsOk = caption.size() > ok.size() &&
                            caption.compare(caption.size() - ok.size(), ok.size(), ok) == 0;
        const bool endsBad = caption.size() > bad.size() &&
                             caption.compare(caption.size() - bad.size(), bad.size(), bad) == 0;
        Check(endsOk != endsBad);
        // Any file line names a file that is missing or sized against its line.
        if (fileLines > 0 && endsOk) {
            for (int r = 1; r <= fileLines; ++r) Check(!form->StringGrid1->Cell(3, r).empty());
        }
    }
    return 0;
}
