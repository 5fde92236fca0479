// TForm1: the processing program's main window.
#include "vd6main.h"

#include <algorithm>
#include <cctype>

#include "common/help_window.h"
#include "platform/rtl/rtl.h"
#include "proc/app/interchange_ui.h"
#include "proc/calib/entry.h"
#include "proc/core/config.h"
#include "proc/core/loading.h"
#include "proc/core/navigation.h"
#include "proc/reports/excel_protocol.h"
#include "proc/reports/html_protocol.h"
#include "proc/reports/ui/print_pages.h"
#include "proc/run/pictures_run.h"
#include "proc/core/ui/parameters.h"
#include "proc/core/ui/pasport3.h"
#include "proc/modeling/group.h"
#include "proc/suitability/suit_table.h"

namespace vd::proc {

using rtl::W;

namespace {

// Designed geometry of the main window.
constexpr int kDesignedWidth = 800;
constexpr int kDesignedHeight = 600;
// The client area cannot be made smaller than this, which bounds the sizes FormResize and the plot
// frame have to lay out.
constexpr int kMinClientWidth = 480;
constexpr int kMinClientHeight = 360;
constexpr int kToolTop = 2;
constexpr int kToolHeight = 30;
constexpr int kButton = 26;
constexpr int kEdit1Top = 36;
constexpr int kEdit1Height = 22;
constexpr int kPanel2Width = 232;
// Panel1 starts at 0 and is exactly this wide, so the tool buttons end before the panels to their
// right begin: sixteen buttons at a step of 24, starting at 2, end at 386.
constexpr int kPanel2MinLeft = 392;
// Space kept at the right edge for Panel2: its width of 232 and a margin of 8.
constexpr int kRightColumn = 240;
constexpr int kPicture1Width = 337;
constexpr int kPicture3Width = 170;
constexpr int kTablePanelTitle = 24;
// Height of Panel3 that the grid does not get: the title strip of 24 and 8 below. A panel of 120
// leaves a grid of 88.
constexpr int kGridBelowTitle = 32;
constexpr int kSplitterHeight = 4;

// The grid as the peak table is designed: 10 columns of 55, rows of 16, 7 fixed columns.
constexpr int kGridCols = 10;
constexpr int kGridRows = 256;
// With the widths set in FormCreate the ten columns add up to 542, so 33 pixels remain inside the
// grid beside them.
constexpr int kGridWidth = 575;

// Captions and hints pass through W here, so callers give plain literals. The button is a square
// of 24, two less than kButton, which leaves a gap when buttons are placed a full kButton apart.
vcl::TSpeedButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint,
                          int left, int top = 2) {
    auto* b = new vcl::TSpeedButton(parent, name, W(caption));
    b->SetHint(W(hint));
    b->SetFlat(true);
    b->SetBounds(left, top, kButton - 2, kButton - 2);
    return b;
}

// Buttons put on a panel from the left, one step apart.
class ButtonRow {
public:
    // The step decides the look of the row: buttons are 24 wide, so a step of 24 makes them touch
    // and a step of 26 leaves 2 pixels between them.
    ButtonRow(QWidget* panel, int step) : panel_(panel), step_(step) {}
    // The order of the calls is the order on the panel. A button that is hidden afterwards keeps
    // its place, so SpeedButton24, the fourteenth of its row, leaves a gap at 314 until it is
    // shown.
    vcl::TSpeedButton* operator()(const char* name, const char* caption, const char* hint) {
        auto* b = Button(panel_, name, caption, hint, left_);
        left_ += step_;
        return b;
    }

private:
    QWidget* panel_;
    int step_;
    int left_ = 2;
};

}  // namespace

// The form keeps references to the state and the window list, so both must outlive it. The size is
// set before the controls exist; FormResize and RepaintView therefore test for null controls and
// return.
TForm1::TForm1(ProcState& state, ProcWindows& windows)
    : vcl::TForm("Form1", W("Ведалит-6. ")),
      st_(state),
      windows_(windows),
      runUi_(std::make_unique<MainRunUi>(*this)) {
    SetWidth(kDesignedWidth);
    SetHeight(kDesignedHeight);
    ClientArea()->setMinimumSize(kMinClientWidth, kMinClientHeight);
    SetKeyPreview(true);
    CreateMenu();
    CreateControls();
}

TForm1::~TForm1() = default;

// Each handler reads its window from windows_ at the moment of the click, not when the menu is
// built. The main window can thus be made before the other windows, and ShowForm ignores one that
// is still null.
void TForm1::CreateMenu() {
    MainMenu1 = new vcl::TMainMenu(this, "MainMenu1");
    // Takes capital letters, whose character codes are also their virtual key codes. With Ctrl a
    // letter is a menu shortcut; the same letter alone goes to FormKeyPress and may mean something
    // else, as Ctrl+T opens the chooser and T the passport.
    auto ctrl = [](char key) { return vcl::ShortCut(static_cast<uint16_t>(key), vcl::ssCtrl); };
    auto& file = MainMenu1->Add("N1", W("Файл"));
    file.Add("N2", W("Открыть"), ctrl('T')).OnClick = [this] {
        Edit1->SetColor(vcl::clWhite);
        ShowForm(windows_.Form17);
    };
    file.Add("N10", W("Инвертировать")).OnClick = [this] {
        if (ChromatogramOpen()) InvertChromatogram(st_, *runUi_);
    };
    file.Add("N20", W("Протокол HTML"), ctrl('P')).OnClick = [this] { OpenLastProtocol(); };
    file.Add("Excel2", W("Экспорт в Excel"), ctrl('E')).OnClick = [this] { ShowPointExport(); };
    file.Add("TXT1", W("Таблица TXT"), ctrl('A')).OnClick = [this] {
        vcl::ShellOpen(ExportTableText(st_.files).string());
    };
    file.Add("N19", W("Изображения"), ctrl('I')).OnClick = [this] { ShowForm(windows_.Form14); };
    file.Add("AiaImport1", W("Импорт AIA")).OnClick = [this] { ImportInterchangeFile(*this); };
    file.Add("AiaExport1", W("Экспорт AIA")).OnClick = [this] { ExportInterchangeFile(*this); };
    MainMenu1->Add("N8", W("Параметры обработки"), ctrl('R')).OnClick = [this] {
        ShowForm(windows_.Form3);
    };
    auto& calib = MainMenu1->Add("N3", W("Градуировки"));
    calib.Add("N5", W("Архив"), ctrl('S')).OnClick = [this] { ShowForm(windows_.Form5); };
    calib.Add("N13", W("Графики"), ctrl('G')).OnClick = [this] {
        if (ChromatogramOpen()) ShowForm(windows_.Form6);
    };
    MainMenu1->Add("N7", W("Базы"), ctrl('B')).OnClick = [this] { ShowForm(windows_.Form9); };
    MainMenu1->Add("N18", W("Модели"), ctrl('L')).OnClick = [this] { ShowForm(windows_.Form13); };
    auto& settings = MainMenu1->Add("N4", W("Установки"));
    settings.Add("HTML1", W("Протокол HTML ")).OnClick = [this] { ShowForm(windows_.Form10); };
    settings.Add("Excel1", W("Протокол Excel")).OnClick = [this] { ShowForm(windows_.Form16); };
    settings.Add("N15", W("Принтер")).OnClick = [this] { PrinterSetup(); };
    settings.Add("N16", W("Картинка")).OnClick = [this] { Panel7->Show(); };
    auto& more = MainMenu1->Add("N6", W("Дополнительно"));
    // Averaging and normalization need no numbers and run at once. The two entries after them
    // first open a panel for their values, and that panel's button starts the recalculation.
    more.Add("N12", W("Усреднение"), ctrl('K')).OnClick = [this] {
        RecalculateTable(Recalculation::Average);
    };
    more.Add("N11", W("Нормализация"), ctrl('Z')).OnClick = [this] {
        RecalculateTable(Recalculation::Normalize);
    };
    more.Add("CaCbd1", W("C'=a*C/b"), ctrl('M')).OnClick = [this] {
        ShowRecalculationPanel(Recalculation::Modify);
    };
    more.Add("N17", W("Нормальные условия"), ctrl('N')).OnClick = [this] {
        ShowRecalculationPanel(Recalculation::NormalConditions);
    };
    more.Add("N21", W("Пригодность системы"), ctrl('U')).OnClick = [this] { ToggleSuitability(); };
    more.Add("X1", W("Поверка X"), ctrl('X')).OnClick = [this] {
        // The comparison relies on the order of the view states: whatever is declared after
        // ViewGroups passes. A new state has to be placed in that order with this test, the next
        // one and the Enter test of FormKeyPress in mind.
        if (st_.view.ViewState > ViewGroups) ShowForm(windows_.Form7);
    };
    more.Add("Y1", W("Поверка Y"), ctrl('Y')).OnClick = [this] {
        if (st_.view.ViewState > ViewGroups) ShowForm(windows_.Form8);
    };
    more.Add("N22", W("Журнал изменений")).OnClick = [this] { ShowForm(windows_.Form18); };
    MainMenu1->Add("N9", W("Помощь"), vcl::VK_F1).OnClick = [this] { ShowHelp(); };
    SetMenu(MainMenu1);
}

// FormResize takes a null Picture1 as the sign that the controls are still being made, so Picture1
// has to be created near the end, after the panels, Edit1 and the buttons that FormResize moves.
void TForm1::CreateControls() {
    // The table panel and its splitter sit at the bottom; the paint box takes the rest and
    // the tool panels stand over it.
    Panel3 = new vcl::TPanel(this, "Panel3");
    Panel3->SetBevelOuter(vcl::bvNone);
    Panel3->SetAlign(vcl::alBottom);
    Panel3->SetHeight(120);
    Splitter1 = new vcl::TSplitter(this, "Splitter1", vcl::alBottom);
    Splitter1->SetHeight(kSplitterHeight);
    PaintBox1 = new vcl::TPaintBox(this, "PaintBox1");
    PaintBox1->SetAlign(vcl::alClient);

    StaticText1 = new vcl::TStaticText(Panel3, "StaticText1");
    StaticText1->SetBounds(8, 4, 240, 18);
    Label5 = new vcl::TLabel(Panel3, "Label5");
    Label5->SetBounds(256, 4, 360, 18);
    StringGrid1 = new vcl::TStringGrid(Panel3, "StringGrid1");
    StringGrid1->SetColCount(kGridCols);
    StringGrid1->SetRowCount(kGridRows);
    StringGrid1->SetFixedRows(1);
    // Columns 0 to 6 are fixed, which leaves 7, 8 and 9 for selection and editing in place.
    // StringGrid1Click depends on column 8 being among them.
    StringGrid1->SetFixedCols(7);
    StringGrid1->SetDefaultColWidth(55);
    StringGrid1->SetDefaultRowHeight(16);
    StringGrid1->SetOptions(vcl::goDefault | vcl::goEditing);
    StringGrid1->SetBounds(8, kTablePanelTitle, kGridWidth, 120 - kGridBelowTitle);
    const int beside = 8 + kGridWidth + 8;
    SpeedButton22 =
        Button(Panel3, "SpeedButton22", "P", "Печать таблицы и паспорта", beside, kTablePanelTitle);
    SpeedButton23 = Button(Panel3, "SpeedButton23", "St", "Обращение в градуировку",
                           beside + kButton, kTablePanelTitle);
    // Stays hidden until ShowGrid gets a grid whose CalibButton is set.
    SpeedButton23->Hide();
    SpeedButton25 = Button(Panel3, "SpeedButton25", "Excel", "Экспорт в Excel", beside,
                           kTablePanelTitle + kButton);
    SpeedButton25->SetWidth(2 * kButton - 2);
    SpeedButton30 = Button(Panel3, "SpeedButton30", "HTML", "Создание протокола в HTML", beside,
                           kTablePanelTitle + 2 * kButton);
    SpeedButton30->SetWidth(2 * kButton - 2);
    // The box is a child of Panel3, not of the grid, so StringGrid1Click has to add the grid's own
    // position to the cell's rectangle when it lays the box over a name.
    ComboBox1 = new vcl::TComboBox(Panel3, "ComboBox1", vcl::csDropDownList);
    ComboBox1->SetHint(W("Выберите вещество"));
    ComboBox1->SetBounds(8, kTablePanelTitle, 120, 22);
    ComboBox1->Hide();
    SpeedButton23->OnClick = [this] { SpeedButton23Click(); };
    SpeedButton25->OnClick = [this] { SpeedButton25Click(); };
    SpeedButton22->OnClick = [this] { SpeedButton22Click(); };
    SpeedButton30->OnClick = [this] { SpeedButton30Click(); };
    // Counterpart of PaintBox1MouseDown, which disables the grid when the ruler is moved: a click
    // on the panel makes the grid usable again.
    Panel3->OnClick = [this] { StringGrid1->SetEnabled(true); };
    Panel3->OnResize = [this] { Panel3Resize(); };

    Panel1 = new vcl::TPanel(this, "Panel1");
    Panel1->SetBounds(0, kToolTop, kPanel2MinLeft, kToolHeight);
    ButtonRow tool(Panel1, kButton - 2);
    SpeedButton1 = tool("SpeedButton1", "+", "Больше в 2 раза");
    SpeedButton2 = tool("SpeedButton2", "-", "Меньше в 2 раза");
    SpeedButton3 = tool("SpeedButton3", "M", "Исходный масштаб (M)");
    SpeedButton5 = tool("SpeedButton5", "<", "Окно влево");
    SpeedButton6 = tool("SpeedButton6", ">", "Окно вправо");
    SpeedButton9 = tool("SpeedButton9", "F", "Прямоугольный фрагмент (F)");
    SpeedButton11 = tool("SpeedButton11", "O", "Обзор по горизонтали (O)");
    SpeedButton15 = tool("SpeedButton15", "W", "Настройка (W)");
    SpeedButton7 = tool("SpeedButton7", "T", "Паспорт (T)");
    SpeedButton8 = tool("SpeedButton8", "=", "Таблица пиков (Enter)");
    SpeedButton12 = tool("SpeedButton12", "K", "Редактирование разметки (K)");
    SpeedButton13 = tool("SpeedButton13", "N", "Наложение (N)");
    SpeedButton14 = tool("SpeedButton14", "S", "Вычитание (S)");
    SpeedButton24 = tool("SpeedButton24", "L", "Моделирование неразделенных пиков (L)");
    SpeedButton24->Hide();
    SpeedButton16 = tool("SpeedButton16", "P", "Печать изображения");
    SpeedButton27 = tool("SpeedButton27", "Z", "Запись изображения в файл (Z)");
    SpeedButton8->OnClick = [this] { SpeedButton8Click(); };
    SpeedButton16->OnClick = [this] { SpeedButton16Click(); };
    SpeedButton24->OnClick = [this] { SpeedButton24Click(); };
    SpeedButton13->OnClick = [this] { RequestSecond(false); };
    SpeedButton14->OnClick = [this] { RequestSecond(true); };
    // ViewCommand takes a plain function pointer, so these lambdas must not capture anything; what
    // they need comes in through the ProcState argument.
    SpeedButton1->OnClick = [this] { ViewCommand([](ProcState& s) { ZoomIn(s.view); }); };
    SpeedButton2->OnClick = [this] { ViewCommand([](ProcState& s) { ZoomOut(s.view); }); };
    SpeedButton3->OnClick = [this] { ViewCommand([](ProcState& s) { OriginalScale(s.view); }); };
    SpeedButton5->OnClick = [this] { ViewCommand([](ProcState& s) { WindowLeft(s.view); }); };
    SpeedButton6->OnClick = [this] { ViewCommand([](ProcState& s) { WindowRight(s.view); }); };
    SpeedButton11->OnClick = [this] { ViewCommand(Overview); };
    SpeedButton27->OnClick = [this] {
        if (ChromatogramOpen()) SavePictureOnDemand(st_, *runUi_);
    };
    SpeedButton7->OnClick = [this] {
        if (ChromatogramOpen()) ShowForm(windows_.Form4);
    };
    Panel1->Hide();

    Panel2 = new vcl::TPanel(this, "Panel2");
    Panel2->SetHint(W("Измерено линейкой"));
    // Panel2 and Panel4 share this place. ShowEditorReply shows one and hides the other, and first
    // moves Panel4 to wherever FormResize has put Panel2.
    Panel2->SetBounds(kPanel2MinLeft, kToolTop, kPanel2Width, kToolHeight);
    Label1 = new vcl::TLabel(Panel2, "Label1");
    Label1->SetBounds(8, 7, 70, 16);
    Label2 = new vcl::TLabel(Panel2, "Label2");
    Label2->SetBounds(82, 7, 80, 16);
    Label3 = new vcl::TLabel(Panel2, "Label3");
    Label3->SetBounds(166, 7, 60, 16);
    Panel2->Hide();

    Panel4 = new vcl::TPanel(this, "Panel4");
    Panel4->SetBounds(kPanel2MinLeft, kToolTop, kPanel2Width, kToolHeight);
    ButtonRow edit(Panel4, kButton);
    SpeedButton18 = edit("SpeedButton18", "D", "Удалить");
    SpeedButton19 = edit("SpeedButton19", "I", "Вставить");
    SpeedButton20 = edit("SpeedButton20", "C", "Исправить границы");
    SpeedButton17 = edit("SpeedButton17", "A", "Указать опорный пик");
    SpeedButton21 = edit("SpeedButton21", "G", "Группы неразделенных пиков");
    SpeedButton18->OnClick = [this] { EditorCommand(DeleteCommand); };
    SpeedButton19->OnClick = [this] { EditorCommand(InsertCommand); };
    SpeedButton20->OnClick = [this] { EditorCommand(CorrectCommand); };
    SpeedButton17->OnClick = [this] { EditorCommand(ReferenceCommand); };
    SpeedButton21->OnClick = [this] { EditorCommand(GroupMarking); };
    SpeedButton12->OnClick = [this] { EditorCommand(ToggleEditor); };
    Panel4->Hide();

    Panel5 = new vcl::TPanel(this, "Panel5");
    Panel5->SetBounds(kPanel2MinLeft + 8, kToolTop, 3 * kButton + 4, kToolHeight);
    ButtonRow extra(Panel5, kButton);
    SpeedButton26 = extra("SpeedButton26", "-", "Инвертировать (-)");
    SpeedButton4 = extra("SpeedButton4", "Pr", "Настройка принера");
    SpeedButton28 = extra("SpeedButton28", "U", "Вкл/вык графика температуры (U)");
    // The same command as the '-' key in FormKeyPress, with the same condition on the state; a
    // change to one belongs in the other too.
    SpeedButton26->OnClick = [this] {
        if (st_.view.ViewState == ViewShown)
            ViewCommand([](ProcState& s) {
                InvertShown(s.chrom);
                ForgetOverlays(s.view);
            });
    };
    SpeedButton28->OnClick = [this] { ViewCommand(ToggleTemperature); };
    SpeedButton4->OnClick = [this] { PrinterSetup(); };
    Panel5->Hide();

    Panel7 = new vcl::TPanel(this, "Panel7");
    // Panels 6, 7, 8 and 9 open at the same spot, 400 from the left and 36 + 22 + 4 = 62 from the
    // top. That is why the methods that show panels 6, 8 and 9 also raise them.
    Panel7->SetBounds(kPanel2MinLeft + 8, kEdit1Top + kEdit1Height + 4, 200, kToolHeight);
    CheckBox1 = new vcl::TCheckBox(Panel7, "CheckBox1", W("BMP"));
    CheckBox1->SetBounds(6, 6, 50, 18);
    CheckBox2 = new vcl::TCheckBox(Panel7, "CheckBox2", W("JPG"));
    CheckBox2->SetBounds(58, 6, 50, 18);
    CheckBox3 = new vcl::TCheckBox(Panel7, "CheckBox3", W("GIF"));
    CheckBox3->SetBounds(110, 6, 50, 18);
    CheckBox1->OnClick = CheckBox2->OnClick =
        CheckBox3->OnClick = [this] { StorePictureFormats(); };
    SpeedButton29 = Button(Panel7, "SpeedButton29", "x", "Картинка", 170, 3);
    SpeedButton29->OnClick = [this] { Panel7->Hide(); };
    Panel7->Hide();

    Panel6 = new vcl::TPanel(this, "Panel6");
    Panel6->SetBounds(kPanel2MinLeft + 8, kEdit1Top + kEdit1Height + 4, 200, kToolHeight);
    Edit7 = new vcl::TEdit(Panel6, "Edit7");
    Edit7->SetHint(W("Точек"));
    Edit7->SetBounds(6, 4, 70, 22);
    SpeedButton37 = new vcl::TSpeedButton(Panel6, "SpeedButton37", W("Экспорт"));
    SpeedButton37->SetBounds(80, 3, 56, 24);
    SpeedButton36 = new vcl::TSpeedButton(Panel6, "SpeedButton36", W("Отмена"));
    SpeedButton36->SetBounds(138, 3, 56, 24);
    SpeedButton36->OnClick = [this] { Panel6->Hide(); };
    SpeedButton37->OnClick = [this] { SpeedButton37Click(); };
    // With key preview the form sees the key first. Enter passes through it because Typing() is
    // true here, and its Escape branch does not clear the key, so both arrive. Setting the key to
    // 0 keeps the edit from handling it as well.
    Edit7->OnKeyPress = [this](char& key) {
        if (key == '\r') {
            key = 0;
            SpeedButton37Click();
        } else if (key == 27) {
            key = 0;
            Panel6->Hide();
        }
    };
    Panel6->Hide();

    // Each edit has its caption beside it: the panels stand over the chromatogram without a
    // frame that would say which value goes where.
    auto caption = [](vcl::TPanel* panel, const char* name, const char* text, int left, int width) {
        (new vcl::TLabel(panel, name, W(text)))->SetBounds(left, 8, width, 16);
    };
    Panel8 = new vcl::TPanel(this, "Panel8");
    Panel8->SetHint(W("C'=a*C/b"));
    Panel8->SetBounds(kPanel2MinLeft + 8, kEdit1Top + kEdit1Height + 4, 372, kToolHeight);
    caption(Panel8, "Panel8Caption", "C'=a*C/b", 6, 64);
    caption(Panel8, "Edit2Caption", "a", 74, 10);
    Edit2 = new vcl::TEdit(Panel8, "Edit2");
    Edit2->SetHint(W("a"));
    Edit2->SetBounds(86, 4, 64, 22);
    caption(Panel8, "Edit3Caption", "b", 154, 10);
    Edit3 = new vcl::TEdit(Panel8, "Edit3");
    Edit3->SetHint(W("b"));
    Edit3->SetBounds(166, 4, 64, 22);
    SpeedButton31 = new vcl::TSpeedButton(Panel8, "SpeedButton31", W("Пересчет"));
    SpeedButton31->SetHint(W("таблицы пиков"));
    SpeedButton31->SetBounds(234, 3, 66, 24);
    SpeedButton32 = new vcl::TSpeedButton(Panel8, "SpeedButton32", W("Отмена"));
    SpeedButton32->SetBounds(302, 3, 66, 24);
    SpeedButton32->OnClick = [this] { CancelRecalculation(Recalculation::Modify); };
    SpeedButton31->OnClick = [this] { RecalculateTable(Recalculation::Modify); };
    Panel8->Hide();

    Panel9 = new vcl::TPanel(this, "Panel9");
    Panel9->SetBounds(kPanel2MinLeft + 8, kEdit1Top + kEdit1Height + 4, 362, kToolHeight);
    caption(Panel9, "Edit5Caption", "N, кПа", 6, 48);
    Edit5 = new vcl::TEdit(Panel9, "Edit5");
    Edit5->SetHint(W("N, кПа"));
    Edit5->SetBounds(56, 4, 64, 22);
    caption(Panel9, "Edit6Caption", "t, C", 126, 28);
    Edit6 = new vcl::TEdit(Panel9, "Edit6");
    Edit6->SetHint(W("t, C"));
    Edit6->SetBounds(156, 4, 64, 22);
    SpeedButton34 = new vcl::TSpeedButton(Panel9, "SpeedButton34", W("Пересчет"));
    SpeedButton34->SetBounds(224, 3, 66, 24);
    SpeedButton33 = new vcl::TSpeedButton(Panel9, "SpeedButton33", W("Отмена"));
    SpeedButton33->SetBounds(292, 3, 66, 24);
    SpeedButton33->OnClick = [this] { CancelRecalculation(Recalculation::NormalConditions); };
    SpeedButton34->OnClick = [this] { RecalculateTable(Recalculation::NormalConditions); };
    Panel9->Hide();

    Edit1 = new vcl::TEdit(this, "Edit1");
    Edit1->SetMaxLength(255);
    Edit1->SetBounds(8, kEdit1Top, kDesignedWidth - 80, kEdit1Height);
    // The note is read-only until SpeedButton10 enables it, and storing it disables it again.
    // While it is disabled it cannot hold the focus, so letters work as commands of the view.
    Edit1->SetEnabled(false);
    Edit1->Hide();
    // These positions and the width of Edit1 are those FormResize computes for a width of 800: 720
    // for the edit, 735 and 760 for the buttons.
    SpeedButton10 = Button(this, "SpeedButton10", "E", "Редактирование комментария",
                           kDesignedWidth - 65, kEdit1Top);
    SpeedButton35 = Button(this, "SpeedButton35", "D/W", "Конвертирование текста DOS/Win",
                           kDesignedWidth - 40, kEdit1Top);
    SpeedButton10->Hide();
    SpeedButton35->Hide();
    SpeedButton10->OnClick = [this] {
        if (st_.view.ViewState == ViewShown) {
            Edit1->SetEnabled(true);
            Edit1->SetFocus();
        }
    };
    SpeedButton35->OnClick = [this] {
        if (!ChromatogramOpen()) return;
        StoreRunNoteFromDos(st_, Edit1->Text());
        // The text is read back from the state, so the edit shows the note as it was converted and
        // stored, not as it was typed.
        Edit1->SetText(st_.chrom.RunNote.str());
        Edit1->SetEnabled(false);
        RepaintView();
    };
    Edit1->OnKeyPress = [this](char& key) { Edit1KeyPress(key); };

    Label4 = new vcl::TLabel(this, "Label4", W("Исправление разметки"));
    Label4->SetTransparent(true);
    Label4->SetLeft(24);
    Label4->Hide();

    Picture1 = new vcl::TImage(this, "Picture1");
    Picture1->AutoSize = true;
    Picture3 = new vcl::TImage(this, "Picture3");
    Picture3->SetBounds(kPanel2MinLeft + 3 * kButton + 20, kToolTop, kPicture3Width, kToolHeight);
    Picture3->Hide();
    Image2 = new vcl::TImage(this, "Image2");
    Image2->AutoSize = true;
    Image2->Hide();

    // The paint box keeps what was drawn on it; it is drawn anew whenever the view changes
    // and when it grows, never on a mere repaint (an overlaid curve would be lost).
    PaintBox1->OnResize = [this] { RepaintView(); };
    PaintBox1->OnDblClick = [this] { ViewCommand(ShiftToRuler); };
    PaintBox1->OnMouseMove = [this](vcl::TShiftState s, int x, int y) {
        PaintBox1MouseMove(s, x, y);
    };
    PaintBox1->OnMouseUp = [this](vcl::TMouseButton b, vcl::TShiftState s, int x, int y) {
        PaintBox1MouseUp(b, s, x, y);
    };
    // Arming draws nothing. The next press in the paint box starts the rectangle and the release
    // applies it.
    SpeedButton9->OnClick = [this] { Arm(Rectangle::Fragment); };
    SpeedButton15->OnClick = [this] { Arm(Rectangle::Setting); };
    PaintBox1->OnMouseDown = [this](vcl::TMouseButton b, vcl::TShiftState s, int x, int y) {
        PaintBox1MouseDown(b, s, x, y);
    };
    // The press has moved the ruler; the click acts there. A dragged rectangle is no click.
    PaintBox1->OnClick = [this] {
        // This relies on the click arriving before the mouse-up handler, as in the VCL: dragging_
        // is still set at the end of a drag, and PaintBox1MouseUp clears it only afterwards.
        if (!dragging_) EditorCommand(EditorClick);
    };
    StringGrid1->DefaultDrawing = true;
    StringGrid1->OnClick = [this] { StringGrid1Click(); };
    ComboBox1->OnClick = [this] { ComboBox1Change(); };
    StringGrid1->OnDrawCell = [this](int col, int row, const vcl::TRect& r, vcl::TGridDrawState s) {
        StringGrid1DrawCell(col, row, r, s);
    };
}

// Runs the start-up in a fixed order: workPath_ must be known before the picture and the
// configuration are read, and the check boxes are set only once the configuration is in st_. An
// exception on the way leaves startedUp_ false.
void TForm1::FormCreate() {
    // 1. The table panel is closed until a table is built.
    Panel3->SetHeight(4);
    // There is no table to size yet, and the panel is only a strip of 4 pixels, the height
    // CloseTable returns to.
    Splitter1->SetEnabled(false);
    // 2. The designed caption is the base of every later caption.
    baseCaption_ = Caption();
    SetCaption(baseCaption_ + W("Версия 6.03  2003 г."));
    // 3. Ruler units.
    Label1->SetCaption(W("мин"));
    Label2->SetCaption(W("мВ"));
    Label3->SetCaption(W("гр"));
    // 4. The working folder and the picture of the empty window.
    workPath_ = rtl::CurrentDir();
    // The folder is kept twice: as a path in workPath_ for file access here, and as a Windows
    // Cyrillic name in the state, from which WorkDirPath builds the folder that the guards hold.
    st_.files.WorkDir = rtl::Cp1251NameOf(workPath_);
    Picture1->LoadFromFile(rtl::Resolve(workPath_ / "p24.gif").string());
    // 5, 6, 8, 9. The configuration of the folder "space", the documents folder (made on the
    // first run on this machine), the help topic and the empty view.
    StartUpConfiguration(st_, workPath_);
    // Ticking a box stores all three, so the formats read are set from a copy.
    const PictureFormats formats = st_.pictures;
    CheckBox1->SetChecked(formats.Bmp);
    CheckBox2->SetChecked(formats.Jpg);
    CheckBox3->SetChecked(formats.Gif);
    // 7. The peak table's columns; the others keep the designed width.
    const int widths[][2] = {{0, 30}, {3, 45}, {4, 37}, {5, 65}, {8, 100}, {9, 45}};
    for (const auto& w : widths) StringGrid1->SetColWidth(w[0], w[1]);
    rtl::ChDir(workPath_);
    // 10.
    printer_ = std::make_unique<vcl::TPrinter>();
    // The resolution is kept in the view state because the printing methods take it from there.
    // PrinterSetup has to refresh both values whenever the printer may have changed.
    st_.view.PrinterDpiX = static_cast<int16_t>(printer_->DpiX());
    st_.view.PrinterDpiY = static_cast<int16_t>(printer_->DpiY());
    // Reached only when nothing above has thrown. FormClose writes the configuration back only
    // with this flag set, so it must stay after the last step that can fail.
    startedUp_ = true;
    FormResize();
}

// Copies the three boxes together, whichever one was ticked. FormClose calls it as well, before
// the configuration is written.
void TForm1::StorePictureFormats() {
    st_.pictures.Bmp = CheckBox1->Checked();
    st_.pictures.Jpg = CheckBox2->Checked();
    st_.pictures.Gif = CheckBox3->Checked();
}

void TForm1::FormClose(vcl::TCloseAction& action) {
    // A start-up that stopped half way holds no configuration worth keeping: writing it back
    // would replace the installation's files with empty values.
    if (!startedUp_) return;
    StorePictureFormats();
    // The chooser's folder is taken over only when a chromatogram is open and the callback is set;
    // otherwise DataDir is written back as it stands in the state.
    if (ChromatogramOpen() && windows_.ChooserFolder) {
        const std::filesystem::path shown = windows_.ChooserFolder();
        // A folder whose name has no Windows Cyrillic spelling cannot be kept in "files.dat";
        // the data folder read at start stays then.
        if (auto name = rtl::TryCp1251NameOf(shown); name && !shown.empty())
            st_.files.DataDir = *name;
    }
    rtl::DirGuard back(workPath_);
    WriteConfiguration(st_, workPath_);
}

// The plot lies between the top of Edit1 and the top of Panel3, so it is only right once both have
// their new places. Panel3Resize cannot use this method, because the panel's top is not yet up to
// date there.
PlotFrame TForm1::CurrentPlotFrame() const {
    return ResizePlotFrame(PaintBox1->Width(), Edit1->Top(), Panel3->Top());
}

// Lays out what depends on the window's width, stores the plot frame for an open chromatogram and
// draws last, so that the drawing uses the new frame. FormCreate calls it once at its end for the
// first layout.
void TForm1::FormResize() {
    if (!Picture1) return;  // a resize while the controls are being made
    const int w = Width();
    if (WindowState() == vcl::wsMaximized) {
        Panel5->SetTop(Panel2->Top());
        Panel5->SetVisible(ChromatogramOpen());
        // In a maximized window there is room for Panel4 beside the right edge; otherwise it
        // returns to its designed place. ShowEditorReply later aligns it with Panel2 when the
        // editor opens.
        Panel4->SetLeft(w - kRightColumn);
        Picture3->SetWidth(kPicture3Width);
        Picture3->LoadFromFile(rtl::Resolve(workPath_ / "pic17.jpg").string());
        Picture3->Show();
    } else {
        Panel5->Hide();
        Picture3->Hide();
        Panel4->SetLeft(kPanel2MinLeft);
    }
    Edit1->SetWidth(w - 80);
    // Follows the right edge but never runs over the tool buttons: a width of 800 gives 560, while
    // a width of 600 would give 360 and is held at 392.
    Panel2->SetLeft(std::max(kPanel2MinLeft, w - kRightColumn));
    SpeedButton10->SetLeft(w - 65);
    SpeedButton35->SetLeft(w - 40);
    Picture1->SetLeft((w - kPicture1Width) / 2);
    // Centres the picture between the top of Edit1 and the bottom, less 95. With Edit1 at 36 and a
    // client height of 560 the top is 36 + 429 / 2 = 250.
    Picture1->SetTop(Edit1->Top() + (ClientHeight() - Edit1->Top() - 95) / 2);
    if (ChromatogramOpen()) {
        StorePlotFrame(st_.view, CurrentPlotFrame());
        // The buttons beside the grid need room. The grid is 575 wide, so the limit is 591 after
        // the 48 are taken off: a width of 639 shows SpeedButton22 and SpeedButton30, 638 hides
        // them.
        const bool room = !(w - 48 < StringGrid1->Width() + 16);
        SpeedButton22->SetVisible(room);
        SpeedButton30->SetVisible(room);
    }
    RepaintView();
}

void TForm1::Panel3Resize() {
    // The panel stands at the bottom of the client area; its new top follows from its new
    // height before the neighbours are laid out again.
    const int panel3Top = ClientArea()->height() - Panel3->Height();
    const PlotFrame f = SplitterPlotFrame(PaintBox1->Width(), Edit1->Top(), panel3Top);
    // StorePlotFrame also writes BaseRow. Without a chromatogram the old value is put back below,
    // so moving the panel over an empty window does not change it.
    const int16_t baseRow = st_.view.BaseRow;
    StorePlotFrame(st_.view, f);
    if (!ChromatogramOpen()) st_.view.BaseRow = baseRow;
    Label4->SetTop(MarkingLabelTop(f.FrameBottom));
    StringGrid1->SetHeight(Panel3->Height() - kGridBelowTitle);
    // The new frame has to be in the state before this, since the drawing reads it from there.
    // Over an empty window the paint box is repainted by its own OnResize.
    if (ChromatogramOpen()) RepaintView();
}

// Draws the whole view anew from the state, so commands change st_ first and call this afterwards.
// It may be called before the paint box exists and then does nothing.
void TForm1::RepaintView() {
    if (!PaintBox1) return;
    vcl::TCanvas& c = PaintBox1->Canvas();
    if (st_.view.ViewState == ViewNothing) {
        DrawRestPattern(c, PaintBox1->Width(), PaintBox1->Height());
    } else {
        // What lies outside the frame shows the window's face, as behind a control that
        // keeps no picture of its own.
        c.Brush.Color = vcl::clBtnFace;
        c.Brush.Style = vcl::bsSolid;
        c.FillRect(vcl::Rect(0, 0, PaintBox1->Width(), PaintBox1->Height()));
        // The axis returned belongs to the picture now on screen. PaintBox1MouseUp hands it to
        // ApplySetting with the corners of a rectangle drawn over that same picture.
        axis_ = proc::Repaint(c, st_);
        // The model comes after Repaint because it lies over the curve; drawn earlier, it would be
        // covered.
        if (st_.view.ClickMode == ModelShown) DrawGroupModel(c, st_);
        ShowRulerReadout();
    }
    // The drawing went to the canvas the paint box keeps; this brings it to the screen.
    PaintBox1->Invalidate();
}

void TForm1::ShowRulerReadout() {
    const RulerReadout r = ComputeRulerReadout(st_);
    Label1->SetCaption(r.Time);
    Label2->SetCaption(r.Signal);
    Label3->SetCaption(r.Temperature);
}

// A fragment can be chosen over any open chromatogram, a setting only in the state ViewShown.
// Arming again replaces the earlier choice and drops a drag in progress.
void TForm1::Arm(Rectangle r) {
    if (!ChromatogramOpen()) return;
    if (r == Rectangle::Setting && st_.view.ViewState != ViewShown) return;
    armed_ = r;
    dragging_ = false;
    ForgetOverlays(st_.view);
}

// The rubber band of an armed rectangle: NOT-XOR, so drawing it again takes it away.
void TForm1::DrawBand() {
    vcl::TCanvas& c = PaintBox1->Canvas();
    c.Pen.Color = vcl::clRed;
    c.Pen.Mode = vcl::pmNotXor;
    c.Pen.Width = 1;
    c.Brush.Style = vcl::bsClear;
    c.Rectangle(origin_.x, origin_.y, corner_.x, corner_.y);
    // The canvas is shared with the other drawing methods, so the pen mode and brush style are put
    // back. A pen left in NOT-XOR would make the next lines mix with what lies under them.
    c.Pen.Mode = vcl::pmCopy;
    c.Brush.Style = vcl::bsSolid;
    PaintBox1->Invalidate();
}

// The first call removes the band at the old corner, the second draws it at the new one. corner_
// must change only between the two, or the first call would miss the old band and leave its trace.
void TForm1::PaintBox1MouseMove(vcl::TShiftState, int x, int y) {
    if (!dragging_) return;
    DrawBand();
    // Only the top is limited: with PlotTop at 60 a pointer at y = 40 gives a corner at 60.
    corner_ = {x, std::max(y, int(st_.view.PlotTop))};
    DrawBand();
}

// The band is removed before the corner takes its last position. The arming is used up here, and
// armed_ is copied and cleared before the rectangle is applied, so the next press moves the ruler
// again.
void TForm1::PaintBox1MouseUp(vcl::TMouseButton, vcl::TShiftState, int x, int y) {
    if (!dragging_) return;
    DrawBand();
    corner_ = {x, std::max(y, int(st_.view.PlotTop))};
    dragging_ = false;
    const Rectangle r = armed_;
    armed_ = Rectangle::None;
    if (r == Rectangle::Fragment) {
        ApplyFragment(st_.view, origin_.x, origin_.y, corner_.x, corner_.y);
        RepaintView();
    } else if (r == Rectangle::Setting) {
        ApplySetting(st_, axis_, origin_.x, origin_.y, corner_.x, corner_.y);
        // ApplySetting works on the processing state, so the parameter window is refreshed and the
        // chromatogram is then opened again with that state.
        RefreshParameterGrid();
        OpenChromatogram(st_, *runUi_);
    }
}

// With a rectangle armed the press only starts the drag and returns, leaving the ruler and the
// grid alone. Otherwise it moves the ruler to the pointer.
void TForm1::PaintBox1MouseDown(vcl::TMouseButton, vcl::TShiftState, int x, int y) {
    if (!ChromatogramOpen()) return;
    ViewStateRecord& v = st_.view;
    if (armed_ != Rectangle::None) {
        origin_ = corner_ = {x, std::max(y, int(v.PlotTop))};
        dragging_ = true;
        DrawBand();
        return;
    }
    vcl::TCanvas& c = PaintBox1->Canvas();
    // The ruler is drawn at its old column and, after the change, at the new one. MouseColumn has
    // to be changed between the two calls.
    DrawRuler(c, v);
    // Clamped as a signed number before the cast: with PlotLeft at 40 a pointer at x = -5 gives
    // 40, where a bare cast to uint16_t would give 65531.
    v.MouseColumn = static_cast<uint16_t>(std::clamp(x, int(v.PlotLeft), int(v.PlotRight)));
    DrawRuler(c, v);
    PaintBox1->Invalidate();
    ShowRulerReadout();
    // The grid stays disabled until Panel3 is clicked.
    StringGrid1->SetEnabled(false);
}

// Editor commands identify the peaks again, which rewrites "stt.dat" and "grad.dat", and may
// store the archive: they keep the working folder like a run does.
void TForm1::LeaveEditor() {
    const FolderGuard hold(WorkDirPath(st_.files), *runUi_);
    // Without the folder nothing is done and the editor stays as it was.
    if (!hold) return;
    // The qualified name is needed: inside the class a plain LeaveEditor would find this method
    // and not the function of the namespace.
    ShowEditorReply(proc::LeaveEditor(st_, editor_));
}

// The common way for the editor buttons, their letter keys and the click in the paint box. The
// command changes the state and the session and returns a reply; ShowEditorReply alone touches the
// controls. The guard is held until the reply has been shown.
void TForm1::EditorCommand(EditorReply (*command)(ProcState&, EditorSession&)) {
    if (!ChromatogramOpen()) return;
    const FolderGuard hold(WorkDirPath(st_.files), *runUi_);
    if (!hold) return;
    ShowEditorReply(command(st_, editor_));
}

// Carries out a reply in a fixed order: panels, prompt, drawing, notices, and only then the
// failure. The screen thus matches the state before the exception leaves, and modeling starts only
// when there was none.
void TForm1::ShowEditorReply(const EditorReply& r) {
    if (r.HideSubstanceBox) ComboBox1->Hide();
    if (r.Panels == EditorPanels::Editor || r.Panels == EditorPanels::Groups) {
        // In the group mode only SpeedButton18 and SpeedButton19 remain on the panel; the other
        // three come back with the full editor.
        const bool all = r.Panels == EditorPanels::Editor;
        for (auto* b : {SpeedButton17, SpeedButton20, SpeedButton21}) b->SetVisible(all);
        Panel4->SetLeft(Panel2->Left());
        Panel4->SetTop(Panel2->Top());
        Panel4->Show();
        Panel2->Hide();
        Label4->SetTop(MarkingLabelTop(st_.view.FrameBottom));
        Label4->Show();
    } else if (r.Panels == EditorPanels::Plain) {
        Panel2->Show();
        Panel4->Hide();
        Label4->Hide();
    }
    if (r.Acted && !r.Prompt.empty()) Label4->SetCaption(r.Prompt);
    if (r.Redraw) RepaintView();
    for (const std::string& notice : r.Notices) vcl::Dialogs::Information(notice);
    if (r.Failure) std::rethrow_exception(r.Failure);
    if (r.GroupModeling && windows_.Form15) windows_.Form15->ChooseGroup();
}

// Replaces the table on the panel and clears beneath_, so a newly shown table also ends the
// suitability view. The flag peakTable says whether names in column 8 may be chosen;
// StringGrid1Click refuses otherwise.
void TForm1::ShowGrid(const PeakGrid& grid, bool peakTable) {
    peakTableShown_ = peakTable;
    shownColour_ = grid.Colour;
    beneath_.reset();
    ComboBox1->Hide();
    StaticText1->SetCaption(grid.Title);
    Label5->SetCaption(grid.Caption);
    SpeedButton23->SetVisible(grid.CalibButton);
    // The colour is stored as 0xRRGGBB and taken apart byte by byte: 0xC0A080 becomes red 192,
    // green 160, blue 128. shownColour_ keeps the stored form, which ToggleSuitability needs to
    // show this table again.
    const vcl::TColor colour =
        vcl::RGB((grid.Colour >> 16) & 0xFF, (grid.Colour >> 8) & 0xFF, grid.Colour & 0xFF);
    gridColour_ = colour;
    StringGrid1->SetGridColor(colour);
    StringGrid1->SetFixedColor(colour);
    // One row is fixed, so the grid keeps at least one more: an empty grid or a lone header still
    // gives 2 rows.
    StringGrid1->SetRowCount(std::max<int>(2, static_cast<int>(grid.Rows.size())));
    StringGrid1->ClearCells();
    for (std::size_t r = 0; r < grid.Rows.size(); ++r)
        for (int col = 0; col < GridColumns; ++col)
            StringGrid1->SetCell(col, static_cast<int>(r), grid.Rows[r][col]);
    // Row 0 is the header, so 0 here means that no cell is to be selected.
    if (grid.CurrentRow > 0) StringGrid1->Select(grid.CurrentCol, grid.CurrentRow);
    StringGrid1->Invalidate();
}

// Navy text on the grid's colour; a row whose substance is unknown is grey, the standard's
// row teal.
void TForm1::StringGrid1DrawCell(int col, int row, const vcl::TRect& rect, vcl::TGridDrawState) {
    vcl::TCanvas& c = StringGrid1->Canvas();
    // The shade of the whole row depends on the name in column 8, whichever cell is being drawn.
    // The header is left out, as its text there is a title and not a substance.
    const RowShade shade = row == 0 ? RowShade::Normal : ShadeOf(StringGrid1->Cell(8, row));
    const uint32_t back = RowBackground(shade, Silver);
    c.Brush.Style = vcl::bsSolid;
    // Ordinary rows take the colour ShowGrid stored for this table; only the marked rows use the
    // one RowBackground gives.
    c.Brush.Color = shade == RowShade::Normal
                        ? gridColour_
                        : vcl::RGB((back >> 16) & 0xFF, (back >> 8) & 0xFF, back & 0xFF);
    c.FillRect(rect);
    c.Font.Color = vcl::clNavy;
    c.Font.Orientation = 0;
    c.TextOut(rect.Left, rect.Top, StringGrid1->Cell(col, row));
}

void TForm1::AcceptSelection() {
    // Passes on the name RequestSecond kept, because by this time the chooser may have put another
    // file name into the state.
    AcceptChooserSelection(st_, *runUi_, subtractedName_.str());
}

void TForm1::RequestSecond(bool subtract) {
    if (st_.view.ViewState != ViewShown) return;
    if (subtract) {
        // The current name is saved before the chooser opens, since the selection is handed over
        // in the same ChromFileName.
        subtractedName_ = st_.files.ChromFileName.str();
        st_.view.SecondLoad = true;
        st_.view.SubtractMode = true;
    } else {
        st_.view.SecondLoad = true;
        ++st_.view.OverlayCount;
    }
    ShowForm(windows_.Form17);
}

void TForm1::StringGrid1Click() {
    const int col = StringGrid1->Col(), row = StringGrid1->Row();
    // The row must hold a peak: rows count from 1, as peaks do, and the grid may have more rows
    // than there are peaks. Over the suitability view peakTableShown_ is false, so the box does
    // not open there.
    if (!peakTableShown_ || col != 8 || row < 1 || row > st_.peaks.Count) {
        ComboBox1->Hide();
        return;
    }
    std::vector<std::string> names = SubstanceChoices(st_.files);
    // The list gets exactly 64 entries: 3 names are followed by 61 blank ones, and names past the
    // 64th are dropped.
    names.resize(64);
    ComboBox1->SetItems(names);
    const vcl::TRect cell = StringGrid1->CellRect(col, row);
    // The cell's rectangle is relative to the grid, the box's to the panel. The box is at least
    // 120 wide although the name column is only 100.
    ComboBox1->SetBounds(StringGrid1->Left() + cell.Left, StringGrid1->Top() + cell.Top,
                         std::max(cell.Width(), 120), 22);
    ComboBox1->SetText(StringGrid1->Cell(col, row));
    ComboBox1->Show();
    ComboBox1->raise();
}

void TForm1::ComboBox1Change() {
    const int i = ComboBox1->ItemIndex(), row = StringGrid1->Row();
    // An index below 0 means that nothing is chosen. The row is checked again because it is used
    // as an index into Substance.
    if (i < 0 || row < 1 || row > st_.peaks.Count) return;
    const std::string name = ComboBox1->Item(i);
    StringGrid1->SetCell(8, row, name);
    // The name is stored in the peaks before the processing run below starts, so the run can work
    // with the new choice.
    st_.peaks.Substance[row] = name;
    ComboBox1->Hide();
    SpeedButton8Click();
    RepaintView();
}

// The shown table goes into the active calibration as its last table.
void TForm1::SpeedButton23Click() {
    // Closes the cell editor before the cells are read.
    StringGrid1->SetEditorMode(false);
    const FolderGuard hold(WorkDirPath(st_.files), *runUi_);
    if (!hold) return;
    std::vector<CalibEntryRow> rows;
    for (int r = 1; r < StringGrid1->RowCount(); ++r)
        rows.push_back({StringGrid1->Cell(5, r), StringGrid1->Cell(7, r), StringGrid1->Cell(8, r),
                        StringGrid1->Cell(9, r)});
    if (AppendToCalibration(st_.files, st_.chrom, st_.peaks, rows) == EntryOutcome::Unterminated)
        vcl::Dialogs::Information(UnterminatedCalibText(st_.files));
}

void TForm1::SpeedButton8Click() {
    // The picture's name is kept from the latest run because SpeedButton30Click puts it into the
    // HTML protocol.
    pictureName_ = ProcessingRun(st_, *runUi_).PictureName;
}

void TForm1::Edit1KeyPress(char& key) {
    if (key != '\r') return;
    key = 0;
    if (!ChromatogramOpen()) return;
    StoreRunNote(st_, Edit1->Text());
    Edit1->SetEnabled(false);
    RepaintView();
}

// The passport window changed the chromatogram's file: it is opened again.
void TForm1::FormActivate() {
    if (st_.view.PassportChanged) OpenChromatogram(st_, *runUi_);
}

void TForm1::FormKeyDown(uint16_t& key, vcl::TShiftState shift) {
    // Help works without a chromatogram and while typing, so it comes before the test below. F1
    // with a modifier is not taken here.
    if (key == vcl::VK_F1 && shift == 0) {
        ShowHelp();
        key = 0;
        return;
    }
    if (!ChromatogramOpen() || Typing()) return;
    void (*op)(ProcState&) = nullptr;
    switch (key) {
        case vcl::VK_RIGHT:
            op = [](ProcState& s) { WindowRight(s.view); };
            break;
        case vcl::VK_LEFT:
            op = [](ProcState& s) { WindowLeft(s.view); };
            break;
        case vcl::VK_UP:
            op = [](ProcState& s) { ZoomIn(s.view); };
            break;
        case vcl::VK_DOWN:
            op = [](ProcState& s) { ZoomOut(s.view); };
            break;
        default:
            // The key is left as it is, so the focused control still gets it.
            return;
    }
    key = 0;
    ViewCommand(op);
}

// Passed to ViewCommand by address like a free function, so it must not depend on the form.
void TForm1::ToggleTemperature(ProcState& st) {
    st.view.ShowTemperature = !st.view.ShowTemperature;
}

// Guards, changes the state and then repaints, so an operation given to it need neither test for a
// chromatogram nor draw.
void TForm1::ViewCommand(void (*op)(ProcState&)) {
    if (!ChromatogramOpen()) return;
    op(st_);
    RepaintView();
}

// The run note and the panels' number boxes keep their keys: a letter, a minus, an arrow or
// Enter typed there is text, not a command of the view.
bool TForm1::Typing() const {
    const QWidget* w = ActiveControl();
    // The edits are listed by hand: one added to this window has to be added here too, or its
    // letters would act as commands.
    for (const vcl::TEdit* e : {Edit1, Edit2, Edit3, Edit5, Edit6, Edit7})
        if (w == e) return true;
    return false;
}

void TForm1::HideShown(vcl::TForm* form) {
    if (form && form->Visible()) form->Hide();
}

void TForm1::FormKeyPress(char& key) {
    // Enter in the editor leaves it and processes the marking as edited.
    const uint8_t state = st_.view.ViewState;
    // Covers the states from ViewShown to ViewGroups by their order. A processed chromatogram is
    // not run again by Enter, and Enter in an edit is left to that edit.
    if (key == '\r' && state >= ViewShown && state <= ViewGroups && !Typing()) {
        key = 0;
        SpeedButton8Click();
        return;
    }
    if (key == 27) {
        // The editor is left before the windows are hidden. The key is not cleared in this branch,
        // so an edit with an Escape of its own, such as Edit7, still receives it.
        if (st_.view.ViewState == ViewEditor || st_.view.ViewState == ViewGroups) LeaveEditor();
        HideShown(windows_.Form2);
        HideShown(windows_.Form3);
        HideShown(windows_.Form4);
        HideShown(windows_.Form16);
        HideShown(windows_.Form17);
        if (Panel7->Visible()) Panel7->Hide();
        return;
    }
    // Letters are commands only while the run note is not being typed.
    if (!ChromatogramOpen() || Typing()) return;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF, and letters above 127 are negative where char is signed.
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
    switch (c) {
        case 'T':
            ShowForm(windows_.Form4);
            break;
        case 'M':
            ViewCommand([](ProcState& s) { OriginalScale(s.view); });
            break;
        case 'O':
            ViewCommand(Overview);
            break;
        case 'U':
            ViewCommand(ToggleTemperature);
            break;
        case 'F':
            Arm(Rectangle::Fragment);
            break;
        case 'W':
            if (st_.view.ViewState != ViewShown) return;
            Arm(Rectangle::Setting);
            break;
        case 'N':
        case 'S':
            if (st_.view.ViewState != ViewShown) return;
            // Both keys share the branch; only 'S' asks for subtraction.
            RequestSecond(c == 'S');
            break;
        case 'Z':
            SavePictureOnDemand(st_, *runUi_);
            break;
        case 'L':
            if (st_.view.ViewState != ViewProcessed) return;
            SpeedButton24Click();
            break;
        case 'K':
            EditorCommand(ToggleEditor);
            break;
        case 'G':
            EditorCommand(GroupMarking);
            break;
        case 'D':
            EditorCommand(DeleteCommand);
            break;
        case 'I':
            EditorCommand(InsertCommand);
            break;
        case 'C':
            EditorCommand(CorrectCommand);
            break;
        case 'A':
            EditorCommand(ReferenceCommand);
            break;
        case '-':
            if (st_.view.ViewState != ViewShown) return;
            ViewCommand([](ProcState& s) {
                InvertShown(s.chrom);
                ForgetOverlays(s.view);
            });
            break;
        default:
            return;
    }
    // Reached only by the branches that end in break, which marks the key as used. Those that
    // return leave it for the focused control.
    key = 0;
}

// The printer's resolution decides every size on a printed page, so it is read again after
// the printer may have changed.
void TForm1::PrinterSetup() {
    printer_->ExecuteSetup();
    if (WindowState() != vcl::wsMaximized) {
        Panel2->Hide();
        Panel5->Hide();
    }
    st_.view.PrinterDpiX = static_cast<int16_t>(printer_->DpiX());
    st_.view.PrinterDpiY = static_cast<int16_t>(printer_->DpiY());
}

// The signal goes out as points, a fiftieth of them unless the user asks for more.
void TForm1::ShowPointExport() {
    if (!ChromatogramOpen()) return;
    // Integer division: 18000 points suggest 360, and fewer than 50 points suggest 0.
    Edit7->SetText(rtl::Str(static_cast<int64_t>(st_.chrom.PointCount / 50), 0));
    Panel6->Show();
    Panel6->raise();
    Edit7->SetFocus();
}

// Anything other than Modify gets Panel9, so callers must pass only the two kinds that have a
// panel; RecalculateTable tests for that first.
TForm1::RecalcPanel TForm1::PanelOf(Recalculation r) {
    if (r == Recalculation::Modify) return {Panel8, Edit2, Edit3, HelpModification};
    return {Panel9, Edit5, Edit6, HelpNormalConditions};
}

// The panels rework a processed table only; they offer the values entered last.
void TForm1::ShowRecalculationPanel(Recalculation r) {
    if (st_.view.ViewState != ViewProcessed) return;
    const RecalcPanel p = PanelOf(r);
    // The topic is saved before the panel's own replaces it below; CancelRecalculation puts it
    // back.
    st_.view.SavedHelpTopic = st_.view.HelpTopic;
    const auto texts = PanelTexts(ReadPanelValues(st_.files, r));
    p.first->SetText(texts[0]);
    p.second->SetText(texts[1]);
    p.panel->Show();
    p.panel->raise();
    p.first->SetFocus();
    st_.view.HelpTopic = p.topic;
}

// What was typed is kept for the next time, as a recalculation keeps it.
void TForm1::CancelRecalculation(Recalculation r) {
    const RecalcPanel p = PanelOf(r);
    const FolderGuard hold(WorkDirPath(st_.files), *runUi_);
    // Tested before the panel is hidden: if the folder cannot be had, the panel stays open with
    // what was typed.
    if (!hold) return;
    p.panel->Hide();
    WritePanelValues(st_.files, r, PanelEdits(r, p.first->Text(), p.second->Text(), false));
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
}

// "tabl.txt" is rewritten and the panel's file stored: the folder is kept like a run keeps it.
void TForm1::RecalculateTable(Recalculation r) {
    const FolderGuard hold(WorkDirPath(st_.files), *runUi_);
    if (!hold) return;
    RecalcResult result;
    if (r == Recalculation::Modify || r == Recalculation::NormalConditions) {
        const RecalcPanel p = PanelOf(r);
        p.panel->Hide();
        // Hiding the panel does not empty its edits, so their texts can still be read here.
        result = RecalculateFromPanel(st_.files, r, p.first->Text(), p.second->Text());
    } else {
        result = Recalculate(st_.files, r);
    }
    // A refused recalculation is only reported; the table on screen stays as it was.
    if (!result) {
        runUi_->Info(result.Refusal);
        return;
    }
    runUi_->ShowRecalculated(r, result.Values, st_);
}

std::vector<GridCells> TForm1::GridDataRows() const {
    // While the suitability view is shown, the rows come from the table it covers, so the
    // protocols go on using that one. Its first row is the header, which ToggleSuitability puts in
    // before anything else, so skipping one row is valid.
    if (beneath_)
        return {beneath_->grid.Rows.begin() + 1, beneath_->grid.Rows.end()};
    std::vector<GridCells> rows;
    for (int r = 1; r < StringGrid1->RowCount(); ++r) {
        GridCells& cells = rows.emplace_back();
        for (int c = 0; c < GridColumns; ++c) cells[c] = StringGrid1->Cell(c, r);
    }
    return rows;
}

void TForm1::SpeedButton30Click() {
    const ProtocolInput in{GridDataRows(), st_.chrom.RunNote.str(), pictureName_};
    const ProtocolResult r = GenerateProtocol(workPath_, rtl::VdDocDir(), in);
    // In base mode there is no page to open; the caption is the only sign of it.
    if (r.Base) {
        SetCaption("Base");
        return;
    }
    vcl::ShellOpen(r.Page.string());
}

void TForm1::SpeedButton22Click() {
    PrintDocument(*printer_, W("Таблица и паспорт"), [this](PageStream& pages) {
        PrintTableAndPassport(st_.files, st_.view.PrinterDpiX, pages);
    });
}

void TForm1::SpeedButton16Click() {
    if (!ChromatogramOpen()) return;
    PrintDocument(*printer_, W("Изображение"), [this](PageStream& pages) {
        PrintPicture(st_, st_.view.PrinterDpiX, st_.view.PrinterDpiY, pages);
    });
}

void TForm1::SpeedButton25Click() {
    ExcelInput in{GridDataRows(), StringGrid1->Cell(7, 0), st_.files.ChromFileName.str(),
                  st_.chrom.RunNote.str(), ChromPathOf(st_.files)};
    vcl::ShellOpen(ExportProtocol(workPath_, rtl::VdDocDir(), in).Workbook.string());
}

void TForm1::SpeedButton37Click() {
    Panel6->Hide();
    const int64_t n = rtl::ValInt(Edit7->Text());
    const std::filesystem::path out =
        ExportPoints(st_, int(std::clamp<int64_t>(n, 0, MaxPoints + 1)), rtl::VdDocDir());
    // An empty path means there is no file to open.
    if (!out.empty()) vcl::ShellOpen(out.string());
}

// The protocol last generated, in the desktop's viewer; base mode keeps its rows in its own page.
void TForm1::OpenLastProtocol() {
    vcl::ShellOpen(LastProtocolPage(workPath_, rtl::VdDocDir()).string());
}

// A group of unresolved peaks is modeled over a processed table only.
void TForm1::SpeedButton24Click() {
    if (st_.view.ViewState == ViewProcessed && windows_.Form15)
        windows_.Form15->StartGroupModeling();
}

vcl::TCanvas& TForm1::ViewCanvas() {
    return PaintBox1->Canvas();
}

// To be called after drawing on ViewCanvas, which by itself changes only the kept picture.
void TForm1::ViewDrawn() {
    PaintBox1->Invalidate();
}

// Answers from the covered table while the suitability view is shown, as GridDataRows does, but
// here row 0 is the header. A cell outside the covered table gives an empty string.
std::string TForm1::PeakGridCell(int col, int row) {
    if (beneath_) {
        const auto& rows = beneath_->grid.Rows;
        return row >= 0 && std::size_t(row) < rows.size() && col >= 0 && col < GridColumns
                   ? rows[std::size_t(row)][std::size_t(col)]
                   : std::string();
    }
    return StringGrid1->Cell(col, row);
}

void TForm1::ShowPeakTable() {
    ShowGrid(PeakTableGrid(st_), true);
}

// Only a processed chromatogram has the suitability table of its own run.
void TForm1::ToggleSuitability() {
    if (beneath_) {
        // Moved out first because ShowGrid clears beneath_: a reference into it would be left
        // without its object while the grid is still being filled.
        CoveredTable covered = std::move(*beneath_);
        ShowGrid(covered.grid, covered.peakTable);
        return;
    }
    // Tested after the way back, so an open view can be closed in any state.
    if (st_.view.ViewState != ViewProcessed) return;
    // The copy is taken from the controls rather than computed again, so the table returns as it
    // stood. With 5 peaks it holds the header and 5 rows.
    CoveredTable covered;
    covered.peakTable = peakTableShown_;
    covered.grid.Title = StaticText1->Caption();
    covered.grid.Caption = Label5->Caption();
    covered.grid.CalibButton = SpeedButton23->Visible();
    covered.grid.Colour = shownColour_;
    GridCells header;
    for (int c = 0; c < GridColumns; ++c) header[c] = StringGrid1->Cell(c, 0);
    covered.grid.Rows.push_back(header);
    // beneath_ is still empty here, so GridDataRows reads the live grid.
    for (GridCells& row : GridDataRows()) covered.grid.Rows.push_back(std::move(row));
    runUi_->ShowTableView(SuitabilityGrid(st_.files), st_);
    // Set only after the view is shown, since ShowGrid would clear it. From here on GridDataRows
    // and PeakGridCell answer from the copy.
    beneath_ = std::move(covered);
}

void TForm1::RefreshParameterGrid() {
    // The window may not exist yet; there is then nothing to refresh.
    if (windows_.Form3) windows_.Form3->ShowParameters();
}

void TForm1::RefreshPassportGrid() {
    if (windows_.Form4) windows_.Form4->FillPassportGrid();
}

// Drops the shown table together with one covered by the suitability view, so the next toggle
// cannot bring back an earlier run. Two empty rows remain, and GridDataRows then returns a single
// blank row.
void TForm1::CloseTable() {
    peakTableShown_ = false;
    beneath_.reset();
    ComboBox1->Hide();
    StringGrid1->ClearCells();
    StringGrid1->SetRowCount(2);
    Panel3->SetHeight(4);
}

void TForm1::ShowForm(vcl::TForm* form) {
    // A null window is skipped, so menu entries and keys need no test of their own.
    if (form) form->Show();
}

void TForm1::ShowHelp() {
    // The topic comes from the state, so help follows what is open, such as a recalculation panel
    // that has set its own.
    if (windows_.Form2) windows_.Form2->ShowTopic(st_.view.HelpTopic);
}

}  // namespace vd::proc
