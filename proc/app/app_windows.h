// The processing program's windows, made in their fixed order: the main window first, so
// that its start-up has loaded the configuration before any other window is created.
#pragma once
#include "platform/vcl/vcl.h"
#include "proc/app/vd6main.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"

namespace vd::proc {

// Creates every window of the program in app and ties them together through windows;
// returns the main window.
TForm1& CreateProcWindows(vcl::Application& app, ProcState& st, ProcWindows& windows);

}  // namespace vd::proc
