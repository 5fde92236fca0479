// The application and the form base: top-level windows created at start in the system's
// order, hidden until shown, with the original's event names as virtual functions.
#pragma once
#include <QImage>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"
#include "dialogs.h"
#include "keys.h"
#include "qtcanvas.h"

class QApplication;
class QEventLoop;
class QTranslator;

namespace vd::vcl {

class TForm;
class TMainMenu;

enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

class Application {
public:
    // Creates the toolkit's application object unless one exists (tests make their own).
    Application(int& argc, char** argv, std::string_view titleCp1251);
    explicit Application(std::string_view titleCp1251);  // over an existing QApplication
    ~Application();  // destroys the forms in reverse order, each after its FormDestroy
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* Instance();

    std::string Title() const { return title_; }
    void SetTitle(std::string_view cp1251);

    // Creates a form, runs its FormCreate (guarded) and keeps it; the first one is the main
    // form, whose closing ends the program.
    template <class F, class... A>
    F& CreateForm(A&&... args) {
        auto f = std::make_unique<F>(std::forward<A>(args)...);
        F& ref = *f;
        Adopt(std::move(f));
        return ref;
    }
    TForm* MainForm() const { return forms_.empty() ? nullptr : forms_.front().get(); }
    const std::vector<std::unique_ptr<TForm>>& Forms() const { return forms_; }

    // Shows the main form and runs the message loop until Terminate or the main form closes.
    int Run();
    void Terminate();
    bool Terminated() const { return terminated_; }
    void ProcessMessages();

    // The one form the program counts as active. The window system's activation events are
    // turned into FormActivate/FormDeactivate through it, so that the form left always
    // finishes its FormDeactivate before the next one's FormActivate starts, whatever order
    // the events come in, and switching to another program or opening a box or a file,
    // print or input dialog is not leaving the form.
    TForm* ActiveForm() const { return activeForm_; }
    bool InDialog() const { return dialogs_ > 0; }

private:
    friend class TForm;
    friend class DialogScope;
    void FormActivated(TForm* f, bool always);
    void FormLeft(TForm* f);
    void Forget(TForm* f);
    void ActivateFormBelow(TForm* hidden);
    void DialogClosed();
    void Adopt(std::unique_ptr<TForm> f);
    void Setup(std::string_view titleCp1251);
    std::unique_ptr<QApplication> ownApp_;
    std::unique_ptr<QTranslator> translator_;
    std::string title_;
    std::vector<std::unique_ptr<TForm>> forms_;
    bool terminated_ = false;
    TForm* activeForm_ = nullptr;
    TForm* pendingForm_ = nullptr;  // the latest activation asked for during a switch
    std::vector<TForm*> activated_;  // forms in the order they were last active, latest last
    bool switching_ = false;
    int dialogs_ = 0;
};

// Held while a box or a common dialog of the toolkit is open: the activation events the
// window system sends around it are not the user turning to another form.
class DialogScope {
public:
    DialogScope();
    ~DialogScope();
    DialogScope(const DialogScope&) = delete;
    DialogScope& operator=(const DialogScope&) = delete;
};

namespace detail {
class FormClient;
// Key dispatch shared by the form and every control: the form's preview first (when the form
// has KeyPreview), then the control's own handlers. Returns true when the key was consumed.
bool PreviewKeyDown(QWidget* control, uint16_t& key, TShiftState shift);
bool PreviewKeyPress(QWidget* control, char& key);
uint16_t VirtualKey(int qtKey, const QString& text);
int QtKeyOf(uint16_t vk);
TShiftState ShiftOf(Qt::KeyboardModifiers m);
TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b);
// Controls placed with Align re-laid in their parent: top, bottom, left and right ones from
// the edges inwards in the order of their positions (ties in creation order), then the client
// one takes the rest.
void Realign(QWidget* parent);
// The widget that holds a form's controls (its client area); other widgets stand for
// themselves.
QWidget* ClientOf(QWidget* parent);
}  // namespace detail

class TForm : public QWidget {
public:
    explicit TForm(std::string_view name, std::string_view captionCp1251 = {});
    ~TForm() override;

    // Designed properties.
    std::string Caption() const;
    void SetCaption(std::string_view cp1251);
    void Show();  // shows, raises and activates
    void Hide();
    bool Visible() const { return isVisible(); }
    // Shows the form modally until ModalResult becomes non-zero or the form is closed.
    TModalResult ShowModal();
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r);
    void Close();  // FormClose decides (default caHide)
    bool StaysOnTop() const { return stayOnTop_; }
    void SetStaysOnTop(bool on);
    bool KeyPreview() const { return keyPreview_; }
    void SetKeyPreview(bool on) { keyPreview_ = on; }
    // The outer size includes the window system's frame, which is known only once the
    // window has been shown; until then Width and Height are the client area's with the menu.
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int x);
    void SetTop(int y);
    void SetWidth(int w);
    void SetHeight(int h);
    void SetBounds(int left, int top, int width, int height);
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientWidth(int w);
    void SetClientHeight(int h);
    TWindowState WindowState() const;
    void SetWindowState(TWindowState s);
    TColor Color() const { return color_; }
    void SetColor(TColor c);
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& f);  // the default font of controls created afterwards too
    bool BorderFixed() const { return fixed_; }
    void SetBorderFixed(bool fixed);  // no resizing by the user

    // Painting the form itself: a persistent back buffer of the client area, so the form may
    // be drawn outside FormPaint as the original did.
    TCanvas& Canvas() { return canvas_; }
    void Invalidate();  // repaint later (FormPaint, then the buffer is shown)
    void Repaint();     // paint now
    QWidget* ClientArea() const;

    QWidget* ActiveControl() const;
    void SetActiveControl(QWidget* w);
    void SetMenu(TMainMenu* m);
    TMainMenu* Menu() const { return menu_; }

    // Tests: deliver a key as the keyboard would (a menu shortcut first, then the focused
    // control, or the form).
    void SendKey(uint16_t vk, TShiftState shift = 0);
    void SendChar(char cp1251);
    // Tests and start-up: the user turns to this form (the form left before finishes its
    // FormDeactivate first), or leaves it; the handler runs whether or not the form already
    // counted as active.
    void SimulateActivate();
    void SimulateDeactivate();
    // Tests: the toolkit's own WindowActivate and WindowDeactivate events, in the order a
    // test chooses, through the same route as the window system's.
    void SendWindowActivate();
    void SendWindowDeactivate();

    // Events, named as in the system. FormKeyDown/FormKeyPress receive the keys of the form
    // and, with KeyPreview, those of its controls first; setting key to 0 consumes it.
    virtual void FormCreate() {}
    virtual void FormShow() {}
    virtual void FormHide() {}
    virtual void FormActivate() {}
    virtual void FormDeactivate() {}
    virtual void FormClose(TCloseAction& action) {}
    virtual void FormCloseQuery(bool& canClose) {}
    virtual void FormDestroy() {}
    virtual void FormResize() {}
    virtual void FormPaint() {}
    virtual void FormKeyDown(uint16_t& key, TShiftState shift) {}
    virtual void FormKeyUp(uint16_t& key, TShiftState shift) {}
    virtual void FormKeyPress(char& key) {}
    virtual void FormMouseDown(TMouseButton b, TShiftState s, int x, int y) {}
    virtual void FormMouseMove(TShiftState s, int x, int y) {}
    virtual void FormMouseUp(TMouseButton b, TShiftState s, int x, int y) {}
    virtual void FormClick() {}
    virtual void FormDblClick() {}

protected:
    bool event(QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;

private:
    friend class Application;
    friend class detail::FormClient;
    void Layout();
    int MenuHeight() const;
    void ClientResized();
    void ClientPaint(QPaintEvent* e);
    void EnsureBuffer();
    void DeliverActivate();
    void DeliverDeactivate();
    detail::FormClient* client_;
    QImage buffer_;
    QtCanvas canvas_;
    TColor color_ = clBtnFace;
    TFont font_;
    bool keyPreview_ = false;
    bool stayOnTop_ = false;
    bool fixed_ = false;
    bool active_ = false;
    bool inPaint_ = false;
    TModalResult modalResult_ = mrNone;
    QEventLoop* modalLoop_ = nullptr;
    TMainMenu* menu_ = nullptr;
    int reserved_ = 0;  // the menu's height above the client area as laid out
};

// Opens a local file with the desktop's associated program (the shell's "open"). A missing
// file or a desktop that cannot open it is told in an error box; false then.
bool ShellOpen(const std::string& hostPath);
std::string ShellOpenFailureText(const std::string& hostPath);  // cp1251

}  // namespace vd::vcl
