// TForm6: the calibration graphs window.
#include "calib_graphs.h"

#include <algorithm>
#include <filesystem>

#include "common/help_window.h"
#include "platform/rtl/rtl.h"
#include "proc/calib/calib_file.h"

namespace vd::proc {

using rtl::W;

namespace {

// Lists the substances named in a calibration file, draws the chosen one's points with a fitted
// line, and reads area and concentration at a movable cursor. Activation reads the file and
// chooses the first row; a choice sets the points and the general view, and Draw turns these into
// axes, picture and captions. A change of view or size ends in Draw, so the mouse handlers find
// axes_ matching the picture. The cursor and the drag rectangle are XOR drawing over it: drawing
// one again at the same place takes it away.
constexpr int kMaxSubstanceRows = 256;
constexpr int kGridWidth = 100;

std::vector<std::string> ReadGradLines(const ProgramFiles& files) {
    const std::filesystem::path p = rtl::Resolve(CalibFolder(files) / "grad.dat");
    if (!std::filesystem::exists(p)) return {};  // nothing identified yet
    return rtl::ReadLines(p);
}

}  // namespace

TForm6::TForm6(ProcState& state, ProcWindows& windows, std::function<vcl::TPrinter&()> printer)
    : vcl::TForm("Form6", W("Градуировочные графики для актуальных компонентов")),
      st_(state),
      windows_(windows),
      printer_(std::move(printer)) {
    SetClientWidth(640);
    SetClientHeight(460);

    StringGrid1 = new vcl::TStringGrid(this, "StringGrid1");
    StringGrid1->SetColCount(1);
    StringGrid1->SetRowCount(1);
    StringGrid1->SetFixedCols(0);
    StringGrid1->SetFixedRows(0);
    StringGrid1->SetDefaultColWidth(kGridWidth - 22);
    StringGrid1->SetDefaultRowHeight(18);
    StringGrid1->SetOptions(vcl::goDefault | vcl::goRowSelect);
    StringGrid1->SetBounds(4, 4, kGridWidth, 400);

    PaintBox1 = new vcl::TPaintBox(this, "PaintBox1");
    PaintBox1->SetColor(vcl::clWhite);
    PaintBox1->SetBounds(kGridWidth + 6, 4, 530, 400);

    Panel3 = new vcl::TPanel(this, "Panel3");
    Panel3->SetBounds(4, 416, 250, 40);
    SpeedButton2 = new vcl::TSpeedButton(Panel3, "SpeedButton2", W("Фрагмент"));
    SpeedButton2->SetHint(W("Выделение фрагмента"));
    SpeedButton2->SetBounds(4, 7, 70, 26);
    SpeedButton1 = new vcl::TSpeedButton(Panel3, "SpeedButton1", W("Общий вид"));
    SpeedButton1->SetHint(W("Общий вид"));
    SpeedButton1->SetBounds(78, 7, 74, 26);
    SpeedButton4 = new vcl::TSpeedButton(Panel3, "SpeedButton4", W("Печать"));
    SpeedButton4->SetHint(W("Печать графика"));
    SpeedButton4->SetBounds(156, 7, 56, 26);
    SpeedButton3 = new vcl::TSpeedButton(Panel3, "SpeedButton3", "?");
    SpeedButton3->SetHint(W("Подсказка"));
    SpeedButton3->SetBounds(216, 7, 28, 26);

    Panel2 = new vcl::TPanel(this, "Panel2");
    Panel2->SetBounds(258, 416, 200, 40);
    Label1 = new vcl::TLabel(Panel2, "Label1", "Sp=");
    Label1->SetBounds(6, 4, 30, 16);
    Label2 = new vcl::TLabel(Panel2, "Label2", " *");
    Label2->SetHint(W("Площадь (приведенная)"));
    Label2->SetBounds(40, 4, 150, 16);
    Label4 = new vcl::TLabel(Panel2, "Label4", "C=");
    Label4->SetBounds(6, 21, 30, 16);
    Label3 = new vcl::TLabel(Panel2, "Label3", " *");
    Label3->SetHint(W("Концентрация"));
    Label3->SetBounds(40, 21, 150, 16);

    Panel1 = new vcl::TPanel(this, "Panel1");
    Panel1->SetBounds(500, 416, 136, 40);
    Label5 = new vcl::TLabel(Panel1, "Label5", "a");
    Label5->SetHint(W("Наклон"));
    Label5->SetBounds(4, 1, 128, 13);
    Label6 = new vcl::TLabel(Panel1, "Label6", "b");
    Label6->SetHint(W("Начальное значение"));
    Label6->SetBounds(4, 14, 128, 13);
    Label7 = new vcl::TLabel(Panel1, "Label7", "r");
    Label7->SetHint(W("Коэффициент корреляции"));
    Label7->SetBounds(4, 27, 128, 13);

    // A click draws even when the row stays the same, which also drops a fragment and returns to
    // the general view.
    StringGrid1->OnClick = [this] { StringGrid1Click(); };
    // The arrow keys choose a substance as a click does.
    StringGrid1->OnKeyUp = [this](uint16_t&, vcl::TShiftState) {
        // Keys that leave the row alone must not redraw, or releasing one would throw away the
        // fragment in view.
        if (StringGrid1->Row() != shownRow_) StringGrid1Click();
    };
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
    SpeedButton3->OnClick = [this] {
        // The help window and the topic are looked up at the click, so the window may be created
        // after this form.
        if (windows_.Form2) windows_.Form2->ShowTopic(st_.view.HelpTopic);
    };
    SpeedButton4->OnClick = [this] { SpeedButton4Click(); };
    PaintBox1->OnMouseDown = [this](vcl::TMouseButton b, vcl::TShiftState s, int x, int y) {
        PaintBox1MouseDown(b, s, x, y);
    };
    PaintBox1->OnMouseMove = [this](vcl::TShiftState s, int x, int y) {
        PaintBox1MouseMove(s, x, y);
    };
    PaintBox1->OnMouseUp = [this](vcl::TMouseButton b, vcl::TShiftState s, int x, int y) {
        PaintBox1MouseUp(b, s, x, y);
    };
    // Comes last because it places the panels and, through Draw, writes the labels' captions: all
    // of them must exist by now.
    FormResize();
}

// Rereads the file each time, so the list follows new identifications. The earlier help topic goes
// into a single slot that FormDeactivate reads back, so the two calls have to alternate.
void TForm6::FormActivate() {
    st_.view.SavedHelpTopic = st_.view.HelpTopic;
    st_.view.HelpTopic = HelpCalibGraphs;
    gradLines_ = ReadGradLines(st_.files);
    substances_ = GraphSubstances(gradLines_);
    // Cut before the rows are counted, so that a grid row and an index in substances_ stay the
    // same number.
    if (substances_.size() > kMaxSubstanceRows) substances_.resize(kMaxSubstanceRows);
    StringGrid1->ClearCells();
    // With no substances one blank row remains; ChooseSubstance treats it as unknown.
    StringGrid1->SetRowCount(std::max<int>(1, static_cast<int>(substances_.size())));
    for (std::size_t i = 0; i < substances_.size(); ++i)
        StringGrid1->SetCell(0, static_cast<int>(i), substances_[i]);
    StringGrid1->SetRow(0);
    ChooseSubstance(0);
}

void TForm6::FormDeactivate() {
    st_.view.HelpTopic = st_.view.SavedHelpTopic;
}

// The box and the grid share one height and the panels keep to the bottom: a client height of 359
// gives 300 for the graph and panels at 315. Panel1 keeps to the right edge until it would cover
// Panel2, which ends at 458: a width of 800 puts it at 660, a width of 510 at 462 and not 370.
void TForm6::FormResize() {
    const int h = ClientHeight() - 59;
    PaintBox1->SetWidth(Width() - 110);
    PaintBox1->SetHeight(h);
    StringGrid1->SetHeight(h);
    for (vcl::TPanel* p : {Panel1, Panel2, Panel3}) p->SetTop(ClientHeight() - 44);
    Panel1->SetLeft(std::max(Panel2->Left() + Panel2->Width() + 4, Width() - 140));
    Draw();
}

void TForm6::StringGrid1Click() {
    ChooseSubstance(StringGrid1->Row());
}

void TForm6::ChooseSubstance(int row) {
    shownRow_ = row;
    const bool known = row >= 0 && row < static_cast<int>(substances_.size());
    substance_ = known ? substances_[row] : std::string();
    // An unknown row gets a single default point, so points_ is not left empty for the view and
    // the drawing.
    points_ = known ? SubstancePoints(gradLines_, substance_) : std::vector<GraphPoint>(1);
    view_ = GeneralView(points_);
    Draw();
}

// Repaints from nothing, in a fixed order: axes from the box size and the view, then the graph,
// then the cursor, whose XOR needs the finished picture beneath it.
void TForm6::Draw() {
    vcl::TCanvas& c = PaintBox1->Canvas();
    c.Pen = {};
    c.Brush = {};
    c.Brush.Color = vcl::clWhite;
    c.FillRect({0, 0, c.Width(), c.Height()});
    c.Font = vcl::TFont{};
    axes_ = ScreenPlot(c.Width(), c.Height());
    ChooseAxes(axes_, view_);
    // The fill has wiped any drag rectangle; were the flag left set, the next mouse move would
    // draw a stray one while trying to erase it.
    rubberShown_ = false;
    // A lone point has no line to fit, so the captions fall back to bare letters.
    if (points_.size() > 1) {
        const GraphFit fit = FitLine(points_);
        DrawGraph(c, axes_, ScreenTextPlaces(), points_, fit);
        Label5->SetCaption("a=" + FitText(fit.A));
        Label6->SetCaption("b=" + FitText(fit.B));
        Label7->SetCaption("r=" + FitText(fit.R));
    } else {
        DrawGraph(c, axes_, ScreenTextPlaces(), points_, {});
        Label5->SetCaption("a");
        Label6->SetCaption("b");
        Label7->SetCaption("r");
    }
    // A narrower box brings the cursor in with its right edge.
    cursor_ = std::min(cursor_, std::max(axes_.Left, axes_.Right));
    DrawGraphCursor(c, axes_, cursor_);
    ShowReadout();
    PaintBox1->Invalidate();
}

void TForm6::ShowReadout() {
    const CursorReadout r = ReadCursor(axes_, points_, cursor_);
    Label2->SetCaption(r.Area);
    Label3->SetCaption(r.Conc);
}

void TForm6::SpeedButton1Click() {
    view_ = GeneralView(points_);
    Draw();
}

void TForm6::SpeedButton2Click() {
    fragmentMode_ = true;
}

void TForm6::SpeedButton4Click() {
    vcl::TPrinter& printer = printer_();
    // A resolution held in the state wins; zero or less means the printer's own is used.
    const int dpiX = st_.view.PrinterDpiX > 0 ? st_.view.PrinterDpiX : printer.DpiX();
    const int dpiY = st_.view.PrinterDpiY > 0 ? st_.view.PrinterDpiY : printer.DpiY();
    printer.Title = GraphTitle(substance_);
    printer.BeginDoc();
    try {
        // Takes the current view, so a fragment on screen is printed as that fragment.
        PrintGraphPage(printer.Canvas(), dpiX, dpiY, substance_, points_, view_);
    } catch (...) {
        // Ends the begun document before the error goes on to the caller.
        printer.Abort();
        throw;
    }
    printer.EndDoc();
}

// Puts the corners in order, so a drag may run in any direction.
vcl::TRect TForm6::Rubber() const {
    return {std::min(dragFrom_.x, dragTo_.x), std::min(dragFrom_.y, dragTo_.y),
            std::max(dragFrom_.x, dragTo_.x), std::max(dragFrom_.y, dragTo_.y)};
}

void TForm6::PaintBox1MouseDown(vcl::TMouseButton, vcl::TShiftState, int x, int y) {
    vcl::TCanvas& c = PaintBox1->Canvas();
    if (fragmentMode_) {
        dragging_ = true;
        // Both corners start at the press, so a release without a move gives an empty rectangle.
        // Only y is limited, to the top of the plot.
        dragFrom_ = dragTo_ = {x, std::max(y, axes_.Top)};
        return;
    }
    DrawGraphCursor(c, axes_, cursor_);  // the XOR line goes
    // The inner max keeps the upper bound from falling below the lower one in a very narrow box,
    // which std::clamp does not allow. With Left at 30, a press at 3 gives 30.
    cursor_ = std::clamp(x, axes_.Left, std::max(axes_.Left, axes_.Right));
    DrawGraphCursor(c, axes_, cursor_);
    ShowReadout();
    PaintBox1->Invalidate();
}

void TForm6::PaintBox1MouseMove(vcl::TShiftState, int x, int y) {
    if (!dragging_) return;
    vcl::TCanvas& c = PaintBox1->Canvas();
    const vcl::TPen pen = c.Pen;
    const vcl::TBrush brush = c.Brush;
    c.Pen = {vcl::clRed, 1, vcl::pmXor, vcl::psSolid};
    // Without a clear brush the rectangle would be filled and not just outlined.
    c.Brush.Style = vcl::bsClear;
    // Erases the old outline, so it must run before dragTo_ changes.
    if (rubberShown_) c.Rectangle(Rubber());
    dragTo_ = {x, std::max(y, axes_.Top)};
    c.Rectangle(Rubber());
    rubberShown_ = true;
    c.Pen = pen;
    c.Brush = brush;
    PaintBox1->Invalidate();
}

void TForm6::PaintBox1MouseUp(vcl::TMouseButton, vcl::TShiftState, int x, int y) {
    if (!dragging_) return;
    dragging_ = false;
    // One press of the button serves one drag; the next mouse press moves the cursor again.
    fragmentMode_ = false;
    dragTo_ = {x, std::max(y, axes_.Top)};
    const vcl::TRect r = Rubber();
    // A click without a drag selects nothing: the view stays.
    if (r.Right > r.Left && r.Bottom > r.Top)
        view_ = {axes_.XAt(r.Left), axes_.XAt(r.Right), axes_.CAt(r.Bottom), axes_.CAt(r.Top)};
    // Needed even when the view stays, to clear the outline left by the drag.
    Draw();
}

}  // namespace vd::proc
