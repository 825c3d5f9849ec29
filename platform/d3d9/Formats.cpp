/*
 * Translates a Direct3D 9 pixel format into what GL needs to store, upload and sample it, and
 * works out how many bytes its rows take. One constant table holds an entry per format, built by
 * three helpers for colour, block-compressed and depth formats. formatInfo searches that table and
 * the row arithmetic goes through it. The two sRGB functions have switches of their own, so a
 * format added to the table has to be considered there too.
 */
#include "platform/d3d9/Formats.h"

namespace d3d9 {
namespace {

// A swizzle names, for red, green, blue and alpha in turn, the stored channel or constant a shader
// reads. Luminance sits in the red channel and kLumA takes alpha from green: an A8L8 texel stored
// as bytes 0x40, 0x80 reads as (0x40, 0x40, 0x40, 0x80).
constexpr std::array<GLenum, 4> kRGBA{GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
constexpr std::array<GLenum, 4> kRGB1{GL_RED, GL_GREEN, GL_BLUE, GL_ONE};
// Channels the format lacks read as one; GL's own default would give zero for green and blue.
constexpr std::array<GLenum, 4> kR111{GL_RED, GL_ONE, GL_ONE, GL_ONE};
constexpr std::array<GLenum, 4> kRG11{GL_RED, GL_GREEN, GL_ONE, GL_ONE};
constexpr std::array<GLenum, 4> kLum{GL_RED, GL_RED, GL_RED, GL_ONE};
constexpr std::array<GLenum, 4> kLumA{GL_RED, GL_RED, GL_RED, GL_GREEN};
constexpr std::array<GLenum, 4> kAlpha{GL_ZERO, GL_ZERO, GL_ZERO, GL_RED};

FormatInfo make(D3DFORMAT f, UINT bpp, GLenum internal, GLenum format, GLenum type,
                std::array<GLenum, 4> swizzle, bool alpha, bool renderable) {
    FormatInfo i;
    i.format = f;
    i.bytesPerPixel = bpp;
    i.internalFormat = internal;
    i.glFormat = format;
    i.glType = type;
    i.swizzle = swizzle;
    i.hasAlpha = alpha;
    i.renderable = renderable;
    return i;
}

// Leaves bytesPerPixel, glFormat and glType at zero, since a block has no per-pixel layout. The
// nonzero blockBytes is what rowPitch and rowCount take as the mark of a compressed format.
FormatInfo makeDxt(D3DFORMAT f, UINT block, GLenum internal) {
    FormatInfo i;
    i.format = f;
    i.blockBytes = block;
    i.internalFormat = internal;
    i.hasAlpha = true;
    return i;
}

FormatInfo makeDepth(D3DFORMAT f, UINT bpp, GLenum internal, GLenum format, GLenum type, bool stencil) {
    FormatInfo i;
    i.format = f;
    i.bytesPerPixel = bpp;
    i.internalFormat = internal;
    i.glFormat = format;
    i.glType = type;
    i.depth = true;
    i.stencil = stencil;
    i.renderable = true;
    return i;
}

// The _REV packed types put the first component in the lowest bits, so GL_BGRA with
// GL_UNSIGNED_INT_8_8_8_8_REV reads the word 0x80FF4020 as blue 0x20, green 0x40, red 0xFF, alpha
// 0x80. DXT2 and DXT4 can share the storage of DXT3 and DXT5 because they differ only in colour
// being premultiplied by alpha.
const FormatInfo kFormats[] = {
    make(D3DFMT_A8R8G8B8, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, kRGBA, true, true),
    make(D3DFMT_X8R8G8B8, 4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, kRGB1, false, true),
    make(D3DFMT_A8B8G8R8, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, kRGBA, true, true),
    make(D3DFMT_X8B8G8R8, 4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, kRGB1, false, true),
    make(D3DFMT_R8G8B8, 3, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, kRGB1, false, false),
    make(D3DFMT_R5G6B5, 2, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, kRGB1, false, true),
    make(D3DFMT_X1R5G5B5, 2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, kRGB1, false, true),
    make(D3DFMT_A1R5G5B5, 2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, kRGBA, true, true),
    make(D3DFMT_A4R4G4B4, 2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, kRGBA, true, true),
    make(D3DFMT_X4R4G4B4, 2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, kRGB1, false, true),
    make(D3DFMT_A2R10G10B10, 4, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, kRGBA, true, true),
    make(D3DFMT_A2B10G10R10, 4, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, kRGBA, true, true),
    make(D3DFMT_A8, 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, kAlpha, true, false),
    make(D3DFMT_L8, 1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, kLum, false, false),
    make(D3DFMT_A8L8, 2, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, kLumA, true, false),
    make(D3DFMT_L16, 2, GL_R16, GL_RED, GL_UNSIGNED_SHORT, kLum, false, true),
    make(D3DFMT_G16R16, 4, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, kRG11, false, true),
    make(D3DFMT_A16B16G16R16, 8, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, kRGBA, true, true),
    make(D3DFMT_R16F, 2, GL_R16F, GL_RED, GL_HALF_FLOAT, kR111, false, true),
    make(D3DFMT_G16R16F, 4, GL_RG16F, GL_RG, GL_HALF_FLOAT, kRG11, false, true),
    make(D3DFMT_A16B16G16R16F, 8, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, kRGBA, true, true),
    make(D3DFMT_R32F, 4, GL_R32F, GL_RED, GL_FLOAT, kR111, false, true),
    make(D3DFMT_G32R32F, 8, GL_RG32F, GL_RG, GL_FLOAT, kRG11, false, true),
    make(D3DFMT_A32B32G32R32F, 16, GL_RGBA32F, GL_RGBA, GL_FLOAT, kRGBA, true, true),
    make(D3DFMT_V8U8, 2, GL_RG8_SNORM, GL_RG, GL_BYTE, kRG11, false, false),
    make(D3DFMT_V16U16, 4, GL_RG16_SNORM, GL_RG, GL_SHORT, kRG11, false, false),
    make(D3DFMT_Q8W8V8U8, 4, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, kRGBA, true, false),
    makeDxt(D3DFMT_DXT1, 8, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT),
    makeDxt(D3DFMT_DXT2, 16, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT),
    makeDxt(D3DFMT_DXT3, 16, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT),
    makeDxt(D3DFMT_DXT4, 16, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT),
    makeDxt(D3DFMT_DXT5, 16, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT),
    makeDepth(D3DFMT_D16, 2, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false),
    makeDepth(D3DFMT_D16_LOCKABLE, 2, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, false),
    makeDepth(D3DFMT_D24S8, 4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true),
    makeDepth(D3DFMT_D24X8, 4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false),
    makeDepth(D3DFMT_D24X4S4, 4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true),
    makeDepth(D3DFMT_D15S1, 2, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, true),
    makeDepth(D3DFMT_D32, 4, GL_DEPTH_COMPONENT32, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, false),
    makeDepth(D3DFMT_D32F_LOCKABLE, 4, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, false),
    makeDepth(D3DFMT_D24FS8, 4, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV,
              true),
};

} // namespace

// The pointer leads into the constant table, so it stays valid for the life of the program and is
// not the caller's to free.
const FormatInfo* formatInfo(D3DFORMAT format) {
    for (const FormatInfo& f : kFormats) {
        if (f.format == format) {
            return &f;
        }
    }
    return nullptr;
}

bool isSrgbWritable(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        return true;
    default:
        return false;
    }
}

// A view must be compatible with the storage it looks at, so each result has to pair with the
// internalFormat in the table: GL_SRGB8_ALPHA8 with GL_RGBA8, and each sRGB DXT format with its
// linear twin.
GLenum srgbViewFormat(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
        return GL_SRGB8_ALPHA8;
    case D3DFMT_DXT1:
        return GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1_EXT;
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
        return GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT;
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
        return GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT;
    default:
        return 0;
    }
}

UINT rowPitch(D3DFORMAT format, UINT width) {
    const FormatInfo* f = formatInfo(format);
    if (!f) {
        return 0;
    }
    if (f->blockBytes) {
        // Rounds up to whole blocks: a DXT1 row 10 pixels wide takes (10 + 3) / 4 = 3 blocks, 24
        // bytes, and a width of 1 still takes a full block.
        return ((width + 3) / 4) * f->blockBytes;
    }
    // Rows are tightly packed: 5 pixels of R8G8B8 give 15 bytes, with no padding to a multiple of
    // four.
    return width * f->bytesPerPixel;
}

UINT rowCount(D3DFORMAT format, UINT height) {
    const FormatInfo* f = formatInfo(format);
    if (f && f->blockBytes) {
        // Multiplied by rowPitch this gives the size of an image: 10x10 in DXT1 is 3 rows of 24
        // bytes, 72 in all. For an unknown format the height comes back unchanged, but the pitch
        // is 0.
        return (height + 3) / 4;
    }
    return height;
}

} // namespace d3d9
