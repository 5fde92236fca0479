// The common part of the picture files: the bitmap, the system palette and file handling.
#include "platform/pictures/pictures.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/pictures/picture_io.h"
#include "platform/rtl/rtl.h"

namespace vd::pictures {

Bitmap::Bitmap(int w, int h, uint32_t fill) : Width(w), Height(h) {
    if (w < 0 || h < 0 || std::size_t(w) * std::size_t(h) > MaxPixels) {
        throw std::invalid_argument("picture size out of range");
    }
    Pixels.assign(std::size_t(w) * std::size_t(h), fill & 0xFFFFFF);
}

const std::array<uint32_t, 20>& SystemPalette() {
    static const std::array<uint32_t, 20> palette = {
        0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
        0xC0C0C0, 0xC0DCC0, 0xA6CAF0, 0xFFFBF0, 0xA0A0A4, 0x808080, 0xFF0000,
        0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    return palette;
}

namespace {

int Channel(uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

long Distance(uint32_t a, uint32_t b) {
    long d = 0;
    for (int shift : {16, 8, 0}) {
        const long c = Channel(a, shift) - Channel(b, shift);
        d += c * c;
    }
    return d;
}

// The colour cube cut into 32 x 32 x 32 cells of 8 levels per channel; each cell keeps, in
// palette order, only the entries that can be nearest to some colour inside it (its distance
// to the cell's nearest corner is not beyond the smallest distance to a farthest corner).
// Scanning those with the same rule as the full scan gives the same answer, ties included,
// at a fraction of the cost for pictures of many colours.
constexpr int CellBits = 3;
constexpr int Cells = 256 >> CellBits;

struct CellTable {
    std::vector<uint8_t> entries;
    std::vector<uint32_t> start;
};

long AxisDistance(int v, int lo, int hi, bool farthest) {
    long d;
    if (farthest) {
        d = std::max(std::abs(v - lo), std::abs(v - hi));
    } else {
        d = v < lo ? lo - v : v > hi ? v - hi : 0;
    }
    return d * d;
}

const CellTable& Candidates() {
    static const CellTable table = [] {
        CellTable t;
        const auto& pal = SystemPalette();
        t.start.reserve(std::size_t(Cells) * Cells * Cells + 1);
        for (int cr = 0; cr < Cells; ++cr)
            for (int cg = 0; cg < Cells; ++cg)
                for (int cb = 0; cb < Cells; ++cb) {
                    const int lo[3] = {cr << CellBits, cg << CellBits, cb << CellBits};
                    const int span = (1 << CellBits) - 1;
                    auto box = [&](uint32_t c, bool farthest) {
                        long d = 0;
                        for (int k = 0; k < 3; ++k)
                            d += AxisDistance(Channel(c, 16 - 8 * k), lo[k], lo[k] + span,
                                              farthest);
                        return d;
                    };
                    long bound = -1;
                    for (uint32_t c : pal) {
                        const long far = box(c, true);
                        if (bound < 0 || far < bound) bound = far;
                    }
                    t.start.push_back(uint32_t(t.entries.size()));
                    for (int i = 0; i < int(pal.size()); ++i)
                        if (box(pal[std::size_t(i)], false) <= bound)
                            t.entries.push_back(uint8_t(i));
                }
        t.start.push_back(uint32_t(t.entries.size()));
        return t;
    }();
    return table;
}

}  // namespace

int NearestPaletteIndex(uint32_t rgb) {
    const auto& pal = SystemPalette();
    const CellTable& t = Candidates();
    const std::size_t cell = (std::size_t(Channel(rgb, 16) >> CellBits) * Cells +
                              std::size_t(Channel(rgb, 8) >> CellBits)) *
                                 Cells +
                             std::size_t(Channel(rgb, 0) >> CellBits);
    int best = 0;
    long bestDist = -1;
    for (uint32_t k = t.start[cell]; k < t.start[cell + 1]; ++k) {
        const int i = t.entries[k];
        const long d = Distance(rgb, pal[std::size_t(i)]);
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

int NearestPaletteIndexByScan(uint32_t rgb) {
    const auto& pal = SystemPalette();
    int best = 0;
    long bestDist = -1;
    for (int i = 0; i < int(pal.size()); ++i) {
        const long d = Distance(rgb, pal[std::size_t(i)]);
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

namespace detail {

[[noreturn]] void Bad(const fs::path& name, const std::string& what) {
    throw rtl::InOutError(name.string(), EINVAL, what);
}

void CheckSize(long w, long h, const fs::path& name, const char* format) {
    if (w <= 0 || h <= 0 || w > MaxSide || h > MaxSide ||
        std::size_t(w) * std::size_t(h) > MaxPixels) {
        Bad(name, std::string(format) + " picture size out of range");
    }
}

void CheckWritable(const Bitmap& b, const fs::path& name, const char* format) {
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
        throw rtl::InOutError(p.string(), EFBIG, "picture file too large");
    }
    std::ifstream in(p, std::ios::binary);
    if (!in) throw rtl::InOutError(p.string(), errno ? errno : ENOENT, "open");
    std::vector<uint8_t> bytes(size);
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
        throw rtl::InOutError(p.string(), e.Code(), e.Operation());
    }
}

}  // namespace

void WriteBmp(const Bitmap& b, const fs::path& p) {
    detail::CheckWritable(b, p, "BMP");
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

Bitmap ReadBmp(const fs::path& p) {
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
