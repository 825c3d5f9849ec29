#pragma once
// Named, reference-counted textures that remember how they were made (a
// description node, a part of another texture, an empty texture, an image
// file), so they can give back their Direct3D object while idle (suspension)
// and make it again on their next use or after a device reset.

#include "core/NamedObject.h"
#include "core/data/XMLNode.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "platform/math/D3DXMath.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Ostrel {

enum class TextureSource : uint32_t {
    None = 0,
    Description = 1, // a TEXTUR2D, TEXTUR3D or TEXTURCUBE node
    Part = 3,        // a TEX_PART of a parent 2D texture
    Created = 4,     // an empty texture made by create
    File = 8,        // an image file loaded by loadFromFile
};

// Accepted by the loaders; a texture always takes its image file's size.
struct TextureSizeLimits {
    uint32_t m_minSize = 0;
    uint32_t m_maxSize = 0xFFFFFFFFu;
    bool m_useMinSize = true;
    bool m_useMaxSize = true;

    TextureSizeLimits() = default;
    TextureSizeLimits(const uint32_t& minSize, const uint32_t& maxSize, const bool& useMin,
                      const bool& useMax)
        : m_minSize(minSize), m_maxSize(maxSize), m_useMinSize(useMin), m_useMaxSize(useMax) {}
};

// What the three texture kinds' creation parameters (their FILE_INFO
// element) have in common.
struct TextureFileParams {
    UINT MipLevels = 1;
    DWORD Usage = 0;
    D3DFORMAT Format = D3DFMT_UNKNOWN;
    D3DPOOL Pool = D3DPOOL_MANAGED;
    DWORD Filter = D3DX_FILTER_NONE;
    DWORD MipFilter = D3DX_FILTER_NONE;
    D3DCOLOR ColorKey = 0;
    PALETTEENTRY* Palette = nullptr;
    D3DXIMAGE_INFO ImageInfo;
};

// Creation parameters of a 2D texture.
struct Texture2DParams : TextureFileParams {
    UINT Width = 0xFFFFFFFFu;
    UINT Height = 0xFFFFFFFFu;

    Texture2DParams() = default;
    // A FILE_INFO element replaces the whole record: reading starts from the defaults.
    void read(XMLNode& fileInfo);
};

struct Texture3DParams : TextureFileParams {
    UINT Width = 0xFFFFFFFFu;
    UINT Height = 0xFFFFFFFFu;
    UINT Depth = 0xFFFFFFFFu;

    void read(XMLNode& fileInfo);
};

struct TextureCubeParams : TextureFileParams {
    UINT Size = 0xFFFFFFFFu;

    void read(XMLNode& fileInfo);
};

class BaseTexture : public NamedObject {
public:
    BaseTexture();
    BaseTexture(const BaseTexture& other);
    ~BaseTexture() override;
    BaseTexture& operator=(const BaseTexture&) = delete;

    // NAME, then AUTO_SUPEND, CAN_SUPEND and AUTO_SUPEND_TIME (the keys' spelling is the data's).
    void load(XMLNode& node) override;

    // A copy sharing the Direct3D object, or taking the replacement when one is given.
    virtual BaseTexture* clone(IDirect3DBaseTexture9* replacement) = 0;
    // Slots of the device interface's sigBeforeReset and sigAfterReset: the
    // Direct3D object goes before a reset and is made again after it.
    virtual void onDeviceLost();
    virtual void onDeviceReset();
    virtual IDirect3DBaseTexture9* getD3DBaseTexture() = 0;
    virtual IDirect3DCubeTexture9* getD3DCubeTexture() = 0;
    virtual IDirect3DVolumeTexture9* getD3DVolumeTexture() = 0;
    virtual IDirect3DTexture9* getD3DTexture2D() = 0;
    virtual void releaseForSuspend() {}
    virtual void reloadForResume() {}

    // true suspends, false resumes.
    void setSuspended(const bool& suspended);
    void suspend();
    // A time of 0xFFFFFFFF keeps the current one.
    void setAutoSuspend(const bool& on, const uint32_t& time);
    // Slot of the engine's sigTextureTick.
    void checkIdle();

    bool isSuspended() const { return m_suspended; }
    bool canSuspend() const { return m_canSuspend; }
    void setCanSuspend(const bool& can) { m_canSuspend = can; }
    bool isAutoSuspend() const { return m_autoSuspend; }
    uint32_t getAutoSuspendTime() const { return m_autoSuspendTime; }
    uint32_t getLastUse() const { return m_lastUse; }
    bool isLoaded() const { return m_loaded; }
    bool isDeviceLost() const { return m_deviceLost; }
    TextureSource getSource() const { return m_source; }
    const std::wstring& getFileName() const { return m_fileName; }
    const XMLNode& getDescription() const { return m_description; }

    sigslot::signal1<BaseTexture*> sigDeviceLost;
    sigslot::signal1<BaseTexture*> sigDeviceReset;

    // Process-wide settings, written by TexInitParams::apply.
    static bool s_suspendOnCreate;
    static bool s_suspendOnLoad;
    static bool s_autoSuspendDefault;
    static uint32_t s_autoSuspendTimeDefault;
    // Milliseconds; only the application's update moves it.
    static uint32_t s_textureTick;

protected:
    // Gives back the kind's Direct3D object.
    virtual void releaseObject() = 0;
    // Makes the Direct3D object again from what the texture was made from.
    virtual bool rebuild() = 0;
    // A rebuild that connects nothing anew (resume, device reset).
    bool reload();

    // Connects the device-reset slots once (default-pool objects).
    void connectDeviceSignals();
    void disconnectDeviceSignals();
    // Connects them for an object of the default pool made outside a reload.
    void connectForPool(const D3DPOOL& pool);
    // For the loaders of volume and cube descriptions: takes the NAME and reads
    // the image file the FILE child names whole, keeping the file's name.
    // Logs a file that cannot be read; false for that and for a missing FILE.
    bool readDescribedFile(XMLNode& node, const wchar_t* kind, std::vector<uint8_t>& bytes);
    // Logs that the image file could not be made into the kind's object.
    void logLoadFailure(const wchar_t* kind) const;

    bool m_suspended;
    bool m_canSuspend = true;
    bool m_autoSuspend = false;
    uint32_t m_autoSuspendTime;
    uint32_t m_lastUse;
    std::wstring m_fileName;
    bool m_loaded = false;
    bool m_reloading = false;
    TextureSource m_source = TextureSource::None;
    XMLNode m_description;
    bool m_deviceLost = false;
};

// What the three kinds share around their one Direct3D object and their
// creation parameters: a copy shares the object, a clone may hold another one
// of the kind instead, and the object goes back when the texture goes.
template <class Kind, class Object, class Params, D3DRESOURCETYPE Type> class TextureOf : public BaseTexture {
public:
    ~TextureOf() override { TextureOf::releaseObject(); }

    BaseTexture* clone(IDirect3DBaseTexture9* replacement) override {
        auto* copy = new Kind(static_cast<const Kind&>(*this));
        if (replacement && replacement->GetType() == Type) {
            TextureOf* held = copy;
            held->TextureOf::releaseObject();
            held->m_object = static_cast<Object*>(replacement);
            held->m_object->AddRef();
            held->objectReplaced();
        }
        return copy;
    }
    Params& getParams() { return m_params; }
    // Gives back the Direct3D object; the texture counts as not loaded.
    void reset() {
        releaseObject();
        m_loaded = false;
    }

protected:
    TextureOf() = default;
    TextureOf(const TextureOf& other)
        : BaseTexture(other), m_object(other.m_object), m_params(other.m_params) {
        if (m_object)
            m_object->AddRef();
    }

    void releaseObject() override {
        if (m_object) {
            m_object->Release();
            m_object = nullptr;
        }
    }
    // What a clone holding an object of its own forgets of the shared one.
    virtual void objectReplaced() {}
    // Volume and cube descriptions: FILE_INFO, then the FILE's image through
    // the kind's loadBytes; the description is kept for rebuilds.
    bool loadDescription(XMLNode& node);

    Object* m_object = nullptr;
    Params m_params;
};

class Texture2D : public TextureOf<Texture2D, IDirect3DTexture9, Texture2DParams, D3DRTYPE_TEXTURE> {
public:
    Texture2D();
    Texture2D(const Texture2D& other);
    ~Texture2D() override;

    IDirect3DBaseTexture9* getD3DBaseTexture() override { return getD3DTextureRef(); }
    IDirect3DCubeTexture9* getD3DCubeTexture() override { return nullptr; }
    IDirect3DVolumeTexture9* getD3DVolumeTexture() override { return nullptr; }
    IDirect3DTexture9* getD3DTexture2D() override { return getD3DTextureRef(); }
    void releaseForSuspend() override;
    void reloadForResume() override;
    // Resumes a suspended texture without making its image yet: it counts as
    // resumed at once and makes the image again at its first use (drawn, its
    // pixels read or locked). A set of pictures that becomes current this way
    // costs nothing for the pictures it never shows.
    void resumeWhenUsed();
    bool isResumePending() const { return m_resumePending; }

    // Resumes a suspended texture without a Direct3D object and marks it used;
    // the pointer may still be null.
    IDirect3DTexture9*& getD3DTextureRef();
    // Resume when the size is not known yet; no mark of use.
    uint32_t getWidth();
    uint32_t getHeight();
    // The source rectangle inside the Direct3D texture; resumes like getWidth and marks the use.
    RECT& getRect(RECT& out);
    D3DXVECTOR2& getScale() { return m_scale; }
    Texture2D* getParent() const { return m_parent; }

    bool create(const uint32_t& width, const uint32_t& height, const uint32_t& mipLevels, const DWORD& usage,
                const D3DFORMAT& format, const D3DPOOL& pool);
    bool createLike(Texture2D& source);
    // Releases the Direct3D object and forgets the content; true also leaves the device signals.
    void reset(const bool& leaveDeviceSignals);

    // Loaders of the description format.
    bool loadFromNode(XMLNode& node, const TextureSizeLimits& limits);
    bool loadPart(XMLNode& node, Texture2D* parent);
    bool loadFromFile(const std::wstring& fileName, const TextureSizeLimits& limits,
                      const Texture2DParams& params);

    // Pixel access. A lock covers one area of level 0; read, write and sample
    // address the locked area, decoded in the Direct3D texture's own format.
    bool lockRect(const uint32_t& level, D3DLOCKED_RECT& locked, const RECT& area, const DWORD& flags);
    bool unlockRect(const uint32_t& level);
    bool readLockedPixel(D3DXCOLOR& colour, const uint32_t& x, const uint32_t& y);
    bool writeLockedPixel(const D3DXCOLOR& colour, const uint32_t& x, const uint32_t& y);
    bool getPixel(D3DXCOLOR& colour, const uint32_t& x, const uint32_t& y);
    bool getPixelAtUV(D3DXCOLOR& colour, const D3DXVECTOR2& uv);
    bool setPixel(const D3DXCOLOR& colour, const uint32_t& x, const uint32_t& y);
    // Mode 0 point, 1 bilinear, anything else Catmull-Rom.
    bool sampleLocked(D3DXCOLOR& colour, const D3DXVECTOR2& uv, const uint32_t& mode);
    bool isLocked() const { return m_locked; }

    // The pixels of the rect whose alpha x 255 reaches the threshold, as ascending indices.
    void buildAlphaMask(const int16_t& threshold);
    bool hasAlphaMask() const { return m_alphaMaskBuilt; }
    const std::vector<uint32_t>& getAlphaMask() const { return m_alphaMask; }
    bool isMaskPixel(const uint32_t& x, const uint32_t& y) const;
    void pixelIndexToXY(const uint32_t& index, uint32_t& x, uint32_t& y) const;
    // Random mask pixels drawn with the C runtime's generator; 0 for an empty choice.
    uint32_t randomMaskPixel() const;
    uint32_t randomMaskPixelInRect(const RECT& rect) const;

protected:
    // A lock goes with the object.
    void releaseObject() override;
    bool rebuild() override;
    void objectReplaced() override;
    void finishDefaultPool();
    // Takes the object a loader made of an image file: format, size and
    // rectangle from its image information.
    void adoptLoadedImage(IDirect3DTexture9* texture);
    bool createD3DTexture(UINT width, UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool);
    D3DFORMAT lockedFormat() const;

    bool m_sizeKnown = false;
    RECT m_rect;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_locked = false;
    D3DLOCKED_RECT m_lockedBits;
    RECT m_lockedArea;
    uint32_t m_lockedWidth = 0;
    uint32_t m_lockedHeight = 0;
    D3DFORMAT m_lockedFormat = D3DFMT_UNKNOWN;
    Texture2D* m_parent = nullptr;
    std::vector<uint32_t> m_alphaMask;
    bool m_alphaMaskBuilt = false;
    D3DXVECTOR2 m_scale{1.0f, 1.0f};
    bool m_resumePending = false; // resumed, the image not made again yet
};

class Texture3D
    : public TextureOf<Texture3D, IDirect3DVolumeTexture9, Texture3DParams, D3DRTYPE_VOLUMETEXTURE> {
public:
    static constexpr const wchar_t* kKindName = L"volume texture";

    IDirect3DBaseTexture9* getD3DBaseTexture() override { return m_object; }
    IDirect3DCubeTexture9* getD3DCubeTexture() override { return nullptr; }
    IDirect3DVolumeTexture9* getD3DVolumeTexture() override { return m_object; }
    IDirect3DTexture9* getD3DTexture2D() override { return nullptr; }

    bool create(const uint32_t& width, const uint32_t& height, const uint32_t& depth,
                const uint32_t& mipLevels, const DWORD& usage, const D3DFORMAT& format, const D3DPOOL& pool);
    bool loadFromNode(XMLNode& node) { return loadDescription(node); }
    bool loadFromFile(const std::wstring& fileName);

    uint32_t getWidth() const { return m_width; }
    uint32_t getHeight() const { return m_height; }
    uint32_t getDepth() const { return m_depth; }

protected:
    friend TextureOf;
    bool loadBytes(const std::vector<uint8_t>& bytes);
    bool rebuild() override;

    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_depth = 0;
};

class TextureCube
    : public TextureOf<TextureCube, IDirect3DCubeTexture9, TextureCubeParams, D3DRTYPE_CUBETEXTURE> {
public:
    static constexpr const wchar_t* kKindName = L"cube texture";

    IDirect3DBaseTexture9* getD3DBaseTexture() override { return m_object; }
    IDirect3DCubeTexture9* getD3DCubeTexture() override { return m_object; }
    IDirect3DVolumeTexture9* getD3DVolumeTexture() override { return nullptr; }
    IDirect3DTexture9* getD3DTexture2D() override { return nullptr; }

    bool create(const uint32_t& size, const uint32_t& mipLevels, const DWORD& usage, const D3DFORMAT& format,
                const D3DPOOL& pool);
    bool loadFromNode(XMLNode& node) { return loadDescription(node); }

    // The edge and format recorded in the image information.
    uint32_t getSize() const { return m_params.ImageInfo.Width; }
    D3DFORMAT getFormat() const { return m_params.ImageInfo.Format; }
    // No resume, no mark of use.
    IDirect3DCubeTexture9*& getD3DCubeTextureRef() { return m_object; }

protected:
    friend TextureOf;
    bool loadBytes(const std::vector<uint8_t>& bytes);
    bool rebuild() override;
};

// The device of the device interface, or null before it exists.
IDirect3DDevice9* textureDevice();

} // namespace Ostrel
