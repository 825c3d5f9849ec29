#pragma once
// Textures: 2D, cube and volume, with mip levels, usages and pools. Each level
// has a CPU copy in the Direct3D byte layout, so LockRect hands out real
// pixels in the texture's own format; the GL texture is made and updated from
// the copies when the device draws with it, and read back after the device
// rendered into a level. Once uploaded, a plain texture lets its copies go and
// reads a level back when it is locked again (a reader that picks by its
// pixels keeps the copy from then on); a render target has none until it is
// first locked. A texture made without a device lives on the CPU only.

#include "platform/d3d9/d3d9.h"

#include <cstdint>
#include <vector>

namespace d3d9 {

class TextureLevelSurface;

// One level of one face (or the slices of one volume level).
struct TextureLevel {
    UINT width = 0;
    UINT height = 0;
    UINT depth = 1;
    uint32_t rowPitch = 0;
    uint32_t slicePitch = 0;
    std::vector<uint8_t> bits;
    bool locked = false;
    bool lockedReadOnly = false;
    bool gpuStale = true;  // the CPU copy changed since the last upload
    bool cpuStale = false; // the device rendered into it since the last read-back
    bool released = false; // no CPU copy held (let go after its upload, or a render target never
                           // locked yet); a lock makes one from the GPU's pixels
};

// Largest edge of a texture.
constexpr UINT kMaxTextureSize = 16384;

// Number of levels of a full chain down to 1x1.
UINT fullMipChain(UINT width, UINT height, UINT depth = 1);

// Formats textures are made in, for the usage (depth formats only as depth-stencil).
bool isTextureFormatSupported(D3DFORMAT format, DWORD usage);

// The shared body of the three texture kinds.
class TextureBase : public IDirect3DBaseTexture9 {
public:
    DWORD SetLOD(DWORD lod) override;
    DWORD GetLOD() override { return m_lod; }
    // A texture with D3DUSAGE_AUTOGENMIPMAP shows one level; the rest are made from it.
    DWORD GetLevelCount() override;
    HRESULT SetAutoGenFilterType(D3DTEXTUREFILTERTYPE filter) override;
    D3DTEXTUREFILTERTYPE GetAutoGenFilterType() override { return m_autoGenFilter; }
    void GenerateMipSubLevels() override { m_mipsStale = true; }

    uint32_t glTarget() const override;
    // The GL texture with every CPU change uploaded and, for
    // AUTOGENMIPMAP, the levels below rebuilt where level 0 changed since;
    // 0 without a device.
    uint32_t prepareForDraw() override;
    // The same for drawing into level 0: uploads, but leaves the levels
    // below to the next sampling.
    uint32_t prepareForTarget();
    uint32_t currentGlName() const override { return m_glName; }
    // How often the levels below level 0 were made from it (AUTOGENMIPMAP).
    uint32_t mipChainBuilds() const { return m_mipBuilds; }
    // A view of the GL texture's storage in the sRGB form of its format.
    uint32_t srgbView() override;

    D3DFORMAT format() const { return m_format; }
    DWORD usage() const { return m_usage; }
    UINT width() const { return m_width; }
    UINT height() const { return m_height; }

    // The device (or a copy) wrote into a level on the GPU: the next lock reads it back.
    void markGpuWritten(UINT level, UINT face = 0);
    // Bytes the CPU copies of the levels hold now.
    size_t cpuCopyBytes() const;
    // For a reader done with the pixels it locked: what changed goes up,
    // and a plain managed texture lets its copies go again.
    void letCopiesGo() {
        if (prepareForDraw())
            releaseUploadedCopies();
    }
    // Writes the texels of `rect` in a level of a 2D texture of an
    // uncompressed format, rows `pitch` bytes apart: into the CPU copy where
    // one is held, else straight into the GL texture. A texture filled in
    // parts (a page of pictures) so neither keeps a copy nor reads one back.
    // False for a rectangle outside the level, a locked level or another kind.
    bool writeRect(UINT level, const RECT& rect, const void* texels, size_t pitch);
    // The colour of every texel of a plain 2D texture whose texels all hold
    // one (A8R8G8B8 or X8R8G8B8, seen as its top level was last written):
    // a picture a draw may replace by a clear. False when not known.
    bool uniformColour(D3DCOLOR& colour) const {
        colour = m_uniformColour;
        return m_uniformKnown;
    }

protected:
    TextureBase(IDirect3DDevice9* device, D3DRESOURCETYPE type, UINT width, UINT height, UINT depth,
                UINT levels, UINT faces, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    ~TextureBase() override;

    // Checks shared by the three kinds; levels 0 asks for the full chain.
    static HRESULT checkCreate(UINT width, UINT height, UINT depth, UINT& levels, DWORD usage,
                               D3DFORMAT format, D3DPOOL pool);
    // Allocates the CPU copies; false when memory runs out.
    bool allocate();
    // The end of every create: a texture that could not be made or given its
    // memory is released and reported as out of memory.
    template <class T> static HRESULT finishCreate(T* texture, T** out) {
        if (!texture)
            return E_OUTOFMEMORY;
        if (!texture->allocate()) {
            texture->Release();
            return E_OUTOFMEMORY;
        }
        *out = texture;
        return D3D_OK;
    }
    TextureLevel* findLevel(UINT face, UINT level);
    HRESULT lockLevel(UINT face, UINT level, const D3DBOX* box, DWORD flags, void** bits, INT* rowPitch,
                      INT* slicePitch);
    HRESULT unlockLevel(UINT face, UINT level);
    HRESULT surfaceOf(UINT face, UINT level, IDirect3DSurface9** out);
    void fillSurfaceDesc(UINT level, D3DSURFACE_DESC* desc) const;
    static HRESULT lockRectAsBox(const RECT* rect, D3DBOX& box);

    friend class TextureLevelSurface;

    UINT m_width, m_height, m_depth;
    UINT m_levelCount; // levels stored per face
    UINT m_faces;
    DWORD m_usage;
    D3DFORMAT m_format;
    std::vector<TextureLevel> m_levels; // face-major
    std::vector<TextureLevelSurface*> m_surfaces;

private:
    bool makeGlTexture();
    // Lets the CPU copies go where the GL texture holds the same pixels.
    void releaseUploadedCopies();
    bool uploadLevel(UINT face, UINT level);
    // Binds the GL texture on the scratch unit with unpacking set up for uploads.
    void bindForUpload();
    // Uploads the CPU copies that changed (level 0 only for AUTOGENMIPMAP).
    bool uploadPendingLevels(bool& uploaded);
    // Makes the levels below level 0 from it (AUTOGENMIPMAP).
    bool buildMipChain();
    bool readBackLevel(UINT face, UINT level);
    void deleteGlTexture();

    // Looks whether the top level's copy holds one colour.
    void noteUniformColour();

    uint32_t m_glName = 0;
    bool m_immutable = false; // storage made at once (views of it can be made)
    uint32_t m_srgbView = 0;
    bool m_srgbViewTried = false;
    bool m_mipsStale = false;
    uint32_t m_mipBuilds = 0;
    bool m_uniformKnown = false;
    D3DCOLOR m_uniformColour = 0;
    DWORD m_lod = 0;
    D3DTEXTUREFILTERTYPE m_autoGenFilter = D3DTEXF_LINEAR;
};

// The surface of one texture level. Its references are the texture's.
class TextureLevelSurface : public IDirect3DSurface9 {
public:
    TextureLevelSurface(TextureBase* texture, UINT face, UINT level);
    ~TextureLevelSurface() override;

    ULONG AddRef() override { return m_texture->AddRef(); }
    ULONG Release() override { return m_texture->Release(); }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;
    IDirect3DBaseTexture9* container() override;
    void prepareForGL() override;
    void onGLWrite() override;

    UINT face() const { return m_face; }
    UINT level() const { return m_level; }

private:
    TextureBase* m_texture;
    UINT m_face;
    UINT m_level;
};

} // namespace d3d9

class IDirect3DTexture9 : public d3d9::TextureBase {
public:
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);
    // The surface of a level; it adds a reference to the texture.
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface);
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);
    HRESULT AddDirtyRect(const RECT*) { return D3D_OK; }

    // A device of null makes a texture that lives on the CPU only.
    static HRESULT create(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out);

private:
    using TextureBase::TextureBase;
    ~IDirect3DTexture9() override = default;
};

class IDirect3DCubeTexture9 : public d3d9::TextureBase {
public:
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface);
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags);
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level);
    HRESULT AddDirtyRect(D3DCUBEMAP_FACES, const RECT*) { return D3D_OK; }

    static HRESULT create(IDirect3DDevice9* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DCubeTexture9** out);

private:
    using TextureBase::TextureBase;
    ~IDirect3DCubeTexture9() override = default;
};

class IDirect3DVolumeTexture9 : public d3d9::TextureBase {
public:
    HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc);
    HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags);
    HRESULT UnlockBox(UINT level);
    HRESULT AddDirtyBox(const D3DBOX*) { return D3D_OK; }

    static HRESULT create(IDirect3DDevice9* device, UINT width, UINT height, UINT depth, UINT levels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** out);

private:
    using TextureBase::TextureBase;
    ~IDirect3DVolumeTexture9() override = default;
};
