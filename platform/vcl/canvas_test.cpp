/*
 * Checks the colour numbers, the conversion between font size and height, and the RecordingCanvas
 * that logs drawing calls instead of showing them. The canvas tests set pen, brush and font
 * properties, draw, and then read back the log, the pen position or single pixels. Expected values
 * are plain numbers, so a change in rounding, text metrics or recording order shows up here.
 */
#include "platform/vcl/canvas.h"

#include <gtest/gtest.h>

namespace vd::vcl {
namespace {

TEST(ColorTest, NumbersAreBlueGreenRedAndSystemColoursResolve) {
    EXPECT_EQ(RGB(0, 128, 128), clTeal);
    EXPECT_EQ(RGB(255, 0, 0), clRed);
    EXPECT_EQ(GetRValue(clOlive), 128u);
    EXPECT_EQ(GetBValue(clNavy), 128u);
    EXPECT_EQ(ColorToRGB(clBtnFace), clSilver);
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clFuchsia), clFuchsia);
}

TEST(FontTest, SizeInPointsAndHeightInPixels) {
    struct Case {
        int size, pixels;
    };
    // Points become pixels at 96 per inch, rounded to nearest: 8 * 96 / 72 = 10.67 gives 11, and
    // 10 gives 13.33, so 13.
    for (Case c : {Case{8, 11}, Case{12, 16}, Case{9, 12}, Case{10, 13}}) {
        TFont f;
        f.Size = c.size;
        EXPECT_EQ(f.Height(), c.pixels) << c.size;
    }
    TFont f;
    f.SetHeight(16);
    EXPECT_EQ(f.Size, 12);
    f.SetHeight(-16);  // the original's negative "pixel" heights
    EXPECT_EQ(f.Height(), 16);
}

TEST(RecordingCanvasTest, RecordsOperationsWithTheStateInForce) {
    RecordingCanvas c(200, 100);
    c.Pen.Color = clRed;
    c.Pen.Mode = pmNotXor;
    c.MoveTo(10, 20);
    c.LineTo(30, 40);
    c.Brush.Style = bsClear;
    c.Font.Orientation = 900;
    c.Font.Color = clTeal;
    c.TextOut(5, 90, "AB");
    c.Pen.Mode = pmCopy;
    c.Polyline({{0, 0}, {5, 5}, {9, 1}});

    // Setting a property logs nothing; MoveTo does, so LineTo is entry 1.
    ASSERT_EQ(c.Calls().size(), 4u);
    const auto& line = c.Calls()[1];
    EXPECT_EQ(line.op, RecordingCanvas::Op::LineTo);
    EXPECT_EQ(line.from, (TPoint{10, 20}));
    EXPECT_EQ(line.points[0], (TPoint{30, 40}));
    // The mode was switched to pmCopy after this line was drawn, so the entry must hold its own
    // copy of the pen.
    EXPECT_EQ(line.pen.Mode, pmNotXor);
    EXPECT_EQ(line.pen.Color, clRed);
    const auto& text = c.Calls()[2];
    EXPECT_EQ(text.text, "AB");
    EXPECT_EQ(text.font.Orientation, 900);
    EXPECT_EQ(text.brush.Style, bsClear);
    EXPECT_EQ(c.Calls()[3].pen.Mode, pmCopy);
    EXPECT_EQ(c.PenPos(), (TPoint{9, 1}));
    EXPECT_EQ(c.Texts(), std::vector<std::string>{"AB"});
    EXPECT_EQ(c.CallsOf(RecordingCanvas::Op::Polyline).size(), 1u);
}

TEST(RecordingCanvasTest, TextMetricsAreTheDocumentedApproximation) {
    RecordingCanvas c;
    EXPECT_EQ(c.TextWidth("12345"), 35);
    EXPECT_EQ(c.TextHeight("x"), 13);
    c.Font.SetHeight(16);
    // The width per character follows the height: 7 at the default 13 pixels, 10 at 16.
    EXPECT_EQ(c.TextWidth("ab"), 20);
    EXPECT_EQ(c.TextWidth(""), 0);
    // Text moves the pen past itself, upwards when turned.
    c.TextOut(10, 10, "ab");
    EXPECT_EQ(c.PenPos(), (TPoint{30, 10}));
    c.Font.Orientation = 900;
    c.TextOut(10, 50, "ab");
    // Orientation 900 is a quarter turn, so the width of 20 comes off y: 50 - 20 = 30.
    EXPECT_EQ(c.PenPos(), (TPoint{10, 30}));
}

TEST(RecordingCanvasTest, PixelsRememberWhatWasSetInsideTheSurface) {
    RecordingCanvas c(10, 10, clBlack);
    EXPECT_EQ(c.Pixel(3, 3), clBlack);
    c.SetPixel(3, 3, clLime);
    c.SetPixel(3, 3, clBlue);
    c.SetPixel(20, 3, clRed);  // outside: recorded, not kept
    EXPECT_EQ(c.Pixel(3, 3), clBlue);
    EXPECT_EQ(c.Pixel(20, 3), clNone);
    EXPECT_EQ(c.Pixel(-1, 0), clNone);
    EXPECT_EQ(c.CallsOf(RecordingCanvas::Op::SetPixel).size(), 3u);
}

}  // namespace
}  // namespace vd::vcl
