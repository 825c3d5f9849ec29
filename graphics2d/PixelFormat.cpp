/*
 * Converts single pixels between packed Direct3D 9 layouts and four floats in the order red,
 * green, blue, alpha. decodePixel and encodePixel are inverses up to precision and dropped
 * channels, built on memcpy accessors, quantising helpers and the pair floatToHalf and
 * halfToFloat. The switches of both and of pixelFormatSize cover the same formats, so a size of 0
 * tells a caller that the other two will return false, and a new format belongs in all three. The
 * caller supplies pixelFormatSize bytes for the pixel.
 */
#include "graphics2d/PixelFormat.h"

#include <cmath>
#include <cstring>

namespace Ostrel {

namespace {

// These accessors use memcpy because p may not be aligned for the wider type. Values are in the
// machine's byte order.
uint16_t rd16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}
uint32_t rd32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
float rdf(const uint8_t* p) {
    float v;
    std::memcpy(&v, p, 4);
    return v;
}
void wr16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}
void wr32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
void wrf(uint8_t* p, float v) {
    std::memcpy(p, &v, 4);
}

float clamp01(float v) {
    if (!(v > 0.0f)) // NaN too
        return 0.0f;
    return v < 1.0f ? v : 1.0f;
}

// Clamped, scaled and truncated towards zero.
uint32_t scaled(float v, float scale) {
    // 0.5 at scale 255 is 127.5 and gives 127; full scale needs an input of at least 1.
    return static_cast<uint32_t>(clamp01(v) * scale);
}

// The D3DCOLOR rule: ends saturate, the rest rounds to nearest.
uint32_t byteRounded(float v) {
    if (v >= 1.0f)
        return 255u;
    // NaN fails the test above and is caught by this negated one, before a cast that is undefined
    // for it.
    if (!(v > 0.0f))
        return 0u;
    // 0.5 becomes 127.5 + 0.5 and so 128, where scaled() gives 127.
    return static_cast<uint32_t>(v * 255.0f + 0.5f);
}

// (v - 0.5) x 65535, truncated, kept as a signed 16-bit word.
uint16_t signedWord(float v) {
    // 0.5 maps to 0, 1 to 32767 and 0 to -32767; the V16U16 case of decodePixel reverses this.
    float s = (v - 0.5f) * 65535.0f;
    if (std::isnan(s))
        s = 0.0f;
    // Casting a float outside the int32_t range is undefined, so huge values and infinities are
    // limited first. 2147483520 is the largest float below 2^31.
    if (s > 2147483520.0f)
        s = 2147483520.0f;
    if (s < -2147483648.0f)
        s = -2147483648.0f;
    return static_cast<uint16_t>(static_cast<int32_t>(s));
}

} // namespace

uint32_t pixelFormatSize(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_R8G8B8:
        return 3;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_G16R16:
    case D3DFMT_V16U16:
    case D3DFMT_G16R16F:
    case D3DFMT_R32F:
        return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8L8:
    case D3DFMT_L16:
    case D3DFMT_R16F:
        return 2;
    case D3DFMT_A16B16G16R16:
    case D3DFMT_A16B16G16R16F:
        return 8;
    case D3DFMT_A32B32G32R32F:
        return 16;
    default:
        return 0;
    }
}

// Results are gathered in locals and copied out at the end, so c stays untouched when the format
// is not handled.
bool decodePixel(D3DFORMAT format, const uint8_t* p, float* c) {
    float r = 0, g = 0, b = 0, a = 1;
    switch (format) {
    case D3DFMT_R8G8B8:
        // Blue lies at the lowest address.
        r = p[2] / 255.0f;
        g = p[1] / 255.0f;
        b = p[0] / 255.0f;
        break;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: {
        const uint32_t v = rd32(p);
        r = ((v >> 16) & 0xFFu) / 255.0f;
        g = ((v >> 8) & 0xFFu) / 255.0f;
        b = (v & 0xFFu) / 255.0f;
        // The top byte of X8R8G8B8 carries no alpha, so its content is ignored and the pixel reads
        // as opaque.
        a = format == D3DFMT_A8R8G8B8 ? (v >> 24) / 255.0f : 1.0f;
        break;
    }
    case D3DFMT_R5G6B5: {
        const uint32_t v = rd16(p);
        r = ((v >> 11) & 31u) / 31.0f;
        g = ((v >> 5) & 63u) / 63.0f;
        b = (v & 31u) / 31.0f;
        break;
    }
    case D3DFMT_X1R5G5B5: {
        const uint32_t v = rd16(p);
        r = ((v >> 10) & 31u) / 31.0f;
        g = ((v >> 5) & 31u) / 31.0f;
        b = (v & 31u) / 31.0f;
        break;
    }
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        // The low byte holds green and blue, the high byte alpha and red: bytes 0F F8 give alpha
        // 1, red 8/15, green 0 and blue 1.
        r = (p[1] & 15u) / 15.0f;
        g = (p[0] >> 4) / 15.0f;
        b = (p[0] & 15u) / 15.0f;
        a = format == D3DFMT_A4R4G4B4 ? (p[1] >> 4) / 15.0f : 1.0f;
        break;
    case D3DFMT_G16R16:
        r = rd16(p) / 65535.0f;
        g = rd16(p + 2) / 65535.0f;
        b = 0.0f;
        break;
    case D3DFMT_A16B16G16R16:
        r = rd16(p) / 65535.0f;
        g = rd16(p + 2) / 65535.0f;
        b = rd16(p + 4) / 65535.0f;
        a = rd16(p + 6) / 65535.0f;
        break;
    case D3DFMT_A8L8:
        r = g = b = p[0] / 255.0f;
        a = p[1] / 255.0f;
        break;
    case D3DFMT_V16U16:
        // The word is signed: 0 gives 0.5, 32767 just under 1, and -32768 falls slightly below 0.
        r = static_cast<int16_t>(rd16(p)) / 65535.0f + 0.5f;
        g = static_cast<int16_t>(rd16(p + 2)) / 65535.0f + 0.5f;
        b = 0.0f;
        break;
    case D3DFMT_L16:
        // The single channel fills alpha too, as in R16F and R32F; A8L8 has an alpha of its own.
        r = g = b = a = rd16(p) / 65535.0f;
        break;
    case D3DFMT_R16F:
        r = g = b = a = halfToFloat(rd16(p));
        break;
    case D3DFMT_G16R16F:
        r = halfToFloat(rd16(p));
        g = halfToFloat(rd16(p + 2));
        b = 0.0f;
        break;
    case D3DFMT_A16B16G16R16F:
        r = halfToFloat(rd16(p));
        g = halfToFloat(rd16(p + 2));
        b = halfToFloat(rd16(p + 4));
        a = halfToFloat(rd16(p + 6));
        break;
    case D3DFMT_R32F:
        r = g = b = a = rdf(p);
        break;
    case D3DFMT_A32B32G32R32F:
        r = rdf(p);
        g = rdf(p + 4);
        b = rdf(p + 8);
        a = rdf(p + 12);
        break;
    default:
        return false;
    }
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
    return true;
}

// Channels the format lacks are dropped, and luminance and one-channel formats take red alone. An
// unhandled format writes nothing.
bool encodePixel(D3DFORMAT format, const float* c, uint8_t* p) {
    const float r = c[0], g = c[1], b = c[2], a = c[3];
    switch (format) {
    case D3DFMT_R8G8B8:
        p[2] = uint8_t(scaled(r, 255.0f));
        p[1] = uint8_t(scaled(g, 255.0f));
        p[0] = uint8_t(scaled(b, 255.0f));
        return true;
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: // the alpha byte is stored for X8R8G8B8 too
        wr32(p, (byteRounded(a) << 24) | (byteRounded(r) << 16) | (byteRounded(g) << 8) | byteRounded(b));
        return true;
    case D3DFMT_R5G6B5:
        // 0.5 in all three channels gives 15, 31 and 15, packed as 0x7BEF. scaled() clamps, so no
        // field spills into its neighbour.
        wr16(p, uint16_t((scaled(r, 31.0f) << 11) | (scaled(g, 63.0f) << 5) | scaled(b, 31.0f)));
        return true;
    case D3DFMT_X1R5G5B5:
        wr16(p, uint16_t((scaled(r, 31.0f) << 10) | (scaled(g, 31.0f) << 5) | scaled(b, 31.0f)));
        return true;
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
        p[0] = uint8_t((scaled(g, 15.0f) << 4) | scaled(b, 15.0f));
        p[1] = uint8_t((scaled(a, 15.0f) << 4) | scaled(r, 15.0f));
        return true;
    case D3DFMT_G16R16:
        wr16(p, uint16_t(scaled(r, 65535.0f)));
        wr16(p + 2, uint16_t(scaled(g, 65535.0f)));
        return true;
    case D3DFMT_A16B16G16R16:
        wr16(p, uint16_t(scaled(r, 65535.0f)));
        wr16(p + 2, uint16_t(scaled(g, 65535.0f)));
        wr16(p + 4, uint16_t(scaled(b, 65535.0f)));
        wr16(p + 6, uint16_t(scaled(a, 65535.0f)));
        return true;
    case D3DFMT_A8L8:
        p[0] = uint8_t(scaled(r, 255.0f));
        p[1] = uint8_t(scaled(a, 255.0f));
        return true;
    case D3DFMT_V16U16:
        wr16(p, signedWord(r));
        wr16(p + 2, signedWord(g));
        return true;
    case D3DFMT_L16:
        wr16(p, uint16_t(scaled(r, 65535.0f)));
        return true;
    case D3DFMT_R16F:
        // Float formats are not clamped to 0..1, so negative and larger values survive.
        wr16(p, floatToHalf(r));
        return true;
    case D3DFMT_G16R16F:
        wr16(p, floatToHalf(r));
        wr16(p + 2, floatToHalf(g));
        return true;
    case D3DFMT_A16B16G16R16F:
        wr16(p, floatToHalf(r));
        wr16(p + 2, floatToHalf(g));
        wr16(p + 4, floatToHalf(b));
        wr16(p + 6, floatToHalf(a));
        return true;
    case D3DFMT_R32F:
        wrf(p, r);
        return true;
    case D3DFMT_A32B32G32R32F:
        wrf(p, r);
        wrf(p + 4, g);
        wrf(p + 8, b);
        wrf(p + 12, a);
        return true;
    default:
        return false;
    }
}

// Shifts the magnitude bits down to a 10-bit mantissa, truncating, then corrects the exponent by
// integer subtraction; the sign is kept apart until the end.
uint16_t floatToHalf(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    uint32_t m = bits & 0x7FFFFFFFu;
    if (m < 0x38800000u) {
        // Below the smallest normal half: scale so the shift below leaves magnitude x 2^24.
        const float magnitude = std::fabs(value);
        // 2^-15 becomes 2^22 here and 512 after the shift, the subnormal half 0x0200. Results stay
        // below 1024, so neither subtraction below applies.
        m = static_cast<uint32_t>(magnitude * 137438953472.0f); // 2^37
    } else if (m < 0x7F800000u && m > 0x477FE000u) {
        // 65504 is the largest finite half; finite values above it become infinity.
        m = 0x7F800000u;
    } else if (m > 0x7F800000u && m < 0x7F802000u) {
        m = 0x7F802000u; // a NaN whose mantissa the shift would lose
    }
    m >>= 13;
    // Just infinity and NaN get here, as 65504 is 0x23BFF after the shift. Their exponent must
    // drop from 255 to 31, which is twice 112, so both subtractions run: 0x3FC00, 0x23C00, 0x7C00.
    if (m >= 0x23C00u)
        m -= 0x1C000u;
    // Changes the exponent bias from 127 to 15, where 112 << 10 is 0x1C000: 1.0 arrives as 0x1FC00
    // and leaves as 0x3C00.
    if (m >= 1024u)
        m -= 0x1C000u;
    return static_cast<uint16_t>(m | sign);
}

float halfToFloat(uint16_t half) {
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 31u;
    const uint32_t mantissa = half & 1023u;
    uint32_t bits;
    if (exponent == 0) {
        // A subnormal half is a normal float, so the multiplication normalises it exactly. The
        // sign is added afterwards, which preserves negative zero.
        const float v = static_cast<float>(mantissa) * (1.0f / 16777216.0f); // 2^-24
        std::memcpy(&bits, &v, 4);
        bits |= sign;
    } else if (exponent == 31) {
        // Infinity has mantissa 0; a nonzero mantissa is carried over, so NaN stays NaN.
        bits = sign | 0x7F800000u | (mantissa << 13);
    } else {
        // Bias 15 becomes 127: 0x3C00 has exponent 15, and 15 + 112 = 127 gives 0x3F800000, which
        // is 1.0.
        bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    }
    float out;
    std::memcpy(&out, &bits, 4);
    return out;
}

} // namespace Ostrel
