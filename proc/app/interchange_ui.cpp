/*
 * Joins the file dialogs to the AIA conversion and the main window's state. Import converts the
 * chosen file, sets up a batch of one in ProgramFiles and hands over to the window's
 * AcceptSelection; export passes the current state to the converter. Cancelling a dialog ends
 * either command there.
 */
#include "proc/app/interchange_ui.h"

#include "platform/rtl/codepage.h"
#include "platform/rtl/paths.h"
#include "platform/vcl/dialogs.h"
#include "proc/app/vd6main.h"
#include "proc/interchange/aia_convert.h"

namespace vd::proc {

namespace {

using rtl::W;

std::string Filter() {
    return W("Файлы AIA (netCDF)|*.cdf|Все файлы|*.*");
}

}  // namespace

void ImportInterchangeFile(TForm1& form) {
    ProcState& st = form.State();
    vcl::FileDialogOptions o;
    o.Title = W("Импорт файла AIA");
    o.Filter = Filter();
    o.InitialDir = form.WorkPath();
    const auto chosen = vcl::Dialogs::Open(o);
    if (chosen.empty()) return;
    const ImportResult r = ImportAia(chosen.front(), DataDirPath(st.files));
    if (!r) {
        vcl::Dialogs::Information(r.Refusal);
        return;
    }
    // The new file opens as the chooser hands a chosen one over.
    ProgramFiles& f = st.files;
    // AcceptSelection takes no arguments, so the names, batch position and view flags must all be
    // set before it is called. BatchNames is used from 1.
    f.ChromFileName = r.FileName;
    f.BatchSize = 1;
    f.BatchPos = 1;
    f.BatchNames[1] = r.FileName;
    st.view.SecondLoad = false;
    st.view.SubtractMode = false;
    st.view.ClickMode = ChooserOpen;
    form.AcceptSelection();
}

void ExportInterchangeFile(TForm1& form) {
    ProcState& st = form.State();
    if (st.view.ViewState == ViewNothing) return;
    vcl::FileDialogOptions o;
    o.Title = W("Экспорт файла AIA");
    o.Filter = Filter();
    o.InitialDir = rtl::VdDocDir();
    const std::string name = st.files.ChromFileName.str();
    // Cuts at the first dot, so "H5a.hrm" offers "H5a.cdf"; a name without a dot is kept whole.
    o.FileName = name.substr(0, name.find('.')) + ".cdf";
    o.DefaultExt = "cdf";
    const std::filesystem::path out = vcl::Dialogs::Save(o);
    if (out.empty()) return;
    ExportAia(st, out);
    vcl::Dialogs::Information(ExportedText(out));
}

}  // namespace vd::proc
