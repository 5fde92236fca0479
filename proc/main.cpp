// vdproc: the processing program. Creates its windows in their fixed order, so that the main
// window's start-up has loaded the configuration before any other window is created.
#include <cstring>
#include <memory>

#include "common/help_window.h"
#include "platform/rtl/cmdline.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/vcl.h"
#include "proc/calib/ui/calib_archive.h"
#include "proc/calib/ui/calib_graphs.h"
#include "proc/chooser/ui/files33.h"
#include "proc/run/run.h"
#include "proc/core/state.h"
#include "proc/core/ui/parameters.h"
#include "proc/core/ui/pasport3.h"
#include "proc/core/ui/proc_windows.h"
#include "proc/core/ui/vd6main.h"
#include "proc/database/ui/base3.h"
#include "proc/database/ui/pover.h"
#include "proc/database/ui/povery.h"
#include "proc/headless/headless.h"
#include "proc/modeling/ui/metmod3.h"
#include "proc/modeling/ui/model.h"
#include "proc/reports/ui/excel_settings.h"
#include "proc/reports/ui/html_settings.h"
#include "proc/reports/ui/images.h"
#include "proc/reports/ui/media_limits.h"
#include "proc/reports/ui/selective_sums.h"

int main(int argc, char** argv) {
    using namespace vd;
    using namespace vd::proc;
    // Processing without windows: no window may be created before this.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--process") == 0) return RunHeadless(argc, argv);
    }
    if (!rtl::OptionsKnown(argc, argv, {}, true, HeadlessUsage)) return rtl::ExitUnknownOption;
    vcl::Application app(argc, argv, rtl::W("ВД-6. Обработка."));
    // The records are large; one instance for the program's life.
    auto state = std::make_unique<ProcState>();
    ProcState& st = *state;
    ProcWindows windows;

    auto& form1 = app.CreateForm<TForm1>(st, windows);
    windows.Form2 = &app.CreateForm<common::TForm2>(rtl::CurrentDir(), common::kProcHelpCapacity);
    windows.Form3 = &app.CreateForm<TForm3>(st, windows);
    windows.Form4 = &app.CreateForm<TForm4>(st, windows);
    windows.Form5 = &app.CreateForm<TForm5>(st);
    windows.Form6 = &app.CreateForm<TForm6>(st);
    windows.Form7 = &app.CreateForm<TForm7>(st);
    windows.Form8 = &app.CreateForm<TForm8>(st);
    windows.Form9 = &app.CreateForm<TForm9>(st);
    windows.Form10 = &app.CreateForm<TForm10>(st);
    windows.Form11 = &app.CreateForm<TForm11>(st);
    windows.Form12 = &app.CreateForm<TForm12>(st);
    windows.Form13 = &app.CreateForm<TForm13>(st);
    auto& viewer = app.CreateForm<TForm14>(st);
    windows.Form14 = &viewer;
    viewer.ShowHelp = [&windows](int topic) { windows.Form2->ShowTopic(topic); };
    windows.Form15 = &app.CreateForm<TForm15>(st);
    windows.Form16 = &app.CreateForm<TForm16>(st);
    auto& chooser = app.CreateForm<TForm17>(st, windows);
    windows.Form17 = &chooser;
    windows.ChooserFolder = [&chooser] { return chooser.ShownFolder(); };
    windows.AcceptSelection = [&form1] { form1.AcceptSelection(); };
    windows.Reopen = [&form1] { OpenChromatogram(form1.State(), form1.Ui()); };
    return app.Run();
}
