// vdprocw: the processing program's windows, started by vdproc with its command line; also
// the headless run when it prints.
#include <cstring>
#include <memory>

#include "platform/rtl/cmdline.h"
#include "platform/rtl/rtl.h"
#include "proc/app/app_windows.h"
#include "proc/core/state.h"
#include "proc/headless/headless.h"
#include "proc/headless/import_step.h"
#include "proc/headless/print_pdf.h"
#include "proc/interchange/aia_convert.h"

int main(int argc, char** argv) {
    using namespace vd;
    using namespace vd::proc;
    rtl::StartAuditTrail("vdproc", rtl::CurrentDir());
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--process") == 0 || std::strcmp(argv[i], "--model") == 0 ||
            std::strcmp(argv[i], "--batch") == 0 || std::strcmp(argv[i], "--import") == 0 ||
            std::strcmp(argv[i], "--audit") == 0)
            return RunHeadless(argc, argv, {PrintPdf, ImportCommand, ExportAia});
    }
    if (!rtl::OptionsKnown(argc, argv, {}, true, HeadlessUsage)) return rtl::ExitUnknownOption;
    // The records are large; one instance for the program's life. They and the set of
    // windows outlive the application, whose forms still reach them as they are destroyed.
    auto state = std::make_unique<ProcState>();
    ProcState& st = *state;
    ProcWindows windows;
    vcl::Application app(argc, argv, rtl::W("ВД-6. Обработка."));

    CreateProcWindows(app, st, windows);
    return app.Run();
}
