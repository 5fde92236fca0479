// vdboot: runs drive C:'s "autoexec.bat" as the PC's start-up does, starting the system's
// programs (the resident driver) that it names.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <iostream>

#include "platform/rtl/cmdline.h"
#include "platform/rtl/rtl.h"
#include "tools/vdboot/bootrunner.h"

using namespace vd;

// Skipped lines and failed programs only produce notices, so the exit code is still 0. It is 1
// when an exception ends the run, for example when the batch file cannot be read or a program that
// was found cannot be started.
int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    if (!rtl::OptionsKnown(argc, argv, {}, false,
                           "usage: vdboot   (runs the autoexec.bat of drive C:, VD_DRIVE_C)"))
        return rtl::ExitUnknownOption;
    try {
        // Must come before the batch runs: a relative argv[0] is resolved against the current
        // folder, which "cd" lines change.
        const rtl::fs::path binDir = boot::OwnFolder("/proc/self/exe", argv[0] ? argv[0] : "");
        std::cout.flush();
        boot::RunBatchFile(
            rtl::AutoexecPath(), rtl::DriveC(),
            [&](const std::string& stem,
                const std::vector<std::string>& args) -> std::optional<int> {
                auto program = boot::ProgramBeside(binDir, stem);
                if (!program) return std::nullopt;
                // Buffered output has to be written before the child starts, or it could appear
                // after the child's own.
                std::fflush(stdout);
                return boot::RunProgram(*program, args);
            },
            std::cerr);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vdboot: %s\n", e.what());
        return 1;
    }
}
