/*
 * Builds small image files in memory and checks what the codec makes of them: the header fields,
 * the format and the decoded bytes in B, G, R, A order. `makePicture` supplies the source pixels,
 * and the encoders and header builders wrap such pixels or hand-written bodies as PNG, JPEG, BMP,
 * TGA or DDS. The first tests compare decoded pixels with known values. The later ones cut files
 * short, damage bytes or forge sizes, and expect a refusal with a reason or a result consistent
 * with its own size.
 */
#include "platform/d3dx9/ImageCodec.h"
#include "tests/support/ImageFiles.h"

#include <cstdio>
#include <jpeglib.h>
#include <png.h>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace d3dx;

namespace {

// A small test picture: colour ramps with an alpha ramp, as B, G, R, A.
std::vector<uint8_t> makePicture(uint32_t w, uint32_t h, bool alpha) {
    // Rows are packed without padding, four bytes a pixel, which is the layout the decoded pixels
    // are compared against.
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            // The casts wrap modulo 256, and each channel uses its own formula so that swapped
            // channels or rows show up. With alpha on, pixel x=1, y=2 gives B 39, G 113, R 87, A
            // 22.
            p[0] = uint8_t(x * 37 + y);
            p[1] = uint8_t(y * 53 + 7);
            p[2] = uint8_t((x ^ y) * 29);
            p[3] = alpha ? uint8_t(x * 16 + y * 3) : 0xFF;
        }
    return px;
}

std::vector<uint8_t> encodeJpeg(const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h, int quality) {
    return testsupport::jpegBytes(bgra, w, h, quality);
}

// A palette PNG with a transparent entry, written with libpng directly.
std::vector<uint8_t> encodePalettePng() {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng hands the encoded bytes to this callback in pieces; the I/O pointer leads back to
    // `out`, which must outlive the writer. No flush callback is needed for a memory buffer.
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep d, size_t n) {
            auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
            v->insert(v->end(), d, d + n);
        },
        nullptr);
    png_set_IHDR(png, info, 2, 1, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // `png_color` is ordered red, green, blue, so entry 0 is red and entry 1 is blue.
    png_color pal[2] = {{255, 0, 0}, {0, 0, 255}};
    png_set_PLTE(png, info, pal, 2);
    // The transparency table may be shorter than the palette: entry 0 gets alpha 0 and entry 1,
    // which has no value, counts as opaque.
    png_byte trans[1] = {0};
    png_set_tRNS(png, info, trans, 1, nullptr);
    png_write_info(png, info);
    png_byte row[2] = {0, 1};
    png_write_row(png, row);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Appends the low 16 bits with the low byte first, as BMP, TGA and DDS store their numbers,
// whatever the byte order of the host.
void put16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x));
    v.push_back(uint8_t(x >> 8));
}
// Low half first, so 0x11223344 is stored as 44 33 22 11.
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

// 24-bit bottom-up BMP of the picture (alpha dropped).
std::vector<uint8_t> encodeBmp24(const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h) {
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes of pixels and a
    // stride of 16, a width of 9 gives 27 and 28.
    const uint32_t stride = (w * 3 + 3) & ~3u;
    std::vector<uint8_t> v{'B', 'M'};
    // The pixels start at offset 54, after a 14-byte file header and a 40-byte info header.
    put32(v, 54 + stride * h);
    put32(v, 0);
    put32(v, 54);
    put32(v, 40);
    put32(v, w);
    // A positive height means the bottom row is stored first, which the row loop below has to
    // match.
    put32(v, h);
    put16(v, 1);
    put16(v, 24);
    put32(v, 0);
    put32(v, stride * h);
    put32(v, 2835);
    put32(v, 2835);
    put32(v, 0);
    put32(v, 0);
    // The test compares before it decrements, so the body runs from h - 1 down to 0 and the
    // unsigned counter is not used after it wraps.
    for (uint32_t y = h; y-- > 0;) {
        for (uint32_t x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                v.push_back(bgra[(size_t(y) * w + x) * 4 + c]);
        for (uint32_t p = w * 3; p < stride; ++p)
            v.push_back(0);
    }
    return v;
}

// 32-bit top-down BMP with an alpha bit field (V4 header).
std::vector<uint8_t> encodeBmp32Alpha(const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h) {
    std::vector<uint8_t> v{'B', 'M'};
    put32(v, 14 + 108 + w * h * 4);
    put32(v, 0);
    put32(v, 14 + 108);
    put32(v, 108);
    put32(v, w);
    // A negative height marks the rows as top-down, so the picture can be appended without
    // reordering.
    put32(v, uint32_t(-int32_t(h)));
    put16(v, 1);
    put16(v, 32);
    put32(v, 3); // BI_BITFIELDS
    put32(v, w * h * 4);
    put32(v, 0);
    put32(v, 0);
    put32(v, 0);
    put32(v, 0);
    // The masks stand in the order red, green, blue, alpha. Read as little-endian 32-bit values,
    // they describe bytes in B, G, R, A order, exactly as the picture holds them.
    put32(v, 0x00FF0000);
    put32(v, 0x0000FF00);
    put32(v, 0x000000FF);
    put32(v, 0xFF000000);
    // Zero-fills the rest of the 108-byte header so that the pixels begin at offset 122, as
    // announced above.
    while (v.size() < 14 + 108)
        v.push_back(0);
    v.insert(v.end(), bgra.begin(), bgra.end());
    return v;
}

// Builds the 18-byte header with no image ID and no colour map, so pixel data follows directly.
// The descriptor's low four bits give the number of alpha bits and 0x20 marks top-down rows. Sizes
// are cut to 16 bits.
std::vector<uint8_t> tgaHeader(uint8_t type, uint32_t w, uint32_t h, uint8_t depth, uint8_t descriptor) {
    std::vector<uint8_t> v{0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    put16(v, w);
    put16(v, h);
    v.push_back(depth);
    v.push_back(descriptor);
    return v;
}

// Builds the 4-byte magic plus a 124-byte header, so block data starts at offset 128. Height comes
// before width, unlike in the BMP and TGA headers.
std::vector<uint8_t> ddsHeader(uint32_t w, uint32_t h, uint32_t fourCC) {
    std::vector<uint8_t> v{'D', 'D', 'S', ' '};
    put32(v, 124);
    put32(v, 0x1007); // caps, height, width, pixel format
    put32(v, h);
    put32(v, w);
    put32(v, 0);
    put32(v, 0);
    put32(v, 1);
    for (int i = 0; i < 11; ++i)
        put32(v, 0);
    put32(v, 32);
    put32(v, 0x4); // four-character code
    put32(v, fourCC);
    for (int i = 0; i < 5; ++i)
        put32(v, 0);
    put32(v, 0x1000);
    for (int i = 0; i < 4; ++i)
        put32(v, 0);
    return v;
}

std::vector<uint8_t> encodePngOf(const std::vector<uint8_t>& bgra, uint32_t w, uint32_t h, bool alpha) {
    std::vector<uint8_t> out;
    std::string err;
    // A fatal `ASSERT` cannot be used in a function that returns a value, so a failed encode is
    // recorded here and the caller carries on with whatever is in `out`.
    EXPECT_TRUE(encodePng(bgra.data(), w, h, size_t(w) * 4, alpha, out, err)) << err;
    return out;
}

} // namespace

TEST(ImageCodec, PngRoundTripsAndReportsFormatByAlpha) {
    const uint32_t w = 13, h = 7;
    for (bool alpha : {true, false}) {
        // Without alpha the picture already holds 0xFF in its fourth byte, so the exact comparison
        // below works for both passes.
        const auto pic = makePicture(w, h, alpha);
        const auto file = encodePngOf(pic, w, h, alpha);
        ImageHeader hdr;
        std::string err;
        ASSERT_TRUE(readImageHeader(file.data(), file.size(), hdr, err)) << err;
        EXPECT_EQ(hdr.fileType, ImageFileType::Png);
        EXPECT_EQ(hdr.width, w);
        EXPECT_EQ(hdr.height, h);
        EXPECT_EQ(hdr.format, alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
        DecodedImage img;
        ASSERT_TRUE(decodeImage(file.data(), file.size(), img, err)) << err;
        EXPECT_EQ(img.pixels, pic);
    }
}

TEST(ImageCodec, PalettePngWithTransparencyHasAlpha) {
    const auto file = encodePalettePng();
    DecodedImage img;
    std::string err;
    ASSERT_TRUE(decodeImage(file.data(), file.size(), img, err)) << err;
    EXPECT_EQ(img.header.format, D3DFMT_A8R8G8B8);
    // Pixel 0 is red with alpha 0, and its colour must survive although it is fully transparent;
    // pixel 1 is opaque blue.
    const std::vector<uint8_t> expected{0, 0, 255, 0, 255, 0, 0, 255};
    EXPECT_EQ(img.pixels, expected);
}

TEST(ImageCodec, JpegDecodesAsX8R8G8B8) {
    const uint32_t w = 16, h = 16;
    // JPEG is lossy, so a single flat colour at quality 100 keeps the error small enough for a
    // tolerance of 2 per channel.
    std::vector<uint8_t> pic(w * h * 4);
    for (size_t i = 0; i < pic.size(); i += 4) {
        pic[i] = 40;      // blue
        pic[i + 1] = 120; // green
        pic[i + 2] = 200; // red
        pic[i + 3] = 255;
    }
    const auto file = encodeJpeg(pic, w, h, 100);
    DecodedImage img;
    std::string err;
    ASSERT_TRUE(decodeImage(file.data(), file.size(), img, err)) << err;
    EXPECT_EQ(img.header.fileType, ImageFileType::Jpg);
    EXPECT_EQ(img.header.format, D3DFMT_X8R8G8B8);
    ASSERT_EQ(img.pixels.size(), pic.size());
    for (size_t i = 0; i < pic.size(); ++i)
        EXPECT_NEAR(int(img.pixels[i]), int(pic[i]), 2) << i;
}

TEST(ImageCodec, BmpVariantsDecode) {
    // The width of 5 forces one padding byte per 24-bit row, so a decoder that ignored the stride
    // would shift the later rows.
    const uint32_t w = 5, h = 3;
    const auto pic = makePicture(w, h, true);
    std::string err;
    DecodedImage img;

    const auto bmp24 = encodeBmp24(pic, w, h);
    ASSERT_TRUE(decodeImage(bmp24.data(), bmp24.size(), img, err)) << err;
    EXPECT_EQ(img.header.format, D3DFMT_X8R8G8B8);
    // The 24-bit file carries no alpha, so every fourth byte must come back as 255 instead of the
    // picture's ramp.
    for (size_t i = 0; i < pic.size(); ++i)
        EXPECT_EQ(img.pixels[i], (i % 4 == 3) ? 255 : pic[i]) << i;

    const auto bmp32 = encodeBmp32Alpha(pic, w, h);
    ASSERT_TRUE(decodeImage(bmp32.data(), bmp32.size(), img, err)) << err;
    EXPECT_EQ(img.header.format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(img.pixels, pic);
}

TEST(ImageCodec, TgaPlainAndRunLengthDecode) {
    // 2x2, bottom-up, 32-bit with 8 alpha bits.
    auto tga = tgaHeader(2, 2, 2, 32, 8);
    // The bottom row comes first in the file, and the expected pixels have the two rows swapped
    // back.
    const uint8_t bottom[] = {1, 2, 3, 4, 5, 6, 7, 8}, top[] = {9, 10, 11, 12, 13, 14, 15, 16};
    tga.insert(tga.end(), bottom, bottom + 8);
    tga.insert(tga.end(), top, top + 8);
    DecodedImage img;
    std::string err;
    ASSERT_TRUE(decodeImage(tga.data(), tga.size(), img, err)) << err;
    EXPECT_EQ(img.header.format, D3DFMT_A8R8G8B8);
    const std::vector<uint8_t> expected{9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(img.pixels, expected);

    // 3x1 top-down run-length 24-bit: a run of two, then one literal.
    auto rle = tgaHeader(10, 3, 1, 24, 0x20);
    // In a packet byte the high bit marks a run and the low seven bits hold the count minus one:
    // 0x81 repeats the next pixel twice, 0x00 introduces one literal pixel.
    const uint8_t body[] = {0x81, 10, 20, 30, 0x00, 40, 50, 60};
    rle.insert(rle.end(), body, body + sizeof body);
    ASSERT_TRUE(decodeImage(rle.data(), rle.size(), img, err)) << err;
    EXPECT_EQ(img.header.format, D3DFMT_X8R8G8B8);
    const std::vector<uint8_t> expectedRle{10, 20, 30, 255, 10, 20, 30, 255, 40, 50, 60, 255};
    EXPECT_EQ(img.pixels, expectedRle);
}

TEST(ImageCodec, DdsBlocksDecodeOnTheCpu) {
    // DXT1: colour 0 pure red, colour 1 pure blue, c0 > c1: four-colour block.
    auto dxt1 = ddsHeader(4, 4, MAKEFOURCC('D', 'X', 'T', '1'));
    put16(dxt1, 0xF800);
    put16(dxt1, 0x001F);
    put32(dxt1, 0xE4E4E4E4); // each row: indices 0, 1, 2, 3
    DecodedImage img;
    std::string err;
    ASSERT_TRUE(decodeImage(dxt1.data(), dxt1.size(), img, err)) << err;
    EXPECT_EQ(img.header.format, D3DFMT_DXT1);
    const uint8_t* row = img.pixels.data();
    // Index 2 is two thirds red and one third blue, giving B 85, R 170; index 3 is the reverse.
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::vector<uint8_t>(row, row + 16)),
              (std::vector<uint8_t>{0, 0, 255, 255, 255, 0, 0, 255, 85, 0, 170, 255, 170, 0, 85, 255}));

    // DXT5 with alpha end points 255 and 0 (eight-value table) and index 1 everywhere: alpha 0.
    auto dxt5 = ddsHeader(4, 4, MAKEFOURCC('D', 'X', 'T', '5'));
    dxt5.push_back(255);
    dxt5.push_back(0);
    // Eight 3-bit indices fill three bytes. Index 1 repeated is 0x249249, stored low byte first as
    // 49 92 24, and two such groups cover the 16 pixels.
    for (int i = 0; i < 6; ++i)
        dxt5.push_back(i % 3 == 0 ? 0x49 : (i % 3 == 1 ? 0x92 : 0x24)); // 3-bit index 1 repeated
    // Colour 0 is pure green and all colour indices are 0, hence the 255 expected in each green
    // byte.
    put16(dxt5, 0x07E0);
    put16(dxt5, 0x0000);
    put32(dxt5, 0);
    ASSERT_TRUE(decodeImage(dxt5.data(), dxt5.size(), img, err)) << err;
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(img.pixels[i * 4 + 1], 255);
        EXPECT_EQ(img.pixels[i * 4 + 3], 0);
    }
}

TEST(ImageCodec, TruncatedFilesFailWithAReason) {
    const uint32_t w = 9, h = 6;
    const auto pic = makePicture(w, h, true);
    std::vector<std::vector<uint8_t>> files{encodePngOf(pic, w, h, true), encodeJpeg(pic, w, h, 90),
                                            encodeBmp24(pic, w, h), encodeBmp32Alpha(pic, w, h)};
    auto tga = tgaHeader(2, w, h, 32, 8);
    tga.insert(tga.end(), pic.begin(), pic.end());
    files.push_back(tga);
    auto dds = ddsHeader(8, 8, MAKEFOURCC('D', 'X', 'T', '5'));
    // An 8x8 DXT5 image has four 4x4 blocks of 16 bytes. Any byte pattern is a valid block, so the
    // filler value does not matter.
    dds.resize(dds.size() + 4 * 16, 0x5A);
    files.push_back(dds);
    for (size_t f = 0; f < files.size(); ++f) {
        const auto& file = files[f];
        DecodedImage img;
        std::string err;
        // The whole file has to decode first; otherwise the failures below would say nothing about
        // the cut.
        ASSERT_TRUE(decodeImage(file.data(), file.size(), img, err)) << f << ": " << err;
        // Tries each shorter length from the empty file up to one byte missing, so even the loss
        // of the final byte must be noticed.
        for (size_t len = 0; len < file.size(); ++len) {
            std::string reason;
            EXPECT_FALSE(decodeImage(file.data(), len, img, reason)) << "file " << f << " cut at " << len;
            EXPECT_FALSE(reason.empty());
            // `img` still holds the pixels of the successful decode when the loop starts, so a
            // failing call has to clear them.
            EXPECT_TRUE(img.pixels.empty());
        }
    }
}

TEST(ImageCodec, CorruptBytesNeverCrash) {
    const uint32_t w = 8, h = 8;
    const auto pic = makePicture(w, h, true);
    const std::vector<std::vector<uint8_t>> files{encodePngOf(pic, w, h, true), encodeJpeg(pic, w, h, 80),
                                                  encodeBmp32Alpha(pic, w, h)};
    std::mt19937 rng(1234);
    for (const auto& original : files) {
        for (int round = 0; round < 300; ++round) {
            // Each round starts from a fresh copy, so damage does not pile up and stays at one to
            // four overwritten bytes.
            auto file = original;
            const int flips = 1 + int(rng() % 4);
            for (int i = 0; i < flips; ++i)
                file[rng() % file.size()] = uint8_t(rng());
            DecodedImage img;
            std::string err;
            // Damage may hit bytes that do not matter, so both outcomes are accepted: success
            // needs a pixel buffer that matches the reported layers, failure needs a message.
            if (decodeImage(file.data(), file.size(), img, err))
                EXPECT_EQ(img.pixels.size(), img.layerBytes() * img.layers);
            else
                EXPECT_FALSE(err.empty());
        }
    }
}

TEST(ImageCodec, ForgedHugeSizesAreRefused) {
    // 65535 x 65535 pixels at four bytes would take about 17 GB, yet the file is only a header.
    // The message must name the size, which shows that the limit is checked before the missing
    // data.
    auto tga = tgaHeader(2, 65535, 65535, 32, 8);
    DecodedImage img;
    std::string err;
    EXPECT_FALSE(decodeImage(tga.data(), tga.size(), img, err));
    EXPECT_NE(err.find("too large"), std::string::npos) << err;
    // The blocks alone would take 128 MiB and the decoded pixels 1 GiB; here only the refusal
    // matters, not its wording.
    auto dds = ddsHeader(16384, 16384, MAKEFOURCC('D', 'X', 'T', '1'));
    EXPECT_FALSE(decodeImage(dds.data(), dds.size(), img, err));
}
