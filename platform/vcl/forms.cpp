// The application object and the form base over top-level Qt widgets.
#include "platform/vcl/forms.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QTranslator>
#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "platform/rtl/codepage.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/controls_impl.h"

namespace vd::vcl {

namespace {
// Set as the last step of Setup and cleared by the destructor only when it still points to the
// object being destroyed, so the Application set up last stays current. It is null when a program
// has no Application; the forms check for that and then deliver their activation handlers
// directly.
Application* g_application = nullptr;

// Goes through the top-level window, so a control nested at any depth finds its form. A form
// passed in finds itself, which is why the key helpers compare the result with the control before
// previewing.
TForm* FormOf(QWidget* w) {
    return w ? dynamic_cast<TForm*>(w->window()) : nullptr;
}

using detail::ButtonOf;

// The character of a key event as one code page byte, or 0 when it has none: empty text, more than
// one character, or a character that does not convert to one byte.
char CharOf(const QKeyEvent* e) {
    const QString t = e->text();
    if (t.size() != 1 || t[0].unicode() == 0x7F) return 0;  // Delete makes no character
    const std::string b = FromQ(t);
    return b.size() == 1 ? b[0] : 0;
}
}  // namespace

// ---- Application --------------------------------------------------------------------------

Application::Application(int& argc, char** argv, std::string_view titleCp1251) {
    if (!QApplication::instance()) ownApp_ = std::make_unique<QApplication>(argc, argv);
    Setup(titleCp1251);
}

Application::Application(std::string_view titleCp1251) {
    Setup(titleCp1251);
}

void Application::Setup(std::string_view titleCp1251) {
    // Forms are hidden and shown in turn, and a moment without a visible window must not end the
    // program. The loop ends through Terminate, which closeEvent calls for the main form.
    QApplication::setQuitOnLastWindowClosed(false);
    detail::UseGrayTextWhenDisabled();
    // The toolkit's own words (box buttons, file dialogs) in Russian like the rest.
    auto t = std::make_unique<QTranslator>();
    // The translator is kept only when it was both loaded and installed, so a non-null translator_
    // means that the destructor has one to remove.
    if (t->load(QLocale(QLocale::Russian), "qtbase", "_",
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)) &&
        QApplication::installTranslator(t.get()))
        translator_ = std::move(t);
    SetTitle(titleCp1251);
    g_application = this;
}

Application::~Application() {
    // Every FormDestroy runs, newest form first, while all the forms still exist, so a handler can
    // still reach another form. Then the forms are freed from the back. Each ~TForm calls Forget
    // on the current application, so this happens before g_application is cleared and while the
    // activation list is still alive.
    for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) Guard([&] { (*it)->FormDestroy(); });
    while (!forms_.empty()) forms_.pop_back();
    if (translator_) QApplication::removeTranslator(translator_.get());
    if (g_application == this) g_application = nullptr;
}

Application* Application::Instance() {
    return g_application;
}

void Application::SetTitle(std::string_view cp1251) {
    title_ = std::string(cp1251);
    // Not the display name: Qt would append that to every window caption.
    QApplication::setApplicationName(ToQ(title_));
}

void Application::Adopt(std::unique_ptr<TForm> f) {
    TForm* form = f.get();
    // The form is owned before FormCreate runs. An exception from that handler is shown by Guard
    // and the form stays in the list.
    forms_.push_back(std::move(f));
    Guard([&] { form->FormCreate(); });
}

int Application::Run() {
    // Quitting has no effect on an event loop that has not started, so terminated_ remembers a
    // Terminate called earlier. It is tested twice because showing the main form runs handlers
    // that may call Terminate too.
    if (terminated_) return 0;
    if (TForm* m = MainForm()) m->Show();
    if (terminated_) return 0;
    return QApplication::exec();
}

void Application::Terminate() {
    terminated_ = true;
    QApplication::quit();
}

void Application::ProcessMessages() {
    // Waiting events are handled inside this call, so other handlers can run, and forms can
    // change, before it returns.
    QApplication::processEvents();
}

// An activation asked for while a switch is under way (a box shown by a FormDeactivate
// makes the toolkit activate windows again) only names the form the switch ends at.
void Application::FormActivated(TForm* f, bool always) {
    if (switching_) {
        pendingForm_ = f;
        return;
    }
    switching_ = true;
    pendingForm_ = f;
    // One switch at a time, until no form is pending. With A active and B asked for, A gets
    // FormDeactivate first; if that handler asks for C, the loop goes round with C, and B never
    // gets a FormActivate. A request made inside the FormActivate below is taken by the next round
    // in the same way.
    while (TForm* next = std::exchange(pendingForm_, nullptr)) {
        // A form that is already active gets no second FormActivate unless the caller insists with
        // `always`, as SimulateActivate does. The flag is dropped at the first delivery, so later
        // rounds follow the normal rule.
        if (activeForm_ == next && !always) continue;
        if (activeForm_ && activeForm_ != next) {
            // activeForm_ is emptied before the handler runs. If the handler hides its own form,
            // FormLeft finds that the form is no longer active and does not deliver FormDeactivate
            // twice.
            TForm* left = std::exchange(activeForm_, nullptr);
            left->DeliverDeactivate();
            if (pendingForm_) continue;
        }
        activeForm_ = next;
        // Keeps each form in the list once, the latest activated at the end: with A, B in the
        // list, activating A gives B, A. ActivateFormBelow depends on this order.
        std::erase(activated_, next);
        activated_.push_back(next);
        always = false;
        next->DeliverActivate();
    }
    switching_ = false;
}

// A form activated while the one left is still in its FormDeactivate waits for it.
void Application::FormLeft(TForm* f) {
    // Hiding a form that was already left comes here as well; this test keeps FormDeactivate to
    // one delivery for each activation.
    if (activeForm_ != f) return;
    activeForm_ = nullptr;
    // Here the form is left from inside a handler of a running switch, for instance when its
    // FormActivate hides it. The loop in FormActivated picks up whatever form was named meanwhile,
    // so nothing more is started here.
    if (switching_) {
        f->DeliverDeactivate();
        return;
    }
    switching_ = true;
    pendingForm_ = nullptr;
    f->DeliverDeactivate();
    switching_ = false;
    // switching_ has to be false by now, otherwise FormActivated would only store the form again
    // and return.
    if (TForm* next = std::exchange(pendingForm_, nullptr)) FormActivated(next, false);
}

// Called from ~TForm. It only drops the pointers and delivers no FormDeactivate, because the
// derived class with its handlers is already destroyed by then.
void Application::Forget(TForm* f) {
    if (activeForm_ == f) activeForm_ = nullptr;
    if (pendingForm_ == f) pendingForm_ = nullptr;
    std::erase(activated_, f);
}

// A form hidden while active hands the activation to the form active before it that is
// still shown, as the original window system does; a window system without a window manager
// would otherwise leave no window with the keyboard.
void Application::ActivateFormBelow(TForm* hidden) {
    // Walks from the latest activated form back. With A, B, C in the list, C just hidden and B not
    // visible, A is chosen. The activation itself arrives later as a window event through
    // TForm::event. When no form is visible, nothing happens.
    for (auto it = activated_.rbegin(); it != activated_.rend(); ++it) {
        TForm* f = *it;
        if (f == hidden || !f->isVisible()) continue;
        if (QGuiApplication::platformName() != "offscreen") f->raise();
        f->activateWindow();
        return;
    }
}

// The window system may hand the focus to another window when a dialog goes; the form that
// opened it is still the active one and gets the keyboard back.
void Application::DialogClosed() {
    // dialogs_ counts the open DialogScope objects. With one box inside another the count goes 2,
    // 1, 0, and only the outermost one gives the keyboard back.
    if (--dialogs_ > 0 || !activeForm_ || !activeForm_->isVisible()) return;
    if (QApplication::activeWindow() != activeForm_ &&
        QGuiApplication::platformName() != "offscreen")
        activeForm_->activateWindow();
}

DialogScope::DialogScope() {
    if (Application* a = Application::Instance()) ++a->dialogs_;
}

DialogScope::~DialogScope() {
    // The application may have been created after this scope was opened, in which case it never
    // counted the scope; the test keeps the count from going below zero.
    if (Application* a = Application::Instance(); a && a->dialogs_ > 0) a->DialogClosed();
}

// ---- the form's client area ---------------------------------------------------------------

namespace detail {

// The drawing area below the menu. It turns Qt events into the form's handlers, with mouse
// positions relative to this area, so the menu strip is not part of y. Mouse handlers run in Guard
// because an exception must not travel through Qt's event dispatch; painting and resizing are
// guarded in the form's own methods.
class FormClient : public QWidget {
public:
    explicit FormClient(TForm* form) : QWidget(form), form_(form) {
        setObjectName("ClientArea");
        // Without tracking Qt sends move events only while a button is held, and FormMouseMove
        // would miss the free movement of the pointer.
        setMouseTracking(true);
        // ClientPaint covers the area with the buffer image, so Qt need not erase the background
        // first, which would flicker.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* e) override { form_->ClientPaint(e); }
    void resizeEvent(QResizeEvent*) override { form_->ClientResized(); }
    void mousePressEvent(QMouseEvent* e) override {
        const auto p = e->position().toPoint();
        Guard([&] {
            form_->FormMouseDown(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()),
                                 p.x(), p.y());
        });
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const auto p = e->position().toPoint();
        Guard([&] { form_->FormMouseMove(ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y()); });
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const auto p = e->position().toPoint();
        Guard([&] {
            form_->FormMouseUp(ButtonOf(e->button()), ShiftOf(e->modifiers(), e->buttons()), p.x(),
                               p.y());
        });
        // A click is a release inside the area, whichever button it was, and comes after
        // FormMouseUp. Pressing inside and releasing outside gives FormMouseUp alone.
        if (rect().contains(p)) Guard([&] { form_->FormClick(); });
    }
    // Qt's default would pass the second press on to mousePressEvent. Here that press gives
    // FormDblClick without a FormMouseDown, while its release still goes through
    // mouseReleaseEvent.
    void mouseDoubleClickEvent(QMouseEvent*) override {
        Guard([&] { form_->FormDblClick(); });
    }

private:
    TForm* form_;
};

TShiftState ShiftOf(Qt::KeyboardModifiers m) {
    TShiftState s = 0;
    if (m & Qt::ShiftModifier) s |= ssShift;
    if (m & Qt::ControlModifier) s |= ssCtrl;
    if (m & Qt::AltModifier) s |= ssAlt;
    return s;
}

// Takes the buttons held after the event. On a release Qt leaves out the button that went up, so
// FormMouseUp for the left button does not see ssLeft.
TShiftState ShiftOf(Qt::KeyboardModifiers m, Qt::MouseButtons b) {
    TShiftState s = ShiftOf(m);
    if (b & Qt::LeftButton) s |= ssLeft;
    if (b & Qt::RightButton) s |= ssRight;
    if (b & Qt::MiddleButton) s |= ssMiddle;
    return s;
}

// Maps a Qt key to the code the handlers expect, or 0 when there is none, and callers then skip
// the key handlers. The code names the key and not the character, so both characters of a
// punctuation key, such as plus and equals, give the same one.
uint16_t VirtualKey(int k, const QString& text) {
    if (k >= Qt::Key_A && k <= Qt::Key_Z) return static_cast<uint16_t>(k);
    if (k >= Qt::Key_0 && k <= Qt::Key_9) return static_cast<uint16_t>(k);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Clear:
            return VK_CLEAR;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_Pause:
            return VK_PAUSE;
        case Qt::Key_CapsLock:
            return VK_CAPITAL;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Print:
            return VK_SNAPSHOT;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        case Qt::Key_Help:
            return VK_HELP;
        case Qt::Key_Asterisk:
            return VK_MULTIPLY;
        case Qt::Key_Plus:
            return 0xBB;
        case Qt::Key_Equal:
            return 0xBB;
        case Qt::Key_Minus:
            return 0xBD;
        case Qt::Key_Comma:
            return 0xBC;
        case Qt::Key_Period:
            return 0xBE;
        case Qt::Key_Slash:
        case Qt::Key_Question:
            return 0xBF;
        case Qt::Key_Semicolon:
        case Qt::Key_Colon:
            return 0xBA;
        case Qt::Key_Apostrophe:
        case Qt::Key_QuoteDbl:
            return 0xDE;
        case Qt::Key_BracketLeft:
        case Qt::Key_BraceLeft:
            return 0xDB;
        case Qt::Key_BracketRight:
        case Qt::Key_BraceRight:
            return 0xDD;
        case Qt::Key_Backslash:
        case Qt::Key_Bar:
            return 0xDC;
        case Qt::Key_QuoteLeft:
        case Qt::Key_AsciiTilde:
            return 0xC0;
        case Qt::Key_NumLock:
            return VK_NUMLOCK;
        case Qt::Key_ScrollLock:
            return VK_SCROLL;
        default:
            break;
    }
    // A Cyrillic layout: the code of the Latin key in the same place.
    static const char16_t kCyr[] = u"ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮЁ";
    // Runs parallel to kCyr, 33 entries each: Й at index 0 gives 'Q', Ф at index 12 gives 'A'. A
    // change to one table needs the same change in the other.
    static const uint16_t kVk[] = {'Q',  'W', 'E', 'R', 'T', 'Y', 'U', 'I', 'O',  'P',  0xDB,
                                   0xDD, 'A', 'S', 'D', 'F', 'G', 'H', 'J', 'K',  'L',  0xBA,
                                   0xDE, 'Z', 'X', 'C', 'V', 'B', 'N', 'M', 0xBC, 0xBE, 0xC0};
    // Qt's special keys lie above 0xFFFF and do not fit a QChar, so they become a null character.
    // When the key is not a letter the typed text decides; raising it to upper case lets one table
    // serve both cases.
    QChar c = k > 0 && k < 0x10000 ? QChar(static_cast<char16_t>(k)) : QChar();
    if ((c.isNull() || !c.isLetter()) && text.size() == 1) c = text[0];
    c = c.toUpper();
    // The bound leaves out the zero that ends the literal. A null character would otherwise match
    // it and read one entry past the end of kVk.
    for (std::size_t i = 0; i + 1 < sizeof kCyr / sizeof kCyr[0]; ++i)
        if (c.unicode() == kCyr[i]) return kVk[i];
    return 0;
}

// Lets the form see a control's key first when KeyPreview is on. True means that the handler set
// the key to 0 and so consumed it. A form that is itself the target is skipped, since its
// keyPressEvent calls the same handler.
bool PreviewKeyDown(QWidget* control, uint16_t& key, TShiftState shift) {
    TForm* f = FormOf(control);
    if (f && f != control && f->KeyPreview()) Guard([&] { f->FormKeyDown(key, shift); });
    return key == 0;
}

bool PreviewKeyPress(QWidget* control, char& key) {
    TForm* f = FormOf(control);
    if (f && f != control && f->KeyPreview()) Guard([&] { f->FormKeyPress(key); });
    return key == 0;
}

// The form's preview comes first, then the control's own handler, each able to consume the key by
// setting it to 0. False means the key is still to be processed, or that it has no code and no
// handler was asked.
bool ControlKeyDown(QWidget* w, QKeyEvent* e, const TKeyEvent& own) {
    uint16_t key = VirtualKey(e->key(), e->text());
    if (key == 0) return false;
    const TShiftState s = ShiftOf(e->modifiers());
    if (PreviewKeyDown(w, key, s)) return true;
    if (own) Guard([&] { own(key, s); });
    return key == 0;
}

// Same order as ControlKeyDown, but a handler may also change the character. If the user types ','
// and the handler sets '.', the result is Replaced with '.' in `replaced`; in the other two cases
// `replaced` is left untouched. ReplacedKey builds the event for the new character.
KeyResult ControlKeyPress(QWidget* w, QKeyEvent* e, const TKeyPressEvent& own, char& replaced) {
    const char original = CharOf(e);
    if (original == 0) return KeyResult::Pass;
    char ch = original;
    if (PreviewKeyPress(w, ch)) return KeyResult::Consumed;
    if (own) Guard([&] { own(ch); });
    if (ch == 0) return KeyResult::Consumed;
    if (ch == original) return KeyResult::Pass;
    replaced = ch;
    return KeyResult::Replaced;
}

void ControlKeyUp(QWidget* w, QKeyEvent* e, const TKeyEvent& own) {
    uint16_t key = VirtualKey(e->key(), e->text());
    if (key == 0) return;
    const TShiftState s = ShiftOf(e->modifiers());
    TForm* f = FormOf(w);
    if (f && f != w && f->KeyPreview()) Guard([&] { f->FormKeyUp(key, s); });
    // The form may have set the key to 0 in its preview, and then the control's handler is not
    // called.
    if (key != 0 && own) Guard([&] { own(key, s); });
}

QKeyEvent ReplacedKey(const QKeyEvent& e, char cp1251) {
    const QString t = ToQ(std::string_view(&cp1251, 1));
    // Qt's codes for letters are those of the upper-case characters, so 'a' becomes the code of
    // 'A'. Carriage return is not printable and needs its own case; other unprintable characters
    // keep the key of the original event.
    int key = e.key();
    if (cp1251 == '\r')
        key = Qt::Key_Return;
    else if (!t.isEmpty() && t[0].isPrint())
        key = t[0].toUpper().unicode();
    return QKeyEvent(e.type(), key, e.modifiers(), t, e.isAutoRepeat(), e.count());
}

// Places aligned children in a fixed order: top, bottom, left, right, client, each taking its
// strip from what is left. In a 200 by 100 parent a top control 20 high leaves 200 by 80; a left
// one 50 wide gets 50 by 80 at (0, 20), and the client control gets 150 by 80 at (50, 20).
void Realign(QWidget* parent) {
    if (!parent) return;
    // Indexed by the TAlign value, so alClient has to stay the largest of them.
    std::vector<QWidget*> kids[alClient + 1];
    for (QObject* o : parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // isHidden tells whether the control itself was hidden. A control in a form not shown yet
        // does not count as hidden and is still aligned.
        if (!w || w->isWindow() || w->isHidden()) continue;
        const TAlign a = AlignOf(w);
        if (a != alNone) kids[a].push_back(w);
    }
    // Controls of one side keep their present order from the edge inward, hence the negated
    // positions for bottom and right. The sort is stable, so controls at the same position stay in
    // child order.
    auto by = [](auto key) { return [key](QWidget* a, QWidget* b) { return key(a) < key(b); }; };
    std::stable_sort(kids[alTop].begin(), kids[alTop].end(), by([](QWidget* w) { return w->y(); }));
    std::stable_sort(kids[alBottom].begin(), kids[alBottom].end(),
                     by([](QWidget* w) { return -w->y(); }));
    std::stable_sort(kids[alLeft].begin(), kids[alLeft].end(),
                     by([](QWidget* w) { return w->x(); }));
    std::stable_sort(kids[alRight].begin(), kids[alRight].end(),
                     by([](QWidget* w) { return -w->x(); }));
    QRect r = parent->rect();
    if (auto* frame = qobject_cast<QFrame*>(parent)) r = frame->contentsRect();
    for (QWidget* w : kids[alTop]) {
        w->setGeometry(r.left(), r.top(), r.width(), w->height());
        r.setTop(r.top() + w->height());
    }
    for (QWidget* w : kids[alBottom]) {
        // QRect::bottom() is the last row inside, hence the + 1. With rows 0 to 99 and a control
        // 20 high, y is 80 and the remaining area ends at row 79. The right side works the same
        // way.
        w->setGeometry(r.left(), r.bottom() + 1 - w->height(), r.width(), w->height());
        r.setBottom(r.bottom() - w->height());
    }
    for (QWidget* w : kids[alLeft]) {
        w->setGeometry(r.left(), r.top(), w->width(), std::max(0, r.height()));
        r.setLeft(r.left() + w->width());
    }
    for (QWidget* w : kids[alRight]) {
        w->setGeometry(r.right() + 1 - w->width(), r.top(), w->width(), std::max(0, r.height()));
        r.setRight(r.right() - w->width());
    }
    for (QWidget* w : kids[alClient])
        w->setGeometry(r.left(), r.top(), std::max(0, r.width()), std::max(0, r.height()));
    // Their own aligned controls follow now: in a hidden window no resize event comes yet.
    for (const auto& list : kids)
        for (QWidget* w : list) Realign(w);
}

QWidget* ClientOf(QWidget* parent) {
    // Children of a form belong in its client area, below the menu, and that is also the widget
    // Layout realigns.
    if (auto* f = dynamic_cast<TForm*>(parent)) return f->ClientArea();
    return parent;
}

}  // namespace detail

// ---- TForm --------------------------------------------------------------------------------

TForm::TForm(std::string_view name, std::string_view captionCp1251)
    : QWidget(nullptr), client_(new detail::FormClient(this)), canvas_(&buffer_) {
    setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    setFocusPolicy(Qt::StrongFocus);
    SetCaption(captionCp1251);
    font_.Size = 8;
    canvas_.Font = font_;
    resize(640, 480);
    // Qt sends no resize event to a window that is not shown yet. Laying out here gives the client
    // area and the buffer their size before the first show; the size setters call Layout for the
    // same reason.
    Layout();
}

TForm::~TForm() {
    if (Application* a = Application::Instance()) a->Forget(this);
}

std::string TForm::Caption() const {
    return FromQ(windowTitle());
}
void TForm::SetCaption(std::string_view cp1251) {
    setWindowTitle(ToQ(cp1251));
}

void TForm::Show() {
    // Clears only the minimized bit, so a form that was maximized before comes back maximized.
    if (windowState() & Qt::WindowMinimized) setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    if (QGuiApplication::platformName() != "offscreen") raise();  // that platform cannot
    activateWindow();
}

void TForm::Hide() {
    Application* a = Application::Instance();
    // Read before hide(), because hideEvent calls FormLeft, which empties activeForm_.
    const bool active = isVisible() && a && a->ActiveForm() == this;
    hide();
    if (active) a->ActivateFormBelow(this);
}

TModalResult TForm::ShowModal() {
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    Show();
    QEventLoop loop;
    modalLoop_ = &loop;
    // FormShow may already have set a result during Show, when there was no loop to quit. Entering
    // the loop then would wait for a result that has already come.
    if (modalResult_ == mrNone) loop.exec();
    modalLoop_ = nullptr;
    // A result set by SetModalResult ends the loop without closing the form, so it is hidden here.
    // The modality is reset so that a later plain Show does not block the other forms.
    hide();
    setWindowModality(Qt::NonModal);
    return modalResult_;
}

void TForm::SetModalResult(TModalResult r) {
    modalResult_ = r;
    // Setting mrNone only stores it and leaves a modal form open.
    if (r != mrNone && modalLoop_) modalLoop_->quit();
}

void TForm::Close() {
    close();
}

void TForm::closeEvent(QCloseEvent* e) {
    bool canClose = true;
    // FormCloseQuery can refuse first; then FormClose chooses what closing means. An exception in
    // either is shown by Guard, and the value stands as the handler left it, so closing goes on
    // unless it was already refused.
    Guard([&] { FormCloseQuery(canClose); });
    if (!canClose) {
        e->ignore();
        return;
    }
    TCloseAction action = caHide;
    Guard([&] { FormClose(action); });
    if (action == caNone) {
        e->ignore();
        return;
    }
    e->accept();
    if (modalLoop_) {
        // Closing a modal form without an answer counts as cancel; a result set before the close
        // is kept.
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        modalLoop_->quit();
    }
    if (action == caMinimize) {
        // The event is ignored after all, since an accepted close would hide the window. Returning
        // here also keeps a minimized main form from ending the program.
        e->ignore();
        showMinimized();
        return;
    }
    Application* app = Application::Instance();
    if (app && app->MainForm() == this) app->Terminate();
}

void TForm::SetStaysOnTop(bool on) {
    stayOnTop_ = on;
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) show();  // changing the flags hides a window
}

int TForm::Left() const {
    return frameGeometry().x();
}
int TForm::Top() const {
    return frameGeometry().y();
}
int TForm::Width() const {
    return frameGeometry().width();
}
int TForm::Height() const {
    return frameGeometry().height();
}
void TForm::SetLeft(int x) {
    move(x, Top());
}
void TForm::SetTop(int y) {
    move(Left(), y);
}
void TForm::SetWidth(int w) {
    // Width and Height include the window frame, while Qt's resize does not. With a frame 8 wider
    // than the content, SetWidth(400) gives a content width of 392.
    SetClientWidth(w - (frameGeometry().width() - width()));
}
void TForm::SetHeight(int h) {
    resize(width(), std::max(0, h - (frameGeometry().height() - height())));
    Layout();
}
void TForm::SetBounds(int left, int top, int width, int height) {
    move(left, top);
    SetWidth(width);
    SetHeight(height);
}
int TForm::ClientWidth() const {
    return width();
}
int TForm::ClientHeight() const {
    // reserved_ is the menu height used by the last Layout. With a menu 20 high,
    // SetClientHeight(300) makes the window 320 high and this returns 300 again.
    return std::max(0, height() - reserved_);
}
void TForm::SetClientWidth(int w) {
    resize(std::max(0, w), height());
    Layout();
}
void TForm::SetClientHeight(int h) {
    resize(width(), std::max(0, h) + MenuHeight());
    Layout();
}

TWindowState TForm::WindowState() const {
    const auto s = windowState();
    // Qt can set both bits for a maximized window that was minimized; minimized is the state the
    // user sees.
    if (s & Qt::WindowMinimized) return wsMinimized;
    if (s & Qt::WindowMaximized) return wsMaximized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState s) {
    setWindowState(s == wsMaximized   ? Qt::WindowMaximized
                   : s == wsMinimized ? Qt::WindowMinimized
                                      : Qt::WindowNoState);
}

void TForm::SetColor(TColor c) {
    color_ = c;
    // Filling wipes what was drawn in the buffer; the update asked for next lets FormPaint draw it
    // again.
    if (!buffer_.isNull()) buffer_.fill(ToQColor(c));
    client_->update();
}

void TForm::SetFont(const TFont& f) {
    font_ = f;
    canvas_.Font = f;
    detail::SetWidgetFont(this, f);
}

void TForm::SetBorderFixed(bool fixed) {
    // Fixes the size the form has at this moment. Qt holds later resizes to it, so the size is to
    // be set first.
    fixed_ = fixed;
    if (fixed)
        setFixedSize(size());
    else
        setMinimumSize(0, 0), setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

void TForm::Invalidate() {
    client_->update();
}
void TForm::Repaint() {
    // Paints before returning, whereas Invalidate only queues a paint for the event loop.
    client_->repaint();
}
QWidget* TForm::ClientArea() const {
    return client_;
}

QWidget* TForm::ActiveControl() const {
    return focusWidget() == this ? nullptr : focusWidget();
}
void TForm::SetActiveControl(QWidget* w) {
    if (w) w->setFocus(Qt::OtherFocusReason);
}

int TForm::MenuHeight() const {
    if (!menu_ || !menu_->Bar() || menu_->Bar()->isHidden()) return 0;
    // The size hint is valid before the bar has been laid out or shown, when its actual height is
    // not.
    return menu_->Bar()->sizeHint().height();
}

void TForm::SetMenu(TMainMenu* m) {
    // Taken with the old menu still in place, so that the client area keeps its height and the
    // window grows instead. A client height of 480 and a new bar 22 high give a window of 502.
    const int client = ClientHeight();
    menu_ = m;
    Layout();
    SetClientHeight(client);
}

void TForm::Layout() {
    const int mh = MenuHeight();
    reserved_ = mh;
    if (menu_ && menu_->Bar()) menu_->Bar()->setGeometry(0, 0, width(), mh);
    client_->setGeometry(0, mh, width(), std::max(0, height() - mh));
    EnsureBuffer();
    // Called directly because a hidden client area gets no resize event yet. When visible,
    // ClientResized does the same work and then runs FormResize.
    detail::Realign(client_);
}

void TForm::EnsureBuffer() {
    detail::ResizeBuffer(buffer_, client_->width(), client_->height(), color_);
}

void TForm::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    Layout();
}

void TForm::ClientResized() {
    EnsureBuffer();
    detail::Realign(client_);
    // Runs last, so the handler finds the buffer and the aligned controls already at the new size.
    Guard([&] { FormResize(); });
}

void TForm::ClientPaint(QPaintEvent*) {
    EnsureBuffer();
    // FormPaint draws into the buffer, which is then copied to the screen. If the handler causes
    // another paint, the nested call only copies what is drawn so far instead of running FormPaint
    // again.
    if (!inPaint_) {
        inPaint_ = true;
        Guard([&] { FormPaint(); });
        inPaint_ = false;
    }
    QPainter p(client_);
    p.drawImage(0, 0, buffer_);
}

bool TForm::event(QEvent* e) {
    const auto type = e->type();
    if (type == QEvent::WindowActivate || type == QEvent::WindowDeactivate) {
        Application* app = Application::Instance();
        if (!app) {
            // Forms living without the application (some tests) take the events as they come.
            if (type == QEvent::WindowActivate && !active_) DeliverActivate();
            if (type == QEvent::WindowDeactivate && active_) DeliverDeactivate();
        } else if (!app->InDialog()) {
            if (type == QEvent::WindowActivate) {
                // FormActivated delivers FormDeactivate to the form active before, so that form
                // need not have reported its own leaving. While a dialog is open neither event
                // gets this far, and a box causes no activation handlers.
                app->FormActivated(this, false);
            } else {
                // Leaving is certain only when the focus goes to another form of the
                // program; otherwise it went to a box or to another program, and the
                // form's deactivation waits for the next form to be activated.
                auto* next = dynamic_cast<TForm*>(QApplication::activeWindow());
                if (next && next != this) app->FormLeft(this);
            }
        }
    }
    return QWidget::event(e);
}

void TForm::DeliverActivate() {
    active_ = true;
    Guard([&] { FormActivate(); });
}

void TForm::DeliverDeactivate() {
    active_ = false;
    Guard([&] { FormDeactivate(); });
}

void TForm::SimulateActivate() {
    if (Application* app = Application::Instance())
        app->FormActivated(this, true);
    else
        DeliverActivate();
}

void TForm::SimulateDeactivate() {
    Application* app = Application::Instance();
    if (app && app->ActiveForm() == this)
        app->FormLeft(this);
    else
        DeliverDeactivate();
}

void TForm::SendWindowActivate() {
    QEvent e(QEvent::WindowActivate);
    QApplication::sendEvent(this, &e);
}

void TForm::SendWindowDeactivate() {
    QEvent e(QEvent::WindowDeactivate);
    QApplication::sendEvent(this, &e);
}

void TForm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Before FormShow, so that the handler sees the final client size.
    Layout();
    Guard([&] { FormShow(); });
}

void TForm::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // A hidden form is left, whether or not the window system activates another one.
    if (Application* app = Application::Instance(); app && !e->spontaneous()) app->FormLeft(this);
    Guard([&] { FormHide(); });
}

void TForm::keyPressEvent(QKeyEvent* e) {
    e->accept();
    uint16_t key = detail::VirtualKey(e->key(), e->text());
    if (key != 0) Guard([&] { FormKeyDown(key, detail::ShiftOf(e->modifiers())); });
    // One Qt event gives both FormKeyDown and FormKeyPress. The character is taken from the event,
    // so a FormKeyDown that sets the key to 0 does not hold back FormKeyPress.
    char ch = CharOf(e);
    if (ch != 0) Guard([&] { FormKeyPress(ch); });
}

void TForm::keyReleaseEvent(QKeyEvent* e) {
    e->accept();
    uint16_t key = detail::VirtualKey(e->key(), e->text());
    if (key != 0) Guard([&] { FormKeyUp(key, detail::ShiftOf(e->modifiers())); });
}

namespace detail {
// The way back from VirtualKey, used by SendKey. It covers fewer keys, function keys only up to
// F12, and gives Key_unknown for the rest.
int QtKeyOf(uint16_t vk) {
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) return vk;
    if (vk >= VK_F1 && vk <= VK_F12) return Qt::Key_F1 + (vk - VK_F1);
    switch (vk) {
        case VK_BACK:
            return Qt::Key_Backspace;
        case VK_TAB:
            return Qt::Key_Tab;
        case VK_RETURN:
            return Qt::Key_Return;
        case VK_ESCAPE:
            return Qt::Key_Escape;
        case VK_SPACE:
            return Qt::Key_Space;
        case VK_PRIOR:
            return Qt::Key_PageUp;
        case VK_NEXT:
            return Qt::Key_PageDown;
        case VK_END:
            return Qt::Key_End;
        case VK_HOME:
            return Qt::Key_Home;
        case VK_LEFT:
            return Qt::Key_Left;
        case VK_UP:
            return Qt::Key_Up;
        case VK_RIGHT:
            return Qt::Key_Right;
        case VK_DOWN:
            return Qt::Key_Down;
        case VK_INSERT:
            return Qt::Key_Insert;
        case VK_DELETE:
            return Qt::Key_Delete;
        case VK_MULTIPLY:
            return Qt::Key_Asterisk;
        case VK_ADD:
            return Qt::Key_Plus;
        case VK_SUBTRACT:
            return Qt::Key_Minus;
        default:
            return Qt::Key_unknown;
    }
}
}  // namespace detail

namespace {
Qt::KeyboardModifiers ModifiersOf(TShiftState s) {
    Qt::KeyboardModifiers m;
    if (s & ssShift) m |= Qt::ShiftModifier;
    if (s & ssCtrl) m |= Qt::ControlModifier;
    if (s & ssAlt) m |= Qt::AltModifier;
    return m;
}

// sendEvent returns after the handlers have run, so the effects are visible to the caller at once.
// The release goes to the same widget even if the press moved the focus.
void Deliver(QWidget* target, int qtKey, Qt::KeyboardModifiers m, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, qtKey, m, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, m, text);
    QApplication::sendEvent(target, &release);
}
}  // namespace

void TForm::SendKey(uint16_t vk, TShiftState shift) {
    // Menu shortcuts come before the key reaches any control, as on the keyboard (a sent
    // event does not pass the toolkit's shortcut map, so they are looked up here).
    const QKeySequence seq = ToKeySequence(ShortCut(vk, shift));
    // The first enabled, visible action with this shortcut takes the key, and no key event is sent
    // at all.
    if (!seq.isEmpty())
        for (QAction* a : findChildren<QAction*>())
            if (a->shortcut() == seq && a->isEnabled() && a->isVisible()) {
                a->trigger();
                return;
            }
    QWidget* target = focusWidget() ? focusWidget() : this;
    // The text decides whether FormKeyPress gets a character. 'A' without Shift sends "a", digits
    // stay as they are, and keys such as the arrows send none. Ctrl clears the text, so only the
    // key handlers run.
    QString text;
    if (vk == VK_RETURN)
        text = "\r";
    else if (vk == VK_ESCAPE)
        text = QString(QChar(27));
    else if (vk == VK_BACK)
        text = "\b";
    else if (vk == VK_TAB)
        text = "\t";
    else if (vk == VK_SPACE)
        text = " ";
    else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        text = (shift & ssShift) || vk <= '9' ? QString(QChar(vk)) : QString(QChar(vk)).toLower();
    if (shift & ssCtrl) text.clear();
    Deliver(target, detail::QtKeyOf(vk), ModifiersOf(shift), text);
}

void TForm::SendChar(char cp1251) {
    QWidget* target = focusWidget() ? focusWidget() : this;
    const QString text = ToQ(std::string_view(&cp1251, 1));
    int key = Qt::Key_unknown;
    if (cp1251 == '\r')
        key = Qt::Key_Return;
    else if (cp1251 == 27)
        key = Qt::Key_Escape;
    else if (cp1251 == 8)
        key = Qt::Key_Backspace;
    else if (!text.isEmpty())
        key = text[0].toUpper().unicode();
    Deliver(target, key, {}, text);
}

bool ShellOpen(const std::string& hostPath) {
    // The desktop's own complaints go to the standard error only, where nobody at the
    // keyboard reads them.
    std::error_code ec;
    // With the error code the check does not throw; a missing path or a directory counts as a
    // failure, and the desktop is not asked. True means only that the desktop accepted the
    // request.
    if (std::filesystem::is_regular_file(hostPath, ec) &&
        QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(hostPath))))
        return true;
    Dialogs::Error(ShellOpenFailureText(hostPath));
    return false;
}

std::string ShellOpenFailureText(const std::string& hostPath) {
    // The box takes cp1251 text, so the UTF-8 path is converted before it is joined.
    return rtl::W("Не удалось открыть файл ") + rtl::Utf8ToCp1251(hostPath);
}

}  // namespace vd::vcl
