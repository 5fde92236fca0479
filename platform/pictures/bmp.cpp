// BMP: written as 24-bit bottom-up rows padded to 4 bytes, exactly the captured pixels.
// Read: uncompressed 1, 4, 8, 24 and 32 bits per pixel, either row order.
#include <algorithm>
#include <cstring>

#include "platform/pictures/picture_io.h"

namespace vd::pictures {

namespace {

void Put16(std::vector<uint8_t>& v, std::size_t at, uint32_t x) {
    v[at] = x & 0xFF;
    v[at + 1] = (x >> 8) & 0xFF;
}
void Put32(std::vector<uint8_t>& v, std::size_t at, uint32_t x) {
    Put16(v, at, x & 0xFFFF);
    Put16(v, at + 2, x >> 16);
}
// Little-endian whatever the host's byte order. There is no bounds check here, so DecodeBmp tests
// the size before it reads a field.
uint32_t Get16(std::span<const uint8_t> d, std::size_t at) {
    return uint32_t(d[at]) | uint32_t(d[at + 1]) << 8;
}
uint32_t Get32(std::span<const uint8_t> d, std::size_t at) {
    return Get16(d, at) | Get16(d, at + 2) << 16;
}

// 96 dots per inch / 0.0254 m per inch = 3779.5, rounded up.
constexpr uint32_t PixelsPerMetre96Dpi = 3780;

}  // namespace

std::vector<uint8_t> EncodeBmp(const Bitmap& b) {
    detail::CheckWritable(b, {}, "BMP");
    // Rounds up to a multiple of 4: a width of 5 gives 15 bytes of pixels and a row of 16.
    const std::size_t rowBytes = (std::size_t(b.Width) * 3 + 3) / 4 * 4;
    const std::size_t imageBytes = rowBytes * b.Height;
    // 54 is the 14-byte file header plus the 40-byte info header. The zero fill also supplies the
    // row padding and the header fields not set below.
    std::vector<uint8_t> v(54 + imageBytes, 0);
    v[0] = 'B';
    v[1] = 'M';
    Put32(v, 2, uint32_t(v.size()));
    Put32(v, 10, 54);
    Put32(v, 14, 40);
    Put32(v, 18, uint32_t(b.Width));
    // A positive height declares bottom-up rows, which the row address in the loop below has to
    // match.
    Put32(v, 22, uint32_t(b.Height));
    Put16(v, 26, 1);
    Put16(v, 28, 24);
    Put32(v, 30, 0);
    Put32(v, 34, uint32_t(imageBytes));
    Put32(v, 38, PixelsPerMetre96Dpi);
    Put32(v, 42, PixelsPerMetre96Dpi);
    for (int y = 0; y < b.Height; ++y) {
        uint8_t* row = v.data() + 54 + rowBytes * std::size_t(b.Height - 1 - y);
        for (int x = 0; x < b.Width; ++x) {
            const uint32_t c = b.At(x, y);
            // Bytes go out blue, green, red; the top byte of the pixel is dropped.
            row[3 * x] = c & 0xFF;
            row[3 * x + 1] = (c >> 8) & 0xFF;
            row[3 * x + 2] = (c >> 16) & 0xFF;
        }
    }
    return v;
}

Bitmap DecodeBmp(std::span<const uint8_t> d, const fs::path& name) {
    // 26 bytes hold the file header and the smallest info header (14 + 12), so the reads of both
    // size fields and of the short form stay inside the data.
    if (d.size() < 26 || d[0] != 'B' || d[1] != 'M') detail::Bad(name, "not a BMP picture");
    const uint32_t dataOffset = Get32(d, 10);
    const uint32_t headerSize = Get32(d, 14);
    long width, height;
    uint32_t bpp, compression = 0, colorsUsed = 0;
    std::size_t paletteEntryBytes = 4;
    // The old 12-byte header has 16-bit sizes, no compression field and palette entries of three
    // bytes without a filler.
    if (headerSize == 12) {
        width = long(Get16(d, 18));
        height = long(int16_t(Get16(d, 20)));
        bpp = Get16(d, 24);
        paletteEntryBytes = 3;
    } else if (headerSize >= 40 && d.size() >= 14 + std::size_t(40)) {
        width = long(int32_t(Get32(d, 18)));
        height = long(int32_t(Get32(d, 22)));
        bpp = Get16(d, 28);
        compression = Get32(d, 30);
        colorsUsed = Get32(d, 46);
    } else {
        detail::Bad(name, "BMP header damaged");
    }
    // A negative height means that the top row comes first. The sign is removed before the size
    // check and the row arithmetic.
    const bool topDown = height < 0;
    if (topDown) height = -height;
    detail::CheckSize(width, height, name, "BMP");
    // Bit fields with the usual masks of 32-bit pictures read as plain BGRX.
    const bool plainBitfields = compression == 3 && bpp == 32 && headerSize >= 40 &&
                                d.size() >= 66 && Get32(d, 54) == 0xFF0000 &&
                                Get32(d, 58) == 0xFF00 && Get32(d, 62) == 0xFF;
    if (compression != 0 && !plainBitfields) detail::Bad(name, "compressed BMP not supported");
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) {
        detail::Bad(name, "BMP pixel depth not supported");
    }

    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        const std::size_t maxColors = std::size_t(1) << bpp;
        // Zero colours used stands for the full table, 16 entries at 4 bits. A larger count than
        // the depth can index is refused before it sizes the loop.
        const std::size_t n = colorsUsed == 0 ? maxColors : colorsUsed;
        if (n > maxColors) detail::Bad(name, "BMP palette damaged");
        // Stepping by the stated header size passes over the extra fields of longer headers.
        const std::size_t at = 14 + std::size_t(headerSize);
        // The palette lies between the headers and the pixels.
        if (at + n * paletteEntryBytes > std::min<std::size_t>(d.size(), dataOffset)) {
            detail::Bad(name, "BMP palette cut short");
        }
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t e = at + i * paletteEntryBytes;
            palette.push_back(uint32_t(d[e + 2]) << 16 | uint32_t(d[e + 1]) << 8 | d[e]);
        }
    }

    // Rounds the row's bits up to 32-bit units: 10 pixels of 1 bit take 4 bytes, 5 pixels of 24
    // bits take 16.
    const std::size_t rowBytes = (std::size_t(width) * bpp + 31) / 32 * 4;
    // The offset is tested first, because otherwise the subtraction could wrap round and let a
    // short file through.
    if (dataOffset > d.size() || rowBytes * std::size_t(height) > d.size() - dataOffset) {
        detail::Bad(name, "BMP pixels cut short");
    }
    Bitmap b(int(width), int(height), 0);
    for (long y = 0; y < height; ++y) {
        const uint8_t* row = d.data() + dataOffset + rowBytes * std::size_t(y);
        const int target = int(topDown ? y : height - 1 - y);
        for (long x = 0; x < width; ++x) {
            uint32_t c;
            if (bpp == 24 || bpp == 32) {
                const uint8_t* p = row + x * (bpp / 8);
                c = uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
            } else {
                const std::size_t bit = std::size_t(x) * bpp;
                // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 starts at bit 12:
                // byte 1, shift 8 - 4 - 4 = 0, so the low half of the byte is taken.
                const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
                // The palette may hold fewer colours than the depth can address, so the mask alone
                // does not keep the index in range.
                if (index >= palette.size()) detail::Bad(name, "BMP colour index out of palette");
                c = palette[index];
            }
            b.At(int(x), target) = c;
        }
    }
    return b;
}

}  // namespace vd::pictures
