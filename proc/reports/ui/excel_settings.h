// TForm16: the spreadsheet protocol settings window.
#pragma once
#include <functional>

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "proc/core/state.h"
#include "proc/reports/excel_protocol.h"

namespace vd::proc {

// Holds the settings in memory between activation, which loads them, and deactivation, which
// stores them.
class TForm16 : public vcl::TForm {
public:
    explicit TForm16(ProcState& state);

    void FormActivate() override;
    void FormDeactivate() override;
    void SpeedButton1Click();

    // May stay empty: the help button then does nothing.
    std::function<void(int topic)> ShowHelp;

    vcl::TLabel* Label1 = nullptr;  // template
    vcl::TEdit* Edit1 = nullptr;    // number
    vcl::TEdit* Edit2 = nullptr;    // operator
    vcl::TSpeedButton* SpeedButton1 = nullptr;
    vcl::TSpeedButton* SpeedButton2 = nullptr;

protected:
    // A reference, so the state must outlive the form.
    ProcState& st_;
    ExcelSettings settings_;
};

}  // namespace vd::proc
