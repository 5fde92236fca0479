// The controls over Qt widgets: what every control shares, panels, splitters and bars; the
// other families are in controls_*.cpp.
#include "platform/vcl/controls.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/vcl/controls_impl.h"

namespace vd::vcl {

using detail::QtAlign;

namespace detail {

// The test for an unset handler comes first because calling an empty std::function throws.
void Fire(const TNotifyEvent& f) {
    if (f) Guard(f);
}

// Widgets take their background from different palette roles, so all three get the colour.
// Starting from the widget's current palette keeps the text colours that SetWidgetFont put there.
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
    // Qt rejects a pixel size of zero or less, so the height is raised to at least 1.
    q.setPixelSize(std::max(1, f.Height()));
    q.setBold(f.Bold);
    q.setItalic(f.Italic);
    q.setUnderline(f.Underline);
    w->setFont(q);
    QPalette pal = w->palette();
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(role, ToQColor(f.Color));
    // Must follow the loop: setColor without a colour group also writes the disabled group, which
    // would replace the grey with the font colour.
    GrayWhenDisabled(pal);
    w->setPalette(pal);
}

// The alignment is kept as a dynamic property on the widget itself, so AlignOf can read it from
// any QWidget without knowing its control class. The parent is laid out again at once.
void RegisterAlign(QWidget* w, TAlign a) {
    w->setProperty("vclAlign", static_cast<int>(a));
    Realign(w->parentWidget());
}

TAlign AlignOf(const QWidget* w) {
    const QVariant v = w->property("vclAlign");
    return v.isValid() ? static_cast<TAlign>(v.toInt()) : alNone;
}

// Keeps the old picture at the top left and fills only what is new. Going from 100x50 to 120x40
// drops the bottom 10 rows and gives the 20 new columns the fill colour. An unchanged size returns
// early with the content untouched, and a zero or negative size leaves an empty image.
void ResizeBuffer(QImage& buffer, int w, int h, TColor fill) {
    if (buffer.width() == w && buffer.height() == h) return;
    QImage next(std::max(0, w), std::max(0, h), QImage::Format_RGB32);
    if (next.isNull()) {
        buffer = QImage();
        return;
    }
    // A new QImage has undefined pixels, so the fill has to come before the old content is drawn
    // over it.
    next.fill(ToQColor(fill));
    if (!buffer.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, buffer);
    }
    buffer = std::move(next);
}

}  // namespace detail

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
    // The frame is already excluded by contentsRect; the text gets 2 more pixels of room at the
    // left and right.
    p.drawText(contentsRect().adjusted(2, 0, -2, 0), QtAlign(alignment_), ToQ(caption_));
}

void TPanel::mouseReleaseEvent(QMouseEvent* e) {
    QFrame::mouseReleaseEvent(e);
    // Qt keeps sending mouse events to the widget that was pressed, so the release can lie outside
    // the panel; such a release is no click.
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
    // The thickness is set before SetAlign, which lays out the parent straight away and needs the
    // final size.
    resize(vertical ? 3 : width(), vertical ? height() : 3);
    setCursor(vertical ? Qt::SplitHCursor : Qt::SplitVCursor);
    SetAlign(align);
}

// Finds the visible sibling with the same alignment whose edge touches this bar, or null when
// there is none. QRect::right() and bottom() are the last pixel inside, hence the + 1: a left
// panel at x 0 with width 100 has right() 99 and touches a splitter at x 100.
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

// Resizes only the neighbour; the new layout of the parent then puts the bar in its place. For
// alRight and alBottom the neighbour lies beyond the bar, so a positive delta shrinks it. With
// MinSize 30, a left neighbour 100 wide dragged by -90 stops at 30, not 10.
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
    // Global coordinates are needed because the bar moves during the drag, which would shift
    // positions measured relative to it.
    last_ = e->globalPosition().toPoint();
}

void TSplitter::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    const QPoint now = e->globalPosition().toPoint();
    const bool vertical = Align() == alLeft || Align() == alRight;
    const int delta = vertical ? now.x() - last_.x() : now.y() - last_.y();
    // Each move is measured from the previous one, as DragBy expects a step and not the whole
    // distance: 500, 507, 505 gives +7 and then -2.
    last_ = now;
    DragBy(delta);
}

void TSplitter::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}

// ---- track bar, scroll bar ----------------------------------------------------------------

TTrackBar::TTrackBar(QWidget* parent, std::string_view name, TTrackBarOrientation o)
    : TRangeControl(parent, name, o == trHorizontal, 10) {
    // A QSlider draws no tick marks by default.
    setTickPosition(QSlider::TicksBelow);
}

TScrollBar::TScrollBar(QWidget* parent, std::string_view name, TScrollBarKind k)
    : TRangeControl(parent, name, k == sbHorizontal, 100) {}

}  // namespace vd::vcl
