// The common part of the picture files: the bitmap, the system palette and file handling.
#include "platform/pictures/pictures.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>
#include <fstream>
#include <future>
#include <stdexcept>
#include <string>

#include "platform/pictures/palette.h"
#include "platform/pictures/picture_io.h"
#include "platform/rtl/rtl.h"

namespace vd::pictures {

// The limit is on the area alone, so 70000 x 1 is accepted here although CheckSize refuses it, and
// a zero side gives an empty bitmap. The signs are tested before the conversion to size_t, which
// would turn a negative side into a huge number.
Bitmap::Bitmap(int w, int h, uint32_t fill) : Width(w), Height(h) {
    if (w < 0 || h < 0 || std::size_t(w) * std::size_t(h) > MaxPixels) {
        throw std::invalid_argument("picture size out of range");
    }
    // The top byte of the fill is dropped, 0xFF112233 becoming 0x112233, so that comparing two
    // bitmaps compares colours only.
    Pixels.assign(std::size_t(w) * std::size_t(h), fill & 0xFFFFFF);
}

const std::array<uint32_t, 20>& SystemPalette() { return SystemColours; }

namespace detail {

[[noreturn]] void Bad(const fs::path& name, const std::string& what) {
    throw rtl::InOutError(name.string(), EINVAL, what);
}

void CheckSize(long w, long h, const fs::path& name, const char* format) {
    // Both sides are bounded before they are multiplied, so the product is at most 2^28 and cannot
    // overflow. The area still matters: 16384 x 1024 just fits, 16384 x 1025 does not.
    if (w <= 0 || h <= 0 || w > MaxSide || h > MaxSide ||
        std::size_t(w) * std::size_t(h) > MaxPixels) {
        Bad(name, std::string(format) + " picture size out of range");
    }
}

void CheckWritable(const Bitmap& b, const fs::path& name, const char* format) {
    // The fields of a Bitmap are public and can drift apart. At() indexes Pixels by Width without
    // a check, so the count has to match before pixels are read.
    if (b.Width <= 0 || b.Height <= 0 || b.Pixels.size() != std::size_t(b.Width) * b.Height) {
        Bad(name, std::string("no picture to write as ") + format);
    }
}

std::vector<uint8_t> ReadFileBytes(const fs::path& p) {
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    if (ec) throw rtl::InOutError(p.string(), ec.value() ? ec.value() : ENOENT, "open");
    // Nothing the readers accept needs more than the largest picture in its widest form.
    if (size > MaxPixels * 4 + (std::size_t(1) << 20)) {
        // The limit is 64 MiB plus 1 MiB, tested before the buffer is allocated.
        throw rtl::InOutError(p.string(), EFBIG, "picture file too large");
    }
    std::ifstream in(p, std::ios::binary);
    if (!in) throw rtl::InOutError(p.string(), errno ? errno : ENOENT, "open");
    std::vector<uint8_t> bytes(size);
    // Exactly the size found above is asked for, so a file that has shrunk since then fails here.
    // An empty file skips the read and gives an empty vector.
    if (size && !in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(size))) {
        throw rtl::InOutError(p.string(), errno ? errno : EIO, "read");
    }
    return bytes;
}

void WriteFileBytes(const fs::path& p, const std::vector<uint8_t>& bytes) {
    rtl::ReplaceFileAtomically(
        p, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        rtl::Durability::Derived);
}

}  // namespace detail

// Each length test stands before the bytes it protects, so empty or very short data falls through
// to the error. The extension of the name plays no part.
Bitmap DecodePicture(std::span<const uint8_t> data, const fs::path& name) {
    if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return DecodeBmp(data, name);
    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8) return DecodeJpeg(data, name);
    if (data.size() >= 4 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F' && data[3] == '8') {
        return DecodeGif(data, name);
    }
    detail::Bad(name, "not a BMP, JPEG or GIF picture");
}

namespace {

// The encoders know no file; their errors are reported with the file being written.
template <class Encode>
std::vector<uint8_t> EncodedFor(const fs::path& p, Encode encode) {
    try {
        return encode();
    } catch (const rtl::InOutError& e) {
        // The code and the operation are kept and only the name is replaced. Other exceptions,
        // such as std::bad_alloc, pass through unchanged.
        throw rtl::InOutError(p.string(), e.Code(), e.Operation());
    }
}

}  // namespace

void WriteBmp(const Bitmap& b, const fs::path& p) {
    detail::CheckWritable(b, p, "BMP");
    // The encoding is complete before WriteFileBytes is entered, so a failing encoder leaves an
    // existing file as it was.
    detail::WriteFileBytes(p, EncodedFor(p, [&] { return EncodeBmp(b); }));
}
void WriteJpeg(const Bitmap& b, const fs::path& p, int quality) {
    detail::CheckWritable(b, p, "JPEG");
    detail::WriteFileBytes(p, EncodedFor(p, [&] { return EncodeJpeg(b, quality); }));
}
void WriteGif(const Bitmap& b, const fs::path& p) {
    detail::CheckWritable(b, p, "GIF");
    detail::WriteFileBytes(p, EncodedFor(p, [&] { return EncodeGif(b); }));
}

void WritePictures(const Bitmap& b, const PictureFiles& files) {
    using Bytes = std::vector<uint8_t>;
    const struct {
        const fs::path& path;
        const char* format;
    } wanted[] = {{files.Bmp, "BMP"}, {files.Jpeg, "JPEG"}, {files.Gif, "GIF"}};
    // All wanted formats are checked before any encoding starts; an unusable bitmap is reported
    // with the first wanted path.
    for (const auto& w : wanted)
        if (!w.path.empty()) detail::CheckWritable(b, w.path, w.format);
    // Where no thread can be had the encoding waits for its turn. A future that goes unasked
    // (an earlier file failed) waits for its encoding as it goes.
    const auto beside = [](const fs::path& p, auto encode) {
        // A default-made future is not valid(), which is how the writing below knows to skip this
        // format.
        if (p.empty()) return std::future<Bytes>();
        // The task holds references to the path, the bitmap and the options, so the arguments must
        // refer to objects that outlive the futures, not to temporaries.
        return std::async(std::launch::async | std::launch::deferred,
                          [&p, encode] { return EncodedFor(p, encode); });
    };
    std::future<Bytes> jpeg = beside(files.Jpeg, [&] { return EncodeJpeg(b, files.JpegQuality); });
    std::future<Bytes> gif = beside(files.Gif, [&] { return EncodeGif(b); });
    if (!files.Bmp.empty())
        detail::WriteFileBytes(files.Bmp, EncodedFor(files.Bmp, [&] { return EncodeBmp(b); }));
    // get() rethrows an encoding error here, in file order: if the GIF fails early, the BMP and
    // the JPEG are still written first.
    if (jpeg.valid()) detail::WriteFileBytes(files.Jpeg, jpeg.get());
    if (gif.valid()) detail::WriteFileBytes(files.Gif, gif.get());
}

Bitmap ReadBmp(const fs::path& p) {
    // The temporary byte vector lives until the end of the full expression, long enough for the
    // span the decoder receives.
    return DecodeBmp(detail::ReadFileBytes(p), p);
}
Bitmap ReadJpeg(const fs::path& p) {
    return DecodeJpeg(detail::ReadFileBytes(p), p);
}
Bitmap ReadGif(const fs::path& p) {
    return DecodeGif(detail::ReadFileBytes(p), p);
}
Bitmap ReadPicture(const fs::path& p) {
    return DecodePicture(detail::ReadFileBytes(p), p);
}

}  // namespace vd::pictures
