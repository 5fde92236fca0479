// TForm15: the group modeling window.
#pragma once
#include <string>

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"
#include "proc/run/run.h"

namespace vd::proc {

// What the modeling reaches of the main window: the chromatogram view it picks the group in
// and draws the model over, and the peak table grid it reads and refills.
class GroupModelingView {
public:
    virtual ~GroupModelingView() = default;
    virtual vcl::TCanvas& ViewCanvas() = 0;
    virtual void ViewDrawn() = 0;    // what was drawn on the canvas is to be shown
    virtual void RepaintView() = 0;  // the view drawn anew from the records
    virtual std::string PeakGridCell(int col, int row) = 0;
    virtual void ShowPeakTable() = 0;  // the grid filled from the peak table
    virtual RunUi& Ui() = 0;
};

class TForm15 : public vcl::TForm {
public:
    TForm15(ProcState& state, ProcWindows& windows, GroupModelingView& view);

    // The main window's L: the tail direction from the table, then a click on the view.
    void StartGroupModeling();
    // The click on the view while ClickMode is ModelPick, at MouseColumn.
    void ChooseGroup();
    void ChooseTailDirection();
    void SetupTrackBars();
    void AcceptGroupModel();

    void TrackBarChange(int bar);
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton5Click();
    void FormActivate() override;
    void FormDeactivate() override;
    void FormDestroy() override;
    void FormClose(vcl::TCloseAction& action) override;

    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TLabel* Label4 = nullptr;
    vcl::TSpeedButton* SpeedButton1 = nullptr;
    vcl::TSpeedButton* SpeedButton2 = nullptr;
    vcl::TSpeedButton* SpeedButton3 = nullptr;
    vcl::TSpeedButton* SpeedButton4 = nullptr;
    vcl::TSpeedButton* SpeedButton5 = nullptr;
    vcl::TPanel* Panel1 = nullptr;
    vcl::TPanel* Panel2 = nullptr;
    // TrackBar[1..12] are TrackBar1..TrackBar12.
    vcl::TTrackBar* TrackBar[13] = {};

private:
    void ShowTailDirection();
    void HideChoiceControls();
    void ShowPairLabels();
    void ComputeGroupModel();
    void DrawGroupModel();

    ProcState& st_;
    ProcWindows& windows_;
    GroupModelingView& view_;
    bool settingBars_ = false;
};

}  // namespace vd::proc
