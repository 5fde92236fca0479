/*
 * Runs the converter test window, which polls the board and leads the user through a calibration,
 * and the window that draws the signals as a strip. Both are driven by st_.CalState: clicks mostly
 * just change it, and TForm3::TestStep, called again and again, turns the current state into
 * colours, texts, visible controls and board polls. The strip window advances only through
 * TestStep, while the state is CalEstimating. FormActivate has to come before the first poll is
 * drawn, because it prepares the drawing that the polls are plotted into.
 */
#include "acq/ui/test600.h"

#include "acq/adc.h"
#include "acq/ui/vd600u1.h"
#include "common/help_window.h"
#include "platform/rtl/rtl.h"

namespace vd::acq {

using rtl::W;

TForm3::TForm3(AcqState& st, AcqWindows& w) : vcl::TForm("Form3", W("Тест АЦП")), st_(st), w_(w) {
    SetClientWidth(456);
    SetClientHeight(356);
    SetBorderFixed(true);
    SetKeyPreview(true);
    StaticText1 = new vcl::TStaticText(this, "StaticText1", W("Режим"));
    StaticText1->SetBounds(8, 8, 44, 16);
    Label1 = new vcl::TLabel(this, "Label1");
    Label1->SetBounds(54, 8, 44, 16);
    SpeedButton1 = new vcl::TSpeedButton(this, "SpeedButton1", "<>");
    SpeedButton1->SetBounds(100, 4, 26, 22);
    SpeedButton1->SetHint(W("Переключение"));
    SpeedButton1->OnClick = [this] { SpeedButton1Click(); };
    SpeedButton6 = new vcl::TSpeedButton(this, "SpeedButton6", "?");
    SpeedButton6->SetBounds(132, 4, 26, 22);
    SpeedButton6->SetHint(W("Подсказка"));
    SpeedButton6->OnClick = [this] { SpeedButton6Click(); };
    SpeedButton2 = new vcl::TSpeedButton(this, "SpeedButton2", "~");
    SpeedButton2->SetBounds(164, 4, 26, 22);
    SpeedButton2->SetHint(W("Оценка"));
    SpeedButton2->OnClick = [this] { SpeedButton2Click(); };
    StaticText2 = new vcl::TStaticText(this, "StaticText2", W("Стартовые кнопки"));
    StaticText2->SetBounds(200, 8, 146, 16);
    // Only entries 3 to 6 get a panel; the others stay null and must not be used. Start button b
    // sits at index b + 2, so button 1 is Panel[3] with the caption "1".
    for (int i = 0; i < 7; ++i) Panel[i] = nullptr;
    for (int k = 3; k <= 6; ++k) {
        Panel[k] = new vcl::TPanel(this, "Panel" + std::to_string(k));
        Panel[k]->SetCaption(std::to_string(k - 2));
        Panel[k]->SetBounds(350 + 24 * (k - 3), 4, 22, 22);
    }
    Panel1 = new vcl::TPanel(this, "Panel1");
    Panel1->SetBounds(8, 32, 440, 228);
    Panel1->OnClick = [this] { Panel1Click(); };
    StaticText4 = new vcl::TStaticText(Panel1, "StaticText4", W("Циклический опрос"));
    StaticText4->SetBounds(6, 2, 140, 16);
    PaintBox1 = new vcl::TPaintBox(Panel1, "PaintBox1");
    PaintBox1->SetBounds(4, 20, 432, 204);
    PaintBox1->OnClick = [this] { PaintBox1Click(); };
    Panel2 = new vcl::TPanel(this, "Panel2");
    Panel2->SetBounds(8, 266, 440, 82);
    Panel2->OnClick = [this] { Panel2Click(); };
    StaticText3 = new vcl::TStaticText(Panel2, "StaticText3", W("Калибровка"));
    StaticText3->SetBounds(6, 2, 100, 16);
    Image1 = new vcl::TImage(Panel2, "Image1");
    Image1->SetBounds(4, 20, 432, 58);
    Image1->OnClick = [this] { Panel2Click(); };
    // The label, the buttons and the edit field share the area of Image1, so the question can be
    // seen only while Image1 is hidden.
    Label2 = new vcl::TLabel(Panel2, "Label2");
    Label2->SetBounds(8, 30, 150, 16);
    Label2->Hide();
    Button1 = new vcl::TButton(Panel2, "Button1", W("Да"));
    Button1->SetBounds(170, 26, 40, 24);
    Button1->OnClick = [this] { Button1Click(); };
    Button1->Hide();
    Button2 = new vcl::TButton(Panel2, "Button2", W("Нет"));
    Button2->SetBounds(220, 26, 40, 24);
    Button2->OnClick = [this] { Button2Click(); };
    Button2->Hide();
    Edit1 = new vcl::TEdit(Panel2, "Edit1");
    Edit1->SetBounds(90, 26, 70, 22);
    Edit1->OnKeyPress = [this](char& k) { Edit1KeyPress(k); };
    Edit1->Hide();
}

void TForm3::FormCreate() {
    DrawColourBand(Image1->Canvas(), Image1->Width(), Image1->Height());
}

// Rebuilds the drawing from the current reference voltage and box size, then paints the empty
// frame. InitTestDrawing must come first, since the frame is painted from what it fills in.
void TForm3::DrawFrame() {
    Label1->SetCaption(RateText(st_.Site.RateSelect));
    InitTestDrawing(drawing_, PaintBox1->Width(), PaintBox1->Height(), st_.Site.RefVoltage);
    DrawTestFrame(PaintBox1->Canvas(), drawing_);
    PaintBox1->Invalidate();
}

// Each activation begins the test anew and ends in CalPolling, whatever step a calibration had
// reached.
void TForm3::FormActivate() {
    BeginTest(st_);
    Panel1->SetColor(vcl::clWhite);
    DrawFrame();
    st_.CalState = CalPolling;
}

// The main window's status line is emptied first and then shows what EndTest returns. The timer
// goes back to one second, and caHide keeps the form, so the pointers in AcqWindows stay valid for
// the next showing.
void TForm3::FormClose(vcl::TCloseAction& action) {
    st_.StartupMessage.clear();
    TForm1* main = w_.Main;
    if (main) main->Label6->SetCaption("");
    const std::string msg = EndTest(st_);
    if (main) {
        main->Label6->SetCaption(msg);
        main->Timer1->SetInterval(1000);
    }
    action = vcl::caHide;
}

// CalEntering shares the topic of CalNewReference because TestStep moves from one to the other by
// itself, with no action by the user. States not listed, CalEstimating among them, get the polling
// topic.
int TForm3::HelpTopicOfState() const {
    switch (st_.CalState) {
        case CalAsked:
            return HelpTestAsked;
        case CalOldReference:
            return HelpTestOldReference;
        case CalNewReference:
        case CalEntering:
            return HelpTestNewReference;
        case CalCloseInputs:
            return HelpTestCloseInputs;
        default:
            return HelpTestPolling;
    }
}

void TForm3::FormKeyDown(uint16_t& key, vcl::TShiftState) {
    if (key == vcl::VK_F1) OpenHelp(w_, HelpTopicOfState());
}

void TForm3::SpeedButton6Click() {
    OpenHelp(w_, HelpTopicOfState());
}

// Breaks off the calibration at any step; the colours change and the question and its buttons go
// at the next TestStep.
void TForm3::Panel1Click() {
    st_.CalState = CalPolling;
    Image1->Show();
}

void TForm3::PaintBox1Click() {
    st_.CalState = CalPolling;
    Image1->Hide();
}

void TForm3::Panel2Click() {
    // Caption and width are set anew because an earlier calibration leaves this button as a wide
    // "Готово". The label text is set here too, since TestStep supplies none for CalAsked.
    Button1->SetCaption(W("Да"));
    Button1->SetWidth(40);
    Label2->SetCaption(W("Вы уверены?"));
    Image1->Hide();
    st_.CalState = CalAsked;
}

// One button carries three answers: yes to calibrating, yes to the old reference voltage, which
// skips typing a new one, and done once the inputs are closed.
void TForm3::Button1Click() {
    switch (st_.CalState) {
        case CalAsked:
            st_.CalState = CalOldReference;
            break;
        case CalOldReference:
            st_.CalState = CalCloseInputs;
            break;
        case CalCloseInputs:
            // An empty result means the calibration was not refused. No state is set here
            // afterwards, in either case.
            if (const std::string refused = CalibrateWithClosedInputs(st_); !refused.empty())
                vcl::Dialogs::Warning(refused);
            break;
        default:
            break;
    }
}

// "No" to the first question returns to polling; "no" to the old reference leads to typing a new
// one. In other states the click does nothing.
void TForm3::Button2Click() {
    if (st_.CalState == CalAsked) {
        st_.CalState = CalPolling;
        Image1->Show();
    } else if (st_.CalState == CalOldReference) {
        st_.CalState = CalNewReference;
    }
}

void TForm3::Edit1KeyPress(char& key) {
    if (key != '\r') return;
    // Zeroing the key marks Enter as handled, so the edit field does not process it as well.
    key = 0;
    st_.Site.RefVoltage = rtl::ValReal(Edit1->Text());
    st_.CalState = CalCloseInputs;
}

void TForm3::SpeedButton1Click() {
    const std::string status = SwitchClock(st_);
    Label1->SetCaption(RateText(st_.Site.RateSelect));
    // An empty status leaves the text already shown in the main window.
    if (!status.empty() && w_.Main) w_.Main->Label6->SetCaption(status);
    DrawFrame();
}

void TForm3::SpeedButton2Click() {
    if (w_.Estimation) w_.Estimation->Show();
}

void TForm3::TestStep() {
    // The state is copied once, so a change made further down, such as the one to CalEntering,
    // takes effect only at the next call. The colour test compares a range and relies on CalAsked
    // to CalCloseInputs being consecutive values; CalEstimating leaves the colours as they are.
    const uint8_t s = st_.CalState;
    if (s == CalPolling) {
        Panel1->SetColor(vcl::clWhite);
        Panel2->SetColor(vcl::clBtnFace);
    } else if (s >= CalAsked && s <= CalCloseInputs) {
        Panel1->SetColor(vcl::clBtnFace);
        Panel2->SetColor(vcl::clWhite);
    }
    if (s == CalPolling) {
        poll_ = PollBoard(st_);
        for (int b = 1; b <= 4; ++b)
            Panel[b + 2]->SetColor(poll_.ButtonActive[b] ? vcl::clRed : vcl::clBtnFace);
        DrawPoll(PaintBox1->Canvas(), drawing_, poll_);
        PaintBox1->Invalidate();
    }
    // Hides the question in all other states; the branches below then show again what their own
    // step needs, so they must stay after these lines.
    const bool asking = s == CalAsked || s == CalOldReference;
    Label2->SetVisible(asking);
    Button1->SetVisible(asking);
    Button2->SetVisible(asking);
    if (s == CalOldReference) Label2->SetCaption(W("U обр старое?"));
    if (s == CalNewReference) {
        Label2->SetCaption(W("Введите"));
        // Done only once, as the state moves on to CalEntering at the end of this branch;
        // otherwise each step would overwrite what the user is typing. A voltage of 0.1 appears as
        // "0.100".
        Edit1->SetText(rtl::Str(st_.Site.RefVoltage, 5, 3));
        Edit1->Show();
        Label2->Show();
        Edit1->SetFocus();
        st_.CalState = CalEntering;
    }
    if (s == CalEntering) Label2->Show();
    if (s == CalCloseInputs) {
        Label2->SetCaption(W("Замкните входы"));
        Label2->Show();
        Edit1->Hide();
        // At 104 wide the button reaches from 170 to 274 and covers the place of Button2, which
        // was hidden above.
        Button1->SetWidth(104);
        Button1->SetCaption(W("Готово"));
        Button1->Show();
    }
    if (s == CalEstimating && w_.Estimation) w_.Estimation->Step();
}

// ---- TForm4 ---------------------------------------------------------------------------------

TForm4::TForm4(AcqState& st, AcqWindows& w)
    : vcl::TForm("Form4", W("Оценка сигналов")), st_(st), w_(w) {
    SetClientWidth(225);
    SetClientHeight(201);
    SetBorderFixed(true);
    SetKeyPreview(true);
    PaintBox1 = new vcl::TPaintBox(this, "PaintBox1");
    PaintBox1->SetBounds(4, 4, 217, 193);
    InitStrip(strip_, 217, 193);
}

void TForm4::FormActivate() {
    // The topic is saved before it is replaced, so that FormDeactivate can put back the one in
    // force earlier.
    savedHelpTopic_ = st_.HelpTopic;
    st_.HelpTopic = HelpEstimation;
    // Repeats the constructor's setup, so each activation starts with a fresh strip.
    InitStrip(strip_, PaintBox1->Width(), PaintBox1->Height());
    DrawStripFrame(PaintBox1->Canvas(), strip_);
    PaintBox1->Invalidate();
    st_.CalState = CalEstimating;
    // The strip needs a much faster timer than polling: 55 ms gives about 18 ticks a second
    // instead of one.
    if (w_.Main) w_.Main->Timer1->SetInterval(55);
}

void TForm4::FormDeactivate() {
    st_.CalState = CalPolling;
    if (w_.Main) w_.Main->Timer1->SetInterval(1000);
    st_.HelpTopic = savedHelpTopic_;
}

// Sets the same state and interval as FormDeactivate, so it makes no difference if both run. The
// help topic is restored only there.
void TForm4::FormClose(vcl::TCloseAction& action) {
    st_.CalState = CalPolling;
    if (w_.Main) w_.Main->Timer1->SetInterval(1000);
    action = vcl::caHide;
}

void TForm4::FormKeyDown(uint16_t& key, vcl::TShiftState) {
    if (key == vcl::VK_F1) OpenHelp(w_, st_.HelpTopic);
}

// Takes one reading of the inputs and moves the strip on by one step, so the timer interval sets
// the time scale of the picture.
void TForm4::Step() {
    const Voltages v = ReadAllInputs(st_);
    StripStep(PaintBox1->Canvas(), strip_, v);
    PaintBox1->Invalidate();
}

}  // namespace vd::acq
