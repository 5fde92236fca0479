// Drawing surfaces over Qt widgets: the paint box and the image.
#include "platform/vcl/controls.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "platform/vcl/controls_impl.h"

namespace vd::vcl {

using detail::ButtonOf;

// ---- drawing surfaces ---------------------------------------------------------------------

TGraphicSurface::TGraphicSurface(QWidget* parent, std::string_view name)
    : TControl(parent, name), canvas_(&buffer_) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    EnsureBuffer(width(), height());
}

void TGraphicSurface::EnsureBuffer(int w, int h) {
    detail::ResizeBuffer(buffer_, w, h, color_);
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

}  // namespace vd::vcl
