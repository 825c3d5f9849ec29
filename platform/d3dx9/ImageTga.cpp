/*
 * Decodes TGA data, raw or run-length coded, into BGRA rows that run top to bottom and left to
 * right. decodeTga validates the header and settles the output format, then loads the colour map
 * if there is one, since mapped pixels are looked up in it. Pixels are first gathered as ARGB
 * values in file order, and a last pass puts them in screen order. out.pixels is not touched until
 * that pass, so a failure leaves it as it was.
 */
#include "platform/d3dx9/ImageCodec.h"

namespace d3dx {
namespace {

// Assembles a little-endian value from single bytes, so p needs no alignment.
uint16_t tga16(const uint8_t* p) {
    return uint16_t(p[0] | (p[1] << 8));
}

// A pixel of the given depth as ARGB.
uint32_t tgaPixel(const uint8_t* p, uint32_t bytes, bool gray, bool alphaBits) {
    switch (bytes) {
    case 1:
        // Multiplying by 0x010101 copies the grey level into all three channels: 0x40 becomes
        // 0x404040.
        return 0xFF000000u | (uint32_t(p[0]) * 0x010101u);
    case 2: {
        if (gray) // 8-bit grey with 8-bit alpha
            return (uint32_t(p[1]) << 24) | (uint32_t(p[0]) * 0x010101u);
        const uint32_t v = tga16(p);
        // Widens 5 bits to 8 by repeating the top bits at the bottom, so that 31 gives 255 and 16
        // gives 132; a plain shift would stop at 248.
        auto x5 = [](uint32_t c) { return (c << 3) | (c >> 2); };
        // The top bit counts as alpha only when the header declares it; otherwise the pixel is
        // opaque.
        const uint32_t a = alphaBits ? ((v & 0x8000u) ? 0xFFu : 0u) : 0xFFu;
        return (a << 24) | (x5((v >> 10) & 31u) << 16) | (x5((v >> 5) & 31u) << 8) | x5(v & 31u);
    }
    case 3:
        return 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    default:
        return (uint32_t(alphaBits ? p[3] : 0xFF) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) |
               p[0];
    }
}

} // namespace

// TGA has no signature, so the header is checked closely before it is believed.
bool decodeTga(const uint8_t* data, size_t size, bool headerOnly, DecodedImage& out, std::string& error) {
    out.header.fileType = ImageFileType::Tga;
    if (size < 18) {
        error = "TGA: truncated header";
        return false;
    }
    const uint8_t idLength = data[0];
    const uint8_t mapType = data[1];
    const uint8_t type = data[2];
    const uint16_t mapFirst = tga16(data + 3);
    const uint16_t mapLength = tga16(data + 5);
    const uint8_t mapDepth = data[7];
    const uint16_t width = tga16(data + 12);
    const uint16_t height = tga16(data + 14);
    const uint8_t depth = data[16];
    const uint8_t descriptor = data[17];
    const bool rle = type >= 9;
    // Run-length types are the raw types plus 8, so 10 becomes 2, true colour. Types such as 8 or
    // 17 fall outside 1 to 3 and are rejected below.
    const uint8_t baseType = rle ? uint8_t(type - 8) : type;
    if (mapType > 1 || !(baseType >= 1 && baseType <= 3) || (baseType == 1) != (mapType == 1) ||
        (descriptor & 0xC0u) != 0) {
        error = "TGA: not a targa file";
        return false;
    }
    const bool mapped = baseType == 1;
    const bool gray = baseType == 3;
    bool depthOk = false;
    if (mapped)
        depthOk = depth == 8 && (mapDepth == 15 || mapDepth == 16 || mapDepth == 24 || mapDepth == 32);
    else if (gray)
        depthOk = depth == 8 || depth == 16;
    else
        depthOk = depth == 15 || depth == 16 || depth == 24 || depth == 32;
    if (!depthOk) {
        error = "TGA: unsupported depth";
        return false;
    }
    if (width == 0 || height == 0) {
        error = "TGA: empty image";
        return false;
    }
    const uint32_t attrBits = descriptor & 0x0Fu;
    // For mapped images the colours, and so any alpha, come from the map entries, not from the
    // 8-bit indices.
    const uint32_t colourDepth = mapped ? mapDepth : depth;
    // Without declared attribute bits the fourth byte of 32-bit data is ignored and the image is
    // treated as opaque. 16-bit grey needs no such declaration.
    const bool alpha = (colourDepth == 32 && attrBits > 0) || (colourDepth == 16 && !gray && attrBits > 0) ||
                       (gray && depth == 16);
    out.header.width = width;
    out.header.height = height;
    out.header.format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    if (!checkImageSize(width, height, 1, error)) {
        error = "TGA: " + error;
        return false;
    }
    if (headerOnly)
        return true;

    // The colour map, or else the pixel data, follows the 18-byte header and the optional id
    // field.
    size_t pos = 18 + size_t(idLength);
    std::vector<uint32_t> palette;
    if (mapType == 1) {
        const uint32_t entryBytes = (mapDepth + 7u) / 8u;
        if (pos + size_t(mapLength) * entryBytes > size) {
            error = "TGA: truncated colour map";
            return false;
        }
        // Sized for every possible 8-bit index, so convert needs no range check; indices the file
        // leaves undefined show as opaque black.
        palette.assign(256, 0xFF000000u);
        for (uint32_t i = 0; i < mapLength; ++i) {
            // The file may store only part of the map: with mapFirst 16 and mapLength 4, entries
            // 16 to 19 are filled.
            const uint32_t index = mapFirst + i;
            if (index < 256)
                palette[index] = tgaPixel(data + pos + size_t(i) * entryBytes, entryBytes, false, alpha);
        }
        pos += size_t(mapLength) * entryBytes;
    }
    // Rounds up to whole bytes, so 15-bit pixels take 2.
    const uint32_t bytes = (depth + 7u) / 8u;
    const size_t count = size_t(width) * height;
    // Even fully run-length coded, every 128 pixels take a header and one pixel.
    const size_t least = rle ? ((count + 127) / 128) * (1 + bytes) : count * bytes;
    // Done before the pixel buffer is allocated, so a short file with a huge declared size fails
    // early. For 300 run-length coded pixels of 3 bytes, at least 3 * 4 = 12 bytes must remain.
    if (pos > size || least > size - pos) {
        error = "TGA: truncated pixel data";
        return false;
    }
    std::vector<uint32_t> argb(count);
    auto convert = [&](const uint8_t* p) { return mapped ? palette[p[0]] : tgaPixel(p, bytes, gray, alpha); };
    size_t n = 0;
    if (!rle) {
        if (pos > size || count * bytes > size - pos) {
            error = "TGA: truncated pixel data";
            return false;
        }
        for (; n < count; ++n)
            argb[n] = convert(data + pos + n * bytes);
    } else {
        while (n < count) {
            if (pos >= size) {
                error = "TGA: truncated pixel data";
                return false;
            }
            const uint8_t head = data[pos++];
            // The low seven bits hold the length minus one: 0x83 repeats one pixel 4 times, while
            // 0x02 is followed by 3 literal pixels.
            const size_t run = (head & 0x7Fu) + 1u;
            // Keeps writes inside argb. A run may still cross a row end, since the buffer is
            // filled as one sequence.
            if (run > count - n) {
                error = "TGA: run past the image";
                return false;
            }
            if (head & 0x80u) {
                if (bytes > size - pos) {
                    error = "TGA: truncated pixel data";
                    return false;
                }
                const uint32_t v = convert(data + pos);
                pos += bytes;
                for (size_t i = 0; i < run; ++i)
                    argb[n++] = v;
            } else {
                if (run * bytes > size - pos) {
                    error = "TGA: truncated pixel data";
                    return false;
                }
                for (size_t i = 0; i < run; ++i, pos += bytes)
                    argb[n++] = convert(data + pos);
            }
        }
    }
    const bool topDown = (descriptor & 0x20u) != 0;
    const bool rightToLeft = (descriptor & 0x10u) != 0;
    out.pixels.assign(count * 4u, 0);
    for (uint32_t y = 0; y < height; ++y) {
        // Rows are stored bottom first unless bit 5 is set; at height 4, output row 0 then comes
        // from stored row 3.
        const uint32_t sy = topDown ? y : height - 1u - y;
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t sx = rightToLeft ? width - 1u - x : x;
            const uint32_t v = argb[size_t(sy) * width + sx];
            uint8_t* d = out.pixels.data() + (size_t(y) * width + x) * 4u;
            // Lowest byte first gives B, G, R, A: 0x80FF4020 is written as 20 40 FF 80.
            d[0] = uint8_t(v);
            d[1] = uint8_t(v >> 8);
            d[2] = uint8_t(v >> 16);
            d[3] = uint8_t(v >> 24);
        }
    }
    return true;
}

} // namespace d3dx
