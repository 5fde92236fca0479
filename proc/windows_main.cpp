// vdprocw: the processing program's windows, started by vdproc with its command line.
#include <memory>

#include "platform/rtl/cmdline.h"
#include "platform/rtl/rtl.h"
#include "proc/app/app_windows.h"
#include "proc/core/state.h"
#include "proc/headless/headless.h"

int main(int argc, char** argv) {
    using namespace vd;
    using namespace vd::proc;
    if (!rtl::OptionsKnown(argc, argv, {}, true, HeadlessUsage)) return rtl::ExitUnknownOption;
    vcl::Application app(argc, argv, rtl::W("ВД-6. Обработка."));
    // The records are large; one instance for the program's life.
    auto state = std::make_unique<ProcState>();
    ProcState& st = *state;
    ProcWindows windows;

    CreateProcWindows(app, st, windows);
    return app.Run();
}
