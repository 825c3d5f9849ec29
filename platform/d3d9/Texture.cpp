#include "platform/d3d9/Texture.h"

#include <algorithm>
#include <new>

namespace d3d9 {

UINT fullMipChain(UINT width, UINT height, UINT depth) {
    UINT size = std::max({width, height, depth});
    UINT levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

} // namespace d3d9

using d3d9::TextureLevel;

IDirect3DBaseTexture9::IDirect3DBaseTexture9(IDirect3DDevice9* device, D3DRESOURCETYPE type, UINT width,
                                             UINT height, UINT depth, UINT levels, UINT faces, DWORD usage,
                                             D3DFORMAT format, D3DPOOL pool)
    : m_device(device), m_type(type), m_width(width), m_height(height), m_depth(depth), m_levelCount(levels),
      m_faces(faces), m_usage(usage), m_format(format), m_pool(pool) {}

IDirect3DBaseTexture9::~IDirect3DBaseTexture9() {
    for (d3d9::TextureSurface* s : m_surfaces)
        delete s;
    if (m_glName)
        d3d9::deleteGlTexture(m_glName, m_glGeneration);
}

bool IDirect3DBaseTexture9::allocate() {
    const uint32_t bpp = d3d9::bytesPerPixel(m_format);
    const bool depth = d3d9::isDepthFormat(m_format);
    try {
        m_levels.resize(size_t(m_levelCount) * m_faces);
        m_surfaces.assign(m_levels.size(), nullptr);
        for (UINT f = 0; f < m_faces; ++f) {
            for (UINT l = 0; l < m_levelCount; ++l) {
                TextureLevel& lv = m_levels[size_t(f) * m_levelCount + l];
                lv.width = std::max(1u, m_width >> l);
                lv.height = std::max(1u, m_height >> l);
                lv.depth = std::max(1u, m_depth >> l);
                lv.rowPitch = lv.width * bpp;
                lv.slicePitch = lv.rowPitch * lv.height;
                // Depth buffers have no CPU image: they are never locked.
                if (!depth)
                    lv.bits.assign(size_t(lv.slicePitch) * lv.depth, 0);
            }
        }
    } catch (const std::bad_alloc&) {
        m_levels.clear();
        return false;
    }
    return true;
}

ULONG IDirect3DBaseTexture9::AddRef() {
    return ++m_refs;
}

ULONG IDirect3DBaseTexture9::Release() {
    const ULONG left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

DWORD IDirect3DBaseTexture9::GetLevelCount() const {
    return (m_usage & D3DUSAGE_AUTOGENMIPMAP) ? 1 : m_levelCount;
}

HRESULT IDirect3DBaseTexture9::GenerateMipSubLevels() {
    m_mipsStale = true;
    return D3D_OK;
}

HRESULT IDirect3DBaseTexture9::GetDevice(IDirect3DDevice9** device) {
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = m_device;
    return m_device ? D3D_OK : D3DERR_INVALIDCALL;
}

TextureLevel* IDirect3DBaseTexture9::findLevel(UINT face, UINT level) {
    if (face >= m_faces || level >= GetLevelCount())
        return nullptr;
    return &m_levels[size_t(face) * m_levelCount + level];
}

void IDirect3DBaseTexture9::markGpuWritten(UINT level, UINT face) {
    if (TextureLevel* lv = findLevel(face, level)) {
        lv->cpuStale = true;
        if (level == 0)
            m_mipsStale = true;
    }
}

HRESULT IDirect3DBaseTexture9::lockLevel(UINT face, UINT level, const D3DBOX* box, DWORD flags, void** bits,
                                         INT* rowPitch, INT* slicePitch) {
    TextureLevel* lv = findLevel(face, level);
    if (!lv || !bits || lv->locked || lv->bits.empty())
        return D3DERR_INVALIDCALL;
    D3DBOX b{0, 0, lv->width, lv->height, 0, lv->depth};
    if (box) {
        if (box->Left >= box->Right || box->Top >= box->Bottom || box->Front >= box->Back ||
            box->Right > lv->width || box->Bottom > lv->height || box->Back > lv->depth)
            return D3DERR_INVALIDCALL;
        b = *box;
    }
    if (lv->cpuStale && !readBackLevel(face, level))
        return D3DERR_INVALIDCALL;
    lv->cpuStale = false;
    const uint32_t bpp = d3d9::bytesPerPixel(m_format);
    *bits = lv->bits.data() + size_t(b.Front) * lv->slicePitch + size_t(b.Top) * lv->rowPitch +
            size_t(b.Left) * bpp;
    if (rowPitch)
        *rowPitch = INT(lv->rowPitch);
    if (slicePitch)
        *slicePitch = INT(lv->slicePitch);
    lv->locked = true;
    lv->lockedReadOnly = (flags & D3DLOCK_READONLY) != 0;
    return D3D_OK;
}

HRESULT IDirect3DBaseTexture9::unlockLevel(UINT face, UINT level) {
    TextureLevel* lv = findLevel(face, level);
    if (!lv || !lv->locked)
        return D3DERR_INVALIDCALL;
    lv->locked = false;
    if (!lv->lockedReadOnly) {
        lv->gpuStale = true;
        if (level == 0)
            m_mipsStale = true;
    }
    return D3D_OK;
}

HRESULT IDirect3DBaseTexture9::surfaceOf(UINT face, UINT level, IDirect3DSurface9** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!findLevel(face, level))
        return D3DERR_INVALIDCALL;
    d3d9::TextureSurface*& s = m_surfaces[size_t(face) * m_levelCount + level];
    if (!s) {
        try {
            s = new d3d9::TextureSurface(this, face, level);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    AddRef();
    *out = s;
    return D3D_OK;
}

void IDirect3DBaseTexture9::fillSurfaceDesc(UINT level, D3DSURFACE_DESC* desc) const {
    desc->Format = m_format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = m_usage;
    desc->Pool = m_pool;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = std::max(1u, m_width >> level);
    desc->Height = std::max(1u, m_height >> level);
}

namespace {

// Checks shared by the three kinds; levels 0 asks for the full chain.
HRESULT checkCreate(UINT width, UINT height, UINT depth, UINT& levels, DWORD usage, D3DFORMAT format,
                    D3DPOOL pool) {
    if (width == 0 || height == 0 || depth == 0 || width > d3d9::kMaxTextureSize ||
        height > d3d9::kMaxTextureSize || depth > d3d9::kMaxTextureSize)
        return D3DERR_INVALIDCALL;
    if (uint64_t(width) * height * depth > (uint64_t(1) << 28))
        return D3DERR_OUTOFVIDEOMEMORY;
    if (!d3d9::isTextureFormatSupported(format, usage))
        return D3DERR_INVALIDCALL;
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    const UINT full = d3d9::fullMipChain(width, height, depth);
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        if (levels > 1)
            return D3DERR_INVALIDCALL;
        levels = full;
    } else if (levels == 0 || levels > full) {
        levels = full;
    }
    return D3D_OK;
}

} // namespace

// --- 2D ---------------------------------------------------------------------

HRESULT IDirect3DTexture9::create(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    const HRESULT hr = checkCreate(width, height, 1, levels, usage, format, pool);
    if (FAILED(hr))
        return hr;
    auto* t = new (std::nothrow)
        IDirect3DTexture9(device, D3DRTYPE_TEXTURE, width, height, 1, levels, 1, usage, format, pool);
    if (!t)
        return E_OUTOFMEMORY;
    if (!t->allocate()) {
        t->Release();
        return E_OUTOFMEMORY;
    }
    *out = t;
    return D3D_OK;
}

HRESULT IDirect3DTexture9::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= GetLevelCount())
        return D3DERR_INVALIDCALL;
    fillSurfaceDesc(level, desc);
    return D3D_OK;
}

HRESULT IDirect3DTexture9::GetSurfaceLevel(UINT level, IDirect3DSurface9** surface) {
    return surfaceOf(0, level, surface);
}

HRESULT IDirect3DTexture9::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked)
        return D3DERR_INVALIDCALL;
    D3DBOX box;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right < rect->left || rect->bottom < rect->top)
            return D3DERR_INVALIDCALL;
        box = D3DBOX{UINT(rect->left), UINT(rect->top), UINT(rect->right), UINT(rect->bottom), 0, 1};
    }
    return lockLevel(0, level, rect ? &box : nullptr, flags, &locked->pBits, &locked->Pitch, nullptr);
}

HRESULT IDirect3DTexture9::UnlockRect(UINT level) {
    return unlockLevel(0, level);
}

// --- cube -------------------------------------------------------------------

HRESULT IDirect3DCubeTexture9::create(IDirect3DDevice9* device, UINT edge, UINT levels, DWORD usage,
                                      D3DFORMAT format, D3DPOOL pool, IDirect3DCubeTexture9** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    const HRESULT hr = checkCreate(edge, edge, 1, levels, usage, format, pool);
    if (FAILED(hr))
        return hr;
    auto* t = new (std::nothrow)
        IDirect3DCubeTexture9(device, D3DRTYPE_CUBETEXTURE, edge, edge, 1, levels, 6, usage, format, pool);
    if (!t)
        return E_OUTOFMEMORY;
    if (!t->allocate()) {
        t->Release();
        return E_OUTOFMEMORY;
    }
    *out = t;
    return D3D_OK;
}

HRESULT IDirect3DCubeTexture9::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= GetLevelCount())
        return D3DERR_INVALIDCALL;
    fillSurfaceDesc(level, desc);
    return D3D_OK;
}

HRESULT IDirect3DCubeTexture9::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                                                 IDirect3DSurface9** surface) {
    return surfaceOf(face, level, surface);
}

HRESULT IDirect3DCubeTexture9::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked,
                                        const RECT* rect, DWORD flags) {
    if (!locked)
        return D3DERR_INVALIDCALL;
    D3DBOX box;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right < rect->left || rect->bottom < rect->top)
            return D3DERR_INVALIDCALL;
        box = D3DBOX{UINT(rect->left), UINT(rect->top), UINT(rect->right), UINT(rect->bottom), 0, 1};
    }
    return lockLevel(face, level, rect ? &box : nullptr, flags, &locked->pBits, &locked->Pitch, nullptr);
}

HRESULT IDirect3DCubeTexture9::UnlockRect(D3DCUBEMAP_FACES face, UINT level) {
    return unlockLevel(face, level);
}

// --- volume -----------------------------------------------------------------

HRESULT IDirect3DVolumeTexture9::create(IDirect3DDevice9* device, UINT width, UINT height, UINT depth,
                                        UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                        IDirect3DVolumeTexture9** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))
        return D3DERR_INVALIDCALL;
    const HRESULT hr = checkCreate(width, height, depth, levels, usage, format, pool);
    if (FAILED(hr))
        return hr;
    auto* t = new (std::nothrow) IDirect3DVolumeTexture9(device, D3DRTYPE_VOLUMETEXTURE, width, height, depth,
                                                         levels, 1, usage, format, pool);
    if (!t)
        return E_OUTOFMEMORY;
    if (!t->allocate()) {
        t->Release();
        return E_OUTOFMEMORY;
    }
    *out = t;
    return D3D_OK;
}

HRESULT IDirect3DVolumeTexture9::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) {
    if (!desc || level >= GetLevelCount())
        return D3DERR_INVALIDCALL;
    desc->Format = m_format;
    desc->Type = D3DRTYPE_VOLUME;
    desc->Usage = m_usage;
    desc->Pool = m_pool;
    desc->Width = std::max(1u, m_width >> level);
    desc->Height = std::max(1u, m_height >> level);
    desc->Depth = std::max(1u, m_depth >> level);
    return D3D_OK;
}

HRESULT IDirect3DVolumeTexture9::LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) {
    if (!locked)
        return D3DERR_INVALIDCALL;
    return lockLevel(0, level, box, flags, &locked->pBits, &locked->RowPitch, &locked->SlicePitch);
}

HRESULT IDirect3DVolumeTexture9::UnlockBox(UINT level) {
    return unlockLevel(0, level);
}

// --- level surfaces ---------------------------------------------------------

namespace d3d9 {

HRESULT TextureSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    m_texture->fillSurfaceDesc(m_level, desc);
    return D3D_OK;
}

HRESULT TextureSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked)
        return D3DERR_INVALIDCALL;
    D3DBOX box;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right < rect->left || rect->bottom < rect->top)
            return D3DERR_INVALIDCALL;
        box = D3DBOX{UINT(rect->left), UINT(rect->top), UINT(rect->right), UINT(rect->bottom), 0, 1};
    }
    return m_texture->lockLevel(m_face, m_level, rect ? &box : nullptr, flags, &locked->pBits, &locked->Pitch,
                                nullptr);
}

HRESULT TextureSurface::UnlockRect() {
    return m_texture->unlockLevel(m_face, m_level);
}

} // namespace d3d9
