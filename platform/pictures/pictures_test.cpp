#include "platform/pictures/pictures.h"
#include "platform/pictures/palette.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/rtl/rtl.h"
#include "tests/support/testsupport.h"

namespace vd::pictures {
namespace {

// A frame with every palette colour in bands, a diagonal line and a few odd colours, of a
// width whose 24-bit rows need padding.
Bitmap PaletteFrame(int w = 37, int h = 23) {
    Bitmap b(w, h);
    const auto& pal = SystemPalette();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b.At(x, y) = pal[std::size_t((x / 2 + y) % 20)];
    for (int i = 0; i < std::min(w, h); ++i) b.At(i, i) = 0x000000;
    return b;
}

uint32_t Distance2(uint32_t a, uint32_t b) {
    auto d = [&](int s) { return int((a >> s) & 0xFF) - int((b >> s) & 0xFF); };
    return uint32_t(d(16) * d(16) + d(8) * d(8) + d(0) * d(0));
}

TEST(Palette, NearestColourTable) {
    struct Case {
        uint32_t rgb;
        uint32_t expected;
    } cases[] = {
        {0x000000, 0x000000},
        {0xFFFFFF, 0xFFFFFF},
        {0xC0DCC0, 0xC0DCC0},
        {0xA6CAF0, 0xA6CAF0},
        {0xFFFBF0, 0xFFFBF0},
        {0xA0A0A4, 0xA0A0A4},
        {0xFE0101, 0xFF0000},
        {0x7F7F7F, 0x808080},
        {0x101010, 0x000000},
        {0xF0F0F0, 0xFFFBF0},
        {0xB0B0B0, 0xA0A0A4},
        {0xC8C8C8, 0xC0C0C0},
        {0x0000C0, 0x0000FF},
        {0x00A000, 0x008000},
        {0xFFFF40, 0xFFFF00},
        {0xFFFF80, 0xC0DCC0},
        // Equally far from black and navy (0x40 either way): the first entry wins.
        {0x000040, 0x000000},
    };
    for (const auto& c : cases) {
        const int i = NearestPaletteIndex(c.rgb);
        EXPECT_EQ(SystemPalette()[std::size_t(i)], c.expected) << std::hex << c.rgb;
    }
    // Every entry is its own nearest colour, and the twenty are distinct.
    for (int i = 0; i < 20; ++i) EXPECT_EQ(NearestPaletteIndex(SystemPalette()[i]), i);
}

// The lookup is settled when the program is built: no picture waits for a table.
static_assert(NearestPaletteIndex(0x000040) == 0);
static_assert(NearestPaletteIndex(0xFE0101) == 13);
static_assert(NearestPaletteIndex(0xFFFF80) == 8);
static_assert(NearestPaletteIndex(0x7F7F7F) == NearestPaletteIndexByScan(0x7F7F7F));

TEST(Palette, CellLookupAgreesWithTheFullScanEverywhere) {
    // Every colour whose channels step by 3 (over 2 million, edges of every cell included),
    // plus the points halfway between palette entries where ties decide.
    int mismatches = 0;
    for (uint32_t r = 0; r < 256; r += 3)
        for (uint32_t g = 0; g < 256; g += 3)
            for (uint32_t b = 0; b < 256; b += 3) {
                const uint32_t c = (r << 16) | (g << 8) | b;
                if (NearestPaletteIndex(c) != NearestPaletteIndexByScan(c)) ++mismatches;
            }
    // Both sides of every cell edge of the lookup, in all three channels at once.
    std::vector<uint32_t> edges;
    for (uint32_t v = 0; v < 256; v += 16) edges.insert(edges.end(), {v, v + 15});
    for (uint32_t r : edges)
        for (uint32_t g : edges)
            for (uint32_t b : edges) {
                const uint32_t c = (r << 16) | (g << 8) | b;
                if (NearestPaletteIndex(c) != NearestPaletteIndexByScan(c)) ++mismatches;
            }
    const auto& pal = SystemPalette();
    for (uint32_t a : pal)
        for (uint32_t b : pal) {
            uint32_t mid = 0;
            for (int shift : {16, 8, 0})
                mid |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
            if (NearestPaletteIndex(mid) != NearestPaletteIndexByScan(mid)) ++mismatches;
        }
    EXPECT_EQ(mismatches, 0);
}

TEST(Bmp, HeadersAndPaddedBottomUpRows) {
    Bitmap b(3, 2, 0);
    b.At(0, 0) = 0x112233;  // top left
    b.At(2, 1) = 0xAABBCC;  // bottom right
    const auto v = EncodeBmp(b);
    const std::size_t rowBytes = 12;  // 9 bytes padded to 12
    ASSERT_EQ(v.size(), 54 + rowBytes * 2);
    auto u32 = [&](int at) { return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | v[at + 3] << 24; };
    EXPECT_EQ(v[0], 'B');
    EXPECT_EQ(v[1], 'M');
    EXPECT_EQ(u32(2), int(v.size()));
    EXPECT_EQ(u32(10), 54);
    EXPECT_EQ(u32(14), 40);
    EXPECT_EQ(u32(18), 3);
    EXPECT_EQ(u32(22), 2);  // positive height: bottom-up
    EXPECT_EQ(v[28], 24);
    EXPECT_EQ(u32(34), int(rowBytes * 2));
    // The bottom row comes first: its last pixel is AABBCC stored as B, G, R.
    EXPECT_EQ(v[54 + 6], 0xCC);
    EXPECT_EQ(v[54 + 7], 0xBB);
    EXPECT_EQ(v[54 + 8], 0xAA);
    EXPECT_EQ(v[54 + rowBytes + 0], 0x33);
    EXPECT_EQ(v[54 + rowBytes + 2], 0x11);
}

TEST(RoundTrip, BmpExactGifPaletteExactJpegClose) {
    test::TempDir dir;
    Bitmap b = PaletteFrame();
    b.At(5, 0) = 0x123456;  // not a palette colour
    b.At(6, 0) = 0xF0F0F0;

    WriteBmp(b, dir / "a.bmp");
    EXPECT_EQ(ReadBmp(dir / "a.bmp"), b);
    EXPECT_EQ(ReadPicture(dir / "a.bmp"), b);

    WriteGif(b, dir / "a.gif");
    const Bitmap g = ReadGif(dir / "a.gif");
    ASSERT_EQ(g.Width, b.Width);
    ASSERT_EQ(g.Height, b.Height);
    for (int y = 0; y < b.Height; ++y) {
        for (int x = 0; x < b.Width; ++x) {
            const uint32_t want = SystemPalette()[std::size_t(NearestPaletteIndex(b.At(x, y)))];
            ASSERT_EQ(g.At(x, y), want) << x << "," << y;
        }
    }
    EXPECT_EQ(g.At(0, 0), b.At(0, 0));
    EXPECT_EQ(g.At(5, 0), 0x000080u);  // 123456 is nearest to navy
    EXPECT_EQ(g.At(6, 0), 0xFFFBF0u);

    // JPEG is lossy: smooth areas come back close, and the file is baseline (SOF0).
    Bitmap smooth(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            smooth.At(x, y) = uint32_t(x * 4) << 16 | uint32_t(y * 5) << 8 | 0x80;
    WriteJpeg(smooth, dir / "a.jpg");
    const auto bytes = test::ReadBytes(dir / "a.jpg");
    EXPECT_NE(bytes.find("\xFF\xC0"), std::string::npos);
    EXPECT_EQ(bytes.find("\xFF\xC2"), std::string::npos);
    const Bitmap j = ReadJpeg(dir / "a.jpg");
    ASSERT_EQ(j.Width, 64);
    ASSERT_EQ(j.Height, 48);
    double sum = 0;
    for (std::size_t i = 0; i < j.Pixels.size(); ++i)
        sum += Distance2(j.Pixels[i], smooth.Pixels[i]);
    EXPECT_LT(sum / double(j.Pixels.size()), 3 * 4.0);  // about 2 levels per channel
    EXPECT_EQ(ReadPicture(dir / "a.jpg"), j);
}

TEST(RoundTrip, GifLargerFrameAndOddSizes) {
    test::TempDir dir;
    for (auto [w, h] : {std::pair{1, 1}, {2, 3}, {640, 200}}) {
        Bitmap b = PaletteFrame(w, h);
        WriteGif(b, dir / "f.gif");
        EXPECT_EQ(ReadGif(dir / "f.gif"), b) << w << "x" << h;
        WriteBmp(b, dir / "f.bmp");
        EXPECT_EQ(ReadBmp(dir / "f.bmp"), b) << w << "x" << h;
    }
}

TEST(Writers, FailureThrowsAndKeepsTheOldFile) {
    test::TempDir dir;
    const Bitmap b = PaletteFrame();
    WriteBmp(b, dir / "keep.bmp");
    const std::string before = test::ReadBytes(dir / "keep.bmp");
    // An empty bitmap is refused before anything is written.
    EXPECT_THROW(WriteBmp(Bitmap{}, dir / "keep.bmp"), rtl::InOutError);
    EXPECT_THROW(WriteGif(Bitmap{}, dir / "keep.bmp"), rtl::InOutError);
    EXPECT_THROW(WriteJpeg(Bitmap{}, dir / "keep.bmp"), rtl::InOutError);
    EXPECT_EQ(test::ReadBytes(dir / "keep.bmp"), before);
    // A picture too wide for GIF is refused with the file's name.
    try {
        WriteGif(Bitmap(70000, 1), dir / "wide.gif");
        ADD_FAILURE() << "a GIF wider than 65535 was written";
    } catch (const rtl::InOutError& e) {
        EXPECT_EQ(fs::path(e.FileName()).filename(), "wide.gif");
    }
    // A folder that does not exist.
    for (auto write : {&WriteBmp, &WriteGif}) {
        EXPECT_THROW(write(b, dir / "missing" / "x.pic"), rtl::InOutError);
    }
    EXPECT_THROW(WriteJpeg(b, dir / "missing" / "x.jpg", 90), rtl::InOutError);
    // No temporary file is left beside the target.
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1);
}

TEST(Writers, SeveralFormatsWriteWhatEachWriterWritesAndStopAtTheFirstFailure) {
    test::TempDir dir;
    const Bitmap b = PaletteFrame();
    const auto bytes = [](const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); };
    const struct {
        bool bmp, jpeg, gif;
    } cases[] = {{true, true, true}, {false, true, true}, {true, false, true}, {true, true, false},
                 {false, false, true}};
    int n = 0;
    for (const auto& c : cases) {
        const std::string base = "n" + std::to_string(++n);
        PictureFiles f;
        if (c.bmp) f.Bmp = dir / (base + ".bmp");
        if (c.jpeg) f.Jpeg = dir / (base + ".jpg");
        if (c.gif) f.Gif = dir / (base + ".gif");
        f.JpegQuality = 75;
        WritePictures(b, f);
        EXPECT_EQ(fs::exists(dir / (base + ".bmp")), c.bmp) << base;
        EXPECT_EQ(fs::exists(dir / (base + ".jpg")), c.jpeg) << base;
        EXPECT_EQ(fs::exists(dir / (base + ".gif")), c.gif) << base;
        if (c.bmp) EXPECT_EQ(test::ReadBytes(f.Bmp), bytes(EncodeBmp(b))) << base;
        if (c.jpeg) EXPECT_EQ(test::ReadBytes(f.Jpeg), bytes(EncodeJpeg(b, 75))) << base;
        if (c.gif) EXPECT_EQ(test::ReadBytes(f.Gif), bytes(EncodeGif(b))) << base;
    }
    // The BMP cannot be written: the files after it are not either.
    EXPECT_THROW(WritePictures(b, {dir / "missing" / "x.bmp", dir / "after.jpg", dir / "after.gif"}),
                 rtl::InOutError);
    EXPECT_FALSE(fs::exists(dir / "after.jpg"));
    EXPECT_FALSE(fs::exists(dir / "after.gif"));
    // An encoding that fails beside the others is told with its own file, after the ones
    // before it are written.
    try {
        WritePictures(Bitmap(70000, 1), {dir / "wide.bmp", {}, dir / "wide.gif"});
        ADD_FAILURE() << "a GIF wider than 65535 was written";
    } catch (const rtl::InOutError& e) {
        EXPECT_EQ(fs::path(e.FileName()).filename(), "wide.gif");
    }
    EXPECT_TRUE(fs::exists(dir / "wide.bmp"));
    EXPECT_FALSE(fs::exists(dir / "wide.gif"));
    // An empty bitmap is refused before anything is written.
    EXPECT_THROW(WritePictures(Bitmap{}, {dir / "e.bmp", dir / "e.jpg", dir / "e.gif"}),
                 rtl::InOutError);
    EXPECT_FALSE(fs::exists(dir / "e.bmp"));
}

TEST(Readers, GarbageTruncatedAndOversizedGiveInOutError) {
    test::TempDir dir;
    const Bitmap b = PaletteFrame();
    WriteBmp(b, dir / "ok.bmp");
    WriteGif(b, dir / "ok.gif");
    WriteJpeg(b, dir / "ok.jpg");
    const std::string bmp = test::ReadBytes(dir / "ok.bmp");
    const std::string gif = test::ReadBytes(dir / "ok.gif");
    const std::string jpg = test::ReadBytes(dir / "ok.jpg");

    std::string hugeBmp = bmp.substr(0, 54);
    hugeBmp[18] = hugeBmp[19] = hugeBmp[20] = '\x7F';  // width about 8 million
    std::string hugeGif = gif;
    hugeGif[6] = hugeGif[7] = hugeGif[8] = hugeGif[9] = '\xFF';  // 65535 x 65535 screen
    std::string badIndexBmp = bmp;
    badIndexBmp[28] = 8;  // claims 8 bits with no palette

    const struct {
        const char* name;
        std::string bytes;
        Bitmap (*read)(const fs::path&);
    } cases[] = {
        {"empty.bmp", "", &ReadBmp},
        {"empty.gif", "", &ReadGif},
        {"empty.jpg", "", &ReadJpeg},
        {"text.bmp", "hello, not a picture", &ReadBmp},
        {"text.any", "hello, not a picture", &ReadPicture},
        {"cut.bmp", bmp.substr(0, bmp.size() / 2), &ReadBmp},
        {"head.bmp", bmp.substr(0, 30), &ReadBmp},
        {"cut.gif", gif.substr(0, gif.size() / 2), &ReadGif},
        {"head.gif", gif.substr(0, 13), &ReadGif},
        {"head.jpg", jpg.substr(0, 20), &ReadJpeg},
        {"huge.bmp", hugeBmp, &ReadBmp},
        {"huge.gif", hugeGif, &ReadGif},
        {"index.bmp", badIndexBmp, &ReadBmp},
        {"gif-as-bmp.bmp", gif, &ReadBmp},
        {"bmp-as-jpg.jpg", bmp, &ReadJpeg},
    };
    for (const auto& c : cases) {
        test::WriteBytes(dir / c.name, c.bytes);
        EXPECT_THROW(c.read(dir / c.name), rtl::InOutError) << c.name;
    }
    EXPECT_THROW(ReadBmp(dir / "absent.bmp"), rtl::InOutError);
    // A JPEG cut in its coded data still decodes to a picture of its size.
    test::WriteBytes(dir / "cut.jpg", jpg.substr(0, jpg.size() - 40));
    const Bitmap cut = ReadJpeg(dir / "cut.jpg");
    EXPECT_EQ(cut.Width, b.Width);
}

// A paletted BMP of the given depth and row order, pixels given as palette indices.
std::string PalettedBmp(int bpp, bool topDown, const std::vector<std::vector<int>>& rows,
                        const std::vector<uint32_t>& palette) {
    const int w = int(rows[0].size()), h = int(rows.size());
    const std::size_t rowBytes = (std::size_t(w) * bpp + 31) / 32 * 4;
    const std::size_t offset = 54 + 4 * palette.size();
    std::string v(offset + rowBytes * h, '\0');
    auto put32 = [&](std::size_t at, uint32_t x) {
        for (int k = 0; k < 4; ++k) v[at + k] = char((x >> (8 * k)) & 0xFF);
    };
    v[0] = 'B';
    v[1] = 'M';
    put32(2, uint32_t(v.size()));
    put32(10, uint32_t(offset));
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(topDown ? -h : h));
    v[26] = 1;
    v[28] = char(bpp);
    put32(46, uint32_t(palette.size()));
    for (std::size_t k = 0; k < palette.size(); ++k) put32(54 + 4 * k, palette[k]);
    for (int y = 0; y < h; ++y) {
        const std::size_t row = offset + rowBytes * std::size_t(topDown ? y : h - 1 - y);
        for (int x = 0; x < w; ++x) {
            const std::size_t bit = std::size_t(x) * bpp;
            v[row + bit / 8] =
                char(uint8_t(v[row + bit / 8]) | uint8_t(rows[y][x] << (8 - bpp - int(bit % 8))));
        }
    }
    return v;
}

TEST(Readers, PalettedBmpOfEveryDepthAndRowOrder) {
    const std::vector<std::vector<int>> rows = {{0, 1, 1, 0, 1, 0, 0, 0, 1},
                                                {1, 0, 0, 1, 1, 1, 0, 1, 0}};
    const std::vector<uint32_t> palette = {0x00FF0000, 0x000000FF};  // red, blue
    for (int bpp : {1, 4, 8}) {
        for (bool topDown : {false, true}) {
            const std::string v = PalettedBmp(bpp, topDown, rows, palette);
            const Bitmap b = DecodeBmp({reinterpret_cast<const uint8_t*>(v.data()), v.size()});
            ASSERT_EQ(b.Width, 9);
            ASSERT_EQ(b.Height, 2);
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 9; ++x)
                    EXPECT_EQ(b.At(x, y), rows[y][x] ? 0x0000FFu : 0xFF0000u)
                        << bpp << " bits, " << (topDown ? "top-down" : "bottom-up") << " at " << x
                        << "," << y;
        }
    }
    // An index beyond the palette is an error, not a read past it.
    const std::string v = PalettedBmp(4, false, {{0, 5}}, palette);
    EXPECT_THROW(DecodeBmp({reinterpret_cast<const uint8_t*>(v.data()), v.size()}),
                 rtl::InOutError);
}

// A GIF written here with giflib's own calls: an interlaced frame with its own colour table,
// placed at an offset on a larger screen whose background is the screen table's entry 1.
std::vector<uint8_t> InterlacedGif(int w, int h) {
    std::vector<uint8_t> out;
    auto write = [](GifFileType* g, const GifByteType* d, int n) {
        auto* o = static_cast<std::vector<uint8_t>*>(g->UserData);
        o->insert(o->end(), d, d + n);
        return n;
    };
    int err = 0;
    GifFileType* g = EGifOpen(&out, write, &err);
    GifColorType screen[2] = {{0, 0, 0}, {0x10, 0x20, 0x30}};
    GifColorType local[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    ColorMapObject* sm = GifMakeMapObject(2, screen);
    ColorMapObject* lm = GifMakeMapObject(4, local);
    EGifPutScreenDesc(g, w + 3, h + 2, 8, 1, sm);
    EGifPutImageDesc(g, 2, 1, w, h, true, lm);
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    std::vector<GifPixelType> line(static_cast<std::size_t>(w));
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = start[pass]; y < h; y += step[pass]) {
            for (int x = 0; x < w; ++x) line[std::size_t(x)] = GifPixelType((x + y) % 4);
            EGifPutLine(g, line.data(), w);
        }
    }
    EGifCloseFile(g, &err);
    GifFreeMapObject(sm);
    GifFreeMapObject(lm);
    return out;
}

TEST(Readers, InterlacedGifWithLocalColoursAtAnOffset) {
    const int w = 5, h = 11;  // every interlace pass holds rows
    const std::vector<uint8_t> gif = InterlacedGif(w, h);
    const Bitmap b = DecodeGif(gif);
    ASSERT_EQ(b.Width, w + 3);
    ASSERT_EQ(b.Height, h + 2);
    const uint32_t local[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int y = 0; y < b.Height; ++y) {
        for (int x = 0; x < b.Width; ++x) {
            const bool inside = x >= 2 && x < 2 + w && y >= 1 && y < 1 + h;
            const uint32_t want = inside ? local[((x - 2) + (y - 1)) % 4] : 0x102030u;
            ASSERT_EQ(b.At(x, y), want) << x << "," << y;
        }
    }
}

TEST(Readers, PalettedAndTopDownBmp) {
    // 2 x 2, 8 bits, two palette entries, top-down (negative height).
    std::string v(54 + 8 + 8, '\0');
    auto put32 = [&](int at, uint32_t x) {
        for (int i = 0; i < 4; ++i) v[at + i] = char((x >> (8 * i)) & 0xFF);
    };
    v[0] = 'B';
    v[1] = 'M';
    put32(2, uint32_t(v.size()));
    put32(10, 62);
    put32(14, 40);
    put32(18, 2);
    put32(22, uint32_t(-2));
    v[26] = 1;
    v[28] = 8;
    put32(46, 2);
    put32(54, 0x00FF0000);  // entry 0: red (B, G, R, 0)
    put32(58, 0x000000FF);  // entry 1: blue
    v[62] = 0;
    v[63] = 1;
    v[66] = 1;
    v[67] = 0;
    const Bitmap b = DecodeBmp({reinterpret_cast<const uint8_t*>(v.data()), v.size()});
    ASSERT_EQ(b.Width, 2);
    ASSERT_EQ(b.Height, 2);
    EXPECT_EQ(b.At(0, 0), 0xFF0000u);
    EXPECT_EQ(b.At(1, 0), 0x0000FFu);
    EXPECT_EQ(b.At(0, 1), 0x0000FFu);
    EXPECT_EQ(b.At(1, 1), 0xFF0000u);
}

}  // namespace
}  // namespace vd::pictures
