// The main window's side of opening and of the processing run.
#include "main_run_ui.h"

#include <QImage>

#include "platform/rtl/codepage.h"
#include "platform/vcl/vcl.h"
#include "proc/core/drawing.h"
#include "proc/run/pictures_run.h"
#include "proc/app/vd6main.h"
#include "proc/reports/tables.h"

namespace vd::proc {

using rtl::W;

namespace {
// The table panel's height when a table is shown, and when it is closed (CloseTable).
constexpr int kShownTableHeight = 120;
constexpr int kClosedTableHeight = 4;
}  // namespace

void MainRunUi::Info(const std::string& text) {
    vcl::Dialogs::Information(text);
}

bool MainRunUi::Confirm(const std::string& text) {
    return vcl::Dialogs::ConfirmOkCancel(text) == vcl::mrOk;
}

PaintBoxGeometry MainRunUi::PaintBox() {
    return {form_.PaintBox1->Width(), form_.PaintBox1->Height(), form_.Edit1->Top()};
}

pictures::Bitmap MainRunUi::CapturePicture(ProcState& st) {
    const QImage& image = form_.PaintBox1->Buffer();
    pictures::Bitmap whole(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) whole.At(x, y) = row[x] & 0xFFFFFFu;
    }
    return CropFrame(whole, st.view);
}

// After a table is built the marking can no longer be edited; group modeling takes its place.
void MainRunUi::TableButtons() {
    for (auto* b :
         {form_.SpeedButton10, form_.SpeedButton35, form_.SpeedButton12, form_.SpeedButton15})
        b->SetEnabled(false);
    form_.SpeedButton13->Hide();
    form_.SpeedButton14->Hide();
    form_.SpeedButton24->Show();
}

void MainRunUi::Step(UiStep step, ProcState& st) {
    TForm1& f = form_;
    switch (step) {
        case UiStep::Opening:
            if (st.view.ViewState == ViewEditor || st.view.ViewState == ViewGroups) f.LeaveEditor();
            for (auto* b : {f.SpeedButton10, f.SpeedButton35, f.SpeedButton12, f.SpeedButton15})
                b->SetEnabled(true);
            f.SpeedButton13->Show();
            f.SpeedButton14->Show();
            f.SpeedButton24->Hide();
            f.SetCaption(f.BaseCaption() + W(" Файл ") + st.files.ChromFileName.str());
            f.Picture1->Hide();
            f.Splitter1->SetEnabled(false);
            f.Disarm();
            break;
        case UiStep::Loaded:
            // Loading may have taken the method of the file's channel or a new Tф.
            f.RefreshParameterGrid();
            f.RefreshPassportGrid();
            break;
        case UiStep::Opened:
            // A series goes from file to file without a new opening: name and note follow.
            f.CloseTable();
            f.SetCaption(f.BaseCaption() + W(" Файл ") + st.files.ChromFileName.str());
            f.Edit1->SetText(st.chrom.RunNote.str());
            f.RefreshPassportGrid();  // with the peaks the marking found
            f.RepaintView();
            break;
        case UiStep::SeriesNext:
        case UiStep::Subtracted:
            f.RepaintView();
            break;
        case UiStep::OverlayLoaded:
            DrawCurve(f.PaintBox1->Canvas(), st);
            f.PaintBox1->Invalidate();
            break;
        case UiStep::SingleShown:
            // The view drawn below clears the pattern with the window's face first.
            f.Panel1->Show();
            f.Panel2->Show();
            f.SpeedButton10->Show();
            f.SpeedButton35->Show();
            if (f.WindowState() == vcl::wsMaximized) f.Panel5->Show();
            f.Edit1->Show();
            f.Panel1->SetEnabled(true);
            f.RepaintView();
            break;
        case UiStep::LeaveEditor:
            f.LeaveEditor();
            break;
        case UiStep::Processing:
            f.Splitter1->SetEnabled(true);
            break;
        case UiStep::TableShown:
            TableButtons();
            f.ShowGrid(PeakTableGrid(st), true);
            f.Panel3->SetHeight(kShownTableHeight);
            break;
        case UiStep::SummaryShown:
            TableButtons();
            f.ShowGrid(TableFileGrid(st.files, TableView::Summary));
            f.Panel3->SetHeight(kShownTableHeight);
            break;
    }
}

void MainRunUi::ShowRecalculated(Recalculation r, PanelValues v, ProcState& st) {
    ShowTableView(RecalculatedGrid(st.files, r, v, form_.GridDataRows()), st);
}

void MainRunUi::ShowTableView(const PeakGrid& g, ProcState& st) {
    form_.ShowGrid(g);
    st.view.HelpTopic = g.HelpTopic;
    // A table shown while none is opens the table panel.
    if (form_.Panel3->Height() <= kClosedTableHeight) form_.Panel3->SetHeight(kShownTableHeight);
}

}  // namespace vd::proc
