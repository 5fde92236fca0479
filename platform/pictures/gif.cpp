// GIF through giflib. Writing reduces every pixel to the nearest colour of the 20-colour
// system palette (no dithering: a chromatogram frame is lines and text, and dithering would
// speckle them) and leaves the LZW coding to giflib. Reading takes the first image of the
// file, placed on its logical screen.
#include <gif_lib.h>

#include <cstring>
#include <memory>

#include "platform/pictures/palette.h"
#include "platform/pictures/picture_io.h"

namespace vd::pictures {

namespace {

struct MemoryWriter {
    std::vector<uint8_t> bytes;
};

// giflib takes a return value other than the length asked for as a write error; the whole block is
// stored, so the length goes back unchanged.
int WriteToMemory(GifFileType* gif, const GifByteType* data, int length) {
    auto* w = static_cast<MemoryWriter*>(gif->UserData);
    w->bytes.insert(w->bytes.end(), data, data + length);
    return length;
}

struct MemoryReader {
    std::span<const uint8_t> data;
    std::size_t pos = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
    auto* r = static_cast<MemoryReader*>(gif->UserData);
    if (length <= 0) return 0;
    // pos stays at or below the data size, so the subtraction cannot wrap. At the end of the data
    // the count falls short of the request, and giflib reports a read error.
    const std::size_t n = std::min<std::size_t>(std::size_t(length), r->data.size() - r->pos);
    std::memcpy(out, r->data.data() + r->pos, n);
    r->pos += n;
    return int(n);
}

std::string GifText(int code) {
    // giflib returns null for a code it does not know, and a std::string must not be built from
    // that.
    const char* t = GifErrorString(code);
    return t ? t : "unknown GIF error";
}

// Cleans up when encoding is abandoned, where the close error no longer matters. The successful
// path in EncodeGif closes the file itself to see that error.
struct EncoderClose {
    void operator()(GifFileType* g) const {
        int err = 0;
        if (g) EGifCloseFile(g, &err);
    }
};
struct DecoderClose {
    void operator()(GifFileType* g) const {
        int err = 0;
        if (g) DGifCloseFile(g, &err);
    }
};
struct MapFree {
    void operator()(ColorMapObject* m) const { GifFreeMapObject(m); }
};

constexpr int PaletteSlots = 32;  // a GIF colour table holds a power of two

}  // namespace

std::vector<uint8_t> EncodeGif(const Bitmap& b) {
    detail::CheckWritable(b, {}, "GIF");
    // GIF stores its sizes in 16 bits.
    if (b.Width > 65535 || b.Height > 65535) detail::Bad({}, "picture too large for GIF");
    // The 20 palette colours fill the first slots. The other 12 stay black and go unused, since
    // NearestPaletteIndex returns 0 to 19.
    GifColorType colours[PaletteSlots] = {};
    const auto& pal = SystemPalette();
    for (std::size_t i = 0; i < pal.size(); ++i) {
        colours[i].Red = GifByteType((pal[i] >> 16) & 0xFF);
        colours[i].Green = GifByteType((pal[i] >> 8) & 0xFF);
        colours[i].Blue = GifByteType(pal[i] & 0xFF);
    }
    // giflib copies the table into the file's own state, so this one remains ours to free.
    std::unique_ptr<ColorMapObject, MapFree> map(GifMakeMapObject(PaletteSlots, colours));
    if (!map) detail::Bad({}, "out of memory for the GIF palette");

    MemoryWriter writer;
    int err = 0;
    // Declared after writer and thus destroyed before it: closing an abandoned file still writes
    // through the callback into writer.
    std::unique_ptr<GifFileType, EncoderClose> gif(EGifOpen(&writer, WriteToMemory, &err));
    if (!gif) detail::Bad({}, "GIF encoder: " + GifText(err));
    // False selects the older GIF87a signature, enough for a single image without extensions.
    EGifSetGifVersion(gif.get(), false);
    if (EGifPutScreenDesc(gif.get(), b.Width, b.Height, 8, 0, map.get()) == GIF_ERROR ||
        EGifPutImageDesc(gif.get(), 0, 0, b.Width, b.Height, false, nullptr) == GIF_ERROR) {
        detail::Bad({}, "GIF encoder: " + GifText(gif->Error));
    }
    // The nearest colour of a pixel repeats along a row; remember the last one.
    std::vector<GifPixelType> line(std::size_t(b.Width));
    // Cannot equal a colour masked to 24 bits, so the first pixel is sure to be looked up.
    uint32_t lastColour = 0xFFFFFFFFu;
    GifPixelType lastIndex = 0;
    for (int y = 0; y < b.Height; ++y) {
        for (int x = 0; x < b.Width; ++x) {
            const uint32_t c = b.At(x, y) & 0xFFFFFF;
            if (c != lastColour) {
                lastColour = c;
                lastIndex = GifPixelType(NearestPaletteIndex(c));
            }
            line[std::size_t(x)] = lastIndex;
        }
        if (EGifPutLine(gif.get(), line.data(), b.Width) == GIF_ERROR) {
            detail::Bad({}, "GIF encoder: " + GifText(gif->Error));
        }
    }
    // Closing frees the handle, so the smart pointer has to give it up first or it would be freed
    // twice. Closing also writes the trailer, so the bytes are complete only after this succeeds.
    GifFileType* raw = gif.release();
    if (EGifCloseFile(raw, &err) == GIF_ERROR) detail::Bad({}, "GIF encoder: " + GifText(err));
    return std::move(writer.bytes);
}

Bitmap DecodeGif(std::span<const uint8_t> d, const fs::path& name) {
    // 13 bytes are the 6-byte signature and the 7-byte screen descriptor. Four letters are
    // compared so that both 87a and 89a pass.
    if (d.size() < 13 || std::memcmp(d.data(), "GIF8", 4) != 0) {
        detail::Bad(name, "not a GIF picture");
    }
    MemoryReader reader{d, 0};
    int err = 0;
    std::unique_ptr<GifFileType, DecoderClose> gif(DGifOpen(&reader, ReadFromMemory, &err));
    if (!gif) detail::Bad(name, "GIF picture damaged: " + GifText(err));
    detail::CheckSize(gif->SWidth, gif->SHeight, name, "GIF");

    const ColorMapObject* global = gif->SColorMap;
    // White stands in when there is no global table or the background index lies outside it.
    // Screen areas that the image does not cover keep this colour.
    uint32_t background = 0xFFFFFF;
    if (global && gif->SBackGroundColor < global->ColorCount) {
        const GifColorType& c = global->Colors[gif->SBackGroundColor];
        background = uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
    }
    Bitmap b(gif->SWidth, gif->SHeight, background);

    // Walks the records up to the first image descriptor; the loop is left with the decoder
    // standing at that image's pixel data.
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) {
            detail::Bad(name, "GIF picture damaged: " + GifText(gif->Error));
        }
        if (type == TERMINATE_RECORD_TYPE) detail::Bad(name, "GIF file holds no image");
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) {
                detail::Bad(name, "GIF picture damaged: " + GifText(gif->Error));
            }
            // An extension is a chain of blocks, and giflib sets ext to null after the last. The
            // chain must be read to its end before the next record can be found.
            while (ext) {
                if (DGifGetExtensionNext(gif.get(), &ext) == GIF_ERROR) {
                    detail::Bad(name, "GIF picture damaged: " + GifText(gif->Error));
                }
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
            detail::Bad(name, "GIF picture damaged: " + GifText(gif->Error));
        }
        break;
    }
    const GifImageDesc& desc = gif->Image;
    detail::CheckSize(desc.Width, desc.Height, name, "GIF");
    // An image's own colour table takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : global;
    if (!map) detail::Bad(name, "GIF picture has no colour table");

    std::vector<GifPixelType> line(std::size_t(desc.Width));
    auto putRow = [&](int row) {
        // The line is decoded even if it falls below the screen: the LZW data is one continuous
        // stream, so later rows depend on this one being read.
        if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) {
            detail::Bad(name, "GIF picture damaged: " + GifText(gif->Error));
        }
        const int y = desc.Top + row;
        if (y < 0 || y >= b.Height) return;
        for (int x = 0; x < desc.Width; ++x) {
            const int px = desc.Left + x;
            // The image may reach past the right edge of the screen; the rest of the line is cut
            // off.
            if (px >= b.Width) break;
            const int index = line[std::size_t(x)];
            if (index >= map->ColorCount) detail::Bad(name, "GIF colour index out of table");
            const GifColorType& c = map->Colors[index];
            b.At(px, y) = uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
        }
    };
    if (desc.Interlace) {
        // Interlaced rows arrive in four passes. With a height of 10 they are 0 8, then 4, then 2
        // 6, then 1 3 5 7 9.
        static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (int row = start[pass]; row < desc.Height; row += step[pass]) putRow(row);
        }
    } else {
        for (int row = 0; row < desc.Height; ++row) putRow(row);
    }
    return b;
}

}  // namespace vd::pictures
