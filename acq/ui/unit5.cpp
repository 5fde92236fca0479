/*
 * Shows one input of the active pair while it records: the channel's temporary file is loaded into
 * data_ and painted through view_, which holds the time window, the scale and the ruler. Opening,
 * activation and the main window's tick go through LoadAndDraw, while zooming and scrolling change
 * view_ and call Draw, so they repaint the last loaded data without reading the file. The ruler
 * and the drag rectangle skip Draw and are changed directly on the canvas.
 */
#include "acq/ui/unit5.h"

#include "acq/recording.h"
#include "acq/ui/vd600u1.h"
#include "common/help_window.h"
#include "platform/rtl/rtl.h"

namespace vd::acq {

using rtl::W;

TPreviewForm::TPreviewForm(std::string_view name, AcqState& st, AcqWindows& w, int input)
    : vcl::TForm(name), st_(st), w_(w), input_(input) {
    SetClientWidth(560);
    SetClientHeight(330);
    SetKeyPreview(true);
    PaintBox1 = new vcl::TPaintBox(this, "PaintBox1");
    PaintBox1->SetBounds(0, 0, 560, 290);
    PaintBox1->OnMouseDown = [this](vcl::TMouseButton, vcl::TShiftState, int x, int y) {
        PaintBox1MouseDown(x, y);
    };
    PaintBox1->OnMouseMove = [this](vcl::TShiftState, int x, int y) { PaintBox1MouseMove(x, y); };
    PaintBox1->OnMouseUp = [this](vcl::TMouseButton, vcl::TShiftState, int x, int y) {
        PaintBox1MouseUp(x, y);
    };
    PaintBox1->OnDblClick = [this] { PaintBox1DblClick(); };
    Panel1 = new vcl::TPanel(this, "Panel1");
    Panel1->SetBounds(0, 290, 330, 40);
    struct B {
        int n;
        const char* caption;
        const char* hint;
    };
    const B buttons[] = {{1, "?", "Подсказка"},
                         {4, "+", "Больше в 2 раза"},
                         {5, "-", "Меньше в 2 раза"},
                         {6, "M", "Исходный масштаб и положение по вертикали (M)"},
                         {7, "<", "Окно влево"},
                         {8, ">", "Окно вправо"},
                         {9, "F", "Произвольный фрагмент (F)"},
                         {10, "O", "Обзор по горизонтали (O)"},
                         {11, "Стоп", "Останов приема по данному каналу"}};
    // Slots 0, 2 and 3 get no button below and stay null, so a loop over the array has to test
    // each pointer.
    for (auto*& b : SpeedButton) b = nullptr;
    int x = 4;
    for (const B& b : buttons) {
        auto* sb = new vcl::TSpeedButton(Panel1, "SpeedButton" + std::to_string(b.n), W(b.caption));
        // Eight buttons of 28 with gaps of 4 bring x from 4 to 260; the wide one then ends at 308,
        // inside the panel's 330.
        const int width = b.n == 11 ? 48 : 28;
        sb->SetBounds(x, 6, width, 28);
        x += width + 4;
        sb->SetHint(W(b.hint));
        SpeedButton[b.n] = sb;
    }
    SpeedButton[1]->OnClick = [this] { SpeedButton1Click(); };
    SpeedButton[4]->OnClick = [this] { SpeedButton4Click(); };
    SpeedButton[5]->OnClick = [this] { SpeedButton5Click(); };
    SpeedButton[6]->OnClick = [this] { SpeedButton6Click(); };
    SpeedButton[7]->OnClick = [this] { SpeedButton7Click(); };
    SpeedButton[8]->OnClick = [this] { SpeedButton8Click(); };
    SpeedButton[9]->OnClick = [this] { SpeedButton9Click(); };
    SpeedButton[10]->OnClick = [this] { SpeedButton10Click(); };
    SpeedButton[11]->OnClick = [this] { SpeedButton11Click(); };
    Panel2 = new vcl::TPanel(this, "Panel2");
    Panel2->SetBounds(330, 290, 230, 40);
    StaticText1 = new vcl::TStaticText(Panel2, "StaticText1", W("Линейка"));
    StaticText1->SetBounds(6, 12, 56, 16);
    Label1 = new vcl::TLabel(Panel2, "Label1");
    Label1->SetBounds(66, 12, 76, 16);
    Label2 = new vcl::TLabel(Panel2, "Label2");
    Label2->SetBounds(146, 12, 80, 16);
}

void TPreviewForm::FormCreate() {
    InitPreviewView(view_, PaintBox1->Width(), PaintBox1->Height(),
                    st_.Channel[Channel()].Duration);
}

void TPreviewForm::Open() {
    const char letter = kChannelLetter[Channel()];
    SetCaption(W("Канал ") + letter + W(". Предпросмотр хроматограммы."));
    // The window was made before the conditions were read: its time window comes from the
    // channel's duration on the first opening.
    if (view_.WinEnd <= view_.WinStart) Overview(view_, st_.Channel[Channel()].Duration);
    // If Overview still leaves an empty window, its end is set 60 past its start, so that
    // DrawPreview gets a window of some width.
    if (view_.WinEnd <= view_.WinStart) view_.WinEnd = view_.WinStart + 60;
    LoadAndDraw();
    Show();
}

// Channel() follows the active pair, so after a switch of pairs the window may stand for a channel
// that is not running; it then hides instead of loading.
void TPreviewForm::FormActivate() {
    if (st_.Run[Channel()].Running)
        LoadAndDraw();
    else
        Hide();
}

// When LoadPreview throws, the assignment and Draw are both skipped, so data_ and the picture stay
// as they were. TickWork relies on this when it catches the error.
void TPreviewForm::LoadAndDraw() {
    data_ = LoadPreview(TempPath(st_, Channel()));
    Draw();
}

void TPreviewForm::Draw() {
    const RulerText t = DrawPreview(PaintBox1->Canvas(), view_, data_, st_.ActivePair == 1);
    Label1->SetCaption(t.Time);
    Label2->SetCaption(t.Value);
    PaintBox1->Invalidate();
}

void TPreviewForm::FormKeyPress(char& key) {
    switch (key) {
        case 'm':
        case 'M':
            SpeedButton6Click();
            break;
        case 'o':
        case 'O':
            SpeedButton10Click();
            break;
        case 'f':
        case 'F':
            SpeedButton9Click();
            break;
        default:
            return;
    }
    key = 0;
}

void TPreviewForm::FormKeyDown(uint16_t& key, vcl::TShiftState) {
    switch (key) {
        case vcl::VK_F1:
            OpenHelp(w_, st_.HelpTopic);
            break;
        case vcl::VK_UP:
            SpeedButton4Click();
            break;
        case vcl::VK_DOWN:
            SpeedButton5Click();
            break;
        case vcl::VK_LEFT:
            SpeedButton7Click();
            break;
        case vcl::VK_RIGHT:
            SpeedButton8Click();
            break;
        default:
            return;
    }
    key = 0;
}

void TPreviewForm::SpeedButton1Click() {
    OpenHelp(w_, 9);
}
void TPreviewForm::SpeedButton4Click() {
    ZoomIn(view_);
    Draw();
}
void TPreviewForm::SpeedButton5Click() {
    ZoomOut(view_);
    Draw();
}
void TPreviewForm::SpeedButton6Click() {
    ResetVertical(view_);
    Draw();
}
void TPreviewForm::SpeedButton7Click() {
    WindowLeft(view_);
    Draw();
}
void TPreviewForm::SpeedButton8Click() {
    WindowRight(view_);
    Draw();
}
// Arms the mode and draws nothing: the next press in the paint box starts a rectangle instead of
// moving the ruler.
void TPreviewForm::SpeedButton9Click() {
    view_.Fragment = true;
}
void TPreviewForm::SpeedButton10Click() {
    Overview(view_, st_.Channel[Channel()].Duration);
    Draw();
}

void TPreviewForm::SpeedButton11Click() {
    StopChannel(st_, Channel());
    Hide();
}

namespace {
// Drawing the same rectangle twice restores the pixels, so an erasing call needs exactly the
// corners of the drawing one. The corners may come in any order, and the 1 is added because
// Rectangle leaves out its right and bottom edges: a drag from (200, 50) to (120, 90) calls
// Rectangle(120, 50, 201, 91).
void XorRect(vcl::TCanvas& c, int x0, int y0, int x1, int y1) {
    c.Pen = {vcl::clRed, 1, vcl::pmXor, vcl::psSolid};
    c.Brush.Style = vcl::bsClear;
    c.Rectangle(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + 1, std::max(y0, y1) + 1);
    c.Pen.Mode = vcl::pmCopy;
}
}  // namespace

void TPreviewForm::PaintBox1MouseDown(int x, int y) {
    if (view_.Fragment) {
        dragging_ = true;
        x0_ = x1_ = x;
        y0_ = y1_ = y;
        XorRect(PaintBox1->Canvas(), x0_, y0_, x1_, y1_);
        PaintBox1->Invalidate();
        return;
    }
    // This call takes the ruler off its old place, so it must come before MoveRuler changes the
    // position in view_; the second call puts it on at the new one.
    DrawRuler(PaintBox1->Canvas(), view_);
    MoveRuler(view_, x);
    DrawRuler(PaintBox1->Canvas(), view_);
    const RulerText t = RulerTexts(view_, data_);
    Label1->SetCaption(t.Time);
    Label2->SetCaption(t.Value);
    PaintBox1->Invalidate();
}

void TPreviewForm::PaintBox1MouseMove(int x, int y) {
    if (!dragging_) return;
    XorRect(PaintBox1->Canvas(), x0_, y0_, x1_, y1_);
    x1_ = x;
    y1_ = y;
    XorRect(PaintBox1->Canvas(), x0_, y0_, x1_, y1_);
    PaintBox1->Invalidate();
}

void TPreviewForm::PaintBox1MouseUp(int x, int y) {
    if (!dragging_) return;
    dragging_ = false;
    // The rectangle comes off with the corners it was last drawn with, before the release point
    // replaces them. If ApplyFragment refuses the fragment there is no Draw to paint over it.
    XorRect(PaintBox1->Canvas(), x0_, y0_, x1_, y1_);
    x1_ = x;
    y1_ = y;
    if (ApplyFragment(view_, x0_, y0_, x1_, y1_)) Draw();
}

// The first press of the double click has already moved the ruler to the mouse, unless a fragment
// was armed, so the view is centred on the place clicked.
void TPreviewForm::PaintBox1DblClick() {
    CentreOnRuler(view_, data_);
    Draw();
}

}  // namespace vd::acq
