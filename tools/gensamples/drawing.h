// Simple deterministic drawing into a Bitmap for the installed pictures: filled shapes,
// lines, a sampled curve and block letters of a small built-in font.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/pictures/pictures.h"

namespace vd::gensamples {

using pictures::Bitmap;

void FillRect(Bitmap& b, int x0, int y0, int x1, int y1, uint32_t c);  // x1, y1 excluded
void FrameRect(Bitmap& b, int x0, int y0, int x1, int y1, int thick, uint32_t c);
void Line(Bitmap& b, int x0, int y0, int x1, int y1, int thick, uint32_t c);
void FillEllipse(Bitmap& b, int cx, int cy, int rx, int ry, uint32_t c);
// Vertical blend from top colour to bottom colour.
void Gradient(Bitmap& b, uint32_t top, uint32_t bottom);
// y(x) in pixels for x = x0..x1, joined by lines.
void Curve(Bitmap& b, int x0, int x1, const std::function<double(int)>& y, int thick, uint32_t c);
// UTF-8 text in 5 x 7 block letters scaled by `scale`; returns the width drawn. The font
// holds the digits, "-", ".", blank and the capitals of the system's name.
int Text(Bitmap& b, int x, int y, std::string_view utf8, int scale, uint32_t c);
int TextWidth(std::string_view utf8, int scale);

// The installed pictures.
Bitmap LogoPicture();         // p24.gif: the main window's picture while nothing is open
Bitmap SmallLogoPicture();    // pic17.jpg: shown beside the table when maximised
Bitmap ViewerPicture();       // m4.jpg: the picture viewer's first picture
Bitmap GraphSwitchPicture();  // tr11.bmp: the modeling window's switch, graph side
Bitmap TableSwitchPicture();  // tr34.bmp: the same, table side
Bitmap LabPicture();          // doc/lab3.gif: the laboratory's emblem for the documents

}  // namespace vd::gensamples
