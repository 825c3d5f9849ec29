/*
 * Pins the numeric values and layout of the Direct3D 9 declarations. The static_asserts are
 * evaluated while compiling, so a changed constant stops the build before a test can run. The two
 * tests then check what the colour macros pack and what the terminator of a vertex declaration
 * holds.
 */
#include "platform/d3d9/d3d9types.h"

#include <gtest/gtest.h>

// Data files and saved settings store these as numbers, so the values are fixed.
static_assert(D3DFMT_DXT1 == 0x31545844u);
static_assert(D3DFMT_DXT5 == 0x35545844u);
static_assert(D3DFMT_A8R8G8B8 == 21 && D3DFMT_R32F == 114 && D3DFMT_D24S8 == 75);
static_assert(D3DERR_DEVICELOST == static_cast<HRESULT>(0x88760868u));
static_assert(D3DERR_DEVICENOTRESET == static_cast<HRESULT>(0x88760869u));
static_assert(D3DERR_INVALIDCALL == static_cast<HRESULT>(0x8876086Cu));
static_assert(D3DERR_NOTAVAILABLE == static_cast<HRESULT>(0x8876086Au));
static_assert(D3DRS_SCISSORTESTENABLE == 174 && D3DRS_BLENDOPALPHA == 209);
static_assert(D3DTS_WORLDMATRIX(0) == D3DTS_WORLD);
static_assert(D3DFVF_TEXCOORDSIZE1(1) == (3u << 18));
static_assert(sizeof(D3DMATRIX) == 64);

TEST(D3D9Types, ColourPacking) {
    EXPECT_EQ(D3DCOLOR_ARGB(0x12, 0x34, 0x56, 0x78), 0x12345678u);
    EXPECT_EQ(D3DCOLOR_RGBA(0x34, 0x56, 0x78, 0x12), 0x12345678u);
    EXPECT_EQ(D3DCOLOR_XRGB(1, 2, 3), 0xFF010203u);
    // Components are masked to 8 bits, not carried into the neighbour.
    EXPECT_EQ(D3DCOLOR_ARGB(0x1FF, 0, 0, 0x100), 0xFF000000u);
    // The float components are scaled by 255 and truncated, not rounded: 0.5 * 255 = 127.5 gives
    // 0x7F.
    EXPECT_EQ(D3DCOLOR_COLORVALUE(1.f, 0.f, 0.5f, 1.f), 0xFFFF007Fu);
}

TEST(D3D9Types, DeclarationEnd) {
    D3DVERTEXELEMENT9 decl[] = {{0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
                                D3DDECL_END()};
    EXPECT_EQ(decl[1].Stream, 0xFF);
    EXPECT_EQ(decl[1].Type, D3DDECLTYPE_UNUSED);
}
