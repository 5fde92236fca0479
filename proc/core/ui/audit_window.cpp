// TForm18: the log of changes.
#include "proc/core/ui/audit_window.h"

#include <algorithm>

#include "platform/rtl/audit.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/vcl/keys.h"

namespace vd::proc {

using rtl::W;

namespace {
std::filesystem::path LogOf(const ProcState& st) {
    return WorkDirPath(st.files) / rtl::AuditLogName;
}
}  // namespace

TForm18::TForm18(ProcState& state)
    : vcl::TForm("Form18", W("Журнал изменений")), st_(state) {
    SetClientWidth(760);
    SetClientHeight(420);
    SetKeyPreview(true);  // Esc closes from the list too
    ComboBox1 = new vcl::TComboBox(this, "ComboBox1", vcl::csDropDownList);
    ComboBox1->SetBounds(8, 8, 744, 24);
    ComboBox1->SetDropDownCount(16);
    ListBox1 = new vcl::TListBox(this, "ListBox1");
    ListBox1->SetBounds(8, 40, 744, 340);
    vcl::TFont mono = ListBox1->Font();
    mono.Name = "Courier New";
    mono.Size = 9;
    ListBox1->SetFont(mono);
    Label1 = new vcl::TLabel(this, "Label1");
    Label1->SetBounds(8, 392, 744, 20);
    // Connected after the controls exist, since the handler reaches the list and the label as
    // well.
    ComboBox1->OnChange = [this] { ComboBox1Change(); };
}

void TForm18::FormActivate() {
    // Read at each activation, so records added while another window was in front appear.
    Reload();
    ListBox1->SetFocus();
}

void TForm18::FormKeyDown(uint16_t& key, vcl::TShiftState) {
    if (key == vcl::VK_ESCAPE) {
        // A zeroed key counts as handled and goes no further.
        key = 0;
        Close();
    }
}

void TForm18::ComboBox1Change() {
    ShowRecords();
}

void TForm18::Reload() {
    const int chosen = ComboBox1->ItemIndex();
    // The choice is remembered by name because a new record can move the file to another position.
    // Entry 0 stands for all files, so entry 3 is files_[2].
    const std::string keep =
        chosen >= 1 && chosen <= int(files_.size()) ? files_[std::size_t(chosen - 1)] : "";
    files_.clear();
    std::vector<std::string> items{W("Все файлы")};
    try {
        for (const rtl::AuditEntry& e : rtl::ReviewAuditLog(LogOf(st_)).Entries) {
            // Only a file's last record passes, which lists each file once however many records it
            // has.
            if (!e.Last) continue;
            // Both lists grow together to keep the offset of one; files_ holds the name as logged,
            // for lookup and filtering, while items holds the display form.
            files_.push_back(e.Record.File);
            items.push_back(W(rtl::ShownName(e.Record.File)));
        }
    } catch (const rtl::InOutError&) {
        // The list says what failed.
    }
    ComboBox1->SetItems(items);
    const auto at = std::find(files_.begin(), files_.end(), keep);
    // Falls back to all files when the remembered one is gone. The selection must be set before
    // ShowRecords, which reads it back.
    ComboBox1->SetItemIndex(keep.empty() || at == files_.end() ? 0
                                                               : int(at - files_.begin()) + 1);
    ShowRecords();
}

void TForm18::ShowRecords() {
    const int chosen = ComboBox1->ItemIndex();
    const std::string only =
        chosen >= 1 && chosen <= int(files_.size()) ? files_[std::size_t(chosen - 1)] : "";
    std::vector<std::string> lines;
    std::string summary;
    bool flagged = false;
    try {
        // Reviewed afresh on every call, so a change of filter also checks the files again. When
        // Reload has failed to read the log, this second attempt is what puts the reason in the
        // label.
        const rtl::AuditReview review = rtl::ReviewAuditLog(LogOf(st_), only);
        flagged = review.FlaggedFiles > 0;
        for (const std::string& line : rtl::AuditReviewLines(review)) lines.push_back(W(line));
        // Flagged files come first, then the empty log, so the message that all files match
        // appears only when there are entries and none is flagged.
        summary = review.FlaggedFiles > 0
                      ? W("Изменено вне системы или удалено файлов: ") +
                            std::to_string(review.FlaggedFiles)
                  : review.Entries.empty() ? W("Записей нет.")
                                           : W("Все файлы совпадают с журналом.");
    } catch (const rtl::InOutError& e) {
        summary = W(e.what());
        flagged = true;
    }
    // Set on failure too: a log that cannot be read leaves the list empty instead of showing old
    // records.
    ListBox1->SetItems(lines);
    // The colour is changed on a copy of the current font, which keeps its other settings, and
    // black is set explicitly to clear an earlier red.
    vcl::TFont font = Label1->Font();
    font.Color = flagged ? vcl::clRed : vcl::clBlack;
    Label1->SetFont(font);
    Label1->SetCaption(summary);
}

}  // namespace vd::proc
