// Colours, fonts and the recording canvas: nothing here may depend on the toolkit.
#include "platform/vcl/canvas.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace vd::vcl {

// Without the top bit the colour is cut to its low 24 bits, so clNone (0x1FFFFFFF) comes out as
// 0xFFFFFF, white. With it, the low byte is the index: clBtnFace is 0x8000000F, index 15, and
// gives clSilver. Indices without a case, such as 10, also give clSilver.
TColor ColorToRGB(TColor c) {
    if (!(c & clSystemColor)) return c & 0xFFFFFF;
    switch (c & 0xFF) {
        case 0:
            return clSilver;  // scroll bar
        case 1:
            return clTeal;  // desktop
        case 2:
            return clNavy;  // active caption
        case 3:
            return clGray;  // inactive caption
        case 4:
            return clSilver;  // menu
        case 5:
            return clWhite;  // window
        case 6:
            return clBlack;  // window frame
        case 7:
            return clBlack;  // menu text
        case 8:
            return clBlack;  // window text
        case 9:
            return clWhite;  // caption text
        case 13:
            return clNavy;  // highlight
        case 14:
            return clWhite;  // highlight text
        case 15:
            return clSilver;  // button face
        case 16:
            return clGray;  // button shadow
        case 17:
            return clGray;  // grey text
        case 18:
            return clBlack;  // button text
        case 20:
            return clWhite;  // button highlight
        case 23:
            return clBlack;  // hint text
        case 24:
            return RGB(0xFF, 0xFF, 0xE1);  // hint background
        default:
            return clSilver;
    }
}

// Adding half the divisor rounds to the nearest pixel: size 8 gives (768 + 36) / 72 = 11.
int TFont::Height() const {
    return (Size * 96 + 36) / 72;
}
// The sign of pixels is ignored. Sizes are whole points, so Height() may not return the same
// number: 16 pixels give size 12 and 16 again, but 10 pixels give size 8, whose Height() is 11.
void TFont::SetHeight(int pixels) {
    Size = (std::abs(pixels) * 72 + 48) / 96;
}

void TCanvas::MoveTo(int x, int y) {
    penPos_ = {x, y};
}

RecordingCanvas::RecordingCanvas(int width, int height, TColor background)
    : width_(width), height_(height), background_(background) {}

// Copies the drawing state by value, so later changes to Pen, Brush or Font leave recorded calls
// alone. It must run before the caller moves penPos_, or from would hold the new position.
RecordingCanvas::Call RecordingCanvas::Make(Op op) const {
    Call c;
    c.op = op;
    c.pen = Pen;
    c.brush = Brush;
    c.font = Font;
    c.from = penPos_;
    return c;
}

void RecordingCanvas::MoveTo(int x, int y) {
    Call c = Make(Op::MoveTo);
    c.points = {{x, y}};
    calls_.push_back(std::move(c));
    penPos_ = {x, y};
}

void RecordingCanvas::LineTo(int x, int y) {
    Call c = Make(Op::LineTo);
    c.points = {{x, y}};
    calls_.push_back(std::move(c));
    penPos_ = {x, y};
}

void RecordingCanvas::Polyline(const std::vector<TPoint>& points) {
    Call c = Make(Op::Polyline);
    c.points = points;
    calls_.push_back(std::move(c));
    // An empty list is still recorded but leaves the pen where it was; back() needs at least one
    // point.
    if (!points.empty()) penPos_ = points.back();
}

// The corners are stored as given, neither sorted nor clipped, and the pen position stays.
void RecordingCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    Call c = Make(Op::Rectangle);
    c.points = {{x1, y1}, {x2, y2}};
    calls_.push_back(std::move(c));
}

void RecordingCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    Call c = Make(Op::Ellipse);
    c.points = {{x1, y1}, {x2, y2}};
    calls_.push_back(std::move(c));
}

void RecordingCanvas::FillRect(const TRect& r) {
    Call c = Make(Op::FillRect);
    c.points = {{r.Left, r.Top}, {r.Right, r.Bottom}};
    calls_.push_back(std::move(c));
}

void RecordingCanvas::FrameRect(const TRect& r) {
    Call c = Make(Op::FrameRect);
    c.points = {{r.Left, r.Top}, {r.Right, r.Bottom}};
    calls_.push_back(std::move(c));
}

void RecordingCanvas::TextOut(int x, int y, std::string_view text) {
    Call c = Make(Op::TextOut);
    c.points = {{x, y}};
    c.text = std::string(text);
    calls_.push_back(std::move(c));
    // With the default font "abc" is 3 * 7 = 21 pixels wide: written at (10, 50), it leaves the
    // pen at (31, 50), or at (10, 29) when Orientation is 900. Other angles advance as horizontal
    // text does.
    const int w = TextWidth(text);
    penPos_ = Font.Orientation == 900 ? TPoint{x, y - w} : TPoint{x + w, y};
}

// Counts bytes, which equal characters in cp1251. The width is rounded per character before
// multiplying: (11 * 6 + 5) / 10 = 7 for the default font.
int RecordingCanvas::TextWidth(std::string_view text) {
    return static_cast<int>(text.size()) * ((Font.Height() * 6 + 5) / 10);
}

int RecordingCanvas::TextHeight(std::string_view) {
    return Font.Height() + 2;
}

TColor RecordingCanvas::Pixel(int x, int y) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return clNone;
    // Searches from the newest entry back, so the last colour set at a point wins. Figures and
    // text add nothing to pixels_ and don't show up here.
    for (auto it = pixels_.rbegin(); it != pixels_.rend(); ++it)
        if (it->first == TPoint{x, y}) return it->second;
    return background_;
}

// The call is recorded even for a point outside the surface; the bounds check just keeps the point
// out of pixels_.
void RecordingCanvas::SetPixel(int x, int y, TColor color) {
    Call c = Make(Op::SetPixel);
    c.points = {{x, y}};
    c.color = color;
    calls_.push_back(std::move(c));
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_.push_back({{x, y}, color});
}

// The source canvas is neither read nor recorded, and no pixels are copied.
void RecordingCanvas::CopyRect(const TRect& dest, TCanvas&, const TRect& srcRect) {
    Call c = Make(Op::CopyRect);
    c.points = {{dest.Left, dest.Top}, {dest.Right, dest.Bottom}};
    c.srcRect = srcRect;
    calls_.push_back(std::move(c));
}

// Stored pixels stay: those outside a smaller surface read as clNone and reappear if it grows
// again.
void RecordingCanvas::Resize(int width, int height) {
    width_ = width;
    height_ = height;
}

// Returns copies, which stay valid after further drawing or Clear().
std::vector<RecordingCanvas::Call> RecordingCanvas::CallsOf(Op op) const {
    std::vector<Call> out;
    std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(out),
                 [op](const Call& c) { return c.op == op; });
    return out;
}

std::vector<std::string> RecordingCanvas::Texts() const {
    std::vector<std::string> out;
    for (const Call& c : calls_)
        if (c.op == Op::TextOut) out.push_back(c.text);
    return out;
}

}  // namespace vd::vcl
