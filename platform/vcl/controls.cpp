// The controls over Qt widgets.
#include "platform/vcl/controls.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QStyle>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <set>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/paths.h"

namespace vd::vcl {

namespace fs = std::filesystem;

namespace detail {

void Fire(const TNotifyEvent& f) {
    if (f) Guard(f);
}

void SetWidgetColor(QWidget* w, TColor c) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(c));
    pal.setColor(QPalette::Base, ToQColor(c));
    pal.setColor(QPalette::Button, ToQColor(c));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// Disabled captions in the classic grey text colour: the toolkit's own disabled grey is
// nearly the button face's silver, so a disabled button would vanish.
static void GrayWhenDisabled(QPalette& pal) {
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, QColor(128, 128, 128));
}

void UseGrayTextWhenDisabled() {
    QPalette pal = QApplication::palette();
    GrayWhenDisabled(pal);
    QApplication::setPalette(pal);
}

void SetWidgetFont(QWidget* w, const TFont& f) {
    QFont q(ToQ(f.Name));
    q.setPixelSize(std::max(1, f.Height()));
    q.setBold(f.Bold);
    q.setItalic(f.Italic);
    q.setUnderline(f.Underline);
    w->setFont(q);
    QPalette pal = w->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, ToQColor(f.Color));
    GrayWhenDisabled(pal);
    w->setPalette(pal);
}

void RegisterAlign(QWidget* w, TAlign a) {
    w->setProperty("vclAlign", static_cast<int>(a));
    Realign(w->parentWidget());
}

TAlign AlignOf(const QWidget* w) {
    const QVariant v = w->property("vclAlign");
    return v.isValid() ? static_cast<TAlign>(v.toInt()) : alNone;
}

}  // namespace detail

namespace {
TMouseButton ButtonOf(Qt::MouseButton b) {
    return b == Qt::RightButton ? mbRight : b == Qt::MiddleButton ? mbMiddle : mbLeft;
}
std::string HostToCp1251(const fs::path& p) {
    return rtl::Utf8ToCp1251(p.string());
}
Qt::Alignment QtAlign(TAlignment a) {
    switch (a) {
        case taRightJustify:
            return Qt::AlignRight | Qt::AlignVCenter;
        case taCenter:
            return Qt::AlignCenter;
        default:
            return Qt::AlignLeft | Qt::AlignVCenter;
    }
}
}  // namespace

// ---- TPanel -------------------------------------------------------------------------------

TPanel::TPanel(QWidget* parent, std::string_view name) : TControl(parent, name) {
    SetColor(clBtnFace);
    SetBevelOuter(bvRaised);
}

void TPanel::SetCaption(std::string_view cp1251) {
    caption_ = std::string(cp1251);
    update();
}

void TPanel::SetBevelOuter(TBevelCut b) {
    bevel_ = b;
    setLineWidth(1);
    setFrameStyle(b == bvNone      ? QFrame::NoFrame
                  : b == bvLowered ? (QFrame::Panel | QFrame::Sunken)
                                   : (QFrame::Panel | QFrame::Raised));
}

void TPanel::SetAlignment(TAlignment a) {
    alignment_ = a;
    update();
}

void TPanel::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    if (caption_.empty()) return;
    QPainter p(this);
    p.drawText(contentsRect().adjusted(2, 0, -2, 0), QtAlign(alignment_), ToQ(caption_));
}

void TPanel::mouseReleaseEvent(QMouseEvent* e) {
    QFrame::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()))
        detail::Fire(OnClick);
}

void TPanel::mouseDoubleClickEvent(QMouseEvent* e) {
    QFrame::mouseDoubleClickEvent(e);
    detail::Fire(OnDblClick);
}

// ---- TSplitter ----------------------------------------------------------------------------

TSplitter::TSplitter(QWidget* parent, std::string_view name, TAlign align)
    : TControl(parent, name) {
    const bool vertical = align == alLeft || align == alRight;
    resize(vertical ? 3 : width(), vertical ? height() : 3);
    setCursor(vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
    SetAlign(align);
}

QWidget* TSplitter::Neighbour() const {
    QWidget* p = parentWidget();
    if (!p) return nullptr;
    const TAlign a = Align();
    for (QObject* o : p->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w == this || w->isHidden() || detail::AlignOf(w) != a) continue;
        const QRect g = w->geometry();
        if ((a == alLeft && g.right() + 1 == x()) || (a == alRight && g.left() == x() + width()) ||
            (a == alTop && g.bottom() + 1 == y()) || (a == alBottom && g.top() == y() + height()))
            return w;
    }
    return nullptr;
}

void TSplitter::DragBy(int delta) {
    QWidget* n = Neighbour();
    if (!n || delta == 0) return;
    switch (Align()) {
        case alLeft:
            n->resize(std::max(MinSize, n->width() + delta), n->height());
            break;
        case alRight:
            n->resize(std::max(MinSize, n->width() - delta), n->height());
            break;
        case alTop:
            n->resize(n->width(), std::max(MinSize, n->height() + delta));
            break;
        case alBottom:
            n->resize(n->width(), std::max(MinSize, n->height() - delta));
            break;
        default:
            return;
    }
    detail::Realign(parentWidget());
    detail::Fire(OnMoved);
}

void TSplitter::mousePressEvent(QMouseEvent* e) {
    dragging_ = e->button() == Qt::LeftButton;
    last_ = e->globalPosition().toPoint();
}

void TSplitter::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    const QPoint now = e->globalPosition().toPoint();
    const bool vertical = Align() == alLeft || Align() == alRight;
    const int delta = vertical ? now.x() - last_.x() : now.y() - last_.y();
    last_ = now;
    DragBy(delta);
}

void TSplitter::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}

// ---- TLabel, TStaticText ------------------------------------------------------------------

TLabel::TLabel(QWidget* parent, std::string_view name, std::string_view captionCp1251)
    : TControl(parent, name) {
    setTextFormat(Qt::PlainText);
    SetCaption(captionCp1251);
}

void TLabel::SetCaption(std::string_view cp1251) {
    caption_ = std::string(cp1251);
    setText(ToQ(caption_));
    Fit();
}

void TLabel::SetAutoSize(bool on) {
    autoSize_ = on;
    Fit();
}

void TLabel::Fit() {
    if (autoSize_ && !wordWrap()) resize(sizeHint());
}

void TLabel::SetTransparent(bool on) {
    setAutoFillBackground(!on);
}
void TLabel::SetAlignment(TAlignment a) {
    setAlignment(QtAlign(a));
}

void TLabel::mouseReleaseEvent(QMouseEvent* e) {
    QLabel::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) detail::Fire(OnClick);
}

void TLabel::mouseDoubleClickEvent(QMouseEvent* e) {
    QLabel::mouseDoubleClickEvent(e);
    detail::Fire(OnDblClick);
}

TStaticText::TStaticText(QWidget* parent, std::string_view name, std::string_view captionCp1251)
    : TLabel(parent, name, captionCp1251) {}

void TStaticText::SetBorder(bool sunken) {
    setFrameStyle(sunken ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
}

// ---- TEdit, TMemo -------------------------------------------------------------------------

TEdit::TEdit(QWidget* parent, std::string_view name) : TControl(parent, name) {
    connect(this, &QLineEdit::textChanged, this, [this] { detail::Fire(OnChange); });
}

std::string TEdit::Text() const {
    return FromQ(text());
}
void TEdit::SetText(std::string_view cp1251) {
    setText(ToQ(cp1251));
}

void TEdit::mouseReleaseEvent(QMouseEvent* e) {
    QLineEdit::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton) detail::Fire(OnClick);
}

void TEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    QLineEdit::mouseDoubleClickEvent(e);
    detail::Fire(OnDblClick);
}

TMemo::TMemo(QWidget* parent, std::string_view name) : TControl(parent, name) {
    connect(this, &QPlainTextEdit::textChanged, this, [this] { detail::Fire(OnChange); });
}

std::vector<std::string> TMemo::Lines() const {
    std::vector<std::string> out;
    const QString all = toPlainText();
    if (all.isEmpty()) return out;
    for (const QString& l : all.split('\n')) out.push_back(FromQ(l));
    return out;
}

void TMemo::SetLines(const std::vector<std::string>& lines) {
    QStringList l;
    for (const auto& s : lines) l << ToQ(s);
    setPlainText(l.join('\n'));
}

void TMemo::AddLine(std::string_view cp1251) {
    appendPlainText(ToQ(cp1251));
}

std::string TMemo::Text() const {
    std::string out;
    const auto lines = Lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\r\n";
        out += lines[i];
    }
    return out;
}

void TMemo::SetText(std::string_view cp1251) {
    QString t = ToQ(cp1251);
    t.replace("\r\n", "\n");
    setPlainText(t);
}

void TMemo::SetWordWrap(bool on) {
    setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// ---- TComboBox ----------------------------------------------------------------------------

TComboBox::TComboBox(QWidget* parent, std::string_view name, TComboBoxStyle style)
    : TControl(parent, name), style_(style) {
    setInsertPolicy(QComboBox::NoInsert);
    SetStyle(style);
    connect(this, &QComboBox::activated, this, [this](int) {
        if (programmatic_) return;
        detail::Fire(OnClick);
        detail::Fire(OnChange);
    });
}

void TComboBox::SetStyle(TComboBoxStyle s) {
    style_ = s;
    setEditable(s == csDropDown);
    if (QLineEdit* e = lineEdit())
        connect(e, &QLineEdit::textEdited, this, [this] { detail::Fire(OnChange); });
}

std::vector<std::string> TComboBox::Items() const {
    std::vector<std::string> out;
    for (int i = 0; i < count(); ++i) out.push_back(FromQ(itemText(i)));
    return out;
}

void TComboBox::SetItems(const std::vector<std::string>& items) {
    programmatic_ = true;
    const QString text = currentText();
    clear();
    for (const auto& s : items) addItem(ToQ(s));
    setCurrentIndex(-1);
    if (isEditable()) setEditText(text);
    programmatic_ = false;
}

void TComboBox::AddItem(std::string_view cp1251) {
    programmatic_ = true;
    const QString text = currentText();
    const int index = currentIndex();
    addItem(ToQ(cp1251));
    setCurrentIndex(index);
    if (isEditable()) setEditText(text);
    programmatic_ = false;
}

void TComboBox::ClearItems() {
    programmatic_ = true;
    const QString text = currentText();
    clear();
    if (isEditable()) setEditText(text);
    programmatic_ = false;
}

std::string TComboBox::Item(int i) const {
    return i >= 0 && i < count() ? FromQ(itemText(i)) : std::string();
}

void TComboBox::SetItemIndex(int i) {
    programmatic_ = true;
    setCurrentIndex(i >= 0 && i < count() ? i : -1);
    programmatic_ = false;
}

std::string TComboBox::Text() const {
    return FromQ(currentText());
}

void TComboBox::SetText(std::string_view cp1251) {
    programmatic_ = true;
    const QString t = ToQ(cp1251);
    if (isEditable()) {
        const int i = findText(t, Qt::MatchExactly);
        if (i >= 0) setCurrentIndex(i);
        setEditText(t);
    } else {
        setCurrentIndex(findText(t, Qt::MatchFixedString));
    }
    programmatic_ = false;
}

void TComboBox::Choose(int i) {
    SetItemIndex(i);
    detail::Fire(OnClick);
    detail::Fire(OnChange);
}

void TComboBox::showPopup() {
    detail::Fire(OnDropDown);
    QComboBox::showPopup();
}

// ---- buttons ------------------------------------------------------------------------------

TSpeedButton::TSpeedButton(QWidget* parent, std::string_view name, std::string_view captionCp1251)
    : TControl(parent, name) {
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setFocusPolicy(Qt::NoFocus);  // a speed button never takes the focus
    SetCaption(captionCp1251);
    connect(this, &QToolButton::clicked, this, [this] {
        if (groupIndex_ > 0) SetDown(down_ && AllowAllUp ? false : true);
        detail::Fire(OnClick);
    });
}

std::string TSpeedButton::Caption() const {
    return FromQ(text());
}

void TSpeedButton::SetCaption(std::string_view cp1251) {
    setText(ToQ(cp1251));
    setToolButtonStyle(icon().isNull() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::SetGroupIndex(int g) {
    groupIndex_ = g;
    setCheckable(g > 0);
    if (g <= 0) SetDown(false);
}

void TSpeedButton::SetDown(bool d) {
    if (groupIndex_ <= 0) d = false;
    if (d && parentWidget()) {
        for (QObject* o : parentWidget()->children()) {
            auto* b = dynamic_cast<TSpeedButton*>(o);
            if (b && b != this && b->groupIndex_ == groupIndex_ && b->down_) {
                b->down_ = false;
                b->setChecked(false);
            }
        }
    }
    down_ = d;
    setChecked(d);
}

bool TSpeedButton::LoadGlyph(const std::string& hostPath) {
    QImage img;
    try {
        img = ReadPicture(hostPath);
    } catch (const rtl::InOutError&) {
        return false;
    }
    // The lower-left pixel's colour is the glyph's transparent colour.
    QPixmap pm = QPixmap::fromImage(img);
    pm.setMask(pm.createMaskFromColor(QColor(img.pixel(0, img.height() - 1))));
    setIcon(QIcon(pm));
    setIconSize(img.size());
    setToolButtonStyle(text().isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    return true;
}

void TSpeedButton::Click() {
    if (!isEnabled()) return;
    click();
}

void TSpeedButton::mouseDoubleClickEvent(QMouseEvent* e) {
    QToolButton::mouseDoubleClickEvent(e);
    detail::Fire(OnDblClick);
}

TButton::TButton(QWidget* parent, std::string_view name, std::string_view captionCp1251)
    : TControl(parent, name) {
    SetCaption(captionCp1251);
    connect(this, &QPushButton::clicked, this, [this] {
        detail::Fire(OnClick);
        if (ModalResult != mrNone)
            if (auto* f = dynamic_cast<TForm*>(window())) f->SetModalResult(ModalResult);
    });
}

std::string TButton::Caption() const {
    return FromQ(text());
}
void TButton::SetCaption(std::string_view cp1251) {
    setText(ToQ(cp1251));
}

void TButton::Click() {
    if (isEnabled()) click();
}

TCheckBox::TCheckBox(QWidget* parent, std::string_view name, std::string_view captionCp1251)
    : TControl(parent, name) {
    SetCaption(captionCp1251);
    connect(this, &QCheckBox::clicked, this, [this] { detail::Fire(OnClick); });
}

std::string TCheckBox::Caption() const {
    return FromQ(text());
}
void TCheckBox::SetCaption(std::string_view cp1251) {
    setText(ToQ(cp1251));
}

void TCheckBox::SetChecked(bool on) {
    if (on == isChecked()) return;
    setChecked(on);
    detail::Fire(OnClick);
}

TRadioButton::TRadioButton(QWidget* parent, std::string_view name, std::string_view captionCp1251)
    : TControl(parent, name) {
    SetCaption(captionCp1251);
    connect(this, &QRadioButton::clicked, this, [this] { detail::Fire(OnClick); });
}

std::string TRadioButton::Caption() const {
    return FromQ(text());
}
void TRadioButton::SetCaption(std::string_view cp1251) {
    setText(ToQ(cp1251));
}

void TRadioButton::SetChecked(bool on) {
    if (on == isChecked()) return;
    setChecked(on);
    if (on) detail::Fire(OnClick);
}

// ---- drawing surfaces ---------------------------------------------------------------------

TGraphicSurface::TGraphicSurface(QWidget* parent, std::string_view name)
    : TControl(parent, name), canvas_(&buffer_) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    EnsureBuffer(width(), height());
}

void TGraphicSurface::EnsureBuffer(int w, int h) {
    if (buffer_.width() == w && buffer_.height() == h) return;
    QImage next(std::max(0, w), std::max(0, h), QImage::Format_RGB32);
    if (next.isNull()) {
        buffer_ = QImage();
        return;
    }
    next.fill(ToQColor(color_));
    if (!buffer_.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, buffer_);
    }
    buffer_ = std::move(next);
}

void TGraphicSurface::resizeEvent(QResizeEvent* e) {
    Sync();
    TControl::resizeEvent(e);
}

void TGraphicSurface::DoMouseDown(TMouseButton b, TShiftState s, int x, int y) {
    pressed_ = true;
    if (OnMouseDown) Guard([&] { OnMouseDown(b, s, x, y); });
}

void TGraphicSurface::DoMouseMove(TShiftState s, int x, int y) {
    if (OnMouseMove) Guard([&] { OnMouseMove(s, x, y); });
}

void TGraphicSurface::DoMouseUp(TMouseButton b, TShiftState s, int x, int y) {
    const bool click = pressed_ && b == mbLeft && rect().contains(x, y);
    pressed_ = false;
    if (click) detail::Fire(OnClick);
    if (OnMouseUp) Guard([&] { OnMouseUp(b, s, x, y); });
}

void TGraphicSurface::DoDblClick(TShiftState s, int x, int y) {
    detail::Fire(OnDblClick);
    DoMouseDown(mbLeft, s | ssDouble | ssLeft, x, y);
}

void TGraphicSurface::mousePressEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    DoMouseDown(ButtonOf(e->button()), detail::ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
}

void TGraphicSurface::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    DoMouseMove(detail::ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
}

void TGraphicSurface::mouseReleaseEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    DoMouseUp(ButtonOf(e->button()), detail::ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
}

void TGraphicSurface::mouseDoubleClickEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    DoDblClick(detail::ShiftOf(e->modifiers(), e->buttons()), p.x(), p.y());
}

void TGraphicSurface::SimulateMouseDown(TMouseButton b, int x, int y, TShiftState s) {
    DoMouseDown(b, s | (b == mbLeft ? ssLeft : b == mbRight ? ssRight : ssMiddle), x, y);
}
void TGraphicSurface::SimulateMouseMove(int x, int y, TShiftState s) {
    DoMouseMove(s, x, y);
}
void TGraphicSurface::SimulateMouseUp(TMouseButton b, int x, int y, TShiftState s) {
    DoMouseUp(b, s, x, y);
}
void TGraphicSurface::SimulateDblClick(int x, int y) {
    DoDblClick(0, x, y);
    DoMouseUp(mbLeft, 0, x, y);
}

TPaintBox::TPaintBox(QWidget* parent, std::string_view name) : TGraphicSurface(parent, name) {}

void TPaintBox::paintEvent(QPaintEvent*) {
    Sync();
    if (OnPaint && !painting_) {
        painting_ = true;
        Guard(OnPaint);
        painting_ = false;
    }
    QPainter p(this);
    p.drawImage(0, 0, buffer_);
}

TImage::TImage(QWidget* parent, std::string_view name) : TGraphicSurface(parent, name) {}

void TImage::LoadFromFile(const std::string& hostPath) {
    picture_ = ReadPicture(hostPath);
    buffer_ = picture_.copy();
    pictureBuffer_ = true;
    if (AutoSize) resize(picture_.size());
    PlaceScrollBars();
    update();
}

void TImage::Clear() {
    picture_ = QImage();
    buffer_ = QImage();
    pictureBuffer_ = false;
    Sync();
    PlaceScrollBars();
    update();
}

void TImage::SetScrollBars(bool on) {
    if (on && !across_) {
        across_ = new QScrollBar(Qt::Horizontal, this);
        down_ = new QScrollBar(Qt::Vertical, this);
        for (QScrollBar* b : {across_, down_}) {
            b->hide();
            connect(b, &QScrollBar::valueChanged, this, [this] { update(); });
        }
    } else if (!on && across_) {
        delete across_;
        delete down_;
        across_ = down_ = nullptr;
    }
    PlaceScrollBars();
    update();
}

// A bar takes room from the other direction, which may then need its own bar too.
void TImage::PlaceScrollBars() {
    if (!across_) return;
    const bool plain = pictureBuffer_ && !Stretch && !Center;
    const int pw = plain ? buffer_.width() : 0, ph = plain ? buffer_.height() : 0;
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    bool wide = pw > width(), tall = ph > height();
    tall = tall || (wide && ph > height() - extent);
    wide = wide || (tall && pw > width() - extent);
    const int viewW = std::max(0, width() - (tall ? extent : 0));
    const int viewH = std::max(0, height() - (wide ? extent : 0));
    across_->setGeometry(0, viewH, viewW, extent);
    across_->setRange(0, std::max(0, pw - viewW));
    across_->setPageStep(std::max(1, viewW));
    across_->setVisible(wide);
    down_->setGeometry(viewW, 0, extent, viewH);
    down_->setRange(0, std::max(0, ph - viewH));
    down_->setPageStep(std::max(1, viewH));
    down_->setVisible(tall);
    if (!wide) across_->setValue(0);
    if (!tall) down_->setValue(0);
}

void TImage::resizeEvent(QResizeEvent* e) {
    TGraphicSurface::resizeEvent(e);
    PlaceScrollBars();
}

void TImage::paintEvent(QPaintEvent*) {
    Sync();
    QPainter p(this);
    p.fillRect(rect(), ToQColor(color_));
    if (Stretch)
        p.drawImage(rect(), buffer_);
    else if (Center)
        p.drawImage((width() - buffer_.width()) / 2, (height() - buffer_.height()) / 2, buffer_);
    else if (across_)
        p.drawImage(-across_->value(), -down_->value(), buffer_);
    else
        p.drawImage(0, 0, buffer_);
}

// ---- track bar, scroll bar ----------------------------------------------------------------

TTrackBar::TTrackBar(QWidget* parent, std::string_view name, TTrackBarOrientation o)
    : TControl(parent, name) {
    setOrientation(o == trHorizontal ? Qt::Horizontal : Qt::Vertical);
    setTickPosition(QSlider::TicksBelow);
    setRange(0, 10);
    connect(this, &QSlider::valueChanged, this, [this] { detail::Fire(OnChange); });
}

TScrollBar::TScrollBar(QWidget* parent, std::string_view name, TScrollBarKind k)
    : TControl(parent, name) {
    setOrientation(k == sbHorizontal ? Qt::Horizontal : Qt::Vertical);
    setRange(0, 100);
    connect(this, &QScrollBar::valueChanged, this, [this] { detail::Fire(OnChange); });
}

// ---- list boxes ---------------------------------------------------------------------------

TListBox::TListBox(QWidget* parent, std::string_view name) : TControl(parent, name) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this](int) {
        changedInPress_ = true;
        detail::Fire(OnClick);
    });
    connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem*) {
        // A click that only toggled the selection of the focused entry.
        if (!changedInPress_) detail::Fire(OnClick);
    });
}

void TListBox::mousePressEvent(QMouseEvent* e) {
    changedInPress_ = false;
    QListWidget::mousePressEvent(e);
}

std::vector<std::string> TListBox::Items() const {
    std::vector<std::string> out;
    for (int i = 0; i < count(); ++i) out.push_back(FromQ(item(i)->text()));
    return out;
}

void TListBox::SetItems(const std::vector<std::string>& items) {
    const QSignalBlocker block(this);
    clear();
    for (const auto& s : items) addItem(ToQ(s));
}

void TListBox::AddItem(std::string_view cp1251) {
    const QSignalBlocker block(this);
    addItem(ToQ(cp1251));
}

std::string TListBox::Item(int i) const {
    return i >= 0 && i < count() ? FromQ(item(i)->text()) : std::string();
}

void TListBox::SetItemIndex(int i) {
    const QSignalBlocker block(this);
    if (i < 0 || i >= count()) {
        setCurrentRow(-1);
        if (!MultiSelect()) clearSelection();
        return;
    }
    // In a multiple selection the focused entry moves without changing what is selected.
    if (MultiSelect())
        setCurrentRow(i, QItemSelectionModel::NoUpdate);
    else
        setCurrentRow(i);
}

bool TListBox::MultiSelect() const {
    return selectionMode() == QAbstractItemView::ExtendedSelection;
}

void TListBox::SetMultiSelect(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                        : QAbstractItemView::SingleSelection);
}

bool TListBox::Selected(int i) const {
    return i >= 0 && i < count() && item(i)->isSelected();
}

void TListBox::SetSelected(int i, bool on) {
    if (i < 0 || i >= count()) return;
    const QSignalBlocker block(this);
    item(i)->setSelected(on);
}

int TListBox::SelCount() const {
    if (!MultiSelect()) return -1;  // as the original: no count for a single selection
    return static_cast<int>(selectedItems().size());
}

void TListBox::ClickItem(int i, TShiftState s) {
    if (i < 0 || i >= count()) return;
    {
        const QSignalBlocker block(this);
        if (MultiSelect() && (s & ssCtrl)) {
            setCurrentRow(i, QItemSelectionModel::NoUpdate);
            item(i)->setSelected(!item(i)->isSelected());
        } else {
            setCurrentRow(i, QItemSelectionModel::ClearAndSelect);
        }
    }
    detail::Fire(OnClick);
}

void TListBox::DblClickItem(int i) {
    ClickItem(i);
    detail::Fire(OnDblClick);
}

void TListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    QListWidget::mouseDoubleClickEvent(e);
    detail::Fire(OnDblClick);
}

// ---- drives, folders, files ---------------------------------------------------------------

namespace {
// Mount points in /proc/mounts have blanks and the like as octal escapes.
std::string Unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() + 0 &&
            std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool Below(const fs::path& p, const fs::path& base) {
    auto b = base.begin(), pe = p.begin();
    for (; b != base.end(); ++b, ++pe) {
        if (b->empty()) continue;
        if (pe == p.end() || *pe != *b) return false;
    }
    return true;
}

fs::path Normal(const fs::path& p) {
    std::error_code ec;
    fs::path a = fs::absolute(p, ec);
    if (ec) a = p;
    fs::path n = a.lexically_normal();
    const std::string s = n.string();
    if (s.size() > 1 && s.back() == '/') n = fs::path(s.substr(0, s.size() - 1));
    return n;
}
}  // namespace

std::vector<fs::path> TDriveComboBox::ListDrives() {
    std::vector<fs::path> out{fs::path("/")};
    try {
        out.push_back(Normal(rtl::DriveC()));
    } catch (const std::exception&) {
        // no drive C: folder can be made: the list goes on without it
    }
    std::ifstream mounts("/proc/mounts");
    std::string dev, dir, rest;
    std::set<std::string> seen;
    while (mounts >> dev >> dir && std::getline(mounts, rest)) {
        const std::string d = Unescape(dir);
        if ((d.rfind("/media/", 0) == 0 || d.rfind("/mnt/", 0) == 0 ||
             d.rfind("/run/media/", 0) == 0) &&
            seen.insert(d).second)
            out.emplace_back(d);
    }
    return out;
}

fs::path TDriveComboBox::DriveOf(const fs::path& p, const std::vector<fs::path>& drives) {
    const fs::path n = Normal(p);
    fs::path best("/");
    std::size_t bestLen = 0;
    for (const fs::path& d : drives) {
        const std::size_t len = d.string().size();
        if (Below(n, d) && len > bestLen) {
            best = d;
            bestLen = len;
        }
    }
    return best;
}

TDriveComboBox::TDriveComboBox(QWidget* parent, std::string_view name) : TControl(parent, name) {
    setEditable(false);
    Refresh();
    connect(this, &QComboBox::activated, this, [this](int i) {
        if (programmatic_ || i < 0 || i >= static_cast<int>(drives_.size())) return;
        if (DirList) Guard([&] { DirList->SetDrive(drives_[i]); });
        detail::Fire(OnChange);
    });
}

void TDriveComboBox::Refresh() {
    const fs::path current = Drive();
    drives_ = ListDrives();
    programmatic_ = true;
    clear();
    for (const auto& d : drives_) addItem(QString::fromStdString(d.string()));
    programmatic_ = false;
    SetDrive(current.empty() ? fs::path("/") : current);
}

fs::path TDriveComboBox::Drive() const {
    const int i = currentIndex();
    return i >= 0 && i < static_cast<int>(drives_.size()) ? drives_[i] : fs::path();
}

void TDriveComboBox::SetDrive(const fs::path& p) {
    const fs::path d = DriveOf(p, drives_);
    const auto it = std::find(drives_.begin(), drives_.end(), d);
    programmatic_ = true;
    setCurrentIndex(it == drives_.end() ? -1 : static_cast<int>(it - drives_.begin()));
    programmatic_ = false;
    if (DirList && !Below(Normal(DirList->Directory()), d)) DirList->SetDrive(d);
}

TDirectoryListBox::TDirectoryListBox(QWidget* parent, std::string_view name)
    : TControl(parent, name) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QListWidget::currentRowChanged, this, [this](int) { detail::Fire(OnClick); });
    dir_ = Normal(rtl::CurrentDir());
    drive_ = TDriveComboBox::DriveOf(dir_, TDriveComboBox::ListDrives());
    Update();
}

void TDirectoryListBox::SetDirectory(const fs::path& p) {
    const fs::path n = Normal(p);
    std::error_code ec;
    if (!fs::is_directory(n, ec)) throw rtl::InOutError(n.string(), ENOENT, "chdir");
    const bool changed = n != dir_;
    dir_ = n;
    if (!Below(dir_, drive_)) drive_ = TDriveComboBox::DriveOf(dir_, TDriveComboBox::ListDrives());
    Update();
    if (!changed) return;
    if (FileList) FileList->SetDirectory(dir_);
    detail::Fire(OnChange);
}

void TDirectoryListBox::SetDrive(const fs::path& drive) {
    drive_ = Normal(drive);
    SetDirectory(drive_);
}

void TDirectoryListBox::Update() {
    paths_.clear();
    std::vector<std::string> labels;
    // The chain from the drive down to the folder, each step one level further in.
    paths_.push_back(drive_);
    labels.push_back(HostToCp1251(drive_));
    fs::path walk = drive_;
    const fs::path rel = dir_.lexically_relative(drive_);
    if (!rel.empty() && rel != ".") {
        for (const auto& part : rel) {
            if (part.empty() || part == ".") continue;
            walk /= part;
            paths_.push_back(walk);
            labels.push_back(std::string(2 * (paths_.size() - 1), ' ') + HostToCp1251(part));
        }
    }
    const int currentIndex = static_cast<int>(paths_.size()) - 1;
    const std::string indent(2 * paths_.size(), ' ');
    std::vector<std::string> subs;
    try {
        subs = rtl::ListFolder(dir_, "*", false, true);
    } catch (const std::exception&) {
        // an unreadable folder shows no subfolders
    }
    for (const auto& s : subs) {
        if (s.empty() || s[0] == '.') continue;  // hidden folders of the host stay hidden
        paths_.push_back(dir_ / s);
        labels.push_back(indent + HostToCp1251(s));
    }
    const QSignalBlocker block(this);
    clear();
    for (const auto& l : labels) addItem(ToQ(l));
    setCurrentRow(currentIndex);
}

std::vector<std::string> TDirectoryListBox::Items() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < paths_.size(); ++i)
        out.push_back(HostToCp1251(i == 0 ? paths_[i] : paths_[i].filename()));
    return out;
}

void TDirectoryListBox::SetItemIndex(int i) {
    const QSignalBlocker block(this);
    setCurrentRow(i);
}

fs::path TDirectoryListBox::ItemPath(int i) const {
    return i >= 0 && i < static_cast<int>(paths_.size()) ? paths_[i] : fs::path();
}

void TDirectoryListBox::ClickItem(int i) {
    if (i < 0 || i >= count()) return;
    SetItemIndex(i);
    detail::Fire(OnClick);
}

void TDirectoryListBox::DblClickItem(int i) {
    if (i < 0 || i >= count()) return;
    const fs::path p = paths_[i];
    Guard([&] { SetDirectory(p); });
}

void TDirectoryListBox::mouseDoubleClickEvent(QMouseEvent* e) {
    QListWidget::mouseDoubleClickEvent(e);
    DblClickItem(currentRow());
}

TFileListBox::TFileListBox(QWidget* parent, std::string_view name) : TListBox(parent, name) {
    connect(this, &QListWidget::currentRowChanged, this, [this](int) { detail::Fire(OnChange); });
    dir_ = Normal(rtl::CurrentDir());
    Update();
}

void TFileListBox::SetDirectory(const fs::path& p) {
    dir_ = Normal(p);
    Update();
}

void TFileListBox::SetMask(std::string_view mask) {
    mask_ = std::string(mask);
    Update();
}

void TFileListBox::Update() {
    const std::string keep = currentRow() >= 0 && currentRow() < static_cast<int>(names_.size())
                                 ? names_[currentRow()]
                                 : "";
    std::vector<std::string> names;
    std::size_t start = 0;
    const std::string& masks = mask_;  // cp1251, as ListFolder matches them
    while (start <= masks.size()) {
        std::size_t end = masks.find(';', start);
        if (end == std::string::npos) end = masks.size();
        const std::string m = masks.substr(start, end - start);
        if (!m.empty()) {
            try {
                for (auto& n : rtl::ListFolder(dir_, m, true, false)) names.push_back(n);
            } catch (const std::exception&) {
                // a missing or unreadable folder lists no files
            }
        }
        start = end + 1;
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return rtl::UpperCp1251(rtl::Utf8ToCp1251(a)) < rtl::UpperCp1251(rtl::Utf8ToCp1251(b));
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    names_ = names;
    int focus = -1;
    {
        const QSignalBlocker block(this);
        clear();
        for (const auto& n : names_) addItem(QString::fromStdString(n));
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == keep) focus = static_cast<int>(i);
        if (focus >= 0) setCurrentRow(focus, QItemSelectionModel::NoUpdate);
    }
    if (focus < 0 && !keep.empty()) detail::Fire(OnChange);
}

fs::path TFileListBox::FileName() const {
    const int i = currentRow();
    return i >= 0 && i < static_cast<int>(names_.size()) ? dir_ / names_[i] : fs::path();
}

void TFileListBox::SetFileName(const fs::path& p) {
    const std::string name = p.filename().string();
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (names_[i] == name) {
            SetItemIndex(static_cast<int>(i));
            detail::Fire(OnChange);
            return;
        }
}

fs::path TFileListBox::ItemPath(int i) const {
    return i >= 0 && i < static_cast<int>(names_.size()) ? dir_ / names_[i] : fs::path();
}

// ---- timer --------------------------------------------------------------------------------

TTimer::TTimer(QObject* owner, std::string_view name) : timer_(new QTimer(owner)) {
    timer_->setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    QObject::connect(timer_, &QTimer::timeout, timer_, [this] { Fire(); });
    Restart();
}

TTimer::~TTimer() {
    delete timer_.data();
}

void TTimer::SetInterval(int ms) {
    interval_ = ms;
    Restart();
}

void TTimer::SetEnabled(bool on) {
    enabled_ = on;
    Restart();
}

void TTimer::Restart() {
    if (!timer_) return;
    timer_->stop();
    if (enabled_ && interval_ > 0) timer_->start(interval_);
}

void TTimer::Fire() {
    detail::Fire(OnTimer);
}

// ---- menus --------------------------------------------------------------------------------

QKeySequence ToKeySequence(TShortCut sc) {
    if (sc == scNone) return {};
    Qt::KeyboardModifiers m;
    if (sc & scShift) m |= Qt::ShiftModifier;
    if (sc & scCtrl) m |= Qt::ControlModifier;
    if (sc & scAlt) m |= Qt::AltModifier;
    const int key = detail::QtKeyOf(static_cast<uint16_t>(sc & 0xFF));
    if (key == Qt::Key_unknown) return {};
    return QKeySequence(QKeyCombination(m, static_cast<Qt::Key>(key)));
}

TMenuItem::TMenuItem(QWidget* owner, QMenu* parentMenu, QMenuBar* bar, std::string_view name,
                     std::string_view caption, TShortCut sc)
    : owner_(owner), bar_(bar), parentMenu_(parentMenu), action_(new QAction(owner)) {
    action_->setObjectName(QString::fromUtf8(name.data(), static_cast<int>(name.size())));
    SetCaption(caption);
    SetShortCut(sc);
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
    action_->setSeparator(cp1251 == "-");
    action_->setText(ToQ(cp1251));
}

void TMenuItem::SetShortCut(TShortCut sc) {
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
    action_->setCheckable(true);
    action_->setChecked(on);
}

namespace {
// Esc in a drop-down menu of the menu bar closes the menu and leaves the bar waiting for
// keys, so the next Esc would only end that wait. The menu's Esc ends it as well: the next
// Esc is the form's again (many windows close on it).
class MenuEscEndsBarWait : public QObject {
public:
    MenuEscEndsBarWait(QMenu* menu, QMenuBar* bar) : QObject(menu), bar_(bar) {
        menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape &&
            bar_) {
            QMetaObject::invokeMethod(
                bar_,
                [bar = bar_] {
                    if (!bar || !bar->hasFocus() || QApplication::activePopupWidget()) return;
                    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(bar, &esc);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QMenuBar> bar_;
};
}  // namespace

TMenuItem& TMenuItem::Add(std::string_view name, std::string_view captionCp1251, TShortCut sc) {
    if (!submenu_) {
        submenu_ = new QMenu(owner_);
        action_->setMenu(submenu_);
        if (bar_) new MenuEscEndsBarWait(submenu_, bar_);
    }
    items_.push_back(std::unique_ptr<TMenuItem>(
        new TMenuItem(owner_, submenu_, nullptr, name, captionCp1251, sc)));
    return *items_.back();
}

TMenuItem* TMenuItem::Find(std::string_view name) {
    if (Name() == name) return this;
    for (auto& i : items_)
        if (TMenuItem* f = i->Find(name)) return f;
    return nullptr;
}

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

void TPopupMenu::Popup(int screenX, int screenY) {
    menu_->popup(QPoint(screenX, screenY));
}

}  // namespace vd::vcl
