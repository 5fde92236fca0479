/*
 * Runs the main window: it starts the ADC board, lets the operator edit the conditions of four
 * channels in a grid, and drives recording from a one-second timer. An edit goes to st_.Cells as
 * text and, where the row has a value, to st_.Channel as well; editCol_ and editRow_ name the cell
 * being edited and are -1 when the editor has been closed. Conditions are read from their files on
 * activation and written back on deactivation and closing. Each tick does its recording work first
 * and shows the failures it gathered afterwards, since a message box lets further ticks in.
 */
#include "acq/ui/vd600u1.h"

#include <algorithm>

#include "acq/adc.h"
#include "acq/adc_checks.h"
#include "acq/recording.h"
#include "acq/settings.h"
#include "acq/ui/test600.h"
#include "acq/ui/unit5.h"
#include "common/help_window.h"
#include "platform/rtl/rtl.h"

namespace vd::acq {

using rtl::Str;
using rtl::W;
using vcl::Dialogs::ConfirmOkCancel;
using vcl::Dialogs::Information;

namespace {
// Column c starts at 228 + 108 * c, which gives 228, 336, 444 and 552. MoveLabels has these
// positions as plain numbers, so a change here must be made there too.
constexpr int kColLeft = 228;
constexpr int kColWidth = 108;
constexpr int kGridTop = 50;
}  // namespace

TForm1::TForm1(AcqState& st, AcqWindows& w)
    : vcl::TForm("Form1", W("Ведалит-6. Прием. Условия анализа.")), st_(st), w_(w) {
    SetClientWidth(kColLeft + 4 * kColWidth + 8);
    SetClientHeight(384);
    SetBorderFixed(true);
    SetKeyPreview(true);

    Panel1 = new vcl::TPanel(this, "Panel1");
    Panel1->SetBounds(0, 0, ClientWidth(), 44);
    StaticText1 = new vcl::TStaticText(Panel1, "StaticText1", W("Активны каналы:"));
    StaticText1->SetBounds(8, 6, 110, 16);
    Label5 = new vcl::TLabel(Panel1, "Label5", "AB");
    Label5->SetBounds(124, 6, 24, 16);
    SpeedButton5 = new vcl::TSpeedButton(Panel1, "SpeedButton5", "<>");
    SpeedButton5->SetBounds(152, 3, 26, 20);
    SpeedButton5->SetHint(W("Переключение (в отсутствие приема)"));
    SpeedButton5->OnClick = [this] { SpeedButton5Click(); };
    // The names run from StaticText2 because StaticText1 is the panel's own caption. The preview
    // buttons start hidden, and TickWork shows the button of a channel while it runs.
    for (int c = 0; c < 4; ++c) {
        const int x = kColLeft + kColWidth * c;
        StaticText[c] = new vcl::TStaticText(Panel1, "StaticText" + std::to_string(c + 2),
                                             std::string(1, kChannelLetter[c]));
        StaticText[c]->SetBounds(x + 40, 4, 14, 16);
        SB[c] = new vcl::TSpeedButton(Panel1, "SB" + std::to_string(c + 1), ">");
        SB[c]->SetBounds(x + 60, 2, 22, 18);
        SB[c]->SetHint(W("Предпросмотр"));
        SB[c]->Hide();
        SB[c]->OnClick = [this, c] { SBClick(c); };
    }
    Bevel3 = new vcl::TPanel(Panel1, "Bevel3");
    Bevel3->SetBevelOuter(vcl::bvLowered);
    Bevel4 = new vcl::TPanel(Panel1, "Bevel4");
    Bevel4->SetBevelOuter(vcl::bvLowered);
    Label7 = new vcl::TLabel(Panel1, "Label7");
    Label8 = new vcl::TLabel(Panel1, "Label8");
    for (vcl::TLabel* l : {Label7, Label8}) {
        l->SetAutoSize(false);
        l->SetAlignment(vcl::taCenter);
    }

    Bevel5 = new vcl::TPanel(this, "Bevel5");
    Bevel5->SetBevelOuter(vcl::bvLowered);
    Bevel5->SetBounds(kColLeft - 2, kGridTop - 1, 4 * kColWidth + 6, GridRowCount * 13 + 3);
    Grid1 = new vcl::TStringGrid(this, "Grid1");
    Grid1->SetColCount(4);
    Grid1->SetRowCount(GridRowCount);
    Grid1->SetFixedCols(0);
    Grid1->SetFixedRows(0);
    Grid1->SetDefaultColWidth(kColWidth);
    // A row takes 13 pixels, 12 of cell and 1 of grid line. The heights of Bevel5 and the grid and
    // the captions painted beside them all count in 13s, so they have to change together.
    Grid1->SetDefaultRowHeight(12);
    Grid1->ScrollBars = false;
    Grid1->SetOptions(vcl::goVertLine | vcl::goHorzLine);
    vcl::TFont small;
    small.Name = "Small Fonts";
    small.Size = 7;
    Grid1->SetFont(small);
    Grid1->SetBounds(kColLeft, kGridTop, 4 * kColWidth + 4, GridRowCount * 13);
    Grid1->Select(0, 0);
    Grid1->OnClick = [this] { Grid1Click(); };

    Panel2 = new vcl::TPanel(this, "Panel2");
    Panel2->SetBounds(0, 310, ClientWidth(), 74);
    SpeedButton6 = new vcl::TSpeedButton(Panel2, "SpeedButton6", "?");
    SpeedButton6->SetBounds(8, 8, 26, 24);
    SpeedButton6->SetHint(W("Помощь"));
    SpeedButton6->OnClick = [this] { SpeedButton6Click(); };
    SpeedButton1 = new vcl::TSpeedButton(Panel2, "SpeedButton1", W("АЦП"));
    SpeedButton1->SetBounds(38, 8, 40, 24);
    SpeedButton1->SetHint(W("Тест АЦП в отсутствие приема"));
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    Label6 = new vcl::TLabel(Panel2, "Label6");
    Label6->SetAutoSize(false);
    Label6->SetBounds(86, 4, 136, 32);
    Label6->SetWordWrap(true);
    Label1 = new vcl::TLabel(Panel2, "Label1", W("Версия 6.02  2002 г."));
    Label1->SetBounds(8, 50, 200, 16);
    // The combo box, the edit field and the colour band share one place under the grid: BeginEdit
    // hides the band and shows the editor the row needs, and CloseEditor brings the band back.
    ComboBox1 = new vcl::TComboBox(Panel2, "ComboBox1");
    ComboBox1->SetBounds(kColLeft, 22, 300, 22);
    ComboBox1->SetDropDownCount(16);
    ComboBox1->Hide();
    ComboBox1->OnClick = [this] { ComboBox1Click(); };
    ComboBox1->OnKeyPress = [this](char& k) { ComboBox1KeyPress(k); };
    ComboBox1->OnKeyDown = [this](uint16_t& k, vcl::TShiftState s) { ComboBox1KeyDown(k, s); };
    Edit1 = new vcl::TEdit(Panel2, "Edit1");
    Edit1->SetBounds(kColLeft, 22, 300, 22);
    Edit1->Hide();
    Edit1->OnKeyPress = [this](char& k) { Edit1KeyPress(k); };
    Image1 = new vcl::TImage(Panel2, "Image1");
    Image1->SetBounds(kColLeft, 14, 4 * kColWidth, 40);

    Timer1 = new vcl::TTimer(this, "Timer1");
    Timer1->SetInterval(1000);
    Timer1->OnTimer = [this] { Timer1Timer(); };
    // Label7, Label8 and their bevels got no bounds above; their place depends on the active pair
    // and is set here.
    MoveLabels();
}

void TForm1::ShowMessageLine() {
    Label6->SetCaption(st_.StartupMessage.str());
    if (!st_.StartupMessage.empty()) Label1->Hide();
}

void TForm1::FormCreate() {
    if (st_.WorkDir.empty()) st_.WorkDir = rtl::CurrentDir();
    st_.StartupMessage.clear();
    // Each step stands on its own: a missing settings file is reported and the rest of the
    // start-up still gives the operator a working window.
    bool settings = false;
    // The flag is set after ReadSettings returns, so a failed read leaves it false and the board
    // is neither programmed nor calibrated with settings that were not read.
    vcl::Guard([&] {
        ReadSettings(st_);
        settings = true;
    });
    // A driver left active by a vdacq that was killed would read the count ports while the
    // board is programmed and calibrated, tearing the calibration's low and high bytes: it is
    // stopped before the board is touched.
    vcl::Guard([&] { st_.Link = ReadBufAdr(rtl::BufAdrPath()); });
    SetActivity(st_, 0);
    // The killed program's runs go on in the driver, whose indices nobody drains now: they
    // are ended here. Their files are completed as they stand (LoadConditions); carried on,
    // they would become new files from the middle of the analysis with a fresh time limit.
    // A start button still held starts a new run on the driver's next tick.
    ClearBlock(st_, 0);
    ClearBlock(st_, 1);
    if (settings) {
        // The first step to fail decides the message: InitBoard's text, then a failed calibration.
        // The gain check runs on a calibrated board, and its result is the message when both
        // earlier steps succeed.
        const std::string status = InitBoard(st_);
        if (!status.empty())
            st_.StartupMessage = status;
        else if (!CalibrateBoard(st_))
            st_.StartupMessage = W("АЦП не отвечает");
        else
            st_.StartupMessage = GainCheck(st_);
    }
    ShowMessageLine();
    // The control byte for the active pair is written while the driver is still stopped. Activity
    // returns after it, so that the driver does not start ticking with the port as the calibration
    // left it.
    PortOut(st_, st_.BasePort, DriverControl(st_.ActivePair));
    SetActivity(st_, 1);
    SetActivePairFlag(st_);
    rtl::ChDir(st_.WorkDir);
    Timer1->SetInterval(1000);
    DrawColourBand(Image1->Canvas(), Image1->Width(), Image1->Height());
    Image1->Invalidate();
}

void TForm1::ShowCells() {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < GridRowCount; ++r) Grid1->SetCell(c, r, st_.Cells[c].Row[r]);
}

// Runs on every activation and reads the files again, so edits that were not saved before are
// overwritten here; FormDeactivate saves them for that reason.
void TForm1::LoadConditions() {
    rtl::ChDir(st_.WorkDir);
    LoadConditionsFiles(st_);
    ShowCells();
    Invalidate();
    if (!leftoversCompleted_) {
        // Once the channels' folders are known: the runs a killed program left.
        leftoversCompleted_ = true;
        // A channel whose file is open has a run of this program and must be left alone. Each
        // channel has its own Guard, so a failure in one does not keep the others from being
        // completed.
        for (int c = 0; c < 4; ++c)
            if (!st_.Run[c].FileOpen && DataFolderExists(st_, c))
                vcl::Guard([&] { CompleteLeftoverRun(st_, c); });
    }
    for (int c = 0; c < 4; ++c) {
        if (DataFolderExists(st_, c)) continue;
        // The timer stays off until the program is restarted; telling it once is enough. A
        // folder that vanishes during a run must not freeze the runs of the other channels:
        // the timer goes on, and the channel without its folder is told by the tick.
        if (!missingFolderTold_) {
            missingFolderTold_ = true;
            if (!AnyRecording(st_)) Timer1->SetEnabled(false);
            Information(W("Нет папки ") + st_.Channel[c].DataFolder.str());
        }
    }
    SwitchPairWindow();
}

// Changes no pair itself: SpeedButton5Click sets ActivePair before the call, while the other
// callers keep the pair and have its setup applied again, for example after a new start mask.
void TForm1::SwitchPairWindow() {
    SwitchPair(st_);
    MoveLabels();
}

// Puts the two status labels over the columns of the active pair: 228 and 336 for pair 0, 444 and
// 552 for pair 1. Each bevel is 2 pixels larger on every side than its label.
void TForm1::MoveLabels() {
    const int x7 = st_.ActivePair == 1 ? 444 : 228, x8 = st_.ActivePair == 1 ? 552 : 336;
    Label7->SetBounds(x7, 24, 100, 16);
    Label8->SetBounds(x8, 24, 100, 16);
    Bevel3->SetBounds(x7 - 2, 22, 104, 20);
    Bevel4->SetBounds(x8 - 2, 22, 104, 20);
}

// The Guard keeps a failed load from skipping the lines after it, so the help topic and the pair's
// letters are right in any case.
void TForm1::FormActivate() {
    vcl::Guard([&] { LoadConditions(); });
    st_.HelpTopic = HelpGrid;
    Label5->SetCaption(st_.ActivePair == 1 ? "CD" : "AB");
}

void TForm1::FormDeactivate() {
    SaveConditions(st_);
}

// A refusal sets caNone and changes nothing, so the runs go on. Otherwise the timer is stopped
// before ShutdownRecording, because a tick in between would call RecordingStep on runs that are
// being ended.
void TForm1::FormClose(vcl::TCloseAction& action) {
    if (AnyRecording(st_) &&
        ConfirmOkCancel(W("Прием сигналов не окончен. Остановить его?")) != vcl::mrOk) {
        action = vcl::caNone;
        return;
    }
    if (w_.Preview1) w_.Preview1->Hide();
    if (w_.Preview2) w_.Preview2->Hide();
    Timer1->SetEnabled(false);
    ShutdownRecording(st_);
    SaveConditions(st_);
    action = vcl::caFree;
}

// The captions are painted on the form itself and are not controls, so each repaint has to draw
// them again over a cleared background. With the bevel at 49, row 0 is written at 50 and row 3 at
// 89, level with the grid's rows.
void TForm1::PaintRowCaptions() {
    vcl::TCanvas& c = Canvas();
    c.Brush = {vcl::clBtnFace, vcl::bsSolid};
    c.Pen = vcl::TPen{};
    c.FillRect({0, Bevel5->Top(), Bevel5->Left(), Bevel5->Top() + GridRowCount * 13 + 2});
    c.Font = vcl::TFont{};
    c.Font.Name = "Small Fonts";
    c.Font.Size = 7;
    for (int k = 0; k < GridRowCount; ++k) {
        // The tests run from the top down and rely on the order of the row numbers: regime rows
        // first, then those up to the channel factor, then the rest.
        c.Font.Color = k <= RowLastRegime      ? vcl::clNavy
                       : k <= RowChannelFactor ? vcl::clMaroon
                                               : vcl::clBlack;
        c.TextOut(6, Bevel5->Top() + 13 * k + 1, st_.RowLabel[k].str());
    }
}

void TForm1::FormPaint() {
    PaintRowCaptions();
}

void TForm1::FormKeyDown(uint16_t& key, vcl::TShiftState) {
    if (key == vcl::VK_F1) OpenHelp(w_, st_.HelpTopic);
}

void TForm1::SpeedButton6Click() {
    OpenHelp(w_, st_.HelpTopic);
}

void TForm1::SpeedButton1Click() {
    if (!AnyRecording(st_) && w_.Test) w_.Test->Show();
}

void TForm1::SpeedButton5Click() {
    // The labels and the previews work out their channels from ActivePair, so a switch during a
    // run would turn them to channels other than the recording ones.
    if (AnyRecording(st_)) return;
    st_.ActivePair = st_.ActivePair ? 0 : 1;
    SwitchPairWindow();
    Label5->SetCaption(st_.ActivePair == 1 ? "CD" : "AB");
}

// Even channels belong to the first preview and odd ones to the second. The preview takes its pair
// from ActivePair and not from the argument, so channel 3 is shown while pair 1 is active.
void TForm1::SBClick(int channel) {
    TPreviewForm* p = channel % 2 == 0 ? static_cast<TPreviewForm*>(w_.Preview1)
                                       : static_cast<TPreviewForm*>(w_.Preview2);
    if (p) p->Open();
}

void TForm1::Grid1Click() {
    BeginEdit(Grid1->Col(), Grid1->Row());
}

// Opens the editor that suits the row: a list for list rows, the method and the data folder, a
// direct toggle for the polarity, and the edit field for the rest. The cell is remembered in
// editCol_ and editRow_ for the key and click handlers, which store the result.
void TForm1::BeginEdit(int c, int r) {
    if (c < 0 || c > 3 || r < 0 || r >= GridRowCount) return;
    Image1->Hide();
    if (st_.Run[c].Running) return;
    editCol_ = c;
    editRow_ = r;
    ChannelCells& cells = st_.Cells[c];
    // Conditions about to be changed no longer match the named method, so the name becomes "?".
    // This happens as the editor opens, so leaving with Esc does not bring the name back.
    if (r >= RowFirstRegime && r <= RowChannelFactor) {
        st_.Channel[c].ConditionsMethodName = "?";
        cells.Row[RowMethod] = "?";
        Grid1->SetCell(c, RowMethod, "?");
    }
    Edit1->Hide();
    ComboBox1->Hide();
    if (IsListRow(r) || r == RowMethod || r == RowDataFolder) {
        Label6->SetCaption(W("Выберите:"));
        std::vector<std::string> items;
        // If the list cannot be read, items stays empty and the editor still opens with the cell's
        // present text.
        vcl::Guard([&] {
            items = r == RowMethod       ? MethodNames(st_)
                    : r == RowDataFolder ? DataFolderNames(st_)
                                         : ReadList(st_, r, 64);
        });
        ComboBox1->SetItems(items);
        ComboBox1->SetText(cells.Row[r]);
        st_.HelpTopic = r == RowMethod       ? HelpMethodList
                        : r == RowDataFolder ? HelpDataFolder
                                             : HelpListRow;
        ComboBox1->Show();
        ComboBox1->SetFocus();
        Label1->Hide();
        return;
    }
    // One click swaps the two polarities and is complete in itself, so the cell is released at
    // once and the band is shown again.
    if (r == RowPolarity) {
        st_.Channel[c].Polarity = st_.Channel[c].Polarity ? 0 : 1;
        cells.Row[RowPolarity] = PolarityCell(st_.Channel[c].Polarity);
        Grid1->SetCell(c, RowPolarity, cells.Row[RowPolarity]);
        Image1->Show();
        editCol_ = editRow_ = -1;
        return;
    }
    Label6->SetCaption(W("Введите:"));
    Edit1->SetText(cells.Row[r]);
    st_.HelpTopic = HelpTypedEntry;
    Edit1->Show();
    Edit1->SetFocus();
    Edit1->SelectAll();
    Label1->Hide();
}

// Leaves editCol_ and editRow_ alone: the handlers reset them before the call and keep copies in c
// and r for the work that follows.
void TForm1::CloseEditor() {
    Edit1->Hide();
    ComboBox1->Hide();
    Label6->SetCaption("");
    st_.HelpTopic = HelpGrid;
    Image1->Show();
    Grid1->SetFocus();
}

void TForm1::Edit1KeyPress(char& key) {
    if (key != '\r' && key != 27) return;
    const bool accept = key == '\r';
    key = 0;
    const int c = editCol_, r = editRow_;
    if (accept && c >= 0 && r >= 0) {
        ChannelSetup& ch = st_.Channel[c];
        std::string t = Edit1->Text();
        std::string cell;
        // The cell is read back from the field after the assignment, so the grid shows what the
        // field really holds.
        if (r == RowRunNote) {
            ch.RunNote = t;
            cell = ch.RunNote.str();
        } else if (r == RowStartButton) {
            // Anything but a whole number from 1 to 4 becomes button 1, so "7" and an empty entry
            // both give "1". The mask is stored before SwitchPairWindow, which has to find the new
            // one.
            const auto n = rtl::TryValInt(t);
            cell = n && *n >= 1 && *n <= 4 ? std::to_string(*n) : "1";
            ch.StartMask = MaskOfButton(cell[0]);
            SwitchPairWindow();
        } else {
            const double x = rtl::ValReal(t);
            cell = r < RowDuration ? Str(x, 4, 0) : Str(x, 6, 1);
            // Values are clamped before the cast because a number outside the integer's range
            // cannot be converted reliably: a regime of 40000 is stored as 32767. A duration is
            // multiplied by 60, so 12.5 becomes 750 and 2000 is held at 65535.
            if (r >= RowFirstRegime && r <= RowLastRegime)
                ch.Regime[r] = int16_t(rtl::Trunc(std::clamp(x, -32768.0, 32767.0)));
            else if (r == RowDuration)
                ch.Duration = uint16_t(rtl::Trunc(std::clamp(x * 60, 0.0, 65535.0)));
            else if (r == RowChannelFactor)
                ch.ChannelFactor = x;
        }
        st_.Cells[c].Row[r] = cell;
        Grid1->SetCell(c, r, cell);
    }
    editCol_ = editRow_ = -1;
    CloseEditor();
}

void TForm1::ComboBox1Click() {
    const int c = editCol_, r = editRow_, i = ComboBox1->ItemIndex();
    if (c < 0 || r < 0 || i < 0) return;
    const std::string text = ComboBox1->Item(i);
    st_.Cells[c].Row[r] = text;
    Grid1->SetCell(c, r, text);
    // Regimes store the place in the list counted from 1, so the first item, with index 0, is
    // stored as 1.
    if (r >= RowFirstRegime && r <= RowLastRegime) st_.Channel[c].Regime[r] = int16_t(i + 1);
    if (r == RowDataFolder) {
        st_.Channel[c].DataFolder = text;
        st_.Cells[c].Row[RowDataFolder] = st_.Channel[c].DataFolder.str();
        Grid1->SetCell(c, RowDataFolder, st_.Cells[c].Row[RowDataFolder]);
    }
    editCol_ = editRow_ = -1;
    CloseEditor();
    // After a deletion with F8 the state is CalMethodDeleted, and a click that arrives then must
    // not load the method by its name. The last line clears the state, so the next choice loads as
    // usual.
    if (r == RowMethod && st_.CalState != CalMethodDeleted) {
        LoadConditionsMethod(st_, c, text);
        ShowCells();
    }
    st_.CalState = CalClosed;
}

void TForm1::ComboBox1KeyPress(char& key) {
    if (key == 27) {
        // Esc leaves the list as the number editor's Esc does: nothing chosen, nothing stored.
        key = 0;
        editCol_ = editRow_ = -1;
        CloseEditor();
        return;
    }
    // Enter is ignored for the data folder, which can only be picked from the list. For a method
    // it saves the channel's conditions under the typed name; for a list row it passes the text to
    // AppendListItem and keeps the number returned as the regime.
    if (key != '\r' || editRow_ == RowDataFolder) return;
    key = 0;
    const int c = editCol_, r = editRow_;
    if (c < 0 || r < 0) return;
    const std::string text = ComboBox1->Text();
    st_.Cells[c].Row[r] = text;
    Grid1->SetCell(c, r, text);
    editCol_ = editRow_ = -1;
    CloseEditor();
    if (r == RowMethod) SaveConditionsMethod(st_, c, text);
    if (IsListRow(r)) st_.Channel[c].Regime[r] = int16_t(AppendListItem(st_, r, text));
}

void TForm1::ComboBox1KeyDown(uint16_t& key, vcl::TShiftState) {
    if (key != vcl::VK_F8 || editRow_ != RowMethod) return;
    key = 0;
    const std::string name = ComboBox1->Text();
    if (ConfirmOkCancel(W("Удалить методику ") + name + " ?") != vcl::mrOk) return;
    // Set before the deletion and before the editor closes, so that ComboBox1Click already sees it
    // if a click comes in meanwhile.
    st_.CalState = CalMethodDeleted;
    DeleteMethod(st_, name);
    editCol_ = editRow_ = -1;
    CloseEditor();
}

void TForm1::Timer1Timer() {
    // Only the boxes of a tick run a message loop, and they come after the tick's work: the
    // ticks the loop lets through record as usual.
    if (inTimer_) return;
    {
        inTimer_ = true;
        // Clears the flag on an exception too. Left set, it would make every later tick return at
        // once, and recording would stop.
        struct Reset {
            bool& f;
            ~Reset() { f = false; }
        } reset{inTimer_};
        TickWork();
    }
    ShowFailures();
}

void TForm1::TickWork() {
    // The test window does the polling for signal estimation as well, so its step also runs when
    // estimation alone is visible.
    if (w_.Test && (w_.Test->Visible() || (w_.Estimation && w_.Estimation->Visible())))
        w_.Test->TestStep();
    TickReport rep = RecordingStep(st_);
    for (ChannelFailure& f : rep.Failures) failures_.push_back(std::move(f.Error));
    const int first = 2 * st_.ActivePair;
    vcl::TLabel* label[2] = {Label7, Label8};
    for (int in = 0; in < 2; ++in) {
        // An empty text means there is nothing new for this input, and the label keeps its last
        // caption and colour. Missing data takes precedence over blue and turns the label red.
        if (!rep.Input[in].Text.empty()) {
            label[in]->SetCaption(rep.Input[in].Text);
            vcl::TFont f = label[in]->Font();
            f.Color = rep.Input[in].NoData ? vcl::clRed
                      : rep.Input[in].Blue ? vcl::clBlue
                                           : vcl::clBlack;
            label[in]->SetFont(f);
        }
    }
    for (int c = 0; c < 4; ++c) SB[c]->SetVisible(st_.Run[c].Running != 0);
    auto* p1 = static_cast<TPreviewForm*>(w_.Preview1);
    auto* p2 = static_cast<TPreviewForm*>(w_.Preview2);
    // A preview that cannot read its file keeps its last picture; it says so once.
    try {
        if (p1 && p1->Visible() && st_.Run[first].Running) p1->LoadAndDraw();
        if (p2 && p2->Visible() && st_.Run[first + 1].Running) p2->LoadAndDraw();
        // Reached when neither preview threw. Forgetting the text here lets the same failure be
        // reported again if it returns after a good load.
        previewFailure_.clear();
    } catch (const std::exception& e) {
        if (previewFailure_ != e.what()) failures_.push_back(std::current_exception());
        previewFailure_ = e.what();
    }
}

void TForm1::ShowFailures() {
    // One box at a time: what the ticks under an open box find waits for it to close.
    if (showingFailure_) return;
    showingFailure_ = true;
    while (!failures_.empty()) {
        // The pointer is copied and removed before the box opens: ticks running under the box
        // append to failures_, which may move its elements. The loop then picks up whatever they
        // added.
        const std::exception_ptr e = failures_.front();
        failures_.erase(failures_.begin());
        vcl::Guard([&] { std::rethrow_exception(e); });
    }
    showingFailure_ = false;
}

// The table fills as the forms are made, so a form created early can run while later entries are
// not yet set; the handlers test these pointers before use.
AcqWindows& CreateAcqWindows(vcl::Application& app, AcqState& st, AcqWindows& w) {
    w.Main = &app.CreateForm<TForm1>(st, w);
    w.Help = &app.CreateForm<common::TForm2>(st.WorkDir, common::kAcqHelpCapacity);
    w.Test = &app.CreateForm<TForm3>(st, w);
    w.Estimation = &app.CreateForm<TForm4>(st, w);
    w.Preview1 = &app.CreateForm<TForm5>(st, w);
    w.Preview2 = &app.CreateForm<TForm6>(st, w);
    return w;
}

void OpenHelp(AcqWindows& w, int topic) {
    if (w.Help) w.Help->ShowTopic(topic);
}

}  // namespace vd::acq
