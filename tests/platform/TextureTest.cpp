/*
 * Exercises the Direct3D 9 texture, surface and D3DX image-loading layer that runs on OpenGL. The
 * first tests pass a null device, so they cover pure CPU behaviour: creation rules, locking,
 * reference counts, format conversion and PNG files. The DeviceTexture tests then use a headless
 * device and follow the pixels further: a lock writes the CPU copy, preparing or drawing the
 * texture uploads it, and a later lock or a back buffer read shows what GL holds. Several of them
 * also track when the CPU copy is dropped and when it returns, so the order of lock, unlock and
 * draw in them matters.
 */
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/GLState.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9/D3DXTexture.h"
#include "platform/d3dx9/ImageCodec.h"
#include "platform/win32/Window.h"

#include <epoxy/gl.h>
#include "tests/support/Device.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace {

// Coordinates count from the corner of the locked area, not of the level, because pBits already
// points there. Works for formats with four bytes per pixel only. The memcpy avoids reading a
// uint32_t through a byte pointer.
uint32_t pixelAt(const D3DLOCKED_RECT& lr, UINT x, UINT y) {
    uint32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(lr.pBits) + size_t(lr.Pitch) * y + x * 4, 4);
    return v;
}

// Encodes tightly packed rows (w * 4 bytes each), so argb must hold w * h values. An encoding
// failure is reported but does not stop the caller, which then goes on with whatever out holds.
std::vector<uint8_t> pngOf(const std::vector<uint32_t>& argb, uint32_t w, uint32_t h, bool alpha) {
    std::vector<uint8_t> out;
    std::string err;
    EXPECT_TRUE(d3dx::encodePng(reinterpret_cast<const uint8_t*>(argb.data()), w, h, w * 4, alpha, out, err));
    return out;
}

} // namespace

// Zero levels asks for the whole chain. Each level halves the size, rounding down and stopping at
// 1: 4x3 gives 2x1 (3 / 2 is 1), then 1x1.
TEST(D3D9Texture, LevelsAndDescriptions) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(IDirect3DTexture9::create(nullptr, 4, 3, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    EXPECT_EQ(t->GetType(), D3DRTYPE_TEXTURE);
    EXPECT_EQ(t->GetLevelCount(), 3u);
    const UINT sizes[3][2] = {{4, 3}, {2, 1}, {1, 1}};
    for (UINT l = 0; l < 3; ++l) {
        D3DSURFACE_DESC d;
        ASSERT_EQ(t->GetLevelDesc(l, &d), D3D_OK);
        EXPECT_EQ(d.Width, sizes[l][0]);
        EXPECT_EQ(d.Height, sizes[l][1]);
        EXPECT_EQ(d.Format, D3DFMT_A8R8G8B8);
        EXPECT_EQ(d.Pool, D3DPOOL_MANAGED);
    }
    D3DSURFACE_DESC d;
    // Levels count from 0, so index 3 is the first one past the chain.
    EXPECT_NE(t->GetLevelDesc(3, &d), D3D_OK);
    // Release returns the references left; 0 shows that the description queries took none.
    EXPECT_EQ(t->Release(), 0u);

    ASSERT_EQ(IDirect3DTexture9::create(nullptr, 600, 300, 1, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_X8R8G8B8,
                                        D3DPOOL_MANAGED, &t),
              D3D_OK);
    EXPECT_EQ(t->GetLevelCount(), 1u); // the chain lives on the GPU
    t->Release();
}

TEST(D3D9Texture, CreationRules) {
    IDirect3DTexture9* t = nullptr;
    // A zero size is refused.
    EXPECT_NE(IDirect3DTexture9::create(nullptr, 0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    // Render targets must live in the default pool, so the managed pool is refused; the same usage
    // with D3DPOOL_DEFAULT succeeds at the end of this test.
    EXPECT_NE(IDirect3DTexture9::create(nullptr, 4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8,
                                        D3DPOOL_MANAGED, &t),
              D3D_OK);
    // A width of 70000 is over the size limit, even though the height is small.
    EXPECT_NE(IDirect3DTexture9::create(nullptr, 70000, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t),
              D3D_OK);
    // None of the three refused calls may hand out a pointer.
    EXPECT_EQ(t, nullptr);
    // D3DX picks a format the device makes.
    ASSERT_EQ(D3DXCreateTexture(nullptr, 8, 8, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &t), D3D_OK);
    // The DXT5 request above came back uncompressed, so callers of the D3DX function must ask the
    // texture for its format and not assume the one they requested.
    EXPECT_EQ(t->format(), D3DFMT_A8R8G8B8);
    t->Release();
    // The device itself makes compressed textures; their locks hand out whole blocks.
    ASSERT_EQ(IDirect3DTexture9::create(nullptr, 8, 8, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // DXT5 packs 4x4 pixels into 16 bytes. Eight pixels are two blocks across, so one row of
    // blocks takes 2 * 16 = 32 bytes, and the pitch steps over four pixel rows at once.
    EXPECT_EQ(lr.Pitch, 32);
    t->UnlockRect(0);
    // The left edge 1 falls inside a block. The other edges (0, 4, 4) are multiples of four, so
    // this edge alone makes the lock fail.
    const RECT unaligned{1, 0, 4, 4};
    EXPECT_NE(t->LockRect(0, &lr, &unaligned, 0), D3D_OK);
    t->Release();
    ASSERT_EQ(
        D3DXCreateTexture(nullptr, 16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t),
        D3D_OK);
    t->Release();
}

TEST(D3D9Texture, LockRectAddressesTheArea) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(IDirect3DTexture9::create(nullptr, 8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // Eight pixels of four bytes need 32 bytes; the pitch may be larger, which is why the loops
    // below step by lr.Pitch and not by the width.
    EXPECT_GE(lr.Pitch, 32);
    for (UINT y = 0; y < 4; ++y)
        for (UINT x = 0; x < 8; ++x) {
            // Each pixel carries its own position, x in the second byte and y in the lowest, so a
            // wrong offset shows up as a wrong value: pixel (3, 2) holds 0xFF000302.
            const uint32_t v = 0xFF000000u | (x << 8) | y;
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + lr.Pitch * y + x * 4, &v, 4);
        }
    D3DLOCKED_RECT again;
    EXPECT_NE(t->LockRect(0, &again, nullptr, 0), D3D_OK); // one lock at a time
    ASSERT_EQ(t->UnlockRect(0), D3D_OK);
    // The lock is already gone, so a second unlock is an error and not a silent success.
    EXPECT_NE(t->UnlockRect(0), D3D_OK);

    // Right and bottom are exclusive: the area covers x 3 to 4 and y 2 to 3. pBits points at (3,
    // 2) while the pitch still spans a whole row of the level, so local pixel (1, 1) is (4, 3) in
    // the texture, which holds 0xFF000403.
    const RECT area{3, 2, 5, 4};
    ASSERT_EQ(t->LockRect(0, &lr, &area, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(pixelAt(lr, 0, 0), 0xFF000302u);
    EXPECT_EQ(pixelAt(lr, 1, 1), 0xFF000403u);
    t->UnlockRect(0);
    // The area starts inside the level but its right edge 9 passes the width of 8. It is refused,
    // not clipped.
    const RECT outside{6, 0, 9, 1};
    EXPECT_NE(t->LockRect(0, &lr, &outside, 0), D3D_OK);
    t->Release();
}

// A level's surface has no count of its own that outlives the texture: getting a surface adds a
// reference to the texture, and asking for the same level twice gives the same object.
TEST(D3D9Texture, SurfacesShareTheTexturesReferences) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(IDirect3DTexture9::create(nullptr, 4, 4, 2, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    IDirect3DSurface9* s = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(1, &s), D3D_OK);
    EXPECT_EQ(t->refCount(), 2u);
    IDirect3DSurface9* s2 = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(1, &s2), D3D_OK);
    EXPECT_EQ(s, s2);
    D3DSURFACE_DESC d;
    ASSERT_EQ(s->GetDesc(&d), D3D_OK);
    EXPECT_EQ(d.Width, 2u);
    // container() hands out a reference of its own, which the Release just below gives back.
    IDirect3DBaseTexture9* owner = s->container();
    EXPECT_EQ(owner, t);
    owner->Release();
    EXPECT_EQ(s->glLevel(), 1);
    // Writing through the surface is writing the level.
    D3DLOCKED_RECT lr;
    ASSERT_EQ(s->LockRect(&lr, nullptr, 0), D3D_OK);
    const uint32_t v = 0x12345678u;
    std::memcpy(lr.pBits, &v, 4);
    s->UnlockRect();
    ASSERT_EQ(t->LockRect(1, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(pixelAt(lr, 0, 0), v);
    t->UnlockRect(1);
    s->Release();
    s2->Release();
    // Creation, the two GetSurfaceLevel calls and container() made four references; the releases
    // of owner, s and s2 leave this one as the last.
    EXPECT_EQ(t->Release(), 0u);
}

TEST(D3D9Texture, CubeAndVolume) {
    IDirect3DCubeTexture9* cube = nullptr;
    ASSERT_EQ(IDirect3DCubeTexture9::create(nullptr, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &cube),
              D3D_OK);
    EXPECT_EQ(cube->GetType(), D3DRTYPE_CUBETEXTURE);
    D3DLOCKED_RECT lr;
    // Every face gets its own index as its first pixel, and reading starts only after all six are
    // written. If two faces shared memory, the later write would show up in the earlier face.
    for (UINT f = 0; f < 6; ++f) {
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(f), 0, &lr, nullptr, 0), D3D_OK);
        std::memcpy(lr.pBits, &f, 4);
        cube->UnlockRect(D3DCUBEMAP_FACES(f), 0);
    }
    for (UINT f = 0; f < 6; ++f) {
        ASSERT_EQ(cube->LockRect(D3DCUBEMAP_FACES(f), 0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        EXPECT_EQ(pixelAt(lr, 0, 0), f);
        cube->UnlockRect(D3DCUBEMAP_FACES(f), 0);
    }
    cube->Release();

    IDirect3DVolumeTexture9* vol = nullptr;
    ASSERT_EQ(IDirect3DVolumeTexture9::create(nullptr, 4, 2, 3, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &vol),
              D3D_OK);
    D3DVOLUME_DESC vd;
    ASSERT_EQ(vol->GetLevelDesc(0, &vd), D3D_OK);
    EXPECT_EQ(vd.Depth, 3u);
    D3DLOCKED_BOX box;
    // The box is given as left, top, right, bottom, front, back, so this is the single texel (1,
    // 1) in slice 2, the last of three.
    const D3DBOX part{1, 1, 2, 2, 2, 3};
    ASSERT_EQ(vol->LockBox(0, &box, &part, 0), D3D_OK);
    // The pitches describe the whole level and not the locked box: 4 texels * 4 bytes = 16 per
    // row, and 16 * 2 rows = 32 per slice.
    EXPECT_EQ(box.RowPitch, 16);
    EXPECT_EQ(box.SlicePitch, 32);
    vol->UnlockBox(0);
    vol->Release();
}

// Loading one surface from another converts the pixel format on the CPU, here from 32 to 16 bits,
// with neither a device nor a texture involved.
TEST(D3D9Surface, ConvertingCopiesBetweenMemorySurfaces) {
    D3DSURFACE_DESC d;
    d.Format = D3DFMT_A8R8G8B8;
    d.Pool = D3DPOOL_SYSTEMMEM;
    d.Width = 3;
    d.Height = 2;
    IDirect3DSurface9* a = IDirect3DSurface9::createSystemMemory(nullptr, d);
    d.Format = D3DFMT_R5G6B5;
    IDirect3DSurface9* b = IDirect3DSurface9::createSystemMemory(nullptr, d);
    ASSERT_TRUE(a && b);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(a->LockRect(&lr, nullptr, 0), D3D_OK);
    const uint32_t px[6] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u, 0xFFFF00FFu};
    // Three pixels make a row: i / 3 is the row and i % 3 the column, so i = 4 lands at (1, 1).
    for (int i = 0; i < 6; ++i)
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + lr.Pitch * (i / 3) + (i % 3) * 4, &px[i], 4);
    a->UnlockRect();
    ASSERT_EQ(D3DXLoadSurfaceFromSurface(b, nullptr, nullptr, a, nullptr, nullptr, D3DX_FILTER_NONE, 0),
              D3D_OK);
    ASSERT_EQ(b->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Checks the first row only: 3 pixels * 2 bytes = 6 bytes. Alpha is dropped and each full
    // channel fills its bits: red the top five (0xF800), green the middle six (0x07E0), blue the
    // low five (0x001F).
    uint16_t v[3];
    std::memcpy(v, lr.pBits, 6);
    EXPECT_EQ(v[0], 0xF800);
    EXPECT_EQ(v[1], 0x07E0);
    EXPECT_EQ(v[2], 0x001F);
    b->UnlockRect();
    // A 2x2 source cannot fill the 3x2 destination without scaling, and D3DX_FILTER_NONE does not
    // allow any, so the call has to fail.
    const RECT small{0, 0, 2, 2};
    EXPECT_NE(D3DXLoadSurfaceFromSurface(b, nullptr, nullptr, a, nullptr, &small, D3DX_FILTER_NONE, 0),
              D3D_OK);
    a->Release();
    b->Release();
}

TEST(D3DXTexture, PngLoadsInItsReportedFormat) {
    const std::vector<uint32_t> argb{0x80FF4000u, 0xFF00FF00u, 0x00000000u,
                                     0xFF123456u, 0x7F010203u, 0xFFFFFFFFu};
    // The same pixels are encoded with and without an alpha channel. The format reported for the
    // file must match the one the loader picks when it is asked for D3DFMT_UNKNOWN.
    for (bool alpha : {true, false}) {
        const auto file = pngOf(argb, 3, 2, alpha);
        D3DXIMAGE_INFO info;
        ASSERT_EQ(D3DXGetImageInfoFromFileInMemory(file.data(), UINT(file.size()), &info), D3D_OK);
        EXPECT_EQ(info.Width, 3u);
        EXPECT_EQ(info.Height, 2u);
        EXPECT_EQ(info.Format, alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
        EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);
        IDirect3DTexture9* t = nullptr;
        D3DXIMAGE_INFO loaded;
        ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(nullptr, file.data(), UINT(file.size()), 3, 2, 1,
                                                      D3DUSAGE_AUTOGENMIPMAP, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                      D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, &loaded, nullptr,
                                                      &t),
                  D3D_OK);
        EXPECT_EQ(loaded.Format, info.Format);
        EXPECT_EQ(t->format(), info.Format);
        D3DLOCKED_RECT lr;
        ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
        for (UINT i = 0; i < 6; ++i) {
            // A file without alpha loads as opaque, so 0x80FF4000 comes back as 0xFFFF4000. With
            // alpha the colours are not multiplied by it: 0x7F010203 comes back unchanged.
            const uint32_t expected = alpha ? argb[i] : (argb[i] | 0xFF000000u);
            EXPECT_EQ(pixelAt(lr, i % 3, i / 3), expected) << i;
        }
        t->UnlockRect(0);
        t->Release();
    }
}

TEST(D3DXTexture, ColorKeyScalingAndSubstitutes) {
    // Magenta on one diagonal, green on the other. Each neighbour differs, which the key, scaling
    // and averaging checks below all depend on.
    const std::vector<uint32_t> argb{0xFFFF00FFu, 0xFF00FF00u, 0xFF00FF00u, 0xFFFF00FFu};
    const auto file = pngOf(argb, 2, 2, false);
    IDirect3DTexture9* t = nullptr;
    // The key makes magenta transparent black; alpha requires a format with alpha.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(
                  nullptr, file.data(), UINT(file.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_A8R8G8B8,
                  D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0xFFFF00FFu, nullptr, nullptr, &t),
              D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The key 0xFFFF00FF includes the alpha byte. The file has no alpha, so its pixels count as
    // opaque and the magenta ones match; they turn to zero in every channel, while green stays as
    // it is.
    EXPECT_EQ(pixelAt(lr, 0, 0), 0u);
    EXPECT_EQ(pixelAt(lr, 1, 0), 0xFF00FF00u);
    t->UnlockRect(0);
    t->Release();
    // Requested size scales (point filter: nearest pixel).
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(nullptr, file.data(), UINT(file.size()), 4, 4, 1, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_POINT,
                                                  D3DX_FILTER_NONE, 0, nullptr, nullptr, &t),
              D3D_OK);
    D3DSURFACE_DESC d;
    t->GetLevelDesc(0, &d);
    EXPECT_EQ(d.Width, 4u);
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // Doubling the size turns each source pixel into a 2x2 block: (1, 1) still comes from source
    // (0, 0), and (2, 1) comes from (1, 0). The colour key is 0 in this call, which turns keying
    // off, so magenta survives.
    EXPECT_EQ(pixelAt(lr, 1, 1), 0xFFFF00FFu);
    EXPECT_EQ(pixelAt(lr, 2, 1), 0xFF00FF00u);
    t->UnlockRect(0);
    t->Release();
    // A DXT request for a PNG gives an uncompressed texture the pixel code can read.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(nullptr, file.data(), UINT(file.size()), 0, 0, 1, 0,
                                                  D3DFMT_DXT5, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                  D3DX_FILTER_NONE, 0, nullptr, nullptr, &t),
              D3D_OK);
    // The PNG has no alpha channel, yet the substitute has one, as DXT5 does.
    EXPECT_EQ(t->format(), D3DFMT_A8R8G8B8);
    t->Release();
    // A mip chain built on the CPU.
    ASSERT_EQ(D3DXCreateTextureFromFileInMemoryEx(nullptr, file.data(), UINT(file.size()), 0, 0, 0, 0,
                                                  D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                  D3DX_FILTER_BOX, 0, nullptr, nullptr, &t),
              D3D_OK);
    // Zero levels asks for the full chain: 2x2 and 1x1. Level 1 is locked next, so the test must
    // stop here if it does not exist.
    ASSERT_EQ(t->GetLevelCount(), 2u);
    ASSERT_EQ(t->LockRect(1, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The box filter averages all four pixels. Each colour channel is 255 in two of them and 0 in
    // the other two, so 510 / 4 = 127.5, rounded up to 128 (0x80). Alpha is 255 throughout and
    // stays so.
    EXPECT_EQ(pixelAt(lr, 0, 0), 0xFF808080u);
    t->UnlockRect(1);
    t->Release();
}

TEST(D3DXTexture, BrokenFilesFailWithAReason) {
    const auto file = pngOf({0xFF000000u, 0xFFFFFFFFu}, 2, 1, true);
    // The cuts hit different stages: nothing at all, inside the 8-byte PNG signature, inside the
    // checksum of the header chunk (which spans bytes 29 to 32), and one byte short of the end,
    // where only the closing chunk is damaged.
    for (size_t cut : {size_t(0), size_t(5), size_t(30), file.size() - 1}) {
        // Starts out non-null, so the null check below proves that the loader cleared the pointer
        // on failure. The value is never dereferenced.
        IDirect3DTexture9* t = reinterpret_cast<IDirect3DTexture9*>(1);
        EXPECT_NE(D3DXCreateTextureFromFileInMemoryEx(nullptr, file.data(), UINT(cut), 0, 0, 1, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                      D3DX_FILTER_NONE, 0, nullptr, nullptr, &t),
                  D3D_OK);
        EXPECT_EQ(t, nullptr);
        // The HRESULT says only that loading failed; the text of the reason is kept aside by the
        // image code.
        EXPECT_FALSE(d3dx::lastImageError().empty());
    }
    // The file is intact here, but a flat picture has no six faces, so a cube texture cannot be
    // made from it.
    IDirect3DCubeTexture9* cube = nullptr;
    EXPECT_NE(D3DXCreateCubeTextureFromFileInMemoryEx(nullptr, file.data(), UINT(file.size()), 0, 1, 0,
                                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                      D3DX_FILTER_NONE, 0, nullptr, nullptr, &cube),
              D3D_OK);
    // A volume texture can be: the picture becomes its only slice, so the depth is 1.
    IDirect3DVolumeTexture9* vol = nullptr;
    ASSERT_EQ(D3DXCreateVolumeTextureFromFileInMemoryEx(nullptr, file.data(), UINT(file.size()), 0, 0, 0, 1,
                                                        0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_FILTER_NONE,
                                                        D3DX_FILTER_NONE, 0, nullptr, nullptr, &vol),
              D3D_OK);
    D3DVOLUME_DESC vd;
    vol->GetLevelDesc(0, &vd);
    EXPECT_EQ(vd.Depth, 1u);
    vol->Release();
}

TEST(D3DXTexture, SavesPngAndReadsItBack) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(D3DXCreateTexture(nullptr, 5, 3, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 3; ++y)
        for (UINT x = 0; x < 5; ++x) {
            // Each channel follows its own formula, so swapped channels or axes cannot pass. Alpha
            // runs from 10 to 170 by column and is never 0 or 255, which shows that partly
            // transparent pixels are saved exactly.
            const uint32_t v = (uint32_t(40 * x + 10) << 24) | (x << 16) | (y << 8) | (x * y);
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + lr.Pitch * y + x * 4, &v, 4);
        }
    t->UnlockRect(0);
    const std::string dir = std::string(OSTREL_RUN_DIR) + "/texture_test";
    // A file left by an earlier run would let a save that wrote nothing pass the checks below.
    std::remove((dir + "/saved.png").c_str());
    ::mkdir(dir.c_str(), 0755);
    // The path goes in with a Windows separator, while the test reads the file back with a forward
    // slash, so the save has to translate it. Widening char by char is right only for an ASCII
    // directory name.
    const std::wstring path = std::wstring(dir.begin(), dir.end()) + L"\\saved.png";
    ASSERT_EQ(D3DXSaveTextureToFileW(path.c_str(), D3DXIFF_PNG, t, nullptr), D3D_OK)
        << d3dx::lastImageError();
    // JPEG output is refused. The attempt uses the same path and comes before the file is read, so
    // it must also leave the saved PNG intact.
    EXPECT_NE(D3DXSaveTextureToFileW(path.c_str(), D3DXIFF_JPG, t, nullptr), D3D_OK);

    std::ifstream in(dir + "/saved.png", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    d3dx::DecodedImage img;
    std::string err;
    ASSERT_TRUE(d3dx::decodeImage(bytes.data(), bytes.size(), img, err)) << err;
    EXPECT_EQ(img.header.format, D3DFMT_A8R8G8B8);
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    for (UINT y = 0; y < 3; ++y)
        for (UINT x = 0; x < 5; ++x) {
            uint32_t v;
            // Decoded rows are tightly packed, with no pitch: pixel (4, 2) starts at (2 * 5 + 4) *
            // 4 = byte 56. The locked texture may pad its rows, hence pixelAt on the other side.
            std::memcpy(&v, &img.pixels[(y * 5 + x) * 4], 4);
            EXPECT_EQ(v, pixelAt(lr, x, y));
        }
    t->UnlockRect(0);
    t->Release();
}

// The GL side, through the device on Mesa's software renderer.
class DeviceTexture : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so the tests can use dev without
    // checking it.
    void SetUp() override { ASSERT_TRUE(m_headless.ok()); }

    // Draws the texture 1:1 into the top-left corner of the back buffer and reads the back buffer.
    std::vector<D3DCOLOR> drawnPixels(IDirect3DTexture9* tex, LONG w, LONG h, UINT& bw) {
        // bw receives the width of the whole image read back, which differs from the texture's.
        // Callers must step rows by bw, not by w.
        testsupport::Image image = testsupport::drawTextureAndRead(dev, tex, RECT{0, 0, w, h});
        bw = image.width;
        return image.px;
    }

    // Must stay the first member: members are initialised in the order they are declared, and the
    // pointers below are taken from this object. They are borrowed, so tests do not release them.
    testsupport::HeadlessDevice m_headless{32, 32, true};
    HWND hwnd = m_headless.window();
    IDirect3D9* d3d = m_headless.direct3D();
    IDirect3DDevice9* dev = m_headless.device();
};

TEST_F(DeviceTexture, LockedPixelsAreWhatIsDrawn) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(4, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // Pure colours in the first row expose swapped channels; the greys in the second use different
    // values per channel and expose rounding. All are opaque.
    const uint32_t px[8] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu,
                            0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u};
    for (int i = 0; i < 8; ++i)
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + lr.Pitch * (i / 4) + (i % 4) * 4, &px[i], 4);
    t->UnlockRect(0);
    UINT w = 0;
    auto drawn = drawnPixels(t, 4, 2, w);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(drawn[size_t(i / 4) * w + i % 4], px[i]) << i;
    // A change through a lock reaches the next draw.
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    const uint32_t grey = 0xFF777777u;
    std::memcpy(lr.pBits, &grey, 4);
    t->UnlockRect(0);
    // The texture was uploaded by the first draw, so the unlock must have marked it as changed for
    // this draw to upload it again. Only the first pixel was written; its neighbour must keep its
    // old value.
    drawn = drawnPixels(t, 4, 2, w);
    EXPECT_EQ(drawn[0], grey);
    EXPECT_EQ(drawn[1], px[1]);
    t->Release();
}

// Writing a part of a level: into the copy while one is held, straight into
// the GL texture once it went. Either way only the part changes, nothing is
// read back and no copy comes back.
TEST_F(DeviceTexture, WritingARectangleChangesOnlyItAndKeepsNoCopy) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    // Every pixel holds its index y * 8 + x, from 0 to 31, so any texel touched by mistake can be
    // told apart.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + lr.Pitch * y)[x] = 0xFF000000u | uint32_t(y * 8 + x);
    t->UnlockRect(0);
    auto expected = [](int x, int y) { return 0xFF000000u | uint32_t(y * 8 + x); };
    // Rows of the source further apart than the rectangle is wide.
    const uint32_t first[2 * 3] = {0xFF112233u, 0xFF445566u, 0, 0xFF778899u, 0xFFAABBCCu, 0};
    // The source pitch is 12 bytes while a row of the rectangle uses 8. The zeros in first are the
    // gap between rows and must not reach the texture. Nothing has been drawn yet, so the write
    // goes to the CPU copy.
    ASSERT_TRUE(t->writeRect(0, RECT{1, 1, 3, 3}, first, 3 * sizeof(uint32_t))) << "with the copy held";
    UINT w = 0;
    // Drawing uploads the pixels and lets the copy go, which the next write needs in order to take
    // the direct path into GL.
    auto drawn = drawnPixels(t, 8, 4, w);
    EXPECT_EQ(t->cpuCopyBytes(), 0u);
    const uint32_t second[3] = {0xFF0A0B0Cu, 0xFF0D0E0Fu, 0xFF101112u};
    // Covers the last three texels of the bottom row, so its right and bottom edges coincide with
    // those of the level and are still allowed.
    ASSERT_TRUE(t->writeRect(0, RECT{5, 3, 8, 4}, second, sizeof(second))) << "straight to the GL texture";
    EXPECT_EQ(t->cpuCopyBytes(), 0u) << "nothing read back";
    drawn = drawnPixels(t, 8, 4, w);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // Starts from the original index and replaces it inside the two rectangles. Texel (1,
            // 2) maps to first[3], the start of the second source row, and (7, 3) to second[2].
            uint32_t want = expected(x, y);
            if (x >= 1 && x < 3 && y >= 1 && y < 3)
                want = first[(y - 1) * 3 + (x - 1)];
            if (y == 3 && x >= 5)
                want = second[x - 5];
            EXPECT_EQ(drawn[size_t(y) * w + size_t(x)], want) << x << "," << y;
        }
    // Outside the level, no texels, a short pitch, a locked level: refused.
    EXPECT_FALSE(t->writeRect(0, RECT{6, 0, 9, 1}, second, sizeof(second)));
    // Left equals right, so the rectangle is empty; that counts as an error and not as a write of
    // nothing.
    EXPECT_FALSE(t->writeRect(0, RECT{2, 2, 2, 3}, second, sizeof(second)));
    EXPECT_FALSE(t->writeRect(0, RECT{0, 0, 3, 1}, nullptr, sizeof(second)));
    // Three texels need 12 bytes per row, so a pitch of 8 would make rows overlap.
    EXPECT_FALSE(t->writeRect(0, RECT{0, 0, 3, 1}, second, 8));
    // Even a read-only lock blocks the write.
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_FALSE(t->writeRect(0, RECT{0, 0, 3, 1}, second, sizeof(second)));
    t->UnlockRect(0);
    t->Release();
}

TEST_F(DeviceTexture, RenderTargetLevelsReadBackAfterDrawing) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(
        dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &t, nullptr),
        D3D_OK);
    // The device counts its default-pool resources; a live one keeps Reset from succeeding, as the
    // end of this test shows.
    EXPECT_EQ(dev->defaultPoolResourceCount(), 1u + 0u) << "the texture registers for resets";
    IDirect3DSurface9* level = nullptr;
    ASSERT_EQ(t->GetSurfaceLevel(0, &level), D3D_OK);
    // GetRenderTarget adds a reference to the back buffer. It is kept so that the target can be
    // put back after the clear, and then released.
    IDirect3DSurface9* bb = nullptr;
    dev->GetRenderTarget(0, &bb);
    ASSERT_EQ(dev->SetRenderTarget(0, level), D3D_OK);
    ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80402010u, 1.f, 0), D3D_OK);
    dev->SetRenderTarget(0, bb);
    bb->Release();
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    // The far corner shows that the clear reached the whole level, and 0x80 in the top byte that
    // alpha is kept as well. The lock has to fetch this from GL, since the pixels were never
    // written by the CPU.
    EXPECT_EQ(pixelAt(lr, 7, 7), 0x80402010u);
    t->UnlockRect(0);
    // Read-back into a system-memory surface, as screenshots do.
    IDirect3DSurface9* copy = nullptr;
    ASSERT_EQ(dev->CreateOffscreenPlainSurface(8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr),
              D3D_OK);
    // The destination has the size and format of the level, so the pixels move over without
    // scaling or conversion.
    ASSERT_EQ(dev->GetRenderTargetData(level, copy), D3D_OK);
    ASSERT_EQ(copy->LockRect(&lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(pixelAt(lr, 3, 3), 0x80402010u);
    copy->UnlockRect();
    copy->Release();
    level->Release();
    // Reset waits for DEFAULT-pool textures.
    D3DPRESENT_PARAMETERS pp = dev->presentParameters();
    // The parameters are the current ones and the same pair succeeds two lines below, so the
    // texture still alive is the sole reason for the refusal.
    EXPECT_NE(dev->Reset(&pp), D3D_OK);
    // level was released above, so this is the last reference. It has to reach 0 before Reset can
    // go through.
    EXPECT_EQ(t->Release(), 0u);
    EXPECT_EQ(dev->Reset(&pp), D3D_OK);
}

TEST_F(DeviceTexture, MipChainsAndSmallFormats) {
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, 1, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    const uint16_t px[2] = {0xF800, 0x07E0}; // red, green
    // Two 16-bit pixels fill exactly the 4 bytes copied.
    std::memcpy(lr.pBits, px, 4);
    t->UnlockRect(0);
    UINT w = 0;
    const auto drawn = drawnPixels(t, 2, 1, w);
    // Full 5-bit and 6-bit channels must expand to 255, not to 248 or 252, and a format without
    // alpha draws as opaque.
    EXPECT_EQ(drawn[0], 0xFFFF0000u);
    EXPECT_EQ(drawn[1], 0xFF00FF00u);
    t->Release();

    IDirect3DTexture9* mipped = nullptr;
    ASSERT_EQ(dev->CreateTexture(8, 8, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &mipped,
                                 nullptr),
              D3D_OK);
    // Zero levels with automatic mipmaps still reports one level: the smaller ones exist in GL but
    // cannot be locked, so they are read through GL below.
    EXPECT_EQ(mipped->GetLevelCount(), 1u);
    ASSERT_EQ(mipped->LockRect(0, &lr, nullptr, 0), D3D_OK);
    for (UINT y = 0; y < 8; ++y)
        for (UINT x = 0; x < 8; ++x) {
            // Black and white alternate in both directions, so every 2x2 block holds two of each.
            const uint32_t v = (x + y) % 2 ? 0xFFFFFFFFu : 0xFF000000u;
            std::memcpy(static_cast<uint8_t*>(lr.pBits) + lr.Pitch * y + x * 4, &v, 4);
        }
    mipped->UnlockRect(0);
    // Uploads level 0, builds the chain and returns the GL name. It must come after the unlock, or
    // the checker board would not be part of the upload.
    const GLuint name = mipped->prepareForDraw();
    ASSERT_NE(name, 0u);
    // The raw GL read below needs the device's context to be current. It also reads from the
    // active unit, so the texture is bound to the scratch unit and that unit is made active before
    // the read.
    dev->makeCurrent();
    dev->gl().bindTexture(d3d9::kScratchTextureUnit, GL_TEXTURE_2D, name);
    dev->gl().activeTexture(d3d9::kScratchTextureUnit);
    dev->gl().pixelStore(GL_PACK_ALIGNMENT, 4);
    uint32_t smallest = 0;
    // Level 3 of an 8x8 texture is 1x1 (8, 4, 2, 1), so GL writes exactly the four bytes of
    // smallest. BGRA with the reversed packed type gives the same 0xAARRGGBB layout as D3DCOLOR.
    glGetTexImage(GL_TEXTURE_2D, 3, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, &smallest);
    EXPECT_EQ(smallest, 0xFF808080u); // the mean of the checker board
    mipped->Release();
}

TEST_F(DeviceTexture, AnUploadedTextureLetsItsCopyGoAndReadsItBackExactlyWhenLocked) {
    // Odd sizes (rows not a multiple of four bytes), two levels, every byte
    // different; the X byte of X8R8G8B8 must come back as it was written.
    struct Case {
        D3DFORMAT format;
        // Used to size the rows: at width 5 this gives 20, 10, 5, 15 or 40 bytes, so a copy that
        // assumes four-byte alignment shears the picture in the narrow formats.
        UINT bytesPerPixel;
    };
    const Case cases[] = {{D3DFMT_A8R8G8B8, 4}, {D3DFMT_X8R8G8B8, 4}, {D3DFMT_R5G6B5, 2}, {D3DFMT_A8, 1},
                          {D3DFMT_R8G8B8, 3},   {D3DFMT_L16, 2},      {D3DFMT_A16B16G16R16F, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        IDirect3DTexture9* t = nullptr;
        ASSERT_EQ(dev->CreateTexture(5, 3, 2, 0, c.format, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
        std::vector<std::vector<uint8_t>> written;
        for (UINT level = 0; level < 2; ++level) {
            D3DLOCKED_RECT lr;
            ASSERT_EQ(t->LockRect(level, &lr, nullptr, 0), D3D_OK);
            // Level 1 of a 5x3 texture is 2x1.
            const UINT w = level ? 2 : 5, h = level ? 1 : 3;
            std::vector<uint8_t> bytes;
            for (UINT y = 0; y < h; ++y)
                for (UINT x = 0; x < w * c.bytesPerPixel; ++x) {
                    // Half floats stay finite: no all-ones exponent.
                    const uint8_t v = uint8_t((y * 53 + x * 29 + level * 7 + 11) & 0x3F);
                    // The mask above keeps the high byte of a half float at 0x3F or less, an
                    // exponent of at most 15 where 31 would mean infinity or NaN. The written
                    // bytes are also collected without the row padding, because the padding is not
                    // part of the picture and is not compared.
                    static_cast<uint8_t*>(lr.pBits)[size_t(lr.Pitch) * y + x] = v;
                    bytes.push_back(v);
                }
            t->UnlockRect(level);
            written.push_back(bytes);
        }
        // Remembered to check below that the copy comes back at its full size.
        const size_t copy = t->cpuCopyBytes();
        ASSERT_GT(copy, 0u);
        // Uploads both levels; from here on GL has the only pixels, so the locks in the next loop
        // can succeed only by reading them back.
        ASSERT_NE(t->prepareForDraw(), 0u);
        EXPECT_EQ(t->cpuCopyBytes(), 0u) << "the GL texture holds the pixels";
        for (UINT level = 0; level < 2; ++level) {
            D3DLOCKED_RECT lr;
            ASSERT_EQ(t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
            const UINT w = level ? 2 : 5, h = level ? 1 : 3;
            std::vector<uint8_t> bytes;
            for (UINT y = 0; y < h; ++y)
                for (UINT x = 0; x < w * c.bytesPerPixel; ++x)
                    bytes.push_back(static_cast<const uint8_t*>(lr.pBits)[size_t(lr.Pitch) * y + x]);
            t->UnlockRect(level);
            // Compared byte for byte, so any conversion on the way to GL and back shows up, even
            // one rounding step.
            EXPECT_EQ(bytes, written[level]) << "level " << level;
        }
        // A reader keeps the copy: drawing again neither uploads nor drops it.
        EXPECT_EQ(t->cpuCopyBytes(), copy);
        ASSERT_NE(t->prepareForDraw(), 0u);
        EXPECT_EQ(t->cpuCopyBytes(), copy);
        t->Release();
    }

    // A change through a lock after the copy went reaches the next draw.
    IDirect3DTexture9* t = nullptr;
    ASSERT_EQ(dev->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr), D3D_OK);
    D3DLOCKED_RECT lr;
    ASSERT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
    const uint32_t px[2] = {0xFF112233u, 0xFF445566u};
    std::memcpy(lr.pBits, px, 8);
    t->UnlockRect(0);
    UINT w = 0;
    // After this draw the copy is gone, so the lock below starts without one.
    auto drawn = drawnPixels(t, 2, 1, w);
    EXPECT_EQ(drawn[1], px[1]);
    EXPECT_EQ(t->cpuCopyBytes(), 0u);
    // Locks one of the two pixels for writing. The later upload takes the other pixel from the
    // copy too, so the copy must be filled from GL before the caller writes.
    const RECT first{0, 0, 1, 1};
    ASSERT_EQ(t->LockRect(0, &lr, &first, 0), D3D_OK);
    const uint32_t grey = 0xFF777777u;
    std::memcpy(lr.pBits, &grey, 4);
    t->UnlockRect(0);
    drawn = drawnPixels(t, 2, 1, w);
    EXPECT_EQ(drawn[0], grey);
    EXPECT_EQ(drawn[1], px[1]) << "the rest of the level was read back before the change";
    // Unlike the read-only lock above, a write leads to a new upload, after which the copy is
    // dropped again.
    EXPECT_EQ(t->cpuCopyBytes(), 0u);
    t->Release();

    // A render target has no copy until it is locked (then it reads back
    // what was drawn: RenderTargetLevelsReadBackAfterDrawing).
    IDirect3DTexture9* target = nullptr;
    ASSERT_EQ(dev->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &target,
                                 nullptr),
              D3D_OK);
    EXPECT_EQ(target->cpuCopyBytes(), 0u);
    // Creates the GL texture without any upload; there is no CPU copy to upload from.
    ASSERT_NE(target->prepareForDraw(), 0u);
    ASSERT_EQ(target->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    EXPECT_EQ(pixelAt(lr, 63, 63), 0u) << "a new target reads as zeros";
    target->UnlockRect(0);
    // 64 * 64 * 4 = 16384 bytes. The copy made by the lock stays after the unlock.
    EXPECT_EQ(target->cpuCopyBytes(), 64u * 64u * 4u);
    target->Release();

    // Textures that keep their copies: dynamic ones, averaged mip chains,
    // compressed and signed formats.
    struct Kept {
        DWORD usage;
        D3DFORMAT format;
        D3DPOOL pool;
    };
    const Kept kept[] = {{D3DUSAGE_DYNAMIC, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT},
                         {D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED},
                         {0, D3DFMT_DXT1, D3DPOOL_MANAGED},
                         {0, D3DFMT_V8U8, D3DPOOL_MANAGED}};
    for (const Kept& k : kept) {
        SCOPED_TRACE(testing::Message() << "usage " << k.usage << " format " << k.format);
        IDirect3DTexture9* keep = nullptr;
        // The 8x8 size is a whole number of 4x4 blocks, as DXT1 needs.
        ASSERT_EQ(dev->CreateTexture(8, 8, 1, k.usage, k.format, k.pool, &keep, nullptr), D3D_OK);
        // Taken before any lock: these textures have their copy from creation on.
        const size_t before = keep->cpuCopyBytes();
        EXPECT_GT(before, 0u);
        ASSERT_NE(keep->prepareForDraw(), 0u);
        // The upload must leave the copy as it is, in contrast to the plain formats tested above.
        EXPECT_EQ(keep->cpuCopyBytes(), before);
        keep->Release();
    }
}
