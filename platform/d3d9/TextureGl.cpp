// The GL side of textures: storage, upload of the CPU copies, read-back of
// what the device rendered, and the mip chains of AUTOGENMIPMAP textures.
// All binding goes through the device's GL state object on the scratch unit.

#include "platform/d3d9/Formats.h"
#include "platform/d3d9/GLState.h"
#include "platform/d3d9/Texture.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace d3d9 {

namespace {

// Formats whose channels are whole bytes: their mip chain is averaged here, so
// the driver's own generator (a compiled blit) only serves the others.
bool hasByteChannels(D3DFORMAT format) {
    // A format belongs here only if each channel fills exactly one byte. halveLevel averages byte
    // by byte, so a channel that shares a byte with another or spans two would lose its carries.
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
        // The clamp covers sources one texel high: with height 1, y = 0 gives rows 0 and 0, so the
        // row counts twice. An odd source drops its last row: 5 rows halved to 2 read rows 0 to 3.
        const UINT y0 = std::min(from.height - 1, y * 2), y1 = std::min(from.height - 1, y * 2 + 1);
        for (UINT x = 0; x < to.width; ++x) {
            const UINT x0 = std::min(from.width - 1, x * 2), x1 = std::min(from.width - 1, x * 2 + 1);
            for (uint32_t c = 0; c < bpp; ++c) {
                const uint32_t sum = from.bits[size_t(y0) * from.rowPitch + x0 * bpp + c] +
                                     from.bits[size_t(y0) * from.rowPitch + x1 * bpp + c] +
                                     from.bits[size_t(y1) * from.rowPitch + x0 * bpp + c] +
                                     from.bits[size_t(y1) * from.rowPitch + x1 * bpp + c];
                // Adding 2 rounds to nearest before the division cuts down: 10, 10, 11, 11 sum to
                // 42 and give 11, while 10, 10, 10, 11 sum to 41 and give 10.
                to.bits[size_t(y) * to.rowPitch + x * bpp + c] = uint8_t((sum + 2) / 4);
            }
        }
    }
}

// GL keeps an error until it is read, so this drains old ones and the next glGetError speaks only
// for the calls in between. It needs a current context, hence makeCurrent first in the callers.
void clearGlErrors() {
    while (glGetError() != GL_NO_ERROR) {
    }
}

} // namespace

uint32_t TextureBase::glTarget() const {
    switch (GetType()) {
    case D3DRTYPE_CUBETEXTURE:
        return GL_TEXTURE_CUBE_MAP;
    case D3DRTYPE_VOLUMETEXTURE:
        return GL_TEXTURE_3D;
    default:
        return GL_TEXTURE_2D;
    }
}

// Makes the GL name and the storage of all levels, without contents. m_glName is set only after GL
// reported no error, so after a failure the texture still has no name and prepareForTarget tries
// again on its next call.
bool TextureBase::makeGlTexture() {
    const FormatInfo* f = formatInfo(m_format);
    IDirect3DDevice9* dev = device();
    if (!f || !dev)
        return false;
    dev->makeCurrent();
    GLState& gl = dev->gl();
    const GLenum target = glTarget();
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name)
        return false;
    clearGlErrors();
    gl.bindTexture(kScratchTextureUnit, target, name);
    // The glTex calls below act on the active unit, so the unit holding this texture must be the
    // active one.
    gl.activeTexture(kScratchTextureUnit);
    // With an unpack buffer bound, the null pointers below would mean offset 0 in that buffer
    // instead of no data.
    gl.bindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
    // GL's default maximum is 1000; a mutable texture with a shorter chain would then be
    // incomplete under mip filtering. Four levels give 3.
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(m_levelCount) - 1);
    const GLint swizzle[4] = {GLint(f->swizzle[0]), GLint(f->swizzle[1]), GLint(f->swizzle[2]),
                              GLint(f->swizzle[3])};
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    // Storage of every level, contents uploaded below: made at once where GL
    // can, so views of it (sRGB reads) can be made.
    m_immutable = epoxy_gl_version() >= 42 || epoxy_has_gl_extension("GL_ARB_texture_storage");
    // One storage call covers the whole chain and, for a cube map, all six faces, so there is no
    // loop over faces here.
    if (m_immutable) {
        if (target == GL_TEXTURE_3D)
            glTexStorage3D(target, GLsizei(m_levelCount), f->internalFormat, GLsizei(m_width),
                           GLsizei(m_height), GLsizei(m_depth));
        else
            glTexStorage2D(target, GLsizei(m_levelCount), f->internalFormat, GLsizei(m_width),
                           GLsizei(m_height));
    }
    for (UINT level = 0; level < m_levelCount && !m_immutable; ++level) {
        // Each side halves on its own and stops at 1: a 256 by 4 texture has at level 4 a width of
        // 16 and a height of 4 >> 4 = 0, raised to 1.
        const GLsizei w = GLsizei(std::max(1u, m_width >> level)),
                      h = GLsizei(std::max(1u, m_height >> level));
        const GLsizei d = GLsizei(std::max(1u, m_depth >> level));
        // The size of one slice, which the compressed calls need; a volume multiplies it by its
        // depth at this level.
        const GLsizei bytes = GLsizei(rowPitch(m_format, UINT(w)) * rowCount(m_format, UINT(h)));
        if (target == GL_TEXTURE_3D) {
            if (f->blockBytes)
                glCompressedTexImage3D(target, GLint(level), f->internalFormat, w, h, d, 0, bytes * d,
                                       nullptr);
            else
                glTexImage3D(target, GLint(level), GLint(f->internalFormat), w, h, d, 0, f->glFormat,
                             f->glType, nullptr);
            continue;
        }
        for (UINT face = 0; face < m_faces; ++face) {
            // The six face targets are consecutive values, so the face index is added to the
            // first.
            const GLenum t =
                target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target;
            if (f->blockBytes)
                glCompressedTexImage2D(t, GLint(level), f->internalFormat, w, h, 0, bytes, nullptr);
            else
                glTexImage2D(t, GLint(level), GLint(f->internalFormat), w, h, 0, f->glFormat, f->glType,
                             nullptr);
        }
    }
    // One check stands for every call since clearGlErrors. The state object must forget the name
    // before it is deleted: GL may hand the same number out again, and a remembered binding would
    // then be wrong.
    if (glGetError() != GL_NO_ERROR) {
        gl.forgetTexture(name);
        glDeleteTextures(1, &name);
        return false;
    }
    m_glName = name;
    // The new storage has undefined contents, so every level is marked for upload, and nothing on
    // the GPU is newer than the CPU copy.
    for (TextureLevel& lv : m_levels) {
        lv.gpuStale = true;
        lv.cpuStale = false;
    }
    m_mipsStale = true;
    return true;
}

// Records whether level 0 is a single colour. The flag is cleared first, so each early return
// leaves the colour unknown, as when the copy is released, stale or empty.
void TextureBase::noteUniformColour() {
    m_uniformKnown = false;
    const TextureLevel& lv = m_levels[0];
    const bool opaqueFormat = m_format == D3DFMT_X8R8G8B8;
    if (GetType() != D3DRTYPE_TEXTURE || (m_format != D3DFMT_A8R8G8B8 && !opaqueFormat) ||
        (m_usage & D3DUSAGE_RENDERTARGET) || lv.released || lv.cpuStale || lv.bits.empty())
        return;
    const auto texel = [&](UINT x, UINT y) {
        D3DCOLOR c;
        std::memcpy(&c, lv.bits.data() + size_t(y) * lv.rowPitch + size_t(x) * 4, 4);
        // The top byte of X8R8G8B8 carries no meaning, so it is forced to opaque before comparing:
        // 0x00102030 and 0xFF102030 both count as 0xFF102030.
        return opaqueFormat ? (c | 0xFF000000u) : c;
    };
    const D3DCOLOR first = texel(0, 0);
    for (UINT y = 0; y < lv.height; ++y)
        for (UINT x = 0; x < lv.width; ++x)
            if (texel(x, y) != first)
                return;
    m_uniformColour = first;
    m_uniformKnown = true;
}

// Writes a rectangle into one level of a 2D texture by one of two ways: through the CPU copy with
// a lock, or straight into GL when the copy was released and the GPU holds the current pixels.
bool TextureBase::writeRect(UINT level, const RECT& rect, const void* texels, size_t pitch) {
    TextureLevel* lv = findLevel(0, level);
    const FormatInfo* f = formatInfo(m_format);
    // Right and bottom are exclusive. The signs are checked before the casts to UINT, which would
    // turn a negative edge into a huge one.
    if (!lv || !texels || lv->locked || GetType() != D3DRTYPE_TEXTURE || !f || f->blockBytes || f->depth ||
        rect.left < 0 || rect.top < 0 || rect.right <= rect.left || rect.bottom <= rect.top ||
        UINT(rect.right) > lv->width || UINT(rect.bottom) > lv->height)
        return false;
    const size_t rowBytes = size_t(rect.right - rect.left) * f->bytesPerPixel;
    // GL takes the row length in pixels, so the pitch must be a whole number of them. For a
    // rectangle 10 wide at 4 bytes a pixel, a pitch of 48 gives a row length of 12, while 42 is
    // refused.
    if (pitch < rowBytes || pitch % f->bytesPerPixel)
        return false;
    const auto* in = static_cast<const uint8_t*>(texels);
    m_uniformKnown = false;
    IDirect3DDevice9* dev = device();
    // While the copy is held it has to receive the write, or it would fall behind the GPU and a
    // later upload would bring the old texels back.
    if (!lv->released || !m_glName || !dev || lv->cpuStale) {
        // Through the copy, as a lock would.
        void* bits = nullptr;
        INT rowPitch = 0;
        const D3DBOX box{UINT(rect.left), UINT(rect.top), UINT(rect.right), UINT(rect.bottom), 0, 1};
        if (FAILED(lockLevel(0, level, &box, 0, &bits, &rowPitch, nullptr)))
            return false;
        // The lock returns a pointer to the rectangle's corner, not to the level's, so rows count
        // from rect.top on both sides, each with its own pitch.
        for (LONG y = rect.top; y < rect.bottom; ++y)
            std::copy_n(in + size_t(y - rect.top) * pitch, rowBytes,
                        static_cast<uint8_t*>(bits) + size_t(y - rect.top) * size_t(rowPitch));
        return SUCCEEDED(unlockLevel(0, level));
    }
    dev->makeCurrent();
    GLState& gl = dev->gl();
    clearGlErrors();
    gl.bindTexture(kScratchTextureUnit, GL_TEXTURE_2D, m_glName);
    gl.activeTexture(kScratchTextureUnit);
    gl.bindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    gl.pixelStore(GL_UNPACK_ALIGNMENT, 1);
    gl.pixelStore(GL_UNPACK_ROW_LENGTH, GLint(pitch / f->bytesPerPixel));
    glTexSubImage2D(GL_TEXTURE_2D, GLint(level), rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, f->glFormat, f->glType, in);
    // Back to tightly packed rows, so an upload that does not set the row length is not read with
    // this caller's pitch.
    gl.pixelStore(GL_UNPACK_ROW_LENGTH, 0);
    // Only level 0 feeds the generated chain; a write to a lower level does not ask for a rebuild.
    if (level == 0 && (m_usage & D3DUSAGE_AUTOGENMIPMAP))
        m_mipsStale = true;
    return glGetError() == GL_NO_ERROR;
}

void TextureBase::deleteGlTexture() {
    if (!m_glName || !device())
        return;
    device()->makeCurrent();
    // The view shares the texture's storage, which GL keeps alive as long as either name exists,
    // so both have to go.
    if (m_srgbView) {
        device()->gl().forgetTexture(m_srgbView);
        const GLuint view = m_srgbView;
        glDeleteTextures(1, &view);
        m_srgbView = 0;
    }
    // Cleared so that a texture made later gets its own attempt at a view.
    m_srgbViewTried = false;
    device()->gl().forgetTexture(m_glName);
    const GLuint name = m_glName;
    glDeleteTextures(1, &name);
    m_glName = 0;
}

// Called with the texture bound on the scratch unit and unpacking set up.
bool TextureBase::uploadLevel(UINT face, UINT level) {
    // Levels are stored face after face: with 9 levels, face 2 level 3 is at index 2 * 9 + 3 = 21.
    TextureLevel& lv = m_levels[size_t(face) * m_levelCount + level];
    const FormatInfo* f = formatInfo(m_format);
    if (lv.bits.empty())
        return true; // depth textures have nothing to upload
    const GLenum target = glTarget();
    const GLenum t = target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target;
    const GLsizei bytes = GLsizei(lv.slicePitch);
    if (target == GL_TEXTURE_3D) {
        if (f->blockBytes)
            glCompressedTexSubImage3D(t, GLint(level), 0, 0, 0, GLsizei(lv.width), GLsizei(lv.height),
                                      GLsizei(lv.depth), f->internalFormat, bytes * GLsizei(lv.depth),
                                      lv.bits.data());
        else
            glTexSubImage3D(t, GLint(level), 0, 0, 0, GLsizei(lv.width), GLsizei(lv.height),
                            GLsizei(lv.depth), f->glFormat, f->glType, lv.bits.data());
    } else if (f->blockBytes) {
        glCompressedTexSubImage2D(t, GLint(level), 0, 0, GLsizei(lv.width), GLsizei(lv.height),
                                  f->internalFormat, bytes, lv.bits.data());
    } else {
        // With the unpacking bindForUpload sets, GL reads the rows without gaps, so the copy must
        // have no padding between them.
        glTexSubImage2D(t, GLint(level), 0, 0, GLsizei(lv.width), GLsizei(lv.height), f->glFormat, f->glType,
                        lv.bits.data());
    }
    return glGetError() == GL_NO_ERROR;
}

// Fills the CPU copy of one level from GL. The copy must already have its full size, since an
// empty one is refused, so a released level needs its memory back first. The stale and released
// flags are left to the caller.
bool TextureBase::readBackLevel(UINT face, UINT level) {
    IDirect3DDevice9* dev = device();
    if (!m_glName || !dev)
        return true; // nothing on the GPU that the CPU copy lacks
    TextureLevel& lv = m_levels[size_t(face) * m_levelCount + level];
    const FormatInfo* f = formatInfo(m_format);
    if (lv.bits.empty() || f->blockBytes)
        return false;
    dev->makeCurrent();
    GLState& gl = dev->gl();
    clearGlErrors();
    const GLenum target = glTarget();
    gl.bindTexture(kScratchTextureUnit, target, m_glName);
    gl.activeTexture(kScratchTextureUnit);
    // With a pack buffer bound, the pointer given to glGetTexImage would be taken as an offset
    // into that buffer.
    gl.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    gl.pixelStore(GL_PACK_ALIGNMENT, 1);
    gl.pixelStore(GL_PACK_ROW_LENGTH, 0);
    const GLenum t = target == GL_TEXTURE_CUBE_MAP ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : target;
    glGetTexImage(t, GLint(level), f->glFormat, f->glType, lv.bits.data());
    return glGetError() == GL_NO_ERROR;
}

// The common set-up for uploadLevel. It checks neither the device nor the name, so both must
// exist; prepareForTarget sees to that on the drawing path. Old errors are drained here because
// uploadLevel reads the error flag without clearing it first.
void TextureBase::bindForUpload() {
    IDirect3DDevice9* dev = device();
    dev->makeCurrent();
    GLState& gl = dev->gl();
    clearGlErrors();
    gl.bindTexture(kScratchTextureUnit, glTarget(), m_glName);
    gl.activeTexture(kScratchTextureUnit);
    gl.bindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    gl.pixelStore(GL_UNPACK_ALIGNMENT, 1);
    gl.pixelStore(GL_UNPACK_ROW_LENGTH, 0);
}

// Sends the levels whose CPU copy is newer. Sets uploaded when at least one went up and leaves it
// alone otherwise, so the caller must start it at false.
bool TextureBase::uploadPendingLevels(bool& uploaded) {
    const bool autoMips = (m_usage & D3DUSAGE_AUTOGENMIPMAP) != 0;
    // With generated mips only level 0 comes from the caller; buildMipChain makes the rest.
    const UINT count = autoMips ? 1 : m_levelCount;
    bool pending = false;
    // Looks before binding, so a texture with nothing to send costs no GL work. The remainder is
    // the level within a face: with 4 levels and a count of 1, indices 0, 4, 8 and so on are
    // considered.
    for (UINT i = 0; i < m_levels.size() && !pending; ++i)
        pending = m_levels[i].gpuStale && (i % m_levelCount) < count;
    if (!pending)
        return true;
    bindForUpload();
    for (UINT face = 0; face < m_faces; ++face) {
        for (UINT level = 0; level < count; ++level) {
            TextureLevel& lv = m_levels[size_t(face) * m_levelCount + level];
            if (!lv.gpuStale)
                continue;
            // A level that failed keeps its gpuStale flag, so the next prepare call tries it
            // again.
            if (!uploadLevel(face, level))
                return false;
            lv.gpuStale = false;
            uploaded = true;
        }
    }
    return true;
}

bool TextureBase::buildMipChain() {
    const FormatInfo* f = formatInfo(m_format);
    // Where there is no chain to generate, the flag is still cleared, so prepareForDraw does not
    // come back here on each draw.
    if (!(m_usage & D3DUSAGE_AUTOGENMIPMAP) || m_levelCount < 2 || f->depth || f->blockBytes) {
        m_mipsStale = false;
        return true;
    }
    bindForUpload();
    // Averaging on the CPU writes into the copy of every level, so none may have been released.
    // Level 0 must also be current in memory; after GL drew into it, only the GPU has the pixels
    // and the driver builds the chain.
    const bool copiesHeld =
        std::none_of(m_levels.begin(), m_levels.end(), [](const TextureLevel& lv) { return lv.released; });
    if (GetType() == D3DRTYPE_TEXTURE && hasByteChannels(m_format) && !m_levels[0].cpuStale && copiesHeld) {
        for (UINT level = 1; level < m_levelCount; ++level) {
            // The order matters: each level is averaged from the one just made, level 2 from level
            // 1 and so on.
            halveLevel(m_levels[level - 1], m_levels[level], f->bytesPerPixel);
            if (!uploadLevel(0, level))
                return false;
        }
    } else {
        glGenerateMipmap(glTarget());
    }
    m_mipsStale = false;
    ++m_mipBuilds;
    return true;
}

// Makes the GL texture on first use and sends pending levels. Returns 0 on failure, otherwise the
// name.
uint32_t TextureBase::prepareForTarget() {
    if (!device() || (!m_glName && !makeGlTexture()))
        return 0;
    // Drawing into a level needs its pixels, not the levels below: those are
    // made when the texture is next sampled.
    bool uploaded = false;
    if (!uploadPendingLevels(uploaded))
        return 0;
    // A copy becomes releasable through an upload, so the check is skipped on calls that sent
    // nothing.
    if (uploaded)
        releaseUploadedCopies();
    return m_glName;
}

uint32_t TextureBase::prepareForDraw() {
    // Level 0 has to be on the GPU before the chain is built, since glGenerateMipmap reads it
    // there.
    if (!prepareForTarget())
        return 0;
    // The chain below level 0 is rebuilt once after level 0 changed (a lock,
    // an upload, a draw or copy into it), when the texture is sampled.
    if (m_mipsStale && !buildMipChain())
        return 0;
    return m_glName;
}

uint32_t TextureBase::srgbView() {
    // A failed attempt is remembered and answers 0 from then on. Without a GL name nothing is
    // recorded, so a call made before prepareForDraw does not use up the attempt.
    if (m_srgbView || m_srgbViewTried || !m_glName)
        return m_srgbView;
    m_srgbViewTried = true;
    const GLenum format = srgbViewFormat(m_format);
    const bool compressed = formatInfo(m_format)->blockBytes != 0;
    const bool views = epoxy_gl_version() >= 43 || epoxy_has_gl_extension("GL_ARB_texture_view");
    // GL makes views only of immutable storage, and compressed formats also need an extension that
    // defines their sRGB variants.
    if (!format || !m_immutable || !views ||
        (compressed && !epoxy_has_gl_extension("GL_EXT_texture_sRGB") &&
         !epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc_srgb"))) {
        // Shared by all textures, so the message appears once per run. A format that has no sRGB
        // counterpart returns 0 without a message.
        static bool reported = false;
        if (format && !reported) {
            reported = true;
            std::fprintf(stderr, "ERROR sRGB texture reads are not available here; textures read as stored\n");
        }
        return 0;
    }
    IDirect3DDevice9* dev = device();
    dev->makeCurrent();
    clearGlErrors();
    GLuint view = 0;
    glGenTextures(1, &view);
    const GLenum target = glTarget();
    // The name must be fresh from glGenTextures and not yet bound, or GL refuses it. The view
    // shares the texels, so later uploads show through it without a new view; the faces of a cube
    // count as its layers.
    glTextureView(view, target, m_glName, format, 0, m_levelCount, 0, m_faces);
    GLState& gl = dev->gl();
    gl.bindTexture(kScratchTextureUnit, target, view);
    gl.activeTexture(kScratchTextureUnit);
    glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, GLint(m_levelCount) - 1);
    const FormatInfo* f = formatInfo(m_format);
    const GLint swizzle[4] = {GLint(f->swizzle[0]), GLint(f->swizzle[1]), GLint(f->swizzle[2]),
                              GLint(f->swizzle[3])};
    // A view has its own parameters, so the format's swizzle is set again here.
    glTexParameteriv(target, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    if (glGetError() != GL_NO_ERROR) {
        gl.forgetTexture(view);
        glDeleteTextures(1, &view);
        std::fprintf(stderr, "ERROR an sRGB view of a texture could not be made; it reads as stored\n");
        return 0;
    }
    m_srgbView = view;
    return m_srgbView;
}

void TextureBase::releaseUploadedCopies() {
    // Only plain 2D textures whose pixels read back exactly: render targets
    // and dynamic textures change often, averaged mip chains are made from
    // the copy, compressed levels cannot be read back and signed ones may
    // come back with -128 as -127.
    const FormatInfo* f = formatInfo(m_format);
    if (GetType() != D3DRTYPE_TEXTURE || pool() != D3DPOOL_MANAGED || f->depth || f->blockBytes ||
        f->glType == GL_BYTE || f->glType == GL_SHORT ||
        (m_usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DYNAMIC | D3DUSAGE_AUTOGENMIPMAP)))
        return;
    for (TextureLevel& lv : m_levels) {
        // A locked copy may still be written through the caller's pointer, and a gpuStale one
        // holds pixels that GL does not have yet.
        if (lv.released || lv.locked || lv.gpuStale || lv.cpuStale || lv.bits.empty())
            continue;
        // Swapping with an empty vector frees the memory, which clear would keep as capacity. The
        // released flag then tells writeRect and buildMipChain that the copy is gone.
        std::vector<uint8_t>().swap(lv.bits);
        lv.released = true;
    }
}

} // namespace d3d9
