// TForm4: the chromatogram passport window.
#pragma once
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/grids.h"
#include "proc/core/lists.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"

namespace vd::proc {

class TForm4 : public vcl::TForm {
public:
    TForm4(ProcState& state, ProcWindows& windows);

    void FormCreate() override;
    void FormActivate() override;
    void FormDeactivate() override;
    void FormKeyPress(char& key) override;
    void StringGrid1Click();
    void ComboBox1Change();
    void SpeedButton2Click();  // "Сделать образцовым"
    void SpeedButton3Click();  // "Переписать по образцовому"
    // Column 1 from the open chromatogram.
    void FillPassportGrid();
    // The value texts as the grid holds them now.
    PassportTexts GridValues() const;

    vcl::TStringGrid* StringGrid1 = nullptr;
    vcl::TComboBox* ComboBox1 = nullptr;
    vcl::TSpeedButton* SpeedButton1 = nullptr;
    vcl::TSpeedButton* SpeedButton2 = nullptr;
    vcl::TSpeedButton* SpeedButton3 = nullptr;

private:
    ProcState& st_;
    ProcWindows& windows_;
    int comboRow_ = -1;
};

}  // namespace vd::proc
