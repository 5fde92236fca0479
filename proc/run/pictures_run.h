// Pictures of the chromatogram frame in the documents folder: the numbering of picture files,
// the pictures of every processing run and the picture saved on demand. The frame itself is
// captured by whoever shows it (the main window, or the off-screen frame of the headless run).
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/pictures/pictures.h"
#include "proc/core/state.h"

namespace vd::proc {

namespace fs = std::filesystem;

// Supplies the frame as it is shown at this moment, and tells the user when its picture
// cannot be saved.
class FrameCapture {
public:
    virtual ~FrameCapture() = default;
    virtual pictures::Bitmap CapturePicture(ProcState& st) = 0;
    // An information box with OK (cp1251 text).
    virtual void Info(const std::string& text) = 0;
};

// The frame rectangle of a paint box of the given width: left 8, top FrameTop, right
// width - 8, bottom FrameBottom (right and bottom outside).
struct CaptureArea {
    int Left = 8, Top = 0, Right = 0, Bottom = 0;
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
};
CaptureArea FrameArea(const ViewStateRecord& v, int paintBoxWidth);
// The picture of the frame from a picture of the whole paint box: (width - 16) x
// (FrameBottom - FrameTop), white where the paint box does not reach.
pictures::Bitmap CropFrame(const pictures::Bitmap& paintBox, const ViewStateRecord& v);

// The number of a picture file: the value of the leading decimal digits of its name before
// the first "." (0 without leading digits; numbers above 65535 count as 65535).
uint16_t PictureNumberOf(std::string_view fileName);
// 1 + the largest number among the *.GIF, *.BMP and *.JPG files of dir (names without case);
// 1 when there is none. After 65535 no number is free: 0, and no picture may be written.
uint16_t NextPictureNumber(const fs::path& dir);
// The box shown instead of writing a picture when no number is free.
std::string NoPictureNumberText();

// Writes the ticked formats to dir/name.bmp, .jpg, .gif in that order; a failure stops the
// formats not yet written.
void WritePictureFiles(const pictures::Bitmap& frame, const fs::path& dir, std::string_view name,
                       const PictureFormats& formats);

// Base mode of the HTML protocol: line 3 of "prot.dat" in the working folder begins with
// "base" or "Base". A missing "prot.dat" throws rtl::InOutError.
bool ProtocolBaseMode(const fs::path& workDir);

// The pictures of a processing run: "gif" outside base mode, the next number in base mode
// (also when no format is ticked). Returns the picture name for the protocol's link; "" when no
// number is free (nothing written, the box shown).
std::string SaveRunPictures(ProcState& st, FrameCapture& capture);
// Key Z: the next number, every ticked format. Returns the number used; 0 when none is free
// (nothing written, the box shown).
uint16_t SavePictureOnDemand(ProcState& st, FrameCapture& capture);

}  // namespace vd::proc
