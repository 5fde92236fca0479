// TForm6: the calibration graphs window.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/controls.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/grids.h"
#include "platform/vcl/printer.h"
#include "proc/calib/graphs.h"
#include "proc/core/state.h"
#include "proc/core/ui/proc_windows.h"

namespace vd::proc {

// Holds the state that the window's handlers share: the file's lines and substances, the chosen
// points, the part of the graph in view, and the mouse state. Lines lead to substances, a chosen
// substance to points, points to a general view, and view and box size to axes, so a change to one
// calls for rebuilding those after it. A fragment takes a press of its button, then mouse down,
// move and up in the box; the release replaces the view.
class TForm6 : public vcl::TForm {
public:
    // The printer is the program's one printer object, as the printer dialog set it up.
    TForm6(ProcState& state, ProcWindows& windows, std::function<vcl::TPrinter&()> printer);

    void FormActivate() override;
    void FormDeactivate() override;
    void FormResize() override;
    void StringGrid1Click();
    void SpeedButton1Click();  // "Общий вид"
    void SpeedButton2Click();  // "Выделение фрагмента"
    void SpeedButton4Click();  // "Печать графика"
    void PaintBox1MouseDown(vcl::TMouseButton b, vcl::TShiftState s, int x, int y);
    void PaintBox1MouseMove(vcl::TShiftState s, int x, int y);
    void PaintBox1MouseUp(vcl::TMouseButton b, vcl::TShiftState s, int x, int y);

    // What the window shows now (tests).
    const std::vector<std::string>& Substances() const { return substances_; }
    const std::vector<GraphPoint>& Points() const { return points_; }
    const GraphView& View() const { return view_; }
    const GraphAxes& Axes() const { return axes_; }
    int Cursor() const { return cursor_; }

    vcl::TStringGrid* StringGrid1 = nullptr;
    vcl::TPaintBox* PaintBox1 = nullptr;
    vcl::TPanel* Panel1 = nullptr;  // the fitted line
    vcl::TPanel* Panel2 = nullptr;  // the cursor's readout
    vcl::TPanel* Panel3 = nullptr;  // the buttons
    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* Label2 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TLabel* Label4 = nullptr;
    vcl::TLabel* Label5 = nullptr;
    vcl::TLabel* Label6 = nullptr;
    vcl::TLabel* Label7 = nullptr;
    vcl::TSpeedButton* SpeedButton1 = nullptr;
    vcl::TSpeedButton* SpeedButton2 = nullptr;
    vcl::TSpeedButton* SpeedButton3 = nullptr;
    vcl::TSpeedButton* SpeedButton4 = nullptr;

private:
    void ChooseSubstance(int row);
    void Draw();
    void ShowReadout();
    vcl::TRect Rubber() const;
    ProcState& st_;
    ProcWindows& windows_;
    // Asked for the printer at each print, not once at construction.
    std::function<vcl::TPrinter&()> printer_;
    std::vector<std::string> substances_;
    std::vector<std::string> gradLines_;
    std::string substance_;
    // The row last drawn; -1 until the first choice, so it matches no grid row.
    int shownRow_ = -1;
    std::vector<GraphPoint> points_ = std::vector<GraphPoint>(1);  // the origin
    GraphView view_;
    GraphAxes axes_;
    // A pixel column of the box, not an area: it stays put when the view changes, and the readout
    // changes instead.
    int cursor_ = 100;
    bool fragmentMode_ = false;
    bool dragging_ = false;
    // True while an XOR outline from dragFrom_ to dragTo_ is on the picture.
    bool rubberShown_ = false;
    vcl::TPoint dragFrom_, dragTo_;
};

}  // namespace vd::proc
