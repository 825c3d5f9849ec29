/*
 * Converts between PNG data in memory and rows of 8-bit BGRA pixels, in both directions. decodePng
 * and encodePng each own a state object and the libpng structs, and hand them to readPng or
 * writePng, which hold the setjmp point and all calls that may fail midway. The callbacks reach
 * the same state through libpng's io and error pointers, to move bytes and to keep the error text.
 * Control then returns to the owner, which destroys the libpng structs before it reports the
 * result.
 */
#include "platform/d3dx9/ImageCodec.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace d3dx {
namespace {

// Everything the libpng callbacks and the protected section touch lives here,
// outside the setjmp frame, so a longjmp skips no destructor.
struct PngState {
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    std::string message;
    std::vector<png_bytep> rows;
    // Points at the caller's out.pixels, which is not owned here and must outlive the read.
    std::vector<uint8_t>* sink = nullptr;
};

void pngRead(png_structp png, png_bytep out, size_t n) {
    auto* st = static_cast<PngState*>(png_get_io_ptr(png));
    // pos never exceeds size, so the subtraction cannot wrap, whereas pos + n might. png_error
    // does not return, so the copy below runs only when n bytes are left.
    if (n > st->size - st->pos)
        png_error(png, "unexpected end of file");
    std::memcpy(out, st->data + st->pos, n);
    st->pos += n;
}

void pngError(png_structp png, png_const_charp msg) {
    auto* st = static_cast<PngState*>(png_get_error_ptr(png));
    // Copied into the state because the text must outlive both the jump and the destruction of the
    // png struct.
    st->message = msg ? msg : "unknown error";
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

// The protected section; returns false after a libpng error.
bool readPng(png_structp png, png_infop info, PngState& st, bool headerOnly, DecodedImage& out, bool& sizeOk,
             std::string& sizeError) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &st, pngRead);
    // Limits have to be in place before png_read_info, which is where libpng checks the header
    // against them.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colorType = png_get_color_type(png, info);
    // Transparency comes either from an alpha channel or from a tRNS chunk, so a palette image
    // with tRNS is reported as A8R8G8B8 too.
    const bool alpha =
        (colorType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    out.header.width = width;
    out.header.height = height;
    out.header.format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    sizeOk = checkImageSize(width, height, 1, sizeError);
    if (headerOnly || !sizeOk)
        return true;

    // These transforms bring every colour type to four 8-bit channels: expand turns palettes into
    // RGB, low-depth grey into 8 bits and tRNS into alpha; then 16-bit samples are cut to 8, grey
    // is tripled and the order becomes BGR. A 1-bit grey image without tRNS thus ends up as B, G,
    // R, 0xFF.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!alpha)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    // Applies the transforms to the info struct; without this call png_get_rowbytes would still
    // describe the rows as stored in the file.
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4u)
        png_error(png, "unexpected row layout");

    st.sink->assign(size_t(width) * height * 4u, 0);
    st.rows.resize(height);
    // png_read_image takes one pointer per row, because an interlaced image revisits the rows in
    // several passes. At width 100, row 3 starts at byte 1200.
    for (png_uint_32 y = 0; y < height; ++y)
        st.rows[y] = st.sink->data() + size_t(y) * width * 4u;
    png_read_image(png, st.rows.data());
    // Reads through to the closing chunk, so a file cut off after its pixel data still fails.
    png_read_end(png, nullptr);
    return true;
}

} // namespace

bool decodePng(const uint8_t* data, size_t size, bool headerOnly, DecodedImage& out, std::string& error) {
    PngState st;
    st.data = data;
    st.size = size;
    st.sink = &out.pixels;
    out.header.fileType = ImageFileType::Png;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &st, pngError, pngWarning);
    if (!png) {
        error = "PNG: out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        error = "PNG: out of memory";
        return false;
    }
    bool sizeOk = true;
    std::string sizeError;
    const bool ok = readPng(png, info, st, headerOnly, out, sizeOk, sizeError);
    png_destroy_read_struct(&png, &info, nullptr);
    // Rows decoded before the error are dropped, so a failed call leaves no partial image.
    if (!ok) {
        out.pixels.clear();
        error = "PNG: " + st.message;
        return false;
    }
    if (!sizeOk) {
        error = "PNG: " + sizeError;
        return false;
    }
    return true;
}

namespace {

struct PngWriteState {
    std::vector<uint8_t>* out = nullptr;
    std::string message;
    std::vector<png_bytep> rows;
    std::vector<uint8_t> rgb;
};

void pngWrite(png_structp png, png_bytep in, size_t n) {
    auto* st = static_cast<PngWriteState*>(png_get_io_ptr(png));
    // Appends, which is why encodePng empties the output before writing starts.
    st->out->insert(st->out->end(), in, in + n);
}

void pngFlush(png_structp) {}

void pngWriteError(png_structp png, png_const_charp msg) {
    auto* st = static_cast<PngWriteState*>(png_get_error_ptr(png));
    st->message = msg ? msg : "unknown error";
    png_longjmp(png, 1);
}

bool writePng(png_structp png, png_infop info, PngWriteState& st, const uint8_t* bgra, uint32_t width,
              uint32_t height, size_t pitch, bool withAlpha) {
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, &st, pngWrite, pngFlush);
    png_set_IHDR(png, info, width, height, 8, withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t channels = withAlpha ? 4u : 3u;
    // Holds one converted row and is reused for each. It sits in the state, not in this frame, so
    // a jump out of png_write_row skips no destructor.
    st.rgb.resize(size_t(width) * channels);
    for (uint32_t y = 0; y < height; ++y) {
        // pitch is the distance in bytes between source rows and may exceed width * 4; the padding
        // is never read.
        const uint8_t* src = bgra + pitch * y;
        uint8_t* dst = st.rgb.data();
        for (uint32_t x = 0; x < width; ++x, src += 4, dst += channels) {
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
            if (withAlpha)
                dst[3] = src[3];
        }
        png_write_row(png, st.rgb.data());
    }
    png_write_end(png, nullptr);
    return true;
}

} // namespace

bool encodePng(const uint8_t* bgra, uint32_t width, uint32_t height, size_t pitch, bool withAlpha,
               std::vector<uint8_t>& out, std::string& error) {
    if (!bgra || width == 0 || height == 0 || pitch < size_t(width) * 4u) {
        error = "PNG: nothing to write";
        return false;
    }
    PngWriteState st;
    st.out = &out;
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &st, pngWriteError, pngWarning);
    if (!png) {
        error = "PNG: out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = "PNG: out of memory";
        return false;
    }
    const bool ok = writePng(png, info, st, bgra, width, height, pitch, withAlpha);
    png_destroy_write_struct(&png, &info);
    if (!ok) {
        out.clear();
        error = "PNG: " + st.message;
    }
    return ok;
}

} // namespace d3dx
