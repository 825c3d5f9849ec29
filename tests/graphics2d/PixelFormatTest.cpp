/*
 * Checks the conversion of single pixels between stored bytes and four float channels, and the
 * half-float conversion. One list of formats drives the size and round-trip tests, while two
 * tables pin exact values for decoding and for encoding, because the two directions follow
 * different rules for rounding, clamping and absent channels. The helpers prefill their buffers
 * with marker values, so a channel or byte that a conversion leaves unwritten shows up as a
 * mismatch. No device is needed.
 */
#include "graphics2d/PixelFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace Ostrel;

namespace {

// The order matters: the size table in SizesOfTheKnownFormats is matched to this list by index, so
// a format added here needs its size at the same place there.
const D3DFORMAT kKnown[] = {D3DFMT_R8G8B8,       D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8,      D3DFMT_R5G6B5,
                            D3DFMT_X1R5G5B5,     D3DFMT_A4R4G4B4, D3DFMT_X4R4G4B4,      D3DFMT_G16R16,
                            D3DFMT_A16B16G16R16, D3DFMT_A8L8,     D3DFMT_V16U16,        D3DFMT_L16,
                            D3DFMT_R16F,         D3DFMT_G16R16F,  D3DFMT_A16B16G16R16F, D3DFMT_R32F,
                            D3DFMT_A32B32G32R32F};

struct Rgba {
    float r, g, b, a;
};

Rgba decode(D3DFORMAT f, const std::vector<uint8_t>& bytes) {
    // No expected colour in these tests uses -9, so a channel the decoder skips cannot pass by
    // chance.
    float c[4] = {-9, -9, -9, -9};
    EXPECT_TRUE(decodePixel(f, bytes.data(), c));
    return {c[0], c[1], c[2], c[3]};
}

std::vector<uint8_t> encode(D3DFORMAT f, Rgba c) {
    std::vector<uint8_t> out(pixelFormatSize(f), 0xEE);
    const float v[4] = {c.r, c.g, c.b, c.a};
    EXPECT_TRUE(encodePixel(f, v, out.data()));
    return out;
}

// Pixels are stored with the low byte first: the bytes 0x00, 0x3C give the word 0x3C00.
uint16_t word(const std::vector<uint8_t>& b, size_t i) {
    return uint16_t(b[2 * i] | (b[2 * i + 1] << 8));
}

// Equal but for the bits a format does not store faithfully: the X channels.
bool sameStoredBits(D3DFORMAT f, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    for (size_t i = 0; i < a.size(); ++i) {
        uint8_t mask = 0xFF;
        // The decoder reports alpha 1 for the X formats whatever the X bits hold, so those bits
        // cannot come back. Here they are the whole fourth byte; in the two-byte formats below
        // they are the top bit or the top nibble of the high byte.
        if (i == 3 && f == D3DFMT_X8R8G8B8)
            mask = 0;
        if (i == 1 && f == D3DFMT_X1R5G5B5)
            mask = 0x7F;
        if (i == 1 && f == D3DFMT_X4R4G4B4)
            mask = 0x0F;
        if ((a[i] & mask) != (b[i] & mask))
            return false;
    }
    return true;
}

// A half is a NaN when its five exponent bits are all set and its mantissa is not zero; with a
// zero mantissa it is an infinity, which does round-trip and is kept. One NaN word is enough to
// skip the whole pixel.
bool isNanHalfPattern(D3DFORMAT f, const std::vector<uint8_t>& b) {
    if (f != D3DFMT_R16F && f != D3DFMT_G16R16F && f != D3DFMT_A16B16G16R16F)
        return false;
    for (size_t i = 0; i < b.size() / 2; ++i)
        if ((word(b, i) & 0x7C00) == 0x7C00 && (word(b, i) & 0x3FF))
            return true;
    return false;
}

} // namespace

TEST(PixelFormat, SizesOfTheKnownFormats) {
    const uint32_t sizes[] = {3, 4, 4, 2, 2, 2, 2, 4, 8, 2, 4, 2, 2, 4, 8, 4, 16};
    for (size_t i = 0; i < std::size(kKnown); ++i)
        EXPECT_EQ(pixelFormatSize(kKnown[i]), sizes[i]) << kKnown[i];
    // An unsupported format has size 0, and both conversions refuse it. The sevens show that a
    // refused decode leaves the caller's colour alone.
    for (D3DFORMAT f : {D3DFMT_A1R5G5B5, D3DFMT_A8, D3DFMT_L8, D3DFMT_DXT5, D3DFMT_D24S8, D3DFMT_UNKNOWN}) {
        EXPECT_EQ(pixelFormatSize(f), 0u);
        uint8_t buf[16] = {};
        float c[4] = {7, 7, 7, 7};
        EXPECT_FALSE(decodePixel(f, buf, c));
        EXPECT_FALSE(encodePixel(f, c, buf));
        EXPECT_EQ(c[0], 7.0f);
    }
}

// Every stored bit pattern decodes to a colour that encodes back to the same bits.
TEST(PixelFormat, EveryFormatRoundTripsItsStoredBits) {
    for (D3DFORMAT f : kKnown) {
        // Trying every value of a wide pixel would take too long, so one word varies while the
        // other bytes stay at 0x3C. A three-byte pixel has (3 + 1) / 2 = 2 positions, the second
        // holding a single byte.
        const uint32_t size = pixelFormatSize(f);
        // Two-byte formats exhaustively; wider ones with each 16-bit word through its values.
        const uint32_t positions = size == 2 ? 1 : (size + 1) / 2;
        // A step of 5 gives 13108 values per word, and since 5 is odd the low byte still takes all
        // 256 values.
        const uint32_t stride = size == 2 ? 1 : 5;
        size_t checked = 0, failures = 0;
        std::vector<uint8_t> raw(size), back(size);
        for (uint32_t pos = 0; pos < positions; ++pos) {
            for (uint32_t v = 0; v < 65536; v += stride) {
                std::fill(raw.begin(), raw.end(), uint8_t(0x3C));
                raw[pos * 2] = uint8_t(v);
                // For the three-byte format the second position has no high byte, and writing one
                // would run past the buffer.
                if (pos * 2 + 1 < size)
                    raw[pos * 2 + 1] = uint8_t(v >> 8);
                if (isNanHalfPattern(f, raw))
                    continue;
                float c[4];
                // A refused decode is skipped as well, but it cannot go unnoticed: the count of
                // checked values below would then stay too low.
                if (!decodePixel(f, raw.data(), c) || std::isnan(c[0]) || std::isnan(c[1]) ||
                    std::isnan(c[2]) || std::isnan(c[3]))
                    continue; // NaN floats keep no defined payload
                encodePixel(f, c, back.data());
                bool same;
                if (f == D3DFMT_V16U16) {
                    // The 0.5 offset costs the truncating encoder at most one step.
                    same = std::abs(int(int16_t(word(back, 0))) - int(int16_t(word(raw, 0)))) <= 1 &&
                           std::abs(int(int16_t(word(back, 1))) - int(int16_t(word(raw, 1)))) <= 1;
                } else {
                    same = sameStoredBits(f, back, raw);
                }
                // The increment runs for every mismatch, so the total is right while only the
                // first three are reported in detail.
                if (!same && failures++ < 3)
                    ADD_FAILURE() << "format " << f << " word " << pos << " value " << v;
                ++checked;
            }
        }
        EXPECT_EQ(failures, 0u) << f;
        // Guards against a pass in which the skips above left nothing to compare.
        EXPECT_GT(checked, 10000u) << f;
    }
}

TEST(PixelFormat, DecodeTable) {
    struct Case {
        D3DFORMAT f;
        std::vector<uint8_t> bytes;
        Rgba c;
    };
    // Bytes are in memory order, low byte first. For A4R4G4B4 the bytes 0x5A, 0x3C form 0x3C5A:
    // alpha 3, red 12, green 5, blue 10, each over 15. Single-channel L16, R16F and R32F repeat
    // their value in all four channels, alpha included, while two-channel G16R16 gives blue 0 and
    // alpha 1.
    const Case cases[] = {
        {D3DFMT_R8G8B8, {0x11, 0x22, 0x33}, {0x33 / 255.0f, 0x22 / 255.0f, 0x11 / 255.0f, 1}},
        {D3DFMT_A8R8G8B8, {0x00, 0x40, 0xFF, 0x80}, {1.0f, 64 / 255.0f, 0, 128 / 255.0f}},
        {D3DFMT_X8R8G8B8, {0x00, 0x40, 0xFF, 0x80}, {1.0f, 64 / 255.0f, 0, 1}},
        {D3DFMT_R5G6B5, {0xE0, 0x07}, {0, 1, 0, 1}},
        {D3DFMT_R5G6B5, {0x1F, 0x80}, {16 / 31.0f, 0, 1, 1}},
        {D3DFMT_X1R5G5B5, {0x00, 0xFC}, {1, 0, 0, 1}},
        {D3DFMT_A4R4G4B4, {0x5A, 0x3C}, {12 / 15.0f, 5 / 15.0f, 10 / 15.0f, 3 / 15.0f}},
        {D3DFMT_X4R4G4B4, {0x5A, 0x3C}, {12 / 15.0f, 5 / 15.0f, 10 / 15.0f, 1}},
        {D3DFMT_G16R16, {0xFF, 0xFF, 0x00, 0x80}, {1, 32768 / 65535.0f, 0, 1}},
        {D3DFMT_A16B16G16R16, {0xFF, 0xFF, 0, 0, 0x01, 0, 0xFF, 0xFF}, {1, 0, 1 / 65535.0f, 1}},
        {D3DFMT_A8L8, {0x33, 0xCC}, {0.2f, 0.2f, 0.2f, 0.8f}},
        {D3DFMT_V16U16, {0x00, 0x80, 0xFF, 0x7F}, {-32768 / 65535.0f + 0.5f, 32767 / 65535.0f + 0.5f, 0, 1}},
        {D3DFMT_L16, {0xFF, 0x7F}, {32767 / 65535.0f, 32767 / 65535.0f, 32767 / 65535.0f, 32767 / 65535.0f}},
        {D3DFMT_R16F, {0x00, 0x3C}, {1, 1, 1, 1}},
        {D3DFMT_G16R16F, {0x00, 0xC0, 0x00, 0x38}, {-2, 0.5f, 0, 1}},
        {D3DFMT_A16B16G16R16F, {0x00, 0x3C, 0x00, 0x00, 0x00, 0x80, 0x00, 0x7C}, {1, 0, -0.0f, INFINITY}},
        {D3DFMT_R32F, {0x00, 0x00, 0xC0, 0x3F}, {1.5f, 1.5f, 1.5f, 1.5f}},
    };
    for (const Case& k : cases) {
        const Rgba c = decode(k.f, k.bytes);
        // The comparison is exact, so the table spells its fractions as divisions instead of
        // rounded decimals. Zeros of either sign compare equal; the sign of a half zero is checked
        // in the HalfFloat test.
        EXPECT_EQ(c.r, k.c.r) << k.f;
        EXPECT_EQ(c.g, k.c.g) << k.f;
        EXPECT_EQ(c.b, k.c.b) << k.f;
        EXPECT_EQ(c.a, k.c.a) << k.f;
    }
}

TEST(PixelFormat, EncodeTable) {
    struct Case {
        D3DFORMAT f;
        Rgba c;
        std::vector<uint8_t> bytes;
    };
    // The same input can differ by format: 0.5 * 255 = 127.5 is stored as 128 in A8R8G8B8 but as
    // 127 in A8L8, which takes its luminance from red alone. V16U16 first subtracts 0.5 and then
    // truncates toward zero: (0.25 - 0.5) * 65535 = -16383.75 becomes -16383, the word 0xC001.
    const Case cases[] = {
        // Rounded to nearest with saturating ends; the X8 form stores the alpha byte too.
        {D3DFMT_A8R8G8B8, {0.5f, 1.2f, -0.1f, 128 / 255.0f}, {0x00, 0xFF, 0x80, 0x80}},
        {D3DFMT_X8R8G8B8, {1, 0, 0, 0.5f}, {0x00, 0x00, 0xFF, 0x80}},
        // Truncated after clamping.
        {D3DFMT_R8G8B8, {0.999f, 1.5f, -3.0f, 0}, {0x00, 0xFF, 0xFE}},
        {D3DFMT_R5G6B5, {0, 0.5f, 0, 1}, {0xE0, 0x03}}, // green 31
        {D3DFMT_X1R5G5B5, {1, 1, 1, 1}, {0xFF, 0x7F}},
        {D3DFMT_A4R4G4B4, {1, 0.5f, 0.25f, 0.75f}, {0x73, 0xBF}},
        {D3DFMT_X4R4G4B4, {1, 0.5f, 0.25f, 0.75f}, {0x73, 0xBF}},
        {D3DFMT_G16R16, {0.5f, 2.0f, 0, 0}, {0xFF, 0x7F, 0xFF, 0xFF}},
        {D3DFMT_A16B16G16R16, {1, 0, 0, 1}, {0xFF, 0xFF, 0, 0, 0, 0, 0xFF, 0xFF}},
        {D3DFMT_A8L8, {0.5f, 0.9f, 0.9f, 1.0f}, {0x7F, 0xFF}},
        {D3DFMT_V16U16, {0.25f, 0.75f, 0, 0}, {0x01, 0xC0, 0xFF, 0x3F}}, // -16383, 16383
        {D3DFMT_L16, {0.5f, 0, 0, 0}, {0xFF, 0x7F}},
        {D3DFMT_R16F, {65504.0f, 0, 0, 0}, {0xFF, 0x7B}},
        {D3DFMT_G16R16F, {1.0f, -2.0f, 0, 0}, {0x00, 0x3C, 0x00, 0xC0}},
        {D3DFMT_A16B16G16R16F, {0.5f, 65520.0f, 0, 1}, {0x00, 0x38, 0x00, 0x7C, 0, 0, 0x00, 0x3C}},
        {D3DFMT_R32F, {1.5f, 9, 9, 9}, {0x00, 0x00, 0xC0, 0x3F}},
        {D3DFMT_A32B32G32R32F, {1, 2, 0, 0}, {0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Whole vectors are compared, so a wrong pixel size or a leftover 0xEE byte fails too.
    for (const Case& k : cases)
        EXPECT_EQ(encode(k.f, k.c), k.bytes) << k.f;
}

TEST(PixelFormat, ColoursWithinRangeReadBackClosely) {
    const Rgba c{0.25f, 0.75f, 0.5f, 1.0f};
    for (D3DFORMAT f : {D3DFMT_A16B16G16R16, D3DFMT_V16U16, D3DFMT_G16R16}) {
        const Rgba back = decode(f, encode(f, c));
        // Truncation loses less than one step of 1/65535: 0.25 * 65535 = 16383.75 is stored as
        // 16383. Only red and green are compared because two of these formats store nothing else.
        EXPECT_NEAR(back.r, c.r, 1 / 65535.0f) << f;
        EXPECT_NEAR(back.g, c.g, 1 / 65535.0f) << f;
    }
    const Rgba v = decode(D3DFMT_V16U16, encode(D3DFMT_V16U16, c));
    // The blue of 0.5 that went in is not stored, so the decoder supplies 0.
    EXPECT_EQ(v.b, 0.0f);
    EXPECT_EQ(v.a, 1.0f);
}

TEST(HalfFloat, Conversions) {
    EXPECT_EQ(floatToHalf(65504.0f), 0x7BFF);
    EXPECT_EQ(floatToHalf(65520.0f), 0x7C00);
    EXPECT_EQ(floatToHalf(65519.0f), 0x7C00); // no rounding down to the largest finite value
    EXPECT_EQ(floatToHalf(1.0f), 0x3C00);
    EXPECT_EQ(floatToHalf(-1.0f), 0xBC00);
    // These are the low edges of the range: 2^-24 is the smallest subnormal half, 2^-14 the
    // smallest normal one, and 2^-25 is cut to zero.
    EXPECT_EQ(floatToHalf(std::ldexp(1.0f, -24)), 0x0001);
    EXPECT_EQ(floatToHalf(std::ldexp(1.0f, -14)), 0x0400);
    EXPECT_EQ(floatToHalf(std::ldexp(1.0f, -25)), 0x0000);
    EXPECT_EQ(floatToHalf(1.0f + std::ldexp(1.0f, -11)), 0x3C00); // truncated, not rounded
    EXPECT_EQ(floatToHalf(INFINITY), 0x7C00);
    EXPECT_EQ(floatToHalf(-INFINITY), 0xFC00);
    uint32_t nanBits = 0x7F800001u; // a NaN whose payload the shift would lose
    float nan;
    // The bits are copied because a plain assignment would convert the integer to a number near
    // 2139095041 instead of making a NaN.
    std::memcpy(&nan, &nanBits, 4);
    const uint16_t h = floatToHalf(nan);
    EXPECT_EQ(h & 0x7C00, 0x7C00);
    // A half keeps the top 10 of the 23 mantissa bits. This payload sits in the lowest bit, and a
    // zero mantissa would turn the NaN into an infinity.
    EXPECT_NE(h & 0x03FF, 0);

    EXPECT_EQ(halfToFloat(0x0001), std::ldexp(1.0f, -24));
    EXPECT_EQ(halfToFloat(0x03FF), 1023 * std::ldexp(1.0f, -24));
    EXPECT_EQ(halfToFloat(0x7BFF), 65504.0f);
    EXPECT_EQ(halfToFloat(0xFC00), -INFINITY);
    EXPECT_TRUE(std::isnan(halfToFloat(0x7E00)));
    // Negative zero equals zero in a comparison, so the sign bit has to be asked for.
    EXPECT_TRUE(std::signbit(halfToFloat(0x8000)));
    // Every finite half converts exactly and back.
    for (uint32_t v = 0; v < 65536; ++v) {
        // An exponent of all ones means infinity or NaN; those cases are checked one by one above.
        if ((v & 0x7C00) != 0x7C00) {
            ASSERT_EQ(floatToHalf(halfToFloat(uint16_t(v))), v);
        }
    }
}
