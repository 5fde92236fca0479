// vdproc: the processing program. With --process it runs without windows in this process,
// which links no window toolkit, so a batch run starts in a few milliseconds; otherwise it
// becomes the window program vdprocw beside it, with the same command line (also for a
// headless run that prints).
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <iostream>

#include "platform/rtl/audit.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"
#include "proc/headless/headless.h"

int main(int argc, char** argv) {
    using namespace vd::proc;
    vd::rtl::StartAuditTrail("vdproc", vd::rtl::CurrentDir());
    // Printouts and interchange files need libraries vdproc does not map: such a command is
    // the window program's too.
    for (int i = 1; i < argc && !AsksForPrintout(argc, argv); ++i) {
        if (std::strcmp(argv[i], "--process") == 0 || std::strcmp(argv[i], "--model") == 0 ||
            std::strcmp(argv[i], "--batch") == 0 || std::strcmp(argv[i], "--import") == 0 ||
            std::strcmp(argv[i], "--audit") == 0)
            return RunHeadless(argc, argv);
    }
    try {
        const fs::path windows = ProgramFolder() / "vdprocw";
        ::execv(windows.c_str(), argv);
        throw vd::rtl::InOutError(windows.string(), errno, "open");
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return ExitInOut;
    }
}
