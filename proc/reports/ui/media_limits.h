// TForm11: the media and limits window.
#pragma once
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/grids.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"
#include "proc/reports/html_protocol.h"

namespace vd::proc {

// Keeps a working copy of the table in memory while the window is open or hidden. Edits change
// table_ and set changed_; the file is written only on closing, after a confirmation.
class TForm11 : public vcl::TForm {
public:
    TForm11(ProcState& state, ProcWindows& windows);

    void FormShow() override;
    void FormActivate() override;
    void FormDeactivate() override;
    void FormClose(vcl::TCloseAction& action) override;
    void ComboBox1Change();
    void SpeedButton1Click();  // add a medium
    void SpeedButton2Click();  // remove the medium of the current column
    void SpeedButton4Click();  // add a substance
    void SpeedButton5Click();  // remove the substance of the current row
    void Edit1KeyPress(char& key);
    void Edit2KeyPress(char& key);
    const MediaLimits& Table() const { return table_; }
    bool Changed() const { return changed_; }

    // The controls are public so that tests can drive them. The constructor creates them with the
    // form as their parent argument.
    vcl::TComboBox* ComboBox1 = nullptr;
    vcl::TStringGrid* StringGrid1 = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TEdit* Edit1 = nullptr;
    vcl::TEdit* Edit2 = nullptr;
    vcl::TSpeedButton* SpeedButton1 = nullptr;
    vcl::TSpeedButton* SpeedButton2 = nullptr;
    vcl::TSpeedButton* SpeedButton4 = nullptr;
    vcl::TSpeedButton* SpeedButton5 = nullptr;

protected:
    void ShowTable();
    void MakeCurrent(const std::string& medium);
    // Both references must outlive the form, since its handlers use them whenever they run.
    ProcState& st_;
    ProcWindows& windows_;
    // Column m of the grid shows Media[m - 1], and row r shows Rows[r - 1].
    MediaLimits table_;
    // While this is set, FormShow keeps table_ instead of reading the file.
    bool changed_ = false;
};

}  // namespace vd::proc
