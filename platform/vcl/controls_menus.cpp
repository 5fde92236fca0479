// Menus over Qt's menu bar and pop-up menus.
#include "platform/vcl/controls.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace vd::vcl {

// ---- menus --------------------------------------------------------------------------------

QKeySequence ToKeySequence(TShortCut sc) {
    // An empty sequence set on an action means no shortcut at all.
    if (sc == scNone) return {};
    Qt::KeyboardModifiers m;
    if (sc & scShift) m |= Qt::ShiftModifier;
    if (sc & scCtrl) m |= Qt::ControlModifier;
    if (sc & scAlt) m |= Qt::AltModifier;
    // The key code sits in the low byte and the modifiers in flag bits tested on their own: scCtrl
    // combined with 0x53 gives ControlModifier plus the Qt key looked up for 0x53.
    const int key = detail::QtKeyOf(static_cast<uint16_t>(sc & 0xFF));
    // A key Qt has no name for drops the modifiers too, so the action is not left with half a
    // shortcut.
    if (key == Qt::Key_unknown) return {};
    return QKeySequence(QKeyCombination(m, static_cast<Qt::Key>(key)));
}

// The item goes into parentMenu when there is one, otherwise onto the bar. The action is made a
// child of owner, which also serves as the window for its shortcut.
TMenuItem::TMenuItem(QWidget* owner, QMenu* parentMenu, QMenuBar* bar, std::string_view name,
                     std::string_view caption, TShortCut sc)
    : owner_(owner), bar_(bar), parentMenu_(parentMenu), action_(new QAction(owner)) {
    action_->setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    SetCaption(caption);
    SetShortCut(sc);
    // OnClick is read at the moment of triggering, so a handler may be assigned or replaced after
    // the item is built.
    QObject::connect(action_, &QAction::triggered, action_, [this] { detail::Fire(OnClick); });
    if (parentMenu_)
        parentMenu_->addAction(action_);
    else if (bar_)
        bar_->addAction(action_);
    // Shortcuts work in the whole window, also while the menu is closed.
    owner_->addAction(action_);
}

TMenuItem::~TMenuItem() = default;

std::string TMenuItem::Name() const {
    return action_->objectName().toStdString();
}
std::string TMenuItem::Caption() const {
    return FromQ(action_->text());
}

void TMenuItem::SetCaption(std::string_view cp1251) {
    // A caption of exactly "-" makes the item a separator; setting another caption later turns it
    // back into an ordinary item.
    action_->setSeparator(cp1251 == "-");
    action_->setText(ToQ(cp1251));
}

void TMenuItem::SetShortCut(TShortCut sc) {
    // The code is kept as given, even when ToKeySequence finds no Qt key for it and the action
    // ends up without a shortcut.
    shortCut_ = sc;
    action_->setShortcut(ToKeySequence(sc));
    action_->setShortcutContext(Qt::WindowShortcut);
}

bool TMenuItem::Enabled() const {
    return action_->isEnabled();
}
void TMenuItem::SetEnabled(bool on) {
    action_->setEnabled(on);
}
bool TMenuItem::Visible() const {
    return action_->isVisible();
}
void TMenuItem::SetVisible(bool on) {
    action_->setVisible(on);
}
bool TMenuItem::Checked() const {
    return action_->isChecked();
}
void TMenuItem::SetChecked(bool on) {
    // A QAction reports a check mark only when it is checkable. From the first call on, a user's
    // choice of the item also toggles the mark before OnClick runs.
    action_->setCheckable(true);
    action_->setChecked(on);
}

namespace {
// Esc in a drop-down menu of the menu bar closes the menu and leaves the bar waiting for
// keys, so the next Esc would only end that wait. The menu's Esc ends it as well: the next
// Esc is the form's again (many windows close on it).
class MenuEscEndsBarWait : public QObject {
public:
    // As a child of the menu the filter needs no other owner and goes away with it.
    MenuEscEndsBarWait(QMenu* menu, QMenuBar* bar) : QObject(menu), bar_(bar) {
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
            bar_) {
            // The call is queued because the menu has not yet handled this Esc: by the time it
            // runs, the menu has closed and it is known who has the focus.
            QMetaObject::invokeMethod(
                bar_,
                [bar = bar_] {
                    // Nothing is sent if the bar is gone, if it no longer holds the focus, or if
                    // another menu is still open, as after Esc in a nested submenu.
                    if (!bar || !bar->hasFocus() || QApplication::activePopupWidget()) return;
                    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(bar, &esc);
                },
                Qt::QueuedConnection);
        }
        // The event is passed on, since the menu itself must still close on it.
        return false;
    }

private:
    QPointer<QMenuBar> bar_;
};
}  // namespace

// The first Add turns the item into a submenu; later ones reuse that menu.
TMenuItem& TMenuItem::Add(std::string_view name, std::string_view captionCp1251, TShortCut sc) {
    if (!submenu_) {
        submenu_ = new QMenu(owner_);
        action_->setMenu(submenu_);
        // Only items placed directly on the bar get the filter: children are built with a null
        // bar.
        if (bar_) new MenuEscEndsBarWait(submenu_, bar_);
    }
    items_.push_back(std::unique_ptr<TMenuItem>(
        new TMenuItem(owner_, submenu_, nullptr, name, captionCp1251, sc)));
    // The list holds pointers, so this reference stays good when later Adds make the list grow.
    return *items_.back();
}

// Searches depth first, the item before its children. Names are compared with case, and the first
// of several equal names wins.
TMenuItem* TMenuItem::Find(std::string_view name) {
    if (Name() == name) return this;
    for (auto& i : items_)
        if (TMenuItem* f = i->Find(name)) return f;
    return nullptr;
}

// Runs the handler without QAction::trigger, so a checkable item keeps its mark; a disabled item
// does nothing.
void TMenuItem::Click() {
    if (action_->isEnabled()) detail::Fire(OnClick);
}

TMainMenu::TMainMenu(TForm* form, std::string_view name) : form_(form), bar_(new QMenuBar(form)) {
    bar_->setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    form->SetMenu(this);
}

TMainMenu::~TMainMenu() = default;

TMenuItem& TMainMenu::Add(std::string_view name, std::string_view captionCp1251, TShortCut sc) {
    items_.push_back(
        std::unique_ptr<TMenuItem>(new TMenuItem(form_, nullptr, bar_, name, captionCp1251, sc)));
    form_->SetMenu(this);  // the bar's height may have changed
    return *items_.back();
}

TMenuItem* TMainMenu::Find(std::string_view name) {
    for (auto& i : items_)
        if (TMenuItem* f = i->Find(name)) return f;
    return nullptr;
}

TPopupMenu::TPopupMenu(QWidget* owner, std::string_view name)
    : owner_(owner), menu_(new QMenu(owner)) {
    menu_->setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
}

TPopupMenu::~TPopupMenu() = default;

TMenuItem& TPopupMenu::Add(std::string_view name, std::string_view captionCp1251, TShortCut sc) {
    items_.push_back(
        std::unique_ptr<TMenuItem>(new TMenuItem(owner_, menu_, nullptr, name, captionCp1251, sc)));
    return *items_.back();
}

TMenuItem* TPopupMenu::Find(std::string_view name) {
    for (auto& i : items_)
        if (TMenuItem* f = i->Find(name)) return f;
    return nullptr;
}

// Returns at once, without waiting for a choice; the choice arrives later through the item's
// OnClick.
void TPopupMenu::Popup(int screenX, int screenY) {
    menu_->popup(QPoint(screenX, screenY));
}

}  // namespace vd::vcl
