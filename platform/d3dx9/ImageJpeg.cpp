/*
 * Decodes JPEG data held in memory into tightly packed BGRA rows, or fills in only the header
 * fields when headerOnly is set. decodeJpeg installs the error callbacks, runs readJpeg as the
 * section that libjpeg errors jump out of, then destroys the decompressor on success and failure
 * alike. The shared JpegState lives outside the setjmp frame, so its message is still readable
 * after a jump.
 */
#include "platform/d3dx9/ImageCodec.h"

#include <cstdio> // jpeglib.h needs FILE and size_t first
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>

namespace d3dx {
namespace {

// The error manager longjmps back to the protected section instead of exit().
struct JpegError {
    // Must stay the first member: the callbacks cast a jpeg_error_mgr pointer back to JpegError.
    jpeg_error_mgr mgr;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool truncated;
};

void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    // libjpeg requires error_exit not to return. The text is formatted before the jump because
    // decodeJpeg reads it afterwards.
    longjmp(err->jump, 1);
}

void jpegEmitMessage(j_common_ptr cinfo, int level) {
    // libjpeg pads a cut-off stream with grey and only warns; we call that a broken file.
    if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegError*>(cinfo->err)->truncated = true;
}

struct JpegState {
    jpeg_decompress_struct cinfo;
    JpegError err;
};

bool readJpeg(JpegState& st, const uint8_t* data, size_t size, bool headerOnly, DecodedImage& out,
              bool& sizeOk, std::string& sizeError) {
    // Armed before jpeg_create_decompress, since that call can itself raise an error.
    if (setjmp(st.err.jump))
        return false;
    jpeg_create_decompress(&st.cinfo);
    jpeg_mem_src(&st.cinfo, data, static_cast<unsigned long>(size));
    jpeg_read_header(&st.cinfo, TRUE);
    out.header.width = st.cinfo.image_width;
    out.header.height = st.cinfo.image_height;
    out.header.format = D3DFMT_X8R8G8B8;
    sizeOk = checkImageSize(st.cinfo.image_width, st.cinfo.image_height, 1, sizeError);
    // True here means only that libjpeg raised no error; a rejected size travels back through
    // sizeOk and sizeError.
    if (headerOnly || !sizeOk)
        return true;
    if (st.cinfo.jpeg_color_space == JCS_CMYK || st.cinfo.jpeg_color_space == JCS_YCCK) {
        std::snprintf(st.err.message, sizeof st.err.message, "CMYK images are not supported");
        return false;
    }
    st.cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&st.cinfo);
    if (st.cinfo.output_components != 4 || st.cinfo.output_width != out.header.width ||
        st.cinfo.output_height != out.header.height) {
        std::snprintf(st.err.message, sizeof st.err.message, "unexpected output layout");
        return false;
    }
    const size_t rowBytes = size_t(st.cinfo.output_width) * 4u;
    out.pixels.assign(rowBytes * st.cinfo.output_height, 0);
    while (st.cinfo.output_scanline < st.cinfo.output_height) {
        // libjpeg advances output_scanline with each row it delivers, so the target follows it: at
        // width 640, row 2 starts at byte 5120.
        JSAMPROW row = out.pixels.data() + rowBytes * st.cinfo.output_scanline;
        if (jpeg_read_scanlines(&st.cinfo, &row, 1) != 1) {
            std::snprintf(st.err.message, sizeof st.err.message, "unexpected end of file");
            return false;
        }
        if (st.err.truncated)
            break;
    }
    // Finishing reads on towards the end marker and can set the truncated flag itself, hence the
    // second test below.
    if (!st.err.truncated)
        jpeg_finish_decompress(&st.cinfo);
    if (st.err.truncated) {
        std::snprintf(st.err.message, sizeof st.err.message, "unexpected end of file");
        return false;
    }
    // JCS_EXT_BGRA leaves the fourth byte as 0xFF already.
    return true;
}

} // namespace

bool decodeJpeg(const uint8_t* data, size_t size, bool headerOnly, DecodedImage& out, std::string& error) {
    out.header.fileType = ImageFileType::Jpg;
    // Zeroed so that jpeg_destroy_decompress finds no memory manager to release if creation fails
    // early.
    JpegState st{};
    st.cinfo.err = jpeg_std_error(&st.err.mgr);
    st.err.mgr.error_exit = jpegErrorExit;
    st.err.mgr.emit_message = jpegEmitMessage;
    st.err.message[0] = '\0';
    st.err.truncated = false;
    bool sizeOk = true;
    std::string sizeError;
    const bool ok = readJpeg(st, data, size, headerOnly, out, sizeOk, sizeError);
    jpeg_destroy_decompress(&st.cinfo);
    if (!ok) {
        out.pixels.clear();
        error = std::string("JPEG: ") + (st.err.message[0] ? st.err.message : "decoding failed");
        return false;
    }
    if (!sizeOk) {
        error = "JPEG: " + sizeError;
        return false;
    }
    return true;
}

} // namespace d3dx
