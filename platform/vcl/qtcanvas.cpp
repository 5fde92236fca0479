// The canvas on Qt. One-pixel lines and figure outlines are put pixel by pixel on the image
// so that the pen modes combine with the surface exactly as the system's rubber bands and
// erasable curves expect; everything else goes through QPainter with antialiasing off.
#include "platform/vcl/qtcanvas.h"

#include <QFontMetrics>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"

namespace vd::vcl {

// Program texts are cp1251 bytes, while Qt works in Unicode; the text passes through UTF-8 on the
// way. FromQ is the way back.
QString ToQ(std::string_view cp1251) {
    return QString::fromStdString(rtl::Cp1251ToUtf8(cp1251));
}

std::string FromQ(const QString& s) {
    return rtl::Utf8ToCp1251(s.toStdString());
}

QColor ToQColor(TColor c) {
    const TColor v = ColorToRGB(c);
    return QColor(GetRValue(v), GetGValue(v), GetBValue(v));
}

TColor FromQColor(const QColor& c) {
    return RGB(c.red(), c.green(), c.blue());
}

namespace {

// The result is opaque, with red, green and blue in the order of a 32-bit image pixel, so PutPixel
// can combine it with image words directly.
QRgb ToQRgb(TColor c) {
    const TColor v = ColorToRGB(c);
    return qRgb(GetRValue(v), GetGValue(v), GetBValue(v));
}

// The painter's counterpart of the switch in PutPixel; the two must agree, or thin and thick lines
// would combine differently. Modes not listed simply draw the pen's colour.
QPainter::CompositionMode CompositionOf(TPenMode m) {
    switch (m) {
        case pmXor:
            return QPainter::RasterOp_SourceXorDestination;
        case pmNotXor:
            return QPainter::RasterOp_NotSourceXorDestination;
        case pmNot:
            return QPainter::RasterOp_NotDestination;
        default:
            return QPainter::CompositionMode_SourceOver;
    }
}

Qt::PenStyle QtPenStyle(TPenStyle s) {
    switch (s) {
        case psDash:
            return Qt::DashLine;
        case psDot:
            return Qt::DotLine;
        case psDashDot:
            return Qt::DashDotLine;
        case psDashDotDot:
            return Qt::DashDotDotLine;
        case psClear:
            return Qt::NoPen;
        default:
            return Qt::SolidLine;
    }
}

Qt::BrushStyle QtBrushStyle(TBrushStyle s) {
    switch (s) {
        case bsClear:
            return Qt::NoBrush;
        case bsHorizontal:
            return Qt::HorPattern;
        case bsVertical:
            return Qt::VerPattern;
        case bsFDiagonal:
            return Qt::FDiagPattern;
        case bsBDiagonal:
            return Qt::BDiagPattern;
        case bsCross:
            return Qt::CrossPattern;
        case bsDiagCross:
            return Qt::DiagCrossPattern;
        default:
            return Qt::SolidPattern;
    }
}

// Callers may give corners in any order; afterwards width and height are not negative. Right and
// bottom stay exclusive.
TRect Normalized(TRect r) {
    if (r.Left > r.Right) std::swap(r.Left, r.Right);
    if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
    return r;
}

}  // namespace

// The canvas keeps only the pointer, so the image must outlive it. No painter stays open between
// calls.
QtCanvas::QtCanvas(QImage* image) : image_(image) {}

QtCanvas::QtCanvas(QPainter* painter, int width, int height, int dpi) {
    SetPainter(painter, width, height, dpi);
}

void QtCanvas::SetPainter(QPainter* painter, int width, int height, int dpi) {
    painter_ = painter;
    width_ = width;
    height_ = height;
    // A resolution of zero or less falls back to 96, as it scales the fonts in QFontOf.
    dpi_ = dpi > 0 ? dpi : 96;
}

int QtCanvas::Width() const {
    return image_ ? image_->width() : width_;
}
int QtCanvas::Height() const {
    return image_ ? image_->height() : height_;
}

// Runs one drawing step on whichever target there is: the given painter first, else a painter
// opened on the image for this step. Saving and restoring keeps pens, rotations and composition
// modes from leaking into the next step. With neither target, or an empty image, the step is
// skipped. The step must not call Paint itself, since an image takes one painter at a time.
template <class F>
void QtCanvas::Paint(F&& f) {
    if (painter_) {
        painter_->save();
        painter_->setRenderHint(QPainter::Antialiasing, false);
        painter_->setRenderHint(QPainter::TextAntialiasing, false);
        f(*painter_);
        painter_->restore();
    } else if (image_ && !image_->isNull()) {
        QPainter p(image_);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        f(p);
    }
}

void QtCanvas::ApplyPen(QPainter& p) const {
    QPen pen(ToQColor(Pen.Color));
    // Width 0 or less draws as one pixel. The flat cap keeps a thick line from reaching past its
    // end points.
    pen.setWidth(std::max(1, Pen.Width));
    pen.setStyle(QtPenStyle(Pen.Style));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    // The mode stays set for the whole step, so in Rectangle and Ellipse the brush's fill is
    // combined with the surface too.
    p.setCompositionMode(CompositionOf(Pen.Mode));
}

void QtCanvas::ApplyBrush(QPainter& p) const {
    p.setBrush(QBrush(ToQColor(Brush.Color), QtBrushStyle(Brush.Style)));
}

QFont QtCanvas::QFontOf(const TFont& f) const {
    QFont q(ToQ(f.Name));
    // Points become pixels at the canvas's resolution; adding 36, half of 72, rounds to the
    // nearest. 8 points at 96 dpi give (768 + 36) / 72 = 11, and at 300 dpi 33. The result is at
    // least 1, because Qt refuses a pixel size of 0.
    q.setPixelSize(std::max(1, (f.Size * dpi_ + 36) / 72));
    q.setBold(f.Bold);
    q.setItalic(f.Italic);
    q.setUnderline(f.Underline);
    // Text pixels carry exactly the font colour, as the system's pictures are compared and
    // reduced to a fixed palette.
    q.setStyleStrategy(QFont::NoAntialias);
    return q;
}

// Combines one pixel with the surface according to the pen mode; points outside the image are
// dropped, so callers need not clip. In pmNotXor a black pen turns white to black, ~(FFFFFF ^
// 000000) = 000000, and a second pass turns it back, ~(000000 ^ 000000) = FFFFFF. That is how a
// curve is erased by drawing it again.
void QtCanvas::PutPixel(int x, int y, uint32_t rgb) {
    if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return;
    // Pixels are combined as 32-bit words; an image of another format is taken over first.
    if (image_->format() != QImage::Format_RGB32)
        *image_ = image_->convertToFormat(QImage::Format_RGB32);
    auto* line = reinterpret_cast<uint32_t*>(image_->scanLine(y));
    const uint32_t d = line[x] & 0xFFFFFF;
    const uint32_t s = rgb & 0xFFFFFF;
    uint32_t v = s;
    switch (Pen.Mode) {
        case pmXor:
            v = d ^ s;
            break;
        case pmNotXor:
            v = ~(d ^ s) & 0xFFFFFF;
            break;
        case pmNot:
            v = ~d & 0xFFFFFF;
            break;
        default:
            break;
    }
    // The top byte was masked off for the arithmetic; it is set again so that the pixel stays
    // opaque.
    line[x] = 0xFF000000u | v;
}

// Bresenham's line in whole numbers, for all directions. The end point is left out, so joined
// segments touch their common point once and an xor pen does not cancel itself there. From (0,0)
// to (3,1) it sets (0,0), (1,0) and (2,1). With equal ends nothing is drawn.
void QtCanvas::Line1(int x0, int y0, int x1, int y1) {
    const QRgb c = ToQRgb(Pen.Color);
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (!(x0 == x1 && y0 == y1)) {
        PutPixel(x0, y0, c);
        // Taken once before both tests, so that the step in x does not influence the decision
        // about y.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

void QtCanvas::LineTo(int x, int y) {
    const TPoint from = penPos_;
    // The position moves even when the pen is clear and nothing is drawn.
    penPos_ = {x, y};
    if (Pen.Style == psClear) return;
    // Thin solid lines on an image go pixel by pixel; dashed or thick ones, and those on a
    // painter, are left to QPainter.
    if (image_ && !painter_ && Pen.Width <= 1 && Pen.Style == psSolid) {
        Line1(from.x, from.y, x, y);
        return;
    }
    Paint([&](QPainter& p) {
        ApplyPen(p);
        p.drawLine(QPoint(from.x, from.y), QPoint(x, y));
    });
}

void QtCanvas::Polyline(const std::vector<TPoint>& points) {
    if (points.empty()) return;
    if (image_ && !painter_ && Pen.Width <= 1 && Pen.Style == psSolid) {
        // Each segment omits its end and the next one begins there, so inner points are set once
        // and the very last point stays unset, as with LineTo. A single point draws nothing but
        // still becomes the pen position.
        for (std::size_t i = 1; i < points.size(); ++i)
            Line1(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    } else if (Pen.Style != psClear) {
        QPolygon poly;
        for (const TPoint& p : points) poly << QPoint(p.x, p.y);
        Paint([&](QPainter& p) {
            ApplyPen(p);
            p.drawPolyline(poly);
        });
    }
    penPos_ = points.back();
}

void QtCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    const TRect r = Normalized({x1, y1, x2, y2});
    if (r.Width() <= 0 || r.Height() <= 0) return;
    // The comparison relies on the order of the brush style constants: plain and clear brushes are
    // handled here, hatched ones go to QPainter.
    if (image_ && !painter_ && Pen.Width <= 1 && Brush.Style <= bsClear) {
        const bool outline = Pen.Style != psClear;
        if (Brush.Style == bsSolid) {
            const QRgb b = ToQRgb(Brush.Color);
            // The fill leaves the outline's pixels out. They would otherwise be combined twice,
            // and an xor pen would show the wrong colour along the edge.
            const int inset = outline ? 1 : 0;
            for (int y = r.Top + inset; y < r.Bottom - inset; ++y)
                for (int x = r.Left + inset; x < r.Right - inset; ++x) PutPixel(x, y, b);
        }
        if (!outline) return;
        const QRgb c = ToQRgb(Pen.Color);
        const int right = r.Right - 1, bottom = r.Bottom - 1;
        // The horizontal runs own the corners and the sides fill in between, so no pixel is set
        // twice. For (0, 0, 4, 3) the runs cover x 0 to 3 at y 0 and 2, and the sides add y 1 at x
        // 0 and 3. The two tests inside the loops cover a rectangle one pixel high or wide.
        for (int x = r.Left; x <= right; ++x) {
            PutPixel(x, r.Top, c);
            if (bottom > r.Top) PutPixel(x, bottom, c);
        }
        for (int y = r.Top + 1; y < bottom; ++y) {
            PutPixel(r.Left, y, c);
            if (right > r.Left) PutPixel(right, y, c);
        }
        return;
    }
    Paint([&](QPainter& p) {
        ApplyPen(p);
        ApplyBrush(p);
        const int w = Pen.Style == psClear ? 0 : std::max(1, Pen.Width);
        // The pen lies inside the figure: the outer edge is the given rectangle.
        const QRectF inner(r.Left + w / 2.0, r.Top + w / 2.0, r.Width() - w, r.Height() - w);
        if (w == 0) p.setPen(Qt::NoPen);
        p.drawRect(w == 0 ? QRectF(r.Left, r.Top, r.Width(), r.Height()) : inner);
    });
}

void QtCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    const TRect r = Normalized({x1, y1, x2, y2});
    Paint([&](QPainter& p) {
        ApplyPen(p);
        ApplyBrush(p);
        // QPainter's thin outline covers one pixel more than the rectangle's size, hence the minus
        // one: for corners 0 and 10 the width 9 ends on pixel 9, inside the exclusive edge.
        p.drawEllipse(
            QRect(r.Left, r.Top, std::max(0, r.Width() - 1), std::max(0, r.Height() - 1)));
    });
}

void QtCanvas::FillRect(const TRect& rect) {
    const TRect r = Normalized(rect);
    // A clear brush leaves the surface as it is. The pen plays no part here, neither its colour
    // nor its mode.
    if (Brush.Style == bsClear || r.Width() <= 0 || r.Height() <= 0) return;
    Paint([&](QPainter& p) {
        p.fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()),
                   QBrush(ToQColor(Brush.Color), QtBrushStyle(Brush.Style)));
    });
}

void QtCanvas::FrameRect(const TRect& rect) {
    const TRect r = Normalized(rect);
    if (r.Width() <= 0 || r.Height() <= 0) return;
    // The frame takes the brush's colour whatever the brush's style, and is one pixel thick inside
    // the rectangle.
    const QColor c = ToQColor(Brush.Color);
    Paint([&](QPainter& p) {
        p.fillRect(QRect(r.Left, r.Top, r.Width(), 1), c);
        p.fillRect(QRect(r.Left, r.Bottom - 1, r.Width(), 1), c);
        p.fillRect(QRect(r.Left, r.Top, 1, r.Height()), c);
        p.fillRect(QRect(r.Right - 1, r.Top, 1, r.Height()), c);
    });
}

// Places the text with its upper left corner at the given point; Qt draws from the baseline, so
// the font's ascent is added. Unless the brush is clear, the text's box is filled first.
// Font.Orientation counts tenths of a degree counterclockwise. The pen position moves to the end
// of the text.
void QtCanvas::TextOut(int x, int y, std::string_view text) {
    const QString s = ToQ(text);
    const QFont font = QFontOf(Font);
    const QFontMetrics fm(font);
    const int w = fm.horizontalAdvance(s);
    if (image_ && !painter_ && Font.Orientation == 900) {
        // Drawn flat and turned as a picture: the same glyphs and advances as flat text, so
        // TextWidth measures turned labels exactly.
        QImage flat(std::max(1, w), std::max(1, fm.height()), QImage::Format_ARGB32_Premultiplied);
        flat.fill(Brush.Style != bsClear ? ToQColor(Brush.Color) : QColor(Qt::transparent));
        {
            // The inner block ends this painter before the picture is turned.
            QPainter p(&flat);
            p.setRenderHint(QPainter::TextAntialiasing, false);
            p.setFont(font);
            p.setPen(ToQColor(Font.Color));
            p.drawText(QPoint(0, fm.ascent()), s);
        }
        const QImage up = flat.transformed(QTransform().rotate(-90));
        // The turned picture is as high as the text is long, so subtracting its height puts the
        // start of the text at y and lets it read upwards. A text 40 pixels long at (10, 100)
        // covers y 60 to 99 and leaves the pen at (10, 60).
        Paint([&](QPainter& p) { p.drawImage(x, y - up.height(), up); });
        penPos_ = {x, y - w};
        return;
    }
    Paint([&](QPainter& p) {
        p.translate(x, y);
        // Qt turns clockwise for positive angles, hence the minus: 450 becomes -45 degrees. The
        // shift to (x, y) comes first, so the text turns about its own corner.
        if (Font.Orientation != 0) p.rotate(-Font.Orientation / 10.0);
        if (Brush.Style != bsClear) p.fillRect(QRect(0, 0, w, fm.height()), ToQColor(Brush.Color));
        p.setFont(font);
        p.setPen(ToQColor(Font.Color));
        p.drawText(QPoint(0, fm.ascent()), s);
    });
    if (Font.Orientation == 900)
        penPos_ = {x, y - w};
    else
        penPos_ = {x + w, y};
}

int QtCanvas::TextWidth(std::string_view text) {
    // Measured with the same font as TextOut uses, so the result is the distance the pen moves for
    // flat text. The orientation does not matter.
    return QFontMetrics(QFontOf(Font)).horizontalAdvance(ToQ(text));
}

int QtCanvas::TextHeight(std::string_view) {
    // The height belongs to the font, so it is the same for any text, even an empty one.
    return QFontMetrics(QFontOf(Font)).height();
}

TColor QtCanvas::Pixel(int x, int y) {
    // clNone also comes back on a canvas that has only a painter, where pixels cannot be read.
    if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return clNone;
    const QRgb v = image_->pixel(x, y);
    return RGB(qRed(v), qGreen(v), qBlue(v));
}

void QtCanvas::SetPixel(int x, int y, TColor c) {
    if (!image_ || x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return;
    // Stores the colour as it is; the pen mode does not apply here, unlike in PutPixel.
    image_->setPixel(x, y, ToQRgb(c));
}

void QtCanvas::CopyRect(const TRect& destRect, TCanvas& src, const TRect& srcRect) {
    const TRect d = Normalized(destRect), s = Normalized(srcRect);
    if (d.Width() <= 0 || d.Height() <= 0 || s.Width() <= 0 || s.Height() <= 0) return;
    auto* qsrc = dynamic_cast<QtCanvas*>(&src);
    QImage part;
    if (qsrc && qsrc->image_) {
        // A copy first: source and destination may be the same surface.
        part = qsrc->image_->copy(s.Left, s.Top, s.Width(), s.Height());
    } else {
        // Another kind of canvas is read pixel by pixel. Points outside it come back as clNone and
        // turn black, which matches what QImage::copy gives outside an RGB32 image.
        part = QImage(s.Width(), s.Height(), QImage::Format_RGB32);
        for (int y = 0; y < s.Height(); ++y)
            for (int x = 0; x < s.Width(); ++x) {
                const TColor c = src.Pixel(s.Left + x, s.Top + y);
                part.setPixel(x, y, c == clNone ? qRgb(0, 0, 0) : ToQRgb(c));
            }
    }
    // The part is stretched when the two rectangles differ in size.
    Paint([&](QPainter& p) { p.drawImage(QRect(d.Left, d.Top, d.Width(), d.Height()), part); });
}

// ---- TBitmap ------------------------------------------------------------------------------

TBitmap::TBitmap(int width, int height, TColor fill)
    : image_(std::max(0, width), std::max(0, height), QImage::Format_RGB32), canvas_(&image_) {
    // Negative sizes were raised to 0, which makes an empty image; filling it does nothing, and
    // drawing on it is skipped in Paint.
    image_.fill(ToQColor(fill));
}

void TBitmap::SetSize(int width, int height) {
    QImage next(std::max(0, width), std::max(0, height), QImage::Format_RGB32);
    // Area gained by growing is white. The old picture keeps its place at the upper left and is
    // cut off when the new size is smaller.
    next.fill(Qt::white);
    if (!image_.isNull() && !next.isNull()) {
        QPainter p(&next);
        p.drawImage(0, 0, image_);
    }
    // Assigned into the same member, because canvas_ holds its address; the canvas sees the new
    // size at once.
    image_ = std::move(next);
}

std::vector<TColor> TBitmap::Pixels() const {
    std::vector<TColor> out;
    // The width is widened before multiplying, so that the product is formed in size_t. The
    // colours follow row by row from the top, so pixel (x, y) is at y * width + x.
    out.reserve(static_cast<std::size_t>(image_.width()) * image_.height());
    for (int y = 0; y < image_.height(); ++y) {
        // Reading the row as 32-bit words needs the RGB32 format, which the constructor, SetSize
        // and ReadPicture all produce.
        const auto* line = reinterpret_cast<const uint32_t*>(image_.constScanLine(y));
        for (int x = 0; x < image_.width(); ++x)
            out.push_back(RGB(qRed(line[x]), qGreen(line[x]), qBlue(line[x])));
    }
    return out;
}

QImage ReadPicture(const std::string& hostPath) {
    QImageReader reader(QString::fromStdString(hostPath));
    // The format is taken from the file's content, so a wrong extension does no harm. Rotation
    // notes in the file are ignored, and the pixels come as stored.
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    QImage img = reader.read();
    if (img.isNull()) {
        // A missing file is reported as ENOENT; any other failure to read counts as a bad format.
        const bool missing = reader.error() == QImageReader::FileNotFoundError;
        throw rtl::InOutError(hostPath, missing ? ENOENT : rtl::InOutError::BadFormat, "read");
    }
    return img.convertToFormat(QImage::Format_RGB32);
}

void TBitmap::LoadFromFile(const std::string& hostPath) {
    // ReadPicture throws before the assignment, so after a failure the bitmap keeps its old
    // picture. On success it takes the size of the file's picture.
    image_ = ReadPicture(hostPath);
}

}  // namespace vd::vcl
