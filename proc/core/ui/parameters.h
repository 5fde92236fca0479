// TForm3: the processing parameters window.
#pragma once
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/grids.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"

namespace vd::proc {

class TForm3 : public vcl::TForm {
public:
    TForm3(ProcState& state, ProcWindows& windows);
    void FormCreate() override;
    void FormActivate() override;
    void FormDeactivate() override;
    void FormKeyPress(char& key) override;

    // Both grids and the calibration label from the records.
    void ShowParameters();
    void StringGrid1Click();
    void StringGrid1SetEditText(int col, int row, const std::string& value);
    void StringGrid2Click();
    void ComboBox1Click();
    void SpeedButton1Click();  // "Записать методику"
    void SpeedButton2Click();  // calibration file
    void SpeedButton3Click();  // "Привязать"
    bool NamingMode() const { return naming_; }

    vcl::TStringGrid* StringGrid1 = nullptr;
    vcl::TStringGrid* StringGrid2 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TComboBox* ComboBox1 = nullptr;
    vcl::TSpeedButton* SpeedButton1 = nullptr;
    vcl::TSpeedButton* SpeedButton2 = nullptr;
    vcl::TSpeedButton* SpeedButton3 = nullptr;
    vcl::TSpeedButton* SpeedButton4 = nullptr;

private:
    vcl::FileDialogOptions SpaceDialog(const char* title, const char* filter) const;

    ProcState& st_;
    ProcWindows& windows_;
    bool naming_ = false;
    int comboRow_ = -1;
    double storedDeadTime_ = 0;  // as "suit.dat" holds it since the window was activated
};

}  // namespace vd::proc
