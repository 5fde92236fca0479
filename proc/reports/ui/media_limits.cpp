// TForm11: the media and limits window.
#include "media_limits.h"

#include <algorithm>

#include "platform/rtl/rtl.h"
#include "proc/reports/ui/html_settings.h"

namespace vd::proc {

using rtl::W;

namespace {

// The heading row counts here, so 127 substances fit. ShowTable draws no more than that, and
// Edit2KeyPress refuses to add another once the table holds 127.
constexpr int GridRows = 128;
// This is a least width, not a limit: ShowTable widens the grid when the media need more columns.
constexpr int GridCols = 10;

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

}  // namespace

TForm11::TForm11(ProcState& state, ProcWindows& windows)
    : vcl::TForm("Form11", W("Обследуемые среды , ПДК или нормы")), st_(state), windows_(windows) {
    SetClientWidth(600);
    SetClientHeight(330);
    ComboBox1 = new vcl::TComboBox(this, "ComboBox1", vcl::csDropDownList);
    ComboBox1->SetHint(W("Установлена для текущих анализов"));
    ComboBox1->SetBounds(8, 8, 180, 22);
    StringGrid1 = new vcl::TStringGrid(this, "StringGrid1");
    StringGrid1->SetColCount(GridCols);
    StringGrid1->SetRowCount(2);
    StringGrid1->SetFixedCols(1);
    StringGrid1->SetFixedRows(1);
    StringGrid1->SetOptions(vcl::goDefault | vcl::goEditing);
    StringGrid1->SetColWidth(0, 140);
    StringGrid1->SetBounds(8, 38, 584, 250);
    auto button = [this](const char* name, const char* caption, const char* hint, int x) {
        auto* b = new vcl::TSpeedButton(this, name, caption);
        b->SetHint(W(hint));
        b->SetBounds(x, 296, 25, 25);
        return b;
    };
    SpeedButton1 = button("SpeedButton1", "+", "Добавление среды (столбца)", 200);
    SpeedButton2 = button("SpeedButton2", "-", "Удаление среды (столбца)", 228);
    SpeedButton4 = button("SpeedButton4", "+", "Добавление вещества (строки)", 8);
    SpeedButton5 = button("SpeedButton5", "-", "Удаление вещества (строки)", 36);
    Label2 = new vcl::TLabel(this, "Label2", W("Назовите:"));
    Label2->SetBounds(66, 300, 60, 16);
    Edit2 = new vcl::TEdit(this, "Edit2");
    Edit2->SetBounds(126, 297, 70, 22);
    Label1 = new vcl::TLabel(this, "Label1", W("Назовите:"));
    Label1->SetBounds(258, 300, 60, 16);
    Edit1 = new vcl::TEdit(this, "Edit1");
    Edit1->SetBounds(318, 297, 90, 22);
    // The name fields stay hidden until a "+" button opens one; Enter in the field hides it again.
    for (QWidget* w : std::initializer_list<QWidget*>{Label1, Label2, Edit1, Edit2}) w->hide();

    ComboBox1->OnChange = [this] { ComboBox1Change(); };
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
    SpeedButton4->OnClick = [this] { SpeedButton4Click(); };
    SpeedButton5->OnClick = [this] { SpeedButton5Click(); };
    Edit1->OnKeyPress = [this](char& key) { Edit1KeyPress(key); };
    Edit2->OnKeyPress = [this](char& key) { Edit2KeyPress(key); };
    // Typed text goes straight into table_, so the grid never has to be read back when saving.
    // Grid indexes are one higher than those of the table because of the headings: cell (2, 1) is
    // Rows[0].Limits[1], and cell (2, 0) is Media[1].
    StringGrid1->OnSetEditText = [this](int col, int row, const std::string& value) {
        if (row == 0 && col >= 1 && col <= int(table_.Media.size())) {
            table_.Media[col - 1] = value;
        } else if (row >= 1 && row <= int(table_.Rows.size())) {
            LimitRow& r = table_.Rows[row - 1];
            if (col == 0) {
                r.Name = value;
            } else if (col <= int(table_.Media.size())) {
                // A row may hold fewer limits than there are media, so it is brought to full
                // length before col - 1 is used as an index.
                r.Limits.resize(table_.Media.size());
                r.Limits[col - 1] = value;
            } else {
                // The grid shows spare columns to the right of the last medium. Text typed there
                // belongs to no medium, so it does not reach the table or mark it as changed.
                return;
            }
        } else {
            return;
        }
        changed_ = true;
    };
}

// The table as the file holds it, unless unsaved changes are on the screen.
void TForm11::FormShow() {
    if (changed_) return;
    table_ = ReadMediaLimits(WorkDirPath(st_.files));
    ShowTable();
}

void TForm11::FormActivate() {
    // The previous topic is kept in the shared view state for FormDeactivate to put back. There is
    // one slot, so a second activation without a deactivation between them would overwrite it.
    st_.view.SavedHelpTopic = st_.view.HelpTopic;
    st_.view.HelpTopic = 26;
}

void TForm11::FormDeactivate() {
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
}

void TForm11::FormClose(vcl::TCloseAction& action) {
    // The form is hidden, not destroyed, so table_ and changed_ live on until the next FormShow.
    action = vcl::caHide;
    if (!changed_) return;
    if (vcl::Dialogs::ConfirmOkCancel(W("Таблица изменена. Сохранить ее?")) == vcl::mrOk)
        WriteMediaLimits(WorkDirPath(st_.files), table_);
    // The flag is cleared after a refusal too. The next FormShow then reads the file again, which
    // drops the edits that were not saved.
    changed_ = false;
}

// Rebuilds the grid and the list of media from table_. Methods that add or remove a row or column
// change table_ first and then call this, because the cell positions shift.
void TForm11::ShowTable() {
    const int media = int(table_.Media.size());
    StringGrid1->ClearCells();
    StringGrid1->SetColCount(std::max(GridCols, media + 1));
    // One row below the fixed heading row remains even for an empty table: 0 substances give 2
    // rows, 5 give 6, and 200 give 128.
    StringGrid1->SetRowCount(std::clamp(int(table_.Rows.size()) + 1, 2, GridRows));
    for (int m = 0; m < media; ++m) StringGrid1->SetCell(m + 1, 0, table_.Media[m]);
    for (int r = 0; r < int(table_.Rows.size()) && r + 1 < GridRows; ++r) {
        StringGrid1->SetCell(0, r + 1, table_.Rows[r].Name);
        for (int m = 0; m < media && m < int(table_.Rows[r].Limits.size()); ++m)
            StringGrid1->SetCell(m + 1, r + 1, table_.Rows[r].Limits[m]);
    }
    ComboBox1->SetItems(table_.Media);
    const std::string current = ReadProtocolSettings(WorkDirPath(st_.files)).Medium.str();
    const auto at = std::find(table_.Media.begin(), table_.Media.end(), current);
    // When the medium in the settings is not in the table, -1 leaves the list with nothing
    // selected.
    ComboBox1->SetItemIndex(at == table_.Media.end() ? -1 : int(at - table_.Media.begin()));
}

// Reads the whole settings record, replaces the medium and writes the record back, so the other
// settings keep their stored values. The file is written at once, unlike the table, which waits
// for FormClose.
void TForm11::MakeCurrent(const std::string& medium) {
    const std::filesystem::path work = WorkDirPath(st_.files);
    ProtocolSettings s = ReadProtocolSettings(work);
    s.Medium = medium;
    WriteProtocolSettings(work, s);
    // The cast gives null when TForm10 has not been created, and then only the file is updated.
    if (auto* f10 = dynamic_cast<TForm10*>(windows_.Form10)) f10->ShowMedium(s.Medium.str());
}

void TForm11::ComboBox1Change() {
    if (ComboBox1->ItemIndex() < 0) return;
    MakeCurrent(ComboBox1->Item(ComboBox1->ItemIndex()));
}

// Only opens the name field; the column is added by Edit1KeyPress when Enter arrives.
void TForm11::SpeedButton1Click() {
    Label1->show();
    Edit1->Clear();
    Edit1->show();
    Edit1->setFocus();
}

void TForm11::Edit1KeyPress(char& key) {
    if (key != '\r') return;
    // A zeroed key counts as handled, so the edit box does not process Enter itself.
    key = 0;
    const std::string name = Edit1->Text();
    Edit1->hide();
    Label1->hide();
    if (name.empty()) return;
    table_.Media.push_back(name);
    // Each row gets an empty limit for the new last column, which keeps the rows in step with the
    // media.
    for (LimitRow& r : table_.Rows) r.Limits.resize(table_.Media.size());
    changed_ = true;
    ShowTable();
}

void TForm11::SpeedButton2Click() {
    const int col = StringGrid1->Col();
    if (col < 1 || col > int(table_.Media.size())) return;
    const std::string medium = table_.Media[col - 1];
    if (vcl::Dialogs::ConfirmOkCancel(W("Удалить столбец ") + Quoted(medium) +
                                      W(" из таблицы?")) != vcl::mrOk)
        return;
    const bool current = ReadProtocolSettings(WorkDirPath(st_.files)).Medium.str() == medium;
    table_.Media.erase(table_.Media.begin() + (col - 1));
    for (LimitRow& r : table_.Rows) {
        // A row too short to reach this column has nothing to remove.
        if (int(r.Limits.size()) >= col) r.Limits.erase(r.Limits.begin() + (col - 1));
    }
    changed_ = true;
    // The medium before the removed one takes its place; the first one's place goes to the
    // one that followed it.
    if (current && !table_.Media.empty()) MakeCurrent(table_.Media[col >= 2 ? col - 2 : 0]);
    // Comes after MakeCurrent because ShowTable reads the current medium from the settings file to
    // select it in the list.
    ShowTable();
}

void TForm11::SpeedButton4Click() {
    Label2->show();
    Edit2->Clear();
    Edit2->show();
    Edit2->setFocus();
}

void TForm11::Edit2KeyPress(char& key) {
    if (key != '\r') return;
    key = 0;
    const std::string name = Edit2->Text();
    Edit2->hide();
    Label2->hide();
    if (name.empty() || int(table_.Rows.size()) + 1 >= GridRows) return;
    // The new substance goes in above the selected row: with grid row 3 selected it takes index 2
    // and appears in row 3. The clamp gives index 0 for an empty table.
    const int at = std::clamp(StringGrid1->Row() - 1, 0, int(table_.Rows.size()));
    LimitRow row;
    row.Name = name;
    row.Limits.resize(table_.Media.size());
    table_.Rows.insert(table_.Rows.begin() + at, row);
    changed_ = true;
    ShowTable();
}

void TForm11::SpeedButton5Click() {
    const int r = StringGrid1->Row();
    if (r < 1 || r > int(table_.Rows.size())) return;
    // A reference into the table, valid only until the erase below; the question is its last use.
    const std::string& name = table_.Rows[r - 1].Name;
    if (vcl::Dialogs::ConfirmOkCancel(W("Удалить строку ") +
                                      Quoted(std::string_view(name).substr(0, name.find(' '))) +
                                      W(" из таблицы?")) != vcl::mrOk)
        return;
    table_.Rows.erase(table_.Rows.begin() + (r - 1));
    changed_ = true;
    ShowTable();
}

}  // namespace vd::proc
