#include "platform/vcl/qtcanvas.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "tests/support/testsupport.h"

namespace vd::vcl {
namespace {

using rtl::W;

// Pixels that differ from a uniform background, as a bounding box (Right/Bottom outside).
TRect ChangedBox(TCanvas& c, TColor background) {
    TRect box{c.Width(), c.Height(), -1, -1};
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x)
            if (c.Pixel(x, y) != background) {
                box.Left = std::min(box.Left, x);
                box.Top = std::min(box.Top, y);
                box.Right = std::max(box.Right, x + 1);
                box.Bottom = std::max(box.Bottom, y + 1);
            }
    return box;
}

int CountOf(TCanvas& c, TColor color) {
    int n = 0;
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) n += c.Pixel(x, y) == color;
    return n;
}

TEST(QtCanvasTest, PenModesCombineWithTheSurface) {
    struct Case {
        TPenMode mode;
        TColor pen, background, expected;
    };
    const Case cases[] = {
        {pmCopy, clRed, clWhite, clRed},
        {pmXor, clRed, clWhite, clAqua},  // 0xFFFFFF ^ 0x0000FF
        {pmXor, clTeal, clTeal, clBlack},
        {pmNotXor, clRed, clWhite, clRed},  // ~(white ^ red) = red
        {pmNotXor, clRed, clBlack, clAqua},
        {pmNot, clRed, RGB(0x10, 0x20, 0x30), RGB(0xEF, 0xDF, 0xCF)},
    };
    for (const Case& c : cases) {
        TBitmap b(20, 5, c.background);
        TCanvas& cv = b.Canvas();
        cv.Pen.Color = c.pen;
        cv.Pen.Mode = c.mode;
        cv.MoveTo(2, 2);
        cv.LineTo(10, 2);
        EXPECT_EQ(cv.Pixel(2, 2), c.expected) << "mode " << c.mode;
        EXPECT_EQ(cv.Pixel(9, 2), c.expected) << "mode " << c.mode;
        EXPECT_EQ(cv.Pixel(10, 2), c.background) << "the last pixel is left out, mode " << c.mode;
        EXPECT_EQ(cv.Pixel(1, 2), c.background);
        EXPECT_EQ(cv.PenPos(), (TPoint{10, 2}));
    }
}

TEST(QtCanvasTest, XorCurveDrawnTwiceRestoresTheBackBuffer) {
    TBitmap b(60, 40, clWhite);
    TCanvas& c = b.Canvas();
    // Something under the curve: a filled block and a copied line.
    c.Brush.Color = clNavy;
    c.FillRect({10, 10, 30, 30});
    c.Pen.Color = clGreen;
    c.MoveTo(0, 20);
    c.LineTo(59, 20);
    const std::vector<TColor> before = b.Pixels();

    c.Pen.Color = clTeal;
    c.Pen.Mode = pmXor;
    const std::vector<TPoint> curve{{1, 1}, {20, 35}, {40, 5}, {40, 30}, {58, 12}};
    c.Polyline(curve);
    EXPECT_NE(b.Pixels(), before);
    // A joint is put once, not twice (twice would cancel it).
    EXPECT_NE(c.Pixel(20, 35), before[35 * 60 + 20]);
    EXPECT_NE(c.Pixel(40, 5), before[5 * 60 + 40]);
    c.Polyline(curve);
    EXPECT_EQ(b.Pixels(), before);

    // The same with single segments and a wide pen.
    c.Pen.Width = 3;
    c.MoveTo(5, 5);
    c.LineTo(50, 33);
    c.MoveTo(5, 5);
    c.LineTo(50, 33);
    EXPECT_EQ(b.Pixels(), before);
}

TEST(QtCanvasTest, NotXorRubberBandDisappearsWhenDrawnAgain) {
    TBitmap b(80, 60, clWhite);
    TCanvas& c = b.Canvas();
    c.Pen.Color = clBlue;
    c.MoveTo(0, 0);
    c.LineTo(79, 59);  // the chromatogram under the band
    const std::vector<TColor> before = b.Pixels();

    c.Pen.Color = clRed;
    c.Pen.Mode = pmNotXor;
    // A white brush under NOT-XOR leaves the inside as it is.
    c.Brush.Color = clWhite;
    c.Rectangle(10, 10, 50, 40);
    EXPECT_EQ(c.Pixel(10, 10), clRed);  // on white the band is red
    EXPECT_EQ(c.Pixel(49, 39), clRed);  // right and bottom edges are inside the figure
    EXPECT_EQ(c.Pixel(50, 40), before[40 * 80 + 50]);
    EXPECT_EQ(c.Pixel(30, 20), before[20 * 80 + 30]);  // inside untouched
    EXPECT_EQ(c.Pixel(20, 20), before[20 * 80 + 20]);  // the blue line inside stays blue
    c.Rectangle(10, 10, 50, 40);
    EXPECT_EQ(b.Pixels(), before);

    // Moving band: erase the old, draw the new, erase it: the picture is back.
    c.Brush.Style = bsClear;
    c.Rectangle(5, 5, 20, 25);
    c.Rectangle(5, 5, 20, 25);
    c.Rectangle(5, 5, 30, 45);
    c.Rectangle(5, 5, 30, 45);
    EXPECT_EQ(b.Pixels(), before);
}

TEST(QtCanvasTest, RectangleAndFillsCoverExactlyTheirPixels) {
    TBitmap b(30, 30, clWhite);
    TCanvas& c = b.Canvas();
    c.Pen.Color = clBlack;
    c.Brush.Color = clYellow;
    c.Rectangle(2, 3, 12, 8);  // 10 x 5: outline 26 pixels, inside 8 x 3
    EXPECT_EQ(CountOf(c, clBlack), 26);
    EXPECT_EQ(CountOf(c, clYellow), 24);
    EXPECT_EQ(ChangedBox(c, clWhite), (TRect{2, 3, 12, 8}));

    TBitmap f(30, 30, clWhite);
    f.Canvas().Brush.Color = clLime;
    f.Canvas().FillRect({5, 5, 9, 7});
    EXPECT_EQ(CountOf(f.Canvas(), clLime), 8);
    f.Canvas().Brush.Color = clRed;
    f.Canvas().FrameRect({10, 10, 14, 14});
    EXPECT_EQ(CountOf(f.Canvas(), clRed), 12);
    f.Canvas().Brush.Style = bsClear;
    f.Canvas().FillRect({0, 0, 30, 30});  // a clear brush fills nothing
    EXPECT_EQ(CountOf(f.Canvas(), clLime), 8);
}

TEST(QtCanvasTest, TurnedTextRunsUpwardsFromItsPoint) {
    const std::string text = W("ВД-6 Обработка");
    TBitmap flat(200, 200, clWhite), turned(200, 200, clWhite);
    for (TBitmap* b : {&flat, &turned}) {
        TCanvas& c = b->Canvas();
        c.Font.Name = "Arial";
        c.Font.Size = 10;
        c.Font.Color = clBlack;
        c.Brush.Style = bsClear;
        if (b == &turned) c.Font.Orientation = 900;
        c.TextOut(20, 150, text);
    }
    const TRect h = ChangedBox(flat.Canvas(), clWhite);
    const TRect v = ChangedBox(turned.Canvas(), clWhite);
    ASSERT_GT(h.Width(), 0);
    ASSERT_GT(v.Width(), 0);
    EXPECT_GT(h.Width(), 3 * h.Height());
    EXPECT_GT(v.Height(), 3 * v.Width());
    // Horizontal: right of and below the point; turned: above it and to its right.
    EXPECT_GE(h.Left, 20);
    EXPECT_GE(h.Top, 150);
    EXPECT_LE(v.Bottom, 151);
    EXPECT_GE(v.Left, 20);
    EXPECT_EQ(v.Height(), h.Width());
    EXPECT_EQ(v.Width(), h.Height());
    // Text is painted in the font colour only (no smoothing) and measured as Qt measures it.
    const int width = flat.Canvas().TextWidth(text);
    QFont qf("Arial");
    qf.setPixelSize(flat.Canvas().Font.Height());
    EXPECT_EQ(width, QFontMetrics(qf).horizontalAdvance(QString::fromUtf8("ВД-6 Обработка")));
    EXPECT_EQ(CountOf(flat.Canvas(), clBlack) + CountOf(flat.Canvas(), clWhite), 200 * 200);
}

TEST(QtCanvasTest, OpaqueTextFillsItsCellWithTheBrush) {
    TBitmap b(100, 40, clWhite);
    TCanvas& c = b.Canvas();
    c.Brush.Color = clSilver;
    c.Font.Color = clBlack;
    c.TextOut(5, 5, "12.5");
    const TRect box = ChangedBox(c, clWhite);
    EXPECT_EQ(box.Left, 5);
    EXPECT_EQ(box.Top, 5);
    EXPECT_EQ(box.Width(), c.TextWidth("12.5"));
    EXPECT_EQ(box.Height(), c.TextHeight("12.5"));
    EXPECT_EQ(c.PenPos(), (TPoint{5 + c.TextWidth("12.5"), 5}));
}

TEST(QtCanvasTest, CopyRectTakesPixelsFromAnotherCanvas) {
    TBitmap frame(40, 30, clWhite);
    frame.Canvas().Brush.Color = clPurple;
    frame.Canvas().FillRect({10, 10, 20, 15});
    TBitmap picture(10, 5, clBlack);
    picture.Canvas().CopyRect({0, 0, 10, 5}, frame.Canvas(), {10, 10, 20, 15});
    EXPECT_EQ(CountOf(picture.Canvas(), clPurple), 50);

    // Scaled, and from a canvas that is not an image (read through Pixel).
    RecordingCanvas rec(4, 4, clOlive);
    TBitmap big(8, 8, clWhite);
    big.Canvas().CopyRect({0, 0, 8, 8}, rec, {0, 0, 4, 4});
    EXPECT_EQ(CountOf(big.Canvas(), clOlive), 64);

    // Within one surface: overlapping areas copy the original pixels.
    frame.Canvas().CopyRect({15, 10, 25, 15}, frame.Canvas(), {10, 10, 20, 15});
    EXPECT_EQ(CountOf(frame.Canvas(), clPurple), 75);
}

TEST(QtCanvasTest, PixelsOutsideTheSurfaceAreIgnored) {
    TBitmap b(5, 5, clWhite);
    TCanvas& c = b.Canvas();
    c.SetPixel(-1, 2, clRed);
    c.SetPixel(5, 2, clRed);
    c.SetPixel(2, 2, clRed);
    EXPECT_EQ(c.Pixel(-1, 2), clNone);
    EXPECT_EQ(c.Pixel(2, 2), clRed);
    EXPECT_EQ(CountOf(c, clRed), 1);
    c.Pen.Mode = pmXor;
    c.Pen.Color = clRed;
    c.MoveTo(-100, -100);
    c.LineTo(100, 100);  // clipped to the surface
    EXPECT_EQ(c.Pixel(2, 2), clBlack);
    EXPECT_EQ(c.Pixel(1, 1), clAqua);
    EXPECT_EQ(c.Pixel(4, 4), clAqua);
}

TEST(QtCanvasTest, PicturesLoadByContentAndBadFilesAreInputErrors) {
    test::TempDir dir;
    QImage img(7, 3, QImage::Format_RGB32);
    img.fill(QColor(0, 128, 128));
    ASSERT_TRUE(img.save(QString::fromStdString((dir / "tr11.bmp").string()), "BMP"));
    ASSERT_TRUE(img.save(QString::fromStdString((dir / "pic.jpg").string()), "JPG"));
    // A BMP under a JPEG name is still read as what it holds.
    std::filesystem::copy_file(dir / "tr11.bmp", dir / "m4.jpg");
    for (const char* name : {"tr11.bmp", "pic.jpg", "m4.jpg"}) {
        TBitmap b;
        b.LoadFromFile((dir / name).string());
        EXPECT_EQ(b.Width(), 7) << name;
        EXPECT_EQ(b.Height(), 3) << name;
    }
    TBitmap b;
    b.LoadFromFile((dir / "tr11.bmp").string());
    EXPECT_EQ(b.Canvas().Pixel(3, 1), clTeal);

    test::WriteBytes(dir / "bad.gif", "GIF89a\x01");
    for (const char* name : {"missing.bmp", "bad.gif"}) {
        TBitmap x;
        EXPECT_THROW(x.LoadFromFile((dir / name).string()), rtl::InOutError) << name;
    }
}

}  // namespace
}  // namespace vd::vcl
