// The processing program's main window: start-up, shutdown and layout of the chromatogram
// view, its tool panels and the peak table panel.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/rtl/shortstring.h"
#include "platform/vcl/vcl.h"
#include "proc/core/drawing.h"
#include "proc/run/editor.h"
#include "proc/core/state.h"
#include "proc/app/main_run_ui.h"
#include "proc/calib/recalc.h"
#include "proc/core/plot_frame.h"
#include "proc/core/ui/proc_windows.h"
#include "proc/modeling/ui/metmod3.h"
#include "proc/reports/tables.h"

namespace vd::proc {

class TForm1 : public vcl::TForm, public GroupModelingView {
public:
    TForm1(ProcState& state, ProcWindows& windows);
    ~TForm1() override;

    void FormCreate() override;
    void FormClose(vcl::TCloseAction& action) override;
    void FormResize() override;
    void FormActivate() override;
    void FormKeyDown(uint16_t& key, vcl::TShiftState shift) override;
    void FormKeyPress(char& key) override;
    void Panel3Resize();
    void PaintBox1MouseDown(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    void PaintBox1MouseMove(vcl::TShiftState shift, int x, int y);
    void PaintBox1MouseUp(vcl::TMouseButton button, vcl::TShiftState shift, int x, int y);
    // The next drag on the plot marks a fragment to show ("Прямоугольный фрагмент (F)") or a
    // small peak whose size sets the filter time and the smallest peak ("Настройка (W)").
    enum class Rectangle { None, Fragment, Setting };
    void Arm(Rectangle r);
    void Disarm() {
        armed_ = Rectangle::None;
        dragging_ = false;
    }
    Rectangle Armed() const { return armed_; }
    void StringGrid1DrawCell(int col, int row, const vcl::TRect& rect, vcl::TGridDrawState s);
    void SpeedButton8Click();
    void SpeedButton23Click();  // "St": the table into the active calibration
    // "Моделирование неразделенных пиков (L)": the group modeling window.
    void SpeedButton24Click();
    // A move about the view while a chromatogram is shown, then the view drawn anew.
    void ViewCommand(void (*op)(ProcState&));
    // "Вкл/вык графика температуры (U)"; the overlays stay.
    static void ToggleTemperature(ProcState& st);
    void Edit1KeyPress(char& key);

    // Draws the paint box as the state stands: the pattern while nothing is open, else the
    // chromatogram with its marking and ruler, and the ruler's readout.
    void RepaintView() override;
    void ShowRulerReadout();
    // Back from the marking editor or group marking to the plain view.
    void LeaveEditor();
    // A command or click of the marking editor, and what it asks the window to show.
    void EditorCommand(EditorReply (*command)(ProcState&, EditorSession&));
    void ShowEditorReply(const EditorReply& r);
    // A peak table or a table file in the grid of the table panel.
    // peakTable: the grid holds the rows of the open chromatogram's peaks, whose names can be
    // chosen in it.
    void ShowGrid(const PeakGrid& grid, bool peakTable = false);
    // A click on a name cell offers the calibration's substances; choosing one runs again.
    void StringGrid1Click();
    void ComboBox1Change();
    // What the chooser chose: opened, overlaid or subtracted.
    void AcceptSelection();
    // "Наложение (N)" and "Вычитание (S)": the chooser is shown for the second chromatogram.
    void RequestSecond(bool subtract);
    // The window side of opening and of the processing run.
    RunUi& Ui() override { return *runUi_; }
    // The group modeling's reach into the view and the peak grid.
    vcl::TCanvas& ViewCanvas() override;
    void ViewDrawn() override;
    std::string PeakGridCell(int col, int row) override;
    void ShowPeakTable() override;
    // The pictures of the last processing run ("gif" or their number).
    const std::string& PictureName() const { return pictureName_; }

    // "Протокол HTML" of the menu "Файл": opens the last generated protocol.
    void OpenLastProtocol();
    void SpeedButton30Click();
    void SpeedButton22Click();  // print the table and the passport
    void SpeedButton16Click();  // print the picture
    void SpeedButton25Click();  // the spreadsheet protocol
    void SpeedButton37Click();  // the point export
    std::vector<GridCells> GridDataRows() const;
    // "Принтер" and "Настройка принера".
    void PrinterSetup();
    // "Экспорт в Excel" of the menu: the panel asking how many points go out.
    void ShowPointExport();
    // "C'=a*C/b" (Panel8) and "Нормальные условия" (Panel9) over a processed table, and their
    // "Отмена".
    void ShowRecalculationPanel(Recalculation r);
    void CancelRecalculation(Recalculation r);
    // "Усреднение", "Нормализация" and the panels' "Пересчет": the table recalculated and
    // shown, or the box saying why it cannot be.
    void RecalculateTable(Recalculation r);
    // "Пригодность системы": the suitability table of the processed chromatogram over the
    // table shown, and back to that table the next time.
    void ToggleSuitability();
    bool SuitabilityShown() const { return beneath_.has_value(); }
    // The parameters window shows the method as the records now hold it.
    void RefreshParameterGrid();
    // The passport window shows the chromatogram as the records now hold it.
    void RefreshPassportGrid();
    // The table panel of an earlier run closed and emptied, for a file opened anew.
    void CloseTable();

    // Context help at the current topic (F1, "Помощь", the "?" buttons of every window).
    void ShowHelp();
    // The designed caption; opening a chromatogram appends the file's name to it.
    const std::string& BaseCaption() const { return baseCaption_.str(); }
    // The working folder as the host gives it (WorkDir is the same, cut to its capacity).
    const std::filesystem::path& WorkPath() const { return workPath_; }
    // Start-up ran to its end; shutdown writes the configuration back only then.
    bool StartedUp() const { return startedUp_; }
    PlotFrame CurrentPlotFrame() const;

    ProcState& State() { return st_; }
    vcl::TPrinter& Printer() { return *printer_; }

    // Designed controls, named as designed.
    vcl::TMainMenu* MainMenu1 = nullptr;
    vcl::TPaintBox* PaintBox1 = nullptr;
    vcl::TPanel* Panel3 = nullptr;  // peak table panel
    vcl::TSplitter* Splitter1 = nullptr;
    vcl::TStaticText* StaticText1 = nullptr;
    vcl::TLabel* Label5 = nullptr;
    vcl::TStringGrid* StringGrid1 = nullptr;
    vcl::TComboBox* ComboBox1 = nullptr;         // substance choice over the grid
    vcl::TSpeedButton* SpeedButton22 = nullptr;  // print table and passport
    vcl::TSpeedButton* SpeedButton23 = nullptr;  // into the calibration
    vcl::TSpeedButton* SpeedButton25 = nullptr;  // spreadsheet export
    vcl::TSpeedButton* SpeedButton30 = nullptr;  // HTML protocol
    vcl::TPanel* Panel1 = nullptr;               // tool buttons
    vcl::TSpeedButton* SpeedButton1 = nullptr;
    vcl::TSpeedButton* SpeedButton2 = nullptr;
    vcl::TSpeedButton* SpeedButton3 = nullptr;
    vcl::TSpeedButton* SpeedButton5 = nullptr;
    vcl::TSpeedButton* SpeedButton6 = nullptr;
    vcl::TSpeedButton* SpeedButton9 = nullptr;
    vcl::TSpeedButton* SpeedButton11 = nullptr;
    vcl::TSpeedButton* SpeedButton15 = nullptr;
    vcl::TSpeedButton* SpeedButton7 = nullptr;
    vcl::TSpeedButton* SpeedButton8 = nullptr;
    vcl::TSpeedButton* SpeedButton12 = nullptr;
    vcl::TSpeedButton* SpeedButton13 = nullptr;
    vcl::TSpeedButton* SpeedButton14 = nullptr;
    vcl::TSpeedButton* SpeedButton24 = nullptr;
    vcl::TSpeedButton* SpeedButton16 = nullptr;
    vcl::TSpeedButton* SpeedButton27 = nullptr;
    vcl::TPanel* Panel2 = nullptr;  // ruler readout
    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TPanel* Panel4 = nullptr;  // marking editor buttons
    vcl::TSpeedButton* SpeedButton17 = nullptr;
    vcl::TSpeedButton* SpeedButton18 = nullptr;
    vcl::TSpeedButton* SpeedButton19 = nullptr;
    vcl::TSpeedButton* SpeedButton20 = nullptr;
    vcl::TSpeedButton* SpeedButton21 = nullptr;
    vcl::TPanel* Panel5 = nullptr;  // invert, printer set-up, temperature graph
    vcl::TSpeedButton* SpeedButton26 = nullptr;
    vcl::TSpeedButton* SpeedButton4 = nullptr;
    vcl::TSpeedButton* SpeedButton28 = nullptr;
    vcl::TPanel* Panel7 = nullptr;  // picture formats
    vcl::TCheckBox* CheckBox1 = nullptr;
    vcl::TCheckBox* CheckBox2 = nullptr;
    vcl::TCheckBox* CheckBox3 = nullptr;
    vcl::TSpeedButton* SpeedButton29 = nullptr;
    vcl::TPanel* Panel6 = nullptr;  // point export to the spreadsheet
    vcl::TEdit* Edit7 = nullptr;
    vcl::TSpeedButton* SpeedButton37 = nullptr;
    vcl::TSpeedButton* SpeedButton36 = nullptr;
    vcl::TPanel* Panel8 = nullptr;  // C'=a*C/b
    vcl::TEdit* Edit2 = nullptr;
    vcl::TEdit* Edit3 = nullptr;
    vcl::TSpeedButton* SpeedButton31 = nullptr;
    vcl::TSpeedButton* SpeedButton32 = nullptr;
    vcl::TPanel* Panel9 = nullptr;  // normal conditions
    vcl::TEdit* Edit5 = nullptr;
    vcl::TEdit* Edit6 = nullptr;
    vcl::TSpeedButton* SpeedButton34 = nullptr;
    vcl::TSpeedButton* SpeedButton33 = nullptr;
    vcl::TEdit* Edit1 = nullptr;  // run note
    vcl::TSpeedButton* SpeedButton10 = nullptr;
    vcl::TSpeedButton* SpeedButton35 = nullptr;
    vcl::TLabel* Label4 = nullptr;  // marking editor prompt
    vcl::TImage* Picture1 = nullptr;
    vcl::TImage* Picture3 = nullptr;
    vcl::TImage* Image2 = nullptr;  // the captured frame

private:
    void CreateMenu();
    void CreateControls();
    void ShowForm(vcl::TForm* form);
    void HideShown(vcl::TForm* form);
    bool ChromatogramOpen() const { return st_.view.ViewState != ViewNothing; }
    bool Typing() const;
    void StorePictureFormats();
    struct RecalcPanel {
        vcl::TPanel* panel;
        vcl::TEdit* first;
        vcl::TEdit* second;
        uint16_t topic;
    };
    RecalcPanel PanelOf(Recalculation r);

    ProcState& st_;
    ProcWindows& windows_;
    std::filesystem::path workPath_;
    rtl::ShortString<64> baseCaption_;
    std::unique_ptr<vcl::TPrinter> printer_;
    std::unique_ptr<MainRunUi> runUi_;
    AxisScale axis_;
    Rectangle armed_ = Rectangle::None;
    bool dragging_ = false;
    vcl::TPoint origin_, corner_;
    void DrawBand();
    vcl::TColor gridColour_ = vcl::clSilver;
    bool peakTableShown_ = false;
    uint32_t shownColour_ = Silver;  // of the grid last shown, as PeakGrid gives it
    // The table the suitability view covers: what the protocols, recalculations and models go
    // on reading as the grid's rows while it is shown.
    struct CoveredTable {
        PeakGrid grid;
        bool peakTable = false;
    };
    std::optional<CoveredTable> beneath_;
    std::string pictureName_;
    rtl::ShortString<64> subtractedName_;
    bool startedUp_ = false;
    EditorSession editor_;
};

}  // namespace vd::proc
