// TForm9: the results database window.
#include "base3.h"

#include <QImage>

#include "platform/rtl/rtl.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/keys.h"
#include "proc/database/ui/folder_lock.h"

namespace vd::proc {

using rtl::W;

namespace {

// Keeps a table of analysis results per theme: rows can be marked for deletion, the current result
// appended, a new theme set up in steps, a column plotted as a trend, and the table or graph
// printed. Activation reads the theme's name and then its rows into theme_, and the grid is filled
// from there. StringGrid1 and Image1 serve several modes, told apart by Panel5's visibility, step_
// and graphShown_, and TableView is the way back to the plain table. Changes to the working
// folder's files run inside Locked. Unsaved marks wait in theme_ until SavePrompt settles them or
// Reload replaces them.
constexpr uint16_t kHelpDatabase = 22;
constexpr int kImageWidth = 545, kImageHeight = 321;

vcl::TLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, const char* text = "") {
    auto* l = new vcl::TLabel(parent, name, W(text));
    l->SetLeft(x);
    l->SetTop(y);
    return l;
}

vcl::TSpeedButton* MakeButton(QWidget* parent, const char* name, const char* caption,
                              const char* hint, int x, int y, int w, int h = 25) {
    auto* b = new vcl::TSpeedButton(parent, name, W(caption));
    b->SetHint(W(hint));
    b->SetBounds(x, y, w, h);
    return b;
}

// Copies the image pixel by pixel and drops the alpha byte, so opaque white 0xFFFFFFFF becomes
// 0x00FFFFFF. The rows are read as QRgb, so the image must have 32-bit pixels.
pictures::Bitmap BitmapOf(const QImage& image) {
    pictures::Bitmap b(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) b.At(x, y) = row[x] & 0xFFFFFFu;
    }
    return b;
}

}  // namespace

TForm9::TForm9(ProcState& state)
    : vcl::TForm("Form9", W("Накопление данных по результатам анализов")), st_(state) {
    SetClientWidth(558);
    SetClientHeight(447);
    SetBorderFixed(true);
    // The form sees keys before the focused control does, so Esc reaches FormKeyPress even while
    // the name is being typed in Edit1.
    SetKeyPreview(true);

    Label1 = MakeLabel(this, "Label1", 8, 10, "Тема:");
    Label3 = MakeLabel(this, "Label3", 48, 10);
    SpeedButton2 = MakeButton(this, "SpeedButton2", "...", "Выбор темы (объекта наблюдения)", 190, 4, 25);
    SpeedButton3 = MakeButton(this, "SpeedButton3", "N", "Открытие новой темы", 218, 4, 25);
    SpeedButton1 = MakeButton(this, "SpeedButton1", "A",
                              "Добабление текущего результата в таблицу активной темы", 246, 4, 25);
    SpeedButton5 = MakeButton(this, "SpeedButton5", "D", "Удаление строки таблицы", 274, 4, 25);
    SpeedButton6 = MakeButton(this, "SpeedButton6", "График", "График", 302, 4, 70);
    SpeedButton16 = MakeButton(this, "SpeedButton16", "Печать", "Печать таблицы или изображения", 375, 4, 70);
    SpeedButton4 = MakeButton(this, "SpeedButton4", "?", "Подсказка", 525, 4, 25);

    Label2 = MakeLabel(this, "Label2", 8, 36, "Текущий результат:");
    Label4 = MakeLabel(this, "Label4", 140, 36);
    Label18 = MakeLabel(this, "Label18", 280, 36);
    Label5 = MakeLabel(this, "Label5", 8, 54);
    Label6 = MakeLabel(this, "Label6", 8, 74, "Веществ:");
    Label7 = MakeLabel(this, "Label7", 70, 74);
    Label8 = MakeLabel(this, "Label8", 130, 74, "Анализов:");
    Label9 = MakeLabel(this, "Label9", 200, 74);

    StringGrid1 = new vcl::TStringGrid(this, "StringGrid1");
    StringGrid1->SetBounds(6, 94, 546, 347);
    StringGrid1->SetDefaultColWidth(70);
    StringGrid1->SetColWidth(0, 90);
    StringGrid1->SetDefaultRowHeight(18);

    Image1 = new vcl::TImage(this, "Image1");
    Image1->SetBounds(6, 4, kImageWidth, kImageHeight);
    Image1->SetColor(vcl::clWhite);

    Panel4 = new vcl::TPanel(this, "Panel4");
    Panel4->SetBounds(6, 328, 546, 115);
    MakeLabel(Panel4, "Label19", 8, 4, "Измерено линейкой")->SetHint(W("Измерено линейкой"));
    Label10 = MakeLabel(Panel4, "Label10", 8, 24, "Дата");
    Label10->SetHint(W("Дата (примерно)"));
    Label11 = MakeLabel(Panel4, "Label11", 8, 44, "Время");
    Label11->SetHint(W("Дней от начала"));
    Label12 = MakeLabel(Panel4, "Label12", 8, 64, "Содерж.");
    Label12->SetHint("%");
    MakeLabel(Panel4, "Label20", 150, 4, "Параметры спрямления")->SetHint(W("Параметры спрямления"));
    Label13 = MakeLabel(Panel4, "Label13", 150, 24, "a");
    Label13->SetHint(W("Наклон"));
    Label14 = MakeLabel(Panel4, "Label14", 150, 44, "b");
    Label14->SetHint(W("Начальное значение"));
    Label15 = MakeLabel(Panel4, "Label15", 150, 64, "r");
    Label15->SetHint(W("Коэффициент корреляции"));
    Label16 = MakeLabel(Panel4, "Label16", 8, 90);
    Label16->SetHint(W("Выбранное вещество"));
    SpeedButton9 = MakeButton(Panel4, "SpeedButton9", "Фрагмент", "Прямоугольный фрагмент", 300, 8, 110);
    SpeedButton11 = MakeButton(Panel4, "SpeedButton11", "Обзор ", "Обзор ", 300, 36, 110);
    SpeedButton27 = MakeButton(Panel4, "SpeedButton27", "Запись", "Запись изображения в файл", 420, 8, 110);
    SpeedButton8 = MakeButton(Panel4, "SpeedButton8", "Назад к таблице", "Назад к таблице", 420, 36, 110);

    Panel5 = new vcl::TPanel(this, "Panel5");
    Panel5->SetBounds(6, 32, 546, 58);
    Label17 = MakeLabel(Panel5, "Label17", 8, 6);
    ComboBox1 = new vcl::TComboBox(Panel5, "ComboBox1", vcl::csDropDownList);
    ComboBox1->SetItems({W("Простой"), W("Сложный")});
    ComboBox1->SetBounds(8, 26, 150, 24);
    // Edit1 takes the same place as ComboBox1. The steps of a new theme show one and hide the
    // other, so the two must not be visible together.
    Edit1 = new vcl::TEdit(Panel5, "Edit1");
    Edit1->SetBounds(8, 26, 150, 24);
    Edit1->SetMaxLength(16);
    SpeedButton7 = MakeButton(Panel5, "SpeedButton7", "Далее", "Назвать тему, открыть файл", 440, 26, 90);

    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
    SpeedButton3->OnClick = [this] { SpeedButton3Click(); };
    SpeedButton4->OnClick = [this] { SpeedButton4Click(); };
    SpeedButton5->OnClick = [this] { SpeedButton5Click(); };
    SpeedButton6->OnClick = [this] { SpeedButton6Click(); };
    SpeedButton7->OnClick = [this] { SpeedButton7Click(); };
    SpeedButton8->OnClick = [this] { SpeedButton8Click(); };
    SpeedButton9->OnClick = [this] { SpeedButton9Click(); };
    SpeedButton11->OnClick = [this] { SpeedButton11Click(); };
    SpeedButton16->OnClick = [this] { SpeedButton16Click(); };
    SpeedButton27->OnClick = [this] { SpeedButton27Click(); };
    ComboBox1->OnChange = [this] { ComboBox1Change(); };
    StringGrid1->OnDblClick = [this] { StringGrid1DblClick(); };
    // The handlers drop the button and the shift state, so the right button moves the ruler or
    // drags a fragment just as the left one does.
    Image1->OnMouseDown = [this](vcl::TMouseButton, vcl::TShiftState, int x, int y) {
        Image1MouseDown(x, y);
    };
    Image1->OnMouseMove = [this](vcl::TShiftState, int x, int y) { Image1MouseMove(x, y); };
    Image1->OnMouseUp = [this](vcl::TMouseButton, vcl::TShiftState, int x, int y) {
        Image1MouseUp(x, y);
    };
    // Must stay after the controls are created, since it shows and hides them through their
    // pointers.
    TableView();
}

TForm9::~TForm9() = default;

fs::path TForm9::WorkDir() const {
    return WorkDirPath(st_.files);
}

bool TForm9::Locked(const std::function<void()>& change) {
    return WithFolderLock(WorkDir(), change);
}

// The previous help topic is put aside for FormDeactivate to restore. ReadBaseDat must come before
// Reload because it supplies the theme name that LoadTheme works with. If Reload throws, the
// window is already in table view with an empty grid, and the current result is not shown.
void TForm9::FormActivate() {
    st_.view.SavedHelpTopic = st_.view.HelpTopic;
    st_.view.HelpTopic = kHelpDatabase;
    ResetTrend(trend_);
    TableView();
    ReadBaseDat(theme_, WorkDir());
    Label3->SetCaption(theme_.ThemeName.str());
    // A kind that is neither simple nor complex gives index -1, which leaves the box without a
    // selection.
    ComboBox1->SetItemIndex(theme_.ThemeKind == ThemeSimple ? 0 : theme_.ThemeKind == ThemeComplex ? 1 : -1);
    Reload();
    ShowCurrentResult();
}

// Marks are settled first, under a lock of their own. The second lock then records the active
// theme, which the next activation reads back.
void TForm9::FormDeactivate() {
    SavePrompt();
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
    Locked([this] { WriteBaseDat(theme_, WorkDir()); });
}

// Esc acts only while the new theme panel is open, and the zeroed key goes no further. The list
// had replaced the grid's cells, so FillGrid puts the theme's rows back. theme_ was not touched by
// the list, so no file has to be read.
void TForm9::FormKeyPress(char& key) {
    if (key != 27 || !Panel5->Visible()) return;
    key = 0;
    TableView();
    FillGrid();
}

void TForm9::Reload() {
    try {
        LoadTheme(theme_, WorkDir());
    } catch (...) {
        // A theme that cannot be read shows an empty table, not the previous theme's rows.
        theme_.Cells.clear();
        theme_.SubstanceCount = 0;
        theme_.ThemeRowCount = 0;
        // Without this a later SavePrompt could offer to save the emptied table over the theme.
        theme_.ThemeChanged = 0;
        FillGrid();
        // The error goes on to the caller, so the steps that follow Reload are skipped and the
        // failure is not hidden behind an empty table.
        throw;
    }
    FillGrid();
}

// Cells[0] is the heading row, so grid row r and Cells[r] are the same row, which
// ToggleSelectedRow relies on. Five substances and 247 rows give 6 columns and 248 rows. The
// minimum of 2 leaves a free row and column beside the fixed ones when the theme is empty.
void TForm9::FillGrid() {
    vcl::TStringGrid& g = *StringGrid1;
    g.ClearCells();
    g.SetColCount(std::max(2, theme_.SubstanceCount + 1));
    g.SetRowCount(std::max(2, theme_.ThemeRowCount + 1));
    g.SetFixedCols(1);
    g.SetFixedRows(1);
    for (std::size_t r = 0; r < theme_.Cells.size(); ++r)
        for (std::size_t c = 0; c < theme_.Cells[r].size(); ++c)
            g.SetCell(int(c), int(r), theme_.Cells[r][c]);
    Label7->SetCaption(rtl::Str(int64_t(theme_.SubstanceCount)));
    Label9->SetCaption(rtl::Str(int64_t(theme_.ThemeRowCount)));
}

// Besides the labels it fills two things used elsewhere: the run note in the shared state and
// resultDate_, which starts the first row of a new theme.
void TForm9::ShowCurrentResult() {
    const CurrentResult c = ReadCurrentResult(DataDirPath(st_.files), st_.files.ChromFileName.str());
    Label4->SetCaption(c.FileName);
    st_.chrom.RunNote = c.RunNote;
    Label5->SetCaption(st_.chrom.RunNote.str());
    Label18->SetCaption(c.Date);
    resultDate_ = c.Date;
}

// Ends the graph and any drag, so a late mouse event on Image1 does nothing. The grid's cells are
// left alone: after the new theme list the caller has to refill them with FillGrid or Reload.
void TForm9::TableView() {
    graphShown_ = false;
    dragging_ = false;
    StringGrid1->Show();
    Image1->Hide();
    Panel4->Hide();
    Panel5->Hide();
}

// Asks only when theme_ has unsaved marks. Cancel just clears the flag; the marks leave the cells
// at the next Reload.
void TForm9::SavePrompt() {
    if (theme_.ThemeChanged == 0) return;
    if (vcl::Dialogs::ConfirmOkCancel(SavePromptText()) != vcl::mrCancel)
        Locked([this] { SaveTheme(theme_, WorkDir()); });
    else
        theme_.ThemeChanged = 0;
}

// The outcome is set inside the lock, so when the folder is busy the method returns before using
// it. Reload runs whether or not the row was added and takes the rows from the file, which drops
// unsaved marks without a question.
void TForm9::SpeedButton1Click() {
    AddOutcome o;
    if (!Locked([&] {
            o = AddCurrentResult(theme_, WorkDir(),
                                 NewRowStart(st_.files.ChromFileName.str(), Label18->Caption()));
        }))
        return;
    if (!o.Added) vcl::Dialogs::Information(NotThisThemeText());
    Reload();
    ShowCurrentResult();
    // Has to follow ShowCurrentResult, which writes the run note into the same label.
    Label5->SetCaption(o.MatchText);
    TableView();
}

void TForm9::SpeedButton2Click() {
    // The old theme's marks are settled while theme_ still carries its name and rows.
    SavePrompt();
    vcl::FileDialogOptions o;
    o.Title = W("Выбор темы (объекта наблюдения)");
    o.Filter = "*.db |*.db";
    o.InitialDir = SpaceDir(WorkDir());
    o.FileName = theme_.ThemeName.str() + ".db";
    const std::vector<fs::path> chosen = vcl::Dialogs::Open(o);
    if (chosen.empty()) return;
    // The extension goes and the name stays: "uvs.db" becomes the theme "uvs". Nothing in theme_
    // changes before this point, so a cancelled dialog keeps the current theme.
    theme_.ThemeName = ThemeNameOfFile(rtl::Cp1251NameOf(chosen.front().filename()));
    Label3->SetCaption(theme_.ThemeName.str());
    TableView();
    Reload();
    ShowCurrentResult();
}

// First step of a new theme: the pattern picture is shown and the button for the next step stays
// off until a kind is chosen. TableView has cleared graphShown_, so clicks on the pattern are not
// taken for ruler moves.
void TForm9::SpeedButton3Click() {
    SavePrompt();
    TableView();
    step_ = NewThemeStep::Kind;
    SpeedButton7->SetEnabled(false);
    Label17->SetCaption(W("Вид результата:"));
    ComboBox1->Show();
    Edit1->Hide();
    Panel5->Show();
    StringGrid1->Hide();
    Image1->Show();
    // A fragment drag leaves its red pen on this canvas, so the pen is reset before the pattern is
    // drawn.
    Image1->Canvas().Pen = {};
    DrawThemePattern(Image1->Canvas(), Image1->Width(), Image1->Height());
    Image1->Invalidate();
}

// The choice is taken only in the first step. The peaks go into newRows_ and theme_ stays as it
// was, so Esc can still return to the old theme.
void TForm9::ComboBox1Change() {
    if (!Panel5->Visible() || step_ != NewThemeStep::Kind) return;
    newKind_ = KindOfText(ComboBox1->Text());
    newRows_ = NewThemeList(WorkDir(), newKind_);
    step_ = NewThemeStep::List;
    ComboBox1->Hide();
    Image1->Hide();
    Label17->SetCaption(W("Отметьте двойным щелчком ненужные сторки"));
    SpeedButton7->SetEnabled(true);
    FillNewThemeGrid();
    StringGrid1->Show();
}

// Grid row r + 1 shows newRows_[r], and ToggleSelectedRow counts back the same way. Five peaks
// make 6 rows; an empty list still keeps one blank row under the heading.
void TForm9::FillNewThemeGrid() {
    vcl::TStringGrid& g = *StringGrid1;
    g.ClearCells();
    g.SetColCount(2);
    g.SetRowCount(std::max<int>(2, int(newRows_.size()) + 1));
    g.SetCell(0, 0, W("Пик"));
    g.SetCell(1, 0, W("Количество"));
    for (std::size_t r = 0; r < newRows_.size(); ++r) {
        g.SetCell(0, int(r + 1), newRows_[r].Name);
        g.SetCell(1, int(r + 1), newRows_[r].Quantity);
    }
}

// One button serves two steps: the first press goes from the list to the name, the second creates
// the theme.
void TForm9::SpeedButton7Click() {
    if (step_ == NewThemeStep::List) {
        step_ = NewThemeStep::Name;
        Label17->SetCaption(W("Назовите тему"));
        Edit1->Show();
        Edit1->SetFocus();
        return;
    }
    if (step_ != NewThemeStep::Name) return;
    const std::string name = Edit1->Text();
    bool created = false;
    // The file and the record of the active theme are written under one lock. If the folder is
    // busy, the panel stays open with the name and the marks, and the button can be pressed again.
    if (!Locked([&] {
            created = CreateThemeFile(theme_, WorkDir(), name, newKind_, newRows_,
                                      NewRowStart(st_.files.ChromFileName.str(), resultDate_));
            WriteBaseDat(theme_, WorkDir());
        }))
        return;
    if (!created) vcl::Dialogs::Information(ThemeExistsText(name));
    Label3->SetCaption(theme_.ThemeName.str());
    TableView();
    Reload();
    ShowCurrentResult();
}

// The panel decides whether the mark goes to the new theme's list or to the stored theme. The grid
// holds its own text, so the changed name or date is written back to its cell.
void TForm9::ToggleSelectedRow() {
    const int r = StringGrid1->Row();
    if (Panel5->Visible()) {
        if (r < 1 || r > int(newRows_.size())) return;
        // The list's marks are no change of the theme: leaving it asks nothing.
        uint8_t listMarks = 0;
        ToggleRowDeletion(newRows_[r - 1].Name, newRows_[r - 1].Active, listMarks);
        StringGrid1->SetCell(0, r, newRows_[r - 1].Name);
        return;
    }
    // Row 0 is the heading. An empty theme still shows a blank row 1, and 1 > 0 turns it away
    // before Cells is indexed.
    if (r < 1 || r > theme_.ThemeRowCount) return;
    ToggleRowDeletion(theme_, r);
    StringGrid1->SetCell(0, r, theme_.Cells[r][0]);
}

void TForm9::SpeedButton5Click() {
    ToggleSelectedRow();
}

void TForm9::StringGrid1DblClick() {
    ToggleSelectedRow();
}

// A missing callback and one that returns null both lead to the window's own printer, made at
// first need and then reused.
vcl::TPrinter& TForm9::ThePrinter() {
    if (Printer)
        if (vcl::TPrinter* p = Printer()) return *p;
    if (!ownPrinter_) ownPrinter_ = std::make_unique<vcl::TPrinter>();
    return *ownPrinter_;
}

// A positive resolution in the shared state takes precedence over the printer's own; zero or less
// counts as not set.
int TForm9::PrinterDpiX() {
    return st_.view.PrinterDpiX > 0 ? st_.view.PrinterDpiX : ThePrinter().DpiX();
}

void TForm9::SpeedButton16Click() {
    vcl::TPrinter& p = ThePrinter();
    const int dpiX = PrinterDpiX();
    const int dpiY = st_.view.PrinterDpiY > 0 ? st_.view.PrinterDpiY : p.DpiY();
    p.BeginDoc();
    if (graphShown_)
        PrintTrend(p.Canvas(), dpiX, dpiY, trend_, theme_);
    else
        PrintThemeTable(p.Canvas(), dpiX, theme_);
    p.EndDoc();
}

void TForm9::SpeedButton4Click() {
    // Calling an empty std::function throws, so without a connected help window the button does
    // nothing.
    if (ShowHelp) ShowHelp(st_.view.HelpTopic);
}

// With full set the whole trend is drawn; otherwise the fragment's range is kept. Too few points
// lead back to the table, and graphShown_ is set only after a successful drawing, so the graph's
// buttons and the ruler have a drawn trend to work on. The a, b and r labels change only with a
// full drawing.
void TForm9::DrawGraph(bool full) {
    Image1->Show();
    if (!DrawTrend(Image1->Canvas(), Image1->Width(), Image1->Height(), trend_, theme_, full)) {
        vcl::Dialogs::Information(TooFewPointsText());
        TableView();
        return;
    }
    Image1->Invalidate();
    graphShown_ = true;
    Panel4->Show();
    if (full) ShowTrendLabels();
    ShowReadout();
}

void TForm9::ShowTrendLabels() {
    Label13->SetCaption(FitLabel(trend_.a));
    Label14->SetCaption(FitLabel(trend_.b));
    Label15->SetCaption(FitLabel(trend_.r));
}

void TForm9::ShowReadout() {
    const TrendReadoutText o = TrendReadout(trend_, theme_);
    Label10->SetCaption(o.Date);
    Label11->SetCaption(o.Time);
    Label12->SetCaption(o.Content);
}

void TForm9::SpeedButton6Click() {
    // During a new theme the grid's columns are the peak list, not the theme's substances.
    if (Panel5->Visible()) return;
    if (!TakeTrendColumn(trend_, theme_, StringGrid1->Col())) return;
    Label16->SetCaption(trend_.TrendSubstance.str());
    StringGrid1->Hide();
    DrawGraph(true);
}

void TForm9::SpeedButton9Click() {
    // Only arms the mode: the next press on the image starts a rectangle instead of moving the
    // ruler.
    if (graphShown_) trend_.FragmentMode = true;
}

void TForm9::SpeedButton11Click() {
    if (graphShown_) DrawGraph(true);
}

void TForm9::SpeedButton27Click() {
    if (!graphShown_) return;
    // The picture is copied before the lock is taken, so the folder is held only while the files
    // are written.
    const pictures::Bitmap b = BitmapOf(Image1->Buffer());
    Locked([&] { SaveTrendPicture(b, WorkDir(), st_.pictures); });
}

void TForm9::SpeedButton8Click() {
    TableView();
}

void TForm9::Image1MouseDown(int x, int y) {
    if (!graphShown_) return;
    if (!trend_.FragmentMode) {
        MoveRuler(Image1->Canvas(), trend_, x);
        Image1->Invalidate();
        ShowReadout();
        return;
    }
    dragging_ = true;
    dragX_ = dragX2_ = x;
    // Image y grows downwards, so the larger value keeps the frame from rising above the plot:
    // with Top at 20, a press at y = 5 starts at 20.
    dragY_ = dragY2_ = std::max(y, trend_.Top);
}

void TForm9::Image1MouseMove(int x, int y) {
    if (!dragging_) return;
    vcl::TCanvas& c = Image1->Canvas();
    // In this mode drawing the same frame twice restores the pixels under it, so the frame can
    // follow the mouse without the graph being redrawn.
    c.Pen = {vcl::clRed, 1, vcl::pmNotXor};
    c.Brush.Style = vcl::bsClear;
    auto frame = [&] { c.Rectangle(dragX_, dragY_, dragX2_, dragY2_); };
    // Wipes the frame at the old corner. The lambda reads the corner when called, so the second
    // call draws at the new one; moving the corner before this call would leave the old frame
    // behind.
    frame();
    dragX2_ = x;
    dragY2_ = std::max(y, int(trend_.Top));
    frame();
    Image1->Invalidate();
}

void TForm9::Image1MouseUp(int x, int y) {
    if (!dragging_) return;
    dragging_ = false;
    dragX2_ = x;
    dragY2_ = std::max(y, int(trend_.Top));
    vcl::TCanvas& c = Image1->Canvas();
    c.Pen = {vcl::clRed, 1, vcl::pmCopy};
    c.Brush.Style = vcl::bsClear;
    c.Rectangle(dragX_, dragY_, dragX2_, dragY2_);
    // One side of zero length is enough to count as a click: a purely horizontal or vertical drag
    // selects nothing.
    if (dragX_ == dragX2_ || dragY_ == dragY2_) {
        // A click is no rectangle: the graph stays as it is.
        trend_.FragmentMode = false;
        DrawGraph(false);
        return;
    }
    // The corners go in the order they were dragged, so the second may lie to the left of the
    // first or above it. The drawing is not full, because a full one would return to the whole
    // range.
    SetFragment(trend_, dragX_, dragY_, dragX2_, dragY2_);
    DrawGraph(false);
}

}  // namespace vd::proc
