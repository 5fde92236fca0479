// The canvas over Qt: a QImage back buffer (paint boxes, forms, bitmaps) or a printer page.
#pragma once
#include <QImage>
#include <QString>
#include <string>
#include <string_view>

#include "canvas.h"

class QPainter;
class QPaintDevice;

namespace vd::vcl {

// cp1251 <-> QString: the only place where the system's texts meet the toolkit's.
QString ToQ(std::string_view cp1251);
std::string FromQ(const QString& s);
QColor ToQColor(TColor c);
TColor FromQColor(const QColor& c);

// Draws with antialiasing off; XOR, NOT-XOR and NOT pens are raster operations on the
// surface, so anything drawn twice with XOR or NOT-XOR disappears. One-pixel lines are
// rasterised here (Bresenham, last pixel left out) so that repeated XOR passes hit the very
// same pixels. On an image, font sizes are points at 96 per inch; on a printer at its
// resolution.
class QtCanvas : public TCanvas {
public:
    // Over an image (RGB32); the image must outlive the canvas and may be replaced or
    // resized between calls.
    explicit QtCanvas(QImage* image);
    // Over a painter kept open by its owner (a printer page); dpi scales fonts.
    QtCanvas(QPainter* painter, int width, int height, int dpi);

    using TCanvas::Rectangle;
    void LineTo(int x, int y) override;
    void Polyline(const std::vector<TPoint>& points) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void FillRect(const TRect& r) override;
    void FrameRect(const TRect& r) override;
    void TextOut(int x, int y, std::string_view text) override;
    int TextWidth(std::string_view text) override;
    int TextHeight(std::string_view text) override;
    TColor Pixel(int x, int y) override;
    void SetPixel(int x, int y, TColor c) override;
    void CopyRect(const TRect& dest, TCanvas& src, const TRect& srcRect) override;
    int Width() const override;
    int Height() const override;

    QImage* Image() const { return image_; }
    void SetPainter(QPainter* painter, int width, int height, int dpi);
    // The font Qt uses for the current Font at this canvas's resolution.
    QFont QFontOf(const TFont& f) const;

private:
    template <class F>
    void Paint(F&& f);
    void ApplyPen(QPainter& p) const;
    void ApplyBrush(QPainter& p) const;
    void Line1(int x0, int y0, int x1, int y1);  // one-pixel pen, last pixel excluded
    void PutPixel(int x, int y, uint32_t rgb);   // with the pen mode
    QImage* image_ = nullptr;
    QPainter* painter_ = nullptr;
    int width_ = 0, height_ = 0, dpi_ = 96;
};

// Reads a BMP, JPEG or GIF picture (by content) as RGB32; throws rtl::InOutError when the
// file is missing or holds no picture.
QImage ReadPicture(const std::string& hostPath);

// A bitmap in memory with its canvas: the frame captured for pictures, off-screen drawing.
class TBitmap {
public:
    TBitmap(int width = 0, int height = 0, TColor fill = clWhite);
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    void SetSize(int width, int height);  // keeps what fits, new area white
    TCanvas& Canvas() { return canvas_; }
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }
    // Pixels as 0x00BBGGRR, row by row from the top.
    std::vector<TColor> Pixels() const;
    // Loads BMP, JPEG or GIF (by content); throws rtl::InOutError when it cannot.
    void LoadFromFile(const std::string& hostPath);

private:
    QImage image_;
    QtCanvas canvas_;
};

}  // namespace vd::vcl
