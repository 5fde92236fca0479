// TForm4: the chromatogram passport window.
#include "pasport3.h"

#include "common/help_window.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/dialogs.h"
#include "proc/core/passport.h"

namespace vd::proc {

using rtl::W;

namespace {

constexpr int kColumnWidth = 165;
constexpr int kRowPitch = 17;  // 16-pixel rows and their line
// Rows after this one are filled in like the others, but a click on them opens neither the editor
// nor a list.
constexpr int kLastEditedRow = 14;

// The list behind a row chosen from a list, and the index it sets.
const char* ListOfRow(int row) {
    switch (row) {
        case 0:
            return "detect";
        case 2:
            return "gas";
        case 3:
            return "kolon";
        case 4:
            return "temp";
        case 11:
            return "sm";
        default:
            return nullptr;
    }
}

// Has to name the same rows as ListOfRow: a row with a list but no index would change its text in
// the grid and nothing in the record. The pointer leads into the given chromatogram and is valid
// as long as that object is.
uint8_t* IndexOfRow(Chromatogram& c, int row) {
    switch (row) {
        case 0:
            return &c.DetectorIndex;
        case 2:
            return &c.GasIndex;
        case 3:
            return &c.ColumnIndex;
        case 4:
            return &c.TempProgramIndex;
        case 11:
            return &c.SmIndex;
        default:
            return nullptr;
    }
}

}  // namespace

TForm4::TForm4(ProcState& state, ProcWindows& windows)
    : vcl::TForm("Form4", W("Паспорт хроматограммы")), st_(state), windows_(windows) {
    SetClientWidth(2 * kColumnWidth + 32);
    SetClientHeight(16 * kRowPitch + 44 + 40);
    SetBorderFixed(true);
    SetStaysOnTop(true);

    StringGrid1 = new vcl::TStringGrid(this, "StringGrid1");
    StringGrid1->SetColCount(2);
    StringGrid1->SetRowCount(PassportRows);
    StringGrid1->SetFixedRows(0);
    // With no fixed columns the captions can be selected too, so StringGrid1Click has to turn
    // clicks on column 0 away.
    StringGrid1->SetFixedCols(0);
    StringGrid1->SetDefaultColWidth(kColumnWidth);
    StringGrid1->SetDefaultRowHeight(16);
    StringGrid1->SetRowHeight(PassportRows - 1, 20);
    StringGrid1->SetGridColor(vcl::clSilver);
    vcl::TFont navy = StringGrid1->Font();
    navy.Color = vcl::clNavy;
    StringGrid1->SetFont(navy);
    StringGrid1->SetOptions(vcl::goDefault | vcl::goEditing);
    StringGrid1->ScrollBars = false;
    // Room for every cell and the grid's frame, so that nothing scrolls.
    StringGrid1->SetBounds(4, 4, 2 * kColumnWidth + 24, 16 * kRowPitch + 44);

    ComboBox1 = new vcl::TComboBox(this, "ComboBox1", vcl::csDropDownList);
    ComboBox1->Hide();
    const int top = StringGrid1->Top() + StringGrid1->Height() + 6;
    SpeedButton1 = new vcl::TSpeedButton(this, "SpeedButton1", "?");
    SpeedButton1->SetHint(W("Подсказка"));
    SpeedButton1->SetBounds(4, top, 30, 26);
    SpeedButton2 = new vcl::TSpeedButton(this, "SpeedButton2", W("Образец"));
    SpeedButton2->SetHint(W("Сделать образцовым"));
    SpeedButton2->SetBounds(40, top, 100, 26);
    SpeedButton3 = new vcl::TSpeedButton(this, "SpeedButton3", W("По образцу"));
    SpeedButton3->SetHint(W("Переписать по образцовому"));
    SpeedButton3->SetBounds(146, top, 100, 26);

    StringGrid1->OnClick = [this] { StringGrid1Click(); };
    ComboBox1->OnClick = [this] { ComboBox1Change(); };
    SpeedButton1->OnClick = [this] {
        if (windows_.Form2) windows_.Form2->ShowTopic(st_.view.HelpTopic);
    };
    SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
    SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
}

void TForm4::FormCreate() {
    // The captions come from the working folder and are read once, while the values are filled
    // anew at each activation.
    const PassportTexts captions = ReadPassportCaptions(WorkDirPath(st_.files));
    for (int r = 0; r < PassportRows; ++r) StringGrid1->SetCell(0, r, captions[r]);
}

void TForm4::FillPassportGrid() {
    // The values come from the state, so text typed into the grid and not yet saved is
    // overwritten.
    const PassportTexts values = FillPassportValues(st_);
    for (int r = 0; r < PassportRows; ++r) StringGrid1->SetCell(1, r, values[r]);
    StringGrid1->Invalidate();
}

// The counterpart of FillPassportGrid: typed text lives in the grid's cells, and this collects it
// for SavePassportCopy.
PassportTexts TForm4::GridValues() const {
    PassportTexts values;
    for (int r = 0; r < PassportRows; ++r) values[r] = StringGrid1->Cell(1, r);
    return values;
}

void TForm4::FormActivate() {
    FillPassportGrid();
    st_.view.SavedHelpTopic = st_.view.HelpTopic;
    st_.view.HelpTopic = HelpPassport;
}

// The edits live only in a copy of the file; the open chromatogram is opened again from its
// own file when the main window comes back.
void TForm4::FormDeactivate() {
    // The question is asked only when the flag is set, because the second operand is not evaluated
    // otherwise.
    if (st_.view.PassportChanged &&
        vcl::Dialogs::ConfirmOkCancel(W("Файл изменен. Сохранить его?")) == vcl::mrOk) {
        const PassportCopyResult r = SavePassportCopy(st_, GridValues());
        // A failed save without a message passes silently; a successful one shows no box.
        if (!r.Written && !r.Message.empty()) vcl::Dialogs::Information(r.Message);
    }
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
}

// Esc hides the passport from its own window as it does from the main one; leaving it asks
// for the edits. An open list choice is closed first.
void TForm4::FormKeyPress(char& key) {
    // 27 is the Esc character; other keys pass on unchanged. Zeroing the key below marks it as
    // used.
    if (key != 27) return;
    key = 0;
    if (ComboBox1->Visible())
        ComboBox1->Hide();
    else
        Hide();
}

void TForm4::StringGrid1Click() {
    const int row = StringGrid1->Row();
    if (StringGrid1->Col() == 0 || row > kLastEditedRow) return;
    // Set by the click on an editable cell, before any text is entered, so FormDeactivate asks its
    // question even if the value stayed the same.
    st_.view.PassportChanged = true;
    if (const char* list = ListOfRow(row)) {
        comboRow_ = row;
        std::vector<std::string> items = ReadListItems(WorkDirPath(st_.files), list);
        // Resizing gives the list a fixed length: a shorter one is padded with empty items and a
        // longer one loses its tail.
        items.resize(ListChoiceSlots);
        ComboBox1->SetItems(items);
        // Placed over the value column from the row number: row 4 lies 4 * 17 = 68 pixels below
        // the grid's top.
        ComboBox1->SetBounds(StringGrid1->Left() + kColumnWidth + 1,
                             StringGrid1->Top() + row * kRowPitch, kColumnWidth, 20);
        ComboBox1->SetText(StringGrid1->Cell(1, row));
        ComboBox1->Show();
        ComboBox1->raise();
    } else {
        // Closes a list left open over another row before the cell's own editor starts.
        ComboBox1->Hide();
        StringGrid1->SetEditorMode(true);
    }
}

void TForm4::ComboBox1Change() {
    const int i = ComboBox1->ItemIndex();
    // comboRow_ tells which row the list was opened for; a negative value or no selected item
    // leaves everything as it is.
    if (comboRow_ < 0 || i < 0) return;
    StringGrid1->SetCell(1, comboRow_, ComboBox1->Item(i));
    // List numbers are stored from 1, so the first item, i = 0, is kept as 1. The number goes
    // straight into the open chromatogram's record, while the text is put into the grid alone.
    if (uint8_t* index = IndexOfRow(st_.chrom, comboRow_)) *index = static_cast<uint8_t>(i + 1);
    ComboBox1->Hide();
}

void TForm4::SpeedButton2Click() {
    SaveSamplePassport(st_);
}

void TForm4::SpeedButton3Click() {
    // The sample is applied to the state, so the grid has to be filled again to show it; unsaved
    // text in the cells is replaced.
    ApplySamplePassport(st_);
    FillPassportGrid();
}

}  // namespace vd::proc
