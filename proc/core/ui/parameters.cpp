// TForm3: the processing parameters window.
#include "parameters.h"

#include "common/help_window.h"
#include "platform/rtl/rtl.h"
#include "platform/vcl/dialogs.h"
#include "proc/core/method.h"
#include "proc/core/suitability.h"
#include "proc/core/ui/parameter_rows.h"

namespace vd::proc {

using rtl::W;

namespace {
// Below this frequency the lower bound of the filter time constant in the grid would not
// apply; the window starts from it.
constexpr double kLowestGridFrequency = 16;
constexpr int kGridTop = 8;
constexpr int kRowPitch = 17;  // 16-pixel rows and their line
// Must stay equal to the index ShowParameterRows uses for the method name, since clicks, typing
// and the Enter key are told apart by it.
constexpr int kNameRow = 11;
}  // namespace

// The state and the window list are kept by reference, so both must outlive the form. The controls
// are laid out and wired here, while the parameter values are first filled in by FormCreate.
TForm3::TForm3(ProcState& state, ProcWindows& windows)
    : vcl::TForm("Form3", W("Параметры обработки")), st_(state), windows_(windows) {
    SetClientWidth(430);
    SetClientHeight(367);
    SetBorderFixed(true);
    SetStaysOnTop(true);
    // Enter ends the naming of a method in the grid's editor.
    SetKeyPreview(true);

    StringGrid1 = new vcl::TStringGrid(this, "StringGrid1");
    StringGrid1->SetColCount(2);
    StringGrid1->SetRowCount(kParameterRows);
    StringGrid1->SetFixedRows(0);
    StringGrid1->SetFixedCols(1);
    StringGrid1->SetDefaultRowHeight(16);
    StringGrid1->SetColWidth(0, 280);
    StringGrid1->SetColWidth(1, 112);
    StringGrid1->SetOptions(vcl::goDefault | vcl::goEditing);
    StringGrid1->ScrollBars = false;
    // Room for every row and the grid's frame, so that nothing scrolls.
    StringGrid1->SetBounds(8, kGridTop, 414, kParameterRows * kRowPitch + 20);

    StringGrid2 = new vcl::TStringGrid(this, "StringGrid2");
    StringGrid2->SetColCount(2);
    StringGrid2->SetRowCount(4);
    StringGrid2->SetFixedRows(0);
    StringGrid2->SetFixedCols(1);
    StringGrid2->SetDefaultRowHeight(16);
    StringGrid2->SetColWidth(0, 24);
    StringGrid2->SetColWidth(1, 110);
    StringGrid2->ScrollBars = false;
    StringGrid2->SetBounds(8, 257, 150, 4 * kRowPitch + 20);
    const char* channels[] = {"A", "B", "C", "D"};
    for (int r = 0; r < 4; ++r) StringGrid2->SetCell(0, r, channels[r]);

    Label1 = new vcl::TLabel(this, "Label1");
    Label1->SetBounds(170, 259, 110, 18);
    SpeedButton2 = new vcl::TSpeedButton(this, "SpeedButton2", "grd");
    SpeedButton2->SetHint(W("Выбор файла градуировок"));
    SpeedButton2->SetBounds(290, 257, 40, 22);
    SpeedButton1 = new vcl::TSpeedButton(this, "SpeedButton1", W("Записать методику"));
    SpeedButton1->SetBounds(170, 285, 170, 24);
    SpeedButton3 = new vcl::TSpeedButton(this, "SpeedButton3", W("Привязать"));
    SpeedButton3->SetHint(W("Привязка согласно таблицы внизу"));
    SpeedButton3->SetBounds(170, 313, 170, 24);
    SpeedButton4 = new vcl::TSpeedButton(this, "SpeedButton4", "?");
    SpeedButton4->SetBounds(350, 285, 30, 24);
    // One list serves all four choice rows: it stays hidden until StringGrid1Click fills it and
    // lays it over the clicked cell.
    ComboBox1 = new vcl::TComboBox(this, "ComboBox1", vcl::csDropDownList);
    ComboBox1->Hide();

    StringGrid1->OnClick = [this] { StringGrid1Click(); };
    StringGrid1->OnSetEditText = [this](int col, int row, const std::string& v) {
        StringGrid1SetEditText(col, row, v);
    };
    StringGrid2->OnClick = [this] { StringGrid2Click(); };
    ComboBox1->OnClick = [this] { ComboBox1Click(); };
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
    SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
    SpeedButton4->OnClick = [this] {
        // The help window is looked up at the moment of the click, so it may be created after this
        // form; until then the button does nothing.
        if (windows_.Form2) windows_.Form2->ShowTopic(st_.view.HelpTopic);
    };
}

// The raised frequency is written to the shared state, not to a local copy. At 16 Hz a sample
// lasts 62.5 ms, so the grid's lower bound for the filter time becomes 63.
void TForm3::FormCreate() {
    if (st_.chrom.AdcFrequency < kLowestGridFrequency)
        st_.chrom.AdcFrequency = kLowestGridFrequency;
    ShowParameters();
}

// Redraws everything from the records. The empty strings of hidden rows are written too, which
// clears what an earlier choice had shown there.
void TForm3::ShowParameters() {
    const auto rows = ShowParameterRows(st_);
    for (int r = 0; r < kParameterRows; ++r) {
        StringGrid1->SetCell(0, r, rows[r].Caption);
        StringGrid1->SetCell(1, r, rows[r].Value);
    }
    // ChannelMethods is used from index 1: grid row 0, channel A, shows entry 1, and row 3,
    // channel D, shows entry 4.
    for (int r = 0; r < 4; ++r) StringGrid2->SetCell(1, r, st_.files.ChannelMethods[r + 1].str());
    Label1->SetCaption(st_.files.CalibFileName.str());
    StringGrid1->SetTopRow(0);
    StringGrid2->SetTopRow(0);
    StringGrid1->Invalidate();
}

vcl::FileDialogOptions TForm3::SpaceDialog(const char* title, const char* filter) const {
    vcl::FileDialogOptions o;
    o.Title = W(title);
    o.Filter = filter;
    o.InitialDir = rtl::Resolve(WorkDirPath(st_.files) / "space");
    return o;
}

void TForm3::StringGrid1Click() {
    const int row = StringGrid1->Row();
    // Row 9 is where the standard's amount is typed: a click there alone changes nothing; the
    // dead time changes no marking.
    st_.ParametersChanged = row != 9 && row != kDeadTimeRow;
    // Hidden before the row is examined, so a list left open over another row also disappears when
    // the new row has no choices.
    ComboBox1->Hide();
    if (IsChoiceRow(row)) {
        // ComboBox1Click runs later, and this remembered row tells it which parameter the chosen
        // item belongs to.
        comboRow_ = row;
        ComboBox1->SetItems(ChoiceItems(row));
        // The list is placed from the row number without any scroll offset, which holds while the
        // grid shows all its rows. Row 3 puts it 3 * 17 = 51 pixels below the grid's top.
        ComboBox1->SetBounds(StringGrid1->Left() + StringGrid1->ColWidth(0) + 2,
                             StringGrid1->Top() + row * kRowPitch, StringGrid1->ColWidth(1), 20);
        ComboBox1->SetText(StringGrid1->Cell(1, row));
        ComboBox1->Show();
        ComboBox1->raise();
    } else if (row == kNameRow && !naming_) {
        // Reached when no name is being typed; in naming mode a click on this row leaves the cell
        // to the editor instead of opening a dialog.
        const auto files = vcl::Dialogs::Open(SpaceDialog("Методики обработки", "*.trp |*.trp"));
        if (files.empty()) return;
        // LoadMethod receives nothing but the state, so the chosen name has to be stored before
        // the call. A cancelled dialog has already returned, leaving the current method as it was.
        st_.method.MethodName = MethodNameOfPath(rtl::Cp1251NameOf(files.front()));
        LoadMethod(st_);
        ShowParameters();
    }
}

void TForm3::StringGrid1SetEditText(int col, int row, const std::string& value) {
    // Captions are not input, the method name is taken by FormKeyPress on Enter, and choice rows
    // change through ComboBox1Click.
    if (col != 1 || row == kNameRow || IsChoiceRow(row)) return;
    ApplyCellText(st_, row, value);
}

void TForm3::ComboBox1Click() {
    const int i = ComboBox1->ItemIndex();
    // comboRow_ is -1 until a choice row has been clicked, and a negative item index means that
    // nothing is selected.
    if (comboRow_ < 0 || i < 0) return;
    StringGrid1->SetCell(1, comboRow_, ComboBox1->Item(i));
    ApplyChoice(st_, comboRow_, i);
    ComboBox1->Hide();
    // Redrawing also restores the cell after an empty slot was picked: ApplyChoice ignores such a
    // slot, and the record's old value replaces the blank text written above.
    ShowParameters();
}

void TForm3::SpeedButton1Click() {
    // Nothing is saved yet. The flag makes FormKeyPress accept Enter on the name row and keeps a
    // click there from opening the file dialog.
    naming_ = true;
    vcl::Dialogs::Information(W("Ведите имя в графе \"Методика\", нажмите Enter"));
}

void TForm3::FormKeyPress(char& key) {
    if (key != '\r' || !naming_ || StringGrid1->Row() != kNameRow) return;
    // A zeroed key counts as used, so Enter has no further effect.
    key = 0;
    if (StringGrid1->EditorMode()) StringGrid1->SetEditorMode(false);
    // Naming ends here whatever the answer to the question below, so another attempt has to start
    // from the button again.
    naming_ = false;
    st_.method.MethodName = StringGrid1->Cell(1, kNameRow).substr(0, 12);
    // SaveMethod asks its question through this function, which returns true for OK. The redraw
    // afterwards shows the name that the record holds by then, "?" after a refusal.
    SaveMethod(st_, [](const std::string& text) {
        return vcl::Dialogs::ConfirmOkCancel(text) == vcl::mrOk;
    });
    ShowParameters();
}

void TForm3::SpeedButton3Click() {
    st_.files.MethodsByChannel = !st_.files.MethodsByChannel;
    ShowParameters();
}

void TForm3::StringGrid2Click() {
    const int row = StringGrid2->Row();
    if (row < 0 || row > 3) return;
    const auto files = vcl::Dialogs::Open(SpaceDialog("Методики обработки", "*.trp |*.trp"));
    if (files.empty()) return;
    // The name is cut to 12 characters without its extension, then ".trp" is added back: a channel
    // entry holds "gaz.trp", while MethodName holds "gaz".
    const std::string name = MethodNameOfPath(rtl::Cp1251NameOf(files.front())) + ".trp";
    st_.files.ChannelMethods[row + 1] = name;
    StringGrid2->SetCell(1, row, st_.files.ChannelMethods[row + 1].str());
}

void TForm3::SpeedButton2Click() {
    const auto files = vcl::Dialogs::Open(SpaceDialog("Файлы градуировок", "*.grd |*.grd"));
    if (files.empty()) return;
    st_.files.CalibFileName = MethodNameOfPath(rtl::Cp1251NameOf(files.front()));
    Label1->SetCaption(st_.files.CalibFileName.str());
}

void TForm3::FormActivate() {
    // The passport window saves its topic in the same field, so one window has to be deactivated
    // before the other is activated, or the earlier topic is lost.
    st_.view.SavedHelpTopic = st_.view.HelpTopic;
    storedDeadTime_ = st_.DeadTimeMin;
    st_.view.HelpTopic = HelpParameters;
}

// Changed parameters take effect on the shown chromatogram when the window is left.
void TForm3::FormDeactivate() {
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
    // The file is written when the value differs from the one remembered at activation.
    // Remembering the new value afterwards keeps a second deactivation from writing it again.
    if (st_.DeadTimeMin != storedDeadTime_) {
        WriteDeadTime(WorkDirPath(st_.files), st_.DeadTimeMin);
        storedDeadTime_ = st_.DeadTimeMin;
    }
    if (st_.view.ViewState == ViewShown && st_.ParametersChanged) {
        // Cleared before the call, so a deactivation caused by the reopening does not start
        // another one. When no chromatogram is shown, the flag stays set.
        st_.ParametersChanged = false;
        if (windows_.Reopen) windows_.Reopen();
    }
}

}  // namespace vd::proc
