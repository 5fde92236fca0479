// Picture files of the chromatogram frame and the installed pictures: BMP, JPEG and GIF.
// A Bitmap is plain memory (no window library), so the engine, the tools and the picture
// viewer share one form. Writers throw rtl::InOutError and never leave a half-written file;
// readers throw rtl::InOutError for anything they cannot take as a picture.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace vd::pictures {

namespace fs = std::filesystem;

// 0x00RRGGBB pixels, rows top-down, each row left to right.
struct Bitmap {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;

    Bitmap() = default;
    // Throws std::invalid_argument for a negative size or more than MaxPixels pixels.
    Bitmap(int w, int h, uint32_t fill = 0xFFFFFF);
    bool Empty() const { return Width <= 0 || Height <= 0; }
    uint32_t& At(int x, int y) { return Pixels[std::size_t(y) * Width + x]; }
    uint32_t At(int x, int y) const { return Pixels[std::size_t(y) * Width + x]; }
    friend bool operator==(const Bitmap&, const Bitmap&) = default;
};

// Readers refuse pictures larger than this (a frame of the main window is far smaller);
// a few header bytes must not be able to demand gigabytes.
inline constexpr int MaxSide = 16384;
inline constexpr std::size_t MaxPixels = std::size_t(1) << 24;

// The 20 colours of the default system palette (platform/pictures/palette.h holds them and
// the nearest-colour lookup).
const std::array<uint32_t, 20>& SystemPalette();

// Encoders to memory (used by the writers; 24-bit BMP, baseline JPEG, GIF87a with the
// system palette and LZW).
std::vector<uint8_t> EncodeBmp(const Bitmap& b);
std::vector<uint8_t> EncodeJpeg(const Bitmap& b, int quality = 90);
std::vector<uint8_t> EncodeGif(const Bitmap& b);

// Decoders from memory; `name` only names the source in the error.
Bitmap DecodeBmp(std::span<const uint8_t> data, const fs::path& name = {});
Bitmap DecodeJpeg(std::span<const uint8_t> data, const fs::path& name = {});
Bitmap DecodeGif(std::span<const uint8_t> data, const fs::path& name = {});
// Chooses the decoder by the signature of the data (BM, FF D8, GIF8).
Bitmap DecodePicture(std::span<const uint8_t> data, const fs::path& name = {});

// Files. Writers go through a temporary file in the target's folder renamed over it.
void WriteBmp(const Bitmap& b, const fs::path& p);
void WriteJpeg(const Bitmap& b, const fs::path& p, int quality = 90);
void WriteGif(const Bitmap& b, const fs::path& p);
// One frame in several formats (an empty path: not wanted), written BMP, JPEG, GIF in this
// order, the first failure ending it as the three writers one after another would; the
// encodings run side by side.
struct PictureFiles {
    fs::path Bmp, Jpeg, Gif;
    int JpegQuality = 90;
};
void WritePictures(const Bitmap& b, const PictureFiles& files);
Bitmap ReadBmp(const fs::path& p);
Bitmap ReadJpeg(const fs::path& p);
Bitmap ReadGif(const fs::path& p);
Bitmap ReadPicture(const fs::path& p);  // any of the three, by signature

}  // namespace vd::pictures
