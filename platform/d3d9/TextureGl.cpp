// The OpenGL side of textures: formats, upload of CPU copies, read-back of
// what the device rendered. Direct state access where the context has it, so
// no binding of the device's state changes; otherwise the binding is restored.

#include "platform/d3d9/Texture.h"

#include <epoxy/gl.h>

#include <algorithm>

namespace d3d9 {

namespace {

uint32_t g_generation = 0;
bool g_contextAlive = false;

struct GlFormat {
    D3DFORMAT d3d;
    GLenum internal;
    GLenum format;
    GLenum type;
    GLint swizzle[4];
    bool renderable;
};

constexpr GLint R = GL_RED, G = GL_GREEN, B = GL_BLUE, A = GL_ALPHA, ONE = GL_ONE, ZERO = GL_ZERO;

// Direct3D byte layouts as GL sees them; the swizzle gives missing channels
// the values Direct3D samples for them.
const GlFormat kFormats[] = {
    {D3DFMT_A8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, A}, true},
    {D3DFMT_X8R8G8B8, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, {R, G, B, ONE}, true},
    {D3DFMT_A8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, A}, true},
    {D3DFMT_X8B8G8R8, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, {R, G, B, ONE}, true},
    {D3DFMT_R5G6B5, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {R, G, B, ONE}, true},
    {D3DFMT_X1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, ONE}, true},
    {D3DFMT_A1R5G5B5, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {R, G, B, A}, true},
    {D3DFMT_A4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, A}, true},
    {D3DFMT_X4R4G4B4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {R, G, B, ONE}, true},
    {D3DFMT_A2R10G10B10, GL_RGB10_A2, GL_BGRA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}, true},
    {D3DFMT_A2B10G10R10, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, {R, G, B, A}, true},
    {D3DFMT_A8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {ZERO, ZERO, ZERO, R}, false},
    {D3DFMT_L8, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {R, R, R, ONE}, false},
    {D3DFMT_A8L8, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {R, R, R, G}, false},
    {D3DFMT_L16, GL_R16, GL_RED, GL_UNSIGNED_SHORT, {R, R, R, ONE}, false},
    {D3DFMT_G16R16, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, {R, G, ONE, ONE}, true},
    {D3DFMT_A16B16G16R16, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, {R, G, B, A}, true},
    {D3DFMT_V8U8, GL_RG8_SNORM, GL_RG, GL_BYTE, {R, G, ONE, ONE}, false},
    {D3DFMT_Q8W8V8U8, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, {R, G, B, A}, false},
    {D3DFMT_V16U16, GL_RG16_SNORM, GL_RG, GL_SHORT, {R, G, ONE, ONE}, false},
    {D3DFMT_R16F, GL_R16F, GL_RED, GL_HALF_FLOAT, {R, ONE, ONE, ONE}, true},
    {D3DFMT_G16R16F, GL_RG16F, GL_RG, GL_HALF_FLOAT, {R, G, ONE, ONE}, true},
    {D3DFMT_A16B16G16R16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, {R, G, B, A}, true},
    {D3DFMT_R32F, GL_R32F, GL_RED, GL_FLOAT, {R, ONE, ONE, ONE}, true},
    {D3DFMT_G32R32F, GL_RG32F, GL_RG, GL_FLOAT, {R, G, ONE, ONE}, true},
    {D3DFMT_A32B32G32R32F, GL_RGBA32F, GL_RGBA, GL_FLOAT, {R, G, B, A}, true},
    {D3DFMT_D16, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {R, R, R, ONE}, false},
    {D3DFMT_D16_LOCKABLE, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, {R, R, R, ONE}, false},
    {D3DFMT_D24X8, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, {R, R, R, ONE}, false},
    {D3DFMT_D32, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, {R, R, R, ONE}, false},
    {D3DFMT_D32F_LOCKABLE, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, {R, R, R, ONE}, false},
    {D3DFMT_D24S8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, R, R, ONE}, false},
    {D3DFMT_D24FS8, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, {R, R, R, ONE}, false},
};

const GlFormat* glFormatOf(D3DFORMAT format) {
    for (const GlFormat& f : kFormats)
        if (f.d3d == format)
            return &f;
    return nullptr;
}

bool hasDsa() {
    static uint32_t checkedFor = ~0u;
    static bool dsa = false;
    if (checkedFor != g_generation) {
        checkedFor = g_generation;
        dsa = epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_direct_state_access");
    }
    return dsa;
}

GLenum bindingQuery(GLenum target) {
    switch (target) {
    case GL_TEXTURE_CUBE_MAP:
        return GL_TEXTURE_BINDING_CUBE_MAP;
    case GL_TEXTURE_3D:
        return GL_TEXTURE_BINDING_3D;
    default:
        return GL_TEXTURE_BINDING_2D;
    }
}

// Without direct state access: bind on the active unit for the scope, then put
// back what the device had bound.
class ScopedBind {
public:
    ScopedBind(GLenum target, GLuint name) : m_target(target) {
        glGetIntegerv(bindingQuery(target), &m_previous);
        glBindTexture(target, name);
    }
    ~ScopedBind() { glBindTexture(m_target, GLuint(m_previous)); }

private:
    GLenum m_target;
    GLint m_previous = 0;
};

class ScopedPixelStore {
public:
    ScopedPixelStore() {
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_unpack);
        glGetIntegerv(GL_PACK_ALIGNMENT, &m_pack);
        glGetIntegerv(GL_UNPACK_ROW_LENGTH, &m_unpackRow);
        glGetIntegerv(GL_PACK_ROW_LENGTH, &m_packRow);
        glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &m_unpackBuffer);
        glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &m_packBuffer);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
        glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    ~ScopedPixelStore() {
        glPixelStorei(GL_UNPACK_ALIGNMENT, m_unpack);
        glPixelStorei(GL_PACK_ALIGNMENT, m_pack);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, m_unpackRow);
        glPixelStorei(GL_PACK_ROW_LENGTH, m_packRow);
        glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(m_unpackBuffer));
        glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(m_packBuffer));
    }

private:
    GLint m_unpack = 4, m_pack = 4, m_unpackRow = 0, m_packRow = 0, m_unpackBuffer = 0, m_packBuffer = 0;
};

// Formats whose channels are whole bytes: their mip chain is averaged here, so
// the driver's own generator (a compiled blit) is only used for the rest.
bool hasByteChannels(D3DFORMAT format) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_A8B8G8R8:
    case D3DFMT_X8B8G8R8:
    case D3DFMT_A8:
    case D3DFMT_L8:
    case D3DFMT_A8L8:
        return true;
    default:
        return false;
    }
}

// Each byte the rounded mean of its 2x2 block in the level above.
void halveLevel(const TextureLevel& from, TextureLevel& to, uint32_t bpp) {
    for (UINT y = 0; y < to.height; ++y) {
        const UINT y0 = std::min(from.height - 1, y * 2), y1 = std::min(from.height - 1, y * 2 + 1);
        for (UINT x = 0; x < to.width; ++x) {
            const UINT x0 = std::min(from.width - 1, x * 2), x1 = std::min(from.width - 1, x * 2 + 1);
            for (uint32_t c = 0; c < bpp; ++c) {
                const uint32_t sum = from.bits[size_t(y0) * from.rowPitch + x0 * bpp + c] +
                                     from.bits[size_t(y0) * from.rowPitch + x1 * bpp + c] +
                                     from.bits[size_t(y1) * from.rowPitch + x0 * bpp + c] +
                                     from.bits[size_t(y1) * from.rowPitch + x1 * bpp + c];
                to.bits[size_t(y) * to.rowPitch + x * bpp + c] = uint8_t((sum + 2) / 4);
            }
        }
    }
}

} // namespace

void glContextCreated() {
    ++g_generation;
    g_contextAlive = true;
}

void glContextDestroyed() {
    g_contextAlive = false;
}

bool hasGlContext() {
    return g_contextAlive;
}

uint32_t glContextGeneration() {
    return g_generation;
}

void deleteGlTexture(uint32_t name, uint32_t generation) {
    if (name && g_contextAlive && generation == g_generation) {
        const GLuint n = name;
        glDeleteTextures(1, &n);
    }
}

bool isTextureFormatSupported(D3DFORMAT format, DWORD usage) {
    const GlFormat* f = glFormatOf(format);
    if (!f)
        return false;
    const bool depth = isDepthFormat(format);
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return depth;
    if (depth)
        return false;
    if (usage & D3DUSAGE_RENDERTARGET)
        return f->renderable;
    return true;
}

} // namespace d3d9

using d3d9::TextureLevel;

uint32_t IDirect3DBaseTexture9::getGlTarget() const {
    switch (m_type) {
    case D3DRTYPE_CUBETEXTURE:
        return GL_TEXTURE_CUBE_MAP;
    case D3DRTYPE_VOLUMETEXTURE:
        return GL_TEXTURE_3D;
    default:
        return GL_TEXTURE_2D;
    }
}

bool IDirect3DBaseTexture9::makeGlTexture() {
    const d3d9::GlFormat* f = d3d9::glFormatOf(m_format);
    if (!f)
        return false;
    const GLenum target = getGlTarget();
    GLuint name = 0;
    if (d3d9::hasDsa()) {
        glCreateTextures(target, 1, &name);
        if (!name)
            return false;
        if (target == GL_TEXTURE_3D)
            glTextureStorage3D(name, GLsizei(m_levelCount), f->internal, GLsizei(m_width), GLsizei(m_height),
                               GLsizei(m_depth));
        else
            glTextureStorage2D(name, GLsizei(m_levelCount), f->internal, GLsizei(m_width), GLsizei(m_height));
        glTextureParameteriv(name, GL_TEXTURE_SWIZZLE_RGBA, f->swizzle);
        glTextureParameteri(name, GL_TEXTURE_BASE_LEVEL, 0);
        glTextureParameteri(name, GL_TEXTURE_MAX_LEVEL, GLint(m_levelCount) - 1);
    } else {
        glGenTextures(1, &name);
        if (!name)
            return false;
        d3d9::ScopedBind bind(target, name);
        if (target == GL_TEXTURE_3D)
            glTexStorage3D(target, GLsizei(m_levelCount), f->internal, GLsizei(m_width), GLsizei(m_height),
                           GLsizei(m_depth));
        else
            glTexStorage2D(target, GLsizei(m_levelCount), f->internal, GLsizei(m_width), GLsizei(m_height));
        glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, f->swizzle);
        glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
        glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(m_levelCount) - 1);
    }
    if (glGetError() != GL_NO_ERROR) {
        glDeleteTextures(1, &name);
        return false;
    }
    m_glName = name;
    m_glGeneration = d3d9::glContextGeneration();
    // A fresh GL texture holds nothing yet: every level goes up again.
    for (TextureLevel& lv : m_levels) {
        lv.gpuStale = true;
        lv.cpuStale = false;
    }
    m_mipsStale = true;
    return true;
}

bool IDirect3DBaseTexture9::uploadLevel(UINT face, UINT level) {
    TextureLevel& lv = m_levels[size_t(face) * m_levelCount + level];
    const d3d9::GlFormat* f = d3d9::glFormatOf(m_format);
    if (lv.bits.empty() || !f)
        return true; // depth textures have nothing to upload
    const GLenum target = getGlTarget();
    if (d3d9::hasDsa()) {
        if (target == GL_TEXTURE_2D)
            glTextureSubImage2D(m_glName, GLint(level), 0, 0, GLsizei(lv.width), GLsizei(lv.height),
                                f->format, f->type, lv.bits.data());
        else // cube faces are the layers of the cube as a 3D image
            glTextureSubImage3D(m_glName, GLint(level), 0, 0, GLint(target == GL_TEXTURE_3D ? 0 : face),
                                GLsizei(lv.width), GLsizei(lv.height), GLsizei(lv.depth), f->format, f->type,
                                lv.bits.data());
    } else {
        d3d9::ScopedBind bind(target, m_glName);
        if (target == GL_TEXTURE_2D)
            glTexSubImage2D(target, GLint(level), 0, 0, GLsizei(lv.width), GLsizei(lv.height), f->format,
                            f->type, lv.bits.data());
        else if (target == GL_TEXTURE_CUBE_MAP)
            glTexSubImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, GLint(level), 0, 0, GLsizei(lv.width),
                            GLsizei(lv.height), f->format, f->type, lv.bits.data());
        else
            glTexSubImage3D(target, GLint(level), 0, 0, 0, GLsizei(lv.width), GLsizei(lv.height),
                            GLsizei(lv.depth), f->format, f->type, lv.bits.data());
    }
    return glGetError() == GL_NO_ERROR;
}

bool IDirect3DBaseTexture9::readBackLevel(UINT face, UINT level) {
    if (!m_glName || m_glGeneration != d3d9::glContextGeneration() || !d3d9::hasGlContext())
        return true; // nothing on the GPU that the CPU copy lacks
    TextureLevel& lv = m_levels[size_t(face) * m_levelCount + level];
    const d3d9::GlFormat* f = d3d9::glFormatOf(m_format);
    if (lv.bits.empty() || !f)
        return false;
    d3d9::ScopedPixelStore store;
    const GLenum target = getGlTarget();
    if (d3d9::hasDsa()) {
        glGetTextureSubImage(m_glName, GLint(level), 0, 0, GLint(target == GL_TEXTURE_CUBE_MAP ? face : 0),
                             GLsizei(lv.width), GLsizei(lv.height), GLsizei(lv.depth), f->format, f->type,
                             GLsizei(lv.bits.size()), lv.bits.data());
    } else {
        d3d9::ScopedBind bind(target, m_glName);
        glGetTexImage(target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : target,
                      GLint(level), f->format, f->type, lv.bits.data());
    }
    return glGetError() == GL_NO_ERROR;
}

uint32_t IDirect3DBaseTexture9::getGlTexture() {
    if (!d3d9::hasGlContext())
        return 0;
    while (glGetError() != GL_NO_ERROR) {
        // errors of earlier calls are not ours
    }
    if (!m_glName || m_glGeneration != d3d9::glContextGeneration()) {
        m_glName = 0;
        if (!makeGlTexture())
            return 0;
    }
    const bool autoMips = (m_usage & D3DUSAGE_AUTOGENMIPMAP) != 0;
    bool any = false;
    {
        d3d9::ScopedPixelStore store;
        for (UINT face = 0; face < m_faces; ++face) {
            const UINT count = autoMips ? 1 : m_levelCount;
            for (UINT level = 0; level < count; ++level) {
                TextureLevel& lv = m_levels[size_t(face) * m_levelCount + level];
                if (!lv.gpuStale)
                    continue;
                if (!uploadLevel(face, level))
                    return 0;
                lv.gpuStale = false;
                any = true;
            }
        }
    }
    if (autoMips && m_levelCount > 1 && (any || m_mipsStale) && !d3d9::isDepthFormat(m_format)) {
        if (m_type == D3DRTYPE_TEXTURE && d3d9::hasByteChannels(m_format) && !m_levels[0].cpuStale) {
            d3d9::ScopedPixelStore store;
            const uint32_t bpp = d3d9::bytesPerPixel(m_format);
            for (UINT level = 1; level < m_levelCount; ++level) {
                d3d9::halveLevel(m_levels[level - 1], m_levels[level], bpp);
                if (!uploadLevel(0, level))
                    return 0;
            }
        } else if (d3d9::hasDsa()) {
            glGenerateTextureMipmap(m_glName);
        } else {
            d3d9::ScopedBind bind(getGlTarget(), m_glName);
            glGenerateMipmap(getGlTarget());
        }
    }
    m_mipsStale = false;
    return m_glName;
}
