// Any bytes through the three picture decoders: a picture or rtl::InOutError, nothing else.
// A decoded picture must be whole and survive encoding again.
#include <cstdint>
#include <span>

#include "platform/pictures/pictures.h"
#include "platform/rtl/rtl.h"

namespace {

using Decoder = vd::pictures::Bitmap (*)(std::span<const uint8_t>, const vd::pictures::fs::path&);

void Try(Decoder decode, std::span<const uint8_t> bytes) {
    try {
        const vd::pictures::Bitmap b = decode(bytes, "fuzz");
        if (b.Width <= 0 || b.Height <= 0 ||
            b.Pixels.size() != std::size_t(b.Width) * std::size_t(b.Height)) {
            __builtin_trap();
        }
        if (b.Pixels.size() <= 4096) (void)vd::pictures::EncodeGif(b);
    } catch (const vd::rtl::InOutError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    Try(&vd::pictures::DecodeBmp, bytes);
    Try(&vd::pictures::DecodeJpeg, bytes);
    Try(&vd::pictures::DecodeGif, bytes);
    Try(&vd::pictures::DecodePicture, bytes);
    return 0;
}
