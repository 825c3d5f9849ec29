/*
 * Decides where in a frame the HDR chain runs and keeps its render targets in step with device
 * resets and size changes. Settings arrive through configure or the setters, and a non-zero mode
 * makes initHDR build the targets. In a frame beforeForward empties the source slot, then the hook
 * after each stage either runs the chain through applyHDR or hands the stage's own image on
 * through passThrough. Both leave their pair in the result members, where getResult reads it. The
 * chain is gated by m_created, which is set once the full set of targets exists.
 */
#include "core/data/XMLNode.h"
#include "engine/display/D3DInterface.h"
#include "graphics2d/Effect.h"
#include "graphics2d/EffectManager.h"
#include "platform/d3d9/Texture.h"
#include "platform/d3d9/d3d9.h"
#include "render3d/ForwardRenderer.h"
#include "render3d/RenderManager.h"
#include "render3d/StageRenderers.h"
#include "render3d/hdr/HDRRenderer.h"
#include "render3d/posteffects/PostEffectRenderer.h"

namespace Ostrel {

HDRRenderer::HDRRenderer(RenderManager* manager) : m_manager(manager), m_d3d(D3DInterface::getInstance()) {
    if (m_d3d) {
        // Direct3D 9 refuses to reset a device while D3DPOOL_DEFAULT resources are alive, so the
        // targets go before the reset and are built again after it.
        m_d3d->sigBeforeReset.connect(this, &HDRRenderer::releaseTextures);
        m_d3d->sigAfterReset.connect(this, &HDRRenderer::onDeviceReady);
    }
    if (m_manager) {
        m_manager->sigRenderSizeChanged.connect(this, &HDRRenderer::onRenderSizeChanged);
    }
    if (m_d3d && m_d3d->isInitialised()) {
        initHDR(m_initFlag);
    } else if (m_d3d) {
        // Nothing can be created without a device, so the first initHDR waits for this signal.
        m_d3d->sigDeviceCreated.connect(this, &HDRRenderer::onDeviceReady);
    }
}

HDRRenderer::~HDRRenderer() {
    releaseTextures();
    if (m_effect) {
        m_effect->release();
        m_effect = nullptr;
    }
}

IDirect3DDevice9* HDRRenderer::device() const {
    return m_d3d && m_d3d->isInitialised() ? m_d3d->getDevice() : nullptr;
}

namespace {

// Blank-separated floats of a value; empty items dropped.
std::vector<float> hdrFloats(XMLAttribute& a) {
    std::vector<float> out;
    XMLSplitList list = a.split(L" ");
    for (uint32_t i = 0; i < list.getCount(); ++i) {
        out.push_back(list.get(i)->asFloat());
    }
    return out;
}

} // namespace

void HDRRenderer::configure(XMLNode& node) {
    if (XMLAttribute* a = node.findAttribute(L"HDR_EFFECT")) {
        if (m_effect) {
            m_effect->release();
            m_effect = nullptr;
        }
        EffectManager* effects = m_d3d ? m_d3d->getEffectManager() : nullptr;
        if (Effect* e = effects ? effects->findEffect(a->getValue()) : nullptr) {
            m_effect = e;
            // The reference taken here is the one that the destructor, or a later HDR_EFFECT,
            // gives back.
            m_effect->addRef();
        }
    }
    if (XMLAttribute* a = node.findAttribute(L"TONEMAPPING")) {
        m_toneMapping = a->asInt();
    }
    if (XMLAttribute* a = node.findAttribute(L"HDR_MODE")) {
        // "3" stands for the post effects (4), not for forward and deferred.
        int32_t mode = 0;
        XMLSplitList items = a->split(L" ");
        for (uint32_t i = 0; i < items.getCount(); ++i) {
            const std::wstring& w = items.get(i)->getValue();
            if (w == L"1" || w == L"F" || w == L"FORWARD") {
                mode |= 1;
            } else if (w == L"2" || w == L"D" || w == L"DEFERRED") {
                mode |= 2;
            } else if (w == L"3" || w == L"P" || w == L"POST") {
                mode |= 4;
            } else if (w == L"ALL") {
                mode |= 7;
            }
        }
        // Stored without sigHDRModeChanged; if the textures are still to be built, a successful
        // initHDR raises the signal when it restores the mode. Words combine, so "1 DEFERRED"
        // gives 1 | 2 = 3, and an unknown word adds nothing.
        m_mode = mode;
        if (mode != 0) {
            m_initFlag = true;
            initHDR(true);
        }
    }
    // Read after HDR_MODE and therefore stronger: false releases the textures and puts the mode
    // chosen above back to 0.
    if (XMLAttribute* a = node.findAttribute(L"INIT_HDR")) {
        m_initFlag = a->asBool();
        initHDR(m_initFlag);
    }
    if (XMLAttribute* a = node.findAttribute(L"BLUESHIFT")) {
        m_blueShift = a->asBool();
    }
    if (XMLAttribute* a = node.findAttribute(L"BLOOM_SCALE")) {
        m_bloomScale = a->asFloat();
    }
    if (XMLAttribute* a = node.findAttribute(L"STAR_SCALE")) {
        m_starScale = a->asFloat();
    }
    if (XMLAttribute* a = node.findAttribute(L"MIDDLE_GRAY")) {
        m_middleGray = a->asFloat();
    }
    if (XMLAttribute* a = node.findAttribute(L"LUMINANCE")) {
        const std::vector<float> f = hdrFloats(*a);
        // A single number changes the minimum alone; the maximum keeps its value.
        if (!f.empty()) {
            m_minLuminance = f[0];
        }
        if (f.size() > 1) {
            m_maxLuminance = f[1];
        }
    }
    if (XMLAttribute* a = node.findAttribute(L"BRIGHT_PASS")) {
        const std::vector<float> f = hdrFloats(*a);
        if (!f.empty()) {
            m_brightThreshold = f[0];
        }
        if (f.size() > 1) {
            m_brightOffset = f[1];
        }
    }
    if (XMLAttribute* a = node.findAttribute(L"GLARE_TYPE")) {
        m_glareType = a->asInt();
    }
}

void HDRRenderer::setGlareType(int32_t type) {
    m_glareType = type;
    // The unsigned cast lets one comparison reject negatives too: -1 becomes 4294967295. A
    // rejected type leaves m_glare on its previous row.
    if (uint32_t(type) < kGlareLibrarySize) {
        m_glare = glareLibrary()[type];
    }
}

// Listeners hear of the new mode before textures are released or built. The return value does not
// report on creation: if initHDR fails, m_mode is 0 afterwards, which getHDRMode shows.
bool HDRRenderer::setHDRMode(const int32_t& mode) {
    const bool changed = mode != m_mode;
    m_mode = mode;
    if (changed) {
        sigHDRModeChanged(m_mode);
    }
    if (m_mode == 0 && m_created) {
        releaseTextures();
    }
    if (m_mode != 0 && !m_created) {
        initHDR(true);
    }
    return true;
}

void HDRRenderer::releaseAll() {
    if (m_sceneTexture) {
        m_sceneTexture->Release();
        m_sceneTexture = nullptr;
    }
    if (m_sceneSurface) {
        m_sceneSurface->Release();
        m_sceneSurface = nullptr;
    }
    // The source slot only borrows a stage's image.
    for (uint32_t i = 1; i < SlotCount; ++i) {
        if (m_textures[i]) {
            m_textures[i]->Release();
            m_textures[i] = nullptr;
        }
        if (m_surfaces[i]) {
            m_surfaces[i]->Release();
            m_surfaces[i] = nullptr;
        }
    }
    // The result may point at the scene target released above, so it is dropped too; getResult
    // answers false until a hook sets a new pair.
    m_resultTexture = nullptr;
    m_resultSurface = nullptr;
    m_created = false;
}

void HDRRenderer::releaseTextures() {
    if (m_created) {
        releaseAll();
    }
}

// Fills level 0 with zero in all channels. GetSurfaceLevel adds a reference, hence the Release;
// the returned code is that of fetching the surface, not of the fill.
HRESULT HDRRenderer::clearTexture(IDirect3DTexture9* texture) {
    IDirect3DDevice9* dev = device();
    IDirect3DSurface9* surface = nullptr;
    if (!texture || !dev) {
        return D3DERR_INVALIDCALL;
    }
    const HRESULT hr = texture->GetSurfaceLevel(0, &surface);
    if (hr >= 0 && surface) {
        dev->ColorFill(surface, nullptr, 0);
        surface->Release();
    }
    return hr;
}

// Creation is all or nothing: a target that fails takes the earlier ones with it through
// releaseAll, because releaseTextures does nothing until m_created is set. After a failure the
// mode stays 0.
bool HDRRenderer::initHDR(const bool& on) {
    if (!on) {
        releaseTextures();
        setHDRMode(0);
        return true;
    }
    if (m_created && s_globalHDRMode != 0) {
        return true;
    }
    // The mode is zeroed first so that the setHDRMode(0) inside initHDR(false) sees no change and
    // sends no signal. The remembered value returns only once all targets exist.
    const int32_t remembered = m_mode;
    m_mode = 0;
    initHDR(false);
    IDirect3DDevice9* dev = device();
    if (s_globalHDRMode == 0 || !dev || !m_manager) {
        return false;
    }
    int32_t w = 0, h = 0;
    m_manager->getRenderSize(w, h);
    const uint32_t W = w > 0 ? uint32_t(w) : 0;
    const uint32_t H = h > 0 ? uint32_t(h) : 0;
    const D3DFORMAT sceneFormat = m_d3d->getInitParams() ? m_d3d->getInitParams()->m_displayMode.Format : D3DFMT_X8R8G8B8;
    auto make = [dev](UINT tw, UINT th, D3DFORMAT format, IDirect3DTexture9*& texture, IDirect3DSurface9*& surface) {
        // An empty size is refused before the device is asked. If only the surface fails, the
        // texture stays in its member for releaseAll to free.
        if (tw == 0 || th == 0 ||
            dev->CreateTexture(tw, th, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT, &texture, nullptr) < 0) {
            texture = nullptr;
            return false;
        }
        if (texture->GetSurfaceLevel(0, &surface) < 0) {
            surface = nullptr;
            return false;
        }
        return true;
    };
    if (!make(W, H, sceneFormat, m_sceneTexture, m_sceneSurface)) {
        releaseAll();
        return false;
    }
    // Rounding down to a multiple of 8 makes the quarter and eighth sizes exact: a width of 1366
    // becomes 1360, giving 340 and 170. The + 2 in the table adds a one-texel border on each side,
    // so BrightPass is 342 wide. A width or height below 8 makes creation fail, as Bloom0 would be
    // empty.
    m_cropWidth = W & ~7u;
    m_cropHeight = H & ~7u;
    const uint32_t cw = m_cropWidth, ch = m_cropHeight;
    struct Wanted {
        uint32_t slot;
        UINT w, h;
        D3DFORMAT format;
    };
    const Wanted wanted[] = {
        {ScaledScene, W / 4, H / 4, D3DFMT_A16B16G16R16F},
        {BrightPass, cw / 4 + 2, ch / 4 + 2, D3DFMT_A8R8G8B8},
        {StarSource, cw / 4 + 2, ch / 4 + 2, D3DFMT_A8R8G8B8},
        {BloomSource, cw / 8 + 2, ch / 8 + 2, D3DFMT_A8R8G8B8},
        {AdaptedLumCur, 1, 1, D3DFMT_G16R16F},
        {AdaptedLumLast, 1, 1, D3DFMT_G16R16F},
        {Lum0, 1, 1, D3DFMT_G16R16F},
        {Lum0 + 1, 4, 4, D3DFMT_G16R16F},
        {Lum0 + 2, 16, 16, D3DFMT_G16R16F},
        {Lum0 + 3, 64, 64, D3DFMT_G16R16F},
        {Bloom1, cw / 8 + 2, ch / 8 + 2, D3DFMT_A8R8G8B8},
        {Bloom2, cw / 8 + 2, ch / 8 + 2, D3DFMT_A8R8G8B8},
        {Bloom0, cw / 8, ch / 8, D3DFMT_A8R8G8B8},
    };
    for (const Wanted& t : wanted) {
        if (!make(t.w, t.h, t.format, m_textures[t.slot], m_surfaces[t.slot])) {
            releaseAll();
            return false;
        }
    }
    for (uint32_t i = 0; i < 12; ++i) {
        if (!make(cw / 4, ch / 4, D3DFMT_A16B16G16R16F, m_textures[Star0 + i], m_surfaces[Star0 + i])) {
            releaseAll();
            return false;
        }
    }
    // A new render target has undefined contents; these begin at zero instead.
    for (uint32_t slot : {uint32_t(AdaptedLumCur), uint32_t(AdaptedLumLast), uint32_t(BloomSource),
                          uint32_t(BrightPass), uint32_t(StarSource), uint32_t(Bloom0), uint32_t(Bloom1),
                          uint32_t(Bloom2)}) {
        clearTexture(m_textures[slot]);
    }
    // Takes the library row for the stored number, since configure keeps only the number.
    setGlareType(m_glareType);
    // Must precede setHDRMode, which would otherwise find a non-zero mode without textures and
    // call initHDR again, without end.
    m_created = true;
    setHDRMode(remembered);
    return true;
}

void HDRRenderer::onRenderSizeChanged(RenderManager&) {
    if (device()) {
        // Releasing first matters: initHDR(true) returns early while m_created is set and would
        // keep the old sizes. The release leaves m_mode alone, so initHDR can remember it.
        releaseTextures();
        initHDR(m_initFlag);
    }
}

void HDRRenderer::beforeForward(ForwardRenderer&) {
    // Forgets the borrowed image of the last frame, so passThrough cannot hand on a stale pointer.
    m_textures[Source] = nullptr;
    m_surfaces[Source] = nullptr;
}

void HDRRenderer::applyHDR(IDirect3DTexture9* texture, IDirect3DSurface9* surface) {
    m_textures[Source] = texture;
    m_surfaces[Source] = surface;
    // The source slot has to be filled before this call. Its result can be ignored, because the
    // scene target holds the image even when the chain could not run.
    makeHDR();
    m_resultTexture = m_sceneTexture;
    m_resultSurface = m_sceneSurface;
}

// A stage without an image falls back to the source slot; if that is empty, getResult answers
// false.
void HDRRenderer::passThrough(bool answered, IDirect3DTexture9* texture, IDirect3DSurface9* surface) {
    if (answered) {
        m_resultTexture = texture;
        m_resultSurface = surface;
    } else {
        m_resultTexture = m_textures[Source];
        m_resultSurface = m_surfaces[Source];
    }
}

void HDRRenderer::afterForward(ForwardRenderer& renderer) {
    IDirect3DTexture9* t = nullptr;
    IDirect3DSurface9* s = nullptr;
    const bool answered = renderer.getTarget(t, s);
    // A later stage's bit takes precedence over the one before it: mode 3 passes the forward image
    // through and runs the chain after the deferred stage, while mode 7 waits for the post
    // effects.
    if ((m_mode & 1) && !(m_mode & 2) && m_created) {
        applyHDR(t, s);
    } else {
        passThrough(answered, t, s);
    }
}

void HDRRenderer::afterDeferred(DeferredRenderer& renderer) {
    IDirect3DTexture9* t = nullptr;
    IDirect3DSurface9* s = nullptr;
    const bool answered = renderer.getOutput(t, s);
    if ((m_mode & 2) && !(m_mode & 4) && m_created) {
        applyHDR(t, s);
    } else {
        passThrough(answered, t, s);
    }
}

void HDRRenderer::afterPostEffects(PostEffectRenderer& renderer) {
    IDirect3DTexture9* t = nullptr;
    IDirect3DSurface9* s = nullptr;
    const bool answered = renderer.getOriginal(t, s);
    if ((m_mode & 4) && m_created) {
        applyHDR(t, s);
    } else {
        passThrough(answered, t, s);
    }
}

// Both outputs are written even when the answer is false, so a caller's old pointers do not
// survive. No reference is added; the pair stays borrowed.
bool HDRRenderer::getResult(IDirect3DTexture9*& texture, IDirect3DSurface9*& surface) const {
    texture = m_resultTexture;
    surface = m_resultSurface;
    return texture && surface;
}

} // namespace Ostrel
