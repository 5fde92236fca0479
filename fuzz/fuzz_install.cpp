// The installation tools' outside files from any bytes: setup's "comput.dat" and the start-up
// batch file it edits, the lines of the manifest "vd.dat" as vdcheck takes them apart, the
// port snapshot "freep.dat" of vdports, and the batch file as vdboot runs it (with a launcher
// that only records what it was asked to start).
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dos/vdports/scanner.h"
#include "install/setup/installer.h"
#include "install/vdcheck/manifest.h"
#include "platform/machine/ports.h"
#include "platform/rtl/rtl.h"
#include "tools/vdboot/bootrunner.h"

namespace {

namespace fs = std::filesystem;
using namespace vd;

fs::path ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    fs::path p =
        fs::path(base && *base ? base : "/tmp") / ("vd_fuzz_install." + std::to_string(::getpid()));
    fs::create_directories(p / "space");
    fs::create_directories(p / "c" / "vd6" / "space");
    fs::create_directories(p / "inst");
    rtl::WriteAll(p / "inst" / "five.dat", "12345");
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

void Setup(const fs::path& work, const std::string& bytes) {
    rtl::WriteAll(work / "space" / "comput.dat", bytes);
    const setup::ComputerSettings s = setup::ReadComput(work / "space");
    Check(s.type.size() <= 32);
    (void)setup::DelayFactor(s.mhz);

    // A working folder longer than the batch file's line takes, in Cyrillic.
    std::string dir = "/home/" + rtl::W("лаборатория") + "/";
    while (dir.size() < 90) dir += rtl::W("ведалит");
    const fs::path autoexec = work / "c" / "autoexec.bat";
    rtl::WriteAll(autoexec, bytes);
    setup::EditAutoexec(autoexec, dir);
    // The old file is kept byte for byte, and the new one is the old lines with the driver's
    // three lines, each ended by CR LF.
    Check(rtl::ReadAll(work / "c" / "autoexec.bak") == bytes);
    const std::string edited = rtl::ReadAll(autoexec);
    Check(edited.size() >= 2 && edited.compare(edited.size() - 2, 2, "\r\n") == 0);
    const std::vector<std::string> old = setup::SplitLines(bytes);
    const std::vector<std::string> now = setup::SplitLines(edited);
    Check(now == setup::InsertDriverLines(old, dir));
    Check(now.size() == old.size() + 3);
    std::size_t at = 0;
    while (at < old.size() && old[at].find("mode con") == std::string::npos) ++at;
    Check(now[at] == "cd " + dir.substr(0, 83) && now[at + 1] == "vdtsr.exe" &&
          now[at + 2] == "cd C:\\");
    for (std::size_t i = 0; i < old.size(); ++i) Check(now[i < at ? i : i + 3] == old[i]);
}

void Manifest(const fs::path& work, const std::string& bytes) {
    rtl::WriteAll(work / "inst" / "vd.dat", bytes);
    rtl::TextReader in(work / "inst" / "vd.dat");
    while (!in.Eof()) {
        const std::string line = in.ReadLine(check::kManifestLineChars);
        Check(line.size() <= check::kManifestLineChars);
        if (check::KindOf(line) != check::LineKind::File) continue;
        const check::FileLine f = check::ParseFileLine(line);
        Check(f.name.find(' ') == std::string::npos && line.compare(0, f.name.size(), f.name) == 0);
        Check(f.sizeText.size() == 8 && f.condition == line[22]);
        const check::FileVerdict missing = check::Judge(f, std::nullopt);
        Check(missing.mismatch && missing.size.empty() && missing.relation.empty());
        const std::optional<uintmax_t> size = check::SizeOf(work / "inst", f.name);
        const check::FileVerdict v = check::Judge(f, size);
        if (!size) continue;
        Check(v.relation == (f.condition == '1' ? "=" : ">="));
        if (f.condition == '1') Check(v.mismatch == (int64_t(*size) != f.expected));
        if (f.condition == '0') Check(v.mismatch == (int64_t(*size) < f.expected));
    }
}

void Snapshot(const fs::path& work, const std::string& bytes) {
    // Nothing answers on this bus: every port reads 0xFF, so a port is changed exactly where
    // the snapshot holds another byte.
    machine::SimBus bus;
    machine::TPort port(bus);
    dos::PortScanner scanner(port);
    scanner.LoadSnapshot(work / "missing.dat");
    Check(!scanner.HasSnapshot());
    rtl::WriteAll(work / "freep.dat", bytes);
    scanner.LoadSnapshot(work / "freep.dat");
    Check(scanner.HasSnapshot());
    for (int k = 0; k < dos::kSnapshotBytes; ++k) {
        const uint16_t p = uint16_t(dos::kFirstPort + k);
        const uint8_t want = std::size_t(k) < bytes.size() ? uint8_t(bytes[k]) : 0;
        Check(scanner.SnapshotOf(p) == want);
    }
    for (int page = 0; page < 2; ++page) {
        const std::vector<dos::PortCell> cells = scanner.ReadPage();
        Check(cells.size() == 256);
        for (const dos::PortCell& c : cells) {
            Check(c.port >= dos::kFirstPort && c.port < dos::kFirstPort + dos::kSnapshotBytes);
            Check(c.colour ==
                  (scanner.SnapshotOf(c.port) == 0xFF ? dos::kColourFree : dos::kColourChanged));
        }
        Check(scanner.OnKey(dos::Key{}) == dos::Step::Draw);
    }
}

void Boot(const fs::path& work, const std::string& bytes) {
    const fs::path driveC = work / "c";
    rtl::WriteAll(driveC / "autoexec.bat", bytes);
    std::size_t programs = 0;
    rtl::TextReader in(driveC / "autoexec.bat");
    while (!in.Eof()) {
        const boot::BootCommand cmd = boot::ParseLine(in.ReadLine());
        if (cmd.kind == boot::CommandKind::ChangeFolder)
            (void)boot::FolderOf(cmd.argument, driveC / "vd6", driveC);
        if (cmd.kind != boot::CommandKind::Program) continue;
        Check(!cmd.program.empty());
        for (char ch : cmd.stem)
            Check((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_' || ch == '-');
        if (!cmd.stem.empty()) ++programs;
    }
    // The batch file may change to any folder; the next input starts where this one did.
    rtl::DirGuard back;
    std::ostringstream notices;
    std::size_t started = 0;
    boot::RunBatchFile(
        driveC / "autoexec.bat", driveC,
        [&](const std::string& stem, const std::vector<std::string>&) -> std::optional<int> {
            Check(!stem.empty());
            ++started;
            if (stem == "vdtsr") return 0;
            if (stem.size() % 2) return std::nullopt;
            return int(stem.size());
        },
        notices);
    Check(started == programs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const fs::path work = ScratchFolder();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    Setup(work, bytes);
    Manifest(work, bytes);
    Snapshot(work, bytes);
    Boot(work, bytes);
    return 0;
}
