// JPEG through libjpeg: full colour, baseline coding. libjpeg reports fatal errors through
// error_exit, which must not return; it jumps back to the call with longjmp, so the code
// between setjmp and the end of the call holds no object with a destructor of its own.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "platform/pictures/picture_io.h"

namespace vd::pictures {

namespace {

// mgr must stay the first member: libjpeg knows only its address, and ErrorExit casts that back to
// the whole structure.
struct ErrorJump {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void ErrorExit(j_common_ptr cinfo) {
    // The text is formatted before the jump, because the landing code destroys cinfo before it
    // reports the message.
    auto* e = reinterpret_cast<ErrorJump*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, e->message);
    std::longjmp(e->jump, 1);
}

// Warnings (a corrupt but decodable stream) are not worth stopping for.
void OutputMessage(j_common_ptr) {}

}  // namespace

std::vector<uint8_t> EncodeJpeg(const Bitmap& b, int quality) {
    detail::CheckWritable(b, {}, "JPEG");
    // Created before setjmp, so a jump back does not skip its destructor.
    std::vector<JSAMPLE> row(std::size_t(b.Width) * 3);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_compress_struct cinfo{};
    ErrorJump err{};
    // Fills in the default handlers, so the two replacements have to come after it.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = ErrorExit;
    err.mgr.output_message = OutputMessage;
    // Set before jpeg_create_compress, which can itself fail. The zeroed cinfo lets the destroy
    // call cope with a structure that was not yet set up.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        std::free(out);
        detail::Bad({}, std::string("JPEG encoding failed: ") + err.message);
    }
    jpeg_create_compress(&cinfo);
    // libjpeg allocates the output buffer with malloc and leaves it to the caller, hence the
    // std::free on both ways out.
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = JDIMENSION(b.Width);
    cinfo.image_height = JDIMENSION(b.Height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first; the quality comes after, or the
    // defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantisation values to 255, as baseline coding requires.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // jpeg_write_scanlines advances next_scanline, which is what ends this loop.
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < b.Width; ++x) {
            const uint32_t c = b.At(x, y);
            row[3 * x] = JSAMPLE((c >> 16) & 0xFF);
            row[3 * x + 1] = JSAMPLE((c >> 8) & 0xFF);
            row[3 * x + 2] = JSAMPLE(c & 0xFF);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    // Flushes the remaining data and sets out and outSize to their final values, so the copy must
    // wait for it.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<uint8_t> bytes(out, out + outSize);
    std::free(out);
    return bytes;
}

Bitmap DecodeJpeg(std::span<const uint8_t> d, const fs::path& name) {
    if (d.size() < 4 || d[0] != 0xFF || d[1] != 0xD8) detail::Bad(name, "not a JPEG picture");
    Bitmap b;
    std::vector<JSAMPLE> row;
    jpeg_decompress_struct cinfo{};
    ErrorJump err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = ErrorExit;
    err.mgr.output_message = OutputMessage;
    // The messages are copied out before anything that may throw.
    volatile bool sizeBad = false;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        if (sizeBad) detail::CheckSize(0, 0, name, "JPEG");
        detail::Bad(name, std::string("JPEG picture damaged: ") + err.message);
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, d.data(), static_cast<unsigned long>(d.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Tested from the header alone, before decompression starts and the pixels are allocated. The
    // product is formed in size_t so that it does not wrap in 32 bits.
    if (cinfo.image_width == 0 || cinfo.image_height == 0 || cinfo.image_width > MaxSide ||
        cinfo.image_height > MaxSide ||
        std::size_t(cinfo.image_width) * cinfo.image_height > MaxPixels) {
        // Changed between setjmp and longjmp: without volatile its value would be indeterminate
        // after the jump.
        sizeBad = true;
        // Joins libjpeg's own errors, so cinfo is destroyed in one place.
        std::longjmp(err.jump, 1);
    }
    // jpeg_read_header sets its own default here, so the choice must follow it and precede the
    // start. Grey pictures are expanded to three channels.
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 3) {
        std::snprintf(err.message, sizeof err.message, "unexpected colour layout");
        std::longjmp(err.jump, 1);
    }
    // The output sizes are valid once jpeg_start_decompress has run.
    b.Width = int(cinfo.output_width);
    b.Height = int(cinfo.output_height);
    b.Pixels.assign(std::size_t(b.Width) * b.Height, 0);
    row.resize(std::size_t(b.Width) * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        const int y = int(cinfo.output_scanline);
        JSAMPROW rows[1] = {row.data()};
        // If rows are left unread, jpeg_finish_decompress raises an error, so a partial picture is
        // not returned.
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) break;
        for (int x = 0; x < b.Width; ++x) {
            b.At(x, y) = uint32_t(row[3 * x]) << 16 | uint32_t(row[3 * x + 1]) << 8 |
                         uint32_t(row[3 * x + 2]);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return b;
}

}  // namespace vd::pictures
