#pragma once
// Writes an 8-bit RGB or RGBA picture as PNG for the build-time generators: to
// a temporary file first, renamed over the target only when the whole file is
// written.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace ToolsCommon {

// `pixels` holds the rows top to bottom, `channels` (3: RGB, 4: RGBA) bytes a
// pixel. `compressionLevel` is zlib's 0 to 9; below 0 leaves libpng's default.
inline bool writePng(const std::filesystem::path& path, int width, int height, int channels, const uint8_t* pixels,
                     const char* tool, int compressionLevel = -1) {
    const std::filesystem::path temp = path.string() + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "%s: cannot write %s\n", tool, temp.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        std::filesystem::remove(temp);
        std::fprintf(stderr, "%s: PNG encoding failed for %s\n", tool, path.c_str());
        return false;
    }
    png_init_io(png, f);
    if (compressionLevel >= 0)
        png_set_compression_level(png, compressionLevel);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
                 channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = size_t(width) * size_t(channels == 3 ? 3 : 4);
    for (int y = 0; y < height; ++y)
        png_write_row(png, pixels + size_t(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    if (std::fclose(f) != 0) {
        std::filesystem::remove(temp);
        std::fprintf(stderr, "%s: cannot write %s\n", tool, temp.c_str());
        return false;
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error)
        std::fprintf(stderr, "%s: cannot replace %s\n", tool, path.c_str());
    return !error;
}

inline bool writeRgbaPng(const std::filesystem::path& path, int width, int height, const uint8_t* rgba,
                         const char* tool) {
    return writePng(path, width, height, 4, rgba, tool);
}

} // namespace ToolsCommon
