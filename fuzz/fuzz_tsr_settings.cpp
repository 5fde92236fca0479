// The resident driver's settings ("timer.dat", "pers") and vdboard's signal scripts, from
// any bytes: the first byte says where the timer file ends and the settings file begins.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "dos/vdtsr/tsr.h"
#include "platform/board/board.h"
#include "platform/rtl/rtl.h"

namespace {

// The process id in the name keeps fuzz processes running side by side out of each other's files.
// An unset or empty TMPDIR falls back to /tmp, and a folder that already exists is accepted, so
// repeated calls give the same path.
std::filesystem::path ScratchDir() {
    const char* base = std::getenv("TMPDIR");
    auto d = std::filesystem::path(base && *base ? base : "/tmp") /
             ("vd_fuzz_tsr." + std::to_string(::getpid()));
    std::filesystem::create_directories(d);
    return d;
}

// Runs when the process ends normally. The error_code form of remove_all keeps a failed removal
// from throwing out of the destructor.
struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        std::filesystem::remove_all(ScratchDir(), ec);
    }
} cleanup;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace vd;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string body = size ? bytes.substr(1) : std::string();
    // The first byte is capped at the body's length: bytes 2,a,b,c give timer "ab" and pers "c",
    // while 200,a,b,c gives timer "abc" and an empty pers.
    const std::size_t cut = size ? std::min<std::size_t>(data[0], body.size()) : 0;
    const std::string timer = body.substr(0, cut);
    const std::string pers = body.substr(cut);
    static const std::filesystem::path dir = ScratchDir();
    rtl::WriteAll(dir / "timer.dat", timer);
    rtl::WriteAll(dir / "pers", pers);
    tsr::Settings s = tsr::ReadSettings(dir);
    if (s.lastPersLine.size() > 32) __builtin_trap();
    uint16_t reload = tsr::ReloadFor(s.lastPersLine);
    if (reload != tsr::kReload32Hz && reload != tsr::kReload25Hz) __builtin_trap();

    try {
        // The script parser gets the whole input, with the first byte that the two files leave
        // out.
        board::SignalScript script = board::ParseSignalScript(bytes);
        if (script.peaks.size() > board::SignalScript::kMaxPeaks) __builtin_trap();
        // Written as a negated comparison so that a NaN width traps too.
        for (const board::Peak& p : script.peaks)
            if (!(p.width > 0)) __builtin_trap();
        double mv = board::ScriptMillivolts(script, 12.5);
        // Only NaN differs from itself.
        if (mv != mv) __builtin_trap();
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
