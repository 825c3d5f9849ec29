// Surfaces, render-target binding and read-back.

#include "platform/d3d9/DeviceState.h"
#include "platform/d3d9/Formats.h"
#include "platform/d3d9/GLState.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// ---------------------------------------------------------------------------
// Surfaces

IDirect3DSurface9::IDirect3DSurface9(IDirect3DDevice9* device, const D3DSURFACE_DESC& desc, uint32_t glTarget,
                                     uint32_t glName, int32_t glLevel)
    : IDirect3DResource9(device, D3DRTYPE_SURFACE, desc.Pool), m_desc(desc), m_glTarget(glTarget),
      m_glName(glName), m_glLevel(glLevel) {
    // Bytes from one row to the next; locking, uploads and read-back step through m_memory by this
    // value.
    m_pitch = d3d9::rowPitch(desc.Format, desc.Width);
}

IDirect3DSurface9::~IDirect3DSurface9() {
    // Comes before the name is deleted, because forgetSurface finds the cached attachments by that
    // name. A system-memory surface has target 0 and was never attached.
    if (device() && m_glTarget != 0) {
        device()->forgetSurface(this);
    }
    // createRenderbuffer sets m_ownsGLName; a surface without it leaves its GL name to whoever
    // made it.
    if (m_ownsGLName && m_glName && device()) {
        // GL deletes from the current context, so the device's own has to be current first.
        device()->makeCurrent();
        if (m_glTarget == GL_RENDERBUFFER) {
            glDeleteRenderbuffers(1, &m_glName);
        }
    }
}

IDirect3DSurface9* IDirect3DSurface9::createRenderbuffer(IDirect3DDevice9* device,
                                                         const D3DSURFACE_DESC& desc, bool lockable) {
    const d3d9::FormatInfo* f = d3d9::formatInfo(desc.Format);
    // Tested before any GL object is made, so a refusal leaves nothing to clean up. Callers see
    // null and turn it into an error.
    if (!f || !f->renderable || desc.Width == 0 || desc.Height == 0) {
        return nullptr;
    }
    device->makeCurrent();
    GLuint rb = 0;
    glGenRenderbuffers(1, &rb);
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    // Plain storage, so the surface has one sample per pixel.
    glRenderbufferStorage(GL_RENDERBUFFER, f->internalFormat, GLsizei(desc.Width), GLsizei(desc.Height));
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    D3DSURFACE_DESC d = desc;
    d.Type = D3DRTYPE_SURFACE;
    // The surface lives on the GPU, so its description reports the default pool whatever the
    // caller filled in.
    d.Pool = D3DPOOL_DEFAULT;
    auto* s = new IDirect3DSurface9(device, d, GL_RENDERBUFFER, rb, 0);
    // From here the surface owns the renderbuffer, and its destructor deletes it.
    s->m_ownsGLName = true;
    s->m_lockable = lockable;
    return s;
}

IDirect3DSurface9* IDirect3DSurface9::createSystemMemory(IDirect3DDevice9* device,
                                                         const D3DSURFACE_DESC& desc) {
    const d3d9::FormatInfo* f = d3d9::formatInfo(desc.Format);
    if (!f || desc.Width == 0 || desc.Height == 0) {
        return nullptr;
    }
    D3DSURFACE_DESC d = desc;
    d.Type = D3DRTYPE_SURFACE;
    // GL target 0 marks a surface that has no GL object; the copy functions test for it to tell
    // the two kinds apart.
    auto* s = new IDirect3DSurface9(device, d, 0, 0, 0);
    s->m_lockable = true;
    // Zero-filled. The row count depends on the format, because a block-compressed format stores
    // four pixel rows as one row of blocks.
    s->m_memory.assign(size_t(s->m_pitch) * d3d9::rowCount(desc.Format, desc.Height), 0);
    return s;
}

HRESULT IDirect3DSurface9::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) {
        return D3DERR_INVALIDCALL;
    }
    *desc = m_desc;
    return D3D_OK;
}

HRESULT IDirect3DSurface9::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    // One lock at a time: a second call fails until UnlockRect.
    if (!locked || m_locked || !m_lockable) {
        return D3DERR_INVALIDCALL;
    }
    RECT r{0, 0, LONG(m_desc.Width), LONG(m_desc.Height)};
    if (rect) {
        // Right and bottom are exclusive, so they may equal the surface's size. Empty and inverted
        // rectangles are refused.
        if (rect->left < 0 || rect->top < 0 || rect->right > r.right || rect->bottom > r.bottom ||
            rect->left >= rect->right || rect->top >= rect->bottom) {
            return D3DERR_INVALIDCALL;
        }
        r = *rect;
    }
    const d3d9::FormatInfo* f = d3d9::formatInfo(m_desc.Format);
    if (!f) {
        return D3DERR_INVALIDCALL;
    }
    if (m_glTarget != 0) {
        // A GPU surface: lock a read-back copy.
        m_memory.assign(size_t(m_pitch) * m_desc.Height, 0);
        IDirect3DDevice9* dev = device();
        dev->makeCurrent();
        if (!f->depth && dev->bindSurfaceForRead(this)) {
            d3d9::GLState& gl = dev->gl();
            // With a buffer bound here, glReadPixels would take the pointer as an offset into that
            // buffer instead of an address.
            gl.bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
            gl.pixelStore(GL_PACK_ALIGNMENT, 1);
            gl.pixelStore(GL_PACK_ROW_LENGTH, 0);
            // Reads the whole surface even for a partial lock, since the address returned below is
            // an offset into full rows.
            glReadPixels(0, 0, GLsizei(m_desc.Width), GLsizei(m_desc.Height), f->glFormat, f->glType,
                         m_memory.data());
        }
    }
    const UINT bpp = f->bytesPerPixel ? f->bytesPerPixel : f->blockBytes;
    // In block formats positions count 4x4 blocks. With 16-byte blocks, left 8 and top 4 give x =
    // 2 and y = 1, so pBits lies one pitch plus 32 bytes into the memory.
    const UINT x = f->blockBytes ? UINT(r.left) / 4 : UINT(r.left);
    const UINT y = f->blockBytes ? UINT(r.top) / 4 : UINT(r.top);
    // The pitch is that of the full surface, so a caller with a partial rectangle still steps from
    // row to row correctly.
    locked->Pitch = INT(m_pitch);
    locked->pBits = m_memory.data() + size_t(y) * m_pitch + size_t(x) * bpp;
    m_locked = true;
    // Kept for UnlockRect, which needs to know whether the lock was read-only.
    m_lockFlags = flags;
    m_lockRect = r;
    return D3D_OK;
}

HRESULT IDirect3DSurface9::UnlockRect() {
    if (!m_locked) {
        return D3DERR_INVALIDCALL;
    }
    m_locked = false;
    // The memory of a GPU surface is a temporary copy, dropped here and read again by the next
    // lock. A system-memory surface keeps its memory, which is the surface itself.
    if (m_glTarget != 0) {
        if (!(m_lockFlags & D3DLOCK_READONLY)) {
            std::fprintf(stderr, "ERROR writes to a locked render-target surface are not kept\n");
        }
        m_memory.clear();
        // clear leaves the capacity in place; this asks for the memory to be given back.
        m_memory.shrink_to_fit();
    }
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Creation through the device

HRESULT IDirect3DDevice9::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE,
                                             DWORD, BOOL lockable, IDirect3DSurface9** surface, HANDLE*) {
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC d;
    d.Format = format;
    d.Usage = D3DUSAGE_RENDERTARGET;
    d.Width = width;
    d.Height = height;
    *surface = IDirect3DSurface9::createRenderbuffer(this, d, lockable != FALSE);
    // On failure the caller's pointer has already been set to null.
    return *surface ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice9::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                    D3DMULTISAMPLE_TYPE, DWORD, BOOL,
                                                    IDirect3DSurface9** surface, HANDLE*) {
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    const d3d9::FormatInfo* f = d3d9::formatInfo(format);
    // createRenderbuffer only asks for a renderable format, so a colour format has to be turned
    // away here.
    if (!f || !f->depth) {
        *surface = nullptr;
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC d;
    d.Format = format;
    d.Usage = D3DUSAGE_DEPTHSTENCIL;
    d.Width = width;
    d.Height = height;
    *surface = IDirect3DSurface9::createRenderbuffer(this, d, false);
    return *surface ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT IDirect3DDevice9::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                      IDirect3DSurface9** surface, HANDLE*) {
    if (!surface) {
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC d;
    d.Format = format;
    d.Pool = pool;
    d.Width = width;
    d.Height = height;
    // The default pool gives a lockable renderbuffer, marked as a render target so that
    // StretchRect accepts it as a destination. The other pools give plain memory.
    if (pool == D3DPOOL_DEFAULT) {
        d.Usage = D3DUSAGE_RENDERTARGET;
        *surface = IDirect3DSurface9::createRenderbuffer(this, d, true);
    } else {
        *surface = IDirect3DSurface9::createSystemMemory(this, d);
    }
    return *surface ? D3D_OK : D3DERR_INVALIDCALL;
}

// ---------------------------------------------------------------------------
// Framebuffers

namespace {

// Puts a surface on one attachment point of the framebuffer bound to fboTarget, using the GL call
// that fits a renderbuffer or a texture level.
void attach(GLenum fboTarget, GLenum attachment, const IDirect3DSurface9* s) {
    if (!s) {
        // Attaching renderbuffer 0 empties the point, even if a texture was there.
        glFramebufferRenderbuffer(fboTarget, attachment, GL_RENDERBUFFER, 0);
        return;
    }
    if (s->glTarget() == GL_RENDERBUFFER) {
        glFramebufferRenderbuffer(fboTarget, attachment, GL_RENDERBUFFER, s->glName());
    } else {
        // For a cube map the surface's target names the face, which is what this call expects.
        glFramebufferTexture2D(fboTarget, attachment, s->glTarget(), s->glName(), s->glLevel());
    }
}

// Storage without stencil must go to the depth point: on the combined point it would also count as
// a stencil image and leave the framebuffer incomplete.
GLenum depthAttachment(IDirect3DSurface9* s) {
    D3DSURFACE_DESC d;
    s->GetDesc(&d);
    const d3d9::FormatInfo* f = d3d9::formatInfo(d.Format);
    return f && f->internalFormat != GL_DEPTH_COMPONENT16 && f->internalFormat != GL_DEPTH_COMPONENT32 &&
                   f->internalFormat != GL_DEPTH_COMPONENT32F
               ? GL_DEPTH_STENCIL_ATTACHMENT
               : GL_DEPTH_ATTACHMENT;
}

} // namespace

// Works out the wanted attachments, compares them with those last set and makes GL calls for the
// differences. The context must already be current.
bool IDirect3DDevice9::bindRenderTargets() {
    if (!m_renderTargets[0]) {
        return false;
    }
    // Done before the comparison, because StretchRect and ColorFill leave another draw framebuffer
    // bound even when the attachments have not changed.
    m_gl->bindFramebuffer(GL_DRAW_FRAMEBUFFER, m_drawFramebuffer);
    // Four colour targets, then the depth-stencil surface in entry 4.
    std::array<Attachment, 5> want{};
    for (size_t i = 0; i < 4; ++i) {
        if (IDirect3DSurface9* s = m_renderTargets[i]) {
            // Comes before the name is read, as a texture level may not have one until now.
            s->prepareForGL();
            want[i] = Attachment{s->glTarget(), s->glName(), s->glLevel()};
        } else {
            want[i] = Attachment{0, 0, 0};
        }
    }
    if (m_depthStencil) {
        m_depthStencil->prepareForGL();
        want[4] = Attachment{m_depthStencil->glTarget(), m_depthStencil->glName(), m_depthStencil->glLevel()};
    } else {
        want[4] = Attachment{0, 0, 0};
    }
    if (want == m_attached) {
        return true;
    }
    GLenum buffers[4];
    GLsizei count = 0;
    for (size_t i = 0; i < 4; ++i) {
        if (!(want[i] == m_attached[i])) {
            attach(GL_DRAW_FRAMEBUFFER, GLenum(GL_COLOR_ATTACHMENT0 + i), m_renderTargets[i]);
        }
        // Shader output i goes to entry i, so gaps are filled with GL_NONE and count reaches the
        // last target in use. Targets 0 and 2 give attachment 0, GL_NONE, attachment 2 and a count
        // of 3.
        buffers[i] = m_renderTargets[i] ? GLenum(GL_COLOR_ATTACHMENT0 + i) : GL_NONE;
        if (m_renderTargets[i]) {
            count = GLsizei(i + 1);
        }
    }
    if (!(want[4] == m_attached[4])) {
        // Empties depth and stencil together. Otherwise a change from a depth-stencil surface to a
        // depth-only one would leave the old stencil image attached.
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        if (m_depthStencil) {
            attach(GL_DRAW_FRAMEBUFFER, depthAttachment(m_depthStencil), m_depthStencil);
        }
    }
    glDrawBuffers(count, buffers);
    m_attached = want;
    const GLenum status = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        std::fprintf(stderr, "ERROR render targets cannot be combined (GL status 0x%x)\n", unsigned(status));
        return false;
    }
    return true;
}

// Attaches the surface to the read framebuffer, or reuses it if it is still there, for the
// glReadPixels or blit that follows. Callers make the context current first; a system-memory
// surface gives false.
bool IDirect3DDevice9::bindSurfaceForRead(IDirect3DSurface9* surface) {
    if (!surface || surface->glTarget() == 0) {
        return false;
    }
    surface->prepareForGL();
    m_gl->bindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
    const Attachment want{surface->glTarget(), surface->glName(), surface->glLevel()};
    if (!(want == m_readAttached)) {
        D3DSURFACE_DESC d;
        surface->GetDesc(&d);
        const d3d9::FormatInfo* f = d3d9::formatInfo(d.Format);
        // The same framebuffer serves colour and depth reads in turn, so both points are emptied
        // to keep a leftover of the other kind out.
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
        if (f && f->depth) {
            attach(GL_READ_FRAMEBUFFER, depthAttachment(surface), surface);
            // There is no colour attachment in this case, and a read buffer that names an empty
            // point can make the framebuffer incomplete.
            glReadBuffer(GL_NONE);
        } else {
            attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, surface);
            glReadBuffer(GL_COLOR_ATTACHMENT0);
        }
        m_readAttached = want;
    }
    return glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Tells whether a texture is being drawn into, as sampling it at the same time is undefined in GL.
// Renderbuffers are skipped because their names are numbered separately: renderbuffer 7 is not
// texture 7.
bool IDirect3DDevice9::isAttachedForDrawing(uint32_t textureName) const {
    for (const Attachment& a : m_attached) {
        if (a.name == textureName && a.target != 0 && a.target != ~0u && a.target != GL_RENDERBUFFER) {
            return true;
        }
    }
    return false;
}

// Drops the surface from both attachment caches. GL may give a deleted name to a new object, which
// would then compare equal to the old entry and not be attached.
void IDirect3DDevice9::forgetSurface(IDirect3DSurface9* surface) {
    if (!surface) {
        return;
    }
    const Attachment a{surface->glTarget(), surface->glName(), surface->glLevel()};
    if (a == m_readAttached) {
        m_readAttached = Attachment{};
    }
    for (auto& x : m_attached) {
        if (x == a) {
            // Target ~0u matches no wanted attachment, not even an empty slot, so the next
            // bindRenderTargets rewrites this point. Zeros would look like a point that is already
            // empty.
            x = Attachment{~0u, 0, 0};
        }
    }
}

HRESULT IDirect3DDevice9::SetRenderTarget(DWORD index, IDirect3DSurface9* renderTarget) {
    // Target 0 can be replaced but not removed; the others accept null.
    if (index >= m_renderTargets.size() || (index == 0 && !renderTarget)) {
        return D3DERR_INVALIDCALL;
    }
    // No GL call here: bindRenderTargets attaches the surface later.
    d3d9::assignRef(m_renderTargets[index], renderTarget);
    if (index == 0) {
        // Direct3D sets the viewport (and scissor) to the new target.
        D3DSURFACE_DESC d;
        renderTarget->GetDesc(&d);
        D3DVIEWPORT9 vp;
        vp.Width = d.Width;
        vp.Height = d.Height;
        SetViewport(&vp);
        RECT r{0, 0, LONG(d.Width), LONG(d.Height)};
        SetScissorRect(&r);
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetRenderTarget(DWORD index, IDirect3DSurface9** renderTarget) {
    if (!renderTarget || index >= m_renderTargets.size()) {
        return D3DERR_INVALIDCALL;
    }
    *renderTarget = m_renderTargets[index];
    // An empty slot is an error here, unlike in GetTexture, where null comes back with D3D_OK.
    if (!*renderTarget) {
        return D3DERR_NOTFOUND;
    }
    (*renderTarget)->AddRef();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::SetDepthStencilSurface(IDirect3DSurface9* depthStencil) {
    // Null is accepted and means drawing without depth.
    d3d9::assignRef(m_depthStencil, depthStencil);
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetDepthStencilSurface(IDirect3DSurface9** depthStencil) {
    if (!depthStencil) {
        return D3DERR_INVALIDCALL;
    }
    if (!m_depthStencil && !m_autoDepth && m_backBuffer) {
        // The default target always has a depth-stencil surface for callers
        // that save and restore it around their drawing: without the
        // automatic one asked for, one of the back buffer's size is made when
        // first asked for (the depth test stays as it was set).
        D3DSURFACE_DESC d;
        m_backBuffer->GetDesc(&d);
        d.Format = D3DFMT_D24S8;
        d.Usage = D3DUSAGE_DEPTHSTENCIL;
        makeCurrent();
        m_autoDepth = IDirect3DSurface9::createRenderbuffer(this, d, false);
        if (m_autoDepth) {
            // The device itself holds this surface. A reference from the surface back to the
            // device would form a cycle and keep both alive.
            unregisterResource(m_autoDepth);
            m_autoDepth->dropDeviceReference();
            d3d9::assignRef(m_depthStencil, m_autoDepth);
        }
    }
    *depthStencil = m_depthStencil;
    if (!m_depthStencil) {
        return D3DERR_NOTFOUND;
    }
    // This reference is the caller's, separate from the one the device holds.
    m_depthStencil->AddRef();
    return D3D_OK;
}

// ---------------------------------------------------------------------------
// Copies and read-back

HRESULT IDirect3DDevice9::GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                              IDirect3DSurface9* destination) {
    if (!renderTarget || !destination) {
        return D3DERR_INVALIDCALL;
    }
    // The copy goes to a system-memory surface: a plain one, or a level of a
    // system-memory texture (the CPU's copy of a target, locked afterwards).
    IDirect3DBaseTexture9* container = destination->container();
    const bool textureLevel = container != nullptr;
    // Only the presence of a container matters, so the reference handed out with it is released at
    // once.
    if (container) {
        container->Release();
    }
    D3DSURFACE_DESC s, d;
    renderTarget->GetDesc(&s);
    destination->GetDesc(&d);
    // A texture level is judged by its pool, a plain surface by having no GL object. Size and
    // format must match, as the copy neither scales nor converts.
    if ((textureLevel ? d.Pool != D3DPOOL_SYSTEMMEM : destination->glTarget() != 0) || s.Width != d.Width ||
        s.Height != d.Height || s.Format != d.Format) {
        return D3DERR_INVALIDCALL;
    }
    const d3d9::FormatInfo* f = d3d9::formatInfo(s.Format);
    if (!f || f->depth || f->blockBytes) {
        return D3DERR_INVALIDCALL;
    }
    makeCurrent();
    if (!bindSurfaceForRead(renderTarget)) {
        return D3DERR_INVALIDCALL;
    }
    m_gl->bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Packs rows without padding, as rowBytes assumes: three pixels of 2 bytes take 6 bytes, where
    // an alignment of 4 would make it 8.
    m_gl->pixelStore(GL_PACK_ALIGNMENT, 1);
    m_gl->pixelStore(GL_PACK_ROW_LENGTH, 0);
    const size_t rowBytes = size_t(s.Width) * f->bytesPerPixel;
    std::vector<uint8_t> levelCopy;
    // A plain surface is read straight into its memory. A texture level is reached through
    // LockRect, with a pitch of its own, so its pixels pass through levelCopy.
    std::vector<uint8_t>& mem = textureLevel ? levelCopy : destination->systemMemory();
    if (textureLevel) {
        levelCopy.resize(rowBytes * s.Height);
    }
    glReadPixels(0, 0, GLsizei(s.Width), GLsizei(s.Height), f->glFormat, f->glType, mem.data());
    // With this type the fourth component fills the top byte of each 32-bit pixel, which on a
    // little-endian machine is byte 3, 7, 11 and so on.
    if (!f->hasAlpha && f->glType == GL_UNSIGNED_INT_8_8_8_8_REV) {
        // The unused byte of X8 formats reads as opaque (float formats of four bytes have none).
        for (size_t i = 3; i < mem.size(); i += 4) {
            mem[i] = 0xFF;
        }
    }
    if (textureLevel) {
        D3DLOCKED_RECT locked;
        if (FAILED(destination->LockRect(&locked, nullptr, 0))) {
            return D3DERR_INVALIDCALL;
        }
        // Copied row by row because the locked pitch may be larger than rowBytes.
        for (UINT y = 0; y < s.Height; ++y) {
            std::memcpy(static_cast<uint8_t*>(locked.pBits) + size_t(y) * size_t(locked.Pitch),
                        levelCopy.data() + y * rowBytes, rowBytes);
        }
        destination->UnlockRect();
    }
    return D3D_OK;
}

HRESULT IDirect3DDevice9::GetFrontBufferData(UINT, IDirect3DSurface9* destination) {
    if (!destination || !m_backBuffer) {
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC d;
    destination->GetDesc(&d);
    if (d.Format != D3DFMT_A8R8G8B8) {
        return D3DERR_INVALIDCALL;
    }
    std::vector<D3DCOLOR> px;
    UINT w = 0, h = 0;
    // A destination larger than the back buffer is fine and gets its top-left w by h pixels
    // written; a smaller one is refused.
    if (!readPixels(m_backBuffer, px, w, h) || w > d.Width || h > d.Height) {
        return D3DERR_INVALIDCALL;
    }
    auto& mem = destination->systemMemory();
    for (UINT y = 0; y < h; ++y) {
        // The source rows are packed, w pixels each, while the destination moves on by its own
        // pitch.
        std::memcpy(mem.data() + size_t(y) * destination->pitch(), px.data() + size_t(y) * w, size_t(w) * 4);
    }
    return D3D_OK;
}

// Delivers a colour surface as packed D3DCOLOR values, whichever side its pixels live on. Width
// and height are already set when a later step fails, so callers must go by the return value.
bool IDirect3DDevice9::readPixels(IDirect3DSurface9* surface, std::vector<D3DCOLOR>& pixels, UINT& width,
                                  UINT& height) {
    if (!surface) {
        return false;
    }
    D3DSURFACE_DESC d;
    surface->GetDesc(&d);
    width = d.Width;
    height = d.Height;
    const d3d9::FormatInfo* f = d3d9::formatInfo(d.Format);
    if (!f || f->depth || f->blockBytes) {
        return false;
    }
    pixels.assign(size_t(width) * height, 0);
    if (surface->glTarget() == 0) {
        // Memory is copied without conversion, so only the two formats already laid out like
        // D3DCOLOR are accepted.
        if (d.Format != D3DFMT_A8R8G8B8 && d.Format != D3DFMT_X8R8G8B8) {
            return false;
        }
        const auto& mem = surface->systemMemory();
        for (UINT y = 0; y < height; ++y) {
            std::memcpy(pixels.data() + size_t(y) * width, mem.data() + size_t(y) * surface->pitch(),
                        size_t(width) * 4);
        }
    } else {
        makeCurrent();
        if (!bindSurfaceForRead(surface)) {
            return false;
        }
        m_gl->bindBuffer(GL_PIXEL_PACK_BUFFER, 0);
        m_gl->pixelStore(GL_PACK_ALIGNMENT, 4);
        m_gl->pixelStore(GL_PACK_ROW_LENGTH, 0);
        // GL converts here: BGRA with this type yields 0xAARRGGBB in each 32-bit value, the layout
        // of D3DCOLOR, whatever the surface's format.
        glReadPixels(0, 0, GLsizei(width), GLsizei(height), GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     pixels.data());
    }
    // A format without alpha leaves the top byte undefined or zero, so it is forced to opaque.
    if (!f->hasAlpha) {
        for (D3DCOLOR& c : pixels) {
            c |= 0xFF000000u;
        }
    }
    return true;
}

namespace {

// Also refuses empty and mirrored rectangles. On a 64 by 64 surface, (0,0,64,64) passes and
// (0,0,65,64) does not.
bool insideSurface(const RECT& r, const D3DSURFACE_DESC& d) {
    return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom && r.right <= LONG(d.Width) &&
           r.bottom <= LONG(d.Height);
}

} // namespace

HRESULT IDirect3DDevice9::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                                      IDirect3DSurface9* destination, const RECT* destRect,
                                      D3DTEXTUREFILTERTYPE filter) {
    // Refused as Direct3D refuses them: a missing or system-memory surface, a
    // surface onto itself (a GL blit onto its own source is undefined), a
    // destination that is no render target, rectangles outside their
    // surfaces, and depth copies that are partial, scaled or change format.
    if (!source || !destination || source->glTarget() == 0 || destination->glTarget() == 0) {
        return D3DERR_INVALIDCALL;
    }
    // A texture level has its GL name once its texture is made.
    makeCurrent();
    source->prepareForGL();
    destination->prepareForGL();
    // Target, name and level all have to agree, so copies between two levels of one texture or two
    // faces of a cube map are allowed.
    if (source->glTarget() == destination->glTarget() && source->glName() == destination->glName() &&
        source->glLevel() == destination->glLevel()) {
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC s, d;
    source->GetDesc(&s);
    destination->GetDesc(&d);
    if (!(d.Usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))) {
        return D3DERR_INVALIDCALL;
    }
    RECT sr{0, 0, LONG(s.Width), LONG(s.Height)};
    RECT dr{0, 0, LONG(d.Width), LONG(d.Height)};
    if (sourceRect) {
        sr = *sourceRect;
    }
    if (destRect) {
        dr = *destRect;
    }
    if (!insideSurface(sr, s) || !insideSurface(dr, d)) {
        return D3DERR_INVALIDCALL;
    }
    const d3d9::FormatInfo* df = d3d9::formatInfo(d.Format);
    const d3d9::FormatInfo* srcf = d3d9::formatInfo(s.Format);
    // A blit cannot turn colour into depth or the reverse.
    if (!df || !srcf || df->depth != srcf->depth) {
        return D3DERR_INVALIDCALL;
    }
    // The pointers are tested, not the rectangles' values, so even a rectangle covering the whole
    // depth surface is refused.
    if (srcf->depth && (sourceRect || destRect || s.Width != d.Width || s.Height != d.Height || s.Format != d.Format)) {
        return D3DERR_INVALIDCALL;
    }
    const d3d9::FormatInfo* sf = d3d9::formatInfo(s.Format);
    if (!sf) {
        return D3DERR_INVALIDCALL;
    }
    makeCurrent();
    if (!bindSurfaceForRead(source)) {
        return D3DERR_INVALIDCALL;
    }
    // Copies use a draw framebuffer of their own, which leaves the attachments recorded for
    // bindRenderTargets true.
    m_gl->bindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFramebuffer);
    // Both points are emptied, since the last copy may have left a surface of another kind or
    // size.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    GLbitfield mask = GL_COLOR_BUFFER_BIT;
    if (sf->depth) {
        attach(GL_DRAW_FRAMEBUFFER, depthAttachment(destination), destination);
        // Stencil goes along with depth when the format has it; both come from the same attached
        // image.
        mask = GL_DEPTH_BUFFER_BIT | (sf->stencil ? GL_STENCIL_BUFFER_BIT : 0);
        glDrawBuffer(GL_NONE);
    } else {
        attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, destination);
        glDrawBuffer(GL_COLOR_ATTACHMENT0);
    }
    // A blit obeys the scissor test, so one left on by earlier drawing would cut the copy short.
    m_gl->enable(GL_SCISSOR_TEST, false);
    const bool scaled =
        (sr.right - sr.left) != (dr.right - dr.left) || (sr.bottom - sr.top) != (dr.bottom - dr.top);
    // Linear filtering is used for scaled colour copies only. GL rejects it for depth and stencil,
    // and at equal size nearest gives an exact copy.
    glBlitFramebuffer(sr.left, sr.top, sr.right, sr.bottom, dr.left, dr.top, dr.right, dr.bottom, mask,
                      (filter == D3DTEXF_LINEAR && scaled && !sf->depth) ? GL_LINEAR : GL_NEAREST);
    destination->onGLWrite();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::ColorFill(IDirect3DSurface9* surface, const RECT* rect, D3DCOLOR color) {
    // Only colour surfaces of the default pool, inside their bounds, as Direct3D.
    if (!surface || surface->glTarget() == 0) {
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC d;
    surface->GetDesc(&d);
    const d3d9::FormatInfo* f = d3d9::formatInfo(d.Format);
    if (!f || f->depth || f->blockBytes) {
        return D3DERR_INVALIDCALL;
    }
    RECT r{0, 0, LONG(d.Width), LONG(d.Height)};
    if (rect) {
        r = *rect;
    }
    if (!insideSurface(r, d)) {
        return D3DERR_INVALIDCALL;
    }
    makeCurrent();
    surface->prepareForGL();
    m_gl->bindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFramebuffer);
    // The framebuffer is shared with StretchRect, which may have left a depth surface attached.
    // The colour point needs no such step because attach replaces what is there.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    attach(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, surface);
    glDrawBuffer(GL_COLOR_ATTACHMENT0);
    // A clear covers the whole framebuffer unless scissored, so the scissor is what confines the
    // fill to the rectangle.
    m_gl->enable(GL_SCISSOR_TEST, true);
    m_gl->scissor(r.left, r.top, r.right - r.left, r.bottom - r.top);
    // Clears obey the colour mask as well; a mask left by earlier drawing would hold back some
    // channels.
    m_gl->colorMask(0, 0xF);
    // A D3DCOLOR is 0xAARRGGBB, so 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255,
    // about 0.5.
    const float rgba[4] = {float((color >> 16) & 0xFF) / 255.f, float((color >> 8) & 0xFF) / 255.f,
                           float(color & 0xFF) / 255.f, float(color >> 24) / 255.f};
    glClearBufferfv(GL_COLOR, 0, rgba);
    surface->onGLWrite();
    return D3D_OK;
}

HRESULT IDirect3DDevice9::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect,
                                        IDirect3DSurface9* destination, const POINT* destPoint) {
    // Copies from system memory into a texture level. A renderbuffer is refused as destination
    // because glTexSubImage2D writes to textures.
    if (!source || !destination || source->glTarget() != 0 || destination->glTarget() == 0 ||
        destination->glTarget() == GL_RENDERBUFFER) {
        return D3DERR_INVALIDCALL;
    }
    D3DSURFACE_DESC s, d;
    source->GetDesc(&s);
    destination->GetDesc(&d);
    if (s.Format != d.Format) {
        return D3DERR_INVALIDCALL;
    }
    const d3d9::FormatInfo* f = d3d9::formatInfo(s.Format);
    // The source address is computed in whole pixels, which a block format does not have.
    if (!f || f->blockBytes || f->depth) {
        return D3DERR_INVALIDCALL;
    }
    RECT r{0, 0, LONG(s.Width), LONG(s.Height)};
    if (sourceRect) {
        r = *sourceRect;
    }
    POINT p;
    if (destPoint) {
        p = *destPoint;
    }
    makeCurrent();
    // A cube face cannot be bound by itself: the texture is bound as a cube map and the upload
    // below names the face.
    const GLenum bindTarget =
        destination->glTarget() == GL_TEXTURE_2D ? GL_TEXTURE_2D : GLenum(GL_TEXTURE_CUBE_MAP);
    m_gl->bindTexture(d3d9::kScratchTextureUnit, bindTarget, destination->glName());
    m_gl->activeTexture(d3d9::kScratchTextureUnit);
    // With an unpack buffer bound, src would be read as an offset into it.
    m_gl->bindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    m_gl->pixelStore(GL_UNPACK_ALIGNMENT, 1);
    // GL counts this in pixels: a pitch of 1024 bytes at 4 bytes a pixel gives 256. It lets a
    // narrow rectangle step over full source rows.
    m_gl->pixelStore(GL_UNPACK_ROW_LENGTH, GLint(source->pitch() / f->bytesPerPixel));
    // Address of the rectangle's first pixel: left 8 and top 2 with a pitch of 1024 and 4-byte
    // pixels give 2048 + 32 = 2080 bytes.
    const uint8_t* src =
        source->systemMemory().data() + size_t(r.top) * source->pitch() + size_t(r.left) * f->bytesPerPixel;
    glTexSubImage2D(destination->glTarget(), destination->glLevel(), p.x, p.y, r.right - r.left,
                    r.bottom - r.top, f->glFormat, f->glType, src);
    // Zero makes GL take the row length from the upload's width again, so later uploads do not
    // inherit this surface's pitch.
    m_gl->pixelStore(GL_UNPACK_ROW_LENGTH, 0);
    destination->onGLWrite();
    return D3D_OK;
}
