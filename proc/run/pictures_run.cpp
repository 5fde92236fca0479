// Picture numbering and the pictures of the processing run and of key Z.
#include "proc/run/pictures_run.h"

#include <algorithm>

#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/numtext.h"
#include "platform/rtl/paths.h"

namespace vd::proc {

CaptureArea FrameArea(const ViewStateRecord& v, int paintBoxWidth) {
    CaptureArea a;
    a.Left = 8;
    a.Top = v.FrameTop;
    a.Right = paintBoxWidth - 8;
    a.Bottom = v.FrameBottom;
    return a;
}

pictures::Bitmap CropFrame(const pictures::Bitmap& paintBox, const ViewStateRecord& v) {
    // Both sizes are unsigned words in the window's arithmetic; a frame that does not fit
    // gives an empty picture instead of a wrapped-around giant.
    const CaptureArea a = FrameArea(v, paintBox.Width);
    const int w = std::max(0, a.Width());
    const int h = std::max(0, a.Height());
    pictures::Bitmap out(w, h, 0xFFFFFF);
    for (int y = 0; y < h; ++y) {
        const int sy = a.Top + y;
        if (sy < 0 || sy >= paintBox.Height) continue;
        for (int x = 0; x < w; ++x) {
            const int sx = a.Left + x;
            if (sx < 0 || sx >= paintBox.Width) continue;
            out.At(x, y) = paintBox.At(sx, sy);
        }
    }
    return out;
}

uint16_t PictureNumberOf(std::string_view name) {
    const std::size_t dot = name.find('.');
    const std::string_view stem = name.substr(0, dot);
    uint32_t n = 0;
    for (char ch : stem) {
        if (ch < '0' || ch > '9') break;
        n = std::min<uint32_t>(65535, n * 10 + uint32_t(ch - '0'));
    }
    return static_cast<uint16_t>(n);
}

uint16_t NextPictureNumber(const fs::path& dir) {
    uint16_t largest = 0;
    for (const char* mask : {"*.GIF", "*.BMP", "*.JPG"}) {
        for (const std::string& name : rtl::ListFolder(dir, mask)) {
            largest = std::max(largest, PictureNumberOf(name));
        }
    }
    // Numbering on from 65535 would write over the pictures of that number.
    return largest == 65535 ? uint16_t(0) : static_cast<uint16_t>(largest + 1);
}

std::string NoPictureNumberText() {
    return rtl::W(
        "Рисунок не сохранён: номера рисунков исчерпаны (65535). "
        "Перенесите рисунки из папки документов.");
}

void WritePictureFiles(const pictures::Bitmap& frame, const fs::path& dir, std::string_view name,
                       const PictureFormats& formats) {
    const std::string base(name);
    pictures::PictureFiles files;
    if (formats.Bmp) files.Bmp = dir / (base + ".bmp");
    if (formats.Jpg) files.Jpeg = dir / (base + ".jpg");
    if (formats.Gif) files.Gif = dir / (base + ".gif");
    files.JpegQuality = 90;
    pictures::WritePictures(frame, files);
}

bool ProtocolBaseMode(const fs::path& workDir) {
    rtl::TextReader r(rtl::Resolve(workDir / "prot.dat"));
    r.ReadLine();
    r.ReadLine();
    const std::string line = r.ReadLine();
    const std::string_view head = std::string_view(line).substr(0, 4);
    return head == "base" || head == "Base";
}

namespace {

bool AnyFormat(const PictureFormats& f) { return f.Bmp || f.Jpg || f.Gif; }

// The frame is drawn only for a picture that will be written: drawing it is most of the
// cost of a run that asks for none.
void WriteFramePictures(ProcState& st, FrameCapture& capture, const fs::path& dir,
                        std::string_view name) {
    if (!AnyFormat(st.pictures)) return;
    WritePictureFiles(capture.CapturePicture(st), dir, name, st.pictures);
}

}  // namespace

std::string SaveRunPictures(ProcState& st, FrameCapture& capture) {
    const fs::path workDir = WorkDirPath(st.files);
    const fs::path docDir = rtl::VdDocDir();
    std::string name = "gif";
    if (ProtocolBaseMode(workDir)) {
        const uint16_t n = NextPictureNumber(docDir);
        if (n == 0) {
            capture.Info(NoPictureNumberText());
            return {};
        }
        name = rtl::Str(int64_t(n));
    }
    WriteFramePictures(st, capture, docDir, name);
    return name;
}

uint16_t SavePictureOnDemand(ProcState& st, FrameCapture& capture) {
    const fs::path docDir = rtl::VdDocDir();
    const uint16_t n = NextPictureNumber(docDir);
    if (n == 0) {
        capture.Info(NoPictureNumberText());
        return 0;
    }
    WriteFramePictures(st, capture, docDir, rtl::Str(int64_t(n)));
    return n;
}

}  // namespace vd::proc
