/*
 * Gives back the Direct3D objects of textures for a device reset, and those of 2D textures also
 * during suspension, then makes them again from the recorded source. m_source says what a texture
 * was made from, and rebuild switches on it to rerun the matching loader or create. Both the
 * resume and the device reset get there through reload, whose m_reloading flag keeps the rebuild
 * from touching the device signal connections. Idle time is the distance between s_textureTick and
 * m_lastUse, which a 2D texture refreshes when its object is fetched, so regular drawing holds off
 * the suspension.
 */
#include "graphics2d/Texture.h"

#include "engine/display/D3DInterface.h"
#include "engine/OstrelEngine.h"
#include "platform/crt/TickCount.h"

namespace Ostrel {

bool BaseTexture::s_suspendOnCreate = false;
bool BaseTexture::s_suspendOnLoad = false;
bool BaseTexture::s_autoSuspendDefault = false;
uint32_t BaseTexture::s_autoSuspendTimeDefault = 5000;
uint32_t BaseTexture::s_textureTick = crt::getTickCount();

IDirect3DDevice9* textureDevice() {
    D3DInterface* d3d = D3DInterface::getInstance();
    return d3d ? d3d->getDevice() : nullptr;
}

namespace {

constexpr uint32_t kKeepTime = 0xFFFFFFFFu;

const TextureSizeLimits kNoLimits(0, 0xFFFFFFFFu, true, true);

// 600 becomes 1024, 512 stays 512.
uint32_t nextPowerOfTwo(uint32_t v) {
    // Starts at 1, so 0 gives 1. The second test stops at the highest bit: one more shift would
    // make p zero and the loop would never end, so 0x90000000 gives 0x80000000.
    uint32_t p = 1;
    while (p < v && p < 0x80000000u)
        p <<= 1;
    return p;
}

template <class T> void releaseTextureCom(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// BaseTexture

BaseTexture::BaseTexture()
    : m_suspended(s_suspendOnCreate), m_autoSuspendTime(s_autoSuspendTimeDefault), m_lastUse(s_textureTick) {
    setAutoSuspend(s_autoSuspendDefault, kKeepTime);
}

// Signals start empty: a copy is connected to nothing it did not connect itself.
BaseTexture::BaseTexture(const BaseTexture& other)
    : NamedObject(other), m_suspended(other.m_suspended), m_canSuspend(other.m_canSuspend),
      m_autoSuspendTime(other.m_autoSuspendTime), m_lastUse(s_textureTick), m_fileName(other.m_fileName),
      m_loaded(other.m_loaded), m_reloading(other.m_reloading), m_source(other.m_source),
      m_description(other.m_description), m_deviceLost(other.m_deviceLost) {
    // m_autoSuspend is not in the list above: it must still be false here, or setAutoSuspend would
    // see no change and the copy would never be connected to the engine's tick.
    setAutoSuspend(other.m_autoSuspend, kKeepTime);
}

BaseTexture::~BaseTexture() = default;

void BaseTexture::load(XMLNode& node) {
    NamedObject::load(node);
    XMLAttribute* autoSuspend = node.findAttribute(L"AUTO_SUPEND");
    if (XMLAttribute* a = node.findAttribute(L"CAN_SUPEND"))
        m_canSuspend = a->asBool();
    if (XMLAttribute* a = node.findAttribute(L"AUTO_SUPEND_TIME"))
        m_autoSuspendTime = static_cast<uint32_t>(a->asLong());
    if (autoSuspend)
        setAutoSuspend(autoSuspend->asBool(), kKeepTime);
}

void BaseTexture::setSuspended(const bool& suspended) {
    if (suspended) {
        suspend();
        return;
    }
    if (!m_suspended)
        return;
    // Cleared before the reload, because Texture2D::create only records its parameters while the
    // flag is set and would make no object. A failed reload still leaves the texture marked as
    // resumed.
    m_suspended = false;
    reloadForResume();
}

void BaseTexture::suspend() {
    if (m_suspended || !m_canSuspend)
        return;
    // The flag is set even when the object stays: releaseForSuspend of a 2D texture skips a locked
    // one, and the base version, which volume and cube textures inherit, releases nothing.
    m_suspended = true;
    releaseForSuspend();
}

void BaseTexture::setAutoSuspend(const bool& on, const uint32_t& time) {
    if (time != kKeepTime)
        m_autoSuspendTime = time;
    if (on == m_autoSuspend)
        return;
    m_autoSuspend = on;
    OstrelEngine* engine = OstrelEngine::getInstance();
    if (!engine)
        return;
    engine->sigTextureTick.disconnect(this);
    if (on)
        engine->sigTextureTick.connect(this, &BaseTexture::checkIdle);
}

void BaseTexture::checkIdle() {
    if (!m_autoSuspend || !m_canSuspend || m_suspended)
        return;
    // The unsigned difference stays right when the tick count wraps: a last use at 0xFFFFFF00 and
    // a tick of 0x00000100 give 0x200, or 512 ms. A texture idle for exactly the set time is still
    // kept.
    if (uint32_t(s_textureTick - m_lastUse) <= m_autoSuspendTime)
        return;
    suspend();
}

// Direct3D 9 refuses to reset a device while default-pool objects exist, so the object goes first.
// The flag makes onDeviceReset rebuild only what was given up here, and listeners are told once
// the object is gone.
void BaseTexture::onDeviceLost() {
    releaseObject();
    m_deviceLost = true;
    sigDeviceLost(this);
}

void BaseTexture::onDeviceReset() {
    if (!m_deviceLost)
        return;
    m_deviceLost = false;
    // Listeners hear of the reset whether or not this succeeds, so they have to check the object
    // themselves. A suspended 2D texture made by create passes through without an object, since
    // create then only records.
    reload();
    sigDeviceReset(this);
}

bool BaseTexture::reload() {
    // While set, finishDefaultPool and connectForPool leave the signals alone. A device reset
    // calls this from within sigAfterReset, and reconnecting there would change the connections of
    // the signal being sent.
    m_reloading = true;
    const bool ok = rebuild();
    m_reloading = false;
    return ok;
}

void BaseTexture::connectForPool(const D3DPOOL& pool) {
    if (pool == D3DPOOL_DEFAULT && !m_reloading)
        connectDeviceSignals();
}

void BaseTexture::connectDeviceSignals() {
    D3DInterface* d3d = D3DInterface::getInstance();
    if (!d3d)
        return;
    // A texture can be created again without leaving the signals, as reset(false) keeps them;
    // without this step its slots could then be connected twice.
    disconnectDeviceSignals();
    d3d->sigBeforeReset.connect(this, &BaseTexture::onDeviceLost);
    d3d->sigAfterReset.connect(this, &BaseTexture::onDeviceReset);
}

void BaseTexture::disconnectDeviceSignals() {
    if (D3DInterface* d3d = D3DInterface::getInstance()) {
        d3d->sigBeforeReset.disconnect(this);
        d3d->sigAfterReset.disconnect(this);
    }
}

// ---------------------------------------------------------------------------
// Texture2D

Texture2D::Texture2D() = default;

Texture2D::Texture2D(const Texture2D& other)
    : TextureOf(other), m_sizeKnown(other.m_sizeKnown), m_rect(other.m_rect), m_width(other.m_width),
      m_height(other.m_height), m_parent(other.m_parent), m_alphaMask(other.m_alphaMask),
      m_alphaMaskBuilt(other.m_alphaMaskBuilt), m_scale(other.m_scale),
      m_resumePending(other.m_resumePending) {
    if (m_parent)
        m_parent->addRef();
}

Texture2D::~Texture2D() {
    if (m_parent) {
        m_parent->release();
        m_parent = nullptr;
    }
}

void Texture2D::objectReplaced() {
    m_alphaMask.clear();
    m_alphaMaskBuilt = false;
}

void Texture2D::releaseObject() {
    TextureOf::releaseObject();
    m_locked = false;
}

IDirect3DTexture9*& Texture2D::getD3DTextureRef() {
    if (m_resumePending) {
        // Cleared before the reload, so a failing one is tried once and not at every draw.
        m_resumePending = false;
        if (!m_object)
            reloadForResume();
    }
    if (!m_object && m_suspended)
        setSuspended(false);
    m_lastUse = s_textureTick;
    return m_object;
}

uint32_t Texture2D::getWidth() {
    if (!m_sizeKnown && m_suspended)
        setSuspended(false);
    return m_width;
}

uint32_t Texture2D::getHeight() {
    if (!m_sizeKnown && m_suspended)
        setSuspended(false);
    return m_height;
}

RECT& Texture2D::getRect(RECT& out) {
    if (!m_sizeKnown && m_suspended)
        setSuspended(false);
    m_lastUse = s_textureTick;
    out = m_rect;
    return out;
}

void Texture2D::reset(const bool& leaveDeviceSignals) {
    if (leaveDeviceSignals)
        disconnectDeviceSignals();
    releaseObject();
    m_loaded = false;
    m_scale = D3DXVECTOR2(1.0f, 1.0f);
    m_fileName.clear();
}

void Texture2D::finishDefaultPool() {
    if (m_params.Pool != D3DPOOL_DEFAULT)
        return;
    // What was drawn into a render target cannot be made again, since a rebuild gives an empty
    // texture, so suspension is switched off for it.
    if (m_params.Usage & D3DUSAGE_RENDERTARGET) {
        m_canSuspend = false;
        setAutoSuspend(false, kKeepTime);
    }
    if (!m_reloading && !(m_source == TextureSource::Part && m_suspended))
        connectDeviceSignals();
}

bool Texture2D::createD3DTexture(UINT width, UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                 D3DPOOL pool) {
    IDirect3DTexture9* t = nullptr;
    if (FAILED(D3DXCreateTexture(textureDevice(), width, height, mipLevels, usage, format, pool, &t)))
        return false;
    releaseTextureCom(m_object);
    m_object = t;
    return true;
}

bool Texture2D::create(const uint32_t& width, const uint32_t& height, const uint32_t& mipLevels,
                       const DWORD& usage, const D3DFORMAT& format, const D3DPOOL& pool) {
    // The arguments may be fields of this texture (a rebuild passes m_params).
    const uint32_t w = width, h = height, mips = mipLevels;
    const DWORD use = usage;
    const D3DFORMAT fmt = format;
    const D3DPOOL pl = pool;
    reset(false);
    m_params.Usage = use;
    m_params.Format = fmt;
    m_params.Pool = pl;
    m_params.MipLevels = mips;
    m_params.Width = w;
    m_params.Height = h;
    m_width = w;
    m_height = h;
    m_source = TextureSource::Created;
    m_sizeKnown = true;
    m_rect = RECT{0, 0, LONG(w), LONG(h)};
    // A suspended texture only records what was asked and counts as loaded; the resume comes back
    // here through rebuild with the flag cleared and makes the object. m_params.ImageInfo is not
    // filled on this path.
    if (m_suspended) {
        m_loaded = true;
        return true;
    }
    // Only the object is rounded up: with generated mipmaps, 600 x 300 gives a 1024 x 512 texture
    // while the rectangle, m_width and m_params keep 600 x 300, so a rebuild starts from the same
    // request.
    uint32_t gw = w, gh = h;
    if (use & D3DUSAGE_AUTOGENMIPMAP) {
        gw = nextPowerOfTwo(w);
        gh = nextPowerOfTwo(h);
    }
    if (!createD3DTexture(gw, gh, mips, use, fmt, pl))
        return false;
    m_loaded = true;
    finishDefaultPool();
    m_params.ImageInfo.Format = fmt;
    m_params.ImageInfo.Width = w;
    m_params.ImageInfo.Height = h;
    m_params.ImageInfo.ResourceType = D3DRTYPE_TEXTURE;
    m_width = w;
    m_height = h;
    m_rect = RECT{0, 0, LONG(w), LONG(h)};
    return true;
}

bool Texture2D::createLike(Texture2D& source) {
    const bool wasSuspended = source.isSuspended();
    // The source is resumed because its ImageInfo, read below, may be unfilled while it is
    // suspended. It is suspended again afterwards unless the resume took away its permission, as
    // for a render target.
    if (wasSuspended)
        source.setSuspended(false);
    const Texture2DParams p = source.m_params;
    const bool ok = create(p.ImageInfo.Width, p.ImageInfo.Height, p.MipLevels, p.Usage, p.Format, p.Pool);
    if (wasSuspended && source.canSuspend() && !source.isSuspended())
        source.suspend();
    if (!ok)
        return false;
    // The source's rectangle may cover just a piece of its image, so it replaces the full one
    // create has set. The mask is copied too, the pixels are not.
    m_rect = source.m_rect;
    m_width = source.m_width;
    m_height = source.m_height;
    m_sizeKnown = true;
    m_locked = false;
    m_alphaMask = source.m_alphaMask;
    m_alphaMaskBuilt = source.m_alphaMaskBuilt;
    return true;
}

void Texture2D::releaseForSuspend() {
    m_resumePending = false;
    // Locked bits are still in use through the pointer the lock gave out, so a locked texture
    // keeps its object.
    if (m_loaded && !m_locked)
        releaseTextureCom(m_object);
}

void Texture2D::resumeWhenUsed() {
    if (!m_suspended)
        return;
    m_suspended = false;
    if (m_object)
        return;
    // A part is cut from its parent's image; its own rectangle needs that now.
    if (m_source != TextureSource::Description || !m_sizeKnown) {
        reloadForResume();
        return;
    }
    m_resumePending = true;
}

// The loaders get copies of the description, parameters or name, because they may overwrite the
// members they would otherwise be reading from. Returns false for a texture that has no source
// yet.
bool Texture2D::rebuild() {
    switch (m_source) {
    case TextureSource::Description: {
        XMLNode node(m_description);
        return loadFromNode(node, kNoLimits);
    }
    case TextureSource::Part: {
        XMLNode node(m_description);
        Texture2D* parent = m_parent;
        if (!parent)
            return false;
        // Emptied so that its value after loadPart tells whether the loader took a reference.
        m_parent = nullptr;
        const bool ok = loadPart(node, parent);
        // The loader takes a reference of its own when it gets that far;
        // otherwise the part keeps the one it had.
        if (m_parent)
            parent->release();
        else
            m_parent = parent;
        return ok;
    }
    case TextureSource::Created: {
        const Texture2DParams p = m_params;
        return create(p.Width, p.Height, p.MipLevels, p.Usage, p.Format, p.Pool);
    }
    case TextureSource::File: {
        const std::wstring name = m_fileName;
        return loadFromFile(name, kNoLimits, Texture2DParams());
    }
    default:
        return false;
    }
}

void Texture2D::reloadForResume() {
    // The game clock is not stepped here: a resume happens inside drawing, and
    // ticking the clock there would run game logic in the middle of a frame.
    reload();
}

// ---------------------------------------------------------------------------
// Texture3D

bool Texture3D::create(const uint32_t& width, const uint32_t& height, const uint32_t& depth,
                       const uint32_t& mipLevels, const DWORD& usage, const D3DFORMAT& format,
                       const D3DPOOL& pool) {
    const uint32_t w0 = width, h0 = height, d0 = depth, mips = mipLevels;
    const DWORD use = usage;
    const D3DFORMAT fmt = format;
    const D3DPOOL pl = pool;
    reset();
    m_params.Width = w0;
    m_params.Height = h0;
    m_params.Depth = d0;
    m_params.MipLevels = mips;
    m_params.Usage = use;
    m_params.Format = fmt;
    m_params.Pool = pl;
    uint32_t w = w0, h = h0, d = d0;
    if (use & D3DUSAGE_AUTOGENMIPMAP) {
        w = nextPowerOfTwo(w);
        h = nextPowerOfTwo(h);
        d = nextPowerOfTwo(d);
    }
    IDirect3DVolumeTexture9* t = nullptr;
    if (FAILED(D3DXCreateVolumeTexture(textureDevice(), w, h, d, mips, use, fmt, pl, &t)))
        return false;
    m_object = t;
    m_loaded = true;
    m_source = TextureSource::Created;
    connectForPool(pl);
    // Unlike a 2D texture, a volume takes the rounded sizes as its own: 100 x 60 x 20 with
    // generated mipmaps becomes 128 x 64 x 32 everywhere, and a rebuild rounds these to
    // themselves.
    m_width = m_params.Width = m_params.ImageInfo.Width = w;
    m_height = m_params.Height = m_params.ImageInfo.Height = h;
    m_depth = m_params.Depth = m_params.ImageInfo.Depth = d;
    m_params.ImageInfo.Format = fmt;
    m_params.ImageInfo.ResourceType = D3DRTYPE_VOLUMETEXTURE;
    return true;
}

bool Texture3D::rebuild() {
    switch (m_source) {
    case TextureSource::Description: {
        XMLNode node(m_description);
        return loadFromNode(node);
    }
    case TextureSource::Created: {
        const Texture3DParams p = m_params;
        return create(p.Width, p.Height, p.Depth, p.MipLevels, p.Usage, p.Format, p.Pool);
    }
    case TextureSource::File: {
        const std::wstring name = m_fileName;
        return loadFromFile(name);
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// TextureCube

bool TextureCube::create(const uint32_t& size, const uint32_t& mipLevels, const DWORD& usage,
                         const D3DFORMAT& format, const D3DPOOL& pool) {
    const uint32_t s0 = size, mips = mipLevels;
    const DWORD use = usage;
    const D3DFORMAT fmt = format;
    const D3DPOOL pl = pool;
    reset();
    m_params.Size = s0;
    m_params.MipLevels = mips;
    m_params.Usage = use;
    m_params.Format = fmt;
    m_params.Pool = pl;
    const uint32_t s = (use & D3DUSAGE_AUTOGENMIPMAP) ? nextPowerOfTwo(s0) : s0;
    IDirect3DCubeTexture9* t = nullptr;
    if (FAILED(D3DXCreateCubeTexture(textureDevice(), s, mips, use, fmt, pl, &t)))
        return false;
    m_object = t;
    // The rounded edge goes only into the image information, so for 300 with generated mipmaps
    // getSize gives 512 while m_params.Size stays 300.
    m_params.ImageInfo.Width = m_params.ImageInfo.Height = m_params.ImageInfo.Depth = s;
    m_params.ImageInfo.MipLevels = mips;
    m_params.ImageInfo.Format = fmt;
    m_params.ImageInfo.ResourceType = D3DRTYPE_CUBETEXTURE;
    m_loaded = true;
    m_source = TextureSource::Created;
    connectForPool(pl);
    return true;
}

bool TextureCube::rebuild() {
    switch (m_source) {
    case TextureSource::Description: {
        XMLNode node(m_description);
        return loadFromNode(node);
    }
    case TextureSource::Created: {
        const TextureCubeParams p = m_params;
        return create(p.Size, p.MipLevels, p.Usage, p.Format, p.Pool);
    }
    default:
        return false;
    }
}

} // namespace Ostrel
