/*
 * Decodes a BMP file held in memory into B, G, R, A bytes with the top row first. decodeBmp reads
 * the header into a size, a bit depth and channel masks, refuses what it cannot handle, and can
 * stop there for a caller that wants the header alone. Otherwise it loads the palette, checks that
 * the rows are present and converts them pixel by pixel. Indexed depths go through the palette,
 * 16- and 32-bit pixels through one Field per mask.
 */
#include "platform/d3dx9/ImageCodec.h"

#include <cstring>

namespace d3dx {
namespace {

uint16_t bmp16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t bmp32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// One channel of a bit-field pixel scaled to 8 bits.
struct Field {
    uint32_t mask = 0;
    uint32_t shift = 0;
    uint32_t bits = 0;

    explicit Field(uint32_t m = 0) : mask(m) {
        if (!m)
            return;
        // Ends because m has at least one set bit here; for 0x7E0 the two loops give shift 5 and
        // bits 6.
        while (!((m >> shift) & 1u))
            ++shift;
        while (shift + bits < 32 && ((m >> (shift + bits)) & 1u))
            ++bits;
    }
    uint8_t extract(uint32_t v) const {
        if (!bits)
            return 0;
        const uint32_t c = (v & mask) >> shift;
        const uint32_t maxv = bits >= 32 ? 0xFFFFFFFFu : ((1u << bits) - 1u);
        // Adding half of maxv rounds to nearest: a 5-bit 16 gives (4080 + 15) / 31 = 132, and 31
        // gives 255.
        return uint8_t((uint64_t(c) * 255u + maxv / 2u) / maxv);
    }
};

constexpr uint32_t kBiRgb = 0;
constexpr uint32_t kBiBitfields = 3;
constexpr uint32_t kBiAlphaBitfields = 6;

} // namespace

bool decodeBmp(const uint8_t* data, size_t size, bool headerOnly, DecodedImage& out, std::string& error) {
    out.header.fileType = ImageFileType::Bmp;
    // 26 bytes are the file header and the smallest DIB header, so the reads up to dibSize stay in
    // the buffer and size - 14 below cannot wrap.
    if (size < 14 + 12 || data[0] != 'B' || data[1] != 'M') {
        error = "BMP: not a bitmap file";
        return false;
    }
    const uint32_t pixelOffset = bmp32(data + 10);
    const uint8_t* dib = data + 14;
    const uint32_t dibSize = bmp32(dib);
    if (dibSize < 12 || dibSize > size - 14) {
        error = "BMP: broken header";
        return false;
    }
    // 64 bits wide so that negating the lowest 32-bit height cannot overflow.
    int64_t width = 0, height = 0;
    uint32_t bpp = 0, compression = kBiRgb, paletteCount = 0, paletteEntry = 4;
    uint32_t masks[4] = {0, 0, 0, 0};
    if (dibSize == 12) { // OS/2 core header
        width = bmp16(dib + 4);
        height = int16_t(bmp16(dib + 6));
        bpp = bmp16(dib + 10);
        paletteEntry = 3;
    } else {
        if (dibSize < 40) {
            error = "BMP: broken header";
            return false;
        }
        width = int32_t(bmp32(dib + 4));
        height = int32_t(bmp32(dib + 8));
        bpp = bmp16(dib + 14);
        compression = bmp32(dib + 16);
        paletteCount = bmp32(dib + 32);
        if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
            // The masks follow a plain 40-byte header, or sit inside a larger one.
            const size_t count = compression == kBiAlphaBitfields ? 4 : 3;
            const size_t at = 14 + 40;
            // dibSize vouches only for the header, and after a 40-byte one the masks lie beyond
            // it.
            if (size < at + count * 4) {
                error = "BMP: truncated";
                return false;
            }
            for (size_t i = 0; i < count; ++i)
                masks[i] = bmp32(data + at + i * 4);
            if (dibSize >= 56 && compression == kBiBitfields)
                masks[3] = bmp32(dib + 52);
        } else if (dibSize >= 56) {
            masks[3] = bmp32(dib + 52);
        }
    }
    const bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0) {
        error = "BMP: empty image";
        return false;
    }
    const bool bitfields = compression == kBiBitfields || compression == kBiAlphaBitfields;
    if (!(compression == kBiRgb || (bitfields && (bpp == 16 || bpp == 32)))) {
        error = "BMP: unsupported compression";
        return false;
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) {
        error = "BMP: unsupported bit depth";
        return false;
    }
    if (!bitfields) {
        if (bpp == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else if (bpp == 32) {
            masks[0] = 0x00FF0000;
            masks[1] = 0x0000FF00;
            masks[2] = 0x000000FF;
            masks[3] = 0; // a plain 32-bit bitmap carries no alpha
        }
    }
    const bool alpha = (bpp == 16 || bpp == 32) && masks[3] != 0;
    out.header.width = uint32_t(width);
    out.header.height = uint32_t(height);
    out.header.format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    // Must come before the stride and the allocation: with sides of at most 16384 their products
    // cannot overflow.
    if (!checkImageSize(uint64_t(width), uint64_t(height), 1, error)) {
        error = "BMP: " + error;
        return false;
    }
    // Palette and pixel data are not checked yet, so a header can be read from a file that would
    // fail to decode in full.
    if (headerOnly)
        return true;

    // Palette for the indexed depths.
    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        const uint32_t maxCount = 1u << bpp;
        uint32_t count = (paletteCount == 0 || paletteCount > maxCount) ? maxCount : paletteCount;
        const size_t at = 14 + size_t(dibSize);
        if (at + size_t(count) * paletteEntry > size) {
            error = "BMP: truncated palette";
            return false;
        }
        // Sized for every index the bit depth can express, so a 4-bit pixel of 12 in a 10-colour
        // file reads opaque black rather than past the end.
        palette.resize(maxCount, 0xFF000000u);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* p = data + at + size_t(i) * paletteEntry;
            palette[i] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
        }
    }
    // Rows are padded to 4 bytes: 5 pixels at 24 bits are 120 bits, (120 + 31) / 32 = 4 words, so
    // 16 bytes.
    const size_t stride = ((size_t(width) * bpp + 31) / 32) * 4;
    if (pixelOffset > size || stride * size_t(height) > size - pixelOffset) {
        error = "BMP: truncated pixel data";
        return false;
    }
    const Field fr(masks[0]), fg(masks[1]), fb(masks[2]), fa(masks[3]);
    out.pixels.assign(size_t(width) * size_t(height) * 4u, 0);
    for (int64_t y = 0; y < height; ++y) {
        // Rows are stored bottom-up unless the height was negative; with 3 rows, output row 0
        // comes from stored row 2.
        const uint8_t* row = data + pixelOffset + stride * size_t(topDown ? y : height - 1 - y);
        uint8_t* dst = out.pixels.data() + size_t(y) * size_t(width) * 4u;
        for (int64_t x = 0; x < width; ++x, dst += 4) {
            uint32_t argb = 0;
            switch (bpp) {
            case 1:
                // The leftmost pixel sits in the highest bit, and for 4-bit pixels in the high
                // half of the byte.
                argb = palette[(row[x >> 3] >> (7 - (x & 7))) & 1u];
                break;
            case 4:
                argb = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xFu];
                break;
            case 8:
                argb = palette[row[x]];
                break;
            case 24: {
                const uint8_t* p = row + x * 3;
                argb = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                break;
            }
            default: {
                const uint32_t v = bpp == 16 ? bmp16(row + x * 2) : bmp32(row + x * 4);
                argb = (uint32_t(alpha ? fa.extract(v) : 0xFF) << 24) | (uint32_t(fr.extract(v)) << 16) |
                       (uint32_t(fg.extract(v)) << 8) | fb.extract(v);
                break;
            }
            }
            dst[0] = uint8_t(argb);
            dst[1] = uint8_t(argb >> 8);
            dst[2] = uint8_t(argb >> 16);
            dst[3] = uint8_t(argb >> 24);
        }
    }
    return true;
}

} // namespace d3dx
