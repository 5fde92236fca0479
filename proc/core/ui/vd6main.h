// The processing program's main window: start-up, shutdown and layout of the chromatogram
// view, its tool panels and the peak table panel.
#pragma once
#include <filesystem>
#include <memory>
#include <string>

#include "platform/rtl/shortstring.h"
#include "platform/vcl/vcl.h"
#include "proc/core/state.h"
#include "proc/core/ui/plot_frame.h"
#include "proc/core/ui/proc_windows.h"

namespace vd::proc {

class TForm1 : public vcl::TForm {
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
    void PaintBox1Paint();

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
    vcl::TMainMenu* MainMenu1;
    vcl::TPaintBox* PaintBox1;
    vcl::TPanel* Panel3;  // peak table panel
    vcl::TSplitter* Splitter1;
    vcl::TStaticText* StaticText1;
    vcl::TLabel* Label5;
    vcl::TStringGrid* StringGrid1;
    vcl::TComboBox* ComboBox1;         // substance choice over the grid
    vcl::TSpeedButton* SpeedButton22;  // print table and passport
    vcl::TSpeedButton* SpeedButton23;  // into the calibration
    vcl::TSpeedButton* SpeedButton25;  // spreadsheet export
    vcl::TSpeedButton* SpeedButton30;  // HTML protocol
    vcl::TPanel* Panel1;               // tool buttons
    vcl::TSpeedButton* SpeedButton1;
    vcl::TSpeedButton* SpeedButton2;
    vcl::TSpeedButton* SpeedButton3;
    vcl::TSpeedButton* SpeedButton5;
    vcl::TSpeedButton* SpeedButton6;
    vcl::TSpeedButton* SpeedButton9;
    vcl::TSpeedButton* SpeedButton11;
    vcl::TSpeedButton* SpeedButton15;
    vcl::TSpeedButton* SpeedButton7;
    vcl::TSpeedButton* SpeedButton8;
    vcl::TSpeedButton* SpeedButton12;
    vcl::TSpeedButton* SpeedButton13;
    vcl::TSpeedButton* SpeedButton14;
    vcl::TSpeedButton* SpeedButton24;
    vcl::TSpeedButton* SpeedButton16;
    vcl::TSpeedButton* SpeedButton27;
    vcl::TPanel* Panel2;  // ruler readout
    vcl::TLabel* Label1;
    vcl::TLabel* Label2;
    vcl::TLabel* Label3;
    vcl::TPanel* Panel4;  // marking editor buttons
    vcl::TSpeedButton* SpeedButton17;
    vcl::TSpeedButton* SpeedButton18;
    vcl::TSpeedButton* SpeedButton19;
    vcl::TSpeedButton* SpeedButton20;
    vcl::TSpeedButton* SpeedButton21;
    vcl::TPanel* Panel5;  // invert, printer set-up, temperature graph
    vcl::TSpeedButton* SpeedButton26;
    vcl::TSpeedButton* SpeedButton4;
    vcl::TSpeedButton* SpeedButton28;
    vcl::TPanel* Panel7;  // picture formats
    vcl::TCheckBox* CheckBox1;
    vcl::TCheckBox* CheckBox2;
    vcl::TCheckBox* CheckBox3;
    vcl::TSpeedButton* SpeedButton29;
    vcl::TPanel* Panel6;  // point export to the spreadsheet
    vcl::TEdit* Edit7;
    vcl::TSpeedButton* SpeedButton37;
    vcl::TSpeedButton* SpeedButton36;
    vcl::TPanel* Panel8;  // C'=a*C/b
    vcl::TEdit* Edit2;
    vcl::TEdit* Edit3;
    vcl::TSpeedButton* SpeedButton31;
    vcl::TSpeedButton* SpeedButton32;
    vcl::TPanel* Panel9;  // normal conditions
    vcl::TEdit* Edit5;
    vcl::TEdit* Edit6;
    vcl::TSpeedButton* SpeedButton34;
    vcl::TSpeedButton* SpeedButton33;
    vcl::TEdit* Edit1;  // run note
    vcl::TSpeedButton* SpeedButton10;
    vcl::TSpeedButton* SpeedButton35;
    vcl::TLabel* Label4;  // marking editor prompt
    vcl::TImage* Picture1;
    vcl::TImage* Picture3;
    vcl::TImage* Image2;  // the captured frame

private:
    void CreateMenu();
    void CreateControls();
    void ShowForm(vcl::TForm* form);
    void HideShown(vcl::TForm* form);
    bool ChromatogramOpen() const { return st_.view.ViewState != 0; }
    void StorePictureFormats();

    ProcState& st_;
    ProcWindows& windows_;
    std::filesystem::path workPath_;
    rtl::ShortString<64> baseCaption_;
    std::unique_ptr<vcl::TPrinter> printer_;
    bool startedUp_ = false;
};

}  // namespace vd::proc
