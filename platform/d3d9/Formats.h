#pragma once
// How each Direct3D format is stored in GL and in memory.

#include "platform/d3d9/d3d9types.h"

#include <epoxy/gl.h>

#include <array>

namespace d3d9 {

struct FormatInfo {
    D3DFORMAT format = D3DFMT_UNKNOWN;
    UINT bytesPerPixel = 0; // 0 for block-compressed formats
    UINT blockBytes = 0;    // bytes of a 4x4 block for DXT formats
    GLenum internalFormat = 0;
    GLenum glFormat = 0; // pixel transfer format and type matching the memory layout
    GLenum glType = 0;
    std::array<GLenum, 4> swizzle{GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
    bool hasAlpha = false; // alpha is stored (X formats read as opaque)
    bool depth = false;
    bool stencil = false;
    bool renderable = false; // usable as a render target
};

// Null for formats GL cannot hold.
const FormatInfo* formatInfo(D3DFORMAT format);
// Formats Direct3D writes as sRGB under D3DRS_SRGBWRITEENABLE (eight bits a colour channel).
bool isSrgbWritable(D3DFORMAT format);
// The GL format that reads a texture of this format as sRGB (through a view
// of its storage); 0 for formats Direct3D does not linearise.
GLenum srgbViewFormat(D3DFORMAT format);

// Bytes of one row of `width` pixels (whole blocks for DXT).
UINT rowPitch(D3DFORMAT format, UINT width);
// Rows of blocks or pixels for `height` pixels.
UINT rowCount(D3DFORMAT format, UINT height);

} // namespace d3d9
