// TForm1 (unit vd600u1): the main window of vdacq, the analysis conditions of the four
// channels and the recording loop driven by Timer1.
#pragma once
#include <exception>
#include <string>
#include <vector>

#include "acq/acq_state.h"
#include "acq/ui/acq_windows.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/grids.h"

namespace vd::acq {

// Typed cells change the shared AcqState at once and reach the settings files when the window
// loses focus, while Timer1 ticks drain the driver's samples into the run files. State and windows
// are held by reference, so both must outlive the form.
class TForm1 : public vcl::TForm {
public:
    TForm1(AcqState& st, AcqWindows& w);

    void FormCreate() override;
    void FormActivate() override;
    void FormDeactivate() override;
    // While a channel records, closing asks first: Cancel leaves run and driver going, OK
    // completes the file and clears the driver's activity word.
    void FormClose(vcl::TCloseAction& action) override;
    void FormPaint() override;
    void FormKeyDown(uint16_t& key, vcl::TShiftState shift) override;

    void SpeedButton6Click();
    void SpeedButton1Click();
    void SpeedButton5Click();
    void SBClick(int channel);
    void Grid1Click();
    // The row selects Edit1 or ComboBox1, but a polarity cell flips at once; a recording channel's
    // cells stay closed.
    void BeginEdit(int c, int r);
    void Edit1KeyPress(char& key);
    void ComboBox1Click();
    // Enter appends a typed gas even if already listed: with four in the list, the repeat becomes
    // number 5.
    void ComboBox1KeyPress(char& key);
    void ComboBox1KeyDown(uint16_t& key, vcl::TShiftState shift);
    // Ticks also arrive while an error box is open; they must still drain the healthy channels.
    void Timer1Timer();

    void LoadConditions();
    void SwitchPairWindow();
    void ShowCells();
    void PaintRowCaptions();

    int EditCol() const { return editCol_; }
    int EditRow() const { return editRow_; }

    vcl::TPanel* Panel1;  // top panel
    vcl::TPanel* Panel2;  // bottom panel
    vcl::TStaticText* StaticText1;
    vcl::TLabel* Label5;
    vcl::TSpeedButton* SpeedButton5;
    vcl::TStaticText* StaticText[4];  // StaticText2..5
    vcl::TSpeedButton* SB[4];         // SB1..SB4
    vcl::TPanel* Bevel3;
    vcl::TPanel* Bevel4;
    vcl::TLabel* Label7;
    vcl::TLabel* Label8;
    vcl::TPanel* Bevel5;
    vcl::TStringGrid* Grid1;
    vcl::TSpeedButton* SpeedButton6;
    vcl::TSpeedButton* SpeedButton1;
    vcl::TLabel* Label6;
    vcl::TLabel* Label1;
    vcl::TComboBox* ComboBox1;
    vcl::TEdit* Edit1;
    vcl::TImage* Image1;
    vcl::TTimer* Timer1;

private:
    void CloseEditor();
    void TickWork();
    void ShowFailures();
    void MoveLabels();
    void ShowMessageLine();
    AcqState& st_;
    AcqWindows& w_;
    int editCol_ = -1, editRow_ = -1;
    bool inTimer_ = false;
    bool leftoversCompleted_ = false;
    bool missingFolderTold_ = false;
    std::vector<std::exception_ptr> failures_;  // the ticks' failures still to be shown
    bool showingFailure_ = false;
    std::string previewFailure_;
};

}  // namespace vd::acq
