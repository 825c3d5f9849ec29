#pragma once
// Textures: 2D, cube and volume, with mip levels, usages and pools. Each level
// keeps a CPU copy in the Direct3D byte layout, so LockRect hands out real
// pixels in the texture's own format; the OpenGL texture is made and updated
// from it when the device draws with it, and read back after the device has
// rendered into it.

#include "platform/d3d9/Surface.h"
#include "platform/d3d9/d3d9types.h"

#include <cstdint>
#include <vector>

class IDirect3DDevice9;

namespace d3d9 {

class TextureSurface;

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
};

// The device reports the life of its GL context. GL objects made in an
// earlier context are forgotten and made again from the CPU copies.
void glContextCreated();
void glContextDestroyed();
bool hasGlContext();
uint32_t glContextGeneration();

// Formats the textures of this device can be made in, for the given usage.
bool isTextureFormatSupported(D3DFORMAT format, DWORD usage);

// Largest edge of a texture.
constexpr UINT kMaxTextureSize = 16384;

// Deletes a GL texture made in the given context, if that context still lives.
void deleteGlTexture(uint32_t name, uint32_t generation);

// Number of levels of a full chain down to 1x1.
UINT fullMipChain(UINT width, UINT height, UINT depth = 1);

} // namespace d3d9

class IDirect3DBaseTexture9 {
public:
    IDirect3DBaseTexture9(const IDirect3DBaseTexture9&) = delete;
    IDirect3DBaseTexture9& operator=(const IDirect3DBaseTexture9&) = delete;

    ULONG AddRef();
    ULONG Release();
    D3DRESOURCETYPE GetType() const { return m_type; }
    // A texture with D3DUSAGE_AUTOGENMIPMAP shows one level; the rest are made on the GPU.
    DWORD GetLevelCount() const;
    HRESULT GenerateMipSubLevels();
    HRESULT GetDevice(IDirect3DDevice9** device);

    D3DFORMAT getFormat() const { return m_format; }
    DWORD getUsage() const { return m_usage; }
    D3DPOOL getPool() const { return m_pool; }
    ULONG getRefCount() const { return m_refs; }

    // For the device: the GL texture with every CPU change uploaded, or 0
    // without a GL context or when GL refused it.
    uint32_t getGlTexture();
    uint32_t getGlTarget() const;
    // For the device: it rendered into this level, so the next lock reads it back.
    void markGpuWritten(UINT level, UINT face = 0);

protected:
    IDirect3DBaseTexture9(IDirect3DDevice9* device, D3DRESOURCETYPE type, UINT width, UINT height, UINT depth,
                          UINT levels, UINT faces, DWORD usage, D3DFORMAT format, D3DPOOL pool);
    virtual ~IDirect3DBaseTexture9();

    // Allocates the CPU copies; false when memory runs out.
    bool allocate();
    d3d9::TextureLevel* findLevel(UINT face, UINT level);
    HRESULT lockLevel(UINT face, UINT level, const D3DBOX* box, DWORD flags, void** bits, INT* rowPitch,
                      INT* slicePitch);
    HRESULT unlockLevel(UINT face, UINT level);
    HRESULT surfaceOf(UINT face, UINT level, IDirect3DSurface9** out);
    void fillSurfaceDesc(UINT level, D3DSURFACE_DESC* desc) const;

    friend class d3d9::TextureSurface;

    IDirect3DDevice9* m_device;
    D3DRESOURCETYPE m_type;
    UINT m_width, m_height, m_depth;
    UINT m_levelCount; // levels stored per face
    UINT m_faces;
    DWORD m_usage;
    D3DFORMAT m_format;
    D3DPOOL m_pool;
    ULONG m_refs = 1;
    std::vector<d3d9::TextureLevel> m_levels; // face-major
    std::vector<d3d9::TextureSurface*> m_surfaces;

private:
    bool uploadLevel(UINT face, UINT level);
    bool readBackLevel(UINT face, UINT level);
    bool makeGlTexture();

    uint32_t m_glName = 0;
    uint32_t m_glGeneration = 0;
    bool m_mipsStale = false;
};

class IDirect3DTexture9 : public IDirect3DBaseTexture9 {
public:
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);
    // The surface of a level; it adds a reference to the texture.
    HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface9** surface);
    HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags);
    HRESULT UnlockRect(UINT level);
    HRESULT AddDirtyRect(const RECT*) { return D3D_OK; }

    static HRESULT create(IDirect3DDevice9* device, UINT width, UINT height, UINT levels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** out);

private:
    using IDirect3DBaseTexture9::IDirect3DBaseTexture9;
    ~IDirect3DTexture9() override = default;
};

class IDirect3DCubeTexture9 : public IDirect3DBaseTexture9 {
public:
    HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc);
    HRESULT GetCubeMapSurface(D3DCUBEMAP_FACES face, UINT level, IDirect3DSurface9** surface);
    HRESULT LockRect(D3DCUBEMAP_FACES face, UINT level, D3DLOCKED_RECT* locked, const RECT* rect,
                     DWORD flags);
    HRESULT UnlockRect(D3DCUBEMAP_FACES face, UINT level);

    static HRESULT create(IDirect3DDevice9* device, UINT edge, UINT levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, IDirect3DCubeTexture9** out);

private:
    using IDirect3DBaseTexture9::IDirect3DBaseTexture9;
    ~IDirect3DCubeTexture9() override = default;
};

class IDirect3DVolumeTexture9 : public IDirect3DBaseTexture9 {
public:
    HRESULT GetLevelDesc(UINT level, D3DVOLUME_DESC* desc);
    HRESULT LockBox(UINT level, D3DLOCKED_BOX* locked, const D3DBOX* box, DWORD flags);
    HRESULT UnlockBox(UINT level);

    static HRESULT create(IDirect3DDevice9* device, UINT width, UINT height, UINT depth, UINT levels,
                          DWORD usage, D3DFORMAT format, D3DPOOL pool, IDirect3DVolumeTexture9** out);

private:
    using IDirect3DBaseTexture9::IDirect3DBaseTexture9;
    ~IDirect3DVolumeTexture9() override = default;
};

namespace d3d9 {

// The surface of one texture level. Its references are the texture's.
class TextureSurface : public IDirect3DSurface9 {
public:
    TextureSurface(IDirect3DBaseTexture9* texture, UINT face, UINT level)
        : m_texture(texture), m_face(face), m_level(level) {}

    ULONG AddRef() override { return m_texture->AddRef(); }
    ULONG Release() override { return m_texture->Release(); }
    HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
    HRESULT LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
    HRESULT UnlockRect() override;

    IDirect3DBaseTexture9* getContainer() const override { return m_texture; }
    UINT getContainerLevel() const override { return m_level; }
    D3DCUBEMAP_FACES getContainerFace() const override { return static_cast<D3DCUBEMAP_FACES>(m_face); }

    // Owned by the texture.
    ~TextureSurface() override = default;

private:
    IDirect3DBaseTexture9* m_texture;
    UINT m_face;
    UINT m_level;
};

} // namespace d3d9
