// TForm5: the calibration archive window.
#pragma once
#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/grids.h"
#include "proc/calib/archive.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"
#include "proc/run/run.h"

namespace vd::proc {

class TForm5 : public vcl::TForm {
public:
    // ui: the program's run interface, whose hold of the working folder a save shares.
    TForm5(ProcState& state, ProcWindows& windows, RunUi& ui);

    void FormActivate() override;
    void FormDeactivate() override;
    void FormClose(vcl::TCloseAction& action) override;

    void StringGrid3Click();
    void StringGrid1DblClick();
    void StringGrid2Click();
    void ComboBox1Change();
    void Edit1KeyPress(char& key);
    void SpeedButton3Click();   // "M"
    void SpeedButton4Click();   // "S*"
    void SpeedButton5Click();   // "C*"
    void SpeedButton6Click();   // "K"
    void SpeedButton7Click();   // "R"
    void SpeedButton1Click();   // "I"
    void SpeedButton8Click();   // "-"
    void SpeedButton9Click();   // "+"
    void SpeedButton10Click();  // "D" of a row
    void SpeedButton11Click();  // "D" of a table
    void SpeedButton12Click();  // "Возврат"
    void SpeedButton2Click();   // the file choice

    const CalibArchive& Archive() const { return a_; }

    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TStringGrid* StringGrid3 = nullptr;  // the tables of the file
    vcl::TStringGrid* StringGrid1 = nullptr;  // the shown table
    vcl::TStringGrid* StringGrid2 = nullptr;  // its attributes
    vcl::TComboBox* ComboBox1 = nullptr;
    vcl::TPanel* Panel3 = nullptr;
    vcl::TSpeedButton* SpeedButton1 = nullptr;
    vcl::TSpeedButton* SpeedButton3 = nullptr;
    vcl::TSpeedButton* SpeedButton4 = nullptr;
    vcl::TSpeedButton* SpeedButton5 = nullptr;
    vcl::TSpeedButton* SpeedButton6 = nullptr;
    vcl::TSpeedButton* SpeedButton7 = nullptr;
    vcl::TSpeedButton* SpeedButton8 = nullptr;
    vcl::TSpeedButton* SpeedButton9 = nullptr;
    vcl::TSpeedButton* SpeedButton10 = nullptr;
    vcl::TStaticText* StaticText5 = nullptr;
    vcl::TEdit* Edit1 = nullptr;
    vcl::TSpeedButton* SpeedButton12 = nullptr;
    vcl::TSpeedButton* SpeedButton11 = nullptr;
    vcl::TSpeedButton* SpeedButton2 = nullptr;
    vcl::TSpeedButton* SpeedButton13 = nullptr;

private:
    void CreateControls();
    void ShowTableList();
    void ShowRows();
    void ShowAttributes();
    void ShowAll();
    void LoadFile();
    void StartEntry(ArchiveMode mode, const char* hint);
    void CloseEntry();
    void LeaveCoefficientView();
    // Saves the whole file under the working folder's lock; false when the folder is busy.
    bool Save();
    // The question before a step that would drop the changes; OK saves them.
    void AskToSave(const char* question);
    void StoreEdit(int col, int row, const std::string& text);
    void Leave();

    ProcState& st_;
    ProcWindows& windows_;
    RunUi& ui_;
    CalibArchive a_;
    int comboRow_ = -1;
    bool entered_ = false;
};

}  // namespace vd::proc
