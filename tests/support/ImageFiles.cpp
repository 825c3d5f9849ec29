/*
 * Makes image data for tests in memory and puts files on disk. A generated BGRA picture can be
 * handed to the PNG or JPEG encoder, and the resulting bytes to writeFile. The two encoders expect
 * tightly packed rows of four bytes per pixel, which is the layout picture() produces.
 */
#include "tests/support/ImageFiles.h"

#include "platform/d3dx9/ImageCodec.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <jpeglib.h>
#include <unistd.h>

namespace testsupport {

// The pattern depends only on its arguments, so a test can rebuild it to compare. Sums wrap at
// 256. With seed 0, pixel (2, 1) is B 65, G 44, R 39, and alpha 49 when asked for.
std::vector<uint8_t> picture(uint32_t w, uint32_t h, bool alpha, uint32_t seed) {
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 29 + y * 7 + seed);
            p[1] = uint8_t(y * 41 + 3 + seed);
            p[2] = uint8_t((x ^ y) * 13 + seed);
            p[3] = alpha ? uint8_t(x * 19 + y * 11) : 0xFF;
        }
    return px;
}

std::vector<uint8_t> pngBytes(const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h, bool alpha) {
    std::vector<uint8_t> out;
    std::string error;
    if (!d3dx::encodePng(bgra.data(), w, h, size_t(w) * 4, alpha, out, error))
        out.clear();
    return out;
}

std::vector<uint8_t> jpegBytes(const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h, int quality) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    // Given a null buffer, libjpeg allocates one itself and leaves it to the caller to free.
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = w;
    c.image_height = h;
    c.input_components = 4;
    c.in_color_space = JCS_EXT_BGRA;
    // The defaults depend on in_color_space, so it is set first, and the quality afterwards so
    // that it is not overwritten.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < h) {
        JSAMPROW row = const_cast<uint8_t*>(&bgra[size_t(c.next_scanline) * w * 4]);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // The buffer and its size are final only after jpeg_finish_compress.
    std::vector<uint8_t> out(mem, mem + size);
    jpeg_destroy_compress(&c);
    std::free(mem);
    return out;
}

bool writeFile(const std::string& path, const std::string& bytes) {
    std::error_code ec;
    const std::filesystem::path target(path);
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), ec);
    // Writing beside the target and renaming means a reader never sees a half written file. The
    // process id keeps test processes running in parallel off each other's temporary file.
    const std::string temp = path + "." + std::to_string(::getpid()) + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (std::fclose(f) != 0 || !written || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    return writeFile(path, std::string(bytes.begin(), bytes.end()));
}

} // namespace testsupport
