// DDS files written by D3DXSaveTextureToFileW and read back by the texture
// loader: every format a texture is stored in comes back bit for bit, with
// its mip levels; render targets of float formats are saved as drawn.

#include "platform/d3dx9/D3DXTexture.h"
#include "platform/d3dx9/ImageCodec.h"
#include "tests/support/Device.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

namespace {

// A file that can't be opened gives an empty vector, not an error, so callers find out from the
// size or from decoding.
std::vector<uint8_t> readHostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads a little-endian 32-bit value byte by byte, whatever the host's byte order or the
// alignment. There is no bounds check: at + 3 must lie inside the file.
uint32_t fileWord(const std::vector<uint8_t>& file, size_t at) {
    return uint32_t(file[at]) | (uint32_t(file[at + 1]) << 8) | (uint32_t(file[at + 2]) << 16) |
           (uint32_t(file[at + 3]) << 24);
}

// The bytes of every level of a texture, rows packed.
std::vector<std::vector<uint8_t>> levelBytes(IDirect3DTexture9* t) {
    // Two textures may lock with different pitches. Copying just the texel bytes of each row
    // leaves the padding out, so the results can be compared directly.
    std::vector<std::vector<uint8_t>> out;
    for (UINT l = 0; l < t->GetLevelCount(); ++l) {
        D3DSURFACE_DESC desc;
        t->GetLevelDesc(l, &desc);
        // A height of 1 turns the level size into the size of one row.
        const size_t row = size_t(d3dx::ddsLevelBytes(desc.Format, desc.Width, 1));
        D3DLOCKED_RECT lr;
        EXPECT_EQ(t->LockRect(l, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        std::vector<uint8_t> bytes(row * desc.Height);
        for (UINT y = 0; y < desc.Height; ++y)
            std::memcpy(&bytes[row * y], static_cast<const uint8_t*>(lr.pBits) + size_t(lr.Pitch) * y, row);
        t->UnlockRect(l);
        out.push_back(std::move(bytes));
    }
    return out;
}

// Texels of the format: floats finite (of many magnitudes and both signs),
// other formats any bits.
void fillTexels(IDirect3DTexture9* t, D3DFORMAT format, std::mt19937& random) {
    std::uniform_int_distribution<uint32_t> bits(0, 0xFFFFFFFFu);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    // A power of two to scale by, from 2^-20 to 2^10, spreads the values over many magnitudes. The
    // largest float is about 1000 * 1024 = 1024000.
    std::uniform_int_distribution<int> scale(-20, 10);
    const bool halves = format == D3DFMT_R16F || format == D3DFMT_G16R16F || format == D3DFMT_A16B16G16R16F;
    const bool floats = format == D3DFMT_R32F || format == D3DFMT_G32R32F || format == D3DFMT_A32B32G32R32F;
    for (UINT l = 0; l < t->GetLevelCount(); ++l) {
        D3DSURFACE_DESC desc;
        t->GetLevelDesc(l, &desc);
        const size_t row = size_t(d3dx::ddsLevelBytes(format, desc.Width, 1));
        D3DLOCKED_RECT lr;
        ASSERT_EQ(t->LockRect(l, &lr, nullptr, 0), D3D_OK);
        for (UINT y = 0; y < desc.Height; ++y) {
            uint8_t* p = static_cast<uint8_t*>(lr.pBits) + size_t(lr.Pitch) * y;
            // Random bits could form a NaN or an infinity, so the float formats get converted
            // numbers instead.
            if (halves) {
                for (size_t i = 0; i < row; i += 2) {
                    // The division by 1000 keeps the magnitude at or below about 1024, well under
                    // 65504, the largest finite half.
                    const uint16_t h = d3dx::floatToHalf(std::ldexp(value(random), scale(random)) / 1000.0f);
                    std::memcpy(p + i, &h, 2);
                }
            } else if (floats) {
                for (size_t i = 0; i < row; i += 4) {
                    const float f = std::ldexp(value(random), scale(random));
                    std::memcpy(p + i, &f, 4);
                }
            } else {
                for (size_t i = 0; i < row; ++i)
                    p[i] = uint8_t(bits(random));
            }
        }
        t->UnlockRect(l);
    }
}

TEST(DdsFiles, EveryStoredFormatComesBackBitForBit) {
    testsupport::ScratchFolder folder("dds_files");
    // A fixed seed gives the same texels on each run, so a failure can be repeated.
    std::mt19937 random(64);
    struct Case {
        D3DFORMAT format;
        uint32_t fourCC; // 0: described by masks
    };
    // A non-zero second value is the D3DFORMAT number itself, stored where a compressed format
    // would have its four letters. The integer formats with 0 are told apart by their channel
    // masks.
    const Case cases[] = {
        {D3DFMT_R32F, 114},         {D3DFMT_G16R16F, 112},   {D3DFMT_A16B16G16R16F, 113},
        {D3DFMT_A32B32G32R32F, 116}, {D3DFMT_G32R32F, 115},  {D3DFMT_R16F, 111},
        {D3DFMT_A16B16G16R16, 36},  {D3DFMT_A8R8G8B8, 0},    {D3DFMT_X8R8G8B8, 0},
        {D3DFMT_A8B8G8R8, 0},       {D3DFMT_R5G6B5, 0},      {D3DFMT_A1R5G5B5, 0},
        {D3DFMT_A4R4G4B4, 0},       {D3DFMT_A2R10G10B10, 0}, {D3DFMT_G16R16, 0},
        {D3DFMT_L8, 0},             {D3DFMT_A8L8, 0},        {D3DFMT_L16, 0},
        {D3DFMT_A8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        // An odd size with three levels: 7 x 5, 3 x 2, 1 x 1.
        IDirect3DTexture9* t = nullptr;
        // Rows of 7 texels also bring out padding mistakes: L8 has 7 bytes a row and R5G6B5 has
        // 14, neither a multiple of four.
        ASSERT_EQ(IDirect3DTexture9::create(nullptr, 7, 5, 3, 0, c.format, D3DPOOL_MANAGED, &t), D3D_OK);
        fillTexels(t, c.format, random);
        // The same file has two paths: name() for the D3DX call and host() for the standard
        // stream.
        const std::wstring name = folder.name("saved.dds");
        ASSERT_EQ(D3DXSaveTextureToFileW(name.c_str(), D3DXIFF_DDS, t, nullptr), D3D_OK) << d3dx::lastImageError();
        const std::vector<uint8_t> file = readHostFile(folder.host("saved.dds"));
        // The magic word and header take 4 + 124 = 128 bytes, so a longer file has pixel data as
        // well. This also keeps the fileWord calls below within bounds.
        ASSERT_GT(file.size(), 128u);
        EXPECT_EQ(fileWord(file, 0), MAKEFOURCC('D', 'D', 'S', ' '));
        // The header puts the height, at byte 12, before the width, at byte 16.
        EXPECT_EQ(fileWord(file, 12), 5u);
        EXPECT_EQ(fileWord(file, 16), 7u);
        EXPECT_EQ(fileWord(file, 28), 3u) << "mip levels";
        EXPECT_EQ(fileWord(file, 84), c.fourCC) << "the format's number as the four-character code";

        D3DXIMAGE_INFO info;
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info), D3D_OK);
        EXPECT_EQ(info.Format, c.format);
        EXPECT_EQ(info.MipLevels, 3u);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_DDS);
        IDirect3DTexture9* back = nullptr;
        // DEFAULT_NONPOW2 keeps 7 x 5 instead of rounding up to powers of two, and FILTER_NONE
        // rules out resampling. Either change would spoil the byte comparison.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(nullptr, file.data(), UINT(file.size()), D3DX_DEFAULT_NONPOW2,
                                                      D3DX_DEFAULT_NONPOW2, D3DX_FROM_FILE, 0, D3DFMT_FROM_FILE,
                                                      D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0,
                                                      nullptr, nullptr, &back),
                  D3D_OK)
            << d3dx::lastImageError();
        EXPECT_EQ(back->format(), c.format);
        EXPECT_EQ(back->GetLevelCount(), 3u);
        // Compares raw bytes of all three levels, so even the unused byte of X8R8G8B8 has to
        // survive.
        EXPECT_EQ(levelBytes(back), levelBytes(t));
        back->Release();
        t->Release();
    }
}

// The deferred and HDR dumps save render targets of float formats: the file
// holds what the device drew, and the PNG of one shows it in eight bits.
TEST(DdsFiles, FloatRenderTargetsAreSavedAsDrawn) {
    testsupport::HeadlessDevice headless(32, 32);
    ASSERT_TRUE(headless.ok());
    IDirect3DDevice9* dev = headless.device();
    testsupport::ScratchFolder folder("dds_targets");
    IDirect3DSurface9* backBuffer = nullptr;
    // GetRenderTarget adds a reference, which is released at the end of the test.
    dev->GetRenderTarget(0, &backBuffer);
    for (D3DFORMAT format : {D3DFMT_R32F, D3DFMT_G16R16F, D3DFMT_A16B16G16R16F}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        IDirect3DTexture9* target = nullptr;
        ASSERT_EQ(dev->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &target, nullptr),
                  D3D_OK);
        IDirect3DSurface9* surface = nullptr;
        target->GetSurfaceLevel(0, &surface);
        dev->SetRenderTarget(0, surface);
        // The colour is ARGB: alpha 0x40, red 0x80, green 0x40, blue 0x20.
        dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x40804020, 1.0f, 0);
        // The right and bottom edges are exclusive, so the second clear covers 4 x 2 texels at the
        // top left and the last texel keeps the first colour.
        const D3DRECT corner{0, 0, 4, 2};
        dev->Clear(1, &corner, D3DCLEAR_TARGET, 0xFF10C0FF, 1.0f, 0);
        // The back buffer is bound again before the save, so the texture is no longer the render
        // target when it is read.
        dev->SetRenderTarget(0, backBuffer);
        surface->Release();

        const std::wstring name = folder.name("target.dds");
        ASSERT_EQ(D3DXSaveTextureToFileW(name.c_str(), D3DXIFF_DDS, target, nullptr), D3D_OK) << d3dx::lastImageError();
        const std::vector<uint8_t> file = readHostFile(folder.host("target.dds"));
        IDirect3DTexture9* back = nullptr;
        // Sizes of 0 take the file's own. 16 and 8 are already powers of two, so rounding can't
        // change them.
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(nullptr, file.data(), UINT(file.size()), 0, 0, D3DX_FROM_FILE,
                                                      0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                      D3DX_FILTER_NONE, 0, nullptr, nullptr, &back),
                  D3D_OK);
        EXPECT_EQ(back->format(), format);
        const std::vector<std::vector<uint8_t>> drawn = levelBytes(target), loaded = levelBytes(back);
        EXPECT_EQ(loaded, drawn);
        // Red of the clear colours in the first channel: 0x10 in the corner, 0x80 elsewhere.
        auto red = [&](size_t texel) {
            const size_t size = size_t(d3dx::ddsLevelBytes(format, 1, 1));
            const uint8_t* p = &loaded[0][texel * size];
            if (format == D3DFMT_R32F) {
                float f;
                std::memcpy(&f, p, 4);
                return f;
            }
            uint16_t h;
            std::memcpy(&h, p, 2);
            return d3dx::halfToFloat(h);
        };
        EXPECT_NEAR(red(0), 0x10 / 255.0f, 1e-3f);
        // Texel 16 * 8 - 1 = 127 is the last one. Halves near 0.5 lie about 0.0005 apart, so
        // rounding stays within the tolerance of 0.001.
        EXPECT_NEAR(red(16 * 8 - 1), 0x80 / 255.0f, 1e-3f);
        back->Release();

        // As PNG: eight bits a channel.
        ASSERT_EQ(D3DXSaveTextureToFileW(folder.name("target.png").c_str(), D3DXIFF_PNG, target, nullptr), D3D_OK);
        const std::vector<uint8_t> png = readHostFile(folder.host("target.png"));
        d3dx::DecodedImage img;
        std::string error;
        ASSERT_TRUE(d3dx::decodeImage(png.data(), png.size(), img, error)) << error;
        // Row 7, column 15 is texel 127, at byte 508 with four bytes a pixel. Offset 2 is red and
        // offset 1 green, so the decoded pixels start with blue. The tolerance of 1 allows for
        // rounding to eight bits.
        EXPECT_NEAR(img.pixels[(7 * 16 + 15) * 4 + 2], 0x80, 1); // red of the last texel
        // R32F stores no green to compare.
        if (format != D3DFMT_R32F) {
            EXPECT_NEAR(img.pixels[(7 * 16 + 15) * 4 + 1], 0x40, 1); // green
        }
        target->Release();
    }
    backBuffer->Release();
}

TEST(DdsFiles, HalfFloatsConvertAsTheFormatDefines) {
    struct Case {
        float value;
        uint16_t half;
    };
    // The edges of the format: 65504 is the largest finite half, and 65520, midway to 65536,
    // already becomes infinity. 2^-24 is the smallest half above zero, 2^-14 the smallest normal
    // one, and 2^-26 rounds to zero. 1 + 3 * 2^-11 lies midway between 0x3C01 and 0x3C02 and goes
    // to the even 0x3C02.
    const Case cases[] = {
        {0.0f, 0x0000},      {-0.0f, 0x8000},          {1.0f, 0x3C00},          {-2.0f, 0xC000},
        {0.5f, 0x3800},      {65504.0f, 0x7BFF},       {65520.0f, 0x7C00},      {1e9f, 0x7C00},
        {0.1f, 0x2E66},      {std::ldexp(1.0f, -24), 0x0001}, {std::ldexp(1.0f, -14), 0x0400},
        {std::ldexp(1.0f, -26), 0x0000}, {1.0f + std::ldexp(1.0f, -11), 0x3C00}, // a tie goes to even
        {1.0f + 3 * std::ldexp(1.0f, -11), 0x3C02},
    };
    for (const Case& c : cases)
        EXPECT_EQ(d3dx::floatToHalf(c.value), c.half) << c.value;
    EXPECT_TRUE(std::isinf(d3dx::halfToFloat(0x7C00)));
    EXPECT_TRUE(std::isnan(d3dx::halfToFloat(0x7E00)));
    // NaN never equals itself, so this is asked with isnan and not through the table.
    EXPECT_TRUE(std::isnan(d3dx::halfToFloat(d3dx::floatToHalf(NAN))));
    // Every half that is a number comes back from its float.
    for (uint32_t h = 0; h < 0x10000; ++h) {
        // An exponent of all ones with a non-zero fraction is a NaN, whose exact bits need not
        // survive. The two infinities have a zero fraction and stay in. The counter is 32 bits
        // wide because a 16-bit one would wrap before reaching 0x10000.
        if ((h & 0x7C00) == 0x7C00 && (h & 0x3FF))
            continue;
        ASSERT_EQ(d3dx::floatToHalf(d3dx::halfToFloat(uint16_t(h))), h) << h;
    }
}

TEST(DdsFiles, BrokenFloatFilesAreRefused) {
    IDirect3DTexture9* t = nullptr;
    // The texels are left unfilled, since these checks depend on the header and the length. 4 * 4
    // texels of 8 bytes make 128 bytes of pixel data.
    ASSERT_EQ(IDirect3DTexture9::create(nullptr, 4, 4, 1, 0, D3DFMT_A16B16G16R16F, D3DPOOL_MANAGED, &t), D3D_OK);
    testsupport::ScratchFolder folder("dds_broken");
    ASSERT_EQ(D3DXSaveTextureToFileW(folder.name("f.dds").c_str(), D3DXIFF_DDS, t, nullptr), D3D_OK);
    std::vector<uint8_t> file = readHostFile(folder.host("f.dds"));
    t->Release();
    d3dx::DecodedImage img;
    std::string error;
    // Dropping one byte leaves 127 of the 128 needed, the smallest possible shortfall.
    std::vector<uint8_t> cut(file.begin(), file.end() - 1);
    EXPECT_FALSE(d3dx::decodeImage(cut.data(), cut.size(), img, error));
    EXPECT_EQ(error, "DDS: truncated pixel data");
    // A number that names no format here.
    file[84] = 117;
    EXPECT_FALSE(d3dx::decodeImage(file.data(), file.size(), img, error));
    // Cube textures are not saved as files here.
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(IDirect3DCubeTexture9::create(nullptr, 4, 1, 0, D3DFMT_R32F, D3DPOOL_MANAGED, &cube), D3D_OK);
    // The save must fail with an error code and not write some of the six faces.
    EXPECT_EQ(D3DXSaveTextureToFileW(folder.name("c.dds").c_str(), D3DXIFF_DDS, cube, nullptr), D3DERR_INVALIDCALL);
    cube->Release();
}

} // namespace
