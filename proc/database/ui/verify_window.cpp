// The verification windows' common part.
#include "verify_window.h"

#include "platform/rtl/rtl.h"
#include "platform/vcl/dialogs.h"
#include "proc/database/ui/folder_lock.h"

namespace vd::proc {

using rtl::W;

// The grid ends at y = 308 and the buttons begin at 386, which leaves the strip between them for
// the labels that the derived constructors add.
VerifyWindow::VerifyWindow(ProcState& state, std::string_view name, std::string_view caption,
                           VerifyMethod method, uint16_t helpTopic)
    : vcl::TForm(name, caption), st_(state), method_(method), helpTopic_(helpTopic) {
    SetClientWidth(560);
    SetClientHeight(420);
    StringGrid1 = new vcl::TStringGrid(this, "StringGrid1");
    StringGrid1->SetBounds(8, 8, 544, 300);
    StringGrid1->SetFixedCols(0);
    StringGrid1->SetDefaultColWidth(74);
    StringGrid1->SetDefaultRowHeight(18);
    SpeedButton22 = new vcl::TSpeedButton(this, "SpeedButton22", W("Печать"));
    SpeedButton22->SetHint(W("Печать протокола поверки"));
    SpeedButton22->SetBounds(400, 386, 90, 25);
    SpeedButton1 = new vcl::TSpeedButton(this, "SpeedButton1", "?");
    SpeedButton1->SetHint(W("Подсказка"));
    SpeedButton1->SetBounds(520, 386, 25, 25);
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    SpeedButton22->OnClick = [this] { SpeedButton22Click(); };
}

vcl::TLabel* VerifyWindow::AddLabel(const char* name, int x, int y, const char* caption) {
    auto* l = new vcl::TLabel(this, name, W(caption));
    l->SetLeft(x);
    l->SetTop(y);
    return l;
}

// Only the heading row is filled here; the second row is an empty one that stands under it until
// FormActivate brings the data.
void VerifyWindow::FormCreate() {
    const auto headings = VerifyHeadings(method_);
    StringGrid1->SetColCount(int(headings.size()));
    StringGrid1->SetRowCount(2);
    for (std::size_t c = 0; c < headings.size(); ++c) StringGrid1->SetCell(int(c), 0, headings[c]);
}

void VerifyWindow::FormActivate() {
    // The topic is swapped before the lock is tried, so FormDeactivate has the right one to
    // restore even after the early return.
    st_.view.SavedHelpTopic = st_.view.HelpTopic;
    st_.view.HelpTopic = helpTopic_;
    Verification v;
    // Verify writes the protocol as well as reading the table, hence the lock. If it is refused,
    // the grid and rows_ stay as they were.
    if (!WithFolderLock(WorkDirPath(st_.files), [&] { v = Verify(method_, WorkDirPath(st_.files)); }))
        return;
    // Kept for printing, which finds the protocol's last line of hyphens from this count.
    rows_ = v.n;
    // One row more than the data for the headings, and at least two: 5 rows give 6, none gives 2.
    StringGrid1->SetRowCount(std::max(2, v.n + 1));
    // Row 0 keeps the headings from FormCreate. Rows of a table that is too short have no
    // deviation cells, so blanks replace what an earlier activation left there.
    for (int r = 1; r < int(v.Grid.size()); ++r)
        for (int c = 0; c < StringGrid1->ColCount(); ++c)
            StringGrid1->SetCell(c, r, c < int(v.Grid[r].size()) ? v.Grid[r][c] : std::string());
    if (v.TooFew) {
        vcl::Dialogs::Information(TooFewText(method_));
        return;
    }
    ShowValues(v);
}

void VerifyWindow::FormDeactivate() {
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
}

void VerifyWindow::SpeedButton1Click() {
    if (ShowHelp) ShowHelp(st_.view.HelpTopic);
}

void VerifyWindow::SpeedButton22Click() {
    vcl::TPrinter* p = Printer ? Printer() : nullptr;
    if (!p) {
        // Without a printer from the callback the window makes one at the first printing and keeps
        // it for the next.
        if (!ownPrinter_) ownPrinter_ = std::make_unique<vcl::TPrinter>();
        p = ownPrinter_.get();
    }
    const int dpiX = st_.view.PrinterDpiX > 0 ? st_.view.PrinterDpiX : p->DpiX();
    p->BeginDoc();
    PrintVerification(p->Canvas(), dpiX, method_, rows_, WorkDirPath(st_.files));
    p->EndDoc();
}

}  // namespace vd::proc
