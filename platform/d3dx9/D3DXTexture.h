#pragma once
// D3DX textures: creation with format and size fitting, loading from image
// files in memory, saving as PNG, and copying between surfaces.

#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/d3d9types.h"

#include <string>

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr UINT D3DX_DEFAULT_NONPOW2 = 0xFFFFFFFEu;
constexpr UINT D3DX_FROM_FILE = 0xFFFFFFFDu;
constexpr D3DFORMAT D3DFMT_FROM_FILE = static_cast<D3DFORMAT>(0xFFFFFFFDu);

constexpr DWORD D3DX_FILTER_NONE = 1;
constexpr DWORD D3DX_FILTER_POINT = 2;
constexpr DWORD D3DX_FILTER_LINEAR = 3;
constexpr DWORD D3DX_FILTER_TRIANGLE = 4;
constexpr DWORD D3DX_FILTER_BOX = 5;
constexpr DWORD D3DX_FILTER_MIRROR_U = 0x00010000;
constexpr DWORD D3DX_FILTER_MIRROR_V = 0x00020000;
constexpr DWORD D3DX_FILTER_MIRROR_W = 0x00040000;
constexpr DWORD D3DX_FILTER_MIRROR = 0x00070000;
constexpr DWORD D3DX_FILTER_DITHER = 0x00080000;
constexpr DWORD D3DX_FILTER_DITHER_DIFFUSION = 0x00100000;
constexpr DWORD D3DX_FILTER_SRGB_IN = 0x00200000;
constexpr DWORD D3DX_FILTER_SRGB_OUT = 0x00400000;
constexpr DWORD D3DX_FILTER_SRGB = 0x00600000;

enum D3DXIMAGE_FILEFORMAT : DWORD {
    D3DXIFF_BMP = 0,
    D3DXIFF_JPG = 1,
    D3DXIFF_TGA = 2,
    D3DXIFF_PNG = 3,
    D3DXIFF_DDS = 4,
    D3DXIFF_PPM = 5,
    D3DXIFF_DIB = 6,
    D3DXIFF_HDR = 7,
    D3DXIFF_PFM = 8,
};

struct D3DXIMAGE_INFO {
    UINT Width = 0;
    UINT Height = 0;
    UINT Depth = 0;
    UINT MipLevels = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DRESOURCETYPE ResourceType = D3DRTYPE_TEXTURE;
    D3DXIMAGE_FILEFORMAT ImageFileFormat = D3DXIFF_BMP;
};

struct PALETTEENTRY {
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;
};

// What the file says about itself: size, the format it is loaded in (PNG and
// BMP with alpha A8R8G8B8, without X8R8G8B8; JPEG X8R8G8B8; DDS its own).
HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info);

// Sizes of 0 or D3DX_DEFAULT become 256; mip levels of 0 or D3DX_DEFAULT make
// the full chain. Formats are fitted to what the device makes, and D3DX makes
// no compressed textures here: DXT requests become A8R8G8B8, so every texture
// it makes can be locked and read per pixel.
HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture);
HRESULT D3DXCreateCubeTexture(IDirect3DDevice9* device, UINT size, UINT mipLevels, DWORD usage,
                              D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** texture);
HRESULT D3DXCreateVolumeTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT depth, UINT mipLevels,
                                DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                IDirect3DVolumeTexture9** texture);

// Width and height of 0, D3DX_DEFAULT, D3DX_DEFAULT_NONPOW2 or D3DX_FROM_FILE
// take the image's size (the device has no power-of-two limits); other sizes
// scale the image with the filter. Format D3DFMT_UNKNOWN takes the file's.
// The colour key (ARGB, 0 = none) turns matching pixels transparent black.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture9** texture);
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture);
// A cube needs a DDS cube map.
HRESULT D3DXCreateCubeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT dataSize,
                                                UINT size, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                                D3DPOOL pool, DWORD filter, DWORD mipFilter,
                                                D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                                PALETTEENTRY* palette, IDirect3DCubeTexture9** texture);
// A plain image becomes a volume of depth 1.
HRESULT D3DXCreateVolumeTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT dataSize,
                                                  UINT width, UINT height, UINT depth, UINT mipLevels,
                                                  DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                                  DWORD mipFilter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                                  PALETTEENTRY* palette, IDirect3DVolumeTexture9** texture);

// A 2D texture or a surface as a PNG file (level 0, converted to 8 bits a
// channel) or a DDS file (D3DXIFF_DDS: every level of a texture, the texels
// as stored, in the texture's own format: floats, 16-bit channels, the 8-bit
// and 16-bit colour formats, DXT blocks). Other file formats are refused. The
// file is written to a temporary name and renamed, so an existing file is
// never left half-written. Paths may use backslashes.
HRESULT D3DXSaveTextureToFileW(const wchar_t* path, D3DXIMAGE_FILEFORMAT format,
                               IDirect3DBaseTexture9* texture, const PALETTEENTRY* palette);
HRESULT D3DXSaveSurfaceToFileW(const wchar_t* path, D3DXIMAGE_FILEFORMAT format, IDirect3DSurface9* surface,
                               const PALETTEENTRY* palette, const RECT* srcRect);
inline HRESULT D3DXSaveTextureToFile(const wchar_t* path, D3DXIMAGE_FILEFORMAT format,
                                     IDirect3DBaseTexture9* texture, const PALETTEENTRY* palette) {
    return D3DXSaveTextureToFileW(path, format, texture, palette);
}
inline HRESULT D3DXSaveSurfaceToFile(const wchar_t* path, D3DXIMAGE_FILEFORMAT format,
                                     IDirect3DSurface9* surface, const PALETTEENTRY* palette,
                                     const RECT* srcRect) {
    return D3DXSaveSurfaceToFileW(path, format, surface, palette, srcRect);
}

// Copies (and converts) one surface into another; rectangles null for the
// whole surfaces. Sizes must match (no scaling).
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface9* dst, const PALETTEENTRY* dstPalette,
                                   const RECT* dstRect, IDirect3DSurface9* src,
                                   const PALETTEENTRY* srcPalette, const RECT* srcRect, DWORD filter,
                                   D3DCOLOR colorKey);

namespace d3dx {
// Why the last failed image call of this thread failed ("PNG: unexpected end
// of file"), for the caller's log line; empty after a success.
const std::string& lastImageError();

// Pixel conversion between B, G, R, A bytes and the formats textures are made
// in here; false for a format that is not converted.
bool isConvertibleFormat(D3DFORMAT format);
bool packPixel(D3DFORMAT format, const uint8_t* bgra, uint8_t* out);
bool unpackPixel(D3DFORMAT format, const uint8_t* in, uint8_t* bgra);

// 16-bit floats (1 sign, 5 exponent, 10 mantissa bits), rounded to nearest even.
uint16_t floatToHalf(float value);
float halfToFloat(uint16_t half);
} // namespace d3dx
