/*
 * Implements the CPU side of 2D, cube and volume textures: checking creation arguments, holding
 * the mip levels, locking them and handing out level surfaces. A create call resolves the level
 * count, constructs the object and then allocates its levels, and from then on locks from the
 * texture or from a level surface meet in the same lockLevel and unlockLevel. Flags on each level
 * record whether the CPU copy or the GL texture holds the newer pixels: a writing unlock marks the
 * GL side stale, a GPU write marks the copy stale, and the next lock reads it back. Level surfaces
 * belong to their texture and share its reference count.
 */
#include "platform/d3d9/Texture.h"

#include "platform/d3d9/Formats.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace d3d9 {

// Halves the largest edge until it reaches 1, so the longest side alone sets the count: 256x64
// gives 9 levels (256, 128, ... 1), and 5x5 gives 3 (5, 2, 1).
UINT fullMipChain(UINT width, UINT height, UINT depth) {
    UINT size = std::max({width, height, depth});
    UINT levels = 1;
    while (size > 1) {
        size >>= 1;
        ++levels;
    }
    return levels;
}

// Usage decides which formats pass. The depth-stencil test comes first, so a depth format is
// accepted with that usage and refused with any other, and a colour format is refused as
// depth-stencil.
bool isTextureFormatSupported(D3DFORMAT format, DWORD usage) {
    const FormatInfo* f = formatInfo(format);
    // A format with neither a pixel size nor a block size gives no way to work out pitches or lock
    // offsets.
    if (!f || (f->bytesPerPixel == 0 && f->blockBytes == 0))
        return false;
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return f->depth;
    if (f->depth)
        return false;
    // Block-compressed formats can be sampled but not rendered into, even if the table marks them
    // renderable.
    if (usage & D3DUSAGE_RENDERTARGET)
        return f->renderable && !f->blockBytes;
    return true;
}

// Only records the shape. The level count must already be resolved by checkCreate, as 0 would
// leave no levels and make SetLOD's m_levelCount - 1 wrap; the level storage comes later from
// allocate().
TextureBase::TextureBase(IDirect3DDevice9* device, D3DRESOURCETYPE type, UINT width, UINT height, UINT depth,
                         UINT levels, UINT faces, DWORD usage, D3DFORMAT format, D3DPOOL pool)
    : IDirect3DBaseTexture9(device, type, pool), m_width(width), m_height(height), m_depth(depth),
      m_levelCount(levels), m_faces(faces), m_usage(usage), m_format(format) {}

// Level surfaces forward their reference counting to the texture and so never delete themselves;
// the texture owns them and frees them here. Slots whose surface was never asked for are null,
// which delete accepts.
TextureBase::~TextureBase() {
    for (TextureLevelSurface* s : m_surfaces)
        delete s;
    deleteGlTexture();
}

// The level count goes in and out: 0 or too many becomes the full chain, so on success it lies
// between 1 and that chain's length. Callers must pass the adjusted value on to the constructor.
HRESULT TextureBase::checkCreate(UINT width, UINT height, UINT depth, UINT& levels, DWORD usage,
                                 D3DFORMAT format, D3DPOOL pool) {
    if (width == 0 || height == 0 || depth == 0 || width > kMaxTextureSize || height > kMaxTextureSize ||
        depth > kMaxTextureSize)
        return D3DERR_INVALIDCALL;
    // Caps the top level at 2^28 texels. 16384x16384x1 is exactly 2^28 and passes, while
    // 1024x1024x1024 is 2^30 and fails. The product is taken in 64 bits because three edges of
    // 16384 make 2^42, which would wrap in 32. Cube faces are not counted.
    if (uint64_t(width) * height * depth > (uint64_t(1) << 28))
        return D3DERR_OUTOFVIDEOMEMORY;
    if (!isTextureFormatSupported(format, usage))
        return D3DERR_INVALIDCALL;
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    const UINT full = fullMipChain(width, height, depth);
    // With automatic mipmaps the caller may ask for 0 or 1 levels, yet the full chain is stored;
    // GetLevelCount goes on reporting 1.
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        if (levels > 1)
            return D3DERR_INVALIDCALL;
        levels = full;
    } else if (levels == 0 || levels > full) {
        levels = full;
    }
    return D3D_OK;
}

// Lays out all levels of face 0, then face 1 and so on: with 9 levels per face, face 2 level 1
// sits at index 2 * 9 + 1 = 19. m_surfaces uses the same indices, with its slots filled on demand
// by surfaceOf.
bool TextureBase::allocate() {
    const FormatInfo* f = formatInfo(m_format);
    try {
        m_levels.resize(size_t(m_levelCount) * m_faces);
        m_surfaces.assign(m_levels.size(), nullptr);
        for (UINT face = 0; face < m_faces; ++face) {
            for (UINT l = 0; l < m_levelCount; ++l) {
                TextureLevel& lv = m_levels[size_t(face) * m_levelCount + l];
                // The shorter sides reach zero before the chain ends, so each is held at 1: level
                // 7 of a 256x64 texture is 2x1, as 64 >> 7 is 0.
                lv.width = std::max(1u, m_width >> l);
                lv.height = std::max(1u, m_height >> l);
                lv.depth = std::max(1u, m_depth >> l);
                lv.rowPitch = rowPitch(m_format, lv.width);
                lv.slicePitch = lv.rowPitch * rowCount(m_format, lv.height);
                // Depth buffers have no CPU image: they are never locked. A
                // render target gets its copy when it is first locked: most
                // are only drawn into and sampled.
                if (f->depth)
                    continue;
                // The released flag tells lockLevel that an empty copy may be made on demand. A
                // depth level has empty bits without the flag, and that combination is how
                // lockLevel refuses it. Other levels start out filled with zeros.
                if (m_usage & D3DUSAGE_RENDERTARGET)
                    lv.released = true;
                else
                    lv.bits.assign(size_t(lv.slicePitch) * lv.depth, 0);
            }
        }
    } catch (const std::bad_alloc&) {
        // Frees the copies made so far. The texture is unusable from here, since findLevel would
        // index an empty vector; finishCreate releases it at once.
        m_levels.clear();
        return false;
    }
    return true;
}

// Takes effect for managed textures only; other pools keep their value. The result is the previous
// setting either way. The value is clamped to the last stored level, so 20 on a 9-level texture
// becomes 8.
DWORD TextureBase::SetLOD(DWORD lod) {
    const DWORD old = m_lod;
    if (pool() == D3DPOOL_MANAGED)
        m_lod = std::min<DWORD>(lod, m_levelCount - 1);
    return old;
}

// The count callers see, which for automatic mipmaps differs from m_levelCount, the count stored.
// Use this one for checking a caller's level and m_levelCount for indexing.
DWORD TextureBase::GetLevelCount() {
    return (m_usage & D3DUSAGE_AUTOGENMIPMAP) ? 1 : m_levelCount;
}

HRESULT TextureBase::SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) {
    if (filter == D3DTEXF_NONE)
        return D3DERR_INVALIDCALL;
    m_autoGenFilter = filter;
    return D3D_OK;
}

// The bound is the reported level count while the index uses the stored one, so the generated
// levels of an automatic chain cannot be locked or handed out, yet the faces stay correctly
// spaced.
TextureLevel* TextureBase::findLevel(UINT face, UINT level) {
    if (face >= m_faces || level >= GetLevelCount())
        return nullptr;
    return &m_levels[size_t(face) * m_levelCount + level];
}

// Any GPU write ends what was known about a uniform colour, even when the level is out of range
// and the rest is skipped. A write to level 0 also leaves the levels derived from it out of date.
void TextureBase::markGpuWritten(UINT level, UINT face) {
    m_uniformKnown = false;
    if (TextureLevel* lv = findLevel(face, level)) {
        lv->cpuStale = true;
        if (level == 0)
            m_mipsStale = true;
    }
}

// Counts capacity, not size, because a vector may hold on to memory after it is emptied.
size_t TextureBase::cpuCopyBytes() const {
    size_t bytes = 0;
    for (const TextureLevel& lv : m_levels)
        bytes += lv.bits.capacity();
    return bytes;
}

// Negative edges must be caught before the casts, which would turn -1 into a huge unsigned value.
// Empty rectangles and ones reaching past the level get through here; lockLevel refuses them.
HRESULT TextureBase::lockRectAsBox(const RECT* rect, D3DBOX& box) {
    if (rect->left < 0 || rect->top < 0 || rect->right < rect->left || rect->bottom < rect->top)
        return D3DERR_INVALIDCALL;
    box = D3DBOX{UINT(rect->left), UINT(rect->top), UINT(rect->right), UINT(rect->bottom), 0, 1};
    return D3D_OK;
}

// Checks the request, makes sure the CPU copy exists and is current, then returns a pointer to the
// first texel or block of the box. A level can be locked once at a time, and a request refused by
// the checks changes nothing. Of the flags, only D3DLOCK_READONLY is looked at.
HRESULT TextureBase::lockLevel(UINT face, UINT level, const D3DBOX* box, DWORD flags, void** bits,
                               INT* rowPitch, INT* slicePitch) {
    TextureLevel* lv = findLevel(face, level);
    if (!lv || !bits || lv->locked || (lv->bits.empty() && !lv->released))
        return D3DERR_INVALIDCALL;
    const FormatInfo* f = formatInfo(m_format);
    D3DBOX b{0, 0, lv->width, lv->height, 0, lv->depth};
    if (box) {
        // Right, Bottom and Back are exclusive, so Bottom may equal the height, and a box with no
        // extent in some direction is refused.
        if (box->Left >= box->Right || box->Top >= box->Bottom || box->Front >= box->Back ||
            box->Right > lv->width || box->Bottom > lv->height || box->Back > lv->depth)
            return D3DERR_INVALIDCALL;
        // Compressed levels lock whole blocks.
        if (f->blockBytes && ((box->Left | box->Top) & 3u))
            return D3DERR_INVALIDCALL;
        b = *box;
    }
    // The new buffer does not hold the level's pixels yet, so it is marked stale to force the
    // read-back below. The released flag is cleared only once the memory is there, so a lock that
    // ran out of memory can be tried again.
    if (lv->released) {
        try {
            lv->bits.resize(size_t(lv->slicePitch) * lv->depth);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        lv->released = false;
        lv->cpuStale = true;
    }
    // On failure this returns before cpuStale is cleared, so the next lock attempts the read-back
    // again instead of handing out outdated pixels.
    if (lv->cpuStale && !readBackLevel(face, level))
        return D3DERR_INVALIDCALL;
    lv->cpuStale = false;
    // Compressed levels are addressed in 4x4 blocks: with 8-byte blocks, Left 8 and Top 4 give x =
    // 16 bytes and y = 1 row of blocks. With 4 bytes per pixel, Left 10 gives x = 40.
    const size_t x = f->blockBytes ? size_t(b.Left / 4) * f->blockBytes : size_t(b.Left) * f->bytesPerPixel;
    const size_t y = f->blockBytes ? b.Top / 4 : b.Top;
    *bits = lv->bits.data() + size_t(b.Front) * lv->slicePitch + y * lv->rowPitch + x;
    // The pitches are those of the whole level, however small the box, because the pointer leads
    // into the full copy.
    if (rowPitch)
        *rowPitch = INT(lv->rowPitch);
    if (slicePitch)
        *slicePitch = INT(lv->slicePitch);
    lv->locked = true;
    // Kept for unlockLevel, which receives no flags of its own.
    lv->lockedReadOnly = (flags & D3DLOCK_READONLY) != 0;
    return D3D_OK;
}

// Ends a lock and, unless it was read-only, records that the CPU copy is now the newer one.
// Nothing is uploaded here; the gpuStale flag leaves that for later.
HRESULT TextureBase::unlockLevel(UINT face, UINT level) {
    TextureLevel* lv = findLevel(face, level);
    if (!lv || !lv->locked)
        return D3DERR_INVALIDCALL;
    lv->locked = false;
    if (!lv->lockedReadOnly) {
        // The uniform colour is judged from the top level of face 0. A write to another level or
        // face could break the uniformity, so the knowledge is dropped.
        if (face == 0 && level == 0)
            noteUniformColour();
        else
            m_uniformKnown = false;
        lv->gpuStale = true;
        if (level == 0)
            m_mipsStale = true;
    }
    return D3D_OK;
}

// Creates the surface on first request and returns the same object afterwards. The reference is
// added to the texture, because the surface's Release goes there too; each successful call needs
// one matching Release.
HRESULT TextureBase::surfaceOf(UINT face, UINT level, IDirect3DSurface9** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    if (!findLevel(face, level))
        return D3DERR_INVALIDCALL;
    TextureLevelSurface*& s = m_surfaces[size_t(face) * m_levelCount + level];
    if (!s) {
        s = new (std::nothrow) TextureLevelSurface(this, face, level);
        if (!s)
            return E_OUTOFMEMORY;
    }
    AddRef();
    *out = s;
    return D3D_OK;
}

// Does not check the level, so callers must do so first.
void TextureBase::fillSurfaceDesc(UINT level, D3DSURFACE_DESC* desc) const {
    desc->Format = m_format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = m_usage;
    desc->Pool = pool();
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = std::max(1u, m_width >> level);
    desc->Height = std::max(1u, m_height >> level);
}

// --- level surfaces ---------------------------------------------------------

namespace {
// Describes the level for the surface's base class, with the same halving and minimum of 1 as the
// texture's own levels.
D3DSURFACE_DESC levelDesc(const TextureBase* t, UINT level) {
    D3DSURFACE_DESC d;
    d.Format = t->format();
    d.Usage = t->usage();
    d.Pool = t->pool();
    d.Width = std::max(1u, t->width() >> level);
    d.Height = std::max(1u, t->height() >> level);
    return d;
}
// The six cube face targets have consecutive values in GL, in the same order as the Direct3D
// faces, so adding the face index selects the right one: face 2 is positive Y.
GLenum levelTarget(const TextureBase* t, UINT face) {
    return t->GetType() == D3DRTYPE_CUBETEXTURE ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face)
                                                : GLenum(GL_TEXTURE_2D);
}
} // namespace

TextureLevelSurface::TextureLevelSurface(TextureBase* texture, UINT face, UINT level)
    : IDirect3DSurface9(texture->device(), levelDesc(texture, level), levelTarget(texture, face), 0,
                        int32_t(level)),
      m_texture(texture), m_face(face), m_level(level) {
    // Set for depth levels as well; whether a lock really succeeds is decided by lockLevel.
    m_lockable = true;
}

TextureLevelSurface::~TextureLevelSurface() = default;

HRESULT TextureLevelSurface::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc)
        return D3DERR_INVALIDCALL;
    m_texture->fillSurfaceDesc(m_level, desc);
    return D3D_OK;
}

// The lock state lives in the texture's level, so a level locked through its surface is also
// locked for the texture's own LockRect, and either side can unlock it.
HRESULT TextureLevelSurface::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked)
        return D3DERR_INVALIDCALL;
    D3DBOX box;
    if (rect && FAILED(TextureBase::lockRectAsBox(rect, box)))
        return D3DERR_INVALIDCALL;
    return m_texture->lockLevel(m_face, m_level, rect ? &box : nullptr, flags, &locked->pBits, &locked->Pitch,
                                nullptr);
}

HRESULT TextureLevelSurface::UnlockRect() {
    return m_texture->unlockLevel(m_face, m_level);
}

// The caller receives a new reference and must release it.
IDirect3DBaseTexture9* TextureLevelSurface::container() {
    m_texture->AddRef();
    return m_texture;
}

// Fetches the GL name each time the surface is about to be used, since the GL texture is made only
// when needed. Pending CPU changes go up at this point, before drawing, so they do not later
// overwrite what was rendered.
void TextureLevelSurface::prepareForGL() {
    m_glName = m_texture->prepareForTarget();
}

// Takes the level first and the face second, the reverse of findLevel, lockLevel and unlockLevel.
// Both are UINT, so the compiler would not notice a swap.
void TextureLevelSurface::onGLWrite() {
    m_texture->markGpuWritten(m_level, m_face);
}

} // namespace d3d9

// --- 2D ---------------------------------------------------------------------

HRESULT IDirect3DTexture9::create(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                                  D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out) {
    if (!out)
        return D3DERR_INVALIDCALL;
    *out = nullptr;
    // Here levels is rewritten to the resolved count, which the constructor below then receives.
    const HRESULT hr = checkCreate(width, height, 1, levels, usage, format, pool);
    if (FAILED(hr))
        return hr;
    return finishCreate(new (std::nothrow) IDirect3DTexture9(device, D3DRTYPE_TEXTURE, width, height, 1,
                                                             levels, 1, usage, format, pool),
                        out);
}

HRESULT IDirect3DTexture9::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    // The check is needed because fillSurfaceDesc shifts by the level unchecked. With automatic
    // mipmaps only level 0 passes.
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
    // A null rect skips the conversion and locks the whole level; box is then left unset and must
    // not be passed on.
    if (rect && FAILED(lockRectAsBox(rect, box)))
        return D3DERR_INVALIDCALL;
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
    // The edge serves as both width and height, so faces are always square. The texel limit is
    // applied to a single face, not to all six.
    const HRESULT hr = checkCreate(edge, edge, 1, levels, usage, format, pool);
    if (FAILED(hr))
        return hr;
    return finishCreate(new (std::nothrow) IDirect3DCubeTexture9(device, D3DRTYPE_CUBETEXTURE, edge, edge, 1,
                                                                 levels, 6, usage, format, pool),
                        out);
}

HRESULT IDirect3DCubeTexture9::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    if (!desc || level >= GetLevelCount())
        return D3DERR_INVALIDCALL;
    fillSurfaceDesc(level, desc);
    return D3D_OK;
}

HRESULT IDirect3DCubeTexture9::GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level,
                                                 IDirect3DSurface9** surface) {
    // An out-of-range face is not checked here; findLevel refuses it.
    return surfaceOf(face, level, surface);
}

HRESULT IDirect3DCubeTexture9::LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked,
                                        const RECT* rect, DWORD flags) {
    if (!locked)
        return D3DERR_INVALIDCALL;
    D3DBOX box;
    if (rect && FAILED(lockRectAsBox(rect, box)))
        return D3DERR_INVALIDCALL;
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
    // The shared checks would let these usages through for a suitable format, so volumes have to
    // refuse them here.
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))
        return D3DERR_INVALIDCALL;
    const HRESULT hr = checkCreate(width, height, depth, levels, usage, format, pool);
    if (FAILED(hr))
        return hr;
    // A volume has one face; its slices lie one after another inside each level's copy, slicePitch
    // bytes apart.
    return finishCreate(new (std::nothrow)
                            IDirect3DVolumeTexture9(device, D3DRTYPE_VOLUMETEXTURE, width, height, depth,
                                                    levels, 1, usage, format, pool),
                        out);
}

HRESULT IDirect3DVolumeTexture9::GetLevelDesc(UINT level, D3DVOLUME_DESC* desc) {
    if (!desc || level >= GetLevelCount())
        return D3DERR_INVALIDCALL;
    desc->Format = m_format;
    desc->Type = D3DRTYPE_VOLUME;
    desc->Usage = m_usage;
    desc->Pool = pool();
    desc->Width = std::max(1u, m_width >> level);
    desc->Height = std::max(1u, m_height >> level);
    // Depth halves along with the other sides, unlike the layers of an array: level 5 of a
    // 64x64x16 volume is 2x2x1.
    desc->Depth = std::max(1u, m_depth >> level);
    return D3D_OK;
}

HRESULT IDirect3DVolumeTexture9::LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags) {
    if (!locked)
        return D3DERR_INVALIDCALL;
    // The box is handed over unconverted, since its fields are already unsigned and lockLevel
    // checks all six bounds.
    return lockLevel(0, level, box, flags, &locked->pBits, &locked->RowPitch, &locked->SlicePitch);
}

HRESULT IDirect3DVolumeTexture9::UnlockBox(UINT level) {
    return unlockLevel(0, level);
}

// --- the device's creation calls --------------------------------------------

HRESULT IDirect3DDevice9::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture9** texture, HANDLE*) {
    // The last parameter, the shared handle, is ignored by all three creation calls.
    return IDirect3DTexture9::create(this, width, height, levels, usage, format, pool, texture);
}

HRESULT IDirect3DDevice9::CreateCubeTexture(UINT edgeLength, UINT levels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, IDirect3DCubeTexture9** texture, HANDLE*) {
    return IDirect3DCubeTexture9::create(this, edgeLength, levels, usage, format, pool, texture);
}

HRESULT IDirect3DDevice9::CreateVolumeTexture(UINT width, UINT height, UINT depth, UINT levels, DWORD usage,
                                              D3DFORMAT format, D3DPOOL pool,
                                              IDirect3DVolumeTexture9** texture, HANDLE*) {
    return IDirect3DVolumeTexture9::create(this, width, height, depth, levels, usage, format, pool, texture);
}

// Copies the levels of a system-memory texture into a default-pool texture of
// the same kind, format and size (levels beyond the destination's are skipped).
HRESULT IDirect3DDevice9::UpdateTexture(IDirect3DBaseTexture9* source, IDirect3DBaseTexture9* destination) {
    // A null argument also gives a null result from the cast and is refused below.
    auto* src = dynamic_cast<d3d9::TextureBase*>(source);
    auto* dst = dynamic_cast<d3d9::TextureBase*>(destination);
    if (!src || !dst || src->GetType() != dst->GetType() || src->format() != dst->format() ||
        src->width() != dst->width() || src->height() != dst->height() || src->pool() != D3DPOOL_SYSTEMMEM ||
        dst->pool() != D3DPOOL_DEFAULT)
        return D3DERR_INVALIDCALL;
    const UINT faces = src->GetType() == D3DRTYPE_CUBETEXTURE ? 6 : 1;
    // An automatic-mipmap destination reports one level, so only its top level is copied; the
    // unlock then marks the chain below for rebuilding.
    const UINT levels = std::min(src->GetLevelCount(), dst->GetLevelCount());
    for (UINT face = 0; face < faces; ++face) {
        for (UINT level = 0; level < levels; ++level) {
            IDirect3DSurface9* from = nullptr;
            IDirect3DSurface9* to = nullptr;
            if (src->GetType() == D3DRTYPE_TEXTURE) {
                static_cast<IDirect3DTexture9*>(source)->GetSurfaceLevel(level, &from);
                static_cast<IDirect3DTexture9*>(destination)->GetSurfaceLevel(level, &to);
            } else if (src->GetType() == D3DRTYPE_CUBETEXTURE) {
                static_cast<IDirect3DCubeTexture9*>(source)->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level,
                                                                               &from);
                static_cast<IDirect3DCubeTexture9*>(destination)
                    ->GetCubeMapSurface(D3DCUBEMAP_FACES(face), level, &to);
            } else {
                // Volumes pass the checks above but hand out no surfaces, so they are refused
                // here.
                return D3DERR_INVALIDCALL;
            }
            // Stays a failure until both locks have succeeded, which covers a missing surface and
            // a refused lock alike.
            HRESULT hr = D3DERR_INVALIDCALL;
            D3DLOCKED_RECT a, b;
            if (from && to && SUCCEEDED(from->LockRect(&a, nullptr, D3DLOCK_READONLY))) {
                // Locked without the read-only flag, so that unlocking marks the level for upload.
                // If the destination's copy was let go or is stale, this lock reads it back first.
                if (SUCCEEDED(to->LockRect(&b, nullptr, 0))) {
                    D3DSURFACE_DESC d;
                    from->GetDesc(&d);
                    const UINT rows = d3d9::rowCount(d.Format, d.Height);
                    const UINT bytes = d3d9::rowPitch(d.Format, d.Width);
                    // Copies row by row, stepping each side by its own pitch. For compressed
                    // formats a row is a row of blocks.
                    for (UINT y = 0; y < rows; ++y)
                        std::memcpy(static_cast<uint8_t*>(b.pBits) + size_t(b.Pitch) * y,
                                    static_cast<const uint8_t*>(a.pBits) + size_t(a.Pitch) * y, bytes);
                    to->UnlockRect();
                    hr = D3D_OK;
                }
                from->UnlockRect();
            }
            // Both surface references are given back on success and failure alike, before the
            // result is looked at, so the early return leaks nothing. Levels copied before a
            // failure stay copied.
            if (from)
                from->Release();
            if (to)
                to->Release();
            if (FAILED(hr))
                return hr;
        }
    }
    return D3D_OK;
}
