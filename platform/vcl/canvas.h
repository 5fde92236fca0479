// Drawing surface of the window layer without any toolkit: colours, pens, brushes, fonts and
// the canvas interface that drawing procedures use, so the same procedure paints a window, a
// picture file or a printed page, and a recording canvas can check it in tests.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vd::vcl {

// Colour numbers as the system stores them: 0x00BBGGRR. Numbers with the top bit set are
// system colours (0x80000000 + index) resolved by ColorToRGB.
using TColor = uint32_t;

constexpr TColor RGB(unsigned r, unsigned g, unsigned b) {
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16);
}
constexpr unsigned GetRValue(TColor c) {
    return c & 0xFF;
}
constexpr unsigned GetGValue(TColor c) {
    return (c >> 8) & 0xFF;
}
constexpr unsigned GetBValue(TColor c) {
    return (c >> 16) & 0xFF;
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;
constexpr TColor clNone = 0x1FFFFFFF;

constexpr TColor clSystemColor = 0x80000000;
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;

// The plain 0x00BBGGRR value of a colour; system colours get the classic fixed scheme (the
// program's pictures must not change with the desktop theme).
TColor ColorToRGB(TColor c);

enum TPenMode { pmCopy, pmXor, pmNotXor, pmNot };
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear };
enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

struct TPoint {
    int x = 0, y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

// Right and Bottom are outside the rectangle, as in the original: width = Right - Left.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    friend bool operator==(const TRect&, const TRect&) = default;
};
inline TRect Rect(int left, int top, int right, int bottom) {
    return {left, top, right, bottom};
}
inline TPoint Point(int x, int y) {
    return {x, y};
}

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenMode Mode = pmCopy;
    TPenStyle Style = psSolid;
    friend bool operator==(const TPen&, const TPen&) = default;
};

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    friend bool operator==(const TBrush&, const TBrush&) = default;
};

// Size is in points as the original's font size: on the screen and on pictures one point is
// 96/72 pixel, on a printer canvas the printer's own resolution applies. Height() gives the
// pixel height of the screen; SetHeight sets a size by pixels (the "Arial of 16 pixels" of the
// forms). Orientation is in tenths of a degree, counter-clockwise; 900 writes upwards.
struct TFont {
    std::string Name = "Arial";  // cp1251
    int Size = 8;
    TColor Color = clBlack;
    int Orientation = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    int Height() const;  // screen pixels for Size
    void SetHeight(int pixels);
    friend bool operator==(const TFont&, const TFont&) = default;
};

// The canvas: the current pen, brush and font are plain members set before each call, as the
// system's drawing code does. Coordinates are pixels of the surface, (0, 0) top left.
class TCanvas {
public:
    virtual ~TCanvas() = default;

    TPen Pen;
    TBrush Brush;
    TFont Font;

    TPoint PenPos() const { return penPos_; }
    void SetPenPos(TPoint p) { penPos_ = p; }

    // Lines leave out their last pixel, so that joined lines and XOR pens meet cleanly.
    virtual void MoveTo(int x, int y);
    virtual void LineTo(int x, int y) = 0;
    virtual void Polyline(const std::vector<TPoint>& points) = 0;
    // Rectangle and Ellipse: outline with the pen, inside with the brush (unless bsClear);
    // the right and bottom coordinates are outside the figure.
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
    // FillRect fills with the brush; FrameRect draws a one-pixel border in the brush colour.
    virtual void FillRect(const TRect& r) = 0;
    virtual void FrameRect(const TRect& r) = 0;
    // Text (cp1251) with its top left corner at (x, y); with a solid brush its cell is filled
    // with the brush colour first, with bsClear it is drawn transparently. Orientation 900:
    // the text runs upwards from (x, y), its top towards the left. Moves PenPos past the text.
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    virtual int TextWidth(std::string_view text) = 0;
    virtual int TextHeight(std::string_view text) = 0;
    // Pixels outside the surface read as clNone and are not written.
    virtual TColor Pixel(int x, int y) = 0;
    virtual void SetPixel(int x, int y, TColor c) = 0;
    // Copies a rectangle of src (scaled when the sizes differ) onto dest of this canvas.
    virtual void CopyRect(const TRect& dest, TCanvas& src, const TRect& srcRect) = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;

protected:
    TPoint penPos_;
};

// A canvas that draws nothing and records every call with the pen, brush and font in force,
// for tests of drawing procedures. Its text metrics are a fixed approximation independent of
// installed fonts: every character is (Font.Height() * 6 + 5) / 10 pixels wide and a line
// is Font.Height() + 2 pixels high (for the default 8-point font, 11 pixels high: 7 by 13), so
// expected positions can be computed exactly. Pixels set are remembered; others read as the
// background colour given at construction.
class RecordingCanvas : public TCanvas {
public:
    enum class Op {
        MoveTo,
        LineTo,
        Polyline,
        Rectangle,
        Ellipse,
        FillRect,
        FrameRect,
        TextOut,
        SetPixel,
        CopyRect
    };
    struct Call {
        Op op;
        std::vector<TPoint> points;  // MoveTo/LineTo: the point; Polyline: all; figures: 2 corners
        std::string text;            // TextOut (cp1251)
        TColor color = 0;            // SetPixel
        TRect srcRect;               // CopyRect (dest in points[0..1])
        TPen pen;
        TBrush brush;
        TFont font;
        TPoint from;  // LineTo: the pen position before the call
    };

    RecordingCanvas(int width = 640, int height = 480, TColor background = clWhite);

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(const std::vector<TPoint>& points) override;
    using TCanvas::Rectangle;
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
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    void Resize(int width, int height);

    const std::vector<Call>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); }
    // Calls of one kind, in order.
    std::vector<Call> CallsOf(Op op) const;
    // The texts written, in order (cp1251).
    std::vector<std::string> Texts() const;

private:
    Call Make(Op op) const;
    int width_, height_;
    TColor background_;
    std::vector<Call> calls_;
    std::vector<std::pair<TPoint, TColor>> pixels_;
};

}  // namespace vd::vcl
