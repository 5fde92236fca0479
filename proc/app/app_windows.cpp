/*
 * Creates the main window, then Form2 to Form18 one after another, and stores a pointer to each of
 * these in the shared ProcWindows. A window reaches the others through that record, when it gets
 * it at construction, or through callbacks set here after it is made. The callbacks hold
 * references to the record and to the forms, so these must outlive any call made through them.
 */
#include "proc/app/app_windows.h"

#include "common/help_window.h"
#include "platform/rtl/rtl.h"
#include "proc/calib/ui/calib_archive.h"
#include "proc/calib/ui/calib_graphs.h"
#include "proc/chooser/ui/files33.h"
#include "proc/core/ui/audit_window.h"
#include "proc/core/ui/parameters.h"
#include "proc/core/ui/pasport3.h"
#include "proc/database/ui/base3.h"
#include "proc/database/ui/pover.h"
#include "proc/database/ui/povery.h"
#include "proc/modeling/ui/metmod3.h"
#include "proc/modeling/ui/model.h"
#include "proc/reports/ui/excel_settings.h"
#include "proc/reports/ui/html_settings.h"
#include "proc/reports/ui/images.h"
#include "proc/reports/ui/media_limits.h"
#include "proc/reports/ui/selective_sums.h"

namespace vd::proc {

TForm1& CreateProcWindows(vcl::Application& app, ProcState& st, ProcWindows& windows) {
    // The constructor gets windows before this function has filled it, so it can't count on Form2
    // and the rest being set.
    auto& form1 = app.CreateForm<TForm1>(st, windows);
    windows.Form2 = &app.CreateForm<common::TForm2>(rtl::CurrentDir(), common::kProcHelpCapacity);
    windows.Form3 = &app.CreateForm<TForm3>(st, windows);
    windows.Form4 = &app.CreateForm<TForm4>(st, windows);
    windows.Form5 = &app.CreateForm<TForm5>(st, windows, form1.Ui());
    // Form6 gets a function, not the printer itself, so form1.Printer() runs only when Form6 asks
    // for it.
    windows.Form6 = &app.CreateForm<TForm6>(
        st, windows, [&form1]() -> vcl::TPrinter& { return form1.Printer(); });
    auto& verifyX = app.CreateForm<TForm7>(st);
    auto& verifyY = app.CreateForm<TForm8>(st);
    windows.Form7 = &verifyX;
    windows.Form8 = &verifyY;
    // The casts give the braced list one element type; TForm7* and TForm8* alone would not deduce.
    for (VerifyWindow* v : {static_cast<VerifyWindow*>(&verifyX), static_cast<VerifyWindow*>(&verifyY)}) {
        // Form2 is looked up in windows at the time of the call, so a pointer replaced there later
        // is followed.
        v->ShowHelp = [&windows](int topic) { windows.Form2->ShowTopic(topic); };
        v->Printer = [&form1] { return &form1.Printer(); };
    }
    auto& database = app.CreateForm<TForm9>(st);
    windows.Form9 = &database;
    database.ShowHelp = [&windows](int topic) { windows.Form2->ShowTopic(topic); };
    database.Printer = [&form1] { return &form1.Printer(); };
    auto& protocol = app.CreateForm<TForm10>(st, windows);
    windows.Form10 = &protocol;
    protocol.ShowHelp = [&windows](int topic) { windows.Form2->ShowTopic(topic); };
    windows.Form11 = &app.CreateForm<TForm11>(st, windows);
    windows.Form12 = &app.CreateForm<TForm12>(st);
    auto& models = app.CreateForm<TForm13>(st);
    windows.Form13 = &models;
    models.ShowHelp = [&windows](int topic) { windows.Form2->ShowTopic(topic); };
    // True means that help was open and has just been hidden; false means there was nothing to
    // hide.
    models.HideHelp = [&windows] {
        if (!windows.Form2->Visible()) return false;
        windows.Form2->Hide();
        return true;
    };
    auto& viewer = app.CreateForm<TForm14>(st);
    windows.Form14 = &viewer;
    viewer.ShowHelp = [&windows](int topic) { windows.Form2->ShowTopic(topic); };
    windows.Form15 = &app.CreateForm<TForm15>(st, windows, form1);
    auto& spreadsheet = app.CreateForm<TForm16>(st);
    windows.Form16 = &spreadsheet;
    spreadsheet.ShowHelp = [&windows](int topic) { windows.Form2->ShowTopic(topic); };
    auto& chooser = app.CreateForm<TForm17>(st, windows);
    windows.Form17 = &chooser;
    windows.Form18 = &app.CreateForm<TForm18>(st);
    // chooser is itself a reference, so the capture refers to the form and stays valid after this
    // function returns. The same holds for form1 below.
    windows.ChooserFolder = [&chooser] { return chooser.ShownFolder(); };
    windows.AcceptSelection = [&form1] { form1.AcceptSelection(); };
    windows.Reopen = [&form1] { OpenChromatogram(form1.State(), form1.Ui()); };
    return form1;
}

}  // namespace vd::proc
