// Controls: thin wrappers over Qt widgets that keep their designed names (objectName) and
// the original's properties and events. Texts are cp1251; every event handler runs through
// Guard, so an exception from it shows the error box and abandons that handler only.
// Controls created with a form as parent go into its client area.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "canvas.h"
#include "forms.h"
#include "keys.h"
#include "qtcanvas.h"

class QAction;
class QMenu;
class QMenuBar;

namespace vd::vcl {

using TNotifyEvent = std::function<void()>;
using TKeyEvent = std::function<void(uint16_t& key, TShiftState shift)>;
using TKeyPressEvent = std::function<void(char& key)>;
using TMouseEvent = std::function<void(TMouseButton b, TShiftState shift, int x, int y)>;
using TMouseMoveEvent = std::function<void(TShiftState shift, int x, int y)>;

namespace detail {
void Fire(const TNotifyEvent& f);  // guarded; nothing when unset
// Key handling common to all controls: form preview, then the control's own handlers;
// returns true when the key is consumed and the widget must not see it.
bool ControlKeyDown(QWidget* w, QKeyEvent* e, const TKeyEvent& own);
// KeyPress: Consumed (the handler set the key to 0), Replaced (the handler changed the
// character: the widget gets the new one in `replaced`) or Pass.
enum class KeyResult { Pass, Consumed, Replaced };
KeyResult ControlKeyPress(QWidget* w, QKeyEvent* e, const TKeyPressEvent& own, char& replaced);
QKeyEvent ReplacedKey(const QKeyEvent& e, char cp1251);
void ControlKeyUp(QWidget* w, QKeyEvent* e, const TKeyEvent& own);
void SetWidgetColor(QWidget* w, TColor c);
void SetWidgetFont(QWidget* w, const TFont& f);
void UseGrayTextWhenDisabled();
void RegisterAlign(QWidget* w, TAlign a);
TAlign AlignOf(const QWidget* w);
}  // namespace detail

// What every control has: geometry, visibility, hint, colour and font, alignment in its
// parent, focus, and key handlers.
template <class Base>
class TControl : public Base {
public:
    TControl(QWidget* parent, std::string_view name) : Base(detail::ClientOf(parent)) {
        this->setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
        this->show();
    }
    int Left() const { return this->x(); }
    int Top() const { return this->y(); }
    int Width() const { return this->width(); }
    int Height() const { return this->height(); }
    void SetLeft(int v) { this->move(v, this->y()); }
    void SetTop(int v) { this->move(this->x(), v); }
    void SetWidth(int v) {
        this->resize(v, this->height());
        Changed();
    }
    void SetHeight(int v) {
        this->resize(this->width(), v);
        Changed();
    }
    void SetBounds(int l, int t, int w, int h) {
        this->setGeometry(l, t, w, h);
        Changed();
    }
    TRect BoundsRect() const { return {Left(), Top(), Left() + Width(), Top() + Height()}; }
    int ClientWidth() const { return this->width(); }
    int ClientHeight() const { return this->height(); }
    bool Visible() const { return this->isVisibleTo(this->parentWidget()); }
    void SetVisible(bool v) {
        this->setVisible(v);
        Changed();
    }
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return this->isEnabled(); }
    void SetEnabled(bool v) { this->setEnabled(v); }
    std::string Hint() const { return FromQ(this->toolTip()); }
    void SetHint(std::string_view cp1251) { this->setToolTip(ToQ(cp1251)); }
    TColor Color() const { return color_; }
    void SetColor(TColor c) {
        color_ = c;
        detail::SetWidgetColor(this, c);
    }
    const TFont& Font() const { return font_; }
    void SetFont(const TFont& f) {
        font_ = f;
        detail::SetWidgetFont(this, f);
    }
    TAlign Align() const { return detail::AlignOf(this); }
    void SetAlign(TAlign a) { detail::RegisterAlign(this, a); }
    void SetFocus() { this->setFocus(Qt::OtherFocusReason); }
    bool Focused() const { return this->hasFocus(); }
    int Tag = 0;

    TKeyEvent OnKeyDown, OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter, OnExit, OnResize;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Keys go to the focused control only, never up to its parents, as in the original.
        // A key consumed in KeyDown still makes its character's KeyPress, as in the original,
        // but the widget itself sees neither.
        e->accept();
        const bool downConsumed = detail::ControlKeyDown(this, e, OnKeyDown);
        char ch = 0;
        const detail::KeyResult k = detail::ControlKeyPress(this, e, OnKeyPress, ch);
        if (downConsumed) return;
        switch (k) {
            case detail::KeyResult::Consumed:
                return;
            case detail::KeyResult::Replaced: {
                QKeyEvent r = detail::ReplacedKey(*e, ch);
                Base::keyPressEvent(&r);
                return;
            }
            default:
                Base::keyPressEvent(e);
        }
        e->accept();
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        detail::ControlKeyUp(this, e, OnKeyUp);
        Base::keyReleaseEvent(e);
        e->accept();
    }
    void focusInEvent(QFocusEvent* e) override {
        Base::focusInEvent(e);
        detail::Fire(OnEnter);
    }
    void focusOutEvent(QFocusEvent* e) override {
        Base::focusOutEvent(e);
        detail::Fire(OnExit);
    }
    void resizeEvent(QResizeEvent* e) override {
        Base::resizeEvent(e);
        detail::Realign(this);
        detail::Fire(OnResize);
    }
    // Geometry set by the program: aligned siblings make room.
    // Geometry set by the program takes effect at once, also in a window not yet shown
    // (whose resize events Qt holds back until it is shown).
    void Changed() {
        if (Align() != alNone && this->parentWidget()) detail::Realign(this->parentWidget());
        detail::Realign(this);
    }
    TColor color_ = clBtnFace;
    TFont font_;
};

enum TBevelCut { bvNone, bvLowered, bvRaised };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };

class TPanel : public TControl<QFrame> {
public:
    TPanel(QWidget* parent, std::string_view name);
    std::string Caption() const { return caption_; }
    void SetCaption(std::string_view cp1251);
    void SetBevelOuter(TBevelCut b);
    void SetAlignment(TAlignment a);
    TNotifyEvent OnClick, OnDblClick;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    std::string caption_;
    TBevelCut bevel_ = bvRaised;
    TAlignment alignment_ = taCenter;
};

// Drags the neighbour it is aligned against (the control before it on the same side).
class TSplitter : public TControl<QFrame> {
public:
    TSplitter(QWidget* parent, std::string_view name, TAlign align = alLeft);
    int MinSize = 30;
    TNotifyEvent OnMoved;
    // Moves the splitter by delta pixels as a drag would (also used by tests).
    void DragBy(int delta);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QWidget* Neighbour() const;
    bool dragging_ = false;
    QPoint last_;
};

class TLabel : public TControl<QLabel> {
public:
    TLabel(QWidget* parent, std::string_view name, std::string_view captionCp1251 = {});
    std::string Caption() const { return caption_; }
    void SetCaption(std::string_view cp1251);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    void SetTransparent(bool on);
    void SetAlignment(TAlignment a);
    void SetWordWrap(bool on) { setWordWrap(on); }
    void SetFont(const TFont& f) {  // an auto-sized label grows with its font
        TControl::SetFont(f);
        Fit();
    }
    TNotifyEvent OnClick, OnDblClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void Fit();
    std::string caption_;
    bool autoSize_ = true;
};

class TStaticText : public TLabel {
public:
    TStaticText(QWidget* parent, std::string_view name, std::string_view captionCp1251 = {});
    void SetBorder(bool sunken);
};

class TEdit : public TControl<QLineEdit> {
public:
    TEdit(QWidget* parent, std::string_view name);
    std::string Text() const;
    void SetText(std::string_view cp1251);  // does not fire OnChange's guard twice
    int MaxLength() const { return maxLength(); }
    void SetMaxLength(int n) { setMaxLength(n > 0 ? n : 32767); }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool on) { setReadOnly(on); }
    void SelectAll() { selectAll(); }
    void Clear() { clear(); }
    TNotifyEvent OnChange, OnClick, OnDblClick;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class TMemo : public TControl<QPlainTextEdit> {
public:
    TMemo(QWidget* parent, std::string_view name);
    std::vector<std::string> Lines() const;
    void SetLines(const std::vector<std::string>& lines);
    void AddLine(std::string_view cp1251);
    std::string Text() const;  // lines joined by CR LF
    void SetText(std::string_view cp1251);
    void Clear() { clear(); }
    bool ReadOnly() const { return isReadOnly(); }
    void SetReadOnly(bool on) { setReadOnly(on); }
    void SetWordWrap(bool on);
    TNotifyEvent OnChange;
};

enum TComboBoxStyle { csDropDown, csDropDownList };

class TComboBox : public TControl<QComboBox> {
public:
    TComboBox(QWidget* parent, std::string_view name, TComboBoxStyle style = csDropDown);
    TComboBoxStyle Style() const { return style_; }
    void SetStyle(TComboBoxStyle s);
    std::vector<std::string> Items() const;
    void SetItems(const std::vector<std::string>& items);  // ItemIndex becomes -1
    void AddItem(std::string_view cp1251);
    void ClearItems();
    int ItemCount() const { return count(); }
    std::string Item(int i) const;
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int i);  // -1: none; no OnChange, as when the program sets it
    std::string Text() const;
    void SetText(std::string_view cp1251);
    void SetDropDownCount(int n) { setMaxVisibleItems(n); }
    // OnChange: the user changed the text or chose an item; OnClick: an item was chosen.
    TNotifyEvent OnChange, OnClick, OnDropDown;
    // Tests: choose item i as the user would (fires OnClick and OnChange).
    void Choose(int i);

protected:
    void showPopup() override;

private:
    TComboBoxStyle style_;
    bool programmatic_ = false;
};

class TSpeedButton : public TControl<QToolButton> {
public:
    TSpeedButton(QWidget* parent, std::string_view name, std::string_view captionCp1251 = {});
    std::string Caption() const;
    void SetCaption(std::string_view cp1251);
    bool Flat() const { return autoRaise(); }
    void SetFlat(bool on) { setAutoRaise(on); }
    // Down: with a GroupIndex the button stays down; buttons of one group in one parent are
    // exclusive (AllowAllUp lets the down one be released).
    bool Down() const { return down_; }
    void SetDown(bool d);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int g);
    bool AllowAllUp = false;
    // The glyph picture (BMP, the lower-left pixel colour transparent as the original);
    // a missing file leaves the button without a glyph.
    bool LoadGlyph(const std::string& hostPath);
    TNotifyEvent OnClick, OnDblClick;
    void Click();  // as a press by the user

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    bool down_ = false;
    int groupIndex_ = 0;
};

class TButton : public TControl<QPushButton> {
public:
    TButton(QWidget* parent, std::string_view name, std::string_view captionCp1251 = {});
    std::string Caption() const;
    void SetCaption(std::string_view cp1251);
    void SetDefault(bool on) { setDefault(on); }
    TModalResult ModalResult = mrNone;  // set on the form when clicked
    TNotifyEvent OnClick;
    void Click();
};

// What the check box and the radio button share: a caption, a checked state and a click.
template <class Base>
class TCheckedButton : public TControl<Base> {
public:
    TCheckedButton(QWidget* parent, std::string_view name, std::string_view captionCp1251)
        : TControl<Base>(parent, name) {
        SetCaption(captionCp1251);
        QObject::connect(this, &QAbstractButton::clicked, this, [this] { detail::Fire(OnClick); });
    }
    std::string Caption() const { return FromQ(this->text()); }
    void SetCaption(std::string_view cp1251) { this->setText(ToQ(cp1251)); }
    bool Checked() const { return this->isChecked(); }
    TNotifyEvent OnClick;
};

class TCheckBox : public TCheckedButton<QCheckBox> {
public:
    TCheckBox(QWidget* parent, std::string_view name, std::string_view captionCp1251 = {})
        : TCheckedButton(parent, name, captionCp1251) {}
    void SetChecked(bool on);  // fires OnClick as the original does
};

class TRadioButton : public TCheckedButton<QRadioButton> {
public:
    TRadioButton(QWidget* parent, std::string_view name, std::string_view captionCp1251 = {})
        : TCheckedButton(parent, name, captionCp1251) {}
    void SetChecked(bool on);  // fires OnClick only when it becomes the chosen one
};

// A drawing surface with a persistent back buffer: the canvas may be drawn at any time, not
// only in OnPaint, and what is drawn stays until drawn over. The buffer follows the size of
// the control (kept content, new area in Color).
class TGraphicSurface : public TControl<QWidget> {
public:
    TGraphicSurface(QWidget* parent, std::string_view name);
    // The buffer follows the control's size at once, even before the window is shown.
    TCanvas& Canvas() {
        Sync();
        return canvas_;
    }
    QImage& Buffer() {
        Sync();
        return buffer_;
    }
    void Invalidate() { update(); }
    void Repaint() { repaint(); }
    TMouseEvent OnMouseDown, OnMouseUp;
    TMouseMoveEvent OnMouseMove;
    TNotifyEvent OnClick, OnDblClick;
    // Tests: mouse actions at a point in control coordinates.
    void SimulateMouseDown(TMouseButton b, int x, int y, TShiftState s = 0);
    void SimulateMouseMove(int x, int y, TShiftState s = 0);
    void SimulateMouseUp(TMouseButton b, int x, int y, TShiftState s = 0);
    void SimulateDblClick(int x, int y);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void EnsureBuffer(int w, int h);
    void Sync() {
        if (!pictureBuffer_) EnsureBuffer(width(), height());
    }
    QImage buffer_;
    QtCanvas canvas_;
    bool pressed_ = false;
    bool pictureBuffer_ = false;  // the buffer is a loaded picture of its own size
    bool painting_ = false;       // no OnPaint inside OnPaint (an error box repaints)

public:
    // The mouse actions as the widget's events deliver them (also used by the Simulate*).
    void DoMouseDown(TMouseButton b, TShiftState s, int x, int y);
    void DoMouseMove(TShiftState s, int x, int y);
    void DoMouseUp(TMouseButton b, TShiftState s, int x, int y);
    void DoDblClick(TShiftState s, int x, int y);
};

class TPaintBox : public TGraphicSurface {
public:
    TPaintBox(QWidget* parent, std::string_view name);
    TNotifyEvent OnPaint;  // runs before the buffer is shown

protected:
    void paintEvent(QPaintEvent* e) override;
};

// Shows a picture from a file unscaled (BMP, JPEG or GIF by content) at the top left, or
// centred; its canvas draws on the picture.
class TImage : public TGraphicSurface {
public:
    TImage(QWidget* parent, std::string_view name);
    // Throws rtl::InOutError when the file is missing or no picture.
    void LoadFromFile(const std::string& hostPath);
    void Clear();
    bool AutoSize = false;  // the control takes the picture's size
    bool Center = false;
    bool Stretch = false;
    int PictureWidth() const { return picture_.width(); }
    int PictureHeight() const { return picture_.height(); }
    // A picture larger than the control gets scroll bars instead of being cut off.
    void SetScrollBars(bool on);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void PlaceScrollBars();
    QImage picture_;
    QScrollBar* across_ = nullptr;
    QScrollBar* down_ = nullptr;
};

enum TTrackBarOrientation { trHorizontal, trVertical };

// What the track bar and the scroll bar share: a position in a range from 0 to its last.
template <class Base>
class TRangeControl : public TControl<Base> {
public:
    TRangeControl(QWidget* parent, std::string_view name, bool horizontal, int last)
        : TControl<Base>(parent, name) {
        this->setOrientation(horizontal ? Qt::Horizontal : Qt::Vertical);
        this->setRange(0, last);
        QObject::connect(this, &QAbstractSlider::valueChanged, this,
                         [this] { detail::Fire(OnChange); });
    }
    int Min() const { return this->minimum(); }
    int Max() const { return this->maximum(); }
    int Position() const { return this->value(); }
    void SetMin(int v) { this->setMinimum(v); }
    void SetMax(int v) { this->setMaximum(v); }
    void SetPosition(int v) { this->setValue(v); }  // fires OnChange when the value changes
    TNotifyEvent OnChange;
};

class TTrackBar : public TRangeControl<QSlider> {
public:
    TTrackBar(QWidget* parent, std::string_view name, TTrackBarOrientation o = trHorizontal);
    void SetFrequency(int f) { setTickInterval(f); }
    void SetPageSize(int p) { setPageStep(p); }
};

enum TScrollBarKind { sbHorizontal, sbVertical };

class TScrollBar : public TRangeControl<QScrollBar> {
public:
    TScrollBar(QWidget* parent, std::string_view name, TScrollBarKind k = sbHorizontal);
    void SetLargeChange(int v) { setPageStep(v); }
    void SetSmallChange(int v) { setSingleStep(v); }
};

class TListBox : public TControl<QListWidget> {
    bool changedInPress_ = false;

public:
    TListBox(QWidget* parent, std::string_view name);
    std::vector<std::string> Items() const;
    void SetItems(const std::vector<std::string>& items);
    void AddItem(std::string_view cp1251);
    void ClearItems() { clear(); }
    int ItemCount() const { return count(); }
    std::string Item(int i) const;
    int ItemIndex() const { return currentRow(); }  // the focused entry, -1 when none
    void SetItemIndex(int i);
    bool MultiSelect() const;
    void SetMultiSelect(bool on);
    bool Selected(int i) const;
    void SetSelected(int i, bool on);
    int SelCount() const;
    void ClearSelection() { clearSelection(); }
    TNotifyEvent OnClick, OnDblClick;
    // Tests: a click on entry i (with ctrl it toggles in a multiple selection), a double click.
    void ClickItem(int i, TShiftState s = 0);
    void DblClickItem(int i);

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
};

class TDirectoryListBox;
class TFileListBox;

// The drives of this computer: "/", the drive C: folder and mounted media (entries below
// /media, /mnt and /run/media/<user>). Items show the paths (cp1251).
class TDriveComboBox : public TControl<QComboBox> {
public:
    TDriveComboBox(QWidget* parent, std::string_view name);
    std::vector<std::filesystem::path> Drives() const { return drives_; }
    std::filesystem::path Drive() const;
    void SetDrive(const std::filesystem::path& p);  // the drive holding p; updates DirList
    void Refresh();
    TDirectoryListBox* DirList = nullptr;
    TNotifyEvent OnChange;
    static std::vector<std::filesystem::path> ListDrives();
    // The drive of drives that holds p (the longest prefix).
    static std::filesystem::path DriveOf(const std::filesystem::path& p,
                                         const std::vector<std::filesystem::path>& drives);

private:
    std::vector<std::filesystem::path> drives_;
    bool programmatic_ = false;
};

// The folder list: the chain from the drive down to the current folder, then its subfolders
// (sorted without case). A double click on an entry makes it the current folder.
class TDirectoryListBox : public TControl<QListWidget> {
public:
    TDirectoryListBox(QWidget* parent, std::string_view name);
    std::filesystem::path Directory() const { return dir_; }
    void SetDirectory(const std::filesystem::path& p);  // fires OnChange when it changes
    std::filesystem::path Drive() const { return drive_; }
    void SetDrive(const std::filesystem::path& drive);
    void Update();                           // re-reads the folder
    std::vector<std::string> Items() const;  // entry names, cp1251
    int ItemIndex() const { return currentRow(); }
    void SetItemIndex(int i);
    std::filesystem::path ItemPath(int i) const;  // the folder an entry stands for
    TFileListBox* FileList = nullptr;
    TNotifyEvent OnChange, OnClick;
    void ClickItem(int i);
    void DblClickItem(int i);  // enters the folder

protected:
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    std::filesystem::path dir_, drive_;
    std::vector<std::filesystem::path> paths_;
};

// The file list of a folder with a mask (case-insensitive), sorted without case, optionally
// with multiple selection.
class TFileListBox : public TListBox {
public:
    TFileListBox(QWidget* parent, std::string_view name);
    std::filesystem::path Directory() const { return dir_; }
    void SetDirectory(const std::filesystem::path& p);
    std::string Mask() const { return mask_; }
    void SetMask(std::string_view mask);  // "*.hrm"; several separated by ';'
    void Update();                        // re-reads; keeps the focused name when it is still there
    // The focused file's full path; empty when none.
    std::filesystem::path FileName() const;
    void SetFileName(const std::filesystem::path& p);  // focuses the entry of that name
    std::filesystem::path ItemPath(int i) const;
    TNotifyEvent OnChange;  // the focused entry changed (also by the program)

private:
    std::filesystem::path dir_;
    std::string mask_ = "*.*";
    std::vector<std::string> names_;  // host names as listed
};

class TTimer {
public:
    TTimer(QObject* owner, std::string_view name);
    ~TTimer();
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;
    int Interval() const { return interval_; }
    void SetInterval(int ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    TNotifyEvent OnTimer;
    void Fire();  // one tick now (tests)

private:
    void Restart();
    QPointer<QTimer> timer_;
    int interval_ = 1000;
    bool enabled_ = true;
};

class TMenuItem {
public:
    std::string Name() const;
    std::string Caption() const;
    void SetCaption(std::string_view cp1251);  // "&" marks the accelerator; "-" a separator
    TShortCut ShortCut() const { return shortCut_; }
    void SetShortCut(TShortCut sc);
    bool Enabled() const;
    void SetEnabled(bool on);
    bool Visible() const;
    void SetVisible(bool on);
    bool Checked() const;
    void SetChecked(bool on);
    // A sub-item; its parent becomes a submenu.
    TMenuItem& Add(std::string_view name, std::string_view captionCp1251, TShortCut sc = scNone);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem& Item(int i) { return *items_[i]; }
    TMenuItem* Find(std::string_view name);  // by name, depth first
    TNotifyEvent OnClick;
    void Click();  // as a choice by the user (guarded)
    QAction* Action() const { return action_; }
    ~TMenuItem();

private:
    friend class TMainMenu;
    friend class TPopupMenu;
    TMenuItem(QWidget* owner, QMenu* parentMenu, QMenuBar* bar, std::string_view name,
              std::string_view caption, TShortCut sc);
    QWidget* owner_;
    QMenuBar* bar_;
    QMenu* parentMenu_;
    QMenu* submenu_ = nullptr;
    QAction* action_;
    TShortCut shortCut_ = scNone;
    std::vector<std::unique_ptr<TMenuItem>> items_;
};

class TMainMenu {
public:
    TMainMenu(TForm* form, std::string_view name);
    ~TMainMenu();
    TMenuItem& Add(std::string_view name, std::string_view captionCp1251, TShortCut sc = scNone);
    int Count() const { return static_cast<int>(items_.size()); }
    TMenuItem& Item(int i) { return *items_[i]; }
    TMenuItem* Find(std::string_view name);
    QMenuBar* Bar() const { return bar_; }

private:
    TForm* form_;
    QMenuBar* bar_;
    std::vector<std::unique_ptr<TMenuItem>> items_;
};

class TPopupMenu {
public:
    TPopupMenu(QWidget* owner, std::string_view name);
    ~TPopupMenu();
    TMenuItem& Add(std::string_view name, std::string_view captionCp1251, TShortCut sc = scNone);
    TMenuItem* Find(std::string_view name);
    void Popup(int screenX, int screenY);

private:
    QWidget* owner_;
    QMenu* menu_;
    std::vector<std::unique_ptr<TMenuItem>> items_;
};

// Text of a shortcut as Qt reads it ("Ctrl+O", "F2").
QKeySequence ToKeySequence(TShortCut sc);

}  // namespace vd::vcl
