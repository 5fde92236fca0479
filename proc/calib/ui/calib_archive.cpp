// TForm5: the calibration archive window.
#include "calib_archive.h"

#include <algorithm>

#include "common/help_window.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/dialogs.h"
#include "proc/calib/calib_file.h"

namespace vd::proc {

using rtl::W;

namespace {

// A row takes 17 pixels on screen, this height and one grid line. The height sums below therefore
// use kRowHeight + 1.
constexpr int kRowHeight = 16;
constexpr int kButton = 26;
constexpr int kTop = 24;           // the grids below their titles
constexpr int kGridsHeight = 300;  // the table list and the rows
// The attribute width is two columns of 168 plus 4 pixels, 340 in all. It has to follow the column
// width that CreateControls sets for StringGrid2.
constexpr int kTablesLeft = 8, kRowsWidth = 356, kAttrWidth = 2 * 168 + 4;
// Limits the list on the screen; a_.Tables itself may hold more, and a save passes the whole
// archive on.
constexpr int kMaxTables = 128;

// The column order is fixed in four places that must agree: the widths, the headings, the cells in
// ShowRows and the fields in StoreEdit.
constexpr int kRowColumns = 5;
constexpr int kRowWidths[kRowColumns] = {46, 86, 66, 86, 46};
const char* const kRowHeadings[kRowColumns] = {"t,мин", "S,мВ.с", "C,1/мл", "Вещество", "Статус"};

// Tells the attributes picked from a list, rows 0 to 3 and 10, from those typed in the cell, rows
// 4 to 9. StringGrid2Click opens the combo box or the cell editor by it.
bool ListRow(int row) {
    return (row >= 0 && row < 4) || row == 10;
}

vcl::TSpeedButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint,
                          int left, int top, int width = kButton) {
    auto* b = new vcl::TSpeedButton(parent, name, W(caption));
    b->SetHint(W(hint));
    b->SetBounds(left, top, width, kButton);
    return b;
}

vcl::TStringGrid* Grid(QWidget* parent, const char* name, int cols, int rows, int fixedCols,
                       int fixedRows) {
    auto* g = new vcl::TStringGrid(parent, name);
    g->SetColCount(cols);
    g->SetRowCount(rows);
    g->SetFixedCols(fixedCols);
    g->SetFixedRows(fixedRows);
    g->SetDefaultRowHeight(kRowHeight);
    g->SetGridColor(vcl::clWhite);
    return g;
}

// The grid draws a text whole even where it is longer than its cell: the next cell covers the
// rest, and after the last column the grid's background is painted over it.
void CoverRunOnText(vcl::TStringGrid* g) {
    // The handler is kept by the grid it captures, so the pointer is valid whenever it runs. It
    // acts on the last column and paints from that cell's right edge to the grid's edge, one line
    // lower than the cell so that the grid line is covered too.
    g->OnDrawCell = [g](int col, int, const vcl::TRect& r, vcl::TGridDrawState) {
        if (col != g->ColCount() - 1) return;
        vcl::TCanvas& c = g->Canvas();
        c.Brush = vcl::TBrush{vcl::clWhite, vcl::bsSolid};
        const int line = g->GridLineWidth();
        c.FillRect({r.Right + line, r.Top, g->Width(), r.Bottom + line});
    };
}

}  // namespace

// The three references are kept for the life of the window, so their objects must outlive it. No
// file is read here: that waits for FormActivate.
TForm5::TForm5(ProcState& state, ProcWindows& windows, RunUi& ui)
    : vcl::TForm("Form5", W("Архив градуировок")), st_(state), windows_(windows), ui_(ui) {
    CreateControls();
}

// Lays the window out from left to right. The width of the table list depends on the screen's
// font, so it is measured first, and the positions of the other two grids and the window's width
// are derived from it.
void TForm5::CreateControls() {
    StringGrid3 = Grid(this, "StringGrid3", 2, 1, 0, 0);
    StringGrid3->SetColWidth(0, 90);
    StringGrid3->SetColWidth(1, 38);
    // The mark is shown whole in the screen's font; a grid as wide as its columns leaves no
    // room for a long mixture name to run on beside them.
    StringGrid3->FitColWidth(1, W("Активна"));
    StringGrid3->SetOptions(vcl::goDefault | vcl::goRowSelect);
    StringGrid3->SetBounds(kTablesLeft, kTop, 0, kGridsHeight);
    CoverRunOnText(StringGrid3);
    // Counted with the scroll bar that a long list brings.
    StringGrid3->SetRowCount(kGridsHeight / (kRowHeight + 1) + 2);
    // With 300 / 17 + 2 = 19 rows the list is longer than the grid is high, so this width has room
    // for the scroll bar. The row count goes back to one right after the measurement.
    const int tablesWidth = StringGrid3->ColumnsWidth();
    StringGrid3->SetRowCount(1);
    StringGrid3->SetWidth(tablesWidth);
    const int rowsLeft = kTablesLeft + tablesWidth + 8;
    const int attrLeft = rowsLeft + kRowsWidth + 8;
    SetClientWidth(attrLeft + kAttrWidth + 8);
    SetClientHeight(kTop + kGridsHeight + kButton + 16);
    SetBorderFixed(true);

    Label1 = new vcl::TLabel(this, "Label1", W("Таблицы файла"));
    Label1->SetBounds(kTablesLeft, 4, tablesWidth, 18);
    Label2 = new vcl::TLabel(this, "Label2", W("Выбранная таблица"));
    Label2->SetBounds(rowsLeft, 4, kRowsWidth, 18);
    Label3 = new vcl::TLabel(this, "Label3", W("Атрибуты"));
    Label3->SetBounds(attrLeft, 4, kAttrWidth, 18);

    // One fixed row holds the headings, so grid row k stands for a_.Rows[k - 1] throughout this
    // window.
    StringGrid1 = Grid(this, "StringGrid1", kRowColumns, 2, 0, 1);
    for (int c = 0; c < kRowColumns; ++c) StringGrid1->SetColWidth(c, kRowWidths[c]);
    StringGrid1->SetOptions(vcl::goDefault | vcl::goEditing);
    StringGrid1->SetBounds(rowsLeft, kTop, kRowsWidth, kGridsHeight);
    CoverRunOnText(StringGrid1);

    StringGrid2 = Grid(this, "StringGrid2", 2, AttributeRows, 1, 0);
    StringGrid2->SetDefaultColWidth(168);
    StringGrid2->SetOptions(vcl::goDefault | vcl::goEditing);
    StringGrid2->ScrollBars = false;
    StringGrid2->SetBounds(attrLeft, kTop, kAttrWidth, AttributeRows * (kRowHeight + 1) + 4);
    // The combo box is a child of the window, not of the grid it covers, so StringGrid2Click has
    // to place it in the window's coordinates.
    ComboBox1 = new vcl::TComboBox(this, "ComboBox1", vcl::csDropDownList);
    ComboBox1->Hide();

    // The row commands under the shown table; "Возврат" takes their place in the coefficient
    // view.
    const int below = kTop + kGridsHeight + 6;
    // A panel of their own lets the row commands and the entry field be hidden and shown in one
    // step.
    Panel3 = new vcl::TPanel(this, "Panel3");
    Panel3->SetBevelOuter(vcl::bvNone);
    Panel3->SetBounds(rowsLeft, below, kRowsWidth + 8 + kAttrWidth, kButton + 2);
    // slot is the address of the member that receives the button, and click is the method it runs,
    // so one loop can create and connect the whole row.
    struct RowCommand {
        vcl::TSpeedButton** slot;
        const char *name, *caption, *hint;
        void (TForm5::*click)();
    };
    // The order here is the order on the screen, one button every 28 pixels.
    const RowCommand buttons[] = {
        {&SpeedButton3, "SpeedButton3", "M", "\"Выравнивание\" по стандарту",
         &TForm5::SpeedButton3Click},
        {&SpeedButton4, "SpeedButton4", "S*", "Коэффициент для площади",
         &TForm5::SpeedButton4Click},
        {&SpeedButton5, "SpeedButton5", "C*", "Коэффициент для концентрации",
         &TForm5::SpeedButton5Click},
        {&SpeedButton6, "SpeedButton6", "K", "Значения коэффициентов", &TForm5::SpeedButton6Click},
        {&SpeedButton7, "SpeedButton7", "R", "Пропорциональный пересчет",
         &TForm5::SpeedButton7Click},
        {&SpeedButton1, "SpeedButton1", "I", "Добавить строку", &TForm5::SpeedButton1Click},
        {&SpeedButton8, "SpeedButton8", "-", "Выключение строки", &TForm5::SpeedButton8Click},
        {&SpeedButton9, "SpeedButton9", "+", "Включение строки", &TForm5::SpeedButton9Click},
        {&SpeedButton10, "SpeedButton10", "D", "Удаление строки", &TForm5::SpeedButton10Click},
    };
    int left = 0;
    for (const RowCommand& s : buttons) {
        *s.slot = Button(Panel3, s.name, s.caption, s.hint, left, 0);
        (*s.slot)->OnClick = [this, click = s.click] { (this->*click)(); };
        left += kButton + 2;
    }
    // Nine buttons of 28 pixels bring left to 252, so the label starts at 260 and the entry field
    // at 328. StartEntry shows both.
    StaticText5 = new vcl::TStaticText(Panel3, "StaticText5", W("Введите:"));
    StaticText5->SetHint(W("значение коэффициента"));
    StaticText5->SetBounds(left + 8, 4, 64, 18);
    StaticText5->Hide();
    Edit1 = new vcl::TEdit(Panel3, "Edit1");
    Edit1->SetBounds(left + 76, 0, 120, 24);
    Edit1->Hide();
    // Placed on the window and not on Panel3, since it has to be visible just when the panel is
    // hidden.
    SpeedButton12 = Button(this, "SpeedButton12", "Возврат", "Возврат", rowsLeft, below, 90);
    SpeedButton12->Hide();

    SpeedButton11 = Button(this, "SpeedButton11", "D", "Удалить таблицу", kTablesLeft, below);
    SpeedButton2 = Button(this, "SpeedButton2", "...", "Выбор файла градуировок",
                          kTablesLeft + kButton + 2, below);
    SpeedButton13 =
        Button(this, "SpeedButton13", "?", "Подсказка", kTablesLeft + 2 * (kButton + 2), below);

    StringGrid3->OnClick = [this] { StringGrid3Click(); };
    StringGrid1->OnDblClick = [this] { StringGrid1DblClick(); };
    // Typed text goes into a_ at once, so a save works from a_ and does not read the grid back.
    StringGrid1->OnSetEditText = [this](int col, int row, const std::string& v) {
        StoreEdit(col, row, v);
    };
    StringGrid2->OnClick = [this] { StringGrid2Click(); };
    // The grid row is the attribute's index, as this grid has no heading row. Column 0 holds the
    // names and is not stored.
    StringGrid2->OnSetEditText = [this](int col, int row, const std::string& v) {
        if (col == 1 && row >= 0 && row < AttributeRows) a_.Attributes[row] = v;
        MarkShownChanged(a_);
    };
    ComboBox1->OnClick = [this] { ComboBox1Change(); };
    Edit1->OnKeyPress = [this](char& key) { Edit1KeyPress(key); };
    SpeedButton11->OnClick = [this] { SpeedButton11Click(); };
    SpeedButton12->OnClick = [this] { SpeedButton12Click(); };
    SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
    // The topic is read at the click, so the help opens at the one FormActivate has set. Form2 may
    // be null, and then the button does nothing.
    SpeedButton13->OnClick = [this] {
        if (windows_.Form2) windows_.Form2->ShowTopic(st_.view.HelpTopic);
    };
}

// ---- showing ------------------------------------------------------------------------------

void TForm5::ShowTableList() {
    const int n = std::min<int>(static_cast<int>(a_.Tables.size()), kMaxTables);
    // An empty archive still leaves one blank row in the list. The selected row can then be 0 with
    // no table behind it, which is why StringGrid3Click checks its index against a_.Tables.
    StringGrid3->SetRowCount(std::max(1, n));
    StringGrid3->ClearCells();
    for (int t = 0; t < n; ++t) {
        StringGrid3->SetCell(0, t, a_.Tables[t].SmText);
        StringGrid3->SetCell(1, t, TableListStatus(a_.Tables[t]));
    }
    // Puts the selection back on the shown table after the refill. Shown can be negative, or
    // beyond the limit of the list, and then the selection is left alone.
    if (a_.Shown >= 0 && a_.Shown < n) StringGrid3->SetRow(a_.Shown);
    StringGrid3->Invalidate();
}

void TForm5::ShowRows() {
    const int n = static_cast<int>(a_.Rows.size());
    // The cell editor is closed first, as the cell under it is about to get another row's content.
    StringGrid1->SetEditorMode(false);
    StringGrid1->ClearCells();
    // Three rows give a grid of four with the headings; an empty table still gives two, the
    // headings and one blank row.
    StringGrid1->SetRowCount(std::max(2, n + 1));
    for (int c = 0; c < kRowColumns; ++c) StringGrid1->SetCell(c, 0, W(kRowHeadings[c]));
    for (int k = 1; k <= n; ++k) {
        const CalibRow& r = a_.Rows[k - 1];
        const std::string cells[kRowColumns] = {r.Time, r.Area, r.Conc, r.Name, r.Status};
        for (int c = 0; c < kRowColumns; ++c) StringGrid1->SetCell(c, k, cells[c]);
    }
    StringGrid1->Invalidate();
}

// Fills both columns anew, so the names follow the files set in st_ at the time of the call.
void TForm5::ShowAttributes() {
    const std::array<std::string, AttributeRows> names = AttributeNames(st_.files);
    for (int r = 0; r < AttributeRows; ++r) {
        StringGrid2->SetCell(0, r, names[r]);
        StringGrid2->SetCell(1, r, a_.Attributes[r]);
    }
    StringGrid2->Invalidate();
}

// A file that cannot be read leaves the grids empty, not showing the file before.
void TForm5::LoadFile() {
    // The coefficient view is left first, so that the new file's rows can be edited. The emptied
    // archive is then drawn before LoadArchive is called: if that call ends in an exception,
    // ShowAll is not reached and the grids are already blank.
    LeaveCoefficientView();
    a_ = CalibArchive{};
    SetCaption(ArchiveCaption(st_.files));
    ShowTableList();
    ShowRows();
    LoadArchive(a_, st_.files);
    ShowAll();
}

// Redraws everything from a_. The combo box and the entry field are put away first, because they
// belong to a row of the contents being replaced.
void TForm5::ShowAll() {
    SetCaption(ArchiveCaption(st_.files));
    ComboBox1->Hide();
    CloseEntry();
    ShowTableList();
    ShowRows();
    ShowAttributes();
}

// ---- activation and leaving ---------------------------------------------------------------

void TForm5::FormActivate() {
    // A second activation without a leave in between must not store the archive's own topic as the
    // one to return to. The file, by contrast, is read again on each activation.
    if (!entered_) {
        st_.view.SavedHelpTopic = st_.view.HelpTopic;
        st_.view.HelpTopic = HelpCalibArchive;
        entered_ = true;
    }
    LoadFile();
}

// Common to deactivation and closing, which may follow one another, so a second call must do no
// harm. The editors are closed before the changes are looked at.
void TForm5::Leave() {
    StringGrid1->SetEditorMode(false);
    StringGrid2->SetEditorMode(false);
    if (AnythingChanged(a_)) AskToSave("Файл градуировок изменен. Сохранить его?");
    // The marks are cleared whatever the answer was, so that a close followed by a deactivation
    // asks once. The next activation reads the file afresh.
    a_.FileChanged = false;
    for (CalibTableEntry& t : a_.Tables) t.Changed = false;
    if (entered_) {
        st_.view.HelpTopic = st_.view.SavedHelpTopic;
        entered_ = false;
    }
}

void TForm5::FormDeactivate() {
    Leave();
}

// The window is hidden and not destroyed, so the same object is activated again when it is next
// opened.
void TForm5::FormClose(vcl::TCloseAction& action) {
    Leave();
    action = vcl::caHide;
}

// ---- saving -------------------------------------------------------------------------------

bool TForm5::Save() {
    // The archive is read by every run's identification: it is written under the same hold
    // of the working folder.
    const FolderGuard hold(WorkDirPath(st_.files), ui_);
    // Without the hold nothing is written and a_ keeps its changes. The guard lives to the end of
    // the method, so the folder is released after SaveArchive has finished.
    if (!hold) return false;
    SaveArchive(a_, st_.files);
    return true;
}

// Redraws after a successful save, since saving drops the rows and tables marked "Del". Cancel
// returns without a sign to the caller, which goes on with its step.
void TForm5::AskToSave(const char* question) {
    if (vcl::Dialogs::ConfirmOkCancel(W(question)) == vcl::mrOk && Save()) ShowAll();
}

// ---- the table list -----------------------------------------------------------------------

void TForm5::StringGrid3Click() {
    // The clicked row is kept in t before any question is asked, because the save redraws the list
    // and selects the shown table again.
    int t = StringGrid3->Row();
    if (t < 0 || t >= static_cast<int>(a_.Tables.size())) return;
    LeaveCoefficientView();
    if (a_.Shown >= 0 && a_.Tables[a_.Shown].Changed &&
        vcl::Dialogs::ConfirmOkCancel(W("Таблица файла изменена. Сохранить ее?")) == vcl::mrOk) {
        // The save drops the tables marked "Del": the chosen one moves up by those before it.
        int deletedBefore = 0;
        // Each marked table before the chosen one counts 1: with table 0 marked, a click on table
        // 2 becomes index 1 after the save. If the last of three is both marked and clicked, the
        // limit below turns 2 into 1.
        for (int k = 0; k < t; ++k) deletedBefore += a_.Tables[k].Deleted;
        // A save that failed leaves the old table shown with its edits, instead of replacing them.
        if (!Save()) return;
        t = std::min(t - deletedBefore, static_cast<int>(a_.Tables.size()) - 1);
    }
    ShowTable(a_, st_.files, t);
    ShowAll();
}

// Marks the table and redraws the list, where it stays with its mark. It leaves the file at the
// next save.
void TForm5::SpeedButton11Click() {
    DeleteTable(a_, StringGrid3->Row());
    ShowTableList();
}

void TForm5::SpeedButton2Click() {
    // Asked before the file dialog, as LoadFile below replaces a_ with all its edits.
    if (AnythingChanged(a_)) AskToSave("Файл изменен. Сохранить его?");
    vcl::FileDialogOptions o;
    o.Title = W("Файлы градуировок");
    o.Filter = "*.grd |*.grd";
    o.InitialDir = CalibFolder(st_.files);
    const std::vector<fs::path> chosen = vcl::Dialogs::Open(o);
    // Cancelling the dialog keeps the present file and what is shown of it.
    if (chosen.empty()) return;
    // The name is kept without folder and extension and cut to eight characters: "second.grd"
    // gives "second".
    st_.files.CalibFileName = rtl::Cp1251NameOf(chosen.front().stem()).substr(0, 8);
    LoadFile();
}

// ---- the shown table ----------------------------------------------------------------------

void TForm5::StoreEdit(int col, int row, const std::string& text) {
    // Coefficients are not values of the table, so typing in that view is dropped. The range check
    // leaves out the heading row and the blank row of an empty table.
    if (a_.CoefficientView || row < 1 || row > static_cast<int>(a_.Rows.size())) return;
    CalibRow& r = a_.Rows[row - 1];
    std::string* fields[kRowColumns] = {&r.Time, &r.Area, &r.Conc, &r.Name, &r.Status};
    if (col >= 0 && col < kRowColumns) *fields[col] = text;
    MarkShownChanged(a_);
}

// Two rows can change at once, the new standard row and the one that loses "St", so the whole grid
// is filled again.
void TForm5::StringGrid1DblClick() {
    if (a_.CoefficientView) return;
    SetStandardRow(a_, StringGrid1->Row());
    ShowRows();
}

void TForm5::StringGrid2Click() {
    const int row = StringGrid2->Row();
    MarkShownChanged(a_);
    if (StringGrid2->Col() != 1 || row < 0 || row >= AttributeRows) return;
    // These attributes are typed directly in the cell. A combo box left open by an earlier click
    // is put away.
    if (!ListRow(row)) {
        ComboBox1->Hide();
        StringGrid2->SetEditorMode(true);
        return;
    }
    // Remembered for ComboBox1Change, which writes to this row even if the grid's selection has
    // moved since.
    comboRow_ = row;
    std::vector<std::string> items = AttributeChoices(st_.files, row);
    // The list is brought to exactly 64 entries, filled up with empty ones or cut.
    items.resize(64);
    ComboBox1->SetItems(items);
    const vcl::TRect cell = StringGrid2->CellRect(1, row);
    // The cell's rectangle counts from the grid's corner, so the grid's own position is added to
    // get the window's coordinates.
    ComboBox1->SetBounds(StringGrid2->Left() + cell.Left, StringGrid2->Top() + cell.Top,
                         std::max(cell.Width(), 120), 22);
    ComboBox1->SetText(a_.Attributes[row]);
    ComboBox1->Show();
    ComboBox1->raise();
}

void TForm5::ComboBox1Change() {
    const int i = ComboBox1->ItemIndex();
    // comboRow_ is -1 until a list attribute has been clicked, and the item index is negative
    // while nothing is chosen.
    if (comboRow_ < 0 || i < 0) return;
    a_.Attributes[comboRow_] = ComboBox1->Item(i);
    StringGrid2->SetCell(1, comboRow_, a_.Attributes[comboRow_]);
    MarkShownChanged(a_);
    ComboBox1->Hide();
}

// Computes nothing yet: it notes which command is pending and opens the field. The work is done by
// Edit1KeyPress on Enter, through ApplyEntry, which reads the mode from a_.
void TForm5::StartEntry(ArchiveMode mode, const char* hint) {
    a_.Mode = mode;
    MarkShownChanged(a_);
    StaticText5->SetHint(W(hint));
    StaticText5->Show();
    Edit1->Clear();
    Edit1->Show();
    Edit1->SetFocus();
}

// The usual hint is put back because "R" asks for a total concentration and replaces it.
void TForm5::CloseEntry() {
    Edit1->Hide();
    StaticText5->Hide();
    StaticText5->SetHint(W("значение коэффициента"));
}

void TForm5::Edit1KeyPress(char& key) {
    // Other keys go on to the field. Enter is consumed by setting it to 0, so it is not handled a
    // second time as a character.
    if (key != '\r') return;
    key = 0;
    StringGrid1->SetEditorMode(false);
    // A text that cannot be applied, such as "0" or "abc" for a factor, leaves the field open for
    // another try.
    if (!ApplyEntry(a_, StringGrid1->Row(), Edit1->Text())) return;
    CloseEntry();
    ShowRows();
}

// Copies the standard row's area and concentration to the other rows, so the whole grid is shown
// again.
void TForm5::SpeedButton3Click() {
    AlignToStandard(a_);
    ShowRows();
}

void TForm5::SpeedButton4Click() {
    StartEntry(ArchiveMode::AreaFactor, "значение коэффициента");
}

void TForm5::SpeedButton5Click() {
    StartEntry(ArchiveMode::ConcFactor, "значение коэффициента");
}

void TForm5::SpeedButton7Click() {
    // Uses the same field as the factors, but the number is a total to be shared out: 90 over four
    // rows with equal areas gives 22.5 each.
    StartEntry(ArchiveMode::Proportional, "суммарную концентрацию");
}

void TForm5::SpeedButton1Click() {
    AddRow(a_);
    ShowRows();
}

void TForm5::SpeedButton8Click() {
    SetRowStatus(a_, StringGrid1->Row(), W("Выкл"));
    ShowRows();
}

void TForm5::SpeedButton9Click() {
    SwitchRowOn(a_, StringGrid1->Row());
    ShowRows();
}

void TForm5::SpeedButton10Click() {
    // The row stays in the grid with its mark and is left out when the table is saved.
    SetRowStatus(a_, StringGrid1->Row(), "Del");
    ShowRows();
}

// The coefficients are shown in the grid only: the rows kept for saving stay the table's own.
void TForm5::SpeedButton6Click() {
    // Refused while a number is still awaited for "S*", "C*" or "R", and when no table is shown.
    if (a_.Mode != ArchiveMode::None || a_.Shown < 0) return;
    StringGrid1->SetEditorMode(false);
    // The answer does not stop the command: after Cancel the coefficients are worked out from the
    // unsaved rows, and SpeedButton12Click later reads the file again without those edits.
    if (a_.Tables[a_.Shown].Changed) AskToSave("Файл изменен. Сохранить его?");
    const std::vector<std::string> k = Coefficients(a_);
    for (int row = 1; row <= static_cast<int>(k.size()); ++row) {
        // Written straight into the cells, K over the area column and blanks over the
        // concentrations.
        StringGrid1->SetCell(1, row, k[row - 1]);
        StringGrid1->SetCell(2, row, "");
    }
    StringGrid1->SetCell(1, 0, "           K");
    StringGrid1->SetCell(2, 0, "");
    // Editing is switched off so that a coefficient cannot be typed over. LeaveCoefficientView
    // switches it on again.
    StringGrid1->SetOptions(StringGrid1->Options() & ~vcl::goEditing);
    StringGrid1->Invalidate();
    Panel3->Hide();
    SpeedButton12->Show();
}

// Also called when the view is not open, from LoadFile and StringGrid3Click; it then sets what is
// already set.
void TForm5::LeaveCoefficientView() {
    a_.CoefficientView = false;
    StringGrid1->SetOptions(StringGrid1->Options() | vcl::goEditing);
    SpeedButton12->Hide();
    Panel3->Show();
}

void TForm5::SpeedButton12Click() {
    // Both are noted before LoadArchive replaces the contents of a_, so that the user returns to
    // the same table and standard row.
    const int shown = a_.Shown, stdRow = a_.StdRow;
    LeaveCoefficientView();
    LoadArchive(a_, st_.files);
    // The file may have fewer tables by now. If the index no longer fits, the table chosen by
    // LoadArchive stays shown.
    if (shown >= 0 && shown < static_cast<int>(a_.Tables.size())) {
        a_.StdRow = stdRow;
        ShowTable(a_, st_.files, shown);
    }
    ShowAll();
}

}  // namespace vd::proc
