// The main window's side of the command layer: message boxes, the paint box's geometry, the
// captured frame, and the controls set at each step of opening and of the processing run.
#pragma once
#include "proc/calib/recalc.h"
#include "proc/run/run.h"

namespace vd::proc {

class TForm1;

class MainRunUi : public RunUi {
public:
    explicit MainRunUi(TForm1& form) : form_(form) {}
    void Info(const std::string& text) override;
    bool Confirm(const std::string& text) override;
    PaintBoxGeometry PaintBox() override;
    void Step(UiStep step, ProcState& st) override;
    pictures::Bitmap CapturePicture(ProcState& st) override;
    // A recalculated table in the grid, from "tabl.txt" or from the cells shown before.
    void ShowRecalculated(Recalculation r, PanelValues v, ProcState& st);
    // A table view in the grid, opening the table panel when it is closed.
    void ShowTableView(const PeakGrid& g, ProcState& st);

private:
    void TableButtons();
    TForm1& form_;
};

}  // namespace vd::proc
