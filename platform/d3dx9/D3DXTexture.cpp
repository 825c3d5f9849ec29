/*
 * Creates textures, loads them from image files in memory, saves surfaces and textures as PNG or
 * DDS, and copies between surfaces of different formats. Pixels travel through one common form,
 * 8-bit B, G, R, A: unpackPixel reads a surface format into it and packPixel writes it out. A load
 * decodes the image into layers, applies the colour key, picks a format packPixel can write, fills
 * the mip chain, and for 2D and cube textures then copies the file's own texels over it where
 * format and size agree. DDS saving skips the common form and copies texels as stored. Failures
 * leave their reason in a per-thread string, which a successful call clears.
 */
#include "platform/d3dx9/D3DXTexture.h"

#include "platform/d3d9/Formats.h"
#include "platform/d3dx9/ImageCodec.h"
#include "platform/win32/FileSystem.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <unistd.h>
#include <vector>

namespace d3dx {

namespace {
// One string per thread, so a failure on one thread cannot replace the reason another is about to
// read. Helpers that return bool write it directly; their callers then return a bare error code
// instead of calling fail, which would overwrite the text.
thread_local std::string t_lastError;

HRESULT fail(HRESULT hr, std::string reason) {
    t_lastError = std::move(reason);
    return hr;
}
HRESULT ok() {
    t_lastError.clear();
    return D3D_OK;
}

// Assembles the value byte by byte, lowest first, so neither the alignment of p nor the host's
// byte order matters: bytes 34 12 give 0x1234.
uint32_t rd16(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}
uint32_t rd32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void wr16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void wr32(uint8_t* p, uint32_t v) {
    wr16(p, v & 0xFFFFu);
    wr16(p + 2, v >> 16);
}
// 8 bits to n bits and back, rounded.
uint32_t down(uint32_t v, uint32_t bits) {
    // Adding 127, half the divisor, rounds to nearest. 200 in 5 bits is (200 * 31 + 127) / 255 =
    // 24, and 255 gives the full 31.
    return (v * ((1u << bits) - 1u) + 127u) / 255u;
}
uint32_t up(uint32_t v, uint32_t bits) {
    // The inverse scales by 255 over the largest n-bit value: 24 in 5 bits becomes (24 * 255 + 15)
    // / 31 = 197, and 31 becomes 255, so black and full intensity survive the round trip exactly.
    return (v * 255u + ((1u << bits) - 1u) / 2u) / ((1u << bits) - 1u);
}
uint8_t luminance(const uint8_t* bgra) {
    // The weights add up to 10000, so a grey pixel keeps its value: 255 gives 2555000 / 10000 =
    // 255.
    return uint8_t((bgra[2] * 2125u + bgra[1] * 7154u + bgra[0] * 721u + 5000u) / 10000u);
}
float unit(uint8_t v) {
    return v / 255.0f;
}
uint8_t fromUnit(float f) {
    // Written as a negated comparison so that a NaN also ends up as 0. The two range tests must
    // precede the cast, because converting an out-of-range float to an integer is undefined.
    if (!(f > 0.0f))
        return 0;
    return f >= 1.0f ? 255 : uint8_t(f * 255.0f + 0.5f);
}
void writeHalf(uint8_t* o, uint8_t v) {
    wr16(o, floatToHalf(unit(v)));
}
uint8_t readHalf(const uint8_t* p) {
    return fromUnit(halfToFloat(uint16_t(rd16(p))));
}
} // namespace

// Converts by moving the exponent from bias 127 to bias 15 and rounding the mantissa from 23 to 10
// bits, ties to even. 1.0f has exponent 127, so e is 15 and the result is 0x3C00. Values too large
// become infinity, values too small become a zero of the same sign.
uint16_t floatToHalf(float value) {
    uint32_t x;
    std::memcpy(&x, &value, 4);
    const uint32_t sign = (x >> 16) & 0x8000u;
    const uint32_t exponent = (x >> 23) & 0xFFu;
    uint32_t mantissa = x & 0x7FFFFFu;
    // The 0x200 bit keeps a NaN's mantissa nonzero; the shift by 13 alone could clear it and turn
    // the NaN into infinity.
    if (exponent == 0xFFu) // infinity, or a NaN that stays one
        return uint16_t(sign | 0x7C00u | (mantissa ? 0x200u | (mantissa >> 13) : 0u));
    const int e = int(exponent) - 127 + 15;
    // Exponent 31 is reserved for infinity and NaN. 65536.0f is the first power of two to reach
    // it.
    if (e >= 31)
        return uint16_t(sign | 0x7C00u);
    if (e <= 0) {
        // Below 2^-25, which is half the smallest half-float, the value rounds to zero.
        if (e < -10)
            return uint16_t(sign);
        // Subnormal halves have no implied leading one, so it is written out before shifting. For
        // 2^-24, e is -9, the shift is 23 and the result is 1, the smallest half.
        mantissa |= 0x800000u;
        const uint32_t shift = uint32_t(14 - e);
        uint32_t half = mantissa >> shift;
        const uint32_t rest = mantissa & ((1u << shift) - 1u), middle = 1u << (shift - 1u);
        // Rounds up above the middle, and at the middle only if the result would otherwise be odd.
        if (rest > middle || (rest == middle && (half & 1u)))
            ++half;
        return uint16_t(sign | half);
    }
    uint32_t half = (uint32_t(e) << 10) | (mantissa >> 13);
    const uint32_t rest = mantissa & 0x1FFFu;
    // 65520.0f shows the carry: half is 0x7BFF, the rest is exactly 0x1000 and the low bit is set,
    // so the increment gives 0x7C00, infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1u)))
        ++half; // a carry into the exponent is the right result
    return uint16_t(sign | half);
}

// The conversion is exact, since a float can hold each half value, subnormal ones included.
float halfToFloat(uint16_t half) {
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;
    if (exponent == 0) {
        if (mantissa == 0) {
            bits = sign;
        } else {
            // A subnormal half is a normal float, so the mantissa is shifted until its leading one
            // reaches bit 10, the exponent dropping by one each time. 0x0001 takes ten shifts and
            // gives e = -24. The loop ends because the mantissa is not zero here.
            int e = -14;
            while (!(mantissa & 0x400u)) {
                mantissa <<= 1;
                --e;
            }
            bits = sign | (uint32_t(e + 127) << 23) | ((mantissa & 0x3FFu) << 13);
        }
    } else if (exponent == 31) {
        // A zero mantissa stays infinity and a nonzero one stays a NaN.
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else {
        bits = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    }
    float out;
    std::memcpy(&out, &bits, 4);
    return out;
}

const std::string& lastImageError() {
    return t_lastError;
}

bool isConvertibleFormat(D3DFORMAT format) {
    // Asks packPixel itself with a dummy pixel, so there is no second list of formats to maintain.
    // The 16 bytes of out fit the largest pixel, A32B32G32R32F.
    uint8_t px[4] = {0, 0, 0, 0}, out[16];
    return packPixel(format, px, out);
}

// Writes one B, G, R, A pixel in format f; o must have room for that format's pixel. An unknown
// format returns false and leaves o untouched. The cases here and in unpackPixel have to stay the
// same set, because callers check isConvertibleFormat once and then ignore the result of
// unpackPixel.
bool packPixel(D3DFORMAT f, const uint8_t* c, uint8_t* o) {
    const uint32_t b = c[0], g = c[1], r = c[2], a = c[3];
    switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        wr32(o, (a << 24) | (r << 16) | (g << 8) | b);
        return true;
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        wr32(o, (a << 24) | (b << 16) | (g << 8) | r);
        return true;
    case D3DFMT_R8G8B8:
        o[0] = uint8_t(b);
        o[1] = uint8_t(g);
        o[2] = uint8_t(r);
        return true;
    case D3DFMT_R5G6B5:
        wr16(o, (down(r, 5) << 11) | (down(g, 6) << 5) | down(b, 5));
        return true;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        // One bit of alpha is set from 128 upwards. The X form writes its unused bit as 1, so the
        // pixel also reads as opaque if taken for the A form.
        wr16(o, ((f == D3DFMT_X1R5G5B5 || a >= 128) ? 0x8000u : 0u) | (down(r, 5) << 10) | (down(g, 5) << 5) |
                    down(b, 5));
        return true;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        wr16(o, ((f == D3DFMT_X4R4G4B4 ? 15u : down(a, 4)) << 12) | (down(r, 4) << 8) | (down(g, 4) << 4) |
                    down(b, 4));
        return true;
    case D3DFMT_A2R10G10B10:
        wr32(o, (down(a, 2) << 30) | (down(r, 10) << 20) | (down(g, 10) << 10) | down(b, 10));
        return true;
    case D3DFMT_A8:
        o[0] = uint8_t(a);
        return true;
    case D3DFMT_L8:
        o[0] = luminance(c);
        return true;
    case D3DFMT_A8L8:
        o[0] = luminance(c);
        o[1] = uint8_t(a);
        return true;
    case D3DFMT_L16:
        // Multiplying by 257 repeats the byte in both halves, 0xAB becoming 0xABAB, and takes 255
        // to exactly 65535.
        wr16(o, luminance(c) * 257u);
        return true;
    case D3DFMT_A16B16G16R16:
        wr16(o, r * 257u);
        wr16(o + 2, g * 257u);
        wr16(o + 4, b * 257u);
        wr16(o + 6, a * 257u);
        return true;
    case D3DFMT_R32F: {
        const float v = unit(uint8_t(r));
        std::memcpy(o, &v, 4);
        return true;
    }
    case D3DFMT_A32B32G32R32F: {
        const float v[4] = {unit(uint8_t(r)), unit(uint8_t(g)), unit(uint8_t(b)), unit(uint8_t(a))};
        std::memcpy(o, v, 16);
        return true;
    }
    case D3DFMT_G32R32F: {
        const float v[2] = {unit(uint8_t(r)), unit(uint8_t(g))};
        std::memcpy(o, v, 8);
        return true;
    }
    case D3DFMT_G16R16:
        wr16(o, r * 257u);
        wr16(o + 2, g * 257u);
        return true;
    case D3DFMT_R16F:
        writeHalf(o, uint8_t(r));
        return true;
    case D3DFMT_G16R16F:
        writeHalf(o, uint8_t(r));
        writeHalf(o + 2, uint8_t(g));
        return true;
    case D3DFMT_A16B16G16R16F:
        writeHalf(o, uint8_t(r));
        writeHalf(o + 2, uint8_t(g));
        writeHalf(o + 4, uint8_t(b));
        writeHalf(o + 6, uint8_t(a));
        return true;
    default:
        return false;
    }
}

// The reverse of packPixel: reads one pixel into B, G, R, A bytes. Channels the format lacks keep
// the defaults set here unless a case says otherwise, so R5G6B5 comes out opaque and A8 comes out
// black with its alpha. An unknown format returns false without touching c.
bool unpackPixel(D3DFORMAT f, const uint8_t* p, uint8_t* c) {
    uint32_t r = 0, g = 0, b = 0, a = 255;
    switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: {
        const uint32_t v = rd32(p);
        b = v & 0xFF;
        g = (v >> 8) & 0xFF;
        r = (v >> 16) & 0xFF;
        // The top byte of an X format is unused and may hold anything, so it is not taken for
        // alpha.
        a = f == D3DFMT_A8R8G8B8 ? v >> 24 : 255;
        break;
    }
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8: {
        const uint32_t v = rd32(p);
        r = v & 0xFF;
        g = (v >> 8) & 0xFF;
        b = (v >> 16) & 0xFF;
        a = f == D3DFMT_A8B8G8R8 ? v >> 24 : 255;
        break;
    }
    case D3DFMT_R8G8B8:
        b = p[0];
        g = p[1];
        r = p[2];
        break;
    case D3DFMT_R5G6B5: {
        const uint32_t v = rd16(p);
        r = up((v >> 11) & 31, 5);
        g = up((v >> 5) & 63, 6);
        b = up(v & 31, 5);
        break;
    }
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5: {
        const uint32_t v = rd16(p);
        r = up((v >> 10) & 31, 5);
        g = up((v >> 5) & 31, 5);
        b = up(v & 31, 5);
        a = (f == D3DFMT_X1R5G5B5 || (v & 0x8000)) ? 255 : 0;
        break;
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4: {
        const uint32_t v = rd16(p);
        a = f == D3DFMT_X4R4G4B4 ? 255 : up(v >> 12, 4);
        r = up((v >> 8) & 15, 4);
        g = up((v >> 4) & 15, 4);
        b = up(v & 15, 4);
        break;
    }
    case D3DFMT_A2R10G10B10: {
        const uint32_t v = rd32(p);
        a = up(v >> 30, 2);
        // Dropping the two low bits undoes the widening in packPixel: 254 is stored as 1019, and
        // 1019 >> 2 is 254 again.
        r = ((v >> 20) & 1023) >> 2;
        g = ((v >> 10) & 1023) >> 2;
        b = (v & 1023) >> 2;
        break;
    }
    case D3DFMT_A8:
        a = p[0];
        break;
    case D3DFMT_L8:
        r = g = b = p[0];
        break;
    case D3DFMT_A8L8:
        r = g = b = p[0];
        a = p[1];
        break;
    case D3DFMT_L16:
        // Adding 128 rounds to the nearest multiple of 257, so a value written by packPixel
        // returns unchanged, and so do neighbours of it: 65535 gives 65663 / 257 = 255.
        r = g = b = (rd16(p) + 128) / 257;
        break;
    case D3DFMT_A16B16G16R16:
        r = (rd16(p) + 128) / 257;
        g = (rd16(p + 2) + 128) / 257;
        b = (rd16(p + 4) + 128) / 257;
        a = (rd16(p + 6) + 128) / 257;
        break;
    case D3DFMT_R32F: {
        float v;
        std::memcpy(&v, p, 4);
        r = g = b = fromUnit(v);
        break;
    }
    case D3DFMT_A32B32G32R32F: {
        float v[4];
        std::memcpy(v, p, 16);
        r = fromUnit(v[0]);
        g = fromUnit(v[1]);
        b = fromUnit(v[2]);
        a = fromUnit(v[3]);
        break;
    }
    // Two-channel formats read as Direct3D samples them: blue 1.
    case D3DFMT_G32R32F: {
        float v[2];
        std::memcpy(v, p, 8);
        r = fromUnit(v[0]);
        g = fromUnit(v[1]);
        b = 255;
        break;
    }
    case D3DFMT_G16R16:
        r = (rd16(p) + 128) / 257;
        g = (rd16(p + 2) + 128) / 257;
        b = 255;
        break;
    case D3DFMT_R16F:
        r = g = b = readHalf(p);
        break;
    case D3DFMT_G16R16F:
        r = readHalf(p);
        g = readHalf(p + 2);
        b = 255;
        break;
    case D3DFMT_A16B16G16R16F:
        r = readHalf(p);
        g = readHalf(p + 2);
        b = readHalf(p + 4);
        a = readHalf(p + 6);
        break;
    default:
        return false;
    }
    c[0] = uint8_t(b);
    c[1] = uint8_t(g);
    c[2] = uint8_t(r);
    c[3] = uint8_t(a);
    return true;
}

namespace {

uint32_t bytesPerPixel(D3DFORMAT f) {
    // 0 stands for a format without an entry in the table, so callers settle that a format is
    // convertible before they compute offsets with it.
    const d3d9::FormatInfo* info = d3d9::formatInfo(f);
    return info ? info->bytesPerPixel : 0;
}

// Decides whether a saved PNG carries alpha. The X formats are absent because their spare bits
// mean nothing.
bool hasAlphaChannel(D3DFORMAT f) {
    switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A2R10G10B10:
    case D3DFMT_A8:
    case D3DFMT_A8L8:
    case D3DFMT_A16B16G16R16:
    case D3DFMT_A16B16G16R16F:
    case D3DFMT_A32B32G32R32F:
        return true;
    default:
        return false;
    }
}

// The nearest format the device makes for the usage.
D3DFORMAT fitFormat(D3DFORMAT requested, DWORD usage) {
    // Block-compressed requests are never returned as they are, even if the device supports them:
    // nothing here can encode blocks, so they fall through to A8R8G8B8. Depth usage is tested
    // before the colour fallbacks because no colour format could serve it.
    const d3d9::FormatInfo* info = d3d9::formatInfo(requested);
    if (d3d9::isTextureFormatSupported(requested, usage) && info && !info->blockBytes)
        return requested;
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return D3DFMT_D24S8;
    switch (requested) {
    case D3DFMT_R8G8B8:
    case D3DFMT_R3G3B2:
        return D3DFMT_X8R8G8B8;
    case D3DFMT_L8:
    case D3DFMT_A8:
    case D3DFMT_A8L8:
        return D3DFMT_A8R8G8B8;
    default:
        return D3DFMT_A8R8G8B8;
    }
}

// A format the decoded pixels can be written in.
D3DFORMAT fitLoadFormat(D3DFORMAT requested, bool fileHasAlpha, DWORD usage) {
    D3DFORMAT f = fitFormat(requested, usage);
    // fitFormat can still return a format packPixel has no case for, D24S8 for instance. The
    // second choice then keeps alpha only if the file has it.
    if (!isConvertibleFormat(f))
        f = fileHasAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    return f;
}

bool isDefaultSize(UINT v) {
    // Zero counts as unspecified, like the D3DX constants, so a caller can pass it for a size
    // taken from the image or from a default.
    return v == 0 || v == D3DX_DEFAULT || v == D3DX_DEFAULT_NONPOW2 || v == D3DX_FROM_FILE;
}

// Translates the D3DX level count for the create calls, where 0 asks for the full chain down to
// 1x1. A file that reports no levels still counts as having one.
UINT mipsFor(UINT requested, UINT fileMips) {
    if (requested == D3DX_FROM_FILE)
        return fileMips ? fileMips : 1;
    if (requested == D3DX_DEFAULT)
        return 0;
    return requested;
}

// One layer of B, G, R, A pixels.
struct Layer {
    // Rows are packed without padding, so px holds width * height * 4 bytes. A layer is a whole 2D
    // image, one cube face or one volume slice.
    UINT width = 0, height = 0;
    std::vector<uint8_t> px;
    const uint8_t* at(UINT x, UINT y) const { return &px[(size_t(y) * width + x) * 4]; }
};

// Turns pixels equal to the key into transparent black; key 0 switches this off. Alpha takes part
// in the comparison: 0xFFFF00FF matches opaque magenta but not a half-transparent one. It has to
// run before scaling and mip building, as filtered pixels would no longer equal the key.
void applyColorKey(Layer& l, D3DCOLOR key) {
    if (key == 0)
        return;
    for (size_t i = 0; i < l.px.size(); i += 4) {
        const uint32_t argb = (uint32_t(l.px[i + 3]) << 24) | (uint32_t(l.px[i + 2]) << 16) |
                              (uint32_t(l.px[i + 1]) << 8) | l.px[i];
        if (argb == key)
            std::memset(&l.px[i], 0, 4);
    }
}

// Resampling to another size: point for NONE and POINT, bilinear otherwise.
Layer resample(const Layer& src, UINT w, UINT h, DWORD filter) {
    Layer out;
    out.width = w;
    out.height = h;
    out.px.resize(size_t(w) * h * 4);
    // The low byte names the filter kind; the bits above it are modifier flags that play no part
    // here.
    const DWORD kind = filter & 0xFF;
    const bool point = kind == D3DX_FILTER_NONE || kind == D3DX_FILTER_POINT;
    for (UINT y = 0; y < h; ++y) {
        for (UINT x = 0; x < w; ++x) {
            uint8_t* d = &out.px[(size_t(y) * w + x) * 4];
            if (point) {
                // Maps by truncation, so going from 4 pixels to 2 picks columns 0 and 2. The
                // product is formed in 64 bits to keep it from overflowing.
                const UINT sx = UINT(uint64_t(x) * src.width / w), sy = UINT(uint64_t(y) * src.height / h);
                std::memcpy(d, src.at(sx, sy), 4);
                continue;
            }
            // Maps pixel centres, not corners. Going from 2 pixels to 4, x = 1 lands at 1.5 * 2 /
            // 4 - 0.5 = 0.25, a quarter of the way from source pixel 0 to pixel 1. For x = 0 the
            // result is -0.25, which the max raises to 0.
            const float fx = std::max(0.0f, (x + 0.5f) * src.width / w - 0.5f);
            const float fy = std::max(0.0f, (y + 0.5f) * src.height / h - 0.5f);
            const UINT x0 = std::min(src.width - 1, UINT(fx)), y0 = std::min(src.height - 1, UINT(fy));
            // At the right and bottom edges the second neighbour is the last pixel itself, so the
            // blend there reduces to that pixel.
            const UINT x1 = std::min(src.width - 1, x0 + 1), y1 = std::min(src.height - 1, y0 + 1);
            const float tx = fx - float(x0), ty = fy - float(y0);
            for (int c = 0; c < 4; ++c) {
                const float top = src.at(x0, y0)[c] + (src.at(x1, y0)[c] - src.at(x0, y0)[c]) * tx;
                const float bottom = src.at(x0, y1)[c] + (src.at(x1, y1)[c] - src.at(x0, y1)[c]) * tx;
                // The 0.5 makes the cast round to nearest, and the clamp keeps 255.5 from leaving
                // the byte range.
                d[c] = uint8_t(std::clamp(top + (bottom - top) * ty + 0.5f, 0.0f, 255.0f));
            }
        }
    }
    return out;
}

// The next mip level: each pixel the average of its 2x2 source block (an odd
// last row or column pairs with itself).
Layer halve(const Layer& src) {
    Layer out;
    // A side never drops below 1, so a 4x1 layer goes on to 2x1 and then 1x1.
    out.width = std::max(1u, src.width / 2);
    out.height = std::max(1u, src.height / 2);
    out.px.resize(size_t(out.width) * out.height * 4);
    const size_t srcRow = size_t(src.width) * 4;
    for (UINT y = 0; y < out.height; ++y) {
        const uint8_t* row0 = src.px.data() + size_t(std::min(src.height - 1, y * 2)) * srcRow;
        const uint8_t* row1 = src.px.data() + size_t(std::min(src.height - 1, y * 2 + 1)) * srcRow;
        uint8_t* d = out.px.data() + size_t(y) * out.width * 4;
        for (UINT x = 0; x < out.width; ++x, d += 4) {
            // For a source one pixel wide both indices are 0, and the same column is averaged with
            // itself.
            const size_t x0 = size_t(std::min(src.width - 1, x * 2)) * 4;
            const size_t x1 = size_t(std::min(src.width - 1, x * 2 + 1)) * 4;
            for (size_t c = 0; c < 4; ++c) {
                const uint32_t sum = uint32_t(row0[x0 + c]) + row0[x1 + c] + row1[x0 + c] + row1[x1 + c];
                // Adding 2 rounds to nearest: 10, 20, 30 and 41 add up to 101, and 103 / 4 is 25.
                d[c] = uint8_t((sum + 2) / 4);
            }
        }
    }
    return out;
}

bool writeLayer(const Layer& l, D3DFORMAT format, uint8_t* bits, INT pitch) {
    // The layer's B, G, R, A bytes are already the memory order of these two.
    if (format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8) {
        const size_t row = size_t(l.width) * 4;
        // Copied row by row, since the pitch of a locked level may be larger than the row of
        // pixels.
        for (UINT y = 0; y < l.height; ++y)
            std::memcpy(bits + size_t(pitch) * y, l.px.data() + row * y, row);
        return true;
    }
    const uint32_t bpp = bytesPerPixel(format);
    for (UINT y = 0; y < l.height; ++y)
        for (UINT x = 0; x < l.width; ++x)
            if (!packPixel(format, l.at(x, y), bits + size_t(pitch) * y + size_t(x) * bpp))
                return false;
    return true;
}

void fillInfo(const ImageHeader& h, D3DXIMAGE_INFO* info) {
    if (!info)
        return;
    info->Width = h.width;
    info->Height = h.height;
    info->Depth = h.depth;
    info->MipLevels = h.mipLevels;
    info->Format = h.format;
    info->ResourceType = h.kind == ImageKind::Cube     ? D3DRTYPE_CUBETEXTURE
                         : h.kind == ImageKind::Volume ? D3DRTYPE_VOLUMETEXTURE
                                                       : D3DRTYPE_TEXTURE;
    // The cast relies on fileType using the same numbers as D3DXIMAGE_FILEFORMAT.
    info->ImageFileFormat = static_cast<D3DXIMAGE_FILEFORMAT>(h.fileType);
}

// Decodes an image into layers with the colour key already applied. On false the reason is in
// t_lastError, so callers only return a code. The stored texels are handed over only if the caller
// passes a place for them.
bool decodeToLayers(const void* data, UINT size, D3DCOLOR colorKey, ImageHeader& header,
                    std::vector<Layer>& layers, StoredLevels* stored = nullptr) {
    DecodedImage img;
    std::string error;
    try {
        if (!data || !decodeImage(data, size, img, error)) {
            t_lastError = data ? error : "no data";
            return false;
        }
        header = img.header;
        layers.resize(img.layers);
        for (uint32_t i = 0; i < img.layers; ++i) {
            layers[i].width = img.header.width;
            layers[i].height = img.header.height;
            if (img.layers == 1 && img.pixels.size() == img.layerBytes()) {
                layers[i].px = std::move(img.pixels); // a single layer is the whole image
            } else {
                // Layers lie one after another in the decoded buffer, so layer i starts i *
                // layerBytes() in.
                const uint8_t* start = img.pixels.data() + img.layerBytes() * i;
                layers[i].px.assign(start, start + img.layerBytes());
            }
            applyColorKey(layers[i], colorKey);
        }
        if (stored)
            *stored = std::move(img.stored);
    } catch (const std::bad_alloc&) {
        t_lastError = "out of memory";
        return false;
    }
    return true;
}

// Writes a layer's chain into levels: level 0 scaled to the texture size,
// every further level halved from the one before.
template <class LockFn, class UnlockFn>
bool fillChain(Layer top, UINT width, UINT height, DWORD filter, UINT levels, D3DFORMAT format, LockFn lock,
               UnlockFn unlock) {
    // Scaling happens once, before the loop. The later levels then get their sizes from halve,
    // which halves with a minimum of 1 just as the texture's own levels do. The layer is passed by
    // value and replaced level by level; callers move theirs in to spare a copy.
    if (top.width != width || top.height != height)
        top = resample(top, width, height, filter);
    for (UINT level = 0; level < levels; ++level) {
        // halve allocates and may throw, so it runs while no level is locked.
        if (level > 0)
            top = halve(top);
        D3DLOCKED_RECT lr;
        if (FAILED(lock(level, &lr)))
            return false;
        const bool written = writeLayer(top, format, static_cast<uint8_t*>(lr.pBits), lr.Pitch);
        // Unlocked before the result is looked at, so a failed write does not leave the level
        // locked.
        unlock(level);
        if (!written)
            return false;
    }
    return true;
}

// A texture made in the file's own format at the file's size takes the
// file's texels as stored (no colour key) for the levels the file has.
template <class LockFn, class UnlockFn>
bool writeStored(const StoredLevels& stored, UINT layer, D3DFORMAT format, UINT width, UINT height, D3DCOLOR colorKey,
                 UINT levels, LockFn lock, UnlockFn unlock) {
    // True here means there is nothing to copy, not that something was copied: the levels written
    // by fillChain simply stay. A colour key rules the copy out, because the stored texels would
    // bring the keyed colour back.
    if (stored.format != format || format == D3DFMT_UNKNOWN || colorKey != 0)
        return true;
    // Runs after fillChain and replaces only the levels the file has. With 3 stored levels and a
    // texture of 7, levels 0 to 2 come from the file and 3 to 6 remain the computed ones.
    for (UINT m = 0; m < levels && m < stored.mips; ++m) {
        // Levels are grouped by layer: with 3 mips, level 1 of face 2 is entry 2 * 3 + 1 = 7.
        const std::vector<uint8_t>& bytes = stored.levels[size_t(layer) * stored.mips + m];
        const UINT rows = std::max(1u, height >> m);
        if (m == 0 && (ddsLevelBytes(format, width, height) != bytes.size()))
            return true; // the texture has another size
        // One row per pixel line holds because fitLoadFormat never picks a block-compressed
        // format, and format equals stored.format here.
        const size_t rowBytes = bytes.size() / rows;
        D3DLOCKED_RECT lr;
        if (FAILED(lock(m, &lr)))
            return false;
        for (UINT y = 0; y < rows; ++y)
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + size_t(lr.Pitch) * y, bytes.data() + rowBytes * y, rowBytes);
        unlock(m);
    }
    return true;
}

// The texels of a rectangle of a surface as stored, rows packed; DXT
// surfaces only whole.
bool readStoredRect(IDirect3DSurface9* surface, const D3DSURFACE_DESC& desc, const RECT& r,
                    std::vector<uint8_t>& out) {
    const UINT w = UINT(r.right - r.left), h = UINT(r.bottom - r.top);
    const bool blocks = d3d9::formatInfo(desc.Format) && d3d9::formatInfo(desc.Format)->blockBytes;
    // Compressed texels exist only as 4x4 blocks, so an arbitrary rectangle could cut through
    // them.
    if (blocks && (w != desc.Width || h != desc.Height)) {
        t_lastError = "a compressed surface is saved whole";
        return false;
    }
    const uint64_t total = ddsLevelBytes(desc.Format, w, h);
    // ddsLevelBytes returning 0 also has to be caught before the division by rows below.
    if (total == 0) {
        t_lastError = "no DDS form for the surface format";
        return false;
    }
    // For compressed formats a row is a row of blocks, rounded up: a height of 10 pixels makes 3.
    const UINT rows = blocks ? (h + 3u) / 4u : h;
    const size_t rowBytes = size_t(total / rows);
    D3DLOCKED_RECT lr;
    if (FAILED(surface->LockRect(&lr, blocks ? nullptr : &r, D3DLOCK_READONLY))) {
        t_lastError = "cannot read the surface";
        return false;
    }
    out.resize(size_t(total));
    // The output leaves out the padding that the surface's pitch may add after each row.
    for (UINT y = 0; y < rows; ++y)
        std::memcpy(out.data() + rowBytes * y, static_cast<const uint8_t*>(lr.pBits) + size_t(lr.Pitch) * y, rowBytes);
    surface->UnlockRect();
    return true;
}

// Writes to a temporary file and renames it over the target, so a reader finds either the old
// contents or the complete new ones. Existing contents survive a failed write.
bool writeFileAtomically(const wchar_t* path, const std::vector<uint8_t>& bytes) {
    std::string host;
    if (!win32::resolvePath(path, host, true)) {
        t_lastError = "cannot resolve the path";
        return false;
    }
    // Appending to the full path keeps the temporary file in the target's directory, where rename
    // can replace the target in one step. The process id keeps two processes that save the same
    // file from sharing a temporary one.
    const std::string temp = host + ".tmp" + std::to_string(::getpid());
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        t_lastError = "cannot create " + temp;
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The data is forced to disk before the rename; otherwise a crash soon afterwards could leave
    // the new name on a file whose contents never arrived.
    const bool flushed = std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
    // Closed in a statement of its own so that it happens even if writing failed, and checked
    // because a late write error may only show up here.
    const bool closed = std::fclose(f) == 0;
    if (!written || !flushed || !closed || std::rename(temp.c_str(), host.c_str()) != 0) {
        std::remove(temp.c_str());
        t_lastError = "cannot write " + host;
        return false;
    }
    return true;
}

} // namespace
} // namespace d3dx

using namespace d3dx;

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
    if (!data || size == 0 || !info)
        return fail(D3DERR_INVALIDCALL, "no data");
    ImageHeader h;
    std::string error;
    // Only the header is parsed, so asking for the size of a large image does not decode its
    // pixels. On failure info is left as it was.
    if (!readImageHeader(data, size, h, error))
        return fail(D3DERR_INVALIDCALL, error);
    fillInfo(h, info);
    return ok();
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
    if (!texture)
        return fail(D3DERR_INVALIDCALL, "no output");
    // With both sides unspecified the texture is 256x256. With one unspecified it becomes square:
    // a default width and a height of 128 give 128x128.
    if (isDefaultSize(width) && isDefaultSize(height))
        width = height = 256;
    else if (isDefaultSize(width))
        width = height;
    else if (isDefaultSize(height))
        height = width;
    // No file is involved, so D3DX_FROM_FILE is resolved with a count of 1 and means a single
    // level.
    const HRESULT hr = IDirect3DTexture9::create(device, width, height, mipsFor(mipLevels, 1), usage,
                                                 fitFormat(format, usage), pool, texture);
    return FAILED(hr) ? fail(hr, "cannot create a texture of that size or format") : ok();
}

HRESULT D3DXCreateCubeTexture(IDirect3DDevice9* device, UINT size, UINT mipLevels, DWORD usage,
                              D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** texture) {
    if (!texture)
        return fail(D3DERR_INVALIDCALL, "no output");
    if (isDefaultSize(size))
        size = 256;
    const HRESULT hr = IDirect3DCubeTexture9::create(device, size, mipsFor(mipLevels, 1), usage,
                                                     fitFormat(format, usage), pool, texture);
    return FAILED(hr) ? fail(hr, "cannot create a cube texture of that size or format") : ok();
}

HRESULT D3DXCreateVolumeTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT depth, UINT mipLevels,
                                DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DVolumeTexture9** texture) {
    if (!texture)
        return fail(D3DERR_INVALIDCALL, "no output");
    // Each side is defaulted on its own here, unlike in D3DXCreateTexture: a default width with a
    // height of 64 gives 256x64.
    if (isDefaultSize(width))
        width = 256;
    if (isDefaultSize(height))
        height = 256;
    if (isDefaultSize(depth))
        depth = 1;
    const HRESULT hr = IDirect3DVolumeTexture9::create(device, width, height, depth, mipsFor(mipLevels, 1),
                                                       usage, fitFormat(format, usage), pool, texture);
    return FAILED(hr) ? fail(hr, "cannot create a volume texture of that size or format") : ok();
}

// Decodes the image, creates a texture of the chosen size and format, then fills it in two passes:
// fillChain computes each level from the decoded pixels, and writeStored overwrites with the
// file's texels where they fit. The output pointer is set to null first and receives the texture
// only after both passes succeed, so the caller never sees a half-filled one.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*,
                                            IDirect3DTexture9** texture) {
    (void)mipFilter;
    if (!texture)
        return fail(D3DERR_INVALIDCALL, "no output");
    *texture = nullptr;
    ImageHeader h;
    std::vector<Layer> layers;
    StoredLevels stored;
    if (!decodeToLayers(data, size, colorKey, h, layers, &stored))
        return D3DERR_INVALIDCALL;
    if (h.kind != ImageKind::Texture2D)
        return fail(D3DERR_INVALIDCALL, "a cube or volume image is no 2D texture");
    const UINT w = isDefaultSize(width) ? h.width : width;
    const UINT hh = isDefaultSize(height) ? h.height : height;
    const D3DFORMAT wanted = (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) ? h.format : format;
    // X8R8G8B8 is the one file format treated as having no alpha; this matters only if the
    // fallback in fitLoadFormat is taken.
    const D3DFORMAT fmt = fitLoadFormat(wanted, h.format != D3DFMT_X8R8G8B8, usage);
    IDirect3DTexture9* tex = nullptr;
    const HRESULT hr =
        IDirect3DTexture9::create(device, w, hh, mipsFor(mipLevels, h.mipLevels), usage, fmt, pool, &tex);
    if (FAILED(hr))
        return fail(hr, "cannot create a texture for the image");
    bool filled = false;
    try {
        // The lambdas hide which texture type is being locked, so the fill templates serve 2D
        // textures and cube faces alike.
        auto lock = [&](UINT l, D3DLOCKED_RECT* lr) { return tex->LockRect(l, lr, nullptr, 0); };
        auto unlock = [&](UINT l) { tex->UnlockRect(l); };
        // The && keeps this order: the stored texels must come second, or the computed levels
        // would replace them.
        filled = fillChain(std::move(layers[0]), w, hh, filter, tex->GetLevelCount(), fmt, lock, unlock) &&
                 writeStored(stored, 0, fmt, w, hh, colorKey, tex->GetLevelCount(), lock, unlock);
    } catch (const std::bad_alloc&) {
        filled = false;
    }
    if (!filled) {
        // Drops the only reference, which frees the texture. A failed lock and a failed allocation
        // are reported with the same code.
        tex->Release();
        return fail(E_OUTOFMEMORY, "cannot fill the texture");
    }
    fillInfo(h, srcInfo);
    *texture = tex;
    return ok();
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture) {
    // The defaults take size and format from the file, build a full mip chain and apply no colour
    // key. At the file's own size the filter has nothing to do in level 0.
    return D3DXCreateTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT,
                                               0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_TRIANGLE,
                                               D3DX_FILTER_BOX, 0, nullptr, nullptr, texture);
}

HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT dataSize,
                                                UINT size, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                                D3DPOOL pool, DWORD filter, DWORD, D3DCOLOR colorKey,
                                                D3DXIMAGE_INFO* srcInfo, PALETTEENTRY*,
                                                IDirect3DCubeTexture9** texture) {
    if (!texture)
        return fail(D3DERR_INVALIDCALL, "no output");
    *texture = nullptr;
    ImageHeader h;
    std::vector<Layer> layers;
    StoredLevels stored;
    if (!decodeToLayers(data, dataSize, colorKey, h, layers, &stored))
        return D3DERR_INVALIDCALL;
    // Six layers are required because layer i becomes face i in the order of D3DCUBEMAP_FACES.
    if (h.kind != ImageKind::Cube || layers.size() != 6)
        return fail(D3DERR_INVALIDCALL, "the image is no cube map");
    const UINT edge = isDefaultSize(size) ? h.width : size;
    const D3DFORMAT wanted = (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) ? h.format : format;
    // A cube map falls back to a format with alpha whatever the file holds.
    const D3DFORMAT fmt = fitLoadFormat(wanted, true, usage);
    IDirect3DCubeTexture9* tex = nullptr;
    const HRESULT hr =
        IDirect3DCubeTexture9::create(device, edge, mipsFor(mipLevels, h.mipLevels), usage, fmt, pool, &tex);
    if (FAILED(hr))
        return fail(hr, "cannot create a cube texture for the image");
    bool filled = true;
    try {
        // Stops at the first face that fails. Each layer is moved into fillChain once and is not
        // needed afterwards.
        for (UINT face = 0; face < 6 && filled; ++face) {
            const auto f = static_cast<D3DCUBEMAP_FACES>(face);
            auto lock = [&](UINT l, D3DLOCKED_RECT* lr) { return tex->LockRect(f, l, lr, nullptr, 0); };
            auto unlock = [&](UINT l) { tex->UnlockRect(f, l); };
            filled =
                fillChain(std::move(layers[face]), edge, edge, filter, tex->GetLevelCount(), fmt, lock, unlock) &&
                writeStored(stored, face, fmt, edge, edge, colorKey, tex->GetLevelCount(), lock, unlock);
        }
    } catch (const std::bad_alloc&) {
        filled = false;
    }
    if (!filled) {
        tex->Release();
        return fail(E_OUTOFMEMORY, "cannot fill the cube texture");
    }
    fillInfo(h, srcInfo);
    *texture = tex;
    return ok();
}

HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT dataSize,
                                                  UINT width, UINT height, UINT depth, UINT mipLevels,
                                                  DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                                  DWORD, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                                  PALETTEENTRY*, IDirect3DVolumeTexture9** texture) {
    if (!texture)
        return fail(D3DERR_INVALIDCALL, "no output");
    *texture = nullptr;
    ImageHeader h;
    std::vector<Layer> layers;
    if (!decodeToLayers(data, dataSize, colorKey, h, layers))
        return D3DERR_INVALIDCALL;
    // A plain 2D image is accepted and treated as a volume of its single layer.
    if (h.kind == ImageKind::Cube)
        return fail(D3DERR_INVALIDCALL, "a cube map is no volume");
    const UINT w = isDefaultSize(width) ? h.width : width;
    const UINT hh = isDefaultSize(height) ? h.height : height;
    const UINT d = isDefaultSize(depth) ? UINT(layers.size()) : depth;
    const D3DFORMAT wanted = (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) ? h.format : format;
    const D3DFORMAT fmt = fitLoadFormat(wanted, h.format != D3DFMT_X8R8G8B8, usage);
    // Only the top level is filled from the image; a volume chain is not built here.
    (void)mipLevels;
    IDirect3DVolumeTexture9* tex = nullptr;
    // One level is requested explicitly, and the flag for generated levels is masked out to match.
    const HRESULT hr = IDirect3DVolumeTexture9::create(device, w, hh, d, 1, usage & ~D3DUSAGE_AUTOGENMIPMAP,
                                                       fmt, pool, &tex);
    if (FAILED(hr))
        return fail(hr, "cannot create a volume texture for the image");
    D3DLOCKED_BOX box;
    bool filled = SUCCEEDED(tex->LockBox(0, &box, nullptr, 0));
    if (filled) {
        try {
            for (UINT z = 0; z < d && filled; ++z) {
                // If the volume is deeper than the image, the last slice repeats: with 4 layers
                // and a depth of 6, slices 4 and 5 both show layer 3. That is why the layer is
                // copied and not moved. A shallower volume leaves the surplus layers out.
                Layer slice = layers[std::min<size_t>(z, layers.size() - 1)];
                if (slice.width != w || slice.height != hh)
                    slice = resample(slice, w, hh, filter);
                filled = writeLayer(slice, fmt, static_cast<uint8_t*>(box.pBits) + size_t(box.SlicePitch) * z,
                                    box.RowPitch);
            }
        } catch (const std::bad_alloc&) {
            filled = false;
        }
        // The exception is caught inside the locked section, so this unlock is reached on failure
        // as well.
        tex->UnlockBox(0);
    }
    if (!filled) {
        tex->Release();
        return fail(E_OUTOFMEMORY, "cannot fill the volume texture");
    }
    fillInfo(h, srcInfo);
    *texture = tex;
    return ok();
}

HRESULT D3DXSaveSurfaceToFileW(const wchar_t* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY*, const RECT* srcRect) {
    if (!path || !surface)
        return fail(D3DERR_INVALIDCALL, "no path or surface");
    if (format != D3DXIFF_PNG && format != D3DXIFF_DDS)
        return fail(D3DERR_INVALIDCALL, "only PNG and DDS files are written");
    D3DSURFACE_DESC desc;
    if (FAILED(surface->GetDesc(&desc)))
        return fail(D3DERR_INVALIDCALL, "no surface description");
    RECT r{0, 0, LONG(desc.Width), LONG(desc.Height)};
    if (srcRect)
        r = *srcRect;
    // Right and bottom are exclusive. The signed comparisons come first and prove both positive,
    // so the conversions to UINT cannot turn a negative edge into a huge one.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || UINT(r.right) > desc.Width ||
        UINT(r.bottom) > desc.Height)
        return fail(D3DERR_INVALIDCALL, "rectangle outside the surface");
    const UINT w = UINT(r.right - r.left), h = UINT(r.bottom - r.top);
    std::vector<uint8_t> file;
    std::string error;
    // DDS takes the texels as stored, in the surface's format. PNG goes through unpackPixel and so
    // ends up with 8 bits per channel.
    if (format == D3DXIFF_DDS) {
        std::vector<std::vector<uint8_t>> levels(1);
        try {
            if (!readStoredRect(surface, desc, r, levels[0]))
                return D3DERR_INVALIDCALL;
        } catch (const std::bad_alloc&) {
            return fail(E_OUTOFMEMORY, "out of memory");
        }
        if (!encodeDds(desc.Format, w, h, levels, file, error))
            return fail(D3DERR_INVALIDCALL, error);
    } else {
        // Settles for the whole surface that unpackPixel knows the format, which is why the loop
        // below ignores its result.
        if (!isConvertibleFormat(desc.Format))
            return fail(D3DERR_INVALIDCALL, "the surface format cannot be saved");
        std::vector<uint8_t> bgra;
        try {
            // Allocated before the lock, so running out of memory cannot leave the surface locked.
            bgra.resize(size_t(w) * h * 4);
        } catch (const std::bad_alloc&) {
            return fail(E_OUTOFMEMORY, "out of memory");
        }
        D3DLOCKED_RECT lr;
        if (FAILED(surface->LockRect(&lr, &r, D3DLOCK_READONLY)))
            return fail(D3DERR_INVALIDCALL, "cannot read the surface");
        const uint32_t bpp = bytesPerPixel(desc.Format);
        // The locked pointer already refers to the rectangle's top-left pixel, so x and y count
        // from 0.
        for (UINT y = 0; y < h; ++y)
            for (UINT x = 0; x < w; ++x)
                unpackPixel(desc.Format,
                            static_cast<const uint8_t*>(lr.pBits) + size_t(lr.Pitch) * y + size_t(x) * bpp,
                            &bgra[(size_t(y) * w + x) * 4]);
        surface->UnlockRect();
        if (!encodePng(bgra.data(), w, h, size_t(w) * 4, hasAlphaChannel(desc.Format), file, error))
            return fail(E_FAIL, error);
    }
    // The reason was recorded by writeFileAtomically; calling fail here would replace it.
    if (!writeFileAtomically(path, file))
        return E_FAIL;
    return ok();
}

HRESULT D3DXSaveTextureToFileW(const wchar_t* path, D3DXIMAGE_FILEFORMAT format,
                               IDirect3DBaseTexture9* texture, const PALETTEENTRY* palette) {
    // The type check is what makes the static_cast below valid.
    if (!texture || texture->GetType() != D3DRTYPE_TEXTURE)
        return fail(D3DERR_INVALIDCALL, "only 2D textures are saved");
    auto* tex = static_cast<IDirect3DTexture9*>(texture);
    if (format != D3DXIFF_DDS) {
        IDirect3DSurface9* surface = nullptr;
        // For formats other than DDS only level 0 is saved. The surface comes with a reference,
        // released once the save is done.
        if (FAILED(tex->GetSurfaceLevel(0, &surface)))
            return fail(D3DERR_INVALIDCALL, "no level 0");
        const HRESULT hr = D3DXSaveSurfaceToFileW(path, format, surface, palette, nullptr);
        surface->Release();
        return hr;
    }
    if (!path)
        return fail(D3DERR_INVALIDCALL, "no path");
    // Every level, as stored.
    std::vector<std::vector<uint8_t>> levels(tex->GetLevelCount());
    try {
        for (UINT l = 0; l < levels.size(); ++l) {
            IDirect3DSurface9* surface = nullptr;
            D3DSURFACE_DESC desc;
            if (FAILED(tex->GetSurfaceLevel(l, &surface)))
                return fail(D3DERR_INVALIDCALL, "a level cannot be read");
            surface->GetDesc(&desc);
            const bool read = readStoredRect(surface, desc, RECT{0, 0, LONG(desc.Width), LONG(desc.Height)}, levels[l]);
            // Released before the result is tested, so a failed read does not leak the level.
            surface->Release();
            if (!read)
                return D3DERR_INVALIDCALL;
        }
    } catch (const std::bad_alloc&) {
        return fail(E_OUTOFMEMORY, "out of memory");
    }
    std::vector<uint8_t> file;
    std::string error;
    if (!encodeDds(tex->format(), tex->width(), tex->height(), levels, file, error))
        return fail(D3DERR_INVALIDCALL, error);
    if (!writeFileAtomically(path, file))
        return E_FAIL;
    return ok();
}

HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dst, const PALETTEENTRY*, const RECT* dstRect,
                                   IDirect3DSurface9* src, const PALETTEENTRY*, const RECT* srcRect, DWORD,
                                   D3DCOLOR colorKey) {
    if (!dst || !src)
        return fail(D3DERR_INVALIDCALL, "no surface");
    D3DSURFACE_DESC sd, dd;
    if (FAILED(src->GetDesc(&sd)) || FAILED(dst->GetDesc(&dd)))
        return fail(D3DERR_INVALIDCALL, "no surface description");
    const RECT s = srcRect ? *srcRect : RECT{0, 0, LONG(sd.Width), LONG(sd.Height)};
    const RECT d = dstRect ? *dstRect : RECT{0, 0, LONG(dd.Width), LONG(dd.Height)};
    // Only the sizes have to agree; the two rectangles may lie at different places.
    if (s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top)
        return fail(D3DERR_INVALIDCALL, "surfaces are copied without scaling");
    // Equal formats without a colour key need no conversion, so rows are copied byte for byte and
    // keep precision that 8 bits per channel would lose.
    const bool same = sd.Format == dd.Format && colorKey == 0;
    if (!same && (!isConvertibleFormat(sd.Format) || !isConvertibleFormat(dd.Format)))
        return fail(D3DERR_INVALIDCALL, "no conversion between these formats");
    D3DLOCKED_RECT from, to;
    if (FAILED(src->LockRect(&from, &s, D3DLOCK_READONLY)))
        return fail(D3DERR_INVALIDCALL, "cannot read the source");
    if (FAILED(dst->LockRect(&to, &d, 0))) {
        // The source is already locked at this point and has to be let go before returning.
        src->UnlockRect();
        return fail(D3DERR_INVALIDCALL, "cannot write the destination");
    }
    const UINT w = UINT(s.right - s.left), h = UINT(s.bottom - s.top);
    const uint32_t sb = bytesPerPixel(sd.Format), db = bytesPerPixel(dd.Format);
    for (UINT y = 0; y < h; ++y) {
        const uint8_t* sp = static_cast<const uint8_t*>(from.pBits) + size_t(from.Pitch) * y;
        uint8_t* dp = static_cast<uint8_t*>(to.pBits) + size_t(to.Pitch) * y;
        if (same) {
            std::memcpy(dp, sp, size_t(w) * sb);
            continue;
        }
        for (UINT x = 0; x < w; ++x) {
            uint8_t px[4];
            unpackPixel(sd.Format, sp + size_t(x) * sb, px);
            const uint32_t argb =
                (uint32_t(px[3]) << 24) | (uint32_t(px[2]) << 16) | (uint32_t(px[1]) << 8) | px[0];
            // The key is compared after unpacking, so for a source without alpha, which unpacks to
            // 255, it must have 0xFF in its top byte to match.
            if (colorKey != 0 && argb == colorKey)
                std::memset(px, 0, 4);
            packPixel(dd.Format, px, dp + size_t(x) * db);
        }
    }
    dst->UnlockRect();
    src->UnlockRect();
    return ok();
}
