// Settings and passport texts of any content: "treat.dat", method files, the sample passport,
// list files and "regn.txt" read back, and every line taken as a temperature program.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/rtl/rtl.h"
#include "proc/core/lists.h"
#include "proc/core/method.h"

namespace {

namespace fs = std::filesystem;
using namespace vd::proc;

// The process number in the name keeps fuzzers running side by side out of each other's files. An
// empty TMPDIR counts as unset.
fs::path ScratchFolder() {
    const char* base = std::getenv("TMPDIR");
    fs::path p = fs::path(base && *base ? base : "/tmp") /
                 ("vd_fuzz_proc_settings." + std::to_string(::getpid()));
    fs::create_directories(p / "space");
    return p;
}

// Trapping kills the process at the failed check, and no handler for exceptions can swallow it.
void Check(bool ok) {
    if (!ok) __builtin_trap();
}

// The count is also the index of the last point, so it must stay below TempPoints, and a program
// has at least one point whatever the text.
void CheckProgram(const TempProgram& tp) {
    Check(tp.TempPointCount >= 1 && tp.TempPointCount < TempPoints);
    Check(tp.FinalTemp == tp.TempValues[tp.TempPointCount]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const fs::path work = ScratchFolder();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Low byte first: 0x10, 0x02 gives 528. Both bytes also remain part of the text.
    const uint16_t duration = size >= 2 ? uint16_t(data[0] | data[1] << 8) : 0;
    CheckProgram(ParseTempProgram(bytes, duration));

    for (const char* name :
         {"space/treat.dat", "space/f.trp", "space/temp", "paspo.txt", "regn.txt"})
        vd::rtl::WriteAll(work / name, bytes);
    auto st = std::make_unique<ProcState>();
    st->files.WorkDir = work.string();
    ReadTreatDat(*st, work / "space" / "treat.dat");
    Check(st->method.RefPeakNo >= 1 && st->method.StdPeakNo >= 1);
    // Matches the stem of "space/f.trp" written above.
    st->method.MethodName = "f";
    LoadMethod(*st);
    ApplySamplePassport(*st);
    for (int k = 0; k <= 6; ++k) Check(st->chrom.RegimeTexts[k].size() <= 4);
    (void)ReadPassportCaptions(work);
    Check(ReadListItems(work, "temp").size() <= ListChoiceSlots);
    // Covers line numbers the list may not hold, such as 0 and 255; whatever text comes back must
    // still parse to a valid program.
    for (int n : {0, 1, 2, 7, 255})
        CheckProgram(ParseTempProgram(ReadListLine(work, "temp", n), duration));
    return 0;
}
